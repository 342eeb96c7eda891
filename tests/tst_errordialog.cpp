// The texts made of a Common::Error (the full text of log lines, the technical description),
// ErrorDialog (F12, Insert, keys consumed), ShowErrorDialog (log, knowledge base, the box)
// and its Async and Sync forms from the GUI thread and from workers, with a parent that goes
// away before or while the box shows.

#include "app/messagecatalogue.h"
#include "app/siblings.h"
#include "application.h"
#include "buttoncontainer.h"
#include "collapsingpane.h"
#include "dialogs/errordialog.h"
#include "dialogs/errortext.h"
#include "os/lazylibrary.h"
#include "support/messageboxdriver.h"
#include "support/urlrecorder.h"
#include "support/usersandbox.h"

#include <QClipboard>
#include <QDesktopWidget>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace VelmoraQT;
using Common::Error;
using Tag = Common::LineTag;
using Params = MessageBoxQueryParams;

static const UserSandbox sandbox;

namespace {

QStringList ReadLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// An error as the demo's lister makes one: a folder that could not be read, with its path,
// caused by the system's refusal.
Error FolderError()
{
    const Error cause(0x0007000D, u"Permission denied", Error(), Tag{0x1122334455667788ULL, "native_dir.cpp", "Open", 88});
    return Error(0x00640001, u"Could not list the folder /srv/R&D <old>", cause,
                 Tag{0x9C3F0E21D4A8B761ULL, "localfilefacade.cpp", "List", 120}, {{"path", u"/srv/R&D <old>/"}});
}

// The pane's text as the user reads it.
QString PaneText(const MessageBoxQuery &box)
{
    return QTextDocumentFragment::fromHtml(Label(box, "ExtraDetailsLabel")).toPlainText();
}

// A label's text as the user reads it: read as markup when the label takes it for markup
// (as QLabel decides), without the break opportunities the box puts into long runs.
QString ShownText(const MessageBoxQuery &box, const char *name)
{
    const auto *label = Child<QLabel>(box, name);
    const QString text = label->text();
    const bool rich = label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    QString shown = rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    shown.remove(QChar(0x200B));
    return shown;
}

// Deletes a widget when the application object gets its first queued call: after the
// command has been handed over, before it runs.
class DeleteOnFirstCall : public QObject
{
public:
    explicit DeleteOnFirstCall(QWidget *doomed) : doomed(doomed) { qApp->installEventFilter(this); }
    ~DeleteOnFirstCall() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::MetaCall && doomed)
            delete doomed.data();
        return false;
    }

private:
    QPointer<QWidget> doomed;
};

} // namespace

class TestErrorDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void fullText_data();
    void fullText();
    void technicalDescription_data();
    void technicalDescription();

    void withoutKnowledgeBase();
    void withKnowledgeBase();
    void titleAndHeadlineDefaults();
    void headlineReadsAsTheMessage_data();
    void headlineReadsAsTheMessage();
    void f12ShowsAndTakesBackTheDescription();
    void f12WithoutPaneShowsTheToggle();
    void f12KeepsTheBoxOnTheScreen_data();
    void f12KeepsTheBoxOnTheScreen();
    void nullErrorHasNoDescription();
    void insertCopiesThePaneAsItReads();
    void otherKeysAreConsumed_data();
    void otherKeysAreConsumed();

    void asyncReturnsAtOnce();
    void asyncParentGoneBeforeTheBoxShows();
    void asyncFromWorkerParentGoneBeforeTheBoxShows();
    void syncFromWorkerReturnsWhenClosed();
    void syncParentGoneWhileTheBoxShows();
    void withoutTheKnowledgeBaseLibrary_data();
    void withoutTheKnowledgeBaseLibrary();

private:
    QTemporaryDir dir;
    QString logFile;
    QString outbox;
};

void TestErrorDialog::initTestCase()
{
    QVERIFY(Application::instance());
    QVERIFY(dir.isValid());
    logFile = dir.filePath(QStringLiteral("log.txt"));
    outbox = dir.filePath(QStringLiteral("outbox.jsonl"));
    Logging_SetLogFile(logFile);
    ZuRari::SetOutbox(outbox);
}

void TestErrorDialog::fullText_data()
{
    QTest::addColumn<Error>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("null") << Error() << QStringLiteral("Success");
    QTest::newRow("code 0") << Error(0, u"fine", Error(3, u"under it")) << QStringLiteral("Success");
    QTest::newRow("bare") << Error(0x000A0002, u"cannot open") << QStringLiteral("Error 0xa0002: cannot open\n| line: 0x0");
    QTest::newRow("no message") << Error(0x10, u"") << QStringLiteral("Error 0x10\n| line: 0x0");
    QTest::newRow("tag and fields")
        << Error(0x00640001, u"gone", Error(), Tag{0xABCULL, "lister.cpp", "List", 120},
                 {{"path", u"/tmp/x"}, {"note", u"two\nlines"}})
        << QStringLiteral("Error 0x640001: gone\n| line: 0xabc\n| file: lister.cpp:120\n| function: List\n"
                          "| path: /tmp/x\n| note: two\nlines");
    QTest::newRow("file without function")
        << Error(5, u"m", Error(), Tag{0x1ULL, "a.cpp", nullptr, 7})
        << QStringLiteral("Error 0x5: m\n| line: 0x1\n| file: a.cpp:7");
    QTest::newRow("chain of three")
        << Error(1, u"a", Error(2, u"b", Error(0xC8D42881, u"c")))
        << QStringLiteral("Error 0x1: a\n| line: 0x0\n|\n| error 0x2: b\n| line: 0x0\n|\n| error 0xc8d42881: c\n| line: 0x0");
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
    QTest::newRow("null") << Error() << QString();
    QTest::newRow("code 0") << Error(0, u"fine") << QString();
    // Four lines: code, message, line tag, an empty line; no "Fields: ".
    QTest::newRow("one line, no cause, no fields")
        << Error(0x000A0002, u"The file is locked", Error(), Tag{0x0123456789ABCDEFULL, "f.cpp", "F", 1})
        << QStringLiteral("Code: 0x000A0002 (Module: 10, Error code: 2)\nMessage: The file is locked\n"
                          "LineTag: 0x0123456789ABCDEF\n\n");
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

// No knowledge base: an Ok button, no pane; the error is logged at severity 4 and reported
// to the knowledge base all the same.
void TestErrorDialog::withoutKnowledgeBase()
{
    const Error error = FolderError();
    const int logBefore = ReadLines(logFile).size();
    const int outboxBefore = ReadLines(outbox).size();
    QStringList buttons;
    bool toggle = true;
    QString title, headline;
    bool loggedBeforeShown = false;
    BoxWatcher watcher([&](MessageBoxQuery *box) {
        QVERIFY(qobject_cast<ErrorDialog *>(box));
        buttons = ButtonRow(*box);
        toggle = Shown(*box, "MoreButton");
        title = box->windowTitle();
        headline = ShownText(*box, "EventTitleLabel");
        loggedBeforeShown = ReadLines(logFile).size() == logBefore + 1;
        Press("OkButton")(box);
    });
    ShowErrorDialog(error, nullptr, QStringLiteral("Backup"), QString(), false, false);
    QCOMPARE(watcher.shown, 1);
    QCOMPARE(buttons, QStringList{QStringLiteral("OkButton")});
    QVERIFY(!toggle);
    QCOMPARE(title, QStringLiteral("Backup"));
    QCOMPARE(headline, QStringLiteral("Could not list the folder /srv/R&D <old>"));
    QVERIFY(loggedBeforeShown);

    const QStringList log = ReadLines(logFile);
    QCOMPARE(log.size(), logBefore + 1);
    QVERIFY2(log.last().contains(QLatin1String(" [error] ")), qPrintable(log.last()));
    // The full text, its line feeds made spaces by the log: one line.
    QString full = ErrorFullText(error);
    full.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QVERIFY2(log.last().endsWith(QStringLiteral("[ShowErrorDialog] ") + full), qPrintable(log.last()));

    const QStringList reports = ReadLines(outbox);
    QCOMPARE(reports.size(), outboxBefore + 1);
    const QJsonObject report = QJsonDocument::fromJson(reports.last().toUtf8()).object();
    QCOMPARE(report.value(QStringLiteral("code")).toString(), QStringLiteral("0x00640001"));
    QCOMPARE(report.value(QStringLiteral("kbOption")).toBool(), false);
}

// With the knowledge base: Knowledge Base and Ignore (the default), the pane's paragraph with
// the event code, the button opening the article's link.
void TestErrorDialog::withKnowledgeBase()
{
    UrlRecorder desktop;
    const Error error = FolderError();
    QStringList buttons;
    bool ignoreIsDefault = false, toggle = false, stillOpen = false;
    QString pane;
    QStringList opened;
    BoxWatcher watcher([&](MessageBoxQuery *box) {
        buttons = ButtonRow(*box);
        ignoreIsDefault = Child<QPushButton>(*box, "IgnoreButton")->isDefault();
        toggle = Shown(*box, "MoreButton");
        pane = Label(*box, "ExtraDetailsLabel");
        Press("KnowledgeBaseButton")(box);
        stillOpen = box->isVisible();
        opened = desktop.opened;
        Press("IgnoreButton")(box);
    });
    ShowErrorDialog(error, nullptr, QString(), QString(), true, true);
    QCOMPARE(watcher.shown, 1);
    QCOMPARE(buttons, (QStringList{QStringLiteral("KnowledgeBaseButton"), QStringLiteral("IgnoreButton")}));
    QVERIFY(ignoreIsDefault);
    QVERIFY(toggle);

    const QJsonObject report = QJsonDocument::fromJson(ReadLines(outbox).last().toUtf8()).object();
    const QString eventCode = report.value(QStringLiteral("eventCode")).toString();
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}$")).match(eventCode).hasMatch());
    QCOMPARE(report.value(QStringLiteral("kbOption")).toBool(), true);
    QCOMPARE(pane, QStringLiteral("More information about this error and solutions may be available online in the Velmora "
                                  "Knowledge Base.<br>To access the online resource manually, enter the event code at: "
                                  "https://kb.velmora.example/errorcode/ <br>Event code: ")
                       + eventCode);

    // The button opens the link kbref gave, not encoded, and the box stays open.
    QVERIFY(stillOpen);
    std::string link;
    ZuRari::ProductProperty product;
    product.productName = "Velmora Brightfold for KESTRAN";
    product.versionMajor = 1;
    product.productNumber = 1;
    product.platform = "Windows";
    ZuRari::GetLinkByError(error, link, product, true);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(QUrl(opened.first()), QUrl(QString::fromStdString(link)));
    QVERIFY(opened.first().startsWith(QLatin1String("https://kb.velmora.example/errorcode/0x00640001?")));
}

void TestErrorDialog::titleAndHeadlineDefaults()
{
    QString title, headline;
    BoxWatcher watcher([&](MessageBoxQuery *box) {
        title = box->windowTitle();
        headline = Label(*box, "EventTitleLabel");
        Press("OkButton")(box);
    });
    ShowErrorDialog(Error(0x00640002, u"The drive is gone"), nullptr, QString(), QStringLiteral("Backup stopped"), false, false);
    QCOMPARE(title, QCoreApplication::applicationName());
    QCOMPARE(headline, QStringLiteral("Backup stopped"));
}

void TestErrorDialog::headlineReadsAsTheMessage_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("plain") << QStringLiteral("The drive is gone");
    QTest::newRow("a folder named like a tag") << QStringLiteral("Could not list the folder /srv/<b>draft</b>");
    QTest::newRow("an entity") << QStringLiteral("Could not list the folder /srv/R&amp;D");
    QTest::newRow("an escaped-looking name") << QStringLiteral("Press &lt;Ctrl&gt; and try again");
    QTest::newRow("the product's own markup") << QStringLiteral("<bold>Backup</bold> and <link url=\"x\">restore</link>");
    QTest::newRow("markup and two lines") << QStringLiteral("Not found: <i>\nThe folder  R&D is gone");
    QTest::newRow("a place holder") << QStringLiteral("100%1 done");
}

// The error's message is plain text: the headline shows it as it is, whatever it holds.
void TestErrorDialog::headlineReadsAsTheMessage()
{
    QFETCH(QString, message);
    QString headline;
    BoxWatcher watcher([&](MessageBoxQuery *box) {
        headline = ShownText(*box, "EventTitleLabel");
        Press("OkButton")(box);
    });
    ShowErrorDialog(Error(0x00640009, message.toStdU16String()), nullptr, QString(), QString(), false, false);
    QCOMPARE(watcher.shown, 1);
    QCOMPARE(headline, message);
}

// F12 adds the technical description below the knowledge-base paragraph and opens the pane;
// F12 again leaves exactly the pane as built.
void TestErrorDialog::f12ShowsAndTakesBackTheDescription()
{
    Params params;
    params.kind = Params::Error;
    params.extraDetails = QStringLiteral("More<br>text");
    const Error error = FolderError();
    ErrorDialog box(params, error, nullptr);
    box.show();
    const QString built = Label(box, "ExtraDetailsLabel");
    QCOMPARE(built, QStringLiteral("More<br>text"));
    auto *toggle = Child<ButtonContainer>(box, "MoreButton");
    QVERIFY(!toggle->isChecked());

    QTest::keyClick(&box, Qt::Key_F12);
    QVERIFY(!toggle->isHidden());
    QVERIFY(toggle->isChecked());
    QVERIFY(Child<CollapsingPane>(box, "collapsingPane")->isExpanded());
    const QString expected = QStringLiteral("More\ntext\n\n") + ErrorTechnicalDescription(error).chopped(2);
    QCOMPARE(PaneText(box), expected);
    // Markup in the error's texts reads as it is.
    QVERIFY(PaneText(box).contains(QLatin1String("Message: Could not list the folder /srv/R&D <old>")));

    QTest::keyClick(&box, Qt::Key_F12);
    QCOMPARE(Label(box, "ExtraDetailsLabel"), built);
    QVERIFY(!toggle->isHidden());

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
    QVERIFY(toggle->isHidden());
    QTest::keyClick(&box, Qt::Key_F12);
    QVERIFY(!toggle->isHidden());
    QVERIFY(toggle->isChecked());
    QCOMPARE(PaneText(box), ErrorTechnicalDescription(error).chopped(2));
    QVERIFY(PaneText(box).contains(QLatin1String("      needed : 3.4 GB\n               (estimate)")));
    QTest::keyClick(&box, Qt::Key_F12);
    QVERIFY(toggle->isHidden());
    QVERIFY(!toggle->isChecked());
    QCOMPARE(Label(box, "ExtraDetailsLabel"), QString());
}

void TestErrorDialog::f12KeepsTheBoxOnTheScreen_data()
{
    QTest::addColumn<Error>("error");
    QTest::addColumn<QString>("pane");   // the pane as built; empty: none
    std::u16string value;
    for (int i = 0; i < 200; ++i)
        value += u"/home/ann/Projects/file" + QString::number(i).toStdU16String() + u".txt\n";
    const Error field(0x0064000B, u"Some files could not be read", Error(), Tag(), {{"files", value}});
    Error chain(0x0007000D, u"Permission denied");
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
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QRect available = QApplication::desktop()->availableGeometry(&box);
    auto *collapsing = Child<CollapsingPane>(box, "collapsingPane");
    QSignalSpy expanded(collapsing, &CollapsingPane::expansionFinished);
    QTest::keyClick(&box, Qt::Key_F12);
    QVERIFY(expanded.wait());
    QCoreApplication::processEvents();   // the box takes its new size
    QVERIFY2(box.frameGeometry().height() <= available.height(),
             qPrintable(QStringLiteral("%1 high on %2").arg(box.frameGeometry().height()).arg(available.height())));
    QVERIFY(Child<QPushButton>(box, "OkButton")->geometry().bottom() < box.height());
    QCOMPARE(PaneText(box).right(20), ErrorTechnicalDescription(error).chopped(2).right(20));

    QTest::keyClick(&box, Qt::Key_F12);
    QCOMPARE(Label(box, "ExtraDetailsLabel"), pane);
    const int paneHeight = Child<QWidget>(box, "page")->sizeHint().height();
    const auto *label = Child<QLabel>(box, "ExtraDetailsLabel");
    QVERIFY2(pane.isEmpty() || paneHeight <= label->heightForWidth(label->width()) + 64,
             qPrintable(QStringLiteral("the pane stays %1 high").arg(paneHeight)));
}

// A null error: the unknown-error headline, and F12 has nothing to show.
void TestErrorDialog::nullErrorHasNoDescription()
{
    QString headline;
    bool toggleAfterF12 = true;
    QString pane = QStringLiteral("unset");
    BoxWatcher watcher([&](MessageBoxQuery *box) {
        headline = Label(*box, "EventTitleLabel");
        QTest::keyClick(box, Qt::Key_F12);
        toggleAfterF12 = Shown(*box, "MoreButton");
        pane = Label(*box, "ExtraDetailsLabel");
        Press("OkButton")(box);
    });
    ShowErrorDialog(Error(), nullptr, QString(), QString(), false, false);
    QCOMPARE(watcher.shown, 1);
    QCOMPARE(headline, QStringLiteral("An unknown error has occurred."));
    QVERIFY(!toggleAfterF12);
    QCOMPARE(pane, QString());
    QVERIFY2(ReadLines(logFile).last().endsWith(QLatin1String("[ShowErrorDialog] Success")), qPrintable(ReadLines(logFile).last()));
}

void TestErrorDialog::insertCopiesThePaneAsItReads()
{
    Params params;
    params.kind = Params::Error;
    params.extraDetails = QStringLiteral("two<br>words");
    const Error error(0x00640004, u"a < b & c", Error(), Tag(), {{"list", u"x\ny"}});
    ErrorDialog box(params, error, nullptr);
    box.show();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&box, Qt::Key_Insert);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("two\nwords"));

    QTest::keyClick(&box, Qt::Key_F12);
    QTest::keyClick(&box, Qt::Key_Insert);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("two\nwords\n\nCode: 0x00640004 (Module: 100, Error code: 4)\nMessage: a < b & c\n"
                            "LineTag: 0x0000000000000000\nFields: \n      list : x\n             y"));

    // A long run (a path) is breakable on screen, and copied without the break marks.
    Params longParams = params;
    const QString path = QStringLiteral("/srv/") + QString(120, QLatin1Char('x'));
    longParams.extraDetails = path;
    ErrorDialog longBox(longParams, Error(), nullptr);
    QVERIFY(Label(longBox, "ExtraDetailsLabel").contains(QChar(0x200B)));
    QTest::keyClick(&longBox, Qt::Key_Insert);
    QCOMPARE(QGuiApplication::clipboard()->text(), path);

    // A box without a pane has nothing to copy: the clipboard keeps what the user put there.
    Params noPane;
    noPane.kind = Params::Error;
    ErrorDialog plainBox(noPane, error, nullptr);
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own text"));
    QTest::keyClick(&plainBox, Qt::Key_Insert);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("the user's own text"));
}

void TestErrorDialog::otherKeysAreConsumed_data()
{
    QTest::addColumn<int>("key");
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
    BoxWatcher watcher([&](MessageBoxQuery *box) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
        openAfterKey = box->isVisible() && press.isAccepted();
        box->close();   // the window's close button
    });
    ShowErrorDialog(Error(0x00640005, u"x"), nullptr, QString(), QString(), false, false);
    QCOMPARE(watcher.shown, 1);
    QVERIFY(openAfterKey);
}

// Async on the GUI thread: nothing shows before the event loop runs the call.
void TestErrorDialog::asyncReturnsAtOnce()
{
    QWidget parent;
    bool hadParent = false;
    QString headline;
    BoxWatcher watcher([&](MessageBoxQuery *box) {
        hadParent = box->parentWidget() == &parent;
        headline = Label(*box, "EventTitleLabel");
        Press("OkButton")(box);
    });
    ShowErrorDialogAsync(Error(0x00640006, u"later"), &parent, QString(), QString(), false, false);
    QCOMPARE(watcher.shown, 0);
    QVERIFY(!QApplication::activeModalWidget());
    QTRY_COMPARE(watcher.shown, 1);
    QVERIFY(hadParent);
    QCOMPARE(headline, QStringLiteral("later"));
}

// The parent goes after the call and before the box is built: the box shows without one
// (with a plain pointer it was built on freed memory).
void TestErrorDialog::asyncParentGoneBeforeTheBoxShows()
{
    auto *parent = new QWidget;
    BoxWatcher watcher(Press("IgnoreButton"));
    ShowErrorDialogAsync(FolderError(), parent, QString(), QString(), false, true);
    delete parent;
    watcher.hadParent = true;
    QTRY_COMPARE(watcher.shown, 1);
    QVERIFY(!watcher.hadParent);
}

void TestErrorDialog::asyncFromWorkerParentGoneBeforeTheBoxShows()
{
    auto *parent = new QWidget;
    QPointer<QWidget> guard(parent);
    BoxWatcher watcher(Press("IgnoreButton"));
    DeleteOnFirstCall deleter(parent);
    std::thread worker([&] { ShowErrorDialogAsync(FolderError(), parent, QString(), QString(), false, true); });
    worker.join();   // Async returns at once, before the box exists
    QCOMPARE(watcher.shown, 0);
    QTRY_COMPARE(watcher.shown, 1);
    QVERIFY(guard.isNull());
    QVERIFY(!watcher.hadParent);
    QCOMPARE(watcher.thread, QCoreApplication::instance()->thread());
}

// Sync from a worker: the box runs on the GUI thread over the worker's parent, and the worker
// comes back only once the box is closed.
void TestErrorDialog::syncFromWorkerReturnsWhenClosed()
{
    QWidget parent;
    std::atomic<bool> returned{false};
    bool returnedWhileShown = true;
    BoxWatcher watcher([&](MessageBoxQuery *box) {
        returnedWhileShown = returned;
        Press("OkButton")(box);
    });
    std::thread worker([&] {
        ShowErrorDialogSync(Error(0x00640007, u"now"), &parent, QString(), QString(), false, false);
        returned = true;
    });
    QTRY_VERIFY(returned);
    worker.join();
    QCOMPARE(watcher.shown, 1);
    QVERIFY(!returnedWhileShown);
    QVERIFY(watcher.hadParent);
    QCOMPARE(watcher.thread, QCoreApplication::instance()->thread());
}

// The parent goes while the box shows: the box goes with it and the worker comes back.
void TestErrorDialog::syncParentGoneWhileTheBoxShows()
{
    auto *parent = new QWidget;
    QPointer<QWidget> guard(parent);
    BoxWatcher watcher([](MessageBoxQuery *box) { delete box->parentWidget(); });
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        ShowErrorDialogSync(Error(0x00640008, u"gone"), parent, QString(), QString(), false, true);
        returned = true;
    });
    QTRY_VERIFY(returned);
    worker.join();
    QVERIFY(guard.isNull());
    QCOMPARE(watcher.shown, 1);
    QVERIFY(watcher.hadParent);
}

void TestErrorDialog::withoutTheKnowledgeBaseLibrary_data()
{
    QTest::addColumn<QString>("call");   // "direct", "async" or "sync"; the last two from a worker
    QTest::addColumn<bool>("showKnowledgeBase");
    QTest::newRow("direct, knowledge base asked for") << QStringLiteral("direct") << true;
    QTest::newRow("direct, no knowledge base") << QStringLiteral("direct") << false;
    QTest::newRow("async from a worker") << QStringLiteral("async") << true;
    QTest::newRow("sync from a worker") << QStringLiteral("sync") << true;
}

// The knowledge-base library cannot be loaded: the error is shown all the same, as a box
// without the knowledge-base part (there is no article to open and no event code), and the
// library's failure goes to the log. Nothing is thrown: from the Async and Sync forms it
// would land in the GUI thread's event delivery, where no caller can catch it.
void TestErrorDialog::withoutTheKnowledgeBaseLibrary()
{
    QFETCH(QString, call);
    QFETCH(bool, showKnowledgeBase);
    Os::LazyLibrary &kbref = Os::LazyLibrary::Named(QStringLiteral("kbref"));
    kbref.SetFileName(dir.filePath(QStringLiteral("libnothing.so")));
    const auto restore = qScopeGuard([&] { kbref.SetFileName(QString()); });
    const Error error(0x0064000A, u"The backup drive is gone");
    const int logBefore = ReadLines(logFile).size();
    QStringList buttons;
    QString headline;
    bool toggle = true;
    BoxWatcher watcher([&](MessageBoxQuery *box) {
        buttons = ButtonRow(*box);
        headline = ShownText(*box, "EventTitleLabel");
        toggle = Shown(*box, "MoreButton");
        Press("OkButton")(box);
    });
    QString thrown;
    auto show = [&] {
        try {
            if (call == QLatin1String("async"))
                ShowErrorDialogAsync(error, nullptr, QString(), QString(), false, showKnowledgeBase);
            else if (call == QLatin1String("sync"))
                ShowErrorDialogSync(error, nullptr, QString(), QString(), false, showKnowledgeBase);
            else
                ShowErrorDialog(error, nullptr, QString(), QString(), false, showKnowledgeBase);
        } catch (const Error &e) {
            thrown = QString::fromStdU16String(e.Message());
        }
    };
    if (call == QLatin1String("direct")) {
        show();
    } else {
        std::atomic<bool> returned{false};
        std::thread worker([&] {
            show();
            returned = true;
        });
        QTRY_VERIFY(returned);
        worker.join();
    }
    QTRY_COMPARE(watcher.shown, 1);
    QCOMPARE(thrown, QString());
    QCOMPARE(buttons, QStringList{QStringLiteral("OkButton")});
    QVERIFY(!toggle);
    QCOMPARE(headline, QStringLiteral("The backup drive is gone"));
    const QStringList log = ReadLines(logFile).mid(logBefore);
    QCOMPARE(log.size(), 2);
    QVERIFY2(log[0].contains(QLatin1String("[ShowErrorDialog] Error 0x64000a: The backup drive is gone")), qPrintable(log[0]));
    QVERIFY2(log[1].contains(QLatin1String(" [warning] ")), qPrintable(log[1]));
    QVERIFY2(log[1].contains(QLatin1String("[ShowErrorDialog] Knowledge base not reached: Error 0xc8d42881")), qPrintable(log[1]));
}

int main(int argc, char **argv)
{
    Application app(argc, argv, 1, QStringLiteral("en_US"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora Tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_errordialog"));
    TestErrorDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errordialog.moc"
