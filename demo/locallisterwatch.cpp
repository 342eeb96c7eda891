// The lister's watch: folders listed are watched, and what changes on disk is compared
// with what was delivered and sent as updates.
#include "locallister.h"

#include "sortednames.h"

#include "dir/native_dir.h"

#include <QFileSystemWatcher>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

using namespace LocalEntries;
using VelmoraQT::FileInfoPtr;
using VelmoraQT::FileInfoWeakPtr;

void LocalLister::StartWatching(const QString &folder)
{
    if (!watcher) {
        watcher = new QFileSystemWatcher(this);
        settle = new QTimer(this);   // made here, in the lister's thread, like the watcher
        settle->setSingleShot(true);
        settle->setInterval(50);     // a burst of changes is read once
        connect(settle, &QTimer::timeout, this, &LocalLister::ReadChanges);
        connect(watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString &path) {
            dirty.insert(FolderPath(path));
            settle->start();
        });
    }
    // The watcher takes paths through Qt's own encoding, which would name another
    // folder where this one's path holds an undecodable byte: such a folder is shown
    // as listed, and a refresh brings its changes. It warns of every path it cannot
    // watch: a folder that cannot be read (and whose listing will fail) is left alone.
    // (A folder whose listing fails later or is cancelled stays watched: changes there
    // are read once it has been listed.)
    if (NativeName::HasEscapes(folder) || watched.contains(folder))
        return;
    QByteArray local;
    if (NativeName::Encode(folder, local) && ::faccessat(AT_FDCWD, local.constData(), R_OK, AT_EACCESS) == 0
        && watcher->addPath(folder))
        watched.insert(folder);
}

void LocalLister::Watch(const QString &folder, FileInfoPtr parent, FileInfoWeakPtr usedRoot, std::vector<Entry> entries)
{
    auto less = [](const Entry &a, const Entry &b) { return CompareNames(a.name, b.name) < 0; };
    if (!std::is_sorted(entries.begin(), entries.end(), less))   // only names equal but for letter case are out of it
        std::sort(entries.begin(), entries.end(), less);
    listings.insert(folder, Listing{std::move(parent), std::move(usedRoot), std::move(entries)});
}

void LocalLister::ReadChanges()
{
    ++busy;
    auto done = qScopeGuard([this] { --busy; });
    const QSet<QString> folders = std::exchange(dirty, {});
    for (const QString &folder : folders) {
        auto listing = listings.find(folder);
        if (listing == listings.end())
            continue;
        if (!IsFolder(folder)) {
            listings.erase(listing);   // the folder itself is gone; its parent reports it
            watched.remove(folder);    // (the watcher drops a path that is gone)
            continue;
        }
        Common::Error failure;
        QList<FileInfoPtr> now = Read(folder, failure);
        if (failure.IsFailure()) {
            // Unreadable now (its permissions changed, say): nothing is reported gone.
            Tell(folder, ListingError(folder, failure));
            continue;
        }
        failing.remove(folder);
        auto less = [](const FileInfoPtr &a, const FileInfoPtr &b) { return CompareNames(a->GetFileName(), b->GetFileName()) < 0; };
        if (!std::is_sorted(now.begin(), now.end(), less))   // only names equal but for letter case are out of it
            std::sort(now.begin(), now.end(), less);
        const std::vector<Entry> &before = listing->entries;
        QList<FileInfoPtr> changes, replaced;
        std::vector<Entry> kept;
        kept.reserve(std::size_t(now.size()));
        std::size_t b = 0;
        int n = 0;
        while (b < before.size() || n < now.size()) {
            const int order = b == before.size() ? 1
                : n == now.size()                ? -1
                                                 : CompareNames(before[b].name, now[n]->GetFileName());
            if (order < 0) {
                changes << std::make_shared<GoneRecord>(folder, before[b].name, before[b].type);
                if (IsDirectoryType(before[b].type))
                    latestFolderRecords.remove(folder + before[b].name + QLatin1Char('/'));
                ++b;
            } else if (order > 0 || !before[b].SameState(*now[n])) {
                kept.emplace_back(*now[n]);   // before the record leaves
                NoteReplaced(folder, now[n], replaced);
                changes << now[n++];
                b += order == 0;
            } else {
                kept.push_back(before[b++]);   // unchanged: the models keep their record
                ++n;
            }
        }
        listing->entries = std::move(kept);
        if (changes.isEmpty())
            continue;
        NoteDelivered(changes);
        facade->SealDelivery();
        if (!replaced.isEmpty())
            Q_EMIT facade->updates(listing->usedRoot, listing->parent, replaced, false);
        Q_EMIT facade->updates(listing->usedRoot, listing->parent, changes, true);
    }
}
