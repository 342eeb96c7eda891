#include "dirinfo/dirfileinfo.h"

#include "common/utf16text.h"

namespace VelmoraQT {

DirCore::DirCore() = default;
DirCore::DirCore(std::shared_ptr<i_dir> parentDir) : parentDir(std::move(parentDir)) {}
DirCore::DirCore(std::shared_ptr<i_dir> parentDir, std::shared_ptr<file_identifier> ident)
    : parentDir(std::move(parentDir)), fileIdent(std::move(ident))
{
}
DirCore::DirCore(const DirCore &other) = default;
DirCore &DirCore::operator=(const DirCore &other) = default;
DirCore::~DirCore() = default;

namespace {
QString Text(const char16_t *text)
{
    return Common::Utf16Text(text);
}

// The local time of a count of seconds since the epoch. The entries of a listing often share
// their times (copies, unpacked archives, generated files), and each conversion consults the
// time zone rules: the last one is kept per thread.
QDateTime LocalTime(quint32 seconds)
{
    thread_local quint32 lastSeconds = 0;
    thread_local QDateTime last;
    if (!last.isValid() || seconds != lastSeconds) {
        last = QDateTime::fromSecsSinceEpoch(seconds);
        lastSeconds = seconds;
    }
    return last;
}
} // namespace

DirFileInfo::DirFileInfo(std::shared_ptr<i_dir::iterator> it)
{
    // No iterator, no entry: the record stays as the members start (empty name, size 0,
    // a plain file without children) rather than reading through null.
    if (it)
        Fill(*it);
    core = std::make_shared<DirCore>();
}

DirFileInfo::DirFileInfo(std::shared_ptr<i_dir::iterator> it, std::shared_ptr<i_dir> parentDir, const QString &path)
    : path(path)
{
    if (it)
        Fill(*it);
    core = std::make_shared<DirCore>(std::move(parentDir), it ? it->GetEntryIdent() : nullptr);
}

void DirFileInfo::Fill(i_dir::iterator &it)
{
    const char16_t *name = it.GetEntryName();
    const char16_t *display = it.GetEntryDisplayName();
    fileName = it.GetEntryNameText();   // shared with the source's own text where it keeps one
    displayName = display == name ? fileName : Text(display);
    size = it.GetEntrySize();
    // Whole seconds, truncated toward zero, as an unsigned 32-bit count; local time.
    const std::int64_t ms = it.GetEntryModificationTime();
    lastModified = LocalTime(static_cast<quint32>(ms / 1000));
    attributes = it.GetEntryAttributes();
    fileType = it.GetEntryType();
    // A fixed drive is never hidden or system, whatever its attributes say.
    hidden = fileType != ft_drive_fixed && (attributes & FileAttribute::Hidden);
    system = fileType != ft_drive_fixed && (attributes & FileAttribute::System);
    encrypted = attributes & FileAttribute::Encrypted;
    symlink = fileType == ft_symlink_file;
    // The hint is asked for directories only.
    hasChildren = IsDir() && (it.GetChildrenHint() == 1 || it.GetChildrenHint() == 2);
}

DirFileInfo::DirFileInfo(const DirFileInfo &other) = default;
DirFileInfo &DirFileInfo::operator=(const DirFileInfo &other) = default;
DirFileInfo::~DirFileInfo() = default;

bool DirFileInfo::operator==(const FileInfo &other) const
{
    const QModelIndex mine = index;
    const QModelIndex theirs = other.GetIndex();
    return mine.row() == theirs.row() && mine.internalId() == theirs.internalId()
        && mine.column() == theirs.column() && mine.model() == theirs.model();
}

void DirFileInfo::operator=(const FileInfo &&other)
{
    if (&other == this)
        return;
    // The other record's virtual operations are non-const; taking it over leaves it as it
    // was, so reading it through a non-const view is safe.
    FileInfo &source = const_cast<FileInfo &>(other);
    core = source.GetCore();
    fileName = source.GetFileName();
    size = source.GetSize();
    displayType = source.GetDisplayType();
    icon = source.GetIcon();
    lastModified = source.GetLastModified();
    fileType = source.GetFileType();
    hidden = source.IsHidden();
    symlink = source.IsSymlink();
    system = source.IsSystem();
    encrypted = source.IsEncrypted();
}

const DirCore *DirFileInfo::Core() const
{
    return dynamic_cast<const DirCore *>(core.get());
}

std::shared_ptr<i_dir> DirFileInfo::GetParentDir() const
{
    const DirCore *c = Core();
    return c ? c->GetParentDir() : nullptr;
}

std::shared_ptr<file_identifier> DirFileInfo::GetFileIdent() const
{
    const DirCore *c = Core();
    return c ? c->GetFileIdent() : nullptr;
}

i_dir::dir_and_ident DirFileInfo::GetDirIdent() const
{
    return {GetParentDir().get(), GetFileIdent().get()};
}

bool DirFileInfo::IsNative() const
{
    const std::shared_ptr<i_dir> parent = GetParentDir();
    return parent && parent->IsNativeDir();
}

const void *DirFileInfo::GetPIDL() const
{
    const std::shared_ptr<i_dir> parent = GetParentDir();
    return parent ? parent->GetItemIdList(GetFileIdent().get(), false) : nullptr;
}

} // namespace VelmoraQT
