/*
 * Unit tests for the file-record and facade layer. The first tests check the defaults of a record
 * that overrides only the pure methods, how validity depends on the shared core and a model index,
 * and how a raw file type number maps to directory, drive, file and extension. Small observer
 * structs register with a MinimalFacade to pin down the order of Notify, duplicate entries,
 * expiry, and removal while a walk is running, including a nested Notify. The last tests register
 * metatypes and carry a file list and an error over queued connections from a worker thread back
 * to the test thread.
 */
#include "filemodel/filefacade.h"
#include "support/testrecord.h"
#include "support/usersandbox.h"

#include <QStandardItemModel>
#include <QtTest>

using namespace VelmoraQT;

namespace {

// A record with nothing overridden but what the base leaves pure.
class BareRecord : public FileInfo
{
public:
    // Every override returns an empty, zero or false value, so defaultRecord sees only what the
    // base class supplies for the non-pure members.
    QString GetDisplayName() override { return {}; }
    QString GetFileName() override { return {}; }
    QString GetFullPath() override { return {}; }
    QString GetPath() override { return {}; }
    qint64 GetSize() const override { return 0; }
    file_type GetFileType() override { return ft_file; }
    bool operator==(const FileInfo &) const override { return false; }
    void operator=(const FileInfo &&) override {}
    bool IsNative() const override { return false; }
    const void *GetPIDL() const override { return nullptr; }
};

// Stubs every pure facade method with a no-op or empty return; only GetRoot hands out a real
// record, a directory at /r, which the notify tests pass as the changed record. The
// using-declaration brings the base's iconProvider member into the public section so
// facadeDefaults can replace it.
class MinimalFacade : public FileFacade
{
    Q_OBJECT
public:
    FileInfoPtr root = TestRecord::Make(QStringLiteral("/r"), ft_directory);
    FileInfoPtr GetRoot() override { return root; }
    void SetRoot(FileInfoPtr) override {}
    FileInfoPtr FileInfoByPath(const QString &) override { return {}; }
    void GetInfoChain(FileInfoPtr, QList<FileInfoPtr> &) override {}
    void RetrieveChildren(FileInfoPtr, const QList<FileInfoPtr> &, FileInfoPtr, bool, bool) override {}
    void RetrieveChildren(FileInfoPtr, const QList<FileInfoPtr> &, FileInfoPtr) override {}
    void RefreshInfo(FileInfoPtr, const QString &) override {}
    FileInfoPtr FindChild(FileInfoPtr, const QString &) override { return {}; }
    using FileFacade::iconProvider;
};

// Keeps every record it is told of, in arrival order, so a test can count deliveries and compare
// the record passed.
struct CountingObserver final : FileInfoObserver
{
    QList<FileInfoPtr> seen;
    void InfoChanged(FileInfoPtr record) override { seen << record; }
};

// Notifies again from within InfoChanged, once.
struct RenotifyingObserver final : FileInfoObserver
{
    // It is dereferenced without a check, so it must be set before the observer is registered.
    FileFacade *facade = nullptr;
    int seen = 0;
    // Only the first call re-enters Notify with the same record, so a nested walk runs while the
    // outer walk is still inside this observer; later calls only count, which limits the recursion
    // to one level.
    void InfoChanged(FileInfoPtr record) override
    {
        if (++seen == 1)
            facade->Notify(record);
    }
};

// Removes an observer (itself, or another) when it is told of a record the `removeOn`th time.
struct RemovingObserver final : FileInfoObserver
{
    FileFacade *facade = nullptr;
    // A weak reference, so an observer that names itself (self->removes = self) forms no ownership
    // cycle.
    std::weak_ptr<FileInfoObserver> removes;
    // Counted from 1 and compared after the increment, so the default acts on the very first
    // delivery.
    int removeOn = 1;
    int seen = 0;
    void InfoChanged(FileInfoPtr) override
    {
        if (++seen == removeOn)
            facade->RemoveObserver(removes);
    }
};

// Slot target for the queued signals; it stores each argument and the thread the slot ran on, so
// the test can check them once the event loop has delivered them.
class Receiver : public QObject
{
    Q_OBJECT
public:
    QThread *thread = nullptr;
    FileInfoPtr parent;
    QList<FileInfoPtr> files;
    FileInfoWeakPtr usedRoot;
    Common::Error error;
public Q_SLOTS:
    void onList(FileInfoWeakPtr root, FileInfoPtr p, QList<FileInfoPtr> f)
    {
        thread = QThread::currentThread();
        usedRoot = root;
        parent = p;
        files = f;
    }
    void onError(Common::Error e) { error = e; }
};

} // namespace

// A namespace-scope static, constructed before QTEST_MAIN's main runs any test and destroyed after
// all of them.
static const UserSandbox sandbox;

class TestFileInfo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultRecord();
    void validityFollowsCoreAndIndex();
    void classificationByType_data();
    void classificationByType();
    void copiesShareTheCore();
    void facadeDefaults();
    void notifySkipsAndDropsExpiredObservers();
    void duplicateObserversAndRemoval();
    void observersRemovedWhileNotified();
    void metaTypeNames();
    void deliveryFromWorkerThread();
};

// The test expects a record with neither core nor index to be invalid, to report attributes
// 0xFFFFFFFF, to claim children, to clear every flag, and to return an empty icon, date and type
// text.
void TestFileInfo::defaultRecord()
{
    BareRecord r;
    QVERIFY(!r.IsValid());
    QVERIFY(!r.GetCore());
    QVERIFY(!r.GetIndex().isValid());
    QCOMPARE(r.GetAttributes(), 0xFFFFFFFFu);
    QVERIFY(r.HasChildren());
    QVERIFY(!r.IsHidden() && !r.IsSystem() && !r.IsEncrypted() && !r.IsSymlink());
    QVERIFY(r.GetIcon().isNull());
    QVERIFY(r.GetLastModified().isNull());
    QVERIFY(r.GetDisplayType().isEmpty());
}

// A record is valid while it holds a core or a valid index. A fresh TestRecord has a core;
// ResetCore drops it. Setting index (2,1) makes the record valid again, and Invalidate clears
// both.
void TestFileInfo::validityFollowsCoreAndIndex()
{
    // Three rows and two columns, so index(2,1) is the last valid cell.
    QStandardItemModel model(3, 2);
    auto record = TestRecord::Make(QStringLiteral("/a"), ft_file);
    QVERIFY(record->IsValid());   // attached
    record->ResetCore();
    QVERIFY(!record->IsValid());
    record->SetIndex(model.index(2, 1));
    QVERIFY(record->IsValid());   // shown but detached
    QCOMPARE(record->GetIndex(), model.index(2, 1));
    record->Invalidate();
    QVERIFY(!record->IsValid());  // dead
    QCOMPARE(record->GetIndex(), QModelIndex());
}

// Each row gives a raw file_type number, a name, the symlink flag to set, and the expected IsDir,
// IsDrive and extension; every row expects IsFile to be the opposite of IsDir.
void TestFileInfo::classificationByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("symlink");
    QTest::addColumn<bool>("dir");
    QTest::addColumn<bool>("drive");
    QTest::addColumn<QString>("extension");

    // The extension is the text after the last dot: empty when the name ends in a dot or has no
    // dot, while a leading dot alone still counts, so .bashrc gives bashrc.
    QTest::newRow("plain file") << 0 << "a.txt" << false << false << false << "txt";
    QTest::newRow("double extension") << 0 << "archive.tar.gz" << false << false << false << "gz";
    QTest::newRow("ends in a dot") << 0 << "name." << false << false << false << "";
    QTest::newRow("only a leading dot") << 0 << ".bashrc" << false << false << false << "bashrc";
    QTest::newRow("no dot") << 0 << "Makefile" << false << false << false << "";
    // A set symlink flag yields an empty extension even though the name has one.
    QTest::newRow("symbolic link with extension") << 5 << "a.txt" << true << false << false << "";
    // By these rows, 127 is a file, 128 a directory, 129 through 137 are drives, 138 a directory
    // that is not a drive, and 150, 151 and 155 fall back to files with extensions.
    QTest::newRow("127 is a file") << 127 << "x.y" << false << false << false << "y";
    QTest::newRow("directory with a dot") << 128 << "dir.d" << false << true << false << "";
    QTest::newRow("first drive kind") << 129 << "A:" << false << true << true << "";
    QTest::newRow("fixed drive") << 131 << "C:" << false << true << true << "";
    QTest::newRow("last drive kind") << 137 << "Z:" << false << true << true << "";
    QTest::newRow("computer root") << 138 << "Computer" << false << true << false << "";
    QTest::newRow("mount point counts as file") << 150 << "mnt.point" << false << false << false << "point";
    QTest::newRow("directory link counts as file") << 151 << "link.to" << false << false << false << "to";
    QTest::newRow("155 counts as file") << 155 << "x.lib" << false << false << false << "lib";
}

void TestFileInfo::classificationByType()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(bool, symlink);
    QFETCH(bool, dir);
    QFETCH(bool, drive);
    QFETCH(QString, extension);
    // The number is cast straight to file_type so rows can use raw values, and the /x/ prefix
    // leaves name as the last path component.
    auto record = TestRecord::Make(QStringLiteral("/x/") + name, static_cast<file_type>(type));
    record->symlink = symlink;
    QCOMPARE(record->IsDir(), dir);
    QCOMPARE(record->IsFile(), !dir);
    QCOMPARE(record->IsDrive(), drive);
    QCOMPARE(record->GetFileExtension(), extension);
}

// Copying shares the core pointer. Invalidate on one copy drops only that copy's reference, so b
// still holds the core afterwards.
void TestFileInfo::copiesShareTheCore()
{
    TestRecord a(QStringLiteral("/a"), ft_file);
    TestRecord b = a;
    QVERIFY(a.GetCore());
    QCOMPARE(b.GetCore(), a.GetCore());
    a.Invalidate();
    QVERIFY(!a.GetCore());
    QVERIFY(b.GetCore());   // the other copy keeps its reference
}

// Checks the base class defaults. CreateFolder and Rename fail and leave the out pointer empty,
// and Refresh and CancelRetrieveChildren run with nothing set up. GetIconProvider returns a
// provider before any is assigned and the replaced member after. InvalidateFileInfo makes the
// given record invalid.
void TestFileInfo::facadeDefaults()
{
    MinimalFacade facade;
    // Q_OBJECT on the base records its namespaced class name in the static meta-object.
    QCOMPARE(QByteArray(FileFacade::staticMetaObject.className()), QByteArray("VelmoraQT::FileFacade"));
    FileInfoPtr created, renamed;
    QVERIFY(!facade.CreateFolder(facade.root, QStringLiteral("n"), created));
    QVERIFY(!created);
    QVERIFY(!facade.Rename(facade.root, QStringLiteral("n"), renamed));
    QVERIFY(!renamed);
    facade.Refresh();
    facade.CancelRetrieveChildren();
    const auto defaultProvider = facade.GetIconProvider();
    QVERIFY(defaultProvider);
    facade.iconProvider = std::make_shared<QFileIconProvider>();
    QCOMPARE(facade.GetIconProvider(), facade.iconProvider);
    FileInfoPtr record = TestRecord::Make(QStringLiteral("/r/a"), ft_file);
    facade.InvalidateFileInfo(record);
    QVERIFY(!record->IsValid());
}

void TestFileInfo::notifySkipsAndDropsExpiredObservers()
{
    MinimalFacade facade;
    auto first = std::make_shared<CountingObserver>();
    auto second = std::make_shared<CountingObserver>();
    facade.AddObserver(first);
    facade.AddObserver(second);
    // This destroys the only strong owner, so the facade holds just an expired weak entry when
    // Notify runs.
    first.reset();
    facade.Notify(facade.root);
    QCOMPARE(second->seen.size(), 1);
    QCOMPARE(second->seen[0], facade.root);
    // The expired entry is gone: removing the live one leaves nobody to notify.
    facade.RemoveObserver(second);
    facade.Notify(facade.root);
    QCOMPARE(second->seen.size(), 1);
}

// Adding the same observer twice keeps two entries, so one Notify delivers twice. Each
// RemoveObserver drops one entry, so the next Notify still delivers once: 2 + 1 = 3.
void TestFileInfo::duplicateObserversAndRemoval()
{
    MinimalFacade facade;
    auto observer = std::make_shared<CountingObserver>();
    facade.AddObserver(observer);
    facade.AddObserver(observer);
    facade.Notify(facade.root);
    QCOMPARE(observer->seen.size(), 2);
    facade.RemoveObserver(observer);   // only the first registration
    facade.Notify(facade.root);
    QCOMPARE(observer->seen.size(), 3);
}

// An observer may remove itself or the next one from within InfoChanged: the walk goes on
// safely, and a removed observer is not told.
void TestFileInfo::observersRemovedWhileNotified()
{
    MinimalFacade facade;
    auto self = std::make_shared<RemovingObserver>();
    auto next = std::make_shared<RemovingObserver>();
    auto last = std::make_shared<CountingObserver>();
    self->facade = next->facade = &facade;
    self->removes = self;
    next->removes = last;
    facade.AddObserver(self);
    facade.AddObserver(next);
    facade.AddObserver(last);
    // In this walk self removes itself, and next removes last before last's turn, giving counts 1,
    // 1 and 0. The second walk below reaches only next.
    facade.Notify(facade.root);
    QCOMPARE(self->seen, 1);
    QCOMPARE(next->seen, 1);
    QCOMPARE(last->seen.size(), 0);   // removed before its turn
    facade.Notify(facade.root);
    QCOMPARE(self->seen, 1);   // gone
    QCOMPARE(next->seen, 2);
    QCOMPARE(last->seen.size(), 0);

    // Removed inside a nested Notify while the outer walk stands on it.
    MinimalFacade nested;
    auto remover = std::make_shared<RemovingObserver>();
    auto renotifier = std::make_shared<RenotifyingObserver>();
    auto after = std::make_shared<CountingObserver>();
    remover->facade = renotifier->facade = &nested;
    remover->removes = renotifier;
    remover->removeOn = 2;   // in the nested walk
    nested.AddObserver(remover);
    nested.AddObserver(renotifier);
    nested.AddObserver(after);
    // Trace: remover sees 1, and renotifier sees 1 and starts a nested walk. There remover sees 2
    // and removes renotifier, which the nested walk then skips; after sees 1. The outer walk then
    // moves past the removed renotifier, and after sees 2.
    nested.Notify(nested.root);
    QCOMPARE(remover->seen, 2);
    QCOMPARE(renotifier->seen, 1);
    QCOMPARE(after->seen.size(), 2);
}

void TestFileInfo::metaTypeNames()
{
    // Must run before the lookups, since QMetaType::type returns UnknownType for names that are
    // not registered.
    RegisterFileInfoMetaTypes();
    for (const char *name : {"FileInfoPtr", "FileInfoWeakPtr", "QList<FileInfoPtr>", "Common::Error"})
        QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);
    QCOMPARE(QByteArray(QMetaType::typeName(qMetaTypeId<Common::Error>())), QByteArray("Common::Error"));
    // Registering again under an existing name returns the id already assigned rather than a new
    // one.
    QCOMPARE(QMetaType::type("FileInfoPtr"), qRegisterMetaType<FileInfoPtr>("FileInfoPtr"));
}

void TestFileInfo::deliveryFromWorkerThread()
{
    MinimalFacade facade;
    Receiver receiver;
    // Queued, because the signals are emitted on the worker thread and the slot must run on the
    // receiver's thread, with arguments copied through the metatype system.
    connect(&facade, &FileFacade::newListOfFiles, &receiver, &Receiver::onList, Qt::QueuedConnection);
    // The normalized-signature form must find the registered names too.
    connect(&facade, SIGNAL(criticalError(Common::Error)), &receiver, SLOT(onError(Common::Error)),
            Qt::QueuedConnection);

    QThread worker;
    worker.start();
    QObject context;
    // Moving the context object makes invokeMethod queue the lambda to the worker's event loop, so
    // the emits happen off the test thread.
    context.moveToThread(&worker);
    const FileInfoPtr parent = facade.root;
    // parent is captured by value to keep the shared pointer alive; facade is captured by
    // reference and outlives the worker, which is joined below.
    QMetaObject::invokeMethod(&context, [&facade, parent] {
        QList<FileInfoPtr> files{TestRecord::Make(QStringLiteral("/r/a"), ft_file, 10),
                                 TestRecord::Make(QStringLiteral("/r/B"), ft_directory)};
        Q_EMIT facade.newListOfFiles(parent, parent, files);
        Q_EMIT facade.criticalError(Common::Error(0x00640001, u"disk gone"));
    });
    // QTRY_ macros spin the test thread's event loop, where the queued slots run, until the
    // condition holds or the timeout expires.
    QTRY_COMPARE(receiver.files.size(), 2);
    QTRY_VERIFY(receiver.error.IsFailure());
    // The worker is quit and joined before the QThread object goes out of scope, because
    // destroying a running QThread is an error.
    worker.quit();
    worker.wait();

    QCOMPARE(receiver.thread, QThread::currentThread());
    QCOMPARE(receiver.parent, parent);
    // The root was passed as the first argument and arrives as a weak pointer, which still locks
    // to parent because the test holds parent.
    QCOMPARE(receiver.usedRoot.lock(), parent);
    QCOMPARE(receiver.files[0]->GetFullPath(), QStringLiteral("/r/a"));
    QCOMPARE(receiver.files[0]->GetSize(), qint64(10));
    QVERIFY(receiver.files[1]->IsDir());
    QCOMPARE(QString::fromStdU16String(receiver.error.Message()), QStringLiteral("disk gone"));
}

// QTEST_MAIN supplies main(). The moc include is needed because Q_OBJECT classes are declared in
// this .cpp file.
QTEST_MAIN(TestFileInfo)
#include "tst_fileinfo.moc"
