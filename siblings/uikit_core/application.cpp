#include "application.h"

#include <QThread>

namespace VelmoraQT {

class ApplicationPrivate
{
public:
    unsigned int productNumber;
    QString localeName;
};

ApplicationCommand::~ApplicationCommand() = default;

Application::Application(int &argc, char **argv, unsigned int productNumber, const QString &localeName)
    : QApplication(argc, argv), d_ptr(new ApplicationPrivate{productNumber, localeName})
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
    // Without `wait` the command is queued on the GUI thread too: a command that opens a
    // modal dialog must start its loop from the event loop, not from inside its caller.
    // The functor owns a reference, so the command outlives a caller that did not wait.
    QMetaObject::invokeMethod(
        this, [command]() { command->run(); },
        wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

} // namespace VelmoraQT
