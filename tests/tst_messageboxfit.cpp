// MessageBoxQuery with contents larger than the screen: the box stays within the available
// area of its screen (long texts scroll, button rows wrap) and a path without spaces in the
// headline wraps instead of being cut off.

#include "application.h"
#include "dialogs/messageboxquery.h"
#include "support/messageboxdriver.h"
#include "support/usersandbox.h"

#include <QDesktopWidget>
#include <QLabel>
#include <QtTest>

using namespace VelmoraQT;
using Params = MessageBoxQueryParams;

// Built during static initialisation, before main creates the Application and before any QSettings
// object is made.
static const UserSandbox sandbox;

// QTest::addColumn<Params> and QFETCH carry whole records as row data, which needs Params
// registered as a metatype.
Q_DECLARE_METATYPE(Params)

class TestMessageBoxFit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void boxFitsTheScreen_data();
    void boxFitsTheScreen();
};

void TestMessageBoxFit::boxFitsTheScreen_data()
{
    // Each row is one complete record; boxFitsTheScreen shows it and measures the resulting
    // window.
    QTest::addColumn<Params>("params");
    QStringList lines;
    // Joined with <br> below, these 200 path lines make the description, details and pane rows
    // much taller than a screen.
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("/home/user/file%1.txt").arg(i);
    Params path;
    path.kind = Params::Error;
    path.text = QStringLiteral("Cannot read \\\\server\\share\\") + QString(300, QLatin1Char('x')) + QStringLiteral(".vhdx");
    QTest::newRow("headline: a 300-character path") << path;
    Params longHeadline;
    longHeadline.kind = Params::Error;
    // Each word ends in a space ("word0 " to "word799 "), so this headline can wrap between words
    // and should grow in height rather than width.
    for (int i = 0; i < 800; ++i)
        longHeadline.text += QStringLiteral("word%1 ").arg(i);
    QTest::newRow("headline: 800 words") << longHeadline;
    // Adding extraDetails brings in the details pane, so the MoreButton branch in boxFitsTheScreen
    // also checks this row's pane height.
    Params headlineAndPane = longHeadline;
    headlineAndPane.extraDetails = QStringLiteral("More<br>text");
    QTest::newRow("headline of 800 words over a details pane") << headlineAndPane;
    Params headlineAndDescription = longHeadline;
    headlineAndDescription.description = lines.join(QStringLiteral("<br>"));
    // A non-zero helpContext adds the help button to the layout alongside the long headline and
    // description.
    headlineAndDescription.helpContext = 7;
    QTest::newRow("headline of 800 words, help button and 200 lines of description") << headlineAndDescription;
    Params description;
    description.kind = Params::Error;
    description.text = QStringLiteral("Many files failed");
    description.description = lines.join(QStringLiteral("<br>"));
    QTest::newRow("description: 200 lines") << description;
    // Copied from description, then description cleared, so only details carries the 200 lines;
    // the next row keeps both.
    Params details = description;
    details.description.clear();
    details.details = lines.join(QStringLiteral("<br>"));
    QTest::newRow("details: 200 lines") << details;
    Params both = description;
    both.details = details.details;
    QTest::newRow("description and details: 200 lines each") << both;
    Params pane;
    pane.kind = Params::Error;
    pane.text = QStringLiteral("x");
    pane.extraDetails = lines.join(QStringLiteral("<br>"));
    QTest::newRow("details pane: 200 lines") << pane;
    Params buttons;
    buttons.kind = Params::Question;
    buttons.text = QStringLiteral("all buttons");
    // All sixteen bits set, 1 through 32768, which the vocabulary table in
    // tst_messageboxparams.cpp lists as every named button, User1 to User4 and Escape included.
    buttons.buttons = 0xFFFF;
    // Four texts give User1 to User4 captions; with only two, User3 and User4 would get empty
    // captions, as in the params vocabulary rows.
    buttons.userButtonTexts = QStringList{QStringLiteral("User one"), QStringLiteral("User two"),
                                          QStringLiteral("User three"), QStringLiteral("User four")};
    QTest::newRow("every button") << buttons;
}

void TestMessageBoxFit::boxFitsTheScreen()
{
    QFETCH(Params, params);
    MessageBoxQuery box(params, nullptr);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // frameGeometry includes the window frame, so the whole window is compared with its own
    // screen's available area.
    const QRect available = QApplication::desktop()->availableGeometry(&box);
    const QSize size = box.frameGeometry().size();
    QVERIFY2(size.width() <= available.width() && size.height() <= available.height(),
             qPrintable(QStringLiteral("%1x%2 on %3x%4").arg(size.width()).arg(size.height())
                            .arg(available.width()).arg(available.height())));
    // The opened pane adds its own height: it, too, stays on the screen.
    auto *page = Child<QWidget>(box, "page");
    // The pane's page size hint is added to the current frame height; this is checked only where
    // MoreButton is not hidden, i.e. where a pane exists.
    if (!Child<QWidget>(box, "MoreButton")->isHidden())
        QVERIFY(size.height() + page->sizeHint().height() <= available.height());
    // The headline shows whole: it needs no more width than it has.
    auto *headline = Child<QLabel>(box, "EventTitleLabel");
    // If the 300-character path could not break, the label's minimum width would be the whole
    // path's width and exceed what it was given.
    QVERIFY(headline->minimumSizeHint().width() <= headline->width());
}

int main(int argc, char **argv)
{
    Application app(argc, argv, 1, QStringLiteral("en_US"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora Tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_messageboxfit"));
    TestMessageBoxFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_messageboxfit.moc"
