#pragma once

#include "uikit_ext_export.h"

#include "dir/filetype.h"
#include "orrin/interface.h"

#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QModelIndex>
#include <QString>

#include <memory>

namespace VelmoraQT {

// What a concrete record keeps to reach its underlying item. Shared by the copies of a
// record; dropping it detaches a record without destroying it.
struct UIKIT_EXT_EXPORT FileInfoCore : Orrin::Interface<FileInfoCore, Orrin::InterfaceDummyBase>
{
    ~FileInfoCore() override;
};

// The record of one item of a browsable tree: a file, a folder, a drive, a shell place.
// Models, filters, sorters and icon providers work on records, never on paths.
//
// A record is attached (core set), shown but detached (no core, valid index: still
// IsValid), or dead (neither). A record carries no lock: after it crossed from a worker
// thread through a queued signal, it is used in the thread of the model only.
class UIKIT_EXT_EXPORT FileInfo
{
public:
    FileInfo();
    explicit FileInfo(std::shared_ptr<FileInfoCore> core);
    FileInfo(const FileInfo &other);
    FileInfo &operator=(const FileInfo &other);
    virtual ~FileInfo();

    virtual QString GetDisplayName() = 0;
    virtual QString GetFileName() = 0;
    virtual QString GetFullPath() = 0;
    virtual QString GetUNCPath();
    virtual QString GetPath() = 0;
    virtual qint64 GetSize() const = 0;      // bytes
    virtual QString GetDisplayType();
    virtual QIcon GetIcon();
    virtual QDateTime GetLastModified();
    virtual quint32 GetAttributes() const;   // Windows file-attribute bits; all set when unknown
    virtual file_type GetFileType() = 0;
    virtual bool IsHidden() const;
    virtual bool IsSystem() const;
    virtual bool IsEncrypted() const;
    virtual bool IsSymlink() const;
    virtual std::shared_ptr<FileInfoCore> GetCore();
    virtual bool HasChildren() const;        // true until a record knows better
    virtual void Refresh(const QString &path, std::shared_ptr<FileInfo> record);
    // Dead from now on: the index is cleared and the core dropped.
    virtual void Invalidate();
    virtual bool IsValid() const;
    virtual bool operator==(const FileInfo &other) const = 0;
    // Takes over the data of another record of the same concrete kind.
    virtual void operator=(const FileInfo &&other) = 0;
    virtual bool IsNative() const = 0;
    virtual const void *GetPIDL() const = 0;

    QModelIndex GetIndex() const { return index; }
    void SetIndex(const QModelIndex &newIndex) { index = newIndex; }

    bool IsDir() const;
    bool IsDrive() const;
    bool IsFile() const;
    // The text after the last dot of the file name; empty for directories and symbolic links.
    QString GetFileExtension();

protected:
    virtual void ResetCore();

    std::shared_ptr<FileInfoCore> core;
    QModelIndex index;   // its internal pointer names the record's node in the model that shows it
};

using FileInfoPtr = std::shared_ptr<FileInfo>;
using FileInfoWeakPtr = std::weak_ptr<FileInfo>;

// Notified by a FileFacade about records. Observers are owned by their creators and reach
// the facade only as weak pointers.
class UIKIT_EXT_EXPORT FileInfoObserver
{
public:
    virtual void InfoChanged(FileInfoPtr record) = 0;

protected:
    ~FileInfoObserver() = default;
};

// Registers "FileInfoPtr", "FileInfoWeakPtr" and "QList<FileInfoPtr>" (and the error value
// the facades report) with Qt's meta-type system, so queued signals can carry them.
// Idempotent and cheap; models call it whenever they attach to a facade.
UIKIT_EXT_EXPORT void RegisterFileInfoMetaTypes();

} // namespace VelmoraQT
