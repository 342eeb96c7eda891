#pragma once

#include "dialogs/customframedialog.h"
#include "dialogs/messageboxqueryparams.h"
#include "uikit_ext_export.h"

#include "kbref_abi.h"

#include <QList>
#include <QString>

#include <string>

class QLabel;
class QPushButton;
class QScrollArea;
class QSignalMapper;
class QTimer;

namespace VelmoraQT {

class ButtonContainer;
class Ui_messagebox;

// The product's message box, filled from a MessageBoxQueryParams: a headline (semibold,
// links open in the browser) with an optional "?" help button, up to three text blocks, a
// collapsible "More details" pane or a check box (never both), and a row of buttons in bit
// order. The box takes the size its contents need, up to the available area of its screen:
// longer texts scroll, and runs of text without spaces (paths) wrap anywhere.
//
// exec() returns the pressed button's StandardButtonsType value, or 0 when the box is
// closed without one. Enter presses `defaultButton` (none when it is 0); Esc and the window's
// close button close with 0. KnowledgeBase opens the knowledge-base page (SetSerSettings)
// and leaves the box open. With a count-down the default button is pressed after
// `countdownSeconds`, the seconds left showing until then (also when the default,
// KnowledgeBase, leaves the box open), and a box shown again counts down anew; a Question with a cancellation time-out
// presses `escapeButton` silently after `cancelTimeoutMinutes`.
//
// GUI thread only; ShowMessageBox shows one from any thread.
class UIKIT_EXT_EXPORT MessageBoxQuery : public CustomFrameDialog
{
    Q_OBJECT
public:
    using StandardButtonsType = MessageBoxQueryParams::StandardButtonsType;

    MessageBoxQuery(const MessageBoxQueryParams &params, QWidget *parent);
    ~MessageBoxQuery() override;

    // Whether the check box is ticked, whatever its caption.
    bool IsCheckboxEnabled() const;
    // The knowledge-base query and address that KnowledgeBase opens; call before exec().
    void SetSerSettings(const ZuRari::RawInfo &info, const std::wstring &link);
    // What SetSerSettings stored (empty before).
    const ZuRari::RawInfo &SerRawInfo() const { return kbRawInfo; }
    const std::wstring &SerLink() const { return zuRari; }

protected:
    // Adds one push button for `button`: default or not, the first of the row or not, in the
    // left box or the right one.
    void AddSpecialButton(StandardButtonsType button, bool isDefault, bool isFirst, bool toLeftBox);
    QPushButton *GetButton(StandardButtonsType button) const;
    void SetButtonText(StandardButtonsType button, const QString &text);
    // The "More details" pane's label (its rich text) and the toggle that opens and closes
    // the pane, for a subclass that changes the pane after construction (ErrorDialog).
    QLabel *ExtraDetailsLabel() const;
    ButtonContainer *MoreDetailsToggle() const;
    // To be called once the pane's text (or the toggle's visibility) has changed after
    // construction: a text too tall for the room left on the screen below the closed box
    // scrolls in the pane, and a pane scrolling already takes the height its text needs, up
    // to that room.
    void ExtraDetailsChanged();

    // On a language change: the button captions and, unless the caller gave one, the title
    // in the new language (the form's own texts follow through its retranslate filter).
    void changeEvent(QEvent *event) override;
    // Starts the count-down or time-out again when the box is shown after an answer.
    void showEvent(QShowEvent *event) override;

protected Q_SLOTS:
    // One tick of the count-down: shows the seconds left, or presses the default button.
    void OnTimer();
    void OnTaskCancelationTimeout();
    // What a press of `button` does: remembers the answer when asked to, then ends the box
    // with `button` (done() is virtual: a subclass may intercept), or opens the
    // knowledge-base page for KnowledgeBase.
    void StandardButtonClicked(int button);
    // Opens help for the record's help context (the "?" button).
    void ShowHelp();
    // Hands a link of the texts to the link opener (web addresses only).
    void OpenLink(QString link);

private:
    void OnKnowledgebaseClicked();
    // Keeps the box within the available area of its screen: description and details too
    // tall go into a scroll area, the details pane scrolls when it would not fit below the
    // box, and a button row too wide wraps into rows. A box that fits is left as built.
    void FitToScreen();
    // (Re)starts the count-down from its first second, or the time-out from its start.
    void StartTimer();
    // The details pane within paneRoom (see ExtraDetailsChanged).
    void FitPane();

    Ui_messagebox *ui;
    QSignalMapper *signalMapper;
    QTimer *timer;
    unsigned int remainingSeconds;
    unsigned int countdownSeconds;
    bool hasCountdown = false;
    bool hasTimeout = false;
    bool answered = false;   // finished since last shown: a new show starts the timers again
    ZuRari::RawInfo kbRawInfo;
    std::wstring zuRari;
    unsigned int defaultButton;
    unsigned int escapeButton;
    QString rememberKey;
    QList<QString> userButtonTexts;
    unsigned int helpContext;
    int kind;
    bool callerTitle;
    int paneRoom = 0;     // pixels left on the screen below the closed box, for the open pane
    int paneWidth = 0;    // the pane's text width while it does not scroll
    QScrollArea *paneScroll = nullptr;   // the pane's text scrolls in it, once too tall
};

// Shows `params` modally and returns the pressed button's value, 0 when the box was closed
// without one. Callable from any thread: the box is built, run and destroyed on the GUI
// thread (through Application::ExecuteInMainThread) while the caller waits. `parent` may be
// null; it is held by a guarded pointer, so a parent destroyed meanwhile on the GUI thread
// leaves the box without one (and a parent destroyed while the box shows takes the box
// along: the answer is then 0).
//
// Boxes asked for from threads other than the GUI thread show one at a time: a later caller
// waits until the box showing has been answered, so each caller gets its answer when its own
// box closes. A call on the GUI thread shows its box at once (over any box showing).
//
// Once the application quits (aboutToQuit) or is destroyed, a caller on another thread
// waiting for its box returns 0, and a new call from another thread answers 0 at once.
//
// A message the user asked not to see again (`rememberKey`) is not shown: the answer comes
// at once from MessageBox::RememberedAnswer, on the caller's thread.
UIKIT_EXT_EXPORT int ShowMessageBox(const MessageBoxQueryParams &params, QWidget *parent);

} // namespace VelmoraQT
