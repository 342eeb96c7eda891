#pragma once

#include "localfileinfo.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>

class native_dir;

// What the demo's data source knows of a folder's entries, shared by the facade, the
// lister and its watch: paths and names, an entry as it was delivered, and the failures
// told to the host.
namespace LocalEntries {

// `path` with a trailing '/'.
QString FolderPath(const QString &path);

// The folder that holds `folder` (both with a trailing '/'); empty for the top one.
QString FolderAbove(const QString &folder);

// A plain entry name: never a path, never a way up.
bool IsPlainName(const QString &name);

// What the watch compares with: an entry as it was delivered. The lister keeps this copy
// because a record, once delivered, belongs to the models' thread (it takes a new index,
// is refreshed in place, or loses its core there).
struct Entry
{
    // Copies only: made for every entry of a listing before it leaves, so it must cost next
    // to nothing (a conversion of the time would cost a time-zone lookup per entry).
    explicit Entry(VelmoraQT::FileInfo &record)
        : name(record.GetFileName()), size(record.GetSize()), modified(record.GetLastModified()),
          type(record.GetFileType()), attributes(record.GetAttributes())
    {
    }
    bool SameState(VelmoraQT::FileInfo &now) const
    {
        return size == now.GetSize() && modified == now.GetLastModified() && type == now.GetFileType()
            && attributes == now.GetAttributes();
    }

    QString name;
    qint64 size;
    QDateTime modified;
    file_type type;
    quint32 attributes;
};

// Names without regard to letter case, and names equal but for it (two files here) in
// their exact order: the order of both sides of the watch's walk.
int CompareNames(const QString &a, const QString &b);

// The record of entry `name` of `dir` (whose path is `folder`); empty when there is none,
// or it is gone since it was listed. Why it could not be read otherwise goes to `failure`.
std::shared_ptr<LocalFileInfo> EntryRecord(const std::shared_ptr<native_dir> &dir, const QString &folder,
                                           const QString &name, Common::Error *failure = nullptr);

// Whether `path` is a folder now. Only "no such entry" and "not a folder" say it is gone.
bool IsFolder(const QString &path);

// Whether the entries of the folder `path` can be reached (it may be searched), by this
// process's effective user.
bool Searchable(const QString &path);

// Whether an entry of this type is listed when expanded: a folder, or a link to one.
constexpr bool Expands(file_type type)
{
    return IsDirectoryType(type) || type == ft_symlink_directory;
}

// Which folder a path names: its device, inode and birth time. A folder deleted or moved
// away and made anew under the same path is another folder, whose entries are not the listed
// ones even where their names, kinds and times (to the second) agree. The birth time (in
// nanoseconds; 0 where the file system keeps none) tells them apart where the new folder
// takes the inode number the old one freed, as ext4 does at once. All zero where the path
// names no folder that can be looked at.
struct FolderIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    quint64 birth = 0;
    bool operator==(const FolderIdentity &other) const
    {
        return device == other.device && inode == other.inode && birth == other.birth;
    }
    bool operator!=(const FolderIdentity &other) const { return !(*this == other); }
};
inline uint qHash(const FolderIdentity &identity, uint seed = 0)
{
    return ::qHash(identity.inode ^ (identity.device << 40) ^ identity.birth, seed);
}
// `looked`, where given: whether the path could be looked at. False where the folder above
// cannot be searched (or the disk fails): then an all-zero identity tells nothing of what is
// there, where otherwise it tells there is no folder.
FolderIdentity IdentityOf(const QString &path, bool *looked = nullptr);

// What the host is told when `folder` could not be listed (or, `partly`, some of its
// entries could not be read): that, caused by what failed.
Common::Error ListingError(const QString &folder, const Common::Error &cause, bool partly = false);

// The failure of a folder that went while it was listed.
Common::Error FolderGone(const QString &folder);

} // namespace LocalEntries
