// The texts made of a Common::Error (the full text of log lines, the technical description)
// and ErrorDialog itself: F12 shows and takes back the technical description, keeping the box
// on the screen; Insert copies the pane as it reads; every other key is consumed.

#include "app/siblings.h"
#include "application.h"
#include "buttoncontainer.h"
#include "collapsingpane.h"
#include "dialogs/errordialog.h"
#include "dialogs/errortext.h"
#include "support/errorsamples.h"
#include "support/messageboxdriver.h"
#include "support/usersandbox.h"

#include <QClipboard>
#include <QDesktopWidget>
#include <QtTest>

using namespace VelmoraQT;
using Common::Error;
using Tag = Common::LineTag;
using Params = MessageBoxQueryParams;

// Held at file scope, so it exists before main builds the Application and lasts until the program
// ends.
static const UserSandbox sandbox;

class TestErrorDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void fullText_data();
    void fullText();
    void technicalDescription_data();
    void technicalDescription();
    void f12ShowsAndTakesBackTheDescription();
    void f12WithoutPaneShowsTheToggle();
    void f12KeepsTheBoxOnTheScreen_data();
    void f12KeepsTheBoxOnTheScreen();
    void insertCopiesThePaneAsItReads();
    void otherKeysAreConsumed_data();
    void otherKeysAreConsumed();

private:
    // Holds the log file and the outbox for the boxes the tests show; QTemporaryDir deletes it
    // when the test object is destroyed.
    QTemporaryDir dir;
};

void TestErrorDialog::initTestCase()
{
    // main constructs the Application before qExec, and the dialogs below cannot be built without
    // it.
    QVERIFY(Application::instance());
    QVERIFY(dir.isValid());
    // The boxes shown through ShowErrorDialog log and report their errors.
    Logging_SetLogFile(dir.filePath(QStringLiteral("log.txt")));
    // ShowErrorDialog in otherKeysAreConsumed writes here and to the log, so both must point into
    // the temporary directory.
    ZuRari::SetOutbox(dir.filePath(QStringLiteral("outbox.jsonl")));
}

void TestErrorDialog::fullText_data()
{
    QTest::addColumn<Error>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("null") << Error() << QStringLiteral("Success");
    // A zero code reads as success, and the failing cause under it is never printed.
    QTest::newRow("code 0") << Error(0, u"fine", Error(3, u"under it")) << QStringLiteral("Success");
    // The header is "Error 0x" with the code in lowercase hex and no padding, then ": message"; "|
    // line: 0x0" is the id of the empty tag.
    QTest::newRow("bare") << Error(0x000A0002, u"cannot open") << QStringLiteral("Error 0xa0002: cannot open\n| line: 0x0");
    // An empty message drops the ": " after the code.
    QTest::newRow("no message") << Error(0x10, u"") << QStringLiteral("Error 0x10\n| line: 0x0");
    // File and line share one line, function and fields follow in order, and a value's inner line
    // feed is kept without a "| " prefix on the next line.
    QTest::newRow("tag and fields")
        << Error(0x00640001, u"gone", Error(), Tag{0xABCULL, "lister.cpp", "List", 120},
                 {{"path", u"/tmp/x"}, {"note", u"two\nlines"}})
        << QStringLiteral("Error 0x640001: gone\n| line: 0xabc\n| file: lister.cpp:120\n| function: List\n"
                          "| path: /tmp/x\n| note: two\nlines");
    // A null function name leaves out the function line altogether.
    QTest::newRow("file without function")
        << Error(5, u"m", Error(), Tag{0x1ULL, "a.cpp", nullptr, 7})
        << QStringLiteral("Error 0x5: m\n| line: 0x1\n| file: a.cpp:7");
    // Each cause follows a lone "|" line and starts with lowercase "error".
    QTest::newRow("chain of three")
        << Error(1, u"a", Error(2, u"b", Error(0xC8D42881, u"c")))
        << QStringLiteral("Error 0x1: a\n| line: 0x0\n|\n| error 0x2: b\n| line: 0x0\n|\n| error 0xc8d42881: c\n| line: 0x0");
    // The walk stops at the zero-code cause, so code 4 under it never appears.
    QTest::newRow("cause with code 0 ends the chain")
        << Error(1, u"a", Error(2, u"b", Error(0, u"ok", Error(4, u"hidden"))))
        << QStringLiteral("Error 0x1: a\n| line: 0x0\n|\n| error 0x2: b\n| line: 0x0");
}

void TestErrorDialog::fullText()
{
    QFETCH(Error, error);
    QFETCH(QString, text);
    QCOMPARE(ErrorFullText(error), text);
}

void TestErrorDialog::technicalDescription_data()
{
    QTest::addColumn<Error>("error");
    QTest::addColumn<QString>("text");
    // Null and zero-code errors give an empty description, unlike the full text's "Success".
    QTest::newRow("null") << Error() << QString();
    QTest::newRow("code 0") << Error(0, u"fine") << QString();
    // Four lines: code, message, line tag, an empty line; no "Fields: ".
    QTest::newRow("one line, no cause, no fields")
        << Error(0x000A0002, u"The file is locked", Error(), Tag{0x0123456789ABCDEFULL, "f.cpp", "F", 1})
        << QStringLiteral("Code: 0x000A0002 (Module: 10, Error code: 2)\nMessage: The file is locked\n"
                          "LineTag: 0x0123456789ABCDEF\n\n");
    // The code is padded to 8 uppercase hex digits with module and number in decimal (0x006400CC
    // gives 100 and 204), and the tag id is padded to 16 digits.
    QTest::newRow("module and number")
        << Error(0x006400CC, u"x")
        << QStringLiteral("Code: 0x006400CC (Module: 100, Error code: 204)\nMessage: x\nLineTag: 0x0000000000000000\n\n");
    // A value with two line feeds: three lines, the second and third under the value.
    QTest::newRow("multi-line field")
        << Error(0xC8D42881, u"m", Error(), Tag{0xFFULL, nullptr, nullptr, 0}, {{"path", u"one\ntwo\nthree"}, {"n", u"1"}})
        << QStringLiteral("Code: 0xC8D42881 (Module: 51412, Error code: 10369)\nMessage: m\nLineTag: 0x00000000000000FF\n"
                          "Fields: \n"
                          "      path : one\n"
                          "             two\n"
                          "             three\n"
                          "      n : 1\n\n");
    // Three errors, the last with code 0: only the first two are described.
    QTest::newRow("chain ending in code 0")
        << Error(1, u"a", Error(2, u"b", Error(0, u"ok")))
        << QStringLiteral("Code: 0x00000001 (Module: 0, Error code: 1)\nMessage: a\nLineTag: 0x0000000000000000\n\n"
                          "Code: 0x00000002 (Module: 0, Error code: 2)\nMessage: b\nLineTag: 0x0000000000000000\n\n");
    // Text outside ASCII passes through unchanged in both the message and the field.
    QTest::newRow("not ASCII") << Error(3, u"Zugriff verweigert: Ordner „Übersicht“", Error(), Tag(), {{"pfad", u"/ä"}})
                               << QStringLiteral("Code: 0x00000003 (Module: 0, Error code: 3)\n"
                                                 "Message: Zugriff verweigert: Ordner „Übersicht“\n"
                                                 "LineTag: 0x0000000000000000\nFields: \n      pfad : /ä\n\n");
}

void TestErrorDialog::technicalDescription()
{
    QFETCH(Error, error);
    QFETCH(QString, text);
    QCOMPARE(ErrorTechnicalDescription(error), text);
}

// F12 adds the technical description below the knowledge-base paragraph and opens the pane;
// F12 again leaves exactly the pane as built.
void TestErrorDialog::f12ShowsAndTakesBackTheDescription()
{
    Params params;
    params.kind = Params::Error;
    params.extraDetails = QStringLiteral("More<br>text");
    // FolderError comes from the test support; its message holds "&" and "<", which the pane must
    // show as plain characters.
    const Error error = FolderError();
    ErrorDialog box(params, error, nullptr);
    box.show();
    // The pane as built from extraDetails, kept to compare against after F12 takes the description
    // back.
    const QString built = Label(box, "ExtraDetailsLabel");
    QCOMPARE(built, QStringLiteral("More<br>text"));
    auto *toggle = Child<ButtonContainer>(box, "MoreButton");
    QVERIFY(!toggle->isChecked());

    QTest::keyClick(&box, Qt::Key_F12);
    QVERIFY(!toggle->isHidden());
    QVERIFY(toggle->isChecked());
    QVERIFY(Child<CollapsingPane>(box, "collapsingPane")->isExpanded());
    // The <br> reads as a line feed, a blank line separates the two parts, and chopped(2) drops
    // the description's closing "\n\n", so the pane ends on the last line of text.
    const QString expected = QStringLiteral("More\ntext\n\n") + ErrorTechnicalDescription(error).chopped(2);
    QCOMPARE(PaneText(box), expected);
    // Markup in the error's texts reads as it is.
    QVERIFY(PaneText(box).contains(QLatin1String("Message: Could not list the folder /srv/R&D <old>")));

    QTest::keyClick(&box, Qt::Key_F12);
    // The second F12 restores the label text exactly as built.
    QCOMPARE(Label(box, "ExtraDetailsLabel"), built);
    QVERIFY(!toggle->isHidden());

    // An even number of further presses must end where it started, so repeated toggling never
    // stacks descriptions.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(&box, Qt::Key_F12);
    QCOMPARE(Label(box, "ExtraDetailsLabel"), built);
}

// A box without a pane: F12 brings the toggle and the open pane; F12 again takes both away.
void TestErrorDialog::f12WithoutPaneShowsTheToggle()
{
    Params params;
    params.kind = Params::Error;
    params.buttons = Params::Ok;
    const Error error(0x00640003, u"Out of space", Error(), Tag(), {{"needed", u"3.4 GB\n(estimate)"}});
    ErrorDialog box(params, error, nullptr);
    box.show();
    auto *toggle = Child<ButtonContainer>(box, "MoreButton");
    // With no extraDetails there is no pane, so the toggle starts hidden.
    QVERIFY(toggle->isHidden());
    QTest::keyClick(&box, Qt::Key_F12);
    QVERIFY(!toggle->isHidden());
    QVERIFY(toggle->isChecked());
    // With nothing built in the pane, it holds only the description, with no leading blank line.
    QCOMPARE(PaneText(box), ErrorTechnicalDescription(error).chopped(2));
    // Continuation lines align under the value: 6 spaces of indent, 6 for "needed" and 3 for " : "
    // make 15 spaces before "(estimate)".
    QVERIFY(PaneText(box).contains(QLatin1String("      needed : 3.4 GB\n               (estimate)")));
    QTest::keyClick(&box, Qt::Key_F12);
    QVERIFY(toggle->isHidden());
    QVERIFY(!toggle->isChecked());
    // Taking the description back leaves the label empty again, as it was before the first F12.
    QCOMPARE(Label(box, "ExtraDetailsLabel"), QString());
}

void TestErrorDialog::f12KeepsTheBoxOnTheScreen_data()
{
    QTest::addColumn<Error>("error");
    QTest::addColumn<QString>("pane");   // the pane as built; empty: none
    std::u16string value;
    // Builds one field value of 200 lines, far taller than a screen.
    for (int i = 0; i < 200; ++i)
        value += u"/home/ann/Projects/file" + QString::number(i).toStdU16String() + u".txt\n";
    const Error field(0x0064000B, u"Some files could not be read", Error(), Tag(), {{"files", value}});
    Error chain(0x0007000D, u"Permission denied");
    // Each pass wraps the previous chain as the cause, so the outermost error has code 0x00640027
    // and there are 41 errors down to 0x0007000D.
    for (int i = 0; i < 40; ++i)
        chain = Error(0x00640000 + std::uint32_t(i), u"Could not read the folder", chain);
    QTest::newRow("a field of 200 lines, no pane") << field << QString();
    QTest::newRow("a field of 200 lines, under a pane") << field << QStringLiteral("More<br>text");
    QTest::newRow("a chain of 41 errors, no pane") << chain << QString();
}

// A technical description taller than the screen scrolls in the pane: the box stays within
// the available area with the description shown, and F12 again leaves it as small as before.
void TestErrorDialog::f12KeepsTheBoxOnTheScreen()
{
    QFETCH(Error, error);
    QFETCH(QString, pane);
    Params params;
    params.kind = Params::Error;
    params.buttons = Params::Ok;
    params.extraDetails = pane;
    ErrorDialog box(params, error, nullptr);
    box.show();
    // Waits until the window manager has placed the box, so the available area and the frame
    // geometry are real.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QRect available = QApplication::desktop()->availableGeometry(&box);
    auto *collapsing = Child<CollapsingPane>(box, "collapsingPane");
    // The spy is attached before F12 so the animated expansion cannot finish unseen.
    QSignalSpy expanded(collapsing, &CollapsingPane::expansionFinished);
    QTest::keyClick(&box, Qt::Key_F12);
    QVERIFY(expanded.wait());
    QCoreApplication::processEvents();   // the box takes its new size
    QVERIFY2(box.frameGeometry().height() <= available.height(),
             qPrintable(QStringLiteral("%1 high on %2").arg(box.frameGeometry().height()).arg(available.height())));
    // The Ok button must stay inside the box, not be pushed below its bottom edge by the tall
    // pane.
    QVERIFY(Child<QPushButton>(box, "OkButton")->geometry().bottom() < box.height());
    // Comparing the last 20 characters shows that the end of the description reached the pane,
    // even where it has to scroll.
    QCOMPARE(PaneText(box).right(20), ErrorTechnicalDescription(error).chopped(2).right(20));

    QTest::keyClick(&box, Qt::Key_F12);
    QCOMPARE(Label(box, "ExtraDetailsLabel"), pane);
    // After taking the description back, the page's preferred height must come within 64 pixels of
    // the label's own height; a box with no pane is not checked.
    const int paneHeight = Child<QWidget>(box, "page")->sizeHint().height();
    const auto *label = Child<QLabel>(box, "ExtraDetailsLabel");
    QVERIFY2(pane.isEmpty() || paneHeight <= label->heightForWidth(label->width()) + 64,
             qPrintable(QStringLiteral("the pane stays %1 high").arg(paneHeight)));
}

void TestErrorDialog::insertCopiesThePaneAsItReads()
{
    Params params;
    params.kind = Params::Error;
    params.extraDetails = QStringLiteral("two<br>words");
    const Error error(0x00640004, u"a < b & c", Error(), Tag(), {{"list", u"x\ny"}});
    ErrorDialog box(params, error, nullptr);
    box.show();
    // Clearing first stops text from an earlier test from passing the comparison.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&box, Qt::Key_Insert);
    // The copy gives the pane as it reads, so the <br> becomes a line feed.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("two\nwords"));

    QTest::keyClick(&box, Qt::Key_F12);
    QTest::keyClick(&box, Qt::Key_Insert);
    // The copied description keeps "<" and "&" as plain characters and ends at "y", without the
    // closing blank lines.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("two\nwords\n\nCode: 0x00640004 (Module: 100, Error code: 4)\nMessage: a < b & c\n"
                            "LineTag: 0x0000000000000000\nFields: \n      list : x\n             y"));

    // A long run (a path) is breakable on screen, and copied without the break marks.
    Params longParams = params;
    const QString path = QStringLiteral("/srv/") + QString(120, QLatin1Char('x'));
    longParams.extraDetails = path;
    // A null error adds no description, so this pane holds only the long path.
    ErrorDialog longBox(longParams, Error(), nullptr);
    QVERIFY(Label(longBox, "ExtraDetailsLabel").contains(QChar(0x200B)));
    QTest::keyClick(&longBox, Qt::Key_Insert);
    // The copy holds the path without the zero-width spaces shown in the label.
    QCOMPARE(QGuiApplication::clipboard()->text(), path);

    // A box without a pane has nothing to copy: the clipboard keeps what the user put there.
    Params noPane;
    noPane.kind = Params::Error;
    // No extraDetails, so this box has no pane.
    ErrorDialog plainBox(noPane, error, nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own text"));
    QTest::keyClick(&plainBox, Qt::Key_Insert);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("the user's own text"));
}

void TestErrorDialog::otherKeysAreConsumed_data()
{
    QTest::addColumn<int>("key");
    // Keys that dialogs commonly use to close or choose, plus an unbound letter and another
    // function key.
    QTest::newRow("Esc") << int(Qt::Key_Escape);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("a letter") << int(Qt::Key_O);
    QTest::newRow("F11") << int(Qt::Key_F11);
}

// Keys reaching the box do not close it: only its buttons and its window's close button do.
void TestErrorDialog::otherKeysAreConsumed()
{
    QFETCH(int, key);
    bool openAfterKey = false;
    // The watcher runs this callback for each box shown and counts the boxes in shown.
    BoxWatcher watcher([&](MessageBoxQuery *box) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
        // The box must still be visible and must have accepted the event itself, so the key did
        // not travel on to a parent.
        openAfterKey = box->isVisible() && press.isAccepted();
        // The key could not close the box, so the callback closes it itself and lets
        // ShowErrorDialog return.
        box->close();   // the window's close button
    });
    ShowErrorDialog(Error(0x00640005, u"x"), nullptr, QString(), QString(), false, false);
    // Exactly one box appeared.
    QCOMPARE(watcher.shown, 1);
    QVERIFY(openAfterKey);
}

int main(int argc, char **argv)
{
    // Built before qExec because initTestCase requires an instance; the organization and
    // application names keep any settings under test-only names.
    Application app(argc, argv, 1, QStringLiteral("en_US"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora Tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_errordialog"));
    TestErrorDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errordialog.moc"
