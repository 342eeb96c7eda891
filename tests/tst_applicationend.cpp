// Application::ExecuteInMainThread and ShowMessageBox when the application ends while a
// worker waits for the GUI thread. Each case makes and ends an application of its own.

#include "application.h"
#include "dialogs/messageboxquery.h"
#include "support/usersandbox.h"

#include "support/threadstate.h"

#include <QAbstractEventDispatcher>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace VelmoraQT;
using Params = MessageBoxQueryParams;

static const UserSandbox sandbox;

namespace {

int argc = 1;
char name[] = "tst_applicationend";
char *argv[] = {name, nullptr};

class CountRuns : public ApplicationCommand
{
public:
    void run() override { ++runs; }
    std::atomic<int> runs{0};
};

// Whether the GUI thread has a queued event: what a worker hands over is queued there.
bool SomethingQueued()
{
    return QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread())->hasPendingEvents();
}

// Spins (without processing events, which would run the queued call) until a worker's
// hand-over is queued. Returns false after about a million tries.
bool WaitUntilQueued()
{
    for (int i = 0; i < 1000000; ++i) {
        if (SomethingQueued())
            return true;
        QThread::yieldCurrentThread();
    }
    return false;
}

// Spins until the worker `tid` has queued its hand-over and sleeps: after queuing, the only
// place a waiting caller sleeps is its wait for the answer, so it is out of every call on
// the application. Returns false after about a million tries.
bool WaitUntilWaiting(const std::atomic<long> &tid)
{
    for (int i = 0; i < 1000000; ++i) {
        if (SomethingQueued() && Asleep(tid))
            return true;
        QThread::yieldCurrentThread();
    }
    return false;
}

// A fresh application with nothing queued yet.
std::unique_ptr<Application> NewApplication()
{
    auto app = std::make_unique<Application>(argc, argv, 1, QStringLiteral("en_US"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora Tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_applicationend"));
    QCoreApplication::sendPostedEvents();
    return app;
}

} // namespace

class TestApplicationEnd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void waiterReleasedWhenApplicationDestroyed();
    void showMessageBoxWhenTheLoopEnds_data();
    void showMessageBoxWhenTheLoopEnds();
};

// The application goes while a worker waits for its command: the command never runs, the
// worker comes back with false and touches nothing of the application (under the address
// sanitizer a touch of it is a use after free).
void TestApplicationEnd::waiterReleasedWhenApplicationDestroyed()
{
    Application *app = NewApplication().release();
    auto command = std::make_shared<CountRuns>();
    std::atomic<int> returned{-1};
    std::atomic<long> tid{0};
    std::thread worker([&] {
        tid = CurrentThreadId();
        returned = app->ExecuteInMainThread(command, true) ? 1 : 0;
    });
    QVERIFY(WaitUntilWaiting(tid));
    delete app;
    worker.join();
    QCOMPARE(returned.load(), 0);
    QCOMPARE(command->runs.load(), 0);
}

void TestApplicationEnd::showMessageBoxWhenTheLoopEnds_data()
{
    QTest::addColumn<bool>("askBeforeQuit");
    QTest::newRow("waiting when the loop ends: released") << true;
    QTest::newRow("asking after the loop ended: refused at once") << false;
}

// The event loop ends (the user quit) while a worker waits in ShowMessageBox, or before it
// asks: the worker gets 0 and no box ever shows.
void TestApplicationEnd::showMessageBoxWhenTheLoopEnds()
{
    QFETCH(bool, askBeforeQuit);
    std::unique_ptr<Application> app = NewApplication();
    Params params;
    params.kind = Params::Information;
    params.text = QStringLiteral("late");
    std::atomic<int> answer{-1};
    std::thread worker;
    auto ask = [&] { worker = std::thread([&] { answer = ShowMessageBox(params, nullptr); }); };
    QTimer::singleShot(0, app.get(), [&] {
        if (askBeforeQuit) {
            ask();
            // The worker's request is queued behind the end of the loop: nothing serves it.
            QVERIFY(WaitUntilQueued());
        }
        QCoreApplication::quit();
    });
    app->exec();
    if (!askBeforeQuit)
        ask();
    // Without processing events (which would serve the request after all): the worker must
    // come back by itself. The deadline only bounds a failure.
    QDeadlineTimer deadline(10000);
    while (answer == -1 && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    QCOMPARE(answer.load(), 0);
    worker.join();
    for (QWidget *window : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<MessageBoxQuery *>(window));
}

QTEST_APPLESS_MAIN(TestApplicationEnd)

#include "tst_applicationend.moc"
