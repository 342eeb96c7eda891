// The lister's watch: folders listed are watched, and what changes on disk is compared
// with what was delivered and sent as updates.
#include "locallister.h"

#include "sortednames.h"

#include "dir/native_dir.h"

#include <QFileSystemWatcher>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <fcntl.h>
#include <unistd.h>

using namespace LocalEntries;
using VelmoraQT::FileInfoPtr;
using VelmoraQT::FileInfoWeakPtr;

LocalEntries::FolderIdentity LocalLister::StartWatching(const QString &folder)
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
    // Read before the watch is added: a folder that takes the path in between is watched
    // and listed, and the listing of the folder above finds it is not the one read here.
    const FolderIdentity identity = IdentityOf(folder);
    // The watcher takes paths through Qt's own encoding, which would name another
    // folder where this one's path holds an undecodable byte: such a folder is shown
    // as listed, and a refresh brings its changes. It warns of every path it cannot
    // watch: a folder that cannot be read (and whose listing will fail) is left alone.
    // (A folder whose listing fails later or is cancelled stays watched: changes there
    // are read once it has been listed.)
    if (NativeName::HasEscapes(folder))
        return identity;
    if (watched.contains(folder)) {
        const auto listing = listings.constFind(folder);
        if (listing == listings.cend() || listing->identity == identity)
            return identity;
        // Another folder has the path since the last listing: the watch follows the old one.
        watcher->removePath(folder);
        watched.remove(folder);
    }
    QByteArray local;
    if (NativeName::Encode(folder, local) && ::faccessat(AT_FDCWD, local.constData(), R_OK, AT_EACCESS) == 0
        && watcher->addPath(folder))
        watched.insert(folder);
    return identity;
}

void LocalLister::Watch(const QString &folder, FileInfoPtr parent, FileInfoWeakPtr usedRoot, std::vector<Entry> entries,
                        FolderIdentity identity)
{
    auto less = [](const Entry &a, const Entry &b) { return CompareNames(a.name, b.name) < 0; };
    if (!std::is_sorted(entries.begin(), entries.end(), less))   // only names equal but for letter case are out of it
        std::sort(entries.begin(), entries.end(), less);
    listings.insert(folder, Listing{std::move(parent), std::move(usedRoot), std::move(entries), identity});
    // Listed anew: the folder is no longer lost, nor are the entries just delivered for it
    // (records that replace the models' in place, and the entries compared from now on).
    for (auto it = lost.begin(); it != lost.end();)
        it = *it == folder || FolderAbove(*it) == folder ? lost.erase(it) : std::next(it);
}

bool LocalLister::Replaced(const QString &folder, const QSet<QString> &live) const
{
    const auto listing = listings.constFind(folder);
    if (listing == listings.cend())
        return false;
    if (watched.contains(folder) && !live.contains(folder))
        return true;
    // Where the path cannot be looked at (the folder above locked), nothing tells the folder
    // is another: its rows stay, and it is read again once the folder above reads well.
    bool looked = false;
    const FolderIdentity now = IdentityOf(folder, &looked);
    return looked && listing->identity != now;
}

void LocalLister::Recovered(const QString &folder)
{
    const auto known = failing.constFind(folder);
    if (known == failing.cend())
        return;
    const bool hidBelow = known->now != Failed::Entries;
    failing.erase(known);
    if (hidBelow)
        ReadAgainBelow(folder);
}

void LocalLister::ReadAgainBelow(const QString &folder)
{
    if (!settle)
        return;
    bool any = false;
    for (auto it = listings.cbegin(); it != listings.cend(); ++it) {
        if (it.key().size() > folder.size() && it.key().startsWith(folder)) {
            dirty.insert(it.key());
            any = true;
        }
    }
    if (any)
        settle->start();
}

void LocalLister::KeepUnreadable(const QString &folder, const QSet<QString> &names, std::vector<Entry> &entries) const
{
    const auto listing = listings.constFind(folder);
    if (listing == listings.cend())
        return;
    for (const Entry &entry : listing->entries) {
        if (names.contains(entry.name))
            entries.push_back(entry);
    }
}

namespace {

// Whether `path` is one of `folders` or lies below one: the path and those above it, down to
// `shortest` characters (no folder of `folders` is shorter), are looked up, never each path
// against each folder (a round may forget thousands).
bool AtOrBelow(const QString &path, const QSet<QString> &folders, int shortest = 1)
{
    for (QString at = path; at.size() >= shortest; at = FolderAbove(at)) {
        if (folders.contains(at))
            return true;
    }
    return false;
}

// Erases the entries of `paths` (a hash by path, or a set of paths) whose path `drop` says.
template<typename Value, typename Drop>
void EraseKeys(QHash<QString, Value> &paths, const Drop &drop)
{
    for (auto it = paths.begin(); it != paths.end();)
        it = drop(it.key()) ? paths.erase(it) : std::next(it);
}

template<typename Drop>
void EraseKeys(QSet<QString> &paths, const Drop &drop)
{
    for (auto it = paths.begin(); it != paths.end();)
        it = drop(*it) ? paths.erase(it) : std::next(it);
}

} // namespace

void LocalLister::Forget(const QSet<QString> &folders)
{
    if (folders.isEmpty())
        return;
    int shortest = std::numeric_limits<int>::max();
    for (const QString &folder : folders)
        shortest = std::min(shortest, int(folder.size()));
    const auto under = [&folders, shortest](const QString &path) { return AtOrBelow(path, folders, shortest); };
    // The models drop the rows below a folder gone or replaced: the records last delivered
    // for folders there are of no row. (Those of the forgotten folders themselves stay until
    // the folder above is compared: it tells the models they went.)
    EraseKeys(latestFolderRecords, [&under](const QString &path) { return under(FolderAbove(path)); });
    EraseKeys(listings, under);
    EraseKeys(lost, under);
    Unwatch(under);   // a folder moved away is watched where it went
}

void LocalLister::KeepOnlyBelow(const QString &top)
{
    const auto outside = [&top](const QString &path) { return !path.startsWith(top); };
    EraseKeys(listings, outside);
    EraseKeys(latestFolderRecords, outside);
    EraseKeys(failing, outside);
    EraseKeys(lost, outside);
    EraseKeys(dirty, outside);
    Unwatch(outside);
}

void LocalLister::Unwatch(const std::function<bool(const QString &)> &which)
{
    for (auto it = watched.begin(); it != watched.end();) {
        if (!which(*it)) {
            ++it;
            continue;
        }
        watcher->removePath(*it);
        it = watched.erase(it);
    }
}

QString LocalLister::ListedFolderAbove(const QString &folder, QString *highestGone) const
{
    for (QString above = FolderAbove(folder); !above.isEmpty(); above = FolderAbove(above)) {
        if (!listings.contains(above))
            continue;
        if (IsFolder(above))
            return above;
        if (highestGone)
            *highestGone = above;
    }
    return QString();
}

void LocalLister::ForgetFoldersGone(const QString &folder, const std::vector<Entry> &entries)
{
    const auto listing = listings.constFind(folder);
    if (listing == listings.cend())
        return;
    QSet<QString> folders;   // of the folder now, by name
    for (const Entry &entry : entries) {
        if (Expands(entry.type))
            folders.insert(entry.name);
    }
    QSet<QString> gone;
    for (const Entry &entry : listing->entries) {
        if (!Expands(entry.type) || folders.contains(entry.name))
            continue;
        const QString path = folder + entry.name + QLatin1Char('/');
        latestFolderRecords.remove(path);
        gone.insert(path);
    }
    Forget(gone);
}

void LocalLister::AddOtherPaths(QSet<QString> &folders) const
{
    if (listings.size() < 2)
        return;
    QMultiHash<FolderIdentity, QString> paths;   // of every folder listed that could be looked at
    paths.reserve(listings.size());
    bool shared = false;
    for (auto it = listings.cbegin(); it != listings.cend(); ++it) {
        if (it->identity.inode == 0)
            continue;
        shared = shared || paths.contains(it->identity);
        paths.insert(it->identity, it.key());
    }
    if (!shared)
        return;
    for (const QString &folder : QSet<QString>(folders)) {
        const auto listing = listings.constFind(folder);
        if (listing == listings.cend() || listing->identity.inode == 0)
            continue;
        for (auto it = paths.constFind(listing->identity); it != paths.cend() && it.key() == listing->identity; ++it)
            folders.insert(it.value());
    }
}

void LocalLister::ReadChanges()
{
    ++busy;
    auto done = qScopeGuard([this] { --busy; });
    QSet<QString> folders = std::exchange(dirty, {});
    AddOtherPaths(folders);
    QSet<QString> live;
    for (const QString &path : watcher->directories())
        live.insert(FolderPath(path));
    // Folders above first (a path sorts before the paths below it): one found failing then
    // hides the failures of those below in this round, and those below one found gone or
    // replaced are not read at all.
    QStringList order(folders.cbegin(), folders.cend());
    std::sort(order.begin(), order.end());
    // Folders found gone or replaced in this round. What is listed, watched and kept of them
    // and below them is dropped once, after the round: each drop is a pass over all of it.
    QSet<QString> forgotten;
    QStringList lostNow;   // noted lost once their listings are dropped
    for (const QString &folder : std::as_const(order)) {
        if (!forgotten.isEmpty() && AtOrBelow(folder, forgotten))
            continue;   // went with a folder above it, read before it in this round
        auto listing = listings.find(folder);
        if (listing == listings.end()) {
            // Never listed to its end (cancelled, failed): its watch, once dropped with its
            // folder, is added again when it is next listed.
            if (!live.contains(folder))
                watched.remove(folder);
            continue;
        }
        if (!IsFolder(folder)) {
            // The folder itself is gone, with all below it; the folder above reports it. Where
            // the path led through a link to a folder elsewhere, the folder above did not
            // change: it is read for the link's sake.
            forgotten.insert(folder);
            const QString above = FolderAbove(folder);
            if (!folders.contains(above) && listings.contains(above)) {
                lostNow << folder;
                dirty.insert(above);
                settle->start();
            }
            // Nothing listed above is there: this is the models' top (or went with it), whose
            // row no folder above can take away. The host is told.
            QString highestGone;
            if (ListedFolderAbove(folder, &highestGone).isEmpty()) {
                const QString top = highestGone.isEmpty() ? folder : highestGone;
                Tell(top, FolderGone(top));
            }
            continue;
        }
        if (Replaced(folder, live)) {
            // Another folder has the path: compared with the listing like any change, and
            // watched anew. Folders listed below it are found replaced or gone below.
            watcher->removePath(folder);
            watched.remove(folder);
            listing->identity = StartWatching(folder);
            if (watched.contains(folder))
                live.insert(folder);   // so the folder above finds it is the one listed now
        }
        Common::Error failure, unreadable;
        QSet<QString> unreadableNames;
        QList<FileInfoPtr> now = Read(folder, failure, unreadable, unreadableNames);
        if (failure.IsFailure()) {
            // Unreadable now (its permissions changed, say): nothing is reported gone.
            Tell(folder, ListingError(folder, failure));
            continue;
        }
        // Entries that cannot be described now are not gone: their rows stay as they
        // were, and the rest of the folder is followed all the same.
        if (unreadable.IsFailure())
            Tell(folder, ListingError(folder, unreadable, true), true);
        else
            Recovered(folder);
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
            // The path of the entry delivered before, where it was a folder or a link to one
            // (empty otherwise).
            const QString folderBefore = order <= 0 && Expands(before[b].type)
                ? folder + before[b].name + QLatin1Char('/')
                : QString();
            // Listed, and found to be no folder by its own path since this folder was last
            // read (a link whose folder elsewhere went, maybe to come back since): the
            // models' rows under it are not those of what it leads to now, if anything.
            const bool wasLost = order <= 0 && !lost.isEmpty() && lost.remove(folder + before[b].name + QLatin1Char('/'));
            // A folder listed under this name and replaced by another of the same name (or a
            // link that now leads to another folder, or was lost): the models hold the old
            // one's rows, so it goes and comes back as a new row.
            const bool expands = n < now.size() && Expands(now[n]->GetFileType());
            const bool folderReplaced = order == 0 && (wasLost || (!folderBefore.isEmpty() && expands && Replaced(folderBefore, live)));
            if (order < 0 && unreadableNames.contains(before[b].name)) {
                kept.push_back(before[b++]);   // there, and unreadable: its row stays
            } else if (order < 0) {
                changes << std::make_shared<GoneRecord>(folder, before[b].name, before[b].type);
                if (!folderBefore.isEmpty()) {
                    latestFolderRecords.remove(folderBefore);
                    forgotten << folderBefore;
                }
                ++b;
            } else if (order > 0 || folderReplaced || !before[b].SameState(*now[n])) {
                if (folderReplaced) {
                    const QString path = folder + before[b].name + QLatin1Char('/');
                    replaced << std::make_shared<GoneRecord>(folder, before[b].name, before[b].type);
                    latestFolderRecords.remove(path);   // told gone: not again
                    forgotten << path;
                } else if (!folderBefore.isEmpty() && !expands) {
                    forgotten << folderBefore;
                }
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
        const FileInfoPtr parent = listing->parent;
        const FileInfoWeakPtr usedRoot = listing->usedRoot;
        if (changes.isEmpty())
            continue;
        NoteDelivered(changes);
        facade->SealDelivery();
        if (!replaced.isEmpty())
            Q_EMIT facade->updates(usedRoot, parent, replaced, false);
        Q_EMIT facade->updates(usedRoot, parent, changes, true);
    }
    Forget(forgotten);
    for (const QString &path : std::as_const(lostNow))
        lost.insert(path);
}
