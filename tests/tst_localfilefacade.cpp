#include "filemodel/filemodel.h"
#include "localfilefacade.h"
#include "sortednames.h"
#include "typenamesandicons.h"
#include "dir/nativename.h"
#include "dirinfo/iconprovider.h"
#include "shell/shellcalls.h"
#include "support/usersandbox.h"

#include <QAbstractItemModelTester>
#include "support/modelrows.h"

#include <QMimeDatabase>
#include <QSet>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace VelmoraQT;

namespace {

static const UserSandbox sandbox;


void Write(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// While it lives, `folder` cannot be read: as root, by switching the effective user to
// nobody (root reads everything; the test's folder is root's own, mode 0700); otherwise
// by clearing the folder's mode.
class Unreadable
{
public:
    explicit Unreadable(const QString &folder) : path(QFile::encodeName(folder))
    {
        if (geteuid() == 0)
            switched = seteuid(65534) == 0;
        else
            changed = chmod(path.constData(), 0) == 0;
    }
    ~Unreadable()
    {
        if (switched && seteuid(0) != 0)
            qFatal("cannot switch back to root");
        if (changed)
            chmod(path.constData(), 0700);
    }
    bool Ok() const { return switched || changed; }

private:
    QByteArray path;
    bool switched = false, changed = false;
};

} // namespace

class TestLocalFileFacade : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void listsInBatchesSortedAndComplete();
    void keysOrderAsTheModelCompares();
    void deliversInCaseInsensitiveOrder();
    void describesLargeFoldersInOrder();
    void batchesFollowTheReceiversPace();
    void followsTheDiskLive();
    void expandsSubfoldersOnDemand();
    void recordsAndChains();
    void createAndRenameThroughTheModel();
    void refreshKeepsOneRowPerEntry_data();
    void refreshKeepsOneRowPerEntry();
    void namesEqualButForLetterCaseAreTwoFiles();
    void modelDroppedWhileDeliveriesLeave();
    void failedListingKeepsRowsAndReports();
    void undecodableNamesAreListed();
    void folderGoneWhileListedIsAFailure();
    void rootSetToAFolderDeliveredBefore();
    void typeNamesAndIconsByExtension();
    void typeNamesSharedOnlyWhereTheEndingDecides_data();
    void typeNamesSharedOnlyWhereTheEndingDecides();
    void extensionLessFilesNamedAgainOnlyWhenChanged();

private:
    std::unique_ptr<QTemporaryDir> temp;
    std::shared_ptr<LocalFileFacade> facade;
    std::unique_ptr<FileModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

void TestLocalFileFacade::init()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    temp = std::make_unique<QTemporaryDir>();
    QVERIFY(temp->isValid());
    const QString root = temp->path();
    for (const char *name : {"b.txt", "A.txt", "c.log", "Zeta", ".dot"})
        Write(root + QLatin1Char('/') + QLatin1String(name), "12345");
    QVERIFY(QDir(root).mkpath(QStringLiteral("folder/inner")));
    QVERIFY(QDir(root).mkpath(QStringLiteral("Another")));
    Write(root + QStringLiteral("/folder/x.txt"), QByteArray(3000, 'x'));
    facade = std::make_shared<LocalFileFacade>(root);
    facade->SetBatchSizes(2, 4);
    model = std::make_unique<FileModel>(facade);
    tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

// The model may go while its facade still delivers: what is queued for it dies with it.
void TestLocalFileFacade::cleanup()
{
    tester.reset();
    model.reset();
    facade.reset();
    temp.reset();
}

void TestLocalFileFacade::listsInBatchesSortedAndComplete()
{
    // A facade of its own, watched from before its first request: the fixture's model
    // asks for the root as soon as its tester is attached.
    auto own = std::make_shared<LocalFileFacade>(temp->path());
    own->SetBatchSizes(2, 4);
    // Deliveries still queued when the test ends die with this receiver, not in the next test.
    QObject receiver;
    QList<int> rootBatches;
    connect(own.get(), &FileFacade::additions, &receiver, [&](FileInfoWeakPtr, FileInfoPtr parent, QList<FileInfoPtr> records) {
        if (parent == own->GetRoot())
            rootBatches << records.size();
    });
    QList<QList<FileInfoPtr>> complete;
    connect(own.get(), &FileFacade::newListOfFiles, &receiver,
            [&](FileInfoWeakPtr, FileInfoPtr parent, QList<FileInfoPtr> files) {
                if (parent == own->GetRoot())
                    complete << files;
            });
    QTRY_VERIFY(!facade->IsBusy());
    tester.reset();
    model = std::make_unique<FileModel>(own);
    tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    model->fetchMore(QModelIndex());
    // This thread takes no delivery until the listing is done: after the first batch, the
    // rest waits and grows to the largest batch instead of queueing up in small ones.
    while (own->IsBusy())
        QThread::msleep(1);
    QTRY_COMPARE(complete.count(), 1);
    // 7 entries made in batches growing from 2 but never above half of what is left
    // (2, 2, 2, 1), each in delivery order; sent as 2, then the two waiting ones together
    // once they reach the largest batch (4), then the last.
    QCOMPARE(rootBatches, (QList<int>{2, 4, 1}));
    QStringList order;
    for (const auto &r : complete[0])
        order << r->GetFileName();
    QCOMPARE(order, (QStringList{QStringLiteral(".dot"), QStringLiteral("A.txt"), QStringLiteral("Another"),
                                 QStringLiteral("b.txt"), QStringLiteral("c.log"), QStringLiteral("folder"),
                                 QStringLiteral("Zeta")}));
    QTRY_COMPARE(Rows(*model), (QStringList{QStringLiteral("Another"), QStringLiteral("folder"), QStringLiteral(".dot"),
                                            QStringLiteral("A.txt"), QStringLiteral("b.txt"), QStringLiteral("c.log"),
                                            QStringLiteral("Zeta")}));
    QVERIFY(!model->canFetchMore(QModelIndex()));
    const QModelIndex folder = model->index(1, 0);
    QVERIFY(model->hasChildren(folder));
    QCOMPARE(model->index(3, 1).data().toString(), QStringLiteral("1 KB"));   // 5 bytes never show as 0 KB
}

// Both forms of the facade's sort keys, made on the fly and packed, order every pair of
// names as QString::compare(Qt::CaseInsensitive) does.
void TestLocalFileFacade::keysOrderAsTheModelCompares()
{
    const QStringList names{QStringLiteral("zeta"), QStringLiteral("Zebra"), QStringLiteral("_under"), QStringLiteral("Apple"),
                            QStringLiteral("APPLE"), QStringLiteral("apple pie"), QStringLiteral("\u00C9clair"),
                            QStringLiteral("eclair"), QStringLiteral("\u00E9t\u00E9"), QStringLiteral("Stra\u00DFe"),
                            QStringLiteral("STRASSE"), QStringLiteral("\u1E9Ee"), QStringLiteral("\u212Aelvin"), QStringLiteral("kelvin"),
                            QString::fromUcs4(U"\U00010400x"), QString::fromUcs4(U"\U00010428x"), QStringLiteral("\uFB01le"),
                            QStringLiteral("\u03A3\u03C3\u03C2"), QStringLiteral("[x]"), QStringLiteral("1st"), QStringLiteral("~"),
                            QStringLiteral("\u0130stanbul"), QStringLiteral("istanbul"), QString()};
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const QString &a : names) {
        const QByteArray utf8a = a.toUtf8();
        std::string keyA;
        SortedNames::AppendKey(std::string_view(utf8a.constData(), std::size_t(utf8a.size())), keyA);
        for (const QString &b : names) {
            const QByteArray utf8b = b.toUtf8();
            std::string keyB;
            SortedNames::AppendKey(std::string_view(utf8b.constData(), std::size_t(utf8b.size())), keyB);
            const int expected = sign(a.compare(b, Qt::CaseInsensitive));
            const QByteArray pair = (a + QLatin1String(" / ") + b).toUtf8();
            QVERIFY2(sign(SortedNames::CompareKeys(std::string_view(utf8a.constData(), std::size_t(utf8a.size())),
                                                   std::string_view(utf8b.constData(), std::size_t(utf8b.size()))))
                         == expected,
                     pair.constData());
            QVERIFY2(sign(keyA.compare(keyB)) == expected, pair.constData());
        }
    }
    // Names equal but for letter case come in their exact order, in the head as in the rest.
    const QString twins = temp->path() + QStringLiteral("/twins");
    QVERIFY(QDir().mkpath(twins));
    QStringList expected;
    for (int i = 0; i < 60; ++i) {
        for (const QString &name : {QStringLiteral("n%1x").arg(i), QStringLiteral("N%1X").arg(i), QStringLiteral("N%1x").arg(i)}) {
            Write(twins + QLatin1Char('/') + name, "t");
            expected << name;
        }
    }
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a.compare(b, Qt::CaseSensitive) < 0;
    });
    auto dir = native_dir::Open(twins);
    SortedNames sorted(*dir, 7);
    sorted.SortRest();
    QStringList listed;
    for (std::size_t i = 0; i < sorted.Size(); ++i)
        listed << sorted.Name(i);
    QCOMPARE(listed, expected);
}

// The facade sorts by folded keys of its own; the model bisects with QString::compare. Names
// where the two could part: case, accents, a letter that folds to ASCII (the Kelvin sign),
// sharp s, punctuation between the cases in code order, and letters beyond the BMP
// whose case pairs differ in the low surrogate only.
void TestLocalFileFacade::deliversInCaseInsensitiveOrder()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QStringList names{QStringLiteral("zeta"), QStringLiteral("Zebra"), QStringLiteral("_under"),
                            QStringLiteral("Apple"), QStringLiteral("apricot"), QStringLiteral("\u00C9clair"),
                            QStringLiteral("eclair"), QStringLiteral("\u00E9t\u00E9"), QStringLiteral("Stra\u00DFe"),
                            QStringLiteral("strasse"), QStringLiteral("\u212Aelvin"), QStringLiteral("kettle"),
                            QStringLiteral("Lamp"), QString::fromUcs4(U"\U00010400x"), QString::fromUcs4(U"\U00010428y"),
                            QStringLiteral("[bracket]"), QStringLiteral("1st"), QStringLiteral("~tilde")};
    for (const QString &name : names)
        Write(folder.filePath(name), "x");
    auto own = std::make_shared<LocalFileFacade>(folder.path());
    QObject receiver;
    QStringList order;
    connect(own.get(), &FileFacade::newListOfFiles, &receiver, [&](FileInfoWeakPtr, FileInfoPtr, QList<FileInfoPtr> files) {
        for (const auto &r : files)
            order << r->GetFileName();
    });
    FileModel ownModel(own);
    QAbstractItemModelTester ownTester(&ownModel, QAbstractItemModelTester::FailureReportingMode::QtTest);
    ownModel.fetchMore(QModelIndex());
    QTRY_COMPARE(order.size(), names.size());
    for (int i = 1; i < order.size(); ++i)
        QVERIFY2(order[i - 1].compare(order[i], Qt::CaseInsensitive) <= 0, qPrintable(order[i - 1] + QLatin1String(" > ") + order[i]));
    QTRY_COMPARE(ownModel.rowCount(), names.size());
    QTRY_VERIFY(!own->IsBusy());
}

// Batches of 256 entries and more are described by several threads at once: the records
// still arrive complete, each once, in order, and with their own sizes.
void TestLocalFileFacade::describesLargeFoldersInOrder()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const int count = 3000;
    for (int i = 0; i < count; ++i)
        Write(folder.filePath(QStringLiteral("%1file %2").arg(i % 2 ? QStringLiteral("A") : QStringLiteral("b")).arg(i)),
              QByteArray(i % 7, 'x'));
    auto own = std::make_shared<LocalFileFacade>(folder.path());
    QObject receiver;
    int added = 0;
    QList<FileInfoPtr> complete;
    connect(own.get(), &FileFacade::additions, &receiver, [&](FileInfoWeakPtr, FileInfoPtr, QList<FileInfoPtr> records) {
        added += records.size();
    });
    connect(own.get(), &FileFacade::newListOfFiles, &receiver, [&](FileInfoWeakPtr, FileInfoPtr, QList<FileInfoPtr> files) {
        complete = files;
    });
    FileModel ownModel(own);
    QAbstractItemModelTester ownTester(&ownModel, QAbstractItemModelTester::FailureReportingMode::QtTest);
    ownModel.fetchMore(QModelIndex());
    QTRY_COMPARE(complete.size(), count);
    QCOMPARE(added, count);
    QSet<QString> seen;
    for (int i = 0; i < count; ++i) {
        const QString name = complete[i]->GetFileName();
        seen.insert(name);
        QCOMPARE(complete[i]->GetSize(), qint64(name.section(QLatin1Char(' '), 1).toInt() % 7));
        if (i > 0)
            QVERIFY(complete[i - 1]->GetFileName().compare(name, Qt::CaseInsensitive) < 0);
    }
    QCOMPARE(seen.size(), count);
    QTRY_COMPARE(ownModel.rowCount(), count);
    QTRY_VERIFY(!own->IsBusy());
}

// A batch holds the receiving thread while it is taken: once the facade has seen how long
// the receiver takes per row, no batch holds it much beyond 50 ms, however large batches
// may grow.
void TestLocalFileFacade::batchesFollowTheReceiversPace()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const int count = 8000;
    for (int i = 0; i < count; ++i)
        Write(folder.filePath(QStringLiteral("f%1").arg(i)), QByteArray());
    auto own = std::make_shared<LocalFileFacade>(folder.path());
    own->SetBatchSizes(64, 8192);
    QObject receiver;
    QList<int> batches;
    int added = 0;
    connect(own.get(), &FileFacade::additions, &receiver, [&](FileInfoWeakPtr, FileInfoPtr, QList<FileInfoPtr> records) {
        batches << records.size();
        added += records.size();
        QThread::usleep(ulong(records.size()) * 40);   // a slow view: 1,250 rows in 50 ms
    });
    // Asked directly, with no model: the receiver's sleep alone sets the pace (a model and
    // its tester would add their own time, which a slow build makes long enough for the
    // facade to stop waiting for them).
    own->RetrieveChildren(own->GetRoot(), {}, nullptr, false, true);
    QTRY_COMPARE_WITH_TIMEOUT(added, count, 30000);
    QTRY_VERIFY(!own->IsBusy());
    // Only what was made before the receiver took its first batch may exceed the budget (the
    // batches grow to 64, 256, 1024, 3328 and 1664 rows when they keep no pace).
    QStringList sizes;
    for (int rows : batches)
        sizes << QString::number(rows);
    const int over = int(std::count_if(batches.begin(), batches.end(), [](int rows) { return rows > 1250; }));
    QVERIFY2(over <= 1, qPrintable(QStringLiteral("batches: ") + sizes.join(QLatin1Char(' '))));
}

void TestLocalFileFacade::followsTheDiskLive()
{
    model->fetchMore(QModelIndex());
    QTRY_COMPARE(model->rowCount(), 7);
    const QString root = temp->path();

    Write(root + QStringLiteral("/new.txt"), "n");
    QTRY_VERIFY(Rows(*model).contains(QStringLiteral("new.txt")));

    // Replaced the way editors save: a new file renamed over the old one.
    Write(root + QStringLiteral("/b.txt.part"), QByteArray(4096, 'b'));
    QVERIFY(::rename(QFile::encodeName(root + QStringLiteral("/b.txt.part")).constData(),
                     QFile::encodeName(root + QStringLiteral("/b.txt")).constData()) == 0);
    QTRY_COMPARE(model->index(root + QStringLiteral("/b.txt"), 1).data().toString(), QStringLiteral("4 KB"));

    QVERIFY(QFile::rename(root + QStringLiteral("/c.log"), root + QStringLiteral("/renamed.log")));
    QTRY_VERIFY(Rows(*model).contains(QStringLiteral("renamed.log")));
    QVERIFY(!Rows(*model).contains(QStringLiteral("c.log")));

    QVERIFY(QFile::rename(root + QStringLiteral("/Zeta"), root + QStringLiteral("/zeta")));   // case only
    QTRY_VERIFY(Rows(*model).contains(QStringLiteral("zeta")));
    QVERIFY(!Rows(*model).contains(QStringLiteral("Zeta")));

    QVERIFY(QFile::remove(root + QStringLiteral("/A.txt")));
    QVERIFY(QDir(root + QStringLiteral("/Another")).removeRecursively());
    QTRY_VERIFY(!Rows(*model).contains(QStringLiteral("A.txt")));
    QTRY_VERIFY(!Rows(*model).contains(QStringLiteral("Another")));
    QCOMPARE(Rows(*model), (QStringList{QStringLiteral("folder"), QStringLiteral(".dot"), QStringLiteral("b.txt"),
                                        QStringLiteral("new.txt"), QStringLiteral("renamed.log"), QStringLiteral("zeta")}));
}

void TestLocalFileFacade::expandsSubfoldersOnDemand()
{
    model->fetchMore(QModelIndex());
    QTRY_COMPARE(model->rowCount(), 7);
    const QModelIndex folder = model->index(1, 0);
    QCOMPARE(folder.data().toString(), QStringLiteral("folder"));
    model->fetchMore(folder);   // (the tester may have asked already: a second call sends nothing)
    QTRY_COMPARE(Rows(*model, folder), (QStringList{QStringLiteral("inner"), QStringLiteral("x.txt")}));
    QCOMPARE(model->index(1, 1, folder).data().toString(), QStringLiteral("3 KB"));
    QCOMPARE(model->index(1, 4, folder).data().toString(), temp->path() + QStringLiteral("/folder/"));
    // Watched once listed.
    Write(temp->path() + QStringLiteral("/folder/y.txt"), "y");
    QTRY_COMPARE(Rows(*model, folder), (QStringList{QStringLiteral("inner"), QStringLiteral("x.txt"), QStringLiteral("y.txt")}));
}

void TestLocalFileFacade::recordsAndChains()
{
    const QString root = temp->path();
    QVERIFY(!LocalFileFacade::MakeRecord(root + QStringLiteral("/none")));
    QVERIFY(!LocalFileFacade::MakeRecord(QStringLiteral("relative")));
    const auto inner = facade->FileInfoByPath(root + QStringLiteral("/folder/inner"));
    QVERIFY(inner && inner->IsDir() && inner->IsNative());
    QList<FileInfoPtr> chain;
    facade->GetInfoChain(inner, chain);
    QCOMPARE(chain.size(), 2);
    QCOMPARE(chain[0]->GetFullPath(), root + QStringLiteral("/folder"));
    QCOMPARE(chain[1], inner);
    chain.clear();
    facade->GetInfoChain(LocalFileFacade::MakeRecord(QStringLiteral("/")), chain);
    QVERIFY(chain.isEmpty());   // not below the root
    QVERIFY(*facade->GetRoot() == *LocalFileFacade::MakeRecord(root));
    QVERIFY(!(*facade->GetRoot() == *inner));

    const auto b = facade->FileInfoByPath(root + QStringLiteral("/b.txt"));
    Write(root + QStringLiteral("/b.txt"), QByteArray(10, 'b'));
    facade->RefreshInfo(b, root + QStringLiteral("/b.txt"));
    QCOMPARE(b->GetSize(), qint64(10));
    QCOMPARE(facade->FindChild(facade->GetRoot(), QStringLiteral("b.txt"))->GetSize(), qint64(10));
    QVERIFY(!facade->FindChild(facade->GetRoot(), QStringLiteral("../b.txt")));
}

void TestLocalFileFacade::createAndRenameThroughTheModel()
{
    model->fetchMore(QModelIndex());
    QTRY_COMPARE(model->rowCount(), 7);
    const QModelIndex folder = model->index(1, 0);
    model->fetchMore(folder);
    QTRY_COMPARE(model->rowCount(folder), 2);

    FileInfoPtr created;
    QVERIFY(!facade->CreateFolder(model->GetFileInfo(folder), QStringLiteral("../escape"), created));
    QVERIFY(!facade->CreateFolder(model->GetFileInfo(folder), QStringLiteral(".."), created));
    QVERIFY(!QFileInfo::exists(temp->path() + QStringLiteral("/escape")));

    model->Mkdir(folder, QStringLiteral("made"));   // the row follows with the watcher's delivery
    QVERIFY(QFileInfo(temp->path() + QStringLiteral("/folder/made")).isDir());
    QTRY_VERIFY(model->index(temp->path() + QStringLiteral("/folder/made")).isValid());

    const QModelIndex x = model->index(temp->path() + QStringLiteral("/folder/x.txt"));
    QVERIFY(x.isValid());
    QVERIFY(!model->Rename(x, QStringLiteral("a/b")).isValid());
    QVERIFY(!model->Rename(x, QStringLiteral("inner")).isValid());   // exists already
    model->Rename(x, QStringLiteral("z.txt"));
    QVERIFY(QFileInfo::exists(temp->path() + QStringLiteral("/folder/z.txt")));
    QTRY_COMPARE(Rows(*model, folder), (QStringList{QStringLiteral("inner"), QStringLiteral("made"), QStringLiteral("z.txt")}));
}

// A refresh lists every known folder again: its answers refresh the rows in place, with the
// root the same or a new record of the same folder.
void TestLocalFileFacade::refreshKeepsOneRowPerEntry_data()
{
    QTest::addColumn<bool>("newRoot");
    QTest::newRow("refresh") << false;
    QTest::newRow("root set again") << true;
}

void TestLocalFileFacade::refreshKeepsOneRowPerEntry()
{
    QFETCH(bool, newRoot);
    model->fetchMore(QModelIndex());
    QTRY_COMPARE(model->rowCount(), 7);
    const QModelIndex folder = model->index(1, 0);
    model->fetchMore(folder);
    QTRY_COMPARE(model->rowCount(folder), 2);
    QTRY_VERIFY(!facade->IsBusy());
    const QStringList top = Rows(*model), inside = Rows(*model, folder);
    for (int round = 0; round < 2; ++round) {
        if (newRoot)
            facade->SetRoot(LocalFileFacade::MakeRecord(temp->path()));
        else
            model->Refresh();
        QTRY_VERIFY(!facade->IsBusy());
        QCoreApplication::processEvents();
        QCOMPARE(Rows(*model), top);
        QCOMPARE(Rows(*model, model->index(1, 0)), inside);
    }
    // The folder's watch names its current record: changes inside still arrive.
    Write(temp->path() + QStringLiteral("/folder/later.txt"), "l");
    QTRY_COMPARE(Rows(*model, model->index(1, 0)),
                 (QStringList{QStringLiteral("inner"), QStringLiteral("later.txt"), QStringLiteral("x.txt")}));
}

void TestLocalFileFacade::namesEqualButForLetterCaseAreTwoFiles()
{
    const QString root = temp->path();
    Write(root + QStringLiteral("/a.txt"), "lower");   // beside A.txt
    model->fetchMore(QModelIndex());
    QTRY_COMPARE(model->rowCount(), 8);
    QVERIFY(QFile::remove(root + QStringLiteral("/A.txt")));
    QTRY_COMPARE(model->rowCount(), 7);
    QVERIFY(Rows(*model).contains(QStringLiteral("a.txt")));
    // Replaced the way editors save (a directory watch sees no write in place).
    Write(root + QStringLiteral("/a.txt.part"), QByteArray(2048, 'x'));
    QVERIFY(::rename(QFile::encodeName(root + QStringLiteral("/a.txt.part")).constData(),
                     QFile::encodeName(root + QStringLiteral("/a.txt")).constData()) == 0);
    QTRY_COMPARE(model->index(root + QStringLiteral("/a.txt"), FileModel::SizeColumn).data().toString(), QStringLiteral("2 KB"));
    QVERIFY(QFile::rename(root + QStringLiteral("/b.txt"), root + QStringLiteral("/B.txt")));   // case only
    QTRY_VERIFY(Rows(*model).contains(QStringLiteral("B.txt")));
    QVERIFY(!Rows(*model).contains(QStringLiteral("b.txt")));
    QCOMPARE(model->rowCount(), 7);
}

// Dropped while the lister still sends (small batches of a large folder), a model leaves
// nothing behind: the leak checker of the sanitizer build watches this.
void TestLocalFileFacade::modelDroppedWhileDeliveriesLeave()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (int i = 0; i < 2000; ++i)
        Write(folder.filePath(QStringLiteral("f%1").arg(i)), "x");
    auto own = std::make_shared<LocalFileFacade>(folder.path());
    own->SetBatchSizes(4, 16);
    for (int round = 0; round < 30; ++round) {
        auto dropped = std::make_unique<FileModel>(own);
        dropped->fetchMore(QModelIndex());
        QTRY_VERIFY(dropped->rowCount() > 0);
        dropped.reset();   // mid-listing
    }
    // The facade still serves a model of its own afterwards. The listings of the dropped
    // models run on with no one to take them; this one's batches each wait until this
    // thread has taken the one before, and the tester checks the rows after each: larger
    // batches keep that from taking most of a sanitizer build's minute.
    own->SetBatchSizes(256, 8192);
    FileModel last(own);
    QAbstractItemModelTester lastTester(&last, QAbstractItemModelTester::FailureReportingMode::QtTest);
    last.fetchMore(QModelIndex());
    QTRY_COMPARE_WITH_TIMEOUT(last.rowCount(), 2000, 20000);
}

// A folder that cannot be read is a failure, not an empty folder: the host hears what and
// why, the rows shown stay, and the folder can be asked for again.
void TestLocalFileFacade::failedListingKeepsRowsAndReports()
{
    const QString root = temp->path();
    model->fetchMore(QModelIndex());
    QTRY_COMPARE(model->rowCount(), 7);
    QTRY_VERIFY(!facade->IsBusy());
    const QStringList shown = Rows(*model);
    QSignalSpy failures(model.get(), SIGNAL(criticalError(Common::Error)));
    {
        const Unreadable locked(root);
        QVERIFY(locked.Ok());
        model->Refresh();
        // The root, and the folders the tester asked for: each listed again, each failing.
        QTRY_VERIFY(!failures.isEmpty() && !facade->IsBusy());
    }
    QCoreApplication::processEvents();
    QCOMPARE(Rows(*model), shown);
    QVERIFY(model->canFetchMore(QModelIndex()));

    const int failed = failures.count();
    Common::Error error;
    for (const QList<QVariant> &failure : failures) {
        if (failure.first().value<Common::Error>().FieldValue("path") == QString(root + QLatin1Char('/')).toStdU16String())
            error = failure.first().value<Common::Error>();
    }
    QVERIFY(QString::fromStdU16String(error.Message()).contains(root));
    QCOMPARE(QString::fromStdU16String(error.FieldValue("path")), root + QLatin1Char('/'));
    const std::vector<Common::Error> chain = error.Chain();
    QVERIFY(std::any_of(chain.begin(), chain.end(), [](const Common::Error &e) {
        return e.Module() == Common::SystemModule && e.Number() == EACCES;
    }));

    model->fetchMore(QModelIndex());
    QTRY_VERIFY(!model->canFetchMore(QModelIndex()) && !facade->IsBusy());
    QCOMPARE(Rows(*model), shown);
    QCOMPARE(failures.count(), failed);
}

// A name that is not UTF-8 is a file like any other: listed, shown with a replacement
// mark, and its record's path names it.
void TestLocalFileFacade::undecodableNamesAreListed()
{
    const QByteArray bad = QFile::encodeName(temp->path()) + "/bad\xff name.txt";
    QVERIFY(::close(::open(bad.constData(), O_CREAT | O_WRONLY, 0644)) == 0);
    auto removeBad = qScopeGuard([&] { ::unlink(bad.constData()); });   // QDir could not
    model->fetchMore(QModelIndex());
    QTRY_COMPARE(model->rowCount(), 8);
    const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole,
                                               QStringLiteral("bad\uFFFD name.txt"), 1, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    const FileInfoPtr record = model->GetFileInfo(found.first());
    QByteArray local;
    QVERIFY(NativeName::Encode(record->GetFullPath(), local));
    QCOMPARE(local, bad);
    QVERIFY(facade->FindChild(facade->GetRoot(), record->GetFileName()));
}

void TestLocalFileFacade::folderGoneWhileListedIsAFailure()
{
    const QString doomed = temp->path() + QStringLiteral("/doomed");
    QVERIFY(QDir().mkpath(doomed));
    for (int i = 0; i < 40; ++i)
        Write(doomed + QStringLiteral("/f%1").arg(i), "x");
    auto local = std::make_shared<LocalFileFacade>(doomed);
    local->SetBatchSizes(4, 4);
    int failures = 0, completes = 0;
    bool populated = false;
    // Removed on the lister's thread as the first batch leaves it.
    connect(local.get(), &FileFacade::additions, this, [&] { QDir(doomed).removeRecursively(); }, Qt::DirectConnection);
    // (Each receiver opens the delivery before its arguments are touched, or go.)
    connect(local.get(), &FileFacade::criticalError, this, [&] { local->OpenDelivery(); ++failures; });
    connect(local.get(), &FileFacade::newListOfFiles, this, [&] { local->OpenDelivery(); ++completes; });
    connect(local.get(), &FileFacade::setPopulated, this, [&](const FileInfoPtr &, bool done) {
        local->OpenDelivery();
        populated = done;
    });
    local->RetrieveChildren(local->GetRoot(), {}, nullptr);
    QTRY_VERIFY(!local->IsBusy() && failures == 1);
    QCoreApplication::processEvents();
    QCOMPARE(completes, 0);
    QVERIFY(!populated);
}

// A model made over a facade whose root became a folder it delivered as a child before.
void TestLocalFileFacade::rootSetToAFolderDeliveredBefore()
{
    model->fetchMore(QModelIndex());
    QTRY_COMPARE(model->rowCount(), 7);
    QTRY_VERIFY(!facade->IsBusy());
    tester.reset();
    model.reset();
    facade->SetRoot(LocalFileFacade::MakeRecord(temp->path() + QStringLiteral("/folder")));
    model = std::make_unique<FileModel>(facade);
    tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    model->fetchMore(QModelIndex());
    QTRY_COMPARE(Rows(*model), (QStringList{QStringLiteral("inner"), QStringLiteral("x.txt")}));
    QVERIFY(!model->canFetchMore(QModelIndex()));
}

void TestLocalFileFacade::typeNamesAndIconsByExtension()
{
    // Enough files for the helper threads to describe them alongside the lister; extensions
    // in both letter cases; a file without extension whose bytes tell its type; a folder.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const int count = 1200;
    const char *const extensions[] = {"txt", "TXT", "png", "Png", "pdf"};
    for (int i = 0; i < count; ++i)
        Write(folder.filePath(QStringLiteral("f%1.%2").arg(i).arg(QLatin1String(extensions[i % 5]))), "x");
    Write(folder.filePath(QStringLiteral("run")), "#!/bin/sh\n");
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("sub")));

    // The fixture's own model would ask the shell meanwhile.
    QTRY_VERIFY(!facade->IsBusy());
    tester.reset();
    model.reset();
    facade.reset();

    const std::uint64_t before = Shell::CallCount(Shell::ShellCall::SHGetFileInfo);
    auto own = std::make_shared<LocalFileFacade>(folder.path());
    QVERIFY(std::dynamic_pointer_cast<IconProvider>(own->GetIconProvider()));
    FileModel ownModel(own);
    QAbstractItemModelTester ownTester(&ownModel, QAbstractItemModelTester::FailureReportingMode::QtTest);
    ownModel.fetchMore(QModelIndex());
    QTRY_COMPARE(ownModel.rowCount(), count + 2);
    QTRY_VERIFY(!own->IsBusy());
    // A type name per extension (in its letter case: five), not per file: at most one per
    // extension and describing thread (two threads may meet one new extension at once), one
    // for the file without extension; the icons of three extensions (in any letter case),
    // and of two folders (the root and "sub"), small and large.
    QVERIFY2(Shell::CallCount(Shell::ShellCall::SHGetFileInfo) - before <= 5 * 3 + 1 + 3 * 2 + 2 * 2,
             qPrintable(QString::number(Shell::CallCount(Shell::ShellCall::SHGetFileInfo) - before)));

    const QMimeDatabase db;
    QHash<QString, qint64> iconOf;   // by upper-cased extension: the icon's cache key
    for (int row = 0; row < ownModel.rowCount(); ++row) {
        const QString name = ownModel.index(row, FileModel::NameColumn).data().toString();
        const QString type = ownModel.index(row, FileModel::TypeColumn).data().toString();
        const QIcon icon = ownModel.index(row, FileModel::NameColumn).data(Qt::DecorationRole).value<QIcon>();
        QVERIFY2(!icon.isNull(), qPrintable(name));
        if (name == QLatin1String("sub")) {
            QCOMPARE(type, QStringLiteral("File Folder"));
        } else if (name == QLatin1String("run")) {
            QCOMPARE(type, db.mimeTypeForName(QStringLiteral("application/x-shellscript")).comment());
        } else {
            QCOMPARE(type, db.mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment());
            // Every file of an extension, in any letter case, shows one shared icon.
            const QString extension = name.section(QLatin1Char('.'), -1).toUpper();
            QCOMPARE(iconOf.value(extension, icon.cacheKey()), icon.cacheKey());
            iconOf.insert(extension, icon.cacheKey());
        }
    }
    QCOMPARE(iconOf.size(), 3);

    // Without types and icons: nothing asked of the shell, no type names.
    const std::uint64_t plainBefore = Shell::CallCount(Shell::ShellCall::SHGetFileInfo);
    auto plain = std::make_shared<LocalFileFacade>(folder.path(), false);
    FileModel plainModel(plain);
    plainModel.fetchMore(QModelIndex());
    QTRY_COMPARE(plainModel.rowCount(), count + 2);
    QTRY_VERIFY(!plain->IsBusy());
    QCOMPARE(plainModel.index(0, FileModel::TypeColumn).data().toString(), QString());
    QCOMPARE(Shell::CallCount(Shell::ShellCall::SHGetFileInfo), plainBefore);
}

void TestLocalFileFacade::typeNamesSharedOnlyWhereTheEndingDecides_data()
{
    QTest::addColumn<QStringList>("files");   // in the order described: "name", "name=bytes", "fifo:name", "link:name>target"
    QTest::addColumn<QStringList>("types");   // the MIME type each is named by
    QTest::addColumn<int>("asked");           // type names asked of the shell

    auto L = [](std::initializer_list<const char *> texts) {
        QStringList list;
        for (const char *text : texts)
            list << QString::fromUtf8(text);
        return list;
    };
    // A FIFO's type is its kind's, never its extension's, and never taken for it.
    QTest::newRow("FIFO first, then files of its extension")
        << L({"fifo:a.txt", "b.txt", "c.txt"}) << L({"inode/fifo", "text/plain", "text/plain"}) << 2;
    QTest::newRow("FIFO after files of its extension")
        << L({"b.txt", "fifo:a.txt", "c.txt"}) << L({"text/plain", "inode/fifo", "text/plain"}) << 2;
    // The database tells "*.c" from "*.C".
    QTest::newRow("case twins, lower case first") << L({"beta.c", "beta.C", "gamma.c", "gamma.C"})
                                                  << L({"text/x-csrc", "text/x-c++src", "text/x-csrc", "text/x-c++src"}) << 2;
    QTest::newRow("case twins, upper case first") << L({"beta.C", "beta.c", "gamma.C", "gamma.c"})
                                                  << L({"text/x-c++src", "text/x-csrc", "text/x-c++src", "text/x-csrc"}) << 2;
    // A name of its own pattern is named on its own, and gives its extension nothing.
    QTest::newRow("a name of its own first") << L({"CMakeLists.txt", "a.txt", "b.txt"})
                                             << L({"text/x-cmake", "text/plain", "text/plain"}) << 2;
    QTest::newRow("a name of its own after") << L({"a.txt", "CMakeLists.txt", "b.txt"})
                                             << L({"text/plain", "text/x-cmake", "text/plain"}) << 2;
    QTest::newRow("two extensions first") << L({"x.tar.gz", "y.gz", "z.gz"})
                                          << L({"application/x-compressed-tar", "application/gzip", "application/gzip"}) << 2;
    // A pattern of two extensions claims the name: its files share the type by that ending,
    // and give the last extension's nothing.
    QTest::newRow("two extensions shared") << L({"a.tar.gz", "b.gz", "c.tar.gz", "D.TAR.GZ", "e.tar.gz"})
                                           << L({"application/x-compressed-tar", "application/gzip", "application/x-compressed-tar",
                                                 "application/x-compressed-tar", "application/x-compressed-tar"}) << 3;
    // A name of its own pattern among them is named on its own.
    QTest::newRow("two extensions and a name of its own") << L({"a.tar.gz", "README.tar.gz", "c.tar.gz"})
                                                           << L({"application/x-compressed-tar", "application/x-compressed-tar", "application/x-compressed-tar"}) << 2;
    // A link is named by its target (a folder; nothing, where it leads nowhere), never by the
    // name its ending's files share.
    QTest::newRow("links among files of their ending")
        << L({"a.tar.gz", "link:b.tar.gz>.", "link:c.tar.gz>gone", "link:d.tar.gz>d.tar.gz", "link:e.tar.gz>a.tar.gz",
              "f.txt~", "link:g.txt~>.", "h.tar.gz"})
        << L({"application/x-compressed-tar", "inode/directory", "", "", "application/x-compressed-tar",
              "application/x-trash", "inode/directory", "application/x-compressed-tar"}) << 7;
    // An extension that names no type: each file's bytes decide.
    QTest::newRow("bytes decide") << L({"doc.zzzqqq=%PDF-1.4\n", "notes.zzzqqq=plain words\n", "more.zzzqqq=%PDF-1.4\n"})
                                  << L({"application/pdf", "text/plain", "application/pdf"}) << 3;
}

void TestLocalFileFacade::typeNamesSharedOnlyWhereTheEndingDecides()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, types);
    QFETCH(int, asked);
    // The calls are counted for the whole program: the fixture's facade, which describes
    // its folder on its own thread (slowly in a debug or sanitizer build), goes first.
    QTRY_VERIFY(!facade->IsBusy());
    tester.reset();
    model.reset();
    facade.reset();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QStringList names;
    for (const QString &file : files) {
        if (file.startsWith(QLatin1String("fifo:"))) {
            names << file.mid(5);
            QVERIFY(::mkfifo(QFile::encodeName(folder.filePath(names.last())).constData(), 0600) == 0);
        } else if (file.startsWith(QLatin1String("link:"))) {
            names << file.mid(5).section(QLatin1Char('>'), 0, 0);
            QVERIFY(::symlink(QFile::encodeName(file.section(QLatin1Char('>'), 1)).constData(),
                              QFile::encodeName(folder.filePath(names.last())).constData()) == 0);
        } else {
            names << file.section(QLatin1Char('='), 0, 0);
            const QString bytes = file.contains(QLatin1Char('=')) ? file.section(QLatin1Char('='), 1) : QStringLiteral("x");
            Write(folder.filePath(names.last()), bytes.toUtf8());
        }
    }
    // Described one after the other in the row's order, as a lister's thread does.
    TypeNamesAndIcons looks(std::make_shared<IconProvider>());
    const QMimeDatabase db;
    const std::uint64_t before = Shell::CallCount(Shell::ShellCall::SHGetFileInfo);
    for (int i = 0; i < names.size(); ++i) {
        const std::shared_ptr<LocalFileInfo> record = LocalFileFacade::MakeRecord(folder.filePath(names.at(i)));
        QVERIFY(record);
        looks.Describe(record);
        QCOMPARE(record->GetDisplayType(), db.mimeTypeForName(types.at(i)).comment());
    }
    QCOMPARE(int(Shell::CallCount(Shell::ShellCall::SHGetFileInfo) - before), asked);
}

void TestLocalFileFacade::extensionLessFilesNamedAgainOnlyWhenChanged()
{
    // A file without extension is named by its bytes; a folder read again after a change on
    // disk names again only the files that changed.
    QTRY_VERIFY(!facade->IsBusy());
    tester.reset();
    model.reset();
    facade.reset();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Write(folder.filePath(QStringLiteral("run")), "#!/bin/sh\n");
    Write(folder.filePath(QStringLiteral("notes")), "plain words\n");
    Write(folder.filePath(QStringLiteral("a.txt")), "x");
    auto own = std::make_shared<LocalFileFacade>(folder.path());
    FileModel ownModel(own);
    ownModel.fetchMore(QModelIndex());
    QTRY_COMPARE(ownModel.rowCount(), 3);
    QTRY_VERIFY(!own->IsBusy());
    auto row = [&](const QString &name) {
        for (int r = 0; r < ownModel.rowCount(); ++r) {
            if (ownModel.index(r, FileModel::NameColumn).data().toString() == name)
                return r;
        }
        return -1;
    };
    auto typeOf = [&](const QString &name) { return ownModel.index(row(name), FileModel::TypeColumn).data().toString(); };
    const QMimeDatabase db;
    QCOMPARE(typeOf(QStringLiteral("run")), db.mimeTypeForName(QStringLiteral("application/x-shellscript")).comment());
    QCOMPARE(typeOf(QStringLiteral("notes")), db.mimeTypeForName(QStringLiteral("text/plain")).comment());

    // Replaced the way editors save (a directory watch sees no write in place), from a
    // folder of its own, so that the watch sees no other new name.
    QTemporaryDir staging;
    auto replace = [&](const QString &name, const QByteArray &content) {
        Write(staging.filePath(name), content);
        QVERIFY(::rename(QFile::encodeName(staging.filePath(name)).constData(),
                         QFile::encodeName(folder.filePath(name)).constData()) == 0);
    };
    // Another file changes: the folder is read again, and nothing is named again.
    const std::uint64_t before = Shell::CallCount(Shell::ShellCall::SHGetFileInfo);
    replace(QStringLiteral("a.txt"), "xyz");
    QTRY_COMPARE(ownModel.GetFileInfo(ownModel.index(row(QStringLiteral("a.txt")), 0))->GetSize(), qint64(3));
    QTRY_VERIFY(!own->IsBusy());
    QCOMPARE(Shell::CallCount(Shell::ShellCall::SHGetFileInfo), before);

    // The script becomes a PDF: named again, and shown so.
    replace(QStringLiteral("run"), "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    QTRY_COMPARE(typeOf(QStringLiteral("run")), db.mimeTypeForName(QStringLiteral("application/pdf")).comment());
    QTRY_VERIFY(!own->IsBusy());
    QCOMPARE(Shell::CallCount(Shell::ShellCall::SHGetFileInfo), before + 1);
    QCOMPARE(typeOf(QStringLiteral("notes")), db.mimeTypeForName(QStringLiteral("text/plain")).comment());
}

QTEST_MAIN(TestLocalFileFacade)
#include "tst_localfilefacade.moc"
