#include "filemodel/filemodelfilterproxy.h"

#include "filemodel/filemodel.h"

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
    filter = std::move(newFilter);
    invalidate();
}

void FileModelFilterProxy::SetSorter(std::shared_ptr<FileModelSorter> newSorter)
{
    sorter = std::move(newSorter);
    invalidate();
}

void FileModelFilterProxy::SetProxy(std::shared_ptr<FileInfoProxyAbstract> newProxy)
{
    proxy = std::move(newProxy);
    invalidate();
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
    const std::shared_ptr<FileInfo> record = RecordOf(sourceModel()->index(sourceRow, 0, sourceParent));
    return record && (*filter)(record);
}

bool FileModelFilterProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (!sorter)
        return QSortFilterProxyModel::lessThan(left, right);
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
