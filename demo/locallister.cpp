#include "locallister.h"

#include "sortednames.h"
#include "typenamesandicons.h"

#include "dir/native_dir.h"

#include <QMetaMethod>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <limits>

using namespace LocalEntries;
using VelmoraQT::FileInfoPtr;
using VelmoraQT::FileInfoWeakPtr;
using LocalPtr = std::shared_ptr<LocalFileInfo>;

LocalLister::LocalLister(LocalFileFacade *facade)
    : facade(facade), helpers(std::clamp(QThread::idealThreadCount() - 1, 1, 3))
{
}

LocalLister::~LocalLister()
{
    // Deleted on this thread once it stops, while the facade waits for it: whatever the
    // GUI thread last wrote here is visible before the memory goes.
    std::lock_guard<std::mutex> lock(facade->shutdownGate);
}

void LocalLister::Post(Request request)
{
    {
        std::lock_guard<std::mutex> lock(requestsMutex);
        requests.push_back(std::move(request));
    }
    QMetaObject::invokeMethod(this, [this] { TakeRequest(); }, Qt::QueuedConnection);
}

void LocalLister::TakeRequest()
{
    Request request;
    {
        std::lock_guard<std::mutex> lock(requestsMutex);
        if (requests.empty())
            return;
        request = std::move(requests.front());
        requests.pop_front();
    }
    if (!request.parent)
        KeepOnlyBelow(request.folder);
    else
        List(std::move(request.parent), std::move(request.folder), std::move(request.usedRoot), request.generation);
}

int LocalLister::BatchLimit(bool paced) const
{
    const int fit = *rowsInBudget;
    return fit > 0 && paced ? std::min(int(largestBatch), std::max(int(firstBatch), fit)) : int(largestBatch);
}

bool LocalLister::WaitUntilTaken(quint64 requestGeneration) const
{
    QElapsedTimer waited;
    waited.start();
    while (*unread > 0 && generation == requestGeneration && waited.elapsed() < 500)
        QThread::usleep(200);
    return *unread == 0;
}

bool LocalLister::Heard() const
{
    static const QMetaMethod additions = QMetaMethod::fromSignal(&VelmoraQT::FileFacade::additions);
    return facade->isSignalConnected(additions);
}

void LocalLister::BeginTimedBatch()
{
    QMetaObject::invokeMethod(facade, [clock = batchClock] { clock->start(); }, Qt::QueuedConnection);
}

void LocalLister::EndTimedBatch(int rows)
{
    ++*unread;
    QMetaObject::invokeMethod(
        facade,
        [unread = unread, fit = rowsInBudget, clock = batchClock, rows] {
            const qint64 took = std::max<qint64>(1, clock->nsecsElapsed());
            *fit = int(std::min<qint64>(std::numeric_limits<int>::max(), rows * batchBudgetNs / took));
            // Taken once the thread has also been through its timers. Events posted while
            // it works are taken before any timer (Qt's loop lets timers wait while events
            // keep coming): were the next batch sent now, it would follow this one and the
            // repaint with no timer served between them (the views' delayed layouts, an
            // animation, a probe), and in a large folder batch after batch would hold the
            // thread as one. A timer of 1 ms, never a zero one: Qt turns a zero single shot
            // into one more posted event.
            QTimer::singleShot(1, Qt::PreciseTimer, [unread] { --*unread; });
        },
        Qt::QueuedConnection);
}

void LocalLister::List(FileInfoPtr parent, QString folder, FileInfoWeakPtr usedRoot, quint64 requestGeneration)
{
    // A model drops a delivery for a record it no longer holds. It takes every record
    // this lister delivers, in order: by the time this listing arrives it holds the last
    // one delivered for the folder (a refresh of the folder above re-delivers it, maybe
    // after the request left with the record of the time).
    // The root a model was made over is the record it holds for the top folder, whatever
    // was delivered for that folder as a child before.
    if (parent != usedRoot.lock())
        parent = latestFolderRecords.value(folder, parent);
    ++underWay;
    Q_EMIT facade->loadingChanged(underWay, delivered);
    auto dir = native_dir::Open(folder);
    // The lookups of this listing share one descriptor, closed when it ends: however
    // many folders were listed and records live, descriptors stay few.
    const native_dir::Hold open = dir->KeepOpen();
    // Watched before its names are read: what changes while it is listed is read once
    // the listing is complete, and compared with it.
    const LocalEntries::FolderIdentity identity = StartWatching(folder);
    const std::size_t first = std::size_t(int(firstBatch));   // read once: it may change meanwhile
    SortedNames names(*dir, first);
    // A folder that cannot be opened or read to its end (gone, no permission, out of
    // descriptors) is a failure, never an empty folder.
    Common::Error failure = dir->GetError();
    // An entry that cannot be described (a dead mount inside, say) is left out and told
    // once the listing is complete: one bad entry never hides the folder, nor takes
    // back the row shown for it.
    Common::Error unreadable;
    QSet<QString> unreadableNames;

    const std::size_t count = names.Size();
    QList<FileInfoPtr> all;   // the complete list
    all.reserve(int(count));
    std::vector<Entry> entries;   // what the watch compares with
    entries.reserve(count);
    QList<FileInfoPtr> ready;   // made and not yet sent, in delivery order
    QList<FileInfoPtr> replaced;   // told gone before the batch that brings what replaced them
    std::size_t batchSize = first;
    bool cancelled = false;
    bool sentAny = false;
    bool paced = true;   // batches wait for the one before (see WaitUntilTaken)
    // Sends the first `limit` ready records as one batch.
    auto send = [&](int limit) {
        const QList<FileInfoPtr> batch = ready.mid(0, limit);
        ready.erase(ready.begin(), ready.begin() + batch.size());
        delivered += batch.size();
        NoteDelivered(batch);
        facade->SealDelivery();
        BeginTimedBatch();
        if (!replaced.isEmpty())
            Q_EMIT facade->updates(usedRoot, parent, std::exchange(replaced, {}), false);
        Q_EMIT facade->additions(usedRoot, parent, batch);
        sentAny = true;
        EndTimedBatch(batch.size());
    };
    for (std::size_t begin = 0; begin < count && !failure.IsFailure();) {
        if (begin == names.Head())
            names.SortRest();   // the first batch is on its way meanwhile
        const std::size_t end = std::min(count, begin + batchSize);
        QList<FileInfoPtr> made;
        MakeRecords(dir, folder, names, begin, end, made, unreadable, &unreadableNames);
        all += made;
        for (const FileInfoPtr &record : made) {
            entries.emplace_back(*record);   // before the records leave
            NoteReplaced(folder, record, replaced);
        }
        ready += made;
        begin = end;
        cancelled = generation != requestGeneration;
        if (cancelled)
            break;   // what was delivered stays
        if (!paced && *unread == 0)
            paced = true;   // the models' thread takes batches again
        const bool waits = paced && Heard();
        const int limit = BatchLimit(waits);
        // A batch leaves once the models' thread has taken the one before, with no more
        // records than it takes in the time budget; meanwhile records are made and wait
        // here. Rows arrive as fast as the views take them, in batches that each hold
        // that thread briefly, never in a queue of batches it would take in one go.
        // A listing's first batch never waits: it is what the user sees first.
        if (!ready.isEmpty() && (!sentAny || *unread == 0 || (!waits && ready.size() >= limit)))
            send(limit);
        // Growing, but never more than half of what is left: the last batches are
        // small, so the model is done soon after the last entry was read.
        batchSize = std::min({batchSize * 4, std::size_t(limit), std::max(first, (count - begin) / 2)});
    }
    // What is left, batch by batch as the models' thread takes them.
    while (!cancelled && !ready.isEmpty()) {
        bool waits = paced && Heard();
        if (sentAny && waits)
            waits = paced = WaitUntilTaken(requestGeneration);
        cancelled = generation != requestGeneration;
        if (!cancelled)
            send(BatchLimit(waits));
    }
    names.Release();
    // Gone while it was listed: every lookup said "no such entry", which is no listing.
    if (!failure.IsFailure() && !cancelled && !IsFolder(folder))
        failure = FolderGone(folder);
    if (failure.IsFailure() && !cancelled && generation == requestGeneration) {
        // Nothing shown is taken back, and the folder can be asked for again.
        const int cause = failure.Cause().Number();
        const bool gone = cause == ENOENT || cause == ENOTDIR;
        QString highestGone;
        const QString above = gone && parent != usedRoot.lock() ? ListedFolderAbove(folder, &highestGone) : QString();
        if (!above.isEmpty()) {
            // Gone, below a listed folder: the next reading of that folder tells the models
            // it went, as the watch tells of every folder gone (where a refresh has not told
            // them already, asking for the folder before it went). Nothing for the host to
            // handle.
            dirty.insert(above);
            if (!settle->isActive())   // a folder asked for again and again must not put the reading off
                settle->start();
        } else if (!highestGone.isEmpty()) {
            Tell(highestGone, FolderGone(highestGone));   // the models' top went, with this folder
        } else {
            Tell(folder, ListingError(folder, failure));
        }
        facade->SealDelivery();
        Q_EMIT facade->setPopulated(parent, false);
    } else if (!cancelled && generation == requestGeneration) {
        facade->SealDelivery();
        // Entries left out because they could not be read make it no complete list: the
        // rows shown for them stay (and those of entries gone meanwhile, until the next).
        if (!unreadable.IsFailure())
            Q_EMIT facade->newListOfFiles(usedRoot, parent, all);
        Q_EMIT facade->setPopulated(parent, true);
        if (unreadable.IsFailure()) {
            Tell(folder, ListingError(folder, unreadable, true), true);
            KeepUnreadable(folder, unreadableNames, entries);
        } else {
            Recovered(folder);
            // Told by the complete list: not where none was sent, and the rows of folders
            // gone stay, which their records tell of once something else takes their names.
            ForgetFoldersGone(folder, entries);
        }
        Watch(folder, parent, usedRoot, std::move(entries), identity);
    }
    --underWay;
    --busy;
    Q_EMIT facade->loadingChanged(underWay, delivered);
}

void LocalLister::NoteDelivered(const QList<FileInfoPtr> &records)
{
    for (const FileInfoPtr &record : records) {
        if (!Expands(record->GetFileType()) || record->GetSize() == -1)
            continue;
        const QString folder = FolderPath(record->GetFullPath());
        latestFolderRecords.insert(folder, record);
        const auto listing = listings.find(folder);
        if (listing != listings.end())
            listing->parent = record;
    }
}

void LocalLister::NoteReplaced(const QString &folder, const FileInfoPtr &record, QList<FileInfoPtr> &replaced)
{
    if (latestFolderRecords.isEmpty() || Expands(record->GetFileType()))
        return;
    const QString name = record->GetFileName();
    const FileInfoPtr before = latestFolderRecords.take(folder + name + QLatin1Char('/'));
    if (before)   // gone as what it was: a link to a folder is ordered among the files
        replaced << std::make_shared<GoneRecord>(folder, name, before->GetFileType());
}

void LocalLister::Tell(const QString &folder, const Common::Error &error, bool partly)
{
    const Failed now = !partly ? Failed::Folder : Searchable(folder) ? Failed::Entries : Failed::Unreachable;
    // What was told is of the folder that had the path then: another one there now (the
    // old one deleted, and a folder made anew) fails as news, and is told. A failure told
    // where the path could not be looked at (the folder above locked) is taken to be this
    // folder's; where none is there now, or it cannot be looked at, nothing tells it is
    // another.
    bool looked = false;
    const FolderIdentity identity = IdentityOf(folder, &looked);
    auto known = failing.find(folder);
    if (known != failing.end() && identity.inode != 0) {
        if (!known->looked) {
            known->identity = identity;
            known->looked = true;
        } else if (known->identity != identity) {
            failing.erase(known);
            known = failing.end();
        }
    }
    if (known != failing.end()) {
        const bool hidBelow = known->now != Failed::Entries;
        known->now = now;
        // Searchable again, but for some entries: the folders below can be read again.
        if (hidBelow && now == Failed::Entries)
            ReadAgainBelow(folder);
        // Told already; or told as unreachable, which is how a folder locked meanwhile fails
        // first. Only a folder told for some entries is told again, once it fails as a whole.
        if (partly || known->told != Failed::Entries)
            return;
    }
    // Below a folder that failed, or whose entries cannot be reached: the same failure.
    for (QString at = FolderAbove(folder); !at.isEmpty(); at = FolderAbove(at)) {
        const auto above = failing.constFind(at);
        if (above != failing.cend() && above->now != Failed::Entries)
            return;
    }
    failing.insert(folder, Failure{now, now, identity, looked});
    facade->SealDelivery();
    Q_EMIT facade->criticalError(error);
}

void LocalLister::MakeRecords(const std::shared_ptr<native_dir> &dir, const QString &folder, const SortedNames &names,
                              std::size_t begin, std::size_t end, QList<FileInfoPtr> &into, Common::Error &failure,
                              QSet<QString> *unreadableNames)
{
    std::vector<LocalPtr> made(end - begin);
    std::atomic<std::size_t> next{begin};
    std::mutex failureMutex;
    // The failure kept is that of the first entry, by position, that could not be
    // described, unless one was kept before this range.
    const bool keep = failure.IsFailure();
    std::size_t failedAt = end;
    auto work = [&] {
        // Each thread takes names in rising order: its first failure is its earliest.
        Common::Error first;
        std::vector<std::size_t> failed;
        for (std::size_t from; (from = next.fetch_add(64)) < end;) {
            for (std::size_t i = from; i < std::min(end, from + 64); ++i) {
                Common::Error error;
                made[i - begin] = EntryRecord(dir, folder, names.Name(i), &error);
                if (made[i - begin] && facade->typesAndIcons)
                    facade->typesAndIcons->Describe(made[i - begin]);
                if (!error.IsFailure())
                    continue;
                if (failed.empty())
                    first = std::move(error);
                failed.push_back(i);
            }
        }
        if (failed.empty())
            return;
        std::lock_guard<std::mutex> lock(failureMutex);
        if (!keep && failed.front() < failedAt) {
            failedAt = failed.front();
            failure = std::move(first);
        }
        if (unreadableNames) {
            for (std::size_t i : failed)
                unreadableNames->insert(names.Name(i));
        }
    };
    if (end - begin >= 256)
        helpers.RunEverywhere(work);
    else
        work();
    for (LocalPtr &record : made) {
        if (record)
            into << std::move(record);
    }
}

QList<FileInfoPtr> LocalLister::Read(const QString &folder, Common::Error &failure, Common::Error &unreadable,
                                     QSet<QString> &unreadableNames)
{
    auto dir = native_dir::Open(folder);
    const native_dir::Hold open = dir->KeepOpen();
    SortedNames names(*dir, 0);
    failure = dir->GetError();
    QList<FileInfoPtr> items;
    if (failure.IsFailure())
        return items;
    names.SortRest();
    MakeRecords(dir, folder, names, 0, names.Size(), items, unreadable, &unreadableNames);
    return items;
}
