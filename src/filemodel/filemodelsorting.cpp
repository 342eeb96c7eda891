// The delayed sort after a burst of changes, and the full re-sort a derived model uses.

#include "filemodel/filemodel_p.h"

#include <algorithm>

namespace VelmoraQT {

using Node = FileModelPrivate::FileSystemNode;
using NodePtr = FileModelPrivate::NodePtr;

void FileModelPrivate::DelayedSort()
{
    if (!delayedSortTimer.isActive())
        delayedSortTimer.start(0);
}

void FileModelPrivate::PerformDelayedSort()
{
    q_ptr->sort(sortColumn, sortOrder);
}

int FileModelPrivate::RowsInNameOrder() const
{
    if (!rowsFollowSorter || !IsPlainSorter(sorter.get()) || sortColumn != 0)
        return 0;
    return sortOrder == Qt::DescendingOrder ? -1 : 1;
}

void FileModelPrivate::RebuildVisible(const NodePtr &parent, int column)
{
    std::vector<int> visible;
    for (int p = 0; p < int(parent->children.size()); ++p) {
        if (IsVisibleChild(parent, parent->children[std::size_t(p)], false))
            visible.push_back(p);
    }
    const auto &children = parent->children;
    std::stable_sort(visible.begin(), visible.end(), [&](int a, int b) {
        return sorter && sorter->Compare(unsigned(column), children[std::size_t(a)]->info, children[std::size_t(b)]->info);
    });
    parent->visibleChildren.Assign(std::move(visible));
}

void FileModelPrivate::SortChildren(int column, Qt::SortOrder order, const QModelIndex &parentIndex)
{
    const NodePtr parent = node(parentIndex);
    if (!parent || parent->children.empty())
        return;
    RebuildVisible(parent, column);
    const int rows = int(parent->visibleChildren.size());
    for (int row = 0; row < rows; ++row)
        SortChildren(column, order, q_ptr->index(row, 0, parentIndex));
    // Hidden children keep rows of their own for the day they are shown again: those lists
    // follow the current filter and sorter too.
    for (const NodePtr &child : parent->children) {
        if (!child->children.empty() && EntryOf(*parent, PositionOf(*parent, *child)) < 0)
            SortHiddenSubtree(column, child);
    }
}

void FileModelPrivate::SortHiddenSubtree(int column, const NodePtr &start)
{
    RebuildVisible(start, column);
    for (const NodePtr &child : start->children) {
        if (!child->children.empty())
            SortHiddenSubtree(column, child);
    }
}

void FileModelPrivate::SortRows(int column, Qt::SortOrder order)
{
    QMutexLocker lock(&mutex);
    // Persistent indexes follow their nodes, not their rows.
    BeginRowsRelayout(root, QAbstractItemModel::VerticalSortHint);
    sortColumn = column;
    sortOrder = order;
    SortChildren(column, order, QModelIndex());
    rowsFollowSorter = true;
    EndRowsRelayout();
    AssertInvariants();
}

} // namespace VelmoraQT
