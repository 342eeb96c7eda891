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

} // namespace Shell
