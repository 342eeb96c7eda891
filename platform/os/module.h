#pragma once

#include "platform_export.h"

#include <QString>

#include <cstdint>

namespace Os {

// Full path of the shared object (or executable) that contains `address`, resolved through
// the dynamic loader; empty when the address lies in no loaded module.
PLATFORM_EXPORT QString ModuleFileName(const void *address);

// Full path of the running executable (/proc/self/exe), every byte of it (NativeName).
PLATFORM_EXPORT QString ExecutableFileName();

// The same into `buffer` of `size` UTF-16 units, shaped like the call it stands in for: the
// path is cut to size - 1 units when it is longer, and the buffer always ends in NUL.
// Returns the units written before the NUL, or `size` when the path was cut; 0 when the
// path cannot be read (or `size` is 0).
PLATFORM_EXPORT std::uint32_t ExecutableFileName(char16_t *buffer, std::uint32_t size);

// The calling thread's last system error code (errno), saved and restored by code that
// runs on error paths and must not disturb the code a caller is about to report.
class PLATFORM_EXPORT LastErrorGuard
{
public:
    LastErrorGuard();
    ~LastErrorGuard();
    LastErrorGuard(const LastErrorGuard &) = delete;
    LastErrorGuard &operator=(const LastErrorGuard &) = delete;

private:
    int saved;
};

} // namespace Os
