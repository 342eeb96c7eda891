// ShowErrorDialog (the log line, the knowledge base and its report, the box's buttons,
// title and headline) and its Async and Sync forms from the GUI thread and from workers, with
// a parent that goes away before or while the box shows, and without the knowledge-base
// library.

#include "app/siblings.h"
#include "application.h"
#include "dialogs/errordialog.h"
#include "dialogs/errortext.h"
#include "os/lazylibrary.h"
#include "support/errorsamples.h"
#include "support/messageboxdriver.h"
#include "support/urlrecorder.h"
#include "support/usersandbox.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace VelmoraQT;
using Common::Error;

static const UserSandbox sandbox;

namespace {

QStringList ReadLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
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

class TestShowErrorDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void withoutKnowledgeBase();
    void withKnowledgeBase();
    void titleAndHeadlineDefaults();
    void headlineReadsAsTheMessage_data();
    void headlineReadsAsTheMessage();
    void nullErrorHasNoDescription();
    void asyncReturnsAtOnce();
    void asyncParentGoneBeforeTheBoxShows();
    void asyncFromWorkerParentGoneBeforeTheBoxShows();
    void asyncBoxesShowOneAfterTheOther();
    void syncFromWorkerReturnsWhenClosed();
    void syncParentGoneWhileTheBoxShows();
    void withoutTheKnowledgeBaseLibrary_data();
    void withoutTheKnowledgeBaseLibrary();

private:
    QTemporaryDir dir;
    QString logFile;
    QString outbox;
};

void TestShowErrorDialog::initTestCase()
{
    QVERIFY(Application::instance());
    QVERIFY(dir.isValid());
    logFile = dir.filePath(QStringLiteral("log.txt"));
    outbox = dir.filePath(QStringLiteral("outbox.jsonl"));
    Logging_SetLogFile(logFile);
    ZuRari::SetOutbox(outbox);
}

// No knowledge base: an Ok button, no pane; the error is logged at severity 4 and reported
// to the knowledge base all the same.
void TestShowErrorDialog::withoutKnowledgeBase()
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
void TestShowErrorDialog::withKnowledgeBase()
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

void TestShowErrorDialog::titleAndHeadlineDefaults()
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

void TestShowErrorDialog::headlineReadsAsTheMessage_data()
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
void TestShowErrorDialog::headlineReadsAsTheMessage()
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

// A null error: the unknown-error headline, and F12 has nothing to show.
void TestShowErrorDialog::nullErrorHasNoDescription()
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

// Async on the GUI thread: nothing shows before the event loop runs the call.
void TestShowErrorDialog::asyncReturnsAtOnce()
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
void TestShowErrorDialog::asyncParentGoneBeforeTheBoxShows()
{
    auto *parent = new QWidget;
    BoxWatcher watcher(Press("IgnoreButton"));
    ShowErrorDialogAsync(FolderError(), parent, QString(), QString(), false, true);
    delete parent;
    watcher.hadParent = true;
    QTRY_COMPARE(watcher.shown, 1);
    QVERIFY(!watcher.hadParent);
}

void TestShowErrorDialog::asyncFromWorkerParentGoneBeforeTheBoxShows()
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

// Async requests show one box at a time, in the order asked: each box runs a modal loop,
// which delivers the next queued request; shown there, every box opened inside the one
// before, and a worker reporting failure after failure left the GUI thread opening boxes
// inside boxes, starved of input and timers.
void TestShowErrorDialog::asyncBoxesShowOneAfterTheOther()
{
    // A box answered is hidden at once: every box found showing is a new one (a watcher that
    // remembers boxes by address would miss one built where the one before was).
    QStringList headlines;
    int mostOpen = 0;
    QTimer user;
    connect(&user, &QTimer::timeout, this, [&] {
        QList<ErrorDialog *> open;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<ErrorDialog *>(window); box && box->isVisible())
                open << box;
        }
        mostOpen = std::max(mostOpen, int(open.size()));
        if (open.isEmpty())
            return;
        headlines << ShownText(*open.last(), "EventTitleLabel");
        Press("OkButton")(open.last());
    });
    user.start(5);
    std::thread worker([] {
        for (const char16_t *message : {u"first", u"second", u"third"})
            ShowErrorDialogAsync(Error(0x0064000C, message), nullptr, QString(), QString(), false, false);
    });
    worker.join();
    QTRY_COMPARE(headlines.size(), 3);
    QCOMPARE(mostOpen, 1);
    QCOMPARE(headlines, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
}

// Sync from a worker: the box runs on the GUI thread over the worker's parent, and the worker
// comes back only once the box is closed.
void TestShowErrorDialog::syncFromWorkerReturnsWhenClosed()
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
void TestShowErrorDialog::syncParentGoneWhileTheBoxShows()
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

void TestShowErrorDialog::withoutTheKnowledgeBaseLibrary_data()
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
void TestShowErrorDialog::withoutTheKnowledgeBaseLibrary()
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
    QCoreApplication::setApplicationName(QStringLiteral("tst_showerrordialog"));
    TestShowErrorDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_showerrordialog.moc"
