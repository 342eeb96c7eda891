/*
 * Checks the message catalogue: its built-in English texts, switching to an installed German
 * catalogue and back, refusing malformed blocks, keeping texts of an earlier block readable after
 * a switch, taking text units exactly as stored, and lookups racing with language changes.
 * initTestCase points the resource library at a private temporary root and installs the build's
 * German catalogue there. Install writes a block under a language folder of its own. As these
 * cases read it, a block starts with a size word at byte 0 and a layout word at byte 4, then one
 * 4-byte slot per message from byte 8.
 */
#include "app/messagecatalogue.h"
#include "app/siblings.h"
#include "support/usersandbox.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace VelmoraQT;

Q_DECLARE_METATYPE(VelmoraQT::MessageId)

static const UserSandbox sandbox;

// The resource library reads "<root>/libuikit_ext/<language>/uikit_ext.msg"; each case
// below writes its catalogue under a language of its own and switches to it.
class TestCatalogue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void builtInEnglish_data();
    void builtInEnglish();
    void languageChangeToGermanAndBack();
    void badCatalogueKeepsEnglish_data();
    void badCatalogueKeepsEnglish();
    void oldTextsStayReadable();
    void textsTakenAsTheyAre_data();
    void textsTakenAsTheyAre();
    void lookupsRaceWithLanguageChanges();

private:
    QByteArray German() const;
    void Install(const QString &language, const QByteArray &block);
    QTemporaryDir root;
};

namespace {

// Overwrites 4 bytes at `at` in host byte order; replace with equal lengths keeps the block's
// size.
void PutWord(QByteArray &block, int at, quint32 value)
{
    block.replace(at, 4, reinterpret_cast<const char *>(&value), 4);
}

// memcpy reads the word whatever the alignment of `at`.
quint32 Word(const QByteArray &block, int at)
{
    quint32 value;
    memcpy(&value, block.constData() + at, 4);
    return value;
}

} // namespace

void TestCatalogue::initTestCase()
{
    QVERIFY(root.isValid());
    // Set before any language change, so every catalogue load in this program reads from the
    // temporary root.
    ResourceApi::SetResourceRoot(root.path());
    // An empty read means the build's resource file is missing; without it every German case would
    // fail for that reason alone.
    QVERIFY(!German().isEmpty());
    Install(QStringLiteral("de"), German());
}

QByteArray TestCatalogue::German() const
{
    QFile file(QStringLiteral(UIKIT_EXT_RESOURCE_DIR "/de/uikit_ext.msg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestCatalogue::Install(const QString &language, const QByteArray &block)
{
    const QString folder = root.filePath(QStringLiteral("libuikit_ext/") + language);
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/uikit_ext.msg"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(block);
}

void TestCatalogue::builtInEnglish_data()
{
    QTest::addColumn<MessageId>("id");
    QTest::addColumn<QString>("text");
    QTest::newRow("column") << Msg::ColumnDetails << QStringLiteral("Details");
    QTest::newRow("drive") << Msg::TypeCdRomDrive << QStringLiteral("CD-ROM Drive");
    QTest::newRow("unit with leading space") << Msg::UnitKB << QStringLiteral(" KB");
    QTest::newRow("mnemonic mark") << Msg::ButtonOk << QStringLiteral("O\u2382K");
    QTest::newRow("html") << Msg::KbMoreInformation
                          << QStringLiteral("More information about this error and solutions may be available "
                                            "online in the Velmora Knowledge Base.<br>");
    QTest::newRow("severity") << Msg::SeverityCritical << QStringLiteral("critical error");
    QTest::newRow("last message") << Msg::AllFiles << QStringLiteral("All files");
}

void TestCatalogue::builtInEnglish()
{
    QFETCH(MessageId, id);
    QFETCH(QString, text);
    QCOMPARE(MessageText(id), text);
    // ProductNumber and LocaleName are catalogue entries too, read in their 8-bit form.
    QCOMPARE(QByteArray(MessageText8(Msg::ProductNumber)), QByteArray("1"));
    QCOMPARE(QByteArray(MessageText8(Msg::LocaleName)), QByteArray("en_US"));
}

void TestCatalogue::languageChangeToGermanAndBack()
{
    ResourceApi::SetLanguage(QStringLiteral("de"));
    QCOMPARE(MessageText(Msg::ColumnSize), QStringLiteral("Größe"));
    QCOMPARE(MessageText(Msg::ButtonCancel), QStringLiteral("Abbre\u2382chen"));
    QCOMPARE(QByteArray(MessageText8(Msg::LocaleName)), QByteArray("de_DE"));
    ResourceApi::SetLanguage(QStringLiteral("en_US"));   // no file for it: built-in English
    QCOMPARE(MessageText(Msg::ColumnSize), QStringLiteral("Size"));
}

void TestCatalogue::badCatalogueKeepsEnglish_data()
{
    QTest::addColumn<QByteArray>("block");
    const QByteArray good = German();
    const int slotCount = int(Msg::Count);
    // With N slots the texts begin at 8 + 4N, right after the last slot.
    const int textsStart = 8 + 4 * slotCount;

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("short") << good.left(6);
    QByteArray b = good;
    // A size word 4 more than the block's real length.
    PutWord(b, 0, quint32(good.size() + 4));
    QTest::newRow("size word larger than the file") << b;
    QTest::newRow("file longer than its size word") << good + QByteArray(8, '\0');
    b = good;
    PutWord(b, 4, 3377);
    QTest::newRow("wrong layout") << b;
    // Only the slots and the size word; the slots point past the end.
    b = good.left(textsStart - 4);
    // Truncated to the size word, layout word and all but the last slot. The size word is made to
    // match, so only the slot check can fail.
    PutWord(b, 0, quint32(b.size()));
    QTest::newRow("too few slots") << b;
    b = good;
    // Slot 5 lies at byte 28; a distance equal to the block's size points 28 bytes past its end.
    PutWord(b, 8 + 4 * 5, quint32(good.size()));
    QTest::newRow("slot pointing past the end") << b;
    b = good;
    // A distance of 0 points the slot at itself, inside the slot area.
    PutWord(b, 8 + 4 * 5, 0);
    QTest::newRow("slot pointing into the slots") << b;
    b = good;
    // One byte further moves a UTF-16 text onto an odd offset.
    PutWord(b, 8 + 4 * 9, Word(b, 8 + 4 * 9) + 1);
    QTest::newRow("UTF-16 text on an odd byte") << b;
    // The last text is UTF-16; overwrite its terminator and the padding after it.
    b = good;
    // The last slot's offset plus its word gives where the last text starts.
    const int lastText = 8 + 4 * (slotCount - 1) + int(Word(b, 8 + 4 * (slotCount - 1)));
    for (int i = lastText; i < b.size(); ++i)
        b[i] = 'x';
    QTest::newRow("text without terminator") << b;
}

void TestCatalogue::badCatalogueKeepsEnglish()
{
    QFETCH(QByteArray, block);
    // Start from a loaded German catalogue, so getting English back shows the bad block was
    // dropped rather than never loaded.
    ResourceApi::SetLanguage(QStringLiteral("de"));
    QCOMPARE(MessageText(Msg::ColumnSize), QStringLiteral("Größe"));
    // Each row gets its own folder, for example "bad_too_few_slots", so no earlier block is
    // reused.
    const QString language = QStringLiteral("bad_") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    Install(language, block);
    // The validator is called directly as well as through the language switch.
    QVERIFY(!Catalogue::IsValidBlock(block.constData(), quint64(block.size())));
    ResourceApi::SetLanguage(language);
    QCOMPARE(MessageText(Msg::ColumnSize), QStringLiteral("Size"));
    QCOMPARE(MessageText(Msg::AllFiles), QStringLiteral("All files"));
}

void TestCatalogue::oldTextsStayReadable()
{
    // A second German catalogue with another text, so the two blocks can be told apart.
    const QString second = QStringLiteral("de_second");
    QByteArray other = German();
    // A message id's value is used here as its slot's byte offset; the text starts that slot's
    // word beyond it.
    const int slot = int(static_cast<quint32>(Msg::ColumnSize));
    const int text = slot + int(Word(other, slot));
    other[text] = 'g';   // "Größe" becomes "größe"
    Install(second, other);

    ResourceApi::SetLanguage(QStringLiteral("de"));
    // A raw pointer into the first German block, kept across two switches. Reading it at the end
    // needs that block to still be alive.
    const auto *first = static_cast<const char16_t *>(Catalogue::Lookup(Msg::ColumnSize));
    ResourceApi::SetLanguage(second);
    QCOMPARE(MessageText(Msg::ColumnSize), QStringLiteral("größe"));
    ResourceApi::SetLanguage(QStringLiteral("en_US"));
    QCOMPARE(QString::fromUtf16(first), QStringLiteral("Größe"));
}

void TestCatalogue::textsTakenAsTheyAre_data()
{
    QTest::addColumn<ushort>("first");
    QTest::newRow("letter") << ushort('g');
    // Units that QString::fromUtf16 reads as a byte-order mark: the text must keep them.
    QTest::newRow("zero width no-break space") << ushort(0xFEFF);
    QTest::newRow("swapped byte-order mark") << ushort(0xFFFE);
}

// A catalogue text is its units as they are, also when the first looks like a byte-order mark.
void TestCatalogue::textsTakenAsTheyAre()
{
    QFETCH(ushort, first);
    // The unit in hex names the language, for example 0xFEFF gives "de_first_feff".
    const QString language = QStringLiteral("de_first_%1").arg(first, 4, 16, QLatin1Char('0'));
    QByteArray block = German();
    const int slot = int(static_cast<quint32>(Msg::ColumnSize));
    const int text = slot + int(Word(block, slot));
    // Written low byte first, replacing the first UTF-16 unit of the text.
    block[text] = char(first & 0xFF);   // in place of the G of "Größe"
    block[text + 1] = char(first >> 8);
    Install(language, block);
    ResourceApi::SetLanguage(language);
    const QString got = MessageText(Msg::ColumnSize);
    // English is restored before the compare. QCOMPARE returns at once on failure and would
    // otherwise leave this language set for the later cases.
    ResourceApi::SetLanguage(QStringLiteral("en_US"));
    QCOMPARE(got, QChar(first) + QStringLiteral("röße"));
}

void TestCatalogue::lookupsRaceWithLanguageChanges()
{
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    // Three readers look up the same text while the main thread switches languages.
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                const QString text = MessageText(Msg::ColumnSize);
                // Any text other than the English or German one means a lookup saw a block being
                // replaced.
                if (text != QLatin1String("Size") && text != QStringLiteral("Größe"))
                    ++wrong;
            }
        });
    }
    // 100 switches, German on even i; the last, at i = 99, leaves English set.
    for (int i = 0; i < 100; ++i)
        ResourceApi::SetLanguage(i % 2 ? QStringLiteral("en_US") : QStringLiteral("de"));
    stop = true;
    for (auto &r : readers)
        r.join();
    QCOMPARE(wrong.load(), 0);
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
