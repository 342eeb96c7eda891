#include "dirinfo/shelllibrary_p.h"

#include "common/utf16text.h"
#include "dir/nativename.h"
#include "shell/itemidlist.h"
#include "shell/shellpath.h"

#include <QTextStream>

#include <cerrno>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VelmoraQT {

namespace {

const QLatin1String LibraryMarker("ZurizeVuziveRidedu@Win7Libraries");

// The user's library folder, with this platform's separator ('\' is a name character here):
// the variable, then the folders below it.
const char16_t LibraryFolder[] = u"%APPDATA%/microsoft/windows/libraries/";
constexpr int BelowVariableUnits = 29;   // "/microsoft/windows/libraries/"
static_assert(std::size(LibraryFolder) == sizeof "%APPDATA%" + BelowVariableUnits);

// A library description is a small XML file, a few kilobytes; one larger than this is not
// one, and is not read into memory.
constexpr qint64 MostDescriptionBytes = 1 << 20;   // 1 MiB

// The path of library `name`'s description file; false when the folder cannot be expanded
// into a path buffer, or the variable names no absolute folder: unset it stays "%APPDATA%",
// and empty or relative the path would name a folder at the root or below the working
// folder, neither of them the user's. A name of more than two characters loses its first
// one; a shorter one is used whole.
bool LibraryFile(const QString &name, QString &path)
{
    const QString library = name.size() > 2 ? name.mid(1) : name;
    char16_t expanded[PathUnits];
    const std::uint32_t units = Shell::ExpandEnvironmentStringsW(LibraryFolder, expanded, PathUnits);
    // A result longer than the buffer was not written: no path, rather than whatever the
    // buffer held.
    if (units == 0 || units > PathUnits)
        return false;
    const QString folder = Common::Utf16Text(expanded);
    if (!folder.startsWith(QLatin1Char('/')) || folder.size() <= BelowVariableUnits)
        return false;
    path = folder + library;
    return true;
}

// The text of the regular file at `path` (a name of NativeName's kind); null when it cannot
// be opened, is not a regular file or is larger than MostDescriptionBytes. Opened without
// waiting: a FIFO in the file's place would otherwise hold the caller (the GUI thread) until
// a writer came, and a device such as /dev/zero never ends.
QString ReadText(const QString &path)
{
    QByteArray local;
    if (!NativeName::Encode(path, local))
        return QString();
    const int fd = ::open(local.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return QString();
    struct stat st;
    QByteArray bytes;
    bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= MostDescriptionBytes;
    if (whole) {
        // Up to one byte past the limit: a file that grew since fstat is refused too.
        bytes.resize(int(MostDescriptionBytes) + 1);
        int got = 0;
        for (ssize_t n; got < bytes.size() && (n = ::read(fd, bytes.data() + got, std::size_t(bytes.size() - got))) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                whole = false;
                break;
            }
            got += int(n);
        }
        whole = whole && got <= MostDescriptionBytes;
        bytes.truncate(got);
    }
    ::close(fd);
    if (!whole)
        return QString();
    QTextStream stream(bytes, QIODevice::ReadOnly | QIODevice::Text);
    stream.setCodec("UTF-8");   // the format's own; a byte-order mark of UTF-16 still wins
    QString text = stream.readAll();
    if (text.isNull())
        text = QLatin1String("");   // an empty file is read, not missing
    return text;
}

} // namespace

bool IsLibraryItem(const QString &fullPath)
{
    return fullPath.contains(LibraryMarker, Qt::CaseSensitive);
}

const void *GetLibraryItemIdList(const QString &name)
{
    QString path;
    if (!LibraryFile(name, path))
        return nullptr;
    const QString folder = path + QLatin1Char('/');
    return Shell::ItemIdListFromPath(reinterpret_cast<const char16_t *>(folder.utf16()));
}

Shell::HICON GetLibraryIconHandle(const QString &name)
{
    QString path;
    if (!LibraryFile(name, path))
        return nullptr;
    const QString text = ReadText(path);
    if (text.isNull())
        return nullptr;
    // Without the element, or without its end, the file names no icon.
    static const QLatin1String open("<iconReference>"), close("</iconReference>");
    const int at = text.indexOf(open);
    if (at < 0)
        return nullptr;
    const int start = at + open.size();
    const int end = text.indexOf(close, start);
    if (end < 0)
        return nullptr;
    // "file,index": the file is what the index parser leaves of it, so that a comma inside
    // the file's path stays part of the path.
    std::u16string location = text.mid(start, end - start).trimmed().toStdU16String();
    const int index = Shell::PathParseIconLocationW(location.data());
    Shell::HICON small = nullptr;
    Shell::ExtractIconExW(location.c_str(), index, nullptr, &small, 1);
    return small;
}

} // namespace VelmoraQT
