#pragma once

#include "uikit_ext_export.h"

#include "common/error.h"
#include "filemodel/fileinfo.h"

#include <QFileIconProvider>
#include <QList>
#include <QObject>

#include <memory>

namespace VelmoraQT {

class FileFacadePrivate;

// The data source behind every file model. A model never asks for a list synchronously:
// it asks the facade to retrieve the children of a record (RetrieveChildren), and the
// answer arrives later through the delivery signals, usually emitted on the facade's own
// worker thread. Models connect newListOfFiles, updates and additions queued, so rows
// always change in the model's thread.
//
// In every delivery `usedRoot` is the root the facade worked from; a model drops a delivery
// whose usedRoot has expired or differs from the current GetRoot().
//
// Order of every delivered list: by full path, ties by file name, both compared without
// regard to letter case (the model walks delivered lists in that order). Items are named by
// their exact name: "a.txt" and "A.txt" are two items.
//
// A facade serves one model at a time: a model finds the parent of a delivery through the
// index the parent's record keeps, and a record keeps the index of the last model that took
// it. A parent record names the node that holds that very record, so a delivery names the
// record the model was last given for the folder. A model may be dropped and another made
// over the same facade.
class UIKIT_EXT_EXPORT FileFacade : public QObject
{
    Q_OBJECT
public:
    FileFacade();
    ~FileFacade() override;

    // The record shown at the top of the tree.
    virtual FileInfoPtr GetRoot() = 0;
    // Makes `root` the top of the tree and emits rootChanged. Not called by the library.
    virtual void SetRoot(FileInfoPtr root) = 0;
    // The record for a full path, or empty.
    virtual FileInfoPtr FileInfoByPath(const QString &path) = 0;
    // The records from the top of the tree down to `record`: first a child of the root, last
    // the record itself. Empty when the record does not lie below the root.
    virtual void GetInfoChain(FileInfoPtr record, QList<FileInfoPtr> &chain) = 0;
    // Starts delivering the children of `parent`. `ancestors`: the records above `parent`,
    // nearest first, ending with the root (empty for the root itself). The library passes
    // an empty record, false and true in the last three places.
    virtual void RetrieveChildren(FileInfoPtr parent, const QList<FileInfoPtr> &ancestors, FileInfoPtr,
                                  bool, bool) = 0;
    // The same request on behalf of `target`, a record inside `parent`.
    virtual void RetrieveChildren(FileInfoPtr parent, const QList<FileInfoPtr> &ancestors,
                                  FileInfoPtr target) = 0;
    // Brings `record` up to date in place; `fullPath` is the path the model has for it.
    virtual void RefreshInfo(FileInfoPtr record, const QString &fullPath) = 0;
    // The child of `parent` called `name`, or empty. Not called by the library.
    virtual FileInfoPtr FindChild(FileInfoPtr parent, const QString &name) = 0;
    // The icon provider a concrete facade set, else the default one; never empty.
    virtual std::shared_ptr<QFileIconProvider> GetIconProvider();
    virtual void CancelRetrieveChildren();
    virtual void Refresh();
    virtual bool CreateFolder(const FileInfoPtr &parent, const QString &name, FileInfoPtr &created);
    virtual bool Rename(const FileInfoPtr &record, const QString &newName, FileInfoPtr &result);
    virtual void InvalidateFileInfo(FileInfoPtr &record);

    // Observers: kept as weak pointers in registration order; duplicates allowed. Callers
    // keep these three to one thread (no lock).
    void AddObserver(std::weak_ptr<FileInfoObserver> observer);
    // Removes the first entry naming the same observer (an expired argument removes the
    // first expired entry).
    void RemoveObserver(std::weak_ptr<FileInfoObserver> observer);
    // Calls InfoChanged on every live observer, in order, and drops expired entries.
    void Notify(FileInfoPtr record);

    // The hand-over of a delivery from the facade's thread to a receiver's, in a form a race
    // detector sees (Qt's event queue, which carries the queued signals, is out of
    // ThreadSanitizer's sight): the delivering thread calls SealDelivery after making what
    // it is about to emit, and a receiver calls OpenDelivery before it reads what arrived
    // (so its slot takes the arguments by reference). Each is an uncontended lock.
    void SealDelivery() const;
    void OpenDelivery() const;

Q_SIGNALS:
    void rootChanged();
    void updateCompleted();
    // New or changed children of `parent`; a child whose GetSize() is -1 is gone. `final`
    // marks the last batch for `parent`.
    void updates(FileInfoWeakPtr usedRoot, FileInfoPtr parent, QList<FileInfoPtr> children, bool final);
    // Further children of `parent` found while its retrieval goes on.
    void additions(FileInfoWeakPtr usedRoot, FileInfoPtr parent, QList<FileInfoPtr> children);
    // The complete current list of the children of `parent`.
    void newListOfFiles(FileInfoWeakPtr usedRoot, FileInfoPtr parent, QList<FileInfoPtr> files);
    void setPopulated(FileInfoPtr parent, bool populated);
    void criticalError(Common::Error error);

protected:
    std::shared_ptr<QFileIconProvider> iconProvider;   // set by a concrete facade to override

private:
    FileFacadePrivate *d_func() { return d_ptr.get(); }
    const FileFacadePrivate *d_func() const { return d_ptr.get(); }

    std::unique_ptr<FileFacadePrivate> d_ptr;
};

} // namespace VelmoraQT
