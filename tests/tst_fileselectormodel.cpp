#include "filemodel/filemodelfilterproxy.h"
#include "selection/fileselectormodel.h"
#include "selection/unrelatedfileselectormodel.h"
#include "support/plainselectionrule.h"
#include "support/scriptedfacade.h"
#include "support/usersandbox.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QTreeView>
#include <QtTest>

using namespace VelmoraQT;

namespace {

static const UserSandbox sandbox;

constexpr int CheckRole = Qt::CheckStateRole;

// Delivers a tree written as specs ("d:/r/C", "f:/r/C/x.txt,12"): each folder's children
// arrive as one batch, parents first, and every folder ends populated.
void Deliver(ScriptedFacade &facade, const QStringList &specs)
{
    QMap<QString, QStringList> byParent;
    for (const QString &spec : specs) {
        const QString path = spec.section(QLatin1Char(','), 0, 0).mid(2);
        byParent[path.left(path.lastIndexOf(QLatin1Char('/')))] << spec;
    }
    QStringList parents = byParent.keys();
    std::sort(parents.begin(), parents.end(), [](const QString &a, const QString &b) { return a.count(QLatin1Char('/')) < b.count(QLatin1Char('/')); });
    for (const QString &parent : parents) {
        facade.Add(parent, byParent[parent]);
        QCoreApplication::processEvents();
        Q_EMIT facade.setPopulated(facade.Record(parent), true);
        QCoreApplication::processEvents();
    }
}

// Every row the model holds, depth first.
QModelIndexList AllRows(const QAbstractItemModel &model, const QModelIndex &parent = QModelIndex())
{
    QModelIndexList rows;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        rows << index << AllRows(model, index);
    }
    return rows;
}

struct Fixture
{
    std::shared_ptr<ScriptedFacade> facade;
    ProbedSelectorModel model{facade};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
    PlainSelectionRule rule{model};

    // `rootPath` empty: the tree of the file system's root, whose path loses its "/".
    explicit Fixture(const QStringList &tree, const QString &rootPath = QStringLiteral("/r"))
        : facade(std::make_shared<ScriptedFacade>(rootPath))
    {
        model.fetchMore(QModelIndex());
        Deliver(*facade, tree);
    }
    QModelIndex At(const QString &path) const { return model.GetIndexByPath(path, 0); }
    Qt::CheckState Box(const QString &path) const { return Qt::CheckState(At(path).data(CheckRole).toInt()); }
    bool Check(const QString &path, int state)
    {
        rule.Check(At(path), state);
        return model.setData(At(path), state, CheckRole);
    }
    // Every loaded row's box as the plain rule computes it, and the lists.
    void CompareWithTheRule(const char *step) const
    {
        for (const QModelIndex &row : AllRows(model)) {
            const int shown = row.data(CheckRole).toInt();
            QVERIFY2(shown == rule.Box(row), qPrintable(QStringLiteral("%1: %2 shows %3, the rule says %4")
                                                           .arg(QLatin1String(step), model.GetPathByIndex(row))
                                                           .arg(shown).arg(rule.Box(row))));
        }
        QCOMPARE(const_cast<ProbedSelectorModel &>(model).GetIncludedPaths(), rule.includes);
    }
};

const QStringList Tree{QStringLiteral("d:/r/C"), QStringLiteral("d:/r/C/A"), QStringLiteral("d:/r/C/A/B"),
                       QStringLiteral("f:/r/C/A/B/x.txt"), QStringLiteral("f:/r/C/A/y.txt"), QStringLiteral("d:/r/C/D"),
                       QStringLiteral("f:/r/C/z.txt"), QStringLiteral("d:/r/E"), QStringLiteral("d:/r/E/empty")};

} // namespace

class TestFileSelectorModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<QList<QPersistentModelIndex>>();
        qRegisterMetaType<QAbstractItemModel::LayoutChangeHint>();
    }
    void pathTableAndFlags();
    void boxesFollowTheLists();
    void listsStayMinimal();
    void cleanUpOfExcludesTellsTheViews();
    void excludesReadInsideALayoutChange();
    void partialRequestRecordsACheck();
    void pathRuleDecidesWhereTheTreeCannot();
    void shownFolderItselfChosen();
    void caseTwinsAreTwoItems();
    void fileSystemRootAsAnInclude();
    void setSelectedItemsResolvesIncludes();
    void agreesWithThePlainRule_data();
    void agreesWithThePlainRule();
    void clicksAndSpaceInAView();
    void undecodableNamesComeBackAsTheSamePaths();
    void proxyOverTheSelection();
    void proxyKeepsItsRowsThroughABoxChange();
    void unrelatedSelection();
};

void TestFileSelectorModel::pathTableAndFlags()
{
    Fixture f(Tree);
    // Found as written, without or (through GetInfoByPath) with trailing separators; the
    // same letters in another case name another file.
    QVERIFY(!f.model.GetIndexByPath(QStringLiteral("/r/C/A/"), 0).isValid());
    QVERIFY(!f.model.GetInfoByPath(QStringLiteral("/r/C/A//")).expired());
    QVERIFY(!f.model.GetIndexByPath(QStringLiteral("/R/c/a"), 0).isValid());
    QVERIFY(f.model.GetInfoByPath(QStringLiteral("/r/c/a")).expired());
    QCOMPARE(f.model.GetIndexByPath(QStringLiteral("/r/C/A"), 3).column(), 3);
    QCOMPARE(f.model.GetIndexByPath(QStringLiteral("/r/C/A"), 3).row(), f.At(QStringLiteral("/r/C/A")).row());
    QCOMPARE(f.model.GetMappedIndex(f.At(QStringLiteral("/r/C/A")).sibling(0, 2)), f.At(QStringLiteral("/r/C/A")).sibling(0, 0));
    // The row as it is now, whatever row the item had when its record was taken.
    for (const QModelIndex &row : AllRows(f.model))
        QCOMPARE(f.model.GetIndexByPath(f.model.GetPathByIndex(row), 0), row);
    QVERIFY(f.model.GetPathByIndex(QModelIndex()).isEmpty());
    QVERIFY(!f.model.GetMappedIndex(QModelIndex()).isValid());
    QVERIFY(!f.model.CanSelect(QModelIndex()));
    QVERIFY(f.model.CanSelect(f.At(QStringLiteral("/r/C"))));

    // A record that went: the table keeps its (expired) entry, the path names no row.
    f.facade->records.remove(QStringLiteral("/r/E/empty"));
    f.facade->Complete(QStringLiteral("/r/E"), {});
    QTRY_COMPARE(f.model.rowCount(f.At(QStringLiteral("/r/E"))), 0);
    QVERIFY(!f.model.GetIndexByPath(QStringLiteral("/r/E/empty"), 0).isValid());
    const auto infos = f.model.GetInfosByPaths({QStringLiteral("/r/E/empty"), QStringLiteral("/r/none"), QStringLiteral("/r/E")});
    QCOMPARE(infos.size(), std::size_t(2));
    QVERIFY(infos[0].expired());

    // Boxes: none for the computer and network roots and for the mail store's contacts.
    QList<FileInfoPtr> special{TestRecord::Make(QStringLiteral("/r/Computer"), ft_computer),
                               TestRecord::Make(QStringLiteral("/r/Network"), ft_network),
                               TestRecord::Make(QStringLiteral("windows-live-mail:\\CONTACTS\\x"), ft_file),
                               TestRecord::Make(QStringLiteral("windows-live-mail:/Contacts/"), ft_file)};
    ScriptedFacade::SortForDelivery(special);
    Q_EMIT f.facade->additions(f.facade->root, f.facade->root, special);
    QTRY_COMPARE(f.model.rowCount(), 6);
    for (int row = 0; row < f.model.rowCount(); ++row) {
        const QModelIndex index = f.model.index(row, 0);
        const FileInfoPtr record = f.model.GetFileInfo(index);
        const Qt::ItemFlags flags = f.model.flags(index);
        const bool box = record->GetFileType() != ft_computer && record->GetFileType() != ft_network
            && !record->GetFullPath().endsWith(QLatin1Char('x'));
        QVERIFY2(bool(flags & Qt::ItemIsUserCheckable) == box, qPrintable(record->GetFullPath()));
        QCOMPARE(bool(flags & Qt::ItemIsTristate), box);
        QVERIFY(flags & Qt::ItemIsEnabled);
        QVERIFY(flags & Qt::ItemIsSelectable);
    }
    // A box comes and goes with an update that changes the item's type (the row keeps its
    // node, which takes the new record's facts).
    auto checkable = [&](const QString &path) { return bool(f.model.flags(f.At(path)) & Qt::ItemIsUserCheckable); };
    const FileInfoPtr network = TestRecord::Make(QStringLiteral("/r/Network"), ft_file);
    Q_EMIT f.facade->updates(f.facade->root, f.facade->root, {network}, false);
    QTRY_COMPARE(f.model.GetFileInfo(f.At(QStringLiteral("/r/Network"))), network);
    QVERIFY(checkable(QStringLiteral("/r/Network")));
    const FileInfoPtr place = TestRecord::Make(QStringLiteral("/r/Network"), ft_network);
    Q_EMIT f.facade->updates(f.facade->root, f.facade->root, {place}, false);
    QTRY_COMPARE(f.model.GetFileInfo(f.At(QStringLiteral("/r/Network"))), place);
    QVERIFY(!checkable(QStringLiteral("/r/Network")));
}

void TestFileSelectorModel::boxesFollowTheLists()
{
    Fixture f(Tree);
    QSignalSpy changes(&f.model, &FileSelectorModel::CheckStateChanged);
    QSignalSpy layouts(&f.model, &QAbstractItemModel::layoutChanged);
    QCOMPARE(f.Box(QStringLiteral("/r/C")), Qt::Unchecked);   // no includes: nothing checked

    QVERIFY(f.Check(QStringLiteral("/r/C"), Qt::Checked));
    QCOMPARE(layouts.count(), 1);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().at(1).toBool(), true);
    QCOMPARE(f.Box(QStringLiteral("/r/C")), Qt::Checked);
    QCOMPARE(f.Box(QStringLiteral("/r/C/A")), Qt::Checked);   // its parent is included
    QCOMPARE(f.Box(QStringLiteral("/r/E")), Qt::Unchecked);

    QVERIFY(f.Check(QStringLiteral("/r/C/A"), Qt::Unchecked));
    QCOMPARE(f.Box(QStringLiteral("/r/C")), Qt::PartiallyChecked);
    QCOMPARE(f.Box(QStringLiteral("/r/C/A")), Qt::Unchecked);
    QCOMPARE(f.Box(QStringLiteral("/r/C/A/B")), Qt::Unchecked);
    QCOMPARE(f.model.GetExcludedPaths(), std::vector<QString>{QStringLiteral("/r/C/A")});
    f.CompareWithTheRule("unchecked inside an include");

    // Unchecking under no include: an exclude until the next read drops it.
    QVERIFY(f.Check(QStringLiteral("/r/E"), Qt::Unchecked));
    QCOMPARE(f.Box(QStringLiteral("/r/E")), Qt::Unchecked);
    QCOMPARE(f.model.GetExcludedPaths(), std::vector<QString>{QStringLiteral("/r/C/A")});

    f.model.ClearSelection();
    QCOMPARE(changes.last().at(0).toModelIndex(), QModelIndex());
    QCOMPARE(f.Box(QStringLiteral("/r/C")), Qt::Unchecked);
    QVERIFY(f.model.GetIncludedPaths().empty() && f.model.GetExcludedPaths().empty());
    // A row without a record in the table: no change, nothing emitted; other roles: false.
    const int before = changes.count();
    QVERIFY(!f.model.setData(QModelIndex(), Qt::Checked, CheckRole));
    QVERIFY(!f.model.setData(f.At(QStringLiteral("/r/C")), Qt::Checked, Qt::EditRole));
    QCOMPARE(changes.count(), before);
}

void TestFileSelectorModel::listsStayMinimal()
{
    Fixture f(Tree);
    // Checking an item drops what the tree shows at or below it from both lists.
    f.model.SetSelectedItems({QStringLiteral("/r/C/A/B")}, {QStringLiteral("/r/C/A")});
    f.rule.SetSelectedItems({QStringLiteral("/r/C/A/B")}, {QStringLiteral("/r/C/A")});
    QVERIFY(f.Check(QStringLiteral("/r/C"), Qt::Checked));
    QCOMPARE(f.model.GetIncludedPaths(), std::vector<QString>{QStringLiteral("/r/C")});
    QVERIFY(f.model.GetExcludedPaths().empty());
    // A folder inside an include holding an exclude, all of whose children are unchecked.
    QVERIFY(f.Check(QStringLiteral("/r/C/A/B"), Qt::Unchecked));
    QVERIFY(f.Check(QStringLiteral("/r/C/A/y.txt"), Qt::Unchecked));
    QCOMPARE(f.Box(QStringLiteral("/r/C/A")), Qt::Unchecked);
    QCOMPARE(f.Box(QStringLiteral("/r/C")), Qt::PartiallyChecked);
    f.CompareWithTheRule("folder with every child unchecked");
    // An include the tree has not shown stays when an ancestor is checked.
    f.model.SetSelectedItems({QStringLiteral("/r/C/A"), QStringLiteral("/r/C")}, {});
    f.rule.SetSelectedItems({QStringLiteral("/r/C/A"), QStringLiteral("/r/C")}, {});
    f.facade->records.insert(QStringLiteral("/r/C/unseen"), ScriptedFacade::MakeRecord(QStringLiteral("d:/r/C/unseen")));
    f.model.SetSelectedItems({QStringLiteral("/r/C/unseen")}, {});
    f.rule.SetSelectedItems({QStringLiteral("/r/C/unseen")}, {});
    f.CompareWithTheRule("an include the tree has not shown");
}

void TestFileSelectorModel::cleanUpOfExcludesTellsTheViews()
{
    // An include the tree no longer shows and a longer exclude no include covers: the
    // folder above both is unchecked by the path rule until the clean-up drops the exclude,
    // and then partially checked, so the clean-up must make the views ask again.
    Fixture f(Tree);
    f.model.SetSelectedItems({QStringLiteral("/r/C/A/B")}, {QStringLiteral("/r/C/A/y.txt")});
    f.rule.SetSelectedItems({QStringLiteral("/r/C/A/B")}, {QStringLiteral("/r/C/A/y.txt")});
    f.facade->Complete(QStringLiteral("/r/C/A"), {QStringLiteral("/r/C/A/y.txt")});
    QTRY_VERIFY(!f.At(QStringLiteral("/r/C/A/B")).isValid());
    QCOMPARE(f.Box(QStringLiteral("/r/C/A")), Qt::Unchecked);
    QSignalSpy layouts(&f.model, &QAbstractItemModel::layoutChanged);
    QSignalSpy changes(&f.model, &FileSelectorModel::CheckStateChanged);
    QVERIFY(f.model.GetExcludedPaths().empty());
    f.rule.RemoveEmptyExcludes();
    QCOMPARE(f.Box(QStringLiteral("/r/C/A")), Qt::PartiallyChecked);
    f.CompareWithTheRule("after the clean-up");
    // Told from the event loop, once.
    QCOMPARE(layouts.count(), 0);
    QTRY_COMPARE(layouts.count(), 1);
    QCOMPARE(changes.count(), 0);
    // Nothing left to drop: nothing announced.
    QVERIFY(f.model.GetExcludedInfos().empty());
    QCoreApplication::processEvents();
    QCOMPARE(layouts.count(), 1);
}

void TestFileSelectorModel::excludesReadInsideALayoutChange()
{
    // A host that reads the excludes in its handler of the model's layoutChanged, connected
    // before a proxy: the clean-up opens no change inside the click's own, and the proxy's
    // rows and a view's current row stay right.
    Fixture f(Tree);
    int depth = 0, deepest = 0;
    connect(&f.model, &QAbstractItemModel::layoutAboutToBeChanged, &f.model, [&] { deepest = std::max(deepest, ++depth); });
    connect(&f.model, &QAbstractItemModel::layoutChanged, &f.model, [&] {
        --depth;
        f.model.GetExcludedPaths();
    });
    FileModelFilterProxy proxy(std::make_shared<FileModelSorter>());
    proxy.setSourceModel(&f.model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTreeView view;
    view.setModel(&proxy);
    view.expandAll();
    const QModelIndex empty = proxy.mapFromSource(f.At(QStringLiteral("/r/E/empty")));
    view.setCurrentIndex(empty);
    // Unchecking an item under no include makes an exclude the clean-up drops.
    QVERIFY(proxy.setData(proxy.mapFromSource(f.At(QStringLiteral("/r/C/z.txt"))), Qt::Unchecked, CheckRole));
    QCoreApplication::processEvents();
    QCOMPARE(deepest, 1);
    QCOMPARE(depth, 0);
    QVERIFY(f.model.GetExcludedPaths().empty());
    QCOMPARE(view.currentIndex(), proxy.mapFromSource(f.At(QStringLiteral("/r/E/empty"))));
    QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("empty"));
}

void TestFileSelectorModel::partialRequestRecordsACheck()
{
    Fixture f(Tree);
    QSignalSpy changes(&f.model, &FileSelectorModel::CheckStateChanged);
    QVERIFY(f.Check(QStringLiteral("/r/C/A"), Qt::PartiallyChecked));
    QCOMPARE(f.model.GetIncludedPaths(), std::vector<QString>{QStringLiteral("/r/C/A")});
    QCOMPARE(changes.first().at(0).toModelIndex(), f.At(QStringLiteral("/r/C/A")));
    QCOMPARE(changes.first().at(1).toBool(), false);
    QCOMPARE(f.Box(QStringLiteral("/r/C/A")), Qt::Checked);
    // A folder that holds an included item: checked only when it has rows, all checked.
    QCOMPARE(f.Box(QStringLiteral("/r/C")), Qt::PartiallyChecked);
    QVERIFY(f.Check(QStringLiteral("/r/C/D"), Qt::Checked));
    QVERIFY(f.Check(QStringLiteral("/r/C/z.txt"), Qt::Checked));
    QCOMPARE(f.Box(QStringLiteral("/r/C")), Qt::Checked);
    f.CompareWithTheRule("every child checked");
}

void TestFileSelectorModel::pathRuleDecidesWhereTheTreeCannot()
{
    Fixture f({QStringLiteral("d:/r/C"), QStringLiteral("d:/r/C/A"), QStringLiteral("d:/r/C/A/B"),
               QStringLiteral("d:/r/Users")});
    // An include whose row the tree no longer shows (its record lives on in the table): the
    // path rule finds it below the shown folders.
    f.model.SetSelectedItems({QStringLiteral("/r/C/A/B")}, {});
    f.rule.SetSelectedItems({QStringLiteral("/r/C/A/B")}, {});
    f.facade->Complete(QStringLiteral("/r/C/A"), {});
    QTRY_VERIFY(!f.At(QStringLiteral("/r/C/A/B")).isValid());
    QCOMPARE(f.model.GetIncludedPaths().size(), std::size_t(1));
    QCOMPARE(f.Box(QStringLiteral("/r/C")), Qt::PartiallyChecked);
    QCOMPARE(f.Box(QStringLiteral("/r/C/A")), Qt::PartiallyChecked);
    // A place shown without its folder above it (a top-level row whose path lies below an
    // include the tree no longer shows): checked by the include above its path.
    f.model.SetSelectedItems({QStringLiteral("/r/Users")}, {});
    f.rule.SetSelectedItems({QStringLiteral("/r/Users")}, {});
    f.facade->Add(QStringLiteral("/r"), {QStringLiteral("d:/r/Users/Docs")});
    const FileInfoPtr docs = f.facade->Record(QStringLiteral("/r/Users/Docs"));
    f.facade->Complete(QStringLiteral("/r"), {QStringLiteral("/r/C"), docs->GetFullPath()});
    QTRY_VERIFY(f.At(docs->GetFullPath()).isValid());
    QVERIFY(!f.At(docs->GetFullPath()).parent().isValid());
    QCOMPARE(f.Box(QStringLiteral("/r/Users/Docs")), Qt::Checked);
    f.CompareWithTheRule("places");
    // A path in other letter case names nothing the tree shows.
    f.model.SetSelectedItems({QStringLiteral("/r/c")}, {});
    f.rule.SetSelectedItems({QStringLiteral("/r/c")}, {});
    f.CompareWithTheRule("letter case");
}

void TestFileSelectorModel::shownFolderItselfChosen()
{
    // The shown folder itself chosen (a saved choice, a command line: no click makes it),
    // with an exclude below a top row: that row is partially checked, not checked by the
    // path alone, and the others are checked.
    Fixture f(Tree);
    f.model.SetSelectedItems({QStringLiteral("/r")}, {QStringLiteral("/r/C/A")});
    f.rule.SetSelectedItems({QStringLiteral("/r")}, {QStringLiteral("/r/C/A")});
    QCOMPARE(f.model.GetIncludedPaths(), std::vector<QString>{QStringLiteral("/r")});
    QCOMPARE(f.Box(QStringLiteral("/r/C")), Qt::PartiallyChecked);
    QCOMPARE(f.Box(QStringLiteral("/r/C/D")), Qt::Checked);
    QCOMPARE(f.Box(QStringLiteral("/r/C/A")), Qt::Unchecked);
    QCOMPARE(f.Box(QStringLiteral("/r/E")), Qt::Checked);
    f.CompareWithTheRule("the shown folder chosen");
    // Excluded itself, with an include below: rows outside the include are unchecked.
    f.model.SetSelectedItems({QStringLiteral("/r/C/A/B")}, {QStringLiteral("/r")});
    f.rule.SetSelectedItems({QStringLiteral("/r/C/A/B")}, {QStringLiteral("/r")});
    QCOMPARE(f.Box(QStringLiteral("/r/E")), Qt::Unchecked);
    QCOMPARE(f.Box(QStringLiteral("/r/C/A/B")), Qt::Checked);
    f.CompareWithTheRule("the shown folder excluded");
}

void TestFileSelectorModel::caseTwinsAreTwoItems()
{
    // Names that differ only in letter case are two files: each row is its own path, and a
    // box on one says nothing of the other.
    Fixture f({QStringLiteral("d:/r/Docs"), QStringLiteral("d:/r/docs"), QStringLiteral("f:/r/Docs/x"),
               QStringLiteral("f:/r/docs/y")});
    QVERIFY(f.At(QStringLiteral("/r/Docs")) != f.At(QStringLiteral("/r/docs")));
    for (const QModelIndex &row : AllRows(f.model))
        QCOMPARE(f.model.GetMappedIndex(row), row);
    QVERIFY(f.Check(QStringLiteral("/r/Docs"), Qt::Checked));
    QCOMPARE(f.model.GetIncludedPaths(), std::vector<QString>{QStringLiteral("/r/Docs")});
    QCOMPARE(f.Box(QStringLiteral("/r/Docs/x")), Qt::Checked);
    QCOMPARE(f.Box(QStringLiteral("/r/docs")), Qt::Unchecked);
    QCOMPARE(f.Box(QStringLiteral("/r/docs/y")), Qt::Unchecked);
    f.CompareWithTheRule("one twin");
    QVERIFY(f.Check(QStringLiteral("/r/docs/y"), Qt::Checked));
    QVERIFY(f.Check(QStringLiteral("/r/Docs/x"), Qt::Unchecked));
    QCOMPARE(f.Box(QStringLiteral("/r/docs")), Qt::Checked);
    QCOMPARE(f.Box(QStringLiteral("/r/Docs")), Qt::PartiallyChecked);
    f.CompareWithTheRule("both twins");
    // A stored selection finds the twin it names, and no other.
    f.model.SetSelectedItems({QStringLiteral("/r/docs"), QStringLiteral("/r/DOCS")}, {});
    f.rule.SetSelectedItems({QStringLiteral("/r/docs"), QStringLiteral("/r/DOCS")}, {});
    QCOMPARE(f.model.GetIncludedPaths(), std::vector<QString>{QStringLiteral("/r/docs")});
    QCOMPARE(f.Box(QStringLiteral("/r/Docs/x")), Qt::Unchecked);
    f.CompareWithTheRule("restored");
}

void TestFileSelectorModel::fileSystemRootAsAnInclude()
{
    // "/" without its separator is the empty text: still an include, above every path.
    Fixture f({QStringLiteral("d:/home"), QStringLiteral("f:/home/x"), QStringLiteral("d:/srv")}, QString());
    f.model.SetSelectedItems({QStringLiteral("/")}, {QStringLiteral("/srv")});
    f.rule.SetSelectedItems({QStringLiteral("/")}, {QStringLiteral("/srv")});
    QCOMPARE(f.model.GetIncludedPaths(), std::vector<QString>{QString()});
    QCOMPARE(f.Box(QStringLiteral("/home")), Qt::Checked);
    QCOMPARE(f.Box(QStringLiteral("/home/x")), Qt::Checked);
    QCOMPARE(f.Box(QStringLiteral("/srv")), Qt::Unchecked);
    f.CompareWithTheRule("the root included");
    // The root covers the exclude, which the clean-up keeps.
    QCOMPARE(f.model.GetExcludedPaths(), std::vector<QString>{QStringLiteral("/srv")});
}

void TestFileSelectorModel::setSelectedItemsResolvesIncludes()
{
    Fixture f(Tree);
    QSignalSpy changes(&f.model, &FileSelectorModel::CheckStateChanged);
    f.model.SetSelectedItems({QStringLiteral("/r/C/"), QStringLiteral("/r/nowhere"), QStringLiteral("/r/C")},
                             {QStringLiteral("/r/nowhere/x//"), QStringLiteral("/r/C/A")});
    QCOMPARE(f.model.GetIncludedPaths(), (std::vector<QString>{QStringLiteral("/r/C"), QStringLiteral("/r/C")}));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().at(0).toModelIndex(), QModelIndex());
    // The excludes as given (trimmed), until a read drops the ones no include covers.
    QCOMPARE(f.model.GetExcludedPaths(), std::vector<QString>{QStringLiteral("/r/C/A")});
    QCOMPARE(f.model.GetIncludedInfos().size(), std::size_t(2));
    QCOMPARE(f.model.GetExcludedInfos().size(), std::size_t(1));
}

void TestFileSelectorModel::agreesWithThePlainRule_data()
{
    QTest::addColumn<quint32>("seed");
    QList<quint32> seeds{1, 2, 3, 4, 5};
    if (qEnvironmentVariableIsSet("UIKIT_RANDOM_SEED"))
        seeds = {quint32(qEnvironmentVariableIntValue("UIKIT_RANDOM_SEED"))};
    for (quint32 seed : seeds)
        QTest::addRow("seed %u", seed) << seed;
}

// Random trees, random clicks, whole-list changes and deliveries that add and remove rows:
// after every step every loaded box is the plain rule's.
void TestFileSelectorModel::agreesWithThePlainRule()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    const QStringList names{QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("é"),
                            QStringLiteral("É x"), QStringLiteral("c.txt")};
    QStringList specs, folders{QStringLiteral("/r")};
    for (int i = 0; i < 40; ++i) {
        const QString parent = folders[random.bounded(folders.size())];
        if (parent.count(QLatin1Char('/')) > 4)
            continue;
        const QString path = parent + QLatin1Char('/') + names[random.bounded(names.size())];
        if (specs.contains(QStringLiteral("d:") + path) || specs.contains(QStringLiteral("f:") + path))
            continue;
        const bool folder = random.bounded(3) != 0;
        specs << (folder ? QStringLiteral("d:") : QStringLiteral("f:")) + path;
        if (folder)
            folders << path;
    }
    Fixture f(specs);
    auto randomPath = [&]() -> QString {
        const QString path = specs[random.bounded(specs.size())].mid(2);
        switch (random.bounded(7)) {
        case 6: return QStringLiteral("/r");   // the shown folder itself
        case 0: return path.toUpper();
        case 1: return path + QLatin1Char('/');
        case 2: return path + QStringLiteral("/unseen");
        default: return path;
        }
    };
    for (int step = 0; step < 120; ++step) {
        const QModelIndexList rows = AllRows(f.model);
        const int action = random.bounded(10);
        if (action < 6 && !rows.isEmpty()) {
            const QModelIndex row = rows[random.bounded(rows.size())];
            const int state = random.bounded(3);
            f.rule.Check(row, state);
            f.model.setData(row.sibling(row.row(), random.bounded(2) ? 0 : 0), state, CheckRole);
        } else if (action == 6) {
            std::vector<QString> in, out;
            for (int k = random.bounded(4); k > 0; --k)
                in.push_back(randomPath());
            for (int k = random.bounded(4); k > 0; --k)
                out.push_back(randomPath());
            f.model.SetSelectedItems(in, out);
            f.rule.SetSelectedItems(in, out);
        } else if (action == 7) {
            f.rule.RemoveEmptyExcludes();
            QCOMPARE(f.model.GetExcludedPaths(), f.rule.excludes);
        } else if (action == 8 && folders.size() > 1) {
            // A folder's listing changes: one child goes, a new one comes.
            const QString folder = folders[1 + random.bounded(folders.size() - 1)];
            if (!f.At(folder).isValid())
                continue;
            QStringList keep;
            for (const QString &spec : specs) {
                const QString path = spec.mid(2);
                if (path.left(path.lastIndexOf(QLatin1Char('/'))) == folder && random.bounded(3))
                    keep << path;
            }
            const QString added = folder + QStringLiteral("/new%1").arg(step);
            f.facade->Add(folder, {QStringLiteral("f:") + added});
            specs << QStringLiteral("f:") + added;
            keep << added;
            f.facade->Complete(folder, keep);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        } else {
            f.model.ClearSelection();
            f.rule.includes.clear();
            f.rule.excludes.clear();
        }
        f.CompareWithTheRule(qPrintable(QStringLiteral("step %1").arg(step)));
        if (QTest::currentTestFailed())
            return;
    }
}

void TestFileSelectorModel::clicksAndSpaceInAView()
{
    Fixture f(Tree);
    QTreeView view;
    view.setModel(&f.model);
    view.expandAll();
    view.resize(600, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto boxCentre = [&](const QModelIndex &index) {
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.rect = view.visualRect(index);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        return view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view).center();
    };
    // A click on an unchecked box asks for the partial state, which checks the item; the
    // next click asks for unchecked.
    const QModelIndex c = f.At(QStringLiteral("/r/C"));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, boxCentre(c));
    QCOMPARE(f.Box(QStringLiteral("/r/C")), Qt::Checked);
    QCOMPARE(f.Box(QStringLiteral("/r/C/A/B")), Qt::Checked);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, boxCentre(f.At(QStringLiteral("/r/C/A"))));
    QCOMPARE(f.Box(QStringLiteral("/r/C/A")), Qt::Unchecked);
    QCOMPARE(f.Box(QStringLiteral("/r/C")), Qt::PartiallyChecked);
    // Space on the current row cycles it the same way.
    view.setCurrentIndex(f.At(QStringLiteral("/r/E")));
    QTest::keyClick(view.viewport(), Qt::Key_Space);
    QCOMPARE(f.Box(QStringLiteral("/r/E")), Qt::Checked);
    QTest::keyClick(view.viewport(), Qt::Key_Space);
    QCOMPARE(f.Box(QStringLiteral("/r/E")), Qt::Unchecked);
    QCOMPARE(f.model.GetIncludedPaths(), std::vector<QString>{QStringLiteral("/r/C")});
}

void TestFileSelectorModel::undecodableNamesComeBackAsTheSamePaths()
{
    // A name holding an undecodable byte (carried as U+DCFF): the include is the same text.
    const QString odd = QStringLiteral("/r/bad") + QChar(0xDCFF) + QStringLiteral("name");
    Fixture f({QStringLiteral("d:") + odd, QStringLiteral("f:") + odd + QStringLiteral("/x")});
    QVERIFY(f.Check(odd, Qt::Checked));
    QCOMPARE(f.model.GetIncludedPaths(), std::vector<QString>{odd});
    QCOMPARE(f.Box(odd + QStringLiteral("/x")), Qt::Checked);
}

void TestFileSelectorModel::proxyOverTheSelection()
{
    Fixture f(Tree);
    FileModelFilterProxy proxy(std::make_shared<FileInfoFilterExcludeDirectories>(), std::make_shared<FileModelSorter>());
    proxy.setSourceModel(&f.model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.SetFilter(nullptr);
    proxy.sort(0, Qt::DescendingOrder);
    QCOMPARE(proxy.rowCount(), 2);
    const QPersistentModelIndex c = proxy.mapFromSource(f.At(QStringLiteral("/r/C")));   // a layout change follows
    QVERIFY(proxy.setData(c, Qt::Checked, CheckRole));
    QCOMPARE(f.model.GetIncludedPaths(), std::vector<QString>{QStringLiteral("/r/C")});
    QCOMPARE(proxy.data(c, CheckRole).toInt(), int(Qt::Checked));
    QCOMPARE(proxy.data(proxy.mapFromSource(f.At(QStringLiteral("/r/E"))), CheckRole).toInt(), int(Qt::Unchecked));
}

namespace {
struct CountingSorter : FileModelSorter
{
    mutable int comparisons = 0;
    bool Compare(unsigned int column, std::shared_ptr<FileInfo> a, std::shared_ptr<FileInfo> b) const override
    {
        ++comparisons;
        return FileModelSorter::Compare(column, std::move(a), std::move(b));
    }
};

QStringList Names(const QAbstractItemModel &model, const QModelIndexList &rows)
{
    QStringList names;
    for (const QModelIndex &row : rows)
        names << model.data(row).toString();
    return names;
}
} // namespace

void TestFileSelectorModel::proxyKeepsItsRowsThroughABoxChange()
{
    // A box's change moves no row: the proxy passes it on without sorting again, while a
    // change of the tree itself is still filtered and sorted.
    Fixture f(Tree);
    auto sorter = std::make_shared<CountingSorter>();
    FileModelFilterProxy proxy(sorter);
    proxy.setSourceModel(&f.model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.sort(0, Qt::DescendingOrder);
    const QStringList before = Names(proxy, AllRows(proxy));
    const QPersistentModelIndex a = proxy.mapFromSource(f.At(QStringLiteral("/r/C/A")));
    QSignalSpy layouts(&proxy, &QAbstractItemModel::layoutChanged);
    sorter->comparisons = 0;
    QVERIFY(proxy.setData(a, Qt::Checked, CheckRole));
    QCOMPARE(layouts.count(), 1);
    QCOMPARE(Names(proxy, AllRows(proxy)), before);
    QCOMPARE(sorter->comparisons, 0);
    QCOMPARE(a.data(CheckRole).toInt(), int(Qt::Checked));
    QCOMPARE(proxy.mapFromSource(f.At(QStringLiteral("/r/C"))).data(CheckRole).toInt(), int(Qt::PartiallyChecked));

    // The tree's own changes still reach the base class: a new row takes its place.
    f.facade->Add(QStringLiteral("/r/C"), {QStringLiteral("f:/r/C/b.txt")});
    QCoreApplication::processEvents();
    const QModelIndex c = proxy.mapFromSource(f.At(QStringLiteral("/r/C")));
    // Descending reverses the whole order, folders-first included.
    QCOMPARE(Names(proxy, AllRows(proxy, c)), (QStringList{QStringLiteral("z.txt"), QStringLiteral("b.txt"),
                                                           QStringLiteral("D"), QStringLiteral("A"),
                                                           QStringLiteral("y.txt"), QStringLiteral("B"),
                                                           QStringLiteral("x.txt")}));

    // A second source: the first one's changes no longer reach the proxy, the second's do.
    Fixture g(Tree);
    proxy.setSourceModel(&g.model);
    QVERIFY(f.Check(QStringLiteral("/r/E"), Qt::Checked));
    sorter->comparisons = 0;
    QVERIFY(g.Check(QStringLiteral("/r/E"), Qt::Checked));
    QCOMPARE(sorter->comparisons, 0);
    QCOMPARE(proxy.mapFromSource(g.At(QStringLiteral("/r/E"))).data(CheckRole).toInt(), int(Qt::Checked));

    // Without a sorter and sorted by the box itself, the order does follow the boxes.
    FileModelFilterProxy byBox;
    byBox.setSourceModel(&g.model);
    byBox.setSortRole(CheckRole);
    byBox.sort(0, Qt::AscendingOrder);
    QCOMPARE(byBox.index(0, 0).data().toString(), QStringLiteral("C"));
    QVERIFY(g.Check(QStringLiteral("/r/E"), Qt::Unchecked));
    QVERIFY(g.Check(QStringLiteral("/r/C"), Qt::Checked));
    QCOMPARE(byBox.index(0, 0).data().toString(), QStringLiteral("E"));
}

void TestFileSelectorModel::unrelatedSelection()
{
    auto facade = std::make_shared<ScriptedFacade>();
    UnrelatedFileSelectorModel model(facade);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.fetchMore(QModelIndex());
    Deliver(*facade, Tree);
    QSignalSpy changed(&model, &UnrelatedFileSelectorModel::CheckStateChanged);
    QSignalSpy fileChanged(&model, &UnrelatedFileSelectorModel::FileCheckStateChanged);
    const QModelIndex c = model.GetIndexByPath(QStringLiteral("/r/C"), 0);
    const QModelIndex a = model.GetIndexByPath(QStringLiteral("/r/C/A"), 0);
    // A folder's box says nothing of its children's.
    QVERIFY(model.setData(c, Qt::Checked, CheckRole));
    QCOMPARE(c.data(CheckRole).toInt(), int(Qt::Checked));
    QCOMPARE(a.data(CheckRole).toInt(), int(Qt::Unchecked));
    // Twice checked is twice listed; one uncheck leaves it checked; a partial unchecks.
    QVERIFY(model.setData(c, Qt::Checked, CheckRole));
    QVERIFY(model.IsFullSelection());   // two entries, two top-level rows
    QVERIFY(model.setData(c, Qt::Unchecked, CheckRole));
    QCOMPARE(c.data(CheckRole).toInt(), int(Qt::Checked));
    QVERIFY(model.setData(c, Qt::PartiallyChecked, CheckRole));
    QCOMPARE(c.data(CheckRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(fileChanged.last(), (QList<QVariant>{QStringLiteral("/r/C"), false}));
    QCOMPARE(changed.count(), 4);

    model.SelectAll();
    QCOMPARE(model.GetIncludedPaths(), (std::vector<QString>{QStringLiteral("/r/C"), QStringLiteral("/r/E")}));
    QVERIFY(model.IsFullSelection());
    QCOMPARE(fileChanged.count(), 4);   // SelectAll reports no single file
    QVERIFY(model.GetExcludedPaths().empty() && model.GetExcludedInfos().empty());
    QCOMPARE(model.GetIncludedInfos().size(), std::size_t(2));
    model.ClearSelection();
    QVERIFY(model.IsSelectionEmpty());
    QVERIFY(!model.setData(QModelIndex(), Qt::Checked, CheckRole));
}

QTEST_MAIN(TestFileSelectorModel)
#include "tst_fileselectormodel.moc"
