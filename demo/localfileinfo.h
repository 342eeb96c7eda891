#pragma once

#include "dirinfo/dirfileinfo.h"

// A record of the local file system. Two records name the same item when a model shows
// both at one row or, while not shown, when their full paths are equal (the directory
// record's index-only equality would call every unshown root equal to every other).
class LocalFileInfo : public VelmoraQT::DirFileInfo
{
public:
    LocalFileInfo(std::shared_ptr<i_dir::iterator> it, std::shared_ptr<i_dir> parentDir, const QString &path)
        : DirFileInfo(std::move(it), std::move(parentDir), path)
    {
    }

    // The record of an item that is gone: an `updates` delivery reports it with size -1.
    static std::shared_ptr<LocalFileInfo> Gone(const LocalFileInfo &item)
    {
        auto gone = std::make_shared<LocalFileInfo>(item);
        gone->gone = true;
        return gone;
    }

    qint64 GetSize() const override { return gone ? -1 : DirFileInfo::GetSize(); }

    bool operator==(const VelmoraQT::FileInfo &other) const override
    {
        if (GetIndex().isValid() && other.GetIndex().isValid())
            return DirFileInfo::operator==(other);
        auto *local = dynamic_cast<const LocalFileInfo *>(&other);
        return local && const_cast<LocalFileInfo *>(this)->GetFullPath() == const_cast<LocalFileInfo *>(local)->GetFullPath();
    }
    using DirFileInfo::operator=;

private:
    bool gone = false;
};
