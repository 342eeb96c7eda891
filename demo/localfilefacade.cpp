/*
 * Wraps the local file system for the models: the synchronous operations build records by path
 * (one lookup each through MakeRecord), and child listings are posted to a LocalLister running on
 * its own thread. Each request carries the current generation and root, so CancelRetrieveChildren
 * only has to raise the generation for listings under way to stop. With types and icons enabled,
 * every record is described before it is handed out. The destructor cancels, passes through the
 * shutdown gate and stops the thread, so the lister is gone before the facade's memory goes.
 */
#include "localfilefacade.h"

#include "helperthreads.h"
#include "locallister.h"
#include "typenamesandicons.h"

#include "dir/native_dir.h"
#include "dirinfo/iconprovider.h"

#include <QApplication>
#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace LocalEntries;
using VelmoraQT::FileInfoPtr;
using VelmoraQT::FileInfoWeakPtr;

LocalFileFacade::LocalFileFacade(const QString &rootPath, bool typesAndIcons) : lister(new LocalLister(this))
{
    // The provider takes the style's icons: it needs the widgets' application.
    if (typesAndIcons && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        auto provider = std::make_shared<VelmoraQT::IconProvider>();
        iconProvider = provider;
        this->typesAndIcons = std::make_unique<TypeNamesAndIcons>(std::move(provider));
    }
    // Made after typesAndIcons is set, so the root record already carries its type name and icon.
    root = MakeDescribedRecord(rootPath);
    lister->moveToThread(&thread);
    // deleteLater on finished deletes the lister on its own thread, after its last queued request
    // has run.
    connect(&thread, &QThread::finished, lister, &QObject::deleteLater);
    thread.setObjectName(QStringLiteral("LocalFileFacade lister"));
    connect(&thread, &QThread::started, lister, &YieldToTheGuiThread, Qt::DirectConnection);   // on that thread
    thread.start();
}

LocalFileFacade::~LocalFileFacade()
{
    // A listing still running sees the new generation at its next check and returns to the event
    // loop, so quit() below can take effect.
    CancelRetrieveChildren();
    { std::lock_guard<std::mutex> lock(shutdownGate); }   // (see ~LocalLister)
    thread.quit();
    thread.wait();
    // And back: the lister, deleted on its thread before wait() returns, is done with the
    // gate (and everything else here) before this object's memory goes.
    { std::lock_guard<std::mutex> lock(shutdownGate); }
}

std::shared_ptr<LocalFileInfo> LocalFileFacade::MakeRecord(const QString &path)
{
    // Only absolute paths: cleanPath turns "/home/u/docs/" into "/home/u/docs", and a relative
    // path gives no record.
    const QString clean = QDir::cleanPath(path);
    if (!clean.startsWith(QLatin1Char('/')))
        return nullptr;
    if (clean == QLatin1String("/")) {
        // The top folder has no folder above it to look it up in, so its record comes from the
        // folder's own entry, with an empty path.
        auto top = native_dir::Open(clean);
        auto self = top->GetSelfIterator();
        return self->IsValid() ? std::make_shared<LocalFileInfo>(self, top, QString()) : nullptr;
    }
    // For "/home/u/docs" the slash is at 7: the folder "/home/u/" is opened and the entry "docs"
    // is looked up there.
    const int slash = clean.lastIndexOf(QLatin1Char('/'));
    auto dir = native_dir::Open(clean.left(slash + 1));
    return EntryRecord(dir, dir->GetPath(), clean.mid(slash + 1));
}

std::shared_ptr<LocalFileInfo> LocalFileFacade::MakeDescribedRecord(const QString &path) const
{
    std::shared_ptr<LocalFileInfo> record = MakeRecord(path);
    if (record && typesAndIcons)
        typesAndIcons->Describe(record);
    return record;
}

bool LocalFileFacade::Reveal(const QString &path)
{
    const FileInfoPtr record = MakeDescribedRecord(path);
    if (!record)
        return false;
    // A model makes the path of a record it never held when told it is not populated.
    Q_EMIT setPopulated(record, false);
    return true;
}

void LocalFileFacade::SetBatchSizes(int first, int largest)
{
    lister->firstBatch = std::max(1, first);
    // Largest is never below first: SetBatchSizes(50, 10) gives 50 and 50.
    lister->largestBatch = std::max(first, largest);
}

FileInfoPtr LocalFileFacade::GetRoot() { return root; }

void LocalFileFacade::SetRoot(FileInfoPtr newRoot)
{
    CancelRetrieveChildren();
    root = std::move(newRoot);
    // What the lister holds of folders outside the new top is of rows no model shows now.
    if (root)
        lister->Post({nullptr, FolderPath(root->GetFullPath()), {}, 0});
    Q_EMIT rootChanged();
}

FileInfoPtr LocalFileFacade::FileInfoByPath(const QString &path)
{
    return MakeDescribedRecord(path);
}

void LocalFileFacade::GetInfoChain(FileInfoPtr record, QList<FileInfoPtr> &chain)
{
    if (!record || !root)
        return;
    const QString top = FolderPath(root->GetFullPath());
    const QString path = QDir::cleanPath(record->GetFullPath());
    // Both must be below the root; the trailing '/' of `top` keeps "/a/bc" from counting as below
    // "/a/b/".
    if (!path.startsWith(top) || path.size() == top.size())
        return;
    // With root "/home/u/" and record "/home/u/a/b", the steps are "a" and "b": the chain holds a
    // new record for "/home/u/a", then the record itself, without the root. If any step is
    // missing, the whole chain is emptied.
    const QStringList steps = path.mid(top.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString at = top;
    for (int i = 0; i < steps.size(); ++i) {
        at += steps[i];
        const FileInfoPtr step = i + 1 == steps.size() ? record : MakeDescribedRecord(at);
        if (!step) {
            chain.clear();
            return;
        }
        chain << step;
        at += QLatin1Char('/');
    }
}

bool LocalFileFacade::IsBusy() const
{
    return lister->busy > 0;
}

void LocalFileFacade::Retrieve(const FileInfoPtr &parent)
{
    if (!parent)
        return;
    // The path is read here: records are only ever read in the models' thread.
    const QString folder = FolderPath(parent->GetFullPath());
    // Read before posting: a CancelRetrieveChildren after this point leaves the request with a
    // stale generation, and the listing stops.
    const quint64 generation = lister->generation;
    const FileInfoWeakPtr usedRoot = root;
    ++lister->busy;   // from the request on: the listing itself counts down when it is done
    lister->Post({parent, folder, usedRoot, generation});
}

void LocalFileFacade::RetrieveChildren(FileInfoPtr parent, const QList<FileInfoPtr> &, FileInfoPtr, bool, bool)
{
    Retrieve(parent);
}

void LocalFileFacade::RetrieveChildren(FileInfoPtr parent, const QList<FileInfoPtr> &, FileInfoPtr)
{
    Retrieve(parent);
}

void LocalFileFacade::RefreshInfo(FileInfoPtr record, const QString &fullPath)
{
    if (!record)
        return;
    if (const auto fresh = MakeDescribedRecord(fullPath))
        *record = std::move(static_cast<const VelmoraQT::FileInfo &>(*fresh));
}

FileInfoPtr LocalFileFacade::FindChild(FileInfoPtr parent, const QString &name)
{
    if (!parent || !IsPlainName(name))
        return nullptr;
    return MakeDescribedRecord(FolderPath(parent->GetFullPath()) + name);
}

void LocalFileFacade::CancelRetrieveChildren()
{
    // Records already delivered stay delivered; only listings that compare their generation with
    // this one stop.
    ++lister->generation;
}

bool LocalFileFacade::CreateFolder(const FileInfoPtr &parent, const QString &name, FileInfoPtr &created)
{
    if (!parent || !IsPlainName(name))
        return false;
    const QString folder = FolderPath(parent->GetFullPath());
    QByteArray local;
    // mkdir fails when the name already exists; the mode is reduced by the process umask.
    if (!NativeName::Encode(folder + name, local) || ::mkdir(local.constData(), 0777) != 0)
        return false;
    created = MakeDescribedRecord(folder + name);
    return bool(created);
}

bool LocalFileFacade::Rename(const FileInfoPtr &record, const QString &newName, FileInfoPtr &result)
{
    if (!record || !IsPlainName(newName))
        return false;
    const QString from = record->GetFullPath();
    // GetPath is the folder holding the record, so the rename never leaves that folder.
    const QString to = FolderPath(record->GetPath()) + newName;
    QByteArray localFrom, localTo;
    if (!NativeName::Encode(from, localFrom) || !NativeName::Encode(to, localTo))
        return false;
    // Never over an existing item: the check and the move are one step.
    if (::renameat2(AT_FDCWD, localFrom.constData(), AT_FDCWD, localTo.constData(), RENAME_NOREPLACE) != 0)
        return false;
    // A new record for the new path; the record passed in is not changed here.
    result = MakeDescribedRecord(to);
    return bool(result);
}
