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
// Columns: 0 name, 1 size (in KB), 2 type, 3 date, 4 details (the path). Rows of a parent
// are its children that pass the filter, in the order of the sorter; a view asks for rows
// with canFetchMore/fetchMore and they arrive later through the facade's signals.
//
// An index names its node by address, and every address is checked against the set of
// live nodes before use: a stale index names no row. GUI thread only.
class UIKIT_EXT_EXPORT FileModel : public QAbstractItemModel
{
    Q_OBJECT
public:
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
    void StopGatherer();
    // Asks the facade for everything known again; rows change as the deliveries arrive.
    void Refresh();
    // Drops every row and starts over from the facade's root.
    void ClearModel();

Q_SIGNALS:
    void rootPathChanged(QString newPath);
    void criticalError(Common::Error error);
    void DirectoryChangeFinished();

protected:
    FileModel(FileModelPrivate &dd, std::shared_ptr<FileFacade> facade, QObject *parent = nullptr);
    // Called whenever a node takes a (new) record; derived models follow records with it.
    virtual void InfoWasUpdated(std::weak_ptr<FileInfo> record) const;

    FileModelPrivate *d_func() { return d_ptr.get(); }
    const FileModelPrivate *d_func() const { return d_ptr.get(); }

private Q_SLOTS:
    void RootChanged();
    void FilterChanged();
    void DirectoryChanged(FileInfoWeakPtr usedRoot, FileInfoPtr parent, QList<FileInfoPtr> files);
    void PerformDelayedSort();
    void FileSystemChanged(FileInfoWeakPtr usedRoot, FileInfoPtr parent, QList<FileInfoPtr> children, bool final);
    void DyrectoryExpanded(FileInfoWeakPtr usedRoot, FileInfoPtr parent, QList<FileInfoPtr> children);
    void ResolvedName(QString fileName, QString resolvedName);
    void SetPopulated(FileInfoPtr parent, bool populated);

private:
    void Construct(std::shared_ptr<FileFacade> facade);

    std::unique_ptr<FileModelPrivate> d_ptr;
    friend class FileModelPrivate;
};

} // namespace VelmoraQT
