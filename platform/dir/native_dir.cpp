#include "dir/native_dir.h"

#include "shell/itemidlist.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mntent.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace {

// Errors of the directory abstraction: module 0x00D1.
constexpr std::uint32_t CannotOpenFolder = 0x00D10001;
constexpr std::uint32_t CannotReadFolder = 0x00D10002;
constexpr std::uint32_t InvalidEntryName = 0x00D10003;
constexpr std::uint32_t CannotReadEntry = 0x00D10004;
constexpr std::uint32_t EntryNotFound = 0x00D10005;

Common::Error DirError(std::uint32_t code, const QString &what, const QString &path, int systemError)
{
    return Common::Error(code, what.toStdU16String(), Common::SystemError(systemError), COMMON_LINE_TAG(),
                         {{"path", path.toStdU16String()}});
}

// Strict UTF-8 to UTF-16: false for overlong forms, surrogates, values past U+10FFFF and
// cut sequences. Names are mostly ASCII, which takes the first branch only.
bool DecodeUtf8(const char *text, std::size_t length, std::u16string &out)
{
    out.clear();
    out.reserve(length);
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    for (std::size_t i = 0; i < length;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        int extra;
        char32_t code, minimum;
        if ((c & 0xE0) == 0xC0) { extra = 1; code = c & 0x1F; minimum = 0x80; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; code = c & 0x0F; minimum = 0x800; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; code = c & 0x07; minimum = 0x10000; }
        else return false;
        if (i + static_cast<std::size_t>(extra) >= length)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = s[i + static_cast<std::size_t>(k)];
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// A name or path in the local encoding (UTF-8), on the stack when it is short and ASCII,
// as nearly every name is: describing an entry then allocates nothing for its name.
class LocalName
{
public:
    explicit LocalName(const QString &text)
    {
        const int length = text.size();
        if (length < int(sizeof(small))) {
            const QChar *chars = text.constData();
            int i = 0;
            for (; i < length && chars[i].unicode() < 0x80; ++i)
                small[i] = char(chars[i].unicode());
            if (i == length) {
                small[i] = 0;
                return;
            }
        }
        encoded = QFile::encodeName(text);
    }
    const char *Data() const { return encoded.isNull() ? small : encoded.constData(); }

private:
    char small[256];
    QByteArray encoded;
};

QString FromU16(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// Whether the effective user may write an object with this owner and mode, from the mode
// bits alone (no system call per entry).
class WriteAccess
{
public:
    WriteAccess() : uid(geteuid()), gid(getegid())
    {
        const int count = getgroups(0, nullptr);
        if (count > 0) {
            groups.resize(static_cast<std::size_t>(count));
            groups.resize(static_cast<std::size_t>(getgroups(count, groups.data())));
        }
    }

    bool CanWrite(const struct stat &st) const
    {
        if (uid == 0)
            return true;
        if (st.st_uid == uid)
            return st.st_mode & S_IWUSR;
        if (st.st_gid == gid || std::find(groups.begin(), groups.end(), st.st_gid) != groups.end())
            return st.st_mode & S_IWGRP;
        return st.st_mode & S_IWOTH;
    }

private:
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};

const WriteAccess &Access()
{
    static const WriteAccess access;
    return access;
}

// The data of one entry, filled from lstat (and stat for links).
struct Entry
{
    QString name;
    std::int64_t size = 0;
    std::int64_t modified = 0;   // ms since the epoch
    std::uint32_t attributes = 0;
    file_type type = ft_file;
    int childrenHint = 0;
};

// Fills `entry` for `name` in the folder open as `dirFd` (AT_FDCWD with an absolute name).
// Returns 0, or the errno of a failed lstat; ENOENT means the entry is gone.
int Describe(int dirFd, const char *name, dev_t parentDevice, bool checkMount, Entry &entry)
{
    struct stat st;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    const char *base = std::strrchr(name, '/');
    base = base && base[1] ? base + 1 : name;
    std::uint32_t attributes = 0;
    if (base[0] == '.' && std::strcmp(base, ".") != 0 && std::strcmp(base, "..") != 0)
        attributes |= FileAttribute::Hidden;
    if (!Access().CanWrite(st))
        attributes |= FileAttribute::ReadOnly;

    entry.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    entry.size = 0;
    entry.childrenHint = 0;
    if (S_ISLNK(st.st_mode)) {
        attributes |= FileAttribute::ReparsePoint;
        struct stat target;
        const bool toDirectory = fstatat(dirFd, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        entry.type = toDirectory ? ft_symlink_directory : ft_symlink_file;
        if (toDirectory)
            attributes |= FileAttribute::Directory;
    } else if (S_ISDIR(st.st_mode)) {
        attributes |= FileAttribute::Directory;
        entry.type = checkMount && st.st_dev != parentDevice ? ft_mount_point : ft_directory;
        if (faccessat(dirFd, name, R_OK | X_OK, AT_EACCESS) == 0)
            entry.childrenHint = st.st_nlink > 2 ? 2 : 1;   // file systems that count sub-folders in the link count
    } else {
        entry.type = ft_file;
        entry.size = st.st_size;
    }
    entry.attributes = attributes ? attributes : FileAttribute::Normal;
    return 0;
}

// The next entry other than "." and "..", its name decoded into `decoded` (or, without it,
// only checked: an ASCII name needs no decoding for that). Entries whose name is not UTF-8
// are skipped and recorded in `error`; so is a failed read. Null at the end.
const dirent *NextEntry(DIR *handle, const QString &folder, std::u16string *decoded, Common::Error &error)
{
    thread_local std::u16string scratch;
    for (;;) {
        errno = 0;
        const dirent *d = readdir(handle);
        if (!d) {
            if (errno != 0)   // the folder vanished or failed while listed
                error = DirError(CannotReadFolder, QStringLiteral("Cannot read the folder %1").arg(folder), folder, errno);
            return nullptr;
        }
        const char *raw = d->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        const std::size_t length = std::strlen(raw);
        if (!decoded && std::all_of(raw, raw + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            return d;
        if (DecodeUtf8(raw, length, decoded ? *decoded : scratch))
            return d;
        error = DirError(InvalidEntryName,
                         QStringLiteral("The name of an entry in %1 is not valid UTF-8: %2")
                             .arg(folder, QString::fromLatin1(QByteArray(raw).toPercentEncoding())),
                         folder, EILSEQ);
    }
}

class EntryIterator : public i_dir::iterator
{
public:
    bool IsValid() const override { return valid; }
    const char16_t *GetEntryName() const override
    {
        return valid ? reinterpret_cast<const char16_t *>(entry.name.utf16()) : nullptr;
    }
    QString GetEntryNameText() const override { return valid ? entry.name : QString(); }
    std::int64_t GetEntrySize() const override { return entry.size; }
    std::int64_t GetEntryModificationTime() const override { return entry.modified; }
    std::uint32_t GetEntryAttributes() const override { return entry.attributes; }
    file_type GetEntryType() const override { return entry.type; }
    int GetChildrenHint() const override { return entry.childrenHint; }
    std::shared_ptr<file_identifier> GetEntryIdent() const override
    {
        return valid ? std::make_shared<native_file_identifier>(entry.name) : nullptr;
    }

protected:
    Entry entry;
    bool valid = false;
};

// One entry, described once: by its name inside an open folder (a mount point is told
// apart as in a listing), or by its full path.
class SingleIterator final : public EntryIterator
{
public:
    SingleIterator(const QString &fullPath, const QString &name)
    {
        Describe(AT_FDCWD, LocalName(fullPath).Data(), 0, false, QString(), fullPath, name);
    }

    SingleIterator(int folderFd, dev_t folderDevice, const QString &folder, const QString &name)
    {
        Describe(folderFd, LocalName(name).Data(), folderDevice, true, folder, name, name);
    }

    bool Next() override { return valid = false; }

private:
    // `folder` + `path` names the entry in messages (built only for one).
    void Describe(int folderFd, const char *local, dev_t device, bool checkMount, const QString &folder,
                  const QString &path, const QString &name)
    {
        const int result = ::Describe(folderFd, local, device, checkMount, entry);
        if (result != 0) {
            const QString fullPath = folder + path;
            error = DirError(result == ENOENT ? EntryNotFound : CannotReadEntry,
                             QStringLiteral("Cannot read %1").arg(fullPath), fullPath, result);
            return;
        }
        entry.name = name;   // shared with the caller's text
        valid = true;
    }
};

// Every entry of a folder, read with readdir as the cursor moves.
class FolderIterator final : public EntryIterator
{
public:
    explicit FolderIterator(const QString &folder) : folder(folder)
    {
        const QByteArray local = QFile::encodeName(folder);
        handle = opendir(local.constData());
        if (!handle) {
            error = DirError(CannotOpenFolder, QStringLiteral("Cannot open the folder %1").arg(folder), folder, errno);
            return;
        }
        struct stat st;
        if (fstat(dirfd(handle), &st) == 0)
            device = st.st_dev;
        Next();
    }

    ~FolderIterator() override
    {
        if (handle)
            closedir(handle);
    }

    bool Next() override
    {
        valid = false;
        while (handle) {
            const dirent *d = NextEntry(handle, folder, &decoded, error);
            if (!d) {
                closedir(handle);
                handle = nullptr;
                return false;
            }
            entry.name = QString(reinterpret_cast<const QChar *>(decoded.data()), int(decoded.size()));
            const char *name = d->d_name;
            const int result = Describe(dirfd(handle), name, device, true, entry);
            if (result == ENOENT)
                continue;   // removed between readdir and lstat: it is gone, not an error
            if (result != 0) {
                // Listed but not described (a folder without search permission): keep the
                // entry with what the listing tells.
                error = DirError(CannotReadEntry, QStringLiteral("Cannot read %1%2").arg(folder, entry.name),
                                 folder, result);
                entry.type = d->d_type == DT_DIR ? ft_directory : ft_file;
                entry.size = entry.modified = entry.childrenHint = 0;
                entry.attributes = (entry.type == ft_directory ? FileAttribute::Directory : 0)
                    | (name[0] == '.' ? FileAttribute::Hidden : 0);
            }
            valid = true;
            return true;
        }
        return false;
    }

private:
    QString folder;
    DIR *handle = nullptr;
    std::u16string decoded;   // reused for every name
    dev_t device = 0;
};

// The mounted file systems as drives.
class DriveIterator final : public EntryIterator
{
public:
    DriveIterator()
    {
        FILE *table = setmntent("/proc/self/mounts", "r");
        if (!table) {
            error = DirError(CannotOpenFolder, QStringLiteral("Cannot read the mount table"), QStringLiteral("/proc/self/mounts"), errno);
            return;
        }
        std::vector<std::pair<QString, file_type>> found;
        while (const mntent *m = getmntent(table)) {
            const QString point = QFile::decodeName(m->mnt_dir);
            const QString fs = QString::fromLatin1(m->mnt_type);
            const file_type kind = DriveKind(point, fs, QString::fromLatin1(m->mnt_fsname));
            if (kind == ft_file)
                continue;
            found.erase(std::remove_if(found.begin(), found.end(), [&](const auto &d) { return d.first == point; }),
                        found.end());   // the last mount over a point wins
            found.emplace_back(point, kind);
        }
        endmntent(table);
        drives = std::move(found);
        Next();
    }

    bool Next() override
    {
        valid = false;
        while (position < drives.size()) {
            const auto &[point, kind] = drives[position++];

            if (Describe(AT_FDCWD, QFile::encodeName(point).constData(), 0, false, entry) != 0)
                continue;
            entry.name = point;
            entry.type = kind;
            entry.attributes = FileAttribute::Directory;   // a drive is never hidden
            entry.childrenHint = 2;
            struct statvfs fs;
            entry.size = statvfs(QFile::encodeName(point).constData(), &fs) == 0
                ? static_cast<std::int64_t>(fs.f_blocks) * static_cast<std::int64_t>(fs.f_frsize) : 0;
            valid = true;
            return true;
        }
        return false;
    }

private:
    // ft_file for the kernel's own file systems, which are no drives.
    static file_type DriveKind(const QString &point, const QString &fs, const QString &device)
    {
        static const QStringList pseudo = {
            QStringLiteral("proc"), QStringLiteral("sysfs"), QStringLiteral("devtmpfs"), QStringLiteral("devpts"),
            QStringLiteral("cgroup"), QStringLiteral("cgroup2"), QStringLiteral("securityfs"), QStringLiteral("pstore"),
            QStringLiteral("bpf"), QStringLiteral("debugfs"), QStringLiteral("tracefs"), QStringLiteral("mqueue"),
            QStringLiteral("hugetlbfs"), QStringLiteral("configfs"), QStringLiteral("fusectl"), QStringLiteral("autofs"),
            QStringLiteral("binfmt_misc"), QStringLiteral("rpc_pipefs"), QStringLiteral("nsfs"), QStringLiteral("efivarfs"),
            QStringLiteral("selinuxfs"), QStringLiteral("tmpfs_internal")};
        static const QStringList network = {
            QStringLiteral("nfs"), QStringLiteral("nfs4"), QStringLiteral("cifs"), QStringLiteral("smb3"),
            QStringLiteral("smbfs"), QStringLiteral("fuse.sshfs"), QStringLiteral("sshfs"), QStringLiteral("9p"),
            QStringLiteral("afs"), QStringLiteral("ceph"), QStringLiteral("glusterfs"), QStringLiteral("davfs")};
        if (pseudo.contains(fs))
            return ft_file;
        for (const char *system : {"/proc", "/sys", "/dev", "/run"}) {
            const QString prefix = QString::fromLatin1(system);
            if ((point == prefix || point.startsWith(prefix + QLatin1Char('/'))) && !point.startsWith(QLatin1String("/run/media/")))
                return ft_file;
        }
        if (network.contains(fs))
            return ft_drive_network;
        if (fs == QLatin1String("iso9660") || fs == QLatin1String("udf"))
            return ft_drive_optical;
        if (fs == QLatin1String("tmpfs") || fs == QLatin1String("ramfs"))
            return ft_drive_ram;
        if (point.startsWith(QLatin1String("/media/")) || point.startsWith(QLatin1String("/run/media/"))
            || IsRemovableDevice(device))
            return ft_drive_removable;
        if (device.startsWith(QLatin1String("/dev/")) || fs == QLatin1String("overlay") || point == QLatin1String("/"))
            return ft_drive_fixed;
        return ft_drive_other;
    }

    static bool IsRemovableDevice(const QString &device)
    {
        if (!device.startsWith(QLatin1String("/dev/")))
            return false;
        QString name = device.mid(5);
        // A partition's flag lives with its disk: /sys/class/block/sdb1/../removable.
        for (const QString &flag : {QStringLiteral("/sys/class/block/%1/removable").arg(name),
                                    QStringLiteral("/sys/class/block/%1/../removable").arg(name)}) {
            QFile file(flag);
            if (file.open(QIODevice::ReadOnly))
                return file.read(1) == "1";
        }
        return false;
    }

    std::vector<std::pair<QString, file_type>> drives;
    std::size_t position = 0;
};

// A name the directory does not hold.
class NotFoundIterator final : public EntryIterator
{
public:
    explicit NotFoundIterator(const QString &name)
    {
        error = DirError(EntryNotFound, QStringLiteral("No drive is mounted at %1").arg(name), name, ENOENT);
    }
    bool Next() override { return false; }
};

// The computer root as an entry of nothing.
class ComputerSelfIterator final : public EntryIterator
{
public:
    ComputerSelfIterator()
    {
        entry.type = ft_computer;
        entry.attributes = FileAttribute::Directory;
        entry.childrenHint = 2;
        valid = true;
    }
    bool Next() override { return valid = false; }
};

} // namespace

class native_dir_private
{
public:
    explicit native_dir_private(const QString &path) : path(path) {}
    ~native_dir_private()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    native_dir_private(const native_dir_private &) = delete;
    native_dir_private &operator=(const native_dir_private &) = delete;

    // A descriptor of the folder for single-entry lookups (fstatat is cheaper than a stat
    // of the whole path); opened on first use, -1 until then or when it cannot be.
    int FolderDescriptor(dev_t *device)
    {
        // Opened once; afterwards every caller only reads, from any number of threads at once
        // (a lock here would be taken once per entry described).
        std::call_once(descriptorOnce, [this] {
            descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct stat st;
            if (descriptor >= 0 && fstat(descriptor, &st) == 0)
                descriptorDevice = st.st_dev;
        });
        *device = descriptorDevice;
        return descriptor;
    }

    const QString path;   // never changes, so threads read it without a lock
    std::once_flag descriptorOnce;
    int descriptor = -1;
    dev_t descriptorDevice = 0;
    std::mutex listsMutex;   // guards itemIdLists
    std::map<std::pair<QString, bool>, std::unique_ptr<Shell::ItemIdList>> itemIdLists;
};

native_dir::native_dir(const QString &path) : d_ptr(new native_dir_private(path)) {}

native_dir::~native_dir() = default;

QString native_dir::GetPath() const { return d_func()->path; }

bool native_dir::IsComputerRoot() const { return d_func()->path.isEmpty(); }

std::shared_ptr<native_dir> native_dir::Open(const QString &path)
{
    QString folder = path;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    std::shared_ptr<native_dir> dir(new native_dir(folder));
    if (!folder.isEmpty()) {
        struct stat st;
        const QByteArray local = QFile::encodeName(folder);
        if (!folder.startsWith(QLatin1Char('/')))
            dir->error = DirError(CannotOpenFolder, QStringLiteral("Not an absolute path: %1").arg(path), path, EINVAL);
        else if (stat(local.constData(), &st) != 0)
            dir->error = DirError(CannotOpenFolder, QStringLiteral("Cannot open the folder %1").arg(path), path, errno);
        else if (!S_ISDIR(st.st_mode))
            dir->error = DirError(CannotOpenFolder, QStringLiteral("Not a folder: %1").arg(path), path, ENOTDIR);
    }
    return dir;
}

const void *native_dir::GetItemIdList(const file_identifier *ident, bool relative)
{
    native_dir_private *d = d_func();
    const QString &path = d->path;
    QString itemPath;
    if (auto *native = dynamic_cast<const native_file_identifier *>(ident))
        itemPath = (relative ? QString() : path) + native->Name();
    else if (ident || relative)
        return nullptr;
    else
        itemPath = path;
    std::lock_guard<std::mutex> lock(d->listsMutex);
    auto &list = d->itemIdLists[{itemPath, relative}];
    if (!list)
        list = std::make_unique<Shell::ItemIdList>(Shell::ItemIdList{itemPath});
    return list.get();
}

native_dir::NameList native_dir::EnumerateNames()
{
    NameList names;
    auto add = [&names](const char *name, std::size_t length) {
        names.starts.push_back(std::uint32_t(names.bytes.size()));
        names.bytes.append(name, length);
        names.bytes.push_back('\0');
    };
    if (IsComputerRoot()) {
        for (auto it = Enumerate(); it->IsValid(); it->Next()) {
            const QByteArray name = FromU16(it->GetEntryName()).toUtf8();
            add(name.constData(), std::size_t(name.size()));
        }
        return names;
    }
    const QString &path = d_func()->path;
    DIR *handle = opendir(QFile::encodeName(path).constData());
    if (!handle) {
        error = DirError(CannotOpenFolder, QStringLiteral("Cannot open the folder %1").arg(path), path, errno);
        return names;
    }
    // The folder's own size is about what its names take (a little more): reserved, the
    // buffers never move, and what stays unused is never touched.
    struct stat st;
    if (fstat(dirfd(handle), &st) == 0 && st.st_size > 0 && st.st_size < (std::int64_t(1) << 30)) {
        names.bytes.reserve(std::size_t(st.st_size));
        names.starts.reserve(std::size_t(st.st_size) / 24);
    }
    while (const dirent *d = NextEntry(handle, path, nullptr, error))
        add(d->d_name, std::strlen(d->d_name));
    closedir(handle);
    return names;
}

std::shared_ptr<i_dir::iterator> native_dir::Enumerate()
{
    if (IsComputerRoot())
        return std::make_shared<DriveIterator>();
    return std::make_shared<FolderIterator>(d_func()->path);
}

std::shared_ptr<i_dir::iterator> native_dir::GetIterator(const char16_t *name)
{
    return GetIterator(FromU16(name));
}

std::shared_ptr<i_dir::iterator> native_dir::GetIterator(const QString &entryName)
{
    if (IsComputerRoot()) {
        // A drive is named by its mount point.
        for (auto it = Enumerate(); it->IsValid(); it->Next()) {
            if (FromU16(it->GetEntryName()) == entryName)
                return it;
        }
        return std::make_shared<NotFoundIterator>(entryName);   // not a mount point
    }
    native_dir_private *d = d_func();
    const QString &path = d->path;
    // A name is one component: anything with a separator is looked up by its full path.
    dev_t device = 0;
    const int folder = entryName.contains(QLatin1Char('/')) ? -1 : d->FolderDescriptor(&device);
    if (folder < 0)
        return std::make_shared<SingleIterator>(path + entryName, entryName);
    return std::make_shared<SingleIterator>(folder, device, path, entryName);
}

std::shared_ptr<i_dir::iterator> native_dir::GetSelfIterator()
{
    if (IsComputerRoot())
        return std::make_shared<ComputerSelfIterator>();
    const QString &path = d_func()->path;
    const QString self = path.size() > 1 ? path.left(path.size() - 1) : path;
    const QString name = self == QLatin1String("/") ? self : self.mid(self.lastIndexOf(QLatin1Char('/')) + 1);
    return std::make_shared<SingleIterator>(self, name);
}

std::shared_ptr<i_dir> native_dir::OpenParentDir(const char16_t *&pathText)
{
    if (!pathText)
        return nullptr;
    const QString full = FromU16(pathText);
    const int slash = full.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return shared_from_this();   // a bare name lies in this directory
    pathText += slash + 1;
    QString parent = full.left(slash + 1);
    if (!parent.startsWith(QLatin1Char('/')))
        parent = d_func()->path + parent;
    return Open(parent);
}
