#include "localentries.h"

#include "dir/native_dir.h"
#include "dir/nativename.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace LocalEntries {

namespace {

// Errors of the demo's data source: module 0x0DE0.
constexpr std::uint32_t CannotListFolder = 0x0DE00001;
constexpr std::uint32_t CannotListEntries = 0x0DE00002;

} // namespace

// Helpers for the demo's local listing. They shape folder paths, which end in '/', check and order
// names, probe a path with stat calls, and build listing errors. Each probe first encodes the path
// with NativeName; when the encoding fails, the path counts as no folder, as not searchable, or as
// having an unknown identity.
QString FolderPath(const QString &path)
{
    // Folder paths carry a trailing slash, so "/home/a" becomes "/home/a/"; FolderAbove relies on
    // this form.
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString FolderAbove(const QString &folder)
{
    // Searches from before the trailing slash, so "/home/a/" finds the slash at 5 and gives
    // "/home/". "/" and "a/" have nothing above them and give an empty string.
    const int slash = folder.size() > 1 ? folder.lastIndexOf(QLatin1Char('/'), folder.size() - 2) : -1;
    return slash < 0 ? QString() : folder.left(slash + 1);
}

bool IsPlainName(const QString &name)
{
    // Rejects the empty name, the two dot entries, and any name holding a slash or a NUL, since
    // none of them can be a single entry of a folder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

int CompareNames(const QString &a, const QString &b)
{
    // Case is ignored first and decides only on ties: "apple" comes before "Banana", and "Readme"
    // comes before "readme".
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded : a.compare(b, Qt::CaseSensitive);
}

std::shared_ptr<LocalFileInfo> EntryRecord(const std::shared_ptr<native_dir> &dir, const QString &folder,
                                           const QString &name, Common::Error *failure)
{
    auto it = dir->GetIterator(name);
    if (it->IsValid())
        return std::make_shared<LocalFileInfo>(it, dir, folder);
    // A name that is simply missing (ENOENT) gives null and sets no error, and `failure` is left
    // untouched unless a real failure occurs.
    if (failure && it->GetError().IsFailure() && it->GetError().Cause().Number() != ENOENT)
        *failure = it->GetError();
    return nullptr;
}

bool IsFolder(const QString &path)
{
    QByteArray local;
    struct stat st;
    if (!NativeName::Encode(path, local))
        return false;
    if (::stat(local.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // Failures other than a missing entry or a non-folder in the path, such as denied access,
    // count as a folder rather than as absent.
    return errno != ENOENT && errno != ENOTDIR;
}

bool Searchable(const QString &path)
{
    QByteArray local;
    // Tests search permission with the effective IDs, which entering the folder needs.
    return NativeName::Encode(path, local) && ::faccessat(AT_FDCWD, local.constData(), X_OK, AT_EACCESS) == 0;
}

FolderIdentity IdentityOf(const QString &path, bool *looked)
{
    QByteArray local;
    struct statx st;
    if (looked)
        *looked = false;
    if (!NativeName::Encode(path, local))
        return {};
    if (::statx(AT_FDCWD, local.constData(), AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_INO | STATX_BTIME, &st) != 0) {
        // `looked` is true when the answer is certain: either statx succeeded, or nothing or no
        // folder is there. Failures such as denied access leave it false.
        if (looked)
            *looked = errno == ENOENT || errno == ENOTDIR || errno == ELOOP;   // nothing there, or no folder
        return {};
    }
    if (looked)
        *looked = true;
    // A path that exists but is no folder gives the default identity with `looked` true, the same
    // as when nothing is there.
    if (!S_ISDIR(st.stx_mode))
        return {};
    // Birth time in nanoseconds, 0 when the file system does not report it: 2 s and 500 ns give
    // 2,000,000,500.
    const quint64 birth = st.stx_mask & STATX_BTIME ? quint64(st.stx_btime.tv_sec) * 1000000000u + st.stx_btime.tv_nsec : 0;
    return {quint64(makedev(st.stx_dev_major, st.stx_dev_minor)), quint64(st.stx_ino), birth};
}

Common::Error ListingError(const QString &folder, const Common::Error &cause, bool partly)
{
    const QString shown = NativeName::Display(folder);
    // `partly` chooses between a listing that failed as a whole and one that lost some entries,
    // each with its own code; the cause and the path travel with the error.
    const QString what = partly ? QStringLiteral("Some items in %1 cannot be shown").arg(shown)
                                : QStringLiteral("Cannot show the contents of %1").arg(shown);
    return Common::Error(partly ? CannotListEntries : CannotListFolder, what.toStdU16String(), cause, COMMON_LINE_TAG(),
                         {{"path", folder.toStdU16String()}});
}

Common::Error FolderGone(const QString &folder)
{
    // Reported as a listing failure, with ENOENT as its cause.
    return Common::Error(CannotListFolder, QStringLiteral("The folder %1 is gone").arg(NativeName::Display(folder)).toStdU16String(),
                         Common::SystemError(ENOENT), COMMON_LINE_TAG(), {{"path", folder.toStdU16String()}});
}

} // namespace LocalEntries
