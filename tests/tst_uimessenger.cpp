// UIMessenger: message requests asked on worker threads that block for the answer, answered
// on the GUI thread as a user would (a button, Esc, the close button, the count-down), one
// dialog at a time, two messengers one box after the other, a derived messenger's own dialog,
// and the log line a request asks for.

#include "app/siblings.h"
#include "application.h"
#include "dialogs/knowledgebaseparagraph.h"
#include "dialogs/messengermessagebox.h"
#include "dialogs/uimessenger.h"
#include "os/lazylibrary.h"
#include "support/messageboxdriver.h"
#include "support/messengerrequests.h"
#include "support/threadstate.h"
#include "support/urlrecorder.h"
#include "support/usersandbox.h"

#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace VelmoraQT;
using namespace MessengerTest;
using Params = MessageBoxQueryParams;

static const UserSandbox sandbox;

namespace {

// Asks `messenger` for `request` on a worker thread, which blocks until the box is answered,
// while the GUI thread runs its events (where a BoxWatcher answers). False when no answer
// came within 30 seconds: every box then open is rejected, also from inside its modal loop,
// so that the worker ends.
bool AskFromWorker(UIMessenger &messenger, const Orrin::ShowMessageParams &request, Orrin::ResponseParams &response)
{
    bool rescued = false;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        rescued = true;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible())
                dialog->reject();
        }
    });
    watchdog.start(30000);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        response = messenger.ShowMessage(request);
        done = true;
    });
    while (!done)
        QTest::qWait(5);
    worker.join();
    return !rescued;
}

// A messenger whose dialog is the test's: a plain QDialog that answers User4 when accepted,
// or none at all.
class OwnDialogMessenger : public UIMessenger
{
public:
    bool noDialog = false;

protected:
    QDialog *GetMessageDialog(const Orrin::ShowMessageParams &, Orrin::ResponseParams &response) override
    {
        if (noDialog)
            return nullptr;
        auto *dialog = new QDialog;
        dialog->setObjectName(QStringLiteral("OwnDialog"));
        QObject::connect(dialog, &QDialog::accepted, dialog, [&response] { response.answer = Flag::User4; });
        return dialog;
    }
};

QStringList LogLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestUIMessenger : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void answersFromAWorker_data();
    void answersFromAWorker();
    void showOnTheGuiThread();
    void countdownPressesTheDefault();
    void knowledgeBaseParagraphAndButton();
    void oneDialogAtATime();
    void twoMessengersOneBoxAfterTheOther();
    void dialogOfADerivedMessenger();
    void logsTheRequestWhenAsked_data();
    void logsTheRequestWhenAsked();
    void shownWithoutTheLoggingLibrary();

private:
    QTemporaryDir logs;
};

void TestUIMessenger::initTestCase()
{
    QVERIFY(sandbox.Contains(QSettings().fileName()));
    QVERIFY(Application::instance());
    QVERIFY(logs.isValid());
}

void TestUIMessenger::cleanup()
{
    Logging_SetLogFile(QString());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The user answers on the GUI thread while the worker that asked waits.
void TestUIMessenger::answersFromAWorker_data()
{
    QTest::addColumn<std::uint32_t>("flags");
    QTest::addColumn<QString>("action");   // a button's object name, "Escape" or "Close"
    QTest::addColumn<std::uint32_t>("answer");
    const auto index = Flag::DefaultButtonIndex;
    QTest::newRow("Esc on Yes and No with No the default: No")
        << (Flag::Question | Flag::Yes | Flag::No | index(1)) << QStringLiteral("Escape") << std::uint32_t(0x80);
    QTest::newRow("close button on Ok, Cancel and Escape: Cancel")
        << std::uint32_t(Flag::Ok | Flag::Cancel | Flag::Escape) << QStringLiteral("Close") << std::uint32_t(0x20000);
    QTest::newRow("Esc on Quit and Reboot: Quit") << (Flag::Quit | Flag::Reboot | index(1)) << QStringLiteral("Escape")
                                                  << std::uint32_t(0x10000);
    QTest::newRow("Esc on Ok and Retry, index 1: Retry") << (Flag::Ok | Flag::Retry | index(1)) << QStringLiteral("Escape")
                                                         << std::uint32_t(0x200);
    QTest::newRow("Esc on a Question without buttons: 0") << std::uint32_t(Flag::Question) << QStringLiteral("Escape") << std::uint32_t(0);
    QTest::newRow("Yes of a Question without buttons: Yes") << std::uint32_t(Flag::Question) << QStringLiteral("YesButton")
                                                            << std::uint32_t(0x40);
    for (const RequestButton &button : AllButtons) {
        QTest::addRow("press %s", button.name) << (EveryButton() | Flag::Escape) << QString::fromLatin1(button.name)
                                               << button.bit;
    }
}

void TestUIMessenger::answersFromAWorker()
{
    QFETCH(std::uint32_t, flags);
    QFETCH(QString, action);
    QFETCH(std::uint32_t, answer);
    Orrin::ShowMessageParams request = Request(flags);
    request.properties["ignored"] = L"kept out of the answer";
    UIMessenger messenger;
    BoxWatcher watcher([&](MessageBoxQuery *box) {
        QVERIFY(qobject_cast<MessengerMessageBox *>(box));
        QVERIFY(box->isModal());
        if (action == QLatin1String("Escape"))
            PressEscape(box);
        else if (action == QLatin1String("Close"))
            box->close();
        else
            Press(action.toLatin1().constData())(box);
    });
    Orrin::ResponseParams response;
    QVERIFY(AskFromWorker(messenger, request, response));
    QCOMPARE(watcher.shown, 1);
    QCOMPARE(watcher.thread, QCoreApplication::instance()->thread());
    QVERIFY(!watcher.hadParent);
    QCOMPARE(response.id, 4711u);
    QCOMPARE(response.answer, answer);
    QVERIFY(response.properties.empty());
}

// On the GUI thread the box runs at once, inside the caller's loop.
void TestUIMessenger::showOnTheGuiThread()
{
    UIMessenger messenger;
    BoxWatcher watcher(Press("NoButton"));
    const Orrin::ResponseParams response = messenger.ShowMessage(Request(Flag::Question | Flag::Yes | Flag::No));
    QCOMPARE(watcher.shown, 1);
    QCOMPARE(response.id, 4711u);
    QCOMPARE(response.answer, std::uint32_t(Flag::No));
}

// Ten seconds, the default present: the box counts 10 down to 1, then presses the default
// and the worker gets its bit. The timer's ticks are fired by hand, a second each.
void TestUIMessenger::countdownPressesTheDefault()
{
    Orrin::ShowMessageParams request = Request(Flag::Warning | Flag::Retry | Flag::Cancel | Flag::Countdown);
    request.properties["countdown_interval"] = L"10";
    UIMessenger messenger;
    QStringList labels;
    bool openBeforeLastTick = false;
    BoxWatcher watcher([&](MessageBoxQuery *box) {
        QVERIFY(Shown(*box, "NumberOfSecondsWidget"));
        labels << Label(*box, "TimeRemainingLabel");
        auto *timer = box->findChild<QTimer *>(QStringLiteral("CountdownTimer"));
        QVERIFY(timer && timer->isActive());
        for (int tick = 1; tick < 10; ++tick) {
            FireTimer(timer);
            labels << Label(*box, "TimeRemainingLabel");
        }
        openBeforeLastTick = box->isVisible();
        FireTimer(timer);
    });
    Orrin::ResponseParams response;
    QVERIFY(AskFromWorker(messenger, request, response));
    QCOMPARE(watcher.shown, 1);
    QVERIFY(openBeforeLastTick);
    QStringList expected;
    for (int second = 10; second >= 1; --second)
        expected << QStringLiteral("%1 seconds").arg(second);
    QCOMPARE(labels, expected);
    QCOMPARE(response.answer, std::uint32_t(Flag::Retry));
}

// Knowledge-base support: the paragraph in the details pane, the query and address, and a
// KnowledgeBase button last on the right as the one default: Enter opens the address and
// leaves the box open; the answer comes from another button.
void TestUIMessenger::knowledgeBaseParagraphAndButton()
{
    const QString link = KbBase() + QStringLiteral("0x00640001?event=C8D42881-7F3A&kb=1");
    Orrin::ShowMessageParams request = Request(Flag::Error | Flag::Ok | Flag::Cancel | Flag::KnowledgeBase);
    request.zuRari = link.toStdWString();
    request.kbEventCode = L"C8D42881-7F3\u00C4";
    request.kbData = {{"product", "Brightfold"}, {"platform", "Windows"}};
    const QString paragraph =
        QStringLiteral("More information about this error and solutions may be available online in the Velmora Knowledge Base.<br>"
                       "To access the online resource manually, enter the event code at: https://kb.velmora.example/errorcode/ <br>"
                       "Event code: C8D42881-7F3") + QChar(0xC4);
    QCOMPARE(Messenger::ToParams(request).extraDetails, paragraph);
    QCOMPARE(KnowledgeBase::Paragraph(link, QStringLiteral("X")),
             paragraph.left(paragraph.indexOf(QLatin1String("Event code: "))) + QStringLiteral("Event code: X"));

    UrlRecorder recorder;
    UIMessenger messenger;
    QStringList row, defaults, opened;
    bool openAfterEnter = false, toggleShown = false;
    std::wstring serLink;
    ZuRari::RawInfo info;
    BoxWatcher watcher([&](MessageBoxQuery *box) {
        row = ButtonRow(*box);
        defaults = DefaultButtons(*box);
        toggleShown = Shown(*box, "MoreButton");
        serLink = box->SerLink();
        info = box->SerRawInfo();
        QTest::keyClick(box, Qt::Key_Return);
        opened = recorder.opened;
        openAfterEnter = box->isVisible();
        Press("OkButton")(box);
    });
    Orrin::ResponseParams response;
    QVERIFY(AskFromWorker(messenger, request, response));
    QCOMPARE(row, (List("OkButton|CancelButton|KnowledgeBaseButton")));
    QCOMPARE(defaults, List("KnowledgeBaseButton"));
    QVERIFY(toggleShown);
    QCOMPARE(serLink, link.toStdWString());
    QCOMPARE(QString::fromStdString(info.eventCode), QString::fromStdWString(request.kbEventCode));   // UTF-8
    QVERIFY(info.data == request.kbData);
    QVERIFY(info.text == request.text);
    QCOMPARE(opened, QStringList{link});
    QVERIFY(openAfterEnter);
    QCOMPARE(response.answer, std::uint32_t(Flag::Ok));
}

// Each request replaces the dialog of the one before; a dialog goes (deleteLater) at the next
// request, OnFinished(), the messenger's end or an assignment over it, and not before.
void TestUIMessenger::oneDialogAtATime()
{
    QList<QPointer<MessageBoxQuery>> boxes;
    auto messenger = std::make_unique<UIMessenger>();
    Orrin::ResponseParams response;
    // A watcher for each request: a new box may take the place in memory of one deleted.
    auto ask = [&] {
        BoxWatcher watcher([&](MessageBoxQuery *box) {
            boxes << box;
            Press("YesButton")(box);
        });
        return AskFromWorker(*messenger, Request(Flag::Question | Flag::Yes | Flag::No), response);
    };

    QVERIFY(ask());
    QCOMPARE(boxes.size(), 1);
    QTest::qWait(20);
    QVERIFY(boxes[0]);   // answered, hidden, kept
    QVERIFY(!boxes[0]->isVisible());

    QVERIFY(ask());
    QCOMPARE(boxes.size(), 2);
    QTRY_VERIFY(!boxes[0]);
    QTest::qWait(20);
    QVERIFY(boxes[1]);

    // A copy shares the dialog.
    UIMessenger copy(*messenger);
    copy.OnFinished();
    QTRY_VERIFY(!boxes[1]);
    messenger->OnFinished();   // nothing left to delete

    QVERIFY(ask());
    QCOMPARE(boxes.size(), 3);
    QTest::qWait(20);
    QVERIFY(boxes[2]);
    // Finished and ended on another thread: the deletion is the GUI thread's, once.
    std::thread([&] {
        messenger->OnFinished();
        messenger.reset();
    }).join();
    QTRY_VERIFY(!boxes[2]);
    QCOMPARE(response.answer, std::uint32_t(Flag::Yes));

    // Assigned over, a messenger lets its dialog go as at its end; assigned a messenger that
    // shares its dialog, it keeps it.
    messenger = std::make_unique<UIMessenger>();
    QVERIFY(ask());
    QCOMPARE(boxes.size(), 4);
    const UIMessenger sharing(*messenger);
    *messenger = sharing;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(boxes[3]);
    *messenger = UIMessenger();
    QTRY_VERIFY(!boxes[3]);
}

// Two workers with a messenger each: the second box shows only after the first closed (not
// inside its modal loop, which would hold the first answer back until the second box closed),
// and each worker gets its own answer.
void TestUIMessenger::twoMessengersOneBoxAfterTheOther()
{
    Orrin::ShowMessageParams a = Request(Flag::Question | Flag::Yes | Flag::No);
    a.text = L"A";
    Orrin::ShowMessageParams b = a;
    b.id = 2;
    b.text = L"B";
    UIMessenger messengerA, messengerB;
    auto visible = [](const QString &headline) -> MessageBoxQuery * {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<MessengerMessageBox *>(window);
            if (box && box->isVisible() && Label(*box, "EventTitleLabel") == headline)
                return box;
        }
        return nullptr;
    };
    Orrin::ResponseParams answerA, answerB;
    std::atomic<bool> doneA{false}, doneB{false};
    std::atomic<long> tidB{0};
    std::thread workerA([&] {
        answerA = messengerA.ShowMessage(a);
        doneA = true;
    });
    std::thread workerB;
    bool aOpenWhenBShowed = true;
    bool aAnsweredWhenBShowed = false;
    int step = 0;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (step == 0 && visible(QStringLiteral("A"))) {
            workerB = std::thread([&] {
                tidB = CurrentThreadId();
                answerB = messengerB.ShowMessage(b);
                doneB = true;
            });
            step = 1;
        } else if (step == 1 && Asleep(tidB) && visible(QStringLiteral("A"))) {
            Press("YesButton")(visible(QStringLiteral("A")));   // B waits meanwhile
            step = 2;
        } else if (step == 2 && visible(QStringLiteral("B"))) {
            aOpenWhenBShowed = visible(QStringLiteral("A")) != nullptr;
            // A's answer is not held back by B's box (B is answered in any case, so that a
            // box opened inside A's loop fails the test instead of holding it).
            aAnsweredWhenBShowed = QTest::qWaitFor([&] { return doneA.load(); }, 5000);
            Press("NoButton")(visible(QStringLiteral("B")));
            step = 3;
        }
    });
    poll.start(5);
    QTRY_VERIFY_WITH_TIMEOUT(doneA && doneB, 30000);
    workerA.join();
    workerB.join();
    QVERIFY(!aOpenWhenBShowed);
    QVERIFY(aAnsweredWhenBShowed);
    QCOMPARE(answerA.id, 4711u);
    QCOMPARE(answerA.answer, std::uint32_t(Flag::Yes));
    QCOMPARE(answerB.id, 2u);
    QCOMPARE(answerB.answer, std::uint32_t(Flag::No));
}

// A derived messenger's own dialog fills the response itself; no dialog answers 0, and an
// earlier answer does not carry over.
void TestUIMessenger::dialogOfADerivedMessenger()
{
    OwnDialogMessenger messenger;
    QPointer<QDialog> own;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(window);
            if (dialog && dialog->isVisible() && dialog->objectName() == QLatin1String("OwnDialog")) {
                own = dialog;
                dialog->accept();
            }
        }
    });
    poll.start(5);
    Orrin::ResponseParams response;
    QVERIFY(AskFromWorker(messenger, Request(Flag::Ok), response));
    QVERIFY(own);
    QVERIFY(own->isModal());
    QCOMPARE(response.id, 4711u);
    QCOMPARE(response.answer, std::uint32_t(Flag::User4));

    messenger.noDialog = true;
    QVERIFY(AskFromWorker(messenger, Request(Flag::Ok), response));
    QCOMPARE(response.id, 4711u);
    QCOMPARE(response.answer, 0u);
    QTRY_VERIFY(!own);   // the next request replaced it, though it showed nothing
}

void TestUIMessenger::logsTheRequestWhenAsked_data()
{
    QTest::addColumn<std::uint32_t>("flags");
    QTest::addColumn<QString>("severity");   // empty: no line
    QTest::newRow("error") << std::uint32_t(0x1 | Flag::Log) << QStringLiteral("error");
    QTest::newRow("question") << std::uint32_t(0x2 | Flag::Log) << QStringLiteral("information");
    QTest::newRow("error and question") << std::uint32_t(0x3 | Flag::Log) << QStringLiteral("warning");
    QTest::newRow("warning") << std::uint32_t(0x4 | Flag::Log) << QStringLiteral("warning");
    QTest::newRow("error and warning") << std::uint32_t(0x5 | Flag::Log) << QStringLiteral("debug");
    QTest::newRow("no kind") << std::uint32_t(Flag::Log) << QStringLiteral("debug");
    QTest::newRow("not asked") << std::uint32_t(0x1) << QStringLiteral("");
}

void TestUIMessenger::logsTheRequestWhenAsked()
{
    QFETCH(std::uint32_t, flags);
    QFETCH(QString, severity);
    const QString path = logs.filePath(QStringLiteral("%1.log").arg(QString::fromUtf8(QTest::currentDataTag())));
    Logging_SetLogFile(path);
    Orrin::ShowMessageParams request = Request(flags | Flag::Ok);
    request.text = L"Headline 100%";
    request.description = L"Body";
    UIMessenger messenger;
    BoxWatcher watcher(Press("OkButton"));
    Orrin::ResponseParams response;
    QVERIFY(AskFromWorker(messenger, request, response));
    const QStringList lines = LogLines(path);
    if (severity.isEmpty()) {
        QVERIFY(lines.isEmpty());
        return;
    }
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(QLatin1Char('[') + severity + QLatin1Char(']')), qPrintable(lines[0]));
    // The sink writes the text's line feed as a space.
    QVERIFY2(lines[0].endsWith(QLatin1String("[UIMessenger] module 100, error 204: Headline 100% Body")), qPrintable(lines[0]));
}

// The logging library cannot be loaded: a request that asks to be logged is shown and
// answered all the same (its line goes to Qt's warning output); nothing is thrown at the
// component that waits for the answer.
void TestUIMessenger::shownWithoutTheLoggingLibrary()
{
    Os::LazyLibrary &logsink = Os::LazyLibrary::Named(QStringLiteral("logsink"));
    logsink.SetFileName(logs.filePath(QStringLiteral("libnothing.so")));
    const auto restore = qScopeGuard([&] { logsink.SetFileName(QString()); });
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("log line not written .*module 100, error 204: Replace the older backup")));
    UIMessenger messenger;
    BoxWatcher watcher(Press("RetryButton"));
    Orrin::ResponseParams response;
    QString thrown;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            response = messenger.ShowMessage(Request(Flag::Warning | Flag::Log | Flag::Retry | Flag::Cancel));
        } catch (const Common::Error &error) {
            thrown = QString::fromStdU16String(error.Message());
        }
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    worker.join();
    QCOMPARE(thrown, QString());
    QCOMPARE(watcher.shown, 1);
    QCOMPARE(response.id, 4711u);
    QCOMPARE(response.answer, std::uint32_t(Flag::Retry));
}

int main(int argc, char **argv)
{
    Application app(argc, argv, 1, QStringLiteral("en_US"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora Tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_uimessenger"));
    TestUIMessenger test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_uimessenger.moc"
