#include "util/shellutilities.h"

#include "common/utf16text.h"
#include "os/module.h"
#include "shell/shelllink.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace VelmoraQT {

namespace {

// A path as the system takes it: 260 UTF-16 units, zero-filled, so a text of at most 259
// units arrives terminated.
using PathBuffer = std::array<char16_t, 260>;

// False when `text` does not fit with its terminator. A cut text would name another file or
// change the command, so the caller gives up instead.
bool Fill(PathBuffer &buffer, const QString &text)
{
    buffer.fill(0);
    if (std::size_t(text.size()) >= buffer.size())
        return false;
    std::copy(text.utf16(), text.utf16() + text.size(), buffer.begin());
    return true;
}

} // namespace

bool CreateShortcut(QString target, QString arguments, QString shortcutPath, QString description,
                    QString workingDirectory, QString iconPath, int iconIndex, int showCommand,
                    bool runAsAdministrator)
{
    PathBuffer targetText, argumentsText, fileText, descriptionText, directoryText, iconText;
    if (!Fill(targetText, target) || !Fill(argumentsText, arguments) || !Fill(fileText, shortcutPath)
        || !Fill(descriptionText, description) || !Fill(directoryText, workingDirectory) || !Fill(iconText, iconPath))
        return false;

    // Only the save decides the answer; the setters' results do not.
    Shell::ShellLink link;
    if (!target.isEmpty())
        link.SetPath(targetText.data());
    if (!description.isEmpty())
        link.SetDescription(descriptionText.data());
    if (!arguments.isEmpty())
        link.SetArguments(argumentsText.data());
    if (!workingDirectory.isEmpty())
        link.SetWorkingDirectory(directoryText.data());
    if (!iconPath.isEmpty())
        link.SetIconLocation(iconText.data(), iconIndex);
    link.SetShowCmd(showCommand);
    if (runAsAdministrator) {
        std::uint32_t flags = 0;
        if (link.GetFlags(&flags) == 0 && !(flags & Shell::RunAsUser))
            link.SetFlags(flags | Shell::RunAsUser);
    }
    return link.Save(fileText.data(), true) == 0;
}

QString GetModuleExecutableFileName()
{
    PathBuffer path{};
    Os::ExecutableFileName(path.data(), std::uint32_t(path.size()));
    return Common::Utf16Text(path.data());
}

} // namespace VelmoraQT
