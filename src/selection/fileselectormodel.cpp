/*
 * Derives a tri-state check box for each row from two path lists: includes (chosen) and excludes
 * (cut out below a choice). setData maps the clicked row through the path table and moves its path
 * onto one list, after dropping the entries at or below it from both lists. data answers the check
 * role through GetCheckState. GetCheckState keeps its answers, paths, mapped indexes and lookup
 * structures in Cache, and every structural model signal and every InfoWasUpdated drops all of
 * them at once. Reading the excludes first drops those that no include covers, then queues a
 * layout notice for the views.
 */
#include "selection/fileselectormodel.h"

#include "selection/selectionrules_p.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace VelmoraQT {

using namespace SelectionRules;

// Answers of the rule since the last change. Every field is rebuilt on demand and all of
// them are dropped together by Invalidate.
struct FileSelectorModel::Cache
{
    // nullopt means the list was never built, which differs from a built list that found no rows.
    std::optional<std::vector<QModelIndex>> includeIndexes, excludeIndexes;
    Containment inIncludes, inExcludes;   // over the two index lists
    DeepestEntries deepestIncludes, deepestExcludes;
    QSet<QString> includeSet, excludeSet;  // exact membership
    bool setsBuilt = false;
    QHash<const void *, Qt::CheckState> states;   // by the node of the mapped index
    QHash<const void *, QModelIndex> mapped;      // row node -> mapped index
    QHash<const void *, QString> paths;           // row node -> GetPathByIndex

    // deepestExcludes is left out because GetCheckStateByPathOnly builds it together with
    // deepestIncludes.
    bool Empty() const { return !setsBuilt && states.isEmpty() && mapped.isEmpty() && paths.isEmpty()
                                && !includeIndexes && !excludeIndexes && !deepestIncludes.Built(); }
};

FileSelectorModel::FileSelectorModel(std::shared_ptr<FileFacade> facade, QObject *parent)
    : BaseFileSelectorModel(std::move(facade), parent), cache(std::make_unique<Cache>())
{
    // Connected before any view: the cache is empty before anyone asks after a change.
    auto drop = [this] { Invalidate(); };
    // These six signals share one signature, so one initializer list can hold them. The move,
    // data, layout and reset signals differ in type and are connected one by one.
    for (auto signal : {&QAbstractItemModel::rowsAboutToBeInserted, &QAbstractItemModel::rowsInserted,
                        &QAbstractItemModel::rowsAboutToBeRemoved, &QAbstractItemModel::rowsRemoved,
                        &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(this, signal, this, drop);
    connect(this, &QAbstractItemModel::rowsMoved, this, drop);
    connect(this, &QAbstractItemModel::rowsAboutToBeMoved, this, drop);
    connect(this, &QAbstractItemModel::dataChanged, this, drop);
    connect(this, &QAbstractItemModel::layoutAboutToBeChanged, this, drop);
    connect(this, &QAbstractItemModel::layoutChanged, this, drop);
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, drop);
    connect(this, &QAbstractItemModel::modelReset, this, drop);
}

FileSelectorModel::~FileSelectorModel() = default;

// The method is const because const paths such as InfoWasUpdated call it. The Empty test saves
// rebuilding the cache during a burst of signals when nothing has been cached since the last drop.
void FileSelectorModel::Invalidate() const
{
    if (!cache->Empty())
        *cache = Cache();
}

void FileSelectorModel::InfoWasUpdated(std::weak_ptr<FileInfo> info) const
{
    // The tree calls this for every row a listing brings, and each call adds or replaces a path
    // entry, so the cache is dropped each time.
    BaseFileSelectorModel::InfoWasUpdated(std::move(info));
    Invalidate();   // the path table changed: mapped indexes may differ
}

// ---------------------------------------------------------------------------------------
// Reading the boxes

QVariant FileSelectorModel::data(const QModelIndex &index, int role) const
{
    // Only the box of column 0 is computed here. Every other column and role goes to the base
    // model.
    if (role != Qt::CheckStateRole || index.column() != 0)
        return BaseFileSelectorModel::data(index, role);
    // Mapped indexes are cached by row node, so every index that names the same node shares one
    // entry.
    const void *node = index.internalPointer();
    auto mapped = cache->mapped.constFind(node);
    if (mapped == cache->mapped.constEnd())
        mapped = cache->mapped.insert(node, GetMappedIndex(index));
    const QModelIndex mappedIndex = mapped.value();   // (the rule fills other tables as it goes)
    return QVariant(int(GetCheckState(mappedIndex)));
}

// With no includes, every row is Unchecked, whatever the excludes hold. Otherwise the exact lists
// decide first, then includes below x, then the nearest listed ancestor, then the path text alone.
Qt::CheckState FileSelectorModel::GetCheckState(const QModelIndex &x) const
{
    if (includes.empty() || !x.isValid())
        return Qt::Unchecked;
    const auto known = cache->states.constFind(x.internalPointer());
    if (known != cache->states.constEnd())
        return known.value();
    // The sets are built only once a check state is actually needed, and Invalidate discards them.
    if (!cache->setsBuilt) {
        cache->includeSet = QSet<QString>(includes.begin(), includes.end());
        cache->excludeSet = QSet<QString>(excludes.begin(), excludes.end());
        cache->setsBuilt = true;
    }
    // Memoizes GetPathByIndex per node, because the rule asks for the same paths many times.
    auto pathOf = [this](const QModelIndex &index) {
        const void *node = index.internalPointer();
        auto found = cache->paths.constFind(node);
        if (found == cache->paths.constEnd())
            found = cache->paths.insert(node, GetPathByIndex(index));
        return found.value();
    };
    auto excludeIndexes = [this]() -> const std::vector<QModelIndex> & {
        if (!cache->excludeIndexes)
            cache->excludeIndexes = GetIndexesByPaths(excludes);
        return *cache->excludeIndexes;
    };
    auto includeIndexes = [this]() -> const std::vector<QModelIndex> & {
        if (!cache->includeIndexes)
            cache->includeIndexes = GetIndexesByPaths(includes);
        return *cache->includeIndexes;
    };
    // IsIndexInParents, answered from the containment index.
    auto containsSome = [&](Containment &index, const std::vector<QModelIndex> &items) {
        // Built on first use from the index list, then reused until the next Invalidate.
        if (!index.Built())
            index.Build(items, pathOf);
        return index.ContainsSome(x, pathOf(x));
    };
    auto inExcludes = [&] { return containsSome(cache->inExcludes, excludeIndexes()); };
    auto inIncludes = [&] { return containsSome(cache->inIncludes, includeIndexes()); };

    const QString path = pathOf(x);
    Qt::CheckState state;
    // For example, with includes [A] and excludes [A/B], row A is PartiallyChecked.
    if (cache->includeSet.contains(path)) {
        state = inExcludes() ? Qt::PartiallyChecked : Qt::Checked;
    } else if (cache->excludeSet.contains(path)) {
        // An excluded row becomes PartiallyChecked when some include lies below it, for example
        // excludes [A] with includes [A/B/C].
        state = inIncludes() ? Qt::PartiallyChecked : Qt::Unchecked;
    } else if (inIncludes()) {
        // A row with an include below it is Checked only when it has rows and every child is
        // Checked. A row without children stays PartiallyChecked. The recursion into children goes
        // through the cached states.
        state = ChildrenHaveSameSate(x, Qt::Checked) && rowCount(x) > 0 ? Qt::Checked : Qt::PartiallyChecked;
    } else {
        state = Qt::Unchecked;
        // Walks upward and the nearest listed ancestor decides, with includes tested before
        // excludes at each level. The shown root is the last ancestor tried, and past it only the
        // path text is asked.
        for (QModelIndex above = x.parent();; above = above.parent()) {
            // Above the top rows, the folder the tree shows is the last ancestor: a choice
            // of that folder itself (a saved selection, a command line) decides like any
            // other, with the excludes below it, before the path alone is asked.
            const std::optional<QString> abovePath = above.isValid() ? std::optional<QString>(pathOf(above)) : GetRootPath();
            if (abovePath && cache->includeSet.contains(*abovePath)) {
                if (!inExcludes())
                    state = Qt::Checked;
                else
                    state = ChildrenHaveSameSate(x, Qt::Unchecked) ? Qt::Unchecked : Qt::PartiallyChecked;
                break;
            }
            if (abovePath && cache->excludeSet.contains(*abovePath)) {
                state = Qt::Unchecked;
                break;
            }
            if (!above.isValid()) {
                // This is reached only when no shown ancestor, and not the root, is in either
                // list.
                state = GetCheckStateByPathOnly(path);
                break;
            }
        }
    }
    cache->states.insert(x.internalPointer(), state);
    return state;
}

// Walks rows until index gives an invalid child, so a row without children answers true.
bool FileSelectorModel::ChildrenHaveSameSate(const QModelIndex &x, Qt::CheckState state) const
{
    for (int row = 0;; ++row) {
        const QModelIndex child = index(row, 0, x);
        if (!child.isValid())
            return true;
        if (GetCheckState(child) != state)
            return false;
    }
}

// A negative number means no entry on that side. An include below the path wins over the excludes
// below it only with the larger number, and that check comes first, before the check for entries
// above.
Qt::CheckState FileSelectorModel::GetCheckStateByPathOnly(const QString &path) const
{
    if (!cache->deepestIncludes.Built()) {
        cache->deepestIncludes.Build(includes);
        cache->deepestExcludes.Build(excludes);
    }
    const auto [includeBelow, includeAbove] = cache->deepestIncludes.Deepest(path);
    const auto [excludeBelow, excludeAbove] = cache->deepestExcludes.Deepest(path);
    if (includeBelow >= 0 && (excludeBelow < 0 || includeBelow > excludeBelow))
        return Qt::PartiallyChecked;
    if (includeAbove >= 0 && (excludeAbove < 0 || includeAbove > excludeAbove))
        return Qt::Checked;
    return Qt::Unchecked;
}

// Answers whether a lies at or below b. The path text is tested first, then a's own chain of
// ancestors by node pointer or by path. An invalid index counts as the empty path.
bool FileSelectorModel::IsParent(const QModelIndex &a, const QModelIndex &b) const
{
    const QString childPath = a.isValid() ? GetPathByIndex(a) : QString();
    const QString parentPath = b.isValid() ? GetPathByIndex(b) : QString();
    if (LiesBelow(childPath, parentPath))
        return true;
    for (QModelIndex step = a; step.isValid(); step = step.parent()) {
        if (step.internalPointer() == b.internalPointer())
            return true;
        const QString stepPath = GetPathByIndex(step);
        if (stepPath == parentPath)
            return true;
    }
    return false;
}

// Whether any item lies at or below x. An invalid x answers false.
bool FileSelectorModel::IsIndexInParents(const std::vector<QModelIndex> &indexes, const QModelIndex &x) const
{
    if (!x.isValid())
        return false;
    return std::any_of(indexes.begin(), indexes.end(), [&](const QModelIndex &item) { return IsParent(item, x); });
}

// Paths without a live record or without a row are dropped, and the order of the list is kept.
std::vector<QModelIndex> FileSelectorModel::GetIndexesByPaths(const std::vector<QString> &list) const
{
    std::vector<QModelIndex> found;
    for (const QString &path : list) {
        const QModelIndex index = GetIndexByPath(path, 0);
        if (index.isValid())
            found.push_back(index);
    }
    return found;
}

// ---------------------------------------------------------------------------------------
// Changing the lists

bool FileSelectorModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != 0)
        return BaseFileSelectorModel::setData(index, value, role);
    // Rows are mapped through the path table, so every row of one record lands on the same list
    // entry.
    const QModelIndex mapped = GetMappedIndex(index);
    if (!mapped.isValid())
        return false;
    BeginCheckStateChange();
    const int state = value.toInt();
    // A PartiallyChecked value counts as a choice, the same as Checked.
    if (state == Qt::Checked || state == Qt::PartiallyChecked)
        PushItem(includes, excludes, mapped);
    else
        PushItem(excludes, includes, mapped);
    Invalidate();
    EndCheckStateChange();
    // The bool is true only for Checked, and the index is the mapped one, not the clicked one.
    Q_EMIT CheckStateChanged(mapped, state == Qt::Checked);
    return true;
}

// The new choice covers everything below it, so older entries at or below x go from both lists
// first. For example, with includes [A/B], unchecking A leaves includes [] and excludes [A].
void FileSelectorModel::PushItem(std::vector<QString> &target, std::vector<QString> &other, const QModelIndex &x)
{
    if (!x.isValid())
        return;
    RemoveChildren(target, x);
    RemoveChildren(other, x);
    const QString path = GetPathByIndex(x);
    if (std::find(target.begin(), target.end(), path) != target.end())
        return;
    const auto inOther = std::find(other.begin(), other.end(), path);
    if (inOther != other.end())
        other.erase(inOther);
    target.push_back(path);
}

// Each entry is tested through its current row. Erase-remove keeps the order of the entries that
// stay.
void FileSelectorModel::RemoveChildren(std::vector<QString> &list, const QModelIndex &x) const
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const QString &entry) { return IsParent(GetIndexByPath(entry, 0), x); }),
               list.end());
}

// Maps each path to its first position in the list. For example, [A, B, A] gives A→0 and B→1.
QHash<QString, std::size_t> FileSelectorModel::FirstPositions(const std::vector<QString> &list)
{
    QHash<QString, std::size_t> firstAt;
    firstAt.reserve(int(list.size()));
    for (std::size_t i = list.size(); i-- > 0;)
        firstAt.insert(list[i], i);   // from the back: the first occurrence is written last
    return firstAt;
}

// Returns the entry of the nearest of x and its ancestors found in firstAt, together with that
// ancestor's index. When none is found, or x is invalid, it returns list.end() and an invalid
// index.
FileSelectorModel::SelectionAndIndex FileSelectorModel::FindParentFrom(std::vector<QString> &list,
                                                                       const QHash<QString, std::size_t> &firstAt,
                                                                       const QModelIndex &x) const
{
    for (QModelIndex step = x; step.isValid(); step = step.parent()) {
        const auto found = firstAt.constFind(GetPathByIndex(step));
        if (found != firstAt.constEnd())
            return {list.begin() + std::ptrdiff_t(found.value()), step};
    }
    return {list.end(), QModelIndex()};
}

// Keeps an exclude only when some include covers it: by row ancestry through FindParentFrom, or by
// path text through an include above it.
void FileSelectorModel::RemoveEmptyExcludes()
{
    DeepestEntries deepest;
    deepest.Build(includes);
    const QHash<QString, std::size_t> includeAt = FirstPositions(includes);
    std::vector<QString> kept;
    kept.reserve(excludes.size());
    for (const QString &exclude : excludes) {
        if (FindParentFrom(includes, includeAt, GetIndexByPath(exclude, 0)).position != includes.end()
            || deepest.Deepest(exclude).second >= 0)
            kept.push_back(exclude);
    }
    // When nothing was dropped, there is no invalidation and no notice.
    if (kept.size() == excludes.size())
        return;
    excludes.swap(kept);
    Invalidate();
    // A dropped exclude can change a box: a folder whose deepest exclude below was the
    // dropped one, deeper than its deepest include below, turns from unchecked to partially
    // checked. The views are told from the event loop, not here: a host may read the
    // excludes in a handler of another layout change, and a change must never open inside
    // another one. No CheckStateChanged: the choice itself is the same, and a host that
    // reads the excludes in its handler would otherwise be called again.
    AnnounceCleanUp();
}

// Calls before the event loop runs coalesce into one queued begin/end pair. The flag is cleared
// first, so a later clean-up can queue again.
void FileSelectorModel::AnnounceCleanUp()
{
    if (cleanUpAnnounced)
        return;
    cleanUpAnnounced = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            cleanUpAnnounced = false;
            BeginCheckStateChange();
            EndCheckStateChange();
        },
        Qt::QueuedConnection);
}

// Keeps a trimmed path only when its record is still alive in the path table or FileModel::index
// finds a valid index for it. Excludes get no such test in SetSelectedItems.
std::vector<QString> FileSelectorModel::BuildIncludes(const std::vector<QString> &paths) const
{
    std::vector<QString> built;
    for (const QString &path : paths) {
        const QString trimmed = WithoutTrailingSeparators(path);
        if (!GetInfoByPath(trimmed).expired() || FileModel::index(trimmed, 0).isValid())
            built.push_back(trimmed);
    }
    return built;
}

void FileSelectorModel::SetSelectedItems(const std::vector<QString> &newIncludes, const std::vector<QString> &newExcludes)
{
    BeginCheckStateChange();
    includes = BuildIncludes(newIncludes);
    excludes.clear();
    for (const QString &path : newExcludes)
        excludes.push_back(WithoutTrailingSeparators(path));
    Invalidate();
    EndCheckStateChange();
    // An invalid index with false tells the host that the whole selection changed.
    Q_EMIT CheckStateChanged(QModelIndex(), false);
}

void FileSelectorModel::ClearSelection()
{
    BeginCheckStateChange();
    includes.clear();
    excludes.clear();
    Invalidate();
    EndCheckStateChange();
    Q_EMIT CheckStateChanged(QModelIndex(), false);
}

std::vector<QString> FileSelectorModel::GetIncludedPaths() { return includes; }

// Reading the excludes can drop entries and queue the layout notice.
std::vector<QString> FileSelectorModel::GetExcludedPaths()
{
    RemoveEmptyExcludes();
    return excludes;
}

std::vector<std::weak_ptr<FileInfo>> FileSelectorModel::GetIncludedInfos() { return GetInfosByPaths(includes); }

std::vector<std::weak_ptr<FileInfo>> FileSelectorModel::GetExcludedInfos()
{
    RemoveEmptyExcludes();
    return GetInfosByPaths(excludes);
}

} // namespace VelmoraQT
