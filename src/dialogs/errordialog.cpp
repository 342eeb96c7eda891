#include "dialogs/errordialog.h"

#include "app/functioncommandadaptor.h"
#include "app/messagecatalogue.h"
#include "app/productlog.h"
#include "app/siblings.h"
#include "application.h"
#include "buttoncontainer.h"
#include "dialogs/errortext.h"
#include "dialogs/knowledgebaseparagraph.h"
#include "dialogs/richtext_p.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QScopeGuard>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

Q_LOGGING_CATEGORY(lcErrorDialog, "velmora.uikit.errordialog")

#ifndef UIKIT_EXT_VERSION_MAJOR
#define UIKIT_EXT_VERSION_MAJOR 0
#define UIKIT_EXT_VERSION_MINOR 0
#define UIKIT_EXT_VERSION_PATCH 0
#endif

namespace VelmoraQT {

namespace {

using Params = MessageBoxQueryParams;

// What the library tells the knowledge base about the product, built afresh for each call:
// the library's own version, the product's display name and number from the catalogue, and
// the platform the product is made for.
ZuRari::ProductProperty Product()
{
    ZuRari::ProductProperty product;
    product.versionMajor = UIKIT_EXT_VERSION_MAJOR;
    product.versionMinor = UIKIT_EXT_VERSION_MINOR;
    product.versionBuild = UIKIT_EXT_VERSION_PATCH;
    product.productName = MessageText(Msg::ProductDisplayName).toStdString();
    product.productNumber = std::uint32_t(std::strtoul(MessageText8(Msg::ProductNumber), nullptr, 10));
    product.platform = "Windows";
    return product;
}

// The technical description as the pane shows it: escaped (a message or a path with '<' or
// '&' reads as it is), lines kept as lines and runs of spaces as they are (the field values'
// continuation lines stand under the value), long runs breakable like the box's other texts.
QString PaneDescription(const QString &description)
{
    QString shown = RichText::BreakLongRuns(description.toHtmlEscaped());
    // The lines end with line feeds; an empty line closes each error. Trailing breaks would
    // only leave an empty line at the pane's foot.
    while (shown.endsWith(QLatin1Char('\n')) || shown.endsWith(QLatin1Char('\r')))
        shown.chop(1);
    shown.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    shown.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    shown.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    // In a fixed-pitch font: the continuation lines of a field's value stand under the value
    // only when every character is as wide as a space.
    return QStringLiteral("<span style=\"white-space:pre-wrap; font-family:monospace\">") + shown
        + QStringLiteral("</span>");
}

// The error's message as the headline shows it. A message is plain text (a path in it may
// hold '<' or '&'), while the headline's label reads a text as markup when it looks like
// markup: "<b>" would turn bold, "&amp;" into "&", "<bold>" into bold too. A message with a
// character of markup goes in escaped, inside a span so that it is always read as rich text,
// its line feeds kept as line breaks and its runs of spaces as they are. Any other message
// reads the same either way and goes in as it is.
QString MessageHeadline(const QString &message)
{
    if (!message.contains(QLatin1Char('<')) && !message.contains(QLatin1Char('>')) && !message.contains(QLatin1Char('&')))
        return message;
    QString escaped = message.toHtmlEscaped();
    escaped.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    escaped.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    return QStringLiteral("<span style=\"white-space:pre-wrap\">") + escaped + QStringLiteral("</span>");
}

// The pane's text as it reads: markup gone, a line break a line feed, no break marks.
QString PanePlainText(const QString &richText)
{
    QString text = Qt::mightBeRichText(richText) || richText.contains(QLatin1String("<br>"))
        ? QTextDocumentFragment::fromHtml(richText).toPlainText()
        : richText;
    text.remove(QChar(RichText::BreakMark));
    return text;
}

void ShowWithGuardedParent(const Common::Error &error, const QPointer<QWidget> &parent, const QString &title,
                           const QString &text, bool kbOption, bool showKnowledgeBase)
{
    // Null when the parent went before the box could show: then the box has none.
    ShowErrorDialog(error, parent.data(), title, text, kbOption, showKnowledgeBase);
}

std::shared_ptr<ApplicationCommand> ShowCommand(const Common::Error &error, QWidget *parent, const QString &title,
                                                const QString &text, bool kbOption, bool showKnowledgeBase)
{
    return MakeFunctionCommand(&ShowWithGuardedParent, error, QPointer<QWidget>(parent), title, text, kbOption,
                               showKnowledgeBase);
}

// The boxes asked for by ShowErrorDialogAsync, shown one after the other. Each box runs a
// modal loop, which delivers the next queued request: shown there, every box would open
// inside the one before, and a caller reporting failure after failure would leave the GUI
// thread opening boxes inside boxes, starved of input and timers, its stack growing with
// each. A request that comes while one of these boxes shows waits here and shows once the
// boxes before it have closed. GUI thread only.
std::deque<std::function<void()>> asyncWaiting;
bool asyncShowing = false;

void ShowAsyncInTurn(const Common::Error &error, const QPointer<QWidget> &parent, const QString &title,
                     const QString &text, bool kbOption, bool showKnowledgeBase)
{
    asyncWaiting.push_back([=] { ShowWithGuardedParent(error, parent, title, text, kbOption, showKnowledgeBase); });
    if (asyncShowing)
        return;
    asyncShowing = true;
    const auto over = qScopeGuard([] { asyncShowing = false; });
    while (!asyncWaiting.empty()) {
        const std::function<void()> show = std::move(asyncWaiting.front());
        asyncWaiting.pop_front();
        show();
    }
}

} // namespace

ErrorDialog::ErrorDialog(const MessageBoxQueryParams &params, const Common::Error &error, QWidget *parent)
    : MessageBoxQuery(params, parent), error(error)
{
    baseExtraText = ExtraDetailsLabel()->text();
}

ErrorDialog::~ErrorDialog() = default;

void ErrorDialog::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F12:
        showHiddenInfo = !showHiddenInfo;
        OnUpdateHiddenInfo();
        break;
    case Qt::Key_Insert:
        // An empty pane has nothing to copy: the clipboard keeps what the user put there.
        if (!ExtraDetailsLabel()->text().isEmpty())
            QGuiApplication::clipboard()->setText(PanePlainText(ExtraDetailsLabel()->text()), QClipboard::Clipboard);
        break;
    default:
        break;   // consumed: Esc and Enter do not close the box
    }
    event->accept();
}

void ErrorDialog::OnUpdateHiddenInfo()
{
    QString pane = baseExtraText;
    if (showHiddenInfo) {
        const QString description = ErrorTechnicalDescription(error);
        // A null error has no description: the pane stays as it was (no empty pane behind a
        // toggle).
        // An empty line between the pane's own text and the description.
        if (!description.isEmpty())
            pane += (pane.isEmpty() ? QString() : QStringLiteral("<br><br>")) + PaneDescription(description);
    }
    ExtraDetailsLabel()->setText(pane);
    ButtonContainer *toggle = MoreDetailsToggle();
    toggle->setVisible(!pane.isEmpty());
    // A description taller than the screen scrolls in the pane, before the pane opens to it.
    ExtraDetailsChanged();
    if (pane.isEmpty())
        toggle->setChecked(false);
    else if (showHiddenInfo && pane != baseExtraText)
        toggle->setChecked(true);   // the key's answer shows at once
}

void ShowErrorDialog(const Common::Error &error, QWidget *parent, const QString &title, const QString &text,
                     bool kbOption, bool showKnowledgeBase)
{
    VELMORA_LOG_LINE(4, "[ShowErrorDialog] " + ErrorFullText(error).toUtf8());
    const QString message = QString::fromStdU16String(error.Message());

    // The knowledge base: the article link (the base address unless the library names
    // another), the report, the raw data with the event code.
    QString link;
    ZuRari::RawInfo rawInfo;
    try {
        std::string link8 = MessageText(Msg::KbBaseAddress).toStdString();
        ZuRari::GetLinkByError(error, link8, Product(), kbOption);
        (void)ZuRari::SendSerPostQueryToKb(error, Product(), kbOption);
        link = QString::fromStdString(link8);
        ZuRari::GetRawInfoByError(error, rawInfo, Product());
    } catch (const Common::Error &failure) {
        // The knowledge-base library cannot be loaded (or lacks a function). The error is
        // what the user must see: it shows without the knowledge-base part, which has no
        // article and no event code to offer. Thrown on, the failure would take the error's
        // place, and from the Async and Sync forms it would land in the GUI thread's event
        // delivery, where no caller can catch it.
        VELMORA_LOG_LINE(3, "[ShowErrorDialog] Knowledge base not reached: " + ErrorFullText(failure).toUtf8());
        showKnowledgeBase = false;
    }
    const QString eventCode = QString::fromStdString(rawInfo.eventCode);

    Params params;
    params.kind = Params::Error;
    params.title = title.isEmpty() ? QCoreApplication::applicationName() : title;
    // The caller's text is the box's own rich text; the error's message is plain.
    params.text = text.isEmpty() ? MessageHeadline(message) : text;
    if (showKnowledgeBase) {
        params.buttons = Params::KnowledgeBase | Params::Ignore;
        params.defaultButton = Params::Ignore;
        params.extraDetails = KnowledgeBase::Paragraph(link, eventCode);
    } else {
        params.buttons = Params::Ok;
        params.defaultButton = Params::Ok;
    }

    // On the heap and guarded: a parent destroyed while the box shows takes the box along.
    QPointer<ErrorDialog> dialog = new ErrorDialog(params, error, parent);
    if (showKnowledgeBase)
        dialog->SetSerSettings(rawInfo, link.toStdWString());
    dialog->exec();
    delete dialog.data();
}

void ShowErrorDialogAsync(const Common::Error &error, QWidget *parent, const QString &title, const QString &text,
                          bool kbOption, bool showKnowledgeBase)
{
    Application *application = Application::instance();
    if (!application) {
        qCWarning(lcErrorDialog) << "no VelmoraQT::Application to show an error on";
        return;
    }
    application->ExecuteInMainThread(MakeFunctionCommand(&ShowAsyncInTurn, error, QPointer<QWidget>(parent), title, text,
                                                         kbOption, showKnowledgeBase),
                                     false);
}

void ShowErrorDialogSync(const Common::Error &error, QWidget *parent, const QString &title, const QString &text,
                         bool kbOption, bool showKnowledgeBase)
{
    Application *application = Application::instance();
    if (!application) {
        qCWarning(lcErrorDialog) << "no VelmoraQT::Application to show an error on";
        return;
    }
    // One box at a time from other threads, as ShowMessageBox's: a box opened inside another
    // one's modal loop would hold the first caller back until the second box closed.
    application->ExecuteInMainThreadInTurn(ShowCommand(error, parent, title, text, kbOption, showKnowledgeBase));
}

} // namespace VelmoraQT
