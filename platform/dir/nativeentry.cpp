#include "dir/nativeentry_p.h"

#include "dir/native_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace NativeEntry {

Common::Error DirError(std::uint32_t code, const QString &what, const QString &path, int systemError)
{
    return Common::Error(code, what.toStdU16String(), Common::SystemError(systemError), COMMON_LINE_TAG(),
                         {{"path", path.toStdU16String()}});
}

LocalName::LocalName(const QString &text)
{
    const int length = text.size();
    if (length < int(sizeof(small))) {
        const QChar *chars = text.constData();
        int i = 0;
        for (; i < length && chars[i].unicode() < 0x80 && chars[i].unicode() != 0; ++i)
            small[i] = char(chars[i].unicode());
        if (i == length) {
            small[i] = 0;
            return;
        }
    }
    ok = NativeName::Encode(text, encoded);
    if (!ok)
        encoded = QByteArray("");   // names nothing: a lookup of it fails with ENOENT
}

namespace {

// Whether the effective user may write an object with this owner and mode.
//
// Read from the mode bits (and, by the caller, the folder's read-only mount flag), not
// asked of the system per entry: faccessat for every entry would double the system calls
// of a listing, and the answer only feeds the read-only attribute that a view shows. It
// misses access control lists; nothing is ever refused on its strength, the system
// decides when a write is made.
class WriteAccess
{
public:
    WriteAccess() : uid(geteuid()), gid(getegid())
    {
        const int count = getgroups(0, nullptr);
        if (count > 0) {
            groups.resize(static_cast<std::size_t>(count));
            groups.resize(static_cast<std::size_t>(std::max(0, getgroups(count, groups.data()))));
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

} // namespace

bool OnReadOnlyMount(int fd)
{
    struct statvfs fs;
    return fd >= 0 && fstatvfs(fd, &fs) == 0 && (fs.f_flag & ST_RDONLY);
}

int Describe(const Folder &folder, const char *name, Entry &entry)
{
    struct stat st;
    if (fstatat(folder.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    const char *base = std::strrchr(name, '/');
    base = base && base[1] ? base + 1 : name;
    std::uint32_t attributes = 0;
    if (base[0] == '.' && std::strcmp(base, ".") != 0 && std::strcmp(base, "..") != 0)
        attributes |= FileAttribute::Hidden;
    const bool mountPoint = folder.checkMount && S_ISDIR(st.st_mode) && st.st_dev != folder.device;
    // A mount point's own file system decides for it, not its parent's.
    if ((folder.readOnlyMount && !mountPoint) || !Access().CanWrite(st))
        attributes |= FileAttribute::ReadOnly;

    entry.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    entry.size = 0;
    entry.childrenHint = 0;
    if (S_ISLNK(st.st_mode)) {
        attributes |= FileAttribute::ReparsePoint;
        struct stat target;
        const bool reached = fstatat(folder.fd, name, &target, 0) == 0;
        const bool toDirectory = reached && S_ISDIR(target.st_mode);
        entry.type = toDirectory ? ft_symlink_directory : ft_symlink_file;
        if (toDirectory)
            attributes |= FileAttribute::Directory;
        else if (reached && !S_ISREG(target.st_mode))
            attributes |= FileAttribute::Device;
    } else if (S_ISDIR(st.st_mode)) {
        attributes |= FileAttribute::Directory;
        entry.type = mountPoint ? ft_mount_point : ft_directory;
        if (faccessat(folder.fd, name, R_OK | X_OK, AT_EACCESS) == 0)
            entry.childrenHint = st.st_nlink > 2 ? 2 : 1;   // file systems that count sub-folders in the link count
    } else {
        entry.type = ft_file;
        entry.size = st.st_size;
        if (!S_ISREG(st.st_mode))
            attributes |= FileAttribute::Device;
    }
    entry.attributes = attributes ? attributes : FileAttribute::Normal;
    return 0;
}

std::shared_ptr<file_identifier> EntryIterator::GetEntryIdent() const
{
    return valid ? std::make_shared<native_file_identifier>(entry.name) : nullptr;
}

} // namespace NativeEntry
