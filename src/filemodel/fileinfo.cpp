#include "filemodel/fileinfo.h"

#include "common/error.h"

#include <QMetaType>

namespace VelmoraQT {

FileInfoCore::~FileInfoCore() = default;

FileInfo::FileInfo() = default;
FileInfo::FileInfo(std::shared_ptr<FileInfoCore> core) : core(std::move(core)) {}
FileInfo::FileInfo(const FileInfo &other) = default;
FileInfo &FileInfo::operator=(const FileInfo &other) = default;
FileInfo::~FileInfo() = default;

QString FileInfo::GetUNCPath() { return GetFullPath(); }
QString FileInfo::GetDisplayType() { return QString(); }
QIcon FileInfo::GetIcon() { return QIcon(); }
QDateTime FileInfo::GetLastModified() { return QDateTime(); }
quint32 FileInfo::GetAttributes() const { return 0xFFFFFFFF; }
bool FileInfo::IsHidden() const { return false; }
bool FileInfo::IsSystem() const { return false; }
bool FileInfo::IsEncrypted() const { return false; }
bool FileInfo::IsSymlink() const { return false; }
std::shared_ptr<FileInfoCore> FileInfo::GetCore() { return core; }
bool FileInfo::HasChildren() const { return true; }
void FileInfo::Refresh(const QString &, std::shared_ptr<FileInfo>) {}

void FileInfo::Invalidate()
{
    index = QModelIndex();
    ResetCore();
}

bool FileInfo::IsValid() const
{
    return core || (index.row() >= 0 && index.column() >= 0 && index.model());
}

void FileInfo::ResetCore() { core.reset(); }

// The classification reads the type through the non-const virtual GetFileType: records
// answer it without changing, so the const_cast only bridges the two signatures.
bool FileInfo::IsDir() const { return IsDirectoryType(const_cast<FileInfo *>(this)->GetFileType()); }
bool FileInfo::IsDrive() const { return IsDriveType(const_cast<FileInfo *>(this)->GetFileType()); }
bool FileInfo::IsFile() const { return !IsDir(); }

QString FileInfo::GetFileExtension()
{
    if (IsDir() || IsSymlink())
        return QString();
    const QString name = GetFileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

void RegisterFileInfoMetaTypes()
{
    // Registered by these exact names: queued connections find a signal's parameter types
    // by the names written in its signature.
    qRegisterMetaType<FileInfoPtr>("FileInfoPtr");
    qRegisterMetaType<FileInfoWeakPtr>("FileInfoWeakPtr");
    qRegisterMetaType<QList<FileInfoPtr>>("QList<FileInfoPtr>");
    qRegisterMetaType<Common::Error>("Common::Error");
}

} // namespace VelmoraQT
