#include "dirinfo/shelllibrary_p.h"

#include "dir/nativename.h"
#include "shell/itemidlist.h"
#include "shell/shellpath.h"

#include <QFile>
#include <QTextStream>

#include <fcntl.h>
#include <unistd.h>

namespace VelmoraQT {

namespace {

const QLatin1String LibraryMarker("ZurizeVuziveRidedu@Win7Libraries");

// The user's library folder, with this platform's separator ('\' is a name character here).
const char16_t LibraryFolder[] = u"%APPDATA%/microsoft/windows/libraries/";

// The path of library `name`'s description file; false when the folder cannot be expanded
// into a path buffer. A name of more than two characters loses its first one; a shorter one
// is used whole.
bool LibraryFile(const QString &name, QString &path)
{
    const QString library = name.size() > 2 ? name.mid(1) : name;
    char16_t expanded[PathUnits];
    const std::uint32_t units = Shell::ExpandEnvironmentStringsW(LibraryFolder, expanded, PathUnits);
    // A result longer than the buffer was not written: no path, rather than whatever the
    // buffer held.
    if (units == 0 || units > PathUnits)
        return false;
    path = QString::fromUtf16(expanded) + library;
    return true;
}

// The text of the file at `path` (a name of NativeName's kind); null when it cannot be opened.
QString ReadText(const QString &path)
{
    QByteArray local;
    if (!NativeName::Encode(path, local))
        return QString();
    const int fd = ::open(local.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QString();
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QString();
    }
    QTextStream stream(&file);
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
