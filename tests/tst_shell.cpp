/*
 * Tests the shell calls (SHGetFileInfoW, ExtractIconExW, environment expansion, icon-location
 * parsing, item ID lists, image lists and icon handles) working on Unix paths. Type names are
 * checked against QMimeDatabase, content sniffing against regular files, links, FIFOs and sockets,
 * and icons against themes, plain pictures and icon files built here. Ask and AskList wrap
 * SHGetFileInfoW into an Answer, and Picture draws a handle back into a QImage so its size and
 * pixels can be checked. initTestCase records LiveIconCount and cleanup compares it after each
 * test, so every test must destroy each handle it gets. CallCount snapshots taken before a call
 * check how many calls were counted.
 */
#include "support/fifoguard.h"
#include "support/usersandbox.h"

#include "common/utf16text.h"
#include "dir/native_dir.h"
#include "shell/itemidlist.h"
#include "shell/shellcalls.h"
#include "shell/shellfileinfo.h"
#include "shell/shellfileinfo_p.h"
#include "shell/shellicons.h"
#include "shell/shellpath.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QPainter>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Shell;

static const UserSandbox sandbox;

namespace {

// Points into the QString's own buffer, so it is valid only while that QString lives unchanged. A
// temporary argument lasts to the end of the full expression, which covers the shell call made in
// it.
const char16_t *Utf16(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

QString Comment(const char *mimeType)
{
    // The type's comment is the text that SHGetFileInfoW is expected to return as szTypeName.
    return QMimeDatabase().mimeTypeForName(QLatin1String(mimeType)).comment();
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    // A failing check returns from this helper only: the test is marked failed and its caller
    // continues.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// A PNG of one colour, `width` x `height`, at `path`.
void WritePicture(const QString &path, QSize size, QColor colour, const char *format = "PNG")
{
    // ARGB32 keeps the colour's alpha. The format name picks the encoder, PNG unless another is
    // given.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QVERIFY(image.save(path, format));
}

// The picture behind a handle, drawn at its own size.
QImage Picture(HICON icon)
{
    // The hotspot is taken as the picture's centre, so twice its value gives the size. A small
    // icon's hotspot of 8 yields a 16 by 16 image, as handles() checks.
    ICONINFO info;
    if (!GetIconInfo(icon, &info))
        return QImage();
    QImage image(int(2 * info.xHotspot), int(2 * info.yHotspot), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The target wraps the image's own pixel memory, so drawing writes straight into the QImage.
    const DibSection target{reinterpret_cast<std::uint32_t *>(image.bits()), image.width(), image.height()};
    // A failed GetIconInfo or a failed draw gives a null image, which the callers' isNull checks
    // rely on.
    return DrawIconEx(target, 0, 0, icon, image.width(), image.height(), DI_NORMAL) ? image : QImage();
}

struct Answer
{
    // The call's return value; 0 means the call was refused.
    std::uintptr_t result = 0;
    SHFILEINFOW info;
};

Answer Ask(const QString &path, std::uint32_t flags, std::uint32_t attributes = 0)
{
    Answer answer;
    // Always passes SHFileInfoSize as the record size; refusedRecords shows that other sizes are
    // refused.
    answer.result = SHGetFileInfoW(Utf16(path), attributes, &answer.info, SHFileInfoSize, flags);
    return answer;
}

Answer AskList(const void *list, std::uint32_t flags)
{
    Answer answer;
    // The list pointer goes in the path argument. SHGFI_PIDL, always added here, makes the call
    // read that pointer as an item ID list.
    answer.result = SHGetFileInfoW(static_cast<const char16_t *>(list), 0, &answer.info, SHFileInfoSize, flags | SHGFI_PIDL);
    return answer;
}

// An icon file of square pictures of one colour each, in the format's uncompressed form.
QByteArray IconFile(const std::vector<std::pair<int, QColor>> &pictures)
{
    // The directory goes into header and the pictures into data. They are joined only at the end,
    // once every offset is known.
    QByteArray header, data;
    QDataStream out(&header, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // The directory's three little-endian 16-bit fields: zero, 1, and the picture count.
    out << quint16(0) << quint16(1) << quint16(pictures.size());
    // Pictures begin after the 6-byte directory header plus one 16-byte entry per picture. With
    // two pictures the first starts at 6 + 32 = 38.
    quint32 offset = quint32(6 + 16 * pictures.size());
    for (const auto &[side, colour] : pictures) {
        QByteArray picture;
        QDataStream bits(&picture, QIODevice::WriteOnly);
        bits.setByteOrder(QDataStream::LittleEndian);
        // The picture's header: height counts the colour rows and the mask's.
        bits << quint32(40) << qint32(side) << qint32(2 * side) << quint16(1) << quint16(32) << quint32(0)
             << quint32(0) << qint32(0) << qint32(0) << quint32(0) << quint32(0);
        // Each pixel is written as blue, green, red, then alpha 255, for side times side pixels.
        for (int i = 0; i < side * side; ++i)
            bits << quint8(colour.blue()) << quint8(colour.green()) << quint8(colour.red()) << quint8(255);
        // One mask bit per pixel, each row padded to a multiple of 4 bytes: side 16 needs 4 bytes,
        // side 48 needs (48 + 31) / 32 * 4 = 8.
        const int maskRow = (side + 31) / 32 * 4;
        // An all-zero mask; its rows are the second half of the doubled height in the picture
        // header.
        picture.append(QByteArray(maskRow * side, '\0'));
        // Each entry holds width, height, two zero bytes, two 16-bit fields, the picture's size
        // and its offset: 16 bytes. A side of 16 gives 40 + 1024 + 64 = 1128 bytes, so the next
        // picture starts at 38 + 1128 = 1166.
        out << quint8(side) << quint8(side) << quint8(0) << quint8(0) << quint16(1) << quint16(32)
            << quint32(picture.size()) << offset;
        offset += quint32(picture.size());
        data += picture;
    }
    return header + data;
}

} // namespace

// Every test shares one temporary folder. cleanup checks after each test that no icon handle made
// during it is still alive.
class TestShell : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void expandEnvironment_data();
    void expandEnvironment();
    void parseIconLocation_data();
    void parseIconLocation();
    void itemIdListFromPath();
    void typeNameByName_data();
    void typeNameByName();
    void typeNameOfItem_data();
    void typeNameOfItem();
    void typeNameOfEveryExtension();
    void typeFollowsExtension_data();
    void typeFollowsExtension();
    void contentOfRegularFilesOnly_data();
    void contentOfRegularFilesOnly();
    void fileOfNoSizeIsNotRead();
    void refusedRecords();
    void imageListIndexes();
    void folderIcons();
    void handles();
    void iconsFromTheme();
    void extractIcons_data();
    void extractIcons();
    void iconFilePicksNearestSize();
    void themeIconsOnlyOnGuiThread();
    void handlesFromSeveralThreads();

private:
    QTemporaryDir temp;
    // The number of icon handles alive when the run started; each test must return the count to
    // this value.
    std::size_t liveAtStart = 0;
};

void TestShell::initTestCase()
{
    QVERIFY(temp.isValid());
    liveAtStart = LiveIconCount();
}

// Runs after each test function, once per data row.
void TestShell::cleanup()
{
    QCOMPARE(LiveIconCount(), liveAtStart);   // every test frees what it made
}

void TestShell::expandEnvironment_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    // Set in the data function, which runs before the rows. The variables stay set for the rest of
    // the run.
    qputenv("SHELL_TEST_A", "alpha");
    qputenv("SHELL_TEST_B", "/b/c");
    qunsetenv("SHELL_TEST_UNSET");
    QTest::newRow("plain") << "no variables" << "no variables";
    QTest::newRow("one") << "%SHELL_TEST_A%" << "alpha";
    // Each %name% pair is replaced in place, and the text around and between the pairs is copied.
    QTest::newRow("two and text") << "x%SHELL_TEST_A%y%SHELL_TEST_B%/z" << "xalphay/b/c/z";
    QTest::newRow("unset stays") << "%SHELL_TEST_UNSET%/q" << "%SHELL_TEST_UNSET%/q";
    // Traced: %SHELL_TEST_UNSET% names no variable, so its opening % and its name are copied. Its
    // closing % then opens %SHELL_TEST_A%, which becomes alpha.
    QTest::newRow("unset, then set") << "%SHELL_TEST_UNSET%SHELL_TEST_A%" << "%SHELL_TEST_UNSETalpha";
    QTest::newRow("lone percent") << "100% sure" << "100% sure";
    // An empty name between two % signs stays as written.
    QTest::newRow("empty name") << "a%%b" << "a%%b";
    QTest::newRow("letter case is exact") << "%shell_test_a%" << "%shell_test_a%";
    // Units that QString::fromUtf16 reads as byte-order marks begin a text like any other.
    QTest::newRow("begins with U+FEFF") << QStringLiteral("\uFEFF%SHELL_TEST_A%") << QStringLiteral("\uFEFFalpha");
    QTest::newRow("begins with U+FFFE") << QStringLiteral("\uFFFE%SHELL_TEST_A%/x") << QStringLiteral("\uFFFEalpha/x");
}

void TestShell::expandEnvironment()
{
    QFETCH(QString, source);
    QFETCH(QString, expected);
    char16_t buffer[260];
    // The return counts the units written, including the terminating null: alpha gives 6.
    const std::uint32_t units = ExpandEnvironmentStringsW(Utf16(source), buffer, 260);
    QCOMPARE(units, std::uint32_t(expected.size() + 1));
    QCOMPARE(Common::Utf16Text(buffer), expected);
}

void TestShell::parseIconLocation_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("file");
    // The index follows the last comma. The comma and everything after it are cut from the text.
    QTest::newRow("index") << "/icons/app.png,3" << 3 << "/icons/app.png";
    QTest::newRow("negative") << "lib.so,-108" << -108 << "lib.so";
    // Spaces around the index are skipped, but the space before the comma stays in the file part.
    QTest::newRow("spaces") << "a.png , 4 " << 4 << "a.png ";
    QTest::newRow("no comma") << "/icons/app.png" << 0 << "/icons/app.png";
    // No number follows the last comma, so nothing is cut and the index is 0.
    QTest::newRow("comma in the path, no index") << "/pic,tures/a.png" << 0 << "/pic,tures/a.png";
    QTest::newRow("comma in the path and an index") << "/pic,tures/a.png,2" << 2 << "/pic,tures/a.png";
    QTest::newRow("empty") << "" << 0 << "";
    // Units that QString::fromUtf16 reads as byte-order marks: the cut is still at the comma.
    QTest::newRow("begins with U+FEFF") << QStringLiteral("\uFEFFC:\\icons,a.ico, 3") << 3
                                        << QStringLiteral("\uFEFFC:\\icons,a.ico");
    QTest::newRow("begins with U+FFFE") << QStringLiteral("\uFFFEx.png,2") << 2 << QStringLiteral("\uFFFEx.png");
}

void TestShell::parseIconLocation()
{
    QFETCH(QString, location);
    QFETCH(int, index);
    QFETCH(QString, file);
    // The call shortens the text in place, so it needs a writable copy rather than the QString's
    // buffer.
    std::u16string text = location.toStdU16String();
    QCOMPARE(PathParseIconLocationW(text.data()), index);
    QCOMPARE(Common::Utf16Text(text.c_str()), file);
}

void TestShell::itemIdListFromPath()
{
    // Expansion into a buffer that is too small writes nothing and says how much it needs.
    const QString long259 = QString(259, QLatin1Char('x')), long260 = QString(260, QLatin1Char('x'));
    char16_t buffer[260];
    buffer[0] = u'!';
    // 259 units plus the null fit 260 exactly, so the whole text is written and 260 is returned.
    QCOMPARE(ExpandEnvironmentStringsW(Utf16(long259), buffer, 260), 260u);
    QCOMPARE(QString::fromUtf16(buffer), long259);
    buffer[0] = u'!';
    // 260 units need 261. The buffer is left untouched, which the marker still in its first unit
    // shows.
    QCOMPARE(ExpandEnvironmentStringsW(Utf16(long260), buffer, 260), 261u);
    QCOMPARE(buffer[0], u'!');
    QCOMPARE(ExpandEnvironmentStringsW(nullptr, buffer, 260), 0u);

    // Counters are read before the calls. Three lookups and two frees follow, and the empty, null
    // and null-free calls are counted too.
    const std::uint64_t made = CallCount(ShellCall::ItemIdListFromPath), freed = CallCount(ShellCall::ILFree);
    const void *list = ItemIdListFromPath(u"/no/such/thing/");
    QVERIFY(list);
    // The path comes back as given, trailing slash included, although nothing exists there.
    QCOMPARE(PathFromItemIdList(list), QStringLiteral("/no/such/thing/"));
    ILFree(list);
    QVERIFY(!ItemIdListFromPath(u""));
    QVERIFY(!ItemIdListFromPath(nullptr));
    ILFree(nullptr);
    QCOMPARE(CallCount(ShellCall::ItemIdListFromPath), made + 3);
    QCOMPARE(CallCount(ShellCall::ILFree), freed + 2);
}

void TestShell::typeNameByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("attributes");
    QTest::addColumn<QString>("typeName");
    QTest::newRow("extension") << "a.txt" << 0u << Comment("text/plain");
    QTest::newRow("upper-case extension") << "A.TXT" << 0u << Comment("text/plain");
    QTest::newRow("extension alone") << ".TXT" << 0u << Comment("text/plain");
    QTest::newRow("pattern") << "*.png" << 0u << Comment("image/png");
    QTest::newRow("a path that is not there") << "/no/such/folder/REPORT.PDF" << 0u << Comment("application/pdf");
    QTest::newRow("last of two extensions") << "a.tar.gz" << 0u << Comment("application/x-compressed-tar");
    QTest::newRow("name without extension") << "Makefile" << 0u << Comment("text/x-makefile");
    // A name the database does not know by extension gets an empty type name, yet the call still
    // succeeds.
    QTest::newRow("unknown extension") << "x.zzzqqq" << 0u << QString();
    QTest::newRow("no extension, unknown") << "notes" << 0u << QString();
    // With SHGFI_USEFILEATTRIBUTES the folder attribute decides the type, whatever the name's
    // extension.
    QTest::newRow("folder attribute") << "a.txt" << 0x10u << Comment("inode/directory");
    // As the units stand: not a byte-order mark, which a conversion would drop or follow.
    QTest::newRow("name beginning with U+FEFF") << QStringLiteral("\uFEFFa.txt") << 0u << Comment("text/plain");
    QTest::newRow("name beginning with U+FFFE") << QStringLiteral("\uFFFEa.tar.gz") << 0u << Comment("application/x-compressed-tar");
}

void TestShell::typeNameByName()
{
    QFETCH(QString, name);
    QFETCH(quint32, attributes);
    QFETCH(QString, typeName);
    const std::uint64_t before = CallCount(ShellCall::SHGetFileInfo);
    const Answer answer = Ask(name, SHGFI_TYPENAME | SHGFI_DISPLAYNAME | SHGFI_USEFILEATTRIBUTES, attributes);
    // Each lookup is counted exactly once.
    QCOMPARE(CallCount(ShellCall::SHGetFileInfo), before + 1);
    QVERIFY(answer.result != 0);
    QCOMPARE(Common::Utf16Text(answer.info.szTypeName), typeName);
    // The display name is the part after the last slash: /no/such/folder/REPORT.PDF shows as
    // REPORT.PDF.
    QCOMPARE(Common::Utf16Text(answer.info.szDisplayName), name.mid(name.lastIndexOf(QLatin1Char('/')) + 1));
    QVERIFY(!answer.info.hIcon);   // only SHGFI_ICON makes one
    // TypeEnding must agree whether given the raw units or the QString. Paths and patterns are
    // left out of this check.
    if (!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('*')))
        QCOMPARE(TypeEnding(reinterpret_cast<const char16_t *>(name.utf16())), TypeEnding(name));
}

void TestShell::typeNameOfEveryExtension()
{
    // Every extension the database knows, as its pattern writes it, in lower and in upper
    // case, by name and as a file (empty: the name decides, or nothing does): the stand-in's
    // answer is the database's own.
    const QMimeDatabase db;
    QSet<QString> names;
    for (const QMimeType &type : db.allMimeTypes()) {
        for (const QString &glob : type.globPatterns()) {
            // Keeps only plain extension patterns: *. followed by at least one unit, with no
            // slash.
            if (!glob.startsWith(QLatin1String("*.")) || glob.size() < 3 || glob.contains(QLatin1Char('/')))
                continue;
            const QString extension = glob.mid(2);
            // Extensions that hold wildcard or class characters name no single file, so they are
            // skipped.
            if (extension.contains(QRegularExpression(QStringLiteral("[*?\\[]"))))
                continue;
            // The set merges variants that are equal, such as an extension already in lower case.
            for (const QString &variant : {extension, extension.toLower(), extension.toUpper()})
                names.insert(QStringLiteral("x.") + variant);
        }
    }
    // Guards against a small or missing database letting the loop pass with little checked.
    QVERIFY(names.size() > 500);
    QDir folder(temp.filePath(QStringLiteral("every")));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    // The database's default type is shown as an empty type name.
    auto shown = [](const QMimeType &type) { return type.isDefault() ? QString() : type.comment(); };
    for (const QString &name : qAsConst(names)) {
        const Answer byName = Ask(name, SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES);
        // Asked by name alone, the answer must be the extension match.
        QCOMPARE(QString::fromUtf16(byName.info.szTypeName), shown(db.mimeTypeForFile(name, QMimeDatabase::MatchExtension)));

        // Each file is created empty and removed after its check, so the folder holds one file at
        // a time.
        const QString path = folder.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QList<QMimeType> candidates = db.mimeTypesForFileName(name);
        QFile bytes(path);
        // Several types of one weight for a plain extension: the name's choice, as by name.
        const bool byExtension = TypeFollowsExtension(Utf16(name));
        // One candidate gives that type. Several candidates, for a name whose type follows its
        // extension, give the extension match. Any other case gives the database's choice from the
        // name and the empty file's bytes.
        const QMimeType expected = candidates.size() == 1 ? candidates.first()
            : candidates.size() > 1 && byExtension        ? db.mimeTypeForFile(name, QMimeDatabase::MatchExtension)
                                                           : db.mimeTypeForFileNameAndData(name, &bytes);
        const Answer asFile = Ask(path, SHGFI_TYPENAME);
        QCOMPARE(QString::fromUtf16(asFile.info.szTypeName), shown(expected));
        QVERIFY(file.remove());
    }
}

void TestShell::typeFollowsExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("follows");
    QTest::addColumn<QString>("ending");   // TypeEnding
    QTest::newRow("plain") << "a.txt" << true << QStringLiteral(".txt");
    QTest::newRow("dots before") << "v2.1 notes.pdf" << true << QStringLiteral(".pdf");
    // An unknown extension still counts as followed: that extension alone decides the type.
    QTest::newRow("unknown extension") << "scan 2023.04_17" << true << QStringLiteral(".04_17");
    QTest::newRow("no extension") << "notes" << false << QString();
    QTest::newRow("a name of its own") << "CMakeLists.txt" << false << QString();
    QTest::newRow("a name of its own, other case") << "cmakelists.TXT" << false << QString();
    // The two extensions form one ending, so the last extension alone does not decide, but .tar.gz
    // does.
    QTest::newRow("two extensions") << "x.tar.gz" << false << QStringLiteral(".tar.gz");
    QTest::newRow("two extensions, upper case") << "X.TAR.GZ" << false << QStringLiteral(".TAR.GZ");
    QTest::newRow("an ending") << "notes.txt~" << false << QStringLiteral(".txt~");
    // A name that is nothing but the ending has no ending of its own.
    QTest::newRow("an ending, the whole name") << ".tar.gz" << false << QString();
    QTest::newRow("a beginning") << "README.md" << false << QString();
    QTest::newRow("a wildcard inside") << "libz.so.1" << false << QString();
    // A one-digit extension matches a pattern that a two-digit one does not, so only page.33
    // follows its extension.
    QTest::newRow("a character class") << "page.3" << false << QString();
    QTest::newRow("a character class, two digits") << "page.33" << true << QStringLiteral(".33");
    QTest::newRow("a class of digits and a letter") << "x.ANIMJ" << false << QString();
    QTest::newRow("outside the class") << "x.animk" << true << QStringLiteral(".animk");
    // Three leading digits meet the pattern. Two are too few, so 12.vdr goes by .vdr.
    QTest::newRow("a beginning of classes") << "123.vdr" << false << QString();
    QTest::newRow("too short for the classes") << "12.vdr" << true << QStringLiteral(".vdr");
    QTest::newRow("a beginning and a wildcard") << "Makefile.am" << false << QString();
    QTest::newRow("a wildcard inside, at the end") << "libz.so.1.2.13" << false << QString();
}

void TestShell::typeFollowsExtension()
{
    QFETCH(QString, name);
    QFETCH(bool, follows);
    QFETCH(QString, ending);
    QCOMPARE(TypeFollowsExtension(Utf16(name)), follows);
    QCOMPARE(TypeEnding(Utf16(name)), ending);
    // What they promise: the name's candidates are those of any name with its last
    // extension, or with its type ending.
    const QMimeDatabase db;
    if (follows) {
        // Compares with the same last extension on another name: v2.1 notes.pdf is checked against
        // x.pdf.
        const QString stand = QStringLiteral("x.") + name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
        QCOMPARE(db.mimeTypesForFileName(name), db.mimeTypesForFileName(stand));
    }
    if (!ending.isEmpty()) {
        // Compares with the same ending on another name: x.tar.gz is checked against another
        // name.tar.gz, whose ending must come out the same.
        const QString stand = QStringLiteral("another name") + ending;
        QCOMPARE(TypeEnding(Utf16(stand)), ending);
        QCOMPARE(db.mimeTypesForFileName(name), db.mimeTypesForFileName(stand));
    }
}

void TestShell::typeNameOfItem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<bool>("byEnding");
    // The bytes say PDF and the name says text; a known extension wins over the content.
    QTest::newRow("by extension") << "a.txt" << QByteArray("%PDF-1.4\n") << Comment("text/plain") << true;
    // Letter case is kept, so .C is looked up as written, not as .c.
    QTest::newRow("by extension, letter case exact") << "b.C" << QByteArray("x") << Comment("text/x-c++src") << true;
    // Two types of one weight list "*.json": named by the extension, whatever the bytes.
    QTest::newRow("by a shared extension") << "a.json" << QByteArray("%PDF-1.4\n")
                                           << QMimeDatabase().mimeTypeForFile(QStringLiteral("x.json"), QMimeDatabase::MatchExtension).comment()
                                           << true;
    QTest::newRow("by a name of its own") << "CMakeLists.txt" << QByteArray("x") << Comment("text/x-cmake") << false;
    QTest::newRow("by two extensions") << "a.tar.gz" << QByteArray("x") << Comment("application/x-compressed-tar") << true;
    // Names only ending patterns claim are answered by their claiming suffix: a second name
    // of one ending, the ending in other letters, an ending after another extension (and a
    // name of two extensions that no ending claims, named by its last).
    const auto byDatabase = [](const char *name) {
        return QMimeDatabase().mimeTypeForFile(QString::fromUtf8(name), QMimeDatabase::MatchExtension).comment();
    };
    QTest::newRow("by two extensions, a second name") << "Año nuevo 2.tar.gz" << QByteArray("x") << Comment("application/x-compressed-tar") << true;
    QTest::newRow("by two extensions, upper case") << "B.TAR.GZ" << QByteArray("x") << byDatabase("B.TAR.GZ") << true;
    QTest::newRow("by its last extension, not two") << "a.txt.gz" << QByteArray("x") << byDatabase("a.txt.gz") << true;
    QTest::newRow("by an ending after an extension") << "notes.txt~" << QByteArray("x") << byDatabase("notes.txt~") << true;
    // A name that is all ending is not one of the ending's names (the suffix it shares with
    // them answered it, or them, wrongly).
    QTest::newRow("all ending, after names of the ending") << ".tar.gz" << QByteArray("x") << Comment("application/gzip") << false;
    QTest::newRow("by an ending and a pattern") << "readme.tar.gz" << QByteArray("x") << byDatabase("readme.tar.gz") << false;
    QTest::newRow("by content, no extension") << "script" << QByteArray("#!/bin/sh\necho hi\n") << Comment("application/x-shellscript") << false;
    QTest::newRow("by content, unknown extension") << "doc.zzzqqq" << QByteArray("%PDF-1.4\n") << Comment("application/pdf") << false;
    QTest::newRow("by content, unknown extension, text") << "scan 2023.04_17" << QByteArray("plain words\n") << Comment("text/plain") << false;
    // No bytes at all give the empty-file type, whatever the name suggests.
    QTest::newRow("by content, unknown extension, empty") << "scan 2023.04_18" << QByteArray() << Comment("application/x-zerosize") << false;
    QTest::newRow("named by a pattern, no extension") << "Makefile" << QByteArray("#!/bin/sh\n") << Comment("text/x-makefile") << false;
    QTest::newRow("named by a wildcard pattern") << "README" << QByteArray("\x01\x02") << Comment("text/x-readme") << false;
    QTest::newRow("empty, no extension") << "empty" << QByteArray() << Comment("application/x-zerosize") << false;
    // Bytes that match nothing and a name that is not known give an empty type name.
    QTest::newRow("nothing known") << "blob" << QByteArray("\x01\x02\x03\xff\xfe\x00\x01", 7) << QString() << false;
}

void TestShell::typeNameOfItem()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, typeName);
    QFETCH(bool, byEnding);
    const QString path = temp.filePath(name);
    // The file is written into the shared temporary folder, named after the row.
    WriteFile(path, content);

    const Answer byPath = Ask(path, SHGFI_TYPENAME | SHGFI_DISPLAYNAME);
    QVERIFY(byPath.result != 0);
    QCOMPARE(QString::fromUtf16(byPath.info.szTypeName), typeName);
    QCOMPARE(QString::fromUtf16(byPath.info.szDisplayName), name);
    QCOMPARE(byPath.info.typeByEnding, byEnding);

    // The same through the item ID list a directory hands out.
    auto dir = native_dir::Open(temp.path());
    // The iterator finds the entry by its name, and its entry ident is what the directory turns
    // into an item ID list.
    auto it = dir->GetIterator(name);
    QVERIFY(it->IsValid());
    // The directory's list goes through AskList, which adds SHGFI_PIDL.
    const Answer byList = AskList(dir->GetItemIdList(it->GetEntryIdent().get(), false), SHGFI_TYPENAME);
    QVERIFY(byList.result != 0);
    QCOMPARE(QString::fromUtf16(byList.info.szTypeName), typeName);
    QCOMPARE(byList.info.typeByEnding, byEnding);
    // By its name alone the item is not looked at: nothing tells that it is a regular file.
    QVERIFY(!Ask(path, SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES).info.typeByEnding);

    // Gone: the item is looked at, so there is no answer; by its name alone there is one.
    QVERIFY(QFile::remove(path));
    QCOMPARE(Ask(path, SHGFI_TYPENAME).result, std::uintptr_t(0));
    QVERIFY(Ask(path, SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES).result != 0);
}

void TestShell::contentOfRegularFilesOnly_data()
{
    QTest::addColumn<QString>("kind");   // what the sniffed path is
    QTest::addColumn<QString>("type");   // empty: nothing known, the database's default type
    QTest::newRow("regular file") << "file" << "application/pdf";
    QTest::newRow("link to a regular file") << "link to file" << "application/pdf";
    // The path may have been swapped since it was looked at: neither waited on nor read.
    QTest::newRow("FIFO") << "fifo" << "";
    // The links are followed to what they name, so a FIFO or a device behind a link is treated
    // like the thing itself.
    QTest::newRow("link to a FIFO") << "link to fifo" << "";
    QTest::newRow("link to /dev/null") << "link to /dev/null" << "";
    QTest::newRow("socket") << "socket" << "";
    QTest::newRow("nothing there") << "none" << "";
}

void TestShell::contentOfRegularFilesOnly()
{
    QFETCH(QString, kind);
    QFETCH(QString, type);
    // Each row gets a fresh folder, so every kind can be made under the same name x.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("x"));
    const QString target = folder.filePath(QStringLiteral("target"));
    const QByteArray local = QFile::encodeName(path);
    if (kind == QLatin1String("file"))
        WriteFile(path, "%PDF-1.4\n");
    if (kind == QLatin1String("link to file"))
        WriteFile(target, "%PDF-1.4\n");
    if (kind == QLatin1String("fifo"))
        QVERIFY(::mkfifo(local.constData(), 0600) == 0);
    if (kind == QLatin1String("link to fifo"))
        QVERIFY(::mkfifo(QFile::encodeName(target).constData(), 0600) == 0);
    // For /dev/null the link points outside the folder; for the other link kinds it points to
    // target.
    if (kind.startsWith(QLatin1String("link to")))
        QVERIFY(::symlink(kind.endsWith(QLatin1String("/dev/null")) ? "/dev/null" : QFile::encodeName(target).constData(),
                          local.constData()) == 0);
    // -1 means no socket was made. The descriptor is closed after sniffing.
    const int listening = kind == QLatin1String("socket") ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    if (kind == QLatin1String("socket")) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address is zeroed first, so a path shorter than sun_path stays null-terminated after
        // the copy.
        QVERIFY(std::size_t(local.size()) < sizeof address.sun_path);
        std::copy(local.begin(), local.end(), address.sun_path);
        QVERIFY(::bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
    }

    QMimeType sniffed;
    // For a link to a FIFO, the FIFO itself is the target, so that is the path watched.
    const QString fifo = kind == QLatin1String("link to fifo") ? target : path;
    // Passes only when WaitedOnFifo reports false for the sniffing call on path.
    QVERIFY(!WaitedOnFifo(fifo, [&] { sniffed = Detail::TypeByContent(path); }));
    if (listening >= 0)
        ::close(listening);
    // An empty row type stands for the database's default type. It is checked with isDefault, and
    // the sniffed name is printed on failure.
    if (type.isEmpty())
        QVERIFY2(sniffed.isDefault(), qPrintable(sniffed.name()));
    else
        QCOMPARE(sniffed.name(), type);
}

// A regular file that reports no size has the type of no bytes, whatever reading it would
// give: the files of /proc report no size and hold bytes made as they are read.
void TestShell::fileOfNoSizeIsNotRead()
{
    const QString path = QStringLiteral("/proc/self/cmdline");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Runs only where the file reports size 0 and still yields bytes when read; anywhere else the
    // case cannot be shown.
    if (file.size() != 0 || file.readAll().isEmpty())
        QSKIP("/proc does not report its files so here");
    const Answer answer = Ask(path, SHGFI_TYPENAME);
    QVERIFY(answer.result != 0);
    QCOMPARE(QString::fromUtf16(answer.info.szTypeName), Comment("application/x-zerosize"));
}

void TestShell::refusedRecords()
{
    SHFILEINFOW info;
    // A marker: refused calls must leave the record as it was.
    info.iIcon = 77;
    // Only the home platform's record size is accepted.
    QCOMPARE(SHGetFileInfoW(u"a.txt", 0, &info, 0, SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES), std::uintptr_t(0));
    // Also refused, so iIcon keeps the marker.
    QCOMPARE(SHGetFileInfoW(u"a.txt", 0, &info, 696, SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES), std::uintptr_t(0));
    QCOMPARE(info.iIcon, 77);   // untouched
    // A null path or a null record is refused.
    QCOMPARE(SHGetFileInfoW(nullptr, 0, &info, SHFileInfoSize, SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES), std::uintptr_t(0));
    QCOMPARE(SHGetFileInfoW(u"a.txt", 0, nullptr, SHFileInfoSize, SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES), std::uintptr_t(0));
    // Looked at, a relative path names nothing (the shell has no current folder).
    QCOMPARE(SHGetFileInfoW(u"a.txt", 0, &info, SHFileInfoSize, SHGFI_TYPENAME), std::uintptr_t(0));
    // A null item ID list names nothing.
    QCOMPARE(SHGetFileInfoW(nullptr, 0, &info, SHFileInfoSize, SHGFI_TYPENAME | SHGFI_PIDL), std::uintptr_t(0));
}

void TestShell::imageListIndexes()
{
    // a and png ask for the small list, b for the large one.
    const Answer a = Ask(QStringLiteral("a.txt"), SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON);
    const Answer b = Ask(QStringLiteral("/x/B.TXT"), SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES);
    const Answer png = Ask(QStringLiteral("c.png"), SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON);
    QVERIFY(a.result && b.result && png.result);
    // The result is the image list handle, one for the small list and another for the large.
    QVERIFY(a.result != b.result);   // the small list and the large one
    QCOMPARE(png.result, a.result);
    // a.txt and B.TXT share a type, so they share an index across the two lists.
    QCOMPARE(a.info.iIcon, b.info.iIcon);   // one type, one entry
    QVERIFY(png.info.iIcon != a.info.iIcon);
    QVERIFY(!a.info.hIcon && !b.info.hIcon);

    // The entries at the lists' sizes; the second round is served from what the lists keep,
    // each size still its own, and a destroyed handle takes nothing from the list.
    for (const Answer *answer : {&a, &b, &a, &b}) {
        // The result is cast back to the list handle it carries.
        HICON icon = ImageList_GetIcon(reinterpret_cast<HIMAGELIST>(answer->result), answer->info.iIcon, ILD_NORMAL);
        QVERIFY(icon);
        // The list the answer came from decides the expected size.
        const int size = answer == &a ? SmallIconSize : LargeIconSize;
        QCOMPARE(Picture(icon).size(), QSize(size, size));
        QVERIFY(!Picture(icon).isNull());
        QVERIFY(DestroyIcon(icon));
    }
    // An out-of-range index, a made-up list handle and a null list all give no icon.
    QVERIFY(!ImageList_GetIcon(reinterpret_cast<HIMAGELIST>(a.result), 100000, ILD_NORMAL));
    QVERIFY(!ImageList_GetIcon(reinterpret_cast<HIMAGELIST>(std::uintptr_t(0x1234)), a.info.iIcon, ILD_NORMAL));
    QVERIFY(!ImageList_GetIcon(nullptr, a.info.iIcon, ILD_NORMAL));
}

void TestShell::folderIcons()
{
    QDir(temp.path()).mkpath(QStringLiteral("one"));
    QDir(temp.path()).mkpath(QStringLiteral("two"));
    auto index = [](const QString &path, std::uint32_t attributes = 0, std::uint32_t extra = 0) {
        return Ask(path, SHGFI_SYSICONINDEX | SHGFI_TYPENAME | extra, attributes);
    };
    const Answer one = index(temp.filePath(QStringLiteral("one")));
    // The trailing slash still names a folder, so it gets the same index as one.
    const Answer two = index(temp.filePath(QStringLiteral("two")) + QLatin1Char('/'));
    // Attribute 0x10 with SHGFI_USEFILEATTRIBUTES makes any name a folder.
    const Answer named = index(QStringLiteral("anything"), 0x10, SHGFI_USEFILEATTRIBUTES);
    const Answer home = index(sandbox.Home());
    const Answer root = index(QStringLiteral("/"));
    QVERIFY(one.result && two.result && named.result && home.result && root.result);
    QCOMPARE(two.info.iIcon, one.info.iIcon);
    QCOMPARE(named.info.iIcon, one.info.iIcon);
    // The home folder and / each get an icon index of their own.
    QVERIFY(home.info.iIcon != one.info.iIcon);
    QVERIFY(root.info.iIcon != one.info.iIcon && root.info.iIcon != home.info.iIcon);
    QCOMPARE(QString::fromUtf16(one.info.szTypeName), Comment("inode/directory"));
    QCOMPARE(QString::fromUtf16(two.info.szDisplayName), QString());   // not asked for

    const Answer shown = Ask(temp.filePath(QStringLiteral("two")) + QLatin1Char('/'), SHGFI_DISPLAYNAME);
    // When asked for, the display name drops the trailing slash.
    QCOMPARE(QString::fromUtf16(shown.info.szDisplayName), QStringLiteral("two"));
}

void TestShell::handles()
{
    const Answer small = Ask(QStringLiteral("a.txt"), SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
    const Answer large = Ask(QStringLiteral("a.txt"), SHGFI_ICON | SHGFI_USEFILEATTRIBUTES);
    // With SHGFI_ICON the call returns 1 and a fresh handle on each call, so two handles are alive
    // now.
    QCOMPARE(small.result, std::uintptr_t(1));
    QVERIFY(small.info.hIcon && large.info.hIcon && small.info.hIcon != large.info.hIcon);
    QCOMPARE(LiveIconCount(), liveAtStart + 2);

    ICONINFO info;
    QVERIFY(GetIconInfo(small.info.hIcon, &info));
    // Hotspot 8 is the centre of a 16 by 16 small icon; 16 is the centre of the 32 by 32 large
    // one.
    QCOMPARE(info.xHotspot, 8u);
    QCOMPARE(info.yHotspot, 8u);
    QVERIFY(GetIconInfo(large.info.hIcon, &info));
    QCOMPARE(info.xHotspot, 16u);
    QVERIFY(!Picture(large.info.hIcon).isNull());

    QVERIFY(DestroyIcon(small.info.hIcon));
    QVERIFY(DestroyIcon(large.info.hIcon));
    // Destroyed, null and made-up handles are refused by every call.
    for (HICON stale : {small.info.hIcon, HICON(nullptr), reinterpret_cast<HICON>(std::uintptr_t(0x7777))}) {
        // Marked so that a refused GetIconInfo can be seen to write nothing.
        ICONINFO untouched;
        untouched.xHotspot = 5;
        QVERIFY(!GetIconInfo(stale, &untouched));
        QCOMPARE(untouched.xHotspot, 5u);
        QVERIFY(!DestroyIcon(stale));
        std::uint32_t pixels[4] = {};
        // A 2 by 2 target of zeroed pixels; drawing must fail for each of these handles.
        QVERIFY(!DrawIconEx(DibSection{pixels, 2, 2}, 0, 0, stale, 2, 2, DI_NORMAL));
    }
}

void TestShell::iconsFromTheme()
{
    // The theme's icon where it has one; its generic icon, then the style's, where it has not.
    // A file type and a folder always get a picture.
    for (const QString &name : {QStringLiteral("a.txt"), QStringLiteral("b.zzzqqq"), QStringLiteral("c.py")}) {
        // A known type, an unknown one and another known one; each must get a picture.
        const Answer answer = Ask(name, SHGFI_ICON | SHGFI_USEFILEATTRIBUTES);
        QVERIFY2(answer.info.hIcon, qPrintable(name));
        const QImage picture = Picture(answer.info.hIcon);
        // Large icons here are 32 by 32.
        QCOMPARE(picture.size(), QSize(32, 32));
        // An opaque pixel at or near the centre shows the picture is not empty.
        QVERIFY(picture.pixelColor(16, 16).alpha() > 0 || picture.pixelColor(10, 10).alpha() > 0);
        DestroyIcon(answer.info.hIcon);
    }
    const Answer folder = Ask(temp.path(), SHGFI_ICON | SHGFI_SMALLICON);
    QVERIFY(folder.info.hIcon);
    DestroyIcon(folder.info.hIcon);
    // The checks above have run either way; only the theme comparison needs a theme.
    if (QIcon::themeName().isEmpty())
        QSKIP("no icon theme is installed");
    // With a theme, a known type's picture is the theme's.
    const QMimeType text = QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain"));
    // Takes the theme icon by the type's icon name, else by its generic name, the same way the
    // expectation is built.
    QIcon themed = QIcon::fromTheme(text.iconName());
    if (themed.isNull())
        themed = QIcon::fromTheme(text.genericIconName());
    QVERIFY(!themed.isNull());
    const Answer answer = Ask(QStringLiteral("a.txt"), SHGFI_ICON | SHGFI_USEFILEATTRIBUTES);
    QImage expected(32, 32, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        const QImage source = themed.pixmap(32, 32).toImage();
        painter.drawImage(QRect(0, 0, 32, 32), source);
    }
    QCOMPARE(Picture(answer.info.hIcon), expected);
    DestroyIcon(answer.info.hIcon);
}

void TestShell::extractIcons_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("wantLarge");
    QTest::addColumn<bool>("wantSmall");
    QTest::addColumn<int>("made");
    QTest::newRow("both") << "red.png" << 0 << true << true << 1;
    QTest::newRow("large only") << "red.png" << 0 << true << false << 1;
    QTest::newRow("small only") << "red.png" << 0 << false << true << 1;
    // A picture holds one icon, at index 0, so index 1 is past it.
    QTest::newRow("past the last icon") << "red.png" << 1 << true << true << 0;
    // A negative index other than -1 gives nothing for a picture.
    QTest::newRow("a resource number") << "red.png" << -5 << true << true << 0;
    // -1 with no outputs asks for the icon count, which is one for a picture.
    QTest::newRow("count of icons") << "red.png" << -1 << false << false << 1;
    QTest::newRow("no such file") << "none.png" << 0 << true << true << 0;
    QTest::newRow("not a picture") << "text.png" << 0 << true << true << 0;
    // A name without a dot goes through as a theme icon name.
    QTest::newRow("no such theme icon") << "no-such-icon-name-anywhere" << 0 << true << true << 0;
}

void TestShell::extractIcons()
{
    QFETCH(QString, file);
    QFETCH(int, index);
    QFETCH(bool, wantLarge);
    QFETCH(bool, wantSmall);
    QFETCH(int, made);
    // Both files are written for every row, and each row picks one by name.
    WritePicture(temp.filePath(QStringLiteral("red.png")), QSize(40, 20), Qt::red);
    WriteFile(temp.filePath(QStringLiteral("text.png")), "not a picture");
    const QString path = file.contains(QLatin1Char('.')) ? temp.filePath(file) : file;

    HICON large = reinterpret_cast<HICON>(std::uintptr_t(1)), small = large;   // overwritten in any case
    const std::uint64_t before = CallCount(ShellCall::ExtractIconEx);
    // A null output pointer means that size is not wanted.
    QCOMPARE(int(ExtractIconExW(Utf16(path), index, wantLarge ? &large : nullptr, wantSmall ? &small : nullptr, 1)), made);
    QCOMPARE(CallCount(ShellCall::ExtractIconEx), before + 1);
    if (wantLarge) {
        // large started as a nonzero value, so a null here shows the call wrote null when it made
        // nothing.
        QCOMPARE(bool(large), made > 0);
        if (large) {
            const QImage picture = Picture(large);
            QCOMPARE(picture.size(), QSize(32, 32));
            // Fitted, not stretched: 32 x 16 in the middle, transparent above and below.
            QCOMPARE(picture.pixelColor(16, 16), QColor(Qt::red));
            QCOMPARE(picture.pixelColor(16, 2).alpha(), 0);
            QVERIFY(DestroyIcon(large));
        }
    }
    if (wantSmall) {
        QCOMPARE(bool(small), made > 0);
        if (small) {
            // The small handle is 16 by 16.
            QCOMPARE(Picture(small).size(), QSize(16, 16));
            QVERIFY(DestroyIcon(small));
        }
    }
}

void TestShell::iconFilePicksNearestSize()
{
    // An icon file holds one icon in several sizes; each handle takes the nearest size above.
    const QString path = temp.filePath(QStringLiteral("app.ico"));
    WriteFile(path, IconFile({{16, Qt::blue}, {48, Qt::green}}));
    // The whole file counts as one icon, whatever sizes it holds.
    QCOMPARE(ExtractIconExW(Utf16(path), -1, nullptr, nullptr, 0), 1u);
    HICON large = nullptr, smallIcon = nullptr;
    QCOMPARE(ExtractIconExW(Utf16(path), 0, &large, &smallIcon, 1), 1u);
    // The large handle, 32, takes the 48 picture above it (green); the small handle, 16, takes the
    // 16 picture (blue).
    QCOMPARE(Picture(large).pixelColor(16, 16), QColor(Qt::green));
    QCOMPARE(Picture(smallIcon).pixelColor(8, 8), QColor(Qt::blue));
    DestroyIcon(large);
    DestroyIcon(smallIcon);
}

void TestShell::themeIconsOnlyOnGuiThread()
{
    // Fetched on this thread first; the worker then asks for the icon at this index.
    const Answer index = Ask(QStringLiteral("a.txt"), SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES);
    // The warning must appear during this test, or the test fails.
    QTest::ignoreMessage(QtWarningMsg, "Shell: icons are made on the GUI thread of a GUI application only");
    // Starts nonzero, so the null the worker writes can be seen.
    HICON offThread = reinterpret_cast<HICON>(std::uintptr_t(1));
    Answer typeName;
    std::thread worker([&] {
        offThread = ImageList_GetIcon(reinterpret_cast<HIMAGELIST>(index.result), index.info.iIcon, ILD_NORMAL);
        // Type names and indexes need no GUI thread.
        typeName = Ask(QStringLiteral("a.txt"), SHGFI_TYPENAME | SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES);
    });
    // Joined before the shared results are read.
    worker.join();
    QVERIFY(!offThread);
    QCOMPARE(QString::fromUtf16(typeName.info.szTypeName), Comment("text/plain"));
    // The worker gets the same index that this thread got.
    QCOMPARE(typeName.info.iIcon, index.info.iIcon);
}

void TestShell::handlesFromSeveralThreads()
{
    // Handles made here are looked at, drawn and destroyed by four threads at once, each
    // taking every fourth; every handle is destroyed exactly once.
    WritePicture(temp.filePath(QStringLiteral("blue.png")), QSize(8, 8), Qt::blue);
    // 400 handles from 200 extractions, each giving one large and one small handle.
    std::vector<HICON> icons(400);
    for (std::size_t i = 0; i < icons.size(); i += 2)
        QCOMPARE(ExtractIconExW(Utf16(temp.filePath(QStringLiteral("blue.png"))), 0, &icons[i], &icons[i + 1], 1), 1u);
    const std::uint64_t destroyedBefore = CallCount(ShellCall::DestroyIcon);
    // Atomic because all four threads add to these counters.
    std::atomic<int> destroyed{0}, drawn{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::uint32_t pixels[16 * 16];
            // Thread t takes i = t, t + 4, t + 8 and so on: four disjoint sets that together cover
            // all 400 handles.
            for (std::size_t i = std::size_t(t); i < icons.size(); i += 4) {
                ICONINFO info;
                if (GetIconInfo(icons[i], &info) && DrawIconEx(DibSection{pixels, 16, 16}, 0, 0, icons[i], 16, 16, DI_NORMAL))
                    ++drawn;
                // The net change per handle is 1 only when the first destroy succeeds and the
                // second is refused.
                destroyed += DestroyIcon(icons[i]);
                destroyed -= DestroyIcon(icons[i]);   // a second time: refused
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(destroyed.load(), int(icons.size()));
    QCOMPARE(drawn.load(), int(icons.size()));
    // Refused calls are counted too: two per handle, 800 in all.
    QCOMPARE(CallCount(ShellCall::DestroyIcon), destroyedBefore + 2 * icons.size());
}

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
