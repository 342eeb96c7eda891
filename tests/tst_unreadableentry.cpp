// The demo's data source over a folder one entry of which cannot be described: its lstat
// fails with EIO, as on a dead mount, while the folder and every other entry read well.
// This program replaces the C library's fstatat with one that fails for that one name (the
// only way to reach that failure on a sound disk), and opendir with one that fails for
// folders named so, so it holds nothing else.
#include "filemodel/filemodel.h"
#include "localfilefacade.h"
#include "support/failedpaths.h"
#include "support/faultfixture.h"
#include "support/modelrows.h"
#include "support/usersandbox.h"

#include <QAbstractItemModelTester>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

using namespace VelmoraQT;

namespace {

const char badName[] = "f0005-bad";
std::atomic<bool> badFails{true};

bool IsBad(const char *name)
{
    const char *slash = name ? std::strrchr(name, '/') : nullptr;
    return name && badFails && std::strcmp(slash ? slash + 1 : name, badName) == 0;
}

// Folders that cannot be opened: any of this name while `deadFails`, and the top folder
// (`top`, set before a facade starts) while `topFails`.
const char deadName[] = "dead";
std::atomic<bool> deadFails{true};
std::string top;
std::atomic<bool> topFails{false};

bool IsDead(const char *path)
{
    if (!path)
        return false;
    std::string folder(path);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return (topFails && folder == top) || (deadFails && folder.substr(folder.rfind('/') + 1) == deadName);
}

template<typename Call>
Call Next(const char *symbol)
{
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, symbol));
}

} // namespace

// Every lookup of the entry fails, whether it follows links or not. Exported from the
// program, so the calls of the libraries it loads reach these first.
extern "C" __attribute__((visibility("default"))) int fstatat(int fd, const char *name, struct stat *st, int flags) noexcept
{
    static const auto next = Next<int (*)(int, const char *, struct stat *, int)>("fstatat");
    if (IsBad(name)) {
        errno = EIO;
        return -1;
    }
    return next(fd, name, st, flags);
}

extern "C" __attribute__((visibility("default"))) int fstatat64(int fd, const char *name, struct stat64 *st, int flags) noexcept
{
    static const auto next = Next<int (*)(int, const char *, struct stat64 *, int)>("fstatat64");
    if (IsBad(name)) {
        errno = EIO;
        return -1;
    }
    return next(fd, name, st, flags);
}

extern "C" __attribute__((visibility("default"))) DIR *opendir(const char *path)
{
    static const auto next = Next<DIR *(*)(const char *)>("opendir");
    if (IsDead(path)) {
        errno = EIO;
        return nullptr;
    }
    return next(path);
}

namespace {

static const UserSandbox sandbox;

void Write(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("x");
}

} // namespace

class TestUnreadableEntry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        badFails = true;
        deadFails = true;
        topFails = false;
    }
    void goodEntriesAreShownAndFollowed_data();
    void goodEntriesAreShownAndFollowed();
    void rowKeptOverARefreshGoesWithItsEntry();
    void folderGoneOverAPartialRefreshComesBack_data();
    void folderGoneOverAPartialRefreshComesBack();
    void otherFailuresAreStillTold();
    void failuresBelowFollowHowTheFolderFailsNow_data();
    void failuresBelowFollowHowTheFolderFailsNow();
    void linkLostWhileItsFolderFailedIsNotLostOnceListedAgain();
    void folderMadeAnewFailsAsNews();
    void lockedFolderHidesFailuresBelowInTheSameRound_data();
    void lockedFolderHidesFailuresBelowInTheSameRound();
    void failureToldUnseenIsOfTheFolderSeenLater();
};

void TestUnreadableEntry::goodEntriesAreShownAndFollowed_data()
{
    // One worker describes a small range; a large one is shared out in runs of 64.
    QTest::addColumn<int>("files");
    QTest::newRow("small folder") << 40;
    QTest::newRow("large folder") << 1200;
}

// The bad entry sorts early: every entry after it must be shown, the host hears once that
// some items cannot be shown, and the folder is still followed. Once the entry reads well
// again, it comes.
void TestUnreadableEntry::goodEntriesAreShownAndFollowed()
{
    QFETCH(int, files);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString root = temp.path();
    for (int i = 0; i < files; ++i)
        Write(root + QStringLiteral("/f%1").arg(i, 4, 10, QLatin1Char('0')));
    Write(root + QLatin1Char('/') + QLatin1String(badName));

    auto facade = std::make_shared<LocalFileFacade>(root);
    facade->SetBatchSizes(2048, 8192);   // one range holds the whole folder
    FileModel model(facade);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy failures(&model, SIGNAL(criticalError(Common::Error)));
    model.fetchMore(QModelIndex());
    QTRY_VERIFY_WITH_TIMEOUT(!model.canFetchMore(QModelIndex()) && !facade->IsBusy(), 20000);
    QCoreApplication::processEvents();
    QCOMPARE(model.rowCount(), files);
    QVERIFY(!Rows(model).contains(QLatin1String(badName)));

    QCOMPARE(failures.count(), 1);
    const Common::Error error = failures.first().first().value<Common::Error>();
    QVERIFY2(QString::fromStdU16String(error.Message()).startsWith(QLatin1String("Some items in")),
             qPrintable(QString::fromStdU16String(error.Message())));
    const std::vector<Common::Error> chain = error.Chain();
    QVERIFY(std::any_of(chain.begin(), chain.end(), [](const Common::Error &e) {
        return e.Module() == Common::SystemModule && e.Number() == EIO;
    }));

    // Followed although one entry still fails: an addition and a removal show, and the
    // failure is not told again.
    Write(root + QStringLiteral("/g-new"));
    QVERIFY(QFile::remove(root + QStringLiteral("/f0000")));
    QTRY_VERIFY_WITH_TIMEOUT(Rows(model).contains(QStringLiteral("g-new")) && !Rows(model).contains(QStringLiteral("f0000")), 20000);
    QCOMPARE(model.rowCount(), files);
    QCOMPARE(failures.count(), 1);

    badFails = false;
    Write(root + QStringLiteral("/g-newer"));
    QTRY_VERIFY_WITH_TIMEOUT(Rows(model).contains(QLatin1String(badName)), 20000);
    QTRY_COMPARE(model.rowCount(), files + 2);
    QCOMPARE(failures.count(), 1);
}

// A row shown, whose entry cannot be read when the folder is listed again, stays; once the
// entry is deleted, its row goes.
void TestUnreadableEntry::rowKeptOverARefreshGoesWithItsEntry()
{
    badFails = false;
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString root = temp.path();
    for (const char *name : {"a", badName})
        Write(root + QLatin1Char('/') + QLatin1String(name));
    auto facade = std::make_shared<LocalFileFacade>(root);
    FileModel model(facade);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.fetchMore(QModelIndex());
    QTRY_COMPARE(model.rowCount(), 2);
    QTRY_VERIFY(!facade->IsBusy());

    badFails = true;
    QSignalSpy failures(&model, SIGNAL(criticalError(Common::Error)));
    model.Refresh();
    QTRY_VERIFY(failures.count() == 1 && !facade->IsBusy());
    QCOMPARE(model.rowCount(), 2);
    QVERIFY(QFile::remove(root + QLatin1Char('/') + QLatin1String(badName)));
    QTRY_COMPARE(Rows(model), QStringList{QStringLiteral("a")});
}

// A refresh that meets an entry it cannot describe sends no complete list: the row of a
// folder deleted just before stays, with the rows below it. When the name comes back, as a
// file or as another folder, its row is the new item's, with nothing of the old folder's.
void TestUnreadableEntry::folderGoneOverAPartialRefreshComesBack_data()
{
    QTest::addColumn<bool>("asFile");
    QTest::newRow("back as a file") << true;
    QTest::newRow("back as a folder") << false;
}

void TestUnreadableEntry::folderGoneOverAPartialRefreshComesBack()
{
    QFETCH(bool, asFile);
    badFails = false;
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString root = temp.path(), sub = root + QStringLiteral("/sub");
    QVERIFY(QDir(root).mkpath(QStringLiteral("sub/deep")));
    Write(sub + QStringLiteral("/c"));
    Write(root + QLatin1Char('/') + QLatin1String(badName));
    auto facade = std::make_shared<LocalFileFacade>(root);
    FileModel model(facade);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.fetchMore(QModelIndex());
    auto shown = [&model](const QString &path) { return Expanded(model, model.index(path)); };
    QTRY_COMPARE(shown(sub), (QStringList{QStringLiteral("deep"), QStringLiteral("c")}));
    QTRY_VERIFY(!facade->IsBusy());

    badFails = true;
    QVERIFY(QDir(sub).removeRecursively());
    model.Refresh();   // before the watch reads the folder
    QTRY_VERIFY(!facade->IsBusy());
    if (asFile) {
        Write(sub);
    } else {
        QVERIFY(QDir(root).mkdir(QStringLiteral("sub")));
        Write(sub + QStringLiteral("/n"));
    }
    if (asFile) {
        QTRY_VERIFY(model.index(sub).isValid() && !model.GetFileInfo(model.index(sub))->IsDir());
        QTRY_VERIFY(!facade->IsBusy());
        QCOMPARE(Rows(model, model.index(sub)), QStringList());
    } else {
        QTRY_COMPARE(shown(sub), QStringList{QStringLiteral("n")});
        Write(sub + QStringLiteral("/o"));
        QTRY_COMPARE(shown(sub), (QStringList{QStringLiteral("n"), QStringLiteral("o")}));
    }
}

// Where only some entries of a folder fail, a folder below it that cannot be opened fails
// for a reason of its own, and is told; so is the folder itself failing as a whole later.
void TestUnreadableEntry::otherFailuresAreStillTold()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString root = temp.path();
    for (const char *name : {"a", badName})
        Write(root + QLatin1Char('/') + QLatin1String(name));
    QVERIFY(QDir(root).mkdir(QLatin1String(deadName)));
    const auto removable = qScopeGuard([] { deadFails = topFails = false; });   // before the folders are removed
    top = QFile::encodeName(root).toStdString();
    auto facade = std::make_shared<LocalFileFacade>(root);
    FileModel model(facade);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy failures(&model, SIGNAL(criticalError(Common::Error)));
    auto failed = [&failures](int at) {
        const Common::Error error = failures.at(at).first().value<Common::Error>();
        return QString::fromStdU16String(error.Message());
    };
    // The tester asks for every folder it sees: the one below too.
    model.fetchMore(QModelIndex());
    QTRY_VERIFY(failures.count() >= 2 && !facade->IsBusy());
    QCoreApplication::processEvents();
    QCOMPARE(failures.count(), 2);
    QVERIFY2(failed(0).startsWith(QLatin1String("Some items in")), qPrintable(failed(0)));
    QVERIFY2(failed(1).startsWith(QLatin1String("Cannot show the contents of")) && failed(1).contains(QLatin1String(deadName)),
             qPrintable(failed(1)));

    topFails = true;
    model.Refresh();   // asks for the folder below too, which fails for the same reason: told once
    QTRY_VERIFY(failures.count() >= 3 && !facade->IsBusy());
    QCoreApplication::processEvents();
    QCOMPARE(failures.count(), 3);
    QVERIFY2(failed(2).startsWith(QLatin1String("Cannot show the contents of")) && !failed(2).contains(QLatin1String(deadName)),
             qPrintable(failed(2)));
}

void TestUnreadableEntry::failuresBelowFollowHowTheFolderFailsNow_data()
{
    // How F fails at each listing (the first, then refreshes): some entries (E), none
    // reachable (U), or it cannot be opened (W).
    QTest::addColumn<QByteArray>("steps");
    QTest::addColumn<QStringList>("told");   // the folders whose failures are told, in order
    const QString folder = QStringLiteral("F/"), dead = QStringLiteral("F/dead/");
    // Once it cannot be searched, every folder below fails for that reason: not told.
    QTest::newRow("some entries, then unsearchable") << QByteArray("EU") << QStringList{folder, dead};
    QTest::newRow("unopenable, then some entries") << QByteArray("WE") << QStringList{folder, dead};
    QTest::newRow("unsearchable, then some entries") << QByteArray("UE") << QStringList{folder, dead};
    // Not told again without a reading that did not fail in between.
    QTest::newRow("unopenable, some entries, unopenable") << QByteArray("WEW") << QStringList{folder, dead};
    // All the user heard of was one bad entry: failing as a whole is news.
    QTest::newRow("some entries, unsearchable, unopenable") << QByteArray("EUW") << QStringList{folder, dead, folder};
}

// A folder told as failing hides the failures below it by how it fails at its latest
// reading: where only some entries fail, a folder below that cannot be opened is told.
// The folder F holds one bad entry, a file, a folder and a folder that cannot be opened.
void TestUnreadableEntry::failuresBelowFollowHowTheFolderFailsNow()
{
    QFETCH(QByteArray, steps);
    QFETCH(QStringList, told);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString root = temp.path(), folder = root + QStringLiteral("/F");
    QVERIFY(QDir(root).mkpath(QStringLiteral("F/s")) && QDir(root).mkpath(QStringLiteral("F/dead")));
    const auto removable = qScopeGuard([] { deadFails = topFails = false; });   // before the folders are removed
    for (const char *name : {"a", badName})
        Write(folder + QLatin1Char('/') + QLatin1String(name));
    top = QFile::encodeName(folder).toStdString();
    const Faults::Unprivileged unprivileged(QFile::encodeName(root));   // so that permissions count
    QVERIFY(unprivileged.Ok());
    auto fail = [&](char step) {
        topFails = step == 'W';
        return QFile::setPermissions(folder, step == 'U' ? QFile::ReadOwner : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    auto facade = std::make_shared<LocalFileFacade>(root);
    FileModel model(facade);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList failed;
    NoteFailedPaths(model, failed, root);
    // Asks for F and every folder in it, as a user opening each, and waits until the
    // source is idle.
    auto openAll = [&] {
        for (int pass = 0; pass < 2; ++pass) {
            QTRY_VERIFY(!facade->IsBusy());
            QCoreApplication::processEvents();
            const QModelIndex index = model.index(folder);
            if (index.isValid() && model.canFetchMore(index))
                model.fetchMore(index);
            QTRY_VERIFY(!facade->IsBusy());
            QCoreApplication::processEvents();
            for (int row = 0; index.isValid() && row < model.rowCount(index); ++row) {
                const QModelIndex below = model.index(row, 0, index);
                if (model.GetFileInfo(below)->IsDir() && model.canFetchMore(below))
                    model.fetchMore(below);
            }
        }
        QTRY_VERIFY(!facade->IsBusy());
        QCoreApplication::processEvents();
    };

    for (int step = 0; step < steps.size(); ++step) {
        QVERIFY(fail(steps[step]));
        if (step == 0)
            model.fetchMore(QModelIndex());
        else
            model.Refresh();
        openAll();
    }
    QVERIFY(fail('E'));   // so that the folder can be removed
    QCOMPARE(failed, told);
}

// A listed link whose folder elsewhere goes is read again from the folder above; that
// folder failing meanwhile and then listed anew by a refresh, the link's rows are those of
// the new listing, and a later change beside it leaves them be.
void TestUnreadableEntry::linkLostWhileItsFolderFailedIsNotLostOnceListedAgain()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString folder = temp.path() + QStringLiteral("/top"), real = temp.path() + QStringLiteral("/real");
    const QString link = folder + QStringLiteral("/link");
    QVERIFY(QDir(temp.path()).mkpath(QStringLiteral("top")) && QDir(temp.path()).mkpath(QStringLiteral("real")));
    Write(real + QStringLiteral("/a"));
    QVERIFY(QFile::link(real, link));
    top = QFile::encodeName(folder).toStdString();
    const auto removable = qScopeGuard([] { topFails = false; });   // before the folders are removed
    auto facade = std::make_shared<LocalFileFacade>(folder);
    FileModel model(facade);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy failures(&model, SIGNAL(criticalError(Common::Error)));
    auto shown = [&model](const QString &path) { return Expanded(model, model.index(path)); };
    model.fetchMore(QModelIndex());
    QTRY_COMPARE(shown(link), QStringList{QStringLiteral("a")});
    QTRY_VERIFY(!facade->IsBusy());

    topFails = true;   // the link's folder goes while the folder above cannot be read
    QVERIFY(QDir(real).removeRecursively());
    QTRY_COMPARE(failures.count(), 1);
    topFails = false;
    QVERIFY(QDir(temp.path()).mkpath(QStringLiteral("real")));
    Write(real + QStringLiteral("/b"));
    model.Refresh();
    QTRY_COMPARE(shown(link), QStringList{QStringLiteral("b")});
    QTRY_VERIFY(!facade->IsBusy());

    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    Write(folder + QStringLiteral("/other"));
    QTRY_COMPARE(Rows(model), (QStringList{QStringLiteral("link"), QStringLiteral("other")}));
    QTRY_VERIFY(!facade->IsBusy());
    QCoreApplication::processEvents();
    QCOMPARE(removed.count(), 0);
    QCOMPARE(Rows(model, model.index(link)), QStringList{QStringLiteral("b")});
}

// A folder told as failing, deleted and made anew, is another folder: when it fails too,
// the host hears of it. (Its row went and came back: nothing the user saw tells them.)
void TestUnreadableEntry::folderMadeAnewFailsAsNews()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString root = temp.path(), dead = root + QLatin1Char('/') + QLatin1String(deadName);
    Write(root + QStringLiteral("/a"));
    QVERIFY(QDir(root).mkdir(QLatin1String(deadName)));
    const auto removable = qScopeGuard([] { deadFails = false; });   // before the folders are removed
    auto facade = std::make_shared<LocalFileFacade>(root);
    FileModel model(facade);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy failures(&model, SIGNAL(criticalError(Common::Error)));
    model.fetchMore(QModelIndex());   // the tester asks for the folder below
    QTRY_VERIFY(failures.count() >= 1 && !facade->IsBusy());

    QVERIFY(QDir(dead).removeRecursively());
    QTRY_COMPARE(Rows(model), QStringList{QStringLiteral("a")});
    QVERIFY(QDir(root).mkdir(QLatin1String(deadName)));
    QTRY_COMPARE(Rows(model), (QStringList{QLatin1String(deadName), QStringLiteral("a")}));   // folders first
    model.fetchMore(model.index(dead));
    QTRY_VERIFY(failures.count() >= 2 && !facade->IsBusy());

    // The same folder asked for again is no news.
    model.Refresh();
    QTRY_VERIFY(!facade->IsBusy());
    QCoreApplication::processEvents();
    QCOMPARE(failures.count(), 2);
}

// A folder locked while folders below it change, all met in one reading of changes: its
// failure is told, and not once more for each folder below, which fails for that reason.
// Unlocked, the folders below are the ones listed: they keep their rows (a view keeps them
// open), and show what changed in them meanwhile; also where the folder then reads but for
// one bad entry.
void TestUnreadableEntry::lockedFolderHidesFailuresBelowInTheSameRound_data()
{
    QTest::addColumn<bool>("badEntryOnceUnlocked");
    QTest::newRow("unlocked") << false;
    QTest::newRow("unlocked, with a bad entry") << true;
}

void TestUnreadableEntry::lockedFolderHidesFailuresBelowInTheSameRound()
{
    QFETCH(bool, badEntryOnceUnlocked);
    deadFails = false;
    badFails = false;
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString root = temp.path(), folder = root + QStringLiteral("/P");
    const int below = 12;   // read before their folder in most orders of a set
    for (int i = 0; i < below; ++i)
        QVERIFY(QDir(folder).mkpath(QStringLiteral("c%1").arg(i)));
    Write(folder + QLatin1Char('/') + QLatin1String(badName));
    const Faults::Unprivileged unprivileged(QFile::encodeName(root));   // so that permissions count
    QVERIFY(unprivileged.Ok());
    const auto unlock = qScopeGuard([&folder] { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
    auto facade = std::make_shared<LocalFileFacade>(root);
    FileModel model(facade);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList failed;
    NoteFailedPaths(model, failed, root);
    model.fetchMore(QModelIndex());   // the tester asks for every folder it sees
    QTRY_COMPARE(model.rowCount(model.index(folder)), below + 1);   // and the file that may go bad
    QTRY_VERIFY(!facade->IsBusy());
    for (int i = 0; i < below; ++i)
        QTRY_VERIFY(!model.canFetchMore(model.index(folder + QStringLiteral("/c%1").arg(i))));
    QTRY_VERIFY(!facade->IsBusy());

    const QPersistentModelIndex first = model.index(folder + QStringLiteral("/c0"));
    QVERIFY(first.isValid());
    for (int i = 0; i < below; ++i)
        Write(folder + QStringLiteral("/c%1/new").arg(i));
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions()));
    QTRY_VERIFY(!failed.isEmpty());
    QTest::qWait(300);   // any further report comes with the same reading
    QTRY_VERIFY(!facade->IsBusy());
    QCoreApplication::processEvents();
    QCOMPARE(failed, QStringList{QStringLiteral("P/")});

    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    badFails = badEntryOnceUnlocked;
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    for (int i = 0; i < below; ++i)
        QTRY_COMPARE(Rows(model, model.index(folder + QStringLiteral("/c%1").arg(i))), QStringList{QStringLiteral("new")});
    QTRY_VERIFY(!facade->IsBusy());
    QCoreApplication::processEvents();
    QVERIFY(first.isValid());
    QCOMPARE(removed.count(), 0);
    QCOMPARE(failed, QStringList{QStringLiteral("P/")});
}

// A folder told failing while its path could not be looked at (the folder above locked
// too): once the folder above can be searched again, the same folder failing is no news.
void TestUnreadableEntry::failureToldUnseenIsOfTheFolderSeenLater()
{
    deadFails = false;
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString above = temp.path() + QStringLiteral("/p"), folder = above + QStringLiteral("/c");
    QVERIFY(QDir(folder).mkpath(QStringLiteral(".")));
    Write(folder + QStringLiteral("/a"));
    const Faults::Unprivileged unprivileged(QFile::encodeName(temp.path()));   // so that permissions count
    QVERIFY(unprivileged.Ok());
    const auto unlock = qScopeGuard([&] {
        for (const QString &path : {above, folder})
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    auto facade = std::make_shared<LocalFileFacade>(folder);
    FileModel model(facade);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy failures(&model, SIGNAL(criticalError(Common::Error)));
    model.fetchMore(QModelIndex());
    QTRY_COMPARE(Rows(model), QStringList{QStringLiteral("a")});
    QTRY_VERIFY(!facade->IsBusy());

    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions()));
    QVERIFY(QFile::setPermissions(above, QFileDevice::Permissions()));
    QTRY_COMPARE(failures.count(), 1);
    QVERIFY(QFile::setPermissions(above, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    model.Refresh();
    QTRY_VERIFY(!facade->IsBusy());
    QTest::qWait(200);   // and whatever the watch reads of it
    QTRY_VERIFY(!facade->IsBusy());
    QCoreApplication::processEvents();
    QCOMPARE(failures.count(), 1);
    QCOMPARE(Rows(model), QStringList{QStringLiteral("a")});
}

QTEST_GUILESS_MAIN(TestUnreadableEntry)
#include "tst_unreadableentry.moc"
