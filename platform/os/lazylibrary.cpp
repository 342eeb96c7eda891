/*
 * Loads a shared library the first time one of its functions is asked for, and resolves functions
 * from it by name. Named keeps one LazyLibrary per name in a process-wide registry. Each instance
 * keeps its file name and the library in use in its private part, guarded by that part's mutex.
 * SetFileName drops the library in use, so the next Resolve loads the new file. Libraries loaded
 * earlier stay in `loaded`. Resolve reports failure by raising LibraryLoadFailed or
 * FunctionNotFound, not by returning null.
 */
#include "os/lazylibrary.h"

#include "common/error.h"
#include "os/module.h"

#include <QFileInfo>
#include <QLibrary>
#include <QMutex>

#include <cerrno>
#include <map>
#include <vector>

namespace Os {

class LazyLibraryPrivate
{
public:
    QString name;
    QString fileName;              // empty: the default file beside this library
    mutable QMutex mutex;
    QLibrary *library = nullptr;   // the library in use, loaded; owned by `loaded`
    std::vector<std::unique_ptr<QLibrary>> loaded;   // kept: QLibrary never unloads on destruction

    // With no file name set, the name becomes lib<name>.so in the folder of the module holding
    // LazyLibrary::Named: name "foo" with that module in /opt/x gives /opt/x/libfoo.so.
    QString EffectiveFileName() const
    {
        if (!fileName.isEmpty())
            return fileName;
        const QString self = ModuleFileName(reinterpret_cast<const void *>(&LazyLibrary::Named));
        return QFileInfo(self).absolutePath() + QLatin1String("/lib") + name + QLatin1String(".so");
    }
};

namespace {
std::u16string U16(const QString &text) { return text.toStdU16String(); }
}

LazyLibrary &LazyLibrary::Named(const QString &name)
{
    // Never destroyed: unload actions of other libraries still call in at process exit.
    static auto *registryMutex = new QMutex;
    static auto *registry = new std::map<QString, std::unique_ptr<LazyLibrary>>;
    QMutexLocker lock(registryMutex);
    // operator[] adds an empty slot for a name not seen before, and the slot is filled below. So
    // each name keeps one object for the life of the process, and the references Named returns
    // stay valid.
    auto &slot = (*registry)[name];
    if (!slot)
        slot.reset(new LazyLibrary(name));
    return *slot;
}

LazyLibrary::LazyLibrary(const QString &name) : d_ptr(new LazyLibraryPrivate)
{
    d_func()->name = name;
}

LazyLibrary::~LazyLibrary() = default;

QString LazyLibrary::Name() const { return d_func()->name; }

QString LazyLibrary::FileName() const
{
    const LazyLibraryPrivate *d = d_func();
    QMutexLocker lock(&d->mutex);
    return d->EffectiveFileName();
}

void LazyLibrary::SetFileName(const QString &path)
{
    LazyLibraryPrivate *d = d_func();
    QMutexLocker lock(&d->mutex);
    d->fileName = path;
    // Only the pointer is cleared: the old QLibrary stays in `loaded`, and the next Resolve loads
    // from the new path.
    d->library = nullptr;
}

void *LazyLibrary::Resolve(const char *function)
{
    LazyLibraryPrivate *d = d_func();
    QMutexLocker lock(&d->mutex);
    if (!d->library) {
        auto library = std::make_unique<QLibrary>(d->EffectiveFileName());
        if (!library->load()) {
            // Tells a missing file (ENOENT) apart from a file that exists but cannot be loaded
            // (ELIBBAD).
            const int reason = QFileInfo::exists(library->fileName()) ? ELIBBAD : ENOENT;
            const Common::Error cause = Common::SystemError(reason, U16(library->errorString()), COMMON_LINE_TAG());
            RAISE_COMMON_ERROR(LibraryLoadFailed, U16(QStringLiteral("Cannot load the library %1").arg(d->name)),
                               cause, {{"library", U16(d->name)}});
        }
        d->library = library.get();
        d->loaded.push_back(std::move(library));
    }
    // Resolving under the mutex keeps `library` from being swapped by SetFileName while it is
    // used.
    if (QFunctionPointer address = d->library->resolve(function))
        return reinterpret_cast<void *>(address);
    const QString functionName = QString::fromLatin1(function);
    const Common::Error cause = Common::SystemError(ENOSYS, U16(d->library->errorString()), COMMON_LINE_TAG());
    RAISE_COMMON_ERROR(FunctionNotFound,
                       U16(QStringLiteral("The library %1 has no function %2").arg(d->name, functionName)),
                       cause, {{"library", U16(d->name)}, {"function", U16(functionName)}});
}

} // namespace Os
