#include "shell/shellfileinfo.h"
#include "shell/shellfileinfo_p.h"

#include "shell/itemidlist.h"
#include "shell/shellcalls.h"
#include "shell/shellicons_p.h"

#include "dir/nativename.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>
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
    bool byExtension = false;   // a regular file's type, from its extension alone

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

// A glob pattern of the shared MIME database and the type it names.
struct Glob
{
    QString type;
    QString pattern;
    bool caseSensitive = false;
};

// Every glob pattern of the shared MIME database, read once from its globs2 files (a line a
// pattern: "weight:type:pattern[:flags]"), which takes well under a millisecond. Without such
// a file, the types the database lists give them, at the price of reading every type's own
// file (about a third of a second). Any thread.
const std::vector<Glob> &Globs()
{
    static const std::vector<Glob> globs = [] {
        std::vector<Glob> made;
        const QStringList files = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime/globs2"));
        for (const QString &path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine()).trimmed();
                if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                    continue;
                const QStringList parts = line.split(QLatin1Char(':'));
                if (parts.size() < 3 || parts.size() > 4 || parts.at(1).isEmpty() || parts.at(2).isEmpty())
                    continue;
                const bool caseSensitive = parts.size() == 4 && parts.at(3).split(QLatin1Char(',')).contains(QLatin1String("cs"));
                made.push_back({parts.at(1), parts.at(2), caseSensitive});
            }
        }
        if (made.empty()) {
            for (const QMimeType &type : QMimeDatabase().allMimeTypes()) {
                for (const QString &glob : type.globPatterns())
                    made.push_back({type.name(), glob, false});
            }
        }
        return made;
    }();
    return globs;
}

// What may claim a name besides plain extension patterns.
enum class Claim
{
    None,      // nothing: only plain extension patterns can claim it
    Endings,   // ending patterns only ("*.tar.gz", "*~"), and no whole name or other pattern
    Any,       // a whole-name pattern or one of the other patterns
};

// Which patterns of the MIME database other than plain extensions ("*.txt": "*." and then
// neither a wildcard nor another '.') could claim `name`. A name without '.' can match
// only those ("Makefile", "README*", "*~"), a few hundred of the thousands: tested at once
// here, so that a name none of them claims goes straight to its bytes instead of through
// every pattern (which the database does at tens of microseconds a name, under its one lock).
// A name with a '.' that none of them claims is one that only plain extensions, and so only
// its last extension, can claim (TypeFollowsExtension). Set up once; any thread.
//
// `suffix`, for Claim::Endings: the name's longest suffix that any claiming pattern looks
// at, the longer of the longest claiming ending and "." + the last extension. Both are
// suffixes of the name, so every ending or plain extension pattern that matches the name
// matches this suffix, and the reverse: what the database finds for the name by those
// patterns, it finds for every name with this suffix.
Claim ClaimOf(const QString &name, QString *suffix = nullptr)
{
    // Three kinds, so that a name costs a few hash lookups: whole names ("makefile"), endings
    // ("*.tar.gz", "*~": a '*' and then no wildcard), and the few other patterns ("readme*",
    // "*.so.[0-9]*"), matched by one expression. One expression for all of them cost tens of
    // thousands of instructions a name, paid for every file a listing describes.
    struct Patterns
    {
        QSet<QString> literal;   // lower-cased
        QSet<QString> endings;   // lower-cased, without the '*'
        std::vector<int> endingLengths;
        QRegularExpression other;
        bool anyOther = false;
    };
    static const Patterns patterns = [] {
        Patterns made;
        QStringList others;
        static const QRegularExpression wildcard(QStringLiteral("[*?\\[]"));
        for (const Glob &known : Globs()) {
            const QString &glob = known.pattern;
            const QString rest = glob.mid(2);
            const bool plainExtension = glob.startsWith(QLatin1String("*.")) && !rest.isEmpty()
                && !rest.contains(wildcard) && !rest.contains(QLatin1Char('.'));
            if (plainExtension)
                continue;
            const QString ending = glob.mid(1);
            if (!glob.contains(wildcard)) {
                made.literal.insert(glob.toLower());
            } else if (glob.startsWith(QLatin1Char('*')) && !ending.isEmpty() && !ending.contains(wildcard)) {
                made.endings.insert(ending.toLower());
                if (std::find(made.endingLengths.begin(), made.endingLengths.end(), ending.size()) == made.endingLengths.end())
                    made.endingLengths.push_back(ending.size());
            } else {
                others << QRegularExpression::wildcardToRegularExpression(glob);
            }
        }
        // Letter case is ignored: a pattern that tells it apart only ever claims fewer names.
        made.anyOther = !others.isEmpty();
        made.other = QRegularExpression(others.join(QLatin1Char('|')), QRegularExpression::CaseInsensitiveOption);
        made.other.optimize();
        return made;
    }();
    const QString lower = name.toLower();
    if (patterns.literal.contains(lower) || (patterns.anyOther && patterns.other.match(name).hasMatch()))
        return Claim::Any;
    int longest = 0;
    for (const int length : patterns.endingLengths) {
        if (length > longest && length <= lower.size() && patterns.endings.contains(lower.right(length)))
            longest = length;
    }
    if (longest == 0)
        return Claim::None;
    if (suffix) {
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        *suffix = name.right(std::max(longest, dot >= 0 ? name.size() - dot : 0));
    }
    return Claim::Endings;
}

bool OwnPatternCanClaim(const QString &name)
{
    return ClaimOf(name) != Claim::None;
}

// The database's types for `name` by its patterns (QMimeDatabase::mimeTypesForFileName). A
// name only ending and plain extension patterns claim ("report 2024.tar.gz") is answered by
// its claiming suffix (ClaimOf), once per suffix: the database tries every one of its
// patterns for each name and compiles the wildcard ones anew on every call (tens of
// microseconds a name, under its one lock), which folders of archives paid file by file.
// Any thread.
QList<QMimeType> TypesForFileName(const QString &name)
{
    QString suffix;
    if (ClaimOf(name, &suffix) != Claim::Endings)
        return QMimeDatabase().mimeTypesForFileName(name);
    static std::mutex mutex;
    static QHash<QString, QList<QMimeType>> bySuffix;   // guarded by mutex; a few dozen at most
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found = bySuffix.constFind(suffix);
        if (found != bySuffix.constEnd())
            return *found;
    }
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(name);
    const std::lock_guard<std::mutex> lock(mutex);
    if (bySuffix.size() >= 4096)   // names of ever new suffixes; a lookup costs less than keeping them all
        bySuffix.clear();
    bySuffix.insert(suffix, types);
    return types;
}

// See TypeFollowsExtension.
bool FollowsExtension(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && dot + 1 < name.size() && !name.contains(QLatin1Char('/')) && !OwnPatternCanClaim(name);
}

// What the plain extension patterns say of a name.
enum class ByExtension
{
    One,       // exactly one type lists its extension: that type
    None,      // no type lists it
    Database,  // the table cannot tell: the database decides
};

// The type of `name`, a name that only plain extension patterns can claim (FollowsExtension),
// by its last extension, from a table made once. The database finds it by walking every one
// of its patterns (a few hundred thousand instructions a name, under its one lock), which a
// listing of many new extensions paid twice on the GUI thread for each icon. The table tells
// only what it can tell for certain: that no pattern lists the extension in any letter case,
// or the one type that lists it, for an extension in lower case listed only in lower case by
// that one type. The rest (several types, a pattern in upper case such as "*.C", a name's
// extension in upper case) is left to the database.
ByExtension TypeByPlainExtension(const QString &name, QMimeType &type)
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> made;   // lower-cased extension -> type name; empty: the database's
        static const QRegularExpression wildcard(QStringLiteral("[*?\\[]"));
        for (const Glob &known : Globs()) {
            const QString &glob = known.pattern;
            const QString extension = glob.mid(2);
            if (!glob.startsWith(QLatin1String("*.")) || extension.isEmpty() || extension.contains(wildcard)
                || extension.contains(QLatin1Char('.')))
                continue;
            const QString key = extension.toLower();
            const auto found = made.constFind(key);
            if (known.caseSensitive || extension != key || (found != made.constEnd() && *found != known.type))
                made.insert(key, QString());
            else if (found == made.constEnd())
                made.insert(key, known.type);
        }
        return made;
    }();
    const QString extension = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
    const QString key = extension.toLower();
    const auto found = table.constFind(key);
    if (found == table.constEnd())
        return ByExtension::None;   // no such pattern in any letter case
    // A pattern in lower case may still be case-sensitive ("*.gs"), which the database does
    // not say: the table answers for extensions written as the patterns are.
    if (found->isEmpty() || extension != key)
        return ByExtension::Database;
    type = QMimeDatabase().mimeTypeForName(*found);
    return ByExtension::One;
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
    if (!name.contains(QLatin1Char('.')) && !OwnPatternCanClaim(name)) {
        item = File(name, Detail::TypeByContent(path));
        return true;
    }
    const bool followsExtension = FollowsExtension(name);
    QMimeType type;
    const ByExtension table = followsExtension ? TypeByPlainExtension(name, type) : ByExtension::Database;
    const QList<QMimeType> byName = table == ByExtension::One ? QList<QMimeType>{type}
        : table == ByExtension::None                          ? QList<QMimeType>()
                                                              : TypesForFileName(name);
    if (byName.size() == 1) {
        item = File(name, byName.first());
        item.byExtension = S_ISREG(st.st_mode) && followsExtension;
    } else if (byName.size() > 1 && followsExtension) {
        // Types of one weight share the extension ("*.json"): the database's choice by the
        // name, the same for every file written so, as the home platform names a file by its
        // extension alone. Telling them apart by their bytes cost a read of every such file
        // and gave files of one extension different type names.
        item = File(name, db.mimeTypeForFile(name, QMimeDatabase::MatchExtension));
        item.byExtension = S_ISREG(st.st_mode);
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
    const QString itemPath = flags & SHGFI_PIDL ? PathFromItemIdList(path) : QString::fromUtf16(path);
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
        info->typeByExtension = item.byExtension;
    }
    if (flags & SHGFI_SYSICONINDEX)
        return reinterpret_cast<std::uintptr_t>(Detail::SystemImageList(small));
    return 1;
}

bool TypeFollowsExtension(const char16_t *name)
{
    return name && FollowsExtension(QString::fromUtf16(name));
}

} // namespace Shell
