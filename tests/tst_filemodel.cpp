#include "filemodel/filemodel.h"
#include "support/scriptedfacade.h"
#include "support/sortingfilemodel.h"
#include "support/usersandbox.h"

#include <QAbstractItemModelTester>
#include <QSortFilterProxyModel>
#include "support/modelrows.h"

#include <QtTest>

#include <mutex>

using namespace VelmoraQT;

namespace {

static const UserSandbox sandbox;


// Runs the queued deliveries (and a pending delayed sort).
void Deliver()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The model's delayed sort re-sorts only where a test turns it on: a layout change makes
// the tester walk (and fetch) the whole tree.
struct Fixture
{
    Fixture() { model.fullSort = false; }
    std::shared_ptr<ScriptedFacade> facade = std::make_shared<ScriptedFacade>();
    SortingFileModel model{facade};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
};

} // namespace

class TestFileModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void surface();
    void dataByRoleAndColumn();
    void rowsInSorterOrderAndRuns();
    void fetchMoreAsksOnceWithAncestors();
    void completeListDropsMissingRows();
    void staleRootOrVanishedParentChangesNothing();
    void staleIndexNamesNoRow();
    void updatesChangeAndRemove();
    void hiddenParentTakesChildrenSilently();
    void descendingOrderMirrorsRows();
    void filterChangesGiveOneSort();
    void clearAndRefresh();
    void setPopulatedCreatesThePath();
    void mkdirAndRename();
    void deliveryFromAnotherThread();
    void signalsAndSlots();
    void deliveriesMatchExactNames_data();
    void deliveriesMatchExactNames();
    void cancelledOrUnpopulatedFolderFetchesAgain_data();
    void cancelledOrUnpopulatedFolderFetchesAgain();
    void droppedModelLeavesItsFacadeUsable();
    void setPopulatedOutsideTheTreeOrLateChangesNothing();
    void recordsOfGoneNodesNameNothing();
    void movedRowKeepsItsPersistentIndex();
    void bulkChangesGoInRunsOrOneLayoutChange_data();
    void bulkChangesGoInRunsOrOneLayoutChange();
};



void TestFileModel::surface()
{
    Fixture f;
    QCOMPARE(f.model.columnCount(), int(FileModel::ColumnCount));
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("d:/r/a")});
    Deliver();
    const QModelIndex a = f.model.index(0, FileModel::TypeColumn);
    QCOMPARE(f.model.columnCount(a), 0);
    QCOMPARE(f.model.rowCount(a), 0);
    QVERIFY(!f.model.hasChildren(a));
    QCOMPARE(f.model.headerData(FileModel::NameColumn, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(f.model.headerData(FileModel::DetailsColumn, Qt::Horizontal).toString(), QStringLiteral("Details"));
    QVERIFY(!f.model.headerData(7, Qt::Horizontal).isValid());
    QCOMPARE(f.model.headerData(0, Qt::Vertical, Qt::TextAlignmentRole).toInt(), 0x81);
    QVERIFY(!f.model.setData(f.model.index(0, 0), QStringLiteral("x")));
    QVERIFY(!f.model.Remove(f.model.index(0, 0)));
    QVERIFY(!f.model.Rmdir(f.model.index(0, 0)));
    QCOMPARE(QByteArray(f.model.metaObject()->superClass()->className()), QByteArray("VelmoraQT::FileModel"));
    QVERIFY(!f.model.parent(f.model.index(0, 0)).isValid());   // the root has no index
    QVERIFY(f.model.hasChildren());
}

void TestFileModel::dataByRoleAndColumn()
{
    Fixture f;
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("f:/r/doc.txt,2048"), QStringLiteral("d:/r/dir,4096")});
    Deliver();
    const QModelIndex dir = f.model.index(0, 0), doc = f.model.index(1, 0);
    QCOMPARE(dir.data().toString(), QStringLiteral("dir"));
    QCOMPARE(doc.sibling(1, FileModel::SizeColumn).data().toString(), QStringLiteral("2 KB"));
    QCOMPARE(dir.sibling(0, FileModel::SizeColumn).data().toString(), QString());   // directories have no size
    QCOMPARE(doc.sibling(1, FileModel::DateColumn).data().toString(), QString());   // no time: empty
    QCOMPARE(doc.sibling(1, FileModel::DetailsColumn).data().toString(), QStringLiteral("/r"));
    QCOMPARE(doc.sibling(1, FileModel::DetailsColumn).data(FileModel::NameRole).toString(), QStringLiteral("doc.txt"));
    QVERIFY(!doc.data(Qt::DecorationRole).value<QIcon>().isNull());   // the provider's file icon
    QVERIFY(!doc.sibling(1, FileModel::SizeColumn).data(Qt::DecorationRole).isValid());
    QVERIFY(!doc.data(Qt::ToolTipRole).isValid());
    QCOMPARE(f.model.GetFileInfo(doc)->GetFullPath(), QStringLiteral("/r/doc.txt"));
    QVERIFY(!f.model.GetFileInfo(QModelIndex()));
    QCOMPARE(f.model.index(QStringLiteral("/r/doc.txt"), FileModel::TypeColumn), doc.sibling(1, FileModel::TypeColumn));
    QVERIFY(!f.model.index(QStringLiteral("/r/none")).isValid());

    auto record = std::static_pointer_cast<TestRecord>(f.facade->Record(QStringLiteral("/r/doc.txt")));
    record->modified = QDateTime(QDate(2024, 5, 6), QTime(7, 8));
    f.facade->Update(QStringLiteral("/r"), {QStringLiteral("f:/r/doc.txt,1")}, true);
    Deliver();
    QCOMPARE(doc.sibling(1, FileModel::SizeColumn).data().toString(), QStringLiteral("1 KB"));   // never 0 KB for a non-empty file
}

void TestFileModel::rowsInSorterOrderAndRuns()
{
    Fixture f;
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("f:/r/b"), QStringLiteral("f:/r/d"), QStringLiteral("d:/r/z")});
    Deliver();
    QCOMPARE(Rows(f.model), (QStringList{QStringLiteral("z"), QStringLiteral("b"), QStringLiteral("d")}));
    QCOMPARE(inserted.count(), 1);   // one run into the empty list
    inserted.clear();
    // a and c fall into two places, e and f both at the end: three runs, and e,f share one.
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("f:/r/a"), QStringLiteral("f:/r/c"), QStringLiteral("f:/r/e"),
                                         QStringLiteral("f:/r/f")});
    Deliver();
    QCOMPARE(Rows(f.model), (QStringList{QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                         QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")}));
    QCOMPARE(inserted.count(), 3);
    QVERIFY(std::any_of(inserted.begin(), inserted.end(),
                        [](const QList<QVariant> &run) { return run.at(2).toInt() - run.at(1).toInt() == 1; }));
}

void TestFileModel::fetchMoreAsksOnceWithAncestors()
{
    // A fresh model asks for the root's rows on the first fetchMore (the tester's here).
    Fixture f;
    QCOMPARE(f.facade->requests.size(), 1);
    QCOMPARE(f.facade->requests[0].parent, QStringLiteral("/r"));
    QVERIFY(f.facade->requests[0].ancestors.isEmpty());
    QVERIFY(f.model.canFetchMore(QModelIndex()));   // until the rows arrive
    f.model.fetchMore(QModelIndex());
    QCOMPARE(f.facade->requests.size(), 1);         // but asked only once
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("d:/r/a")});
    Deliver();
    f.facade->Add(QStringLiteral("/r/a"), {QStringLiteral("d:/r/a/b")});
    Deliver();
    // The tester fetches every row it sees: b was asked for once, with its ancestors.
    const QModelIndex b = f.model.index(0, 0, f.model.index(0, 0));
    f.model.fetchMore(b);
    QVERIFY(f.model.canFetchMore(b));
    const auto request = std::find_if(f.facade->requests.begin(), f.facade->requests.end(),
                                      [](const auto &r) { return r.parent == QLatin1String("/r/a/b"); });
    QVERIFY(request != f.facade->requests.end());
    QCOMPARE(std::count_if(f.facade->requests.begin(), f.facade->requests.end(),
                           [](const auto &r) { return r.parent == QLatin1String("/r/a/b"); }),
             1);
    QCOMPARE(request->ancestors, (QStringList{QStringLiteral("/r/a"), QStringLiteral("/r")}));
    QCOMPARE(request->parameters, 5);
}

void TestFileModel::completeListDropsMissingRows()
{
    Fixture f;
    const QStringList five = {QStringLiteral("f:/r/a"), QStringLiteral("f:/r/b"), QStringLiteral("f:/r/c"),
                              QStringLiteral("f:/r/d"), QStringLiteral("f:/r/e")};
    f.facade->Add(QStringLiteral("/r"), five);
    Deliver();
    QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy finished(&f.model, &FileModel::DirectoryChangeFinished);
    f.facade->Complete(QStringLiteral("/r"), {QStringLiteral("/r/a"), QStringLiteral("/r/c"), QStringLiteral("/r/e"),
                                              QStringLiteral("/r/new")});
    Deliver();
    QCOMPARE(Rows(f.model), (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("e")}));
    QCOMPARE(removed.count(), 2);   // each on its own
    QCOMPARE(finished.count(), 1);
    QVERIFY(!f.model.canFetchMore(QModelIndex()));
    QVERIFY(!f.facade->Record(QStringLiteral("/r/b"))->IsValid());   // dropped records are invalidated
}

void TestFileModel::staleRootOrVanishedParentChangesNothing()
{
    Fixture f;
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("d:/r/a"), QStringLiteral("f:/r/x")});
    Deliver();
    QSignalSpy changes(&f.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&f.model, &QAbstractItemModel::rowsRemoved);

    // Computed for a root that has expired.
    {
        auto oldRoot = ScriptedFacade::MakeRecord(QStringLiteral("d:/old"));
        Q_EMIT f.facade->additions(FileInfoWeakPtr(oldRoot), f.facade->root, f.facade->Take({QStringLiteral("f:/r/y")}));
        oldRoot.reset();
        Q_EMIT f.facade->newListOfFiles(FileInfoWeakPtr(), f.facade->root, {});
    }
    // Computed for another root.
    auto otherRoot = ScriptedFacade::MakeRecord(QStringLiteral("d:/other"));
    Q_EMIT f.facade->updates(otherRoot, f.facade->root, f.facade->Take({QStringLiteral("f:/r/z")}), true);
    Deliver();
    QCOMPARE(Rows(f.model), (QStringList{QStringLiteral("a"), QStringLiteral("x")}));

    // A parent whose node is gone.
    const FileInfoPtr a = f.facade->Record(QStringLiteral("/r/a"));
    f.facade->Complete(QStringLiteral("/r"), {QStringLiteral("/r/x")});
    Deliver();
    QCOMPARE(removals.count(), 1);
    Q_EMIT f.facade->additions(f.facade->root, a, f.facade->Take({QStringLiteral("f:/r/a/q")}));
    // A record the model never took (no stored index) is not the root.
    Q_EMIT f.facade->additions(f.facade->root, ScriptedFacade::MakeRecord(QStringLiteral("d:/r/fresh")),
                               f.facade->Take({QStringLiteral("f:/r/fresh/q")}));
    Deliver();
    QCOMPARE(changes.count(), 0);
    QCOMPARE(Rows(f.model), (QStringList{QStringLiteral("x")}));
}

void TestFileModel::staleIndexNamesNoRow()
{
    Fixture f;
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("d:/r/a"), QStringLiteral("f:/r/b")});
    Deliver();
    const QModelIndex stale = f.model.index(0, 0);   // "a"
    f.facade->Complete(QStringLiteral("/r"), {QStringLiteral("/r/b")});
    Deliver();
    const int requests = f.facade->requests.size();
    QCOMPARE(f.model.rowCount(stale), 0);
    QVERIFY(!f.model.hasChildren(stale));
    QVERIFY(!f.model.canFetchMore(stale));
    f.model.fetchMore(stale);
    QVERIFY(!f.model.data(stale).isValid());
    QVERIFY(!f.model.GetFileInfo(stale));
    QVERIFY(!f.model.parent(stale).isValid());
    QVERIFY(!f.model.index(0, 0, stale).isValid());
    QCOMPARE(f.facade->requests.size(), requests);
}

void TestFileModel::updatesChangeAndRemove()
{
    Fixture f;
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("f:/r/a,1"), QStringLiteral("f:/r/b,2"), QStringLiteral("f:/r/c,3")});
    Deliver();
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
    f.facade->Update(QStringLiteral("/r"), {QStringLiteral("f:/r/a,1024"), QStringLiteral("f:/r/c,-1"),
                                            QStringLiteral("f:/r/d,5")},
                     false);
    Deliver();
    QCOMPARE(Rows(f.model), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")}));
    QCOMPARE(f.model.index(0, FileModel::SizeColumn).data().toString(), QStringLiteral("1 KB"));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toModelIndex().row(), 0);
    QCOMPARE(changed[0][1].toModelIndex().column(), int(FileModel::DetailsColumn));
    // Not final: the parent is not populated by it.
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("d:/r/s")});
    Deliver();
    const QModelIndex s = f.model.index(QStringLiteral("/r/s"));
    QVERIFY(f.model.canFetchMore(s));
    f.facade->Update(QStringLiteral("/r/s"), {QStringLiteral("f:/r/s/e")}, false);
    Deliver();
    QVERIFY(f.model.canFetchMore(s));
    f.facade->Update(QStringLiteral("/r/s"), {QStringLiteral("f:/r/s/f")}, true);
    Deliver();
    QVERIFY(!f.model.canFetchMore(s));
    QCOMPARE(Rows(f.model, s), (QStringList{QStringLiteral("e"), QStringLiteral("f")}));
}

void TestFileModel::hiddenParentTakesChildrenSilently()
{
    Fixture f;
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("d:/r/top")});
    Deliver();
    // The third level is filtered: a hidden folder there has no row.
    f.facade->Add(QStringLiteral("/r/top"), {QStringLiteral("d:/r/top/mid")});
    Deliver();
    f.facade->Add(QStringLiteral("/r/top/mid"), {QStringLiteral("d:/r/top/mid/.secret,0,h"), QStringLiteral("f:/r/top/mid/open")});
    Deliver();
    const QModelIndex mid = f.model.index(0, 0, f.model.index(0, 0));
    QCOMPARE(Rows(f.model, mid), QStringList{QStringLiteral("open")});
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    f.facade->Add(QStringLiteral("/r/top/mid/.secret"), {QStringLiteral("f:/r/top/mid/.secret/x")});
    Deliver();
    QCOMPARE(inserted.count(), 0);
    QVERIFY(!f.model.index(QStringLiteral("/r/top/mid/.secret/x")).isValid());   // under a hidden row: no index
    // Shown again, the folder brings its child along.
    f.facade->Update(QStringLiteral("/r/top/mid"), {QStringLiteral("d:/r/top/mid/.secret")}, true);
    Deliver();
    QCOMPARE(Rows(f.model, mid), (QStringList{QStringLiteral(".secret"), QStringLiteral("open")}));
    QCOMPARE(Rows(f.model, f.model.index(0, 0, mid)), QStringList{QStringLiteral("x")});
}

void TestFileModel::descendingOrderMirrorsRows()
{
    Fixture f;
    f.model.fullSort = true;
    f.model.sort(0, Qt::DescendingOrder);
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("f:/r/b"), QStringLiteral("d:/r/first"), QStringLiteral("f:/r/c")});
    Deliver();
    QCOMPARE(Rows(f.model), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("first")}));
    QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("f:/r/a")});
    Deliver();
    QCOMPARE(Rows(f.model), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("first")}));
    QCOMPARE(inserted[0][1].toInt(), 2);
    f.facade->Update(QStringLiteral("/r"), {QStringLiteral("f:/r/c,-1")}, true);
    Deliver();
    QCOMPARE(removed[0][1].toInt(), 0);
    QCOMPARE(f.model.index(QStringLiteral("/r/first")).row(), 2);
    f.model.sort(0, Qt::AscendingOrder);
    QCOMPARE(Rows(f.model), (QStringList{QStringLiteral("first"), QStringLiteral("a"), QStringLiteral("b")}));
}

void TestFileModel::filterChangesGiveOneSort()
{
    Fixture f;
    f.model.fullSort = false;
    f.model.GetFilter()->ShowHidden(true);
    f.model.GetFilter()->ShowSystem(true);
    f.model.GetFilter()->SetNameFilters({QStringLiteral("*.txt")});
    QCOMPARE(f.model.sortCalls, 0);
    Deliver();
    QCOMPARE(f.model.sortCalls, 1);
    QCOMPARE(f.model.lastColumn, 0);
    QCOMPARE(f.model.lastOrder, Qt::AscendingOrder);
    f.model.SetSorter(std::make_shared<UserPlacesSorter>());
    f.model.SetFilter(std::make_shared<FileModelFilter>());
    Deliver();
    QCOMPARE(f.model.sortCalls, 2);
    // The plain model's sort changes no row.
    FileModel plain(f.facade);
    QAbstractItemModelTester tester(&plain, QAbstractItemModelTester::FailureReportingMode::QtTest);
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("f:/r/b"), QStringLiteral("f:/r/a")});
    Deliver();
    int layouts = 0;
    connect(&plain, &QAbstractItemModel::layoutChanged, this, [&] { ++layouts; });
    plain.GetFilter()->ShowFiles(false);
    Deliver();
    QCOMPARE(layouts, 0);
    QCOMPARE(Rows(plain), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

void TestFileModel::clearAndRefresh()
{
    Fixture f;
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("d:/r/a"), QStringLiteral("f:/r/b"), QStringLiteral("f:/r/c")});
    Deliver();
    f.facade->Add(QStringLiteral("/r/a"), {QStringLiteral("f:/r/a/x")});
    Deliver();
    f.model.Refresh();
    QCOMPARE(f.facade->refreshCalls, 1);
    QCOMPARE(f.facade->requests.first().parent, QStringLiteral("/r"));
    QCOMPARE(f.facade->refreshed, QStringList{QStringLiteral("/r/a")});
    QCOMPARE(f.facade->requests.last().parent, QStringLiteral("/r/a"));
    QCOMPARE(f.facade->requests.last().parameters, 3);

    QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
    const FileInfoPtr b = f.facade->Record(QStringLiteral("/r/b"));
    f.model.ClearModel();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed[0][1].toInt(), 0);
    QCOMPARE(removed[0][2].toInt(), 2);
    QCOMPARE(f.model.rowCount(), 0);
    QVERIFY(!b->IsValid());   // the old tree's records die with it
    // The root record survives the clear: deliveries still land.
    QVERIFY(f.facade->root->IsValid());
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("f:/r/new")});
    Deliver();
    QCOMPARE(Rows(f.model), QStringList{QStringLiteral("new")});

    QSignalSpy rootPath(&f.model, &FileModel::rootPathChanged);
    f.facade->SetRoot(ScriptedFacade::MakeRecord(QStringLiteral("d:/other")));
    QCOMPARE(rootPath.count(), 1);
    QCOMPARE(rootPath[0][0].toString(), QStringLiteral("/other"));
}

void TestFileModel::setPopulatedCreatesThePath()
{
    Fixture f;
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("d:/r/a")});
    Deliver();
    auto deep = ScriptedFacade::MakeRecord(QStringLiteral("d:/r/a/b/c"));
    f.facade->records.insert(QStringLiteral("/r/a/b/c"), deep);
    Q_EMIT f.facade->setPopulated(deep, true);
    const QModelIndex a = f.model.index(0, 0);
    QCOMPARE(Rows(f.model, a), QStringList{QStringLiteral("b")});
    const QModelIndex b = f.model.index(0, 0, a);
    QCOMPARE(Rows(f.model, b), QStringList{QStringLiteral("c")});
    QVERIFY(!f.model.canFetchMore(f.model.index(0, 0, b)));
    // The created levels asked for their siblings on behalf of the record.
    QList<ScriptedFacade::Request> onBehalf;
    for (const auto &request : f.facade->requests) {
        if (request.parameters == 3)
            onBehalf << request;
    }
    QCOMPARE(onBehalf.size(), 2);
    QCOMPARE(onBehalf[0].parent, QStringLiteral("/r/a"));
    QCOMPARE(onBehalf[0].target, QStringLiteral("/r/a/b"));
    QCOMPARE(onBehalf[1].parent, QStringLiteral("/r/a/b"));
    QCOMPARE(onBehalf[1].ancestors, (QStringList{QStringLiteral("/r/a"), QStringLiteral("/r")}));
}

void TestFileModel::mkdirAndRename()
{
    Fixture f;
    QVERIFY(!f.model.Mkdir(QModelIndex(), QStringLiteral("x")).isValid());
    QCOMPARE(f.facade->createCalls, 0);
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("d:/r/a")});
    Deliver();
    // The facade made it, but its row arrives with the next delivery.
    QVERIFY(!f.model.Mkdir(f.model.index(0, 0), QStringLiteral("new")).isValid());
    QCOMPARE(f.facade->createCalls, 1);
    QVERIFY(!f.model.Rename(f.model.index(0, 0), QStringLiteral("b")).isValid());   // the base facade cannot
}

void TestFileModel::deliveryFromAnotherThread()
{
    Fixture f;
    QThread worker;
    worker.start();
    QObject context;
    context.moveToThread(&worker);
    const auto list = f.facade->Take({QStringLiteral("f:/r/one"), QStringLiteral("f:/r/two")});
    // The blocking call's own hand-over lives inside Qt; this one ThreadSanitizer sees.
    static std::mutex handOver;   // (static: made before any thread can see it)
    { std::lock_guard<std::mutex> lock(handOver); }
    QMetaObject::invokeMethod(&context, [&] {
        std::lock_guard<std::mutex> lock(handOver);
        Q_EMIT f.facade->additions(f.facade->root, f.facade->root, list);
    }, Qt::BlockingQueuedConnection);
    { std::lock_guard<std::mutex> lock(handOver); }
    worker.quit();
    worker.wait();
    QTRY_COMPARE(f.model.rowCount(), 2);
}

void TestFileModel::signalsAndSlots()
{
    Fixture f;
    QSignalSpy errors(&f.model, &FileModel::criticalError);
    Q_EMIT f.facade->criticalError(Common::Error(0x00640001, u"lost"));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors[0][0].value<Common::Error>().Code(), 0x00640001u);

    f.model.StopGatherer();
    QCOMPARE(f.facade->cancelCalls, 1);

    // Every record a node takes is reported to the derived model.
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("f:/r/a"), QStringLiteral("f:/r/b")});
    Deliver();
    f.facade->Update(QStringLiteral("/r"), {QStringLiteral("f:/r/a,7")}, true);
    Deliver();
    QCOMPARE(f.model.updatedRecords, (QStringList{QStringLiteral("/r/a"), QStringLiteral("/r/b"), QStringLiteral("/r/a")}));
    QCOMPARE(f.model.GetFileInfo(f.model.index(0, 0)), f.facade->Record(QStringLiteral("/r/a")));   // the new record

    QVERIFY(QMetaObject::invokeMethod(&f.model, "ResolvedName", Q_ARG(QString, QStringLiteral("a")),
                                      Q_ARG(QString, QStringLiteral("/real/a"))));
    QCOMPARE(f.model.Private()->resolvedNames.value(QStringLiteral("a")), QStringLiteral("/real/a"));
}

namespace {

// Runs a compact script of deliveries, one step per ';': "+ PARENT SPEC..." additions,
// "u PARENT SPEC..." a final update, "c PARENT PATH..." a complete list (specs as
// ScriptedFacade::MakeRecord reads them).
void RunScript(ScriptedFacade &facade, const QString &script)
{
    for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QStringList words = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString op = words.takeFirst(), parent = words.takeFirst();
        if (op == QLatin1String("+"))
            facade.Add(parent, words);
        else if (op == QLatin1String("u"))
            facade.Update(parent, words, true);
        else if (op == QLatin1String("c"))
            facade.Complete(parent, words);
        Deliver();
    }
}

QString Text(const char *text)
{
    return QString::fromUtf8(text);
}

// "a|b" -> {"a", "b"}
QStringList Texts(const char *texts)
{
    return Text(texts).split(QLatin1Char('|'));
}

// "name size" per row, in row order.
QStringList RowsWithSizes(const QAbstractItemModel &model)
{
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r)
        rows << QString(model.index(r, FileModel::NameColumn).data().toString() + QLatin1Char(' ')
                        + model.index(r, FileModel::SizeColumn).data().toString())
                    .trimmed();
    return rows;
}

} // namespace

// Whatever a facade sends, a delivery names items by their exact name: a repeated name
// refreshes its row, a removal of what is not there changes nothing, names that differ only
// in letter case are two files, and a changed row moves to where the sorter puts it.
void TestFileModel::deliveriesMatchExactNames_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("ordered");   // the order of twins depends on the locale's collation

    QTest::newRow("a refresh answered with additions") << Text("+ /r f:/r/a,1 f:/r/b f:/r/c; + /r f:/r/a,2048 f:/r/b f:/r/c; c /r /r/a /r/b /r/c")
                                                        << Texts("a 2 KB|b 0 KB|c 0 KB") << true;
    QTest::newRow("one name twice in a batch") << Text("+ /r f:/r/a,1 f:/r/a,3072 f:/r/b")
                                               << Texts("a 3 KB|b 0 KB") << true;
    QTest::newRow("an update repeating an added name") << Text("+ /r f:/r/a; u /r f:/r/a,1024 f:/r/a,2048")
                                                       << Texts("a 2 KB") << true;
    QTest::newRow("removal of an absent child") << Text("+ /r f:/r/a; u /r f:/r/zz,-1") << Texts("a 0 KB") << true;
    QTest::newRow("removal of an absent twin") << Text("+ /r f:/r/a; u /r f:/r/A,-1") << Texts("a 0 KB") << true;
    QTest::newRow("update of one twin") << Text("+ /r f:/r/a.txt,1024 f:/r/A.txt,2048; u /r f:/r/a.txt,4096")
                                        << Texts("A.txt 2 KB|a.txt 4 KB") << false;
    QTest::newRow("an update adds a twin") << Text("+ /r f:/r/a.txt,1024; u /r f:/r/A.txt,2048")
                                           << Texts("A.txt 2 KB|a.txt 1 KB") << false;
    QTest::newRow("deletion of one twin") << Text("+ /r f:/r/a.txt f:/r/A.txt; u /r f:/r/A.txt,-1") << Texts("a.txt 0 KB") << true;
    QTest::newRow("a complete list drops the twin it does not name") << Text("+ /r f:/r/a.txt f:/r/A.txt f:/r/b; c /r /r/b /r/A.txt")
                                                                     << Texts("A.txt 0 KB|b 0 KB") << true;
    QTest::newRow("a file becomes a folder") << Text("+ /r f:/r/b f:/r/c d:/r/z; u /r d:/r/c") << Texts("c|z|b 0 KB") << true;
    QTest::newRow("a folder becomes a file") << Text("+ /r d:/r/a f:/r/b d:/r/z; u /r f:/r/a") << Texts("z|a 0 KB|b 0 KB") << true;
    QTest::newRow("neighbours change places") << Text("+ /r f:/r/b f:/r/c f:/r/d; u /r d:/r/c d:/r/d")
                                              << Texts("c|d|b 0 KB") << true;
}

void TestFileModel::deliveriesMatchExactNames()
{
    QFETCH(QString, script);
    QFETCH(QStringList, rows);
    QFETCH(bool, ordered);
    Fixture f;
    RunScript(*f.facade, script);
    QStringList got = RowsWithSizes(f.model);
    if (!ordered) {
        got.sort();
        rows.sort();
    }
    QCOMPARE(got, rows);
    QCOMPARE(f.model.Private()->CheckInvariants(), QString());
}

// A request that got no complete answer (cancelled, un-populated, or dropped by the facade)
// leaves the folder fetchable: fetchMore asks again, and a refresh asks for it too.
void TestFileModel::cancelledOrUnpopulatedFolderFetchesAgain_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("partial");   // some children arrived before
    QTest::newRow("setPopulated(false)") << QStringLiteral("unpopulate") << false;
    QTest::newRow("setPopulated(false) after some children") << QStringLiteral("unpopulate") << true;
    QTest::newRow("StopGatherer") << QStringLiteral("cancel") << false;
    QTest::newRow("StopGatherer after some children") << QStringLiteral("cancel") << true;
    QTest::newRow("a refresh after a dropped listing") << QStringLiteral("refresh") << false;
}

void TestFileModel::cancelledOrUnpopulatedFolderFetchesAgain()
{
    QFETCH(QString, action);
    QFETCH(bool, partial);
    Fixture f;
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("d:/r/a")});
    f.facade->Complete(QStringLiteral("/r"), {QStringLiteral("/r/a")});
    Deliver();
    auto asked = [&] {
        return std::count_if(f.facade->requests.begin(), f.facade->requests.end(),
                             [](const auto &r) { return r.parent == QLatin1String("/r/a"); });
    };
    const QModelIndex a = f.model.index(0, 0);
    f.model.fetchMore(a);   // the tester may have asked already: asked once either way
    QCOMPARE(asked(), 1);
    if (partial) {
        f.facade->Add(QStringLiteral("/r/a"), {QStringLiteral("f:/r/a/x")});
        Deliver();
    }

    if (action == QLatin1String("unpopulate")) {
        Q_EMIT f.facade->setPopulated(f.facade->Record(QStringLiteral("/r/a")), false);
    } else if (action == QLatin1String("cancel")) {
        f.model.StopGatherer();
        // Children that were on their way when the listing was cancelled arrive late: they
        // show, and the folder stays fetchable.
        f.facade->Add(QStringLiteral("/r/a"), {QStringLiteral("f:/r/a/late")});
        Deliver();
    } else {
        f.model.Refresh();
        QCOMPARE(asked(), 2);   // the refresh asked again
        return;
    }
    QVERIFY(f.model.canFetchMore(a) || asked() == 2);   // (the tester may have asked already)
    f.model.fetchMore(a);
    QCOMPARE(asked(), 2);
    // The new listing refreshes what arrived before in place.
    f.facade->Add(QStringLiteral("/r/a"), {QStringLiteral("f:/r/a/x"), QStringLiteral("f:/r/a/y")});
    f.facade->Complete(QStringLiteral("/r/a"), {QStringLiteral("/r/a/x"), QStringLiteral("/r/a/y")});
    Deliver();
    f.facade->Complete(QStringLiteral("/r/a"), {QStringLiteral("/r/a/x"), QStringLiteral("/r/a/y")});   // ("late" goes)
    Deliver();
    QCOMPARE(Rows(f.model, a), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    QVERIFY(!f.model.canFetchMore(a));
}

// One model at a time per facade: a model that goes leaves the facade's root record alive,
// and the next model over the same facade shows the tree.
void TestFileModel::droppedModelLeavesItsFacadeUsable()
{
    auto facade = std::make_shared<ScriptedFacade>();
    for (int round = 0; round < 3; ++round) {
        SortingFileModel model(facade);
        model.fullSort = false;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        facade->Add(QStringLiteral("/r"), {QStringLiteral("d:/r/a"), QStringLiteral("f:/r/b")});
        facade->Add(QStringLiteral("/r/a"), {QStringLiteral("f:/r/a/x")});
        Deliver();
        QCOMPARE(Rows(model), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(Rows(model, model.index(0, 0)), QStringList{QStringLiteral("x")});
    }
    QVERIFY(facade->root->IsValid());
}

void TestFileModel::setPopulatedOutsideTheTreeOrLateChangesNothing()
{
    Fixture f;
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("d:/r/a")});
    Deliver();
    QVERIFY(!f.model.canFetchMore(QModelIndex()));
    // A record outside the root: not the root's business.
    Q_EMIT f.facade->setPopulated(ScriptedFacade::MakeRecord(QStringLiteral("d:/elsewhere/x")), false);
    QVERIFY(!f.model.canFetchMore(QModelIndex()));

    // A late setPopulated for a record of the tree a clear dropped brings nothing back.
    const FileInfoPtr a = f.facade->Record(QStringLiteral("/r/a"));
    auto deep = ScriptedFacade::MakeRecord(QStringLiteral("d:/r/a/b"));
    f.facade->records.insert(QStringLiteral("/r/a/b"), deep);
    Q_EMIT f.facade->setPopulated(deep, true);   // makes the path, forced visible
    QCOMPARE(Rows(f.model, f.model.index(0, 0)), QStringList{QStringLiteral("b")});
    f.model.ClearModel();
    QCOMPARE(f.model.rowCount(), 0);
    Q_EMIT f.facade->setPopulated(a, true);
    Q_EMIT f.facade->setPopulated(deep, true);
    QCOMPARE(f.model.rowCount(), 0);
    QVERIFY(f.model.Private()->forcedVisible.isEmpty());
}

// A record names the node that holds it and nothing else: not after its node took another
// record, not after its node went, not when a new node took the freed address.
void TestFileModel::recordsOfGoneNodesNameNothing()
{
    Fixture f;
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("d:/r/a"), QStringLiteral("f:/r/file")});
    Deliver();
    const FileInfoPtr oldA = f.facade->Record(QStringLiteral("/r/a"));
    f.facade->Update(QStringLiteral("/r"), {QStringLiteral("d:/r/a")}, true);   // a takes a new record
    Deliver();
    QVERIFY(!oldA->GetIndex().isValid());
    Q_EMIT f.facade->additions(f.facade->root, oldA, f.facade->Take({QStringLiteral("f:/r/a/late")}));
    Deliver();
    const QModelIndex a = f.model.index(QStringLiteral("/r/a"));
    QCOMPARE(Rows(f.model, a), QStringList());
    Q_EMIT f.facade->setPopulated(oldA, true);   // names the item, but not the record its node holds
    QVERIFY(f.model.canFetchMore(a));

    // A record whose kept index names a live node that holds another record: what a freed
    // address taken by a new node looks like.
    const QModelIndex fileRow = f.model.index(QStringLiteral("/r/file"));
    oldA->SetIndex(fileRow);
    Q_EMIT f.facade->additions(f.facade->root, oldA, f.facade->Take({QStringLiteral("f:/r/a/late2")}));
    Q_EMIT f.facade->setPopulated(oldA, false);
    Deliver();
    QCOMPARE(f.model.rowCount(fileRow), 0);

    // A node that goes takes its descendants out of the forced-visible set.
    auto deep = ScriptedFacade::MakeRecord(QStringLiteral("d:/r/a/b/c"));
    f.facade->records.insert(QStringLiteral("/r/a/b/c"), deep);
    Q_EMIT f.facade->setPopulated(deep, true);
    QCOMPARE(f.model.Private()->forcedVisible.size(), 2);
    f.facade->Complete(QStringLiteral("/r"), {QStringLiteral("/r/file")});
    Deliver();
    QVERIFY(f.model.Private()->forcedVisible.isEmpty());
    QCOMPARE(f.model.Private()->CheckInvariants(), QString());

    // After a clear, an index kept with the address the new root took names no row.
    f.model.ClearModel();
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("f:/r/new")});
    Deliver();
    const QModelIndex stale = f.model.MakeIndex(0, f.model.Private()->root.get());
    QCOMPARE(f.model.rowCount(stale), 0);
    QVERIFY(!f.model.data(stale).isValid());
    QVERIFY(!f.model.canFetchMore(stale));
    QVERIFY(!f.model.GetFileInfo(stale));
}

// A row that an update moves to another place stays the same row for a view: its persistent
// index (selection, current row, expanded state) follows it.
void TestFileModel::movedRowKeepsItsPersistentIndex()
{
    Fixture f;
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("f:/r/b"), QStringLiteral("f:/r/c"), QStringLiteral("d:/r/z")});
    Deliver();
    const QPersistentModelIndex c(f.model.index(QStringLiteral("/r/c"), FileModel::SizeColumn));
    QCOMPARE(c.row(), 2);
    QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
    f.facade->Update(QStringLiteral("/r"), {QStringLiteral("d:/r/c")}, true);   // now a folder: first
    Deliver();
    QCOMPARE(Rows(f.model), (QStringList{QStringLiteral("c"), QStringLiteral("z"), QStringLiteral("b")}));
    QVERIFY(c.isValid());
    QCOMPARE(c.row(), 0);
    QCOMPARE(c.column(), int(FileModel::SizeColumn));
    QCOMPARE(c.sibling(c.row(), FileModel::NameColumn).data().toString(), QStringLiteral("c"));
    QCOMPARE(removed.count(), 0);
}

// Rows come and go in runs of neighbours, one signal each, whatever brings or takes them;
// a batch of many runs is one layout change instead, which persistent indexes and a
// sort/filter proxy follow.
void TestFileModel::bulkChangesGoInRunsOrOneLayoutChange_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("runs");   // 1: the first half; otherwise every other row of the first 2 * runs
    QTest::addColumn<bool>("descending");
    QTest::newRow("complete list, one run") << QStringLiteral("complete") << 1 << false;
    QTest::newRow("complete list, a few runs") << QStringLiteral("complete") << 20 << false;
    QTest::newRow("complete list, many runs") << QStringLiteral("complete") << 100 << false;
    QTest::newRow("updates of size -1, one run") << QStringLiteral("gone") << 1 << false;
    QTest::newRow("updates of size -1, a few runs, descending") << QStringLiteral("gone") << 20 << true;
    QTest::newRow("updates of size -1, many runs, descending") << QStringLiteral("gone") << 100 << true;
    QTest::newRow("updates hiding, one run") << QStringLiteral("hide") << 1 << false;
    QTest::newRow("updates hiding, many runs") << QStringLiteral("hide") << 100 << false;
    QTest::newRow("additions, a few runs") << QStringLiteral("add") << 20 << false;
    QTest::newRow("additions, many runs, descending") << QStringLiteral("add") << 100 << true;
}

void TestFileModel::bulkChangesGoInRunsOrOneLayoutChange()
{
    QFETCH(QString, how);
    QFETCH(int, runs);
    QFETCH(bool, descending);
    // The tester walks the whole model on every row signal: a few hundred rows show it all.
    const int count = 400;
    Fixture f;
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&f.model);
    proxy.sort(FileModel::NameColumn);
    QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    if (descending) {
        f.model.fullSort = true;
        f.model.sort(FileModel::NameColumn, Qt::DescendingOrder);
        f.model.fullSort = false;   // rows stay descending; the delayed sorts change nothing
    }
    // A third level, where the filter applies: hidden files leave.
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("d:/r/a")});
    f.facade->Add(QStringLiteral("/r/a"), {QStringLiteral("d:/r/a/b")});
    Deliver();
    const QString folder = QStringLiteral("/r/a/b");
    const bool adding = how == QLatin1String("add");
    QStringList first, change, kept;   // first: delivered before; change: the batch; kept: the rows after
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/f%1").arg(i, 5, 10, QLatin1Char('0'));
        const bool touched = runs == 1 ? i < count / 2 : i < 2 * runs && i % 2 == 1;
        if (adding) {
            (touched ? change : first) << QStringLiteral("f:") + path;
            kept << path;
            continue;
        }
        first << QStringLiteral("f:") + path;
        if (touched)
            change << QStringLiteral("f:") + path + (how == QLatin1String("hide") ? QStringLiteral(",0,h") : QStringLiteral(",-1"));
        else
            kept << path;
    }
    f.facade->Add(folder, first);
    Deliver();
    const QModelIndex parent = f.model.index(folder);
    // Two rows a view holds on to: one that stays (at the end) and, but for additions, one
    // that goes (row 1 always goes then).
    const QPersistentModelIndex staying(f.model.index(descending ? 0 : f.model.rowCount(parent) - 1, FileModel::TypeColumn, parent));
    const QPersistentModelIndex going(f.model.index(descending ? f.model.rowCount(parent) - 2 : 1, 0, parent));
    const QString stayingName = staying.sibling(staying.row(), 0).data().toString();

    int rowSignals = 0, rowsMoved = 0, layouts = 0;
    auto onRows = [&](const QModelIndex &p, int from, int to) {
        QCOMPARE(p, parent);
        ++rowSignals;
        rowsMoved += to - from + 1;
    };
    connect(&f.model, &QAbstractItemModel::rowsRemoved, this, onRows);
    connect(&f.model, &QAbstractItemModel::rowsInserted, this, onRows);
    connect(&f.model, &QAbstractItemModel::layoutChanged, this, [&] { ++layouts; });
    if (how == QLatin1String("complete")) {
        QStringList paths = kept;
        f.facade->Complete(folder, paths);
    } else if (adding) {
        f.facade->Add(folder, change);
    } else {
        f.facade->Update(folder, change, true);
    }
    Deliver();

    const bool many = runs > 32;
    QCOMPARE(layouts, many ? 1 : 0);
    QCOMPARE(rowSignals, many ? 0 : runs);
    QCOMPARE(rowsMoved, many ? 0 : int(change.size()));
    QStringList expected;
    for (const QString &path : kept)
        expected << path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (descending)
        std::reverse(expected.begin(), expected.end());
    QCOMPARE(Rows(f.model, parent), expected);
    QCOMPARE(proxy.rowCount(proxy.mapFromSource(parent)), expected.size());
    QVERIFY(staying.isValid());
    QCOMPARE(staying.column(), int(FileModel::TypeColumn));
    QCOMPARE(staying.sibling(staying.row(), 0).data().toString(), stayingName);
    QCOMPARE(going.isValid(), adding);
    QCOMPARE(f.model.Private()->CheckInvariants(), QString());
}

QTEST_MAIN(TestFileModel)
#include "tst_filemodel.moc"
