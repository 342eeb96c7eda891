#pragma once

// The functions the logging library exports with C linkage; loaded by name at run time.

#include <cstdarg>
#include <cstdint>

// An opaque source location: three 32-bit words.
struct LineTag
{
    std::uint32_t words[3];
};

extern "C" {
using Logging_BuildLineTag_t = LineTag (*)(const char *file, const char *function, int line);
// Writes one line: severity 1 debug .. 5 critical error; `format` is a printf format.
using Logging_LogWithTag_t = void (*)(int, int severity, LineTag tag, const char *format, va_list arguments);
// The log file (UTF-8 path); an empty or null path restores the default location.
using Logging_SetLogFile_t = void (*)(const char *path);
// The log file in use, as a UTF-8 path, copied into `buffer` (NUL-terminated, cut to `size`).
using Logging_GetLogFile_t = void (*)(char *buffer, std::uint32_t size);
}
