#pragma once

#include "filemodel/fileinfo.h"

#include <QDir>

// A record whose fields a test sets directly. Identity is the full path, exactly: names that
// differ in letter case are two items.
class TestRecord : public VelmoraQT::FileInfo
{
public:
    TestRecord(const QString &fullPath, file_type type, qint64 size = 0)
        : VelmoraQT::FileInfo(std::make_shared<VelmoraQT::FileInfoCore>()), path(fullPath), type(type), size(size)
    {
    }

    static std::shared_ptr<TestRecord> Make(const QString &fullPath, file_type type, qint64 size = 0)
    {
        return std::make_shared<TestRecord>(fullPath, type, size);
    }

    QString GetDisplayName() override { return GetFileName(); }
    QString GetFileName() override { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }
    QString GetFullPath() override { return path; }
    // The folder of the item; with `slashedPath` it ends with the separator, so that the
    // full path is exactly path + file name (as directory records build it).
    QString GetPath() override
    {
        const int slash = qMax(0, path.lastIndexOf(QLatin1Char('/')));
        return path.left(slashedPath ? slash + 1 : slash);
    }
    qint64 GetSize() const override { return size; }
    QDateTime GetLastModified() override { return modified; }
    file_type GetFileType() override { return type; }
    bool IsSymlink() const override { return symlink; }
    bool HasChildren() const override { return hasChildren; }
    bool operator==(const VelmoraQT::FileInfo &other) const override
    {
        auto *o = dynamic_cast<const TestRecord *>(&other);
        return o && o->path == path;
    }
    void operator=(const VelmoraQT::FileInfo &&other) override
    {
        if (auto *o = dynamic_cast<const TestRecord *>(&other)) {
            path = o->path;
            type = o->type;
            size = o->size;
            modified = o->modified;
        }
    }
    bool IsNative() const override { return true; }
    const void *GetPIDL() const override { return nullptr; }

    using VelmoraQT::FileInfo::ResetCore;

    QString path;
    file_type type;
    qint64 size;
    QDateTime modified;
    bool symlink = false;
    bool hasChildren = true;
    bool slashedPath = false;
};
