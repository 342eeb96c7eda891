#pragma once

#include "uikit_ext_export.h"

#include "filemodel/fileinfo.h"
#include "orrin/interface.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <vector>

namespace VelmoraQT {

// A predicate over file records: true when the record passes. Immutable after construction
// and without state between calls, so one filter may serve several proxies.
struct UIKIT_EXT_EXPORT FileInfoFilterAbstract : Orrin::Interface<FileInfoFilterAbstract, Orrin::InterfaceDummyBase>
{
    virtual bool operator()(const std::shared_ptr<FileInfo> &info) const = 0;
};

// Passes files only (FileInfo::IsFile: links and mount points count as files).
struct UIKIT_EXT_EXPORT FileInfoFilterExcludeDirectories
    : Orrin::Interface<FileInfoFilterExcludeDirectories, FileInfoFilterAbstract>
{
    bool operator()(const std::shared_ptr<FileInfo> &info) const override;
};

// Passes directories only (FileInfo::IsDir).
struct UIKIT_EXT_EXPORT FileInfoFilterExcludeFiles : Orrin::Interface<FileInfoFilterExcludeFiles, FileInfoFilterAbstract>
{
    bool operator()(const std::shared_ptr<FileInfo> &info) const override;
};

// Passes every directory, and the files whose whole name matches one of the wildcard
// patterns ("*.txt", "*.tar.gz"; letter case ignored). A bare "txt" matches only a file
// called txt; an empty list passes no file.
class UIKIT_EXT_EXPORT FileInfoFilterExtensions : public Orrin::Interface<FileInfoFilterExtensions, FileInfoFilterAbstract>
{
public:
    explicit FileInfoFilterExtensions(const QStringList &extensions);
    FileInfoFilterExtensions(const FileInfoFilterExtensions &other);
    FileInfoFilterExtensions &operator=(const FileInfoFilterExtensions &other);
    ~FileInfoFilterExtensions() override;
    bool operator()(const std::shared_ptr<FileInfo> &info) const override;

private:
    struct Pattern;   // one pattern, ready to match (fileinfofilter.cpp)
    // A proxy asks for every row it filters, 100,000 of them in a large folder: most
    // patterns ("*.jpg", "IMG*", "*2023*") hold no wildcard but stars and are matched by
    // comparing their texts; the others by the expression, which records its match in
    // itself: that is the one thing a call changes, on the GUI thread, and no answer
    // depends on it.
    mutable std::vector<Pattern> patterns;
};

// Passes what every filter of the list passes, asking them in order; an empty list passes
// everything. (The exported name keeps its spelling.)
class UIKIT_EXT_EXPORT FileInfoFilterCopmosite : public Orrin::Interface<FileInfoFilterCopmosite, FileInfoFilterAbstract>
{
public:
    explicit FileInfoFilterCopmosite(const QList<std::shared_ptr<FileInfoFilterAbstract>> &filters);
    FileInfoFilterCopmosite(const FileInfoFilterCopmosite &other);
    FileInfoFilterCopmosite &operator=(const FileInfoFilterCopmosite &other);
    ~FileInfoFilterCopmosite() override;
    bool operator()(const std::shared_ptr<FileInfo> &info) const override;

private:
    QList<std::shared_ptr<FileInfoFilterAbstract>> filters;
};

} // namespace VelmoraQT
