#pragma once

#include "uikit_ext_export.h"

#include "filemodel/fileinfo.h"
#include "orrin/interface.h"

#include <QObject>

#include <memory>

namespace VelmoraQT {

// Orders the records of the file tree for one column: Compare answers whether `a` sorts
// before `b` in ascending order (the caller applies the sort order). Columns: 0 name,
// 1 size, 2 type, 3 date, 4 details; any other column answers false.
//
// Text comparisons are QString::localeAwareCompare (the user's collation). Compare keeps
// no cache: it asks the records on every call. GUI thread only.
struct UIKIT_EXT_EXPORT FileModelSorter : Orrin::Interface<FileModelSorter, QObject>
{
    FileModelSorter();
    ~FileModelSorter() override;
    virtual bool Compare(unsigned int column, std::shared_ptr<FileInfo> a, std::shared_ptr<FileInfo> b) const;

    // The name rule (CompareNames) on what two records give: whether each is a directory,
    // its file name and its path. For a caller that keeps those texts already.
    static bool CompareNames(bool aDir, const QString &aName, const QString &aPath, bool bDir, const QString &bName,
                             const QString &bPath);

protected:
    // The name rule of this class, also for subclasses: directories first, then file name,
    // then path.
    static bool CompareNames(FileInfo &a, FileInfo &b);
};

// For a list of the user's places: the computer root (type 138) sorts after every other
// place in every column, and the name column orders by display name.
class UIKIT_EXT_EXPORT UserPlacesSorter : public FileModelSorter
{
public:
    UserPlacesSorter();
    ~UserPlacesSorter() override;
    bool Compare(unsigned int column, std::shared_ptr<FileInfo> a, std::shared_ptr<FileInfo> b) const override;
};

} // namespace VelmoraQT
