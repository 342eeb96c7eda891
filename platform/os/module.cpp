#include "os/module.h"

#include <QFile>

#include <cerrno>
#include <dlfcn.h>

namespace Os {

QString ModuleFileName(const void *address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return QString();
    QString path = QFile::decodeName(info.dli_fname);
    // The main program is reported under the name it was started with.
    if (!path.contains(QLatin1Char('/')))
        return ExecutableFileName();
    return path;
}

QString ExecutableFileName()
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

LastErrorGuard::LastErrorGuard() : saved(errno) {}
LastErrorGuard::~LastErrorGuard() { errno = saved; }

} // namespace Os
