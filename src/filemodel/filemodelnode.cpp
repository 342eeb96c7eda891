// The nodes of the file model, the private part's set-up, and the rules that tie the tree's
// lists together.

#include "filemodel/filemodel_p.h"

#include <QLoggingCategory>

#include <unordered_set>

Q_LOGGING_CATEGORY(lcFileModel, "velmora.uikit.filemodel")

namespace VelmoraQT {

using Node = FileModelPrivate::FileSystemNode;
using NodePtr = FileModelPrivate::NodePtr;

const QString Node::noText;

// ---------------------------------------------------------------------------------------
// Nodes

Node::FileSystemNode(FileInfoPtr record, std::weak_ptr<FileSystemNode> parent, bool invalidateOnDestroy,
                     std::shared_ptr<Registry> registry)
    : composedPath(false), hidden(false), symlink(false), system(false), isDir(false), isFile(false), isDrive(false),
      isType131(false), isPlace(true), populated(false), hasChildren(false), fetchRequested(false), cancelled(false), needsSort(false),
      invalidateOnDestroy(invalidateOnDestroy), parent(std::move(parent)), registry(std::move(registry))
{
    SetInfo(std::move(record));
    this->registry->insert(this);
}

Node::~FileSystemNode()
{
    // Out of the registry first: from here on no index can reach this node.
    registry->remove(this);
    // Only a record that still names this node is ours to invalidate: one that another node
    // took since (in this model or the next one over the same facade) lives on.
    if (invalidateOnDestroy && info) {
        const QModelIndex kept = info->GetIndex();
        if (!kept.isValid() || kept.internalPointer() == this)
            info->Invalidate();
    }
}

void Node::SetInfo(FileInfoPtr record)
{
    info = std::move(record);
    isPlace = !info || info->GetFileType() == ft_computer || info->GetFileType() == ft_network;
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

void Node::TakeCache(FileSystemNode &&other)
{
    info = std::move(other.info);
    fileName = std::move(other.fileName);
    displayName = std::move(other.displayName);
    ownFullPath = std::move(other.ownFullPath);
    ownUncPath = std::move(other.ownUncPath);
    path = std::move(other.path);
    size = other.size;
    displayType = std::move(other.displayType);
    icon = std::move(other.icon);
    lastModified = std::move(other.lastModified);
    composedPath = other.composedPath;
    hidden = other.hidden;
    symlink = other.symlink;
    system = other.system;
    isDir = other.isDir;
    isFile = other.isFile;
    isDrive = other.isDrive;
    isType131 = other.isType131;
    isPlace = other.isPlace;
    hasChildren = other.hasChildren;
}

// ---------------------------------------------------------------------------------------
// Set-up

FileModelPrivate::FileModelPrivate() : nodeRegistry(std::make_shared<FileSystemNode::Registry>())
{
    delayedSortTimer.setSingleShot(true);
}

FileModelPrivate::~FileModelPrivate()
{
    // The root's record is the facade's, which outlives this model: the next model over the
    // same facade starts from it. The rest of the tree goes before the registry it reports
    // to; records of the nodes are invalidated as their nodes die.
    if (root)
        root->invalidateOnDestroy = false;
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
    // Deliveries are queued even from the model's own thread: rows change one handler at a
    // time, after the facade's emit has returned. The connections name normalized
    // signatures: a facade emits from its own thread, and Qt 5 leaks the slot object of a
    // pointer-to-member connection whose receiver dies while another thread emits into it.
    QObject::connect(newFacade.get(), SIGNAL(newListOfFiles(FileInfoWeakPtr,FileInfoPtr,QList<FileInfoPtr>)), q,
                     SLOT(DirectoryChanged(FileInfoWeakPtr,FileInfoPtr,QList<FileInfoPtr>)), Qt::QueuedConnection);
    QObject::connect(newFacade.get(), SIGNAL(updates(FileInfoWeakPtr,FileInfoPtr,QList<FileInfoPtr>,bool)), q,
                     SLOT(FileSystemChanged(FileInfoWeakPtr,FileInfoPtr,QList<FileInfoPtr>,bool)), Qt::QueuedConnection);
    QObject::connect(newFacade.get(), SIGNAL(additions(FileInfoWeakPtr,FileInfoPtr,QList<FileInfoPtr>)), q,
                     SLOT(DyrectoryExpanded(FileInfoWeakPtr,FileInfoPtr,QList<FileInfoPtr>)), Qt::QueuedConnection);
    QObject::connect(newFacade.get(), SIGNAL(setPopulated(FileInfoPtr,bool)), q, SLOT(SetPopulated(FileInfoPtr,bool)),
                     Qt::AutoConnection);
    facade = std::move(newFacade);
}

// ---------------------------------------------------------------------------------------
// Invariants

QString FileModelPrivate::CheckInvariants() const
{
    if (!root)
        return QString();
    std::unordered_set<const Node *> inTree;
    std::vector<const Node *> stack{root.get()};
    while (!stack.empty()) {
        const Node &n = *stack.back();
        stack.pop_back();
        const QString where = n.FullPath();
        if (!nodeRegistry->contains(&n))
            return QStringLiteral("%1: a node of the tree is not registered").arg(where);
        if (!inTree.insert(&n).second)
            return QStringLiteral("%1: a node is in the tree twice").arg(where);
        if (n.visibleChildren.GapOpen())
            return QStringLiteral("%1: a removal left its rows half done").arg(where);
        const std::size_t count = n.children.size();
        for (std::size_t p = 0; p < count; ++p) {
            const Node &child = *n.children[p];
            if (child.parent.lock().get() != &n)
                return QStringLiteral("%1: child %2 names another parent").arg(where, child.fileName);
            if (p > 0 && Ordering::CompareKeys(n.children[p - 1]->SortKey(), child.SortKey()) >= 0)
                return QStringLiteral("%1: children %2 and %3 are out of key order")
                    .arg(where, n.children[p - 1]->fileName, child.fileName);
            stack.push_back(&child);
        }
        // Rows against children, and the inverse against the rows.
        std::vector<int> rowOf(count, -1);
        for (std::size_t entry = 0; entry < n.visibleChildren.size(); ++entry) {
            const int position = n.visibleChildren[entry];
            if (position < 0 || std::size_t(position) >= count)
                return QStringLiteral("%1: row %2 names no child").arg(where).arg(entry);
            if (rowOf[std::size_t(position)] >= 0)
                return QStringLiteral("%1: child %2 has two rows").arg(where, n.children[std::size_t(position)]->fileName);
            rowOf[std::size_t(position)] = int(entry);
        }
        for (std::size_t p = 0; p < count; ++p) {
            if (n.visibleChildren.EntryOf(int(p), count) != rowOf[p])
                return QStringLiteral("%1: the row of child %2 is not the inverse of the rows")
                    .arg(where, n.children[p]->fileName);
        }
    }
    for (auto it = forcedVisible.cbegin(); it != forcedVisible.cend(); ++it) {
        if (!inTree.count(it.key()))
            return QStringLiteral("a node shown whatever the filter says is not in the tree");
    }
    return QString();
}

void FileModelPrivate::AssertInvariants() const
{
#ifndef QT_NO_DEBUG
    const QString broken = CheckInvariants();
    Q_ASSERT_X(broken.isEmpty(), "FileModel", qPrintable(broken));
#endif
}

} // namespace VelmoraQT
