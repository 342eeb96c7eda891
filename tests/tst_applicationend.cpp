// Application::ExecuteInMainThread and ShowMessageBox when the application ends while a
// worker waits for the GUI thread. Each case makes and ends an application of its own.

#include "application.h"
#include "dialogs/messageboxquery.h"
#include "support/usersandbox.h"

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
};

// The application goes while a worker waits for its command: the command never runs, the
// worker comes back with false and touches nothing of the application (under the address
// sanitizer a touch of it is a use after free).
void TestApplicationEnd::waiterReleasedWhenApplicationDestroyed()
{
    Application *app = NewApplication().release();
    auto command = std::make_shared<CountRuns>();
    std::atomic<int> returned{-1};
    std::thread worker([&] { returned = app->ExecuteInMainThread(command, true) ? 1 : 0; });
    QVERIFY(WaitUntilQueued());
    delete app;
    worker.join();
    QCOMPARE(returned.load(), 0);
    QCOMPARE(command->runs.load(), 0);
}

QTEST_APPLESS_MAIN(TestApplicationEnd)

#include "tst_applicationend.moc"
