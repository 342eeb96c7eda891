// FileModel with the demo's local facade against QFileSystemModel, on the same synthetic
// folders in the same run, each with a shown QTreeView: time until the first level is
// complete in sorted order (the whole tree for the nested case), memory added, the longest
// stall of the GUI thread and when the first rows were there; plus the bare readdir+lstat
// walk of the same folders, and an in-memory delivery of pre-built records for growth; and,
// to show where the time goes, FileModel over the same source without type names.
// Bulk changes: half of a watched folder deleted, or as many entries added as it holds,
// timed until the view shows exactly the result; and in memory, one large `updates` batch
// and a complete list without half the rows, at two sizes for growth.
//
//   bench_filemodel [--quick] [--rounds N] [--fixtures DIR] [--entries N]
//                   [--cases flat,nested,delivery,delete,add,memory]
//
// --entries sets the size of the large folders (100,000; the small ones have a tenth, the
// bulk additions go half and half). --cases runs only the cases named.
//
// --fixtures keeps the synthetic folders in DIR (made when missing; --rounds 0 makes them
// and stops) for profiling a single measurement:
//   bench_filemodel --child ours|ours-untyped|peer|walk FOLDER 0|1
//   bench_filemodel --child delete ours|peer DIR/bulk-delete ENTRIES
//   bench_filemodel --child add ours|peer DIR/bulk-add ENTRIES/2 ENTRIES/2
//   bench_filemodel --child memory-updates|memory-remove ENTRIES
// A bulk child first puts its folder back as the fixture has it, so it can run again.
//
// Every measurement runs in a child process of its own (so memory figures do not mix), the
// contenders alternate, and the figures are median, min and max. Locale: en_US, pinned.

#include "benchutil.h"
#include "filemodel/filemodel.h"
#include "localfilefacade.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileSystemModel>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace VelmoraQT;

namespace {

// ---------------------------------------------------------------------------------------
// Fixtures

// One entry of a synthetic folder.
struct Entry
{
    QByteArray name;        // as on disk
    bool folder = false;    // a sub-folder holding one file
    bool content = false;   // a file of a few bytes; the others are empty
};

// A folder as users have them: the names of SampleName, sub-folders among the files (one
// entry in fifty, but no more than about three hundred in a large folder) and dot-files,
// about one entry in a hundred, which QFileSystemModel hides. `first` numbers the names,
// so sets with far apart firsts never share a name.
std::vector<Entry> UserEntries(int count, quint32 seed, int first = 0)
{
    static const char *const dotPrefixes[] = {".", "._", ".~lock."};
    QRandomGenerator random(seed);
    const int folderEvery = std::max(50, count / 300);
    std::vector<Entry> entries;
    entries.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        QString name = SampleName(random, first + i);
        if (i % 100 == 7)
            name.prepend(QString::fromLatin1(dotPrefixes[i / 100 % 3]));
        entries.push_back({QFile::encodeName(name), i % folderEvery == 0, i % 3 == 0});
    }
    return entries;
}

// Makes whatever of `entries` is missing in `folder` and leaves the rest alone, so that a
// folder changed by a measurement is whole again at the cost of what it lacks.
void MakeEntries(const QString &folder, const std::vector<Entry> &entries)
{
    QDir().mkpath(folder);
    const QByteArray base = QFile::encodeName(folder) + '/';
    for (const Entry &entry : entries) {
        const QByteArray path = base + entry.name;
        if (entry.folder) {
            ::mkdir(path.constData(), 0755);
            ::close(::open(QByteArray(path + "/inside.txt").constData(), O_CREAT | O_WRONLY, 0644));
            continue;
        }
        const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY, 0644);
        if (fd >= 0) {
            if (entry.content)
                (void)!::write(fd, "content", 7);
            ::close(fd);
        }
    }
}

void RemoveEntries(const QString &folder, const std::vector<QByteArray> &names)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    for (const QByteArray &name : names)
        RemoveEntry(fd, name.constData());
    ::close(fd);
}

std::vector<QByteArray> NamesOf(const std::vector<Entry> &entries)
{
    std::vector<QByteArray> names;
    names.reserve(entries.size());
    for (const Entry &entry : entries)
        names.push_back(entry.name);
    return names;
}

// The entry names of `folder` as they are now, in byte order.
std::vector<QByteArray> ListNames(const QString &folder)
{
    std::vector<QByteArray> names;
    if (DIR *d = ::opendir(QFile::encodeName(folder).constData())) {
        while (const dirent *e = ::readdir(d)) {
            if (!SelfOrParent(e->d_name))
                names.emplace_back(e->d_name);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void MakeFlat(const QString &folder, int count, quint32 seed)
{
    MakeEntries(folder, UserEntries(count, seed));
}

// 50 folders of 10 sub-folders of 100 files (one in three of a few bytes, as in the flat
// folders): 50,000 files, and a dot-file in each sub-folder, as some systems leave them.
void MakeNested(const QString &folder, int top, int sub, int files)
{
    static const char *const topNames[] = {"Photos", "Документы", "写真", "Projects 2023", "Música", "Old backup"};
    static const char *const subNames[] = {"Urlaub", "été", "2021.05", "Отпуск", "旅行", "misc"};
    QRandomGenerator random(11);
    int n = 0;
    for (int a = 0; a < top; ++a) {
        for (int b = 0; b < sub; ++b) {
            const QString dir = folder + QStringLiteral("/%1 %2/%3 %4")
                                             .arg(QString::fromUtf8(topNames[a % 6]))
                                             .arg(a)
                                             .arg(QString::fromUtf8(subNames[b % 6]))
                                             .arg(b);
            QDir().mkpath(dir);
            ::close(::open(QFile::encodeName(dir + QStringLiteral("/.DS_Store")).constData(), O_CREAT | O_WRONLY, 0644));
            for (int f = 0; f < files; ++f) {
                const int fd = ::open(QFile::encodeName(dir + QLatin1Char('/') + SampleName(random, n++)).constData(),
                                      O_CREAT | O_WRONLY, 0644);
                if (fd >= 0 && f % 3 == 0)   // as in the flat folders: files of no size are never read
                    (void)!::write(fd, "content", 7);
                ::close(fd);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Children: one measurement each, printed as "ms addedKb stallMs firstRowsMs"

long Walk(const QByteArray &folder, bool recursive)
{
    long entries = 0;
    DIR *d = opendir(folder.constData());
    if (!d)
        return 0;
    const int fd = dirfd(d);
    while (const dirent *e = readdir(d)) {
        if (SelfOrParent(e->d_name))
            continue;
        struct stat st;
        if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            ++entries;
            if (recursive && S_ISDIR(st.st_mode))
                entries += Walk(folder + '/' + e->d_name, true);
        }
    }
    closedir(d);
    return entries;
}

// What both contenders measure with: a shown view, the memory before loading, the stall
// probe, the clock, and the folders asked for and loaded.
struct Run
{
    QTreeView view;
    long baseline;
    Probe probe;
    QElapsedTimer clock;
    qint64 firstRows = -1, done = -1;
    int requested = 1, loaded = 0;

    Run()
    {
        view.setUniformRowHeights(true);
        view.resize(900, 700);
        view.show();
        QCoreApplication::processEvents();
        baseline = ProcStatusKb("VmRSS:");
        clock.start();
        probe.Start();
    }
    // Notes when the first top-level rows arrive and, for the nested case, asks for every
    // new folder's rows and expands it.
    template <typename IsFolder>
    void FollowInsertions(QAbstractItemModel &model, const QModelIndex &top, bool nested, IsFolder isFolder)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this, top, nested, isFolder, &model](const QModelIndex &parent, int first, int last) {
            if (parent == top && firstRows < 0)
                firstRows = clock.nsecsElapsed();
            if (!nested)
                return;
            for (int row = first; row <= last; ++row) {
                const QModelIndex index = model.index(row, 0, parent);
                if (isFolder(index) && model.canFetchMore(index)) {
                    ++requested;
                    model.fetchMore(index);
                    view.expand(index);
                }
            }
        });
    }
    void Finish()
    {
        done = clock.nsecsElapsed();
        QCoreApplication::quit();
    }
    int Report() const
    {
        std::printf("%.2f %ld %.2f %.2f\n", done / 1e6, ProcStatusKb("VmHWM:") - baseline, probe.longest / 1e6,
                    firstRows / 1e6);
        return 0;
    }
};

// `typeNames`: whether the demo's source names each record's type (MIME lookups, and the
// bytes of files whose name does not decide) as it lists; without, the rows have none.
int RunOurs(const QString &folder, bool nested, bool typeNames = true)
{
    Run run;
    auto facade = std::make_shared<LocalFileFacade>(folder, typeNames);
    FileModel model(facade);
    run.view.setModel(&model);
    run.FollowInsertions(model, QModelIndex(), nested, [&model](const QModelIndex &index) { return model.hasChildren(index); });
    // Queued after the model's own handling of the same signal: the rows are in by then.
    QObject::connect(facade.get(), &FileFacade::setPopulated, &model, [&](const FileInfoPtr &, bool) {
        if (++run.loaded == run.requested)
            run.Finish();
    }, Qt::QueuedConnection);
    model.fetchMore(QModelIndex());
    QCoreApplication::exec();
    return run.Report();
}

int RunPeer(const QString &folder, bool nested)
{
    // What the peer shows of the folder: it hides dot-files.
    const std::vector<QByteArray> names = ListNames(folder);
    const long expected = std::count_if(names.begin(), names.end(), [](const QByteArray &n) { return !n.startsWith('.'); });
    Run run;
    QFileSystemModel model;
    const QModelIndex rootIndex = model.setRootPath(folder);
    run.view.setModel(&model);
    run.view.setRootIndex(rootIndex);
    run.view.setSortingEnabled(true);
    run.view.sortByColumn(0, Qt::AscendingOrder);
    // The model sorts on a zero timer after loading: one more pass, then done.
    auto finishWhenSorted = [&] { QTimer::singleShot(0, [&] { run.Finish(); }); };
    run.FollowInsertions(model, rootIndex, nested, [&model](const QModelIndex &index) { return model.isDir(index); });
    QObject::connect(&model, &QFileSystemModel::directoryLoaded, [&](const QString &) {
        ++run.loaded;
        if (nested) {
            if (run.loaded == run.requested)
                finishWhenSorted();
            return;
        }
        // Rows of the listing may still be on their way: wait for all of them.
        auto *poll = new QTimer(&model);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            if (model.rowCount(rootIndex) >= expected) {
                poll->stop();
                finishWhenSorted();
            }
        });
        poll->start(0);
    });
    QCoreApplication::exec();
    return run.Report();
}

// A facade that hands out pre-built in-memory records.
class MemoryFacade : public FileFacade
{
public:
    class Record : public FileInfo
    {
    public:
        Record(QString path, QString name) : FileInfo(std::make_shared<FileInfoCore>()), path(std::move(path)), name(std::move(name)) {}
        QString GetDisplayName() override { return name; }
        QString GetFileName() override { return name; }
        QString GetFullPath() override { return path + name; }
        QString GetPath() override { return path; }
        qint64 GetSize() const override { return size; }
        file_type GetFileType() override { return ft_file; }
        bool operator==(const FileInfo &other) const override { return this == &other; }
        void operator=(const FileInfo &&) override {}
        bool IsNative() const override { return false; }
        const void *GetPIDL() const override { return nullptr; }
        QString path, name;
        qint64 size = 1234;   // -1: an `updates` delivery reports the item gone
    };
    FileInfoPtr root = std::make_shared<Record>(QString(), QStringLiteral("/mem"));
    FileInfoPtr GetRoot() override { return root; }
    void SetRoot(FileInfoPtr) override {}
    FileInfoPtr FileInfoByPath(const QString &) override { return nullptr; }
    void GetInfoChain(FileInfoPtr, QList<FileInfoPtr> &) override {}
    void RetrieveChildren(FileInfoPtr, const QList<FileInfoPtr> &, FileInfoPtr, bool, bool) override {}
    void RetrieveChildren(FileInfoPtr, const QList<FileInfoPtr> &, FileInfoPtr) override {}
    void RefreshInfo(FileInfoPtr, const QString &) override {}
    FileInfoPtr FindChild(FileInfoPtr, const QString &) override { return nullptr; }
};

int RunMemory(int count, int batch)
{
    QRandomGenerator random(5);
    auto facade = std::make_shared<MemoryFacade>();
    QList<FileInfoPtr> records;
    for (int i = 0; i < count; ++i)
        records << std::make_shared<MemoryFacade::Record>(QStringLiteral("/mem/"), SampleName(random, i));
    std::sort(records.begin(), records.end(), [](const FileInfoPtr &a, const FileInfoPtr &b) {
        return a->GetFullPath().compare(b->GetFullPath(), Qt::CaseInsensitive) < 0;
    });
    QTreeView view;
    view.setUniformRowHeights(true);
    view.show();
    QElapsedTimer clock;
    clock.start();
    FileModel model(facade);
    view.setModel(&model);
    for (int i = 0; i < count; i += batch)
        Q_EMIT facade->additions(facade->root, facade->root, records.mid(i, batch));
    Q_EMIT facade->newListOfFiles(facade->root, facade->root, records);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    std::printf("%.2f 0 0 0\n", clock.nsecsElapsed() / 1e6);
    return model.rowCount() == count ? 0 : 1;
}

// ---------------------------------------------------------------------------------------
// Bulk changes: a folder loaded and shown, then changed all at once. On disk another thread
// makes the change (as another program would) while the event loop runs, and the figure is
// the time from its start until the view shows exactly what is left. Printed as
// "ms 0 stallMs changeDoneMs".

const quint32 deleteSeed = 3, addBaseSeed = 4, addedSeed = 5;
const int addedFirst = 10000000;   // far from the numbers of the folder's own names
const int bulkTimeoutMs = 20 * 60 * 1000;   // the peer handles a removal one row at a time
const int bulkChildTimeoutMs = bulkTimeoutMs + 10 * 60 * 1000;   // the child's own wait, and its loading

// A loaded model and how to name its top rows.
struct Shown
{
    QAbstractItemModel *model = nullptr;
    QPersistentModelIndex top;
    std::function<QString(const QModelIndex &)> nameOf;

    QSet<QString> Names() const
    {
        QSet<QString> names;
        const int rows = model->rowCount(top);
        names.reserve(rows);
        for (int row = 0; row < rows; ++row)
            names.insert(nameOf(model->index(row, 0, top)));
        return names;
    }
};

// Runs the event loop until the top rows are exactly `wanted`. The count is looked at
// whenever rows come, go or move; once it is right, the names are compared on the next
// turn, as both models end a burst with a sort queued for then. Returns the time on `clock`
// at that turn (the comparison itself not included), or -1 after `timeoutMs`.
qint64 WaitForRows(const Shown &shown, const QSet<QString> &wanted, const QElapsedTimer &clock, int timeoutMs)
{
    QEventLoop loop;
    QObject context;   // ends the connections and a pending look with this call
    qint64 seen = -1;
    bool looking = false;
    auto check = [&] {
        if (looking || shown.model->rowCount(shown.top) != wanted.size())
            return;
        looking = true;
        QTimer::singleShot(0, &context, [&] {
            looking = false;
            if (shown.model->rowCount(shown.top) != wanted.size())
                return;
            const qint64 at = clock.nsecsElapsed();
            if (shown.Names() == wanted) {
                seen = at;
                loop.quit();
            }
        });
    };
    QObject::connect(shown.model, &QAbstractItemModel::rowsInserted, &context, check);
    QObject::connect(shown.model, &QAbstractItemModel::rowsRemoved, &context, check);
    QObject::connect(shown.model, &QAbstractItemModel::modelReset, &context, check);
    QObject::connect(shown.model, &QAbstractItemModel::layoutChanged, &context, check);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check();
    loop.exec();
    return seen;
}

// Runs the event loop until `done` holds, looking every millisecond.
bool WaitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(1);
    if (!done())
        loop.exec();
    return done();
}

// The names that differ between what a model shows and what it should, for the report.
void PrintDifference(const char *who, const QSet<QString> &shown, const QSet<QString> &wanted)
{
    const QSet<QString> extra = QSet<QString>(shown).subtract(wanted), missing = QSet<QString>(wanted).subtract(shown);
    std::fprintf(stderr, "%s shows %d rows, %d expected; %d too many (such as \"%s\"), %d missing (such as \"%s\")\n", who,
                 shown.size(), wanted.size(), extra.size(), qPrintable(extra.isEmpty() ? QString() : *extra.begin()),
                 missing.size(), qPrintable(missing.isEmpty() ? QString() : *missing.begin()));
}

// One contender over a folder: its model, shown in the view, once every entry is in.
struct Contender
{
    std::shared_ptr<LocalFileFacade> facade;
    std::unique_ptr<FileModel> ours;
    std::unique_ptr<QFileSystemModel> peer;
    Shown shown;

    bool Load(bool isOurs, QTreeView &view, const QString &folder)
    {
        if (isOurs) {
            facade = std::make_shared<LocalFileFacade>(folder);
            ours = std::make_unique<FileModel>(facade);
            view.setModel(ours.get());
            shown = {ours.get(), QModelIndex(), [m = ours.get()](const QModelIndex &index) { return m->GetFileInfo(index)->GetFileName(); }};
            bool populated = false;
            QObject context;
            // Queued after the model's own handling of the deliveries before it. The
            // facade starts watching the folder before it is idle again.
            QObject::connect(facade.get(), &FileFacade::setPopulated, &context, [&populated](FileInfoPtr, bool) { populated = true; },
                             Qt::QueuedConnection);
            ours->fetchMore(QModelIndex());
            return WaitUntil([&] { return populated && !facade->IsBusy(); }, bulkTimeoutMs);
        }
        peer = std::make_unique<QFileSystemModel>();
        const QModelIndex top = peer->setRootPath(folder);
        view.setModel(peer.get());
        view.setRootIndex(top);
        view.setSortingEnabled(true);
        view.sortByColumn(0, Qt::AscendingOrder);
        shown = {peer.get(), top, [m = peer.get()](const QModelIndex &index) { return m->fileName(index); }};
        // It hides dot-files; it starts watching the folder as it asks for the listing.
        QSet<QString> visible;
        for (const QByteArray &name : ListNames(folder)) {
            if (!name.startsWith('.'))
                visible.insert(QFile::decodeName(name));
        }
        QElapsedTimer clock;
        clock.start();
        return WaitForRows(shown, visible, clock, bulkTimeoutMs) >= 0;
    }
    ~Contender()
    {
        // A facade is dropped only once it sends nothing more.
        if (facade)
            WaitUntil([this] { return !facade->IsBusy(); }, 60000);
    }
};

// delete|add ours|peer FOLDER COUNT [ADDED]: COUNT entries, half of them deleted in an
// order unrelated to the names, or ADDED entries added.
int RunBulk(const QStringList &args)
{
    const bool adding = args.value(0) == QLatin1String("add");
    const bool isOurs = args.value(1) == QLatin1String("ours");
    const QString folder = args.value(2);
    const int count = args.value(3).toInt(), added = args.value(4).toInt();

    // The folder as the fixture has it, whatever an earlier measurement left there.
    const std::vector<Entry> addedEntries = adding ? UserEntries(added, addedSeed, addedFirst) : std::vector<Entry>();
    if (adding) {
        RemoveEntries(folder, NamesOf(addedEntries));
        MakeEntries(folder, UserEntries(count, addBaseSeed));
    } else {
        MakeEntries(folder, UserEntries(count, deleteSeed));
    }
    ::sync();   // so that writing back the restored entries does not overlap the measurement

    QTreeView view;
    view.setUniformRowHeights(true);
    view.resize(900, 700);
    view.show();
    Contender contender;
    if (!contender.Load(isOurs, view, folder)) {
        std::fprintf(stderr, "the folder did not load\n");
        return 1;
    }
    const Shown &shown = contender.shown;
    const QSet<QString> before = shown.Names();

    // What should be shown afterwards follows from what is shown before: whether a model
    // shows dot-files is seen from the rows, not assumed.
    QSet<QString> wanted = before;
    std::vector<QByteArray> doomed;
    if (adding) {
        const bool dotFilesShown = std::any_of(before.begin(), before.end(), [](const QString &n) { return n.startsWith(QLatin1Char('.')); });
        for (const Entry &entry : addedEntries) {
            if (dotFilesShown || !entry.name.startsWith('.'))
                wanted.insert(QFile::decodeName(entry.name));
        }
    } else {
        doomed = ListNames(folder);
        QRandomGenerator random(deleteSeed);
        std::shuffle(doomed.begin(), doomed.end(), random);
        doomed.resize(doomed.size() / 2);
        for (const QByteArray &name : doomed)
            wanted.remove(QFile::decodeName(name));
    }

    // Looking now and then, not spinning: the change and both models' threads need the cores.
    Probe probe(2);
    QElapsedTimer clock;
    std::atomic<qint64> changed{-1};
    clock.start();
    probe.Start();
    std::thread change([&] {
        if (adding)
            MakeEntries(folder, addedEntries);
        else
            RemoveEntries(folder, doomed);
        changed = clock.nsecsElapsed();
    });
    const qint64 at = WaitForRows(shown, wanted, clock, bulkTimeoutMs);
    change.join();
    if (at < 0) {
        PrintDifference(isOurs ? "FileModel" : "QFileSystemModel", shown.Names(), wanted);
        return 1;
    }
    std::printf("%.2f 0 %.2f %.2f\n", at / 1e6, probe.longest / 1e6, changed / 1e6);
    return 0;
}

// In memory: a folder of `count` pre-built records shown by a FileModel, then one delivery:
// "updates", a batch of `count` records (half of them new names between the rows, a
// quarter changed, a quarter gone), or "remove", a complete list without every other record.
int RunMemoryChange(bool updates, int count)
{
    count -= count % 4;
    QRandomGenerator random(5);
    auto facade = std::make_shared<MemoryFacade>();
    const int made = updates ? count + count / 2 : count;
    QList<FileInfoPtr> records;
    for (int i = 0; i < made; ++i)
        records << std::make_shared<MemoryFacade::Record>(QStringLiteral("/mem/"), SampleName(random, i));
    std::sort(records.begin(), records.end(), [](const FileInfoPtr &a, const FileInfoPtr &b) {
        return a->GetFullPath().compare(b->GetFullPath(), Qt::CaseInsensitive) < 0;
    });
    QList<FileInfoPtr> initial, delivery;
    QSet<QString> wanted;
    if (updates) {
        for (int k = 0; k < count / 2; ++k) {
            const FileInfoPtr &touched = records[3 * k], &kept = records[3 * k + 1], &added = records[3 * k + 2];
            initial << touched << kept;
            auto change = std::make_shared<MemoryFacade::Record>(QStringLiteral("/mem/"), touched->GetFileName());
            change->size = k % 2 ? -1 : 4321;
            delivery << change << added;
            if (change->size >= 0)
                wanted << touched->GetFileName();
            wanted << kept->GetFileName() << added->GetFileName();
        }
    } else {
        initial = records;
        for (int i = 0; i < count; i += 2) {
            delivery << records[i];
            wanted << records[i]->GetFileName();
        }
    }

    QTreeView view;
    view.setUniformRowHeights(true);
    view.resize(900, 700);
    view.show();
    FileModel model(facade);
    view.setModel(&model);
    const Shown shown{&model, QModelIndex(), [&model](const QModelIndex &index) { return model.GetFileInfo(index)->GetFileName(); }};
    for (int i = 0; i < initial.size(); i += 1000)
        Q_EMIT facade->additions(facade->root, facade->root, initial.mid(i, 1000));
    Q_EMIT facade->newListOfFiles(facade->root, facade->root, initial);
    Q_EMIT facade->setPopulated(facade->root, true);
    QSet<QString> all;
    for (const FileInfoPtr &record : initial)
        all << record->GetFileName();
    QElapsedTimer clock;
    clock.start();
    if (WaitForRows(shown, all, clock, bulkTimeoutMs) < 0) {
        PrintDifference("FileModel", shown.Names(), all);
        return 1;
    }

    clock.restart();
    if (updates)
        Q_EMIT facade->updates(facade->root, facade->root, delivery, true);
    else
        Q_EMIT facade->newListOfFiles(facade->root, facade->root, delivery);
    const qint64 at = WaitForRows(shown, wanted, clock, bulkTimeoutMs);
    if (at < 0) {
        PrintDifference("FileModel", shown.Names(), wanted);
        return 1;
    }
    std::printf("%.2f 0 0 0\n", at / 1e6);
    return 0;
}

int RunWalk(const QString &folder, bool nested)
{
    QElapsedTimer clock;
    clock.start();
    const long entries = Walk(QFile::encodeName(folder), nested);
    std::printf("%.2f 0 0 0\n", clock.nsecsElapsed() / 1e6);
    return entries > 0 ? 0 : 1;
}

int Child(const QStringList &args)
{
    const QString mode = args.value(0);
    if (mode == QLatin1String("walk"))
        return RunWalk(args.value(1), args.value(2) == QLatin1String("1"));
    if (mode == QLatin1String("ours") || mode == QLatin1String("ours-untyped"))
        return RunOurs(args.value(1), args.value(2) == QLatin1String("1"), mode == QLatin1String("ours"));
    if (mode == QLatin1String("peer"))
        return RunPeer(args.value(1), args.value(2) == QLatin1String("1"));
    if (mode == QLatin1String("memory"))
        return RunMemory(args.value(1).toInt(), args.value(2).toInt());
    if (mode == QLatin1String("delete") || mode == QLatin1String("add"))
        return RunBulk(args);
    if (mode == QLatin1String("memory-updates") || mode == QLatin1String("memory-remove"))
        return RunMemoryChange(mode == QLatin1String("memory-updates"), args.value(1).toInt());
    return 2;
}

// ---------------------------------------------------------------------------------------
// Parent: fixtures, alternation, figures

struct Figures
{
    std::vector<double> ms, kb, stall, first;
};

// Measurements that failed: the run then fails too, so that a child that crashes (under a
// sanitizer, say) is never a quiet success.
int failedMeasurements = 0;

bool Measure(const QStringList &args, Figures &into, int timeoutMs = 600000)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + args);
    if (!child.waitForFinished(timeoutMs) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "measurement %s failed\n", qPrintable(args.join(QLatin1Char(' '))));
        ++failedMeasurements;
        return false;
    }
    const QList<QByteArray> values = child.readAllStandardOutput().trimmed().split(' ');
    into.ms.push_back(values.value(0).toDouble());
    into.kb.push_back(values.value(1).toDouble());
    into.stall.push_back(values.value(2).toDouble());
    into.first.push_back(values.value(3).toDouble());
    return true;
}

void Print(const char *what, const std::vector<double> &v, const char *unit)
{
    if (v.empty()) {
        std::printf("    %-34s no figure: every measurement failed\n", what);
        return;
    }
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    std::printf("    %-34s median %10.1f %s  (min %.1f, max %.1f)\n", what, Median(v), unit, *lo, *hi);
}

void Case(const char *title, const QString &folder, bool nested, long entries, int rounds)
{
    Figures ours, peer, walk, untyped;
    for (int r = 0; r < rounds; ++r) {
        const QString n = nested ? QStringLiteral("1") : QStringLiteral("0");
        Measure({QStringLiteral("walk"), folder, n}, walk);
        Measure({QStringLiteral("ours"), folder, n}, ours);
        Measure({QStringLiteral("peer"), folder, n}, peer);
        Measure({QStringLiteral("ours-untyped"), folder, n}, untyped);
    }
    const std::vector<QByteArray> names = ListNames(folder);
    const long dotFiles = std::count_if(names.begin(), names.end(), [](const QByteArray &n) { return n.startsWith('.'); });
    if (nested)
        std::printf("%s (%ld entries)\n", title, entries);
    else
        std::printf("%s (%ld entries, %ld of them dot-files, which QFileSystemModel hides)\n", title, entries, dotFiles);
    Print("readdir+lstat walk", walk.ms, "ms");
    Print("FileModel: complete", ours.ms, "ms");
    Print("QFileSystemModel: complete", peer.ms, "ms");
    Print("FileModel: memory added", ours.kb, "KiB");
    Print("QFileSystemModel: memory added", peer.kb, "KiB");
    Print("FileModel: longest GUI stall", ours.stall, "ms");
    Print("QFileSystemModel: longest GUI stall", peer.stall, "ms");
    Print("FileModel: first rows at", ours.first, "ms");
    std::printf("    ratios: speed-up vs QFileSystemModel %.2fx; vs bare walk %.2fx; memory %.2f of peer's; "
                "stall %.2f of peer's; first rows at %.1f%% of total\n",
                Median(peer.ms) / Median(ours.ms), Median(ours.ms) / Median(walk.ms), Median(ours.kb) / Median(peer.kb),
                Median(ours.stall) / Median(peer.stall), 100.0 * Median(ours.first) / Median(ours.ms));
    // Where the time goes: the same source without type names (not a contender: its rows
    // lack the Type column's texts, which the peer shows).
    Print("FileModel without type names", untyped.ms, "ms");
    std::printf("    without type names: speed-up vs QFileSystemModel %.2fx; vs bare walk %.2fx\n",
                Median(peer.ms) / Median(untyped.ms), Median(untyped.ms) / Median(walk.ms));
}

// The disk bulk cases: `args` after the contender's name are the same for both.
void BulkCase(const char *title, const QString &kind, const QStringList &args, int rounds)
{
    Figures ours, peer;
    for (int r = 0; r < rounds; ++r) {
        // Which goes first alternates: what one leaves behind (dirty pages, a warm cache)
        // then falls on both alike.
        if (r % 2 == 0) {
            Measure(QStringList{kind, QStringLiteral("ours")} + args, ours, bulkChildTimeoutMs);
            Measure(QStringList{kind, QStringLiteral("peer")} + args, peer, bulkChildTimeoutMs);
        } else {
            Measure(QStringList{kind, QStringLiteral("peer")} + args, peer, bulkChildTimeoutMs);
            Measure(QStringList{kind, QStringLiteral("ours")} + args, ours, bulkChildTimeoutMs);
        }
    }
    std::printf("%s\n", title);
    Print("FileModel: shown", ours.ms, "ms");
    Print("QFileSystemModel: shown", peer.ms, "ms");
    Print("disk change itself, FileModel's run", ours.first, "ms");
    Print("disk change itself, peer's run", peer.first, "ms");
    Print("FileModel: longest GUI stall", ours.stall, "ms");
    Print("QFileSystemModel: longest GUI stall", peer.stall, "ms");
    if (ours.ms.empty() || peer.ms.empty())
        return;
    std::printf("    ratios: speed-up vs QFileSystemModel %.2fx (target: above 1x); stall %.2f of peer's\n",
                Median(peer.ms) / Median(ours.ms), Median(ours.stall) / Median(peer.stall));
}

// An in-memory bulk change at two sizes, and how its cost grows.
void MemoryBulkCase(const char *title, const QString &kind, int small, int large, int rounds)
{
    Figures atSmall, atLarge;
    for (int r = 0; r < rounds; ++r) {
        Measure({kind, QString::number(small)}, atSmall, bulkChildTimeoutMs);
        Measure({kind, QString::number(large)}, atLarge, bulkChildTimeoutMs);
    }
    std::printf("%s\n", title);
    Print(qPrintable(QStringLiteral("%1 entries").arg(small)), atSmall.ms, "ms");
    Print(qPrintable(QStringLiteral("%1 entries").arg(large)), atLarge.ms, "ms");
    if (atSmall.ms.empty() || atLarge.ms.empty())
        return;
    std::printf("    growth: %.2fx for %dx the entries (target: at most 12x)\n", Median(atLarge.ms) / Median(atSmall.ms),
                large / small);
}

} // namespace

int main(int argc, char **argv)
{
    PinBenchEnvironment();   // both contenders alike
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--child"))
        return Child(args.mid(1));

    const bool quick = args.contains(QStringLiteral("--quick"));
    const int roundsAt = args.indexOf(QStringLiteral("--rounds"));
    const int rounds = roundsAt >= 0 ? args.value(roundsAt + 1).toInt() : quick ? 1 : 5;
    const int entriesAt = args.indexOf(QStringLiteral("--entries"));
    const int large = entriesAt >= 0 ? std::max(40, args.value(entriesAt + 1).toInt()) : quick ? 500 : 100000;
    const int small = entriesAt >= 0 || !quick ? large / 10 : 200;
    // In memory the growth is taken at ten times the entries in --quick too: it is cheap.
    const int memoryLarge = quick ? 1000 : large, memorySmall = memoryLarge / 10;
    const int casesAt = args.indexOf(QStringLiteral("--cases"));
    const QStringList cases = casesAt >= 0 ? args.value(casesAt + 1).split(QLatin1Char(','))
                                           : QStringList{QStringLiteral("flat"), QStringLiteral("nested"), QStringLiteral("delivery"),
                                                         QStringLiteral("delete"), QStringLiteral("add"), QStringLiteral("memory")};
    std::printf("locale: %s; %d rounds, contenders alternating, one process per measurement\n",
                qPrintable(QLocale().name()), rounds);

    QTemporaryDir scratch;
    const int fixturesAt = args.indexOf(QStringLiteral("--fixtures"));
    const QDir temp(fixturesAt >= 0 ? args.value(fixturesAt + 1) : scratch.path());
    // Kept fixtures are made for one size: the bulk cases would make up a different one.
    QDir().mkpath(temp.path());
    QFile stamp(temp.filePath(QStringLiteral("fixtures.txt")));
    const QByteArray size = "entries " + QByteArray::number(large) + (quick ? " quick\n" : "\n");
    if (stamp.exists()) {
        if (!stamp.open(QIODevice::ReadOnly) || stamp.readAll() != size) {
            std::fprintf(stderr, "%s holds fixtures of another size (see fixtures.txt)\n", qPrintable(temp.path()));
            return 2;
        }
        stamp.close();
    } else if (stamp.open(QIODevice::WriteOnly)) {
        stamp.write(size);
        stamp.close();
    }
    const QString flatSmall = temp.filePath(QStringLiteral("flat-small")), flatLarge = temp.filePath(QStringLiteral("flat-large"));
    const QString nested = temp.filePath(QStringLiteral("nested"));
    const QString bulkDelete = temp.filePath(QStringLiteral("bulk-delete")), bulkAdd = temp.filePath(QStringLiteral("bulk-add"));
    if (!QFileInfo::exists(flatSmall))
        MakeFlat(flatSmall, small, 1);
    if (!QFileInfo::exists(flatLarge))
        MakeFlat(flatLarge, large, 2);
    if (!QFileInfo::exists(nested)) {
        if (quick)
            MakeNested(nested, 2, 2, 10);
        else
            MakeNested(nested, 50, 10, 100);
    }
    if (!QFileInfo::exists(bulkDelete))
        MakeEntries(bulkDelete, UserEntries(large, deleteSeed));
    if (!QFileInfo::exists(bulkAdd))
        MakeEntries(bulkAdd, UserEntries(large / 2, addBaseSeed));
    if (rounds < 1)
        return 0;   // fixtures only

    if (cases.contains(QStringLiteral("flat"))) {
        Case("flat, small", flatSmall, false, small, rounds);
        Case("flat, large", flatLarge, false, large, rounds);
    }
    if (cases.contains(QStringLiteral("nested"))) {
        const long nestedEntries = Walk(QFile::encodeName(nested), true);
        Case("nested tree, fully expanded", nested, true, nestedEntries, rounds);
    }
    if (cases.contains(QStringLiteral("delivery"))) {
        Figures memSmall, memLarge;
        const int batch = 1000;
        for (int r = 0; r < rounds; ++r) {
            Measure({QStringLiteral("memory"), QString::number(small), QString::number(batch)}, memSmall);
            Measure({QStringLiteral("memory"), QString::number(large), QString::number(batch)}, memLarge);
        }
        std::printf("in-memory delivery of pre-built records in batches of %d\n", batch);
        Print(qPrintable(QStringLiteral("%1 records").arg(small)), memSmall.ms, "ms");
        Print(qPrintable(QStringLiteral("%1 records").arg(large)), memLarge.ms, "ms");
        std::printf("    growth: %.2fx for %.1fx the records\n", Median(memLarge.ms) / Median(memSmall.ms), double(large) / small);
    }
    if (cases.contains(QStringLiteral("delete"))) {
        BulkCase(qPrintable(QStringLiteral("bulk change on disk: half of a watched folder of %1 entries deleted, in no order of "
                                           "their names, until the view shows exactly the rest")
                                .arg(large)),
                 QStringLiteral("delete"), {bulkDelete, QString::number(large)}, rounds);
    }
    if (cases.contains(QStringLiteral("add"))) {
        BulkCase(qPrintable(QStringLiteral("bulk change on disk: %1 entries added to a watched folder of %1, until the view "
                                           "shows all of them")
                                .arg(large / 2)),
                 QStringLiteral("add"), {bulkAdd, QString::number(large / 2), QString::number(large / 2)}, rounds);
    }
    if (cases.contains(QStringLiteral("memory"))) {
        MemoryBulkCase("in-memory bulk change: one updates batch of N entries into a folder of N (half new between the rows, "
                       "a quarter changed, a quarter gone)",
                       QStringLiteral("memory-updates"), memorySmall, memoryLarge, rounds);
        MemoryBulkCase("in-memory bulk change: a complete list without every other entry of a folder of N",
                       QStringLiteral("memory-remove"), memorySmall, memoryLarge, rounds);
    }
    return failedMeasurements == 0 ? 0 : 1;
}
