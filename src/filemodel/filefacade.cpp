#include "filemodel/filefacade.h"

#include <QScopeGuard>

#include <list>
#include <mutex>

namespace VelmoraQT {

class FileFacadePrivate
{
public:
    // A list, so that erasing one entry leaves the others' iterators valid while Notify walks.
    std::list<std::weak_ptr<FileInfoObserver>> observers;
    // Notify calls under way (an observer may notify again). Meanwhile RemoveObserver only
    // empties its entry, which a walk may be standing on; the outermost walk, which nothing
    // else stands on when it steps, erases the empty entries it meets.
    int notifying = 0;
    mutable std::mutex deliveryGate;   // see SealDelivery
    std::shared_ptr<QFileIconProvider> defaultIconProvider = std::make_shared<QFileIconProvider>();
};

FileFacade::FileFacade() : d_ptr(new FileFacadePrivate)
{
    RegisterFileInfoMetaTypes();
}

FileFacade::~FileFacade() = default;

std::shared_ptr<QFileIconProvider> FileFacade::GetIconProvider()
{
    return iconProvider ? iconProvider : d_func()->defaultIconProvider;
}

void FileFacade::CancelRetrieveChildren() {}
void FileFacade::Refresh() {}

bool FileFacade::CreateFolder(const FileInfoPtr &, const QString &, FileInfoPtr &)
{
    return false;
}

bool FileFacade::Rename(const FileInfoPtr &, const QString &, FileInfoPtr &)
{
    return false;
}

void FileFacade::InvalidateFileInfo(FileInfoPtr &record)
{
    if (record)
        record->Invalidate();
}

void FileFacade::AddObserver(std::weak_ptr<FileInfoObserver> observer)
{
    d_func()->observers.push_back(std::move(observer));
}

void FileFacade::RemoveObserver(std::weak_ptr<FileInfoObserver> observer)
{
    std::list<std::weak_ptr<FileInfoObserver>> &observers = d_func()->observers;
    const FileInfoObserver *wanted = observer.lock().get();
    for (auto it = observers.begin(); it != observers.end(); ++it) {
        if (it->lock().get() == wanted) {
            if (d_func()->notifying > 0)
                it->reset();
            else
                observers.erase(it);
            return;
        }
    }
}

void FileFacade::Notify(FileInfoPtr record)
{
    std::list<std::weak_ptr<FileInfoObserver>> &observers = d_func()->observers;
    ++d_func()->notifying;
    const auto done = qScopeGuard([this] { --d_func()->notifying; });
    // end() is read again after every step: an observer may add observers, or remove any
    // (itself included), which only empties their entries until the outermost walk erases them.
    const bool outermost = d_func()->notifying == 1;
    for (auto it = observers.begin(); it != observers.end();) {
        if (std::shared_ptr<FileInfoObserver> observer = it->lock()) {
            observer->InfoChanged(record);
            ++it;
        } else if (outermost) {
            it = observers.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace VelmoraQT

namespace VelmoraQT {

void FileFacade::SealDelivery() const
{
    std::lock_guard<std::mutex> lock(d_func()->deliveryGate);
}

void FileFacade::OpenDelivery() const
{
    std::lock_guard<std::mutex> lock(d_func()->deliveryGate);
}

} // namespace VelmoraQT
