#pragma once

#include "uikit_ext_export.h"

#include "filemodel/fileinfo.h"
#include "shell/shellicons.h"

#include <QFileIconProvider>
#include <QIcon>
#include <QMap>
#include <QPixmap>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QStyle>

#include <memory>

namespace VelmoraQT {

// Icons and type names of file records, from the shell: what the shell shows for the item,
// else the icon of the item's extension, else the style's standard icons. Converted shell
// icons are kept for the provider's lifetime, so each is fetched and converted once: the
// icons of an extension are shared by all its files, a folder icon by all folders with the
// same system image index.
//
// QFileIconProvider's own virtual operations are kept unchanged; everything here is
// non-virtual. A data source may install it as its icon provider.
//
// Threads: build, use and drop it on the GUI thread; the pixmap cache is guarded, so
// GetTypeString (which needs neither the style nor a pixmap) may also be called on other
// threads while the GUI thread uses the provider.
class UIKIT_EXT_EXPORT IconProvider : public QFileIconProvider
{
public:
    // Takes the style's twelve standard icons: needs a running QApplication.
    IconProvider();
    ~IconProvider() override;

    IconProvider(const IconProvider &) = delete;
    IconProvider &operator=(const IconProvider &) = delete;

    // The icon to show for `record`; never null for a record (a standard icon at worst).
    QIcon GetIcon(std::shared_ptr<FileInfo> record);
    // The Qt icon category of the record's file type.
    QFileIconProvider::IconType GetIconType(std::shared_ptr<FileInfo> record);
    // The text of the type column: the catalogue's drive and folder names, else the shell's
    // type name of the item or of its extension; empty when none knows the file.
    QString GetTypeString(std::shared_ptr<FileInfo> record);
    // The same, and in `sharedByEnding` whether every regular file whose name has the
    // record's type ending (TypeEnding), in its letter case, has that type name: the record
    // is a regular file (not a folder, link, FIFO, socket or device) that the shell looked at
    // and whose type that ending alone gave (one type claims it). False where the file's bytes
    // decided, where a pattern of the name's own did, and for an answer from the extension's
    // type alone (the item gone or unreadable). A caller may then keep the name by type
    // ending for the files whose names have one.
    QString GetTypeString(std::shared_ptr<FileInfo> record, bool &sharedByEnding);
    // The end of a regular file's name `name` (a name, not a path) that alone decides its
    // type by name, where one does: "." and its last extension (".txt"), or the longer end
    // that a pattern of several extensions or an ending looks at (".tar.gz", "~"); empty where
    // a pattern of a name of its own ("CMakeLists.txt", "README*") could claim it, or nothing
    // but its bytes can. Letter case kept (the database tells "*.c" from "*.C"). Decided from
    // the name alone; any thread.
    static QString TypeEnding(const QString &name);
    // The icon of the item at `mask` (a path), or where nothing is there, of a file of that
    // name (a pattern such as "*.txt" gives its extension's icons). Not cached.
    QIcon GetMaskIcon(const QString &mask);

    // The keys of the pixmap cache, in order: what the provider has kept, for tests and
    // diagnostics.
    QStringList CachedKeys() const;

private:
    QIcon GetShellIcon(std::shared_ptr<FileInfo> record);
    QIcon GetExtensionIcon(std::shared_ptr<FileInfo> record);
    QIcon GetStandardIcon(QStyle::StandardPixmap pixmap) const;
    void UpdateDirectoryIcon(std::shared_ptr<FileInfo> record, bool large, QIcon &icon);
    void UpdateIconByPath(const QString &path, const QString &key, bool large, QIcon &icon);
    // The cached pixmap of `key` into `out` (null when absent); whether it is not null.
    bool HasPixmap(const QString &key, QPixmap &out) const;
    void InsertPixmap(const QString &key, const QPixmap &pixmap);

    // The style's icons of the twelve standard pixmaps the provider falls back to, in the
    // order of the constructor's table; fixed at construction.
    static constexpr int StandardCount = 12;
    QIcon standardIcons[StandardCount];
    // Guards `pixmaps` only; recursive, so a caller that holds it may look up again.
    mutable QRecursiveMutex cacheLock;
    // By key ("qt_.TXT", "qt_.TXTl", "qt_dir_N", "qt_dir_Nl", "qt_lib_NAME"); never pruned.
    QMap<QString, QPixmap> pixmaps;
};

// The picture of a shell icon handle, at the icon's own size; the handle stays the caller's.
// A null handle gives a null pixmap; a handle that names no icon (destroyed, made up) warns
// "convertHIconToPixmap(), failed to GetIconInfo()" and gives a null pixmap. GUI thread.
UIKIT_EXT_EXPORT QPixmap convertHIconToPixmap(Shell::HICON icon);

// The large icon number `index` of `file` (environment variables written %NAME% expanded
// first; the expanded text must fit 259 units), or a null pixmap. GUI thread.
UIKIT_EXT_EXPORT QPixmap GetIconFromWindowsResource(const QString &file, int index);

} // namespace VelmoraQT
