#pragma once

#include "platform_export.h"

#include <QString>

#include <cstdint>

namespace Shell {

// Bits of ShellLink's flags.
enum : std::uint32_t {
    RunAsUser = 0x2000,   // the target asks for administrator rights when it starts
};

// A shell shortcut, shaped like the shortcut object of the product's home platform: set
// the fields, then Save writes the file. Here the file is a freedesktop launcher
// (a ".desktop" file):
//
//   [Desktop Entry]
//   Type=Application
//   Name=<the shortcut file's name without its suffix>
//   Comment=<description>                  only when set
//   Exec=<target> <arguments>              the target, then the arguments split as
//                                          QProcess::splitCommand splits them; each quoted
//                                          where the launcher format asks for it
//   Path=<working directory>               only when set
//   Icon=<icon file>                       only when set, with X-Velmora-IconIndex
//   X-Velmora-ShowCommand=<show command>   always
//   X-Velmora-LinkFlags=<flags>            only when not 0
//
// Every value is escaped as the launcher format defines (a line break in a description is
// "\n", a quote or '$' in an argument stays inside its quoted argument), so no text given
// here can add a key or change the command beyond its own argument.
//
// Texts come in NUL-terminated UTF-16 (null is empty). Calls return 0 or an errno value,
// like the calls they stand in for. Any thread; one object is not shared between threads.
class PLATFORM_EXPORT ShellLink
{
public:
    long SetPath(const char16_t *target);
    long SetDescription(const char16_t *description);
    long SetArguments(const char16_t *arguments);
    long SetWorkingDirectory(const char16_t *directory);
    long SetIconLocation(const char16_t *iconFile, int index);
    long SetShowCmd(int showCommand);   // a show-window value of the home platform: 1 normal
    long GetFlags(std::uint32_t *flags) const;
    long SetFlags(std::uint32_t flags);

    // Writes the launcher to `file`, replacing what is there, all at once: the file is either
    // the whole new launcher or stays as it was (no partial file). The file is made executable
    // for its owner, as file managers want before they start a launcher. EINVAL for an empty
    // path; EILSEQ when a field or the path is not valid UTF-16 (a lone surrogate, which
    // also stands for a byte of a name that is not UTF-8): the launcher format is UTF-8 and
    // would name another file; EIO when the file cannot be written. With `remember`, `file`
    // becomes the object's file (CurFile).
    long Save(const char16_t *file, bool remember);
    // Reads a launcher written by Save (or by hand) into this object; fields it lacks are
    // emptied, and an icon index without an icon file is 0. ENOENT when the file cannot be
    // read, EINVAL when it holds no launcher.
    long Load(const char16_t *file);

    QString Path() const { return target; }
    QString Description() const { return description; }
    // The arguments as a command line: after Load, the one that splits into the same
    // arguments (quoting and runs of spaces may differ from what was set). An empty argument
    // of the launcher ("" after the target) is left out: a command line has no form for one.
    QString Arguments() const { return arguments; }
    QString WorkingDirectory() const { return workingDirectory; }
    QString IconLocation(int *index) const;
    int ShowCmd() const { return showCommand; }
    QString CurFile() const { return current; }

    // The launcher's text for the fields set, as Save writes it.
    QString DesktopEntry(const QString &name) const;

private:
    QString target;
    QString description;
    QString arguments;
    QString workingDirectory;
    QString iconFile;
    int iconIndex = 0;
    int showCommand = 1;
    std::uint32_t flags = 0;
    QString current;
};

} // namespace Shell
