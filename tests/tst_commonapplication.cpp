// CommonApplication with its default reactions: an error escaping an event handler is logged
// as one line, shown in a critical box and ends the event loop with exit code 1; exceptions
// of other types pass through. The program makes its application object in main(): one per
// process.

#include "app/commonapplication.h"
#include "app/messagecatalogue.h"
#include "app/siblings.h"
#include "dialogs/errortext.h"
#include "exceptions.h"
#include "support/throwingreceiver.h"
#include "support/usersandbox.h"

#include <QtTest>

#include <stdexcept>

using namespace VelmoraQT;
using Common::Error;

static const UserSandbox sandbox;

namespace {

const char LogPrefix[] = "[CommonApplication] Unhandled ";

// The log line of an error's full text: the log writes line feeds as spaces.
QString OneLine(QString text) { return text.replace(QLatin1Char('\n'), QLatin1Char(' ')); }

} // namespace

class TestCommonApplication : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void constructedFromTheCatalogue();
    void metaObject();
    // First to run the event loop: once exec() has returned (aboutToQuit), the application
    // runs no more hand-overs to the GUI thread, as in a program whose one loop has ended.
    void errorOnAWorkerThreadIsShownOnTheGuiThread();
    void commonErrorShowsItsMessageAndEnds();
    void nullErrorShowsAnEmptyBox();
    void messageShowsAsItIs();
    void errorsWhileTheBoxIsOpenOpenNoMoreBoxes();
    void qCommonErrorShowsItsErrorAndEnds();
    void qStdExceptionShowsOnlyTheFatalText();
    void sentEventIsReportedNotHandled();
    void otherExceptionsPassThrough();
    void eventsWithoutExceptionsAreDelivered();
};

void TestCommonApplication::initTestCase()
{
    QVERIFY(qobject_cast<CommonApplication *>(QCoreApplication::instance()));
    QVERIFY(sandbox.Contains(Logging_GetLogFile()));
}

void TestCommonApplication::constructedFromTheCatalogue()
{
    QCOMPARE(Application::instance()->ProductNumber(), 1u);
    QCOMPARE(Application::instance()->LocaleName(), QStringLiteral("en_US"));
}

void TestCommonApplication::metaObject()
{
    const QMetaObject *meta = QCoreApplication::instance()->metaObject();
    QCOMPARE(meta->className(), "VelmoraQT::CommonApplication");
    QCOMPARE(meta->superClass(), &Application::staticMetaObject);
    QCOMPARE(meta->methodCount() - meta->methodOffset(), 2);
    const QMetaMethod onError = meta->method(meta->methodOffset());
    const QMetaMethod onException = meta->method(meta->methodOffset() + 1);
    QCOMPARE(onError.methodSignature(), QByteArray("OnError(Common::Error)"));
    QCOMPARE(onException.methodSignature(), QByteArray("OnException(std::exception)"));
    for (const QMetaMethod &slot : {onError, onException}) {
        QCOMPARE(slot.methodType(), QMetaMethod::Slot);
        QCOMPARE(slot.access(), QMetaMethod::Private);
        QCOMPARE(slot.parameterNames(), QList<QByteArray>{"e"});
    }
    QVERIFY(QCoreApplication::instance()->qt_metacast("VelmoraQT::CommonApplication"));
    QVERIFY(QCoreApplication::instance()->qt_metacast("VelmoraQT::Application"));
    QCOMPARE(meta->propertyCount() - meta->propertyOffset(), 0);
}

// One log line, written before the box shows; a critical box with no title, the error's
// message and one OK button; the event loop ends with 1.
void TestCommonApplication::commonErrorShowsItsMessageAndEnds()
{
    const Error error(0x00640001, u"The backup drive is gone", Error(0x0007000D, u"Permission denied"),
                      COMMON_LINE_TAG(), {{"path", u"/media/backup"}});
    ThrowingReceiver receiver([&] { throw error; });
    const int before = LogLines().size();
    ModalBoxCloser user;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    const ExitAfter deadline(20000, 99);
    QCOMPARE(QCoreApplication::exec(), 1);
    QCOMPARE(user.shown, 1);
    QCOMPARE(user.title, QString());
    QCOMPARE(user.text, QStringLiteral("The backup drive is gone"));
    QCOMPARE(user.icon, QMessageBox::Critical);
    QCOMPARE(user.buttons, 1);
    QCOMPARE(user.logLinesWhenShown, before + 1);
    const QStringList log = LogLines();
    QCOMPARE(log.size(), before + 1);
    QVERIFY2(log.last().contains(QLatin1String(" [error] commonapplication.cpp:")), qPrintable(log.last()));
    QVERIFY2(log.last().endsWith(QLatin1String(LogPrefix) + QStringLiteral("Common::Error occurred: ") + OneLine(ErrorFullText(error))),
             qPrintable(log.last()));
}

// A null error: an empty box; the log line ends with the full text "Success".
void TestCommonApplication::nullErrorShowsAnEmptyBox()
{
    ThrowingReceiver receiver([] { throw Error(); });
    ModalBoxCloser user;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    const ExitAfter deadline(20000, 99);
    QCOMPARE(QCoreApplication::exec(), 1);
    QCOMPARE(user.shown, 1);
    QCOMPARE(user.text, QString());
    QVERIFY2(LogLines().last().endsWith(QLatin1String("Unhandled Common::Error occurred: Success")), qPrintable(LogLines().last()));
}

void TestCommonApplication::qCommonErrorShowsItsErrorAndEnds()
{
    const Error error(0x00640002, u"Settings could not be stored");
    ThrowingReceiver receiver([&] { throw QCommonError(error); });
    const int before = LogLines().size();
    ModalBoxCloser user;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    const ExitAfter deadline(20000, 99);
    QCOMPARE(QCoreApplication::exec(), 1);
    QCOMPARE(user.shown, 1);
    QCOMPARE(user.text, QStringLiteral("Settings could not be stored"));
    QCOMPARE(user.logLinesWhenShown, before + 1);
    QCOMPARE(LogLines().size(), before + 1);
    QVERIFY2(LogLines().last().endsWith(QLatin1String(LogPrefix) + QStringLiteral("QCommonError occurred: ") + OneLine(ErrorFullText(error))),
             qPrintable(LogLines().last()));
}

// The exception's own text goes to the log only; the box shows the catalogue's fatal text.
void TestCommonApplication::qStdExceptionShowsOnlyTheFatalText()
{
    ThrowingReceiver receiver([] { throw QStdException(std::runtime_error("index 12 out of range 0..11")); });
    const int before = LogLines().size();
    ModalBoxCloser user;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    const ExitAfter deadline(20000, 99);
    QCOMPARE(QCoreApplication::exec(), 1);
    QCOMPARE(user.shown, 1);
    QCOMPARE(user.title, QString());
    QCOMPARE(user.text, MessageText(Msg::FatalError));
    QVERIFY(user.text.startsWith(QLatin1String("A fatal error occurred. Please restart Velmora Brightfold")));
    QCOMPARE(user.logLinesWhenShown, before + 1);
    QCOMPARE(LogLines().size(), before + 1);
    QVERIFY2(LogLines().last().endsWith(QLatin1String(LogPrefix)
                                        + QStringLiteral("QStdException occurred: index 12 out of range 0..11")),
             qPrintable(LogLines().last()));
}

// Errors caught while the reaction's box is open (its loop delivers the events still queued)
// are logged, one line each, and open no box inside the box: one box per error, each in the
// loop of the one before, left the GUI thread no way back to input or timers, and a stream of
// errors grew the stack until the process crashed.
void TestCommonApplication::errorsWhileTheBoxIsOpenOpenNoMoreBoxes()
{
    const ExitAfter deadline(20000, 99);
    {
        ThrowingReceiver receiver([] { throw Error(0x00640005, u"again"); });
        const int before = LogLines().size();
        ModalBoxCloser user;
        for (int i = 0; i < 3; ++i)
            QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        QCOMPARE(QCoreApplication::exec(), 1);
        QCOMPARE(user.mostOpen, 1);
        QCOMPARE(LogLines().size(), before + 3);
    }

    // A QCommonError caught meanwhile ends the loop once the open box has been answered, not
    // by closing the box under the user's eyes.
    int thrown = 0;
    ThrowingReceiver mixed([&] {
        if (thrown++ == 0)
            throw Error(0x00640006, u"first");
        throw QCommonError(Error(0x00640007, u"second"));
    });
    ModalBoxCloser reader;
    QCoreApplication::postEvent(&mixed, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&mixed, new QEvent(QEvent::User));
    QCOMPARE(QCoreApplication::exec(), 1);
    QCOMPARE(thrown, 2);
    QCOMPARE(reader.shown, 1);
    QCOMPARE(reader.text, QStringLiteral("first"));
}

// Sent directly before the event loop runs (as while a program starts up): the guard
// answers false and the box shows, for a second error too; the loop, once it runs, ends
// with 1 at once.
void TestCommonApplication::sentEventIsReportedNotHandled()
{
    ThrowingReceiver receiver([] { throw Error(0x00640003, u"sent"); });
    ModalBoxCloser user;
    QEvent event(QEvent::User);
    QCOMPARE(QCoreApplication::sendEvent(&receiver, &event), false);
    QCOMPARE(user.shown, 1);
    QCOMPARE(user.text, QStringLiteral("sent"));
    QCOMPARE(QCoreApplication::sendEvent(&receiver, &event), false);
    QCOMPARE(user.shown, 2);
    QCoreApplication::processEvents();   // events handled by hand do not take the exit away
    const ExitAfter deadline(20000, 99);
    QCOMPARE(QCoreApplication::exec(), 1);
}

// The error's message is plain text: a name in it that looks like markup shows as it is.
void TestCommonApplication::messageShowsAsItIs()
{
    const QString message = QStringLiteral("Cannot read <b>draft</b>: R&amp;D <bold>old</bold>");
    ThrowingReceiver receiver([&] { throw Error(0x00640004, message.toStdU16String()); });
    ModalBoxCloser user;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    const ExitAfter deadline(20000, 99);
    QCOMPARE(QCoreApplication::exec(), 1);
    QCOMPARE(user.shown, 1);
    QCOMPARE(user.text, message);
    QCOMPARE(user.shownText, message);
}

// A receiver living in a worker thread: the line is logged there, the box shows on the GUI
// thread (a widget made on the worker would break Qt), and the loop ends with 1.
void TestCommonApplication::errorOnAWorkerThreadIsShownOnTheGuiThread()
{
    QThread worker;
    auto *receiver = new ThrowingReceiver([] { throw Error(0x00640009, u"from a worker"); });
    receiver->moveToThread(&worker);
    connect(&worker, &QThread::finished, receiver, &QObject::deleteLater);
    const auto stop = qScopeGuard([&] {
        worker.quit();
        worker.wait();
    });
    worker.start();
    const int before = LogLines().size();
    ModalBoxCloser user;
    // Posted on the worker itself: an event made on one thread and read on another passes
    // through Qt's queue lock, which ThreadSanitizer does not see.
    QMetaObject::invokeMethod(receiver, [receiver] { QCoreApplication::postEvent(receiver, new QEvent(QEvent::User)); },
                              Qt::QueuedConnection);
    {
        const ExitAfter deadline(20000, 99);
        QCOMPARE(QCoreApplication::exec(), 1);
    }
    QCOMPARE(user.shown, 1);
    QCOMPARE(user.text, QStringLiteral("from a worker"));
    QCOMPARE(user.logLinesWhenShown, before + 1);
    QVERIFY(LogLines().last().contains(QLatin1String("Unhandled Common::Error occurred: Error 0x640009: from a worker")));
}

void TestCommonApplication::otherExceptionsPassThrough()
{
    const int before = LogLines().size();
    ModalBoxCloser user;
    {
        ThrowingReceiver receiver([] { throw std::runtime_error("not ours"); });
        QEvent event(QEvent::User);
        bool caught = false;
        try {
            QCoreApplication::sendEvent(&receiver, &event);
        } catch (const std::runtime_error &e) {
            caught = QByteArray(e.what()) == "not ours";
        }
        QVERIFY(caught);
    }
    {
        ThrowingReceiver receiver([] { throw 42; });
        QEvent event(QEvent::User);
        bool caught = false;
        try {
            QCoreApplication::sendEvent(&receiver, &event);
        } catch (int value) {
            caught = value == 42;
        }
        QVERIFY(caught);
    }
    QCoreApplication::processEvents();
    QCOMPARE(user.shown, 0);
    QCOMPARE(LogLines().size(), before);
}

void TestCommonApplication::eventsWithoutExceptionsAreDelivered()
{
    int calls = 0;
    ThrowingReceiver receiver([&] { ++calls; });
    QEvent event(QEvent::User);
    QCOMPARE(QCoreApplication::sendEvent(&receiver, &event), true);
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    const ExitAfter quit(50, 7);
    QCOMPARE(QCoreApplication::exec(), 7);
    QCOMPARE(calls, 2);
}

int main(int argc, char **argv)
{
    CommonApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora Tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_commonapplication"));
    TestCommonApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_commonapplication.moc"
