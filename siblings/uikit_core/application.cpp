#include "application.h"

#include <QThread>

#include <mutex>

namespace VelmoraQT {

class ApplicationPrivate
{
public:
    ApplicationPrivate(unsigned int productNumber, const QString &localeName)
        : productNumber(productNumber), localeName(localeName)
    {
    }

    unsigned int productNumber;
    QString localeName;
    // Passed through on both sides of a hand-over to the GUI thread (see ExecuteInMainThread).
    std::mutex handOver;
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

void Application::ExecuteInMainThread(std::shared_ptr<ApplicationCommand> command, bool wait)
{
    if (!command)
        return;
    const bool onGuiThread = QThread::currentThread() == thread();
    if (wait && onGuiThread) {
        // Queuing and blocking on the thread that has to run the queue would never return.
        command->run();
        return;
    }
    // Qt's event queue orders the hand-over, but under a lock inside QtCore, which
    // ThreadSanitizer does not see. Passing through `handOver` on both sides makes the order
    // visible to it: what the caller did before this call (building the command) happens
    // before the command runs, and with `wait`, what the command did (its results) happens
    // before this call returns.
    { std::lock_guard<std::mutex> visible(d_func()->handOver); }
    // Without `wait` the command is queued on the GUI thread too: a command that opens a
    // modal dialog must start its loop from the event loop, not from inside its caller.
    // The functor owns a reference, so the command outlives a caller that did not wait.
    QMetaObject::invokeMethod(
        this,
        [this, command]() {
            { std::lock_guard<std::mutex> visible(d_func()->handOver); }
            command->run();
            { std::lock_guard<std::mutex> visible(d_func()->handOver); }
        },
        wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
    if (wait) {
        std::lock_guard<std::mutex> visible(d_func()->handOver);
    }
}

} // namespace VelmoraQT
