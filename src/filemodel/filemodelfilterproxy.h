#pragma once

#include "uikit_ext_export.h"

#include "filemodel/fileinfo.h"
#include "filemodel/fileinfofilter.h"
#include "filemodel/filemodelsorter.h"

#include <QSortFilterProxyModel>

#include <memory>

namespace VelmoraQT {

class FileModel;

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
//
// Neither the filter nor the sorter sees a check box, so a layout change of the source
// that only gives rows new check states (FileModel::IsCheckStateLayoutChange) keeps the
// proxy's rows where they are: it is passed on as the proxy's own layout change without
// filtering and sorting every loaded folder again. A subclass whose filterAcceptsRow or
// lessThan reads check states must call invalidate() on the source's layoutChanged.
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

    void setSourceModel(QAbstractItemModel *sourceModel) override;
    // Whether a row of `parent` passes the filter. The base class answers it by filtering
    // and sorting all of `parent`'s rows, and a view asks it of every row it lays out: this
    // looks at the first rows first and leaves only folders where none of them passes to
    // the base class (whose answer then stays until the next change).
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    // Takes two rows of one parent, as the base class's sorting passes them: when the model
    // already orders its rows by the sorter's rule, their rows answer.
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private Q_SLOTS:
    void SourceLayoutAboutToBeChanged(const QList<QPersistentModelIndex> &parents,
                                      QAbstractItemModel::LayoutChangeHint hint);
    void SourceLayoutChanged(const QList<QPersistentModelIndex> &parents, QAbstractItemModel::LayoutChangeHint hint);

private:
    std::shared_ptr<FileInfo> RecordOf(const QModelIndex &sourceIndex) const;
    // Sets `part` and has filtering and sorting redone.
    template <typename Part>
    void Replace(Part &part, Part newPart);
    bool OrderIgnoresCheckStates() const;

    // Whether the base class's own handling of the source's layout changes was taken over
    // (see setSourceModel), and whether the change under way keeps the rows in place.
    bool layoutHandlingTakenOver = false;
    bool keepingRows = false;
    bool replacing = false;   // Replace is under way

    // The source, when it is a file model: compared with sourceModel() before use, which
    // forgets a source that was destroyed.
    const FileModel *fileModel = nullptr;
    std::shared_ptr<FileInfoFilterAbstract> filter;
    std::shared_ptr<FileModelSorter> sorter;
    std::shared_ptr<FileInfoProxyAbstract> proxy;
};

} // namespace VelmoraQT
