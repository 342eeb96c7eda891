#pragma once

#include "shell/shellicons.h"

#include <QString>

#include <cstdint>

// The library folders of the shell: items whose full path holds the library marker belong to
// one, named by the item's file name, and each is described by a file in the user's library
// folder ("%APPDATA%/microsoft/windows/libraries/<name>").
namespace VelmoraQT {

// UTF-16 units of a path buffer, its terminator included.
constexpr std::uint32_t PathUnits = 260;

// Whether an item at `fullPath` belongs to a library folder (the marker, letter case exact).
bool IsLibraryItem(const QString &fullPath);

// A new item ID list of the library `name`'s folder (freed with Shell::ILFree), or null.
const void *GetLibraryItemIdList(const QString &name);

// A new small icon handle (the caller destroys it) of the icon that the description file of
// library `name` refers to, or null: no such file, no "<iconReference>" element in it, or no
// icon at the location it names; also, without waiting or reading it, when the description
// is not a regular file (a FIFO, a device) or is larger than 1 MiB, and when %APPDATA% is
// unset or names no absolute folder.
Shell::HICON GetLibraryIconHandle(const QString &name);

} // namespace VelmoraQT
