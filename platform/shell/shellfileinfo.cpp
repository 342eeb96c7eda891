#include "shell/shellfileinfo.h"

#include "common/utf16text.h"
#include "shell/shellfileinfo_p.h"
#include "shell/mimepatterns_p.h"

#include "shell/itemidlist.h"
#include "shell/shellcalls.h"
#include "shell/shellicons_p.h"

#include "dir/nativename.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStyle>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Shell {

using Detail::ByExtension;
using Detail::Claim;
using Detail::ClaimOf;
using Detail::FollowsExtension;
using Detail::TypeByPlainExtension;
using Detail::TypesForFileName;

namespace {

constexpr std::uint32_t DirectoryAttribute = 0x10;

// A descriptor of the regular file at `path` (a name of NativeName's kind), opened for
// reading, or -1. Opened without waiting and checked on the descriptor itself: the path may
// have become a FIFO since it was looked at, whose open would wait for a writer, or a device,
// whose bytes never end; neither has bytes that tell a type.
int OpenRegularFile(const QString &path)
{
    QByteArray local;
    if (!NativeName::Encode(path, local))
        return -1;
    const int fd = ::open(local.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A file opened only when the MIME database asks for its bytes, through NativeName, so that
// a name with undecodable bytes reaches its own file (QFile's own open would encode it anew);
// only a regular file opens (OpenRegularFile).
class NativeFile : public QFile
{
public:
    explicit NativeFile(const QString &path) : path(path) {}

    bool open(OpenMode mode) override
    {
        const int fd = OpenRegularFile(path);
        if (fd < 0)
            return false;
        if (QFile::open(fd, mode | QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return true;
        ::close(fd);
        return false;
    }

private:
    QString path;
};

// The description of `type` in the user's language. The database reads it from the type's
// own file at every call (hundreds of microseconds): kept per type and language. Any thread.
QString Description(const QMimeType &type)
{
    static std::mutex mutex;
    static QHash<QString, QString> descriptions;
    const QString key = type.name() + QLatin1Char('\n') + QLocale().name();
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = descriptions.constFind(key);
        if (found != descriptions.constEnd())
            return *found;
    }
    const QString description = type.comment();
    std::lock_guard<std::mutex> lock(mutex);
    descriptions.insert(key, description);
    return description;
}

// What is known of an item: its type, or that it is a folder. The texts and the icon are
// taken from the type only when asked for.
struct Item
{
    QString name;      // shown
    bool folder = false;
    QString path;      // a folder's, for its icon
    QMimeType type;    // a file's
    bool byEnding = false;   // a regular file's type, from its type ending alone (TypeEnding)

    QString TypeName() const
    {
        if (folder)
            return Description(QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")));
        // The database's fallback type (no match at all) has no name worth showing.
        return type.isDefault() ? QString() : Description(type);
    }
    Detail::IconSpec Icon() const;
};

// The last component of `path` ('/' for the root); a trailing separator is not a component.
QString LastComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed == QLatin1String("/") ? trimmed : trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

// The theme icons of the folders that have their own: the root, the home folder and the
// user's folders, by path without a trailing separator. Read once.
const QHash<QString, QString> &SpecialFolders()
{
    static const QHash<QString, QString> folders = [] {
        QHash<QString, QString> special;
        const QString home = QDir::cleanPath(QDir::homePath());
        const std::pair<QStandardPaths::StandardLocation, const char *> places[] = {
            {QStandardPaths::DesktopLocation, "user-desktop"},     {QStandardPaths::DocumentsLocation, "folder-documents"},
            {QStandardPaths::DownloadLocation, "folder-download"}, {QStandardPaths::MusicLocation, "folder-music"},
            {QStandardPaths::PicturesLocation, "folder-pictures"}, {QStandardPaths::MoviesLocation, "folder-videos"},
        };
        for (const auto &[location, icon] : places) {
            const QString path = QDir::cleanPath(QStandardPaths::writableLocation(location));
            if (!path.isEmpty() && path != home)
                special.insert(path, QLatin1String(icon));
        }
        special.insert(home, QStringLiteral("user-home"));
        special.insert(QStringLiteral("/"), QStringLiteral("drive-harddisk"));
        return special;
    }();
    return folders;
}

Detail::IconSpec Item::Icon() const
{
    if (!folder)
        return {type.iconName(), type.genericIconName(), int(QStyle::SP_FileIcon)};
    const QString clean = QDir::cleanPath(path);
    const QString special = path.startsWith(QLatin1Char('/')) ? SpecialFolders().value(clean) : QString();
    const bool root = clean == QLatin1String("/");
    return {special.isEmpty() ? QStringLiteral("folder") : special, QStringLiteral("folder"),
            int(root ? QStyle::SP_DriveHDIcon : QStyle::SP_DirIcon)};
}

Item Folder(const QString &path)
{
    Item item;
    item.name = LastComponent(path);
    item.folder = true;
    item.path = path;
    return item;
}

Item File(const QString &name, const QMimeType &type)
{
    Item item;
    item.name = name;
    item.type = type;
    return item;
}

// An item by its name alone.
Item ByName(const QString &path, std::uint32_t attributes)
{
    if (attributes & DirectoryAttribute)
        return Folder(path);
    const QString name = LastComponent(path);
    const QMimeDatabase db;
    QMimeType type;
    if (FollowsExtension(name)) {
        switch (TypeByPlainExtension(name, type)) {
        case ByExtension::One:
            return File(name, type);
        case ByExtension::None:
            return File(name, db.mimeTypeForName(QStringLiteral("application/octet-stream")));
        case ByExtension::Database:
            break;
        }
    }
    type = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    // A name that is all extension (".txt") asks for the type of that extension, as on the
    // home platform; the database's patterns want a name before it.
    if (type.isDefault() && name.startsWith(QLatin1Char('.')))
        type = db.mimeTypeForFile(QLatin1Char('x') + name, QMimeDatabase::MatchExtension);
    return File(name, type);
}

} // namespace

namespace Detail {

QMimeType TypeByContent(const QString &path)
{
    thread_local char head[16384];
    const QMimeDatabase db;
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return db.mimeTypeForName(QStringLiteral("application/octet-stream"));   // unreadable: nothing known
    int got = 0;
    while (got < int(sizeof head)) {
        const ssize_t n = ::read(fd, head + got, sizeof head - std::size_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += int(n);
    }
    ::close(fd);
    return db.mimeTypeForData(QByteArray::fromRawData(head, got));
}

} // namespace Detail

namespace {

// The type of the file at `path`, of status `st`, by its bytes. A regular file of no size is
// not opened: its bytes would tell the type of no bytes, and the files of /proc and /sys
// that report no size are not what they seem (reading some of them waits, or changes
// something).
QMimeType ByContent(const QString &path, const struct stat &st)
{
    if (S_ISREG(st.st_mode) && st.st_size == 0)
        return QMimeDatabase().mimeTypeForData(QByteArray());
    return Detail::TypeByContent(path);
}

// The item at `path` as it is now; false when there is none.
bool Look(const QString &path, Item &item)
{
    QByteArray local;
    struct stat st;
    if (path.isEmpty() || !NativeName::Encode(path, local) || ::stat(local.constData(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode)) {
        item = Folder(path);
        return true;
    }
    const QString name = LastComponent(path);
    const QMimeDatabase db;
    const char *special = S_ISFIFO(st.st_mode) ? "inode/fifo"
        : S_ISSOCK(st.st_mode)                 ? "inode/socket"
        : S_ISCHR(st.st_mode)                  ? "inode/chardevice"
        : S_ISBLK(st.st_mode)                  ? "inode/blockdevice"
                                               : nullptr;
    if (special) {
        item = File(name, db.mimeTypeForName(QLatin1String(special)));
        return true;
    }
    // The name first; the bytes only when it does not decide (reading costs an open and a
    // read, where the name costs a lookup).
    QString suffix;
    const Claim claim = ClaimOf(name, &suffix);
    if (!name.contains(QLatin1Char('.')) && claim == Claim::None) {
        item = File(name, ByContent(path, st));
        return true;
    }
    const bool followsExtension = FollowsExtension(name, claim);
    QMimeType type;
    const ByExtension table = followsExtension ? TypeByPlainExtension(name, type) : ByExtension::Database;
    const QList<QMimeType> byName = table == ByExtension::One ? QList<QMimeType>{type}
        : table == ByExtension::None                          ? QList<QMimeType>()
                                                              : TypesForFileName(name, claim, suffix);
    if (byName.size() == 1) {
        item = File(name, byName.first());
        // A name only endings and extensions claim has the types by name of its claiming
        // end (ClaimOf): one type there is every such name's (TypeEnding).
        item.byEnding = S_ISREG(st.st_mode) && (followsExtension || claim == Claim::Endings);
    } else if (byName.size() > 1 && followsExtension) {
        // Types of one weight share the extension ("*.json"): the database's choice by the
        // name, the same for every file written so, as the home platform names a file by its
        // extension alone. Telling them apart by their bytes cost a read of every such file
        // and gave files of one extension different type names.
        item = File(name, db.mimeTypeForFile(name, QMimeDatabase::MatchExtension));
        item.byEnding = S_ISREG(st.st_mode);
    } else if (byName.isEmpty()) {
        // No pattern claims the name ("scan 2023.04_17"): its bytes alone decide, as they do
        // in the database's own answer by name and bytes, which first tries every pattern
        // again (about ten times the cost of reading the bytes).
        item = File(name, ByContent(path, st));
    } else {
        NativeFile file(path);
        item = File(name, db.mimeTypeForFileNameAndData(name, &file));
    }
    return true;
}

// `text` into `buffer` of `units`, cut to units - 1 (never between the halves of a pair) and
// terminated.
void CopyText(const QString &text, char16_t *buffer, int units)
{
    int kept = std::min(text.size(), units - 1);
    if (kept > 0 && kept < text.size() && text.at(kept - 1).isHighSurrogate())
        --kept;
    std::copy(text.utf16(), text.utf16() + kept, buffer);
    buffer[kept] = 0;
}

} // namespace

std::uintptr_t SHGetFileInfoW(const char16_t *path, std::uint32_t attributes, SHFILEINFOW *info, std::uint32_t infoSize,
                              std::uint32_t flags)
{
    CountCall(ShellCall::SHGetFileInfo);
    if (!path || !info || infoSize != SHFileInfoSize)
        return 0;
    const QString itemPath = flags & SHGFI_PIDL ? PathFromItemIdList(path) : Common::Utf16Text(path);
    Item item;
    if (flags & SHGFI_USEFILEATTRIBUTES)
        item = ByName(itemPath, attributes);
    else if (!itemPath.startsWith(QLatin1Char('/')) || !Look(itemPath, item))
        return 0;   // a relative path names nothing here: there is no current folder of the shell

    const bool small = flags & SHGFI_SMALLICON;
    const int index = flags & (SHGFI_ICON | SHGFI_SYSICONINDEX) ? Detail::SystemIconIndex(item.Icon()) : 0;
    HICON icon = nullptr;
    if (flags & SHGFI_ICON) {
        icon = Detail::IconAt(index, small ? SmallIconSize : LargeIconSize);
        if (!icon)
            return 0;
        info->hIcon = icon;
    }
    if (flags & (SHGFI_ICON | SHGFI_SYSICONINDEX))
        info->iIcon = index;
    if (flags & SHGFI_DISPLAYNAME)
        CopyText(item.name, info->szDisplayName, int(std::size(info->szDisplayName)));
    if (flags & SHGFI_TYPENAME) {
        CopyText(item.TypeName(), info->szTypeName, int(std::size(info->szTypeName)));
        info->typeByEnding = item.byEnding;
    }
    if (flags & SHGFI_SYSICONINDEX)
        return reinterpret_cast<std::uintptr_t>(Detail::SystemImageList(small));
    return 1;
}

bool TypeFollowsExtension(const char16_t *name)
{
    return name && FollowsExtension(Common::Utf16Text(name));
}

QString TypeEnding(const char16_t *name)
{
    return name ? TypeEnding(Common::Utf16Text(name)) : QString();
}

QString TypeEnding(const QString &name)
{
    if (name.contains(QLatin1Char('/')))
        return QString();
    QString suffix;
    const Claim claim = ClaimOf(name, &suffix);
    return claim == Claim::Endings       ? suffix
        : FollowsExtension(name, claim) ? name.mid(name.lastIndexOf(QLatin1Char('.')))
                                        : QString();
}

} // namespace Shell
