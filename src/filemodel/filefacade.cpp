#include "filemodel/filefacade.h"

namespace VelmoraQT {

FileFacade::FileFacade() : defaultIconProvider(std::make_shared<QFileIconProvider>())
{
    RegisterFileInfoMetaTypes();
}

FileFacade::~FileFacade() = default;

std::shared_ptr<QFileIconProvider> FileFacade::GetIconProvider()
{
    return iconProvider ? iconProvider : defaultIconProvider;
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
    observers.push_back(std::move(observer));
}

void FileFacade::RemoveObserver(std::weak_ptr<FileInfoObserver> observer)
{
    const FileInfoObserver *wanted = observer.lock().get();
    for (auto it = observers.begin(); it != observers.end(); ++it) {
        if (it->lock().get() == wanted) {
            observers.erase(it);
            return;
        }
    }
}

void FileFacade::Notify(FileInfoPtr record)
{
    // end() is read again after every step: an observer may add or remove observers.
    for (auto it = observers.begin(); it != observers.end();) {
        if (std::shared_ptr<FileInfoObserver> observer = it->lock()) {
            observer->InfoChanged(record);
            ++it;
        } else {
            it = observers.erase(it);
        }
    }
}

} // namespace VelmoraQT
