#include "app/commonapplication.h"

#include "app/functioncommandadaptor.h"
#include "app/messagecatalogue.h"
#include "app/productlog.h"
#include "dialogs/errortext.h"
#include "exceptions.h"

#include <QAbstractEventDispatcher>
#include <QMessageBox>
#include <QScopeGuard>
#include <QThread>

#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>

namespace VelmoraQT {

namespace {

// What notify caught.
enum class Caught { Error, QError, StdException };

// A reaction (OnError, OnException) is running on the GUI thread, and a QCommonError caught
// meanwhile asks the loop to end once it is over. GUI thread only.
bool reactionRunning = false;
bool exitAfterReaction = false;

// Asks the event loop to end with `code`. QCoreApplication::exit ends only loops that run:
// called before the program's loop has started (an error in an event sent while the program
// starts up) it ends nothing, and makes every modal loop opened until then (the next error's
// box, a dialog of the start-up) return at once. Then the program's loop is ended as soon as
// it waits for events: the first time the GUI thread idles in a loop of the first level
// that is no modal one.
void EndEventLoop(int code)
{
    if (QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::exit(code);
        return;
    }
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [connection, code] {
        if (QThread::currentThread()->loopLevel() != 1 || QApplication::activeModalWidget())
            return;
        QObject::disconnect(*connection);
        QCoreApplication::exit(code);
    });
}

unsigned int CatalogueProductNumber()
{
    return static_cast<unsigned int>(std::strtoul(MessageText8(Msg::ProductNumber), nullptr, 10));
}

} // namespace

CommonApplication::CommonApplication(int &argc, char **argv)
    : Application(argc, argv, CatalogueProductNumber(), QString::fromLatin1(MessageText8(Msg::LocaleName)))
{
}

CommonApplication::~CommonApplication() = default;

bool CommonApplication::notify(QObject *receiver, QEvent *event)
{
    // What was caught is taken out of its handler first: the reaction (a modal box with its
    // own event loop) runs once the exception object is gone.
    Caught caught = Caught::Error;
    Common::Error error;
    std::optional<QStdException> exception;
    try {
        return QApplication::notify(receiver, event);
    } catch (const Common::Error &e) {
        error = e;
    } catch (const QCommonError &e) {
        caught = Caught::QError;
        error = e.error();
    } catch (const QStdException &e) {
        caught = Caught::StdException;
        exception.emplace(e);
    }
    // One log line per case, collected whole and written before the reaction.
    std::ostringstream line;
    switch (caught) {
    case Caught::Error:
        line << "[CommonApplication] Unhandled Common::Error occurred: " << ErrorFullText(error).toStdString();
        break;
    case Caught::QError:
        line << "[CommonApplication] Unhandled QCommonError occurred: " << ErrorFullText(error).toStdString();
        break;
    case Caught::StdException:
        line << "[CommonApplication] Unhandled QStdException occurred: " << exception->exception().what();
        break;
    }
    const std::string text = line.str();
    VELMORA_LOG_LINE(4, QByteArray(text.data(), int(text.size())));
    if (QThread::currentThread() != thread()) {
        // Delivered on another thread (an object living in a worker): the reactions show
        // boxes, which only the GUI thread may. They run there, later; the log line is
        // written already.
        ExecuteInMainThread(MakeFunctionCommand([this, caught, error, exception] {
                                React(int(caught), error, exception ? &exception->exception() : nullptr);
                            }),
                            false);
        return false;
    }
    React(int(caught), error, exception ? &exception->exception() : nullptr);
    return false;
}

void CommonApplication::React(int caught, const Common::Error &error, const std::exception *exception)
{
    // Reactions never nest. One that opens a box runs a modal loop, which delivers the events
    // still queued: reacting there to each error caught would open a box inside the box, one
    // per error, and a stream of them (a worker's handler failing again and again) would keep
    // the GUI thread from ever getting back to input or timers while the stack grew until the
    // process crashed. An error caught meanwhile has its log line; only the exit a
    // QCommonError asks for is kept, for when the running reaction is over (its box answered,
    // not closed under the user's eyes).
    if (reactionRunning) {
        if (Caught(caught) == Caught::QError)
            exitAfterReaction = true;
        return;
    }
    reactionRunning = true;
    const auto reacted = qScopeGuard([] {
        reactionRunning = false;
        if (std::exchange(exitAfterReaction, false))
            EndEventLoop(1);
    });
    switch (Caught(caught)) {
    case Caught::Error:
        OnError(error);
        break;
    case Caught::QError:
        OnError(error);
        EndEventLoop(1);
        break;
    case Caught::StdException:
        OnException(*exception);
        break;
    }
}

void CommonApplication::OnError(const Common::Error &e)
{
    // The critical box of QMessageBox::critical, with the message as plain text: a message
    // is no markup (a path in it with '<' or '&' shows as it is), while the box would read a
    // text that looks like markup as markup.
    QMessageBox box(QMessageBox::Critical, QString(), QString::fromStdU16String(e.Message()), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    EndEventLoop(1);
}

void CommonApplication::OnException(const std::exception &)
{
    QMessageBox::critical(nullptr, QString(), MessageText(Msg::FatalError), QMessageBox::Ok, QMessageBox::NoButton);
    EndEventLoop(1);
}

} // namespace VelmoraQT
