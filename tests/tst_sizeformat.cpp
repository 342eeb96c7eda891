#include "app/messagecatalogue.h"
#include "support/usersandbox.h"
#include "util/sizeformat.h"

#include <QtTest>

#include <thread>

using namespace VelmoraQT;

namespace {
// Units step by 1024; TiB is 1024^4 bytes.
constexpr double KiB = 1024.0;
constexpr double TiB = KiB * KiB * KiB * KiB;
}

static const UserSandbox sandbox;

class TestSizeFormat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unitTextsFilledOnceAcrossThreads();   // must run first: the first use of the unit texts
    void init() { QLocale::setDefault(QLocale::c()); }
    void toString_data();
    void toString();
    void fixedUnits_data();
    void fixedUnits();
    void chooseUnitAndDecimals();
    void parse_data();
    void parse();
    void decimalCommaLocale();
    void formatReturnsLength();
};

// Eight threads format 1536 bytes at the same moment, and each must get "1.50 KB" (1536 / 1024 =
// 1.5, two decimals).
void TestSizeFormat::unitTextsFilledOnceAcrossThreads()
{
    constexpr int threads = 8;
    std::vector<std::thread> workers;
    std::vector<QString> texts(threads);
    std::atomic<int> ready{0};
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            ++ready;
            // Busy-wait barrier: no thread formats until all eight have incremented ready.
            while (ready < threads) {
            }
            texts[std::size_t(t)] = CreateDataSize(1536, 2, DataSize::ZeroAsNumber)->ToKBString();
        });
    }
    for (auto &w : workers)
        w.join();
    for (const QString &text : texts)
        QCOMPARE(text, QStringLiteral("1.50 KB"));
}

void TestSizeFormat::toString_data()
{
    // zero picks the encoding seen in the rows: 0 gives empty text, 1 a number, 2 "Empty" and 3
    // "None". minimumUnit 0, 1 and 2 mean bytes, KB and MB, and decimals -1 lets the formatter
    // choose.
    QTest::addColumn<double>("bytes");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("zero");
    QTest::addColumn<int>("minimumUnit");
    QTest::addColumn<QString>("text");

    // 1000 bytes passes the 999 threshold and becomes 1000/1024 = 0.977 KB, with three decimals
    // below 10. 999 KiB stays in KB, while one byte more gives 0.976 MB. Negatives and 0.00005 are
    // treated as zero.
    QTest::newRow("999 bytes stay bytes") << 999.0 << -1 << 1 << 0 << "999 bytes";
    QTest::newRow("1000 bytes show in KB") << 1000.0 << -1 << 1 << 0 << "0.977 KB";
    QTest::newRow("1024 bytes: zero decimals dropped") << 1024.0 << -1 << 1 << 0 << "1 KB";
    QTest::newRow("threshold stays in the smaller unit") << 999.0 * KiB << -1 << 1 << 0 << "999 KB";
    QTest::newRow("just past the threshold") << 999.0 * KiB + 1 << -1 << 1 << 0 << "0.976 MB";
    QTest::newRow("5 TB, not 5.000 TB") << 5 * TiB << -1 << 1 << 0 << "5 TB";
    QTest::newRow("beyond TB stays TB") << 5000 * TiB << -1 << 1 << 0 << "5000 TB";
    QTest::newRow("1.5 MB, three decimals below 10") << 1.5 * KiB * KiB << -1 << 1 << 0 << "1.500 MB";
    QTest::newRow("123.4 KB, one decimal") << 123.4 * KiB << -1 << 1 << 0 << "123.4 KB";
    QTest::newRow("minimum unit MB") << 1.0 << -1 << 1 << 2 << "0.001 MB";
    QTest::newRow("zero as empty") << 0.0 << -1 << 0 << 0 << "";
    QTest::newRow("zero as number") << 0.0 << -1 << 1 << 0 << "0 bytes";
    QTest::newRow("zero as number in MB") << 0.0 << -1 << 1 << 2 << "0 MB";
    QTest::newRow("zero as Empty") << 0.0 << -1 << 2 << 0 << "Empty";
    QTest::newRow("zero as None") << 0.0 << -1 << 3 << 0 << "None";
    QTest::newRow("negative follows the zero encoding") << -5.0 << -1 << 3 << 0 << "None";
    QTest::newRow("negative as number") << -5.0 << -1 << 1 << 1 << "0 KB";
    QTest::newRow("tiny as zero") << 0.00005 << -1 << 0 << 0 << "";
}

void TestSizeFormat::toString()
{
    QFETCH(double, bytes);
    QFETCH(int, decimals);
    QFETCH(int, zero);
    QFETCH(int, minimumUnit);
    QFETCH(QString, text);
    QCOMPARE(CreateDataSize(bytes, decimals, DataSize::ZeroEncodingString(zero))->ToString(minimumUnit), text);
}

// Fixed units keep their unit whatever the size. With 2 decimals, 1 byte shows as 0.01 rather than
// 0, and 2048 bytes with 0 decimals gives "1 MB". Past six significant digits the byte form
// switches to exponent notation, 1.23457e+08. Zero prints as a number whatever the zero encoding.
void TestSizeFormat::fixedUnits_data()
{
    QTest::addColumn<double>("bytes");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("bytesText");
    QTest::addColumn<QString>("kbText");
    QTest::addColumn<QString>("mbText");

    QTest::newRow("2048, 0 decimals") << 2048.0 << 0 << "2048 bytes" << "2 KB" << "1 MB";
    QTest::newRow("1536, 2 decimals") << 1536.0 << 2 << "1536 bytes" << "1.50 KB" << "0.01 MB";
    QTest::newRow("1 byte never shows as 0") << 1.0 << 2 << "1 bytes" << "0.01 KB" << "0.01 MB";
    QTest::newRow("general form past six digits") << 123456789.0 << -1 << "1.23457e+08 bytes" << "120563 KB" << "117.7 MB";
    QTest::newRow("zero ignores the zero encoding") << 0.0 << -1 << "0 bytes" << "0 KB" << "0 MB";
}

void TestSizeFormat::fixedUnits()
{
    QFETCH(double, bytes);
    QFETCH(int, decimals);
    QFETCH(QString, bytesText);
    QFETCH(QString, kbText);
    QFETCH(QString, mbText);
    auto size = CreateDataSize(bytes, decimals, DataSize::ZeroAsEmpty);
    QCOMPARE(size->ToBytesString(), bytesText);
    QCOMPARE(size->ToKBString(), kbText);
    QCOMPARE(size->ToMBString(), mbText);
    // The stored byte count must come back unchanged by formatting.
    QCOMPARE(size->GetBytes(), bytes);
}

// ChooseUnit moves up once the value reaches 1000 in the current unit, never below the given
// minimum and at most 4 (TB). ChooseDecimals gives 3 below 10, 2 below 100, 1 below 1000 and 0
// above, capped by its third argument. Unit 5 picks the unit itself: 2e6 bytes is 1.9 MB and gets
// 3 decimals, while in KB it is 1953 and gets 0.
void TestSizeFormat::chooseUnitAndDecimals()
{
    std::unique_ptr<SizeFormat> f(CreateSizeFormat());
    QCOMPARE(f->ChooseUnit(999, 0), 0);
    QCOMPARE(f->ChooseUnit(1000, 0), 1);
    QCOMPARE(f->ChooseUnit(999, 3), 3);
    QCOMPARE(f->ChooseUnit(1e30, 0), 4);
    QCOMPARE(f->ChooseDecimals(5 * KiB, 1, 1000), 3);
    QCOMPARE(f->ChooseDecimals(50 * KiB, 1, 1000), 2);
    QCOMPARE(f->ChooseDecimals(500 * KiB, 1, 1000), 1);
    QCOMPARE(f->ChooseDecimals(5000 * KiB, 1, 1000), 0);
    QCOMPARE(f->ChooseDecimals(5 * KiB, 1, 2), 2);
    QCOMPARE(f->ChooseDecimals(5 * KiB, 5, 1000), 3);   // automatic unit: KB
    QCOMPARE(f->ChooseDecimals(2e6, 5, 1000), 3);       // 1.9 MB
    QCOMPARE(f->ChooseDecimals(2e6, 1, 1000), 0);       // 1953 KB
}

void TestSizeFormat::parse_data()
{
    // Parse needs a number and a unit, in any case, with or without a space. A bare number, a
    // decimal comma, NaN, infinity and a result too large for a double all give 0. 1e308 TB
    // overflows once multiplied by 1024^4, while 1.7e308 bytes still fits.
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("bytes");
    QTest::newRow("1.5 kb") << "1.5 kb" << 1536.0;
    QTest::newRow("512 Bytes") << "512 Bytes" << 512.0;
    QTest::newRow("2TB") << "2TB" << 2 * TiB;
    QTest::newRow("spaces around") << "  3   MB " << 3 * KiB * KiB;
    QTest::newRow("bare number") << "1234" << 0.0;
    QTest::newRow("not a number") << "abc KB" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("decimal comma") << "1,5 MB" << 0.0;
    QTest::newRow("nan") << "nan KB" << 0.0;
    QTest::newRow("nan, no space") << "nanKB" << 0.0;
    QTest::newRow("infinite") << "inf MB" << 0.0;
    QTest::newRow("negative infinite") << "-inf bytes" << 0.0;
    QTest::newRow("too large for the unit") << "1e308 TB" << 0.0;
    QTest::newRow("largest in bytes") << "1.7e308 bytes" << 1.7e308;
}

void TestSizeFormat::parse()
{
    QFETCH(QString, text);
    QFETCH(double, bytes);
    std::unique_ptr<SizeFormat> f(CreateSizeFormat());
    QCOMPARE(f->Parse(text), bytes);
}

// Format follows the default locale (decimal comma, group separators), but Parse reads only
// C-locale numbers, so German output does not parse back. The third argument is the unit, 5
// choosing it automatically, and the fourth the decimals.
void TestSizeFormat::decimalCommaLocale()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::unique_ptr<SizeFormat> f(CreateSizeFormat());
    QString out;
    f->Format(out, 1.5 * KiB * KiB, 5, 1, 0);
    QCOMPARE(out, QStringLiteral("1,5 MB"));
    QCOMPARE(f->Parse(out), 0.0);   // numbers are read in the C locale
    f->Format(out, 1024 * KiB * 1000.0, 1, 2, 0);
    QCOMPARE(out, QStringLiteral("1.024.000 KB"));   // group separators, zero decimals dropped
    f->Format(out, 123456789.0, 0, -1, 0);
    QCOMPARE(out, QStringLiteral("1.23457e+08 bytes"));   // the byte form stays in the C locale
    // ToString uses the same locale; 5120 bytes is exactly 5 KB, so no separator appears.
    QCOMPARE(CreateDataSize(1024 * 5, -1, DataSize::ZeroAsNumber)->ToString(0), QStringLiteral("5 KB"));
}

// Format returns the length of what it wrote: "1.50 KB" is 7 characters.
void TestSizeFormat::formatReturnsLength()
{
    std::unique_ptr<SizeFormat> f(CreateSizeFormat());
    QString out;
    QCOMPARE(f->Format(out, 1536, 1, 2, 0), 7);
    QCOMPARE(out, QStringLiteral("1.50 KB"));
}

// QTEST_GUILESS_MAIN builds a QCoreApplication, which is all the formatter needs.
QTEST_GUILESS_MAIN(TestSizeFormat)
#include "tst_sizeformat.moc"
