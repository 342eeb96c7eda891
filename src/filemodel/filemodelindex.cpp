// Indexes to nodes and back, records to nodes, and the texts of a row.

#include "filemodel/filemodel_p.h"

#include "util/sizeformat.h"

#include <QLocale>

namespace VelmoraQT {

using Node = FileModelPrivate::FileSystemNode;
using NodePtr = FileModelPrivate::NodePtr;
using Ordering::Key;

// ---------------------------------------------------------------------------------------
// Indexes and nodes

const Node *FileModelPrivate::NodeAt(const QModelIndex &index) const
{
    if (!root)
        return nullptr;
    if (!index.isValid())
        return root.get();
    if (index.model() != q_ptr)
        return nullptr;
    auto *address = static_cast<Node *>(index.internalPointer());
    // A stale index: its node is gone. The root has no index of its own, so a valid index
    // with the root's address is one whose node went and left the address to a new root.
    if (address == root.get() || !nodeRegistry->contains(address))
        return nullptr;
    return address;
}

NodePtr FileModelPrivate::node(const QModelIndex &index) const
{
    const Node *found = NodeAt(index);
    return found ? const_cast<Node *>(found)->weak_from_this().lock() : nullptr;
}

NodePtr FileModelPrivate::NodeOfRecord(const FileInfoPtr &record) const
{
    if (!record || !root)
        return nullptr;
    const QModelIndex kept = record->GetIndex();
    if (kept.isValid()) {
        if (kept.model() != q_ptr)
            return nullptr;
        auto *address = static_cast<Node *>(kept.internalPointer());
        // The node must hold this very record: a node that took the address of a dead one
        // holds another.
        if (!nodeRegistry->contains(address) || address->info != record)
            return nullptr;
        return address->weak_from_this().lock();
    }
    // An invalid kept index stands for the root, but only in the root's own record: a
    // record the model never took has no node, and its children belong nowhere.
    if (record == root->info || (facade && record == facade->GetRoot()))
        return root;
    return nullptr;
}

int FileModelPrivate::LowerBound(const Node &parent, const Key &key, int from)
{
    const auto &children = parent.children;
    auto before = [&](std::size_t at) { return Ordering::CompareKeys(children[at]->SortKey(), key) < 0; };
    std::size_t low = std::size_t(std::max(0, from)), high = children.size();
    if (low > 0 && (low > high || !before(low - 1)))
        low = 0;   // the key lies before the hint: the whole list
    // Galloping from a hint: a key near it (the next record of a sorted delivery) costs a
    // few comparisons, a far one about twice a bisection. Probes at low, low + 1, low + 3,
    // low + 7, ... until one is not before the key; the answer lies after the last probe
    // that was. Without a hint, a bisection.
    std::size_t first = 0, last = high;
    if (low > 0) {
        std::size_t bound = 1;
        while (low + bound - 1 < high && before(low + bound - 1))
            bound *= 2;
        first = low + bound / 2;
        last = std::min(low + bound - 1, high);
    }
    while (first < last) {
        const std::size_t mid = first + (last - first) / 2;
        if (before(mid))
            first = mid + 1;
        else
            last = mid;
    }
    return int(first);
}

int FileModelPrivate::FindChild(const Node &parent, const Key &key, int from)
{
    const auto &children = parent.children;
    if (children.empty() || Ordering::CompareKeys(children.back()->SortKey(), key) < 0)
        return -1;   // after the last child: a listing's usual case, one comparison
    const int at = LowerBound(parent, key, from);
    if (at < int(children.size()) && Ordering::CompareKeys(children[std::size_t(at)]->SortKey(), key) == 0)
        return at;
    return -1;
}

int FileModelPrivate::PositionOf(const Node &parent, const Node &child) const
{
    const int at = LowerBound(parent, child.SortKey());
    return at < int(parent.children.size()) && parent.children[std::size_t(at)].get() == &child ? at : -1;
}

int FileModelPrivate::EntryOf(const Node &parent, int position) const
{
    return parent.visibleChildren.EntryOf(position, parent.children.size());
}

int FileModelPrivate::MirrorRow(const Node &parent, int entry) const
{
    return sortOrder == Qt::DescendingOrder ? int(parent.visibleChildren.size()) - 1 - entry : entry;
}

QModelIndex FileModelPrivate::index(const NodePtr &child) const
{
    if (!child || child == root)
        return QModelIndex();
    const NodePtr parent = child->parent.lock();
    if (!parent)
        return QModelIndex();
    const int entry = EntryOf(*parent, PositionOf(*parent, *child));
    if (entry < 0)
        return QModelIndex();   // hidden by the filter
    // A row under a hidden parent is out of every view's reach: it has no index either.
    if (parent != root && !index(parent).isValid())
        return QModelIndex();
    return q_ptr->createIndex(MirrorRow(*parent, entry), 0, child.get());
}

QModelIndex FileModelPrivate::index(const FileInfoPtr &record)
{
    return index(node(record, false));
}

QModelIndex FileModelPrivate::ForceCreateIndex(const NodePtr &child) const
{
    return q_ptr->createIndex(0, 0, child.get());
}

bool FileModelPrivate::IsHiddenByFilter(const NodePtr &child, const QModelIndex &) const
{
    return filter && child && child->info && !filter->AcceptFileObject(child->info);
}

bool FileModelPrivate::IsShown(const NodePtr &candidate) const
{
    return candidate == root || index(candidate).isValid();
}

bool FileModelPrivate::IsVisibleChild(const NodePtr &parent, const NodePtr &child, bool forUpdate) const
{
    if (forcedVisible.contains(child.get()))
        return true;
    const bool topLevels = parent == root || parent->parent.lock() == root;
    if (topLevels && !forUpdate)
        return true;   // additions and re-sorts: the first two levels are not filtered
    if (topLevels && filter && filter->AcceptRootObject(child->info))
        return true;
    return !filter || filter->AcceptFileObject(child->info);
}

bool FileModelPrivate::SortsBefore(const Node &a, const Node &b) const
{
    return sorter && sorter->Compare(unsigned(sortColumn), a.info, b.info);
}

const Node *FileModelPrivate::ChildNodeAt(const Node &parent, int row) const
{
    if (row < 0 || row >= int(parent.visibleChildren.size()))
        return nullptr;
    const int entry = MirrorRow(parent, row);   // mirroring is its own inverse
    return parent.children[std::size_t(parent.visibleChildren[std::size_t(entry)])].get();
}

const Node *FileModelPrivate::ChildNodeAt(const QModelIndex &parent, int row) const
{
    // Rows hang under the first column only.
    if (parent.column() > 0)
        return nullptr;
    const Node *parentNode = NodeAt(parent);
    return parentNode ? ChildNodeAt(*parentNode, row) : nullptr;
}

NodePtr FileModelPrivate::node(const FileInfoPtr &record, bool create)
{
    if (!root || !facade)
        return nullptr;
    if (!record || record == facade->GetRoot())
        return root;
    QList<FileInfoPtr> chain;
    facade->GetInfoChain(record, chain);
    if (chain.isEmpty())
        return root;

    NodePtr current = root;
    bool created = false;
    for (const FileInfoPtr &step : chain) {
        if (!step)
            return nullptr;
        const QString fullPath = step->GetFullPath(), fileName = step->GetFileName();
        const int found = FindChild(*current, Key{fullPath, Node::noText, fileName});
        if (found >= 0) {
            current = current->children[std::size_t(found)];
            continue;
        }
        if (!create)
            return nullptr;
        auto child = std::make_shared<Node>(step, current, true, nodeRegistry);
        InfoWasUpdated(step);
        step->SetIndex(ForceCreateIndex(child));
        std::vector<int> pending = RebuildChildren(current, {}, {child}, {});
        forcedVisible.insert(child.get(), true);
        InsertPending(current, pending);
        if (!current->populated) {
            current->populated = true;
            MarkRequested(current);
            facade->RetrieveChildren(current->info, Ancestors(current), step);
        }
        current = child;
        created = true;
    }
    if (created)
        AssertInvariants();
    return current;
}

QList<FileInfoPtr> FileModelPrivate::Ancestors(const NodePtr &start) const
{
    QList<FileInfoPtr> records;
    for (NodePtr up = start ? start->parent.lock() : nullptr; up; up = up->parent.lock())
        records << up->info;
    return records;
}

// ---------------------------------------------------------------------------------------
// Row texts

const Node *FileModelPrivate::RowNode(const QModelIndex &index) const
{
    return index.isValid() ? NodeAt(index) : nullptr;
}

QString FileModelPrivate::Name(const QModelIndex &index) const
{
    const Node *n = RowNode(index);
    return n ? n->displayName : QString();
}

QString FileModelPrivate::Path(const QModelIndex &index) const
{
    const Node *n = RowNode(index);
    return n ? n->path : QString();
}

QString FileModelPrivate::Type(const QModelIndex &index) const
{
    const Node *n = RowNode(index);
    return n ? n->displayType : QString();
}

QString FileModelPrivate::Size(const QModelIndex &index) const
{
    const Node *n = RowNode(index);
    if (!n || (n->isDir && !n->isType131) || (n->isType131 && n->size == 0))
        return QString();
    // Always in KB without decimals: 2048 bytes show as 2 KB.
    return CreateDataSize(double(n->size), 0, DataSize::ZeroAsNumber)->ToKBString();
}

QString FileModelPrivate::Time(const QModelIndex &index) const
{
    const Node *n = RowNode(index);
    if (!n || !n->lastModified.isValid() || n->lastModified.toSecsSinceEpoch() == 0)
        return QString();
    return QLocale::system().toString(n->lastModified, QLocale::ShortFormat);
}

QIcon FileModelPrivate::Icon(const QModelIndex &index) const
{
    const Node *n = RowNode(index);
    return n ? n->icon : QIcon();
}

} // namespace VelmoraQT
