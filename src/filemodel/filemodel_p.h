#pragma once

// The private part of FileModel: the node tree, the index mapping and the change handling.
// Reached through FileModel::d_func() by derived models; not installed.

#include "filemodel/filemodel.h"
#include "filemodel/lazyvector_p.h"
#include "filemodel/noderegistry_p.h"

#include <QHash>
#include <QIcon>
#include <QMap>
#include <QRecursiveMutex>
#include <QSet>
#include <QTimer>

#include <memory>
#include <vector>

namespace VelmoraQT {

class UIKIT_EXT_EXPORT FileModelPrivate
{
public:
    // One node per record the tree knows. Owned by its parent's `children` (the root by the
    // private part); every live node's address is in the shared registry, which is what
    // makes a stale index harmless.
    //
    //   children         every known child, ordered by (fullPath, fileName) without regard
    //                    to letter case; searched by bisection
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

        // The full path as the record gives it. Most records build it as path + file name;
        // then it is not stored a second time (ownFullPath stays empty), which keeps about a
        // hundred bytes per node. The same for the UNC path, which is nearly always the
        // full path.
        QString FullPath() const { return composedPath ? path + fileName : ownFullPath; }
        QString UncPath() const { return ownUncPath.isNull() ? FullPath() : ownUncPath; }

        FileInfoPtr info;
        QString fileName;
        QString displayName;
        QString ownFullPath;   // empty when composedPath
        QString ownUncPath;    // null when equal to the full path
        QString path;
        qint64 size = -1;   // -1 for a directory other than a fixed drive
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
        bool isType131 : 1;
        bool populated : 1;
        bool hasChildren : 1;
        // Set when fetchMore sent the request: a repeated call while the answer travels
        // sends nothing (canFetchMore stays true until the children arrive).
        bool fetchRequested : 1;
        mutable bool entriesValid : 1;   // entryOfPosition is up to date
        bool needsSort : 1;
        bool invalidateOnDestroy : 1;
        std::weak_ptr<FileSystemNode> parent;
        LazyVector<std::shared_ptr<FileSystemNode>> children;
        LazyVector<int> visibleChildren;
        // Inverse of visibleChildren (entry of each child position, -1 when hidden), rebuilt
        // on demand after visibleChildren or children changed: keeps index(node) O(1)
        // between changes instead of a scan of the rows.
        mutable LazyVector<int> entryOfPosition;
        std::shared_ptr<Registry> registry;
    };
    using NodePtr = std::shared_ptr<FileSystemNode>;

    explicit FileModelPrivate();
    virtual ~FileModelPrivate();
    FileModelPrivate(const FileModelPrivate &) = delete;
    FileModelPrivate &operator=(const FileModelPrivate &) = delete;

    FileModel *q_func() { return q_ptr; }
    const FileModel *q_func() const { return q_ptr; }

    void Init(std::shared_ptr<FileFacade> facade);
    void SetFileFacade(std::shared_ptr<FileFacade> facade);

    // Index mapping (node tree half).
    NodePtr node(const QModelIndex &index) const;                 // O(1): one registry lookup
    // The same without taking a share of the node, for the read-only calls a view makes by
    // the hundred thousand: valid until the tree changes.
    const FileSystemNode *NodeAt(const QModelIndex &index) const;
    // The node shown at `row` of `parent` (rows as the model reports them); null if none.
    const FileSystemNode *ChildNodeAt(const FileSystemNode &parent, int row) const;
    // The node of a row's index: null for the invisible root and for a stale index.
    const FileSystemNode *RowNode(const QModelIndex &index) const;
    NodePtr node(const FileInfoPtr &record, bool create);         // O(depth · log children)
    QModelIndex index(const NodePtr &node) const;                 // O(log children + rows)
    QModelIndex index(const FileInfoPtr &record);
    QModelIndex ForceCreateIndex(const NodePtr &node) const;
    bool IsHiddenByFilter(const NodePtr &node, const QModelIndex &index) const;

    QString Name(const QModelIndex &index) const;
    QString Path(const QModelIndex &index) const;
    QString Size(const QModelIndex &index) const;
    QString Time(const QModelIndex &index) const;
    QString Type(const QModelIndex &index) const;
    QIcon Icon(const QModelIndex &index) const;

    void StopGatherer();

    // Change handling.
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

    // Sorting.
    void DelayedSort();
    void PerformDelayedSort();
    void SortChildren(int column, Qt::SortOrder order, const QModelIndex &parent);

    // The records above `node`, nearest first, ending with the root's record.
    QList<FileInfoPtr> Ancestors(const NodePtr &node) const;

    FileModel *q_ptr = nullptr;
    std::shared_ptr<FileFacade> facade;
    NodePtr root;
    QTimer delayedSortTimer;
    int sortColumn = 0;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    std::shared_ptr<FileModelFilter> filter;
    std::shared_ptr<FileModelSorter> sorter;
    QMap<const FileSystemNode *, bool> forcedVisible;
    QHash<QString, QString> resolvedNames;
    mutable QRecursiveMutex mutex;
    std::shared_ptr<FileSystemNode::Registry> nodeRegistry;

private:
    // Position of a record key (its full path and file name) in `children` by bisection:
    // the first child not ordered before the key. O(log n) case-insensitive comparisons.
    static int LowerBound(const FileSystemNode &parent, const QString &fullPath, const QString &fileName,
                          int first, int last);
    static int FindChild(const FileSystemNode &parent, const QString &fullPath, const QString &fileName,
                         int first, int last);
    int PositionOf(const FileSystemNode &parent, const FileSystemNode &child) const;
    // Creates the node of a new child and puts it into `children` at its sorted place,
    // shifting the visible positions (and `alsoShift`) at or after it. Returns its position.
    int AddChild(const NodePtr &parent, const FileInfoPtr &record, std::vector<int> *alsoShift);
    // Whether a child gets a row: forced, on the first two levels, or accepted by the
    // filter. An update asks the filter's AcceptRootObject on the first two levels.
    bool IsVisibleChild(const NodePtr &parent, const NodePtr &child, bool forUpdate) const;
    bool IsShown(const NodePtr &node) const;
    void InsertPending(const NodePtr &parent, std::vector<int> &pending);
    void RemoveChild(const NodePtr &parent, int position);
    void HideRow(const NodePtr &parent, int visibleEntry);
    void ReportChanged(const NodePtr &parent, const std::vector<int> &changed);
    void MergeAdditions(const NodePtr &parent, const QList<FileInfoPtr> &records);
    void MergeUpdates(const NodePtr &parent, const QList<FileInfoPtr> &records);
    void RefreshModelRecursive(const NodePtr &node);
    // The visible children of `parent` by the current filter, in the sorter's order for `column`.
    void RebuildVisible(const NodePtr &parent, int column);
    // SortChildren below a node that no view can see: no rows are announced.
    void SortHiddenSubtree(int column, const NodePtr &node);
    // Row as reported for a position in visibleChildren, and back.
    int MirrorRow(const FileSystemNode &parent, int entry) const;
    // The entry of `position` in parent.visibleChildren, -1 when that child is hidden.
    static int EntryOf(const FileSystemNode &parent, int position);
    // The node a delivered parent record names, through the index stored in it.
    NodePtr ResolveDelivered(const FileInfoPtr &record) const;
    // The node a delivery is for; null when it was computed for another root or its parent
    // record is dead or names no node: such a delivery changes nothing.
    NodePtr DeliveryTarget(const FileInfoWeakPtr &usedRoot, const FileInfoPtr &parentRecord) const;
    // A delivery that completes a node's children: populated, and the delayed sort when the
    // merge placed rows.
    void FinishDelivery(const NodePtr &parent);
    bool SortsBefore(const FileSystemNode &a, const FileSystemNode &b) const;
};

} // namespace VelmoraQT
