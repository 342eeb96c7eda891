/*
 * Holds the message box's button vocabulary and the rules built on it. A single table gives each
 * button bit its name, its catalogue caption and its role, and the lookups, captions and
 * accessible names all read from it. Each kind has its default buttons, title and icon, and
 * MessageBoxQueryParams supplies the caller's buttons and texts. A "don't show again" answer is
 * kept in QSettings under "ShowOnce/<key>". StoreRemembered writes it, IsRemembered reads it as a
 * flag, and RememberedAnswer reads it back as a button that is checked against the box's buttons.
 */
#include "dialogs/messageboxqueryparams.h"

#include "app/messagecatalogue.h"

#include <QSettings>

namespace VelmoraQT {

MessageBoxQueryParams::MessageBoxQueryParams() = default;
MessageBoxQueryParams::MessageBoxQueryParams(const MessageBoxQueryParams &other) = default;
MessageBoxQueryParams &MessageBoxQueryParams::operator=(const MessageBoxQueryParams &other) = default;
MessageBoxQueryParams::~MessageBoxQueryParams() = default;

// Escapes the HTML special characters, so the text shows as typed in the rich-text labels.
QString MessageBoxQueryParams::PlainText(const QString &text) { return text.toHtmlEscaped(); }

namespace MessageBox {

namespace {

using Params = MessageBoxQueryParams;

// One row of the vocabulary: a single button bit with its name, caption and role.
struct ButtonEntry
{
    unsigned int value;
    const char *name;
    MessageId caption;   // unused for the user buttons and Escape
    ButtonRole role;
};

// The vocabulary, in bit order.
const ButtonEntry Buttons[] = {
    {Params::KnowledgeBase, "KnowledgeBase", Msg::ButtonKnowledgeBase, AcceptRole},
    {Params::Ok, "Ok", Msg::ButtonOk, AcceptRole},
    {Params::Yes, "Yes", Msg::ButtonYes, YesRole},
    {Params::No, "No", Msg::ButtonNo, NoRole},
    {Params::Reboot, "Reboot", Msg::ButtonRestart, RejectRole},
    {Params::Retry, "Retry", Msg::ButtonRetry, AcceptRole},
    {Params::Ignore, "Ignore", Msg::ButtonIgnore, AcceptRole},
    {Params::IgnoreAll, "IgnoreAll", Msg::ButtonIgnoreAll, AcceptRole},
    {Params::Quit, "Quit", Msg::ButtonQuit, RejectRole},
    {Params::Cancel, "Cancel", Msg::ButtonCancel, RejectRole},
    {Params::Shutdown, "Shutdown", Msg::ButtonShutdown, AcceptRole},
    {Params::User1, "User1", MessageId{}, AcceptRole},
    {Params::User2, "User2", MessageId{}, AcceptRole},
    {Params::User3, "User3", MessageId{}, AcceptRole},
    {Params::User4, "User4", MessageId{}, AcceptRole},
    {Params::Escape, "Escape", MessageId{}, RejectRole},
};

// Linear search for an exact value, so 0 and combined bits such as Yes|No find nothing.
const ButtonEntry *Find(unsigned int button)
{
    for (const ButtonEntry &entry : Buttons) {
        if (entry.value == button)
            return &entry;
    }
    return nullptr;
}

bool IsUserButton(unsigned int button) { return button >= Params::User1 && button <= Params::User4; }

// A value that can end a shown box as its answer: a visible button other than KnowledgeBase.
bool IsAnswerButton(unsigned int button)
{
    return Find(button) && button != Params::KnowledgeBase && button <= Params::LastVisibleButton;
}

} // namespace

QString ButtonName(unsigned int button)
{
    const ButtonEntry *entry = Find(button);
    // Values outside the table get a fixed placeholder name instead of an empty one.
    return entry ? QString::fromLatin1(entry->name) : QStringLiteral("Uknown");
}

// Appends "Button", e.g. Ok gives "OkButton"; MessageBoxQuery also uses this as the button's
// object name.
QString ButtonAccessibleName(unsigned int button) { return ButtonName(button) + QLatin1String("Button"); }

ButtonRole GetButtonRole(unsigned int button)
{
    const ButtonEntry *entry = Find(button);
    // Unknown values get InvalidRole, which callers testing for RejectRole treat as not a
    // rejection.
    return entry ? entry->role : InvalidRole;
}

QString CaptionFromCatalogue(const QString &caption)
{
    // Keeps the caption up to its first tab, e.g. "&Retry\tX" gives "&Retry".
    QString cut = caption.left(caption.indexOf(QLatin1Char('\t')));   // indexOf -1: all of it
    // Each U+2382 becomes '&', the character Qt reads as a mnemonic marker in button text.
    cut.replace(QChar(0x2382), QLatin1Char('&'));
    return cut;
}

QString ButtonCaption(unsigned int button, const QList<QString> &userButtonTexts)
{
    if (IsUserButton(button)) {
        int index = 0;
        // Counts left shifts from User1 to find the text's index: User1 is 0 and User3 is 2.
        // value() gives an empty caption when the list is shorter.
        for (unsigned int bit = Params::User1; bit != button; bit <<= 1)
            ++index;
        return userButtonTexts.value(index);
    }
    const ButtonEntry *entry = Find(button);
    // Escape and unknown values have no caption.
    if (!entry || button == Params::Escape)
        return QString();
    return CaptionFromCatalogue(MessageText(entry->caption));
}

unsigned int DefaultButtons(int kind)
{
    switch (kind) {
    case Params::Information:
    case Params::Warning:
    case Params::Error:
        return Params::Ok;
    case Params::Question:
        return Params::Yes | Params::No;
    default:
        return 0;
    }
}

unsigned int EffectiveButtons(const MessageBoxQueryParams &params)
{
    // Any nonzero `buttons` replaces the kind's default set entirely.
    return params.buttons ? params.buttons : DefaultButtons(params.kind);
}

QString KindTitle(int kind)
{
    switch (kind) {
    case Params::Information: return MessageText(Msg::TitleInformation);
    case Params::Warning: return MessageText(Msg::TitleWarning);
    case Params::Error: return MessageText(Msg::TitleError);
    case Params::Question: return MessageText(Msg::TitleQuestion);
    default: return QString();
    }
}

QPixmap KindIcon(int kind)
{
    switch (kind) {
    case Params::Information: return QPixmap(QStringLiteral(":/ico_info_32_s.png"));
    case Params::Warning: return QPixmap(QStringLiteral(":/ico_warning_32_s.png"));
    case Params::Error: return QPixmap(QStringLiteral(":/ico_error_32_s.png"));
    case Params::Question: return QPixmap(QStringLiteral(":/ico_question_32_s.png"));
    default: return QPixmap();
    }
}

// For example, "Foo" becomes "ShowOnce/Foo".
QString RememberSettingsKey(const QString &rememberKey) { return QLatin1String("ShowOnce/") + rememberKey; }

bool IsRemembered(const QString &rememberKey)
{
    // A stored button value is nonzero and so reads as true. An absent key or a stored false reads
    // as not remembered.
    return QSettings().value(RememberSettingsKey(rememberKey), QVariant()).toBool();
}

int RememberedAnswer(const MessageBoxQueryParams &params)
{
    // The answer given when the box was ticked. A plain flag (true, or 1 in a store that
    // keeps types) names no answer: 1 is KnowledgeBase, which is none.
    bool isNumber = false;
    const unsigned int stored =
        QSettings().value(RememberSettingsKey(params.rememberKey)).toUInt(&isNumber);
    // Accepted only when the value is a single answer button, not a rejection, and is offered by
    // this box.
    if (isNumber && IsAnswerButton(stored) && GetButtonRole(stored) != RejectRole
        && (EffectiveButtons(params) & stored)) {
        return int(stored);
    }
    // Otherwise takes the caller's first non-rejecting answer in bit order, e.g. Retry|Cancel
    // answers Retry. The kind's default set is not searched here.
    for (unsigned int bit = Params::FirstVisibleButton; bit <= Params::LastVisibleButton; bit <<= 1) {
        if ((params.buttons & bit) && IsAnswerButton(bit) && GetButtonRole(bit) != RejectRole)
            return int(bit);
    }
    // Last resort, which is 0 when no default button was given.
    return int(params.defaultButton);
}

void StoreRemembered(const QString &rememberKey, unsigned int button, bool ticked)
{
    QSettings settings;
    const QString key = RememberSettingsKey(rememberKey);
    // An unticked box stores false, so the box shows next time. A ticked box with a non-answer
    // button stores true, which is remembered but makes RememberedAnswer fall back.
    if (!ticked)
        settings.setValue(key, false);
    else if (IsAnswerButton(button))
        settings.setValue(key, button);
    else
        settings.setValue(key, true);
}

} // namespace MessageBox

} // namespace VelmoraQT
