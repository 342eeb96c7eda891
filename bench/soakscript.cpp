// The script of the soak: what the first pass chooses from the picker as it goes (seeded,
// so the same tree and seed give the same steps), and the replay of it in the second pass.

#include "soakrunner.h"

#include "mainwindow.h"

#include "selection/basefileselectormodel.h"

#include <QAbstractProxyModel>
#include <QLineEdit>
#include <QSet>
#include <QTreeView>

#include <iterator>

namespace {

// Patterns as users type them: extensions, parts of names, scripts other than Latin;
// the empty text shows every file again.
const char *const patterns[] = {"*.jpg", "*.pdf *.docx", "*2023*", "IMG*", "*.txt", "", "*о*", "*写真*", "*.tar.gz *.png", ""};

// How often each kind is chosen, in the order of StepKind (Recreate follows a Delete by
// itself and Reset ends the pass).
const int weights[] = {30, 12, 15, 10, 12, 12};

bool Below(const QString &path, const QString &folder)
{
    return path.size() > folder.size() && path.startsWith(folder) && path[folder.size()] == QLatin1Char('/');
}

} // namespace

QModelIndex SoakRunner::ShownFolder()
{
    // The top level, the folder expanded last, or any expanded folder whose rows show.
    std::vector<QModelIndex> shown{QModelIndex()};
    for (const QString &path : expanded) {
        const QModelIndex index = ProxyIndex(path);
        bool visible = index.isValid() && view->isExpanded(index);
        for (QModelIndex above = index.parent(); visible && above.isValid(); above = above.parent())
            visible = view->isExpanded(above);
        if (visible)
            shown.push_back(index);
    }
    const quint32 roll = random.bounded(10u);
    if (roll < 3)
        return shown.front();
    if (roll < 7)
        return shown.back();
    return shown[random.bounded(quint32(shown.size()))];
}

QModelIndex SoakRunner::RandomRow(const QModelIndex &parent, const std::function<bool(const QModelIndex &)> &wanted)
{
    const int rows = proxy->rowCount(parent);
    if (rows == 0)
        return QModelIndex();
    // Half of the tries among the first rows: the sorter puts folders there, and a folder
    // of 100,000 entries holds a few hundred.
    for (int attempt = 0; attempt < 64; ++attempt) {
        const int row = int(random.bounded(quint32(attempt % 2 ? std::min(rows, 64) : rows)));
        const QModelIndex index = proxy->index(row, 0, parent);
        if (wanted(index))
            return index;
    }
    return QModelIndex();
}

bool SoakRunner::Choose(StepKind kind, SoakStep &step)
{
    step = SoakStep();
    step.kind = kind;
    auto isFolder = [this](const QModelIndex &index) { return proxy->hasChildren(index) || view->isExpanded(index); };
    QModelIndex chosen;
    switch (kind) {
    case StepKind::Expand:
        chosen = RandomRow(ShownFolder(), [&](const QModelIndex &index) { return isFolder(index) && !view->isExpanded(index); });
        break;
    case StepKind::Collapse:
        chosen = ShownFolder();   // the top level, which cannot be collapsed, is no choice
        break;
    case StepKind::Check:
        chosen = RandomRow(ShownFolder(), [](const QModelIndex &) { return true; });
        break;
    case StepKind::Uncheck:
        if (!checked.empty() && random.bounded(10u) < 6)
            chosen = ProxyIndex(checked[random.bounded(quint32(checked.size()))]);
        if (!chosen.isValid())
            chosen = RandomRow(ShownFolder(), [](const QModelIndex &) { return true; });
        break;
    case StepKind::Pattern:
        do
            step.text = QString::fromUtf8(patterns[random.bounded(quint32(std::size(patterns)))]);
        while (step.text == pattern->text());
        return true;
    case StepKind::Delete: {
        if (pendingAt >= 0)
            return false;   // one part away at a time: the next may lie inside it
        const QModelIndex folder = ShownFolder();
        step.path = PathOf(folder);
        step.part = std::make_shared<std::vector<DiskEntry>>();
        if (folder.isValid() && random.bounded(2u) == 0) {
            // A sub-folder with all it holds (not a top folder: one is a tenth of the tree).
            const QModelIndex sub = RandomRow(folder, isFolder);
            if (sub.isValid())
                step.names << PathOf(sub);
            return !step.names.isEmpty();
        }
        // A fifth of the folder's files, at most 2,000.
        const int rows = proxy->rowCount(folder);
        const int wanted = std::min(2000, std::max(1, rows / 5));
        QSet<QString> names;
        for (int attempt = 0; attempt < 3 * wanted && names.size() < wanted; ++attempt) {
            const QModelIndex row = proxy->index(int(random.bounded(quint32(rows))), 0, folder);
            if (!isFolder(row))
                names.insert(PathOf(row));
        }
        step.names = QStringList(names.begin(), names.end());
        step.names.sort();   // a QSet's order is not the same from run to run
        return !step.names.isEmpty();
    }
    case StepKind::Recreate:
    case StepKind::Reset:
        return false;
    }
    step.path = PathOf(chosen);
    return chosen.isValid();
}

void SoakRunner::Forget(const SoakStep &step)
{
    auto erase = [](std::vector<QString> &list, const std::function<bool(const QString &)> &gone) {
        list.erase(std::remove_if(list.begin(), list.end(), gone), list.end());
    };
    switch (step.kind) {
    case StepKind::Expand:
        expanded.push_back(step.path);
        break;
    case StepKind::Collapse:
        erase(expanded, [&](const QString &path) { return path == step.path; });
        break;
    case StepKind::Check:
        checked.push_back(step.path);
        break;
    case StepKind::Uncheck:
        erase(checked, [&](const QString &path) { return path == step.path; });
        break;
    case StepKind::Delete:
        // The view forgets what it had expanded in there.
        erase(expanded, [&](const QString &path) {
            return std::any_of(step.names.begin(), step.names.end(),
                               [&](const QString &name) { return path == name || Below(path, name); });
        });
        break;
    case StepKind::Reset:
        expanded.clear();
        checked.clear();
        break;
    case StepKind::Pattern:
    case StepKind::Recreate:
        break;
    }
}

bool SoakRunner::FirstPass(int steps, std::vector<SoakStep> &script, std::vector<SoakResult> &results)
{
    int total = 0;
    for (int weight : weights)
        total += weight;
    auto run = [&](SoakStep step) {
        SoakResult result;
        if (!Run(step, result, 1, int(script.size()) + 1))
            return false;
        Forget(step);
        script.push_back(std::move(step));
        results.push_back(result);
        return true;
    };
    for (int number = 0; number < steps; ++number) {
        SoakStep step;
        if (pendingAt >= 0 && number >= pendingAt) {
            step = pending;
            step.kind = StepKind::Recreate;
            pendingAt = -1;
        } else {
            bool chosen = false;
            for (int attempt = 0; attempt < 20 && !chosen; ++attempt) {
                int roll = int(random.bounded(quint32(total))), kind = 0;
                while (roll >= weights[kind])
                    roll -= weights[kind++];
                chosen = Choose(StepKind(kind), step);
            }
            if (!chosen)
                Choose(StepKind::Pattern, step);
            if (step.kind == StepKind::Delete) {
                pending = step;
                pendingAt = number + 2 + int(random.bounded(3u));
            }
        }
        if (!run(std::move(step)))
            return false;
    }
    if (pendingAt >= 0) {
        SoakStep step = pending;
        step.kind = StepKind::Recreate;
        pendingAt = -1;
        if (!run(std::move(step)))
            return false;
    }
    SoakStep reset;
    reset.kind = StepKind::Reset;
    return run(std::move(reset));
}

bool SoakRunner::Replay(const std::vector<SoakStep> &script, std::vector<SoakResult> &results)
{
    for (std::size_t number = 0; number < script.size(); ++number) {
        SoakResult result;
        if (!Run(script[number], result, 2, int(number) + 1))
            return false;
        results.push_back(result);
    }
    return true;
}
