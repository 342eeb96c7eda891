#include "filemodel/fileinfofilter.h"

namespace VelmoraQT {

bool FileInfoFilterExcludeDirectories::operator()(const std::shared_ptr<FileInfo> &info) const
{
    return info && info->IsFile();
}

bool FileInfoFilterExcludeFiles::operator()(const std::shared_ptr<FileInfo> &info) const
{
    return info && info->IsDir();
}

FileInfoFilterExtensions::FileInfoFilterExtensions(const QStringList &extensions)
{
    for (const QString &pattern : extensions)
        patterns << QRegExp(pattern, Qt::CaseInsensitive, QRegExp::Wildcard);
}

FileInfoFilterExtensions::FileInfoFilterExtensions(const FileInfoFilterExtensions &other)
    : Orrin::Interface<FileInfoFilterExtensions, FileInfoFilterAbstract>(other), patterns(other.patterns)
{
}

FileInfoFilterExtensions &FileInfoFilterExtensions::operator=(const FileInfoFilterExtensions &other)
{
    patterns = other.patterns;
    return *this;
}

FileInfoFilterExtensions::~FileInfoFilterExtensions() = default;

bool FileInfoFilterExtensions::operator()(const std::shared_ptr<FileInfo> &info) const
{
    if (!info)
        return false;
    if (info->IsDir())
        return true;
    const QString name = info->GetFileName();
    for (QRegExp &pattern : patterns) {
        if (pattern.exactMatch(name))
            return true;
    }
    return false;
}

FileInfoFilterCopmosite::FileInfoFilterCopmosite(const QList<std::shared_ptr<FileInfoFilterAbstract>> &filters)
    : filters(filters)
{
}

FileInfoFilterCopmosite::FileInfoFilterCopmosite(const FileInfoFilterCopmosite &other)
    : Orrin::Interface<FileInfoFilterCopmosite, FileInfoFilterAbstract>(other), filters(other.filters)
{
}

FileInfoFilterCopmosite &FileInfoFilterCopmosite::operator=(const FileInfoFilterCopmosite &other)
{
    filters = other.filters;
    return *this;
}

FileInfoFilterCopmosite::~FileInfoFilterCopmosite() = default;

bool FileInfoFilterCopmosite::operator()(const std::shared_ptr<FileInfo> &info) const
{
    for (const auto &filter : filters) {
        if (filter && !(*filter)(info))
            return false;
    }
    return true;
}

} // namespace VelmoraQT
