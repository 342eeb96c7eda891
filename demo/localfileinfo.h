#pragma once

#include "dirinfo/dirfileinfo.h"

// A record of the local file system. Two records name the same item when a model shows
// both at one row or, while not shown, when their full paths are equal (the directory
// record's index-only equality would call every unshown root equal to every other).
//
// Threads: a record is made and read on the lister's threads until it is delivered; from
// then on it belongs to the models' thread, which alone reads and changes it (a model sets
// its index, RefreshInfo overwrites its fields, Invalidate drops its core). The lister
// keeps pointers to delivered records only to hand them on, and compares later listings
// with notes of its own taken before the delivery, never with the records.
class LocalFileInfo : public VelmoraQT::DirFileInfo
{
public:
    LocalFileInfo(std::shared_ptr<i_dir::iterator> it, std::shared_ptr<i_dir> parentDir, const QString &path)
        : DirFileInfo(it, std::move(parentDir), path), listedModified(it ? it->GetEntryModificationTime() : 0)
    {
    }

    bool operator==(const VelmoraQT::FileInfo &other) const override
    {
        if (GetIndex().isValid() && other.GetIndex().isValid())
            return DirFileInfo::operator==(other);
        auto *local = dynamic_cast<const LocalFileInfo *>(&other);
        return local && const_cast<LocalFileInfo *>(this)->GetFullPath() == const_cast<LocalFileInfo *>(local)->GetFullPath();
    }
    using DirFileInfo::operator=;

    // The type name, and the icon through the source numbered `source` under `iconKey` (see
    // TypeNamesAndIcons). Set once, as the record is made, before it is delivered.
    void SetLooks(const QString &typeName, const QString &iconKey, quint32 source)
    {
        SetDisplayType(typeName);
        this->iconKey = iconKey;
        looks = source;
    }
    // The icon the record took over from a fresh one, else the one its source keeps under its
    // key, made on first use. GUI thread: elsewhere a null icon.
    QIcon GetIcon() override;

    // The modification time the listing read, in milliseconds since the epoch. Unlike
    // GetLastModified() it costs no time zone conversion to compare: turning a local time
    // back into an instant consults the zone rules anew each time (a file lookup of its own).
    // Not refreshed with the record's fields.
    qint64 ListedModified() const { return listedModified; }

private:
    qint64 listedModified = 0;
    QString iconKey;
    quint32 looks = 0;   // a TypeNamesAndIcons' number; 0 for none
};

// An item that is gone, as an `updates` delivery reports it: its name where it was, and
// size -1. Made from what the facade noted when it delivered the item, never from the
// record the models hold.
class GoneRecord : public VelmoraQT::FileInfo
{
public:
    GoneRecord(const QString &folder, const QString &name, file_type type) : folder(folder), name(name), type(type) {}

    QString GetDisplayName() override { return name; }
    QString GetFileName() override { return name; }
    QString GetFullPath() override { return folder + name; }
    QString GetPath() override { return folder; }
    qint64 GetSize() const override { return -1; }
    file_type GetFileType() override { return type; }
    bool operator==(const VelmoraQT::FileInfo &other) const override
    {
        auto *gone = dynamic_cast<const GoneRecord *>(&other);
        return gone && gone->folder == folder && gone->name == name;
    }
    void operator=(const VelmoraQT::FileInfo &&) override {}
    bool IsNative() const override { return true; }
    const void *GetPIDL() const override { return nullptr; }

private:
    QString folder;   // with the trailing separator
    QString name;
    file_type type;
};
