#include "dialogs/messageboxquery.h"

#include "app/messagecatalogue.h"
#include "app/siblings.h"
#include "application.h"
#include "buttoncontainer.h"
#include "dialogs/richtext_p.h"
#include "dialogs/ui_messagebox_p.h"
#include "shell/linkopener.h"
#include "style.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QScrollBar>
#include <QSignalMapper>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <climits>

Q_LOGGING_CATEGORY(lcMessageBox, "velmora.uikit.messagebox")

namespace VelmoraQT {

namespace {

using Params = MessageBoxQueryParams;

using RichText::BreakLongRuns;
using RichText::Filter;

// A frameless scroll area for a text block too tall for the screen, `height` pixels high.
// Only boxes that would not fit get one, so the others keep their look.
QScrollArea *ScrollInPlace(QWidget *content, QBoxLayout *layout, int index, int width, int height)
{
    auto *area = new QScrollArea;
    area->setObjectName(content->objectName() + QLatin1String("Scroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->setFixedSize(width, height);
    area->setBackgroundRole(QPalette::NoRole);
    area->viewport()->setAutoFillBackground(false);
    content->setFixedWidth(width - area->verticalScrollBar()->sizeHint().width());
    area->setWidget(content);
    content->setAutoFillBackground(false);
    layout->insertWidget(index, area);
    return area;
}

// Window flags of the box: a title bar with a close button only (0x0A001000).
constexpr Qt::WindowFlags BoxFlags = Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;

// Runs one box on the GUI thread for ShowMessageBox and keeps its answer for the caller:
// built on the caller's thread, run on the GUI thread, read again by the caller once
// ExecuteInMainThread has returned.
class MessageBoxExecutor : public ApplicationCommand
{
public:
    MessageBoxExecutor(const MessageBoxQueryParams &params, QWidget *parent) : params(params), parent(parent) {}

    void run() override
    {
        // A parent destroyed meanwhile reads as null: the box then has none. A parent
        // destroyed while the box shows deletes the box with its children; the guard sees
        // that, and exec() has answered 0.
        QPointer<MessageBoxQuery> box = new MessageBoxQuery(params, parent.data());
        result = box->exec();
        delete box.data();
    }

    int Result() const { return result; }

private:
    const MessageBoxQueryParams params;
    const QPointer<QWidget> parent;
    int result = 0;
};

} // namespace

MessageBoxQuery::MessageBoxQuery(const MessageBoxQueryParams &params, QWidget *parent)
    // F1 opens the box's help context, as its "?" does (0: the generic help page).
    : CustomFrameDialog(parent, BoxFlags, static_cast<int>(params.helpContext)),
      ui(new Ui_messagebox),
      signalMapper(new QSignalMapper(this)),
      timer(new QTimer(this)),
      remainingSeconds(params.countdownSeconds),
      countdownSeconds(params.countdownSeconds),
      defaultButton(params.defaultButton),
      escapeButton(params.escapeButton),
      rememberKey(params.rememberKey),
      userButtonTexts(params.userButtonTexts),
      helpContext(params.helpContext),
      kind(params.kind),
      callerTitle(!params.title.isEmpty())
{
    timer->setObjectName(QStringLiteral("CountdownTimer"));
    ui->setupUi(this);

    setWindowTitle(params.title.isEmpty() ? MessageBox::KindTitle(params.kind) : params.title);
    const unsigned int buttons = MessageBox::EffectiveButtons(params);

    // The picture is set but the label stays hidden: a subclass may show it.
    ui->IconLabel->hide();
    ui->IconLabel->setPixmap(params.icon.isNull() ? MessageBox::KindIcon(params.kind) : params.icon);

    const QString headline = params.kind == Params::Error && params.text.isEmpty()
        ? MessageText(Msg::UnknownError) : params.text;
    ui->EventTitleLabel->setText(BreakLongRuns(Filter(headline)));
    ui->EventTextLabel->setText(BreakLongRuns(Filter(params.description)));
    ui->EventDetailsLabel->setText(BreakLongRuns(Filter(params.details)));
    ui->ExtraDetailsLabel->setText(BreakLongRuns(Filter(params.extraDetails)));
    // Links in every text go where the headline's go: to the link opener.
    connect(ui->EventTextLabel, &QLabel::linkActivated, this, &MessageBoxQuery::OpenLink);
    connect(ui->EventDetailsLabel, &QLabel::linkActivated, this, &MessageBoxQuery::OpenLink);
    connect(ui->ExtraDetailsLabel, &QLabel::linkActivated, this, &MessageBoxQuery::OpenLink);

    ui->EventTextLabel->setVisible(!params.description.isEmpty());
    ui->EventDetailsLabel->setVisible(!params.details.isEmpty());
    ui->MoreButton->setVisible(!params.extraDetails.isEmpty());
    ui->HelpButton->setVisible(params.helpContext != 0);

    // The details toggle and the check box never show together.
    if (!params.checkboxText.isEmpty()) {
        ui->MoreButton->hide();
        ui->callerCheckboxText = params.checkboxText;
        ui->DoNotShowAgainCheckBox->setText(params.checkboxText);
        ui->DoNotShowAgainCheckBox->setChecked(params.checkboxChecked);
    } else if (!params.rememberKey.isEmpty()) {
        ui->MoreButton->hide();
        ui->DoNotShowAgainCheckBox->setChecked(MessageBox::IsRemembered(params.rememberKey));
    } else {
        ui->DoNotShowAgainCheckBox->hide();
    }

    bool first = true;
    for (unsigned int bit = Params::FirstVisibleButton; bit <= Params::LastVisibleButton; bit <<= 1) {
        if (buttons & bit) {
            AddSpecialButton(StandardButtonsType(bit), bit == defaultButton, first, false);
            first = false;
        }
    }
    // The details toggle comes last in the Tab order: the box opens with the focus where it
    // had it before the toggle could take focus, and Enter still presses the default button.
    QWidget *last = nullptr;
    for (unsigned int bit = Params::FirstVisibleButton; bit <= Params::LastVisibleButton; bit <<= 1) {
        if (QPushButton *push = GetButton(StandardButtonsType(bit)))
            last = push;
    }
    if (last)
        QWidget::setTabOrder(last, ui->MoreButton);
    if ((buttons & Params::Escape) && escapeButton == 0)
        escapeButton = Params::Escape;

    connect(signalMapper, &QSignalMapper::mappedInt, this, &MessageBoxQuery::StandardButtonClicked);
    connect(ui->HelpButton, &QToolButton::clicked, this, &MessageBoxQuery::ShowHelp);
    connect(ui->EventTitleLabel, &QLabel::linkActivated, this, &MessageBoxQuery::OpenLink);
    // An answered box answers once: a count-down or time-out still running must not press
    // a button of a box that is already closed.
    connect(this, &QDialog::finished, timer, &QTimer::stop);
    connect(this, &QDialog::finished, this, [this] { answered = true; });

    // The count-down and the time-out only run for buttons the caller named, not for the
    // kind's default set.
    if (countdownSeconds > 0 && defaultButton != 0 && (params.buttons & defaultButton)) {
        timer->setSingleShot(false);
        timer->setInterval(1000);
        connect(timer, &QTimer::timeout, this, &MessageBoxQuery::OnTimer);
        hasCountdown = true;
    } else if (params.kind == Params::Question && params.cancelTimeoutMinutes > 0 && escapeButton != 0
               && (params.buttons & escapeButton)) {
        timer->setSingleShot(true);
        // In milliseconds; past INT_MAX (about 596 hours) the wait is cut there.
        timer->setInterval(int(std::min<quint64>(quint64(params.cancelTimeoutMinutes) * 60000u, INT_MAX)));
        connect(timer, &QTimer::timeout, this, &MessageBoxQuery::OnTaskCancelationTimeout);
        hasTimeout = true;
    }
    StartTimer();
    FitToScreen();
}

void MessageBoxQuery::FitToScreen()
{
    // Room for the window frame, which the box's own size does not include.
    constexpr int FrameAllowance = 48;
    const QRect available = QApplication::desktop()->availableGeometry(parentWidget() ? parentWidget() : this);
    const int maxHeight = available.height() - FrameAllowance;
    layout()->activate();
    // The width the texts wrap in: the content's fixed width less the text margins (the
    // labels have no width of their own before the box is shown).
    int left = 0, right = 0;
    ui->verticalLayout->getContentsMargins(&left, nullptr, &right, nullptr);
    const int textWidth = ui->verticalWidget->minimumWidth() - left - right;

    // What the box needs beyond the screen is taken from the texts that can scroll, in this
    // order: the description and details, then the headline. Each scrolls only when it is
    // taller than the shortest scroll area (80 pixels), which would not make it smaller.
    // The closed box's height is taken at the width the box shows with: a long headline
    // alone would have the layout's size hint wider than that, and so lower. It is not read
    // again once parts are moved (the layouts would still give the old figure).
    constexpr int MinimumScroll = 80;
    const int closedHeight = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(ui->MainWidget->minimumWidth())
                                                           : sizeHint().height();
    // An open details pane needs room below the box too: its text, up to the shortest scroll
    // area, and its margins.
    int paneTop = 0, paneBottom = 0;
    ui->vboxLayout->getContentsMargins(nullptr, &paneTop, nullptr, &paneBottom);
    const int paneReserve = ui->MoreButton->isHidden()
        ? 0
        : std::min(MinimumScroll, ui->ExtraDetailsLabel->heightForWidth(ui->ExtraDetailsLabel->maximumWidth())) + paneTop
            + paneBottom;
    int excess = closedHeight + paneReserve - maxHeight;

    // The description and details: into one scroll area, as high as leaves the rest of the
    // box on the screen.
    int textsHeight = 0;
    for (QLabel *label : {ui->EventTextLabel, ui->EventDetailsLabel}) {
        if (!label->isHidden())
            textsHeight += label->heightForWidth(textWidth) + (textsHeight ? ui->verticalLayout->spacing() : 0);
    }
    if (excess > 0 && textsHeight > MinimumScroll) {
        auto *texts = new QWidget;
        texts->setObjectName(QStringLiteral("EventTexts"));
        auto *textsLayout = new QVBoxLayout(texts);
        textsLayout->setContentsMargins(0, 0, 0, 0);
        textsLayout->setSpacing(ui->verticalLayout->spacing());
        const int index = ui->verticalLayout->indexOf(ui->EventTextLabel);
        ui->verticalLayout->removeWidget(ui->EventTextLabel);
        ui->verticalLayout->removeWidget(ui->EventDetailsLabel);
        textsLayout->addWidget(ui->EventTextLabel);
        textsLayout->addWidget(ui->EventDetailsLabel);
        const int height = std::max(MinimumScroll, textsHeight - excess);
        ScrollInPlace(texts, ui->verticalLayout, index, textWidth, height);
        excess -= textsHeight - height;
        layout()->activate();
    }

    // A headline still too tall (an error's long message): it scrolls in what is left of it,
    // the "?" staying beside it.
    int headlineWidth = textWidth;
    for (QWidget *beside : {static_cast<QWidget *>(ui->IconLabel), static_cast<QWidget *>(ui->HelpButton)}) {
        if (!beside->isHidden())
            headlineWidth -= beside->minimumWidth() + ui->horizontalLayout->spacing();
    }
    const int headlineHeight = ui->EventTitleLabel->heightForWidth(headlineWidth);
    if (excess > 0 && headlineHeight > MinimumScroll) {
        const int index = ui->horizontalLayout->indexOf(ui->EventTitleLabel);
        ui->horizontalLayout->removeWidget(ui->EventTitleLabel);
        const int height = std::max(MinimumScroll, headlineHeight - excess);
        ScrollInPlace(ui->EventTitleLabel, ui->horizontalLayout, index, headlineWidth, height);
        excess -= headlineHeight - height;
        layout()->activate();
    }

    // The details pane opens below all that: at most what is left under the closed box, the
    // details toggle counted in also while it is hidden (a subclass may show it later).
    const int toggleHeight = ui->MoreButton->isHidden() ? ui->MoreButton->minimumHeight() : 0;
    paneRoom = std::max(MinimumScroll, paneReserve - excess - toggleHeight);
    paneWidth = ui->ExtraDetailsLabel->maximumWidth();
    FitPane();

    // A row of buttons wider than the screen wraps into rows of as many as fit, in order.
    const int rowRoom = available.width() - FrameAllowance - ui->LeftButtonsBox->sizeHint().width();
    if (ui->ButtonsBox->sizeHint().width() > rowRoom) {
        QList<QWidget *> buttons;
        int widest = 1;
        while (QLayoutItem *item = ui->Buttons->takeAt(0)) {
            if (item->widget()) {
                buttons << item->widget();
                widest = std::max(widest, item->widget()->sizeHint().width());
            }
            delete item;
        }
        auto *grid = new QGridLayout;
        grid->setObjectName(QStringLiteral("ButtonRows"));
        grid->setSpacing(0);
        const int columns = std::max(1, rowRoom / widest);
        for (int i = 0; i < buttons.size(); ++i)
            grid->addWidget(buttons.at(i), i / columns, i % columns);
        ui->Buttons->addLayout(grid);
    }
}

void MessageBoxQuery::FitPane()
{
    QLabel *label = ui->ExtraDetailsLabel;
    if (!paneScroll) {
        if (ui->MoreButton->isHidden() || label->heightForWidth(paneWidth) <= paneRoom)
            return;
        const int index = ui->vboxLayout->indexOf(label);
        ui->vboxLayout->removeWidget(label);
        label->setMinimumWidth(0);
        label->setMaximumWidth(QWIDGETSIZE_MAX);
        paneScroll = ScrollInPlace(label, ui->vboxLayout, index, paneWidth, paneRoom);
        return;
    }
    // Scrolling already: as high as the text now needs, up to the room.
    paneScroll->setFixedHeight(std::min(paneRoom, label->heightForWidth(label->width())));
}

void MessageBoxQuery::ExtraDetailsChanged() { FitPane(); }

MessageBoxQuery::~MessageBoxQuery()
{
    delete ui;
}

bool MessageBoxQuery::IsCheckboxEnabled() const { return ui->DoNotShowAgainCheckBox->isChecked(); }

void MessageBoxQuery::SetSerSettings(const ZuRari::RawInfo &info, const std::wstring &link)
{
    kbRawInfo = info;
    zuRari = link;
}

void MessageBoxQuery::AddSpecialButton(StandardButtonsType button, bool isDefault, bool isFirst, bool toLeftBox)
{
    auto *push = new QPushButton(MessageBox::ButtonCaption(button, userButtonTexts));
    push->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    push->setAutoDefault(false);
    push->setDefault(isDefault);
    (toLeftBox ? ui->horizontalLayout_5 : ui->Buttons)->addWidget(push);
    connect(push, &QPushButton::clicked, signalMapper, qOverload<>(&QSignalMapper::map));
    signalMapper->setMapping(push, int(button));
    if (isFirst)
        SetStyleProperty(push, "BothSpacing", true, true);
    push->setObjectName(MessageBox::ButtonAccessibleName(button));
    push->setAccessibleName(MessageBox::ButtonAccessibleName(button));
}

QPushButton *MessageBoxQuery::GetButton(StandardButtonsType button) const
{
    return qobject_cast<QPushButton *>(signalMapper->mapping(int(button)));
}

void MessageBoxQuery::SetButtonText(StandardButtonsType button, const QString &text)
{
    if (QPushButton *push = GetButton(button))
        push->setText(text);
}

QLabel *MessageBoxQuery::ExtraDetailsLabel() const { return ui->ExtraDetailsLabel; }

ButtonContainer *MessageBoxQuery::MoreDetailsToggle() const { return ui->MoreButton; }

void MessageBoxQuery::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        if (!callerTitle)
            setWindowTitle(MessageBox::KindTitle(kind));
        for (unsigned int bit = Params::FirstVisibleButton; bit <= Params::LastVisibleButton; bit <<= 1)
            SetButtonText(StandardButtonsType(bit), MessageBox::ButtonCaption(bit, userButtonTexts));
    }
    CustomFrameDialog::changeEvent(event);
}

void MessageBoxQuery::StartTimer()
{
    ui->NumberOfSecondsWidget->setVisible(hasCountdown);
    if (hasCountdown) {
        remainingSeconds = countdownSeconds;
        timer->start();
        OnTimer();
    } else if (hasTimeout) {
        timer->start();
    }
}

void MessageBoxQuery::showEvent(QShowEvent *event)
{
    // Shown again after an answer stopped it (exec() once more): the count-down or time-out
    // starts over, as for a new box.
    if (answered && !event->spontaneous()) {
        answered = false;
        StartTimer();
    }
    CustomFrameDialog::showEvent(event);
}

void MessageBoxQuery::OnTimer()
{
    if (remainingSeconds == 0) {
        timer->stop();
        // A default that leaves the box open (KnowledgeBase) must not leave "1 seconds"
        // standing: the count-down is over.
        ui->NumberOfSecondsWidget->hide();
        StandardButtonClicked(int(defaultButton));
        return;
    }
    ui->TimeRemainingLabel->setText(MessageText(Msg::SecondsRemaining).arg(remainingSeconds));
    --remainingSeconds;
}

void MessageBoxQuery::OnTaskCancelationTimeout() { StandardButtonClicked(int(escapeButton)); }

void MessageBoxQuery::StandardButtonClicked(int button)
{
    const auto value = static_cast<unsigned int>(button);
    if (!rememberKey.isEmpty() && MessageBox::GetButtonRole(value) != MessageBox::RejectRole)
        MessageBox::StoreRemembered(rememberKey, value, IsCheckboxEnabled());
    if (value == Params::KnowledgeBase)
        OnKnowledgebaseClicked();
    else
        done(button);
}

void MessageBoxQuery::ShowHelp()
{
    Brightfold::Managers::GetHelpManager().ShowHelp(helpContext);
}

void MessageBoxQuery::OpenLink(QString link)
{
    const Common::Error ignored = Shell::OpenLink(link.toStdWString());
    if (ignored.IsFailure())
        qCInfo(lcMessageBox) << "link not opened:" << QString::fromStdU16String(ignored.Message());
}

void MessageBoxQuery::OnKnowledgebaseClicked()
{
    const Common::Error ignored = Shell::OpenLink(zuRari);
    if (ignored.IsFailure())
        qCInfo(lcMessageBox) << "knowledge-base link not opened:" << QString::fromStdU16String(ignored.Message());
}

int ShowMessageBox(const MessageBoxQueryParams &params, QWidget *parent)
{
    // The remembered answer is read on the caller's thread; QSettings may be used from any.
    if (MessageBox::IsRemembered(params.rememberKey))
        return MessageBox::RememberedAnswer(params);
    Application *application = Application::instance();
    if (!application) {
        qCWarning(lcMessageBox) << "no VelmoraQT::Application to show a message box on; answered 0";
        return 0;
    }
    auto executor = std::make_shared<MessageBoxExecutor>(params, parent);
    // Not run (the application ended before the box could show): no answer to read.
    // One box at a time: a box opened inside another's modal loop would hold back the first
    // caller's answer until the second box closed.
    if (!application->ExecuteInMainThreadInTurn(executor))
        return 0;
    return executor->Result();
}

} // namespace VelmoraQT
