#pragma once

#include "uikit_ext_export.h"

#include <QString>

namespace VelmoraQT {

// Creates the shortcut file `shortcutPath`, or replaces it, starting `target` with
// `arguments` in `workingDirectory`; `description`, the icon (`iconPath` and `iconIndex`
// within it) and the working directory are left out when empty. `showCommand` is how the
// window opens (a show-window value of the home platform, 1 for normal); with
// `runAsAdministrator` the target asks for administrator rights when it starts.
//
// Every text must fit a path buffer of the home platform: at most 259 UTF-16 units. True when
// the file was written; false, with nothing written, when a text is longer or the file
// cannot be written (then the file that was there stays as it was). Never throws; any thread.
UIKIT_EXT_EXPORT bool CreateShortcut(QString target, QString arguments, QString shortcutPath, QString description,
                                     QString workingDirectory, QString iconPath, int iconIndex, int showCommand,
                                     bool runAsAdministrator);

// The full path of the running executable, cut to 259 UTF-16 units when it is longer.
UIKIT_EXT_EXPORT QString GetModuleExecutableFileName();

} // namespace VelmoraQT
