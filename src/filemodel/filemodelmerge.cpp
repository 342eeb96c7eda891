// Merging the facade's deliveries into the tree: additions, updates and complete lists, and
// the row signals they make. Every batch costs O(n log n) at most, n being the children of
// the parent plus the records delivered: records are matched by a galloping search from the
// previous match, positions move once per batch, rows come and go in runs.

#include "filemodel/filemodel_p.h"

#include <algorithm>

namespace VelmoraQT {

using Node = FileModelPrivate::FileSystemNode;
using NodePtr = FileModelPrivate::NodePtr;
using Ordering::Key;

namespace {

bool KeyLess(const NodePtr &a, const NodePtr &b)
{
    return Ordering::CompareKeys(a->SortKey(), b->SortKey()) < 0;
}

// Moves a list of child positions along after `children` changed; drops positions that are gone.
void Remap(std::vector<int> &positions, const std::vector<int> &newPosition)
{
    std::size_t kept = 0;
    for (int p : positions) {
        const int moved = newPosition[std::size_t(p)];
        if (moved >= 0)
            positions[kept++] = moved;
    }
    positions.resize(kept);
}

} // namespace

void FileModelPrivate::DataChanged(int first, int last, const QModelIndex &parent)
{
    FileModel *q = q_ptr;
    // Every column: the path shown in the last one may change in place too.
    Q_EMIT q->dataChanged(q->index(first, 0, parent), q->index(last, FileModel::DetailsColumn, parent), {});
}

void FileModelPrivate::ForgetSubtree(const Node &start)
{
    if (forcedVisible.isEmpty())
        return;
    std::vector<const Node *> stack{&start};
    while (!stack.empty()) {
        const Node *n = stack.back();
        stack.pop_back();
        forcedVisible.remove(n);
        for (const NodePtr &child : n->children)
            stack.push_back(child.get());
    }
}

std::vector<int> FileModelPrivate::RebuildChildren(const NodePtr &parent, const std::vector<int> &dropped,
                                                   std::vector<NodePtr> added, std::vector<std::vector<int> *> positionLists)
{
    auto &children = parent->children;
    const std::size_t before = children.size();
    std::vector<int> addedAt;
    addedAt.reserve(added.size());
    if (dropped.empty() && (before == 0 || added.empty() || KeyLess(children.back(), added.front()))) {
        // Appended after the last child, the usual case while a listing arrives: no
        // position moves.
        for (std::size_t i = 0; i < added.size(); ++i)
            addedAt.push_back(int(before + i));
        children.append(added.begin(), added.end());
        parent->visibleChildren.ForgetInverse();
        return addedAt;
    }

    std::vector<int> newPosition(before, -1);
    std::vector<NodePtr> merged;
    merged.reserve(before - dropped.size() + added.size());
    std::vector<NodePtr> gone;   // they die after the lists are whole again
    gone.reserve(dropped.size());
    std::size_t next = 0, nextDropped = 0;
    auto copyUpTo = [&](std::size_t end) {
        for (; next < end; ++next) {
            if (nextDropped < dropped.size() && dropped[nextDropped] == int(next)) {
                ++nextDropped;
                ForgetSubtree(*children[next]);
                gone.push_back(std::move(children[next]));
                continue;
            }
            newPosition[next] = int(merged.size());
            merged.push_back(std::move(children[next]));
        }
    };
    for (NodePtr &child : added) {
        // The first old child ordered after it: bisection from where the last one went.
        const auto from = children.begin() + std::ptrdiff_t(next);
        const auto at = std::upper_bound(from, children.end(), child, KeyLess);
        copyUpTo(std::size_t(at - children.begin()));
        addedAt.push_back(int(merged.size()));
        merged.push_back(std::move(child));
    }
    copyUpTo(before);
    children = std::move(merged);

    parent->visibleChildren.RemapPositions([&](int p) { return newPosition[std::size_t(p)]; });
    for (std::vector<int> *list : positionLists)
        Remap(*list, newPosition);
    gone.clear();
    return addedAt;
}

void FileModelPrivate::InvalidateDropped(Node &child)
{
    // Only a record that still names this node: the facade may have handed the same record
    // object to another node since. Once invalidated, a record names no node, so a second
    // call for it does nothing.
    if (!facade || !child.info)
        return;
    const QModelIndex kept = child.info->GetIndex();
    if (kept.isValid() && kept.internalPointer() == &child)
        facade->InvalidateFileInfo(child.info);
}

void FileModelPrivate::MoveToPlace(const NodePtr &parent, const std::vector<int> &moved)
{
    // One layout change for the parent: persistent indexes (a view's selection, current row
    // and expanded folders) follow their rows, which removing and inserting them would lose.
    const bool shown = IsShown(parent);
    if (shown)
        BeginRowsRelayout(parent, QAbstractItemModel::VerticalSortHint);
    auto &rows = parent->visibleChildren;
    const auto &children = parent->children;
    std::vector<char> isMoved(children.size(), 0);
    for (int position : moved)
        isMoved[std::size_t(position)] = 1;
    std::vector<int> staying, moving;
    for (std::size_t entry = 0; entry < rows.size(); ++entry)
        (isMoved[std::size_t(rows[entry])] ? moving : staying).push_back(rows[entry]);
    auto before = [&](int a, int b) { return SortsBefore(*children[std::size_t(a)], *children[std::size_t(b)]); };
    std::stable_sort(moving.begin(), moving.end(), before);
    std::vector<int> merged(staying.size() + moving.size());
    std::merge(staying.begin(), staying.end(), moving.begin(), moving.end(), merged.begin(), before);
    rows.Assign(std::move(merged));
    if (shown)
        EndRowsRelayout();
}

void FileModelPrivate::RemoveRows(const NodePtr &parent, const std::vector<int> &entries, const std::vector<int> &dropped)
{
    auto &rows = parent->visibleChildren;
    if (entries.empty())
        return;
    FileModel *q = q_ptr;
    std::size_t runCount = 1;
    for (std::size_t i = 1; i < entries.size(); ++i)
        runCount += entries[i] != entries[i - 1] + 1;
    const bool parentShown = IsShown(parent);
    const bool oneLayoutChange = parentShown && runCount > manyRuns;
    if (oneLayoutChange)
        BeginRowsRelayout(parent);
    const bool shown = parentShown && !oneLayoutChange;
    const QModelIndex parentIndex = shown ? index(parent) : QModelIndex();
    // From the last run to the first: the rows before a run stay where they are, and the
    // gap left behind keeps each run's cost to the rows between it and the previous one.
    for (std::size_t end = entries.size(); end > 0;) {
        std::size_t begin = end - 1;
        while (begin > 0 && entries[begin - 1] == entries[begin] - 1)
            --begin;
        const int first = entries[begin], last = entries[end - 1];
        if (shown) {
            const int size = int(rows.size());
            if (sortOrder == Qt::DescendingOrder)
                q->beginRemoveRows(parentIndex, size - 1 - last, size - 1 - first);
            else
                q->beginRemoveRows(parentIndex, first, last);
        }
        for (int entry = first; entry <= last; ++entry) {
            const int position = rows[std::size_t(entry)];
            if (std::binary_search(dropped.begin(), dropped.end(), position))
                InvalidateDropped(*parent->children[std::size_t(position)]);
        }
        rows.RemoveRun(std::size_t(first), std::size_t(last - first + 1));
        if (shown)
            q->endRemoveRows();
        end = begin;
    }
    rows.CloseGap();
    if (oneLayoutChange)
        EndRowsRelayout();
}

void FileModelPrivate::BeginRowsRelayout(const NodePtr &parent, QAbstractItemModel::LayoutChangeHint hint)
{
    FileModel *q = q_ptr;
    // The root stands for the whole model: an empty list.
    relayoutParents = parent == root ? QList<QPersistentModelIndex>() : QList<QPersistentModelIndex>{index(parent)};
    relayoutHint = hint;
    Q_EMIT q->layoutAboutToBeChanged(relayoutParents, hint);
    relayoutFrom = q->persistentIndexList();
    relayoutNodes.clear();
    relayoutNodes.reserve(std::size_t(relayoutFrom.size()));
    for (const QModelIndex &persistent : relayoutFrom) {
        const Node *n = RowNode(persistent);
        relayoutNodes.push_back(n ? const_cast<Node *>(n)->weak_from_this() : std::weak_ptr<Node>());
    }
}

void FileModelPrivate::EndRowsRelayout()
{
    FileModel *q = q_ptr;
    // Every persistent index follows its node: to its new row, or to nothing when the node
    // or a row above it went.
    QModelIndexList to;
    to.reserve(relayoutFrom.size());
    for (int i = 0; i < relayoutFrom.size(); ++i) {
        const QModelIndex moved = index(relayoutNodes[std::size_t(i)].lock());
        to << (moved.isValid() ? q->createIndex(moved.row(), relayoutFrom[i].column(), moved.internalPointer()) : QModelIndex());
    }
    q->changePersistentIndexList(relayoutFrom, to);
    relayoutFrom.clear();
    relayoutNodes.clear();
    Q_EMIT q->layoutChanged(relayoutParents, relayoutHint);
}

// Matches every record with a child by its exact key. Matched records refresh their child
// in place (an update of size -1 removes it); the rest become new children. When a batch
// names one item twice, the later record wins.
void FileModelPrivate::Merge(const NodePtr &parent, const QList<FileInfoPtr> &records, Delivery kind)
{
    const bool isUpdate = kind == Delivery::Updates;
    auto &children = parent->children;

    // A node for every record: it holds the record's key texts, and becomes the new child
    // when no child has that key (then it is kept, else dropped unseen).
    struct Candidate
    {
        NodePtr node;
        int position;   // of the child with the same key, -1 for none
    };
    std::vector<Candidate> matched, fresh;
    int hint = 0;   // deliveries come in key order: each search starts where the last one ended
    for (const FileInfoPtr &record : records) {
        if (!record)
            continue;
        auto candidate = std::make_shared<Node>(record, parent, false, nodeRegistry);
        const int position = FindChild(*parent, candidate->SortKey(), hint);
        if (position >= 0)
            hint = position;
        (position >= 0 ? matched : fresh).push_back(Candidate{std::move(candidate), position});
    }
    const bool shown = IsShown(parent);
    // The last record for each child, and for each new key.
    auto lastPerKey = [](std::vector<Candidate> &list, auto sameKey) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i + 1 < list.size() && sameKey(list[i], list[i + 1]))
                continue;
            list[kept++] = std::move(list[i]);
        }
        list.resize(kept);
    };
    std::stable_sort(matched.begin(), matched.end(), [](const Candidate &a, const Candidate &b) { return a.position < b.position; });
    lastPerKey(matched, [](const Candidate &a, const Candidate &b) { return a.position == b.position; });
    // New records come in key order and each once, nearly always: one pass tells.
    bool inOrder = true, repeated = false;
    for (std::size_t i = 1; i < fresh.size() && inOrder; ++i) {
        const int order = Ordering::CompareKeys(fresh[i - 1].node->SortKey(), fresh[i].node->SortKey());
        inOrder = order <= 0;
        repeated = repeated || order == 0;
    }
    if (!inOrder)
        std::stable_sort(fresh.begin(), fresh.end(), [](const Candidate &a, const Candidate &b) { return KeyLess(a.node, b.node); });
    if (!inOrder || repeated) {
        lastPerKey(fresh, [](const Candidate &a, const Candidate &b) {
            return Ordering::CompareKeys(a.node->SortKey(), b.node->SortKey()) == 0;
        });
    }

    // Children that go, and children that take their new record in place.
    std::vector<int> dropped, changed, pending, removeEntries;
    std::vector<int> stayEntries;   // rows of changed children that keep a row, if they keep their place
    for (Candidate &c : matched) {
        const NodePtr &child = children[std::size_t(c.position)];
        const FileInfoPtr record = c.node->info;   // a copy: the child takes the candidate's
        if (isUpdate && record->GetSize() == -1) {
            dropped.push_back(c.position);
            const int entry = EntryOf(*parent, c.position);
            if (entry >= 0)
                removeEntries.push_back(entry);
            continue;
        }
        if (child->info != record) {
            // The old record names this node no more: a late delivery for it changes nothing.
            const QModelIndex kept = child->info ? child->info->GetIndex() : QModelIndex();
            if (kept.isValid() && kept.internalPointer() == child.get())
                child->info->SetIndex(QModelIndex());
            const int entry = shown ? EntryOf(*parent, c.position) : -1;
            record->SetIndex(entry >= 0 ? q_ptr->createIndex(MirrorRow(*parent, entry), 0, child.get()) : ForceCreateIndex(child));
        }
        child->TakeCache(std::move(*c.node));   // the candidate read the record already
        InfoWasUpdated(record);
        changed.push_back(c.position);
        const bool visible = IsVisibleChild(parent, child, isUpdate);
        const int entry = EntryOf(*parent, c.position);
        if (visible && entry < 0)
            pending.push_back(c.position);
        else if (!visible && entry >= 0)
            removeEntries.push_back(entry);
        else if (visible)
            stayEntries.push_back(entry);
    }
    matched.clear();   // the candidates of matched records die unseen

    // A changed row keeps its place only where the sorter still puts it: between the last
    // row kept before it and the next row that is not touched (those keep their order among
    // themselves). Otherwise it moves to its place: a file that became a folder, or any
    // change of what the sort column reads.
    std::vector<int> moved;   // child positions
    if (!stayEntries.empty()) {
        std::vector<int> touched = stayEntries;
        touched.insert(touched.end(), removeEntries.begin(), removeEntries.end());
        std::sort(touched.begin(), touched.end());
        std::sort(stayEntries.begin(), stayEntries.end());
        const auto &rows = parent->visibleChildren;
        auto nodeAt = [&](int entry) -> const Node & { return *children[std::size_t(rows[std::size_t(entry)])]; };
        int lastKept = -1;
        std::size_t groupEnd = 0;   // the last of the neighbouring touched rows around i
        for (std::size_t i = 0; i < touched.size(); ++i) {
            const int entry = touched[i];
            if (i == 0 || touched[i - 1] != entry - 1) {
                if (entry > 0)
                    lastKept = entry - 1;   // an untouched row just before it
                for (groupEnd = i; groupEnd + 1 < touched.size() && touched[groupEnd + 1] == touched[groupEnd] + 1;)
                    ++groupEnd;
            }
            if (!std::binary_search(stayEntries.begin(), stayEntries.end(), entry))
                continue;   // leaving anyway
            const int nextFixed = touched[groupEnd] + 1 < int(rows.size()) ? touched[groupEnd] + 1 : -1;
            const Node &here = nodeAt(entry);
            const bool inPlace = (lastKept < 0 || !SortsBefore(here, nodeAt(lastKept)))
                && (nextFixed < 0 || !SortsBefore(nodeAt(nextFixed), here));
            if (inPlace)
                lastKept = entry;
            else
                moved.push_back(rows[std::size_t(entry)]);
        }
    }

    std::sort(dropped.begin(), dropped.end());
    std::sort(removeEntries.begin(), removeEntries.end());
    RemoveRows(parent, removeEntries, dropped);
    for (int position : dropped)
        InvalidateDropped(*children[std::size_t(position)]);   // those without a row
    if (!moved.empty())
        MoveToPlace(parent, moved);

    // The new children, in key order.
    std::vector<NodePtr> added;
    added.reserve(fresh.size());
    for (Candidate &c : fresh) {
        const FileInfoPtr &record = c.node->info;
        if (isUpdate && record->GetSize() == -1)
            continue;   // the removal of something the tree does not hold
        c.node->invalidateOnDestroy = true;
        InfoWasUpdated(record);
        record->SetIndex(ForceCreateIndex(c.node));
        added.push_back(std::move(c.node));
    }
    fresh.clear();
    if (!dropped.empty() || !added.empty()) {
        const std::vector<int> addedAt = RebuildChildren(parent, dropped, std::move(added), {&changed, &pending});
        for (int position : addedAt) {
            if (IsVisibleChild(parent, children[std::size_t(position)], isUpdate))
                pending.push_back(position);
        }
    }

    ReportChanged(parent, changed);
    const bool placed = !pending.empty();
    InsertPending(parent, pending);
    parent->needsSort = placed || (sortColumn != 0 && !changed.empty());
}

void FileModelPrivate::DropUnlisted(const NodePtr &parent, const QList<FileInfoPtr> &files)
{
    // The keys of the complete list, in its order (full path, then name, without regard to
    // letter case; the order of names equal but for letter case is free).
    struct Listed
    {
        FileInfo *record;
        QString fullPath;
        QString fileName;
    };
    std::vector<Listed> keys;
    keys.reserve(std::size_t(files.size()));
    for (const FileInfoPtr &f : files) {
        if (f)
            keys.push_back(Listed{f.get(), f->GetFullPath(), f->GetFileName()});
    }
    auto folded = [](const Listed &a, const Listed &b) {
        return Ordering::CompareFolded(Key{a.fullPath, Node::noText, a.fileName}, Key{b.fullPath, Node::noText, b.fileName}) < 0;
    };
    // A list out of order would make the walk below drop children it names.
    if (!std::is_sorted(keys.begin(), keys.end(), folded))
        std::stable_sort(keys.begin(), keys.end(), folded);

    // Children and list in the same order: one walk through both. A child listed with the
    // record it holds (what a facade usually sends) costs one pointer comparison; any other
    // is compared by key with its neighbours in the list only.
    const auto &children = parent->children;
    std::vector<int> dropped, removeEntries;
    std::size_t k = 0;
    for (int p = 0; p < int(children.size()); ++p) {
        const Node &child = *children[std::size_t(p)];
        if (k < keys.size() && keys[k].record == child.info.get()) {
            ++k;
            continue;
        }
        const Key key = child.SortKey();
        auto compare = [&](const Listed &listed) {
            return Ordering::CompareFolded(Key{listed.fullPath, Node::noText, listed.fileName}, key);
        };
        while (k < keys.size() && compare(keys[k]) < 0)
            ++k;
        // Among the names equal but for letter case, the exact one.
        bool listed = false;
        for (std::size_t j = k; !listed && j < keys.size() && compare(keys[j]) == 0; ++j)
            listed = keys[j].fileName == child.fileName;
        if (listed)
            continue;
        dropped.push_back(p);
        const int entry = EntryOf(*parent, p);
        if (entry >= 0)
            removeEntries.push_back(entry);
    }
    if (dropped.empty())
        return;
    std::sort(removeEntries.begin(), removeEntries.end());
    RemoveRows(parent, removeEntries, dropped);
    for (int position : dropped)
        InvalidateDropped(*children[std::size_t(position)]);   // those without a row
    RebuildChildren(parent, dropped, {}, {});
}

void FileModelPrivate::InsertPending(const NodePtr &parent, std::vector<int> &pending)
{
    if (pending.empty())
        return;
    FileModel *q = q_ptr;
    bool shown = IsShown(parent);
    if (root && !root->populated)
        root->populated = true;

    const auto &children = parent->children;
    auto before = [&](int a, int b) { return SortsBefore(*children[std::size_t(a)], *children[std::size_t(b)]); };
    Ordering::SortNearlySorted(pending, before);

    // Places in the current list, non-decreasing because `pending` is sorted: each search
    // gallops from the previous place, and once a child goes after the last row, so do
    // all that follow it.
    auto &visible = parent->visibleChildren;
    std::vector<std::pair<int, int>> runs;   // (place in the current list, number of children)
    std::size_t place = 0;
    bool atEnd = visible.empty();
    for (int position : pending) {
        if (!atEnd && !before(position, visible.back()))
            atEnd = true;
        place = atEnd ? visible.size() : Ordering::UpperBoundFrom(visible, place, position, before);
        if (!runs.empty() && runs.back().first == int(place))
            ++runs.back().second;
        else
            runs.emplace_back(int(place), 1);
    }

    // One row signal per run, from the last run to the first, so that the rows move once
    // for the whole batch; the list is consistent again before each endInsertRows. Many runs
    // make one layout change instead.
    const bool oneLayoutChange = shown && runs.size() > manyRuns;
    if (oneLayoutChange) {
        BeginRowsRelayout(parent);
        shown = false;
    }
    const QModelIndex parentIndex = shown ? index(parent) : QModelIndex();
    visible.OpenInsertGap(pending.size());
    std::size_t next = pending.size();
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        const auto &[place, length] = *run;
        next -= std::size_t(length);
        const int size = int(visible.size());
        const int first = sortOrder == Qt::DescendingOrder ? size - place : place;
        if (shown)
            q->beginInsertRows(parentIndex, first, first + length - 1);
        visible.InsertRun(std::size_t(place), pending.data() + next, std::size_t(length));
        if (shown)
            q->endInsertRows();
    }
    if (oneLayoutChange)
        EndRowsRelayout();
}

void FileModelPrivate::ReportChanged(const NodePtr &parent, const std::vector<int> &changed)
{
    if (changed.empty() || !IsShown(parent))
        return;
    // Rows, not positions: a run of rows is what a view repaints as one.
    std::vector<int> rows;
    for (int position : changed) {
        const int entry = EntryOf(*parent, position);
        if (entry >= 0)
            rows.push_back(MirrorRow(*parent, entry));
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const QModelIndex parentIndex = index(parent);
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        DataChanged(rows[i], rows[j], parentIndex);
        i = j + 1;
    }
}

} // namespace VelmoraQT
