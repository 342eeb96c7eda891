/*
 * Answers each item's box from one flat list of chosen paths: an item is checked exactly when its
 * path is in the list, whatever its parents or children hold. setData, SelectAll and
 * ClearSelection change the list between BeginCheckStateChange and EndCheckStateChange, then emit
 * CheckStateChanged. data maps the view's index before testing it.
 */
#include "selection/unrelatedfileselectormodel.h"

#include <algorithm>

namespace VelmoraQT {

UnrelatedFileSelectorModel::UnrelatedFileSelectorModel(std::shared_ptr<FileFacade> facade, QObject *parent)
    : BaseFileSelectorModel(std::move(facade), parent)
{
}

UnrelatedFileSelectorModel::~UnrelatedFileSelectorModel() = default;

bool UnrelatedFileSelectorModel::IsFileSelected(const QModelIndex &index) const
{
    // An empty list or an invalid index answers false without asking for a path; otherwise the
    // search is linear in the list.
    if (selected.empty() || !index.isValid())
        return false;
    return std::find(selected.begin(), selected.end(), GetPathByIndex(index)) != selected.end();
}

Qt::CheckState UnrelatedFileSelectorModel::GetCheckState(const QModelIndex &index) const
{
    return IsFileSelected(index) ? Qt::Checked : Qt::Unchecked;
}

bool UnrelatedFileSelectorModel::IsSelectionEmpty() const { return selected.empty(); }

bool UnrelatedFileSelectorModel::IsFullSelection() const { return int(selected.size()) == rowCount(); }

std::vector<QString> UnrelatedFileSelectorModel::GetIncludedPaths() const { return selected; }

std::vector<std::weak_ptr<FileInfo>> UnrelatedFileSelectorModel::GetIncludedInfos() const { return GetInfosByPaths(selected); }

std::vector<QString> UnrelatedFileSelectorModel::GetExcludedPaths() const { return {}; }

std::vector<std::weak_ptr<FileInfo>> UnrelatedFileSelectorModel::GetExcludedInfos() const { return {}; }

QVariant UnrelatedFileSelectorModel::data(const QModelIndex &index, int role) const
{
    // Only column 0 carries a box; every other role or column is left to the base model.
    if (role != Qt::CheckStateRole || index.column() != 0)
        return BaseFileSelectorModel::data(index, role);
    return QVariant(IsFileSelected(GetMappedIndex(index)) ? int(Qt::Checked) : int(Qt::Unchecked));
}

bool UnrelatedFileSelectorModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != 0)
        return BaseFileSelectorModel::setData(index, value, role);
    if (!GetMappedIndex(index).isValid())
        return false;
    BeginCheckStateChange();
    const QString path = GetPathByIndex(index);
    // Any value but Qt::Checked, a partial state included, counts as an uncheck.
    const bool checked = value.toInt() == Qt::Checked;
    // Checking appends without a duplicate test, and unchecking erases only the first copy, so a
    // path checked twice stays checked after one uncheck.
    if (checked) {
        selected.push_back(path);
    } else {
        const auto found = std::find(selected.begin(), selected.end(), path);
        if (found != selected.end())
            selected.erase(found);
    }
    EndCheckStateChange();
    // Both signals are emitted after the list is final and the change is closed.
    Q_EMIT CheckStateChanged();
    Q_EMIT FileCheckStateChanged(path, checked);
    return true;
}

void UnrelatedFileSelectorModel::SelectAll()
{
    BeginCheckStateChange();
    selected.clear();
    // Only top-level rows are visited; a row whose mapped index is invalid is skipped, so the list
    // can end up shorter than rowCount() and IsFullSelection then answers false.
    for (int row = 0; row < rowCount(); ++row) {
        const QModelIndex mapped = GetMappedIndex(index(row, 0));
        if (mapped.isValid())
            selected.push_back(GetPathByIndex(mapped));
    }
    EndCheckStateChange();
    Q_EMIT CheckStateChanged();
}

void UnrelatedFileSelectorModel::ClearSelection()
{
    BeginCheckStateChange();
    selected.clear();
    EndCheckStateChange();
    Q_EMIT CheckStateChanged();
}

} // namespace VelmoraQT
