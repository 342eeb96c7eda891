#include "filemodel/filemodel_p.h"

#include "util/sizeformat.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcFileModel, "velmora.uikit.filemodel")

namespace VelmoraQT {

using Node = FileModelPrivate::FileSystemNode;
using NodePtr = FileModelPrivate::NodePtr;

namespace {

const QString noText;

// A key of the order of `children`: the full path (head followed by tail) and the file
// name. A node that composes its full path gives (path, file name); a record's full path
// is the head alone.
struct Key
{
    const QString &head;
    const QString &tail;
    const QString &name;
};

Key KeyOf(const Node &node)
{
    return node.composedPath ? Key{node.path, node.fileName, node.fileName} : Key{node.ownFullPath, noText, node.fileName};
}

// head1 + tail1 against head2 + tail2, without regard to letter case, building no text in
// the usual cases: siblings share their path, and a record's full path starts with the
// node's path. (An identical prefix leaves the comparison to what follows it.)
int CompareJoined(const QString &head1, const QString &tail1, const QString &head2, const QString &tail2)
{
    if (tail1.isEmpty() && tail2.isEmpty())
        return head1.compare(head2, Qt::CaseInsensitive);
    if (head1 == head2)   // siblings: usually one shared text
        return QStringView(tail1).compare(QStringView(tail2), Qt::CaseInsensitive);
    if (tail2.isEmpty() && head2.startsWith(head1))
        return QStringView(tail1).compare(QStringView(head2).mid(head1.size()), Qt::CaseInsensitive);
    if (tail1.isEmpty() && head1.startsWith(head2))
        return QStringView(head1).mid(head2.size()).compare(QStringView(tail2), Qt::CaseInsensitive);
    return QString(head1 + tail1).compare(QString(head2 + tail2), Qt::CaseInsensitive);
}

// The order of `children`: full path, then file name, both without regard to letter case.
int CompareKeys(const Key &a, const Key &b)
{
    const int byPath = CompareJoined(a.head, a.tail, b.head, b.tail);
    return byPath != 0 ? byPath : a.name.compare(b.name, Qt::CaseInsensitive);
}

// Shifts every position at or after `from` by `delta` (insertions: +1 from the new place;
// removals: -1 after the removed one, which the caller drops first).
template <typename Positions>
void ShiftPositions(Positions &positions, int from, int delta)
{
    for (int &p : positions) {
        if (p >= from)
            p += delta;
    }
}

// Sorts `items` stably by `less` in about n comparisons when they are nearly in order, as
// deliveries are (the children's order is close to the sorter's): the items that keep the
// order stay where they are, the few that break it are sorted apart and each is placed by
// bisection, ties going to the item delivered first. Otherwise n log n, as stable_sort.
template <typename Less>
void SortNearlySorted(std::vector<int> &items, Less less)
{
    std::vector<std::size_t> kept, apart;   // indexes into `items`, each list in delivery order
    kept.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (kept.empty() || !less(items[i], items[kept.back()]))
            kept.push_back(i);
        else
            apart.push_back(i);
    }
    if (apart.empty())
        return;
    std::stable_sort(apart.begin(), apart.end(), [&](std::size_t a, std::size_t b) { return less(items[a], items[b]); });
    std::vector<int> sorted;
    sorted.reserve(items.size());
    auto from = kept.begin();
    for (std::size_t a : apart) {
        // Before the first kept item that sorts after it, or that ties with it but was
        // delivered later; over `kept` that is false, then true.
        const auto place = std::partition_point(from, kept.end(), [&](std::size_t k) {
            return !less(items[a], items[k]) && (less(items[k], items[a]) || k < a);
        });
        for (; from != place; ++from)
            sorted.push_back(items[*from]);
        sorted.push_back(items[a]);
    }
    for (; from != kept.end(); ++from)
        sorted.push_back(items[*from]);
    items.swap(sorted);
}

// The first entry of `list` from `start` on that sorts after `item`: galloping from `start`,
// so an item that belongs near the previous one costs a few comparisons, not log n.
template <typename List, typename Less>
std::size_t UpperBoundFrom(const List &list, std::size_t start, int item, Less less)
{
    std::size_t low = start, step = 1, high = start;
    while (high < list.size() && !less(item, list[high])) {
        low = high + 1;
        high = start + step;
        step *= 2;
    }
    high = std::min(high, list.size());
    return std::size_t(std::upper_bound(list.begin() + std::ptrdiff_t(low), list.begin() + std::ptrdiff_t(high), item, less)
                       - list.begin());
}

// Whether child i holds record i, for every i. Each step reads a node and a list element
// that lie anywhere in memory: they are asked for a few steps ahead, so that on a folder
// of 100,000 entries the misses overlap instead of queueing.
bool HoldsExactly(const LazyVector<NodePtr> &children, const QList<FileInfoPtr> &files)
{
    constexpr std::size_t ahead = 8;
    const std::size_t count = children.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + ahead < count) {
            __builtin_prefetch(children[i + ahead].get());
            __builtin_prefetch(&files.at(int(i + ahead)));
        }
        if (children[i]->info != files.at(int(i)))
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Nodes

Node::FileSystemNode(FileInfoPtr record, std::weak_ptr<FileSystemNode> parent, bool invalidateOnDestroy,
                     std::shared_ptr<Registry> registry)
    : composedPath(false), hidden(false), symlink(false), system(false), isDir(false), isFile(false), isDrive(false),
      isType131(false), populated(false), hasChildren(false), fetchRequested(false), entriesValid(false),
      needsSort(false), invalidateOnDestroy(invalidateOnDestroy), parent(std::move(parent)), registry(std::move(registry))
{
    SetInfo(std::move(record));
    this->registry->insert(this);
}

Node::~FileSystemNode()
{
    // Out of the registry first: from here on no index can reach this node.
    registry->remove(this);
    if (invalidateOnDestroy && info)
        info->Invalidate();
}

void Node::SetInfo(FileInfoPtr record)
{
    info = std::move(record);
    if (!info)
        return;
    fileName = info->GetFileName();
    displayName = info->GetDisplayName();
    path = info->GetPath();
    const QString fullPath = info->GetFullPath();
    composedPath = fullPath.size() == path.size() + fileName.size() && fullPath.startsWith(path)
        && fullPath.endsWith(fileName);
    ownFullPath = composedPath ? QString() : fullPath;
    const QString uncPath = info->GetUNCPath();
    ownUncPath = uncPath == fullPath ? QString() : uncPath;
    displayType = info->GetDisplayType();
    icon = info->GetIcon();
    lastModified = info->GetLastModified();
    hidden = info->IsHidden();
    system = info->IsSystem();
    symlink = info->IsSymlink();
    isDir = info->IsDir();
    isDrive = info->IsDrive();
    isType131 = info->GetFileType() == ft_drive_fixed;
    isFile = info->IsFile();
    size = isDir && !isType131 ? -1 : info->GetSize();
    hasChildren = info->HasChildren();
}

// ---------------------------------------------------------------------------------------
// Set-up

FileModelPrivate::FileModelPrivate() : nodeRegistry(std::make_shared<FileSystemNode::Registry>())
{
    delayedSortTimer.setSingleShot(true);
}

FileModelPrivate::~FileModelPrivate()
{
    // The tree goes before the registry it reports to; records of the nodes are invalidated
    // as their nodes die.
    root.reset();
}

void FileModelPrivate::Init(std::shared_ptr<FileFacade> newFacade)
{
    QObject::connect(&delayedSortTimer, &QTimer::timeout, q_ptr, &FileModel::PerformDelayedSort, Qt::QueuedConnection);
    if (newFacade) {
        root = std::make_shared<Node>(newFacade->GetRoot(), std::weak_ptr<Node>(), true, nodeRegistry);
        SetFileFacade(std::move(newFacade));
    }
}

void FileModelPrivate::SetFileFacade(std::shared_ptr<FileFacade> newFacade)
{
    RegisterFileInfoMetaTypes();
    FileModel *q = q_ptr;
    // Deliveries are queued even from the model's own thread: rows change one handler at
    // a time, after the facade's emit has returned.
    QObject::connect(newFacade.get(), &FileFacade::newListOfFiles, q, &FileModel::DirectoryChanged, Qt::QueuedConnection);
    QObject::connect(newFacade.get(), &FileFacade::updates, q, &FileModel::FileSystemChanged, Qt::QueuedConnection);
    QObject::connect(newFacade.get(), &FileFacade::additions, q, &FileModel::DyrectoryExpanded, Qt::QueuedConnection);
    QObject::connect(newFacade.get(), &FileFacade::setPopulated, q, &FileModel::SetPopulated, Qt::AutoConnection);
    facade = std::move(newFacade);
}

// ---------------------------------------------------------------------------------------
// Index mapping

const Node *FileModelPrivate::NodeAt(const QModelIndex &index) const
{
    if (!root)
        return nullptr;
    if (!index.isValid())
        return root.get();
    if (index.model() != q_ptr)
        return nullptr;
    auto *address = static_cast<Node *>(index.internalPointer());
    return nodeRegistry->contains(address) ? address : nullptr;   // else a stale index: its node is gone
}

NodePtr FileModelPrivate::node(const QModelIndex &index) const
{
    const Node *found = NodeAt(index);
    return found ? const_cast<Node *>(found)->weak_from_this().lock() : nullptr;
}

int FileModelPrivate::LowerBound(const Node &parent, const QString &fullPath, const QString &fileName, int first,
                                 int last)
{
    const auto begin = parent.children.begin();
    return int(std::lower_bound(begin + first, begin + last, 0,
                                [&](const NodePtr &child, int) {
                                    return CompareKeys(KeyOf(*child), Key{fullPath, noText, fileName}) < 0;
                                })
               - begin);
}

int FileModelPrivate::FindChild(const Node &parent, const QString &fullPath, const QString &fileName, int first,
                                int last)
{
    const int at = LowerBound(parent, fullPath, fileName, first, last);
    if (at < last && CompareKeys(KeyOf(*parent.children[std::size_t(at)]), Key{fullPath, noText, fileName}) == 0)
        return at;
    return -1;
}

int FileModelPrivate::PositionOf(const Node &parent, const Node &child) const
{
    const auto &children = parent.children;
    const Key key = KeyOf(child);
    const auto begin = children.begin();
    auto at = std::lower_bound(begin, children.end(), key,
                               [](const NodePtr &c, const Key &k) { return CompareKeys(KeyOf(*c), k) < 0; });
    for (; at != children.end(); ++at) {
        if (at->get() == &child)
            return int(at - begin);
        if (CompareKeys(KeyOf(**at), key) != 0)
            break;
    }
    return -1;
}

int FileModelPrivate::EntryOf(const Node &parent, int position)
{
    if (position < 0 || position >= int(parent.children.size()))
        return -1;
    if (!parent.entriesValid) {
        parent.entryOfPosition.assign(parent.children.size(), -1);
        for (int entry = 0; entry < int(parent.visibleChildren.size()); ++entry)
            parent.entryOfPosition[std::size_t(parent.visibleChildren[std::size_t(entry)])] = entry;
        parent.entriesValid = true;
    }
    return parent.entryOfPosition[std::size_t(position)];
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

const Node *FileModelPrivate::ChildNodeAt(const Node &parent, int row) const
{
    if (row < 0 || row >= int(parent.visibleChildren.size()))
        return nullptr;
    const int entry = MirrorRow(parent, row);   // mirroring is its own inverse
    return parent.children[std::size_t(parent.visibleChildren[std::size_t(entry)])].get();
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
    for (const FileInfoPtr &step : chain) {
        if (!step)
            return nullptr;
        const int count = int(current->children.size());
        const int found = FindChild(*current, step->GetFullPath(), step->GetFileName(), 0, count);
        if (found >= 0) {
            current = current->children[std::size_t(found)];
            continue;
        }
        if (!create)
            return nullptr;
        std::vector<int> pending{AddChild(current, step, nullptr)};
        const NodePtr created = current->children[std::size_t(pending.front())];
        forcedVisible.insert(created.get(), true);
        InsertPending(current, pending);
        if (!current->populated) {
            current->populated = true;
            facade->RetrieveChildren(current->info, Ancestors(current), step);
        }
        current = created;
    }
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

void FileModelPrivate::StopGatherer()
{
    if (facade)
        facade->CancelRetrieveChildren();
}

// ---------------------------------------------------------------------------------------
// Change handling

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

NodePtr FileModelPrivate::ResolveDelivered(const FileInfoPtr &record) const
{
    if (!record || !root)
        return nullptr;
    const QModelIndex stored = record->GetIndex();
    if (stored.isValid())
        return stored.model() == q_ptr ? node(stored) : nullptr;
    // An invalid stored index stands for the root, but only in the root's own record: a
    // record the model never took has no node, and its children belong nowhere.
    if (record == root->info || (facade && record == facade->GetRoot()))
        return root;
    return nullptr;
}

void FileModelPrivate::DataChanged(int first, int last, const QModelIndex &parent)
{
    FileModel *q = q_ptr;
    Q_EMIT q->dataChanged(q->index(first, 0, parent), q->index(last, 3, parent), {});
}

int FileModelPrivate::AddChild(const NodePtr &parent, const FileInfoPtr &record, std::vector<int> *alsoShift)
{
    auto child = std::make_shared<Node>(record, parent, true, nodeRegistry);
    auto &children = parent->children;
    int position = int(children.size());
    // Deliveries come in the children's order, so a new child usually goes at the end.
    if (!children.empty()
        && CompareKeys(KeyOf(*child), KeyOf(*children.back())) < 0) {
        const auto begin = children.begin();
        position = int(std::upper_bound(begin, children.end(), child,
                                        [](const NodePtr &a, const NodePtr &b) {
                                            return CompareKeys(KeyOf(*a), KeyOf(*b)) < 0;
                                        })
                       - begin);
        ShiftPositions(parent->visibleChildren, position, 1);
        if (alsoShift)
            ShiftPositions(*alsoShift, position, 1);
    }
    children.insert(children.begin() + position, child);
    parent->entriesValid = false;
    InfoWasUpdated(record);
    record->SetIndex(ForceCreateIndex(child));
    return position;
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

void FileModelPrivate::InsertPending(const NodePtr &parent, std::vector<int> &pending)
{
    if (pending.empty())
        return;
    FileModel *q = q_ptr;
    const bool shown = IsShown(parent);
    if (root && !root->populated)
        root->populated = true;

    const auto &children = parent->children;
    auto before = [&](int a, int b) { return SortsBefore(*children[std::size_t(a)], *children[std::size_t(b)]); };
    SortNearlySorted(pending, before);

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
        place = atEnd ? visible.size() : UpperBoundFrom(visible, place, position, before);
        if (!runs.empty() && runs.back().first == int(place))
            ++runs.back().second;
        else
            runs.emplace_back(int(place), 1);
    }

    // One row signal per run; the list is consistent again before each endInsertRows.
    const QModelIndex parentIndex = shown ? index(parent) : QModelIndex();
    int inserted = 0;
    int next = 0;
    for (const auto &[runPlace, length] : runs) {
        const int entry = runPlace + inserted;
        const int size = int(visible.size());
        const int first = sortOrder == Qt::DescendingOrder ? size - entry : entry;
        if (shown)
            q->beginInsertRows(parentIndex, first, first + length - 1);
        visible.insert(visible.begin() + entry, pending.begin() + next, pending.begin() + next + length);
        parent->entriesValid = false;
        if (shown)
            q->endInsertRows();
        inserted += length;
        next += length;
    }
}

void FileModelPrivate::RemoveChild(const NodePtr &parent, int position)
{
    FileModel *q = q_ptr;
    const int entry = EntryOf(*parent, position);
    const bool announce = entry >= 0 && IsShown(parent);
    if (announce) {
        const int row = MirrorRow(*parent, entry);
        q->beginRemoveRows(index(parent), row, row);
    }
    NodePtr child = parent->children[std::size_t(position)];
    if (facade)
        facade->InvalidateFileInfo(child->info);
    parent->children.erase(parent->children.begin() + position);
    auto &visible = parent->visibleChildren;
    if (entry >= 0)
        visible.erase(visible.begin() + entry);
    ShiftPositions(visible, position + 1, -1);
    parent->entriesValid = false;
    forcedVisible.remove(child.get());
    child.reset();   // the node dies here unless a caller still holds it
    if (announce)
        q->endRemoveRows();
}

void FileModelPrivate::HideRow(const NodePtr &parent, int entry)
{
    FileModel *q = q_ptr;
    const bool shown = IsShown(parent);
    if (shown) {
        const int row = MirrorRow(*parent, entry);
        q->beginRemoveRows(index(parent), row, row);
    }
    parent->visibleChildren.erase(parent->visibleChildren.begin() + entry);
    parent->entriesValid = false;
    if (shown)
        q->endRemoveRows();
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

// Every record is a new child: nothing is matched against the children there are, so no
// row changes and a new child is never hidden, only placed.
void FileModelPrivate::MergeAdditions(const NodePtr &parent, const QList<FileInfoPtr> &records)
{
    std::vector<int> pending;
    for (const FileInfoPtr &record : records) {
        if (!record)
            continue;
        const int position = AddChild(parent, record, &pending);
        if (IsVisibleChild(parent, parent->children[std::size_t(position)], false))
            pending.push_back(position);
    }
    parent->needsSort = !pending.empty();
    InsertPending(parent, pending);
}

void FileModelPrivate::MergeUpdates(const NodePtr &parent, const QList<FileInfoPtr> &records)
{
    std::vector<int> pending, changed;
    QList<FileInfoPtr> list;
    for (const FileInfoPtr &record : records) {
        if (record)
            list << record;
    }
    if (list.isEmpty())
        return;

    // The stretch of children that the delivery covers.
    int first = LowerBound(*parent, list.first()->GetFullPath(), list.first()->GetFileName(), 0, int(parent->children.size()));
    int last = first;
    {
        const QString lastPath = list.last()->GetFullPath(), lastName = list.last()->GetFileName();
        const int count = int(parent->children.size());
        while (last < count
               && CompareKeys(KeyOf(*parent->children[std::size_t(last)]), Key{lastPath, noText, lastName}) <= 0)
            ++last;
    }

    auto decideVisibility = [&](int position) {
        const NodePtr &child = parent->children[std::size_t(position)];
        const bool visible = IsVisibleChild(parent, child, true);
        const int entry = EntryOf(*parent, position);
        if (visible && entry < 0) {
            if (std::find(pending.begin(), pending.end(), position) == pending.end())
                pending.push_back(position);
        } else if (!visible && entry >= 0) {
            HideRow(parent, entry);
        }
    };

    for (int i = list.size() - 1; i >= 0; --i) {
        const FileInfoPtr &record = list[i];
        const QString name = record->GetFileName();
        const int position = FindChild(*parent, record->GetFullPath(), name, first, last);
        if (position < 0) {
            const int added = AddChild(parent, record, &pending);
            ShiftPositions(changed, added, 1);
            ++last;
            decideVisibility(added);
            continue;
        }
        const NodePtr child = parent->children[std::size_t(position)];
        if (child->fileName != name)
            continue;   // only the letter case differs: not a change the tree follows
        if (record->GetSize() == -1) {
            pending.erase(std::remove(pending.begin(), pending.end(), position), pending.end());
            changed.erase(std::remove(changed.begin(), changed.end(), position), changed.end());
            RemoveChild(parent, position);
            ShiftPositions(pending, position + 1, -1);
            ShiftPositions(changed, position + 1, -1);
            --last;
            continue;
        }
        // The record must keep naming this node even while the row is hidden.
        const QModelIndex current = index(child);
        record->SetIndex(current.isValid() ? current : ForceCreateIndex(child));
        child->SetInfo(record);
        InfoWasUpdated(record);
        changed.push_back(position);
        decideVisibility(position);
    }

    ReportChanged(parent, changed);
    const bool placed = !pending.empty();
    InsertPending(parent, pending);
    parent->needsSort = placed || (sortColumn != 0 && !changed.empty());
}

NodePtr FileModelPrivate::DeliveryTarget(const FileInfoWeakPtr &usedRoot, const FileInfoPtr &parentRecord) const
{
    if (RootWasChanged(usedRoot) || !parentRecord || !parentRecord->IsValid())
        return nullptr;
    return ResolveDelivered(parentRecord);
}

void FileModelPrivate::FinishDelivery(const NodePtr &parent)
{
    parent->populated = true;
    if (parent->needsSort) {
        parent->needsSort = false;
        DelayedSort();
    }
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
    const bool unchanged = std::size_t(files.size()) == children.size() && HoldsExactly(children, files);
    if (!unchanged) {
        // The keys of the complete list, in its (required) order, for bisection.
        std::vector<std::pair<QString, QString>> keys;
        keys.reserve(std::size_t(files.size()));
        for (const FileInfoPtr &f : files) {
            if (f)
                keys.emplace_back(f->GetFullPath(), f->GetFileName());
        }
        auto listed = [&](const Node &child) {
            auto at = std::lower_bound(keys.begin(), keys.end(), child, [](const auto &key, const Node &c) {
                return CompareKeys(Key{key.first, noText, key.second}, KeyOf(c)) < 0;
            });
            return at != keys.end() && CompareKeys(Key{at->first, noText, at->second}, KeyOf(child)) == 0;
        };
        std::vector<int> gone;   // highest position first
        for (int p = int(children.size()) - 1; p >= 0; --p) {
            if (!listed(*children[std::size_t(p)]))
                gone.push_back(p);
        }
        for (int p : gone)
            RemoveChild(parent, p);
    }
    parent->populated = true;
    Q_EMIT q_ptr->DirectoryChangeFinished();
}

void FileModelPrivate::DyrectoryExpanded(FileInfoWeakPtr usedRoot, FileInfoPtr parentRecord, const QList<FileInfoPtr> &children)
{
    QMutexLocker lock(&mutex);
    const NodePtr parent = DeliveryTarget(usedRoot, parentRecord);
    if (!parent)
        return;
    if (!children.isEmpty())
        MergeAdditions(parent, children);
    FinishDelivery(parent);
}

void FileModelPrivate::FileSystemChanged(FileInfoWeakPtr usedRoot, FileInfoPtr parentRecord,
                                         const QList<FileInfoPtr> &children, bool final)
{
    const NodePtr parent = DeliveryTarget(usedRoot, parentRecord);
    if (!parent)
        return;
    if (!children.isEmpty()) {
        QMutexLocker lock(&mutex);
        MergeUpdates(parent, children);
    }
    if (final)
        FinishDelivery(parent);
}

void FileModelPrivate::SetPopulated(FileInfoPtr parentRecord, bool populated)
{
    if (const NodePtr n = node(parentRecord, true))
        n->populated = populated;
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
    facade->RetrieveChildren(root->info, {}, FileInfoPtr(), false, true);
    for (const NodePtr &child : root->children.Snapshot())
        RefreshModelRecursive(child);
}

void FileModelPrivate::RefreshModelRecursive(const NodePtr &start)
{
    if (start->children.empty() && !start->populated)
        return;
    facade->RefreshInfo(start->info, start->FullPath());
    if (const NodePtr resolved = ResolveDelivered(start->info))
        facade->RetrieveChildren(resolved->info, Ancestors(resolved), FileInfoPtr());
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
    old.reset();
    root->populated = true;
    forcedVisible.clear();
    if (rows > 0)
        q->endRemoveRows();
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

// ---------------------------------------------------------------------------------------
// Sorting

void FileModelPrivate::DelayedSort()
{
    if (!delayedSortTimer.isActive())
        delayedSortTimer.start(0);
}

void FileModelPrivate::PerformDelayedSort()
{
    q_ptr->sort(sortColumn, sortOrder);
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
    parent->visibleChildren = std::move(visible);
    parent->entriesValid = false;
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

} // namespace VelmoraQT
