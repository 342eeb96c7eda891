#include "dialogs/uimessenger.h"

#include "app/functioncommandadaptor.h"
#include "app/productlog.h"
#include "application.h"
#include "dialogs/messengermessagebox.h"

#include <QDialog>
#include <QLoggingCategory>

#include <functional>

Q_LOGGING_CATEGORY(lcMessenger, "velmora.uikit.messenger")

namespace VelmoraQT {

namespace {

// The log severity of a request, by its kind bits: an error is logged as "error", a question
// as "information", a warning (or a question that is also an error) as "warning", anything
// else as "debug".
int Severity(std::uint32_t flags)
{
    switch (flags & 15) {
    case 1:
        return 4;
    case 2:
        return 2;
    case 3:
    case 4:
        return 3;
    default:
        return 1;
    }
}

void LogRequest(const Orrin::ShowMessageParams &request)
{
    const QString text = QString::fromStdWString(request.text) + QLatin1Char('\n') + QString::fromStdWString(request.description);
    // Never throws: without the logging library the line goes to Qt's warning output and the
    // request is shown all the same (the component asking is waiting for an answer, not for
    // the log).
    VELMORA_LOG_LINE(Severity(request.flags), "[UIMessenger] module " + QByteArray::number(request.code >> 16)
                                                  + ", error " + QByteArray::number(request.code & 0xFFFF) + ": "
                                                  + text.toUtf8());
}

} // namespace

UIMessenger::UIMessenger() = default;
UIMessenger::UIMessenger(const UIMessenger &other) = default;
UIMessenger &UIMessenger::operator=(const UIMessenger &other)
{
    // The dialog held until now goes as at the messenger's end (nothing else would delete
    // it), unless `other` shares it.
    if (dialog != other.dialog)
        Clear();
    dialog = other.dialog;
    response = other.response;
    return *this;
}

UIMessenger::~UIMessenger()
{
    Clear();
}

Orrin::ResponseParams UIMessenger::ShowMessage(const Orrin::ShowMessageParams &request)
{
    response = Orrin::ResponseParams();
    if (request.flags & Orrin::MessageFlags::Log)
        LogRequest(request);
    Application *application = Application::instance();
    if (!application) {
        qCWarning(lcMessenger) << "no VelmoraQT::Application to show a message on; answered 0";
        Orrin::ResponseParams unanswered;
        unanswered.id = request.id;
        return unanswered;
    }
    // The caller blocks until Execute has run on the GUI thread; the hand-over orders the
    // writes to `response` there before the reads here. In turn with every other caller
    // from another thread, so no box runs inside another's modal loop, where the first
    // caller would wait for the second box too.
    const auto command = MakeFunctionCommand(&UIMessenger::Execute, this, std::cref(request), std::ref(response));
    if (!application->ExecuteInMainThreadInTurn(command)) {
        // Never run (the application quits): nothing of the command may be read.
        Orrin::ResponseParams unanswered;
        unanswered.id = request.id;
        return unanswered;
    }
    response.id = request.id;
    return response;
}

void UIMessenger::OnFinished()
{
    Clear();
}

QDialog *UIMessenger::GetMessageDialog(const Orrin::ShowMessageParams &request, Orrin::ResponseParams &response)
{
    return new MessengerMessageBox(request, response, nullptr);
}

void UIMessenger::Execute(const Orrin::ShowMessageParams &request, Orrin::ResponseParams &response)
{
    Clear();
    dialog = GetMessageDialog(request, response);
    if (!dialog)
        return;
    dialog->setModal(true);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    // The dialog may go while it runs (its parent's end, an OnFinished from inside its loop):
    // the guard then reads null and exec() has returned.
    if (dialog)
        dialog->exec();
}

void UIMessenger::Clear()
{
    // Forgotten at once: a second Clear (OnFinished, then the end) must not touch a dialog
    // that the GUI thread may be deleting by then.
    if (dialog)
        dialog->deleteLater();
    dialog.clear();
}

} // namespace VelmoraQT
