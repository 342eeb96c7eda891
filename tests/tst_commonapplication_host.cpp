// CommonApplication under a host that overrides its reactions: OnError and OnException do
// nothing but count. A Common::Error then leaves the program running (only the log line
// remains), while a QCommonError still ends the event loop with code 1. The program makes its
// application object, the host's subclass, in main(): one per process.

#include "app/commonapplication.h"
#include "app/siblings.h"
#include "exceptions.h"
#include "support/throwingreceiver.h"
#include "support/usersandbox.h"

#include <QtTest>

#include <stdexcept>

using namespace VelmoraQT;
using Common::Error;

// Constructed during static initialisation, before main() creates the application object, and
// destroyed only after main() returns.
static const UserSandbox sandbox;

namespace {

// The host's application object: its reactions only count what reached them.
class HostApplication : public CommonApplication
{
public:
    using CommonApplication::CommonApplication;

    // Cleared by init() before each test function, so every test starts from zero whatever order
    // the functions run in.
    int errors = 0;
    int exceptions = 0;
    // A copy of the last reported error. The tests compare it with the thrown value to show the
    // override received that error and not some other one.
    Error lastError;
    QByteArray lastWhat;

private:
    // It only records the error. It neither rethrows nor quits, so for a plain Common::Error the
    // event loop keeps running until ExitAfter ends it.
    void OnError(const Error &e) override
    {
        ++errors;
        lastError = e;
    }
    // Keeps its own QByteArray copy of what(), because the exception object no longer exists once
    // the handler returns.
    void OnException(const std::exception &e) override
    {
        ++exceptions;
        lastWhat = e.what();
    }
};

// The static_cast holds only because main() constructs a HostApplication. Under any other
// application class, every use of Host() would be undefined.
HostApplication *Host() { return static_cast<HostApplication *>(QCoreApplication::instance()); }

} // namespace

class TestCommonApplicationHost : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void commonErrorLeavesTheProgramRunning();
    void qCommonErrorStillEnds();
    void qStdExceptionLeavesTheProgramRunning();
    void metaCallsReachTheOverrides();
};

void TestCommonApplicationHost::init()
{
    Host()->errors = 0;
    Host()->exceptions = 0;
    Host()->lastError = Error();
    Host()->lastWhat.clear();
}

void TestCommonApplicationHost::commonErrorLeavesTheProgramRunning()
{
    const Error error(0x00640001, u"ignored by the host");
    // The lambda captures error by reference. That is valid because receiver is destroyed at the
    // end of this function, before error is.
    ThrowingReceiver receiver([&] { throw error; });
    // Taken before the event is posted, so the check further down can insist on exactly one new
    // log line.
    const int before = LogLines().size();
    // Counts any modal box shown while it lives. The host's reactions must show none, so every
    // test expects zero.
    ModalBoxCloser user;
    // Queued before exec() starts. It is delivered once the loop runs, and the receiver throws
    // from inside event delivery.
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    const ExitAfter quit(200, 7);   // the loop goes on until the host ends it
    QCOMPARE(QCoreApplication::exec(), 7);
    QCOMPARE(Host()->errors, 1);
    QVERIFY(Host()->lastError == error);
    QCOMPARE(user.shown, 0);
    // 0x00640001 is logged with its leading zeros dropped, as 0x640001.
    QCOMPARE(LogLines().size(), before + 1);
    QVERIFY(LogLines().last().contains(QLatin1String("[CommonApplication] Unhandled Common::Error occurred: Error 0x640001")));
}

void TestCommonApplicationHost::qCommonErrorStillEnds()
{
    const Error error(0x00640002, u"carried");
    ThrowingReceiver receiver([&] { throw QCommonError(error); });
    const int before = LogLines().size();
    ModalBoxCloser user;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    // A fallback only. If the QCommonError failed to end the loop, exec() would return 99 here
    // instead of the expected 1.
    const ExitAfter deadline(20000, 99);
    QCOMPARE(QCoreApplication::exec(), 1);
    QCOMPARE(Host()->errors, 1);
    QVERIFY(Host()->lastError == error);
    QCOMPARE(user.shown, 0);
    QCOMPARE(LogLines().size(), before + 1);
    QVERIFY(LogLines().last().contains(QLatin1String("[CommonApplication] Unhandled QCommonError occurred: Error 0x640002")));
}

void TestCommonApplicationHost::qStdExceptionLeavesTheProgramRunning()
{
    ThrowingReceiver receiver([] { throw QStdException(std::length_error("too long")); });
    ModalBoxCloser user;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    const ExitAfter quit(200, 7);
    QCOMPARE(QCoreApplication::exec(), 7);
    QCOMPARE(Host()->exceptions, 1);
    QCOMPARE(Host()->lastWhat, QByteArray("too long"));
    QCOMPARE(user.shown, 0);
    // Checked with endsWith rather than contains, so that nothing may follow the exception's text
    // on the line.
    QVERIFY(LogLines().last().endsWith(QLatin1String("[CommonApplication] Unhandled QStdException occurred: too long")));
}

// The slots, invoked through the meta-object, run the host's overrides.
void TestCommonApplicationHost::metaCallsReachTheOverrides()
{
    const Error error(0x00640003, u"by meta-call");
    // invokeMethod by name succeeds only if the meta-object knows an OnError that takes
    // Common::Error. The counter then shows that the call reached the host's override and not the
    // base class's.
    QVERIFY(QMetaObject::invokeMethod(Host(), "OnError", Qt::DirectConnection, Q_ARG(Common::Error, error)));
    QCOMPARE(Host()->errors, 1);
    QVERIFY(Host()->lastError == error);
    const std::runtime_error exception("by meta-call");
    // The type name passed must match the slot's parameter, std::exception, even though the object
    // passed is a std::runtime_error.
    QVERIFY(QMetaObject::invokeMethod(Host(), "OnException", Qt::DirectConnection,
                                      QArgument<std::exception>("std::exception", exception)));
    QCOMPARE(Host()->exceptions, 1);
    QCOMPARE(Host()->lastWhat, QByteArray("by meta-call"));
}

int main(int argc, char **argv)
{
    // The process's only application object. It must exist before qExec() and before any call to
    // Host().
    HostApplication app(argc, argv);
    // The organisation and application names decide where QSettings stores its data.
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora Tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_commonapplication_host"));
    TestCommonApplicationHost test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_commonapplication_host.moc"
