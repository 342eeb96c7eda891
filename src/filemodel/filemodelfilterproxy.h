#pragma once

#include "uikit_ext_export.h"

#include "filemodel/fileinfo.h"
#include "filemodel/fileinfofilter.h"
#include "filemodel/filemodelsorter.h"

#include <QCollator>
#include <QLocale>
#include <QSortFilterProxyModel>

#include <memory>
#include <unordered_map>

namespace VelmoraQT {

// What a host may put between a proxy's rows and the view: the data of a cell and the
// flags of an item, row by row. Return true after writing the answer, false to leave it
// to the proxy.
struct UIKIT_EXT_EXPORT FileInfoProxyAbstract
{
    virtual ~FileInfoProxyAbstract();
    virtual bool ProvideData(const std::shared_ptr<FileInfo> &info, bool isChecked, int column, int role,
                             QVariant &value) = 0;
    virtual bool ProvideFlags(const QModelIndex &index, Qt::ItemFlags &flags) = 0;
};

// A sort/filter proxy over a FileModel (or a model derived from it): hides the rows whose
// record the filter rejects, orders rows by the sorter (the proxy's sort order applied
// around it), and lets a host object answer the data and flags of single rows. Each of
// the three may be empty. The source model must be a FileModel.
class UIKIT_EXT_EXPORT FileModelFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    FileModelFilterProxy();
    explicit FileModelFilterProxy(QObject *parent);
    FileModelFilterProxy(std::shared_ptr<FileInfoFilterAbstract> filter, std::shared_ptr<FileModelSorter> sorter,
                         QObject *parent = nullptr);
    explicit FileModelFilterProxy(std::shared_ptr<FileModelSorter> sorter, QObject *parent = nullptr);
    ~FileModelFilterProxy() override;

    // Each replaces its part (empty clears it) and redoes filtering and sorting at once.
    void SetFilter(std::shared_ptr<FileInfoFilterAbstract> filter);
    void SetSorter(std::shared_ptr<FileModelSorter> sorter);
    void SetProxy(std::shared_ptr<FileInfoProxyAbstract> proxy);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    std::shared_ptr<FileInfo> RecordOf(const QModelIndex &sourceIndex) const;

    // The name column's order under a plain FileModelSorter, from keys made once per row:
    // folders first, then the collation keys of the file name and of the path. A collation
    // key compares as the collator does, so the order is the sorter's. A proxy re-sorts
    // every loaded level on each layout change of its source (a click on a box), and
    // comparing two cached keys costs neither a record lookup nor a collation.
    //
    // Keys are held by the source row's node (its index's internal pointer), which stays
    // the row's while the row lives: they go when rows are removed, moved or reset, on any
    // layout change (the tree's own may drop rows, and a freed node's address may come
    // back as another row's), for rows whose data changed, and with the default locale.
    struct NameKey
    {
        bool folder;
        QCollatorSortKey name, path;
    };
    bool UsesNameKeys() const;
    const NameKey *KeyOf(const QModelIndex &sourceIndex) const;
    void DropKeys(const QModelIndex &topLeft, const QModelIndex &bottomRight);

    mutable std::unordered_map<const void *, NameKey> nameKeys;
    mutable QLocale keysLocale;
    mutable QCollator collator;

    std::shared_ptr<FileInfoFilterAbstract> filter;
    std::shared_ptr<FileModelSorter> sorter;
    std::shared_ptr<FileInfoProxyAbstract> proxy;
};

} // namespace VelmoraQT
