#pragma once

#include "platform_export.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace Os {

class LazyLibraryPrivate;

// A sibling library that is loaded on the first call into it.
//
// The library file is lib<name>.so beside the platform library itself, unless a host (or a
// test) points it elsewhere with SetFileName. A library that cannot be loaded, or a function
// missing from it, raises a Common::Error out of the call that needed it:
//   LibraryLoadFailed   (library)           the library cannot be loaded
//   FunctionNotFound    (library, function) a function imported by name is missing
// each with the system's reason as its cause. Nothing is cached on failure, so a later
// call tries again.
//
// Thread-safe. A loaded library is never unloaded: callers may hold pointers into it.
class PLATFORM_EXPORT LazyLibrary
{
public:
    static constexpr std::uint32_t LibraryLoadFailed = 0xC8D42881;
    static constexpr std::uint32_t FunctionNotFound = 0xC8D42885;
    static constexpr std::uint32_t OrdinalNotFound = 0xC8D42887;   // no ordinals on this platform

    // The process-wide loader for the library called `name` ("rescat", "kbref", ...).
    static LazyLibrary &Named(const QString &name);

    QString Name() const;
    QString FileName() const;
    // Loads from `path` from the next call on; an empty path restores the default file.
    void SetFileName(const QString &path);

    // The address of `function`, loading the library first if needed. Throws Common::Error.
    void *Resolve(const char *function);

    template <typename Function>
    Function Resolve(const char *function)
    {
        return reinterpret_cast<Function>(Resolve(function));
    }

    ~LazyLibrary();

private:
    explicit LazyLibrary(const QString &name);

    LazyLibraryPrivate *d_func() { return d_ptr.get(); }
    const LazyLibraryPrivate *d_func() const { return d_ptr.get(); }

    std::unique_ptr<LazyLibraryPrivate> d_ptr;
};

} // namespace Os
