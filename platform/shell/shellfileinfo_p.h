#pragma once

#include "platform_export.h"

#include <QMimeType>
#include <QString>

// The stand-in shell's file information, below SHGetFileInfoW (shellfileinfo.h).
namespace Shell::Detail {

// The type that the first bytes (up to 16 KiB) of the regular file at `path` (a name of
// NativeName's kind) tell, as the MIME database reads them. The database's default type
// ("application/octet-stream": nothing known) when the path names no regular file when it is
// opened - none there, unreadable, a FIFO (not waited on), a socket or a device - so that a
// file swapped for one of those since it was looked at neither blocks nor is read without
// end. Reads into a buffer of the calling thread's own; any thread.
PLATFORM_EXPORT QMimeType TypeByContent(const QString &path);

} // namespace Shell::Detail
