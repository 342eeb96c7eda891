#pragma once

#include "uikit_core_export.h"

#include <QApplication>

#include <memory>

namespace VelmoraQT {

class ApplicationPrivate;

// A unit of work handed to the GUI thread. The last owner destroys it.
class UIKIT_CORE_EXPORT ApplicationCommand
{
public:
    virtual ~ApplicationCommand();
    virtual void run() = 0;
};

// The product's base application object.
class UIKIT_CORE_EXPORT Application : public QApplication
{
    Q_OBJECT
public:
    // `productNumber` and `localeName` come from the host's message catalogue; they are kept
    // for the host to read back.
    Application(int &argc, char **argv, unsigned int productNumber, const QString &localeName);
    ~Application() override;

    static Application *instance();

    unsigned int ProductNumber() const;
    QString LocaleName() const;

    // Runs `command` on the GUI thread. Called on the GUI thread it runs inline before
    // returning, whatever `wait` says. From another thread it is queued; with `wait` the
    // caller blocks until it has run, so results stored by the command can then be read.
    // Never deadlocks on the GUI thread itself. A command that throws on the GUI thread lets
    // the exception travel to the application's notify() like any event handler's.
    void ExecuteInMainThread(std::shared_ptr<ApplicationCommand> command, bool wait);

private:
    ApplicationPrivate *d_func() { return d_ptr.get(); }
    const ApplicationPrivate *d_func() const { return d_ptr.get(); }

    std::unique_ptr<ApplicationPrivate> d_ptr;
};

} // namespace VelmoraQT
