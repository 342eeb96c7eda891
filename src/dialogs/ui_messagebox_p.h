#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QCheckBox;
class QDialog;
class QFrame;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace VelmoraQT {

class ButtonContainer;
class CollapsingPane;

// The message box's form, built by hand in the way a Designer form is: every widget is a
// member named as its Qt object name, so the dialog and tests reach them by name.
//
//   dialog ── verticalLayout_2 (fixed size: the box takes the size its contents need)
//     MainWidget ── verticalLayout_4
//       verticalWidget ── verticalLayout: EventTitleFrame (IconLabel, EventTitleLabel,
//                         HelpButton), NumberOfSecondsWidget (RemainingLabel,
//                         TimeRemainingLabel), EventTextLabel, EventDetailsLabel
//       MoreButton (MoreLabel, LessLabel, ArrowLabel)       the "More details" toggle
//       collapsingPane ── page ── vboxLayout: ExtraDetailsLabel
//     BottomFrame ── horizontalLayout_2: LeftButtonsBox, DoNotShowAgainCheckBox, ButtonsBox
//
// The texts come from the message catalogue; RetranslateFilter sets them again when the
// dialog hears of a language change.
class Ui_messagebox
{
public:
    // Re-applies the form's texts on a language change; lets every event through.
    class RetranslateFilter : public QObject
    {
    public:
        explicit RetranslateFilter(Ui_messagebox *form) : form(form) {}
        bool eventFilter(QObject *watched, QEvent *event) override;

    private:
        Ui_messagebox *form;
    };

    Ui_messagebox();
    ~Ui_messagebox();
    Ui_messagebox(const Ui_messagebox &) = delete;
    Ui_messagebox &operator=(const Ui_messagebox &) = delete;

    // Builds the widget tree on `dialog`, sets the texts, connects the form's signals and
    // installs the retranslate filter. Call once.
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);

    QVBoxLayout *verticalLayout_2 = nullptr;
    QWidget *MainWidget = nullptr;
    QVBoxLayout *verticalLayout_4 = nullptr;
    QWidget *verticalWidget = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *EventTitleFrame = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *IconLabel = nullptr;
    QLabel *EventTitleLabel = nullptr;
    QToolButton *HelpButton = nullptr;
    QWidget *NumberOfSecondsWidget = nullptr;
    QHBoxLayout *horizontalLayout_3 = nullptr;
    QLabel *RemainingLabel = nullptr;
    QLabel *TimeRemainingLabel = nullptr;
    QSpacerItem *horizontalSpacer_2 = nullptr;
    QLabel *EventTextLabel = nullptr;
    QLabel *EventDetailsLabel = nullptr;
    QSpacerItem *verticalSpacer = nullptr;
    ButtonContainer *MoreButton = nullptr;
    QHBoxLayout *horizontalLayout_4 = nullptr;
    QLabel *MoreLabel = nullptr;
    QLabel *LessLabel = nullptr;
    QSpacerItem *horizontalSpacer_3 = nullptr;
    QLabel *ArrowLabel = nullptr;
    CollapsingPane *collapsingPane = nullptr;
    QWidget *page = nullptr;
    QVBoxLayout *vboxLayout = nullptr;
    QLabel *ExtraDetailsLabel = nullptr;
    QFrame *BottomFrame = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QWidget *LeftButtonsBox = nullptr;
    QHBoxLayout *horizontalLayout_5 = nullptr;
    QCheckBox *DoNotShowAgainCheckBox = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;
    QWidget *ButtonsBox = nullptr;
    QHBoxLayout *Buttons = nullptr;

    // The caller's own caption of the check box. When set, a language change leaves it: the
    // box means what the caller asked, and relabelling it "Don't show this message again"
    // would misstate what a tick does.
    QString callerCheckboxText;

    // Owned by the form, installed on the dialog by setupUi.
    std::unique_ptr<RetranslateFilter> retranslateFilter;
};

} // namespace VelmoraQT
