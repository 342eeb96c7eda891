#include "typenamesandicons.h"

#include "localfileinfo.h"

#include "dir/i_dir.h"
#include "dirinfo/iconprovider.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <mutex>

namespace {

// Icon keys of files without extension: the provider gives them the style's file icon, or
// its link icon for a symbolic link. (Files with one share their upper-cased extension's key,
// as the provider's own icons do.)
const QString PlainFileKey = QStringLiteral("file");
const QString LinkKey = QStringLiteral("link");

// The live sources by number; GUI thread only.
QHash<quint32, TypeNamesAndIcons *> &LiveSources()
{
    static QHash<quint32, TypeNamesAndIcons *> live;
    return live;
}
quint32 lastNumber = 0;   // GUI thread only; never used twice

// Files named on their own kept at most; past it the cache starts again (a lookup costs less
// than the memory of ever more names).
constexpr int MostFilesKept = 200000;

// A file as its listing tells it: a rewrite changes its size or its modification time.
QString FileKey(LocalFileInfo &record)
{
    return record.GetFullPath() + QLatin1Char('\n') + QString::number(record.GetSize()) + QLatin1Char('\n')
        + QString::number(record.ListedModified());
}

} // namespace

TypeNamesAndIcons::TypeNamesAndIcons(std::shared_ptr<VelmoraQT::IconProvider> provider)
    : provider(std::move(provider)), number(++lastNumber)
{
    LiveSources().insert(number, this);
}

TypeNamesAndIcons::~TypeNamesAndIcons()
{
    LiveSources().remove(number);
}

void TypeNamesAndIcons::Describe(const std::shared_ptr<LocalFileInfo> &record)
{
    const quint32 self = number;
    if (record->IsDir()) {
        record->SetLooks(provider->GetTypeString(record), QString(), self);
        return;
    }
    // Letter case kept for the type name: the MIME database tells "*.c" (C source) from
    // "*.C" (C++ source). The icon is the provider's by upper-cased extension in any case.
    const auto iconKeyOf = [&record] {
        const QString extension = record->GetFileExtension();
        return extension.isEmpty() ? (record->IsSymlink() ? LinkKey : PlainFileKey) : QLatin1String("qt_.") + extension.toUpper();
    };
    // A regular file (as listed) whose name has a type ending (".txt", ".tar.gz") has the type
    // name of every such file with that ending, once one of them was found to have it by that
    // ending alone. Any other file is named on its own: a FIFO, socket or device (its kind
    // decides), a name of its own pattern ("CMakeLists.txt", "README.md"), a file whose bytes
    // decide (no extension, or one that names no type or several), and any other kind of
    // entry that is no folder to the model: a link, which the shell names by its target (a
    // folder, or nothing where it leads nowhere or in a loop: its listing cannot tell that
    // from a regular file), a mount point (a folder to the shell).
    const QString ending = record->GetFileType() != ft_file || (record->GetAttributes() & FileAttribute::Device)
        ? QString()
        : VelmoraQT::IconProvider::TypeEnding(record->GetFileName());
    // Such a file's icon key is its ending's too: the ending holds the name's last '.' where
    // the name has one, so the extension is what follows the ending's last '.'.
    if (!ending.isEmpty()) {
        std::shared_lock<std::shared_mutex> lock(typesMutex);
        const auto found = byEnding.constFind(ending);
        if (found != byEnding.constEnd()) {
            record->SetLooks(found->typeName, found->iconKey, self);
            return;
        }
    }
    // Named on its own, or not yet by its ending.
    const QString iconKey = iconKeyOf();
    const QString fileKey = FileKey(*record);
    {
        std::shared_lock<std::shared_mutex> lock(typesMutex);
        const auto found = byFile.constFind(fileKey);
        if (found != byFile.constEnd()) {
            record->SetLooks(*found, iconKey, self);
            return;
        }
    }
    // Asked outside the lock: two threads may ask for one ending at once, and the first
    // answer kept is the one every later record shares.
    bool sharedByEnding = false;
    const QString typeName = provider->GetTypeString(record, sharedByEnding);
    std::unique_lock<std::shared_mutex> lock(typesMutex);
    if (!ending.isEmpty() && sharedByEnding) {
        const auto first = byEnding.insert(ending, byEnding.value(ending, Looks{typeName, iconKey}));
        record->SetLooks(first->typeName, first->iconKey, self);
        return;
    }
    // Named on its own; also a file let through above that the provider found named
    // otherwise (its ending names no type or several, or it is no longer a regular file).
    record->SetLooks(typeName, iconKey, self);
    if (byFile.size() >= MostFilesKept)
        byFile.clear();
    byFile.insert(fileKey, typeName);
}

QIcon TypeNamesAndIcons::Icon(quint32 source, LocalFileInfo &record, const QString &key)
{
    TypeNamesAndIcons *live = LiveSources().value(source);
    return live ? live->Icon(record, key) : QIcon();
}

QIcon TypeNamesAndIcons::Icon(LocalFileInfo &record, const QString &key)
{
    if (!key.isEmpty()) {
        const auto found = icons.constFind(key);
        if (found != icons.constEnd())
            return *found;
    }
    // Non-owning: the provider keeps nothing of the record beyond the call.
    const QIcon icon = provider->GetIcon(std::shared_ptr<VelmoraQT::FileInfo>(std::shared_ptr<VelmoraQT::FileInfo>(), &record));
    if (!key.isEmpty())
        icons.insert(key, icon);
    return icon;
}

QIcon LocalFileInfo::GetIcon()
{
    const QIcon own = DirFileInfo::GetIcon();   // taken over from a fresh record by a refresh
    if (!own.isNull())
        return own;
    // Icons are made on the GUI thread only; asked elsewhere, a record has none to give.
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return QIcon();
    return TypeNamesAndIcons::Icon(looks, *this, iconKey);
}
