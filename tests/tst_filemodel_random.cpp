// Thousands of random deliveries against an oracle that computes every node's rows from the
// delivered records alone, with refreshes answered in part or in full, cancels, removals of
// what is not there, names that differ only in letter case, files that become folders and
// a model replaced on a live facade. After every step the tree's own rules are checked too.
// The seeds are fixed, so every run is the same; UIKIT_RANDOM_SEED=<n> replays another,
// UIKIT_RANDOM_SEED=any draws a fresh one, and UIKIT_RANDOM_STEPS sets the length. A failure
// names its seed and step.

#include "filemodel/filemodel.h"
#include "support/scriptedfacade.h"
#include "support/sortingfilemodel.h"
#include "support/usersandbox.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QtTest>

using namespace VelmoraQT;

namespace {

static const UserSandbox sandbox;

struct Item
{
    QString name;
    bool dir = false;
    bool hidden = false;
    qint64 size = 0;
};

// What has been delivered: the children of every folder the model holds, by exact name.
class Oracle
{
public:
    QMap<QString, QMap<QString, Item>> children;   // parent path -> items

    void Clear() { children.clear(); }

    void Remove(const QString &parent, const QString &key)
    {
        const Item item = children[parent].take(key);
        DropSubtree(parent + QLatin1Char('/') + item.name);   // a file may keep what it held as a folder
    }

    void DropSubtree(const QString &path)
    {
        for (const Item &child : children.take(path))
            DropSubtree(path + QLatin1Char('/') + child.name);
    }

    // Drops what only items that are no folders now still hold: a new model is told of
    // folders only.
    void KeepFolders(const QString &root)
    {
        const QStringList folders = Folders(root);
        for (const QString &path : children.keys()) {
            if (!folders.contains(path))
                children.remove(path);
        }
    }

    // Folders the model holds: the root and every delivered folder.
    QStringList Folders(const QString &root) const
    {
        QStringList folders{root};
        for (int i = 0; i < folders.size(); ++i) {
            for (const Item &item : children.value(folders[i])) {
                if (item.dir)
                    folders << folders[i] + QLatin1Char('/') + item.name;
            }
        }
        return folders;
    }
};

int Depth(const QString &root, const QString &path)
{
    return path == root ? 0 : path.mid(root.size()).count(QLatin1Char('/'));
}

// The filter's rules, written out again.
bool Accepted(const Item &item, bool showHidden, bool showFiles, bool patternsOn)
{
    if (!showHidden && item.hidden)
        return false;
    if (!item.dir && !showFiles)
        return false;
    if (!item.dir && patternsOn)
        return QRegExp(QStringLiteral("*.t"), Qt::CaseSensitive, QRegExp::Wildcard).exactMatch(item.name);
    return true;
}

} // namespace

class TestFileModelRandom : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void randomDeliveries_data();
    void randomDeliveries();
};

namespace {

// A model with everything that watches it: the tester, a sorting proxy with its own tester,
// and a shown tree view.
struct Stage
{
    explicit Stage(std::shared_ptr<ScriptedFacade> facade)
        : model(std::move(facade)), tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest)
    {
        proxy.setSourceModel(&model);
        proxy.setDynamicSortFilter(true);
        proxy.sort(FileModel::NameColumn);
        view.setModel(&model);
        view.resize(400, 600);
        view.show();
    }
    SortingFileModel model;
    QAbstractItemModelTester tester;
    QSortFilterProxyModel proxy;
    QAbstractItemModelTester proxyTester{&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest};
    QTreeView view;
};

} // namespace

void TestFileModelRandom::randomDeliveries_data()
{
    QTest::addColumn<quint32>("seed");
    const QByteArray seedText = qgetenv("UIKIT_RANDOM_SEED");
    if (!seedText.isEmpty()) {
        const quint32 seed = seedText == "any" ? QRandomGenerator::global()->generate() : seedText.toUInt();
        QTest::newRow(QByteArray::number(seed).constData()) << seed;
        return;
    }
    for (quint32 seed : {20261212u, 7u, 424242u})
        QTest::newRow(QByteArray::number(seed).constData()) << seed;
}

void TestFileModelRandom::randomDeliveries()
{
    QFETCH(quint32, seed);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const int steps = qEnvironmentVariableIsSet("UIKIT_RANDOM_STEPS") ? qEnvironmentVariableIntValue("UIKIT_RANDOM_STEPS") : 2000;
    qInfo("random seed %u, %d steps (UIKIT_RANDOM_SEED=%u replays it)", seed, steps, seed);
    QRandomGenerator random(seed);

    const QString root = QStringLiteral("/r");
    ScriptedFacade::mixedPathForms = true;   // the model keys both forms of full path alike
    auto facade = std::make_shared<ScriptedFacade>(root);
    auto stage = std::make_unique<Stage>(facade);

    Oracle oracle;
    bool showHidden = stage->model.GetFilter()->ShowHidden();
    bool showFiles = true, patternsOn = false;
    Qt::SortOrder order = Qt::AscendingOrder;
    // Twins that differ only in letter case are two files.
    const QStringList pool = {QStringLiteral("alpha"), QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("gamma"),
                              QStringLiteral("Delta"), QStringLiteral("eps"), QStringLiteral(".hid1"),
                              QStringLiteral("note.t"), QStringLiteral("NOTE.t"), QStringLiteral("doc.t"), QStringLiteral("Readme"),
                              QStringLiteral("x1"), QStringLiteral("x10"), QStringLiteral("Äpfel"), QStringLiteral("äpfel")};

    auto spec = [](const QString &path, const Item &item) -> QString {
        return (item.dir ? QStringLiteral("d:") : QStringLiteral("f:")) + path + QLatin1Char('/') + item.name
            + QLatin1Char(',') + QString::number(item.size) + (item.hidden ? QStringLiteral(",h") : QString());
    };
    auto randomItem = [&](const QString &name, int depth) {
        Item item;
        item.name = name;
        item.dir = depth < 3 && random.bounded(3) == 0;
        item.hidden = name.startsWith(QLatin1Char('.')) || random.bounded(5) == 0;
        item.size = random.bounded(5000);
        return item;
    };
    // What a facade sends again when asked for a folder it listed: every known child (or, cut
    // short, the first part of them) as new records.
    auto resend = [&](const QString &folder, bool partly) {
        QStringList specs;
        const auto known = oracle.children.value(folder);
        int left = partly ? int(random.bounded(known.size() + 1)) : known.size();
        for (const Item &item : known) {
            if (left-- <= 0)
                break;
            specs << spec(folder, item);
        }
        if (!specs.isEmpty())
            facade->Add(folder, specs);
    };
    auto applyFilter = [&](FileModel &model) {
        model.GetFilter()->ShowHidden(showHidden);
        model.GetFilter()->ShowFiles(showFiles);
        model.GetFilter()->SetNameFilters({QStringLiteral("*.t")});
        model.GetFilter()->SetNameFilterDisables(patternsOn);
    };

    for (int step = 0; step < steps; ++step) {
        SortingFileModel &model = stage->model;
        const QStringList folders = oracle.Folders(root);
        const QString parent = folders[int(random.bounded(folders.size()))];
        auto &known = oracle.children[parent];
        const int depth = Depth(root, parent) + 1;
        QString op;
        switch (random.bounded(24)) {
        case 0: case 1: case 2: case 3: case 4: case 5: {
            op = QStringLiteral("additions");
            QStringList specs;
            for (int n = int(random.bounded(1, 5)); n > 0; --n) {
                const QString name = pool[int(random.bounded(pool.size()))];
                // A name already there comes again as a fresh record: it refreshes its row.
                Item item = known.contains(name) ? known.value(name) : randomItem(name, depth);
                item.size = random.bounded(5000);
                known.insert(name, item);
                specs << spec(parent, item);
            }
            facade->Add(parent, specs);
            break;
        }
        case 6: case 7: case 8: case 9: case 10: {
            op = QStringLiteral("updates");
            QStringList specs, names;
            for (int n = int(random.bounded(1, 5)); n > 0; --n) {
                const QString name = pool[int(random.bounded(pool.size()))];
                if (names.contains(name))
                    continue;
                names << name;
                if (!known.contains(name)) {
                    if (random.bounded(3) == 0) {   // the removal of something absent
                        Item absent = randomItem(name, depth);
                        absent.size = -1;
                        specs << spec(parent, absent);
                        continue;
                    }
                    const Item item = randomItem(name, depth);
                    known.insert(name, item);
                    specs << spec(parent, item);
                    continue;
                }
                Item item = known.value(name);
                const int change = int(random.bounded(4));
                if (change == 0) {   // gone
                    Item gone = item;
                    gone.size = -1;
                    specs << spec(parent, gone);
                    oracle.Remove(parent, name);
                    continue;
                }
                if (change == 1 && (item.dir || depth < 3))   // a file turned folder, or back
                    item.dir = !item.dir;
                item.hidden = !item.hidden;
                item.size = random.bounded(5000);
                known.insert(name, item);
                specs << spec(parent, item);
            }
            if (!specs.isEmpty())
                facade->Update(parent, specs, random.bounded(2));
            break;
        }
        case 11: case 12: {
            op = QStringLiteral("complete list");
            QStringList paths;
            for (const QString &key : known.keys()) {
                if (random.bounded(4) == 0)
                    oracle.Remove(parent, key);
                else
                    paths << parent + QLatin1Char('/') + known.value(key).name;
            }
            paths << parent + QStringLiteral("/not-added-by-a-list");
            facade->Complete(parent, paths);
            break;
        }
        case 13:
            op = QStringLiteral("filter: hidden");
            showHidden = !showHidden;
            model.GetFilter()->ShowHidden(showHidden);
            break;
        case 14:
            op = QStringLiteral("filter: files");
            showFiles = !showFiles;
            model.GetFilter()->ShowFiles(showFiles);
            break;
        case 15:
            op = QStringLiteral("filter: patterns");
            patternsOn = !patternsOn;
            model.GetFilter()->SetNameFilters({QStringLiteral("*.t")});
            model.GetFilter()->SetNameFilterDisables(patternsOn);
            break;
        case 16:
            op = QStringLiteral("sort order");
            order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
            model.sort(FileModel::NameColumn, order);
            break;
        case 17:
            if (random.bounded(4) != 0)
                continue;
            op = QStringLiteral("clear");
            model.ClearModel();
            oracle.Clear();
            break;
        case 18: case 19: {
            // A refresh, answered for some folders in full, for some in part (as if the
            // listing were still going), for some not at all.
            op = QStringLiteral("refresh");
            const int before = facade->requests.size();
            model.Refresh();
            QSet<QString> asked;
            for (int i = before; i < facade->requests.size(); ++i)
                asked << facade->requests[i].parent;
            for (const QString &folder : oracle.Folders(root)) {
                if (asked.contains(folder) && random.bounded(3) != 0)
                    resend(folder, random.bounded(2));
            }
            break;
        }
        case 20: {
            // A cancel drops every listing under way; the view fetches again and the facade
            // answers anew.
            op = QStringLiteral("cancel, fetch again");
            model.StopGatherer();
            const QModelIndex index = parent == root ? QModelIndex() : model.index(parent);
            if (parent == root || index.isValid()) {
                if (model.canFetchMore(index))
                    model.fetchMore(index);
                resend(parent, false);
            }
            break;
        }
        case 21:
            if (random.bounded(8) != 0)
                continue;
            // The model goes while the facade lives on; the next one is answered with
            // everything the facade knows.
            op = QStringLiteral("model replaced");
            stage.reset();
            stage = std::make_unique<Stage>(facade);
            applyFilter(stage->model);
            stage->model.sort(FileModel::NameColumn, order);
            QCoreApplication::processEvents();
            oracle.KeepFolders(root);
            for (const QString &folder : oracle.Folders(root))
                resend(folder, false);
            break;
        default:
            op = QStringLiteral("refresh, unanswered");
            model.Refresh();
            break;
        }
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (step % 25 == 0)
            stage->view.expandAll();

        SortingFileModel &shown = stage->model;
        const QString broken = shown.Private()->CheckInvariants();
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("seed %1, step %2 (%3): %4").arg(seed).arg(step).arg(op, broken)));
        // Every shown folder's rows against the oracle.
        const FileModelSorter sorter;
        for (const QString &folder : oracle.Folders(root)) {
            const QModelIndex index = folder == root ? QModelIndex() : shown.index(folder);
            if (folder != root && !index.isValid())
                continue;   // under a hidden folder: no view sees it
            QList<FileInfoPtr> expected;
            for (const Item &item : oracle.children.value(folder)) {
                if (Depth(root, folder) >= 2 && !Accepted(item, showHidden, showFiles, patternsOn))
                    continue;
                expected << ScriptedFacade::MakeRecord(spec(folder, item));
            }
            std::stable_sort(expected.begin(), expected.end(),
                             [&](const FileInfoPtr &a, const FileInfoPtr &b) { return sorter.Compare(0, a, b); });
            if (order == Qt::DescendingOrder)
                std::reverse(expected.begin(), expected.end());
            QStringList want, got;
            for (const auto &r : expected)
                want << r->GetFileName();
            for (int row = 0; row < shown.rowCount(index); ++row)
                got << shown.index(row, FileModel::NameColumn, index).data().toString();
            // Equal under the sorter (twins, in some locales) may stand either way round.
            if (got != want) {
                QStringList gotSorted = got, wantSorted = want;
                gotSorted.sort();
                wantSorted.sort();
                bool tiesOnly = gotSorted == wantSorted;
                for (int i = 0; tiesOnly && i < got.size(); ++i)
                    tiesOnly = got[i].compare(want[i], Qt::CaseInsensitive) == 0;
                if (tiesOnly)
                    continue;
            }
            QVERIFY2(got == want, qPrintable(QStringLiteral("seed %1, step %2 (%3): rows of %4: expected [%5], got [%6]")
                                                 .arg(seed).arg(step).arg(op, folder, want.join(QLatin1Char(',')),
                                                                          got.join(QLatin1Char(',')))));
        }
    }
}

QTEST_MAIN(TestFileModelRandom)
#include "tst_filemodel_random.moc"
