#include "dir/native_dir.h"

#include "dir/computerroot_p.h"
#include "dir/nativeentry_p.h"
#include "shell/itemidlist.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <mutex>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace NativeEntry;

namespace {

// The next entry other than "." and "..", or null at the end; a failed read records its
// reason in `error`.
const dirent *NextEntry(DIR *handle, const QString &folder, Common::Error &error)
{
    for (;;) {
        errno = 0;
        const dirent *d = readdir(handle);
        if (!d) {
            if (errno != 0)   // the folder vanished or failed while listed
                error = DirError(CannotReadFolder, QStringLiteral("Cannot read the folder %1").arg(folder), folder, errno);
            return nullptr;
        }
        const char *raw = d->d_name;
        if (!(raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0))))
            return d;
    }
}

DIR *OpenFolder(const QString &folder, Common::Error &error)
{
    const LocalName local(folder);
    DIR *handle = local.Ok() ? opendir(local.Data()) : nullptr;
    if (!handle)
        error = DirError(CannotOpenFolder, QStringLiteral("Cannot open the folder %1").arg(folder), folder,
                         local.Ok() ? errno : EILSEQ);
    return handle;
}

// Why `name` is not one entry of a folder; a null error when it is.
Common::Error NotOneComponent(const QString &folder, const QString &name)
{
    QString why;
    if (name.isEmpty())
        why = QStringLiteral("An entry name is empty");
    else if (name == QLatin1String(".") || name == QLatin1String(".."))
        why = QStringLiteral("\"%1\" names no entry of the folder %2").arg(name, folder);
    else if (name.contains(QLatin1Char('/')))
        why = QStringLiteral("An entry name holds a path separator: %1").arg(name);
    else if (name.contains(QChar(0)))
        why = QStringLiteral("An entry name holds a NUL character");
    else
        return Common::Error();
    return DirError(InvalidEntryName, why, folder + name, EINVAL);
}

// One entry, described once, by its name inside a folder.
class SingleIterator final : public EntryIterator
{
public:
    SingleIterator(const Folder &where, const QString &folder, const QString &name, const QString &shownName)
    {
        const LocalName local(where.fd == AT_FDCWD ? folder + name : name);
        const int result = local.Ok() ? Describe(where, local.Data(), entry) : EILSEQ;
        if (result != 0) {
            const QString fullPath = folder + name;
            error = DirError(result == ENOENT ? EntryNotFound : result == EILSEQ ? InvalidEntryName : CannotReadEntry,
                             QStringLiteral("Cannot read %1").arg(fullPath), fullPath, result);
            return;
        }
        entry.SetName(shownName);   // shared with the caller's text
        valid = true;
    }

    bool Next() override { return valid = false; }
};

// Every entry of a folder, read with readdir as the cursor moves; the folder is open while
// the cursor has entries left.
class FolderIterator final : public EntryIterator
{
public:
    explicit FolderIterator(const QString &folder) : folder(folder)
    {
        handle = OpenFolder(folder, error);
        if (!handle)
            return;
        where.fd = dirfd(handle);
        struct stat st;
        if (fstat(where.fd, &st) == 0)
            where.device = st.st_dev;
        where.checkMount = true;
        where.readOnlyMount = OnReadOnlyMount(where.fd);
        Next();
    }

    ~FolderIterator() override { Close(); }

    bool Next() override
    {
        valid = false;
        while (handle) {
            const dirent *d = NextEntry(handle, folder, error);
            if (!d) {
                Close();
                return false;
            }
            const char *name = d->d_name;
            const int result = Describe(where, name, entry);
            if (result == ENOENT)
                continue;   // removed between readdir and lstat: it is gone, not an error
            entry.SetName(NativeName::Decode(name, std::strlen(name)));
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
    void Close()
    {
        if (handle)
            closedir(handle);
        handle = nullptr;
    }

    QString folder;
    DIR *handle = nullptr;
    Folder where;
};

// A UTF-16 text as it stands (QString::fromUtf16 would drop a leading U+FEFF as a byte
// order mark: a name may begin with one).
QString Text16(const char16_t *text)
{
    return text ? QString(reinterpret_cast<const QChar *>(text), int(std::char_traits<char16_t>::length(text))) : QString();
}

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

    // The folder for a lookup, with a hold taken (Release gives it back). Its fd is
    // AT_FDCWD, naming entries by full path, when the folder cannot be opened (out of
    // descriptors, say): a lookup never fails for want of a descriptor.
    Folder Acquire()
    {
        // Fast path, while another hold keeps the folder open (a listing's lookups): a
        // count, no lock. The descriptor only closes when the count has dropped to zero.
        for (int held = holders.load(); held > 0;) {
            if (holders.compare_exchange_weak(held, held + 1))
                return Current();
        }
        std::lock_guard<std::mutex> lock(openMutex);
        if (descriptor < 0) {
            const LocalName local(path);
            descriptor = local.Ok() ? ::open(local.Data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
            struct stat st {};
            const bool open = descriptor >= 0 && fstat(descriptor, &st) == 0;
            if (!open && (!local.Ok() || ::stat(local.Data(), &st) != 0))
                st.st_dev = 0;
            device = st.st_dev;
            readOnlyMount = open && OnReadOnlyMount(descriptor);
        }
        ++holders;
        return Current();
    }

    void Release()
    {
        if (holders.fetch_sub(1) != 1)
            return;
        // The last hold went: close, unless a new one came in meanwhile (it found the
        // descriptor still open and uses it).
        std::lock_guard<std::mutex> lock(openMutex);
        if (holders.load() == 0 && descriptor >= 0) {
            ::close(descriptor);
            descriptor = -1;
        }
    }

    const QString path;   // never changes, so threads read it without a lock

    // Lookups' descriptor: open while `holders` is above zero (or -1 if it could not be
    // opened). Written under openMutex; read without it only by a holder.
    std::atomic<int> holders{0};
    std::mutex openMutex;
    std::atomic<int> descriptor{-1};
    std::atomic<dev_t> device{0};
    std::atomic<bool> readOnlyMount{false};

    // The computer root's mount table as its last listing read it.
    std::mutex mountsMutex;
    std::shared_ptr<const std::vector<Mount>> mounts;

    std::mutex listsMutex;   // guards itemIdLists
    std::map<std::pair<QString, bool>, std::unique_ptr<Shell::ItemIdList>> itemIdLists;

private:
    Folder Current() const
    {
        const int fd = descriptor;
        return Folder{fd >= 0 ? fd : AT_FDCWD, device, device != 0, readOnlyMount};
    }
};

native_dir::Hold::~Hold()
{
    if (dir)
        dir->d_func()->Release();
}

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
        const LocalName local(folder);
        if (!folder.startsWith(QLatin1Char('/')))
            dir->error = DirError(CannotOpenFolder, QStringLiteral("Not an absolute path: %1").arg(path), path, EINVAL);
        else if (!local.Ok())
            dir->error = DirError(CannotOpenFolder, QStringLiteral("Not a valid path: %1").arg(path), path, EILSEQ);
        else if (stat(local.Data(), &st) != 0)
            dir->error = DirError(CannotOpenFolder, QStringLiteral("Cannot open the folder %1").arg(path), path, errno);
        else if (!S_ISDIR(st.st_mode))
            dir->error = DirError(CannotOpenFolder, QStringLiteral("Not a folder: %1").arg(path), path, ENOTDIR);
    }
    return dir;
}

native_dir::Hold native_dir::KeepOpen()
{
    if (!IsComputerRoot())
        d_func()->Acquire();
    return Hold(IsComputerRoot() ? std::shared_ptr<native_dir>() : shared_from_this());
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
            QByteArray name;
            if (NativeName::Encode(it->GetEntryNameText(), name))
                add(name.constData(), std::size_t(name.size()));
        }
        return names;
    }
    const QString &path = d_func()->path;
    DIR *handle = OpenFolder(path, error);
    if (!handle)
        return names;
    // The folder's own size is about what its names take (a little more): reserved, the
    // buffers never move, and what stays unused is never touched.
    struct stat st;
    if (fstat(dirfd(handle), &st) == 0 && st.st_size > 0 && st.st_size < (std::int64_t(1) << 30)) {
        names.bytes.reserve(std::size_t(st.st_size));
        names.starts.reserve(std::size_t(st.st_size) / 24);
    }
    while (const dirent *d = NextEntry(handle, path, error))
        add(d->d_name, std::strlen(d->d_name));
    closedir(handle);
    return names;
}

std::shared_ptr<i_dir::iterator> native_dir::Enumerate()
{
    if (!IsComputerRoot())
        return std::make_shared<FolderIterator>(d_func()->path);
    Common::Error failure;
    auto table = std::make_shared<const std::vector<Mount>>(ReadMountTable(failure));
    native_dir_private *d = d_func();
    {
        std::lock_guard<std::mutex> lock(d->mountsMutex);
        d->mounts = table;
    }
    return DrivesOf(*table, failure);
}

std::shared_ptr<i_dir::iterator> native_dir::GetIterator(const char16_t *name)
{
    return GetIterator(Text16(name));
}

std::shared_ptr<i_dir::iterator> native_dir::GetIterator(const QString &entryName)
{
    native_dir_private *d = d_func();
    const QString &path = d->path;
    if (IsComputerRoot()) {
        // A drive is named by its mount point; only that one is described.
        std::shared_ptr<const std::vector<Mount>> table;
        {
            std::lock_guard<std::mutex> lock(d->mountsMutex);
            table = d->mounts;
        }
        Common::Error failure;
        if (!table)
            table = std::make_shared<const std::vector<Mount>>(ReadMountTable(failure));
        for (const Mount &mount : *table) {
            if (mount.point == entryName) {
                auto it = DrivesOf({mount}, Common::Error());
                if (it->IsValid())
                    return it;
            }
        }
        return std::make_shared<FailedIterator>(failure.IsFailure() ? failure
            : DirError(EntryNotFound, QStringLiteral("No drive is mounted at %1").arg(entryName), entryName, ENOENT));
    }
    const Common::Error invalid = NotOneComponent(path, entryName);
    if (invalid.IsFailure())
        return std::make_shared<FailedIterator>(invalid);
    const Folder where = d->Acquire();
    const auto it = std::make_shared<SingleIterator>(where, path, entryName, entryName);
    d->Release();
    return it;
}

std::shared_ptr<i_dir::iterator> native_dir::GetSelfIterator()
{
    if (IsComputerRoot())
        return ComputerSelf();
    const QString &path = d_func()->path;
    if (path == QLatin1String("/"))
        return std::make_shared<SingleIterator>(Folder{AT_FDCWD}, QString(), path, path);
    const QString self = path.left(path.size() - 1);
    const int slash = self.lastIndexOf(QLatin1Char('/'));
    return std::make_shared<SingleIterator>(Folder{AT_FDCWD}, self.left(slash + 1), self.mid(slash + 1), self.mid(slash + 1));
}

std::shared_ptr<i_dir> native_dir::OpenParentDir(const char16_t *&pathText)
{
    if (!pathText)
        return nullptr;
    const QString full = Text16(pathText);
    const int slash = full.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return shared_from_this();   // a bare name lies in this directory
    pathText += slash + 1;
    QString parent = full.left(slash + 1);
    if (!parent.startsWith(QLatin1Char('/')))
        parent = d_func()->path + parent;
    return Open(parent);
}
