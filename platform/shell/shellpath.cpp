/*
 * Expands "%NAME%" environment references in UTF-16 text and splits "file,index" icon locations in
 * place. Each call is counted through CountCall before its arguments are checked. Both read the
 * caller's units through Common::Utf16Text.
 */
#include "shell/shellpath.h"

#include "shell/shellcalls.h"

#include "common/utf16text.h"

#include <QString>

#include <algorithm>

namespace Shell {

std::uint32_t ExpandEnvironmentStringsW(const char16_t *source, char16_t *buffer, std::uint32_t size)
{
    CountCall(ShellCall::ExpandEnvironmentStrings);
    if (!source)
        return 0;
    const QString text = Common::Utf16Text(source);
    QString out;
    out.reserve(text.size());
    int at = 0;
    while (at < text.size()) {
        // The scan pairs each '%' with the next one. For "%A%%B%" with A set to "x" and B unset,
        // the first pair gives "x" and resumes at index 3; "%B" is kept and the scan resumes at
        // the second '%' of B. That '%' has no partner, so it is copied, giving "x%B%".
        const int open = text.indexOf(QLatin1Char('%'), at);
        const int close = open < 0 ? -1 : text.indexOf(QLatin1Char('%'), open + 1);
        if (close < 0) {
            out += QStringView(text).mid(at);
            break;
        }
        out += QStringView(text).mid(at, open - at);
        const QString name = text.mid(open + 1, close - open - 1);
        // The name is looked up through its local 8-bit form, which Qt's environment calls take.
        const QByteArray local = name.toLocal8Bit();
        if (!name.isEmpty() && qEnvironmentVariableIsSet(local.constData())) {
            out += qEnvironmentVariable(local.constData());
            at = close + 1;
        } else {
            // Not a variable: the first '%' stays, and the second may open the next name.
            out += QLatin1Char('%') + QStringView(text).mid(open + 1, close - open - 1);
            at = close;
        }
    }
    // The count includes the terminating NUL. For a result "abc", this is 4, so a `size` of 3
    // writes nothing and still returns 4.
    const std::uint32_t units = std::uint32_t(out.size()) + 1;
    if (units <= size && buffer) {
        std::copy(out.utf16(), out.utf16() + out.size(), buffer);
        buffer[out.size()] = 0;
    }
    return units;
}

int PathParseIconLocationW(char16_t *location)
{
    CountCall(ShellCall::PathParseIconLocation);
    if (!location)
        return 0;
    // Read as the units stand: the comma's index must be its index in `location`.
    const QString text = Common::Utf16Text(location);
    const int comma = text.lastIndexOf(QLatin1Char(','));
    if (comma < 0)
        return 0;
    bool ok = false;
    // The text after the comma is trimmed, and toInt accepts a sign. "icon.ico, 2" gives 2, and
    // "a.ico,-3" gives -3; "a.ico,x" fails and leaves the text whole.
    const int index = text.mid(comma + 1).trimmed().toInt(&ok);
    if (!ok)
        return 0;
    // Writing a NUL at the comma cuts the caller's text to the file part, e.g. "icon.ico, 2"
    // becomes "icon.ico".
    location[comma] = 0;
    return index;
}

} // namespace Shell
