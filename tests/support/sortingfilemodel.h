#pragma once

#include "filemodel/filemodel.h"
#include "filemodel/filemodel_p.h"

// A derived model as hosts write them: its sort() re-sorts every level with SortChildren,
// announced as a layout change with the persistent indexes carried over. Counts the calls.
class SortingFileModel : public VelmoraQT::FileModel
{
    Q_OBJECT
public:
    using VelmoraQT::FileModel::FileModel;

    void sort(int column, Qt::SortOrder order) override
    {
        ++sortCalls;
        lastColumn = column;
        lastOrder = order;
        if (!fullSort)
            return;
        VelmoraQT::FileModelPrivate *d = d_func();
        Q_EMIT layoutAboutToBeChanged();
        const QModelIndexList before = persistentIndexList();
        std::vector<std::weak_ptr<VelmoraQT::FileModelPrivate::FileSystemNode>> nodes;
        for (const QModelIndex &index : before)
            nodes.push_back(d->node(index));
        d->sortColumn = column;
        d->sortOrder = order;
        d->SortChildren(column, order, QModelIndex());
        QModelIndexList after;
        for (int i = 0; i < before.size(); ++i) {
            const QModelIndex moved = d->index(nodes[std::size_t(i)].lock());
            after << (moved.isValid() ? moved.sibling(moved.row(), before[i].column()) : QModelIndex());
        }
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged();
    }

    VelmoraQT::FileModelPrivate *Private() { return d_func(); }

    mutable QStringList updatedRecords;   // full paths, in the order the model reported them

protected:
    void InfoWasUpdated(std::weak_ptr<VelmoraQT::FileInfo> record) const override
    {
        if (auto r = record.lock())
            updatedRecords << r->GetFullPath();
    }

public:
    bool fullSort = true;
    int sortCalls = 0;
    int lastColumn = -1;
    Qt::SortOrder lastOrder = Qt::AscendingOrder;
};
