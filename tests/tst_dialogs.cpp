// Dialog (placement kept per dialog class), CustomFrameDialog (F1 help) and OperationDialog
// (header, bottom bar, default button, help).

#include "application.h"
#include "dialogs/customframedialog.h"
#include "dialogs/dialog.h"
#include "dialogs/operationdialog.h"
#include "support/usersandbox.h"

#include <QDesktopServices>
#include <QScreen>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace VelmoraQT;

static const UserSandbox sandbox;

namespace {

// Records what the help manager opens (it opens its help address through the desktop).
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    UrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    // The help context numbers asked for, in order.
    QList<int> Contexts() const
    {
        QList<int> contexts;
        for (const QUrl &url : opened)
            contexts << url.path().section(QLatin1Char('/'), -1).toInt();
        return contexts;
    }
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

void Activate(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
}

} // namespace

// Dialogs with their own settings group, and one without (it shares its base's group).
class PlacedDialog : public Dialog
{
    Q_OBJECT
public:
    using Dialog::readSettings;
    using Dialog::saveSettings;
};

class DerivedPlacedDialog : public PlacedDialog
{
    Q_OBJECT
};

class UndeclaredPlacedDialog : public PlacedDialog
{
};

class TestOperationDialog : public OperationDialog
{
    Q_OBJECT
public:
    using OperationDialog::OperationDialog;
    using OperationDialog::GetButton;
};

class TestDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void firstRunChangesNothing();
    void closeStoresPlacement_data();
    void closeStoresPlacement();
    void restoreRules_data();
    void restoreRules();
    void groupIsTheDeclaredClass_data();
    void groupIsTheDeclaredClass();
    void shownDialogCountsAsPlaced();

    void f1OpensHelp_data();
    void f1OpensHelp();

    void operationBottomBar_data();
    void operationBottomBar();
    void operationButtonsActAndEnterPressesTheDefault_data();
    void operationButtonsActAndEnterPressesTheDefault();
    void operationHeader();
    void operationWithoutHeaderIgnoresHeaderSetters();
    void operationHelp_data();
    void operationHelp();

private:
    QRect Available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

void TestDialogs::initTestCase()
{
    QVERIFY(sandbox.Contains(QSettings().fileName()));
    QVERIFY(Available().width() > 400 && Available().height() > 300);
}

void TestDialogs::cleanup()
{
    QSettings().clear();
}

void TestDialogs::firstRunChangesNothing()
{
    PlacedDialog dialog;
    dialog.resize(300, 200);
    dialog.move(40, 50);
    dialog.readSettings();
    QCOMPARE(dialog.pos(), QPoint(40, 50));
    QCOMPARE(dialog.size(), QSize(300, 200));
    QVERIFY(!dialog.isMaximized());
    QVERIFY(QSettings().childGroups().isEmpty());
}

void TestDialogs::closeStoresPlacement_data()
{
    QTest::addColumn<bool>("maximized");
    QTest::newRow("normal") << false;
    QTest::newRow("maximised") << true;
}

void TestDialogs::closeStoresPlacement()
{
    QFETCH(bool, maximized);
    {
        PlacedDialog dialog;
        dialog.resize(320, 210);
        dialog.move(60, 70);
        if (maximized)
            dialog.showMaximized();
        else
            dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.isMaximized(), maximized);
        dialog.close();
    }
    QSettings settings;
    settings.beginGroup(QStringLiteral("PlacedDialog"));
    QCOMPARE(settings.value(QStringLiteral("maximized")).toBool(), maximized);
    QVERIFY(!settings.value(QStringLiteral("geometry")).toByteArray().isEmpty());
    QCOMPARE(settings.contains(QStringLiteral("pos")), !maximized);
    QCOMPARE(settings.contains(QStringLiteral("size")), !maximized);
    if (!maximized) {
        QCOMPARE(settings.value(QStringLiteral("pos")).toPoint(), QPoint(60, 70));
        QCOMPARE(settings.value(QStringLiteral("size")).toSize(), QSize(320, 210));
    }
    settings.endGroup();

    // The saved geometry places the window by its frame: compared once it is shown.
    PlacedDialog next;
    next.resize(100, 100);
    next.readSettings();
    next.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next));
    QCOMPARE(next.isMaximized(), maximized);
    if (!maximized) {
        QCOMPARE(next.pos(), QPoint(60, 70));
        QCOMPARE(next.size(), QSize(320, 210));
    }
}

// What readSettings does with a stored placement, against the offscreen screen's available
// area. Positions are given relative to that area's top left corner.
void TestDialogs::restoreRules_data()
{
    QTest::addColumn<QPoint>("storedPos");
    QTest::addColumn<QSize>("storedSize");
    QTest::addColumn<bool>("expectMaximized");
    QTest::addColumn<bool>("expectCentred");

    const QSize fits(300, 200);
    QTest::newRow("strictly inside: kept") << QPoint(30, 40) << fits << false << false;
    QTest::newRow("touching the left edge: centred") << QPoint(0, 40) << fits << false << true;
    QTest::newRow("touching the top edge: centred") << QPoint(30, 0) << fits << false << true;
    QTest::newRow("past the right edge: centred") << QPoint(Available().width() - 100, 40) << fits << false << true;
    QTest::newRow("above the area: centred") << QPoint(30, -50) << fits << false << true;
    QTest::newRow("wider than the area: maximised")
        << QPoint(10, 10) << QSize(Available().width() + 1, 200) << true << false;
    QTest::newRow("taller than the area: maximised")
        << QPoint(10, 10) << QSize(300, Available().height() + 1) << true << false;
}

void TestDialogs::restoreRules()
{
    QFETCH(QPoint, storedPos);
    QFETCH(QSize, storedSize);
    QFETCH(bool, expectMaximized);
    QFETCH(bool, expectCentred);
    const QRect available = Available();
    const QPoint pos = available.topLeft() + storedPos;
    {
        // The geometry a dialog at that place saves (Qt may pull an unreachable one back
        // onto the screen, which the stored position does not follow).
        PlacedDialog source;
        source.move(pos);
        source.resize(storedSize);
        QSettings settings;
        settings.beginGroup(QStringLiteral("PlacedDialog"));
        settings.setValue(QStringLiteral("maximized"), false);
        settings.setValue(QStringLiteral("pos"), pos);
        settings.setValue(QStringLiteral("size"), storedSize);
        settings.setValue(QStringLiteral("geometry"), source.saveGeometry());
    }
    PlacedDialog dialog;
    dialog.readSettings();
    QCOMPARE(dialog.isMaximized(), expectMaximized);
    if (expectMaximized)
        return;
    QCOMPARE(dialog.size(), storedSize);
    const QSize frame = dialog.frameGeometry().size();
    if (expectCentred) {
        QCOMPARE(dialog.pos(), QPoint(available.left() + (available.width() - frame.width()) / 2,
                                      available.top() + (available.height() - frame.height()) / 2));
    } else {
        QCOMPARE(dialog.pos(), pos);
    }
}

void TestDialogs::groupIsTheDeclaredClass_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("group");
    QTest::newRow("declares Q_OBJECT") << 0 << QStringLiteral("DerivedPlacedDialog");
    QTest::newRow("does not: the nearest that does") << 1 << QStringLiteral("PlacedDialog");
}

void TestDialogs::groupIsTheDeclaredClass()
{
    QFETCH(int, which);
    QFETCH(QString, group);
    std::unique_ptr<PlacedDialog> dialog;
    if (which == 0)
        dialog = std::make_unique<DerivedPlacedDialog>();
    else
        dialog = std::make_unique<UndeclaredPlacedDialog>();
    dialog->move(30, 30);
    dialog->resize(250, 150);
    dialog->saveSettings();
    QCOMPARE(QSettings().childGroups(), QStringList{group});
}

void TestDialogs::shownDialogCountsAsPlaced()
{
    PlacedDialog dialog;
    QVERIFY(!dialog.testAttribute(Qt::WA_Moved));
    dialog.show();
    QVERIFY(dialog.testAttribute(Qt::WA_Moved));
}

void TestDialogs::f1OpensHelp_data()
{
    QTest::addColumn<int>("helpId");
    QTest::addColumn<bool>("fromChild");
    QTest::newRow("context 4711, on the dialog") << 4711 << false;
    QTest::newRow("context 4711, in a line edit") << 4711 << true;
    QTest::newRow("context 0 is passed on") << 0 << false;
}

void TestDialogs::f1OpensHelp()
{
    QFETCH(int, helpId);
    QFETCH(bool, fromChild);
    UrlRecorder recorder;
    CustomFrameDialog dialog(nullptr, Qt::WindowFlags(), helpId);
    auto *edit = new QLineEdit(&dialog);
    Activate(&dialog);
    QWidget *target = &dialog;
    if (fromChild) {
        edit->setFocus();
        target = edit;
    }
    QTest::keyClick(target, Qt::Key_F1);
    QCOMPARE(recorder.Contexts(), QList<int>{helpId});
}

void TestDialogs::operationBottomBar_data()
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
void TestDialogs::operationBottomBar()
{
    QFETCH(unsigned int, buttons);
    QFETCH(unsigned int, helpContext);
    QFETCH(unsigned int, headerMode);
    TestOperationDialog dialog(nullptr, Qt::WindowFlags(), QStringLiteral("unused"), QStringLiteral("Name"),
                               QStringLiteral("Description"), QPixmap(), headerMode, buttons, helpContext);
    QVERIFY(dialog.GetMainLayout());
    QCOMPARE(dialog.GetContentLayout(), dialog.GetMainLayout());
    QCOMPARE(dialog.palette().color(QPalette::Window), QColor(Qt::white));
    const QMargins margins = dialog.GetMainLayout()->contentsMargins();
    QCOMPARE(margins, headerMode == 1 ? QMargins(10, 0, 10, 0) : QMargins(0, 0, 0, 0));
    QCOMPARE(dialog.GetMainLayout()->spacing(), headerMode == 1 ? 16 : 0);

    QHBoxLayout *bar = dialog.GetButtonLayout();
    QCOMPARE(bar != nullptr, buttons != 0 || helpContext != 0);
    for (unsigned int bit : {1u, 2u, 4u})
        QCOMPARE(dialog.GetButton(bit) != nullptr, (buttons & bit) != 0);
    QVERIFY(!dialog.GetButton(0));
    QVERIFY(!dialog.GetButton(3));
    QVERIFY(!dialog.GetButton(8));
    if (!bar)
        return;
    QVERIFY(bar->parentWidget()->property("ControlFrame").toBool());

    QStringList order;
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

    const unsigned int preferred = (buttons & 1) ? 1 : (buttons & 4) ? 4 : (buttons & 2) ? 2 : 0;
    for (unsigned int bit : {1u, 2u, 4u}) {
        if (QPushButton *button = dialog.GetButton(bit)) {
            QCOMPARE(button->autoDefault(), bit == preferred);
            QCOMPARE(button->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
            QCOMPARE(button->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        }
    }
    if (QPushButton *ok = dialog.GetButton(1))
        QCOMPARE(ok->text(), QStringLiteral("O&K"));
    if (QPushButton *cancel = dialog.GetButton(2))
        QCOMPARE(cancel->text(), QStringLiteral("&Cancel"));
    if (QPushButton *apply = dialog.GetButton(4))
        QCOMPARE(apply->text(), QStringLiteral("&Apply"));
    dialog.SetButtonText(2, QStringLiteral("Close"));
    dialog.SetButtonText(8, QStringLiteral("nothing"));
    if (QPushButton *cancel = dialog.GetButton(2))
        QCOMPARE(cancel->text(), QStringLiteral("Close"));
}

void TestDialogs::operationButtonsActAndEnterPressesTheDefault_data()
{
    QTest::addColumn<unsigned int>("buttons");
    QTest::addColumn<int>("click");     // a button value, or 0 for Enter, -1 for Esc
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<int>("result");
    QTest::newRow("OK accepts") << 7u << 1 << false << int(QDialog::Accepted);
    QTest::newRow("Cancel rejects") << 7u << 2 << false << int(QDialog::Rejected);
    QTest::newRow("Apply stays open") << 7u << 4 << true << -1;
    QTest::newRow("Enter with all three: OK") << 7u << 0 << false << int(QDialog::Accepted);
    QTest::newRow("Enter with Apply and Cancel: Apply, stays open") << 6u << 0 << true << -1;
    QTest::newRow("Enter with Apply only: stays open") << 4u << 0 << true << -1;
    QTest::newRow("Enter with Cancel only: rejects") << 2u << 0 << false << int(QDialog::Rejected);
    QTest::newRow("Esc rejects") << 1u << -1 << false << int(QDialog::Rejected);
}

void TestDialogs::operationButtonsActAndEnterPressesTheDefault()
{
    QFETCH(unsigned int, buttons);
    QFETCH(int, click);
    QFETCH(bool, stillOpen);
    QFETCH(int, result);
    TestOperationDialog dialog(nullptr, Qt::WindowFlags(), QString(), QString(), QString(), QPixmap(), 0, buttons, 0);
    int applied = 0;
    if (QPushButton *apply = dialog.GetButton(4))
        connect(apply, &QPushButton::clicked, &dialog, [&] { ++applied; });
    dialog.setResult(-1);
    Activate(&dialog);
    if (click > 0)
        dialog.GetButton(unsigned(click))->click();
    else
        QTest::keyClick(&dialog, click == 0 ? Qt::Key_Return : Qt::Key_Escape);
    QCOMPARE(dialog.isVisible(), stillOpen);
    QCOMPARE(dialog.result(), result);
    const bool applyExpected = click == 4 || (click == 0 && (buttons & 4) && !(buttons & 1));
    QCOMPARE(applied, applyExpected ? 1 : 0);
}

void TestDialogs::operationHeader()
{
    QPixmap picture(24, 20);
    picture.fill(Qt::red);
    TestOperationDialog dialog(nullptr, Qt::WindowFlags(), QString(), QString(), QStringLiteral("What it does"),
                               picture, 1, 3, 0);
    auto *pixmapLabel = dialog.findChild<QLabel *>(QStringLiteral("PixmapLabel"));
    auto *nameLabel = dialog.findChild<QLabel *>(QStringLiteral("NameLabel"));
    auto *descriptionLabel = dialog.findChild<QLabel *>(QStringLiteral("DescriptionLabel"));
    QVERIFY(pixmapLabel && nameLabel && descriptionLabel);
    QCOMPARE(pixmapLabel->size(), QSize(24, 20));
    QCOMPARE(pixmapLabel->maximumSize(), QSize(24, 20));
    QVERIFY(!pixmapLabel->isHidden());
    QVERIFY(nameLabel->isHidden());   // empty name
    QCOMPARE(nameLabel->font().pointSize(), 11);
    QVERIFY(nameLabel->wordWrap());
    QCOMPARE(descriptionLabel->text(), QStringLiteral("What it does"));
    QVERIFY(!descriptionLabel->isHidden());
    QCOMPARE(descriptionLabel->contentsMargins(), QMargins(10, 0, 10, 16));

    dialog.SetDialogName(QStringLiteral("Back up"));
    QCOMPARE(nameLabel->text(), QStringLiteral("Back up"));
    QVERIFY(!nameLabel->isHidden());
    dialog.SetDialogDescription(QString());
    QVERIFY(descriptionLabel->isHidden());
    dialog.SetDialogPixmap(QPixmap());
    QVERIFY(pixmapLabel->isHidden());
    dialog.SetDialogNameColor(QColor(18, 52, 86));
    QCOMPARE(nameLabel->styleSheet(), QStringLiteral("color: rgb(18, 52, 86);"));

    // The header comes first, the description under it, the bottom bar last.
    QVBoxLayout *main = dialog.GetMainLayout();
    QCOMPARE(main->indexOf(nameLabel->parentWidget()), 0);
    QCOMPARE(main->indexOf(descriptionLabel), 1);
    QCOMPARE(main->indexOf(dialog.GetButtonLayout()->parentWidget()), main->count() - 1);
}

void TestDialogs::operationWithoutHeaderIgnoresHeaderSetters()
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

void TestDialogs::operationHelp_data()
{
    QTest::addColumn<unsigned int>("helpContext");
    QTest::addColumn<bool>("clickButton");
    QTest::newRow("F1, context 31") << 31u << false;
    QTest::newRow("F1, context 0") << 0u << false;
    QTest::newRow("the help button, context 31") << 31u << true;
}

// F1 opens help for the dialog's own context, once.
void TestDialogs::operationHelp()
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
        QVERIFY(help->autoRaise());
        QVERIFY(help->styleSheet().contains(QLatin1String(":/icon_help_16.png")));
        QVERIFY(help->styleSheet().contains(QLatin1String(":/icon_help_hover_16.png")));
        help->click();
    } else {
        QTest::keyClick(&dialog, Qt::Key_F1);
    }
    QCOMPARE(recorder.Contexts(), QList<int>{int(helpContext)});
    QVERIFY(dialog.isVisible());
}

int main(int argc, char **argv)
{
    Application app(argc, argv, 1, QStringLiteral("en_US"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora Tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_dialogs"));
    TestDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogs.moc"
