/*
 * Writes one line to the product log through the logging library, which is loaded on first use. If
 * that library throws its Common::Error, the line goes to Qt's warning output under the
 * "velmora.uikit.log" category instead.
 */
#include "app/productlog.h"

#include "app/siblings.h"
#include "common/error.h"

#include <QLoggingCategory>

#include <cstdarg>

Q_LOGGING_CATEGORY(lcProductLog, "velmora.uikit.log")

namespace VelmoraQT {

namespace {

void LogWithTag(int severity, LineTag tag, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // The argument list must be ended on every path, so a throw from the library ends it before
    // passing on.
    try {
        Logging_LogWithTag(0, severity, tag, format, arguments);
    } catch (...) {
        va_end(arguments);
        throw;
    }
    va_end(arguments);
}

} // namespace

void WriteLogLine(int severity, const char *file, const char *function, int line, const QByteArray &text)
{
    try {
        const LineTag tag = Logging_BuildLineTag(file, function, line);
        LogWithTag(severity, tag, "%s", text.constData());
    } catch (const Common::Error &error) {
        qCWarning(lcProductLog).noquote() << "log line not written (" << QString::fromStdU16String(error.Message())
                                          << "):" << QString::fromUtf8(text);
    }
}

} // namespace VelmoraQT
