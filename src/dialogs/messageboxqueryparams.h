#pragma once

#include "uikit_ext_export.h"

#include <QList>
#include <QPixmap>
#include <QString>

namespace VelmoraQT {

// Everything one message box shows: kind, texts, picture, buttons, count-down, check box
// and remembered answer. A plain value; copies share their Qt members as Qt values do.
// MessageBoxQuery shows a record, ShowMessageBox shows one from any thread.
struct UIKIT_EXT_EXPORT MessageBoxQueryParams
{
    // Chooses the default title, picture and button set.
    enum MessageKind : int { Information = 0, Warning = 1, Error = 2, Question = 3 };

    // One bit per button. Only 1 to 16384 are visible buttons; Escape is the answer of the
    // cancellation time-out and never shown.
    enum StandardButtonsType : unsigned int {
        KnowledgeBase = 1,   // opens the knowledge-base page and never ends the box
        Ok = 2,
        Yes = 4,
        No = 8,
        Reboot = 16,
        Retry = 32,
        Ignore = 64,
        IgnoreAll = 128,
        Quit = 256,
        Cancel = 512,
        Shutdown = 1024,
        User1 = 2048,   // captions from userButtonTexts
        User2 = 4096,
        User3 = 8192,
        User4 = 16384,
        Escape = 32768,
    };
    static constexpr unsigned int FirstVisibleButton = KnowledgeBase;
    static constexpr unsigned int LastVisibleButton = User4;

    MessageBoxQueryParams();
    MessageBoxQueryParams(const MessageBoxQueryParams &other);
    MessageBoxQueryParams &operator=(const MessageBoxQueryParams &other);
    ~MessageBoxQueryParams();

    // `text` as it should read in the box's rich-text fields (text, description, details,
    // extraDetails): '<', '>', '&' and '"' escaped, so that a file name such as "a<b>.txt"
    // or "R&D" shows as it is and is never taken for markup.
    static QString PlainText(const QString &text);

    int kind = Information;          // a MessageKind; other values: no title, picture or buttons
    QString title;                   // empty: the kind's title from the catalogue
    QString text;                    // the headline; for Error an empty one reads "An unknown error has occurred."
    QString description;             // rich text under the headline
    QPixmap icon;                    // null: the kind's picture
    unsigned int buttons = 0;        // StandardButtonsType bits; 0: the kind's default set
    unsigned int defaultButton = 0;  // the default, the count-down's target, the remembered fallback
    unsigned int escapeButton = 0;   // what the cancellation time-out presses; 0: Escape if in buttons
    QString details;                 // rich text under the description
    QString extraDetails;            // rich text of the "More details" pane; empty: no pane
    unsigned int countdownSeconds = 0;     // seconds until defaultButton is pressed; 0: none
    unsigned int cancelTimeoutMinutes = 0; // Question only: minutes until escapeButton is pressed
    unsigned int helpContext = 0;    // not 0: a "?" help button in the title row
    QString checkboxText;            // the caller's check box caption; empty: none of the caller's
    bool checkboxChecked = false;
    QString rememberKey;             // "ShowOnce/" key of "Don't show this message again"; empty: never remembered
    QList<QString> userButtonTexts;  // captions of User1 to User4, in that order
};

// The button vocabulary, the kinds' pictures and titles, and the remembered answers.
namespace MessageBox {

// Qt's message box button roles, by number, as the vocabulary uses them.
enum ButtonRole : int { InvalidRole = -1, AcceptRole = 0, RejectRole = 1, YesRole = 5, NoRole = 6 };

// "Ok", "KnowledgeBase"... the name of a button value; "Uknown" outside the vocabulary.
UIKIT_EXT_EXPORT QString ButtonName(unsigned int button);
// The button's accessible name: its name followed by "Button".
UIKIT_EXT_EXPORT QString ButtonAccessibleName(unsigned int button);
UIKIT_EXT_EXPORT ButtonRole GetButtonRole(unsigned int button);
// A button's caption as a QPushButton takes it: the catalogue's caption cut at its first TAB,
// with the catalogue's mnemonic mark U+2382 as "&"; for User1 to User4 the matching entry of
// `userButtonTexts` as it stands (empty when missing); empty for any other value.
UIKIT_EXT_EXPORT QString ButtonCaption(unsigned int button, const QList<QString> &userButtonTexts = {});
// A catalogue caption made fit for a button: cut at the first TAB, U+2382 becomes "&".
UIKIT_EXT_EXPORT QString CaptionFromCatalogue(const QString &caption);

// The buttons a record with `buttons` 0 shows: Ok for kinds 0 to 2, Yes and No for
// Question, none for any other kind.
UIKIT_EXT_EXPORT unsigned int DefaultButtons(int kind);
// `params.buttons`, or the kind's default set when it is 0.
UIKIT_EXT_EXPORT unsigned int EffectiveButtons(const MessageBoxQueryParams &params);
// The kind's title from the catalogue; empty for an unknown kind.
UIKIT_EXT_EXPORT QString KindTitle(int kind);
// The kind's 32 by 32 picture (":/ico_info_32_s.png" and the others); null for an unknown kind.
UIKIT_EXT_EXPORT QPixmap KindIcon(int kind);

// The settings key of a remembered message: "ShowOnce/" followed by `rememberKey`.
UIKIT_EXT_EXPORT QString RememberSettingsKey(const QString &rememberKey);
// Whether the user asked not to see the message again (an absent key reads false).
UIKIT_EXT_EXPORT bool IsRemembered(const QString &rememberKey);
// What ShowMessageBox answers for a remembered message without showing it: the answer the
// user gave when ticking the box, if that is still one of the record's buttons; else the
// first visible button of `buttons` that ends the box without rejecting it; else
// `defaultButton`. Never Escape and never KnowledgeBase, which are no answers of a shown box.
UIKIT_EXT_EXPORT int RememberedAnswer(const MessageBoxQueryParams &params);
// Stores the state of "Don't show this message again" for `rememberKey` when `button` was
// pressed: the pressed button when ticked (read back as true by anyone who reads the key as a
// flag), false when not. A press that is no answer (KnowledgeBase) stores only the flag.
UIKIT_EXT_EXPORT void StoreRemembered(const QString &rememberKey, unsigned int button, bool ticked);

} // namespace MessageBox

} // namespace VelmoraQT
