// The cost of check boxes: one full pass of the check state over every loaded row, by tree
// size and list length (per row, and how it grows), and the GUI stall of one click behind
// a sorting proxy in a shown view, against the rule written plainly (tests/support) under
// a proxy that asks the sorter for every comparison, in the same run.
//
//   bench_selection [--quick] [--rounds N]

#include "benchutil.h"
#include "filemodel/filemodelfilterproxy.h"
#include "support/plainselectionrule.h"

#include <QApplication>
#include <QTimer>
#include <QTreeView>

#include <cstdio>

using namespace VelmoraQT;

namespace {

// In-memory records: folders and files under /mem.
class Record : public FileInfo
{
public:
    // Each record gets its own fresh FileInfoCore. Full paths are folder + name, so "/mem/" and
    // "d000003" give "/mem/d000003", the same form MakeSelection writes its entries in.
    Record(QString folder, QString name, file_type type)
        : FileInfo(std::make_shared<FileInfoCore>()), folder(std::move(folder)), name(std::move(name)), type(type)
    {
    }
    QString GetDisplayName() override { return name; }
    QString GetFileName() override { return name; }
    QString GetFullPath() override { return folder + name; }
    QString GetPath() override { return folder; }
    qint64 GetSize() const override { return 1000; }
    file_type GetFileType() override { return type; }
    // Only directories report children, so the view offers expansion just on folder rows.
    bool HasChildren() const override { return type == ft_directory; }
    // Records are equal only when they are the same object, so two records with the same path
    // still count as different.
    bool operator==(const FileInfo &other) const override { return this == &other; }
    void operator=(const FileInfo &&) override {}
    bool IsNative() const override { return false; }
    const void *GetPIDL() const override { return nullptr; }

    QString folder, name;
    file_type type;
};

class MemoryFacade : public FileFacade
{
public:
    // The root's folder is empty, so its full path is just "/mem", and the top folders' prefix
    // "/mem/" continues it.
    FileInfoPtr root = std::make_shared<Record>(QString(), QStringLiteral("/mem"), ft_directory);
    // Filled by Keep. QHash::value gives a null pointer for a path that was never built.
    QHash<QString, FileInfoPtr> byPath;
    FileInfoPtr GetRoot() override { return root; }
    void SetRoot(FileInfoPtr) override {}
    FileInfoPtr FileInfoByPath(const QString &path) override { return byPath.value(path); }
    void GetInfoChain(FileInfoPtr, QList<FileInfoPtr> &) override {}
    // Children are never fetched on request: every record reaches the model only through the
    // signals that Build emits.
    void RetrieveChildren(FileInfoPtr, const QList<FileInfoPtr> &, FileInfoPtr, bool, bool) override {}
    void RetrieveChildren(FileInfoPtr, const QList<FileInfoPtr> &, FileInfoPtr) override {}
    void RefreshInfo(FileInfoPtr, const QString &) override {}
    FileInfoPtr FindChild(FileInfoPtr, const QString &) override { return nullptr; }

    // `folders` folders of `files` files each, delivered and populated.
    void Build(int folders, int files)
    {
        QList<FileInfoPtr> top;
        for (int f = 0; f < folders; ++f)
            top << Keep(std::make_shared<Record>(QStringLiteral("/mem/"), QStringLiteral("d%1").arg(f, 6, 10, QLatin1Char('0')), ft_directory));
        Q_EMIT additions(root, root, top);
        Q_EMIT setPopulated(root, true);
        // The top level is delivered and its events handled before any folder's children arrive,
        // so each folder already has a row when its files are added under it.
        QCoreApplication::processEvents();
        for (const FileInfoPtr &folder : top) {
            QList<FileInfoPtr> children;
            for (int i = 0; i < files; ++i)
                children << Keep(std::make_shared<Record>(folder->GetFullPath() + QLatin1Char('/'),
                                                          QStringLiteral("f%1.txt").arg(i, 6, 10, QLatin1Char('0')), ft_file));
            Q_EMIT additions(root, folder, children);
            Q_EMIT setPopulated(folder, true);
        }
        // The second pass handles events that the first may post while the deliveries are
        // processed.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Registers the record under its full path, so FileInfoByPath can resolve selection paths such
    // as "/mem/d000000/f000000.txt".
    FileInfoPtr Keep(FileInfoPtr record)
    {
        byPath.insert(record->GetFullPath(), record);
        return record;
    }
};

// The plain rule as the model's answer, for the comparison.
class PlainModel : public ProbedSelectorModel
{
public:
    // The rule is given the model itself, so it reads the same rows the view shows.
    explicit PlainModel(std::shared_ptr<FileFacade> facade) : ProbedSelectorModel(std::move(facade)), rule(*this) {}
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::CheckStateRole && index.column() == 0)
            return int(rule.Box(index));
        return ProbedSelectorModel::data(index, role);
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        // The rule records the click, and the base model still gets the value, so its own state
        // follows as well.
        if (role == Qt::CheckStateRole && index.column() == 0)
            rule.Check(index, value.toInt());
        return ProbedSelectorModel::setData(index, value, role);
    }
    PlainSelectionRule rule;
};

// The proxy as written plainly: every comparison asks the sorter, which collates the texts.
class PlainProxy : public QSortFilterProxyModel
{
public:
    explicit PlainProxy(std::shared_ptr<FileModelSorter> sorter) : sorter(std::move(sorter)) {}
    // No keys are cached here: each comparison reads both records from the source model and asks
    // the sorter again, using the proxy's sort column.
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        const auto *model = static_cast<const FileModel *>(sourceModel());
        return sorter->Compare(unsigned(sortColumn()), model->GetFileInfo(left), model->GetFileInfo(right));
    }
    std::shared_ptr<FileModelSorter> sorter;
};

struct Selection
{
    std::vector<QString> includes, excludes;
};

// `entries` list entries over a tree of `folders` x `files`: folders included, files
// inside them excluded.
Selection MakeSelection(int folders, int files, int entries)
{
    Selection s;
    // Half the entries become included folders, at least one and at most one per folder, spaced
    // evenly. The rest become excluded files. For 1,000 folders and 10 entries this gives 5
    // includes with stride 200 (d000000, d000200 … d000800), then 5 excludes: f000000 in each of
    // those folders, since e / 5 is 0.
    const int included = std::min(folders, std::max(1, entries / 2));
    for (int f = 0; f < included; ++f)
        s.includes.push_back(QStringLiteral("/mem/d%1").arg(f * (folders / included), 6, 10, QLatin1Char('0')));
    for (int e = 0; int(s.includes.size()) + e < entries; ++e) {
        const QString &folder = s.includes[std::size_t(e) % s.includes.size()];
        // Excluded files cycle through the included folders. Each full cycle moves the file index
        // 7 further, wrapping at `files`.
        s.excludes.push_back(folder + QStringLiteral("/f%1.txt").arg((e / int(s.includes.size()) * 7) % files, 6, 10, QLatin1Char('0')));
    }
    return s;
}

double PassNsPerRow(FileSelectorModel &model, const Selection &selection, int rounds, int &rows)
{
    std::vector<double> perRow;
    for (int r = 0; r < rounds; ++r) {
        model.SetSelectedItems(selection.includes, selection.excludes);   // every cached answer goes
        QElapsedTimer clock;
        clock.start();
        rows = 0;
        qint64 checked = 0;
        // Only two levels are walked, top folders and their files, which is the whole tree Build
        // makes. `rows` counts both and ends up holding the last round's count.
        for (int top = 0; top < model.rowCount(); ++top) {
            const QModelIndex folder = model.index(top, 0);
            checked += model.data(folder, Qt::CheckStateRole).toInt();
            ++rows;
            for (int row = 0; row < model.rowCount(folder); ++row) {
                checked += model.data(model.index(row, 0, folder), Qt::CheckStateRole).toInt();
                ++rows;
            }
        }
        // The time is taken per row rather than per pass, so trees of different sizes compare
        // directly. The median over the rounds is returned.
        perRow.push_back(double(clock.nsecsElapsed()) / rows);
        // Reading the sum keeps the check-state results in use.
        if (checked < 0)
            std::printf("?");
    }
    return Median(perRow);
}

// The longest the GUI thread is held by one click on a folder's box, until the view has
// painted again.
template <typename Model, typename Proxy>
double ClickStallMs(int folders, int files, const Selection &selection, int rounds)
{
    std::vector<double> stalls;
    for (int r = 0; r < rounds; ++r) {
        // Everything is built afresh each round, so no answer cached in a model or proxy carries
        // over into the next click.
        auto facade = std::make_shared<MemoryFacade>();
        Model model(facade);
        Proxy proxy(std::make_shared<FileModelSorter>());
        proxy.setSourceModel(&model);
        QTreeView view;
        view.setUniformRowHeights(true);
        view.setModel(&proxy);
        // Sorting is switched on before Build, so the rows arrive into a proxy that is already
        // sorting.
        view.setSortingEnabled(true);
        view.sortByColumn(0, Qt::AscendingOrder);
        view.resize(900, 700);
        view.show();
        facade->Build(folders, files);
        model.SetSelectedItems(selection.includes, selection.excludes);
        // PlainModel answers check state from its rule, which holds its own copy of the selection
        // and must be given it too.
        if constexpr (std::is_same_v<Model, PlainModel>)
            model.rule.SetSelectedItems(selection.includes, selection.excludes);
        // Opening the first three folders puts file rows on screen, so the repaint after the click
        // draws children as well as folders.
        for (int top = 0; top < 3; ++top)
            view.expand(proxy.index(top, 0));
        QCoreApplication::processEvents();
        // Row 1 is taken from the proxy after sorting, so the click goes through the mapping back
        // to the source row.
        const QModelIndex target = proxy.index(1, 0);
        QElapsedTimer clock;
        clock.start();
        // The clock covers the click, a forced repaint of the viewport and the events left queued
        // behind them.
        proxy.setData(target, Qt::Checked, Qt::CheckStateRole);
        view.viewport()->repaint();
        QCoreApplication::processEvents();
        stalls.push_back(clock.nsecsElapsed() / 1e6);
    }
    return Median(stalls);
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the views be created and painted without a display, unless the
    // environment already chooses another platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QStringList args = app.arguments();
    const bool quick = args.contains(QStringLiteral("--quick"));
    const int roundsAt = args.indexOf(QStringLiteral("--rounds"));
    // --quick forces one round whatever --rounds says. The index must be above 0 because
    // arguments() starts with the program path. With neither option, 5 rounds are run.
    const int rounds = quick ? 1 : roundsAt > 0 ? args.value(roundsAt + 1).toInt() : 5;

    // Trees of 10,000 and 100,000 rows (folders of 99 files), lists of 10 and 1,000 entries.
    const int small = quick ? 10 : 100, large = quick ? 100 : 1000, files = quick ? 9 : 99;
    std::printf("check state: one full pass over every loaded row, first pass after a selection change\n");
    // Indexed [tree][list]: the first index is the small or large tree, the second is 10 or 1,000
    // entries.
    double perRow[2][2] = {};
    int index = 0;
    // Take the small tree: 100 folders of 99 files give 100 × 100 = 10,000 rows. One model serves
    // both list lengths, and PassNsPerRow resets its selection each round.
    for (int folders : {small, large}) {
        auto facade = std::make_shared<MemoryFacade>();
        FileSelectorModel model(facade);
        facade->Build(folders, files);
        int listIndex = 0;
        for (int entries : {10, 1000}) {
            int rows = 0;
            const double ns = PassNsPerRow(model, MakeSelection(folders, files, entries), rounds, rows);
            perRow[index][listIndex++] = ns;
            std::printf("    %7d rows, %5d entries: %8.0f ns per row\n", rows, entries, ns);
        }
        ++index;
    }
    // Tree growth divides the large tree by the small one at the same list length. List growth
    // divides 1,000 entries by 10 on the same tree. A ratio of 1 means the cost per row does not
    // grow.
    std::printf("    growth per row: tree x10 %.2f (10 entries), %.2f (1,000 entries); list x100 %.2f (10k rows), "
                "%.2f (100k rows) (target: each at most 2)\n",
                perRow[1][0] / perRow[0][0], perRow[1][1] / perRow[0][1], perRow[0][1] / perRow[0][0],
                perRow[1][1] / perRow[1][0]);

    const Selection clickSelection = MakeSelection(large, files, 10);
    const double ours = ClickStallMs<FileSelectorModel, FileModelFilterProxy>(large, files, clickSelection, rounds);
    // The plain contender runs at most 3 rounds.
    const double plain = ClickStallMs<PlainModel, PlainProxy>(large, files, clickSelection, quick ? 1 : std::min(rounds, 3));
    std::printf("one click behind a sorting proxy in a shown view, %d rows: %.1f ms, the plain rule and proxy %.1f ms: "
                "ratio %.2f (target: at most 0.33)\n",
                large * (files + 1), ours, plain, plain > 0 ? ours / plain : 0.0);
    return 0;
}
