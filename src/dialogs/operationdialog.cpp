/*
 * Builds the operation dialog's frame in its constructor: a white background, an optional header
 * of picture, name and description, and a bottom bar with the "?" help button and the Apply, OK
 * and Cancel buttons asked for. Labels and buttons exist only when their part was built, so every
 * setter and GetButton checks for null and then does nothing or returns null. OK and Cancel end
 * the dialog through QDialog's accept and reject, and both the "?" button and F1 go through
 * ShowHelp.
 */
#include "dialogs/operationdialog.h"

#include "app/messagecatalogue.h"
#include "app/siblings.h"
#include "dialogs/messageboxqueryparams.h"

#include <QColor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>

namespace VelmoraQT {

namespace {

QPushButton *MakeButton(QWidget *parent, MessageId caption, const char *objectName)
{
    // The catalogue caption is cut at its first TAB and its U+2382 mark becomes "&", which gives
    // the button its mnemonic.
    auto *button = new QPushButton(MessageBox::CaptionFromCatalogue(MessageText(caption)), parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Qt makes every push button of a dialog auto-default, and the first of them in the focus
    // chain (Apply) would then take Enter: only the preferred one is.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The base's F1 shortcut gets the help context too: the shortcut takes F1 before any key
// handler sees it, so with the base's context 0 F1 would open the generic help page
// instead of this dialog's.
OperationDialog::OperationDialog(QWidget *parent, Qt::WindowFlags flags, const QString &, const QString &name,
                                 const QString &description, const QPixmap &pixmap, unsigned int headerMode,
                                 unsigned int buttons, unsigned int helpContext)
    : CustomFrameDialog(parent, flags, static_cast<int>(helpContext)), headerMode(headerMode), helpContext(helpContext)
{
    // Only the background role is made white, in every colour group, so the frame stays white when
    // the dialog is inactive or disabled.
    QPalette white = palette();
    white.setBrush(QPalette::All, backgroundRole(), QBrush(Qt::white));
    setPalette(white);

    mainLayout = new QVBoxLayout(this);
    // Any headerMode other than 1 builds no header: the three labels stay null and the content
    // starts at the dialog's edge with no margin or spacing.
    if (headerMode != 1) {
        mainLayout->setContentsMargins(0, 0, 0, 0);
        mainLayout->setSpacing(0);
    } else {
        auto *header = new QWidget(this);
        header->setObjectName(QStringLiteral("HeaderWidget"));
        header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto *headerLayout = new QHBoxLayout(header);
        headerLayout->setContentsMargins(10, 8, 10, 0);
        headerLayout->setSpacing(8);
        mainLayout->addWidget(header);

        pixmapLabel = new QLabel(header);
        pixmapLabel->setObjectName(QStringLiteral("PixmapLabel"));
        pixmapLabel->setIndent(0);
        headerLayout->addWidget(pixmapLabel);
        nameLabel = new QLabel(header);
        nameLabel->setObjectName(QStringLiteral("NameLabel"));
        nameLabel->setIndent(0);
        QFont font = nameLabel->font();
        font.setPointSize(11);
        nameLabel->setFont(font);
        nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        nameLabel->setWordWrap(true);
        headerLayout->addWidget(nameLabel);

        descriptionLabel = new QLabel(this);
        descriptionLabel->setObjectName(QStringLiteral("DescriptionLabel"));
        descriptionLabel->setContentsMargins(10, 0, 10, 16);
        descriptionLabel->setIndent(0);
        descriptionLabel->setWordWrap(true);
        descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        mainLayout->addWidget(descriptionLabel);
        mainLayout->setContentsMargins(10, 0, 10, 0);
        mainLayout->setSpacing(16);

        // These calls come after the labels exist, since each setter returns early on a null
        // label; an empty name or description, or a null picture, starts hidden.
        SetDialogPixmap(pixmap);
        SetDialogName(name);
        SetDialogDescription(description);
    }

    // With no buttons and no help context no bar is made and buttonLayout stays null, which
    // GetButtonLayout then returns.
    if (buttons == 0 && helpContext == 0)
        return;
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ButtonBar"));
    bar->setProperty("ControlFrame", true);
    buttonLayout = new QHBoxLayout(bar);
    mainLayout->addWidget(bar);
    if (helpContext != 0) {
        helpButton = new QToolButton(bar);
        helpButton->setObjectName(QStringLiteral("HelpButton"));
        helpButton->setAutoRaise(true);
        helpButton->setStyleSheet(QStringLiteral(
            "QToolButton { image: url(:/icon_help_16.png); border: 0px solid transparent; margin: 0px; }\n"
            "QToolButton:hover { image: url(:/icon_help_hover_16.png); }"));
        buttonLayout->addWidget(helpButton);
        connect(helpButton, &QToolButton::clicked, this, &OperationDialog::ShowHelp);
    }
    // The stretch pushes the help button to the left edge and the push buttons to the right, in
    // the order Apply, OK, Cancel.
    buttonLayout->addStretch(1);
    if (buttons & ApplyButton) {
        // Apply is connected to nothing here; pressing it does nothing until a subclass connects
        // it.
        applyButton = MakeButton(bar, Msg::ButtonApply, "ApplyButton");
        buttonLayout->addWidget(applyButton);
    }
    if (buttons & OkButton) {
        okButton = MakeButton(bar, Msg::ButtonOk, "OkButton");
        buttonLayout->addWidget(okButton);
        connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    }
    if (buttons & CancelButton) {
        cancelButton = MakeButton(bar, Msg::ButtonCancel, "CancelButton");
        buttonLayout->addWidget(cancelButton);
        connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    }
    // Only this button is auto-default, so Enter presses it; e.g. buttons 6 (Cancel and Apply)
    // creates no OK, so Apply is the preferred one.
    if (QPushButton *preferred = okButton ? okButton : applyButton ? applyButton : cancelButton)
        preferred->setAutoDefault(true);
}

OperationDialog::~OperationDialog() = default;

QVBoxLayout *OperationDialog::GetMainLayout() const { return mainLayout; }

QVBoxLayout *OperationDialog::GetContentLayout() const { return mainLayout; }

QHBoxLayout *OperationDialog::GetButtonLayout() const { return buttonLayout; }

QPushButton *OperationDialog::GetButton(unsigned int button) const
{
    // Matches whole values only: a combined value such as 3 (OK and Cancel) returns null like any
    // unknown one.
    switch (button) {
    case OkButton: return okButton;
    case CancelButton: return cancelButton;
    case ApplyButton: return applyButton;
    default: return nullptr;
    }
}

void OperationDialog::SetButtonText(unsigned int button, const QString &text)
{
    if (QPushButton *target = GetButton(button))
        target->setText(text);
}

void OperationDialog::SetDialogName(const QString &name)
{
    if (!nameLabel)
        return;
    nameLabel->setText(name);
    nameLabel->setVisible(!name.isEmpty());
}

void OperationDialog::SetDialogDescription(const QString &description)
{
    if (!descriptionLabel)
        return;
    descriptionLabel->setText(description);
    descriptionLabel->setVisible(!description.isEmpty());
}

void OperationDialog::SetDialogPixmap(const QPixmap &pixmap)
{
    if (!pixmapLabel)
        return;
    pixmapLabel->setPixmap(pixmap);
    // A null picture has size 0 by 0, so the label also takes no room.
    pixmapLabel->setFixedSize(pixmap.size());
    pixmapLabel->setVisible(!pixmap.isNull());
}

void OperationDialog::SetDialogNameColor(const QColor &color)
{
    if (!nameLabel)
        return;
    // Only red, green and blue are used, alpha is dropped; e.g. QColor(72, 117, 179) gives "color:
    // rgb(72, 117, 179);". This replaces any style sheet the label had.
    nameLabel->setStyleSheet(QStringLiteral("color: rgb(%1, %2, %3);").arg(color.red()).arg(color.green()).arg(color.blue()));
}

void OperationDialog::ShowHelp()
{
    Brightfold::Managers::GetHelpManager().ShowHelp(helpContext);
}

void OperationDialog::keyPressEvent(QKeyEvent *event)
{
    // An F1 press that reaches this handler opens this dialog's help and goes no further; every
    // other key gets QDialog's handling, where Esc rejects and Enter presses the default button.
    if (event->key() == Qt::Key_F1) {
        ShowHelp();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace VelmoraQT
