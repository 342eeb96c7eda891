#pragma once

#include "filemodel/filefacade.h"
#include "localfileinfo.h"

#include <QThread>

#include <atomic>
#include <mutex>
#include <memory>

class LocalLister;
class TypeNamesAndIcons;

// A data source over the local file system. Folders are listed on a worker thread and
// delivered sorted as the model requires (full path, then name, without regard to letter
// case): a small first batch at once, then growing batches of `additions`, then the
// complete list and setPopulated. Listed folders are watched; changes on disk arrive as
// `updates` (new, changed and gone items, the gone ones with size -1).
//
// A folder that cannot be listed or read is reported once (criticalError, with its path
// under "path"), whether a listing or the watch meets it, and not again until it has been
// read since; nor is a folder below it, which a refresh asks for too.
//
// Threads: the facade lives in the GUI thread and answers the synchronous operations there
// (FileInfoByPath, GetInfoChain, RefreshInfo, CreateFolder, Rename). The lister lives in
// its own thread; requests reach it queued, and its signals reach the models queued. For
// a batch of 256 entries or more, helper threads (one per core, at most three) describe
// entries alongside it; only the lister delivers.
//
// With `typesAndIcons` (and a QApplication) every record carries the desktop's type name and
// icon, through an IconProvider that is also the facade's icon provider (see
// TypeNamesAndIcons for which thread does what).
class LocalFileFacade : public VelmoraQT::FileFacade
{
    Q_OBJECT
public:
    explicit LocalFileFacade(const QString &rootPath, bool typesAndIcons = true);
    ~LocalFileFacade() override;

    VelmoraQT::FileInfoPtr GetRoot() override;
    void SetRoot(VelmoraQT::FileInfoPtr root) override;
    VelmoraQT::FileInfoPtr FileInfoByPath(const QString &path) override;
    void GetInfoChain(VelmoraQT::FileInfoPtr record, QList<VelmoraQT::FileInfoPtr> &chain) override;
    void RetrieveChildren(VelmoraQT::FileInfoPtr parent, const QList<VelmoraQT::FileInfoPtr> &ancestors,
                          VelmoraQT::FileInfoPtr, bool, bool) override;
    void RetrieveChildren(VelmoraQT::FileInfoPtr parent, const QList<VelmoraQT::FileInfoPtr> &ancestors,
                          VelmoraQT::FileInfoPtr target) override;
    void RefreshInfo(VelmoraQT::FileInfoPtr record, const QString &fullPath) override;
    VelmoraQT::FileInfoPtr FindChild(VelmoraQT::FileInfoPtr parent, const QString &name) override;
    void CancelRetrieveChildren() override;
    bool CreateFolder(const VelmoraQT::FileInfoPtr &parent, const QString &name, VelmoraQT::FileInfoPtr &created) override;
    bool Rename(const VelmoraQT::FileInfoPtr &record, const QString &newName, VelmoraQT::FileInfoPtr &result) override;

    // The record of the item at `path`, made now (one stat), or empty when there is none.
    static std::shared_ptr<LocalFileInfo> MakeRecord(const QString &path);
    // Makes the models show the item at `path` and the folders above it, before those
    // folders are listed (a restored selection needs its items in the tree); the folders
    // stay fetchable. False when there is no such item below the root.
    bool Reveal(const QString &path);
    // The first batch and the largest batch of a listing, in records.
    void SetBatchSizes(int first, int largest);
    // Whether a listing asked for has not finished, or a change on disk is being read:
    // deliveries may still leave. A host that drops a model while deliveries to it are
    // being sent from the lister's thread depends on Qt's handling of that race; tests
    // wait for this to turn false first.
    bool IsBusy() const;

Q_SIGNALS:
    // A listing started or finished: how many are under way, and how many records were
    // delivered in all.
    void loadingChanged(int listingsUnderWay, qint64 recordsDelivered);

private:
    void Retrieve(const VelmoraQT::FileInfoPtr &parent);
    // MakeRecord with the type name and icon, where the facade gives them.
    std::shared_ptr<LocalFileInfo> MakeDescribedRecord(const QString &path) const;

    // Made and dropped in the GUI thread; used by the lister's threads in between.
    std::unique_ptr<TypeNamesAndIcons> typesAndIcons;

    VelmoraQT::FileInfoPtr root;
    QThread thread;
    LocalLister *lister;
    // Taken by the GUI thread before the lister's thread is stopped and by the lister as it
    // goes: Qt's own hand-over there is invisible to ThreadSanitizer.
    std::mutex shutdownGate;
    friend class LocalLister;
};
