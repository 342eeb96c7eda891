#include "selection/basefileselectormodel.h"

#include "filemodel/filemodel_p.h"

#include <QRegExp>

namespace VelmoraQT {

namespace {

bool IsSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

} // namespace

BaseFileSelectorModel::BaseFileSelectorModel(std::shared_ptr<FileFacade> facade, QObject *parent)
    : FileModel(std::move(facade), parent)
{
    // The tree reported its root while this part did not exist yet.
    if (const auto &root = d_func()->root; root && root->info)
        InfoWasUpdated(root->info);
}

BaseFileSelectorModel::~BaseFileSelectorModel() = default;

QString BaseFileSelectorModel::WithoutTrailingSeparators(const QString &path)
{
    int end = path.size();
    while (end > 0 && IsSeparator(path[end - 1]))
        --end;
    return path.left(end);
}

QString BaseFileSelectorModel::PathKey(const QString &path)
{
    return WithoutTrailingSeparators(path);
}

void BaseFileSelectorModel::InfoWasUpdated(std::weak_ptr<FileInfo> info) const
{
    const std::shared_ptr<FileInfo> record = info.lock();
    if (!record)
        return;
    paths[PathKey(record->GetUNCPath())] = info;
}

std::weak_ptr<FileInfo> BaseFileSelectorModel::GetInfoByPath(const QString &path) const
{
    const auto found = paths.find(PathKey(path));
    return found == paths.end() ? std::weak_ptr<FileInfo>() : found->second;
}

std::vector<std::weak_ptr<FileInfo>> BaseFileSelectorModel::GetInfosByPaths(const std::vector<QString> &list) const
{
    std::vector<std::weak_ptr<FileInfo>> found;
    for (const QString &path : list) {
        const auto entry = paths.find(PathKey(path));
        if (entry != paths.end())
            found.push_back(entry->second);
    }
    return found;
}

QModelIndex BaseFileSelectorModel::GetIndexByPath(const QString &path, int column) const
{
    // Trailing separators are kept: a caller passes paths as GetPathByIndex gives them.
    const auto entry = paths.find(path);
    if (entry == paths.end())
        return QModelIndex();
    const std::shared_ptr<FileInfo> record = entry->second.lock();
    if (!record)
        return QModelIndex();
    // The index the record keeps names its node, but not its row as it is now (rows move as
    // others come and go, and the kept row is whatever it was made with): made afresh from
    // the node, so that a proxy above, which maps by row, finds the right one. A node the
    // filter hides has no row.
    const QModelIndex kept = record->GetIndex();
    if (!kept.isValid() || kept.model() != this)
        return QModelIndex();
    const QModelIndex current = d_func()->index(d_func()->node(kept));
    return column == 0 || !current.isValid() ? current : current.sibling(current.row(), column);
}

QString BaseFileSelectorModel::GetPathByIndex(const QModelIndex &index) const
{
    const auto *node = d_func()->RowNode(index);
    return node ? WithoutTrailingSeparators(node->UncPath()) : QString();
}

std::optional<QString> BaseFileSelectorModel::GetRootPath() const
{
    const auto &root = d_func()->root;
    if (!root || !root->info)
        return std::nullopt;
    return WithoutTrailingSeparators(root->UncPath());
}

QModelIndex BaseFileSelectorModel::GetMappedIndex(const QModelIndex &index) const
{
    // The file system's root, "/", has the empty text for its path (its separators go):
    // an item with an empty path is still an item here, and every path lies below it.
    if (!d_func()->RowNode(index))
        return QModelIndex();
    return GetIndexByPath(GetPathByIndex(index), 0);
}

bool BaseFileSelectorModel::CanSelect(const QModelIndex &index) const
{
    return index.isValid() && GetMappedIndex(index).isValid();
}

Qt::ItemFlags BaseFileSelectorModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags plain = QAbstractItemModel::flags(index);
    // A view asks this of every row it lays out, 100,000 times in a large folder after each
    // batch of rows: it reads what the node keeps, never the record, and the pattern below
    // is tried only on paths that can match it.
    const auto *node = d_func()->RowNode(index);
    if (!node || node->isPlace)
        return plain;
    // A contact of the mail store: selectable, but never a box of its own.
    static const QLatin1String store("windows-live-mail:");
    static const QRegExp contact(QStringLiteral("windows-live-mail:(/|\\\\)Contacts(/|\\\\).+"), Qt::CaseInsensitive,
                                 QRegExp::RegExp);
    // The node keeps most full paths as folder path + name: the folder path's beginning is
    // the full path's, with no text built.
    const QString &head = node->composedPath ? node->path : node->ownFullPath;
    const bool inStore = head.size() >= store.size() ? head.startsWith(store, Qt::CaseInsensitive)
                                                      : node->FullPath().startsWith(store, Qt::CaseInsensitive);
    if (!inStore)
        return plain | Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsTristate;
    QRegExp matcher = contact;   // exactMatch records its match: a copy per call
    if (matcher.exactMatch(node->FullPath()))
        return plain & ~Qt::ItemIsUserCheckable;
    return plain | Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsTristate;
}

} // namespace VelmoraQT
