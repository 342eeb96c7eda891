#pragma once

#include "platform_export.h"

#include <QString>

// The item ID list of the stand-in shell: names one item of the shell namespace. Lists are
// owned by the directory object that handed them out; shell code takes them back to a path.
namespace Shell {

struct ItemIdList
{
    QString path;   // absolute path, or the entry name alone for a relative list
};

// The path a list names; empty for a null list.
PLATFORM_EXPORT QString PathFromItemIdList(const void *list);

// A new list naming `path` (NUL-terminated UTF-16), whether or not anything is there; owned
// by the caller, who frees it with ILFree. Null for a null or empty path. Any thread.
PLATFORM_EXPORT const void *ItemIdListFromPath(const char16_t *path);
// Frees a list made by ItemIdListFromPath; a null list is nothing to free. Never a list
// that a directory object handed out: those stay the directory's.
PLATFORM_EXPORT void ILFree(const void *list);

} // namespace Shell
