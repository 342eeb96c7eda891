#include "dir/native_dir.h"
#include "dir/nativename.h"
#include "dirinfo/dirfileinfo.h"
#include "support/usersandbox.h"

#include <QtTest>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VelmoraQT;

namespace {

static const UserSandbox sandbox;

QByteArray Local(const QString &text)
{
    QByteArray bytes;
    return NativeName::Encode(text, bytes) ? bytes : QByteArray();
}

// Removes a tree whatever bytes its names hold (QDir would decode and miss them).
void RemoveTree(const QByteArray &path)
{
    nftw(path.constData(), [](const char *at, const struct stat *, int, struct FTW *) { return ::remove(at); }, 16,
         FTW_DEPTH | FTW_PHYS);
}

std::shared_ptr<i_dir::iterator> Lookup(const QString &folder, const QString &name)
{
    return native_dir::Open(folder)->GetIterator(name);
}

} // namespace

class TestNativeDir : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void codecRoundTrips_data();
    void codecRoundTrips();
    void everyNameListedLosslessly_data();
    void everyNameListedLosslessly();
    void nameIsOneComponent_data();
    void nameIsOneComponent();
    void lookupsHoldNoDescriptor();
    void computerRootListsFoldersOnly();

private:
    QByteArray base;   // a fresh folder per test, as bytes
    QString folder;    // the same, decoded
};

void TestNativeDir::init()
{
    char pattern[] = "/tmp/tst_nativedir-XXXXXX";
    QVERIFY(mkdtemp(pattern));
    base = pattern;
    folder = NativeName::Decode(base);
}

void TestNativeDir::cleanup()
{
    RemoveTree(base);
}

void TestNativeDir::codecRoundTrips_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");   // whether it is UTF-8 as it stands
    QTest::newRow("ASCII") << QByteArray("plain name.txt") << true;
    QTest::newRow("accents, CJK, Cyrillic") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e \xe4\xb8\xad\xe6\x96\x87 \xd0\x96") << true;
    QTest::newRow("outside the BMP") << QByteArray("\xf0\x9f\x98\x80 smile") << true;
    QTest::newRow("leading byte order mark") << QByteArray("\xef\xbb\xbf" "bom") << true;
    QTest::newRow("stray bytes") << QByteArray("bad\xff\xfe") << false;
    QTest::newRow("lone continuation") << QByteArray("\x80x") << false;
    QTest::newRow("overlong slash") << QByteArray("over\xc0\xaflong") << false;
    QTest::newRow("overlong three bytes") << QByteArray("\xe0\x80\xaf") << false;
    QTest::newRow("encoded surrogate") << QByteArray("sur\xed\xa0\x80") << false;
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
    QTest::newRow("truncated at the end") << QByteArray("cut\xe2\x82") << false;
    QTest::newRow("good, bad, good") << QByteArray("\xc3\xa9\xff\xc3\xa9") << false;
    QTest::newRow("bad lead before a good sequence") << QByteArray("\xe2\xc3\xa9") << false;
    QTest::newRow("escapes that look like a sequence") << QByteArray("\xed\xb2\x80") << false;
}

void TestNativeDir::codecRoundTrips()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    const QString name = NativeName::Decode(bytes);
    QByteArray back;
    QVERIFY(NativeName::Encode(name, back));
    QCOMPARE(back, bytes);
    QCOMPARE(NativeName::HasEscapes(name), !valid);
    if (valid)
        QCOMPARE(name.toUtf8(), bytes);   // (fromUtf8 would drop a leading byte order mark)
    // Shown with the replacement mark where a byte could not be decoded, and only there.
    const QString shown = NativeName::Display(name);
    QCOMPARE(shown.contains(QChar(QChar::ReplacementCharacter)), !valid);
    QCOMPARE(NativeName::HasEscapes(shown), false);
}

void TestNativeDir::everyNameListedLosslessly_data()
{
    codecRoundTrips_data();
}

// List, take the record's path, stat it, list the parent again and find the same record.
void TestNativeDir::everyNameListedLosslessly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    const QByteArray sub = base + "/in \xff folder";   // the folder's own path is not UTF-8 either
    QVERIFY(::mkdir(sub.constData(), 0755) == 0);
    QVERIFY(::close(::open(QByteArray(sub + '/' + bytes).constData(), O_CREAT | O_WRONLY, 0644)) == 0);
    QVERIFY(::close(::open(QByteArray(sub + "/neighbour").constData(), O_CREAT | O_WRONLY, 0644)) == 0);

    auto dir = native_dir::Open(NativeName::Decode(sub));
    QVERIFY(dir->GetError().IsNull());
    QString listed;
    int count = 0;
    auto it = dir->Enumerate();
    for (; it->IsValid(); it->Next()) {
        ++count;
        if (it->GetEntryNameText() != QLatin1String("neighbour"))
            listed = it->GetEntryNameText();
    }
    QVERIFY(it->GetError().IsNull());
    QCOMPARE(count, 2);
    QCOMPARE(Local(listed), bytes);

    const auto record = std::make_shared<DirFileInfo>(dir->GetIterator(listed), dir, dir->GetPath());
    QCOMPARE(record->GetFileName(), listed);
    QCOMPARE(record->GetDisplayName().contains(QChar(QChar::ReplacementCharacter)), !valid);
    struct stat st;
    QCOMPARE(::lstat(Local(record->GetFullPath()).constData(), &st), 0);
    QVERIFY(S_ISREG(st.st_mode));

    const native_dir::NameList names = native_dir::Open(record->GetPath())->EnumerateNames();
    QStringList again;
    for (std::size_t i = 0; i < names.Size(); ++i)
        again << names.Name(i);
    QVERIFY(again.contains(record->GetFileName()));
}

void TestNativeDir::nameIsOneComponent_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("dot-dot") << QStringLiteral("..");
    QTest::newRow("a way up") << QStringLiteral("../../secret");
    QTest::newRow("a path down") << QStringLiteral("inner/file");
    QTest::newRow("an absolute path") << QStringLiteral("/etc/passwd");
    QTest::newRow("cut at NUL") << QStringLiteral("file") + QChar(0) + QStringLiteral("tail");
    QTest::newRow("a lone high surrogate") << QStringLiteral("x") + QChar(0xD800);
    // Two escaped bytes that spell "é": they would write the name of another text.
    QTest::newRow("escapes spelling valid UTF-8") << QString(QChar(0xDCC3)) + QChar(0xDCA9);
}

void TestNativeDir::nameIsOneComponent()
{
    QFETCH(QString, name);
    // x/y holds "file" and "inner/file"; "secret" lies two levels up: every one of them
    // exists, and none may be reached through a name.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/x/y/inner")));
    for (const char *path : {"/secret", "/x/y/file", "/x/y/inner/file", "/x/y/\xc3\xa9"})
        QVERIFY(::close(::open(QByteArray(base + path).constData(), O_CREAT | O_WRONLY, 0644)) == 0);

    const auto it = Lookup(folder + QStringLiteral("/x/y"), name);
    QVERIFY(!it->IsValid());
    QVERIFY(!it->GetEntryName());
    QVERIFY(it->GetError().IsFailure());
    QCOMPARE(it->GetError().Number(), quint16(3));   // an invalid entry name
    QVERIFY(!QString::fromStdU16String(it->GetError().Message()).isEmpty());
    QVERIFY(Lookup(folder + QStringLiteral("/x/y"), QStringLiteral("file"))->IsValid());
}

// Records keep their directory for as long as they live; the directory holds no
// descriptor between lookups, and a hold shares one among many.
void TestNativeDir::lookupsHoldNoDescriptor()
{
    auto openDescriptors = [] {
        int count = 0;
        if (DIR *fds = opendir("/proc/self/fd")) {
            while (const dirent *e = readdir(fds))
                count += e->d_name[0] != '.';
            closedir(fds);
        }
        return count;
    };
    QVERIFY(::close(::open(QByteArray(base + "/a").constData(), O_CREAT | O_WRONLY, 0644)) == 0);
    const int before = openDescriptors();
    std::vector<std::shared_ptr<DirFileInfo>> records;
    for (int i = 0; i < 50; ++i) {
        auto dir = native_dir::Open(folder);
        records.push_back(std::make_shared<DirFileInfo>(dir->GetIterator(u"a"), dir, dir->GetPath()));
    }
    QCOMPARE(openDescriptors(), before);

    auto dir = native_dir::Open(folder);
    {
        const native_dir::Hold hold = dir->KeepOpen();
        const native_dir::Hold second = dir->KeepOpen();
        QCOMPARE(openDescriptors(), before + 1);
        QVERIFY(dir->GetIterator(u"a")->IsValid());
        QCOMPARE(openDescriptors(), before + 1);
    }
    QCOMPARE(openDescriptors(), before);
    // A record that outlived every descriptor still answers, and reaches its directory.
    QCOMPARE(records.front()->GetFileName(), QStringLiteral("a"));
    QVERIFY(records.front()->GetParentDir()->GetIterator(u"a")->IsValid());
}

void TestNativeDir::computerRootListsFoldersOnly()
{
    // A file bind-mounted over a file, where this process may mount (as a container's
    // /etc/hosts is): a mount, but no drive.
    const QByteArray fileMount = base + "/mounted-file";
    QVERIFY(::close(::open(fileMount.constData(), O_CREAT | O_WRONLY, 0644)) == 0);
    const bool mounted = ::mount("/proc/self/exe", fileMount.constData(), nullptr, MS_BIND, nullptr) == 0;
    auto unmount = qScopeGuard([&] {
        if (mounted)
            ::umount2(fileMount.constData(), MNT_DETACH);
    });

    auto root = native_dir::Open(QString());
    QStringList drives;
    auto it = root->Enumerate();
    for (; it->IsValid(); it->Next()) {
        drives << it->GetEntryNameText();
        QVERIFY2(IsDriveType(it->GetEntryType()), qPrintable(drives.last()));
    }
    QVERIFY(drives.contains(QStringLiteral("/")));
    // A file mounted over a file (a container's /etc/hosts, say) is no drive.
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    QVERIFY(mounts.open(QIODevice::ReadOnly));
    for (const QByteArray &line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        struct stat st;
        if (fields.size() > 2 && ::stat(fields[1].constData(), &st) == 0 && !S_ISDIR(st.st_mode))
            QVERIFY2(!drives.contains(QString::fromUtf8(fields[1])), fields[1].constData());
    }
    if (mounted) {
        QVERIFY(!drives.contains(NativeName::Decode(fileMount)));
        QVERIFY(!root->GetIterator(NativeName::Decode(fileMount))->IsValid());
    }
    for (const QString &drive : drives) {
        struct stat st;
        QVERIFY2(::stat(Local(drive).constData(), &st) == 0 && S_ISDIR(st.st_mode), qPrintable(drive));
    }
    // A lookup answers from the table the listing read: the one drive asked for.
    const auto slash = root->GetIterator(u"/");
    QVERIFY(slash->IsValid());
    QCOMPARE(slash->GetEntryType(), ft_drive_fixed);
    QVERIFY(slash->GetEntrySize() > 0);
    QVERIFY(!root->GetIterator(u"/no/such/mount")->IsValid());
    QVERIFY(root->GetIterator(u"/no/such/mount")->GetError().IsFailure());
}

QTEST_GUILESS_MAIN(TestNativeDir)
#include "tst_nativedir.moc"
