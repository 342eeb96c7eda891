/*
 * Unit tests for Common::Error. They check that a default-built error reads as success with every
 * part empty, and that equality compares the shared node rather than the content. They check that
 * RAISE_COMMON_ERROR throws an error tagged with the raising file, function and line, and that
 * Chain walks the causes until it meets a null or zero-code error. They also check that fields
 * keep their insertion order with first-match lookup, and that SystemError puts an errno into the
 * system module.
 */
#include "common/error.h"
#include "support/usersandbox.h"

#include <QtTest>

using Common::Error;

// Held at file scope, so it exists before QTEST_APPLESS_MAIN runs any slot and lasts until the
// program ends.
static const UserSandbox sandbox;

class TestError : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nullErrorIsSuccess();
    void copiesShareOneNode();
    void raiseCapturesTheSourceLocation();
    void chainStopsAtNullOrZeroCode_data();
    void chainStopsAtNullOrZeroCode();
    void fieldsKeepTheirOrder();
    void systemErrorCarriesErrno();
};

void TestError::nullErrorIsSuccess()
{
    const Error e;
    QVERIFY(e.IsNull());
    QVERIFY(!e.IsFailure());
    QCOMPARE(e.Code(), 0u);
    QVERIFY(e.Message().empty());
    QVERIFY(e.Cause().IsNull());
    QVERIFY(e.GetFields().empty());
    QCOMPARE(e.Tag().id, quint64(0));
    QVERIFY(e.Tag().file == nullptr);
    QVERIFY(e.Chain().empty());
}

void TestError::copiesShareOneNode()
{
    const Error a(0x006400CC, u"broken");
    const Error b = a;
    QVERIFY(a == b);
    QVERIFY(a != Error(0x006400CC, u"broken"));   // equal content, another node
    // The code splits into halves: the upper 16 bits 0x0064 give Module 100, and the lower 16 bits
    // 0x00CC give Number 204.
    QCOMPARE(b.Module(), quint16(100));
    QCOMPARE(b.Number(), quint16(204));
}

void TestError::raiseCapturesTheSourceLocation()
{
    // This is the line of the RAISE_COMMON_ERROR call two lines below, so inserting a line between
    // them breaks the comparison of the tag's line.
    const int line = __LINE__ + 2;
    try {
        RAISE_COMMON_ERROR(0x000A0002, u"cannot open", Error(), {{"path", u"/tmp/x"}});
    } catch (const Error &e) {
        QCOMPARE(e.Code(), 0x000A0002u);
        QCOMPARE(QString::fromStdU16String(e.Message()), QStringLiteral("cannot open"));
        // The tag keeps only the base file name, not the directory the compiler saw.
        QCOMPARE(QString::fromLatin1(e.Tag().file), QStringLiteral("tst_error.cpp"));
        QCOMPARE(QString::fromLatin1(e.Tag().function), QStringLiteral("raiseCapturesTheSourceLocation"));
        QCOMPARE(e.Tag().line, quint32(line));
        QVERIFY(e.Tag().id != 0);
        // Here another directory and another function name at the same line give the same id as
        // the raised tag.
        QCOMPARE(e.Tag().id, Common::LineTag::Make("/elsewhere/tst_error.cpp", "f", line).id);
        QCOMPARE(QString::fromStdU16String(e.FieldValue("path")), QStringLiteral("/tmp/x"));
        return;
    }
    // Reached only when the macro returned normally instead of throwing.
    QFAIL("nothing was thrown");
}

void TestError::chainStopsAtNullOrZeroCode_data()
{
    QTest::addColumn<Error>("error");
    QTest::addColumn<QList<quint32>>("codes");
    const Error leaf(3, u"leaf");
    QTest::newRow("single") << leaf << QList<quint32>{3};
    QTest::newRow("three deep") << Error(1, u"a", Error(2, u"b", leaf)) << QList<quint32>{1, 2, 3};
    // The walk ends at the zero-code cause, so the leaf under it (code 3) is never visited.
    QTest::newRow("zero code cause ends it") << Error(1, u"a", Error(2, u"b", Error(0, u"ok", leaf)))
                                             << QList<quint32>{1, 2};
    // A zero-code outer error yields an empty chain, even though it has a failing cause.
    QTest::newRow("zero code outer") << Error(0, u"ok", leaf) << QList<quint32>{};
}

void TestError::chainStopsAtNullOrZeroCode()
{
    QFETCH(Error, error);
    QFETCH(QList<quint32>, codes);
    QList<quint32> seen;
    for (const Error &e : error.Chain())
        seen << e.Code();
    QCOMPARE(seen, codes);
}

void TestError::fieldsKeepTheirOrder()
{
    // The key "b" appears twice, and both entries are kept in the order given.
    const Error e(1, u"m", Error(), Common::LineTag(), {{"b", u"2"}, {"a", u"1"}, {"b", u"3"}});
    QCOMPARE(e.GetFields().size(), size_t(3));
    QCOMPARE(e.GetFields()[0].first, std::string("b"));
    QCOMPARE(e.GetFields()[1].first, std::string("a"));
    QCOMPARE(QString::fromStdU16String(e.FieldValue("b")), QStringLiteral("2"));   // the first one
    // A key that is absent gives an empty string rather than failing.
    QVERIFY(e.FieldValue("missing").empty());
}

void TestError::systemErrorCarriesErrno()
{
    const Error e = Common::SystemError(ENOENT);
    QCOMPARE(e.Module(), quint16(Common::SystemModule));
    // The errno value becomes the error's Number within the system module.
    QCOMPARE(e.Number(), quint16(ENOENT));
    QVERIFY(!e.Message().empty());
}

QTEST_APPLESS_MAIN(TestError)
#include "tst_error.moc"
