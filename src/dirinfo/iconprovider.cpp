/*
 * Finds icons and type names for file records, trying the shell first for records in a native
 * directory (and for library items), then the shell's answer for the file's extension, then the
 * style's standard icons built once in the constructor. Converted shell icons are cached as
 * pixmaps under keys made from a library name, an extension or a system image index, with an "l"
 * suffix for the large size, in a map whose every access holds cacheLock. Each icon handle the
 * shell hands out is converted by convertHIconToPixmap and then destroyed. Type strings follow a
 * similar order: drives and folders from the message catalogue, native files from the shell, the
 * rest from their extension.
 */
#include "dirinfo/iconprovider.h"

#include "common/utf16text.h"
#include "app/messagecatalogue.h"
#include "dirinfo/dirfileinfo.h"
#include "dirinfo/shelllibrary_p.h"

#include "dir/native_dir.h"
#include "shell/itemidlist.h"
#include "shell/shellfileinfo.h"
#include "shell/shellpath.h"

#include <QApplication>
#include <QMutexLocker>

#include <iterator>

namespace VelmoraQT {

namespace {

// The constructor fills standardIcons slot i from entry i, and GetStandardIcon finds a pixmap's
// slot by searching this table, so the order here is the order of those slots; the static_assert
// in the constructor ties its length to StandardCount.
constexpr QStyle::StandardPixmap StandardPixmaps[] = {
    QStyle::SP_FileIcon,    QStyle::SP_FileLinkIcon, QStyle::SP_DirIcon,      QStyle::SP_DirLinkIcon,
    QStyle::SP_DriveHDIcon, QStyle::SP_DriveFDIcon,  QStyle::SP_DriveCDIcon,  QStyle::SP_DriveNetIcon,
    QStyle::SP_ComputerIcon, QStyle::SP_DesktopIcon, QStyle::SP_TrashIcon,    QStyle::SP_DirHomeIcon,
};

// The record's standard pixmap when neither the shell nor the extension gives an icon.
QStyle::StandardPixmap StandardPixmapOf(FileInfo &record)
{
    const int type = record.GetFileType();
    // A record that is not a directory gets a file icon, linked or plain, before its type is
    // looked at at all.
    if (!record.IsDir())
        return record.IsSymlink() ? QStyle::SP_FileLinkIcon : QStyle::SP_FileIcon;
    switch (type) {
    case ft_directory: return QStyle::SP_DirIcon;
    case ft_home: return QStyle::SP_DirHomeIcon;
    case ft_desktop: return QStyle::SP_DesktopIcon;
    case ft_drive_floppy: return QStyle::SP_DriveFDIcon;
    case ft_drive_network: return QStyle::SP_DriveNetIcon;
    case ft_drive_optical: return QStyle::SP_DriveCDIcon;
    // Drive types not named above fall to the hard disk icon; any other directory type gets the
    // folder icon, the linked one when the record is a symlink.
    default:
        if (IsDriveType(type))
            return QStyle::SP_DriveHDIcon;
        return record.IsSymlink() ? QStyle::SP_DirLinkIcon : QStyle::SP_DirIcon;
    }
}

const char16_t *Utf16(const QString &text)
{
    // The QString's own UTF-16 units, without a copy: valid only while that QString lives
    // unchanged, so callers pass it straight into the shell call.
    return reinterpret_cast<const char16_t *>(text.utf16());
}

// The shell's information on the record: through its item ID list, or for an item of a
// library folder, through the list of the library's folder. 0 when neither is there.
std::uintptr_t GetShellFileInfo(FileInfo &record, Shell::SHFILEINFOW &info, std::uint32_t flags)
{
    // A record with an item ID list is asked through that list; without one, only a library item
    // has a list to look up.
    if (const void *list = record.GetPIDL())
        return Shell::SHGetFileInfoW(static_cast<const char16_t *>(list), 0, &info, Shell::SHFileInfoSize, flags | Shell::SHGFI_PIDL);
    if (!IsLibraryItem(record.GetFullPath()))
        return 0;
    const void *list = GetLibraryItemIdList(record.GetFileName());
    if (!list)
        return 0;
    const std::uintptr_t result = Shell::SHGetFileInfoW(static_cast<const char16_t *>(list), 0, &info, Shell::SHFileInfoSize,
                                                        flags | Shell::SHGFI_PIDL);
    // The library's list is obtained for this call alone and freed after SHGetFileInfoW, whatever
    // that returned.
    Shell::ILFree(list);
    return result;
}

// The shell's type name of the item; `byEnding` tells whether the item's type ending alone
// gave it (see SHFILEINFOW::typeByEnding).
QString GetShellTypeName(FileInfo &record, bool &byEnding)
{
    Shell::SHFILEINFOW info;
    // On failure byEnding is left as the caller set it.
    if (!GetShellFileInfo(record, info, Shell::SHGFI_TYPENAME | Shell::SHGFI_DISPLAYNAME))
        return QString();
    byEnding = info.typeByEnding;
    return Common::Utf16Text(info.szTypeName);
}

// The type name of a file with the record's extension. Letter case kept: on this platform
// "*.c" (C source) and "*.C" (C++ source) are two types.
QString GetExtensionTypeName(FileInfo &record)
{
    const QString extension = record.GetFileExtension();
    if (extension.isEmpty())
        return QString();
    // A record "a.txt" asks for ".txt"; with SHGFI_USEFILEATTRIBUTES the shell answers from the
    // name alone, so no such file needs to exist.
    const QString name = QLatin1Char('.') + extension;
    Shell::SHFILEINFOW info;
    if (!Shell::SHGetFileInfoW(Utf16(name), 0, &info, Shell::SHFileInfoSize,
                               Shell::SHGFI_TYPENAME | Shell::SHGFI_DISPLAYNAME | Shell::SHGFI_USEFILEATTRIBUTES))
        return QString();
    return Common::Utf16Text(info.szTypeName);
}

// Converts the icon that a successful SHGetFileInfoW with SHGFI_ICON handed out into `icon`,
// and destroys the handle.
void TakeInfoIcon(Shell::SHFILEINFOW &info, QIcon &icon)
{
    const QPixmap pixmap = convertHIconToPixmap(info.hIcon);
    if (!pixmap.isNull())
        icon.addPixmap(pixmap);
    // Destroyed even when the conversion gave a null pixmap, so no handle is left behind.
    Shell::DestroyIcon(info.hIcon);
}

} // namespace

// The shell here needs no per-thread initialisation, so the provider initialises nothing.
IconProvider::IconProvider()
{
    static_assert(std::size(StandardPixmaps) == StandardCount);
    QStyle *style = QApplication::style();
    for (int i = 0; i < StandardCount; ++i)
        standardIcons[i] = style->standardIcon(StandardPixmaps[i], nullptr, nullptr);
}

IconProvider::~IconProvider() = default;

QIcon IconProvider::GetIcon(std::shared_ptr<FileInfo> record)
{
    // Each source is asked only while the icon is still null, so a shell icon hides the
    // extension's, and the extension's hides the standard one.
    if (!record)
        return QIcon();
    QIcon icon;
    if (record->IsNative())
        icon = GetShellIcon(record);
    if (icon.isNull())
        icon = GetExtensionIcon(record);
    if (!icon.isNull())
        return icon;
    return GetStandardIcon(StandardPixmapOf(*record));
}

QFileIconProvider::IconType IconProvider::GetIconType(std::shared_ptr<FileInfo> record)
{
    // A null record counts as a plain file.
    switch (record ? int(record->GetFileType()) : int(ft_file)) {
    case ft_directory: return Folder;
    case ft_drive_fixed: return Drive;
    case ft_drive_network: return Network;
    case ft_computer: return Computer;
    case ft_desktop: return Desktop;
    default: return File;
    }
}

QString IconProvider::GetTypeString(std::shared_ptr<FileInfo> record)
{
    bool sharedByEnding = false;
    return GetTypeString(std::move(record), sharedByEnding);
}

QString IconProvider::GetTypeString(std::shared_ptr<FileInfo> record, bool &sharedByEnding)
{
    // Reset before any return, so a caller's flag never carries a stale answer.
    sharedByEnding = false;
    if (!record)
        return QString();
    const int type = record->GetFileType();
    if (IsDriveType(type)) {
        switch (type) {
        case ft_drive_removable: return MessageText(Msg::TypeRemovableDrive);
        case ft_drive_fixed: return MessageText(Msg::TypeFixedDrive);
        case ft_drive_network: return MessageText(Msg::TypeNetworkDrive);
        case ft_drive_optical: return MessageText(Msg::TypeCdRomDrive);
        default: return MessageText(Msg::TypeLocalDisk);
        }
    }
    // Every directory that is not a drive shares one folder type text.
    if (record->IsDir())
        return MessageText(Msg::TypeFileFolder);
    QString text;
    bool byEnding = false;
    if (record->IsNative())
        text = GetShellTypeName(*record, byEnding);
    // The extension's answer leaves sharedByEnding false.
    if (text.isEmpty())
        return GetExtensionTypeName(*record);
    // Only where the item was looked at: an answer from the extension fallback is one the
    // item did not give (gone, unreadable), not every file's of its extension.
    sharedByEnding = byEnding && !record->IsSymlink() && !record->IsDir();
    return text;
}

QString IconProvider::TypeEnding(const QString &name)
{
    return Shell::TypeEnding(name);
}

QIcon IconProvider::GetMaskIcon(const QString &mask)
{
    QIcon icon;
    // The mask is opened as a path from the native root; afterwards `last` is tested, and an empty
    // text there means the parent's own entry is wanted rather than an entry named by it.
    const std::shared_ptr<i_dir> root = native_dir::Open(QString());
    const std::u16string text = mask.toStdU16String();
    const char16_t *last = text.c_str();
    const std::shared_ptr<i_dir> parent = root->OpenParentDir(last);
    if (parent && !parent->GetError().IsFailure()) {
        const std::shared_ptr<i_dir::iterator> it = *last ? parent->GetIterator(last) : parent->GetSelfIterator();
        // A record without directory: not native, so only the extension's icons or the
        // style's are asked for it.
        if (it && !it->GetError().IsFailure() && it->IsValid())
            icon = GetIcon(std::make_shared<DirFileInfo>(it));
    }
    // Without an icon from an entry, the shell is asked by the mask's name alone: the small icon
    // first, then the large, both added to the same QIcon.
    if (icon.isNull()) {
        Shell::SHFILEINFOW small;
        if (Shell::SHGetFileInfoW(Utf16(mask), 0, &small, Shell::SHFileInfoSize,
                                  Shell::SHGFI_ICON | Shell::SHGFI_USEFILEATTRIBUTES | Shell::SHGFI_SMALLICON))
            TakeInfoIcon(small, icon);
        Shell::SHFILEINFOW large;
        if (Shell::SHGetFileInfoW(Utf16(mask), 0, &large, Shell::SHFileInfoSize,
                                  Shell::SHGFI_ICON | Shell::SHGFI_TYPENAME | Shell::SHGFI_USEFILEATTRIBUTES))
            TakeInfoIcon(large, icon);
    }
    return icon;
}

QIcon IconProvider::GetShellIcon(std::shared_ptr<FileInfo> record)
{
    QIcon icon;
    const QString name = record->GetFileName();
    if (IsLibraryItem(record->GetFullPath()) && !name.isEmpty()) {
        // For a library "Music" the key is "qt_lib_Music".
        const QString key = QLatin1String("qt_lib_") + name;
        QPixmap pixmap;
        if (HasPixmap(key, pixmap)) {
            icon.addPixmap(pixmap);
            return icon;
        }
        if (Shell::HICON handle = GetLibraryIconHandle(name)) {
            // Stored even when null: a null entry counts as absent, so a failed conversion
            // is tried again next time.
            pixmap = convertHIconToPixmap(handle);
            InsertPixmap(key, pixmap);
            icon.addPixmap(pixmap);
            Shell::DestroyIcon(handle);
            return icon;
        }
    }
    // Directories get a small and then a large icon from the system image list, each cached by its
    // image index.
    if (record->IsDir()) {
        UpdateDirectoryIcon(record, false, icon);
        UpdateDirectoryIcon(record, true, icon);
    }
    return icon;
}

QIcon IconProvider::GetExtensionIcon(std::shared_ptr<FileInfo> record)
{
    QIcon icon;
    // Upper-cased, so "a.TXT" and "b.txt" share the key "qt_.TXT" and one pair of cached pixmaps;
    // the type name keeps case, the icon does not.
    const QString extension = record->GetFileExtension().toUpper();
    const QString full = record->GetFullPath().toUpper();
    if (extension.isEmpty() || full.isEmpty())
        return icon;
    const QString key = QLatin1String("qt_.") + extension;
    QPixmap pixmap;
    // The cache is used only when the small pixmap is cached; otherwise the shell is asked again
    // for both sizes.
    if (HasPixmap(key, pixmap)) {
        icon.addPixmap(pixmap);
        if (HasPixmap(key + QLatin1Char('l'), pixmap))
            icon.addPixmap(pixmap);
        return icon;
    }
    UpdateIconByPath(full, key, false, icon);
    UpdateIconByPath(full, key, true, icon);
    return icon;
}

QIcon IconProvider::GetStandardIcon(QStyle::StandardPixmap pixmap) const
{
    // A linear search over the table's twelve entries; a pixmap not in it gives a null icon.
    for (int i = 0; i < StandardCount; ++i) {
        if (StandardPixmaps[i] == pixmap)
            return standardIcons[i];
    }
    return QIcon();
}

void IconProvider::UpdateDirectoryIcon(std::shared_ptr<FileInfo> record, bool large, QIcon &icon)
{
    Shell::SHFILEINFOW info;
    const std::uint32_t flags = Shell::SHGFI_SYSICONINDEX | Shell::SHGFI_PIDL | (large ? 0 : Shell::SHGFI_SMALLICON);
    // With SHGFI_SYSICONINDEX the result is the system image list, and info.iIcon the item's index
    // in it.
    const auto list = reinterpret_cast<Shell::HIMAGELIST>(GetShellFileInfo(*record, info, flags));
    if (!list)
        return;
    // Index 4, large, gives "qt_dir_4l"; small gives "qt_dir_4".
    const QString key = QStringLiteral("qt_dir_%1%2").arg(info.iIcon).arg(large ? QStringLiteral("l") : QString());
    QPixmap pixmap;
    if (HasPixmap(key, pixmap)) {
        icon.addPixmap(pixmap);
        return;
    }
    Shell::HICON handle = Shell::ImageList_GetIcon(list, info.iIcon, Shell::ILD_NORMAL);
    if (!handle)
        return;
    pixmap = convertHIconToPixmap(handle);
    if (!pixmap.isNull()) {
        icon.addPixmap(pixmap);
        // Only a non-null pixmap is cached, so a failed conversion is tried again next time.
        InsertPixmap(key, pixmap);
    }
    Shell::DestroyIcon(handle);
}

void IconProvider::UpdateIconByPath(const QString &path, const QString &key, bool large, QIcon &icon)
{
    Shell::SHFILEINFOW info;
    // By path with SHGFI_USEFILEATTRIBUTES: the shell answers for the name, whether or not the
    // file exists.
    const std::uint32_t flags = Shell::SHGFI_SYSICONINDEX | Shell::SHGFI_USEFILEATTRIBUTES | (large ? 0 : Shell::SHGFI_SMALLICON);
    const auto list = reinterpret_cast<Shell::HIMAGELIST>(Shell::SHGetFileInfoW(Utf16(path), 0, &info, Shell::SHFileInfoSize, flags));
    if (!list)
        return;
    Shell::HICON handle = Shell::ImageList_GetIcon(list, info.iIcon, Shell::ILD_NORMAL);
    if (!handle)
        return;
    const QPixmap pixmap = convertHIconToPixmap(handle);
    if (!pixmap.isNull()) {
        icon.addPixmap(pixmap);
        // An empty key adds the icon without caching it.
        if (!key.isEmpty())
            InsertPixmap(key + (large ? QStringLiteral("l") : QString()), pixmap);
    }
    Shell::DestroyIcon(handle);
}

QStringList IconProvider::CachedKeys() const
{
    QMutexLocker lock(&cacheLock);
    return pixmaps.keys();
}

bool IconProvider::HasPixmap(const QString &key, QPixmap &out) const
{
    QMutexLocker lock(&cacheLock);
    // A null pixmap counts as absent, so a null entry stored by GetShellIcon never counts as a
    // hit.
    out = pixmaps.value(key);
    return !out.isNull();
}

void IconProvider::InsertPixmap(const QString &key, const QPixmap &pixmap)
{
    QMutexLocker lock(&cacheLock);
    pixmaps.insert(key, pixmap);
}

QPixmap convertHIconToPixmap(Shell::HICON icon)
{
    if (!icon)
        return QPixmap();
    Shell::ICONINFO info;
    if (!Shell::GetIconInfo(icon, &info)) {
        QMessageLogger().warning("convertHIconToPixmap(), failed to GetIconInfo()");
        return QPixmap();
    }
    // An icon's hot spot is its centre.
    const int width = 2 * int(info.xHotspot), height = 2 * int(info.yHotspot);
    QImage section(width, height, QImage::Format_ARGB32_Premultiplied);
    if (section.isNull())
        return QPixmap();
    // Cleared first, so pixels the icon does not draw stay transparent.
    section.fill(Qt::transparent);
    // 32 bits a pixel: the rows of a QImage lie one after the other without padding.
    const Shell::DibSection target{reinterpret_cast<std::uint32_t *>(section.bits()), width, height};
    if (!Shell::DrawIconEx(target, 0, 0, icon, width, height, Shell::DI_NORMAL))
        return QPixmap();   // destroyed by another thread meanwhile
    return QPixmap::fromImage(section);
}

QPixmap GetIconFromWindowsResource(const QString &file, int index)
{
    char16_t expanded[PathUnits];
    const std::uint32_t units = Shell::ExpandEnvironmentStringsW(Utf16(file), expanded, PathUnits);
    // A result longer than the buffer was not written.
    if (units == 0 || units > PathUnits)
        return QPixmap();
    Shell::HICON large = nullptr;
    // Asks for one large icon only; when the file has none at that index, `large` stays null and
    // the conversion gives a null pixmap.
    Shell::ExtractIconExW(expanded, index, &large, nullptr, 1);
    const QPixmap pixmap = convertHIconToPixmap(large);
    if (large)
        Shell::DestroyIcon(large);
    return pixmap;
}

} // namespace VelmoraQT
