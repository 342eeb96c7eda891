/*
 * Checks FileModelFilter against its settings: the shell values it reads from the registry store,
 * what a fresh filter holds, which records AcceptFileObject lets through for each mix of type,
 * attributes and setters, how name patterns work with the switch that turns them on, when
 * filterChanged fires, and that overridden getters take effect. Tests that depend on shell values
 * write the store before they create the filter that reads it. cleanup deletes the store after
 * every row, so no value carries over into the next filter. Records are built by TestRecord under
 * the path /d/.
 */
#include "filemodel/filemodelfilter.h"
#include "os/registry.h"
#include "support/testrecord.h"
#include "support/usersandbox.h"

#include <QtTest>

using namespace VelmoraQT;

namespace {

// Key whose Hidden and ShowSuperHidden values WriteShellSettings sets; backslashes separate its
// parts here, while the store written by hand in readingNeverCreatesTheKey names the same key with
// forward slashes.
const char *const AdvancedKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";

// Writes the shell settings the filter reads; a negative value leaves the value out.
void WriteShellSettings(qint64 hidden, qint64 superHidden)
{
    // Starts from no store at all, so a value left by an earlier row cannot mix with this one;
    // with both arguments negative the store stays absent, which is the "no store" row.
    QFile::remove(Os::Registry::StoreFile());
    if (hidden < 0 && superHidden < 0)
        return;
    // OpenKey is asked to create the key (the true argument) and must return 0. A failing QCOMPARE
    // returns only from this helper, so the failure is recorded while the calling test goes on.
    Os::Registry::Key key = nullptr;
    QCOMPARE(Os::Registry::OpenKey(Os::Registry::Root::CurrentUser, AdvancedKey, Os::Registry::Access::ReadWrite,
                                   true, &key),
             0L);
    // Each value is stored as a 32-bit unsigned number; a negative argument skips it, so a row
    // such as "Hidden 1" with -1 has no ShowSuperHidden value at all.
    if (hidden >= 0)
        QCOMPARE(Os::Registry::SetValue(key, "Hidden", quint32(hidden)), 0L);
    if (superHidden >= 0)
        QCOMPARE(Os::Registry::SetValue(key, "ShowSuperHidden", quint32(superHidden)), 0L);
    Os::Registry::CloseKey(key);
}

// The default type is ft_file, so names such as autoexec.bat and config.sys are tested as files
// unless a caller passes another type.
std::shared_ptr<TestRecord> File(const QString &name, file_type type = ft_file)
{
    return TestRecord::Make(QStringLiteral("/d/") + name, type);
}

// Overrides one getter: AcceptFileObject must see it.
class NoFilesFilter : public FileModelFilter
{
public:
    // Returns false even though the base filter's own setting keeps its fresh default of true;
    // gettersReachedThroughTheVirtualTable passes only if AcceptFileObject calls this override,
    // refusing files while directories still pass.
    bool ShowFiles() const override { return false; }
};

} // namespace

// A static object, so it exists before the first test runs; initTestCase checks that the registry
// store file lies inside it before any test writes or removes that file.
static const UserSandbox sandbox;

class TestFileModelFilter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(sandbox.Contains(Os::Registry::StoreFile())); }
    // Runs after each row of each test, so a store written by one row, or the hand-written one in
    // readingNeverCreatesTheKey, never reaches the next filter.
    void cleanup() { QFile::remove(Os::Registry::StoreFile()); }

    void shellSettings_data();
    void shellSettings();
    void readingNeverCreatesTheKey();
    void freshFilterDefaults();
    void acceptance_data();
    void acceptance();
    void nameFilters();
    void resetAndSignals();
    void gettersReachedThroughTheVirtualTable();
};

// A value of -1 leaves that setting out of the store. By these rows, Hidden 1 shows hidden and
// system items, Hidden 2 shows only system items, and a missing or other Hidden shows neither. The
// protected names pass only when Hidden is 1 or 2 and ShowSuperHidden is nonzero, so
// ShowSuperHidden 7 counts like 1, and ShowSuperHidden on its own changes nothing.
void TestFileModelFilter::shellSettings_data()
{
    QTest::addColumn<qint64>("hidden");
    QTest::addColumn<qint64>("superHidden");
    QTest::addColumn<bool>("showHidden");
    QTest::addColumn<bool>("showSystem");
    QTest::addColumn<bool>("protectedHidden");

    QTest::newRow("no store") << qint64(-1) << qint64(-1) << false << false << true;
    QTest::newRow("Hidden 0") << qint64(0) << qint64(1) << false << false << true;
    QTest::newRow("Hidden 1") << qint64(1) << qint64(-1) << true << true << true;
    QTest::newRow("Hidden 1, ShowSuperHidden 1") << qint64(1) << qint64(1) << true << true << false;
    QTest::newRow("Hidden 1, ShowSuperHidden 0") << qint64(1) << qint64(0) << true << true << true;
    QTest::newRow("Hidden 2") << qint64(2) << qint64(-1) << false << true << true;
    QTest::newRow("Hidden 2, ShowSuperHidden 7") << qint64(2) << qint64(7) << false << true << false;
    QTest::newRow("only ShowSuperHidden") << qint64(-1) << qint64(1) << false << false << true;
}

// protectedHidden true means AcceptFileObject refuses both protected names as plain files, so the
// expected acceptance is its negation.
void TestFileModelFilter::shellSettings()
{
    QFETCH(qint64, hidden);
    QFETCH(qint64, superHidden);
    QFETCH(bool, showHidden);
    QFETCH(bool, showSystem);
    QFETCH(bool, protectedHidden);
    WriteShellSettings(hidden, superHidden);
    FileModelFilter filter;
    QCOMPARE(filter.ShowHidden(), showHidden);
    QCOMPARE(filter.ShowSystem(), showSystem);
    QCOMPARE(filter.AcceptFileObject(File(QStringLiteral("autoexec.bat"))), !protectedHidden);
    QCOMPARE(filter.AcceptFileObject(File(QStringLiteral("config.sys"))), !protectedHidden);
}

void TestFileModelFilter::readingNeverCreatesTheKey()
{
    FileModelFilter filter;
    // The filter has just been built with no store present, and building it must not create the
    // store file.
    QVERIFY(!QFile::exists(Os::Registry::StoreFile()));
    // A value that is not a number reads as missing.
    QDir().mkpath(QFileInfo(Os::Registry::StoreFile()).absolutePath());
    QFile store(Os::Registry::StoreFile());
    QVERIFY(store.open(QIODevice::WriteOnly));
    // The store is a text file with one section per key, slashes in place of backslashes; here
    // Hidden holds a non-number, which must leave both hidden and system items off.
    store.write("[Software/Microsoft/Windows/CurrentVersion/Explorer/Advanced]\nHidden=yes\n");
    store.close();
    FileModelFilter garbled;
    QVERIFY(!garbled.ShowHidden());
    QVERIFY(!garbled.ShowSystem());
    Os::Registry::Key key = nullptr;
    // Even with the create argument true, read access must not create the missing key: the call
    // returns ENOENT and the key stays null.
    QCOMPARE(Os::Registry::OpenKey(Os::Registry::Root::CurrentUser, "Software\\Other", Os::Registry::Access::Read,
                                   true, &key),
             long(ENOENT));
    QVERIFY(!key);
}

void TestFileModelFilter::freshFilterDefaults()
{
    FileModelFilter filter;
    QVERIFY(filter.ShowDirs());
    QVERIFY(filter.ShowFiles());
    QVERIFY(filter.ShowDrives());
    QVERIFY(filter.ShowSymlinks());
    QVERIFY(!filter.ShowHidden());
    QVERIFY(!filter.ShowSystem());
    QVERIFY(filter.NameFilters().isEmpty());
    QVERIFY(!filter.NameFilterDisables());
    // The switch is also a Qt property named nameFilterDisables. Reading it through the
    // meta-object agrees with the getter, and setProperty returns true and changes what
    // NameFilterDisables returns.
    QVERIFY(!filter.property("nameFilterDisables").toBool());
    QVERIFY(filter.setProperty("nameFilterDisables", true));
    QVERIFY(filter.NameFilterDisables());
    QVERIFY(filter.AcceptRootObject(File(QStringLiteral("x"), ft_computer)));
    // The class is registered with its namespace-qualified name, so className carries the
    // VelmoraQT prefix.
    QCOMPARE(QByteArray(filter.metaObject()->className()), QByteArray("VelmoraQT::FileModelFilter"));
}

// The type column holds raw file_type numbers, cast in acceptance; the row names say how the
// filter must treat each of them. For example, 151 is refused under nofiles like any file, yet
// passes under nodirs.
void TestFileModelFilter::acceptance_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("system");
    QTest::addColumn<bool>("symlink");
    QTest::addColumn<QString>("settings");   // setters applied to a fresh filter
    QTest::addColumn<bool>("accepted");

    QTest::newRow("plain file") << "a.txt" << 0 << false << false << false << "" << true;
    QTest::newRow("protected name is case-sensitive") << "CONFIG.SYS" << 0 << false << false << false << "" << true;
    QTest::newRow("protected directory name is no file") << "config.sys" << 128 << false << false << false << "" << true;
    QTest::newRow("hidden file") << ".x" << 0 << true << false << false << "" << false;
    QTest::newRow("hidden file shown") << ".x" << 0 << true << false << false << "hidden" << true;
    // Dot and dot-dot directories pass even with the hidden attribute set, but the system
    // attribute on dot-dot still has it refused.
    QTest::newRow("hidden dot-dot directory") << ".." << 128 << true << false << false << "" << true;
    QTest::newRow("hidden dot directory") << "." << 128 << true << false << false << "" << true;
    QTest::newRow("dot-dot with system attribute") << ".." << 128 << true << true << false << "" << false;
    QTest::newRow("system file") << "s" << 0 << false << true << false << "" << false;
    QTest::newRow("system file shown") << "s" << 0 << false << true << false << "system" << true;
    QTest::newRow("symbolic link") << "l" << 5 << false << false << true << "" << true;
    QTest::newRow("symbolic link hidden") << "l" << 5 << false << false << true << "nolinks" << false;
    QTest::newRow("no files: plain") << "a" << 0 << false << false << false << "nofiles" << false;
    QTest::newRow("no files: 150") << "m" << 150 << false << false << false << "nofiles" << false;
    QTest::newRow("no files: 151") << "l" << 151 << false << false << false << "nofiles" << false;
    QTest::newRow("no files: 155") << "x" << 155 << false << false << false << "nofiles" << false;
    QTest::newRow("no files: directory stays") << "d" << 128 << false << false << false << "nofiles" << true;
    QTest::newRow("no dirs: directory") << "d" << 128 << false << false << false << "nodirs" << false;
    QTest::newRow("no dirs: drive") << "C:" << 131 << false << false << false << "nodirs" << false;
    QTest::newRow("no dirs: 151 is a file") << "l" << 151 << false << false << false << "nodirs" << true;
    // After Reset every Show setting is off, so a record of either kind is refused until a later
    // setter such as "files" turns one back on.
    QTest::newRow("reset: directory") << "d" << 128 << false << false << false << "reset" << false;
    QTest::newRow("reset: file") << "f" << 0 << false << false << false << "reset" << false;
    QTest::newRow("reset then files") << "f" << 0 << false << false << false << "reset,files" << true;
}

void TestFileModelFilter::acceptance()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(bool, hidden);
    QFETCH(bool, system);
    QFETCH(bool, symlink);
    QFETCH(QString, settings);
    QFETCH(bool, accepted);

    FileModelFilter filter;
    // Applies the comma-separated setters in order, so "reset,files" resets first and then shows
    // files. An empty string leaves the fresh filter as it is, and an unknown word fails the row.
    for (const QString &s : settings.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (s == QLatin1String("hidden")) filter.ShowHidden(true);
        else if (s == QLatin1String("system")) filter.ShowSystem(true);
        else if (s == QLatin1String("nolinks")) filter.ShowSymlinks(false);
        else if (s == QLatin1String("nofiles")) filter.ShowFiles(false);
        else if (s == QLatin1String("nodirs")) filter.ShowDirs(false);
        else if (s == QLatin1String("files")) filter.ShowFiles(true);
        else if (s == QLatin1String("reset")) filter.Reset();
        else QFAIL("unknown setting");
    }
    // A record class whose attribute answers the test sets.
    class Record : public TestRecord
    {
    public:
        using TestRecord::TestRecord;
        // Plain fields, so each row can set the attributes after construction; the overrides below
        // return them, so IsHidden and IsSystem answer exactly what the row asks for.
        bool hiddenFlag = false, systemFlag = false;
        bool IsHidden() const override { return hiddenFlag; }
        bool IsSystem() const override { return systemFlag; }
    };
    // The raw number is cast to file_type, so rows can use values that no named constant in this
    // file spells out.
    auto record = std::make_shared<Record>(QStringLiteral("/d/") + name, static_cast<file_type>(type));
    record->hiddenFlag = hidden;
    record->systemFlag = system;
    record->symlink = symlink;
    QCOMPARE(filter.AcceptFileObject(record), accepted);
}

void TestFileModelFilter::nameFilters()
{
    FileModelFilter filter;
    filter.SetNameFilters({QStringLiteral("*.txt"), QStringLiteral("read?e")});
    QCOMPARE(filter.NameFilters(), (QStringList{QStringLiteral("*.txt"), QStringLiteral("read?e")}));
    QVERIFY(filter.AcceptFileObject(File(QStringLiteral("a.doc"))));   // switch off: patterns ignored
    filter.SetNameFilterDisables(true);
    QVERIFY(!filter.AcceptFileObject(File(QStringLiteral("a.doc"))));
    QVERIFY(filter.AcceptFileObject(File(QStringLiteral("a.txt"))));
    // Patterns match case-sensitively: *.txt refuses a.TXT.
    QVERIFY(!filter.AcceptFileObject(File(QStringLiteral("a.TXT"))));
    // read?e matches readme, with ? standing for one character, while xreadme fails because the
    // whole name must match.
    QVERIFY(filter.AcceptFileObject(File(QStringLiteral("readme"))));
    QVERIFY(!filter.AcceptFileObject(File(QStringLiteral("xreadme"))));   // exact match only
    // A directory passes whatever the patterns are; only files are matched against them here.
    QVERIFY(filter.AcceptFileObject(File(QStringLiteral("docs"), ft_directory)));
    QVERIFY(!filter.PassNameFilters(QStringLiteral("config.sys")));     // protected beats patterns
    filter.SetNameFilters({QStringLiteral("config.*")});
    // A pattern that matches a protected name still cannot let it through, while config.ini
    // passing config.* shows that the pattern itself works.
    QVERIFY(!filter.PassNameFilters(QStringLiteral("config.sys")));
    QVERIFY(filter.PassNameFilters(QStringLiteral("config.ini")));
}

void TestFileModelFilter::resetAndSignals()
{
    FileModelFilter filter;
    // Counts filterChanged: each Show setter and SetNameFilters emits once per call, Reset emits
    // once, and SetNameFilterDisables never emits.
    QSignalSpy changed(&filter, &FileModelFilter::filterChanged);
    filter.ShowDirs(true);
    filter.ShowDirs(true);
    QCOMPARE(changed.count(), 2);   // also when nothing changed
    filter.SetNameFilterDisables(true);
    QCOMPARE(changed.count(), 2);   // never signals
    filter.SetNameFilters({QStringLiteral("*.a")});
    filter.ShowFiles(true);
    filter.ShowDrives(false);
    filter.ShowHidden(true);
    filter.ShowSystem(true);
    filter.ShowSymlinks(true);
    // Two from ShowDirs, then one each from SetNameFilters and the five Show setters: 2 + 6 = 8.
    QCOMPARE(changed.count(), 8);
    filter.Reset();
    QCOMPARE(changed.count(), 9);
    // Reset turns dirs, files and drives off, unlike a fresh filter, which shows all three.
    QVERIFY(!filter.ShowDirs() && !filter.ShowFiles() && !filter.ShowDrives());
    QVERIFY(!filter.ShowHidden() && !filter.ShowSystem());
    QVERIFY(filter.ShowSymlinks());   // bit clear means links shown
    QVERIFY(filter.NameFilters().isEmpty());
    QVERIFY(filter.NameFilterDisables());   // the switch survives a reset
    QVERIFY(!filter.PassNameFilters(QStringLiteral("autoexec.bat")));   // and so do protected patterns
}

void TestFileModelFilter::gettersReachedThroughTheVirtualTable()
{
    NoFilesFilter filter;
    // A plain FileModelFilter accepts a.txt, as the "plain file" row shows; here only the override
    // can refuse it.
    QVERIFY(!filter.AcceptFileObject(File(QStringLiteral("a.txt"))));
    QVERIFY(filter.AcceptFileObject(File(QStringLiteral("d"), ft_directory)));
}

// No GUI application object is created: these tests need no widgets.
QTEST_GUILESS_MAIN(TestFileModelFilter)
#include "tst_filemodelfilter.moc"
