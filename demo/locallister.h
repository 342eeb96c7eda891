#pragma once

#include "helperthreads.h"
#include "localentries.h"
#include "localfilefacade.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QFileSystemWatcher;
class QTimer;
class SortedNames;
class native_dir;

// Lists folders and watches them, on its own thread. Everything here runs in that thread
// (MakeRecords shares the describing of entries out to helper threads and waits for them);
// the atomics are what the GUI thread touches.
class LocalLister : public QObject
{
    Q_OBJECT
public:
    explicit LocalLister(LocalFileFacade *facade);
    ~LocalLister() override;

    std::atomic<quint64> generation{0};   // bumped by CancelRetrieveChildren
    // Listings asked for and not finished, and change reads under way: while it is above
    // zero, deliveries may still leave.
    std::atomic<int> busy{0};
    // The first batch and the largest batch of a listing, in records (SetBatchSizes).
    std::atomic<int> firstBatch{256};
    std::atomic<int> largestBatch{8192};

    // A listing asked for on the GUI thread. Requests wait in a queue under a std::mutex
    // rather than in the captures of a posted functor: the records they carry were made on
    // the GUI thread, and only a hand-over ThreadSanitizer sees keeps it from calling every
    // later touch of them a race.
    struct Request
    {
        VelmoraQT::FileInfoPtr parent;   // none: `folder` is the models' new top (KeepOnlyBelow)
        QString folder;   // with a trailing '/'
        VelmoraQT::FileInfoWeakPtr usedRoot;
        quint64 generation;
    };
    void Post(Request request);

private:
    void TakeRequest();

    // Lists `folder` (with a trailing '/') for `parent`: names first (cheap), in delivery
    // order, then one record per name, delivered in growing batches as they are made, so
    // a view shows the first rows long before the last entry has been read.
    void List(VelmoraQT::FileInfoPtr parent, QString folder, VelmoraQT::FileInfoWeakPtr usedRoot, quint64 requestGeneration);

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
    int BatchLimit(bool paced) const;
    // Waits, for half a second at most, until the models' thread has taken every batch sent:
    // batches queued behind each other are taken there in one go, and hold that thread as
    // long as all of them together. A thread that takes nothing meanwhile (one that waits
    // for this listing to end, say) still gets its rows: false then, and the listing stops
    // waiting until it sees a batch taken again. Ends early on a cancel.
    bool WaitUntilTaken(quint64 requestGeneration) const;
    // Whether a model takes the listings now. One dropped mid-listing leaves its listings
    // to run on with no one to take them: they have no pace to keep, and the next model's
    // listing waits behind them.
    bool Heard() const;
    // Times the models' thread taking `rows` rows sent between the two calls.
    void BeginTimedBatch();
    void EndTimedBatch(int rows);

    // The folder records among `records`, about to leave: the models will hold them, so
    // listings and watches of those folders name them from now on.
    void NoteDelivered(const QList<VelmoraQT::FileInfoPtr> &records);

    // An item of `folder` that was delivered as a folder and is none now (a file, a link
    // took its name): a model holds that folder's rows, and would keep them under the item
    // that takes its place. So it goes first, told gone into `replaced` (sent before the
    // item), and comes back as a new row.
    void NoteReplaced(const QString &folder, const VelmoraQT::FileInfoPtr &record, QList<VelmoraQT::FileInfoPtr> &replaced);

    struct Listing
    {
        VelmoraQT::FileInfoPtr parent;
        VelmoraQT::FileInfoWeakPtr usedRoot;
        std::vector<LocalEntries::Entry> entries;   // as delivered, in the order of CompareNames
        LocalEntries::FolderIdentity identity;      // the folder listed, as its listing began
    };

    // How a folder fails.
    enum class Failed {
        Entries,       // some of its entries could not be described (one on a dead mount, say)
        Unreachable,   // none of its entries can be reached: it cannot be searched
        Folder,        // it could not be listed
    };
    // Tells the failure of `folder` (`error`; `partly`: some of its entries), unless it is
    // failing already: a failure is told once, whether a listing or the watch meets it,
    // and not again until the folder has been read since. A folder where some entries
    // failed, found failing as a whole later, is told again (not one that could not be
    // searched: that is how a folder locked meanwhile fails first). Nor is the failure of
    // a folder below one that failed, or that cannot be searched, told: a refresh asks for
    // every folder the models hold, and each below such a folder fails for the same
    // reason. Below a folder where only some entries failed, folders fail for reasons of
    // their own, and are told. What a folder hides follows how it failed at its latest
    // reading; whether a failure is told again, how it was told. A folder deleted and made
    // anew at the path of one told is another folder: its failure is told.
    void Tell(const QString &folder, const Common::Error &error, bool partly = false);

    // The records of names [begin, end) in delivery order, into `into`. Describing an entry
    // is one lstat, a call into the kernel that waits on nothing else: a large range is
    // shared with the helper threads, each taking the next 64 names until none are left,
    // so a thread that gets less time from the scheduler simply takes fewer.
    // An entry that is gone since the names were read is left out. One that cannot be read
    // for another reason is left out too, named in `unreadableNames` where given, and the
    // first of them (by position) is kept in `failure` unless that holds one already. The
    // entries after it are described all the same: one bad entry hides no good one.
    void MakeRecords(const std::shared_ptr<native_dir> &dir, const QString &folder, const SortedNames &names,
                     std::size_t begin, std::size_t end, QList<VelmoraQT::FileInfoPtr> &into, Common::Error &failure,
                     QSet<QString> *unreadableNames = nullptr);

    // Every entry of `folder` in delivery order. When the folder cannot be read: why, in
    // `failure`, and no entries. Entries that cannot be described are left out, named in
    // `unreadableNames`, and the first one's failure is in `unreadable`.
    QList<VelmoraQT::FileInfoPtr> Read(const QString &folder, Common::Error &failure, Common::Error &unreadable,
                                       QSet<QString> &unreadableNames);

    // The entries of the last listing of `folder` named in `names` (which could not be read
    // now), added to `entries`: their rows stay, and the watch goes on comparing with them.
    void KeepUnreadable(const QString &folder, const QSet<QString> &names, std::vector<LocalEntries::Entry> &entries) const;

    // Watches `folder` from now on, where the watcher can (see there); the folder it names
    // as the watch begins, read before the names are.
    LocalEntries::FolderIdentity StartWatching(const QString &folder);

    // What the watch compares `folder` with from now on: its listing, as delivered.
    void Watch(const QString &folder, VelmoraQT::FileInfoPtr parent, VelmoraQT::FileInfoWeakPtr usedRoot,
               std::vector<LocalEntries::Entry> entries, LocalEntries::FolderIdentity identity);

    // Whether the listed `folder` is not the folder its path names now: it was deleted or
    // moved away, and another took its path (or none did). `live`: the watcher's paths,
    // which lose a folder's the moment its folder is deleted (one moved away keeps its
    // watch, which goes along with it: its identity tells it). Not where the path cannot be
    // looked at now (the folder above locked): that tells nothing of what is there.
    bool Replaced(const QString &folder, const QSet<QString> &live) const;
    // `folder` read well: its failure, if one was told, is over. Where it hid the failures
    // below it, the folders listed below are read again (ReadAgainBelow).
    void Recovered(const QString &folder);
    // Has every folder listed below `folder` read in the next round of changes. While
    // `folder` failed as a whole or could not be searched, neither could they be read:
    // changes the watch met there meanwhile were lost.
    void ReadAgainBelow(const QString &folder);

    // The nearest folder above `folder` that is listed and is a folder now (past folders
    // forgotten meanwhile, and listed ones gone too); empty where there is none. Reading it
    // tells the models of whatever went between it and `folder`. `highestGone`, where given:
    // the highest listed folder passed on the way that is gone (empty where none was): where
    // none is left above it, that is the models' top, gone with everything below it.
    QString ListedFolderAbove(const QString &folder, QString *highestGone = nullptr) const;

    // The models' top is `top` (with a trailing '/') from now on: what is listed, watched,
    // kept and told of folders outside it is of rows no model shows. Dropped, so that no
    // change there is read and no failure there told; a folder there shown again is listed
    // afresh.
    void KeepOnlyBelow(const QString &top);

    // Stops watching the watched folders `which` says.
    void Unwatch(const std::function<bool(const QString &)> &which);

    // Drops the listings and watches of `folders` and of every folder below them, and the
    // records last delivered for the folders below them: what they hold is of folders gone
    // from these paths. (The records of `folders` stay: the comparison of the folder above
    // tells the models what went.) One pass over what is listed, watched and kept, however
    // many folders go: a round of changes calls it once.
    void Forget(const QSet<QString> &folders);

    // The other paths listed for the folders of `folders`, added to it. A folder listed
    // under two paths (one of them through a symbolic link) has a single watch in the
    // kernel, and the watcher tells its changes under one of the two.
    void AddOtherPaths(QSet<QString> &folders) const;

    // `folder`, listed again (a refresh), holds `entries` now: the folders of its last
    // listing that are no folders of it now went where the watch did not see them go (it
    // cannot watch every folder). Once a complete list has told the models, what is listed,
    // watched and kept of them and below them goes too (Forget), with their records.
    void ForgetFoldersGone(const QString &folder, const std::vector<LocalEntries::Entry> &entries);

    // Compares each changed folder with what was delivered and sends the differences.
    void ReadChanges();

    LocalFileFacade *facade;
    std::mutex requestsMutex;   // guards requests
    std::deque<Request> requests;
    HelperThreads helpers;   // with this thread, one per core (at most four) describe large listings
    QFileSystemWatcher *watcher = nullptr;
    QTimer *settle = nullptr;
    QSet<QString> dirty;
    // Listed folders found to be no folder by their own path, whose folder above is read
    // in a later round: by then a link's folder may be back, the link unchanged.
    QSet<QString> lost;
    // What the watcher holds (asking it copies its whole list: done once per reading of
    // changes, which also drops here what it dropped).
    QSet<QString> watched;
    QHash<QString, Listing> listings;   // by folder path with a trailing '/'
    // The last record delivered for each folder.
    QHash<QString, VelmoraQT::FileInfoPtr> latestFolderRecords;
    // Folders whose failure was told, and that have not been read since (see Tell).
    struct Failure {
        Failed told;   // as told to the host: decides whether a later failure is news
        Failed now;    // at the latest reading: decides what it hides below
        LocalEntries::FolderIdentity identity;   // of the folder told; none where there was none
        bool looked;   // whether its path could be looked at when told (else the identity tells nothing)
    };
    QHash<QString, Failure> failing;
    int underWay = 0;
    qint64 delivered = 0;
};
