#pragma once

#include "platform_export.h"

#include <QString>

namespace Os {

// Full path of the shared object (or executable) that contains `address`, resolved through
// the dynamic loader; empty when the address lies in no loaded module.
PLATFORM_EXPORT QString ModuleFileName(const void *address);

// Full path of the running executable (/proc/self/exe).
PLATFORM_EXPORT QString ExecutableFileName();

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
