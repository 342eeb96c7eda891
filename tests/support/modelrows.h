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
