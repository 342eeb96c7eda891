// The demo's data source and a model over a temporary tree while the disk misbehaves:
// folders that go or become unreadable between two listings or in the middle of one,
// folders and files that swap kinds, names that are not UTF-8, links that loop. Whatever
// happens, the model ends showing what is on disk, each failure is reported once, and the
// user's choice (the include and exclude lists) is what it was.
#include "support/faultfixture.h"
#include "support/modelrows.h"
#include "support/usersandbox.h"

#include <QtTest>

using Faults::Fixture;

namespace {

static const UserSandbox sandbox;

enum class Fault {
    None,
    Lock,             // no permission to read or enter the folder
    LockEntries,      // its names can be read, nothing in it reached
    Unlock,           // permissions back
    Remove,           // the item with everything below it
    ReplaceByFile,    // the folder goes, a file of its name comes
    ReplaceByFolder,  // the file goes, a folder of its name (with an entry) comes
    ReplaceByLink,    // the folder goes, a link of its name to the folder it was in comes
    Grow,             // entries come, spread among the others by name
};

} // namespace

Q_DECLARE_METATYPE(Fault)

namespace {

// The tree every case starts from: `target`, the folder most faults hit, among files and
// folders, and `zz`, a folder its parent lists last.
void BuildTree(Fixture &f)
{
    for (const char *folder : {"docs", "docs/sub", "target", "target/inner", "zz"})
        QVERIFY(Faults::MakeFolder(f.Bytes(folder)));
    for (const char *file : {"a.txt", "docs/d1.txt", "docs/d2.txt", "docs/sub/deep.txt", "target/inner/i1.txt", "zz/z1.txt"})
        QVERIFY(Faults::Touch(f.Bytes(file)));
    for (int i = 0; i < 12; ++i)
        QVERIFY(Faults::Touch(f.Bytes("target/t" + QByteArray::number(i).rightJustified(2, '0'))));
}

// Applies `fault` to `relative`; may run on the lister's thread.
bool Apply(Fixture &f, Fault fault, const QByteArray &relative)
{
    const QByteArray path = f.Bytes(relative);
    switch (fault) {
    case Fault::None:
        return true;
    case Fault::Lock:
        return f.Lock(relative);
    case Fault::LockEntries:
        return f.Lock(relative, true);
    case Fault::Unlock:
        return f.Unlock(relative);
    case Fault::Remove:
        return Faults::RemoveTree(path);
    case Fault::ReplaceByFile:
        return Faults::RemoveTree(path) && Faults::Touch(path);
    case Fault::ReplaceByFolder:
        return ::unlink(path.constData()) == 0 && Faults::MakeFolder(path) && Faults::Touch(path + "/new.txt");
    case Fault::ReplaceByLink:
        return Faults::RemoveTree(path) && ::symlink(".", path.constData()) == 0;   // not "..": that leads out of the fixture
    case Fault::Grow:
        for (const char *name : {"a0", "t00a", "t05b", "t11z", "zz-last", "M middle"}) {
            if (!Faults::Touch(path + '/' + name))
                return false;
        }
        return true;
    }
    return false;
}

// Each of `relatives` reported once, as Fixture::Reported writes it.
QString OncePerFolder(const Fixture &f, const QByteArrayList &relatives)
{
    QStringList folders;
    for (const QByteArray &relative : relatives)
        folders << f.Folder(relative);
    folders.sort();
    QString lines;
    for (const QString &folder : folders)
        lines += folder + QLatin1String(": 1\n");
    return lines;
}

#define SETTLE(f) QVERIFY2((f).Settle(), qPrintable((f).Problem()))
// A helper that checks with QtTest's macros: the test ends where the helper failed.
#define CHECKED(call)                                                                              \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

// Each case runs in the picker (a selector model shown through a proxy in a view) and over
// a plain model.
template <typename... Values>
void AddRows(const char *name, Values... values)
{
    ((QTest::newRow(name) << Faults::Kind::Picker) << ... << values);
    const QByteArray plain = name + QByteArrayLiteral(", plain model");
    ((QTest::newRow(plain.constData()) << Faults::Kind::Plain) << ... << values);
}

// The user's choice: what the selector model reads back (nothing for a plain model).
struct Choice
{
    std::vector<QString> includes, excludes;
    bool operator==(const Choice &other) const { return includes == other.includes && excludes == other.excludes; }
};

Choice Chosen(Fixture &f)
{
    return f.selector ? Choice{f.selector->GetIncludedPaths(), f.selector->GetExcludedPaths()} : Choice{};
}

// Checks each of `includes` and unchecks each of `excludes`, as a user does in the picker
// (through its proxy, where there is one).
void Choose(Fixture &f, const QByteArrayList &includes, const QByteArrayList &excludes)
{
    if (!f.selector)
        return;
    for (const QByteArray &path : includes + excludes) {
        QModelIndex index = f.selector->GetIndexByPath(f.Path(path), 0);
        QAbstractItemModel *shown = f.selector;
        if (f.proxy) {
            index = f.proxy->mapFromSource(index);
            shown = f.proxy.get();
        }
        QVERIFY2(index.isValid(), path.constData());
        QVERIFY(shown->setData(index, includes.contains(path) ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
    }
    Choice expected;
    for (const QByteArray &path : includes)
        expected.includes.push_back(f.Path(path));
    for (const QByteArray &path : excludes)
        expected.excludes.push_back(f.Path(path));
    QVERIFY(Chosen(f) == expected);
}

// Asks once for every folder row that can be asked for, readable or not, as a user opening
// each; then waits for the answers.
void OpenEverything(Fixture &f, const QModelIndex &parent = QModelIndex())
{
    VelmoraQT::FileModel &m = *f.model;
    for (int row = 0; row < m.rowCount(parent); ++row) {
        const QModelIndex index = m.index(row, 0, parent);
        const VelmoraQT::FileInfoPtr record = m.GetFileInfo(index);
        if (record && record->IsDir() && m.canFetchMore(index))
            m.fetchMore(index);
        OpenEverything(f, index);
    }
    if (parent.isValid())
        return;
    QTRY_VERIFY(!f.facade->IsBusy());
    QCoreApplication::processEvents();
}

// Every box of the selector model answers one of the three states.
void CheckBoxesAnswer(Fixture &f, const QModelIndex &parent = QModelIndex())
{
    for (int row = 0; f.selector && row < f.selector->rowCount(parent); ++row) {
        const QModelIndex index = f.selector->index(row, 0, parent);
        const int state = f.selector->data(index, Qt::CheckStateRole).toInt();
        QVERIFY2(state >= Qt::Unchecked && state <= Qt::Checked, qPrintable(f.selector->GetPathByIndex(index)));
        CheckBoxesAnswer(f, index);
    }
}

// What every case ends with: the model as the disk is, each failure reported once (by the
// source, and passed on by the model), the user's choice as it was.
void CheckEnd(Fixture &f, const QString &failures, const Choice &choice)
{
    SETTLE(f);
    QCOMPARE(f.Reported(), failures);
    QCOMPARE(f.ReportedByModel(), int(failures.count(QLatin1Char('\n'))));
    const Choice now = Chosen(f);
    QCOMPARE(now.includes, choice.includes);
    QCOMPARE(now.excludes, choice.excludes);
    CheckBoxesAnswer(f);
}

} // namespace

class TestFaultInjection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void faultBetweenListings_data();
    void faultBetweenListings();
    void faultWhileListed_data();
    void faultWhileListed();
    void undecodableNames_data();
    void undecodableNames();
    void symbolicLinkLoops_data();
    void symbolicLinkLoops();
};

void TestFaultInjection::faultBetweenListings_data()
{
    QTest::addColumn<Faults::Kind>("kind");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<Fault>("before");   // applied before the first listing
    QTest::addColumn<Fault>("fault");    // after it
    QTest::addColumn<Fault>("repair");   // after the listing that follows the fault
    QTest::addColumn<QByteArrayList>("failing");
    QTest::addColumn<QByteArrayList>("includes");
    QTest::addColumn<QByteArrayList>("excludes");

    const QByteArray target("target");
    AddRows("folder locked", target, Fault::None, Fault::Lock, Fault::Unlock, QByteArrayList{target},
            QByteArrayList{target, "docs"}, QByteArrayList{"target/t03", "target/inner"});
    AddRows("folder's entries locked", target, Fault::None, Fault::LockEntries, Fault::Unlock, QByteArrayList{target},
            QByteArrayList{target}, QByteArrayList{"target/t07"});
    AddRows("folder unlocked", target, Fault::Lock, Fault::Unlock, Fault::None, QByteArrayList{target},
            QByteArrayList{"docs"}, QByteArrayList{"docs/sub"});
    AddRows("folder removed", target, Fault::None, Fault::Remove, Fault::None, QByteArrayList{},
            QByteArrayList{target, "zz"}, QByteArrayList{"target/inner"});
    AddRows("folder replaced by a file", QByteArray("zz"), Fault::None, Fault::ReplaceByFile, Fault::None,
            QByteArrayList{}, QByteArrayList{"zz", "docs/sub"}, QByteArrayList{"zz/z1.txt"});
    AddRows("folder replaced by a link to the folder above", QByteArray("zz"), Fault::None, Fault::ReplaceByLink,
            Fault::None, QByteArrayList{}, QByteArrayList{"zz"}, QByteArrayList{"zz/z1.txt"});
    AddRows("file replaced by a folder", QByteArray("a.txt"), Fault::None, Fault::ReplaceByFolder, Fault::None,
            QByteArrayList{}, QByteArrayList{"a.txt"}, QByteArrayList{});
}

// The disk changes while nothing is being listed: the watch sees it, then a refresh lists
// everything again.
void TestFaultInjection::faultBetweenListings()
{
    QFETCH(Faults::Kind, kind);
    QFETCH(QByteArray, target);
    QFETCH(Fault, before);
    QFETCH(Fault, fault);
    QFETCH(Fault, repair);
    QFETCH(QByteArrayList, failing);
    QFETCH(QByteArrayList, includes);
    QFETCH(QByteArrayList, excludes);
    Fixture f(kind);
    QVERIFY(f.Ok());
    CHECKED(BuildTree(f));
    QVERIFY(Apply(f, before, target));
    f.Start();
    SETTLE(f);
    CHECKED(OpenEverything(f));
    CHECKED(Choose(f, includes, excludes));
    const Choice choice = Chosen(f);

    QVERIFY(Apply(f, fault, target));
    const QString failures = OncePerFolder(f, failing);
    QTRY_COMPARE_WITH_TIMEOUT(f.Reported(), failures, 20000);   // a folder that went unreadable: by the watch
    SETTLE(f);
    f.model->Refresh();
    SETTLE(f);
    CHECKED(OpenEverything(f));
    QVERIFY(Apply(f, repair, target));
    SETTLE(f);
    f.model->Refresh();
    SETTLE(f);
    CHECKED(OpenEverything(f));
    CheckEnd(f, failures, choice);
}

void TestFaultInjection::faultWhileListed_data()
{
    QTest::addColumn<Faults::Kind>("kind");
    QTest::addColumn<QByteArray>("listed");   // the folder whose listing the fault interrupts
    QTest::addColumn<bool>("first");          // its first listing, else the refresh's
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Fault>("repair");
    QTest::addColumn<QByteArrayList>("failing");
    QTest::addColumn<QByteArrayList>("includes");
    QTest::addColumn<QByteArrayList>("excludes");

    const QByteArray target("target");
    // A folder gone (and target/inner with it, which the refresh asks for too) is no failure:
    // the folder above tells the model it went.
    AddRows("folder removed", target, false, target, Fault::Remove, Fault::None, QByteArrayList{},
            QByteArrayList{target}, QByteArrayList{"target/inner"});
    AddRows("folder removed, first listing", target, true, target, Fault::Remove, Fault::None, QByteArrayList{},
            QByteArrayList{"docs"}, QByteArrayList{});
    AddRows("folder locked", target, false, target, Fault::Lock, Fault::Unlock, QByteArrayList{target},
            QByteArrayList{target, "a.txt"}, QByteArrayList{"target/t05"});
    // The refresh asks for zz/ too, which is no folder by then: no failure either.
    AddRows("folder replaced by a file", QByteArray(), false, QByteArray("zz"), Fault::ReplaceByFile, Fault::None,
            QByteArrayList{}, QByteArrayList{"zz"}, QByteArrayList{"zz/z1.txt"});
    AddRows("folder grows", target, false, target, Fault::Grow, Fault::None, QByteArrayList{}, QByteArrayList{target},
            QByteArrayList{"target/t00"});
    AddRows("folder grows, first listing", target, true, target, Fault::Grow, Fault::None, QByteArrayList{},
            QByteArrayList{target}, QByteArrayList{"target/t00"});
}

// The disk changes between two batches of a listing.
void TestFaultInjection::faultWhileListed()
{
    QFETCH(Faults::Kind, kind);
    QFETCH(QByteArray, listed);
    QFETCH(bool, first);
    QFETCH(QByteArray, target);
    QFETCH(Fault, fault);
    QFETCH(Fault, repair);
    QFETCH(QByteArrayList, failing);
    QFETCH(QByteArrayList, includes);
    QFETCH(QByteArrayList, excludes);
    Fixture f(kind);
    QVERIFY(f.Ok());
    CHECKED(BuildTree(f));
    std::atomic<bool> applied{false};
    auto arm = [&] { f.ArmBetweenBatches(listed, [&, fault, target] { applied = Apply(f, fault, target); }); };
    if (first)
        arm();
    f.Start();
    SETTLE(f);
    CHECKED(OpenEverything(f));
    CHECKED(Choose(f, includes, excludes));
    const Choice choice = Chosen(f);
    auto targetRows = [&] { return Rows(*f.model, f.model->index(f.Path(target))); };
    const QStringList rowsBefore = targetRows();

    if (!first) {
        arm();
        f.model->Refresh();
    }
    QTRY_VERIFY(f.HookFired());
    QVERIFY(applied);
    SETTLE(f);
    const QString failures = OncePerFolder(f, failing);
    QTRY_COMPARE_WITH_TIMEOUT(f.Reported(), failures, 20000);
    if (fault == Fault::Lock)
        QCOMPARE(targetRows(), rowsBefore);   // nothing shown is taken back while it cannot be read
    QVERIFY(Apply(f, repair, target));
    SETTLE(f);
    f.model->Refresh();
    SETTLE(f);
    CHECKED(OpenEverything(f));
    CheckEnd(f, failures, choice);
}

void TestFaultInjection::undecodableNames_data()
{
    QTest::addColumn<Faults::Kind>("kind");
    AddRows("names as bytes");
}

// Names are bytes: each row shows its name (an undecodable byte as the replacement mark),
// and a chosen item's path, read back, names the same file on disk.
void TestFaultInjection::undecodableNames()
{
    QFETCH(Faults::Kind, kind);
    Fixture f(kind);
    QVERIFY(f.Ok());
    // A Latin-1 name, a byte that starts no sequence, a sequence cut short, an overlong form,
    // an encoded surrogate, two names that differ only where they cannot be shown, and a
    // folder of such a name with such a name inside.
    for (const char *file : {"caf\xe9", "bad\xff name.txt", "cut\xc3", "over\xc0\xaf", "sur\xed\xa0\x80", "x\xff", "x\xfe",
                             "ok\xc3\xa9.txt"})
        QVERIFY(Faults::Touch(f.Bytes(file)));
    QVERIFY(Faults::MakeFolder(f.Bytes("dir\xfe")));
    QVERIFY(Faults::Touch(f.Bytes("dir\xfe/in\x80side")));
    QVERIFY(Faults::Touch(f.Bytes("dir\xfe/plain.txt")));
    f.Start();
    SETTLE(f);   // names compared as bytes
    QCOMPARE(f.model->index(f.Path("x\xff")).data().toString(), QStringLiteral("x\uFFFD"));
    QCOMPARE(f.model->index(f.Path("x\xfe")).data().toString(), QStringLiteral("x\uFFFD"));
    if (!f.selector) {
        f.model->Refresh();
        CheckEnd(f, {}, {});
        return;
    }

    const QByteArrayList chosen{"dir\xfe", "x\xff", "caf\xe9"}, leftOut{"dir\xfe/in\x80side"};
    CHECKED(Choose(f, chosen, leftOut));
    const Choice choice = Chosen(f);
    QCOMPARE(int(choice.includes.size()), chosen.size());
    for (int i = 0; i < chosen.size(); ++i)
        QCOMPARE(Faults::Local(choice.includes[std::size_t(i)]), f.Bytes(chosen[i]));
    QCOMPARE(Faults::Local(choice.excludes.front()), f.Bytes(leftOut.front()));
    struct stat st;
    for (const QString &path : choice.includes)
        QCOMPARE(::lstat(Faults::Local(path).constData(), &st), 0);

    auto box = [&](const QByteArray &path) {
        return f.selector->data(f.selector->GetIndexByPath(f.Path(path), 0), Qt::CheckStateRole).toInt();
    };
    auto checkBoxes = [&] {
        QCOMPARE(box("x\xff"), int(Qt::Checked));
        QCOMPARE(box("x\xfe"), int(Qt::Unchecked));   // shown with the same name
        QCOMPARE(box("dir\xfe"), int(Qt::PartiallyChecked));
        QCOMPARE(box("dir\xfe/plain.txt"), int(Qt::Checked));
        QCOMPARE(box("dir\xfe/in\x80side"), int(Qt::Unchecked));
    };
    checkBoxes();
    // Saved and restored, as a host does.
    f.selector->ClearSelection();
    f.selector->SetSelectedItems(choice.includes, choice.excludes);
    QVERIFY(Chosen(f) == choice);
    checkBoxes();

    f.model->Refresh();
    CheckEnd(f, {}, choice);
    checkBoxes();
}

void TestFaultInjection::symbolicLinkLoops_data()
{
    QTest::addColumn<Faults::Kind>("kind");
    AddRows("links");
}

// Links that point at each other, at the folder above, at the root: none is a folder to
// open, so walking every folder ends; opened anyway, a link lists what it points at, one
// level per request, and a loop fails once.
void TestFaultInjection::symbolicLinkLoops()
{
    QFETCH(Faults::Kind, kind);
    Fixture f(kind);
    QVERIFY(f.Ok());
    CHECKED(BuildTree(f));
    QVERIFY(Faults::MakeFolder(f.Bytes("loop")));
    QVERIFY(Faults::Touch(f.Bytes("loop/file.txt")));
    const QList<QPair<QByteArray, QByteArray>> links{
        {"a", "b"}, {"b", "a"}, {"up", ".."}, {"top", f.Bytes()}, {"self", "."}};
    for (const auto &link : links)
        QCOMPARE(::symlink(link.second.constData(), f.Bytes("loop/" + link.first).constData()), 0);
    f.Start();
    SETTLE(f);
    CHECKED(OpenEverything(f));
    CHECKED(Choose(f, {"loop"}, {"loop/self"}));
    const Choice choice = Chosen(f);
    for (const auto &link : links) {
        const QModelIndex index = f.model->index(f.Path("loop/" + link.first));
        QVERIFY(index.isValid());
        QVERIFY(!f.model->hasChildren(index));
    }

    // Through the link to the folder above, three times over: each request lists one level.
    QByteArray through = "loop/up";
    for (int depth = 0; depth < 3; ++depth, through += "/loop/up") {
        const QModelIndex index = f.model->index(f.Path(through));
        QVERIFY2(index.isValid(), through.constData());
        f.model->fetchMore(index);
        SETTLE(f);
        QCOMPARE(f.model->rowCount(f.model->index(f.Path(through))), f.model->rowCount());
    }
    for (const char *link : {"loop/a", "loop/b", "loop/top", "loop/self"})
        f.model->fetchMore(f.model->index(f.Path(link)));
    SETTLE(f);
    const QString failures = OncePerFolder(f, {"loop/a", "loop/b"});
    QTRY_COMPARE_WITH_TIMEOUT(f.Reported(), failures, 20000);
    f.model->Refresh();
    CheckEnd(f, failures, choice);
}

QTEST_MAIN(TestFaultInjection)
#include "tst_faultinjection.moc"
