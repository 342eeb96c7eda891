/*
 * Serves Qt's item-view queries from the node tree kept in the private part, and hands facade
 * deliveries, filter changes and sorter changes on to that part. An index carries its node's
 * address; every lookup goes through the private part, which turns a stale address into no row.
 * Each slot that receives records or an error from the facade calls OpenDelivery() before reading
 * its arguments. Filter and sorter changes never re-sort at once: they schedule the private part's
 * delayed sort. Create and rename go to the facade; their rows appear only when the facade's
 * deliveries bring them.
 */
#include "filemodel/filemodel.h"

#include "app/messagecatalogue.h"
#include "filemodel/filemodel_p.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcFileModel)

namespace VelmoraQT {

FileModel::FileModel(std::shared_ptr<FileFacade> facade, QObject *parent)
    : QAbstractItemModel(parent), d_ptr(new FileModelPrivate)
{
    Construct(std::move(facade));
}

// Takes ownership of `dd`, a derived private part allocated with new.
FileModel::FileModel(FileModelPrivate &dd, std::shared_ptr<FileFacade> facade, QObject *parent)
    : QAbstractItemModel(parent), d_ptr(&dd)
{
    Construct(std::move(facade));
}

// Shared by both constructors. The back pointer is set before Init. A null facade gets no
// connections, but a filter and a sorter are always made, so GetFilter and GetSorter return
// non-null until a caller sets null.
void FileModel::Construct(std::shared_ptr<FileFacade> facade)
{
    FileModelPrivate *d = d_func();
    d->q_ptr = this;
    d->Init(facade);
    // By normalized signatures, as the deliveries: a facade may emit these from its thread.
    if (facade)
        connect(facade.get(), SIGNAL(rootChanged()), this, SLOT(RootChanged()));
    d->filter = std::make_shared<FileModelFilter>();
    connect(d->filter.get(), &FileModelFilter::filterChanged, this, &FileModel::FilterChanged);
    if (facade) {
        // Like the delivery slots, the delivery is opened before the error is passed on to this
        // model's listeners.
        connect(facade.get(), &FileFacade::criticalError, this, [this](const Common::Error &error) {
            OpenDelivery();
            Q_EMIT criticalError(error);
        });
    }
    d->sorter = std::make_shared<FileModelSorter>();
}

FileModel::~FileModel()
{
    // Deliveries still queued for this model are destroyed with it, here: opened first.
    OpenDelivery();
}

// Does nothing for a model without a facade.
void FileModel::OpenDelivery() const
{
    if (const auto &facade = d_func()->facade)
        facade->OpenDelivery();
}

QModelIndex FileModel::index(int row, int column, const QModelIndex &parent) const
{
    // Checked before any node lookup, so a column of 5 or more, or any column under a
    // non-first-column parent, gives the invalid index.
    if (column < 0 || column >= columnCount(parent))
        return QModelIndex();
    // Null for a stale parent or an out-of-range row, which then gives the invalid index.
    const auto *child = d_func()->ChildNodeAt(parent, row);
    return child ? createIndex(row, column, const_cast<FileModelPrivate::FileSystemNode *>(child)) : QModelIndex();
}

QModelIndex FileModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.model() != this)
        return QModelIndex();
    const FileModelPrivate *d = d_func();
    const auto n = d->node(child);
    const auto up = n ? n->parent.lock() : nullptr;
    // The root has no row, so a top-level node's parent is the invalid index, never an index of
    // the root.
    return up && up != d->root ? d->index(up) : QModelIndex();
}

int FileModel::rowCount(const QModelIndex &parent) const
{
    // Only the first column has children; a stale parent finds no node and reports 0 rows.
    if (parent.column() > 0)
        return 0;
    const auto *n = d_func()->NodeAt(parent);
    return n ? int(n->visibleChildren.size()) : 0;
}

int FileModel::columnCount(const QModelIndex &parent) const
{
    return parent.column() > 0 ? 0 : ColumnCount;
}

bool FileModel::hasChildren(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return false;
    // The invisible root is answered without a node lookup.
    if (!parent.isValid())
        return true;
    const auto *n = d_func()->NodeAt(parent);
    // A node with rows has children whatever its record says: a folder that became a file
    // keeps the rows it had until the facade drops them.
    return n && (n->isDrive || n->hasChildren || !n->visibleChildren.empty());
}

QVariant FileModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return QVariant();
    const FileModelPrivate *d = d_func();
    const auto *n = d->NodeAt(index);
    if (!n)
        return QVariant();   // a stale index names no row
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case NameColumn: return d->Name(index);
        case SizeColumn: return d->Size(index);
        case TypeColumn: return d->Type(index);
        case DateColumn: return d->Time(index);
        case DetailsColumn: return d->Path(index);
        default:
            qCWarning(lcFileModel, "data: invalid display value column %d", index.column());
            return QVariant();
        }
    case Qt::DecorationRole: {
        if (index.column() != NameColumn)
            return QVariant();
        if (!n->icon.isNull())   // the node found above: one lookup per call
            return n->icon;
        if (!d->facade)
            return QVariant();
        // Without a cached icon, a row gets the provider's generic folder or file icon, chosen by
        // the node's isDir flag.
        return d->facade->GetIconProvider()->icon(n->isDir ? QFileIconProvider::Folder : QFileIconProvider::File);
    }
    case NameRole:
        return d->Name(index);
    default:
        return QVariant();
    }
}

// Editing through the view is refused: renaming goes through Rename().
bool FileModel::setData(const QModelIndex &, const QVariant &, int)
{
    return false;
}

QVariant FileModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Answered for both orientations and every section, before the orientation check.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        switch (section) {
        case NameColumn: return MessageText(Msg::ColumnName);
        case SizeColumn: return MessageText(Msg::ColumnSize);
        case TypeColumn: return MessageText(Msg::ColumnType);
        case DateColumn: return MessageText(Msg::ColumnDate);
        case DetailsColumn: return MessageText(Msg::ColumnDetails);
        default: return QVariant();
        }
    }
    return QAbstractItemModel::headerData(section, orientation, role);
}

bool FileModel::canFetchMore(const QModelIndex &parent) const
{
    const auto *n = d_func()->NodeAt(parent);
    // Stays true while a request is pending; fetchMore() keeps such a request from being sent
    // twice.
    return n && !n->populated;
}

void FileModel::fetchMore(const QModelIndex &parent)
{
    FileModelPrivate *d = d_func();
    const auto n = d->node(parent);
    if (!n || n->populated || n->fetchRequested || !d->facade)
        return;
    // Sub-folders are asked for only once the root's own rows are there; the root itself is
    // asked for on the first call, so a view over a fresh model fills itself.
    if (n != d->root && !d->root->populated)
        return;
    d->RequestChildren(n);
}

void FileModel::sort(int column, Qt::SortOrder order)
{
    // The base implementation leaves rows as they are; a derived model sorts by calling
    // SortRows().
    QAbstractItemModel::sort(column, order);
}

void FileModel::SortRows(int column, Qt::SortOrder order)
{
    d_func()->SortRows(column, order);
}

bool FileModel::IsCheckStateLayoutChange() const
{
    return d_func()->checkStateLayoutChange;
}

void FileModel::BeginCheckStateChange()
{
    // Raised before the signal, so the layoutAboutToBeChanged() handlers already see the mark.
    d_func()->checkStateLayoutChange = true;
    Q_EMIT layoutAboutToBeChanged();
}

void FileModel::EndCheckStateChange()
{
    // The mark stays up while layoutChanged() is delivered: a proxy decides again there.
    Q_EMIT layoutChanged();
    d_func()->checkStateLayoutChange = false;
}

QModelIndex FileModel::index(const QString &path, int column) const
{
    const FileModelPrivate *d = d_func();
    return d->facade ? index(d->facade->FileInfoByPath(path), column) : QModelIndex();
}

QModelIndex FileModel::index(FileInfoPtr record, int column) const
{
    if (!record)
        return QModelIndex();
    auto *d = const_cast<FileModelPrivate *>(d_func());   // node(record, false) creates nothing
    const QModelIndex found = d->index(d->node(record, false));
    // The node lookup yields a first-column index; another column is reached as that row's
    // sibling.
    if (!found.isValid() || found.column() == column)
        return found;
    return found.sibling(found.row(), column);
}

FileInfoPtr FileModel::GetFileInfo(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    const auto n = d_func()->node(index);
    return n ? n->info : nullptr;
}

std::shared_ptr<FileFacade> FileModel::GetFacade() const { return d_func()->facade; }
std::shared_ptr<FileModelFilter> FileModel::GetFilter() const { return d_func()->filter; }
std::shared_ptr<FileModelSorter> FileModel::GetSorter() const { return d_func()->sorter; }

void FileModel::SetFilter(std::shared_ptr<FileModelFilter> filter)
{
    FileModelPrivate *d = d_func();
    // Forced-visible nodes are rebuilt first; rows are filtered again only when the delayed sort
    // runs.
    d->RebuildForcedVisible();
    // The old filter is disconnected so its later changes no longer schedule sorts for this model.
    if (d->filter)
        disconnect(d->filter.get(), &FileModelFilter::filterChanged, this, &FileModel::FilterChanged);
    d->filter = std::move(filter);
    if (d->filter)
        connect(d->filter.get(), &FileModelFilter::filterChanged, this, &FileModel::FilterChanged);
    d->DelayedSort();
}

void FileModel::SetSorter(std::shared_ptr<FileModelSorter> sorter)
{
    FileModelPrivate *d = d_func();
    // The rows keep their order until sorted again: still the new sorter's only when both
    // are the plain one (the same rule).
    d->rowsFollowSorter = d->rowsFollowSorter && FileModelPrivate::IsPlainSorter(d->sorter.get())
        && FileModelPrivate::IsPlainSorter(sorter.get());
    d->sorter = std::move(sorter);
    d->DelayedSort();
}

QModelIndex FileModel::Mkdir(const QModelIndex &parent, const QString &name)
{
    const FileInfoPtr record = GetFileInfo(parent);
    FileInfoPtr created;
    // The new folder's row is looked up by path, so the result is invalid while the tree does not
    // yet hold it.
    if (!record || !d_func()->facade->CreateFolder(record, name, created) || !created)
        return QModelIndex();
    return index(created->GetFullPath(), 0);
}

QModelIndex FileModel::Rename(const QModelIndex &index, const QString &newName)
{
    const FileInfoPtr record = GetFileInfo(index);
    FileInfoPtr renamed;
    if (!record || !d_func()->facade->Rename(record, newName, renamed) || !renamed)
        return QModelIndex();
    return this->index(renamed->GetFullPath(), 0);
}

// Removing through the model is not supported: both calls always return false.
bool FileModel::Remove(const QModelIndex &) const { return false; }
bool FileModel::Rmdir(const QModelIndex &) const { return false; }

void FileModel::StopGatherer() { d_func()->StopGatherer(); }
void FileModel::Refresh() { d_func()->RefreshModel(); }
void FileModel::ClearModel() { d_func()->ClearModel(); }

// The base model does not follow records.
void FileModel::InfoWasUpdated(std::weak_ptr<FileInfo>) const {}

void FileModel::RootChanged()
{
    FileModelPrivate *d = d_func();
    // The tree is refreshed before the new root's path is announced, so listeners already see the
    // new root's rows.
    d->RefreshModel();
    if (d->root)
        Q_EMIT rootPathChanged(d->root->FullPath());
}

void FileModel::FilterChanged() { d_func()->DelayedSort(); }

void FileModel::DirectoryChanged(const FileInfoWeakPtr &usedRoot, const FileInfoPtr &parent, const QList<FileInfoPtr> &files)
{
    // The delivery is opened before the private part reads the arguments, which are held by
    // reference.
    OpenDelivery();
    d_func()->DirectoryChanged(usedRoot, parent, files);
}

void FileModel::PerformDelayedSort() { d_func()->PerformDelayedSort(); }

void FileModel::FileSystemChanged(const FileInfoWeakPtr &usedRoot, const FileInfoPtr &parent,
                                  const QList<FileInfoPtr> &children, bool final)
{
    OpenDelivery();
    d_func()->FileSystemChanged(usedRoot, parent, children, final);
}

void FileModel::DyrectoryExpanded(const FileInfoWeakPtr &usedRoot, const FileInfoPtr &parent,
                                  const QList<FileInfoPtr> &children)
{
    OpenDelivery();
    d_func()->DyrectoryExpanded(usedRoot, parent, children);
}

void FileModel::ResolvedName(QString fileName, QString resolvedName)
{
    // A later name for the same file name replaces the earlier one.
    d_func()->resolvedNames.insert(fileName, resolvedName);
}

void FileModel::SetPopulated(const FileInfoPtr &parent, bool populated)
{
    // Opened like the other deliveries before the parent record is read.
    OpenDelivery();
    d_func()->SetPopulated(parent, populated);
}

} // namespace VelmoraQT
