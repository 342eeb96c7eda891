#pragma once

#include "uikit_ext_export.h"

#include <QByteArray>

namespace VelmoraQT {

// Writes `text` (UTF-8) to the product log (logsink) as one line at `severity` (1 debug,
// 2 information, 3 warning, 4 error, 5 critical error), tagged with the place given: the
// line tag is built from `file`, `function` and `line`, and the text is passed with the
// format "%s", so a '%' in it is printed as it is.
//
// Never throws: when the logging library cannot be loaded (its Common::Error), the line goes
// to Qt's warning output instead. Logging happens on error paths, where a second error would
// hide the first. Callable from any thread.
UIKIT_EXT_EXPORT void WriteLogLine(int severity, const char *file, const char *function, int line,
                                   const QByteArray &text);

} // namespace VelmoraQT

// One log line tagged with the place where the macro stands.
#define VELMORA_LOG_LINE(severity, text) ::VelmoraQT::WriteLogLine((severity), __FILE__, __func__, __LINE__, (text))
