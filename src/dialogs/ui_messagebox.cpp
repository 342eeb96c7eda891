/*
 * Builds the message box's widget tree on a QDialog and keeps its catalogue captions in the
 * current interface language. setupUi lays out, top to bottom, a content frame (title row with
 * picture, headline and "?" button, count-down row, text and details labels), the "More details"
 * toggle that opens a collapsing pane with the extra details, and a bottom frame with a left
 * button area, the check box and the button area. The form only builds and captions; the owning
 * box fills texts, pictures and buttons through the widget members. retranslateUi writes the
 * captions at the end of setupUi and again from the installed filter on each language change.
 */
#include "dialogs/ui_messagebox_p.h"

#include "app/messagecatalogue.h"
#include "buttoncontainer.h"
#include "collapsingpane.h"

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>

namespace VelmoraQT {

namespace {

QString Text(MessageId id) { return MessageText(id); }

} // namespace

// Recaptions the form when the watched dialog's language changes; it returns false for every
// event, so the dialog still receives the event itself.
bool Ui_messagebox::RetranslateFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // Only a QDialog is recaptioned; any other watched object is left alone.
        if (auto *dialog = qobject_cast<QDialog *>(watched))
            form->retranslateUi(dialog);
    }
    return false;
}

// The filter is created with the form it recaptions and held by it; it does nothing until setupUi
// installs it on the dialog.
Ui_messagebox::Ui_messagebox() : retranslateFilter(new RetranslateFilter(this)) {}

Ui_messagebox::~Ui_messagebox() = default;

void Ui_messagebox::setupUi(QDialog *dialog)
{
    // A name the caller already gave the dialog is kept; connectSlotsByName below matches the
    // form's object names against the dialog's on_<name>_<signal> slots.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("messagebox"));
    dialog->setAccessibleName(QStringLiteral("messagebox"));
    dialog->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    dialog->resize(896, 529);
    dialog->setMinimumSize(568, 0);
    dialog->setWindowIcon(QIcon(QStringLiteral(":/ico_empty_for_title.png")));

    verticalLayout_2 = new QVBoxLayout(dialog);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    // With SetFixedSize the dialog is held at its layout's size hint, so it grows and shrinks with
    // its texts and the opened pane and cannot be resized by the user.
    verticalLayout_2->setSizeConstraint(QLayout::SetFixedSize);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    MainWidget = new QWidget(dialog);
    MainWidget->setObjectName(QStringLiteral("MainWidget"));
    // 568 is the content width throughout: the pane and its page use it too, and the extra-details
    // label's 504 is 568 less the page's 32 left and 32 right margins.
    MainWidget->setMinimumWidth(568);
    MainWidget->setProperty("DialogContentFrame", true);
    verticalLayout_4 = new QVBoxLayout(MainWidget);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    verticalLayout_4->setSpacing(0);
    verticalLayout_4->setContentsMargins(0, 0, 0, 0);

    verticalWidget = new QWidget(MainWidget);
    verticalWidget->setObjectName(QStringLiteral("verticalWidget"));
    verticalWidget->setMinimumSize(568, 62);
    // The ID selector gives this widget alone the top border; its child widgets do not pick it up.
    verticalWidget->setStyleSheet(QStringLiteral("#verticalWidget{ border-top: 1px solid #B4BEC6;}"));
    verticalLayout = new QVBoxLayout(verticalWidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(16);
    // Texts are inset 32 on the left, which the toggle's layout repeats so that "More details"
    // lines up with them.
    verticalLayout->setContentsMargins(32, 32, 32, 16);

    EventTitleFrame = new QWidget(verticalWidget);
    EventTitleFrame->setObjectName(QStringLiteral("EventTitleFrame"));
    EventTitleFrame->setCursor(QCursor(Qt::ArrowCursor));
    horizontalLayout = new QHBoxLayout(EventTitleFrame);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(10);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);

    IconLabel = new QLabel(EventTitleFrame);
    IconLabel->setObjectName(QStringLiteral("IconLabel"));
    IconLabel->setFixedSize(32, 32);
    // A placeholder until the box sets the kind's picture; 32 by 32 is the size of the kinds'
    // pictures.
    IconLabel->setPixmap(QPixmap(QStringLiteral(":/placeholder32.png")));
    IconLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    horizontalLayout->addWidget(IconLabel);

    EventTitleLabel = new QLabel(EventTitleFrame);
    EventTitleLabel->setObjectName(QStringLiteral("EventTitleLabel"));
    EventTitleLabel->setTextFormat(Qt::AutoText);
    EventTitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    EventTitleLabel->setWordWrap(true);
    // The headline can be selected and its links clicked; AutoText lets Qt choose between plain
    // and rich text for it.
    EventTitleLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    EventTitleLabel->setProperty("SemiboldFont", true);
    horizontalLayout->addWidget(EventTitleLabel);

    HelpButton = new QToolButton(EventTitleFrame);
    HelpButton->setObjectName(QStringLiteral("HelpButton"));
    HelpButton->setFixedSize(16, 16);
    HelpButton->setCursor(QCursor(Qt::PointingHandCursor));
    HelpButton->setIconSize(QSize(24, 24));
    // The "?" is a text caption in the style sheet's colour, not an icon.
    HelpButton->setText(QStringLiteral("?"));
    HelpButton->setStyleSheet(QStringLiteral(".QToolButton {\nborder: none;\ncolor: #4875b3; \n}"));
    horizontalLayout->addWidget(HelpButton);
    verticalLayout->addWidget(EventTitleFrame);

    NumberOfSecondsWidget = new QWidget(verticalWidget);
    NumberOfSecondsWidget->setObjectName(QStringLiteral("NumberOfSecondsWidget"));
    horizontalLayout_3 = new QHBoxLayout(NumberOfSecondsWidget);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(6);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    RemainingLabel = new QLabel(NumberOfSecondsWidget);
    RemainingLabel->setObjectName(QStringLiteral("RemainingLabel"));
    RemainingLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalLayout_3->addWidget(RemainingLabel);
    TimeRemainingLabel = new QLabel(NumberOfSecondsWidget);
    TimeRemainingLabel->setObjectName(QStringLiteral("TimeRemainingLabel"));
    horizontalLayout_3->addWidget(TimeRemainingLabel);
    // The expanding spacer keeps the caption and the remaining time together on the left.
    horizontalSpacer_2 = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_3->addItem(horizontalSpacer_2);
    verticalLayout->addWidget(NumberOfSecondsWidget);

    EventTextLabel = new QLabel(verticalWidget);
    EventTextLabel->setObjectName(QStringLiteral("EventTextLabel"));
    EventTextLabel->setTextFormat(Qt::RichText);
    EventTextLabel->setScaledContents(false);
    EventTextLabel->setWordWrap(true);
    // The text label takes link clicks but, unlike the details label, cannot be selected.
    EventTextLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    verticalLayout->addWidget(EventTextLabel);

    EventDetailsLabel = new QLabel(verticalWidget);
    EventDetailsLabel->setObjectName(QStringLiteral("EventDetailsLabel"));
    EventDetailsLabel->setTextFormat(Qt::RichText);
    EventDetailsLabel->setWordWrap(true);
    EventDetailsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    verticalLayout->addWidget(EventDetailsLabel);

    // The expanding spacer takes any extra height, so the labels above keep their own.
    verticalSpacer = new QSpacerItem(20, 16, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout->addItem(verticalSpacer);
    verticalLayout_4->addWidget(verticalWidget);

    MoreButton = new ButtonContainer(MainWidget, false);
    MoreButton->setObjectName(QStringLiteral("MoreButton"));
    MoreButton->setFixedHeight(58);
    MoreButton->setCheckable(true);
    MoreButton->setProperty("Raskrivushka", true);
    // Reached with Tab, toggled with Space or Enter; never focused by a click or on opening,
    // so that Enter still presses the box's default button.
    MoreButton->setFocusPolicy(Qt::TabFocus);
    // The container comes with its horizontal layout: the form fills that one (a second
    // layout could not be set on it).
    horizontalLayout_4 = qobject_cast<QHBoxLayout *>(MoreButton->layout());
    // A container that comes without a layout gets a new horizontal one here.
    if (!horizontalLayout_4)
        horizontalLayout_4 = new QHBoxLayout(MoreButton);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    horizontalLayout_4->setSpacing(0);
    // The 32 left margin matches the texts' inset above; the arrow sits at the right edge behind
    // the expanding spacer.
    horizontalLayout_4->setContentsMargins(32, 0, 0, 0);
    MoreLabel = new QLabel(MoreButton);
    MoreLabel->setObjectName(QStringLiteral("MoreLabel"));
    MoreLabel->setStyleSheet(QStringLiteral("color: #4875b3;"));
    horizontalLayout_4->addWidget(MoreLabel);
    LessLabel = new QLabel(MoreButton);
    LessLabel->setObjectName(QStringLiteral("LessLabel"));
    LessLabel->setStyleSheet(QStringLiteral("color: #4875b3;"));
    // The toggle starts closed: only "More details" shows until it is first toggled.
    LessLabel->setVisible(false);
    horizontalLayout_4->addWidget(LessLabel);
    horizontalSpacer_3 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_4->addItem(horizontalSpacer_3);
    ArrowLabel = new QLabel(MoreButton);
    ArrowLabel->setObjectName(QStringLiteral("ArrowLabel"));
    ArrowLabel->setText(QString());
    ArrowLabel->setProperty("ArrowIcon", true);
    horizontalLayout_4->addWidget(ArrowLabel);
    verticalLayout_4->addWidget(MoreButton);

    collapsingPane = new CollapsingPane(MainWidget);
    collapsingPane->setObjectName(QStringLiteral("collapsingPane"));
    collapsingPane->setFixedWidth(568);
    // The pane starts closed, matching the toggle's labels, where only "More details" shows.
    collapsingPane->setProperty("initiallyOpened", false);
    collapsingPane->setProperty("duration", 300u);
    // The page is made without a parent and handed to the pane by setWidget below.
    page = new QWidget();
    page->setObjectName(QStringLiteral("page"));
    page->setFixedWidth(568);
    vboxLayout = new QVBoxLayout(page);
    vboxLayout->setObjectName(QStringLiteral("vboxLayout"));
    vboxLayout->setSpacing(0);
    // The page takes both its minimum and maximum size from its layout, so its height follows the
    // wrapped extra details.
    vboxLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    vboxLayout->setContentsMargins(32, 0, 32, 32);
    ExtraDetailsLabel = new QLabel(page);
    ExtraDetailsLabel->setObjectName(QStringLiteral("ExtraDetailsLabel"));
    ExtraDetailsLabel->setFixedWidth(504);
    ExtraDetailsLabel->setTextFormat(Qt::AutoText);
    ExtraDetailsLabel->setWordWrap(true);
    ExtraDetailsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    vboxLayout->addWidget(ExtraDetailsLabel);
    collapsingPane->setWidget(page);
    verticalLayout_4->addWidget(collapsingPane);
    verticalLayout_2->addWidget(MainWidget);

    BottomFrame = new QFrame(dialog);
    BottomFrame->setObjectName(QStringLiteral("BottomFrame"));
    BottomFrame->setProperty("ControlFrame", true);
    horizontalLayout_2 = new QHBoxLayout(BottomFrame);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    // Only the left edge is inset by 16; the button area reaches the frame's right edge.
    horizontalLayout_2->setContentsMargins(16, 0, 0, 0);
    LeftButtonsBox = new QWidget(BottomFrame);
    LeftButtonsBox->setObjectName(QStringLiteral("LeftButtonsBox"));
    horizontalLayout_5 = new QHBoxLayout(LeftButtonsBox);
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setSpacing(0);
    horizontalLayout_5->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_2->addWidget(LeftButtonsBox);
    DoNotShowAgainCheckBox = new QCheckBox(BottomFrame);
    DoNotShowAgainCheckBox->setObjectName(QStringLiteral("DoNotShowAgainCheckBox"));
    DoNotShowAgainCheckBox->setAccessibleName(QStringLiteral("DoNotShowAgainCheckBox"));
    DoNotShowAgainCheckBox->setTristate(false);
    horizontalLayout_2->addWidget(DoNotShowAgainCheckBox);
    // The expanding spacer keeps the left button area and the check box on the left and pushes the
    // button area to the right.
    horizontalSpacer = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacer);
    ButtonsBox = new QWidget(BottomFrame);
    ButtonsBox->setObjectName(QStringLiteral("ButtonsBox"));
    ButtonsBox->setAccessibleName(QStringLiteral("ButtonsBox"));
    ButtonsBox->setProperty("MessageboxButtonsGroup", true);
    Buttons = new QHBoxLayout(ButtonsBox);
    Buttons->setObjectName(QStringLiteral("Buttons"));
    Buttons->setSpacing(0);
    Buttons->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_2->addWidget(ButtonsBox);
    verticalLayout_2->addWidget(BottomFrame);

    // Captions are written once here, before the filter exists; later language changes reach
    // retranslateUi through the filter.
    retranslateUi(dialog);

    // One toggled signal drives the pane and both labels: checked opens the pane, shows "Fewer
    // details" and hides "More details"; unchecked does the reverse.
    QObject::connect(MoreButton, &ButtonContainer::toggled, collapsingPane, &CollapsingPane::setExpanded);
    QObject::connect(MoreButton, &ButtonContainer::toggled, LessLabel, &QWidget::setVisible);
    QObject::connect(MoreButton, &ButtonContainer::toggled, MoreLabel, &QWidget::setHidden);
    QMetaObject::connectSlotsByName(dialog);

    // Installed last, so a language change never reaches a form that is still being built.
    dialog->installEventFilter(retranslateFilter.get());
}

// Rewrites only the catalogue captions; texts the box filled in are left as they are, and the
// dialog argument is not used.
void Ui_messagebox::retranslateUi(QDialog *)
{
    IconLabel->setText(QString());
    RemainingLabel->setText(Text(Msg::Remaining));
    MoreLabel->setText(Text(Msg::MoreDetails));
    LessLabel->setText(Text(Msg::FewerDetails));
    // The caller's caption wins over the catalogue's; with callerCheckboxText empty the check box
    // shows the catalogue's DoNotShowAgain caption.
    DoNotShowAgainCheckBox->setText(callerCheckboxText.isEmpty() ? Text(Msg::DoNotShowAgain) : callerCheckboxText);
}

} // namespace VelmoraQT
