/*
 * Decides whether a FileModel record is shown, using a set of QDir::Filter bits and two lists of
 * wildcard patterns kept in a private object. The constructor seeds the bits and the
 * protected-file list from ReadShellSettings. The Show* setters, SetNameFilters and Reset change
 * that state and emit filterChanged. AcceptFileObject reads the bits through the virtual Show*
 * getters, rejects records by attribute and kind, and passes only files on to PassNameFilters.
 */
#include "filemodel/filemodelfilter.h"

#include "os/registry.h"

#include <QDir>
#include <QRegExp>

namespace VelmoraQT {

class FileModelFilterPrivate
{
public:
    // QDir::Filter values. NoSymLinks is stored as Qt stores it: set means links hidden.
    int bits = QDir::Dirs | QDir::Files | QDir::Drives;
    QList<QRegExp> namePatterns;
    QList<QRegExp> protectedPatterns;
    bool nameFilterSwitch = false;
};

namespace {

QRegExp Pattern(const QString &text)
{
    // Used with exactMatch, so the whole name must match: "*.txt" accepts "a.txt" but not
    // "a.txt.bak".
    return QRegExp(text, Qt::CaseSensitive, QRegExp::Wildcard);
}

// An empty list matches nothing, so an empty protected list rejects no name.
bool MatchesAny(const QList<QRegExp> &patterns, const QString &name)
{
    for (const QRegExp &p : patterns) {
        if (p.exactMatch(name))
            return true;
    }
    return false;
}

} // namespace

int FileModelFilter::ReadShellSettings()
{
    // Only read: the key is opened read-only and never created.
    Os::Registry::Key key = nullptr;
    if (Os::Registry::OpenKey(Os::Registry::Root::CurrentUser,
                              "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced",
                              Os::Registry::Access::Read, false, &key) != 0)
        return 0;
    int result = 0;
    std::uint32_t value = 0;
    if (Os::Registry::QueryValue(key, "Hidden", &value) == 0 && value != 0) {
        // A Hidden value of 1 gives 3, and any other nonzero value gives 1. ShowSuperHidden is
        // read only inside this branch, so when Hidden is 0 or cannot be read the result stays 0
        // and the protected patterns are installed. Example: Hidden 1 and ShowSuperHidden 1 give
        // 7.
        result = value == 1 ? 3 : 1;
        if (Os::Registry::QueryValue(key, "ShowSuperHidden", &value) == 0 && value != 0)
            result += 4;
    }
    Os::Registry::CloseKey(key);
    return result;
}

FileModelFilter::FileModelFilter() : d_ptr(new FileModelFilterPrivate)
{
    FileModelFilterPrivate *d = d_func();
    const int shell = ReadShellSettings();
    // Dirs, Files and Drives are already on from the member default; the shell settings only add
    // Hidden and System.
    if (shell & 2)
        d->bits |= QDir::Hidden;
    if (shell & 1)
        d->bits |= QDir::System;
    if (!(shell & 4))
        d->protectedPatterns = {Pattern(QStringLiteral("autoexec.bat")), Pattern(QStringLiteral("config.sys"))};
}

FileModelFilter::~FileModelFilter() = default;

void FileModelFilter::SetBit(int bit, bool on)
{
    FileModelFilterPrivate *d = d_func();
    if (on)
        d->bits |= bit;
    else
        d->bits &= ~bit;
    Q_EMIT filterChanged();
}

void FileModelFilter::SetNameFilters(const QStringList &filters)
{
    FileModelFilterPrivate *d = d_func();
    // The list is replaced, not appended to. An empty list leaves no patterns, and that passes
    // every file.
    d->namePatterns.clear();
    for (const QString &f : filters)
        d->namePatterns.append(Pattern(f));
    Q_EMIT filterChanged();
}

QStringList FileModelFilter::NameFilters()
{
    QStringList texts;
    for (const QRegExp &p : d_func()->namePatterns)
        texts << p.pattern();
    return texts;
}

bool FileModelFilter::PassNameFilters(QString name) const
{
    const FileModelFilterPrivate *d = d_func();
    if (MatchesAny(d->protectedPatterns, name))
        return false;
    // With no patterns, every name passes even while the switch is on.
    if (d->namePatterns.isEmpty() || !d->nameFilterSwitch)
        return true;
    return MatchesAny(d->namePatterns, name);
}

bool FileModelFilter::AcceptFileObject(std::shared_ptr<FileInfo> info) const
{
    // Through the virtual getters: a subclass that overrides one changes the answer here.
    const bool dirs = ShowDirs();
    const bool files = ShowFiles();
    const bool hidden = ShowHidden();
    const bool system = ShowSystem();
    const bool symlinks = ShowSymlinks();

    const QString name = info->GetFileName();
    // "." and ".." skip only the hidden test; a system flag still hides them.
    const bool dotEntry = name == QLatin1String(".") || name == QLatin1String("..");
    const bool isDir = info->IsDir();
    if (!hidden && !dotEntry && info->IsHidden())
        return false;
    if (!system && info->IsSystem())
        return false;
    if (!dirs && isDir)
        return false;
    if (!files && !isDir)
        return false;
    if (!symlinks && info->IsSymlink())
        return false;
    // A file that reaches this line always has Files on, because the check above returned
    // otherwise.
    if (!isDir && files)
        return PassNameFilters(name);
    return true;
}

bool FileModelFilter::AcceptRootObject(std::shared_ptr<FileInfo>) const { return true; }

void FileModelFilter::SetNameFilterDisables(bool enable) { d_func()->nameFilterSwitch = enable; }
bool FileModelFilter::NameFilterDisables() const { return d_func()->nameFilterSwitch; }

bool FileModelFilter::ShowDirs() const { return d_func()->bits & QDir::Dirs; }
void FileModelFilter::ShowDirs(bool show) { SetBit(QDir::Dirs, show); }
bool FileModelFilter::ShowDrives() const { return d_func()->bits & QDir::Drives; }
void FileModelFilter::ShowDrives(bool show) { SetBit(QDir::Drives, show); }
bool FileModelFilter::ShowFiles() const { return d_func()->bits & QDir::Files; }
void FileModelFilter::ShowFiles(bool show) { SetBit(QDir::Files, show); }
// The default bits lack NoSymLinks, so links are shown at first, and also after Reset sets the
// bits to 0.
bool FileModelFilter::ShowSymlinks() const { return !(d_func()->bits & QDir::NoSymLinks); }
void FileModelFilter::ShowSymlinks(bool show) { SetBit(QDir::NoSymLinks, !show); }
bool FileModelFilter::ShowHidden() const { return d_func()->bits & QDir::Hidden; }
void FileModelFilter::ShowHidden(bool show) { SetBit(QDir::Hidden, show); }
bool FileModelFilter::ShowSystem() const { return d_func()->bits & QDir::System; }
void FileModelFilter::ShowSystem(bool show) { SetBit(QDir::System, show); }

void FileModelFilter::Reset()
{
    FileModelFilterPrivate *d = d_func();
    // With the bits at 0, Dirs and Files are both off, so AcceptFileObject rejects every record
    // until a setter turns a kind back on.
    d->bits = 0;
    d->namePatterns.clear();
    Q_EMIT filterChanged();
}

} // namespace VelmoraQT
