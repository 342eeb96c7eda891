#include "msgcsource.h"

#include <QtTest>

// msgc's reader of message sources: what it takes, and the line each error names.
class TestMsgcSource : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void read_data();
    void read();
};

void TestMsgcSource::read_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("errorLine");      // 0: read
    QTest::addColumn<QStringList>("texts");  // what is read, in order

    QTest::newRow("plain") << QByteArray("A \"x\"\nB a\"y\"\n") << 0 << QStringList{QStringLiteral("x"), QStringLiteral("y")};
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" "A \"x\"\n") << 0 << QStringList{QStringLiteral("x")};
    QTest::newRow("byte-order mark on a later line") << QByteArray("A \"x\"\n\xEF\xBB\xBF" "B \"y\"\n") << 2 << QStringList();
    // Valid bytes for U+FFFD are read as that character; only undecodable bytes are an error.
    QTest::newRow("U+FFFD written as such") << QByteArray("A \"\xEF\xBF\xBD\"\n") << 0 << QStringList{QStringLiteral("\uFFFD")};

    QTest::newRow("Latin-1 byte") << QByteArray("A \"Gr\xFC\xDF" "e\"\n") << 1 << QStringList();
    QTest::newRow("bad byte on line 2") << QByteArray("A \"ok\"\nB \"\xC3\"\n") << 2 << QStringList();
    // A sequence cut off at a line's end fails on that line instead of running into the next.
    QTest::newRow("sequence cut at the line's end") << QByteArray("A \"ok\"\nB \"x\" \xC3\nC \"z\"\n") << 2 << QStringList();
    QTest::newRow("encoded surrogate") << QByteArray("A \"\xED\xA0\x80\"\n") << 1 << QStringList();
    QTest::newRow("overlong slash") << QByteArray("A \"\xC0\xAF\"\n") << 1 << QStringList();
    // The explicit length 21 keeps the embedded NUL, which the constructor would otherwise stop
    // at.
    QTest::newRow("NUL byte in a text") << QByteArray("A \"ok\"\nB \"x\0y\"\nC \"z\"\n", 21) << 2 << QStringList();
    // A NUL inside a comment is skipped with the comment; 18 again keeps the NUL in the bytes.
    QTest::newRow("NUL byte in a comment ends nothing")
        << QByteArray("A \"x\"\n# a\0b\nB \"y\"\n", 18) << 0 << QStringList{QStringLiteral("x"), QStringLiteral("y")};

    QTest::newRow("surrogate pair") << QByteArray("A \"\\ud83d\\udcbe\"\n") << 0 << QStringList{QStringLiteral("\U0001F4BE")};
    QTest::newRow("half a pair") << QByteArray("A \"ok\"\nB \"\\ud83d\"\n") << 2 << QStringList();
    QTest::newRow("low surrogate first") << QByteArray("A \"\\udcbe\\ud83d\"\n") << 1 << QStringList();
}

void TestMsgcSource::read()
{
    QFETCH(QByteArray, source);
    QFETCH(int, errorLine);
    QFETCH(QStringList, texts);
    QVector<Msgc::Message> messages;
    QString error;
    const bool read = Msgc::Read(source, QStringLiteral("src.msgs"), messages, error);
    if (errorLine) {
        QVERIFY(!read);
        QVERIFY2(error.startsWith(QStringLiteral("src.msgs:%1: error: ").arg(errorLine)), qPrintable(error));
        return;
    }
    QVERIFY2(read, qPrintable(error));
    QStringList got;
    for (const Msgc::Message &m : messages)
        got << m.text;
    QCOMPARE(got, texts);
}

QTEST_GUILESS_MAIN(TestMsgcSource)
#include "tst_msgcsource.moc"
