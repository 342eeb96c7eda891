/*
 * Tests the ordering rules of FileModelSorter and UserPlacesSorter. compare() builds two records
 * from compact specs and calls Compare in both directions, so each data row fixes a strict
 * less-than result for each direction; two false results mean the pair counts as equal for that
 * column. localeAwareNames sorts plain file names by column 0 to check the collation. main pins an
 * English locale before the test object runs, so name order does not depend on the machine.
 */
#include "filemodel/filemodelsorter.h"
#include "support/testrecord.h"
#include "support/usersandbox.h"

#include <QtTest>

using namespace VelmoraQT;

namespace {

// Lets a row set the type text and display name the sorters read; an empty display name falls back
// to the file name.
class TypedRecord : public TestRecord
{
public:
    using TestRecord::TestRecord;
    QString displayType;
    QString displayName;
    QString GetDisplayType() override { return displayType; }
    QString GetDisplayName() override { return displayName.isEmpty() ? GetFileName() : displayName; }
};

// A record written compactly: "d:/x/name" is a directory, "f:/x/name" a file; optional
// ",size", ",type text", ",minutes since 2020", ",display name".
std::shared_ptr<TypedRecord> R(const QString &spec)
{
    const QStringList parts = spec.split(QLatin1Char(','));
    const bool dir = parts[0].startsWith(QLatin1String("d:"));
    const bool computer = parts[0].startsWith(QLatin1String("c:"));
    // mid(2) drops the two-letter prefix, so "d:/x/b" becomes "/x/b". The "c:" prefix is tested
    // first and gives ft_computer. A missing size field gives toLongLong() of an empty string,
    // which is 0.
    auto r = std::make_shared<TypedRecord>(parts[0].mid(2), computer ? ft_computer : dir ? ft_directory : ft_file,
                                           parts.value(1).toLongLong());
    r->displayType = parts.value(2);
    // The fourth field is minutes after 2020-01-01 00:00 UTC, so "5" gives 00:05. An empty or
    // absent field leaves the record's own modified time untouched.
    if (parts.size() > 3 && !parts[3].isEmpty())
        r->modified = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC).addSecs(parts[3].toInt() * 60);
    // value(4) is empty when the field is absent, which makes GetDisplayName fall back to the file
    // name.
    r->displayName = parts.value(4);
    return r;
}

} // namespace

static const UserSandbox sandbox;

class TestFileModelSorter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void compare_data();
    void compare();
    void localeAwareNames();
};

void TestFileModelSorter::compare_data()
{
    // aFirst is Compare(column, a, b) and bFirst is Compare(column, b, a).
    QTest::addColumn<bool>("places");
    QTest::addColumn<uint>("column");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("aFirst");
    QTest::addColumn<bool>("bFirst");

    // Name
    QTest::newRow("name: folder b before file a") << false << 0u << "d:/x/b" << "f:/x/a" << true << false;
    QTest::newRow("name: by file name") << false << 0u << "f:/x/a" << "f:/x/b" << true << false;
    QTest::newRow("name: equal names by path") << false << 0u << "f:/p/n" << "f:/q/n" << true << false;
    QTest::newRow("name: same record") << false << 0u << "f:/p/n" << "f:/p/n" << false << false;
    // compare() retypes b as ft_symlink_directory for this tag. Folder z still comes first, so
    // here that type is not grouped with folders.
    QTest::newRow("name: 151 is a file") << false << 0u << "d:/x/z" << "f:/x/a" << true << false;
    // Size
    QTest::newRow("size: folder first whatever the sizes") << false << 1u << "d:/x/d,999999" << "f:/x/f,1" << true << false;
    QTest::newRow("size: smaller first") << false << 1u << "f:/x/a,10" << "f:/x/b,9" << false << true;
    QTest::newRow("size: equal sizes, no tie-break") << false << 1u << "f:/x/a,5" << "f:/x/b,5" << false << false;
    // Both sizes are at or above 2^32, so the pair orders correctly only if sizes are not cut to
    // 32 bits.
    QTest::newRow("size: 64-bit") << false << 1u << "f:/x/a,4294967296" << "f:/x/b,4294967297" << true << false;
    // Type
    QTest::newRow("type: same type by name") << false << 2u << "f:/x/b,0,Text" << "f:/x/a,0,Text" << false << true;
    // Archive sorts before Folder, so the type text alone decides and the folder loses its usual
    // lead.
    QTest::newRow("type: text alone, folder not first") << false << 2u << "d:/x/d,0,Folder" << "f:/x/f,0,Archive" << false << true;
    QTest::newRow("type: same type, folder first") << false << 2u << "d:/x/z,0,T" << "f:/x/a,0,T" << true << false;
    // Date
    QTest::newRow("date: earlier first") << false << 3u << "f:/x/a,0,,5" << "f:/x/b,0,,4" << false << true;
    QTest::newRow("date: equal, no tie-break") << false << 3u << "f:/x/a,0,,5" << "f:/x/b,0,,5" << false << false;
    // Details
    QTest::newRow("details: by path") << false << 4u << "f:/b/a" << "f:/a/z" << false << true;
    QTest::newRow("details: same path by name") << false << 4u << "f:/a/y" << "f:/a/x" << false << true;
    // Beyond the columns
    QTest::newRow("column 5") << false << 5u << "f:/x/a" << "f:/x/b" << false << false;
    QTest::newRow("column 99") << false << 99u << "d:/x/a" << "f:/x/b" << false << false;
    // User places
    QTest::newRow("places: computer after a drive, name") << true << 0u << "c:/Computer" << "d:/C:" << false << true;
    QTest::newRow("places: computer after a drive, size") << true << 1u << "c:/Computer" << "d:/C:" << false << true;
    QTest::newRow("places: two computer roots") << true << 0u << "c:/A" << "c:/B" << false << false;
    QTest::newRow("places: by display name, not file name") << true << 0u << "d:/x/a,0,,,Zeta" << "d:/x/b,0,,,Alpha" << false << true;
    QTest::newRow("places: folder before file") << true << 0u << "d:/x/z" << "f:/x/a" << true << false;
    QTest::newRow("places: other columns as the base") << true << 1u << "f:/x/a,1" << "f:/x/b,2" << true << false;
}

void TestFileModelSorter::compare()
{
    QFETCH(bool, places);
    QFETCH(uint, column);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, aFirst);
    QFETCH(bool, bFirst);
    std::unique_ptr<FileModelSorter> sorter(places ? new UserPlacesSorter : new FileModelSorter);
    auto ra = R(a), rb = R(b);
    // The row tag is the only way this row is told apart from the others.
    if (QByteArray(QTest::currentDataTag()).contains("151"))
        rb->type = ft_symlink_directory;
    QCOMPARE(sorter->Compare(column, ra, rb), aFirst);
    QCOMPARE(sorter->Compare(column, rb, ra), bFirst);
}

void TestFileModelSorter::localeAwareNames()
{
    // Pinned in main(): English collation puts letter case after the letter, unlike
    // code-unit order, where every capital comes first.
    FileModelSorter sorter;
    QStringList names = {QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("Ä"),
                         QStringLiteral("c")};
    QList<FileInfoPtr> records;
    for (const QString &n : names)
        records << R(QStringLiteral("f:/x/") + n);
    // stable_sort needs Compare to act as a strict weak order. Names that compare equal keep their
    // input order.
    std::stable_sort(records.begin(), records.end(),
                     [&](const FileInfoPtr &x, const FileInfoPtr &y) { return sorter.Compare(0, x, y); });
    QStringList sorted;
    for (const auto &r : records)
        sorted << r->GetFileName();
    // Code-unit order would put B before a; the expected order puts each capital or accented
    // letter beside its base letter.
    QCOMPARE(sorted, (QStringList{QStringLiteral("a"), QStringLiteral("Ä"), QStringLiteral("b"), QStringLiteral("B"),
                                  QStringLiteral("c")}));
    QVERIFY(sorter.inherits("QObject"));
}

int main(int argc, char **argv)
{
    // Set before QCoreApplication is created, so the locale and LC_ALL are already in place when
    // the application and the tests start.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    qputenv("LC_ALL", "en_US.UTF-8");
    QCoreApplication app(argc, argv);
    TestFileModelSorter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_filemodelsorter.moc"
