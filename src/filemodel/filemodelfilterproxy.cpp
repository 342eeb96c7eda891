#include "filemodel/filemodelfilterproxy.h"

#include "filemodel/filemodel.h"

#include <typeinfo>

namespace VelmoraQT {

FileInfoProxyAbstract::~FileInfoProxyAbstract() = default;

FileModelFilterProxy::FileModelFilterProxy() : FileModelFilterProxy(static_cast<QObject *>(nullptr)) {}

FileModelFilterProxy::FileModelFilterProxy(QObject *parent) : QSortFilterProxyModel(parent)
{
    connect(this, &QAbstractProxyModel::sourceModelChanged, this, [this] {
        nameKeys.clear();
        if (!sourceModel())
            return;
        connect(sourceModel(), &QAbstractItemModel::dataChanged, this, &FileModelFilterProxy::DropKeys);
        auto dropAll = [this] { nameKeys.clear(); };
        connect(sourceModel(), &QAbstractItemModel::rowsRemoved, this, dropAll);
        connect(sourceModel(), &QAbstractItemModel::rowsMoved, this, dropAll);
        connect(sourceModel(), &QAbstractItemModel::modelReset, this, dropAll);
        // A layout change may drop rows and free their nodes, whose addresses new rows may
        // take: the keys go with it, whatever kind of change it was.
        connect(sourceModel(), &QAbstractItemModel::layoutChanged, this, dropAll);
    });
}

FileModelFilterProxy::FileModelFilterProxy(std::shared_ptr<FileInfoFilterAbstract> filter,
                                           std::shared_ptr<FileModelSorter> sorter, QObject *parent)
    : FileModelFilterProxy(parent)
{
    this->filter = std::move(filter);
    this->sorter = std::move(sorter);
}

FileModelFilterProxy::FileModelFilterProxy(std::shared_ptr<FileModelSorter> sorter, QObject *parent)
    : FileModelFilterProxy(parent)
{
    this->sorter = std::move(sorter);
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
    nameKeys.clear();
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
    if (UsesNameKeys()) {
        const NameKey *a = KeyOf(left), *b = KeyOf(right);   // (map nodes stay put as others are added)
        if (!a || !b)
            return false;
        if (a->folder != b->folder)
            return a->folder;
        int order = a->name.compare(b->name);
        if (order == 0)
            order = a->path.compare(b->path);
        return order < 0;
    }
    const std::shared_ptr<FileInfo> a = RecordOf(left), b = RecordOf(right);
    return a && b && sorter->Compare(unsigned(sortColumn()), a, b);
}

bool FileModelFilterProxy::UsesNameKeys() const
{
    // Only the name rule of the plain sorter: a derived one may order otherwise.
    if (sortColumn() != 0 || !sorter || typeid(*sorter) != typeid(FileModelSorter))
        return false;
    const QLocale now;
    if (now != keysLocale) {
        nameKeys.clear();
        keysLocale = now;
        collator = QCollator(now);
    }
    return true;
}

const FileModelFilterProxy::NameKey *FileModelFilterProxy::KeyOf(const QModelIndex &sourceIndex) const
{
    const void *node = sourceIndex.internalPointer();
    const auto found = nameKeys.find(node);
    if (found != nameKeys.end())
        return &found->second;
    const std::shared_ptr<FileInfo> record = RecordOf(sourceIndex);
    if (!record)
        return nullptr;
    NameKey key{record->IsDir(), collator.sortKey(record->GetFileName()), collator.sortKey(record->GetPath())};
    return &nameKeys.emplace(node, std::move(key)).first->second;
}

void FileModelFilterProxy::DropKeys(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (nameKeys.empty() || !topLeft.isValid())
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        nameKeys.erase(topLeft.sibling(row, 0).internalPointer());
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
