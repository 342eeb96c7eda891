#include "localfilefacade.h"

#include "helperthreads.h"
#include "sortednames.h"
#include "typenamesandicons.h"

#include "dir/native_dir.h"
#include "dirinfo/iconprovider.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHash>
#include <QMetaMethod>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <limits>
#include <cstdio>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using VelmoraQT::FileInfoPtr;
using VelmoraQT::FileInfoWeakPtr;
using LocalPtr = std::shared_ptr<LocalFileInfo>;

namespace {

QString FolderPath(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// A plain entry name: never a path, never a way up.
bool IsPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// What the watch compares with: an entry as it was delivered. The lister keeps this copy
// because a record, once delivered, belongs to the models' thread (it takes a new index,
// is refreshed in place, or loses its core there).
struct Entry
{
    // Copies only: made for every entry of a listing before it leaves, so it must cost next
    // to nothing (a conversion of the time would cost a time-zone lookup per entry).
    explicit Entry(VelmoraQT::FileInfo &record)
        : name(record.GetFileName()), size(record.GetSize()), modified(record.GetLastModified()),
          type(record.GetFileType()), attributes(record.GetAttributes())
    {
    }
    bool SameState(VelmoraQT::FileInfo &now) const
    {
        return size == now.GetSize() && modified == now.GetLastModified() && type == now.GetFileType()
            && attributes == now.GetAttributes();
    }

    QString name;
    qint64 size;
    QDateTime modified;
    file_type type;
    quint32 attributes;
};

// Names without regard to letter case, and names equal but for it (two files here) in
// their exact order: the order of both sides of the watch's walk.
int CompareNames(const QString &a, const QString &b)
{
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded : a.compare(b, Qt::CaseSensitive);
}

// Errors of the demo's data source: module 0x0DE0.
constexpr std::uint32_t CannotListFolder = 0x0DE00001;

// The record of entry `name` of `dir` (whose path is `folder`); empty when there is none,
// or it is gone since it was listed. Why it could not be read otherwise goes to `failure`.
LocalPtr EntryRecord(const std::shared_ptr<native_dir> &dir, const QString &folder, const QString &name,
                     Common::Error *failure = nullptr)
{
    auto it = dir->GetIterator(name);
    if (it->IsValid())
        return std::make_shared<LocalFileInfo>(it, dir, folder);
    if (failure && it->GetError().IsFailure() && it->GetError().Cause().Number() != ENOENT)
        *failure = it->GetError();
    return nullptr;
}

constexpr std::uint32_t CannotListEntries = 0x0DE00002;

// What the host is told when `folder` could not be listed (or, `partly`, some of its
// entries could not be read): that, caused by what failed.
Common::Error ListingError(const QString &folder, const Common::Error &cause, bool partly = false)
{
    const QString shown = NativeName::Display(folder);
    const QString what = partly ? QStringLiteral("Some items in %1 cannot be shown").arg(shown)
                                : QStringLiteral("Cannot show the contents of %1").arg(shown);
    return Common::Error(partly ? CannotListEntries : CannotListFolder, what.toStdU16String(), cause, COMMON_LINE_TAG(),
                         {{"path", folder.toStdU16String()}});
}

// Whether `path` is a folder now. Only "no such entry" and "not a folder" say it is gone.
bool IsFolder(const QString &path)
{
    QByteArray local;
    struct stat st;
    if (!NativeName::Encode(path, local))
        return false;
    if (::stat(local.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    return errno != ENOENT && errno != ENOTDIR;
}

// The failure of a folder that went while it was listed.
Common::Error FolderGone(const QString &folder)
{
    return Common::Error(CannotListFolder, QStringLiteral("The folder %1 is gone").arg(NativeName::Display(folder)).toStdU16String(),
                         Common::SystemError(ENOENT), COMMON_LINE_TAG(), {{"path", folder.toStdU16String()}});
}


} // namespace

// Lists folders and watches them, on its own thread. Everything here runs in that thread
// (MakeRecords shares the describing of entries out to helper threads and waits for them);
// the atomics are what the GUI thread touches.
class LocalLister : public QObject
{
    Q_OBJECT
public:
    explicit LocalLister(LocalFileFacade *facade)
        : facade(facade), helpers(std::clamp(QThread::idealThreadCount(), 1, 3))
    {
    }
    ~LocalLister() override
    {
        // Deleted on this thread once it stops, while the facade waits for it: whatever the
        // GUI thread last wrote here is visible before the memory goes.
        std::lock_guard<std::mutex> lock(facade->shutdownGate);
    }

    std::atomic<quint64> generation{0};   // bumped by CancelRetrieveChildren
    // Listings asked for and not finished, and change reads under way: while it is above
    // zero, deliveries may still leave.
    std::atomic<int> busy{0};
    std::atomic<int> firstBatch{256};

    // A listing asked for on the GUI thread. Requests wait in a queue under a std::mutex
    // rather than in the captures of a posted functor: the records they carry were made on
    // the GUI thread, and only a hand-over ThreadSanitizer sees keeps it from calling every
    // later touch of them a race.
    struct Request
    {
        FileInfoPtr parent;
        QString folder;   // with a trailing '/'
        FileInfoWeakPtr usedRoot;
        quint64 generation;
    };
    void Post(Request request)
    {
        {
            std::lock_guard<std::mutex> lock(requestsMutex);
            requests.push_back(std::move(request));
        }
        QMetaObject::invokeMethod(this, [this] { TakeRequest(); }, Qt::QueuedConnection);
    }
    void TakeRequest()
    {
        Request request;
        {
            std::lock_guard<std::mutex> lock(requestsMutex);
            if (requests.empty())
                return;
            request = std::move(requests.front());
            requests.pop_front();
        }
        List(std::move(request.parent), std::move(request.folder), std::move(request.usedRoot), request.generation);
    }
    std::atomic<int> largestBatch{8192};
    // Batches sent and not yet taken by the models' thread. Shared with the markers that
    // follow each batch there, which may outlive this lister.
    const std::shared_ptr<std::atomic<int>> unread = std::make_shared<std::atomic<int>>(0);
    // A batch holds the models' thread while the models and their views and proxies take
    // it: a picker with a sorting proxy took 16,384 rows in over 100 ms, a frozen window.
    // How many rows it takes in `batchBudgetNs`, measured on the last batch it took (0: not
    // yet); no batch grows beyond that. Written there, read here.
    static constexpr qint64 batchBudgetNs = 50'000'000;
    const std::shared_ptr<std::atomic<int>> rowsInBudget = std::make_shared<std::atomic<int>>(0);

    // Starts when the models' thread begins on a batch. Made here, on that thread, and only
    // ever touched there: the markers that read it carry shares of it.
    const std::shared_ptr<QElapsedTimer> batchClock = std::make_shared<QElapsedTimer>();

    // The most rows the next batch may hold. While the models' thread takes nothing (see
    // WaitUntilTaken) its pace says nothing: batches then grow as large as they may.
    int BatchLimit(bool paced) const
    {
        const int fit = *rowsInBudget;
        return fit > 0 && paced ? std::min(int(largestBatch), std::max(int(firstBatch), fit)) : int(largestBatch);
    }
    // Waits, for half a second at most, until the models' thread has taken every batch sent:
    // batches queued behind each other are taken there in one go, and hold that thread as
    // long as all of them together. A thread that takes nothing meanwhile (one that waits
    // for this listing to end, say) still gets its rows: false then, and the listing stops
    // waiting until it sees a batch taken again. Ends early on a cancel.
    bool WaitUntilTaken(quint64 requestGeneration) const
    {
        if (!Heard())
            return true;
        QElapsedTimer waited;
        waited.start();
        while (*unread > 0 && generation == requestGeneration && waited.elapsed() < 500)
            QThread::usleep(200);
        return *unread == 0;
    }
    // Whether a model takes the listings now. One dropped mid-listing leaves its listings
    // to run on with no one to take them: they have no pace to keep, and the next model's
    // listing waits behind them.
    bool Heard() const
    {
        static const QMetaMethod additions = QMetaMethod::fromSignal(&VelmoraQT::FileFacade::additions);
        return facade->isSignalConnected(additions);
    }
    // Times the models' thread taking `rows` rows sent between the two calls.
    void BeginTimedBatch()
    {
        QMetaObject::invokeMethod(facade, [clock = batchClock] { clock->start(); }, Qt::QueuedConnection);
    }
    void EndTimedBatch(int rows)
    {
        ++*unread;
        QMetaObject::invokeMethod(
            facade,
            [unread = unread, fit = rowsInBudget, clock = batchClock, rows] {
                --*unread;
                const qint64 took = std::max<qint64>(1, clock->nsecsElapsed());
                *fit = int(std::min<qint64>(std::numeric_limits<int>::max(), rows * batchBudgetNs / took));
            },
            Qt::QueuedConnection);
    }

    // Lists `folder` (with a trailing '/') for `parent`: names first (cheap), in delivery
    // order, then one record per name, delivered in growing batches as they are made, so
    // a view shows the first rows long before the last entry has been read.
    void List(FileInfoPtr parent, QString folder, FileInfoWeakPtr usedRoot, quint64 requestGeneration)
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
        StartWatching(folder);
        const std::size_t first = std::size_t(int(firstBatch));   // read once: it may change meanwhile
        SortedNames names(*dir, first);
        // A folder that cannot be opened or read to its end (gone, no permission, out of
        // descriptors) is a failure, never an empty folder.
        Common::Error failure = dir->GetError();
        // An entry that cannot be described (a dead mount inside, say) is left out and told
        // once the listing is complete: one bad entry never hides the folder, nor takes
        // back the row shown for it.
        Common::Error unreadable;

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
            MakeRecords(dir, folder, names, begin, end, made, unreadable);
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
            if (sentAny && paced)
                paced = WaitUntilTaken(requestGeneration);
            cancelled = generation != requestGeneration;
            if (!cancelled)
                send(BatchLimit(paced && Heard()));
        }
        names.Release();
        // Gone while it was listed: every lookup said "no such entry", which is no listing.
        if (!failure.IsFailure() && !cancelled && !IsFolder(folder))
            failure = FolderGone(folder);
        if (failure.IsFailure() && !cancelled && generation == requestGeneration) {
            // Nothing shown is taken back, and the folder can be asked for again.
            Tell(folder, ListingError(folder, failure));
            facade->SealDelivery();
            Q_EMIT facade->setPopulated(parent, false);
        } else if (!cancelled && generation == requestGeneration) {
            facade->SealDelivery();
            // Entries left out because they could not be read make it no complete list: the
            // rows shown for them stay (and those of entries gone meanwhile, until the next).
            if (!unreadable.IsFailure())
                Q_EMIT facade->newListOfFiles(usedRoot, parent, all);
            Q_EMIT facade->setPopulated(parent, true);
            if (unreadable.IsFailure())
                Tell(folder, ListingError(folder, unreadable, true));
            else
                failing.remove(folder);
            Watch(folder, parent, usedRoot, std::move(entries));
        }
        --underWay;
        --busy;
        Q_EMIT facade->loadingChanged(underWay, delivered);
    }

private:
    // The folder records among `records`, about to leave: the models will hold them, so
    // listings and watches of those folders name them from now on.
    void NoteDelivered(const QList<FileInfoPtr> &records)
    {
        for (const FileInfoPtr &record : records) {
            if (!record->IsDir() || record->GetSize() == -1)
                continue;
            const QString folder = FolderPath(record->GetFullPath());
            latestFolderRecords.insert(folder, record);
            const auto listing = listings.find(folder);
            if (listing != listings.end())
                listing->parent = record;
        }
    }

    // An item of `folder` that was delivered as a folder and is none now (a file, a link
    // took its name): a model holds that folder's rows, and would keep them under the item
    // that takes its place. So it goes first, told gone into `replaced` (sent before the
    // item), and comes back as a new row.
    void NoteReplaced(const QString &folder, const FileInfoPtr &record, QList<FileInfoPtr> &replaced)
    {
        if (latestFolderRecords.isEmpty() || record->IsDir())
            return;
        const QString name = record->GetFileName();
        if (latestFolderRecords.remove(folder + name + QLatin1Char('/')) > 0)
            replaced << std::make_shared<GoneRecord>(folder, name, ft_directory);
    }

    struct Listing
    {
        FileInfoPtr parent;
        FileInfoWeakPtr usedRoot;
        std::vector<Entry> entries;   // as delivered, in the order of CompareNames
    };

    // Tells the failure of `folder` (`error`), unless it is failing already: a failure is
    // told once, whether a listing or the watch meets it, and not again until the folder
    // has been read since. Nor is one of a folder below a failing one: a refresh asks for
    // every folder the models hold, and each below a folder that went, or that cannot be
    // entered, fails for the same reason.
    void Tell(const QString &folder, const Common::Error &error)
    {
        for (QString at = folder; !failing.isEmpty();) {
            if (failing.contains(at))
                return;
            const int slash = at.size() > 1 ? at.lastIndexOf(QLatin1Char('/'), at.size() - 2) : -1;
            if (slash < 0)
                break;
            at.truncate(slash + 1);
        }
        failing.insert(folder);
        facade->SealDelivery();
        Q_EMIT facade->criticalError(error);
    }

    // The records of names [begin, end) in delivery order, into `into`. Describing an entry
    // is one lstat, a call into the kernel that waits on nothing else: a large range is
    // shared with the helper threads, each taking the next 64 names until none are left,
    // so a thread that gets less time from the scheduler simply takes fewer.
    // An entry that is gone since the names were read is left out; one that cannot be read
    // for another reason fails the listing (`failure`).
    void MakeRecords(const std::shared_ptr<native_dir> &dir, const QString &folder, const SortedNames &names,
                     std::size_t begin, std::size_t end, QList<FileInfoPtr> &into, Common::Error &failure)
    {
        std::vector<LocalPtr> made(end - begin);
        std::atomic<std::size_t> next{begin};
        std::mutex failureMutex;
        auto work = [&] {
            Common::Error mine;
            for (std::size_t from; (from = next.fetch_add(64)) < end && !mine.IsFailure();) {
                for (std::size_t i = from; i < std::min(end, from + 64); ++i) {
                    made[i - begin] = EntryRecord(dir, folder, names.Name(i), &mine);
                    if (made[i - begin] && facade->typesAndIcons)
                        facade->typesAndIcons->Describe(made[i - begin]);
                }
            }
            if (mine.IsFailure()) {
                next = end;   // the others stop too
                std::lock_guard<std::mutex> lock(failureMutex);
                if (!failure.IsFailure())
                    failure = mine;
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

    // Every entry of `folder` in delivery order; on failure, why, and no entries.
    QList<FileInfoPtr> Read(const QString &folder, Common::Error &failure)
    {
        auto dir = native_dir::Open(folder);
        const native_dir::Hold open = dir->KeepOpen();
        SortedNames names(*dir, 0);
        failure = dir->GetError();
        QList<FileInfoPtr> items;
        if (failure.IsFailure())
            return items;
        names.SortRest();
        MakeRecords(dir, folder, names, 0, names.Size(), items, failure);
        if (failure.IsFailure())
            items.clear();
        return items;
    }

    void StartWatching(const QString &folder)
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

    // What the watch compares `folder` with from now on: its listing, as delivered.
    void Watch(const QString &folder, FileInfoPtr parent, FileInfoWeakPtr usedRoot, std::vector<Entry> entries)
    {
        auto less = [](const Entry &a, const Entry &b) { return CompareNames(a.name, b.name) < 0; };
        if (!std::is_sorted(entries.begin(), entries.end(), less))   // only names equal but for letter case are out of it
            std::sort(entries.begin(), entries.end(), less);
        listings.insert(folder, Listing{std::move(parent), std::move(usedRoot), std::move(entries)});
    }

    // Compares each changed folder with what was delivered and sends the differences.
    void ReadChanges()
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

    LocalFileFacade *facade;
    std::mutex requestsMutex;   // guards requests
    std::deque<Request> requests;
    HelperThreads helpers;   // a thread per core (at most three) shares in describing large listings
    QFileSystemWatcher *watcher = nullptr;
    QTimer *settle = nullptr;
    QSet<QString> dirty;
    QSet<QString> watched;   // what the watcher holds (asking it copies its whole list)
    QHash<QString, Listing> listings;   // by folder path with a trailing '/'
    // The last record delivered for each folder.
    QHash<QString, FileInfoPtr> latestFolderRecords;
    // Folders whose failure was told, and that have not been read since (see Tell).
    QSet<QString> failing;
    int underWay = 0;
    qint64 delivered = 0;
};

LocalFileFacade::LocalFileFacade(const QString &rootPath, bool typesAndIcons) : lister(new LocalLister(this))
{
    // The provider takes the style's icons: it needs the widgets' application.
    if (typesAndIcons && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        auto provider = std::make_shared<VelmoraQT::IconProvider>();
        iconProvider = provider;
        this->typesAndIcons = std::make_unique<TypeNamesAndIcons>(std::move(provider));
    }
    root = MakeDescribedRecord(rootPath);
    lister->moveToThread(&thread);
    connect(&thread, &QThread::finished, lister, &QObject::deleteLater);
    thread.setObjectName(QStringLiteral("LocalFileFacade lister"));
    thread.start();
}

LocalFileFacade::~LocalFileFacade()
{
    CancelRetrieveChildren();
    { std::lock_guard<std::mutex> lock(shutdownGate); }   // (see ~LocalLister)
    thread.quit();
    thread.wait();
    // And back: the lister, deleted on its thread before wait() returns, is done with the
    // gate (and everything else here) before this object's memory goes.
    { std::lock_guard<std::mutex> lock(shutdownGate); }
}

std::shared_ptr<LocalFileInfo> LocalFileFacade::MakeRecord(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    if (!clean.startsWith(QLatin1Char('/')))
        return nullptr;
    if (clean == QLatin1String("/")) {
        auto top = native_dir::Open(clean);
        auto self = top->GetSelfIterator();
        return self->IsValid() ? std::make_shared<LocalFileInfo>(self, top, QString()) : nullptr;
    }
    const int slash = clean.lastIndexOf(QLatin1Char('/'));
    auto dir = native_dir::Open(clean.left(slash + 1));
    return EntryRecord(dir, dir->GetPath(), clean.mid(slash + 1));
}

std::shared_ptr<LocalFileInfo> LocalFileFacade::MakeDescribedRecord(const QString &path) const
{
    std::shared_ptr<LocalFileInfo> record = MakeRecord(path);
    if (record && typesAndIcons)
        typesAndIcons->Describe(record);
    return record;
}

bool LocalFileFacade::Reveal(const QString &path)
{
    const FileInfoPtr record = MakeDescribedRecord(path);
    if (!record)
        return false;
    // A model makes the path of a record it never held when told it is not populated.
    Q_EMIT setPopulated(record, false);
    return true;
}

void LocalFileFacade::SetBatchSizes(int first, int largest)
{
    lister->firstBatch = std::max(1, first);
    lister->largestBatch = std::max(first, largest);
}

FileInfoPtr LocalFileFacade::GetRoot() { return root; }

void LocalFileFacade::SetRoot(FileInfoPtr newRoot)
{
    CancelRetrieveChildren();
    root = std::move(newRoot);
    Q_EMIT rootChanged();
}

FileInfoPtr LocalFileFacade::FileInfoByPath(const QString &path)
{
    return MakeDescribedRecord(path);
}

void LocalFileFacade::GetInfoChain(FileInfoPtr record, QList<FileInfoPtr> &chain)
{
    if (!record || !root)
        return;
    const QString top = FolderPath(root->GetFullPath());
    const QString path = QDir::cleanPath(record->GetFullPath());
    if (!path.startsWith(top) || path.size() == top.size())
        return;
    const QStringList steps = path.mid(top.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString at = top;
    for (int i = 0; i < steps.size(); ++i) {
        at += steps[i];
        const FileInfoPtr step = i + 1 == steps.size() ? record : MakeDescribedRecord(at);
        if (!step) {
            chain.clear();
            return;
        }
        chain << step;
        at += QLatin1Char('/');
    }
}

bool LocalFileFacade::IsBusy() const
{
    return lister->busy > 0;
}

void LocalFileFacade::Retrieve(const FileInfoPtr &parent)
{
    if (!parent)
        return;
    // The path is read here: records are only ever read in the models' thread.
    const QString folder = FolderPath(parent->GetFullPath());
    const quint64 generation = lister->generation;
    const FileInfoWeakPtr usedRoot = root;
    ++lister->busy;   // from the request on: the listing itself counts down when it is done
    lister->Post({parent, folder, usedRoot, generation});
}

void LocalFileFacade::RetrieveChildren(FileInfoPtr parent, const QList<FileInfoPtr> &, FileInfoPtr, bool, bool)
{
    Retrieve(parent);
}

void LocalFileFacade::RetrieveChildren(FileInfoPtr parent, const QList<FileInfoPtr> &, FileInfoPtr)
{
    Retrieve(parent);
}

void LocalFileFacade::RefreshInfo(FileInfoPtr record, const QString &fullPath)
{
    if (!record)
        return;
    if (const auto fresh = MakeDescribedRecord(fullPath))
        *record = std::move(static_cast<const VelmoraQT::FileInfo &>(*fresh));
}

FileInfoPtr LocalFileFacade::FindChild(FileInfoPtr parent, const QString &name)
{
    if (!parent || !IsPlainName(name))
        return nullptr;
    return MakeDescribedRecord(FolderPath(parent->GetFullPath()) + name);
}

void LocalFileFacade::CancelRetrieveChildren()
{
    ++lister->generation;
}

bool LocalFileFacade::CreateFolder(const FileInfoPtr &parent, const QString &name, FileInfoPtr &created)
{
    if (!parent || !IsPlainName(name))
        return false;
    const QString folder = FolderPath(parent->GetFullPath());
    QByteArray local;
    if (!NativeName::Encode(folder + name, local) || ::mkdir(local.constData(), 0777) != 0)
        return false;
    created = MakeDescribedRecord(folder + name);
    return bool(created);
}

bool LocalFileFacade::Rename(const FileInfoPtr &record, const QString &newName, FileInfoPtr &result)
{
    if (!record || !IsPlainName(newName))
        return false;
    const QString from = record->GetFullPath();
    const QString to = FolderPath(record->GetPath()) + newName;
    QByteArray localFrom, localTo;
    if (!NativeName::Encode(from, localFrom) || !NativeName::Encode(to, localTo))
        return false;
    // Never over an existing item: the check and the move are one step.
    if (::renameat2(AT_FDCWD, localFrom.constData(), AT_FDCWD, localTo.constData(), RENAME_NOREPLACE) != 0)
        return false;
    result = MakeDescribedRecord(to);
    return bool(result);
}

#include "localfilefacade.moc"
