// The facade's deliveries as they arrive, the state of each folder's request, refresh and
// clear.
//
// A folder's request, from the view's side:
//
//   not populated --fetchMore--> requested --additions--> populated, still requested
//                                    |                           |
//                                    +--complete list, final update, setPopulated(true)--> populated
//   cancel (StopGatherer) or setPopulated(false): back to not populated, fetchable again

#include "filemodel/filemodel_p.h"

namespace VelmoraQT {

using Node = FileModelPrivate::FileSystemNode;
using NodePtr = FileModelPrivate::NodePtr;

namespace {

// A hint to the processor; nothing where the compiler has no such built-in.
inline void Prefetch(const void *address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    Q_UNUSED(address);
#endif
}

} // namespace

bool FileModelPrivate::RootWasChanged(const FileInfoWeakPtr &usedRoot) const
{
    const FileInfoPtr used = usedRoot.lock();
    const FileInfoPtr current = facade ? facade->GetRoot() : nullptr;
    return !used || !current || !(*used == *current);
}

void FileModelPrivate::InfoWasUpdated(FileInfoWeakPtr record) const
{
    q_ptr->InfoWasUpdated(std::move(record));
}

NodePtr FileModelPrivate::DeliveryTarget(const FileInfoWeakPtr &usedRoot, const FileInfoPtr &parentRecord) const
{
    if (RootWasChanged(usedRoot) || !parentRecord || !parentRecord->IsValid())
        return nullptr;
    return NodeOfRecord(parentRecord);
}

void FileModelPrivate::FinishDelivery(const NodePtr &parent)
{
    parent->populated = true;
    parent->fetchRequested = false;
    parent->cancelled = false;
    SortIfPlaced(parent);
}

void FileModelPrivate::SortIfPlaced(const NodePtr &parent)
{
    if (parent->needsSort) {
        parent->needsSort = false;
        DelayedSort();
    }
}

void FileModelPrivate::MarkRequested(const NodePtr &target)
{
    target->fetchRequested = true;
    target->cancelled = false;
}

void FileModelPrivate::RequestChildren(const NodePtr &target)
{
    MarkRequested(target);   // before the request: a facade may answer at once
    facade->RetrieveChildren(target->info, Ancestors(target), FileInfoPtr(), false, true);
}

void FileModelPrivate::DirectoryChanged(FileInfoWeakPtr usedRoot, FileInfoPtr parentRecord, const QList<FileInfoPtr> &files)
{
    QMutexLocker lock(&mutex);
    const NodePtr parent = DeliveryTarget(usedRoot, parentRecord);
    if (!parent)
        return;
    // Usually the list holds exactly the records the children hold, in the same order: then
    // nothing is gone, found in one pass without building a key.
    const auto &children = parent->children;
    bool unchanged = std::size_t(files.size()) == children.size();
    for (std::size_t i = 0; unchanged && i < children.size(); ++i) {
        if (i + 8 < children.size()) {
            // Each step reads a node and a list element that lie anywhere in memory: asked
            // for ahead, the misses overlap instead of queueing.
            Prefetch(children[i + 8].get());
            Prefetch(&files.at(int(i + 8)));
        }
        unchanged = children[i]->info == files.at(int(i));
    }
    if (!unchanged)
        DropUnlisted(parent, files);
    parent->populated = true;
    parent->fetchRequested = false;
    AssertInvariants();
    Q_EMIT q_ptr->DirectoryChangeFinished();
}

void FileModelPrivate::DyrectoryExpanded(FileInfoWeakPtr usedRoot, FileInfoPtr parentRecord, const QList<FileInfoPtr> &children)
{
    QMutexLocker lock(&mutex);
    const NodePtr parent = DeliveryTarget(usedRoot, parentRecord);
    if (!parent)
        return;
    if (!children.isEmpty())
        Merge(parent, children, Delivery::Additions);
    // Further children: the listing goes on, so the request stays marked. Children of a
    // cancelled listing that were already on their way leave the folder fetchable.
    if (!parent->cancelled)
        parent->populated = true;
    SortIfPlaced(parent);
    AssertInvariants();
}

void FileModelPrivate::FileSystemChanged(FileInfoWeakPtr usedRoot, FileInfoPtr parentRecord,
                                         const QList<FileInfoPtr> &children, bool final)
{
    const NodePtr parent = DeliveryTarget(usedRoot, parentRecord);
    if (!parent)
        return;
    if (!children.isEmpty()) {
        QMutexLocker lock(&mutex);
        Merge(parent, children, Delivery::Updates);
    }
    if (final)
        FinishDelivery(parent);
    AssertInvariants();
}

void FileModelPrivate::SetPopulated(FileInfoPtr parentRecord, bool populated)
{
    if (!parentRecord || !root || !facade)
        return;
    NodePtr target = NodeOfRecord(parentRecord);
    if (!target) {
        // A record whose node is gone (its kept index is cleared or names no node) or that
        // is dead changes nothing: above all not after a clear, which would bring back
        // rows of the old tree. Nor does one whose item has a node holding another record
        // (it was replaced). A record the tree never held makes its path, but only when it
        // lies below the root.
        if (parentRecord->GetIndex().isValid() || !parentRecord->IsValid())
            return;
        // node() answers the root for a record outside it, and an existing node for an item
        // the tree holds under another record: both are left alone.
        if (node(parentRecord, false))
            return;
        target = node(parentRecord, true);
        if (!target || target == root)
            return;
    }
    target->populated = populated;
    target->fetchRequested = false;
    target->cancelled = false;
}

void FileModelPrivate::StopGatherer()
{
    if (!facade)
        return;
    facade->CancelRetrieveChildren();
    // Every answer under way is dropped: a folder whose listing had not completed can be
    // fetched again (what arrived of it stays, and a new listing refreshes it in place).
    if (!root)
        return;
    std::vector<Node *> stack{root.get()};
    while (!stack.empty()) {
        Node *n = stack.back();
        stack.pop_back();
        if (n->fetchRequested) {
            n->fetchRequested = false;
            n->populated = false;
            n->cancelled = true;
        }
        for (const NodePtr &child : n->children) {
            if (child->isDir || !child->children.empty())
                stack.push_back(child.get());
        }
    }
}

void FileModelPrivate::RefreshModel()
{
    if (!facade || !root)
        return;
    facade->Refresh();
    {
        QMutexLocker lock(&mutex);
        root->SetInfo(facade->GetRoot());
        InfoWasUpdated(root->info);
    }
    RequestChildren(root);
    for (const NodePtr &child : root->children.Snapshot())
        RefreshModelRecursive(child);
}

void FileModelPrivate::RefreshModelRecursive(const NodePtr &start)
{
    // Folders whose children are known or asked for; a request under way counts, since the
    // facade may have dropped it.
    if (start->children.empty() && !start->populated && !start->fetchRequested)
        return;
    facade->RefreshInfo(start->info, start->FullPath());
    if (const NodePtr resolved = NodeOfRecord(start->info)) {
        MarkRequested(resolved);
        facade->RetrieveChildren(resolved->info, Ancestors(resolved), FileInfoPtr());
    }
    for (const NodePtr &child : start->children.Snapshot())
        RefreshModelRecursive(child);
}

void FileModelPrivate::ClearModel()
{
    if (!facade)
        return;
    FileModel *q = q_ptr;
    QMutexLocker lock(&mutex);
    const int rows = root ? int(root->visibleChildren.size()) : 0;
    if (rows > 0)
        q->beginRemoveRows(QModelIndex(), 0, rows - 1);
    NodePtr old = std::move(root);
    root = std::make_shared<Node>(facade->GetRoot(), std::weak_ptr<Node>(), true, nodeRegistry);
    // The new root usually holds the same record: dying, the old root must not invalidate it.
    if (old && old->info == root->info)
        old->invalidateOnDestroy = false;
    forcedVisible.clear();
    old.reset();
    root->populated = true;
    if (rows > 0)
        q->endRemoveRows();
    AssertInvariants();
}

void FileModelPrivate::RebuildForcedVisible()
{
    if (forcedVisible.isEmpty())
        return;
    forcedVisible.clear();
    for (const QModelIndex &persistent : q_ptr->persistentIndexList()) {
        const NodePtr shown = node(persistent);
        if (!shown || shown == root)
            continue;
        forcedVisible.insert(shown.get(), true);
        for (NodePtr up = shown->parent.lock(); up && up != root; up = up->parent.lock()) {
            if (up->isDir)
                forcedVisible.insert(up.get(), true);
        }
    }
}

} // namespace VelmoraQT
