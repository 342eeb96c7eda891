/*
 * Tests CreateShortcut, which writes a "[Desktop Entry]" launcher file, and Shell::ShellLink,
 * which loads such a file, reads its fields and saves it again. Each test writes into one
 * temporary folder under the sandbox home. cleanup empties that folder after every test row, so
 * each row starts from an empty folder. Most tests write a launcher, compare its exact text or its
 * key order, then load it back and check that every field reads as it was given. The last test
 * checks GetModuleExecutableFileName and Os::ExecutableFileName against the running test binary's
 * path.
 */
#include "support/usersandbox.h"
#include "util/shellutilities.h"

#include "os/module.h"
#include "shell/shelllink.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <cerrno>
#include <unistd.h>

using namespace VelmoraQT;

// One sandbox for the whole run; the test object's folder is made under its Home(), so it must
// exist before that member is initialised.
static const UserSandbox sandbox;

namespace {

// Gives an empty string when the file cannot be opened, so a missing file and an empty one compare
// the same.
QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every entry of a folder with its contents: what a failed write must leave as it was.
QMap<QString, QString> Snapshot(const QString &folder)
{
    QMap<QString, QString> entries;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        entries.insert(name, ReadText(dir.filePath(name)));
    return entries;
}

// Wraps ShellLink::Load, which takes a NUL-terminated UTF-16 path; path outlives the call, so the
// pointer stays valid, and the result code is optional.
Shell::ShellLink Load(const QString &path, long *result = nullptr)
{
    Shell::ShellLink link;
    const long loaded = link.Load(reinterpret_cast<const char16_t *>(path.utf16()));
    if (result)
        *result = loaded;
    return link;
}

// The keys of a launcher's lines; every line is the group header or "key=value".
QStringList Keys(const QString &text, bool *wellFormed)
{
    // Group 1 captures a key made only of letters, digits and '-'. A line like "Name[de]=x" or
    // "Comment = x" does not match, which makes the text count as not well-formed.
    static const QRegularExpression keyLine(QStringLiteral("^([A-Za-z0-9-]+)=.*$"));
    QStringList keys;
    *wellFormed = text.endsWith(QLatin1Char('\n'));
    // SkipEmptyParts drops blank lines, so only the final newline and the non-blank lines decide
    // well-formedness. For example, "[Desktop Entry]\nType=Application\n" gives ["Type"] with
    // wellFormed true.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    *wellFormed = *wellFormed && lines.value(0) == QLatin1String("[Desktop Entry]");
    for (const QString &line : lines.mid(1)) {
        const QRegularExpressionMatch match = keyLine.match(line);
        *wellFormed = *wellFormed && match.hasMatch();
        // A line that fails to match still adds an empty key, so the list keeps one entry per line
        // after the header.
        keys << match.captured(1);
    }
    return keys;
}

// Reads each literal as UTF-8, so rows with non-ASCII bytes compare as the characters those bytes
// encode.
QStringList L(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list << QString::fromUtf8(text);
    return list;
}

} // namespace

class TestShellUtilities : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Fails the run at once if the temporary folder could not be made, since every test writes
    // into it.
    void initTestCase() { QVERIFY(folder.isValid()); }
    void cleanup();
    void createShortcut_data();
    void createShortcut();
    void runAsAdministratorSetOnce();
    void lengths_data();
    void lengths();
    void unwritable_data();
    void unwritable();
    void hostileTextsStayInTheirValues();
    void readsAHandWrittenLauncher();
    void argumentsOfAHandWrittenLauncher_data();
    void argumentsOfAHandWrittenLauncher();
    void iconOfAHandWrittenLauncher_data();
    void iconOfAHandWrittenLauncher();
    void executableFileName_data();
    void executableFileName();

private:
    QString At(const QString &name) const { return folder.filePath(name); }
    // The XXXXXX is replaced to give a unique folder, which is removed when the test object is
    // destroyed.
    QTemporaryDir folder{sandbox.Home() + QStringLiteral("/shortcuts-XXXXXX")};
};

void TestShellUtilities::cleanup()
{
    QDir dir(folder.path());
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // An entry may have been left without owner permissions; granting read, write and execute
        // first lets it be entered and removed.
        QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFileInfo(dir.filePath(name)).isDir() ? QDir(dir.filePath(name)).removeRecursively() : dir.remove(name);
    }
}

void TestShellUtilities::createShortcut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("workingDirectory");
    QTest::addColumn<QString>("iconPath");
    QTest::addColumn<int>("iconIndex");
    QTest::addColumn<int>("showCommand");
    QTest::addColumn<bool>("runAs");
    QTest::addColumn<QString>("text");

    // The icon index 5 is given with an empty icon path, so neither Icon nor X-Velmora-IconIndex
    // is written, and empty arguments, description and folder leave out their keys too. The Name
    // value is the file name without ".desktop".
    QTest::newRow("only the target and the show command")
        << "App.desktop" << "/usr/bin/app" << "" << "" << "" << "" << 5 << 1 << false
        << "[Desktop Entry]\nType=Application\nName=App\nExec=/usr/bin/app\nX-Velmora-ShowCommand=1\n";
    // The target holds a space, so it is quoted in Exec while the given arguments are copied as
    // written. runAs adds X-Velmora-LinkFlags=8192, which is 0x2000.
    QTest::newRow("every field")
        << "Backup.desktop" << "/opt/My App/bin/app" << "--root \"/home/u/My Files\" -v" << "Backs up your files"
        << "/home/u" << "/opt/My App/icon.png" << 3 << 3 << true
        << "[Desktop Entry]\nType=Application\nName=Backup\nComment=Backs up your files\n"
           "Exec=\"/opt/My App/bin/app\" --root \"/home/u/My Files\" -v\nPath=/home/u\nIcon=/opt/My App/icon.png\n"
           "X-Velmora-IconIndex=3\nX-Velmora-ShowCommand=3\nX-Velmora-LinkFlags=8192\n";
    // Line breaks, quotes, '$', '`', '%' and backslashes stay inside their own value and
    // argument: escaped as strings, then (in Exec) quoted, where a literal backslash is four.
    QTest::newRow("texts that would break the format")
        << "Evil\nName=x.desktop" << "/usr/bin/app"
        << "\"line\nExec=evil\" $HOME 50% back\\slash `id` 'single'" << "one\ntwo\nExec=evil\n[Other]"
        << " /tmp/lead space " << "/icons/a=b#c.png" << -1 << 7 << false
        << "[Desktop Entry]\nType=Application\nName=Evil\\nName=x\nComment=one\\ntwo\\nExec=evil\\n[Other]\n"
           "Exec=/usr/bin/app \"line\\nExec=evil\" \"\\\\$HOME\" 50%% \"back\\\\\\\\slash\" \"\\\\`id\\\\`\" \"'single'\"\n"
           "Path=\\s/tmp/lead space\\s\nIcon=/icons/a=b#c.png\nX-Velmora-IconIndex=-1\nX-Velmora-ShowCommand=7\n";
}

void TestShellUtilities::createShortcut()
{
    QFETCH(QString, name);
    QFETCH(QString, target);
    QFETCH(QString, arguments);
    QFETCH(QString, description);
    QFETCH(QString, workingDirectory);
    QFETCH(QString, iconPath);
    QFETCH(int, iconIndex);
    QFETCH(int, showCommand);
    QFETCH(bool, runAs);
    const QString path = At(name);

    QVERIFY(CreateShortcut(target, arguments, path, description, workingDirectory, iconPath, iconIndex, showCommand, runAs));
    QTEST(ReadText(path), "text");
    // A launcher must be executable by its owner.
    QVERIFY(QFileInfo(path).permission(QFile::ExeOwner));
    QCOMPARE(Snapshot(folder.path()).keys(), QStringList(name));   // no temporary file left

    long result = -1;
    const Shell::ShellLink link = Load(path, &result);
    QCOMPARE(result, 0L);
    QCOMPARE(link.Path(), target);
    // The arguments are compared after splitting, because the stored quoting may differ from the
    // given text while naming the same arguments.
    QCOMPARE(QProcess::splitCommand(link.Arguments()), QProcess::splitCommand(arguments));
    QCOMPARE(link.Description(), description);
    QCOMPARE(link.WorkingDirectory(), workingDirectory);
    int index = 0;
    QCOMPARE(link.IconLocation(&index), iconPath);
    // An index without an icon path reads as 0, as in the first row, where 5 was given.
    QCOMPARE(index, iconPath.isEmpty() ? 0 : iconIndex);
    QCOMPARE(link.ShowCmd(), showCommand);
    std::uint32_t flags = 0;
    QCOMPARE(link.GetFlags(&flags), 0L);
    QCOMPARE(flags, runAs ? 0x2000u : 0u);
}

void TestShellUtilities::runAsAdministratorSetOnce()
{
    const QString path = At(QStringLiteral("Admin.desktop"));
    for (int i = 0; i < 2; ++i)
        QVERIFY(CreateShortcut(QStringLiteral("/usr/bin/app"), QString(), path, QString(), QString(), QString(), 0, 1, true));
    // Writing the same launcher twice with runAs must not give a second flags line: the second
    // write replaces the first rather than adding to it.
    QCOMPARE(ReadText(path).count(QStringLiteral("\nX-Velmora-LinkFlags=")), 1);
    std::uint32_t flags = 0;
    Load(path).GetFlags(&flags);
    QCOMPARE(flags, 0x2000u);

    // The file is replaced whole: without the flag it is gone.
    QVERIFY(CreateShortcut(QStringLiteral("/usr/bin/app"), QString(), path, QString(), QString(), QString(), 0, 1, false));
    Load(path).GetFlags(&flags);
    QCOMPARE(flags, 0u);
}

void TestShellUtilities::lengths_data()
{
    QTest::addColumn<int>("field");   // 0 target, 1 arguments, 2 shortcut path, 3 description, 4 working folder, 5 icon
    QTest::addColumn<int>("units");
    QTest::addColumn<bool>("surrogateAtEnd");
    QTest::addColumn<bool>("written");

    // 259 UTF-16 units is the longest value that is kept whole. The second row ends in a surrogate
    // pair, so the pair fills units 258 and 259.
    QTest::newRow("259-unit target: stored whole") << 0 << 259 << false << true;
    QTest::newRow("259-unit target ending in a pair") << 0 << 259 << true << true;
    QTest::newRow("259-unit shortcut path") << 2 << 259 << false << true;
    QTest::newRow("259-unit working folder") << 4 << 259 << false << true;
    const char *const fields[] = {"target", "arguments", "shortcut path", "description", "working folder", "icon"};
    // One unit more in any of the six fields makes the whole call fail and write nothing.
    for (int field = 0; field < 6; ++field)
        QTest::addRow("260-unit %s: nothing written", fields[field]) << field << 260 << false << false;
}

void TestShellUtilities::lengths()
{
    QFETCH(int, field);
    QFETCH(int, units);
    QFETCH(bool, surrogateAtEnd);
    QFETCH(bool, written);

    QStringList texts{QStringLiteral("/usr/bin/app"), QStringLiteral("-v"), At(QStringLiteral("Long.desktop")),
                      QStringLiteral("Backs up"), QStringLiteral("/home/u"), QStringLiteral("/opt/icon.png")};
    // The folder's path, then as many letters as fill the length (a path of one folder
    // and one name, a name within the file system's 255 bytes).
    QString text = field == 2 ? folder.path() + QLatin1Char('/') : QStringLiteral("/");
    const QString end = surrogateAtEnd ? QStringLiteral("\U0001F4BE") : QString();
    text += QString(units - text.size() - end.size() - (field == 2 ? 8 : 0), QLatin1Char('x')) + end;
    if (field == 2)
        text += QStringLiteral(".desktop");
    QCOMPARE(text.size(), units);
    texts[field] = text;

    // The call's result, whether the file exists and the folder's entry count must all agree. A
    // rejected length must not leave a partial or temporary file behind.
    QCOMPARE(CreateShortcut(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], 0, 1, false), written);
    QCOMPARE(QFileInfo::exists(texts[2]), written);
    QCOMPARE(Snapshot(folder.path()).size(), written ? 1 : 0);
    if (!written)
        return;
    const Shell::ShellLink link = Load(texts[2]);
    int index = 0;
    // CurFile is the path the link was loaded from; comparing the whole list shows that no field
    // was cut.
    const QStringList read{link.Path(), link.Arguments(), link.CurFile(), link.Description(), link.WorkingDirectory(),
                           link.IconLocation(&index)};
    QCOMPARE(read, texts);
}

void TestShellUtilities::unwritable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("readOnlyFolder");

    const QString app = QStringLiteral("/usr/bin/app");
    QTest::newRow("in a missing folder") << "missing/App.desktop" << app << false;
    QTest::newRow("below a file") << "file/App.desktop" << app << false;
    // The test makes "folder" a directory and "file" a regular file, so these rows write onto a
    // directory and below a file.
    QTest::newRow("a folder in the way") << "folder" << app << false;
    QTest::newRow("path not valid UTF-16") << QStringLiteral("App\xDC80.desktop") << app << false;
    // Keep.desktop already exists, so a failure must leave its old text unchanged rather than
    // removing or truncating it.
    QTest::newRow("target not valid UTF-16: the old launcher stays")
        << "Keep.desktop" << QStringLiteral("/usr/bin/\xDC80") << false;
    QTest::newRow("read-only folder: the old launcher stays") << "Keep.desktop" << app << true;
}

void TestShellUtilities::unwritable()
{
    QFETCH(QString, name);
    QFETCH(QString, target);
    QFETCH(bool, readOnlyFolder);
    // The superuser ignores the folder's missing write bit, so the read-only row would not fail.
    if (readOnlyFolder && geteuid() == 0)
        QSKIP("the superuser writes into a read-only folder");

    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder")));
    QFile file(At(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The old launcher, with target /usr/bin/old, is what both "stays" rows must find unchanged
    // afterwards.
    QVERIFY(CreateShortcut(QStringLiteral("/usr/bin/old"), QString(), At(QStringLiteral("Keep.desktop")), QString(), QString(),
                           QString(), 0, 1, false));
    if (readOnlyFolder)
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
    const QMap<QString, QString> before = Snapshot(folder.path());

    QVERIFY(!CreateShortcut(target, QStringLiteral("-v"), At(name), QStringLiteral("new"), QString(), QString(), 0, 1, true));
    // Write permission is restored before any comparison can end the row early; cleanup only
    // resets the entries, not the folder itself, and could not delete from a read-only folder.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(Snapshot(folder.path()), before);
    // Nothing may have been created inside the directory that was in the way.
    QCOMPARE(Snapshot(At(QStringLiteral("folder"))).size(), 0);
}

void TestShellUtilities::hostileTextsStayInTheirValues()
{
    const QStringList tricky{
        QStringLiteral(" "), QStringLiteral("  both  "), QStringLiteral("tab\there"), QStringLiteral("cr\rlf\r\n"),
        QStringLiteral("\\n is not a line break"), QStringLiteral("\\"), QStringLiteral("ends in \\"),
        QStringLiteral("\"quoted\" and \"\"\"triple\"\"\""), QStringLiteral("$(id) `id` ${HOME}"), QStringLiteral("%f %% %"),
        QStringLiteral("a=b\n[Desktop Entry]\nExec=evil"), QStringLiteral("#comment"), QStringLiteral("\\s\\t\\\\"),
        QStringLiteral("Grüße, 日本語, \U0001F4BE"), QStringLiteral("'single' ~ < > | & ; * ? ( )"),
        QStringLiteral("\uFEFFbegins with what reads as a byte-order mark"), QStringLiteral("\uFFFEand a swapped one"),
    };
    const QString path = At(QStringLiteral("Tricky.desktop"));
    for (const QString &text : tricky) {
        const QString target = QStringLiteral("/opt/") + text;
        // Each tricky text goes into every field at once and is written over the same file in
        // turn. runAs is set, so the flags key must be the ninth.
        QVERIFY(CreateShortcut(target, text, path, text, text, text, 0, 1, true));
        const QString written = ReadText(path);
        bool wellFormed = false;
        const QStringList keys = Keys(written, &wellFormed);
        QVERIFY2(wellFormed, qPrintable(written));
        // Exactly these keys, in this order: an embedded line break, group header or "key=value"
        // must not start a line of its own.
        QCOMPARE(keys, L({"Type", "Name", "Comment", "Exec", "Path", "Icon", "X-Velmora-IconIndex", "X-Velmora-ShowCommand",
                          "X-Velmora-LinkFlags"}));
        const Shell::ShellLink link = Load(path);
        QCOMPARE(link.Path(), target);
        QCOMPARE(QProcess::splitCommand(link.Arguments()), QProcess::splitCommand(text));
        QCOMPARE(link.Description(), text);
        QCOMPARE(link.WorkingDirectory(), text);
        int index = -1;
        QCOMPARE(link.IconLocation(&index), text);
    }
}

void TestShellUtilities::readsAHandWrittenLauncher()
{
    const QString path = At(QStringLiteral("hand.desktop"));
    // The hand-written file uses CRLF, a comment, a group before and after "[Desktop Entry]", a
    // localised key and spaces around '='. Only the "[Desktop Entry]" group's values are read, so
    // Exec=wrong and Path=/wrong are ignored.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("# made by hand\r\n[Other Group]\r\nExec=wrong\r\n\r\n[Desktop Entry]\r\nType=Application\r\n"
               "Name=Hand\r\nName[de]=Hand\r\nComment = Spaces around the sign\r\n"
               "Exec=\"/opt/my app\" --flag \"two words\" 100%%\r\nX-Velmora-ShowCommand=3\r\n[Later]\r\nPath=/wrong\r\n");
    file.close();
    long result = -1;
    const Shell::ShellLink link = Load(path, &result);
    QCOMPARE(result, 0L);
    QCOMPARE(link.Path(), QStringLiteral("/opt/my app"));
    // "100%%" in Exec reads back as one argument "100%".
    QCOMPARE(QProcess::splitCommand(link.Arguments()), (L({"--flag", "two words", "100%"})));
    QCOMPARE(link.Description(), QStringLiteral("Spaces around the sign"));
    QVERIFY(link.WorkingDirectory().isEmpty());
    QCOMPARE(link.ShowCmd(), 3);

    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("Exec=/usr/bin/app\n");
    file.close();
    // A file with no group header fails with EINVAL, and a missing file fails with ENOENT.
    Load(path, &result);
    QCOMPARE(result, long(EINVAL));
    Load(At(QStringLiteral("missing.desktop")), &result);
    QCOMPARE(result, long(ENOENT));
}

void TestShellUtilities::argumentsOfAHandWrittenLauncher_data()
{
    QTest::addColumn<QByteArray>("exec");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("plain") << QByteArray("/bin/app -a b") << L({"-a", "b"});
    // A quoted empty argument is dropped from the arguments that are read, wherever it stands.
    QTest::newRow("an empty argument") << QByteArray("/bin/app \"\" x") << L({"x"});
    QTest::newRow("only an empty argument") << QByteArray("/bin/app \"\"") << QStringList();
    QTest::newRow("empty ones around") << QByteArray("/bin/app \"\" x \"\" y \"\"") << L({"x", "y"});
    // White space that the launcher format does not cut at but a command line does.
    QTest::newRow("carriage return") << QByteArray("/bin/app \"a\rb\" c") << L({"a\rb", "c"});
    QTest::newRow("form feed") << QByteArray("/bin/app x\fy") << L({"x\fy"});
    // Both this row and the next must stay one argument: the space character between the letters
    // does not split it.
    QTest::newRow("no-break space") << QByteArray("/bin/app a\xc2\xa0" "b") << L({"a\xc2\xa0" "b"});
    QTest::newRow("ideographic space") << QByteArray("/bin/app \xe6\x97\xa5\xe3\x80\x80\xe6\x9c\xac")
                                       << L({"\xe6\x97\xa5\xe3\x80\x80\xe6\x9c\xac"});
}

// What Load reads from a launcher's Exec it writes back with Save, and reads again the same.
void TestShellUtilities::argumentsOfAHandWrittenLauncher()
{
    QFETCH(QByteArray, exec);
    QFETCH(QStringList, arguments);
    const QString path = At(QStringLiteral("hand.desktop"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nExec=" + exec + '\n');
    file.close();
    long result = -1;
    Shell::ShellLink link = Load(path, &result);
    QCOMPARE(result, 0L);
    QCOMPARE(link.Path(), QStringLiteral("/bin/app"));
    QCOMPARE(QProcess::splitCommand(link.Arguments()), arguments);

    const QString again = At(QStringLiteral("again.desktop"));
    // Comparing the saved-and-reloaded Arguments text exactly, not just after splitting, shows
    // that Save writes back what Load produced.
    QCOMPARE(link.Save(reinterpret_cast<const char16_t *>(again.utf16()), false), 0L);
    const Shell::ShellLink back = Load(again, &result);
    QCOMPARE(result, 0L);
    QCOMPARE(back.Path(), link.Path());
    QCOMPARE(back.Arguments(), link.Arguments());
}

void TestShellUtilities::iconOfAHandWrittenLauncher_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("index");
    QTest::newRow("icon and index") << QByteArray("Icon=/i.png\nX-Velmora-IconIndex=2\n") << "/i.png" << 2;
    QTest::newRow("index before icon") << QByteArray("X-Velmora-IconIndex=3\nIcon=/i.png\n") << "/i.png" << 3;
    QTest::newRow("icon alone") << QByteArray("Icon=/i.png\n") << "/i.png" << 0;
    // An index without an icon, or with an empty icon, reads as no icon and index 0.
    QTest::newRow("index alone") << QByteArray("X-Velmora-IconIndex=2\n") << QString() << 0;
    QTest::newRow("index with an empty icon") << QByteArray("Icon=\nX-Velmora-IconIndex=2\n") << QString() << 0;
}

// The icon location Load reads, and again after Save.
void TestShellUtilities::iconOfAHandWrittenLauncher()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, file);
    QFETCH(int, index);
    const QString path = At(QStringLiteral("hand.desktop"));
    const QString again = At(QStringLiteral("again.desktop"));
    QFile hand(path);
    QVERIFY(hand.open(QIODevice::WriteOnly));
    hand.write("[Desktop Entry]\nExec=/bin/app\n" + lines);
    hand.close();
    long result = -1;
    // The first pass reads the hand-written file and saves it to again.desktop. The second pass
    // reads that copy and saves it over itself, so both must give the same icon and index.
    for (const QString &read : {path, again}) {
        Shell::ShellLink link = Load(read, &result);
        QCOMPARE(result, 0L);
        int readIndex = -1;
        QCOMPARE(link.IconLocation(&readIndex), file);
        QCOMPARE(readIndex, index);
        QCOMPARE(link.Save(reinterpret_cast<const char16_t *>(again.utf16()), false), 0L);
    }
}

void TestShellUtilities::executableFileName_data()
{
    QTest::addColumn<int>("size");     // units of the buffer; -1 the path's length, -2 one more
    QTest::addColumn<int>("kept");     // units kept; -1 the path's length, -2 one less
    QTest::addColumn<int>("result");   // -1 the path's length, -3 the buffer's size

    // A buffer of the path's length plus one holds the path and its NUL, and the call returns the
    // path's length.
    QTest::newRow("room for the path and its NUL") << -2 << -1 << -1;
    // One unit short, the path loses its last unit to make room for the NUL, and the call returns
    // the buffer size to show that it was cut.
    QTest::newRow("one unit short: cut") << -1 << -2 << -3;
    QTest::newRow("room for the NUL alone") << 1 << 0 << -3;
    // With a size of 0 nothing is written and 0 is returned.
    QTest::newRow("no room at all") << 0 << 0 << 0;
    QTest::newRow("the home platform's 260") << 260 << -1 << -1;
}

void TestShellUtilities::executableFileName()
{
    QFETCH(int, size);
    QFETCH(int, kept);
    QFETCH(int, result);
    const QString path = QCoreApplication::applicationFilePath();
    // The path is kept below 259 units, so the 260-unit buffer row always holds it whole.
    QVERIFY(path.size() < 259);
    QCOMPARE(GetModuleExecutableFileName(), path);

    const int length = path.size();
    // For example, with a 30-unit path the "one unit short" row becomes size 30, 29 units kept and
    // a result of 30.
    size = size == -1 ? length : size == -2 ? length + 1 : size;
    kept = kept == -1 ? length : kept == -2 ? length - 1 : kept;
    result = result == -1 ? length : result == -3 ? size : result;
    // The extra last element is a sentinel that must still be '#' after the call.
    std::vector<char16_t> buffer(std::size_t(size) + 1, u'#');   // one more: nothing written past `size`
    QCOMPARE(int(Os::ExecutableFileName(buffer.data(), std::uint32_t(size))), result);
    QCOMPARE(buffer.back(), u'#');
    // No NUL is written into an empty buffer, so reading it as a string would run into the '#'
    // fill.
    if (size == 0)
        return;
    // fromUtf16 reads up to the NUL, so this also checks that the NUL sits right after the kept
    // units.
    QCOMPARE(QString::fromUtf16(buffer.data()), path.left(kept));
}

// Runs the tests with a QCoreApplication, which applicationFilePath needs.
QTEST_GUILESS_MAIN(TestShellUtilities)
#include "tst_shellutilities.moc"
