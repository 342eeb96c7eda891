#pragma once

#include "uikit_ext_export.h"

#include "application.h"
#include "common/error.h"

#include <exception>

namespace VelmoraQT {

// The application object a host program makes instead of a plain Qt application. It stands
// guard over event delivery: an error of the product's kinds that escapes an event handler
// (a Common::Error, or the QCommonError and QStdException of uikit_core) is caught in
// notify(), written to the product log as one line, and handed to a reaction, instead of
// ending the process.
//
// - Common::Error: logged ("[CommonApplication] Unhandled Common::Error occurred: " and the
//   error's full text, ErrorFullText), then OnError.
// - QCommonError: logged the same way ("... Unhandled QCommonError occurred: ..."), then
//   OnError, then the event loop is asked to end with code 1, whatever OnError did.
// - QStdException: logged with the exception's what() text, then OnException.
// Any other exception passes through unchanged. The log line is written before the reaction
// runs; the event is reported to Qt as not handled.
//
// The default reactions show a critical message box (no title; for an error its message, as
// plain text, for an exception the catalogue's fatal-error text, never the exception's own)
// and then end the event loop with exit code 1 (an error met while no event loop runs, as in
// an event sent before the program's loop has started, ends that loop as soon as it runs). A host overrides OnError and OnException (private virtual
// slots) to show something else or to go on running; the log line is written in any case.
//
// An error escaping a handler on another thread (an object living in a worker thread) is
// logged there; its reaction runs on the GUI thread, later (the boxes are widgets).
//
// Reactions never nest: an error caught while a reaction is running (its box is open, and its
// modal loop delivers the events still queued) is logged but gets no reaction of its own, so
// errors coming one after another do not stack a box inside each box; only the exit a
// QCommonError asks for still happens, once the running reaction is over.
//
// Only events that pass through notify() are guarded: an exception thrown inside Qt's own
// processing outside an event handler is not. Qt's event dispatch is not exception-safe in
// general; the guard is the product's way of keeping a thrown error from ending the process.
class UIKIT_EXT_EXPORT CommonApplication : public Application
{
    Q_OBJECT
public:
    // Constructs the base Application with the catalogue's product number (its numeric entry,
    // built-in 1) and locale name (built-in "en_US").
    CommonApplication(int &argc, char **argv);
    ~CommonApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

private:
    // The reaction to what notify caught (its kind, the error, the exception), on the GUI
    // thread: OnError, OnError and exit(1), or OnException.
    void React(int caught, const Common::Error &error, const std::exception *exception);

private Q_SLOTS:
    // The reaction to an error that escaped an event handler: a critical box with the
    // error's message, then the event loop ends with exit code 1.
    virtual void OnError(const Common::Error &e);
    // The reaction to a standard exception that escaped an event handler: a critical box
    // with the catalogue's fatal-error text, then the event loop ends with 1.
    virtual void OnException(const std::exception &e);
};

} // namespace VelmoraQT
