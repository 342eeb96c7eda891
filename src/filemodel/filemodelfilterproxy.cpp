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
        // Records go with their rows: their keys go too (a key's weak pointer holds the
        // record's memory, made in one piece with its count).
        auto dropAll = [this] { nameKeys.clear(); };
        connect(sourceModel(), &QAbstractItemModel::rowsRemoved, this, dropAll);
        connect(sourceModel(), &QAbstractItemModel::modelReset, this, dropAll);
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
    const std::shared_ptr<FileInfo> a = RecordOf(left), b = RecordOf(right);
    if (!a || !b)
        return false;
    if (!UsesNameKeys())
        return sorter->Compare(unsigned(sortColumn()), a, b);
    const NameKey &ka = KeyOf(a), &kb = KeyOf(b);   // (map nodes stay put as others are added)
    if (ka.folder != kb.folder)
        return ka.folder;
    int order = ka.name.compare(kb.name);
    if (order == 0)
        order = ka.path.compare(kb.path);
    return order < 0;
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
    // Rows that went in a layout change (a large batch) leave keys behind: swept when the
    // table has doubled since the last sweep.
    if (nameKeys.size() > 2 * keysAfterSweep + 1024) {
        for (auto it = nameKeys.begin(); it != nameKeys.end();)
            it = it->second.owner.expired() ? nameKeys.erase(it) : std::next(it);
        keysAfterSweep = nameKeys.size();
    }
    return true;
}

const FileModelFilterProxy::NameKey &FileModelFilterProxy::KeyOf(const std::shared_ptr<FileInfo> &record) const
{
    auto found = nameKeys.find(record.get());
    // The entry's weak pointer keeps the old record's control block alive, so a record
    // made later at the same address has another owner.
    if (found != nameKeys.end() && !found->second.owner.owner_before(record) && !record.owner_before(found->second.owner))
        return found->second;
    NameKey key{record, record->IsDir(), collator.sortKey(record->GetFileName()), collator.sortKey(record->GetPath())};
    if (found != nameKeys.end()) {
        found->second = std::move(key);
        return found->second;
    }
    return nameKeys.emplace(record.get(), std::move(key)).first->second;
}

void FileModelFilterProxy::DropKeys(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (nameKeys.empty() || !topLeft.isValid())
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        if (const std::shared_ptr<FileInfo> record = RecordOf(topLeft.sibling(row, 0)))
            nameKeys.erase(record.get());
    }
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
