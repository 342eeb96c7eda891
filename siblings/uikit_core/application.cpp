#include "application.h"

#include <QThread>

#include <condition_variable>
#include <mutex>

namespace VelmoraQT {

namespace {

// What one hand-over shares between the caller and the GUI thread. Owned jointly by the
// caller (while it waits) and the queued call: never by the application, so a caller woken
// while the application goes away touches only memory it holds a reference to.
struct HandOver
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;   // the command has run, or never will
    bool ran = false;    // it has run to its end
};

// The queued call: runs the command once on the GUI thread. If it goes without having run
// (its event dropped with the application, or the command threw), the waiter is released
// all the same, with `ran` false.
class QueuedCall
{
public:
    QueuedCall(std::shared_ptr<ApplicationCommand> command, std::shared_ptr<HandOver> handOver)
        : command(std::move(command)), handOver(std::move(handOver))
    {
    }
    ~QueuedCall() { Finish(false); }

    void Run()
    {
        // Locking here orders what the caller did before handing over (building the
        // command) before the run, also for ThreadSanitizer, which does not see the lock
        // inside Qt's event queue.
        { std::lock_guard<std::mutex> visible(handOver->mutex); }
        command->run();
        Finish(true);
    }

private:
    void Finish(bool ran)
    {
        std::lock_guard<std::mutex> lock(handOver->mutex);
        if (handOver->done)
            return;
        handOver->done = true;
        handOver->ran = ran;
        handOver->finished.notify_all();
    }

    const std::shared_ptr<ApplicationCommand> command;
    const std::shared_ptr<HandOver> handOver;
};

} // namespace

class ApplicationPrivate
{
public:
    ApplicationPrivate(unsigned int productNumber, const QString &localeName)
        : productNumber(productNumber), localeName(localeName)
    {
    }

    unsigned int productNumber;
    QString localeName;
};

ApplicationCommand::~ApplicationCommand() = default;

Application::Application(int &argc, char **argv, unsigned int productNumber, const QString &localeName)
    : QApplication(argc, argv), d_ptr(new ApplicationPrivate(productNumber, localeName))
{
}

Application::~Application() = default;

Application *Application::instance()
{
    return qobject_cast<Application *>(QCoreApplication::instance());
}

unsigned int Application::ProductNumber() const { return d_func()->productNumber; }

QString Application::LocaleName() const { return d_func()->localeName; }

bool Application::ExecuteInMainThread(std::shared_ptr<ApplicationCommand> command, bool wait)
{
    if (!command)
        return false;
    const bool onGuiThread = QThread::currentThread() == thread();
    if (wait && onGuiThread) {
        // Queuing and blocking on the thread that has to run the queue would never return.
        command->run();
        return true;
    }
    auto handOver = std::make_shared<HandOver>();
    auto call = std::make_shared<QueuedCall>(std::move(command), handOver);
    // Without `wait` the command is queued on the GUI thread too: a command that opens a
    // modal dialog must start its loop from the event loop, not from inside its caller.
    // The functor owns the call, so the command outlives a caller that did not wait.
    { std::lock_guard<std::mutex> visible(handOver->mutex); }
    QMetaObject::invokeMethod(this, [call]() { call->Run(); }, Qt::QueuedConnection);
    call.reset();
    if (!wait)
        return true;
    // From here on only the shared hand-over is touched: the application may be gone when
    // the wait ends.
    std::unique_lock<std::mutex> lock(handOver->mutex);
    handOver->finished.wait(lock, [&] { return handOver->done; });
    return handOver->ran;
}

} // namespace VelmoraQT
