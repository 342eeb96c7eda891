#pragma once

#include "dialogs/messageboxquery.h"
#include "uikit_ext_export.h"

#include "common/error.h"

#include <QString>

class QKeyEvent;

namespace VelmoraQT {

// The error box of ShowErrorDialog: a MessageBoxQuery of kind Error that keeps the error it
// explains. Two hidden keys:
// - F12 shows the error's technical description (ErrorTechnicalDescription: code, message,
//   line tag and fields of every error of the chain) below the "More details" pane's own
//   text, opening the pane; F12 again takes it away, leaving the pane as it was built.
// - Insert puts the pane's text, as it reads, on the clipboard (a line break of the pane is
//   a line feed there); a box without a pane text leaves the clipboard as it is.
// Every other key that reaches the box is consumed: Esc and Enter do not close it; it closes
// through its buttons or the window's close button.
//
// GUI thread only.
class UIKIT_EXT_EXPORT ErrorDialog : public MessageBoxQuery
{
    Q_OBJECT
public:
    ErrorDialog(const MessageBoxQueryParams &params, const Common::Error &error, QWidget *parent);
    ~ErrorDialog() override;

    void keyPressEvent(QKeyEvent *event) override;

protected:
    // Sets the pane's text from showHiddenInfo: the pane as built, followed (when shown) by
    // the technical description. The "More details" toggle shows only when the pane has a
    // text; a pane that gains the description opens, one left empty closes.
    void OnUpdateHiddenInfo();

private:
    bool showHiddenInfo = false;
    QString baseExtraText;   // the pane's text right after construction
    Common::Error error;
};

// Shows `error` to the user in an ErrorDialog and returns when it is closed. GUI thread only.
//
// Writes the error's full text (ErrorFullText) to the product log at severity 4 ("error"),
// asks the knowledge-base library (kbref) for the article link and the raw data of the
// error, and reports the error to the knowledge base (the report's own outcome is dropped).
// The box's title is `title`, else the application's name; its headline `text` (rich text,
// as the box's texts are), else the error's message, which is plain text and shows as it is
// ("<b>" or "&amp;" in a path are not read as markup; for a null error with no text: "An
// unknown error has occurred.").
// Without `showKnowledgeBase` the box has an Ok button and no pane. With it, the box has
// Knowledge Base (opening the article) and Ignore (the default), and the pane says where the
// article is and the error's event code. `kbOption` goes to the knowledge-base calls as it is.
//
// When kbref cannot be loaded (or lacks a function), the box shows without the
// knowledge-base part (an Ok button, no pane) and the library's error goes to the product
// log at severity 3 ("warning"); nothing is thrown.
UIKIT_EXT_EXPORT void ShowErrorDialog(const Common::Error &error, QWidget *parent, const QString &title,
                                      const QString &text, bool kbOption, bool showKnowledgeBase);

// ShowErrorDialog from any thread: the call is queued to the GUI thread (through
// Application::ExecuteInMainThread) with copies of the arguments, and this returns at once.
// The boxes asked for so show one after the other, in the order asked, never one inside
// another's modal loop.
// `parent` is held by a guarded pointer: a parent destroyed before the box shows leaves the
// box without a parent (and a parent destroyed while it shows takes the box along).
// Without an Application object nothing is shown (a warning says so).
UIKIT_EXT_EXPORT void ShowErrorDialogAsync(const Common::Error &error, QWidget *parent, const QString &title,
                                           const QString &text, bool kbOption, bool showKnowledgeBase);

// ShowErrorDialog from any thread, returning once the box is closed. `parent` is guarded as
// for the Async form. Boxes asked for from threads other than the GUI thread show one at a
// time, in turn with ShowMessageBox's (Application::ExecuteInMainThreadInTurn); on the GUI
// thread the box shows at once. Once the application quits, a caller on another thread
// returns without a box.
UIKIT_EXT_EXPORT void ShowErrorDialogSync(const Common::Error &error, QWidget *parent, const QString &title,
                                          const QString &text, bool kbOption, bool showKnowledgeBase);

} // namespace VelmoraQT
