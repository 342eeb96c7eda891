#pragma once

// The private part of FileModel: the node tree, the index mapping and the change handling.
// Reached through FileModel::d_func() by derived models; not installed.
//
// Where the code is:
//   filemodelnode.cpp      nodes, their cached texts and flags, set-up and the invariants
//   filemodelindex.cpp     indexes <-> nodes, records -> nodes, the row texts
//   filemodelmerge.cpp     merging deliveries: additions, updates, complete lists, rows
//   filemodelrefresh.cpp   refresh, clear, populated state, the delivery handlers
//   filemodelsorting.cpp   the delayed sort and the full re-sort
//   filemodelordering_p.h  the orderings, apart from the nodes

#include "filemodel/filemodel.h"
#include "filemodel/filemodelordering_p.h"
#include "filemodel/lazyvector_p.h"
#include "filemodel/noderegistry_p.h"
#include "filemodel/visiblerows_p.h"

#include <QHash>
#include <QIcon>
#include <QMap>
#include <QRecursiveMutex>
#include <QTimer>

#include <memory>
#include <typeinfo>
#include <vector>

namespace VelmoraQT {

class UIKIT_EXT_EXPORT FileModelPrivate
{
public:
    // One node per record the tree knows. Owned by its parent's `children` (the root by the
    // private part); every live node's address is in the shared registry, which is what
    // makes an index whose node is gone harmless.
    //
    //   children         every known child, ordered by (fullPath, fileName) without regard
    //                    to letter case, then by the exact fileName; searched by bisection
    //   visibleChildren  positions in `children` of the rows, in sorter order:
    //                    row r (ascending) = children[visibleChildren[r]]
    //                    row r (descending) = children[visibleChildren[size - 1 - r]]
    struct UIKIT_EXT_EXPORT FileSystemNode : std::enable_shared_from_this<FileSystemNode>
    {
        using Registry = NodeRegistry;

        FileSystemNode(FileInfoPtr info, std::weak_ptr<FileSystemNode> parent, bool invalidateOnDestroy,
                       std::shared_ptr<Registry> registry);
        ~FileSystemNode();
        FileSystemNode(const FileSystemNode &) = delete;
        FileSystemNode &operator=(const FileSystemNode &) = delete;

        // Takes `record` and refreshes every cached text and flag from it.
        void SetInfo(FileInfoPtr record);
        // Takes the record and the cached texts and flags of `other` (a node made for the
        // same item), leaving its own children, rows and request state.
        void TakeCache(FileSystemNode &&other);

        // The full path as the record gives it. Most records build it as path + file name;
        // then it is not stored a second time (ownFullPath stays empty), which keeps about a
        // hundred bytes per node. The same for the UNC path, which is nearly always the
        // full path.
        QString FullPath() const { return composedPath ? path + fileName : ownFullPath; }
        QString UncPath() const { return ownUncPath.isNull() ? FullPath() : ownUncPath; }
        // The node's place in its parent's `children`, without building a text.
        Ordering::Key SortKey() const
        {
            return composedPath ? Ordering::Key{path, fileName, fileName} : Ordering::Key{ownFullPath, noText, fileName};
        }

        FileInfoPtr info;
        QString fileName;
        QString displayName;
        QString ownFullPath;   // empty when composedPath
        QString ownUncPath;    // null when equal to the full path
        QString path;
        qint64 size = -1;   // bytes; -1 for a directory other than a fixed drive
        QString displayType;
        QIcon icon;
        QDateTime lastModified;
        // One bit each: a model holds a node per entry it was given.
        bool composedPath : 1;
        bool hidden : 1;
        bool symlink : 1;
        bool system : 1;
        bool isDir : 1;
        bool isFile : 1;
        bool isDrive : 1;
        bool isType131 : 1;   // a fixed drive (file type 131): the one container whose size is shown
        // The computer or the network, or a node without a record: no item of the file
        // system. Kept here so that a view laying out every row never reads the record.
        bool isPlace : 1;
        bool populated : 1;
        bool hasChildren : 1;
        // A request for the children was sent and no complete answer has come: fetchMore
        // sends nothing more meanwhile. Cleared by the answer, by setPopulated, and by a
        // cancel, which also makes the folder fetchable again.
        bool fetchRequested : 1;
        // Its listing was cancelled: further children that were already on their way merge,
        // but leave it fetchable. A new request or a complete answer clears it.
        bool cancelled : 1;
        bool needsSort : 1;
        bool invalidateOnDestroy : 1;
        std::weak_ptr<FileSystemNode> parent;
        LazyVector<std::shared_ptr<FileSystemNode>> children;
        VisibleRows visibleChildren;
        std::shared_ptr<Registry> registry;

        static const QString noText;
    };
    using NodePtr = std::shared_ptr<FileSystemNode>;
    using Node = FileSystemNode;

    explicit FileModelPrivate();
    virtual ~FileModelPrivate();
    FileModelPrivate(const FileModelPrivate &) = delete;
    FileModelPrivate &operator=(const FileModelPrivate &) = delete;

    FileModel *q_func() { return q_ptr; }
    const FileModel *q_func() const { return q_ptr; }

    void Init(std::shared_ptr<FileFacade> facade);
    void SetFileFacade(std::shared_ptr<FileFacade> facade);

    // Index mapping (filemodelindex.cpp).
    NodePtr node(const QModelIndex &index) const;                 // O(1): one registry lookup
    // The same without taking a share of the node, for the read-only calls a view makes by
    // the hundred thousand: valid until the tree changes.
    const FileSystemNode *NodeAt(const QModelIndex &index) const;
    // The node shown at `row` of `parent` (rows as the model reports them); null if none.
    const FileSystemNode *ChildNodeAt(const FileSystemNode &parent, int row) const;
    // The node of index(row, 0, parent), found without making the index: null where that
    // names none (a stale parent, one in a column other than the first, a row out of range).
    const FileSystemNode *ChildNodeAt(const QModelIndex &parent, int row) const;
    // The node of a row's index: null for the invisible root and for a stale index.
    const FileSystemNode *RowNode(const QModelIndex &index) const;
    // Whether every parent's rows stand in the plain sorter's name order: 1 when they do, -1
    // when in its reverse (a descending sort), 0 when they follow another rule or none (the
    // sorter was replaced and the rows not sorted again). Rows placed by a delivery are put
    // where that order wants them, so a proxy sorting by the same rule may compare siblings
    // by row.
    int RowsInNameOrder() const;
    // Whether `sorter` is the plain one (its own name rule), not a subclass with a rule of
    // its own.
    static bool IsPlainSorter(const FileModelSorter *sorter) { return sorter && typeid(*sorter) == typeid(FileModelSorter); }
    NodePtr node(const FileInfoPtr &record, bool create);         // O(depth · log children)
    QModelIndex index(const NodePtr &node) const;                 // O(depth · log children)
    QModelIndex index(const FileInfoPtr &record);
    QModelIndex ForceCreateIndex(const NodePtr &node) const;
    bool IsHiddenByFilter(const NodePtr &node, const QModelIndex &index) const;
    // The node a record names through the index it keeps: the live node that holds this very
    // record. The root's record (its index is invalid) names the root. O(1).
    NodePtr NodeOfRecord(const FileInfoPtr &record) const;

    QString Name(const QModelIndex &index) const;
    QString Path(const QModelIndex &index) const;
    QString Size(const QModelIndex &index) const;
    QString Time(const QModelIndex &index) const;
    QString Type(const QModelIndex &index) const;
    QIcon Icon(const QModelIndex &index) const;

    // Delivery handlers and refresh (filemodelrefresh.cpp).
    void StopGatherer();
    void DirectoryChanged(FileInfoWeakPtr usedRoot, FileInfoPtr parent, const QList<FileInfoPtr> &files);
    void DyrectoryExpanded(FileInfoWeakPtr usedRoot, FileInfoPtr parent, const QList<FileInfoPtr> &children);
    void FileSystemChanged(FileInfoWeakPtr usedRoot, FileInfoPtr parent, const QList<FileInfoPtr> &children, bool final);
    void SetPopulated(FileInfoPtr parent, bool populated);
    void RefreshModel();
    void ClearModel();
    bool RootWasChanged(const FileInfoWeakPtr &usedRoot) const;
    void InfoWasUpdated(FileInfoWeakPtr record) const;
    void DataChanged(int first, int last, const QModelIndex &parent);
    // The set of nodes shown whatever the filter says, rebuilt from the persistent indexes.
    void RebuildForcedVisible();
    // Sends the request for the children of `node` (fetchMore's five-parameter form).
    void RequestChildren(const NodePtr &node);

    // Sorting (filemodelsorting.cpp).
    void DelayedSort();
    void PerformDelayedSort();
    void SortChildren(int column, Qt::SortOrder order, const QModelIndex &parent);
    void SortRows(int column, Qt::SortOrder order);

    // The records above `node`, nearest first, ending with the root's record.
    QList<FileInfoPtr> Ancestors(const NodePtr &node) const;

    // Every rule that ties the lists of the tree together, checked over the whole tree:
    // O(nodes). Empty when they all hold, else what is wrong and where. Asserted after every
    // change in debug builds; tests call it in any build.
    QString CheckInvariants() const;

    FileModel *q_ptr = nullptr;
    std::shared_ptr<FileFacade> facade;
    NodePtr root;
    QTimer delayedSortTimer;
    int sortColumn = 0;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    // Whether the rows stand in the order of `sorter` as it is: a new sorter of another kind
    // orders only the rows placed after it, until a derived model sorts them all again.
    bool rowsFollowSorter = true;
    std::shared_ptr<FileModelFilter> filter;
    std::shared_ptr<FileModelSorter> sorter;
    QMap<const FileSystemNode *, bool> forcedVisible;
    QHash<QString, QString> resolvedNames;
    // Held while a handler restructures the tree (deliveries, refresh, clear). Recursive: a
    // row signal may reach a slot that calls back into the model. Every caller is in the
    // model's thread; the lock keeps a handler whole against such re-entry, not against
    // other threads.
    mutable QRecursiveMutex mutex;
    std::shared_ptr<FileSystemNode::Registry> nodeRegistry;

    bool checkStateLayoutChange = false;   // see FileModel::IsCheckStateLayoutChange

private:
    // Position of `key` in `children`: the first child not ordered before it. O(log n), and
    // O(log d) when it lies d positions after `from` (the place of the previous key of a
    // sorted delivery).
    static int LowerBound(const FileSystemNode &parent, const Ordering::Key &key, int from = 0);
    // The child with exactly this key (same item), or -1. Checks the last child first, as
    // listings arrive in the children's order.
    static int FindChild(const FileSystemNode &parent, const Ordering::Key &key, int from = 0);
    int PositionOf(const FileSystemNode &parent, const FileSystemNode &child) const;
    int EntryOf(const FileSystemNode &parent, int position) const;
    // Whether a child gets a row: forced, on the first two levels, or accepted by the
    // filter. An update asks the filter's AcceptRootObject on the first two levels.
    bool IsVisibleChild(const NodePtr &parent, const NodePtr &child, bool forUpdate) const;
    bool IsShown(const NodePtr &node) const;

    // Merging (filemodelmerge.cpp).
    enum class Delivery { Additions, Updates };
    // Additions and updates: a record whose exact name is a child's refreshes that child in
    // place, any other is a new child; in updates a record of size -1 removes its child.
    void Merge(const NodePtr &parent, const QList<FileInfoPtr> &records, Delivery kind);
    // A complete list: the children it does not name go.
    void DropUnlisted(const NodePtr &parent, const QList<FileInfoPtr> &files);
    // Takes the rows at `entries` (ascending, distinct) away, one beginRemoveRows per run of
    // neighbouring rows; the records of the children at `dropped` (positions, ascending)
    // are invalidated in the run that takes their row. O(rows + entries).
    void RemoveRows(const NodePtr &parent, const std::vector<int> &entries, const std::vector<int> &dropped);
    // Rebuilds `children` in one pass without the children at `dropped` and with `added`
    // (in key order), and moves every position held in the rows and in `positionLists`
    // along. Returns the positions the added children took. O(children + added · log).
    std::vector<int> RebuildChildren(const NodePtr &parent, const std::vector<int> &dropped,
                                     std::vector<NodePtr> added, std::vector<std::vector<int> *> positionLists);
    void InsertPending(const NodePtr &parent, std::vector<int> &pending);
    // Moves the rows of the children at `moved` (positions) to where the sorter puts them,
    // as one layout change. O(rows log rows + persistent indexes).
    void MoveToPlace(const NodePtr &parent, const std::vector<int> &moved);
    // Invalidates the record of a child that goes, when that record still names it.
    void InvalidateDropped(FileSystemNode &child);
    // A batch of more runs than this goes as one layout change rather than a row signal per
    // run: Qt spends O(persistent indexes) on each row signal, a sort/filter proxy O(rows),
    // so thousands of runs in a large folder would cost quadratic time outside the model.
    static constexpr std::size_t manyRuns = 32;
    // Around rows that come, go or move without row signals: the layout change, with every
    // persistent index following its node (to nothing when its row or one above it went).
    void BeginRowsRelayout(const NodePtr &parent,
                           QAbstractItemModel::LayoutChangeHint hint = QAbstractItemModel::NoLayoutChangeHint);
    void EndRowsRelayout();
    QList<QPersistentModelIndex> relayoutParents;
    QAbstractItemModel::LayoutChangeHint relayoutHint = QAbstractItemModel::NoLayoutChangeHint;
    QModelIndexList relayoutFrom;
    std::vector<std::weak_ptr<FileSystemNode>> relayoutNodes;
    void ReportChanged(const NodePtr &parent, const std::vector<int> &changed);
    // Out of forcedVisible: a node that goes, with everything below it.
    void ForgetSubtree(const FileSystemNode &node);

    void RefreshModelRecursive(const NodePtr &node);
    // Marks a request as sent for `node` (see fetchRequested).
    void MarkRequested(const NodePtr &node);
    // The visible children of `parent` by the current filter, in the sorter's order for `column`.
    void RebuildVisible(const NodePtr &parent, int column);
    // SortChildren below a node that no view can see: no rows are announced.
    void SortHiddenSubtree(int column, const NodePtr &node);
    // Row as reported for a position in visibleChildren, and back.
    int MirrorRow(const FileSystemNode &parent, int entry) const;
    // The node a delivery is for; null when it was computed for another root or its parent
    // record is dead or names no node: such a delivery changes nothing.
    NodePtr DeliveryTarget(const FileInfoWeakPtr &usedRoot, const FileInfoPtr &parentRecord) const;
    // A delivery that completes a node's children: populated, and the delayed sort when the
    // merge placed rows.
    void FinishDelivery(const NodePtr &parent);
    // Schedules the delayed sort when a merge placed rows under `parent` (its needsSort).
    void SortIfPlaced(const NodePtr &parent);
    bool SortsBefore(const FileSystemNode &a, const FileSystemNode &b) const;
    // Checks the invariants in debug builds.
    void AssertInvariants() const;
};

} // namespace VelmoraQT
