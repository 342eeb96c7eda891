// OperationDialog: the header, the bottom bar and its order, the one auto-default button,
// what the buttons and keys do, and help for the dialog's own context.

#include "application.h"
#include "dialogs/operationdialog.h"
#include "support/urlrecorder.h"
#include "support/usersandbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace VelmoraQT;

// Built during static initialization, before main and before any test runs.
static const UserSandbox sandbox;

namespace {

// QTest key presses reach the focused widget of the active window, so the rows driven by keys need
// the dialog shown and active first. A failing QVERIFY here returns from this helper only: the
// test is marked failed, but the caller carries on.
void Activate(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
}

} // namespace

// Takes every OperationDialog constructor and makes GetButton public, so the tests can fetch a
// button by its value: 1 OK, 2 Cancel, 4 Apply, as the order check in bottomBar pairs them.
class TestOperationDialog : public OperationDialog
{
    Q_OBJECT
public:
    using OperationDialog::OperationDialog;
    using OperationDialog::GetButton;
};

// Each test slot that has a matching _data slot runs once for every row that slot adds.
class TestOperationDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bottomBar_data();
    void bottomBar();
    void buttonsActAndEnterPressesTheDefault_data();
    void buttonsActAndEnterPressesTheDefault();
    void header();
    void withoutHeaderSettersDoNothing();
    void help_data();
    void help();
};

// Covers every combination: two header modes, help context 0 (no help) or 77, and all eight
// subsets of the three button bits, 32 rows in all.
void TestOperationDialogs::bottomBar_data()
{
    QTest::addColumn<unsigned int>("buttons");
    QTest::addColumn<unsigned int>("helpContext");
    QTest::addColumn<unsigned int>("headerMode");
    for (unsigned int headerMode : {0u, 1u}) {
        for (unsigned int helpContext : {0u, 77u}) {
            for (unsigned int buttons = 0; buttons < 8; ++buttons) {
                QTest::addRow("header %u, help %u, buttons %u", headerMode, helpContext, buttons)
                    << buttons << helpContext << headerMode;
            }
        }
    }
}

// The bar holds, left to right: help, a stretch, Apply, OK, Cancel; one of them is the
// auto-default button: OK, else Apply, else Cancel.
void TestOperationDialogs::bottomBar()
{
    QFETCH(unsigned int, buttons);
    QFETCH(unsigned int, helpContext);
    QFETCH(unsigned int, headerMode);
    // The arguments after the window flags are a string this test never checks, then the name,
    // description, pixmap, header mode, button bits and help context.
    TestOperationDialog dialog(nullptr, Qt::WindowFlags(), QStringLiteral("unused"), QStringLiteral("Name"),
                               QStringLiteral("Description"), QPixmap(), headerMode, buttons, helpContext);
    QVERIFY(dialog.GetMainLayout());
    // Content goes straight into the main layout; there is no separate content layout.
    QCOMPARE(dialog.GetContentLayout(), dialog.GetMainLayout());
    QCOMPARE(dialog.palette().color(QPalette::Window), QColor(Qt::white));
    const QMargins margins = dialog.GetMainLayout()->contentsMargins();
    // Header mode 1 indents the content by 10 on each side and spaces items by 16; mode 0 leaves
    // both at zero.
    QCOMPARE(margins, headerMode == 1 ? QMargins(10, 0, 10, 0) : QMargins(0, 0, 0, 0));
    QCOMPARE(dialog.GetMainLayout()->spacing(), headerMode == 1 ? 16 : 0);

    QHBoxLayout *bar = dialog.GetButtonLayout();
    // The bar is built only when it has something to hold: a button bit or a nonzero help context.
    QCOMPARE(bar != nullptr, buttons != 0 || helpContext != 0);
    for (unsigned int bit : {1u, 2u, 4u})
        QCOMPARE(dialog.GetButton(bit) != nullptr, (buttons & bit) != 0);
    // GetButton answers single button bits only, so 0, the combination 3 and the unknown bit 8 all
    // give null.
    QVERIFY(!dialog.GetButton(0));
    QVERIFY(!dialog.GetButton(3));
    QVERIFY(!dialog.GetButton(8));
    if (!bar)
        return;
    // The bar lives in a widget of its own that carries the ControlFrame property.
    QVERIFY(bar->parentWidget()->property("ControlFrame").toBool());

    QStringList order;
    // Spacer items have no widget, so the stretch is recorded by a name, which lets the check see
    // where it sits.
    for (int i = 0; i < bar->count(); ++i) {
        QLayoutItem *item = bar->itemAt(i);
        order << (item->widget() ? item->widget()->objectName() : QStringLiteral("stretch"));
    }
    QStringList expected;
    if (helpContext)
        expected << QStringLiteral("HelpButton");
    expected << QStringLiteral("stretch");
    if (buttons & 4)
        expected << QStringLiteral("ApplyButton");
    if (buttons & 1)
        expected << QStringLiteral("OkButton");
    if (buttons & 2)
        expected << QStringLiteral("CancelButton");
    QCOMPARE(order, expected);

    // OK is chosen first, then Apply, then Cancel. For buttons = 6 (Cancel and Apply) OK is
    // missing, so preferred is 4. For 0 nothing is preferred, and no button is auto-default.
    const unsigned int preferred = (buttons & 1) ? 1 : (buttons & 4) ? 4 : (buttons & 2) ? 2 : 0;
    for (unsigned int bit : {1u, 2u, 4u}) {
        if (QPushButton *button = dialog.GetButton(bit)) {
            QCOMPARE(button->autoDefault(), bit == preferred);
            QCOMPARE(button->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
            QCOMPARE(button->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        }
    }
    // The labels keep their ampersands, which mark the mnemonic letters K, C and A.
    if (QPushButton *ok = dialog.GetButton(1))
        QCOMPARE(ok->text(), QStringLiteral("O&K"));
    if (QPushButton *cancel = dialog.GetButton(2))
        QCOMPARE(cancel->text(), QStringLiteral("&Cancel"));
    if (QPushButton *apply = dialog.GetButton(4))
        QCOMPARE(apply->text(), QStringLiteral("&Apply"));
    // SetButtonText stores the text exactly as given, and a value with no button (8) is ignored.
    // In rows without Cancel the check that follows is skipped.
    dialog.SetButtonText(2, QStringLiteral("Close"));
    dialog.SetButtonText(8, QStringLiteral("nothing"));
    if (QPushButton *cancel = dialog.GetButton(2))
        QCOMPARE(cancel->text(), QStringLiteral("Close"));
}

void TestOperationDialogs::buttonsActAndEnterPressesTheDefault_data()
{
    QTest::addColumn<unsigned int>("buttons");
    QTest::addColumn<int>("click");     // a button value, or 0 for Enter, -1 for Esc
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<int>("result");
    QTest::newRow("OK accepts") << 7u << 1 << false << int(QDialog::Accepted);
    QTest::newRow("Cancel rejects") << 7u << 2 << false << int(QDialog::Rejected);
    QTest::newRow("Apply stays open") << 7u << 4 << true << -1;
    QTest::newRow("Enter with all three: OK") << 7u << 0 << false << int(QDialog::Accepted);
    // With buttons 6, Apply is the auto-default, so Enter clicks Apply and the dialog stays open.
    QTest::newRow("Enter with Apply and Cancel: Apply, stays open") << 6u << 0 << true << -1;
    QTest::newRow("Enter with Apply only: stays open") << 4u << 0 << true << -1;
    QTest::newRow("Enter with Cancel only: rejects") << 2u << 0 << false << int(QDialog::Rejected);
    QTest::newRow("Esc rejects") << 1u << -1 << false << int(QDialog::Rejected);
}

void TestOperationDialogs::buttonsActAndEnterPressesTheDefault()
{
    QFETCH(unsigned int, buttons);
    QFETCH(int, click);
    QFETCH(bool, stillOpen);
    QFETCH(int, result);
    TestOperationDialog dialog(nullptr, Qt::WindowFlags(), QString(), QString(), QString(), QPixmap(), 0, buttons, 0);
    int applied = 0;
    if (QPushButton *apply = dialog.GetButton(4))
        connect(apply, &QPushButton::clicked, &dialog, [&] { ++applied; });
    // -1 is neither Accepted nor Rejected, so the rows that keep the dialog open can show that
    // nothing set a result.
    dialog.setResult(-1);
    Activate(&dialog);
    // Only rows whose button exists click one, so GetButton never returns null here.
    if (click > 0)
        dialog.GetButton(unsigned(click))->click();
    else
        QTest::keyClick(&dialog, click == 0 ? Qt::Key_Return : Qt::Key_Escape);
    QCOMPARE(dialog.isVisible(), stillOpen);
    QCOMPARE(dialog.result(), result);
    // Enter fires Apply only when Apply is the auto-default, that is, when Apply is present and OK
    // is absent. Buttons 6 with click 0 give true; with buttons 7, OK takes Enter and Apply stays
    // at zero.
    const bool applyExpected = click == 4 || (click == 0 && (buttons & 4) && !(buttons & 1));
    QCOMPARE(applied, applyExpected ? 1 : 0);
}

// Header mode 1 builds the name, description and picture labels. Buttons 3 give OK and Cancel, so
// the bar that the last check looks for exists.
void TestOperationDialogs::header()
{
    QPixmap picture(24, 20);
    picture.fill(Qt::red);
    TestOperationDialog dialog(nullptr, Qt::WindowFlags(), QString(), QString(), QStringLiteral("What it does"),
                               picture, 1, 3, 0);
    auto *pixmapLabel = dialog.findChild<QLabel *>(QStringLiteral("PixmapLabel"));
    auto *nameLabel = dialog.findChild<QLabel *>(QStringLiteral("NameLabel"));
    auto *descriptionLabel = dialog.findChild<QLabel *>(QStringLiteral("DescriptionLabel"));
    QVERIFY(pixmapLabel && nameLabel && descriptionLabel);
    // The picture label is fixed at the pixmap's own size, 24 by 20.
    QCOMPARE(pixmapLabel->size(), QSize(24, 20));
    QCOMPARE(pixmapLabel->maximumSize(), QSize(24, 20));
    QVERIFY(!pixmapLabel->isHidden());
    QVERIFY(nameLabel->isHidden());   // empty name
    // The name label keeps an 11-point font and word wrap even while it is hidden.
    QCOMPARE(nameLabel->font().pointSize(), 11);
    QVERIFY(nameLabel->wordWrap());
    QCOMPARE(descriptionLabel->text(), QStringLiteral("What it does"));
    QVERIFY(!descriptionLabel->isHidden());
    // The description's own margins are 10 at the sides and 16 below.
    QCOMPARE(descriptionLabel->contentsMargins(), QMargins(10, 0, 10, 16));

    // Setting a name shows the label that was hidden while the name was empty. Clearing the
    // description or the pixmap hides that label instead.
    dialog.SetDialogName(QStringLiteral("Back up"));
    QCOMPARE(nameLabel->text(), QStringLiteral("Back up"));
    QVERIFY(!nameLabel->isHidden());
    dialog.SetDialogDescription(QString());
    QVERIFY(descriptionLabel->isHidden());
    dialog.SetDialogPixmap(QPixmap());
    QVERIFY(pixmapLabel->isHidden());
    dialog.SetDialogNameColor(QColor(18, 52, 86));
    // A name colour becomes a style sheet on the label, written as rgb() of its three components.
    QCOMPARE(nameLabel->styleSheet(), QStringLiteral("color: rgb(18, 52, 86);"));

    // The header comes first, the description under it, the bottom bar last.
    QVBoxLayout *main = dialog.GetMainLayout();
    // The name label sits inside a header widget, and that widget, not the label, is the layout's
    // first item.
    QCOMPARE(main->indexOf(nameLabel->parentWidget()), 0);
    QCOMPARE(main->indexOf(descriptionLabel), 1);
    QCOMPARE(main->indexOf(dialog.GetButtonLayout()->parentWidget()), main->count() - 1);
}

// Header mode 0 with no buttons and no help context builds no labels and no bar. The header
// setters must then create nothing.
void TestOperationDialogs::withoutHeaderSettersDoNothing()
{
    TestOperationDialog dialog(nullptr, Qt::WindowFlags(), QString(), QStringLiteral("Name"), QStringLiteral("Text"),
                               QPixmap(), 0, 0, 0);
    QVERIFY(!dialog.GetButtonLayout());
    QVERIFY(dialog.findChildren<QLabel *>().isEmpty());
    dialog.SetDialogName(QStringLiteral("x"));
    dialog.SetDialogDescription(QStringLiteral("y"));
    QPixmap picture(8, 8);
    dialog.SetDialogPixmap(picture);
    dialog.SetDialogNameColor(Qt::blue);
    QVERIFY(dialog.findChildren<QLabel *>().isEmpty());
}

// Context 0 still yields one help request, with context 0, when F1 is pressed.
void TestOperationDialogs::help_data()
{
    QTest::addColumn<unsigned int>("helpContext");
    QTest::addColumn<bool>("clickButton");
    QTest::newRow("F1, context 31") << 31u << false;
    QTest::newRow("F1, context 0") << 0u << false;
    QTest::newRow("the help button, context 31") << 31u << true;
}

// F1 opens help for the dialog's own context, once.
void TestOperationDialogs::help()
{
    QFETCH(unsigned int, helpContext);
    QFETCH(bool, clickButton);
    UrlRecorder recorder;
    TestOperationDialog dialog(nullptr, Qt::WindowFlags(), QString(), QString(), QString(), QPixmap(), 0, 3,
                               helpContext);
    Activate(&dialog);
    if (clickButton) {
        auto *help = dialog.findChild<QToolButton *>(QStringLiteral("HelpButton"));
        QVERIFY(help);
        // The help button is an auto-raised tool button. Its icon comes from its style sheet, with
        // one resource image for normal and another for hover.
        QVERIFY(help->autoRaise());
        QVERIFY(help->styleSheet().contains(QLatin1String(":/icon_help_16.png")));
        QVERIFY(help->styleSheet().contains(QLatin1String(":/icon_help_hover_16.png")));
        help->click();
    } else {
        QTest::keyClick(&dialog, Qt::Key_F1);
    }
    // Exactly one entry: a single F1 press or click gives a single request, for the context passed
    // to the constructor.
    QCOMPARE(recorder.HelpContexts(), QList<int>{int(helpContext)});
    // Asking for help leaves the dialog open.
    QVERIFY(dialog.isVisible());
}

// A main written by hand instead of QTEST_MAIN, so the tests run inside an Application built with
// these arguments. Fixed organization and application names are set before any test starts.
int main(int argc, char **argv)
{
    Application app(argc, argv, 1, QStringLiteral("en_US"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora Tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_operationdialog"));
    TestOperationDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_operationdialog.moc"
