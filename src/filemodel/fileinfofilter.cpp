#include "filemodel/fileinfofilter.h"

#include <QRegExp>

#include <algorithm>

namespace VelmoraQT {

bool FileInfoFilterExcludeDirectories::operator()(const std::shared_ptr<FileInfo> &info) const
{
    return info && info->IsFile();
}

bool FileInfoFilterExcludeFiles::operator()(const std::shared_ptr<FileInfo> &info) const
{
    return info && info->IsDir();
}

struct FileInfoFilterExtensions::Pattern
{
    explicit Pattern(const QString &text);
    bool Matches(const QString &name);

    // The texts between the stars, lower-cased unit by unit (as the expression compares
    // without regard to case), when the pattern has no other wildcard: `?`, sets in
    // brackets (a lone `]` too) and the backslash, which the expression reads as an escape
    // of its own kind, need it. Empty parts (a leading or trailing star, two stars together)
    // are kept: they say where the name may run on.
    std::vector<QString> parts;
    bool starsOnly = false;
    QRegExp expression;
};

namespace {

QString LowerUnits(const QString &text)
{
    QString lower(text);
    for (QChar &c : lower)
        c = c.toLower();
    return lower;
}

// Whether `part` (lower-cased) stands in `name` at `at`.
bool PartAt(const QString &name, int at, const QString &part)
{
    for (int i = 0; i < part.size(); ++i) {
        if (name[at + i].toLower() != part[i])
            return false;
    }
    return true;
}

} // namespace

FileInfoFilterExtensions::Pattern::Pattern(const QString &text)
    : starsOnly(std::none_of(text.begin(), text.end(), [](QChar c) {
          return c == QLatin1Char('?') || c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('\\');
      }))
{
    if (!starsOnly) {
        expression = QRegExp(text, Qt::CaseInsensitive, QRegExp::Wildcard);
        return;
    }
    for (const QString &part : text.split(QLatin1Char('*')))
        parts.push_back(LowerUnits(part));
}

bool FileInfoFilterExtensions::Pattern::Matches(const QString &name)
{
    if (!starsOnly)
        return expression.exactMatch(name);
    const QString &first = parts.front(), &last = parts.back();
    if (parts.size() == 1)
        return name.size() == first.size() && PartAt(name, 0, first);
    // The first part starts the name and the last one ends it, without overlapping; each
    // part between goes at the first place it fits after the one before (taking the
    // earliest place never loses a match when only stars lie between).
    int from = first.size(), end = name.size() - last.size();
    if (end < from || !PartAt(name, 0, first) || !PartAt(name, end, last))
        return false;
    for (std::size_t p = 1; p + 1 < parts.size(); ++p) {
        const QString &part = parts[p];
        while (from + part.size() <= end && !PartAt(name, from, part))
            ++from;
        if (from + part.size() > end)
            return false;
        from += part.size();
    }
    return true;
}

FileInfoFilterExtensions::FileInfoFilterExtensions(const QStringList &extensions)
{
    for (const QString &pattern : extensions)
        patterns.emplace_back(pattern);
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
    for (Pattern &pattern : patterns) {
        if (pattern.Matches(name))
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
