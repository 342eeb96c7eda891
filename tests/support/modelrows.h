#pragma once

#include <QAbstractItemModel>
#include <QStringList>

// The display names of the rows under `parent`, in row order.
inline QStringList Rows(const QAbstractItemModel &model, const QModelIndex &parent = QModelIndex())
{
    QStringList names;
    for (int r = 0; r < model.rowCount(parent); ++r)
        names << model.index(r, 0, parent).data().toString();
    return names;
}

// The rows under `index`, expanded as a view expands it: fetched whenever it can be (a
// listing on its way shows what has come so far).
inline QStringList Expanded(QAbstractItemModel &model, const QModelIndex &index)
{
    if (!index.isValid())
        return QStringList{QStringLiteral("(no row)")};
    if (model.canFetchMore(index))
        model.fetchMore(index);
    return Rows(model, index);
}
