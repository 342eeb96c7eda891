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

    // Runs `command` on the GUI thread. Without `wait` the call returns at once and the
    // command runs later from the GUI thread's event loop, also when the caller is the GUI
    // thread. With `wait` the call returns after the command has run, so results stored by
    // the command can then be read; on the GUI thread itself that means running it inline
    // (never a deadlock). A command that throws on the GUI thread lets
    // the exception travel to the application's notify() like any event handler's.
    //
    // Returns whether the command ran (with `wait`) or was queued (without). A waiting
    // caller is also released, with false, when its command can no longer run: once the
    // application quits (aboutToQuit) or is destroyed, queued commands no longer run,
    // callers waiting on another thread return false and new waiting calls from other
    // threads return false at once. A caller released so touches nothing of the
    // application, which may be gone, and must not read the command's results. On the GUI
    // thread a waiting call still runs inline.
    bool ExecuteInMainThread(std::shared_ptr<ApplicationCommand> command, bool wait);

    // Like ExecuteInMainThread(command, true), but the commands given here from threads
    // other than the GUI thread run one at a time: the next is handed over only once the
    // one before has returned. A command that runs a modal loop (a message box) so never
    // runs nested in another one's loop, where the first caller would stay blocked until the
    // second loop ended. Called on the GUI thread, the command runs inline at once (it is
    // nested in whatever loop the caller runs in). Callers waiting for their turn are
    // released like waiting callers when the application quits or is destroyed.
    bool ExecuteInMainThreadInTurn(std::shared_ptr<ApplicationCommand> command);

private:
    ApplicationPrivate *d_func() { return d_ptr.get(); }
    const ApplicationPrivate *d_func() const { return d_ptr.get(); }

    std::unique_ptr<ApplicationPrivate> d_ptr;
};

} // namespace VelmoraQT
