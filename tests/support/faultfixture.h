#pragma once

#include "filemodel/filemodel.h"
#include "filemodel/filemodelfilterproxy.h"
#include "localfilefacade.h"
#include "selection/fileselectormodel.h"
#include "dir/nativename.h"

#include <QAbstractItemModelTester>
#include <QMap>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

// The demo's data source over a temporary tree and a model over it (watched by a
// QAbstractItemModelTester; a facade serves one model), and what a test of the source's
// faults needs around them: file operations on names as bytes (Linux allows any but '/'
// and NUL), how many failures the source reported for each folder, a way to act on the
// disk between two batches of a listing, and the comparison of what the model shows with
// the disk.
namespace Faults {

inline QByteArray Local(const QString &path)
{
    QByteArray bytes;
    return NativeName::Encode(path, bytes) ? bytes : QByteArray();
}

// The entry names of `folder`; false when it cannot be read.
inline bool DiskNames(const QByteArray &folder, QList<QByteArray> &names)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(dir);
    return true;
}

inline bool IsFolder(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

inline bool Touch(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

inline bool MakeFolder(const QByteArray &path) { return ::mkdir(path.constData(), 0755) == 0; }

// Removes `path` and everything below it (QDir would write undecodable names back wrong).
inline bool RemoveTree(const QByteArray &path)
{
    return ::nftw(path.constData(), [](const char *at, const struct stat *, int type, FTW *) {
        return type == FTW_DP ? ::rmdir(at) : ::unlink(at);
    }, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

// The process works as nobody while this lives, when it runs as root (who reads every
// folder whatever its mode): the tree is given to nobody first, so that the test can still
// change it. Threads started before take the switch too.
class Unprivileged
{
public:
    static constexpr uid_t nobody = 65534;
    explicit Unprivileged(const QByteArray &tree)
    {
        if (::geteuid() != 0 || qEnvironmentVariableIsSet("FAULT_AS_ROOT"))
            return;
        ok = ::nftw(tree.constData(), [](const char *at, const struct stat *, int, FTW *) {
            return ::lchown(at, nobody, nobody);
        }, 16, FTW_PHYS) == 0;
        switched = ok && ::seteuid(nobody) == 0;
        ok = switched;
    }
    ~Unprivileged()
    {
        if (switched && ::seteuid(0) != 0)
            qFatal("cannot switch back to root");
    }
    Unprivileged(const Unprivileged &) = delete;
    Unprivileged &operator=(const Unprivileged &) = delete;
    bool Ok() const { return ok; }

private:
    bool ok = true;
    bool switched = false;
};

enum class Kind {
    Plain,      // a FileModel
    Selector,   // a FileSelectorModel
    Picker,     // a FileSelectorModel shown as the demo's picker shows it: through a sorting
                // proxy (with its own tester) in a tree view that opens every folder it shows
};

class Fixture : public QObject
{
public:
    // `typesAndIcons` as the facade takes it: the demo's picker has them, a large folder is
    // listed faster without.
    explicit Fixture(Kind kind, bool typesAndIcons = true) : kind(kind), typesAndIcons(typesAndIcons)
    {
        QVERIFY(temp.isValid());
        rootBytes = Local(temp.path());
        unprivileged = std::make_unique<Unprivileged>(rootBytes);
    }
    ~Fixture() override
    {
        // Deliveries may still be on their way: the facade goes once its lister is idle.
        for (int i = 0; facade && facade->IsBusy() && i < 10000; ++i)
            QTest::qWait(1);
        view.reset();
        proxyTester.reset();
        proxy.reset();
        tester.reset();
        selector = nullptr;
        model.reset();
        facade.reset();
        std::lock_guard<std::mutex> lock(lockedMutex);
        for (const QByteArray &path : locked)
            ::chmod(path.constData(), 0755);
        // Here: QTemporaryDir would write undecodable names back wrong.
        RemoveTree(rootBytes);
        unprivileged.reset();
    }

    bool Ok() const { return temp.isValid() && unprivileged->Ok(); }
    QByteArray Bytes(const QByteArray &relative = QByteArray()) const
    {
        return relative.isEmpty() ? rootBytes : rootBytes + '/' + relative;
    }
    // The text the models and the selection name `relative` by.
    QString Path(const QByteArray &relative = QByteArray()) const { return NativeName::Decode(Bytes(relative)); }
    // A folder as the source names it in its failures: with a trailing '/'.
    QString Folder(const QByteArray &relative) const { return Path(relative) + QLatin1Char('/'); }

    // `relative` cannot be read nor entered until Unlock; with `names`, its names can be
    // read, but nothing in it reached. (Either may run on the lister's thread.)
    bool Lock(const QByteArray &relative, bool names = false)
    {
        std::lock_guard<std::mutex> lock(lockedMutex);
        locked << Bytes(relative);
        return ::chmod(Bytes(relative).constData(), names ? 0444 : 0) == 0;
    }
    bool Unlock(const QByteArray &relative)
    {
        std::lock_guard<std::mutex> lock(lockedMutex);
        locked.removeAll(Bytes(relative));
        return ::chmod(Bytes(relative).constData(), 0755) == 0;
    }

    // The source, then the model, which asks for the top level; its tester asks for every
    // folder it sees.
    void Start(int firstBatch = 2, int largestBatch = 8)
    {
        facade = std::make_shared<LocalFileFacade>(temp.path(), typesAndIcons);
        facade->SetBatchSizes(firstBatch, largestBatch);
        // Connected before the model is: on the lister's thread, before the batch is on its
        // way to the model.
        connect(facade.get(), &VelmoraQT::FileFacade::additions, this,
                [this](const VelmoraQT::FileInfoWeakPtr &, const VelmoraQT::FileInfoPtr &,
                       const QList<VelmoraQT::FileInfoPtr> &records) { BetweenBatches(records); },
                Qt::DirectConnection);
        connect(facade.get(), &VelmoraQT::FileFacade::criticalError, this, [this](const Common::Error &error) {
            facade->OpenDelivery();
            ++reported[QString::fromStdU16String(error.FieldValue("path"))];
        });
        if (kind != Kind::Plain) {
            auto made = std::make_unique<VelmoraQT::FileSelectorModel>(facade);
            selector = made.get();
            model = std::move(made);
        } else {
            model = std::make_unique<VelmoraQT::FileModel>(facade);
        }
        connect(model.get(), &VelmoraQT::FileModel::criticalError, this, [this] { ++modelReports; });
        constexpr auto failures = QAbstractItemModelTester::FailureReportingMode::QtTest;
        tester = std::make_unique<QAbstractItemModelTester>(model.get(), failures);
        model->fetchMore(QModelIndex());
        if (kind != Kind::Picker)
            return;
        proxy = std::make_unique<VelmoraQT::FileModelFilterProxy>(std::make_shared<VelmoraQT::FileModelSorter>());
        proxy->setSourceModel(model.get());
        proxyTester = std::make_unique<QAbstractItemModelTester>(proxy.get(), failures);
        view = std::make_unique<QTreeView>();
        view->setUniformRowHeights(true);
        view->setModel(proxy.get());
        view->setSortingEnabled(true);
        view->sortByColumn(0, Qt::AscendingOrder);
        view->resize(640, 480);
        view->show();
    }

    // Runs `action` on the lister's thread right after each of the next `times` batches of
    // a listing of `relativeFolder` has left: the listing goes on after it. Armed while the
    // lister is idle.
    void ArmBetweenBatches(const QByteArray &relativeFolder, std::function<void()> action, int times = 1)
    {
        hookFolder = Folder(relativeFolder);
        hookAction = std::move(action);
        hookFired = 0;
        hookArmed = times;
    }
    // How often the action ran since it was armed.
    int HookFired() const { return hookFired; }

    // Waits until the model shows what is on disk (see Mismatch), asking for every folder
    // that can be listed and is not; false when it does not come to that (Problem says why).
    bool Settle(int timeout = 20000)
    {
        const bool settled = QTest::qWaitFor([this] {
            if (facade->IsBusy())
                return false;
            // Sent before the lister went idle: the deliveries are in this thread's queue.
            QCoreApplication::processEvents();
            FetchAll();
            if (view)
                view->expandAll();
            return !facade->IsBusy() && (problem = Mismatch()).isEmpty();
        }, timeout);
        QCoreApplication::processEvents();
        return settled;
    }
    QString Problem() const { return problem; }

    // What differs between the model and the disk; empty when nothing. In every folder it
    // has listed: one row per entry and no other; no rows under anything but a folder;
    // every sub-folder that can be read listed too. A folder that cannot be read keeps what
    // it showed.
    QString Mismatch() const
    {
        const QString problems = Mismatch(*model, QModelIndex(), rootBytes);
        return problems.isEmpty() && view ? PickerMismatch(QModelIndex()) : problems;
    }

    // How many failures the source reported, by folder ("path: count" lines); the model
    // passes on each.
    QString Reported() const
    {
        QString lines;
        for (auto it = reported.begin(); it != reported.end(); ++it)
            lines += QStringLiteral("%1: %2\n").arg(it.key()).arg(it.value());
        return lines;
    }
    int ReportedByModel() const { return modelReports; }

    QTemporaryDir temp;
    std::shared_ptr<LocalFileFacade> facade;
    std::unique_ptr<VelmoraQT::FileModel> model;
    VelmoraQT::FileSelectorModel *selector = nullptr;   // the model, when it is one
    std::unique_ptr<VelmoraQT::FileModelFilterProxy> proxy;   // the picker's
    std::unique_ptr<QTreeView> view;

private:
    void BetweenBatches(const QList<VelmoraQT::FileInfoPtr> &records)
    {
        // The records are the lister's until the models take them: reading their folder
        // here is reading them on the thread that made them.
        if (hookArmed <= 0 || records.isEmpty() || records.first()->GetPath() != hookFolder || hookArmed-- <= 0)
            return;
        hookAction();
        ++hookFired;
    }

    void FetchAll() const { FetchAll(*model, QModelIndex(), rootBytes); }
    // Asks for every folder that can be read and is not listed, as a user opening each.
    static void FetchAll(VelmoraQT::FileModel &m, const QModelIndex &parent, const QByteArray &folder)
    {
        for (int row = 0; row < m.rowCount(parent); ++row) {
            const QModelIndex index = m.index(row, 0, parent);
            const VelmoraQT::FileInfoPtr record = m.GetFileInfo(index);
            if (!record)
                continue;
            const QByteArray path = folder + '/' + Local(record->GetFileName());
            QList<QByteArray> names;
            if (record->IsDir() && m.canFetchMore(index) && DiskNames(path, names))
                m.fetchMore(index);
            FetchAll(m, index, path);
        }
    }

    // Where the picker shows otherwise than the model: a folder with other rows than the
    // model's, or with rows and not open.
    QString PickerMismatch(const QModelIndex &parent) const
    {
        const QModelIndex shown = proxy->mapFromSource(parent);
        const QString name = parent.isValid() ? model->GetFileInfo(parent)->GetFullPath() : QStringLiteral("the top");
        if (parent.isValid() && !shown.isValid())
            return QStringLiteral("%1: not in the picker\n").arg(name);
        if (proxy->rowCount(shown) != model->rowCount(parent))
            return QStringLiteral("%1: %2 rows in the picker, %3 in the model\n")
                .arg(name)
                .arg(proxy->rowCount(shown))
                .arg(model->rowCount(parent));
        if (parent.isValid() && model->rowCount(parent) > 0 && !view->isExpanded(shown))
            return QStringLiteral("%1: not open in the picker\n").arg(name);
        QString problems;
        for (int row = 0; row < model->rowCount(parent); ++row)
            problems += PickerMismatch(model->index(row, 0, parent));
        return problems;
    }

    static QString Shown(const QByteArray &path) { return NativeName::Display(NativeName::Decode(path)); }

    static QString Mismatch(const VelmoraQT::FileModel &m, const QModelIndex &parent, const QByteArray &folder)
    {
        QString problems;
        QList<QByteArray> onDisk, shown;
        const bool readable = DiskNames(folder, onDisk);
        for (int row = 0; row < m.rowCount(parent); ++row) {
            const QModelIndex index = m.index(row, 0, parent);
            const VelmoraQT::FileInfoPtr record = m.GetFileInfo(index);
            if (!record) {
                problems += QStringLiteral("%1: row %2 without a record\n").arg(Shown(folder)).arg(row);
                continue;
            }
            shown << Local(record->GetFileName());
            const QByteArray path = folder + '/' + shown.last();
            QList<QByteArray> below;
            if (m.canFetchMore(index)) {
                // Never listed, or its listing failed: a folder that can be read is stuck.
                if (record->IsDir() && DiskNames(path, below))
                    problems += QStringLiteral("%1: not listed\n").arg(Shown(path));
                continue;
            }
            // Listed: through a link to a folder too, when asked for. (What cannot be reached
            // keeps what it showed.)
            struct stat st;
            const bool found = ::stat(path.constData(), &st) == 0;
            const bool known = found || errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
            const bool folderOnDisk = found && S_ISDIR(st.st_mode);
            if (known && !folderOnDisk && m.rowCount(index) > 0)
                problems += QStringLiteral("%1: rows under a non-folder\n").arg(Shown(path));
            else if (folderOnDisk)
                problems += Mismatch(m, index, path);
        }
        std::sort(shown.begin(), shown.end());
        if (std::adjacent_find(shown.begin(), shown.end()) != shown.end())
            problems += QStringLiteral("%1: a row shown twice\n").arg(Shown(folder));
        if (!readable)
            return problems;   // what it showed stays
        std::sort(onDisk.begin(), onDisk.end());
        if (shown != onDisk) {
            problems += QStringLiteral("%1: %2 rows for %3 entries").arg(Shown(folder)).arg(shown.size()).arg(onDisk.size());
            int named = 0;
            for (const QByteArray &name : shown) {
                if (!std::binary_search(onDisk.begin(), onDisk.end(), name) && named++ < 5)
                    problems += QStringLiteral(", %1 not on disk").arg(Shown(name));
            }
            for (const QByteArray &name : onDisk) {
                if (!std::binary_search(shown.begin(), shown.end(), name) && named++ < 10)
                    problems += QStringLiteral(", %1 not shown").arg(Shown(name));
            }
            problems += QLatin1Char('\n');
        }
        return problems;
    }

    const Kind kind;
    const bool typesAndIcons;
    QByteArray rootBytes;
    std::unique_ptr<Unprivileged> unprivileged;
    std::unique_ptr<QAbstractItemModelTester> tester, proxyTester;
    QString problem;
    std::mutex lockedMutex;
    QList<QByteArray> locked;
    QMap<QString, int> reported;
    int modelReports = 0;
    // Written before it is armed, read on the lister's thread once armed.
    QString hookFolder;
    std::function<void()> hookAction;
    std::atomic<int> hookArmed{0};   // how many batches more
    std::atomic<int> hookFired{0};
};

} // namespace Faults

Q_DECLARE_METATYPE(Faults::Kind)
