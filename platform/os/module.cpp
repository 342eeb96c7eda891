#include "os/module.h"

#include "dir/nativename.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dlfcn.h>
#include <unistd.h>
#include <vector>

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
    // readlink does not terminate, and says nothing of a cut: a result that fills the buffer
    // may have been cut, so try again with a larger one.
    std::vector<char> bytes(256);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", bytes.data(), bytes.size());
        if (length < 0)
            return QString();
        if (std::size_t(length) < bytes.size())
            return NativeName::Decode(bytes.data(), std::size_t(length));
        bytes.resize(bytes.size() * 2);
    }
}

std::uint32_t ExecutableFileName(char16_t *buffer, std::uint32_t size)
{
    if (!buffer || size == 0)
        return 0;
    const QString path = ExecutableFileName();
    const std::uint32_t length = std::min<std::uint32_t>(std::uint32_t(path.size()), size - 1);
    std::copy(path.utf16(), path.utf16() + length, buffer);
    buffer[length] = 0;
    if (path.isEmpty())
        return 0;
    return std::uint32_t(path.size()) > length ? size : length;
}

LastErrorGuard::LastErrorGuard() : saved(errno) {}
LastErrorGuard::~LastErrorGuard() { errno = saved; }

} // namespace Os
