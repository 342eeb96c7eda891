#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

#include <memory>
#include <shared_mutex>

namespace VelmoraQT {
class IconProvider;
}
class LocalFileInfo;

// The desktop's type names and icons for the local source's records, through the library's
// IconProvider.
//
// Where the work happens, and why:
// - Type names on the lister's threads, as each record is made (Describe). The provider's
//   type names need neither the style nor a pixmap, so they may be asked off the GUI thread,
//   and they cost a MIME lookup (tens of microseconds) that the GUI thread should not pay row
//   by row. They are kept by type ending, in its letter case (the MIME database tells "*.c"
//   from "*.C"): one lookup per ending, not per file - but only where the ending alone
//   decides. A listed regular file whose name has a type ending (IconProvider::TypeEnding:
//   ".txt", or ".tar.gz" where a pattern of two extensions claims the name) takes the name
//   kept for that ending, which is kept only from a file the provider found named by that
//   ending alone. Any other file is asked for on its own: without extension (its name or
//   its first bytes decide), a FIFO, socket or device (its kind decides), a link or mount
//   point (its target decides: a folder, or nothing), a name of its own pattern
//   ("CMakeLists.txt", "README.md"), an extension that names no type or several (its bytes
//   decide). Those are
//   kept by path, size and modification time, so that a folder listed again (a refresh,
//   every change on disk) asks again only for what changed. A folder gets the catalogue's
//   text, which costs no lookup.
// - Icons on the GUI thread, when the model first reads a record's icon (Icon): QIcon and
//   QPixmap are not safe off the GUI thread with every platform plugin. The lister's thread
//   only notes which icon a file shares with others (its upper-cased extension's, as the
//   provider's: the shell has no icon of its own for a plain file), so that all files of an
//   extension share one QIcon, made once from the provider's own pixmap cache. A folder's icon depends on the folder (home,
//   Documents, ...), so it is asked for each folder.
//
// A record names its source by number, not by pointer: records may outlive their facade, and
// a number costs no shared count (which every record made on three threads at once would
// touch). The numbers of live sources are looked up on the GUI thread only.
class TypeNamesAndIcons
{
public:
    // GUI thread; the provider is used and dropped there too.
    explicit TypeNamesAndIcons(std::shared_ptr<VelmoraQT::IconProvider> provider);
    ~TypeNamesAndIcons();
    TypeNamesAndIcons(const TypeNamesAndIcons &) = delete;
    TypeNamesAndIcons &operator=(const TypeNamesAndIcons &) = delete;

    // Gives a record just made its type name and the key of the icon it shares. Any thread,
    // before the record is delivered.
    void Describe(const std::shared_ptr<LocalFileInfo> &record);

    // The icon of `record`, whose shared icon is `key` (empty: its own), from the live source
    // numbered `source`; null when that source is gone. GUI thread.
    static QIcon Icon(quint32 source, LocalFileInfo &record, const QString &key);

private:
    QIcon Icon(LocalFileInfo &record, const QString &key);

    const std::shared_ptr<VelmoraQT::IconProvider> provider;
    const quint32 number;
    std::shared_mutex typesMutex;          // guards byEnding and byFile; reads far outnumber writes
    struct Looks
    {
        QString typeName;
        QString iconKey;
    };
    QHash<QString, Looks> byEnding;        // by type ending (".txt", ".tar.gz"), letter case kept
    QHash<QString, QString> byFile;        // files named on their own: type name by FileKey
    QHash<QString, QIcon> icons;           // by icon key; GUI thread only
};
