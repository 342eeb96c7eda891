#include "typenamesandicons.h"

#include "localfileinfo.h"

#include "dirinfo/iconprovider.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <mutex>

namespace {

// Icon keys of files without extension: the provider gives them the style's file icon, or
// its link icon for a symbolic link. (Files with one share their extension's key.)
const QString PlainFileKey = QStringLiteral("file");
const QString LinkKey = QStringLiteral("link");

// The live sources by number; GUI thread only.
QHash<quint32, TypeNamesAndIcons *> &LiveSources()
{
    static QHash<quint32, TypeNamesAndIcons *> live;
    return live;
}
quint32 lastNumber = 0;   // GUI thread only; never used twice

// Files without extension kept at most; past it the cache starts again (a lookup costs less
// than the memory of ever more names).
constexpr int MostFilesKept = 200000;

// A file as its listing tells it: a rewrite changes its size or its modification time (to
// the second, which is what records keep).
QString FileKey(LocalFileInfo &record)
{
    return record.GetFullPath() + QLatin1Char('\n') + QString::number(record.GetSize()) + QLatin1Char('\n')
        + QString::number(record.GetLastModified().toMSecsSinceEpoch());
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
    const QString extension = record->GetFileExtension().toUpper();
    if (extension.isEmpty()) {
        const QString &iconKey = record->IsSymlink() ? LinkKey : PlainFileKey;
        const QString key = FileKey(*record);
        {
            std::shared_lock<std::shared_mutex> lock(typesMutex);
            const auto found = byFile.constFind(key);
            if (found != byFile.constEnd()) {
                record->SetLooks(*found, iconKey, self);
                return;
            }
        }
        const QString typeName = provider->GetTypeString(record);
        record->SetLooks(typeName, iconKey, self);
        std::unique_lock<std::shared_mutex> lock(typesMutex);
        if (byFile.size() >= MostFilesKept)
            byFile.clear();
        byFile.insert(key, typeName);
        return;
    }
    {
        std::shared_lock<std::shared_mutex> lock(typesMutex);
        const auto found = byExtension.constFind(extension);
        if (found != byExtension.constEnd()) {
            record->SetLooks(found->typeName, found->iconKey, self);
            return;
        }
    }
    // Asked outside the lock: two threads may ask for one extension at once, and the first
    // answer kept is the one every later record shares.
    Shared made{provider->GetTypeString(record), QLatin1String("qt_.") + extension};
    std::unique_lock<std::shared_mutex> lock(typesMutex);
    auto kept = byExtension.find(extension);
    if (kept == byExtension.end())
        kept = byExtension.insert(extension, made);
    record->SetLooks(kept->typeName, kept->iconKey, self);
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
