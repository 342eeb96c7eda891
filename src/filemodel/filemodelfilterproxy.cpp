#include "filemodel/filemodelfilterproxy.h"

#include "filemodel/filemodel.h"
#include "filemodel/filemodel_p.h"

#include <algorithm>

namespace VelmoraQT {

FileInfoProxyAbstract::~FileInfoProxyAbstract() = default;

FileModelFilterProxy::FileModelFilterProxy() : FileModelFilterProxy(static_cast<QObject *>(nullptr)) {}

FileModelFilterProxy::FileModelFilterProxy(QObject *parent) : QSortFilterProxyModel(parent) {}

FileModelFilterProxy::FileModelFilterProxy(std::shared_ptr<FileInfoFilterAbstract> filter,
                                           std::shared_ptr<FileModelSorter> sorter, QObject *parent)
    : QSortFilterProxyModel(parent), filter(std::move(filter)), sorter(std::move(sorter))
{
}

FileModelFilterProxy::FileModelFilterProxy(std::shared_ptr<FileModelSorter> sorter, QObject *parent)
    : QSortFilterProxyModel(parent), sorter(std::move(sorter))
{
}

FileModelFilterProxy::~FileModelFilterProxy() = default;

void FileModelFilterProxy::SetFilter(std::shared_ptr<FileInfoFilterAbstract> newFilter)
{
    Replace(filter, std::move(newFilter));
}

void FileModelFilterProxy::SetSorter(std::shared_ptr<FileModelSorter> newSorter)
{
    Replace(sorter, std::move(newSorter));
}

void FileModelFilterProxy::SetProxy(std::shared_ptr<FileInfoProxyAbstract> newProxy)
{
    Replace(proxy, std::move(newProxy));
}

template <typename Part>
void FileModelFilterProxy::Replace(Part &part, Part newPart)
{
    // Until the base class has dropped its mappings (as it announces the change), they
    // follow the old part: hasChildren asks them meanwhile, to agree with rowCount.
    replacing = true;
    part = std::move(newPart);
    invalidate();
    replacing = false;
}

// The base class listens to the source's layout changes through slots connected by their
// normalized signatures, and on every one drops its mapping of every loaded folder, which
// it then filters and sorts again as the view asks: for a check box that is a re-sort of
// everything loaded on each click. Those two connections are replaced by ours, which pass
// a check-state change on as it is and hand every other change to the base class's slot.
// (Functions, not constant arrays: in a debug build SIGNAL and SLOT note where they are
// used, through a call.)
static const char *sourceAboutToBeChanged()
{
    return SIGNAL(layoutAboutToBeChanged(QList<QPersistentModelIndex>,QAbstractItemModel::LayoutChangeHint));
}
static const char *sourceChanged()
{
    return SIGNAL(layoutChanged(QList<QPersistentModelIndex>,QAbstractItemModel::LayoutChangeHint));
}
static const char *baseAboutToBeChanged()
{
    return SLOT(_q_sourceLayoutAboutToBeChanged(QList<QPersistentModelIndex>,QAbstractItemModel::LayoutChangeHint));
}
static const char *baseChanged()
{
    return SLOT(_q_sourceLayoutChanged(QList<QPersistentModelIndex>,QAbstractItemModel::LayoutChangeHint));
}

void FileModelFilterProxy::setSourceModel(QAbstractItemModel *newSource)
{
    if (sourceModel() && layoutHandlingTakenOver) {
        disconnect(sourceModel(), sourceAboutToBeChanged(), this, SLOT(SourceLayoutAboutToBeChanged(QList<QPersistentModelIndex>,QAbstractItemModel::LayoutChangeHint)));
        disconnect(sourceModel(), sourceChanged(), this, SLOT(SourceLayoutChanged(QList<QPersistentModelIndex>,QAbstractItemModel::LayoutChangeHint)));
        // Given back, so that the base class's own disconnect finds what it connected.
        connect(sourceModel(), sourceAboutToBeChanged(), this, baseAboutToBeChanged());
        connect(sourceModel(), sourceChanged(), this, baseChanged());
    }
    layoutHandlingTakenOver = false;
    keepingRows = false;
    QSortFilterProxyModel::setSourceModel(newSource);
    fileModel = qobject_cast<FileModel *>(newSource);
    if (!fileModel)
        return;
    // Only when both of the base class's connections are found: otherwise it keeps them
    // and stays correct, only slower.
    if (!disconnect(newSource, sourceAboutToBeChanged(), this, baseAboutToBeChanged()))
        return;
    if (!disconnect(newSource, sourceChanged(), this, baseChanged())) {
        connect(newSource, sourceAboutToBeChanged(), this, baseAboutToBeChanged());
        return;
    }
    connect(newSource, sourceAboutToBeChanged(), this, SLOT(SourceLayoutAboutToBeChanged(QList<QPersistentModelIndex>,QAbstractItemModel::LayoutChangeHint)));
    connect(newSource, sourceChanged(), this, SLOT(SourceLayoutChanged(QList<QPersistentModelIndex>,QAbstractItemModel::LayoutChangeHint)));
    layoutHandlingTakenOver = true;
}

bool FileModelFilterProxy::OrderIgnoresCheckStates() const
{
    // Without a sorter the base class compares sortRole; without a filter no row is
    // filtered (filterAcceptsRow answers true).
    return (sorter || sortColumn() < 0 || sortRole() != Qt::CheckStateRole);
}

void FileModelFilterProxy::SourceLayoutAboutToBeChanged(const QList<QPersistentModelIndex> &parents,
                                                        QAbstractItemModel::LayoutChangeHint hint)
{
    const auto *model = qobject_cast<const FileModel *>(sourceModel());
    keepingRows = model && model->IsCheckStateLayoutChange() && OrderIgnoresCheckStates();
    if (keepingRows) {
        // No row moves, so the persistent indexes stay as they are.
        Q_EMIT layoutAboutToBeChanged();
        return;
    }
    QMetaObject::invokeMethod(this, "_q_sourceLayoutAboutToBeChanged", Qt::DirectConnection,
                              Q_ARG(QList<QPersistentModelIndex>, parents),
                              Q_ARG(QAbstractItemModel::LayoutChangeHint, hint));
}

void FileModelFilterProxy::SourceLayoutChanged(const QList<QPersistentModelIndex> &parents,
                                               QAbstractItemModel::LayoutChangeHint hint)
{
    if (keepingRows) {
        keepingRows = false;
        Q_EMIT layoutChanged();
        return;
    }
    QMetaObject::invokeMethod(this, "_q_sourceLayoutChanged", Qt::DirectConnection,
                              Q_ARG(QList<QPersistentModelIndex>, parents),
                              Q_ARG(QAbstractItemModel::LayoutChangeHint, hint));
}

bool FileModelFilterProxy::hasChildren(const QModelIndex &parent) const
{
    // The base class builds its mapping of `parent` (every row filtered, the passing ones
    // sorted) to say whether it holds a row. A view asks for each row it lays out, so every
    // loaded folder it shows collapsed was filtered and sorted again after each filter
    // change: a collapsed folder of 100,000 entries held the GUI thread for half a second.
    // One row that passes is enough. Filters pass most folders' early rows, so the first
    // rows are looked at; where none of them passes, the base class's mapping answers (it
    // keeps it, so this is paid once per folder and change). Recursive filtering, where a
    // row also passes for its children, is the base class's alone, and so are rows that
    // are not filtered again as the source changes: the base class's may be out of date,
    // and its answer is the one that agrees with rowCount.
    constexpr int firstRows = 64;
    QAbstractItemModel *source = sourceModel();
    if (!parent.isValid() || !source || isRecursiveFilteringEnabled() || !dynamicSortFilter() || replacing)
        return QSortFilterProxyModel::hasChildren(parent);
    const QModelIndex sourceParent = mapToSource(parent);
    if (!sourceParent.isValid() || !source->hasChildren(sourceParent))
        return false;
    if (source->canFetchMore(sourceParent))
        return true;   // as the base class: rows may come
    bool anyColumn = false;
    for (int column = 0; column < source->columnCount(sourceParent) && !anyColumn; ++column)
        anyColumn = filterAcceptsColumn(column, sourceParent);
    if (!anyColumn)
        return false;
    const int rows = source->rowCount(sourceParent);
    for (int row = 0; row < std::min(rows, firstRows); ++row) {
        if (filterAcceptsRow(row, sourceParent))
            return true;
    }
    return rows > firstRows && QSortFilterProxyModel::hasChildren(parent);
}

std::shared_ptr<FileInfo> FileModelFilterProxy::RecordOf(const QModelIndex &sourceIndex) const
{
    // The source must be a file model; any other answers no record rather than crashing.
    const auto *model = qobject_cast<const FileModel *>(sourceModel());
    return model ? model->GetFileInfo(sourceIndex) : nullptr;
}

bool FileModelFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!filter)
        return true;
    if (fileModel && fileModel == sourceModel()) {
        // Every row of a folder is filtered again on each new pattern: the record the node
        // holds is handed on as it is, without a share taken and dropped for each. The row's
        // node is found from its parent's: an index made for it would be looked up among
        // the live nodes, a cache miss per row in a folder of 100,000 (the parent's lookup
        // is the same one each time).
        const auto *node = fileModel->d_func()->ChildNodeAt(sourceParent, sourceRow);
        return node && node->info && (*filter)(node->info);
    }
    const std::shared_ptr<FileInfo> record = RecordOf(sourceModel()->index(sourceRow, 0, sourceParent));
    return record && (*filter)(record);
}

bool FileModelFilterProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (!sorter)
        return QSortFilterProxyModel::lessThan(left, right);
    if (fileModel && fileModel == sourceModel() && sortColumn() == 0 && FileModelPrivate::IsPlainSorter(sorter.get())) {
        // A folder of 100,000 rows takes some 1.7 million comparisons whenever the proxy sorts
        // it again (a new pattern, say). When the model orders its rows by this same rule,
        // the answer is in the rows already. The base class compares only siblings it has
        // just asked the model for, so the rows need not even be looked up (that lookup was
        // half the time of sorting a large folder).
        const FileModelPrivate *model = fileModel->d_func();
        if (const int order = model->RowsInNameOrder(); order != 0 && left.model() == fileModel && right.model() == fileModel) {
            Q_ASSERT(model->RowNode(left) && model->RowNode(right)
                     && !model->RowNode(left)->parent.owner_before(model->RowNode(right)->parent)
                     && !model->RowNode(right)->parent.owner_before(model->RowNode(left)->parent));
            return order > 0 ? left.row() < right.row() : right.row() < left.row();
        }
        // Else the rule on the texts the model keeps in each row's node (what the records
        // gave when the node took them), without copying and asking the records.
        const auto *a = model->RowNode(left), *b = model->RowNode(right);
        return a && b && FileModelSorter::CompareNames(a->isDir, a->fileName, a->path, b->isDir, b->fileName, b->path);
    }
    const std::shared_ptr<FileInfo> a = RecordOf(left), b = RecordOf(right);
    return a && b && sorter->Compare(unsigned(sortColumn()), a, b);
}

QVariant FileModelFilterProxy::data(const QModelIndex &index, int role) const
{
    if (sourceModel() && proxy && index.isValid()) {
        const QModelIndex source = mapToSource(index);
        const std::shared_ptr<FileInfo> record = RecordOf(source);
        if (!record)
            return QVariant(false);
        const bool isChecked = sourceModel()->data(source, Qt::CheckStateRole) != QVariant(0);
        QVariant value;
        if (proxy->ProvideData(record, isChecked, index.column(), role, value))
            return value;
    }
    return QSortFilterProxyModel::data(index, role);
}

Qt::ItemFlags FileModelFilterProxy::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags own = QSortFilterProxyModel::flags(index);
    if (proxy && index.isValid()) {
        Qt::ItemFlags provided = own;
        if (proxy->ProvideFlags(index, provided))
            return provided;
    }
    return own;
}

} // namespace VelmoraQT
