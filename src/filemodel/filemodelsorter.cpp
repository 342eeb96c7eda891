/*
 * Orders file records for one column, answering whether a sorts before b in ascending order.
 * FileModelSorter groups directories first for the name, size and type columns (type through its
 * name fallback) and compares text with QString::localeAwareCompare. UserPlacesSorter puts records
 * of type ft_computer after all others in every column, sorts its name column by display name with
 * directories first, and hands every other column to the base class.
 */
#include "filemodel/filemodelsorter.h"

namespace VelmoraQT {

namespace {

// Exactly one of the two is a directory: true, with `aFirst` telling whether it is `a`.
bool OneIsDirectory(const FileInfo &a, const FileInfo &b, bool &aFirst)
{
    // Returns false when both or neither are directories and then leaves aFirst unwritten, so
    // callers read aFirst only after a true result.
    const bool aDir = a.IsDir();
    if (aDir == b.IsDir())
        return false;
    aFirst = aDir;
    return true;
}

} // namespace

FileModelSorter::FileModelSorter() = default;
FileModelSorter::~FileModelSorter() = default;

bool FileModelSorter::CompareNames(FileInfo &a, FileInfo &b)
{
    bool aFirst;
    if (OneIsDirectory(a, b, aFirst))
        return aFirst;
    // The directory case is settled above, so both sides go in as non-directories. Equal file
    // names fall back to the path, which gives two same-named files from different folders a fixed
    // order.
    return CompareNames(false, a.GetFileName(), a.GetPath(), false, b.GetFileName(), b.GetPath());
}

bool FileModelSorter::CompareNames(bool aDir, const QString &aName, const QString &aPath, bool bDir,
                                   const QString &bName, const QString &bPath)
{
    if (aDir != bDir)
        return aDir;
    int order = QString::localeAwareCompare(aName, bName);
    if (order == 0)
        order = QString::localeAwareCompare(aPath, bPath);
    return order < 0;
}

bool FileModelSorter::Compare(unsigned int column, std::shared_ptr<FileInfo> a, std::shared_ptr<FileInfo> b) const
{
    switch (column) {
    case 0:
        return CompareNames(*a, *b);
    case 1: {
        bool aFirst;
        if (OneIsDirectory(*a, *b, aFirst))
            return aFirst;
        return a->GetSize() < b->GetSize();
    }
    case 2: {
        const int order = QString::localeAwareCompare(a->GetDisplayType(), b->GetDisplayType());
        // Records of one type fall back to the name rule, which still puts directories first
        // within that type.
        return order == 0 ? CompareNames(*a, *b) : order < 0;
    }
    case 3:
        // Unlike the name and size columns, the date column does no grouping of directories.
        return a->GetLastModified() < b->GetLastModified();
    case 4: {
        const int order = QString::localeAwareCompare(a->GetPath(), b->GetPath());
        return order == 0 ? CompareNames(*a, *b) : order < 0;
    }
    default:
        // An unknown column answers false for every pair, so a stable sort keeps the existing
        // order.
        return false;
    }
}

UserPlacesSorter::UserPlacesSorter() = default;
UserPlacesSorter::~UserPlacesSorter() = default;

bool UserPlacesSorter::Compare(unsigned int column, std::shared_ptr<FileInfo> a, std::shared_ptr<FileInfo> b) const
{
    // If both records are ft_computer, this answers false both ways, so the two count as equal.
    if (a->GetFileType() == ft_computer)
        return false;
    if (b->GetFileType() == ft_computer)
        return true;
    if (column != 0)
        return FileModelSorter::Compare(column, a, b);
    bool aFirst;
    if (OneIsDirectory(*a, *b, aFirst))
        return aFirst;
    return QString::localeAwareCompare(a->GetDisplayName(), b->GetDisplayName()) < 0;
}

} // namespace VelmoraQT
