#pragma once

#include "uikit_ext_export.h"

#include "common/error.h"
#include "filemodel/filefacade.h"
#include "filemodel/fileinfo.h"
#include "filemodel/filemodelfilter.h"
#include "filemodel/filemodelsorter.h"

#include <QAbstractItemModel>

#include <memory>

namespace VelmoraQT {

class FileModelPrivate;

// A lazily populated tree of the records of a FileFacade, for Qt's item views.
//
// Rows of a parent are its children that pass the filter, in the order of the sorter; a
// view asks for rows with canFetchMore/fetchMore and they arrive later through the facade's
// signals. GUI thread only.
//
// One model at a time per facade: a record keeps one index, the one of the model that took
// it last, and a delivery reaches the model that index names. A model may be dropped and
// another made over the same facade (the facade's root record stays usable); two models
// shown side by side need a facade each.
//
// An index names its node by address, and every address is checked against the set of
// live nodes before use, so an index whose node is gone names no row. A plain QModelIndex
// kept across changes (instead of a QPersistentModelIndex) may still meet a new node that
// took the freed address; it then names that node's row. The indexes records keep are
// cleared when their node goes or takes another record, so they never do.
class UIKIT_EXT_EXPORT FileModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column {
        NameColumn = 0,
        SizeColumn,      // in KB, empty for folders
        TypeColumn,
        DateColumn,
        DetailsColumn,   // the record's path
        ColumnCount
    };
    enum Role {
        NameRole = Qt::UserRole + 1,   // the display name, in every column
    };

    explicit FileModel(std::shared_ptr<FileFacade> facade, QObject *parent = nullptr);
    ~FileModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void fetchMore(const QModelIndex &parent) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // True between the layoutAboutToBeChanged() and layoutChanged() of a change that gives
    // rows new check states and nothing else: no row moves, appears, goes or takes another
    // record. A proxy above may keep its order and filtering through such a change.
    bool IsCheckStateLayoutChange() const;

    // The row of the item at `path` (as the facade resolves it), or the invalid index.
    QModelIndex index(const QString &path, int column = 0) const;
    // The row of a record the tree already holds; nothing is created.
    QModelIndex index(FileInfoPtr record, int column = 0) const;
    // The record of a row; empty for the invalid index and for a stale one.
    FileInfoPtr GetFileInfo(const QModelIndex &index) const;

    std::shared_ptr<FileFacade> GetFacade() const;
    std::shared_ptr<FileModelFilter> GetFilter() const;
    void SetFilter(std::shared_ptr<FileModelFilter> filter);
    std::shared_ptr<FileModelSorter> GetSorter() const;
    void SetSorter(std::shared_ptr<FileModelSorter> sorter);

    // Create or rename through the facade; the row of the result when the tree holds it
    // already, else the invalid index (the row arrives with the facade's next delivery).
    QModelIndex Mkdir(const QModelIndex &parent, const QString &name);
    QModelIndex Rename(const QModelIndex &index, const QString &newName);
    bool Remove(const QModelIndex &index) const;
    bool Rmdir(const QModelIndex &index) const;

public Q_SLOTS:
    // Cancels the facade's listings under way (what they sent stays).
    void StopGatherer();
    // Asks the facade for everything known again; rows change as the deliveries arrive.
    void Refresh();
    // Drops every row: a new root node for the facade's root, which counts as listed, so
    // nothing is asked for and a view shows no rows. What the facade sends for the root
    // afterwards lands as usual: the rest of a listing under way (StopGatherer() first
    // stops it), a change on disk. Refresh() lists the root again.
    void ClearModel();

Q_SIGNALS:
    void rootPathChanged(QString newPath);
    void criticalError(Common::Error error);
    void DirectoryChangeFinished();

protected:
    FileModel(FileModelPrivate &dd, std::shared_ptr<FileFacade> facade, QObject *parent = nullptr);
    // Re-sorts every level by the sorter for `column`, rows of `order`, filtered anew, as one
    // layout change that carries the persistent indexes along. For a derived model's sort():
    // the plain model's sort leaves the rows as they are.
    void SortRows(int column, Qt::SortOrder order);
    // Frame a change of check states alone: layoutAboutToBeChanged() and layoutChanged()
    // with no parents and no hint, marked for IsCheckStateLayoutChange() in between.
    void BeginCheckStateChange();
    void EndCheckStateChange();
    // Called whenever a node takes a (new) record; derived models follow records with it.
    virtual void InfoWasUpdated(std::weak_ptr<FileInfo> record) const;

    FileModelPrivate *d_func() { return d_ptr.get(); }
    const FileModelPrivate *d_func() const { return d_ptr.get(); }

private Q_SLOTS:
    // The delivery slots take their arguments by reference: nothing is read before the
    // delivery is opened (see FileFacade::OpenDelivery). The normalized signatures are the
    // same as by value.
    void RootChanged();
    void FilterChanged();
    void DirectoryChanged(const FileInfoWeakPtr &usedRoot, const FileInfoPtr &parent, const QList<FileInfoPtr> &files);
    void PerformDelayedSort();
    void FileSystemChanged(const FileInfoWeakPtr &usedRoot, const FileInfoPtr &parent, const QList<FileInfoPtr> &children,
                           bool final);
    // The exported name keeps its spelling: hosts connect to it by name.
    void DyrectoryExpanded(const FileInfoWeakPtr &usedRoot, const FileInfoPtr &parent, const QList<FileInfoPtr> &children);
    void ResolvedName(QString fileName, QString resolvedName);
    void SetPopulated(const FileInfoPtr &parent, bool populated);

private:
    void Construct(std::shared_ptr<FileFacade> facade);
    void OpenDelivery() const;

    std::unique_ptr<FileModelPrivate> d_ptr;
    friend class FileModelPrivate;
    friend class FileModelFilterProxy;   // compares rows by the texts their nodes keep
};

} // namespace VelmoraQT
