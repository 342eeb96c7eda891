#pragma once

#include "uikit_ext_export.h"

#include "orrin/messageparams.h"

#include <QPointer>

class QDialog;

namespace VelmoraQT {

// The messenger of the library: shows the message requests of components without a user
// interface of their own and gives back the user's answer as one of the request's button
// bits. ShowMessage may be called from any thread: the dialog (by default a
// MessengerMessageBox) is built and run modally on the GUI thread while the caller waits.
//
// One dialog at a time: each ShowMessage replaces the dialog of the one before, which stays
// (hidden) until the next ShowMessage, OnFinished() or the messenger's end schedules its
// deletion (deleteLater, carried out by the GUI thread's event loop). Messages asked for
// from other threads, by this messenger or any other and by ShowMessageBox, show one after
// the other, never one inside another's modal loop.
//
// The dialog writes its answer into this messenger's response: a messenger takes one
// request at a time (callers on several threads serialise their requests), and is not
// copied, given OnFinished() or destroyed while a ShowMessage of it is under way; between
// requests any thread may do so. A copy shares the current dialog: whichever of the two
// finishes first schedules its deletion. A messenger assigned over schedules the deletion of
// its dialog, unless the messenger assigned shares it.
class UIKIT_EXT_EXPORT UIMessenger
{
public:
    UIMessenger();
    UIMessenger(const UIMessenger &other);
    UIMessenger &operator=(const UIMessenger &other);
    virtual ~UIMessenger();

    // Logs the request when it asks for it (MessageFlags::Log), shows it and waits for the
    // answer. The response carries the request's id and the answer: the pressed button's
    // bit, or the request's rejection answer for Esc and the window's close button; 0 when
    // the message could not be shown (no application, or the application quitting). The log
    // never stops a request: without the logging library its line goes to Qt's warning
    // output and the request is shown all the same.
    virtual Orrin::ResponseParams ShowMessage(const Orrin::ShowMessageParams &request);
    // Schedules the deletion of the last dialog.
    virtual void OnFinished();

protected:
    // The dialog for `request`, run by ShowMessage on the GUI thread and then left to this
    // messenger; by default a MessengerMessageBox without parent. Another dialog must fill
    // `response` itself. Null shows nothing (the answer is 0).
    virtual QDialog *GetMessageDialog(const Orrin::ShowMessageParams &request, Orrin::ResponseParams &response);

private:
    // GUI thread: replaces the dialog and runs the new one modally.
    void Execute(const Orrin::ShowMessageParams &request, Orrin::ResponseParams &response);
    void Clear();

    QPointer<QDialog> dialog;           // touched on the GUI thread while a request runs
    Orrin::ResponseParams response;     // filled by the dialog on the GUI thread
};

} // namespace VelmoraQT
