#pragma once

#include "uikit_ext_export.h"

#include "dir/i_dir.h"
#include "filemodel/fileinfo.h"

namespace VelmoraQT {

// The core of a directory-backed record: the directory the entry lives in and the entry's
// identifier, for the questions only the directory can answer (item ID list, nativeness).
struct UIKIT_EXT_EXPORT DirCore : FileInfoCore
{
    DirCore();
    explicit DirCore(std::shared_ptr<i_dir> parentDir);
    DirCore(std::shared_ptr<i_dir> parentDir, std::shared_ptr<file_identifier> ident);
    DirCore(const DirCore &other);
    DirCore &operator=(const DirCore &other);
    ~DirCore() override;

    std::shared_ptr<i_dir> GetParentDir() const { return parentDir; }
    std::shared_ptr<file_identifier> GetFileIdent() const { return fileIdent; }

private:
    std::shared_ptr<i_dir> parentDir;
    std::shared_ptr<file_identifier> fileIdent;
};

// A record filled once from the current entry of a directory iterator; it never goes back
// to the directory for fresh data. Equality is by model index, not by data.
class UIKIT_EXT_EXPORT DirFileInfo : public FileInfo
{
public:
    // A record of the iterator's current entry, with an empty path and a core without
    // directory or identifier. The iterator is released before the constructor returns.
    // Without an iterator: an empty record (no name, size 0, a plain file without children).
    explicit DirFileInfo(std::shared_ptr<i_dir::iterator> it);
    // The same, for a data source that knows where the entry lives: `path` is put before the
    // file name in GetFullPath (so it ends with a separator), and the core keeps `parentDir`
    // with the entry's identifier (none without an iterator).
    DirFileInfo(std::shared_ptr<i_dir::iterator> it, std::shared_ptr<i_dir> parentDir, const QString &path);
    DirFileInfo(const DirFileInfo &other);
    DirFileInfo &operator=(const DirFileInfo &other);
    ~DirFileInfo() override;

    QString GetDisplayName() override { return displayName; }
    QString GetFileName() override { return fileName; }
    QString GetFullPath() override { return path + fileName; }
    QString GetPath() override { return path; }
    qint64 GetSize() const override { return size; }
    QString GetDisplayType() override { return displayType; }
    QIcon GetIcon() override { return icon; }
    QDateTime GetLastModified() override { return lastModified; }
    quint32 GetAttributes() const override { return attributes; }
    file_type GetFileType() override { return fileType; }
    bool IsHidden() const override { return hidden; }
    bool IsSystem() const override { return system; }
    bool IsEncrypted() const override { return encrypted; }
    bool IsSymlink() const override { return symlink; }
    bool HasChildren() const override { return hasChildren; }
    bool operator==(const FileInfo &other) const override;
    // Takes the core and the item data of any record; path, display name, attributes, the
    // children flag and the model index stay.
    void operator=(const FileInfo &&other) override;
    bool IsNative() const override;
    const void *GetPIDL() const override;

    // Empty when the record has no core, or a core that is not a DirCore.
    std::shared_ptr<i_dir> GetParentDir() const;
    std::shared_ptr<file_identifier> GetFileIdent() const;
    // Non-owning; valid while the record's core keeps the two objects.
    i_dir::dir_and_ident GetDirIdent() const;

protected:
    // For a data source's own record that knows the entry's type text (a record built from an
    // iterator has none).
    void SetDisplayType(const QString &type) { displayType = type; }

private:
    void Fill(i_dir::iterator &it);
    const DirCore *Core() const;

    QString fileName;
    QString path;
    QString displayName;
    qint64 size = 0;
    QString displayType;
    QIcon icon;
    QDateTime lastModified;
    quint32 attributes = 0;
    file_type fileType = ft_file;
    bool hidden = false;
    bool symlink = false;
    bool system = false;
    bool hasChildren = false;
    bool encrypted = false;
};

} // namespace VelmoraQT
