#pragma once

#include "platform_export.h"

#include "dir/i_dir.h"
#include "dir/nativename.h"

#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class native_dir_private;

// A directory of the local file system (readdir + lstat), or, over the empty path, the
// computer root, which lists the mounted file systems as drives.
//
// Entry kinds: 0 file, 5 symbolic link to a file (or a dangling one), 128 directory, 151
// symbolic link to a directory, 150 mount point (a directory on another file system than
// its parent). Drives: 131 fixed, 130 removable, 132 network, 133 optical, 136 RAM disk,
// 137 other. Attributes: hidden for dot-names, directory, read-only where the user cannot
// write, reparse point for links.
//
// Names: every name is listed, losslessly (see NativeName); GetIterator takes one path
// component and nothing else. Descriptors: a directory object holds none of its own
// between calls, so records may keep their directory for as long as they live; a listing
// holds the folder open while it runs, and KeepOpen lets lookups share one descriptor.
//
// Enumeration runs on any one thread at a time; GetIterator and GetItemIdList may be called
// from several at once.
class PLATFORM_EXPORT native_dir : public i_dir, public std::enable_shared_from_this<native_dir>
{
public:
    // `path`: an absolute folder path; empty for the computer root. A folder that cannot be
    // opened leaves the object in its error state.
    static std::shared_ptr<native_dir> Open(const QString &path);

    ~native_dir() override;

    bool IsNativeDir() const override { return true; }
    const void *GetItemIdList(const file_identifier *ident, bool relative) override;
    std::shared_ptr<iterator> Enumerate() override;
    // The entry called `name`: one path component. An empty name, ".", "..", a name with
    // '/' or NUL, or one that names nothing on disk gives an iterator in its error state.
    // Of the computer root, the drive mounted at `name`, as the last listing of the root
    // saw the mount table (read now if the root was never listed).
    std::shared_ptr<iterator> GetIterator(const char16_t *name) override;
    // The same for a name in a QString, which the iterator then shares.
    std::shared_ptr<iterator> GetIterator(const QString &name);

    // While a hold lives, lookups in the folder share one descriptor, opened by the first
    // of them; without one, each lookup opens and closes its own. For a source that looks
    // up many entries of one folder in a row. Holds may be taken on any thread; the
    // descriptor closes with the last one.
    class Hold;
    Hold KeepOpen();
    std::shared_ptr<iterator> GetSelfIterator() override;
    std::shared_ptr<i_dir> OpenParentDir(const char16_t *&path) override;

    // The names of the folder's entries (readdir only, no stat), for sources that order the
    // entries before describing them. A folder that cannot be opened or read to its end puts
    // the directory in its error state (the names read so far are kept).
    class NameList;
    NameList EnumerateNames();

    // The folder, with a trailing '/'; empty for the computer root.
    QString GetPath() const;
    bool IsComputerRoot() const;

private:
    friend class native_dir_private;
    explicit native_dir(const QString &path);

    native_dir_private *d_func() { return d_ptr.get(); }
    const native_dir_private *d_func() const { return d_ptr.get(); }

    std::unique_ptr<native_dir_private> d_ptr;
};

class PLATFORM_EXPORT native_dir::Hold
{
public:
    Hold(Hold &&other) noexcept : dir(std::move(other.dir)) {}
    Hold &operator=(Hold &&) = delete;
    ~Hold();

private:
    friend class native_dir;
    explicit Hold(std::shared_ptr<native_dir> dir) : dir(std::move(dir)) {}
    std::shared_ptr<native_dir> dir;
};

// Entry names as read, bytes, one after the other in one buffer: a listing of 100,000
// entries costs two allocations and about a third of the memory of a string per name
// until the names are taken out one by one.
class PLATFORM_EXPORT native_dir::NameList
{
public:
    std::size_t Size() const { return starts.size(); }
    std::string_view Local(std::size_t i) const
    {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1] - 1 : bytes.size() - 1;
        return std::string_view(bytes).substr(starts[i], end - starts[i]);
    }
    QString Name(std::size_t i) const
    {
        const std::string_view name = Local(i);
        return NativeName::Decode(name.data(), name.size());
    }

private:
    friend class native_dir;
    std::string bytes;                   // every name followed by a NUL
    std::vector<std::uint32_t> starts;   // where each name begins in `bytes`
};

// The identifier of a native entry: its name in its directory.
class PLATFORM_EXPORT native_file_identifier : public file_identifier
{
public:
    explicit native_file_identifier(QString name) : name(std::move(name)) {}
    const QString &Name() const { return name; }

private:
    QString name;
};
