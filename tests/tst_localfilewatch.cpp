// The demo's data source and a model over it starting over: a listed folder replaced on disk
// (deleted or moved away, and a folder of the same name made in its place, at once or
// later), a folder listed under two paths, and the model cleared, during its listing and
// after it.
#include "filemodel/filemodel.h"
#include "localfilefacade.h"
#include "support/failedpaths.h"
#include "support/modelrows.h"
#include "support/usersandbox.h"

#include <QAbstractItemModelTester>
#include <QScopeGuard>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace VelmoraQT;

namespace {

static const UserSandbox sandbox;

void Write(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("x");
}

// The demo's data source over `folder` and a model over it, checked by a tester, asked for
// the folder's rows. Batch sizes of 0 leave the source's own.
struct Listed
{
    explicit Listed(const QString &folder, int firstBatch = 0, int largestBatch = 0)
        : facade(std::make_shared<LocalFileFacade>(folder))
    {
        if (firstBatch > 0)
            facade->SetBatchSizes(firstBatch, largestBatch);
        model = std::make_unique<FileModel>(facade);
        tester = std::make_unique<QAbstractItemModelTester>(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        model->fetchMore(QModelIndex());
    }
    std::shared_ptr<LocalFileFacade> facade;
    std::unique_ptr<FileModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

class TestLocalFileWatch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void replacedFolderIsFollowed_data();
    void replacedFolderIsFollowed();
    void rootReplacedIsFollowed();
    void unwatchedFolderReplacedIsFound();
    void folderOfACancelledListingIsWatchedAgain();
    void folderListedThroughALinkIsFollowed_data();
    void folderListedThroughALinkIsFollowed();
    void linkChangedIsFollowed_data();
    void linkChangedIsFollowed();
    void clearedModelListsAgainOnRefresh_data();
    void clearedModelListsAgainOnRefresh();
    void deletedTreeLeavesNoRecordsBehind();
    void refreshLetsGoOfUnwatchedFoldersGone();
    void refreshRightAfterAFolderWentTellsNoFailure_data();
    void refreshRightAfterAFolderWentTellsNoFailure();
    void topFolderGoneIsToldOnce_data();
    void topFolderGoneIsToldOnce();
    void foldersOutsideANewTopAreLetGo_data();
    void foldersOutsideANewTopAreLetGo();
};

// Listed and watched: "sub" with "a" and the folder "sub/deep" with "d". Then "sub" goes
// (deleted, or renamed to "away") and a new "sub" takes its place, at once or after the
// watch has seen it go; the new one gets "b" and "deep" with "e". Its rows must be the new
// folder's, and changes made in it afterwards ("c", "deep/f") must show.
void TestLocalFileWatch::replacedFolderIsFollowed_data()
{
    QTest::addColumn<bool>("renamed");
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("deleted, made again at once") << false << true;
    QTest::newRow("deleted, made again later") << false << false;
    QTest::newRow("moved away, made again at once") << true << true;
    QTest::newRow("moved away, made again later") << true << false;
}

void TestLocalFileWatch::replacedFolderIsFollowed()
{
    QFETCH(bool, renamed);
    QFETCH(bool, atOnce);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString root = temp.path(), sub = root + QStringLiteral("/sub");
    QVERIFY(QDir(root).mkpath(QStringLiteral("sub/deep")));
    Write(sub + QStringLiteral("/a"));
    Write(sub + QStringLiteral("/deep/d"));

    Listed listed(root);
    FileModel &model = *listed.model;
    QTRY_COMPARE(Rows(model), QStringList{QStringLiteral("sub")});
    auto shown = [&model](const QString &path) { return Expanded(model, model.index(path)); };
    const QString deep = sub + QStringLiteral("/deep");
    QTRY_COMPARE(shown(sub), (QStringList{QStringLiteral("deep"), QStringLiteral("a")}));
    QTRY_COMPARE(shown(deep), QStringList{QStringLiteral("d")});

    if (renamed)
        QVERIFY(QDir(root).rename(QStringLiteral("sub"), QStringLiteral("away")));
    else
        QVERIFY(QDir(sub).removeRecursively());
    if (!atOnce) {
        const QStringList left = renamed ? QStringList{QStringLiteral("away")} : QStringList();
        QTRY_COMPARE(Rows(model), left);
    }
    QVERIFY(QDir(root).mkpath(QStringLiteral("sub/deep")));
    Write(sub + QStringLiteral("/b"));
    Write(sub + QStringLiteral("/deep/e"));

    // Whether the model kept the row of "sub" or was told it went and came back, the rows
    // under it become the new folder's.
    const QStringList both = renamed ? QStringList{QStringLiteral("away"), QStringLiteral("sub")} : QStringList{QStringLiteral("sub")};
    QTRY_COMPARE(Rows(model), both);
    QTRY_COMPARE(shown(sub), (QStringList{QStringLiteral("deep"), QStringLiteral("b")}));
    QTRY_COMPARE(shown(deep), QStringList{QStringLiteral("e")});

    Write(sub + QStringLiteral("/c"));
    Write(deep + QStringLiteral("/f"));
    QTRY_COMPARE(shown(sub), (QStringList{QStringLiteral("deep"), QStringLiteral("b"), QStringLiteral("c")}));
    QTRY_COMPARE(shown(deep), (QStringList{QStringLiteral("e"), QStringLiteral("f")}));
    if (renamed) {
        // The folder moved away is a folder of its own now, listed afresh when asked.
        const QString away = root + QStringLiteral("/away");
        Write(away + QStringLiteral("/g"));
        QTRY_COMPARE(shown(away), (QStringList{QStringLiteral("deep"), QStringLiteral("a"), QStringLiteral("g")}));
        QTRY_COMPARE(shown(away + QStringLiteral("/deep")), QStringList{QStringLiteral("d")});
    }
    QTRY_VERIFY(!listed.facade->IsBusy());
}

// The folder a model is over is replaced: its rows become the new folder's, and follow it.
void TestLocalFileWatch::rootReplacedIsFollowed()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString top = temp.path() + QStringLiteral("/top");
    QVERIFY(QDir(temp.path()).mkpath(QStringLiteral("top")));
    Write(top + QStringLiteral("/a"));
    Listed listed(top);
    FileModel &model = *listed.model;
    QTRY_COMPARE(Rows(model), QStringList{QStringLiteral("a")});

    QVERIFY(QDir(top).removeRecursively());
    QVERIFY(QDir(temp.path()).mkpath(QStringLiteral("top")));
    Write(top + QStringLiteral("/b"));
    QTRY_COMPARE(Rows(model), QStringList{QStringLiteral("b")});
    Write(top + QStringLiteral("/c"));
    QTRY_COMPARE(Rows(model), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    QTRY_VERIFY(!listed.facade->IsBusy());
}

// A tree of opened folders deleted: once the model has dropped its rows, nothing holds the
// records of the folders in it (the source kept those below the top one, for good).
void TestLocalFileWatch::deletedTreeLeavesNoRecordsBehind()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString tree = temp.path() + QStringLiteral("/A");
    QVERIFY(QDir(tree).mkpath(QStringLiteral("B/C/D")));
    Write(tree + QStringLiteral("/B/C/D/f"));
    Write(temp.path() + QStringLiteral("/g"));
    Listed listed(temp.path());   // the tester asks for every folder it sees
    FileModel &model = *listed.model;
    QTRY_COMPARE(Rows(model, model.index(tree + QStringLiteral("/B/C/D"))), QStringList{QStringLiteral("f")});
    QTRY_VERIFY(!listed.facade->IsBusy());
    std::vector<std::weak_ptr<FileInfo>> records;
    for (const char *path : {"", "/B", "/B/C", "/B/C/D", "/B/C/D/f"}) {
        const FileInfoPtr record = model.GetFileInfo(model.index(tree + QLatin1String(path)));
        QVERIFY2(record, path);
        records.push_back(record);
    }

    QVERIFY(QDir(tree).removeRecursively());
    QTRY_COMPARE(Rows(model), QStringList{QStringLiteral("g")});
    QTRY_VERIFY(!listed.facade->IsBusy());
    QCoreApplication::processEvents();
    for (std::size_t i = 0; i < records.size(); ++i)
        QVERIFY2(records[i].expired(), qPrintable(QString::number(i)));
}

// A folder deleted inside one that cannot be watched (its name holds a byte the watcher
// cannot take) goes unseen until a refresh lists the folder above again: then its row goes,
// and nothing of it is kept.
void TestLocalFileWatch::refreshLetsGoOfUnwatchedFoldersGone()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QByteArray odd = QFile::encodeName(temp.path()) + QByteArray("/x\xff");
    const QByteArray deep = odd + QByteArray("/deep"), deeper = deep + QByteArray("/deeper");
    for (const QByteArray &path : {odd, deep, deeper})
        QVERIFY(::mkdir(path.constData(), 0700) == 0);
    // QTemporaryDir removes through Qt's file-name encoding, which cannot name the folder.
    const auto removeOdd = qScopeGuard([&] {
        for (const QByteArray &path : {deeper, deep, odd})
            ::rmdir(path.constData());
    });
    Listed listed(temp.path());   // the tester asks for every folder it sees
    FileModel &model = *listed.model;
    QTRY_COMPARE(model.rowCount(), 1);
    const QModelIndex oddRow = model.index(0, 0);
    QTRY_COMPARE(Expanded(model, oddRow), QStringList{QStringLiteral("deep")});
    QTRY_COMPARE(Expanded(model, model.index(0, 0, oddRow)), QStringList{QStringLiteral("deeper")});
    QTRY_VERIFY(!listed.facade->IsBusy());
    std::vector<std::weak_ptr<FileInfo>> records{model.GetFileInfo(model.index(0, 0, oddRow)),
                                                 model.GetFileInfo(model.index(0, 0, model.index(0, 0, oddRow)))};

    QVERIFY(::rmdir(deeper.constData()) == 0 && ::rmdir(deep.constData()) == 0);
    model.Refresh();
    QTRY_COMPARE(Expanded(model, oddRow), QStringList());
    QTRY_VERIFY(!listed.facade->IsBusy());
    QCoreApplication::processEvents();
    for (std::size_t i = 0; i < records.size(); ++i)
        QVERIFY2(records[i].expired(), qPrintable(QString::number(i)));
}

// "A/Sub/C" listed, then "Sub" goes (deleted, renamed in letter case only, or replaced by a
// file) and the model is refreshed before the watch reads "A": the refresh asks for "Sub"
// and "Sub/C" as they were. Their listings find nothing there, which the models are told
// by the listing of "A": no failure for the host, and the rows are the disk's.
void TestLocalFileWatch::refreshRightAfterAFolderWentTellsNoFailure_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("rowsOfA");
    QTest::newRow("deleted") << "delete" << QStringList();
    QTest::newRow("renamed in letter case") << "rename" << QStringList{QStringLiteral("sub")};
    QTest::newRow("replaced by a file") << "file" << QStringList{QStringLiteral("Sub")};
}

void TestLocalFileWatch::refreshRightAfterAFolderWentTellsNoFailure()
{
    QFETCH(QString, change);
    QFETCH(QStringList, rowsOfA);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString a = temp.path() + QStringLiteral("/A"), sub = a + QStringLiteral("/Sub");
    QVERIFY(QDir(sub).mkpath(QStringLiteral("C")));
    Write(sub + QStringLiteral("/C/f"));
    Listed listed(temp.path());   // the tester asks for every folder it sees
    FileModel &model = *listed.model;
    QSignalSpy failures(&model, &FileModel::criticalError);
    QTRY_COMPARE(Rows(model, model.index(sub + QStringLiteral("/C"))), QStringList{QStringLiteral("f")});
    QTRY_VERIFY(!listed.facade->IsBusy());

    if (change == QLatin1String("rename")) {
        QVERIFY(QDir(a).rename(QStringLiteral("Sub"), QStringLiteral("sub")));
    } else {
        QVERIFY(QDir(sub).removeRecursively());
        if (change == QLatin1String("file"))
            Write(sub);
    }
    model.Refresh();
    QTRY_COMPARE(Rows(model, model.index(a)), rowsOfA);
    QTRY_VERIFY(!listed.facade->IsBusy());
    QTest::qWait(200);   // past the watch's reading of the changes
    QTRY_VERIFY(!listed.facade->IsBusy());
    QCOMPARE(Rows(model, model.index(a)), rowsOfA);
    QCOMPARE(failures.count(), 0);
}

// The model's top folder deleted, with the folders listed below it: no folder above can
// take its rows away, so the host is told, once, of the top (not of each folder below),
// whether the watch sees it go or a refresh asks for every folder first.
void TestLocalFileWatch::topFolderGoneIsToldOnce_data()
{
    QTest::addColumn<bool>("refresh");
    QTest::newRow("seen by the watch") << false;
    QTest::newRow("refreshed at once") << true;
}

void TestLocalFileWatch::topFolderGoneIsToldOnce()
{
    QFETCH(bool, refresh);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString top = temp.path() + QStringLiteral("/top");
    QVERIFY(QDir(top).mkpath(QStringLiteral("a/x")));
    QVERIFY(QDir(top).mkpath(QStringLiteral("b")));
    Listed listed(top);   // the tester asks for every folder it sees
    FileModel &model = *listed.model;
    QStringList failed;
    NoteFailedPaths(model, failed);
    QTRY_COMPARE(Rows(model, model.index(top + QStringLiteral("/a"))), QStringList{QStringLiteral("x")});
    QTRY_VERIFY(!listed.facade->IsBusy());

    QVERIFY(QDir(top).removeRecursively());
    if (refresh)
        model.Refresh();
    QTRY_COMPARE(failed, QStringList{top + QLatin1Char('/')});
    QTest::qWait(200);   // past the watch's reading of the changes
    QTRY_VERIFY(!listed.facade->IsBusy());
    model.Refresh();
    QTRY_VERIFY(!listed.facade->IsBusy());
    QCoreApplication::processEvents();
    QCOMPARE(failed, QStringList{top + QLatin1Char('/')});
}

// "a" listed with "a/b" below it; then the source's top becomes "a/b" (a new model), or
// "other", a folder beside "a". What is deleted next is told only where it is the new top
// or holds it, once, and as the new top: the old top's folders are no model's rows now.
void TestLocalFileWatch::foldersOutsideANewTopAreLetGo_data()
{
    QTest::addColumn<QString>("newTop");    // relative to the temporary folder
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<bool>("told");
    QTest::newRow("new top below, deleted") << "a/b" << "a/b" << true;
    QTest::newRow("new top below, the old top deleted") << "a/b" << "a" << true;
    QTest::newRow("new top beside, the old top deleted") << "other" << "a" << false;
}

void TestLocalFileWatch::foldersOutsideANewTopAreLetGo()
{
    QFETCH(QString, newTop);
    QFETCH(QString, deleted);
    QFETCH(bool, told);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString base = temp.path() + QLatin1Char('/');
    QVERIFY(QDir(base).mkpath(QStringLiteral("a/b/c")));
    QVERIFY(QDir(base).mkpath(QStringLiteral("other/d")));
    Write(base + QStringLiteral("a/b/e"));
    {
        Listed listed(base + QStringLiteral("a"));   // the tester asks for every folder it sees
        QTRY_COMPARE(Rows(*listed.model, listed.model->index(base + QStringLiteral("a/b"))),
                     (QStringList{QStringLiteral("c"), QStringLiteral("e")}));
        QTRY_VERIFY(!listed.facade->IsBusy());
        listed.tester.reset();
        listed.model.reset();
        listed.facade->SetRoot(LocalFileFacade::MakeRecord(base + newTop));
        FileModel model(listed.facade);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList failed;
        NoteFailedPaths(model, failed);
        model.fetchMore(QModelIndex());
        QTRY_VERIFY(model.rowCount() > 0);
        QTRY_VERIFY(!listed.facade->IsBusy());

        QVERIFY(QDir(base + deleted).removeRecursively());
        const QStringList expected = told ? QStringList{base + newTop + QLatin1Char('/')} : QStringList();
        if (told)
            QTRY_COMPARE(failed, expected);
        QTest::qWait(200);   // past the watch's reading of the changes
        QTRY_VERIFY(!listed.facade->IsBusy());
        model.Refresh();
        QTRY_VERIFY(!listed.facade->IsBusy());
        QCoreApplication::processEvents();
        QCOMPARE(failed, expected);
    }
}

// A listed folder that cannot be watched (its name holds a byte the watcher cannot take)
// and is deleted and made again: the folder above tells it by its identity, even where the
// new folder takes the inode number the old one freed.
void TestLocalFileWatch::unwatchedFolderReplacedIsFound()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QByteArray odd = QFile::encodeName(temp.path()) + QByteArray("/x\xff");
    const QByteArray deep = odd + QByteArray("/deep"), fresh = odd + QByteArray("/new");
    QVERIFY(::mkdir(odd.constData(), 0700) == 0);
    QVERIFY(::mkdir(deep.constData(), 0700) == 0);
    // QTemporaryDir removes through Qt's file-name encoding, which cannot name the folder.
    const auto removeOdd = qScopeGuard([&] {
        for (const QByteArray &path : {deep, fresh, odd})
            ::rmdir(path.constData());
    });
    Listed listed(temp.path());
    FileModel &model = *listed.model;
    auto shown = [&model] { return Expanded(model, model.index(0, 0)); };
    QTRY_COMPARE(model.rowCount(), 1);
    QTRY_COMPARE(shown(), QStringList{QStringLiteral("deep")});
    QTRY_VERIFY(!listed.facade->IsBusy());

    QVERIFY(::rmdir(deep.constData()) == 0 && ::rmdir(odd.constData()) == 0);
    QVERIFY(::mkdir(odd.constData(), 0700) == 0);
    QVERIFY(::mkdir(fresh.constData(), 0700) == 0);
    QTRY_COMPARE(shown(), QStringList{QStringLiteral("new")});
    QTRY_VERIFY(!listed.facade->IsBusy());
}

// A folder listed under its own path and through a symbolic link has one watch in the
// kernel, whose changes the watcher tells under one of the two paths: both follow it,
// whichever was listed first.
void TestLocalFileWatch::folderListedThroughALinkIsFollowed_data()
{
    QTest::addColumn<bool>("linkFirst");
    QTest::newRow("own path listed first") << false;
    QTest::newRow("link listed first") << true;
}

void TestLocalFileWatch::folderListedThroughALinkIsFollowed()
{
    QFETCH(bool, linkFirst);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString real = temp.path() + QStringLiteral("/real"), link = temp.path() + QStringLiteral("/link");
    QVERIFY(QDir(temp.path()).mkpath(QStringLiteral("real")));
    Write(real + QStringLiteral("/a"));
    QVERIFY(QFile::link(real, link));
    Listed listed(temp.path());
    FileModel &model = *listed.model;
    QTRY_COMPARE(model.rowCount(), 2);
    auto shown = [&model](const QString &path) { return Expanded(model, model.index(path)); };
    const QString first = linkFirst ? link : real, second = linkFirst ? real : link;
    QTRY_COMPARE(shown(first), QStringList{QStringLiteral("a")});
    QTRY_COMPARE(shown(second), QStringList{QStringLiteral("a")});
    QTRY_VERIFY(!listed.facade->IsBusy());

    Write(real + QStringLiteral("/b"));
    QTRY_COMPARE(shown(real), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QTRY_COMPARE(shown(link), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QVERIFY(QFile::remove(link + QStringLiteral("/a")));
    QTRY_COMPARE(shown(real), QStringList{QStringLiteral("b")});
    QTRY_COMPARE(shown(link), QStringList{QStringLiteral("b")});
    QTRY_VERIFY(!listed.facade->IsBusy());
}

// A link to a folder, listed, then led elsewhere: made again to another folder, or left
// dangling when its folder is deleted and then made again; and a listed folder and a listed
// link that trade places. An entry's rows become those of the folder it leads to now, never
// stay those of the one it led to.
void TestLocalFileWatch::linkChangedIsFollowed_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("outside");   // the link's folders are beside the folder listed, not in it
    QTest::newRow("link made again to another folder") << QStringLiteral("retarget") << false;
    QTest::newRow("link's folder deleted and made again") << QStringLiteral("dangle") << false;
    QTest::newRow("link's folder elsewhere deleted and made again") << QStringLiteral("dangle") << true;
    QTest::newRow("link's folder elsewhere deleted and soon back") << QStringLiteral("back") << true;
    QTest::newRow("folder replaced by a link to another") << QStringLiteral("folder to link") << false;
    QTest::newRow("link replaced by a folder") << QStringLiteral("link to folder") << false;
}

void TestLocalFileWatch::linkChangedIsFollowed()
{
    QFETCH(QString, change);
    QFETCH(bool, outside);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    // Where the link is and its folders are: the folder listed, or beside it. (Nothing in
    // the folder listed changes where the link's folder elsewhere is deleted.)
    const QString top = outside ? temp.path() + QStringLiteral("/top") : temp.path();
    const QString real = temp.path() + QStringLiteral("/real"), other = temp.path() + QStringLiteral("/other");
    const QString link = top + QStringLiteral("/link");
    QVERIFY(QDir(temp.path()).mkpath(QStringLiteral("real")) && QDir(temp.path()).mkpath(QStringLiteral("other")));
    QVERIFY(QDir(temp.path()).mkpath(top));
    Write(real + QStringLiteral("/a"));
    Write(other + QStringLiteral("/o"));
    QVERIFY(QFile::link(real, link));
    Listed listed(top);
    FileModel &model = *listed.model;
    QTRY_COMPARE(model.rowCount(), outside ? 1 : 3);
    auto shown = [&model](const QString &path) { return Expanded(model, model.index(path)); };
    QTRY_COMPARE(shown(link), QStringList{QStringLiteral("a")});
    if (!outside)
        QTRY_COMPARE(shown(real), QStringList{QStringLiteral("a")});
    QTRY_VERIFY(!listed.facade->IsBusy());

    if (change == QLatin1String("retarget")) {
        QVERIFY(QFile::remove(link) && QFile::link(other, link));
        QTRY_COMPARE(shown(link), QStringList{QStringLiteral("o")});
    } else if (change == QLatin1String("dangle")) {
        QVERIFY(QDir(real).removeRecursively());
        QTRY_COMPARE(shown(link), QStringList());
        QVERIFY(QDir(temp.path()).mkpath(QStringLiteral("real")));
        Write(real + QStringLiteral("/z"));
        QTRY_COMPARE(shown(link), QStringList{QStringLiteral("z")});
    } else if (change == QLatin1String("back")) {
        // Back before the watch reads the folder above again, or after: either way the
        // link's rows become the new folder's. (When the watch reads it is its own
        // business: the waits cover the time before that and after.)
        for (int wait : {0, 30, 60, 90, 120, 150}) {
            const QString name = QStringLiteral("z%1").arg(wait);
            QVERIFY(QDir(real).removeRecursively());
            QTest::qWait(wait);
            QVERIFY(QDir(temp.path()).mkpath(QStringLiteral("real")));
            Write(real + QLatin1Char('/') + name);
            QTRY_COMPARE(shown(link), QStringList{name});
        }
    } else if (change == QLatin1String("folder to link")) {
        QVERIFY(QDir(real).removeRecursively() && QFile::link(other, real));
        QTRY_COMPARE(shown(real), QStringList{QStringLiteral("o")});
        Write(other + QStringLiteral("/p"));   // followed where it now leads
        QTRY_COMPARE(shown(real), (QStringList{QStringLiteral("o"), QStringLiteral("p")}));
    } else {
        QVERIFY(QFile::remove(link) && QDir(temp.path()).mkpath(QStringLiteral("link")));
        Write(link + QStringLiteral("/n"));
        QTRY_COMPARE(shown(link), QStringList{QStringLiteral("n")});
        QTRY_COMPARE(shown(real), QStringList{QStringLiteral("a")});
    }
    QTRY_VERIFY(!listed.facade->IsBusy());
}

// A folder whose listing was cancelled, deleted and made again before it is listed again:
// the new folder is watched when it is listed.
void TestLocalFileWatch::folderOfACancelledListingIsWatchedAgain()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString top = temp.path() + QStringLiteral("/top");
    QVERIFY(QDir(temp.path()).mkpath(QStringLiteral("top")));
    for (int i = 0; i < 1000; ++i)
        Write(top + QStringLiteral("/f%1").arg(i));
    Listed listed(top, 16, 64);
    FileModel &model = *listed.model;
    QTRY_VERIFY(model.rowCount() > 0);
    model.StopGatherer();
    QTRY_VERIFY(!listed.facade->IsBusy());

    QVERIFY(QDir(top).removeRecursively());
    QTest::qWait(300);   // the watch sees its folder go
    QVERIFY(QDir(temp.path()).mkpath(QStringLiteral("top")));
    Write(top + QStringLiteral("/b"));
    model.Refresh();
    QTRY_COMPARE(Rows(model), QStringList{QStringLiteral("b")});
    Write(top + QStringLiteral("/c"));
    QTRY_COMPARE(Rows(model), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    QTRY_VERIFY(!listed.facade->IsBusy());
}

// A clear drops every row and asks for nothing; a refresh then brings every row back, once,
// whether the clear came during the listing (whose rest still lands) or after it.
void TestLocalFileWatch::clearedModelListsAgainOnRefresh_data()
{
    QTest::addColumn<bool>("duringListing");
    QTest::newRow("during the listing") << true;
    QTest::newRow("after the listing") << false;
}

void TestLocalFileWatch::clearedModelListsAgainOnRefresh()
{
    QFETCH(bool, duringListing);
    // Enough batches that the clear falls inside the listing; few enough rows that the
    // tester's walk of every row at every signal stays quick.
    constexpr int files = 1000;
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    for (int i = 0; i < files; ++i)
        Write(temp.path() + QStringLiteral("/f%1").arg(i));
    Listed listed(temp.path(), 16, 64);
    FileModel &model = *listed.model;
    LocalFileFacade *facade = listed.facade.get();
    if (duringListing) {
        QTRY_VERIFY(model.rowCount() > 0);
        QVERIFY(facade->IsBusy());
    } else {
        QTRY_VERIFY(model.rowCount() == files && !facade->IsBusy());
    }
    model.ClearModel();
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.canFetchMore(QModelIndex()));

    model.Refresh();
    QTRY_VERIFY_WITH_TIMEOUT(model.rowCount() == files && !facade->IsBusy(), 30000);
    const QStringList rows = Rows(model);
    QCOMPARE(QSet<QString>(rows.cbegin(), rows.cend()).size(), files);
}

QTEST_MAIN(TestLocalFileWatch)
#include "tst_localfilewatch.moc"
