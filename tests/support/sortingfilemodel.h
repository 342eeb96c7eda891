#pragma once

#include "filemodel/filemodel.h"
#include "filemodel/filemodel_p.h"

// A derived model as hosts write them: its sort() re-sorts every level (SortRows). Counts
// the calls.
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
        SortRows(column, order);
    }

    VelmoraQT::FileModelPrivate *Private() { return d_func(); }
    // An index of this model with any address, as a caller may keep one after its node went.
    QModelIndex MakeIndex(int row, const void *address) const { return createIndex(row, 0, const_cast<void *>(address)); }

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
