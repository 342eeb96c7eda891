// Thousands of random deliveries against an oracle that computes every node's rows from the
// delivered records alone. The seed is printed and fixed by default, so every run is the
// same; UIKIT_RANDOM_SEED=<n> replays another, UIKIT_RANDOM_SEED=any draws a fresh one, and
// UIKIT_RANDOM_STEPS sets the length. A failure names its step.

#include "filemodel/filemodel.h"
#include "support/scriptedfacade.h"
#include "support/sortingfilemodel.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QtTest>

using namespace VelmoraQT;

namespace {

struct Item
{
    QString name;
    bool dir = false;
    bool hidden = false;
    qint64 size = 0;
};

// What has been delivered: the children of every folder the model holds, by lower-case name.
class Oracle
{
public:
    QMap<QString, QMap<QString, Item>> children;   // parent path -> items

    void Clear() { children.clear(); }

    void Remove(const QString &parent, const QString &key)
    {
        const Item item = children[parent].take(key);
        if (item.dir)
            DropSubtree(parent + QLatin1Char('/') + item.name);
    }

    void DropSubtree(const QString &path)
    {
        for (const Item &child : children.take(path)) {
            if (child.dir)
                DropSubtree(path + QLatin1Char('/') + child.name);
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
    void randomDeliveries();
};

void TestFileModelRandom::randomDeliveries()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QByteArray seedText = qgetenv("UIKIT_RANDOM_SEED");
    const quint32 seed = seedText.isEmpty() ? 20261212u
        : seedText == "any"                 ? QRandomGenerator::global()->generate()
                                            : seedText.toUInt();
    const int steps = qEnvironmentVariableIsSet("UIKIT_RANDOM_STEPS") ? qEnvironmentVariableIntValue("UIKIT_RANDOM_STEPS") : 3000;
    qInfo("random seed %u, %d steps (UIKIT_RANDOM_SEED=%u replays it)", seed, steps, seed);
    QRandomGenerator random(seed);

    const QString root = QStringLiteral("/r");
    ScriptedFacade::mixedPathForms = true;   // the model keys both forms of full path alike
    auto facade = std::make_shared<ScriptedFacade>(root);
    SortingFileModel model(facade);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setDynamicSortFilter(true);
    proxy.sort(0);
    QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTreeView view;
    view.setModel(&model);
    view.resize(400, 600);
    view.show();

    Oracle oracle;
    bool showHidden = model.GetFilter()->ShowHidden();
    bool showFiles = true, patternsOn = false;
    Qt::SortOrder order = Qt::AscendingOrder;
    const QStringList pool = {QStringLiteral("alpha"), QStringLiteral("Beta"), QStringLiteral("gamma"),
                              QStringLiteral("Delta"), QStringLiteral("eps"), QStringLiteral(".hid1"),
                              QStringLiteral("note.t"), QStringLiteral("doc.t"), QStringLiteral("Readme"),
                              QStringLiteral("x1"), QStringLiteral("x10"), QStringLiteral("Äpfel")};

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

    for (int step = 0; step < steps; ++step) {
        const QStringList folders = oracle.Folders(root);
        const QString parent = folders[int(random.bounded(folders.size()))];
        auto &known = oracle.children[parent];
        QString op;
        switch (random.bounded(20)) {
        case 0: case 1: case 2: case 3: case 4: case 5: {
            op = QStringLiteral("additions");
            QStringList specs;
            for (int n = int(random.bounded(1, 5)); n > 0; --n) {
                const QString name = pool[int(random.bounded(pool.size()))];
                if (known.contains(name.toLower()))
                    continue;
                const Item item = randomItem(name, Depth(root, parent) + 1);
                known.insert(name.toLower(), item);
                specs << spec(parent, item);
            }
            if (!specs.isEmpty())
                facade->Add(parent, specs);
            break;
        }
        case 6: case 7: case 8: case 9: case 10: {
            op = QStringLiteral("updates");
            QStringList specs, ignored, names;
            for (int n = int(random.bounded(1, 5)); n > 0; --n) {
                const QString name = pool[int(random.bounded(pool.size()))];
                if (names.contains(name.toLower()))
                    continue;
                names << name.toLower();
                if (!known.contains(name.toLower())) {
                    const Item item = randomItem(name, Depth(root, parent) + 1);
                    known.insert(name.toLower(), item);
                    specs << spec(parent, item);
                    continue;
                }
                Item item = known.value(name.toLower());
                const int change = int(random.bounded(4));
                if (change == 0) {   // gone
                    Item gone = item;
                    gone.size = -1;
                    specs << spec(parent, gone);
                    oracle.Remove(parent, name.toLower());
                } else if (change == 1 && item.name.at(0).isLetter()) {   // only the letter case: ignored
                    Item renamed = item;
                    renamed.name[0] = item.name.at(0).isUpper() ? item.name.at(0).toLower() : item.name.at(0).toUpper();
                    ignored << spec(parent, renamed);
                } else {   // changed
                    item.hidden = !item.hidden;
                    item.size = random.bounded(5000);
                    known.insert(name.toLower(), item);
                    specs << spec(parent, item);
                }
            }
            // The facade keeps its records for ignored changes: they are not taken.
            QList<FileInfoPtr> list = facade->Take(specs);
            for (const QString &i : ignored)
                list << ScriptedFacade::MakeRecord(i);
            ScriptedFacade::SortForDelivery(list);
            if (!list.isEmpty())
                Q_EMIT facade->updates(facade->root, facade->Record(parent), list, random.bounded(2));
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
            model.sort(0, order);
            break;
        case 17:
            if (random.bounded(4) != 0)
                continue;
            op = QStringLiteral("clear");
            model.ClearModel();
            oracle.Clear();
            break;
        default:
            op = QStringLiteral("refresh");
            model.Refresh();
            break;
        }
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (step % 25 == 0)
            view.expandAll();

        // Every shown folder's rows against the oracle.
        const FileModelSorter sorter;
        for (const QString &folder : oracle.Folders(root)) {
            const QModelIndex index = folder == root ? QModelIndex() : model.index(folder);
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
            for (int row = 0; row < model.rowCount(index); ++row)
                got << model.index(row, 0, index).data().toString();
            QVERIFY2(got == want, qPrintable(QStringLiteral("seed %1, step %2 (%3): rows of %4: expected [%5], got [%6]")
                                                 .arg(seed).arg(step).arg(op, folder, want.join(QLatin1Char(',')),
                                                                          got.join(QLatin1Char(',')))));
        }
    }
}

QTEST_MAIN(TestFileModelRandom)
#include "tst_filemodel_random.moc"
