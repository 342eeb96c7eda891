/*
 * Checks DirFileInfo, the record built from an i_dir iterator's current entry, and the native_dir
 * directory behind it. A one-entry fake iterator shows how the type, attributes and children hint
 * become record flags. It also shows the defaults for a null iterator or name, the time
 * conversion, equality by model index, and what assignment from another record keeps.
 * initTestCase() builds a real tree once in a temporary folder. The native tests then list it and
 * check entry types, error codes, item identifier lists, parent opening and the computer root,
 * which lists drives.
 */
#include "dir/native_dir.h"
#include "dirinfo/dirfileinfo.h"
#include "shell/itemidlist.h"
#include "support/testrecord.h"
#include "support/usersandbox.h"

#include <QStandardItemModel>
#include <QtTest>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VelmoraQT;

namespace {

// An iterator whose one entry the test writes; counts how often the hint is asked.
class FakeIterator : public i_dir::iterator
{
public:
    // Public fields that each test sets before building a record. The overrides below simply
    // return them.
    std::u16string name = u"entry.txt";
    bool nullName = false;
    std::int64_t size = 0, modified = 0;
    std::uint32_t attributes = 0;
    file_type type = ft_file;
    int hint = 0;
    // Mutable because GetChildrenHint() is const. It lets the tests see whether a record asked for
    // the hint at all.
    mutable int hintAsked = 0;

    bool IsValid() const override { return true; }
    // Offers just the one entry, so loops over it stop after the first.
    bool Next() override { return false; }
    // nullName lets a test hand the record a null name pointer instead of a string.
    const char16_t *GetEntryName() const override { return nullName ? nullptr : name.c_str(); }
    std::int64_t GetEntrySize() const override { return size; }
    std::int64_t GetEntryModificationTime() const override { return modified; }
    std::uint32_t GetEntryAttributes() const override { return attributes; }
    file_type GetEntryType() const override { return type; }
    int GetChildrenHint() const override { ++hintAsked; return hint; }
};

// Fills in only the fields that the table-driven test varies. Name, size and time keep their
// defaults.
std::shared_ptr<FakeIterator> Entry(file_type type, std::uint32_t attributes = 0, int hint = 0)
{
    auto it = std::make_shared<FakeIterator>();
    it->type = type;
    it->attributes = attributes;
    it->hint = hint;
    return it;
}

struct Listed
{
    file_type type;
    std::uint32_t attributes;
    std::int64_t size;
    int hint;
};

// Keyed by entry name, so the returned map is sorted by QString order, and entries with the same
// name would collapse into one.
QMap<QString, Listed> List(const std::shared_ptr<i_dir> &dir, Common::Error *error = nullptr)
{
    QMap<QString, Listed> entries;
    auto it = dir->Enumerate();
    for (; it->IsValid(); it->Next()) {
        entries.insert(QString::fromUtf16(it->GetEntryName()),
                       {it->GetEntryType(), it->GetEntryAttributes(), it->GetEntrySize(), it->GetChildrenHint()});
    }
    // The iterator's error is read only after the loop has ended, so it reports how enumeration
    // finished.
    if (error)
        *error = it->GetError();
    return entries;
}

// Runs `body` as a user who cannot read `folder`: as root, with the effective user
// switched to nobody (root reads everything); otherwise with the folder's mode cleared.
template <typename Body>
void AsUserWhoCannotRead(const QString &folder, Body body)
{
    const QByteArray path = QFile::encodeName(folder);
    if (geteuid() == 0) {
        // Only the effective user changes, so seteuid(0) can switch back. A failed QVERIFY inside
        // body returns from the lambda only, so the restore below still runs.
        QVERIFY(seteuid(65534) == 0);
        body();
        QVERIFY(seteuid(0) == 0);
    } else {
        // 0700 restores exactly the mode initTestCase() gave the folder, which other tests rely
        // on.
        QVERIFY(chmod(path.constData(), 0) == 0);
        body();
        QVERIFY(chmod(path.constData(), 0700) == 0);
    }
}

} // namespace

static const UserSandbox sandbox;

class TestDirInfo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void recordFromIterator_data();
    void recordFromIterator();
    void emptyNameAndPath();
    void noIterator();
    void modificationTime();
    void equalityByModelIndex();
    void moveAssignment();
    void coreOfAnotherKind();

    void nativeListing();
    void specialFilesMarked_data();
    void specialFilesMarked();
    void nativeRecordsReachTheirDirectory();
    void unreadableFolder();
    void vanishedFolder();
    void openParentDirAndSelf();
    void computerRootListsDrives();

private:
    // Created once for the whole test class. Every test shares the tree built in it.
    QTemporaryDir temp;
    QString tree;
};

void TestDirInfo::initTestCase()
{
    QVERIFY(temp.isValid());
    // The tree must be reachable by the unprivileged user of unreadableFolder.
    QVERIFY(chmod(QFile::encodeName(temp.path()).constData(), 0755) == 0);
    tree = temp.path() + QStringLiteral("/tree");
    QDir d;
    QVERIFY(d.mkpath(tree + QStringLiteral("/folder/sub")));
    QVERIFY(d.mkpath(tree + QStringLiteral("/empty")));
    QVERIFY(d.mkpath(tree + QStringLiteral("/.hiddendir")));
    QVERIFY(d.mkpath(tree + QStringLiteral("/locked")));
    auto write = [&](const QString &name, const QByteArray &content) {
        QFile f(tree + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    write(QStringLiteral("a.txt"), "hello");
    write(QStringLiteral(".dotfile"), "x");
    write(QStringLiteral("Grüße.txt"), "123");
    write(QStringLiteral("locked/inside"), "");
    // Three links: one to a file, one to a folder, and one whose target never exists.
    QVERIFY(QFile::link(tree + QStringLiteral("/a.txt"), tree + QStringLiteral("/link-to-file")));
    QVERIFY(QFile::link(tree + QStringLiteral("/folder"), tree + QStringLiteral("/link-to-folder")));
    QVERIFY(QFile::link(tree + QStringLiteral("/nowhere"), tree + QStringLiteral("/dangling")));
    // Owner-only access, so the user switched to by AsUserWhoCannotRead cannot read the folder.
    QVERIFY(chmod(QFile::encodeName(tree + QStringLiteral("/locked")).constData(), 0700) == 0);
}

void TestDirInfo::recordFromIterator_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<uint>("attributes");
    QTest::addColumn<int>("hint");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("system");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<bool>("symlink");
    QTest::addColumn<bool>("children");
    QTest::addColumn<bool>("hintAsked");

    // Columns after the inputs are the expected record flags. In the table, only hints 1 and 2
    // give children, and the hint is not requested for encrypted files, links or mount points.
    QTest::newRow("fixed drive is never hidden or system") << 131 << 0x6u << 2 << false << false << false << false << true << true;
    QTest::newRow("removable drive can be") << 130 << 0x6u << 2 << true << true << false << false << true << true;
    QTest::newRow("encrypted file") << 0 << 0x4000u << 2 << false << false << true << false << false << false;
    QTest::newRow("directory, hint 0") << 128 << 0u << 0 << false << false << false << false << false << true;
    QTest::newRow("directory, hint 1") << 128 << 0u << 1 << false << false << false << false << true << true;
    QTest::newRow("directory, hint 2") << 128 << 0u << 2 << false << false << false << false << true << true;
    QTest::newRow("directory, hint 3") << 128 << 0u << 3 << false << false << false << false << false << true;
    QTest::newRow("link to a directory: no children, hint not asked") << 151 << 0u << 2 << false << false << false << false << false << false;
    QTest::newRow("link to a file") << 5 << 0u << 2 << false << false << false << true << false << false;
    QTest::newRow("mount point") << 150 << 0u << 2 << false << false << false << false << false << false;
}

void TestDirInfo::recordFromIterator()
{
    QFETCH(int, type);
    QFETCH(uint, attributes);
    QFETCH(int, hint);
    auto it = Entry(static_cast<file_type>(type), attributes, hint);
    // A non-zero size checks that the entry's size passes into the record unchanged.
    it->size = 77;
    DirFileInfo record(it);
    QTEST(record.IsHidden(), "hidden");
    QTEST(record.IsSystem(), "system");
    QTEST(record.IsEncrypted(), "encrypted");
    QTEST(record.IsSymlink(), "symlink");
    QTEST(record.HasChildren(), "children");
    QTEST(it->hintAsked > 0, "hintAsked");
    QCOMPARE(record.GetAttributes(), attributes);
    QCOMPARE(int(record.GetFileType()), type);
    QCOMPARE(record.GetSize(), qint64(77));
    QCOMPARE(record.GetFileName(), QStringLiteral("entry.txt"));
    QCOMPARE(record.GetDisplayName(), QStringLiteral("entry.txt"));
    QVERIFY(record.GetDisplayType().isEmpty());
    QVERIFY(record.GetIcon().isNull());
    QVERIFY(record.GetCore());
    // A record built from an iterator alone has no directory. So it also has no identifier, is not
    // native and has no PIDL.
    QVERIFY(!record.GetParentDir());
    QVERIFY(!record.GetFileIdent());
    QVERIFY(!record.GetDirIdent().first && !record.GetDirIdent().second);
    QVERIFY(!record.IsNative());
    QVERIFY(!record.GetPIDL());
}

void TestDirInfo::emptyNameAndPath()
{
    auto it = Entry(ft_file);
    it->nullName = true;
    DirFileInfo nameless(it);
    QVERIFY(nameless.GetFileName().isEmpty());
    DirFileInfo named(Entry(ft_file));
    QVERIFY(named.GetPath().isEmpty());
    // With no path known, the full path is just the entry name.
    QCOMPARE(named.GetFullPath(), QStringLiteral("entry.txt"));
}

void TestDirInfo::noIterator()
{
    // A null iterator must still give a usable record with empty values, and its core is still a
    // DirCore.
    DirFileInfo record(nullptr);
    QVERIFY(record.GetFileName().isEmpty());
    QVERIFY(record.GetDisplayName().isEmpty());
    QVERIFY(record.GetFullPath().isEmpty());
    QCOMPARE(record.GetSize(), qint64(0));
    QCOMPARE(record.GetFileType(), ft_file);
    QCOMPARE(record.GetAttributes(), 0u);
    QVERIFY(!record.HasChildren());
    QVERIFY(!record.IsHidden() && !record.IsSystem() && !record.IsSymlink() && !record.IsEncrypted());
    QVERIFY(dynamic_cast<const DirCore *>(record.GetCore().get()));
    QVERIFY(!record.GetParentDir());
    QVERIFY(!record.GetFileIdent());

    // The same from the constructor that knows the directory: the path and the directory
    // are kept, there is no identifier.
    auto dir = native_dir::Open(tree);
    // Given a directory and its path but no entry, the record carries that path as its full path.
    DirFileInfo placed(nullptr, dir, dir->GetPath());
    QVERIFY(placed.GetFileName().isEmpty());
    QCOMPARE(placed.GetFullPath(), dir->GetPath());
    QCOMPARE(placed.GetParentDir(), std::shared_ptr<i_dir>(dir));
    QVERIFY(!placed.GetFileIdent());
}

void TestDirInfo::modificationTime()
{
    auto it = Entry(ft_file);
    it->modified = 1999;
    // 1999 must become exactly 00:00:01 UTC, with no milliseconds left, since QDateTime equality
    // compares them too.
    QCOMPARE(DirFileInfo(it).GetLastModified().toUTC(), QDateTime(QDate(1970, 1, 1), QTime(0, 0, 1), Qt::UTC));
    QCOMPARE(DirFileInfo(it).GetLastModified().timeSpec(), Qt::LocalTime);
    it->modified = 0;
    // Zero gives a valid epoch time, not an invalid QDateTime.
    const QDateTime epoch = DirFileInfo(it).GetLastModified();
    QVERIFY(epoch.isValid());
    QCOMPARE(epoch.toMSecsSinceEpoch(), qint64(0));
}

void TestDirInfo::equalityByModelIndex()
{
    // Rows 1 and 2 exist in a 4 by 2 model, so the indexes handed to SetIndex are valid.
    QStandardItemModel model(4, 2);
    auto a = Entry(ft_file);
    auto b = Entry(ft_file);
    b->name = u"other";
    DirFileInfo x(a), y(b), z(a);
    x.SetIndex(model.index(1, 0));
    y.SetIndex(model.index(1, 0));
    z.SetIndex(model.index(2, 0));
    QVERIFY(x == y);    // different names, same index
    QVERIFY(!(x == z)); // same data, different index
    DirFileInfo unshown1(a), unshown2(b);
    QVERIFY(unshown1 == unshown2);   // both invalid indexes
}

void TestDirInfo::moveAssignment()
{
    // A directory with hint 2, so the target has children. The later checks show that flag
    // survives the assignment.
    auto it = Entry(ft_directory, 0x2, 2);
    DirFileInfo target(it);
    target = DirFileInfo(it, nullptr, QStringLiteral("/old/"));   // copy: path taken
    QCOMPARE(target.GetFullPath(), QStringLiteral("/old/entry.txt"));

    auto source = std::make_shared<TestRecord>(QStringLiteral("/new/place/renamed.doc"), ft_file, 42);
    source->symlink = true;
    const auto sourceCore = source->GetCore();
    const quint32 attributesBefore = target.GetAttributes();
    // Assigns, through the FileInfo base, from a record of another class. The checks that follow
    // show which values the target takes and which it keeps.
    target = std::move(static_cast<const FileInfo &>(*source));
    QCOMPARE(target.GetFileName(), QStringLiteral("renamed.doc"));
    QCOMPARE(target.GetSize(), qint64(42));
    QCOMPARE(target.GetFileType(), ft_file);
    QVERIFY(target.IsSymlink());
    QVERIFY(!target.IsHidden());
    QCOMPARE(target.GetCore(), sourceCore);
    // Kept: path, display name, attributes, children flag.
    QCOMPARE(target.GetPath(), QStringLiteral("/old/"));
    QCOMPARE(target.GetDisplayName(), QStringLiteral("entry.txt"));
    QCOMPARE(target.GetAttributes(), attributesBefore);
    QVERIFY(target.HasChildren());

    DirFileInfo before = target;
    // Self-assignment must leave both the name and the core unchanged.
    target = std::move(static_cast<const FileInfo &>(target));   // onto itself: nothing changes
    QCOMPARE(target.GetFileName(), before.GetFileName());
    QCOMPARE(target.GetCore(), before.GetCore());
}

void TestDirInfo::coreOfAnotherKind()
{
    // The core taken over is a plain FileInfoCore: answered as a record without directory.
    DirFileInfo record(Entry(ft_file));
    TestRecord other(QStringLiteral("/x/y"), ft_file);
    record = std::move(static_cast<const FileInfo &>(other));
    QVERIFY(record.GetCore());
    QVERIFY(!record.GetParentDir());
    QVERIFY(!record.GetFileIdent());
    QVERIFY(!record.IsNative());
    QVERIFY(!record.GetPIDL());
}

void TestDirInfo::nativeListing()
{
    auto dir = native_dir::Open(tree);
    QVERIFY(dir->GetError().IsNull());
    QVERIFY(dir->IsNativeDir());
    Common::Error error;
    const auto entries = List(dir, &error);
    QVERIFY(error.IsNull());
    // QMap sorts by QString comparison, so ".dotfile" comes first and "Grüße.txt" sorts before
    // "a.txt". "." and ".." must not appear, and "locked" is listed even though it cannot be read.
    QCOMPARE(entries.keys(), (QStringList{QStringLiteral(".dotfile"), QStringLiteral(".hiddendir"),
                                          QStringLiteral("Grüße.txt"), QStringLiteral("a.txt"),
                                          QStringLiteral("dangling"), QStringLiteral("empty"),
                                          QStringLiteral("folder"), QStringLiteral("link-to-file"),
                                          QStringLiteral("link-to-folder"), QStringLiteral("locked")}));
    QCOMPARE(entries[QStringLiteral("a.txt")].type, ft_file);
    QCOMPARE(entries[QStringLiteral("a.txt")].size, 5);
    QCOMPARE(entries[QStringLiteral("a.txt")].attributes, FileAttribute::Normal);
    QCOMPARE(entries[QStringLiteral("Grüße.txt")].size, 3);
    QVERIFY(entries[QStringLiteral(".dotfile")].attributes & FileAttribute::Hidden);
    QCOMPARE(entries[QStringLiteral(".hiddendir")].type, ft_directory);
    QVERIFY(entries[QStringLiteral(".hiddendir")].attributes & FileAttribute::Hidden);
    QCOMPARE(entries[QStringLiteral("folder")].type, ft_directory);
    QVERIFY(entries[QStringLiteral("folder")].attributes & FileAttribute::Directory);
    // folder holds one subfolder, and either hint value is accepted for it.
    QVERIFY(entries[QStringLiteral("folder")].hint == 1 || entries[QStringLiteral("folder")].hint == 2);
    QCOMPARE(entries[QStringLiteral("link-to-file")].type, ft_symlink_file);
    QCOMPARE(entries[QStringLiteral("link-to-folder")].type, ft_symlink_directory);
    // A dangling link's target type is unknown, so the listing reports it like a link to a file.
    QCOMPARE(entries[QStringLiteral("dangling")].type, ft_symlink_file);
    QVERIFY(entries[QStringLiteral("link-to-folder")].attributes & FileAttribute::ReparsePoint);

    // A record built from the native entry.
    auto it = dir->GetIterator(u"a.txt");
    QVERIFY(it->IsValid());
    DirFileInfo record(it);
    QCOMPARE(record.GetLastModified(), QFileInfo(tree + QStringLiteral("/a.txt")).lastModified().addMSecs(
                                           -QFileInfo(tree + QStringLiteral("/a.txt")).lastModified().time().msec()));
}

void TestDirInfo::specialFilesMarked_data()
{
    QTest::addColumn<QString>("kind");     // of the entry "x" made in a folder of its own
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("device");
    QTest::newRow("regular file") << "file" << int(ft_file) << false;
    QTest::newRow("FIFO") << "fifo" << int(ft_file) << true;
    QTest::newRow("link to a regular file") << "link to file" << int(ft_symlink_file) << false;
    QTest::newRow("link to a FIFO") << "link to fifo" << int(ft_symlink_file) << true;
    QTest::newRow("link to a device") << "link to /dev/null" << int(ft_symlink_file) << true;
    QTest::newRow("dangling link: not known") << "dangling" << int(ft_symlink_file) << false;
}

void TestDirInfo::specialFilesMarked()
{
    // A listing tells a regular file from a FIFO, socket or device (FileAttribute::Device),
    // so that nothing taken from a regular file's type is given to them.
    QFETCH(QString, kind);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Every row creates its entry "x", and when needed a "target", in a fresh folder, so the rows
    // never see each other's files.
    const QByteArray x = QFile::encodeName(folder.filePath(QStringLiteral("x")));
    const QByteArray target = QFile::encodeName(folder.filePath(QStringLiteral("target")));
    if (kind == QLatin1String("file") || kind == QLatin1String("link to file"))
        QVERIFY(QFile(QString::fromLocal8Bit(kind == QLatin1String("file") ? x : target)).open(QIODevice::WriteOnly));
    if (kind == QLatin1String("fifo"))
        QVERIFY(mkfifo(x.constData(), 0600) == 0);
    if (kind == QLatin1String("link to fifo"))
        QVERIFY(mkfifo(target.constData(), 0600) == 0);
    if (kind.startsWith(QLatin1String("link to")) || kind == QLatin1String("dangling"))
        QVERIFY(symlink(kind == QLatin1String("link to /dev/null") ? "/dev/null" : target.constData(), x.constData()) == 0);
    auto dir = native_dir::Open(folder.path());
    auto it = dir->GetIterator(u"x");
    QVERIFY(it->IsValid());
    QTEST(int(it->GetEntryType()), "type");
    QTEST(bool(it->GetEntryAttributes() & FileAttribute::Device), "device");
}

void TestDirInfo::nativeRecordsReachTheirDirectory()
{
    auto dir = native_dir::Open(tree);
    // Built with its directory and path, so the record is native and can reach the directory's
    // identifiers.
    auto record = std::make_shared<DirFileInfo>(dir->GetIterator(u"folder"), dir, dir->GetPath());
    QCOMPARE(record->GetFullPath(), tree + QStringLiteral("/folder"));
    QVERIFY(record->IsNative());
    QCOMPARE(record->GetDirIdent().first, static_cast<i_dir *>(dir.get()));
    QVERIFY(record->GetDirIdent().second);
    const void *pidl = record->GetPIDL();
    QCOMPARE(Shell::PathFromItemIdList(pidl), tree + QStringLiteral("/folder"));
    QCOMPARE(record->GetPIDL(), pidl);   // owned by the directory, handed out again
    // With no entry, the directory's own list resolves to its path with a trailing slash.
    QCOMPARE(Shell::PathFromItemIdList(dir->GetItemIdList(nullptr, false)), tree + QLatin1Char('/'));
    QCOMPARE(Shell::PathFromItemIdList(dir->GetItemIdList(record->GetFileIdent().get(), true)), QStringLiteral("folder"));
    // Asking for a relative list with no entry gives null.
    QVERIFY(!dir->GetItemIdList(nullptr, true));
}

void TestDirInfo::unreadableFolder()
{
    const QString locked = tree + QStringLiteral("/locked");
    AsUserWhoCannotRead(locked, [&] {
        // Seen from its parent, the unreadable folder gets hint 0.
        QCOMPARE(List(native_dir::Open(tree))[QStringLiteral("locked")].hint, 0);
        Common::Error error;
        const auto entries = List(native_dir::Open(locked), &error);
        QVERIFY(entries.isEmpty());
        QVERIFY(error.IsFailure());
        QCOMPARE(error.Cause().Number(), quint16(EACCES));
        // The error message names the folder that failed.
        QVERIFY(QString::fromStdU16String(error.Message()).contains(locked));
    });
}

void TestDirInfo::vanishedFolder()
{
    const QString folder = temp.path() + QStringLiteral("/vanishing");
    QVERIFY(QDir().mkpath(folder));
    auto dir = native_dir::Open(folder);
    QVERIFY(dir->GetError().IsNull());
    // Removed after a successful Open(), so the failure first shows up in Enumerate().
    QVERIFY(QDir(folder).removeRecursively());
    auto it = dir->Enumerate();
    QVERIFY(!it->IsValid());
    QCOMPARE(it->GetError().Cause().Number(), quint16(ENOENT));
    QVERIFY(native_dir::Open(folder)->GetError().IsFailure());
    // Open() fails for a regular file and for a relative path, as it does for a missing folder.
    QVERIFY(native_dir::Open(tree + QStringLiteral("/a.txt"))->GetError().IsFailure());   // not a folder
    QVERIFY(native_dir::Open(QStringLiteral("relative/path"))->GetError().IsFailure());
    auto missing = native_dir::Open(tree)->GetIterator(u"no-such-entry");
    QVERIFY(!missing->IsValid());
    QVERIFY(missing->GetError().IsFailure());
}

void TestDirInfo::openParentDirAndSelf()
{
    // An empty path opens the computer root, whose self entry has type ft_computer.
    auto root = native_dir::Open(QString());
    const std::u16string mask = QString(tree + QStringLiteral("/folder/sub")).toStdU16String();
    const char16_t *cursor = mask.c_str();
    // OpenParentDir() moves cursor past the parent part. cursor points into mask, so mask must
    // outlive every use of it.
    auto parent = root->OpenParentDir(cursor);
    QVERIFY(parent && parent->GetError().IsNull());
    QCOMPARE(QString::fromUtf16(cursor), QStringLiteral("sub"));
    auto it = parent->GetIterator(cursor);
    QVERIFY(it->IsValid());
    QCOMPARE(it->GetEntryType(), ft_directory);

    const std::u16string trailing = QString(tree + QStringLiteral("/folder/")).toStdU16String();
    cursor = trailing.c_str();
    parent = root->OpenParentDir(cursor);
    // With a trailing slash nothing is left, and the directory opened is the folder itself.
    QVERIFY(QString::fromUtf16(cursor).isEmpty());
    auto self = parent->GetSelfIterator();
    QVERIFY(self->IsValid());
    QCOMPARE(QString::fromUtf16(self->GetEntryName()), QStringLiteral("folder"));
    QCOMPARE(self->GetEntryType(), ft_directory);

    QCOMPARE(root->GetSelfIterator()->GetEntryType(), ft_computer);
}

void TestDirInfo::computerRootListsDrives()
{
    const auto drives = List(native_dir::Open(QString()));
    QVERIFY(drives.contains(QStringLiteral("/")));
    for (auto it = drives.begin(); it != drives.end(); ++it) {
        QVERIFY2(it.value().type >= 129 && it.value().type <= 137, qPrintable(it.key()));
        // Pseudo-filesystems under /proc and /sys must not be listed as drives.
        QVERIFY(!it.key().startsWith(QLatin1String("/proc")));
        QVERIFY(!it.key().startsWith(QLatin1String("/sys")));
    }
    QCOMPARE(drives[QStringLiteral("/")].type, ft_drive_fixed);
    QVERIFY(drives[QStringLiteral("/")].size > 0);
    // In the computer root, the root drive's entry name is "/".
    DirFileInfo rootDrive(native_dir::Open(QString())->GetIterator(u"/"));
    QVERIFY(rootDrive.IsDrive());
    QVERIFY(rootDrive.HasChildren());
}

QTEST_GUILESS_MAIN(TestDirInfo)
#include "tst_dirinfo.moc"
