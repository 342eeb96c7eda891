#include "application.h"

#include <QThread>

#include <condition_variable>
#include <mutex>

namespace VelmoraQT {

namespace {

// What the callers handing over to the GUI thread share with the application and with their
// queued calls. Owned jointly by the application, each waiting caller and each queued call:
// a caller woken while the application goes away touches only this, never the application.
struct Lifetime
{
    std::mutex mutex;
    std::condition_variable changed;
    // Set once the application quits (aboutToQuit) or is destroyed: queued calls no longer
    // run, waiting callers return and new waiting ones are refused.
    bool closing = false;
    // A caller of ExecuteInMainThreadInTurn has its command queued or running.
    bool turnTaken = false;
};

// One hand-over's progress, guarded by the lifetime's mutex.
struct CallState
{
    bool done = false;   // the command has run, or never will
    bool ran = false;    // it has run to its end
};

// The queued call: runs the command once on the GUI thread, unless the application is
// closing. If it goes without having run (its event dropped with the application, or the
// command threw), the waiter is released all the same, with `ran` false.
class QueuedCall
{
public:
    QueuedCall(std::shared_ptr<ApplicationCommand> command, std::shared_ptr<Lifetime> lifetime,
               std::shared_ptr<CallState> state)
        : command(std::move(command)), lifetime(std::move(lifetime)), state(std::move(state))
    {
    }
    ~QueuedCall() { Finish(false); }

    // `shared` is the call's own lifetime, passed in by the queued functor: nothing of this
    // object (built on the caller's thread) may be read before the lock below.
    void Run(Lifetime &shared)
    {
        {
            // Locking here also orders what the caller did before handing over (building
            // the command and this call) before the run, for ThreadSanitizer too, which does
            // not see the lock inside Qt's event queue.
            std::lock_guard<std::mutex> lock(shared.mutex);
            if (shared.closing)
                return;
        }
        command->run();
        Finish(true);
    }

private:
    void Finish(bool ran)
    {
        std::lock_guard<std::mutex> lock(lifetime->mutex);
        if (state->done)
            return;
        state->done = true;
        state->ran = ran;
        lifetime->changed.notify_all();
    }

    const std::shared_ptr<ApplicationCommand> command;
    const std::shared_ptr<Lifetime> lifetime;
    const std::shared_ptr<CallState> state;
};

} // namespace

class ApplicationPrivate
{
public:
    ApplicationPrivate(unsigned int productNumber, const QString &localeName)
        : productNumber(productNumber), localeName(localeName), lifetime(std::make_shared<Lifetime>())
    {
    }

    void Close()
    {
        std::lock_guard<std::mutex> lock(lifetime->mutex);
        lifetime->closing = true;
        lifetime->changed.notify_all();
    }

    unsigned int productNumber;
    QString localeName;
    const std::shared_ptr<Lifetime> lifetime;
};

ApplicationCommand::~ApplicationCommand() = default;

Application::Application(int &argc, char **argv, unsigned int productNumber, const QString &localeName)
    : QApplication(argc, argv), d_ptr(new ApplicationPrivate(productNumber, localeName))
{
    // Once the event loop has ended nothing runs queued calls any more: a worker waiting for
    // one would wait for ever.
    connect(this, &QCoreApplication::aboutToQuit, this, [this] { d_func()->Close(); });
}

Application::~Application()
{
    d_func()->Close();
}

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
    const std::shared_ptr<Lifetime> lifetime = d_func()->lifetime;
    if (wait) {
        std::lock_guard<std::mutex> lock(lifetime->mutex);
        if (lifetime->closing)
            return false;
    }
    auto state = std::make_shared<CallState>();
    auto call = std::make_shared<QueuedCall>(std::move(command), lifetime, state);
    // Without `wait` the command is queued on the GUI thread too: a command that opens a
    // modal dialog must start its loop from the event loop, not from inside its caller.
    // The functor owns the call, so the command outlives a caller that did not wait.
    { std::lock_guard<std::mutex> visible(lifetime->mutex); }
    QMetaObject::invokeMethod(this, [lifetime, call]() { call->Run(*lifetime); }, Qt::QueuedConnection);
    call.reset();
    if (!wait)
        return true;
    // From here on only the shared lifetime is touched: the application may be gone when
    // the wait ends.
    std::unique_lock<std::mutex> lock(lifetime->mutex);
    lifetime->changed.wait(lock, [&] { return state->done || lifetime->closing; });
    // A command still running when the application began closing has not answered.
    return state->done && state->ran;
}

bool Application::ExecuteInMainThreadInTurn(std::shared_ptr<ApplicationCommand> command)
{
    if (!command)
        return false;
    if (QThread::currentThread() == thread()) {
        command->run();
        return true;
    }
    // A copy: the application may be gone when the command has been waited for.
    const std::shared_ptr<Lifetime> lifetime = d_func()->lifetime;
    {
        std::unique_lock<std::mutex> lock(lifetime->mutex);
        lifetime->changed.wait(lock, [&] { return !lifetime->turnTaken || lifetime->closing; });
        if (lifetime->closing)
            return false;
        lifetime->turnTaken = true;
    }
    const bool ran = ExecuteInMainThread(std::move(command), true);
    std::lock_guard<std::mutex> lock(lifetime->mutex);
    lifetime->turnTaken = false;
    lifetime->changed.notify_all();
    return ran;
}

} // namespace VelmoraQT
