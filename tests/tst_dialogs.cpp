// Dialog (its placement kept per dialog class) and CustomFrameDialog (F1 help), against a
// settings store in the test sandbox and the offscreen screen's available area.

#include "application.h"
#include "dialogs/customframedialog.h"
#include "dialogs/dialog.h"
#include "support/urlrecorder.h"
#include "support/usersandbox.h"

#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QtTest>

#include <memory>

using namespace VelmoraQT;

// Constructed before main(). initTestCase() then checks that the QSettings file lies inside this
// sandbox.
static const UserSandbox sandbox;

// Dialogs with their own settings group, and one without (it shares its base's group).
class PlacedDialog : public Dialog
{
    Q_OBJECT
public:
    using Dialog::readSettings;
    using Dialog::saveSettings;
};

// It declares Q_OBJECT, so its meta-object reports its own class name, and that name becomes its
// settings group.
class DerivedPlacedDialog : public PlacedDialog
{
    Q_OBJECT
};

// Without Q_OBJECT, metaObject() returns PlacedDialog's meta-object, so its settings land in the
// group "PlacedDialog".
class UndeclaredPlacedDialog : public PlacedDialog
{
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
    void endingStoresPlacement_data();
    void endingStoresPlacement();
    void restoreRules_data();
    void restoreRules();
    void malformedPlacement_data();
    void malformedPlacement();
    void groupIsTheDeclaredClass_data();
    void groupIsTheDeclaredClass();
    void shownDialogCountsAsPlaced();
    void f1OpensHelp_data();
    void f1OpensHelp();

private:
    // The primary screen's area excluding reserved space. Every expected position and centring
    // below is computed against it.
    QRect Available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

void TestDialogs::initTestCase()
{
    // Stops the tests from ever writing placements into a real user's settings.
    QVERIFY(sandbox.Contains(QSettings().fileName()));
    // The tests place dialogs of about 330 by 220 at small offsets, so the area must be larger
    // than that.
    QVERIFY(Available().width() > 400 && Available().height() > 300);
}

void TestDialogs::cleanup()
{
    // Wipes every group after each test, so no stored placement leaks into the next test's
    // readSettings().
    QSettings().clear();
}

void TestDialogs::firstRunChangesNothing()
{
    PlacedDialog dialog;
    dialog.resize(300, 200);
    dialog.move(40, 50);
    // With nothing stored, readSettings() leaves position, size and window state alone. The check
    // below also shows that reading creates no groups.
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
        // Scoped so the dialog is destroyed before the stored values are read back.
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
    // A maximised dialog stores only the flag and the geometry. Pos and size are written only for
    // a normal window.
    QCOMPARE(settings.contains(QStringLiteral("pos")), !maximized);
    QCOMPARE(settings.contains(QStringLiteral("size")), !maximized);
    if (!maximized) {
        QCOMPARE(settings.value(QStringLiteral("pos")).toPoint(), QPoint(60, 70));
        QCOMPARE(settings.value(QStringLiteral("size")).toSize(), QSize(320, 210));
    }
    settings.endGroup();

    // The saved geometry places the window by its frame: compared once it is shown.
    PlacedDialog next;
    // Resized to a different size first, so a match below can only have come from the store.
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

// A dialog ended by its buttons or the keyboard stores its placement too, so that it
// opens again where it was.
void TestDialogs::endingStoresPlacement_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("accept") << 0;
    QTest::newRow("reject") << 1;
    QTest::newRow("Esc") << 2;
    QTest::newRow("done(5)") << 3;
    QTest::newRow("close") << 4;
}

void TestDialogs::endingStoresPlacement()
{
    QFETCH(int, how);
    // Offset from the area's corner, so the spot lies strictly inside and readSettings will not
    // centre it.
    const QPoint place = Available().topLeft() + QPoint(61, 73);
    {
        PlacedDialog dialog;
        dialog.resize(330, 220);
        dialog.move(place);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        switch (how) {
        case 0: dialog.accept(); break;
        case 1: dialog.reject(); break;
        // QDialog turns Escape into reject(), so this row also covers the keyboard path.
        case 2: QTest::keyClick(&dialog, Qt::Key_Escape); break;
        // Ending with a custom result code rather than Accepted or Rejected must store the
        // placement too.
        case 3: dialog.done(5); break;
        default: dialog.close(); break;
        }
        // Each way of ending must hide the dialog before it is destroyed at the closing brace.
        QVERIFY(!dialog.isVisible());
    }
    QSettings settings;
    settings.beginGroup(QStringLiteral("PlacedDialog"));
    QCOMPARE(settings.value(QStringLiteral("pos")).toPoint(), place);
    QCOMPARE(settings.value(QStringLiteral("size")).toSize(), QSize(330, 220));
}

// Damaged or hand-edited values read as missing: the dialog keeps its size and position
// (it was shrunk to its minimum, or moved onto an edge and so centred), and is not
// maximised by a "maximized" that is not true.
void TestDialogs::malformedPlacement_data()
{
    QTest::addColumn<QVariant>("maximized");
    QTest::addColumn<QVariant>("pos");
    QTest::addColumn<QVariant>("size");
    QTest::addColumn<QSize>("expectSize");
    const QVariant no(false);
    const QVariant garbage(QStringLiteral("garbage"));
    // kept is the size the dialog is given before reading settings; stored is a valid size written
    // to the store.
    const QSize kept(300, 200);
    const QSize stored(320, 210);
    // Rows whose pos or size is an invalid QVariant leave that key out of the store altogether.
    QTest::newRow("size a string") << no << QVariant() << garbage << kept;
    QTest::newRow("size negative") << no << QVariant() << QVariant(QSize(-500, -500)) << kept;
    QTest::newRow("size zero") << no << QVariant() << QVariant(QSize(0, 0)) << kept;
    QTest::newRow("size without height") << no << QVariant() << QVariant(QSize(300, 0)) << kept;
    QTest::newRow("size a number") << no << QVariant() << QVariant(42) << kept;
    QTest::newRow("pos a string, size good") << no << garbage << QVariant(stored) << stored;
    QTest::newRow("pos a number") << no << QVariant(7) << QVariant(stored) << stored;
    QTest::newRow("everything a string") << garbage << garbage << garbage << kept;
    QTest::newRow("maximized a string") << garbage << QVariant() << QVariant() << kept;
    QTest::newRow("maximized a number") << QVariant(1) << QVariant() << QVariant() << kept;
    QTest::newRow("maximized empty") << QVariant(QString()) << QVariant() << QVariant() << kept;
}

void TestDialogs::malformedPlacement()
{
    QFETCH(QVariant, maximized);
    QFETCH(QVariant, pos);
    QFETCH(QVariant, size);
    QFETCH(QSize, expectSize);
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("PlacedDialog"));
        settings.setValue(QStringLiteral("maximized"), maximized);
        if (pos.isValid())
            settings.setValue(QStringLiteral("pos"), pos);
        if (size.isValid())
            settings.setValue(QStringLiteral("size"), size);
        // Written in every row, so the geometry blob can never rescue the position or size.
        settings.setValue(QStringLiteral("geometry"), QByteArray("garbage"));
    }
    const QPoint place = Available().topLeft() + QPoint(40, 50);
    PlacedDialog dialog;
    dialog.resize(300, 200);
    dialog.move(place);
    dialog.readSettings();
    // Not even 1 or a non-empty string may maximise the dialog; only a real true may.
    QVERIFY(!dialog.isMaximized());
    QCOMPARE(dialog.size(), expectSize);
    // In every row the position stays where it was moved, because no row stores a usable pos.
    QCOMPARE(dialog.pos(), place);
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
    // Inside by at least one pixel on every side means the stored place is kept.
    QTest::newRow("strictly inside: kept") << QPoint(30, 40) << fits << false << false;
    // An offset of 0 touches the edge, and touching counts as leaving the area.
    QTest::newRow("touching the left edge: centred") << QPoint(0, 40) << fits << false << true;
    QTest::newRow("touching the top edge: centred") << QPoint(30, 0) << fits << false << true;
    // A 300-wide dialog starting 100 pixels from the right edge sticks out by 200.
    QTest::newRow("past the right edge: centred") << QPoint(Available().width() - 100, 40) << fits << false << true;
    QTest::newRow("above the area: centred") << QPoint(30, -50) << fits << false << true;
    // One pixel wider than the area is enough to maximise instead of centring.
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
        // The source dialog is never shown. saveGeometry() records whatever move() and resize()
        // set.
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
    // Centring uses the frame's size, not the client size, so the expected point is worked out
    // from frameGeometry().
    const QSize frame = dialog.frameGeometry().size();
    if (expectCentred) {
        // For example, an area at (0, 0) of 800 by 600 and a 300 by 200 frame give (250, 200).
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
    // Held as the base type, so both rows go through the same saveSettings() and differ only in
    // the dynamic class.
    std::unique_ptr<PlacedDialog> dialog;
    if (which == 0)
        dialog = std::make_unique<DerivedPlacedDialog>();
    else
        dialog = std::make_unique<UndeclaredPlacedDialog>();
    dialog->move(30, 30);
    dialog->resize(250, 150);
    // Saved directly, without showing the dialog, so the group name is the only thing under test.
    dialog->saveSettings();
    // Exactly one group must exist, named after the class chosen.
    QCOMPARE(QSettings().childGroups(), QStringList{group});
}

void TestDialogs::shownDialogCountsAsPlaced()
{
    PlacedDialog dialog;
    // A newly built dialog has not been placed. After show() the attribute must be set.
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
    // The third argument is the help context that F1 reports.
    CustomFrameDialog dialog(nullptr, Qt::WindowFlags(), helpId);
    auto *edit = new QLineEdit(&dialog);
    dialog.show();
    // The offscreen platform delivers key events only to the active window, so the dialog is
    // activated first.
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QWidget *target = &dialog;
    if (fromChild) {
        // With the focus on the child, F1 reaches the line edit first, and the help request must
        // still come from the dialog's context.
        edit->setFocus();
        target = edit;
    }
    QTest::keyClick(target, Qt::Key_F1);
    // Exactly one context must be recorded per press. The row with 0 shows that context 0 is
    // passed through rather than dropped.
    QCOMPARE(recorder.HelpContexts(), QList<int>{helpId});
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
