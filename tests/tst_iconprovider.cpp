/*
 * Checks IconProvider against a shell layer that counts its calls. Each test looks at which icons
 * and type names the provider returns, which keys it caches them under, and how many shell calls
 * each request costs. Records come either from the Record stub, whose answers the test sets, or
 * from native_dir entries built in a temporary folder. A Calls object reads the shell counters
 * when it is built, so each check sees only the calls made after that point. initTestCase points
 * APPDATA into the temporary folder, where library descriptions are written, and cleanup checks
 * after each test that no icon handle is left alive before restoring APPDATA and the working
 * folder.
 */
#include "support/fifoguard.h"
#include "support/usersandbox.h"

#include "app/messagecatalogue.h"
#include "app/siblings.h"
#include "dir/native_dir.h"
#include "dirinfo/dirfileinfo.h"
#include "dirinfo/iconprovider.h"
#include "shell/shellcalls.h"
#include "shell/shellicons.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QtTest>

#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace VelmoraQT;
using Shell::CallCount;
using Shell::ShellCall;

// These registrations let addColumn and QFETCH carry the two enum types as table columns.
Q_DECLARE_METATYPE(QStyle::StandardPixmap)
Q_DECLARE_METATYPE(QFileIconProvider::IconType)

static const UserSandbox sandbox;

namespace {

// The tests build library records by putting this marker in the folder path, either after
// "/shell/" or at its very start.
const QString LibraryMarker = QStringLiteral("ZurizeVuziveRidedu@Win7Libraries");

// A record whose every answer the test sets.
class Record : public FileInfo
{
public:
    // The base gets a fresh FileInfoCore, and every answer below comes from the public fields
    // instead.
    Record(const QString &folder, const QString &name, file_type type)
        : FileInfo(std::make_shared<FileInfoCore>()), folder(folder), name(name), type(type)
    {
    }

    QString GetDisplayName() override { return name; }
    QString GetFileName() override { return name; }
    // The folder and name are joined by plain concatenation, so the folder must end in a
    // separator, as "/nowhere/" and the library folders do.
    QString GetFullPath() override { return folder + name; }
    QString GetPath() override { return folder; }
    qint64 GetSize() const override { return 0; }
    file_type GetFileType() override { return type; }
    bool IsSymlink() const override { return symlink; }
    // Equality is identity: two records with identical fields still compare unequal.
    bool operator==(const FileInfo &other) const override { return this == &other; }
    // Assigning from another record leaves this one unchanged.
    void operator=(const FileInfo &&) override {}
    bool IsNative() const override { return native; }
    // pidl stays null unless a test sets it, so a stub record never carries an item ID list, even
    // when native is set.
    const void *GetPIDL() const override { return pidl; }

    QString folder, name;
    file_type type;
    bool symlink = false;
    bool native = false;
    const void *pidl = nullptr;
};

// Every record made here lies in "/nowhere/", which no test creates, and is not native unless
// asked.
std::shared_ptr<Record> Make(const QString &name, file_type type = ft_file, bool native = false)
{
    auto record = std::make_shared<Record>(QStringLiteral("/nowhere/"), name, type);
    record->native = native;
    return record;
}

// The record of the entry `name` of `folder`, as a data source makes it: native, with its
// directory and so its item ID list.
FileInfoPtr Native(const QString &folder, const QString &name)
{
    // Opens the folder the way a data source does; the returned record keeps both the iterator and
    // the directory.
    auto dir = native_dir::Open(folder);
    auto it = dir->GetIterator(name);
    // When the name is not in the folder, the result is nullptr, and callers QVERIFY it.
    if (!it->IsValid())
        return nullptr;
    return std::make_shared<DirFileInfo>(it, dir, dir->GetPath());
}

QString Comment(const char *mimeType)
{
    // Expected type names come from the installed MIME database's comments, so they follow its
    // wording rather than fixed strings.
    return QMimeDatabase().mimeTypeForName(QLatin1String(mimeType)).comment();
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    // Missing parent folders are made first. A failing QVERIFY here only returns from this helper,
    // so the test marks the failure but goes on.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

void WritePicture(const QString &path, QColor colour)
{
    QDir().mkpath(QFileInfo(path).path());
    // A 24×24 picture in a single colour means that sampling the middle of any scaled icon made
    // from it yields that colour.
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(colour);
    QVERIFY(image.save(path, "PNG"));
}

QList<int> Sizes(const QIcon &icon)
{
    QList<int> sizes;
    // Collects the widths of the available sizes and sorts them, so {16, 32} means a small and a
    // large pixmap were added, in either order.
    for (const QSize &size : icon.availableSizes())
        sizes << size.width();
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

QImage ImageOf(const QIcon &icon)
{
    // Renders at 16×16 in a single format, so two icons compare by their pixels even when their
    // pixmaps or cache keys differ.
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The calls that fetch an icon from the shell.
struct Calls
{
    // Each counter is read when the object is built, and the methods return the growth since then.
    // A fresh Calls made just before an action therefore counts only that action's calls.
    std::uint64_t info = CallCount(ShellCall::SHGetFileInfo);
    std::uint64_t fetched = CallCount(ShellCall::ImageListGetIcon);
    std::uint64_t extracted = CallCount(ShellCall::ExtractIconEx);

    std::uint64_t Info() const { return CallCount(ShellCall::SHGetFileInfo) - info; }
    std::uint64_t Fetched() const { return CallCount(ShellCall::ImageListGetIcon) - fetched; }
    std::uint64_t Extracted() const { return CallCount(ShellCall::ExtractIconEx) - extracted; }
};

} // namespace

class TestIconProvider : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void extensionIconsCachedOnce_data();
    void extensionIconsCachedOnce();
    void standardIcons_data();
    void standardIcons();
    void iconType_data();
    void iconType();
    void typeString_data();
    void typeString();
    void typeStringOfNativeFiles_data();
    void typeStringOfNativeFiles();
    void typeStringFollowsLanguage();
    void folderIconsByImageIndex();
    void libraryIcons_data();
    void libraryIcons();
    void libraryFolderThroughItsList();
    void libraryFolderTooLong();
    void libraryDescriptionRefused_data();
    void libraryDescriptionRefused();
    void maskIcon_data();
    void maskIcon();
    void convertHIconToPixmap();
    void iconFromResource_data();
    void iconFromResource();
    void nullRecord();
    void typeStringsOnOtherThreads();

private:
    // Both folders lie inside the temporary folder. The libraries path ends in '/', so a
    // description's name can be appended directly.
    QString appData() const { return temp.filePath(QStringLiteral("appdata")); }
    QString libraries() const { return appData() + QLatin1String("/microsoft/windows/libraries/"); }
    QTemporaryDir temp;
    // The live icon count after setup, which cleanup requires to be the same after every test.
    std::size_t liveAtStart = 0;
    // Restored by cleanup, because the library-description test changes the working folder.
    QString workingFolder;
};

void TestIconProvider::initTestCase()
{
    QVERIFY(temp.isValid());
    // Points APPDATA at the temporary folder before any provider exists, so library lookups never
    // reach the real user folder.
    qputenv("APPDATA", QFile::encodeName(appData()));
    // Counted after the environment is set up and before any provider has taken a handle.
    liveAtStart = Shell::LiveIconCount();
    workingFolder = QDir::currentPath();
}

void TestIconProvider::cleanup()
{
    QCOMPARE(Shell::LiveIconCount(), liveAtStart);   // every handle the provider took, it destroyed
    // Undoes tests that unset APPDATA, empty it or point it elsewhere.
    qputenv("APPDATA", QFile::encodeName(appData()));
    // Relative lookups in later tests would otherwise resolve against the folder the refusal test
    // left behind.
    QDir::setCurrent(workingFolder);
}

void TestIconProvider::extensionIconsCachedOnce_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("key");
    // The expected key is "qt_" plus the last extension with its dot, in capitals; the large
    // icon's key appends 'l'. For example, "report.tar.gz" gives ".gz", hence the keys "qt_.GZ"
    // and "qt_.GZl".
    QTest::newRow("txt, then TXT") << "a.txt" << "b.TXT" << "qt_.TXT";
    QTest::newRow("Png, then png") << "x.Png" << "y.png" << "qt_.PNG";
    QTest::newRow("last extension") << "report.tar.gz" << "other.GZ" << "qt_.GZ";
    QTest::newRow("unknown extension") << "x.zzzqqq" << "y.ZzZqQq" << "qt_.ZZZQQQ";
    // A name that begins with its only dot still counts as having that extension.
    QTest::newRow("name that starts with its dot") << ".profile" << "x.PROFILE" << "qt_.PROFILE";
}

void TestIconProvider::extensionIconsCachedOnce()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, key);
    IconProvider provider;
    Calls calls;
    // The first record of an extension fetches both sizes from the shell.
    const QIcon icon = provider.GetIcon(Make(first));
    QCOMPARE(Sizes(icon), (QList<int>{16, 32}));
    QCOMPARE(calls.Info(), 2u);   // the small icon and the large one
    QCOMPARE(calls.Fetched(), 2u);
    // Exactly two keys, the small icon's and then the large one's.
    QCOMPARE(provider.CachedKeys(), (QStringList{key, key + QLatin1Char('l')}));

    // Another record of that extension, in any letter case, native or not: from the cache.
    Calls again;
    const QIcon cached = provider.GetIcon(Make(second));
    // A native stub has no item ID list, so it too is served by extension from the cache.
    const QIcon cachedNative = provider.GetIcon(Make(second, ft_file, true));
    QCOMPARE(again.Info(), 0u);
    QCOMPARE(again.Fetched(), 0u);
    QCOMPARE(Sizes(cached), (QList<int>{16, 32}));
    QCOMPARE(ImageOf(cached), ImageOf(icon));
    QCOMPARE(ImageOf(cachedNative), ImageOf(icon));
    // No new key was added for the differently cased extension.
    QCOMPARE(provider.CachedKeys().size(), 2);
}

void TestIconProvider::standardIcons_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("symlink");
    QTest::addColumn<QStyle::StandardPixmap>("expected");
    QTest::newRow("file") << int(ft_file) << false << QStyle::SP_FileIcon;
    QTest::newRow("link to a file") << int(ft_symlink_file) << true << QStyle::SP_FileLinkIcon;
    QTest::newRow("directory") << int(ft_directory) << false << QStyle::SP_DirIcon;
    QTest::newRow("directory, linked") << int(ft_directory) << true << QStyle::SP_DirIcon;
    QTest::newRow("home") << int(ft_home) << false << QStyle::SP_DirHomeIcon;
    QTest::newRow("desktop") << int(ft_desktop) << false << QStyle::SP_DesktopIcon;
    QTest::newRow("floppy 129") << int(ft_drive_floppy) << false << QStyle::SP_DriveFDIcon;
    QTest::newRow("removable 130") << int(ft_drive_removable) << false << QStyle::SP_DriveHDIcon;
    QTest::newRow("fixed 131") << int(ft_drive_fixed) << false << QStyle::SP_DriveHDIcon;
    QTest::newRow("network 132") << int(ft_drive_network) << false << QStyle::SP_DriveNetIcon;
    QTest::newRow("optical 133") << int(ft_drive_optical) << false << QStyle::SP_DriveCDIcon;
    // The codes 134 to 137 are passed as bare numbers; each is expected to show the hard-disk
    // icon.
    for (int drive : {134, 135, 136, 137})
        QTest::addRow("drive %d", drive) << drive << false << QStyle::SP_DriveHDIcon;
    QTest::newRow("computer root 138") << int(ft_computer) << false << QStyle::SP_DirIcon;
    QTest::newRow("network root 139") << int(ft_network) << false << QStyle::SP_DirIcon;
    // Code 140 has no named constant here. It is expected to show the folder icon, or the
    // folder-link icon when linked.
    QTest::newRow("other container") << 140 << false << QStyle::SP_DirIcon;
    QTest::newRow("other container, linked") << 140 << true << QStyle::SP_DirLinkIcon;
    QTest::newRow("mount point 150, a file kind") << int(ft_mount_point) << false << QStyle::SP_FileIcon;
    // A link to a directory is expected to show the file-link icon, not a folder icon.
    QTest::newRow("link to a directory 151") << int(ft_symlink_directory) << true << QStyle::SP_FileLinkIcon;
    QTest::newRow("never expanded 155") << int(ft_unexpandable) << false << QStyle::SP_FileIcon;
}

void TestIconProvider::standardIcons()
{
    QFETCH(int, type);
    QFETCH(bool, symlink);
    QFETCH(QStyle::StandardPixmap, expected);
    IconProvider provider;
    // Without extension and not native (or native without any shell answer): no shell icon.
    for (bool native : {false, true}) {
        // The name "item" has no extension, so no extension lookup can answer for it.
        auto record = Make(QStringLiteral("item"), file_type(type), native);
        record->symlink = symlink;
        Calls calls;
        const QIcon icon = provider.GetIcon(record);
        // No image-list fetch means the icon came from the style, not from the shell.
        QCOMPARE(calls.Fetched(), 0u);
        QCOMPARE(ImageOf(icon), ImageOf(QApplication::style()->standardIcon(expected)));
        // The provider's own copy of that standard icon: the same for every record of the kind,
        // and none of the other eleven.
        QCOMPARE(icon.cacheKey(), provider.GetIcon(record).cacheKey());
        auto plainFile = Make(QStringLiteral("other"), ft_file);
        // Skipped when the expected icon is the file icon, because the plain file record rightly
        // shares it.
        if (expected != QStyle::SP_FileIcon)
            QVERIFY(icon.cacheKey() != provider.GetIcon(plainFile).cacheKey());
    }
    // A symbolic link has no extension, so even a name with one gets the standard icon.
    if (symlink && type < 128) {
        auto record = Make(QStringLiteral("link.txt"), file_type(type));
        record->symlink = true;
        QCOMPARE(ImageOf(provider.GetIcon(record)), ImageOf(QApplication::style()->standardIcon(expected)));
    }
}

void TestIconProvider::iconType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QFileIconProvider::IconType>("expected");
    QTest::newRow("directory") << int(ft_directory) << QFileIconProvider::Folder;
    QTest::newRow("fixed drive") << int(ft_drive_fixed) << QFileIconProvider::Drive;
    // Only a fixed drive is expected to map to Drive; removable drives and floppies fall back to
    // File.
    QTest::newRow("removable drive") << int(ft_drive_removable) << QFileIconProvider::File;
    QTest::newRow("floppy") << int(ft_drive_floppy) << QFileIconProvider::File;
    QTest::newRow("network drive") << int(ft_drive_network) << QFileIconProvider::Network;
    QTest::newRow("computer") << int(ft_computer) << QFileIconProvider::Computer;
    QTest::newRow("desktop") << int(ft_desktop) << QFileIconProvider::Desktop;
    // The home folder and the network root also fall back to File.
    QTest::newRow("home") << int(ft_home) << QFileIconProvider::File;
    QTest::newRow("network root") << int(ft_network) << QFileIconProvider::File;
    QTest::newRow("file") << int(ft_file) << QFileIconProvider::File;
}

void TestIconProvider::iconType()
{
    QFETCH(int, type);
    QFETCH(QFileIconProvider::IconType, expected);
    IconProvider provider;
    QCOMPARE(provider.GetIconType(Make(QStringLiteral("x"), file_type(type))), expected);
}

void TestIconProvider::typeString_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("native");
    QTest::addColumn<QString>("expected");
    // A floppy is expected to read "Local Disk", like the unnamed codes 134 to 137, while the
    // other drive kinds have names of their own.
    QTest::newRow("floppy 129") << "A" << int(ft_drive_floppy) << false << "Local Disk";
    QTest::newRow("removable 130") << "B" << int(ft_drive_removable) << false << "Removable Disk Drive";
    QTest::newRow("fixed 131") << "C" << int(ft_drive_fixed) << false << "Fixed Disk Drive";
    QTest::newRow("network 132") << "N" << int(ft_drive_network) << false << "Network Drive";
    QTest::newRow("optical 133") << "D" << int(ft_drive_optical) << false << "CD-ROM Drive";
    for (int drive : {134, 135, 136, 137})
        QTest::addRow("drive %d", drive) << "E" << drive << false << "Local Disk";
    // A directory named like a text file is still a folder: its kind wins over its extension.
    QTest::newRow("directory") << "docs.txt" << int(ft_directory) << true << "File Folder";
    QTest::newRow("home") << "me" << int(ft_home) << false << "File Folder";
    // An empty name is allowed, and the computer root reads as a folder.
    QTest::newRow("computer root") << "" << int(ft_computer) << false << "File Folder";
    QTest::newRow("file with a type") << "a.txt" << int(ft_file) << false << Comment("text/plain");
    QTest::newRow("its extension in capitals") << "A.PDF" << int(ft_file) << false << Comment("application/pdf");
    // Letter case kept: here "*.c" and "*.C" are two types.
    QTest::newRow("extension c") << "a.c" << int(ft_file) << false << Comment("text/x-csrc");
    QTest::newRow("extension C") << "a.C" << int(ft_file) << false << Comment("text/x-c++src");
    // Native but without an item ID list, so the extension's type is expected.
    QTest::newRow("native, no shell answer: the extension's") << "a.txt" << int(ft_file) << true << Comment("text/plain");
    // When neither the extension nor its absence gives a type, the result is an empty string and
    // no fallback text.
    QTest::newRow("unknown extension") << "x.zzzqqq" << int(ft_file) << false << "";
    QTest::newRow("no extension") << "Makefile" << int(ft_file) << false << "";
    // A mount point is typed by its extension, like a file.
    QTest::newRow("mount point 150, a file kind") << "mnt.iso" << int(ft_mount_point) << false
                                                  << Comment("application/x-cd-image");
}

void TestIconProvider::typeString()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(bool, native);
    QFETCH(QString, expected);
    IconProvider provider;
    QCOMPARE(provider.GetTypeString(Make(name, file_type(type), native)), expected);
}

void TestIconProvider::typeStringOfNativeFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("shared");   // every regular file with the type ending has it
    // The shell looks at the item: its name, and where the name says nothing, its bytes.
    QTest::newRow("by name") << "b.txt" << QByteArray("#!/bin/sh\n") << false << Comment("text/plain") << true;
    QTest::newRow("by name, extension C") << "b.C" << QByteArray("x") << false << Comment("text/x-c++src") << true;
    // "CMakeLists.txt" has a type of its own name, so other ".txt" files do not share its answer.
    QTest::newRow("by a name of its own") << "CMakeLists.txt" << QByteArray("x") << false << Comment("text/x-cmake") << false;
    // The type follows the two-part ending ".tar.gz", which every such file shares.
    QTest::newRow("by two extensions") << "a.tar.gz" << QByteArray("x") << false << Comment("application/x-compressed-tar")
                                       << true;
    // There is no extension, so the content decides, and the answer belongs to this file alone.
    QTest::newRow("by content") << "run" << QByteArray("#!/bin/sh\n") << false << Comment("application/x-shellscript")
                                << false;
    QTest::newRow("by content, unknown extension") << "doc.zzzqqq" << QByteArray("%PDF-1.4\n") << false
                                                   << Comment("application/pdf") << false;
    // Gone since it was listed: the shell has no name for it, the extension has.
    QTest::newRow("gone, extension known") << "gone.txt" << QByteArray() << true << Comment("text/plain") << false;
    QTest::newRow("gone, no extension") << "gone" << QByteArray() << true << "" << false;
    // Bytes that no type matches, with no extension, are expected to give an empty string.
    QTest::newRow("neither knows it") << "blob" << QByteArray("\x01\x02\xff\xfe\x00\x01", 6) << false << "" << false;
    // A FIFO's kind decides, whatever its name.
    QTest::newRow("FIFO") << "pipe.txt" << QByteArray("FIFO") << false << Comment("inode/fifo") << false;
}

void TestIconProvider::typeStringOfNativeFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, removed);
    QFETCH(QString, expected);
    QFETCH(bool, shared);
    const QString folder = temp.filePath(QStringLiteral("native"));
    const QString path = folder + QLatin1Char('/') + name;
    // Clears anything left under this name, since mkfifo fails on an existing path.
    QFile::remove(path);
    // The "FIFO" content acts as a sentinel: a named pipe is made instead of a file with those
    // bytes.
    if (content == "FIFO") {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else {
        WriteFile(path, content);
    }
    const FileInfoPtr record = Native(folder, name);
    // The record must be native and carry an item ID list, or the provider would take the stub
    // path instead of asking the shell.
    QVERIFY(record && record->IsNative() && record->GetPIDL());
    // Removing the file after the record was made leaves an item ID list that points at nothing.
    if (removed)
        QVERIFY(QFile::remove(path));
    IconProvider provider;
    QCOMPARE(provider.GetTypeString(record), expected);
    // Starting from the opposite of the expected value proves that the provider really wrote the
    // flag.
    bool sharedByEnding = !shared;
    QCOMPARE(provider.GetTypeString(record, sharedByEnding), expected);
    QCOMPARE(sharedByEnding, shared);
    // What the name alone tells, nothing looked at: the end of it that its type follows.
    const QString ending = name == QLatin1String("a.tar.gz") ? QStringLiteral(".tar.gz")
        : name.contains(QLatin1Char('.')) && name != QLatin1String("CMakeLists.txt")
        ? name.mid(name.lastIndexOf(QLatin1Char('.')))
        : QString();
    // TypeEnding is static and looks at the name alone. For example, "b.C" gives ".C", "a.tar.gz"
    // gives ".tar.gz", and "run" or "CMakeLists.txt" gives an empty string.
    QCOMPARE(IconProvider::TypeEnding(name), ending);
    // Removed so that the temporary folder holds no FIFO or file of this row for the next one.
    QFile::remove(path);
}

void TestIconProvider::typeStringFollowsLanguage()
{
    IconProvider provider;
    // Switches the resource language before asking for the two names.
    ResourceApi::SetLanguage(QStringLiteral("de"));
    const QString local = provider.GetTypeString(Make(QStringLiteral("C"), ft_drive_floppy));
    const QString folder = provider.GetTypeString(Make(QStringLiteral("x"), ft_directory));
    // English is restored before any QCOMPARE, so a failing comparison, which returns at once,
    // cannot leave German set for later tests.
    ResourceApi::SetLanguage(QStringLiteral("en_US"));
    QCOMPARE(local, QStringLiteral("Lokaler Datenträger"));
    QCOMPARE(folder, QStringLiteral("Dateiordner"));
    // A fresh call after switching back gives English, so the German name was not kept in a cache.
    QCOMPARE(provider.GetTypeString(Make(QStringLiteral("x"), ft_directory)), QStringLiteral("File Folder"));
}

void TestIconProvider::folderIconsByImageIndex()
{
    const QString base = temp.filePath(QStringLiteral("folders"));
    for (const char *name : {"one", "two"})
        QDir().mkpath(base + QLatin1Char('/') + QLatin1String(name));
    IconProvider provider;
    Calls calls;
    const QIcon one = provider.GetIcon(Native(base, QStringLiteral("one")));
    QCOMPARE(calls.Info(), 2u);
    QCOMPARE(calls.Fetched(), 2u);
    QCOMPARE(Sizes(one), (QList<int>{16, 32}));
    const QStringList keys = provider.CachedKeys();
    QCOMPARE(keys.size(), 2);
    // The keys are "qt_dir_" followed by a number; mid(7) skips exactly those seven characters
    // before checking that the rest parses as an integer.
    QVERIFY(keys.at(0).startsWith(QLatin1String("qt_dir_")));
    QCOMPARE(keys.at(1), keys.at(0) + QLatin1Char('l'));
    bool numeric = false;
    keys.at(0).mid(7).toInt(&numeric);
    QVERIFY(numeric);

    // Another plain folder shares the image index: the shell is asked for the index only.
    Calls again;
    const QIcon two = provider.GetIcon(Native(base, QStringLiteral("two")));
    QCOMPARE(again.Info(), 2u);
    // The index was asked for again, but both icons came from the cache under that index's keys.
    QCOMPARE(again.Fetched(), 0u);
    QCOMPARE(ImageOf(two), ImageOf(one));

    // The home folder has an index (and an icon) of its own.
    const QString home = QDir::cleanPath(sandbox.Home());
    const FileInfoPtr homeRecord = Native(QFileInfo(home).path(), QFileInfo(home).fileName());
    QVERIFY(homeRecord);
    provider.GetIcon(homeRecord);
    // Home adds two keys of its own, a small one and a large one, to the two plain-folder keys.
    QCOMPARE(provider.CachedKeys().size(), 4);

    // A folder record that is not native never asks the shell: the style's folder icon.
    Calls notNative;
    const QIcon plain = provider.GetIcon(Make(QStringLiteral("one"), ft_directory));
    QCOMPARE(notNative.Info(), 0u);
    QCOMPARE(ImageOf(plain), ImageOf(QApplication::style()->standardIcon(QStyle::SP_DirIcon)));
}

void TestIconProvider::libraryIcons_data()
{
    QTest::addColumn<QString>("recordName");
    QTest::addColumn<QString>("fileName");   // the description file, in the library folder
    QTest::addColumn<QString>("content");     // PICTURE stands for the picture's path
    QTest::addColumn<bool>("found");
    // PICTURE is replaced by the picture's path, and ",0" selects its first icon.
    const QString reference = QStringLiteral("<libraryDescription><iconReference>PICTURE,0</iconReference></libraryDescription>");
    // The description is looked up under the record's name minus its first character, so "XMusic"
    // finds "Music".
    QTest::newRow("name loses its first character") << "XMusic.library-ms" << "Music.library-ms" << reference << true;
    QTest::newRow("not without it") << "XMusic.library-ms" << "XMusic.library-ms" << reference << false;
    // Names of one or two characters are kept whole; from three characters on, the first one goes,
    // so "XMu" becomes "Mu".
    QTest::newRow("one character, whole") << "M" << "M" << reference << true;
    QTest::newRow("two characters, whole") << "Mu" << "Mu" << reference << true;
    QTest::newRow("three characters, the first goes") << "XMu" << "Mu" << reference << true;
    QTest::newRow("reference without index") << "XVideos" << "Videos"
                                             << "<iconReference>PICTURE</iconReference>" << true;
    QTest::newRow("spaces and lines around it") << "XDocs" << "Docs"
                                                << "<a>\n  <iconReference>\n   PICTURE,0\n  </iconReference>\n</a>" << true;
    QTest::newRow("no reference") << "XPictures" << "Pictures" << "<libraryDescription/>" << false;
    // An unclosed reference counts as no reference.
    QTest::newRow("reference never closed") << "XNotes" << "Notes" << "<iconReference>PICTURE,0" << false;
    QTest::newRow("empty file") << "XEmpty" << "Empty" << "" << false;
    // Index 3 asks for a fourth icon from a file that holds one picture.
    QTest::newRow("index past the icons") << "XOther" << "Other"
                                          << "<iconReference>PICTURE,3</iconReference>" << false;
    // An empty file name means no description is written at all.
    QTest::newRow("no description file") << "XNone" << "" << "" << false;
}

void TestIconProvider::libraryIcons()
{
    QFETCH(QString, recordName);
    QFETCH(QString, fileName);
    QFETCH(QString, content);
    QFETCH(bool, found);
    // Clears descriptions left by earlier rows, which could otherwise answer for this one.
    QDir(libraries()).removeRecursively();
    // The picture lies in a folder with a comma in its name: the index is what follows the
    // last comma.
    const QString picture = temp.filePath(QStringLiteral("pic,tures/lib.png"));
    WritePicture(picture, Qt::magenta);
    if (!fileName.isEmpty())
        WriteFile(libraries() + fileName, QString(content).replace(QLatin1String("PICTURE"), picture).toUtf8());

    IconProvider provider;
    // A native stub without an item ID list, placed under "/shell/" followed by the marker.
    auto record = std::make_shared<Record>(QLatin1String("/shell/") + LibraryMarker + QLatin1Char('/'), recordName, ft_file);
    record->native = true;
    Calls calls;
    const QIcon icon = provider.GetIcon(record);
    // The cache key keeps the record's full name, first character included.
    const QString key = QLatin1String("qt_lib_") + recordName;
    if (found) {
        // Exactly one icon extraction, made from the description's reference.
        QCOMPARE(calls.Extracted(), 1u);
        QCOMPARE(Sizes(icon), QList<int>{16});   // the small icon only
        // A magenta centre proves the icon came from the referenced picture.
        QCOMPARE(icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::magenta));
        QVERIFY(provider.CachedKeys().contains(key));
        // Once: from the cache afterwards.
        Calls again;
        QCOMPARE(ImageOf(provider.GetIcon(record)), ImageOf(icon));
        QCOMPARE(again.Extracted(), 0u);
        QCOMPARE(again.Info(), 0u);
    } else {
        QVERIFY(!provider.CachedKeys().contains(key));
        QVERIFY(!icon.isNull());   // the fallbacks answer
    }
}

void TestIconProvider::libraryFolderThroughItsList()
{
    // A library folder without a description icon: the shell describes the library's folder
    // through an item ID list made for it (and freed again).
    QDir(libraries()).removeRecursively();
    // The folder "Projects" matches the record "XProjects" once the first character is dropped; no
    // description file exists.
    QVERIFY(QDir().mkpath(libraries() + QLatin1String("Projects")));
    IconProvider provider;
    auto record = std::make_shared<Record>(QLatin1String("/shell/") + LibraryMarker + QLatin1Char('/'),
                                           QStringLiteral("XProjects"), ft_directory);
    record->native = true;
    // Snapshots of how many item ID lists were made and freed so far.
    const std::uint64_t made = CallCount(ShellCall::ItemIdListFromPath), freed = CallCount(ShellCall::ILFree);
    Calls calls;
    const QIcon icon = provider.GetIcon(record);
    QCOMPARE(Sizes(icon), (QList<int>{16, 32}));
    QCOMPARE(calls.Fetched(), 2u);
    QVERIFY(provider.CachedKeys().first().startsWith(QLatin1String("qt_dir_")));
    // Equal counts of lists made and freed show that each list made for the folder was released.
    QCOMPARE(CallCount(ShellCall::ItemIdListFromPath) - made, 2u);
    QCOMPARE(CallCount(ShellCall::ILFree) - freed, 2u);
    // Its type name, through the same list: a folder's.
    auto file = std::make_shared<Record>(record->folder, QStringLiteral("XProjects"), ft_file);
    file->native = true;
    // The type name is a folder's, because the lookup goes through the library folder's own list.
    QCOMPARE(provider.GetTypeString(file), Comment("inode/directory"));
}

void TestIconProvider::libraryFolderTooLong()
{
    // The expanded library folder must fit a path buffer: past it, no file is read, even
    // where one lies at the full path. (The library's name comes after the expansion.)
    const QString deep = temp.filePath(QString(240, QLatin1Char('d')));
    const QString folder = deep + QLatin1String("/microsoft/windows/libraries/");
    QVERIFY(QDir().mkpath(folder));
    const QString picture = temp.filePath(QStringLiteral("long.png"));
    WritePicture(picture, Qt::cyan);
    // The description is named "Long", which the record "XLong" reaches once its first character
    // is dropped.
    WriteFile(folder + QLatin1String("Long"), QByteArray("<iconReference>") + picture.toUtf8() + "</iconReference>");
    QVERIFY(folder.size() > 259);
    qputenv("APPDATA", QFile::encodeName(deep));
    IconProvider provider;
    // Here the folder begins with the marker itself, with no "/shell/" in front.
    auto record = std::make_shared<Record>(LibraryMarker + QLatin1Char('/'), QStringLiteral("XLong"), ft_file);
    record->native = true;
    Calls calls;
    provider.GetIcon(record);
    // No extraction proves the over-long path was refused before any file was read.
    QCOMPARE(calls.Extracted(), 0u);
}

void TestIconProvider::libraryDescriptionRefused_data()
{
    QTest::addColumn<QString>("kind");   // what stands where the description of "XDocs" is read
    QTest::addColumn<bool>("found");
    // A description is read whole up to 1 MiB; anything else gives no library icon, at once
    // and without reading it: the provider's other icons answer.
    QTest::newRow("a description of exactly 1 MiB") << "limit" << true;
    QTest::newRow("one byte more") << "over" << false;
    QTest::newRow("a link to a description") << "link" << true;
    QTest::newRow("a FIFO") << "fifo" << false;
    QTest::newRow("a link to a device without end") << "zero" << false;
    // The folder is the one %APPDATA% names, never one relative to the working folder.
    QTest::newRow("APPDATA unset") << "unset" << false;
    QTest::newRow("APPDATA empty") << "empty" << false;
    QTest::newRow("APPDATA relative") << "relative" << false;
}

void TestIconProvider::libraryDescriptionRefused()
{
    QFETCH(QString, kind);
    QFETCH(bool, found);
    QDir(libraries()).removeRecursively();
    QVERIFY(QDir().mkpath(libraries()));
    const QString picture = temp.filePath(QStringLiteral("refused.png"));
    WritePicture(picture, Qt::blue);
    // A valid reference to the blue picture; where the provider does read it, a library icon
    // results.
    const QByteArray reference = "<libraryDescription><iconReference>" + QFile::encodeName(picture)
        + ",0</iconReference></libraryDescription>";
    const QString description = libraries() + QLatin1String("Docs");
    const QByteArray file = QFile::encodeName(description);
    // 1 << 20 is 1,048,576 bytes, the largest description expected to be accepted.
    const int limit = 1 << 20;
    if (kind == QLatin1String("limit") || kind == QLatin1String("over"))
        WriteFile(description, reference + QByteArray(limit - reference.size() + (kind == QLatin1String("over")), ' '));
    if (kind == QLatin1String("link")) {
        WriteFile(temp.filePath(QStringLiteral("elsewhere.library-ms")), reference);
        // The link points at a complete, valid description elsewhere, which is expected to be
        // followed.
        QVERIFY(::symlink(QFile::encodeName(temp.filePath(QStringLiteral("elsewhere.library-ms"))).constData(), file.constData()) == 0);
    }
    if (kind == QLatin1String("fifo"))
        QVERIFY(::mkfifo(file.constData(), 0600) == 0);
    if (kind == QLatin1String("zero"))
        QVERIFY(::symlink("/dev/zero", file.constData()) == 0);
    // Where a relative folder would lead, a readable description waits.
    const QString work = temp.filePath(QStringLiteral("work"));
    QDir(work).removeRecursively();
    // Both a folder literally named "%APPDATA%" and one named "relative" hold a readable
    // description, so any lookup that resolves against the working folder would find one.
    for (const char *folder : {"%APPDATA%", "relative"}) {
        const QString relative = work + QLatin1Char('/') + QLatin1String(folder) + QLatin1String("/microsoft/windows/libraries/");
        QVERIFY(QDir().mkpath(relative));
        WriteFile(relative + QLatin1String("Docs"), reference);
    }
    // From here on, relative paths lead into the folder prepared above.
    QVERIFY(QDir::setCurrent(work));
    if (kind == QLatin1String("unset"))
        qunsetenv("APPDATA");
    if (kind == QLatin1String("empty"))
        qputenv("APPDATA", QByteArray());
    if (kind == QLatin1String("relative"))
        qputenv("APPDATA", "relative");

    IconProvider provider;
    auto record = std::make_shared<Record>(QLatin1String("/shell/") + LibraryMarker + QLatin1Char('/'), QStringLiteral("XDocs"),
                                           ft_file);
    record->native = true;
    Calls calls;
    QIcon icon;
    // The request runs inside WaitedOnFifo, which must report false for the description's path.
    QVERIFY(!WaitedOnFifo(description, [&] { icon = provider.GetIcon(record); }));
    // Even when the description is refused, the provider's other icons still answer.
    QVERIFY(!icon.isNull());
    QCOMPARE(provider.CachedKeys().contains(QStringLiteral("qt_lib_XDocs")), found);
    // An extraction happens only in the rows where the description is accepted.
    QCOMPARE(calls.Extracted(), found ? 1u : 0u);
    if (found)
        QCOMPARE(icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
}

void TestIconProvider::maskIcon_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("existing folder") << "masks/folder" << true << QStringList();
    QTest::newRow("existing folder, trailing separator") << "masks/folder/" << true << QStringList();
    // An existing file is served by its extension and cached under that extension's two keys.
    QTest::newRow("existing file") << "masks/a.txt" << false << QStringList{QStringLiteral("qt_.TXT"), QStringLiteral("qt_.TXTl")};
    // A pattern and a missing path both leave the cache empty.
    QTest::newRow("pattern") << "masks/*.png" << false << QStringList();
    QTest::newRow("nothing there") << "masks/none/b.pdf" << false << QStringList();
    QTest::newRow("a bare pattern") << "*.png" << false << QStringList();
}

void TestIconProvider::maskIcon()
{
    QFETCH(QString, mask);
    QFETCH(bool, folder);
    QFETCH(QStringList, keys);
    QDir().mkpath(temp.filePath(QStringLiteral("masks/folder")));
    WriteFile(temp.filePath(QStringLiteral("masks/a.txt")), "text");
    // Only masks under "masks" are placed in the temporary folder; the bare pattern is passed as
    // it is.
    const QString path = mask.startsWith(QLatin1String("masks")) ? temp.filePath(mask) : mask;
    IconProvider provider;
    Calls calls;
    const QIcon icon = provider.GetMaskIcon(path);
    QCOMPARE(provider.CachedKeys(), keys);
    if (folder) {
        // Its record has no directory: not native, so the style's folder icon.
        QCOMPARE(calls.Info(), 0u);
        QCOMPARE(ImageOf(icon), ImageOf(QApplication::style()->standardIcon(QStyle::SP_DirIcon)));
    } else {
        QCOMPARE(Sizes(icon), (QList<int>{16, 32}));
        // Nothing there: the shell's icons of such a name, small then large, not cached.
        if (keys.isEmpty()) {
            // This record is named after the mask's last component, such as "b.pdf" or "*.png",
            // and is made after the key check, because this GetIcon call fills the cache itself.
            const QIcon expected = provider.GetIcon(Make(mask.mid(mask.lastIndexOf(QLatin1Char('/')) + 1)));
            QCOMPARE(ImageOf(icon), ImageOf(expected));
        }
    }
}

void TestIconProvider::convertHIconToPixmap()
{
    // A null handle gives a null pixmap.
    QCOMPARE(VelmoraQT::convertHIconToPixmap(nullptr).isNull(), true);

    const QString path = temp.filePath(QStringLiteral("convert.png"));
    WritePicture(path, Qt::yellow);
    Shell::HICON large = nullptr;
    // Asks for the large icon only, so the expected return is a count of 1.
    QCOMPARE(Shell::ExtractIconExW(reinterpret_cast<const char16_t *>(path.utf16()), 0, &large, nullptr, 1), 1u);
    const QPixmap pixmap = VelmoraQT::convertHIconToPixmap(large);
    // The large icon converts to a 32×32 pixmap in the picture's colour.
    QCOMPARE(pixmap.size(), QSize(32, 32));
    QCOMPARE(pixmap.toImage().pixelColor(16, 16), QColor(Qt::yellow));
    QVERIFY(Shell::DestroyIcon(large));   // the handle stayed the caller's

    // Both the destroyed handle and a handle cast from a plain integer must fail, and each attempt
    // prints the warning, so a matching ignoreMessage comes before each call.
    for (Shell::HICON unusable : {large, reinterpret_cast<Shell::HICON>(std::uintptr_t(0x4444))}) {
        QTest::ignoreMessage(QtWarningMsg, "convertHIconToPixmap(), failed to GetIconInfo()");
        QVERIFY(VelmoraQT::convertHIconToPixmap(unusable).isNull());
    }
}

void TestIconProvider::iconFromResource_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("found");
    // Set in the data function, which runs before any row, so the rows' paths can name these
    // variables.
    qputenv("ICON_TEST_FOLDER", QFile::encodeName(temp.filePath(QStringLiteral("resource"))));
    qunsetenv("ICON_TEST_UNSET");
    QTest::newRow("expanded") << "%ICON_TEST_FOLDER%/pic.png" << 0 << true;
    QTest::newRow("plain path") << temp.filePath(QStringLiteral("resource/pic.png")) << 0 << true;
    // Index 1 asks for a second icon from a file that holds one picture.
    QTest::newRow("second icon of one") << "%ICON_TEST_FOLDER%/pic.png" << 1 << false;
    QTest::newRow("unset variable") << "%ICON_TEST_UNSET%/pic.png" << 0 << false;
    QTest::newRow("no such file") << "%ICON_TEST_FOLDER%/none.png" << 0 << false;
    // 250 leading slashes push the expanded path past the path buffer, so nothing is read.
    QTest::newRow("longer than a path buffer") << QString(250, QLatin1Char('/')) + QLatin1String("%ICON_TEST_FOLDER%/pic.png") << 0 << false;
}

void TestIconProvider::iconFromResource()
{
    QFETCH(QString, file);
    QFETCH(int, index);
    QFETCH(bool, found);
    // The picture is rewritten for every row, so each row finds it whatever an earlier row did.
    WritePicture(temp.filePath(QStringLiteral("resource/pic.png")), Qt::darkGreen);
    const QPixmap pixmap = GetIconFromWindowsResource(file, index);
    QCOMPARE(!pixmap.isNull(), found);
    if (found) {
        QCOMPARE(pixmap.size(), QSize(32, 32));   // the large icon
        QCOMPARE(pixmap.toImage().pixelColor(16, 16), QColor(Qt::darkGreen));
    }
}

void TestIconProvider::nullRecord()
{
    IconProvider provider;
    // A null record gives a null icon, an empty type name and the File kind, rather than failing.
    QVERIFY(provider.GetIcon(nullptr).isNull());
    QCOMPARE(provider.GetTypeString(nullptr), QString());
    QCOMPARE(provider.GetIconType(nullptr), QFileIconProvider::File);
    // Qt's own operations are those of QFileIconProvider.
    QFileIconProvider &base = provider;
    // The base class's own icon lookup is expected to give what a plain QFileIconProvider gives.
    QCOMPARE(ImageOf(base.icon(QFileIconProvider::Folder)), ImageOf(QFileIconProvider().icon(QFileIconProvider::Folder)));
}

void TestIconProvider::typeStringsOnOtherThreads()
{
    // Type names may be asked on other threads while the GUI thread takes icons.
    IconProvider provider;
    const QString folder = temp.filePath(QStringLiteral("threads"));
    WriteFile(folder + QLatin1String("/a.txt"), "x");
    WriteFile(folder + QLatin1String("/run"), "#!/bin/sh\n");
    std::vector<std::thread> threads;
    std::atomic<int> right{0};
    // Three workers, each running 50 rounds of three checks, so 450 right answers are expected.
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                right += provider.GetTypeString(Native(folder, QStringLiteral("a.txt"))) == Comment("text/plain");
                right += provider.GetTypeString(Native(folder, QStringLiteral("run"))) == Comment("application/x-shellscript");
                // A stub drive needs no file access, so only the two native records touch the
                // disk.
                right += provider.GetTypeString(Make(QStringLiteral("d"), ft_drive_fixed)) == QLatin1String("Fixed Disk Drive");
            }
        });
    }
    // The GUI thread meanwhile requests icons for names "x0.ext0" through "x49.ext4", which use
    // five distinct extensions.
    for (int i = 0; i < 50; ++i)
        provider.GetIcon(Make(QStringLiteral("x%1.ext%2").arg(i).arg(i % 5)));
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(right.load(), 3 * 50 * 3);
    // Five extensions with a small and a large key each give ten keys, however many names shared
    // them.
    QCOMPARE(provider.CachedKeys().size(), 10);
}

// Supplies main and the application object that the style icons in these tests need.
QTEST_MAIN(TestIconProvider)
#include "tst_iconprovider.moc"
