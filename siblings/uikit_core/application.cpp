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
    if (QThread::currentThread() == thread()) {
        command->run();
        return;
    }
    // The functor owns a reference, so the command outlives a caller that did not wait.
    QMetaObject::invokeMethod(
        this, [command]() { command->run(); },
        wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

} // namespace VelmoraQT
