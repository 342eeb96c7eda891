/*
 * Reads the kernel's mount table into Mount records and serves them as iterator entries.
 * ReadMountTable parses each line, asks IsRemote whether the file system may hang and DriveKind
 * which drive it is, and drops the kernel's own file systems. It keeps one record per mount point,
 * then marks every mount lying under a remote one as remote too. DrivesOf hands the list to a
 * DriveIterator, which describes local mounts as it moves and fills in remote ones with no system
 * call. ComputerSelf answers the root itself as one entry.
 */
#include "dir/computerroot_p.h"

#include "dir/nativeentry_p.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mntent.h>
#include <sys/statvfs.h>

namespace NativeEntry {

namespace {

// The drive kind of a mount, from the table alone; ft_file for the kernel's own file
// systems, which are no drives.
file_type DriveKind(const QString &point, const QString &fs, const QString &device, bool remote)
{
    static const QStringList pseudo = {
        QStringLiteral("proc"), QStringLiteral("sysfs"), QStringLiteral("devtmpfs"), QStringLiteral("devpts"),
        QStringLiteral("cgroup"), QStringLiteral("cgroup2"), QStringLiteral("securityfs"), QStringLiteral("pstore"),
        QStringLiteral("bpf"), QStringLiteral("debugfs"), QStringLiteral("tracefs"), QStringLiteral("mqueue"),
        QStringLiteral("hugetlbfs"), QStringLiteral("configfs"), QStringLiteral("fusectl"), QStringLiteral("autofs"),
        QStringLiteral("binfmt_misc"), QStringLiteral("rpc_pipefs"), QStringLiteral("nsfs"), QStringLiteral("efivarfs"),
        QStringLiteral("selinuxfs"), QStringLiteral("tmpfs_internal")};
    if (pseudo.contains(fs))
        return ft_file;
    // A point at or below /proc, /sys, /dev or /run is a system folder and dropped, except under
    // /run/media/, which is then judged as removable. For example, "/run/user/1000" is dropped,
    // while "/procdata" is kept because the prefix must be followed by '/'.
    for (const char *system : {"/proc", "/sys", "/dev", "/run"}) {
        const QString prefix = QString::fromLatin1(system);
        if ((point == prefix || point.startsWith(prefix + QLatin1Char('/'))) && !point.startsWith(QLatin1String("/run/media/")))
            return ft_file;
    }
    if (remote) {
        // A remote mount is a network drive unless it is a user-space one other than fuse.sshfs.
        // fuseblk then counts as fixed and any other fuse type as other; for example, "nfs4" gives
        // network and "fuse.foo" gives other.
        const bool network = !fs.startsWith(QLatin1String("fuse")) || fs == QLatin1String("fuse.sshfs");
        return network ? ft_drive_network : fs == QLatin1String("fuseblk") ? ft_drive_fixed : ft_drive_other;
    }
    if (fs == QLatin1String("iso9660") || fs == QLatin1String("udf"))
        return ft_drive_optical;
    if (fs == QLatin1String("tmpfs") || fs == QLatin1String("ramfs"))
        return ft_drive_ram;
    // The device name is the part after "/dev/", so "/dev/sdb1" gives "sdb1". The first flag file
    // that opens decides, and only a first byte of "1" means removable.
    auto removableDevice = [&device] {
        if (!device.startsWith(QLatin1String("/dev/")))
            return false;
        const QString name = device.mid(5);
        // A partition's flag lives with its disk: /sys/class/block/sdb1/../removable.
        for (const QString &flag : {QStringLiteral("/sys/class/block/%1/removable").arg(name),
                                    QStringLiteral("/sys/class/block/%1/../removable").arg(name)}) {
            QFile file(flag);
            if (file.open(QIODevice::ReadOnly))
                return file.read(1) == "1";
        }
        return false;
    };
    // The prefix tests come first, so the sysfs files are read only for mounts outside /media/ and
    // /run/media/.
    if (point.startsWith(QLatin1String("/media/")) || point.startsWith(QLatin1String("/run/media/")) || removableDevice())
        return ft_drive_removable;
    // Any other device under /dev/, an overlay or the root folder counts as fixed. The rest, such
    // as a device named without "/dev/", counts as other.
    if (device.startsWith(QLatin1String("/dev/")) || fs == QLatin1String("overlay") || point == QLatin1String("/"))
        return ft_drive_fixed;
    return ft_drive_other;
}

// File systems whose calls may wait on a server or a user-space daemon.
bool IsRemote(const QString &fs)
{
    static const QStringList network = {
        QStringLiteral("nfs"), QStringLiteral("nfs4"), QStringLiteral("cifs"), QStringLiteral("smb3"),
        QStringLiteral("smbfs"), QStringLiteral("sshfs"), QStringLiteral("9p"), QStringLiteral("afs"),
        QStringLiteral("ceph"), QStringLiteral("glusterfs"), QStringLiteral("davfs"), QStringLiteral("lustre"),
        QStringLiteral("ncpfs"), QStringLiteral("coda")};
    // Every user-space file system: its daemon may never answer (fuseblk too: ntfs-3g).
    return network.contains(fs) || fs == QLatin1String("fuse") || fs == QLatin1String("fuseblk")
        || fs.startsWith(QLatin1String("fuse."));
}

class DriveIterator final : public EntryIterator
{
public:
    // A failure from reading the table stays on the iterator for GetError. Calling Next here
    // leaves the iterator on the first drive, or invalid when there is none.
    DriveIterator(std::vector<Mount> mounts, Common::Error failure) : drives(std::move(mounts))
    {
        error = std::move(failure);
        Next();
    }

    bool Next() override
    {
        valid = false;
        while (position < drives.size()) {
            // The position advances before any check, so a skipped mount is never read twice.
            const Mount &mount = drives[position++];
            entry = Entry();
            // Remote mounts skip Describe and statvfs, so the listing never waits on their server;
            // their size stays 0.
            if (!mount.remote) {
                const LocalName local(mount.point);
                if (!local.Ok() || Describe(Folder{AT_FDCWD}, local.Data(), entry) != 0
                    || !(entry.attributes & FileAttribute::Directory) || entry.type == ft_symlink_directory)
                    continue;   // gone since the table was read, or not a folder
                struct statvfs fs;
                // The size is the total capacity, blocks times fragment size, or 0 when statvfs
                // fails. For example, 1,000,000 blocks of 4096 bytes give 4,096,000,000.
                entry.size = statvfs(local.Data(), &fs) == 0
                    ? static_cast<std::int64_t>(fs.f_blocks) * static_cast<std::int64_t>(fs.f_frsize) : 0;
            }
            entry.SetName(mount.point);
            entry.type = mount.kind;
            // This replaces the attributes Describe read, just as the type is replaced by the
            // mount's drive kind.
            entry.attributes = FileAttribute::Directory;   // a drive is never hidden
            entry.childrenHint = 2;
            valid = true;
            return true;
        }
        return false;
    }

private:
    std::vector<Mount> drives;
    std::size_t position = 0;
};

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
    // The single entry ends at the first Next.
    bool Next() override { return valid = false; }
};

} // namespace

std::vector<Mount> ReadMountTable(Common::Error &error)
{
    std::vector<Mount> found;
    FILE *table = setmntent("/proc/self/mounts", "re");
    if (!table) {
        error = DirError(CannotOpenFolder, QStringLiteral("Cannot read the mount table"), QStringLiteral("/proc/self/mounts"), errno);
        return found;
    }
    while (const mntent *m = getmntent(table)) {
        const QString point = NativeName::Decode(m->mnt_dir, std::strlen(m->mnt_dir));
        const QString fs = QString::fromLatin1(m->mnt_type);
        const bool remote = IsRemote(fs);
        const file_type kind = DriveKind(point, fs, QString::fromLatin1(m->mnt_fsname), remote);
        if (kind == ft_file)
            continue;
        // Removing the earlier record puts the point at the place of its last mounting. For
        // example, "/", "/mnt", "/" leaves "/mnt", "/".
        found.erase(std::remove_if(found.begin(), found.end(), [&](const Mount &d) { return d.point == point; }),
                    found.end());   // the last mount over a point wins
        found.push_back(Mount{point, kind, remote});
    }
    endmntent(table);
    // A mount below a remote one is reached through it: never touched while listing either.
    for (Mount &mount : found) {
        for (const Mount &other : found) {
            // A trailing '/' is added before the prefix test, so a remote "/mnt/nfs" marks
            // "/mnt/nfs/a" but not "/mnt/nfsx" and not itself. One pass covers deeper nesting,
            // because the outermost remote point is a prefix of them all.
            if (other.remote && mount.point.startsWith(other.point.endsWith(QLatin1Char('/')) ? other.point : other.point + QLatin1Char('/')))
                mount.remote = true;
        }
    }
    return found;
}

std::shared_ptr<i_dir::iterator> DrivesOf(std::vector<Mount> mounts, Common::Error error)
{
    return std::make_shared<DriveIterator>(std::move(mounts), std::move(error));
}

std::shared_ptr<i_dir::iterator> ComputerSelf()
{
    return std::make_shared<ComputerSelfIterator>();
}

} // namespace NativeEntry
