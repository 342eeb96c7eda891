/*
 * Tests the file filters and the sorting, filtering proxy that sits over a file model. Data-driven
 * cases give each filter kind one record built by TestRecord::Make, and a cross-check holds the
 * pattern filter to QRegExp wildcard matching. The proxy tests build a FileModel over a
 * ScriptedFacade and wrap it in a FileModelFilterProxy with a sorter. A QAbstractItemModelTester
 * watches the proxy, the root is fetched, and rows are then added through the facade. Rows arrive
 * as queued deliveries, so the tests wait for them with QTRY_ macros before checking order,
 * filtering, host answers and child counts.
 */
#include "filemodel/fileinfofilter.h"
#include "filemodel/filemodel.h"
#include "filemodel/filemodelfilterproxy.h"
#include "support/scriptedfacade.h"
#include "support/testrecord.h"
#include "support/usersandbox.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QtTest>

using namespace VelmoraQT;

namespace {

// Built once before any test runs and shared by the whole run.
static const UserSandbox sandbox;

using FilterPtr = std::shared_ptr<FileInfoFilterAbstract>;

// A record as a table cell: its kind and name.
struct Item
{
    file_type type;
    QString name;
};
// Shorthands for data rows: a UTF-8 name with the file or folder kind.
Item File(const char *name) { return {ft_file, QString::fromUtf8(name)}; }
Item Folder(const char *name) { return {ft_directory, QString::fromUtf8(name)}; }

// Rows of the proxy's top level, column 0.
QStringList Rows(const QAbstractItemModel &model)
{
    // Reads only the top level, column 0, display role; child rows are not included, and an empty
    // model gives an empty list.
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.index(row, 0).data().toString();
    return rows;
}

// Answers every display cell of files with "<name>!" and makes folders uncheckable.
class MarkingProxy : public FileInfoProxyAbstract
{
public:
    // When false, both hooks decline, and the test then expects every cell and flag to equal the
    // source model's.
    bool answer = true;
    // Counted on every call, declined or not, so the test can check that the proxy consults the
    // host once per data() call.
    int dataCalls = 0;
    // The check state passed in the most recent call.
    bool lastChecked = false;
    bool ProvideData(const std::shared_ptr<FileInfo> &info, bool isChecked, int column, int role, QVariant &value) override
    {
        ++dataCalls;
        lastChecked = isChecked;
        // Declines anything but column-0 display text of non-folders, leaving value untouched; the
        // folder "dir" therefore keeps its plain name.
        if (!answer || role != Qt::DisplayRole || column != 0 || info->IsDir())
            return false;
        // For example b.txt is shown as "b.txt!".
        value = QString(info->GetFileName() + QLatin1Char('!'));
        return true;
    }
    bool ProvideFlags(const QModelIndex &index, Qt::ItemFlags &flags) override
    {
        // Decides from the row's displayed text, not its record: in the proxy test only "dir"
        // starts with 'd', so only row 0 loses the flag.
        if (!answer || !index.data().toString().startsWith(QLatin1Char('d')))
            return false;
        // Clears only the selectable bit; the other flags the proxy passed in are kept.
        flags &= ~Qt::ItemIsSelectable;
        return true;
    }
};

// Asks the filter of a row as the base class does.
class OpenProxy : public FileModelFilterProxy
{
public:
    using FileModelFilterProxy::FileModelFilterProxy;
    using FileModelFilterProxy::filterAcceptsRow;
};

} // namespace

// These declarations let QTest::addColumn and QFETCH carry the shared filter pointer and Item;
// they must stand at global scope.
Q_DECLARE_METATYPE(FilterPtr)
Q_DECLARE_METATYPE(Item)

class TestFileInfoFilter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Fixes the default locale before any test, so locale-dependent text and orders do not vary
    // between machines.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void filters_data();
    void filters();
    void patternsMatchAsWildcardExpressions();
    void proxyFiltersSortsAndProvides();
    void proxyHasChildrenWhereARowPasses_data();
    void proxyHasChildrenWhereARowPasses();
    void proxyFiltersTheRowAnIndexNames();
    void userPlacesSorterKeepsTheComputerLast();
    void nameOrderIsTheSortersExactly_data();
    void nameOrderIsTheSortersExactly();
};

// Each row pairs one filter with one record and the answer it must give.
void TestFileInfoFilter::filters_data()
{
    QTest::addColumn<FilterPtr>("filter");
    QTest::addColumn<Item>("record");
    QTest::addColumn<bool>("passes");

    // Matching ignores letter case: "*.TXT" passes notes.txt.
    const auto txtPattern = std::make_shared<FileInfoFilterExtensions>(QStringList{QStringLiteral("*.TXT")});
    // With no star, the pattern must match the whole name: notes.txt fails, a file named TXT
    // passes.
    const auto bareTxt = std::make_shared<FileInfoFilterExtensions>(QStringList{QStringLiteral("txt")});
    // With an empty list, every file fails but folders still pass.
    const auto none = std::make_shared<FileInfoFilterExtensions>(QStringList());
    const auto noFolders = std::make_shared<FileInfoFilterExcludeDirectories>();
    const auto noFiles = std::make_shared<FileInfoFilterExcludeFiles>();
    // Both excluders together reject every record of either kind.
    const auto nothing = std::make_shared<FileInfoFilterCopmosite>(QList<FilterPtr>{noFolders, noFiles});
    // A composite with no members passes everything.
    const auto everything = std::make_shared<FileInfoFilterCopmosite>(QList<FilterPtr>());

    QTest::newRow("*.TXT passes notes.txt") << FilterPtr(txtPattern) << File("notes.txt") << true;
    QTest::newRow("*.TXT rejects notes.doc") << FilterPtr(txtPattern) << File("notes.doc") << false;
    // Folders pass a pattern filter whatever their name.
    QTest::newRow("*.TXT passes a folder named txt") << FilterPtr(txtPattern) << Folder("txt") << true;
    QTest::newRow("txt rejects notes.txt") << FilterPtr(bareTxt) << File("notes.txt") << false;
    QTest::newRow("txt passes a file named TXT") << FilterPtr(bareTxt) << File("TXT") << true;
    QTest::newRow("no patterns reject a file") << FilterPtr(none) << File("a.txt") << false;
    QTest::newRow("no patterns pass a folder") << FilterPtr(none) << Folder("a") << true;
    QTest::newRow("files only: a file") << FilterPtr(noFolders) << File("a") << true;
    QTest::newRow("files only: a folder") << FilterPtr(noFolders) << Folder("a") << false;
    QTest::newRow("folders only: a folder") << FilterPtr(noFiles) << Folder("a") << true;
    // A fixed drive counts as a folder, so the files-excluding filter keeps it.
    QTest::newRow("folders only: a drive") << FilterPtr(noFiles) << Item{ft_drive_fixed, QStringLiteral("C")} << true;
    QTest::newRow("both excluded: a file") << FilterPtr(nothing) << File("a") << false;
    QTest::newRow("both excluded: a folder") << FilterPtr(nothing) << Folder("a") << false;
    QTest::newRow("empty composite") << FilterPtr(everything) << Folder("a") << true;
    // Links to folders, mount points and the other never-expanded kinds are files to all.
    for (file_type type : {ft_mount_point, ft_symlink_directory, ft_unexpandable}) {
        // These kinds behave as files: they pass the folder excluder, fail the file excluder, and
        // face the pattern, which odd.txt matches.
        const Item odd{type, QStringLiteral("odd.txt")};
        // addRow formats the kind into the row name, so each kind's three rows get distinct names.
        QTest::addRow("kind %d, files only", type) << FilterPtr(noFolders) << odd << true;
        QTest::addRow("kind %d, folders only", type) << FilterPtr(noFiles) << odd << false;
        QTest::addRow("kind %d, *.TXT", type) << FilterPtr(txtPattern) << odd << true;
    }
}

void TestFileInfoFilter::filters()
{
    QFETCH(FilterPtr, filter);
    QFETCH(Item, record);
    QFETCH(bool, passes);
    // The record's path is "/r/" plus the name, for example "/r/notes.txt"; the filter is called
    // with the shared record.
    QCOMPARE((*filter)(TestRecord::Make(QStringLiteral("/r/") + record.name, record.type)), passes);
    // A null record must fail every filter except a composite, which may answer either way.
    QVERIFY(!(*filter)(nullptr) || std::dynamic_pointer_cast<FileInfoFilterCopmosite>(filter));
}

// The patterns with no wildcard but stars are matched without the expression: they must
// answer as it does, letter case, scripts and UTF-16 pairs included.
void TestFileInfoFilter::patternsMatchAsWildcardExpressions()
{
    // Beside star-only patterns, the list holds ones with ?, brackets, a backslash and regex
    // metacharacters, plus an empty pattern, so every kind is held to the same answer.
    const QStringList patterns{
        QStringLiteral("*.jpg"), QStringLiteral("*.JPG"), QStringLiteral("IMG*"), QStringLiteral("*2023*"),
        QStringLiteral("*о*"), QStringLiteral("*Ö*"), QStringLiteral("*"), QStringLiteral("**"), QString(),
        QStringLiteral("a*b*c"), QStringLiteral("*a*a*"), QStringLiteral("*.tar.gz"), QStringLiteral("txt"),
        QStringLiteral("*."), QStringLiteral("ab*ba"), QStringLiteral("ß*"), QStringLiteral("*İ*"),
        QStringLiteral("a\\b*"), QStringLiteral("*]"), QStringLiteral("*.(1)"), QStringLiteral("$x^*"),
        QStringLiteral("*𝒜*"), QStringLiteral("*.jp?"), QStringLiteral("[ab]*"),
        QStringLiteral("x]*"), QStringLiteral("*[*")};
    // The names cover the empty name, case twins, ſ, ß and İ, whose case mappings differ from
    // plain letters, and names with UTF-16 surrogate pairs.
    const QStringList names{
        QString(), QStringLiteral(".jpg"), QStringLiteral("photo.JPG"), QStringLiteral("IMG_1.png"), QStringLiteral("img"),
        QStringLiteral("ФОТО 2023.txt"), QStringLiteral("Отчёт"), QStringLiteral("schön"), QStringLiteral("SCHÖN"),
        QStringLiteral("aXbYc"), QStringLiteral("abc"), QStringLiteral("ac"), QStringLiteral("aa"), QStringLiteral("a"),
        QStringLiteral("aba"), QStringLiteral("abba"), QStringLiteral("archive.TAR.GZ"), QStringLiteral("tar.gz"),
        QStringLiteral("TXT"), QStringLiteral("notes."), QStringLiteral("ſ"), QStringLiteral("Straße"), QStringLiteral("STRASSE"),
        QStringLiteral("İstanbul"), QStringLiteral("istanbul"), QStringLiteral("a\\b.txt"), QStringLiteral("x]"),
        QStringLiteral("copy.(1)"), QStringLiteral("$x^y"), QStringLiteral("𝒜.jpg"), QStringLiteral("b.jpe"),
        QStringLiteral("x]y"), QStringLiteral("a[b")};
    for (const QString &pattern : patterns) {
        // One filter per pattern, reused for every name.
        const FileInfoFilterExtensions filter(QStringList{pattern});
        // The reference: a case-insensitive wildcard expression, where exactMatch requires the
        // whole name to match.
        QRegExp expression(pattern, Qt::CaseInsensitive, QRegExp::Wildcard);
        for (const QString &name : names) {
            const bool expected = expression.exactMatch(name);
            // On a mismatch the message names the pattern, the name and the expression's answer.
            QVERIFY2(filter(TestRecord::Make(QStringLiteral("/r/") + name, ft_file)) == expected,
                     qPrintable(QStringLiteral("%1 against %2: the expression says %3").arg(pattern, name).arg(expected)));
        }
    }
}

void TestFileInfoFilter::proxyFiltersSortsAndProvides()
{
    auto facade = std::make_shared<ScriptedFacade>();
    FileModel model(facade);
    // The sorter is fixed at construction; sort() only chooses column and order.
    FileModelFilterProxy proxy(std::make_shared<FileModelSorter>());
    proxy.setSourceModel(&model);
    // Checks the proxy's consistency after every change and reports failures through QtTest.
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Sorting is switched on before any row exists.
    proxy.sort(0, Qt::AscendingOrder);
    // Asks the facade for the root listing before the rows are added.
    model.fetchMore(QModelIndex());
    facade->Add(QStringLiteral("/r"), {QStringLiteral("f:/r/b.txt"), QStringLiteral("f:/r/a.doc"),
                                       QStringLiteral("d:/r/dir"), QStringLiteral("f:/r/C.TXT")});
    // Rows come by queued delivery; QTRY_COMPARE processes events until the count matches or times
    // out.
    QTRY_COMPARE(proxy.rowCount(), 4);
    // The sorter's order: folders first, then names by the user's collation.
    QCOMPARE(Rows(proxy), (QStringList{QStringLiteral("dir"), QStringLiteral("a.doc"), QStringLiteral("b.txt"), QStringLiteral("C.TXT")}));
    // Descending reverses the whole order, so the folder goes last: folders-first is part of the
    // comparison, not a fixed group.
    proxy.sort(0, Qt::DescendingOrder);
    QCOMPARE(Rows(proxy), (QStringList{QStringLiteral("C.TXT"), QStringLiteral("b.txt"), QStringLiteral("a.doc"), QStringLiteral("dir")}));
    // Back to ascending for the checks that follow.
    proxy.sort(0, Qt::AscendingOrder);

    // C.TXT matches despite case, dir passes as a folder, and a.doc drops.
    proxy.SetFilter(std::make_shared<FileInfoFilterExtensions>(QStringList{QStringLiteral("*.txt")}));
    QCOMPARE(Rows(proxy), (QStringList{QStringLiteral("dir"), QStringLiteral("b.txt"), QStringLiteral("C.TXT")}));
    // A null filter ends filtering: all four rows come back.
    proxy.SetFilter(nullptr);
    QCOMPARE(proxy.rowCount(), 4);

    // A host object answers where it wants to; a plain file model has no check state, so
    // every row counts as checked.
    auto marking = std::make_shared<MarkingProxy>();
    proxy.SetProxy(marking);
    // The folder row keeps its plain name because the host declines folders.
    QCOMPARE(Rows(proxy), (QStringList{QStringLiteral("dir"), QStringLiteral("a.doc!"), QStringLiteral("b.txt!"), QStringLiteral("C.TXT!")}));
    QVERIFY(marking->lastChecked);
    QVERIFY(!(proxy.flags(proxy.index(0, 0)) & Qt::ItemIsSelectable));
    QVERIFY(proxy.flags(proxy.index(1, 0)) & Qt::ItemIsSelectable);
    // From here the host declines everything; the loop checks every column and four roles against
    // the source model, and that each data() call consults the host exactly once.
    marking->answer = false;
    for (int row = 0; row < proxy.rowCount(); ++row) {
        for (int column = 0; column < proxy.columnCount(); ++column) {
            const QModelIndex index = proxy.index(row, column);
            for (int role : {int(Qt::DisplayRole), int(Qt::DecorationRole), int(Qt::ToolTipRole), int(Qt::CheckStateRole)}) {
                const int before = marking->dataCalls;
                QCOMPARE(proxy.data(index, role), model.data(proxy.mapToSource(index), role));
                QCOMPARE(marking->dataCalls, before + 1);
            }
            QCOMPARE(proxy.flags(index), model.flags(proxy.mapToSource(index)));
        }
    }
}

void TestFileInfoFilter::proxyHasChildrenWhereARowPasses_data()
{
    QTest::addColumn<QStringList>("children");   // of the folder /r/x, as "f:name" or "d:name"
    QTest::addColumn<bool>("listed");            // the folder's listing has come
    QTest::addColumn<QStringList>("patterns");   // none: no filter
    QTest::addColumn<bool>("expected");

    // Zero-padded names: files(3, "doc") gives f:a000.doc, f:a001.doc and f:a002.doc.
    auto files = [](int count, const char *extension) {
        QStringList specs;
        for (int i = 0; i < count; ++i)
            specs << QStringLiteral("f:a%1.%2").arg(i, 3, 10, QLatin1Char('0')).arg(QLatin1String(extension));
        return specs;
    };
    const QStringList txt{QStringLiteral("*.txt")};
    // A folder whose listing has not come counts as having children.
    QTest::newRow("not listed yet") << QStringList() << false << txt << true;
    QTest::newRow("listed, empty") << QStringList() << true << txt << false;
    // An empty listing means no children even without a filter.
    QTest::newRow("listed, empty, no filter") << QStringList() << true << QStringList() << false;
    QTest::newRow("no filter") << files(3, "doc") << true << QStringList() << true;
    QTest::newRow("first row passes") << files(3, "txt") << true << txt << true;
    QTest::newRow("a few rows, none passes") << files(3, "doc") << true << txt << false;
    // The folder child passes the *.txt filter, so the folder has children.
    QTest::newRow("a folder passes any pattern") << (files(3, "doc") << QStringLiteral("d:sub")) << true << txt << true;
    QTest::newRow("64 rows, none passes") << files(64, "doc") << true << txt << false;
    // z.txt sorts after every a### name, so the only passing row is the last; the answer must hold
    // however many rejected rows come first.
    QTest::newRow("64 rejected rows, then one passes") << (files(64, "doc") << QStringLiteral("f:z.txt")) << true << txt << true;
    QTest::newRow("200 rejected rows, then one passes") << (files(200, "doc") << QStringLiteral("f:z.txt")) << true << txt << true;
    QTest::newRow("200 rows, none passes") << files(200, "doc") << true << txt << false;
}

// A folder row has children where the proxy shows one of its rows, whether the proxy has
// filtered that folder before or not, and after the filter changes.
void TestFileInfoFilter::proxyHasChildrenWhereARowPasses()
{
    QFETCH(QStringList, children);
    QFETCH(bool, listed);
    QFETCH(QStringList, patterns);
    QFETCH(bool, expected);

    auto facade = std::make_shared<ScriptedFacade>();
    FileModel model(facade);
    FileModelFilterProxy proxy(std::make_shared<FileModelSorter>());
    proxy.setSourceModel(&model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.sort(0, Qt::AscendingOrder);
    model.fetchMore(QModelIndex());
    // /r holds the folder x and a file, two rows.
    facade->Add(QStringLiteral("/r"), {QStringLiteral("d:/r/x"), QStringLiteral("f:/r/y.doc")});
    QTRY_COMPARE(proxy.rowCount(), 2);
    QStringList specs, paths;
    for (const QString &child : children) {
        // The first two characters are the kind prefix: "f:a000.doc" becomes the spec
        // "f:/r/x/a000.doc" and the path "/r/x/a000.doc".
        specs << child.left(2) + QStringLiteral("/r/x/") + child.mid(2);
        paths << QStringLiteral("/r/x/") + child.mid(2);
    }
    if (listed) {
        model.fetchMore(model.index(QStringLiteral("/r/x")));
        // An empty listing is only completed, with no additions.
        if (!specs.isEmpty())
            facade->Add(QStringLiteral("/r/x"), specs);
        // The complete list ends the listing; the wait below checks that x can no longer fetch.
        facade->Complete(QStringLiteral("/r/x"), paths);
        QTRY_VERIFY(!model.canFetchMore(model.index(QStringLiteral("/r/x"))));
        QTRY_COMPARE(model.rowCount(model.index(QStringLiteral("/r/x"))), children.size());
    }
    // Mapped anew on each use, since a proxy index taken before SetFilter need not stay valid
    // after it.
    auto folder = [&] { return proxy.mapFromSource(model.index(QStringLiteral("/r/x"))); };
    // No patterns means no filter at all.
    const auto filter = patterns.isEmpty() ? nullptr : std::make_shared<FileInfoFilterExtensions>(patterns);

    // Asked first, before the proxy filtered the folder's rows; then after; then again
    // after the filter was set anew (every filtered folder forgotten).
    for (int round = 0; round < 3; ++round) {
        // Round 0 sets the filter, round 1 asks again unchanged, and round 2 sets the same filter
        // anew.
        if (round != 1)
            proxy.SetFilter(filter);
        QCOMPARE(proxy.hasChildren(folder()), expected);
        // Rows are counted only for a listed folder; an unlisted one reports children but has none
        // yet.
        if (listed)
            QCOMPARE(proxy.rowCount(folder()) > 0, expected);
    }
}

void TestFileInfoFilter::userPlacesSorterKeepsTheComputerLast()
{
    auto facade = std::make_shared<ScriptedFacade>();
    FileModel model(facade);
    FileModelFilterProxy proxy(std::make_shared<UserPlacesSorter>());
    proxy.setSourceModel(&model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.fetchMore(QModelIndex());
    // Three places of different kinds: the computer, the desktop and a plain folder.
    QList<FileInfoPtr> places{TestRecord::Make(QStringLiteral("/r/Computer"), ft_computer),
                              TestRecord::Make(QStringLiteral("/r/Desktop"), ft_desktop),
                              TestRecord::Make(QStringLiteral("/r/Zeta"), ft_directory)};
    // Puts the records in the order the facade would deliver them.
    ScriptedFacade::SortForDelivery(places);
    // The additions name the facade's root as both the root and the parent.
    Q_EMIT facade->additions(facade->root, facade->root, places);
    QTRY_COMPARE(proxy.rowCount(), 3);
    proxy.sort(0, Qt::AscendingOrder);
    // The computer sorts last ascending and, since descending reverses the order, first
    // descending.
    QCOMPARE(Rows(proxy).last(), QStringLiteral("Computer"));
    proxy.sort(0, Qt::DescendingOrder);
    QCOMPARE(Rows(proxy).first(), QStringLiteral("Computer"));
}

// A model whose rows a test may order as a derived model does.
class ResortableModel : public FileModel
{
public:
    using FileModel::FileModel;
    // Exposes the model's own row sort to the tests.
    void Resort(int column, Qt::SortOrder order) { SortRows(column, order); }
};

// The name order backwards: a rule of another type than the plain sorter.
class BackwardsSorter : public FileModelSorter
{
public:
    // Swaps the arguments, so every comparison, and with it the whole order, is reversed.
    bool Compare(unsigned int column, std::shared_ptr<FileInfo> a, std::shared_ptr<FileInfo> b) const override
    {
        return FileModelSorter::Compare(column, b, a);
    }
};

void TestFileInfoFilter::nameOrderIsTheSortersExactly_data()
{
    QTest::addColumn<int>("modelOrder");
    // The proxy may take its order from the model's rows only when they stand in it.
    QTest::newRow("model in name order") << 0;
    QTest::newRow("model in reverse name order") << 1;
    QTest::newRow("model by another rule") << 2;
    QTest::newRow("model's rule made the plain one, rows not sorted again") << 3;
}

// The proxy gives exactly the sorter's order, whatever order the model's rows are in: names
// in several scripts, letter case, digits, the same name in folders and files.
void TestFileInfoFilter::nameOrderIsTheSortersExactly()
{
    QFETCH(int, modelOrder);
    auto facade = std::make_shared<ScriptedFacade>();
    ResortableModel model(facade);
    // Orders 2 and 3 give the model the backwards rule before any row arrives.
    if (modelOrder >= 2)
        model.SetSorter(std::make_shared<BackwardsSorter>());
    // The proxy and the expected-order check below share this one sorter.
    auto sorter = std::make_shared<FileModelSorter>();
    FileModelFilterProxy proxy(sorter);
    proxy.setSourceModel(&model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.fetchMore(QModelIndex());
    const QStringList words{QStringLiteral("report"), QStringLiteral("Report"), QStringLiteral("résumé"), QStringLiteral("Resume"),
                            QStringLiteral("Straße"), QStringLiteral("strasse"), QStringLiteral("Отчёт"), QStringLiteral("отчет"),
                            QStringLiteral("写真"), QStringLiteral("報告"), QStringLiteral("file10"), QStringLiteral("file9"),
                            QStringLiteral("a b"), QStringLiteral("a_b"), QStringLiteral("ÆON"), QStringLiteral("aeon"), QStringLiteral(".dot")};
    // A fixed seed makes the 300 draws the same on every run.
    QRandomGenerator random(7);
    QStringList specs;
    for (int i = 0; i < 300; ++i) {
        // One of 17 words plus a digit 0 to 4, so at most 85 distinct names.
        const QString name = words[random.bounded(words.size())] + QString::number(random.bounded(5));
        // Two draws in three make a file, one a folder.
        const QString spec = (random.bounded(3) ? QStringLiteral("f:/r/") : QStringLiteral("d:/r/")) + name;
        // A name already taken as either kind is skipped, so every name appears exactly once.
        if (!specs.contains(spec) && !specs.contains(QStringLiteral("f:/r/") + name) && !specs.contains(QStringLiteral("d:/r/") + name))
            specs << spec;
    }
    facade->Add(QStringLiteral("/r"), specs);
    QTRY_COMPARE(proxy.rowCount(), specs.size());
    if (modelOrder == 1)
        model.Resort(0, Qt::DescendingOrder);
    if (modelOrder == 3)
        model.SetSorter(sorter);   // a plain model's sort() leaves its rows where they are
    auto checkOrder = [&](Qt::SortOrder order) {
        proxy.sort(0, order);
        // Lets a pending delayed sort of the model run before the rows are compared.
        QCoreApplication::processEvents();
        QList<FileInfoPtr> expected;
        // The expected order: the model's rows in the model's order, stable-sorted by the shared
        // sorter, with arguments swapped for descending.
        for (int row = 0; row < model.rowCount(); ++row)
            expected << model.GetFileInfo(model.index(row, 0));
        std::stable_sort(expected.begin(), expected.end(), [&](const FileInfoPtr &a, const FileInfoPtr &b) {
            return order == Qt::AscendingOrder ? sorter->Compare(0, a, b) : sorter->Compare(0, b, a);
        });
        for (int row = 0; row < proxy.rowCount(); ++row) {
            // Rows are compared by full path, so twins differing only in case are told apart.
            const FileInfoPtr shown = model.GetFileInfo(proxy.mapToSource(proxy.index(row, 0)));
            // Rows the sorter calls equal may stand in either order; none are here.
            QCOMPARE(shown->GetFullPath(), expected[row]->GetFullPath());
        }
    };
    checkOrder(Qt::AscendingOrder);
    checkOrder(Qt::DescendingOrder);
    // Rows go and come (freed rows' keys must not name new ones), a layout change of the
    // source's own (a box's change would name no parents) in between.
    QStringList kept;
    // Keeps every even-indexed spec, stripped of its "f:" or "d:" prefix; the complete list drops
    // the rest.
    for (int i = 0; i < specs.size(); i += 2)
        kept << specs[i].mid(2);
    facade->Complete(QStringLiteral("/r"), kept);
    QTRY_COMPARE(proxy.rowCount(), kept.size());
    QStringList more;
    for (int i = 0; i < 40; ++i)
        more << QStringLiteral("f:/r/") + words[random.bounded(words.size())] + QStringLiteral("-new%1").arg(i);
    facade->Add(QStringLiteral("/r"), more);
    QTRY_COMPARE(proxy.rowCount(), kept.size() + more.size());
    // The layout signals are emitted on the model directly, with no rows moved.
    Q_EMIT model.layoutAboutToBeChanged();
    Q_EMIT model.layoutChanged();
    checkOrder(Qt::AscendingOrder);
    checkOrder(Qt::DescendingOrder);

    // Many scattered rows go at once (one layout change of the tree's own, not a row
    // signal per run), and new rows come, perhaps at the freed rows' addresses.
    QStringList many;
    // Four hundred files, n0000 to n0399.
    for (int i = 0; i < 400; ++i)
        many << QStringLiteral("f:/r/n%1").arg(i, 4, 10, QLatin1Char('0'));
    facade->Add(QStringLiteral("/r"), many);
    QTRY_COMPARE(proxy.rowCount(), kept.size() + more.size() + many.size());
    QStringList everyOther;
    for (int i = 0; i < many.size(); i += 2)
        everyOther << many[i].mid(2);
    // The complete list names only the even n rows, so the kept and added rows go as well, leaving
    // 200.
    facade->Complete(QStringLiteral("/r"), everyOther);
    QTRY_COMPARE(proxy.rowCount(), everyOther.size());
    QStringList fresh;
    for (int i = 0; i < 200; ++i)
        fresh << QStringLiteral("f:/r/%1%2").arg(QLatin1Char(i % 2 ? 'a' : 'z')).arg(i, 4, 10, QLatin1Char('0'));
    facade->Add(QStringLiteral("/r"), fresh);
    QTRY_COMPARE(proxy.rowCount(), everyOther.size() + fresh.size());
    checkOrder(Qt::AscendingOrder);
    checkOrder(Qt::DescendingOrder);
}

// The filter answers for the row the source model's index(row, 0, parent) names, and no
// row where that index names none: a parent in another column, a stale parent, a row out of
// range. In both orders of the model's rows (a descending model mirrors them).
void TestFileInfoFilter::proxyFiltersTheRowAnIndexNames()
{
    auto facade = std::make_shared<ScriptedFacade>();
    ResortableModel model(facade);
    // The model has its own tester as well as the proxy's.
    QAbstractItemModelTester modelTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // OpenProxy exposes filterAcceptsRow to the test.
    OpenProxy proxy(std::make_shared<FileModelSorter>());
    proxy.setSourceModel(&model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.fetchMore(QModelIndex());
    facade->Add(QStringLiteral("/r"), {QStringLiteral("d:/r/x"), QStringLiteral("f:/r/a.txt"), QStringLiteral("f:/r/b.doc"),
                                       QStringLiteral("d:/r/gone")});
    QTRY_COMPARE(model.rowCount(), 4);
    model.fetchMore(model.index(QStringLiteral("/r/x")));
    facade->Add(QStringLiteral("/r/x"), {QStringLiteral("f:/r/x/c.txt"), QStringLiteral("f:/r/x/d.doc")});
    QTRY_COMPARE(model.rowCount(model.index(QStringLiteral("/r/x"))), 2);
    // Persistent, so it follows x through the resorts.
    const QPersistentModelIndex x = model.index(QStringLiteral("/r/x"));
    // A plain index taken before its row goes; after the update it names no row.
    const QModelIndex stale = model.index(QStringLiteral("/r/gone"));
    // A size of -1 removes gone; the wait checks three rows remain.
    facade->Update(QStringLiteral("/r"), {QStringLiteral("d:/r/gone,-1")}, false);
    QTRY_COMPARE(model.rowCount(), 3);
    proxy.SetFilter(std::make_shared<FileInfoFilterExtensions>(QStringList{QStringLiteral("*.txt")}));

    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        model.Resort(0, order);
        // Waits until the resort shows: x first ascending, b.doc first descending.
        QTRY_COMPARE(model.index(0, 0).data().toString(), order == Qt::AscendingOrder ? QStringLiteral("x") : QStringLiteral("b.doc"));
        // The parents: the invalid root, the stale index, and x in each of its columns.
        QList<QModelIndex> parents{QModelIndex(), stale};
        for (int column = 0; column < model.columnCount(x); ++column)
            parents << x.sibling(x.row(), column);
        for (const QModelIndex &parent : parents) {
            // Rows from -1 to rowCount + 1 include out-of-range rows on both sides.
            for (int row = -1; row <= model.rowCount(parent) + 1; ++row) {
                const QModelIndex named = model.index(row, 0, parent);
                const std::shared_ptr<FileInfo> record = model.GetFileInfo(named);
                // The expected answer: a valid index with a record that is a folder or whose name
                // ends in ".txt".
                const bool expected = named.isValid() && record && (record->IsDir() || record->GetFileName().endsWith(QLatin1String(".txt")));
                QCOMPARE(proxy.filterAcceptsRow(row, parent), expected);
            }
        }
    }
}

// Creates the application and runs every private slot of the test object as a test.
QTEST_MAIN(TestFileInfoFilter)
#include "tst_fileinfofilter.moc"
