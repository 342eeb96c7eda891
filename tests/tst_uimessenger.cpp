// UIMessenger and MessengerMessageBox: a message request becomes a box (kind, buttons, the
// default button, count-down, knowledge-base paragraph and button, user captions), the box's
// answer becomes a request button bit, one dialog at a time. Requests are asked on worker
// threads that block for the answer; the test answers on the GUI thread, as a user would.

#include "app/siblings.h"
#include "application.h"
#include "dialogs/knowledgebaseparagraph.h"
#include "dialogs/messengermessagebox.h"
#include "dialogs/uimessenger.h"
#include "support/messageboxdriver.h"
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
#include <functional>
#include <thread>

using namespace VelmoraQT;
using Params = MessageBoxQueryParams;
namespace Flag = Orrin::MessageFlags;

static const UserSandbox sandbox;

namespace {

// "A|B|C" as a list (an empty text: an empty list; "A||B" keeps the empty item).
QStringList List(const char *items)
{
    return *items ? QString::fromUtf8(items).split(QLatin1Char('|')) : QStringList();
}

const QString Base = QStringLiteral("https://kb.velmora.example/errorcode/");

// The request buttons, each with the object name of the box's button for it.
struct RequestButton
{
    std::uint32_t bit;
    const char *name;
};
const RequestButton AllButtons[] = {
    {Flag::Ok, "OkButton"},         {Flag::Yes, "YesButton"},       {Flag::No, "NoButton"},
    {Flag::Reboot, "RebootButton"}, {Flag::Retry, "RetryButton"},   {Flag::Ignore, "IgnoreButton"},
    {Flag::IgnoreAll, "IgnoreAllButton"}, {Flag::User1, "User1Button"}, {Flag::User2, "User2Button"},
    {Flag::User3, "User3Button"},   {Flag::User4, "User4Button"},   {Flag::Quit, "QuitButton"},
    {Flag::Cancel, "CancelButton"}, {Flag::Shutdown, "ShutdownButton"},
};

std::uint32_t EveryButton()
{
    std::uint32_t flags = 0;
    for (const RequestButton &button : AllButtons)
        flags |= button.bit;
    return flags;
}

Orrin::ShowMessageParams Request(std::uint32_t flags)
{
    Orrin::ShowMessageParams request;
    request.id = 4711;
    request.code = 0x006400CC;
    request.text = L"Replace the older backup?";
    request.description = L"The backup of 12 March is replaced.";
    request.flags = flags;
    return request;
}

// The object names of the push buttons that are the box's default.
QStringList DefaultButtons(const MessageBoxQuery &box)
{
    QStringList names;
    for (const QPushButton *button : box.findChildren<QPushButton *>()) {
        if (button->isDefault())
            names << button->objectName();
    }
    return names;
}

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

    void requestBecomesABox_data();
    void requestBecomesABox();
    void textsAndTitle();
    void buttonBitsBothWays();
    void answerOfABoxButton_data();
    void answerOfABoxButton();
    void answersFromAWorker_data();
    void answersFromAWorker();
    void showOnTheGuiThread();
    void userCaptionsFromTabSeparatedTexts_data();
    void userCaptionsFromTabSeparatedTexts();
    void userCaptionsOutliveALanguageChange();
    void countdownSeconds_data();
    void countdownSeconds();
    void countdownPressesTheDefault();
    void countdownWithoutADefaultDoesNotRun();
    void knowledgeBaseLink_data();
    void knowledgeBaseLink();
    void knowledgeBaseParagraphAndButton();
    void oneDialogAtATime();
    void twoMessengersOneBoxAfterTheOther();
    void dialogOfADerivedMessenger();
    void logsTheRequestWhenAsked_data();
    void logsTheRequestWhenAsked();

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
    QSettings().clear();
    ResourceApi::SetLanguage(QStringLiteral("en_US"));
    Logging_SetLogFile(QString());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What the box shows for the request's flags: its kind, its buttons left to right, and the
// one default button (Enter's), against the rules typed out here.
void TestUIMessenger::requestBecomesABox_data()
{
    QTest::addColumn<std::uint32_t>("flags");
    QTest::addColumn<int>("kind");
    QTest::addColumn<unsigned int>("buttons");         // the record's
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QString>("defaultButton");       // empty: none
    const auto index = Flag::DefaultButtonIndex;
    QTest::newRow("Yes and No, index 1: No")
        << (Flag::Question | Flag::Yes | Flag::No | index(1)) << 3 << 12u
        << List("YesButton|NoButton") << QStringLiteral("NoButton");
    QTest::newRow("Ok, Cancel and Escape: Escape shows no button")
        << std::uint32_t(Flag::Ok | Flag::Cancel | Flag::Escape) << 0 << (2u | 512u | 32768u)
        << List("OkButton|CancelButton") << QStringLiteral("OkButton");
    QTest::newRow("Quit and Reboot, index 1: Reboot")
        << (Flag::Quit | Flag::Reboot | index(1)) << 0 << (256u | 16u)
        << List("RebootButton|QuitButton") << QStringLiteral("RebootButton");
    QTest::newRow("index past the buttons: none")
        << (Flag::Warning | Flag::Ok | Flag::Cancel | index(3)) << 1 << (2u | 512u)
        << List("OkButton|CancelButton") << QString();
    QTest::newRow("every button, index 2: Quit, third in the walk")
        << (EveryButton() | index(2)) << 0 << 32766u
        << List("OkButton|YesButton|NoButton|RebootButton|RetryButton|IgnoreButton|IgnoreAllButton|QuitButton|CancelButton|ShutdownButton|User1Button|User2Button|User3Button|User4Button")
        << QStringLiteral("QuitButton");
    QTest::newRow("No counts after Retry: index 2 is No")
        << (Flag::Error | Flag::Yes | Flag::No | Flag::Retry | index(2)) << 2 << (4u | 8u | 32u)
        << List("YesButton|NoButton|RetryButton") << QStringLiteral("NoButton");
    QTest::newRow("Cancel counts before Shutdown")
        << (Flag::Shutdown | Flag::Cancel | index(1)) << 0 << (1024u | 512u)
        << List("CancelButton|ShutdownButton") << QStringLiteral("ShutdownButton");
    QTest::newRow("user buttons, index 1: User4")
        << (Flag::User2 | Flag::User4 | index(1)) << 0 << (4096u | 16384u)
        << List("User2Button|User4Button") << QStringLiteral("User4Button");
    QTest::newRow("Error wins over Warning and Question")
        << std::uint32_t(Flag::Error | Flag::Warning | Flag::Question | Flag::Ok) << 2 << 2u
        << List("OkButton") << QStringLiteral("OkButton");
    QTest::newRow("Warning wins over Question")
        << std::uint32_t(Flag::Warning | Flag::Question | Flag::Ok) << 1 << 2u << List("OkButton") << QStringLiteral("OkButton");
    QTest::newRow("no kind, no button: Information with its Ok, no default")
        << std::uint32_t(0) << 0 << 0u << List("OkButton") << QString();
    QTest::newRow("a Question without buttons: its Yes and No, no default")
        << std::uint32_t(Flag::Question) << 3 << 0u << List("YesButton|NoButton") << QString();
}

void TestUIMessenger::requestBecomesABox()
{
    QFETCH(std::uint32_t, flags);
    QFETCH(int, kind);
    QFETCH(unsigned int, buttons);
    QFETCH(QStringList, row);
    QFETCH(QString, defaultButton);
    const Orrin::ShowMessageParams request = Request(flags);
    const Params params = Messenger::ToParams(request);
    QCOMPARE(params.kind, kind);
    QCOMPARE(params.buttons, buttons);
    QCOMPARE(params.countdownSeconds, 0u);
    QVERIFY(params.extraDetails.isEmpty());
    QVERIFY(params.checkboxText.isEmpty());
    QVERIFY(params.rememberKey.isEmpty());
    QCOMPARE(params.helpContext, 0u);
    QVERIFY(params.icon.isNull());

    Orrin::ResponseParams response;
    MessengerMessageBox box(request, response, nullptr);
    QCOMPARE(ButtonRow(box), row);
    QCOMPARE(DefaultButtons(box), defaultButton.isEmpty() ? QStringList() : QStringList{defaultButton});
    QVERIFY(!Shown(box, "MoreButton"));
    QVERIFY(!Shown(box, "NumberOfSecondsWidget"));
    QCOMPARE(response.answer, 0u);   // nothing answered by building the box
}

void TestUIMessenger::textsAndTitle()
{
    Orrin::ShowMessageParams request = Request(Flag::Warning | Flag::Ok);
    request.title = L"Brightfold backup";
    request.text = L"The drive <bold>Backup</bold> is almost full";
    request.description = L"Only 1.1 GB are free on \\\\?\\UNC\\nas\\backups.";
    Orrin::ResponseParams response;
    {
        MessengerMessageBox box(request, response, nullptr);
        QCOMPARE(box.windowTitle(), QStringLiteral("Brightfold backup"));
        QCOMPARE(Label(box, "EventTitleLabel"), QStringLiteral("The drive <b>Backup</b> is almost full"));
        QCOMPARE(Label(box, "EventTextLabel"), QStringLiteral("Only 1.1 GB are free on \\\\nas\\backups."));
        QVERIFY(Shown(box, "EventTextLabel"));
    }
    // No title: the kind's.
    request.title.clear();
    request.description.clear();
    MessengerMessageBox box(request, response, nullptr);
    QCOMPARE(box.windowTitle(), MessageBox::KindTitle(Params::Warning));
    QVERIFY(!Shown(box, "EventTextLabel"));
}

// Request bits and the box's buttons, both ways, against the table typed out here.
void TestUIMessenger::buttonBitsBothWays()
{
    const std::pair<std::uint32_t, unsigned int> table[] = {
        {0x20, Params::Ok},       {0x40, Params::Yes},     {0x80, Params::No},       {0x100, Params::Reboot},
        {0x200, Params::Retry},   {0x400, Params::Ignore}, {0x800, Params::IgnoreAll}, {0x1000, Params::User1},
        {0x2000, Params::User2},  {0x4000, Params::User3}, {0x8000, Params::User4},  {0x10000, Params::Quit},
        {0x20000, Params::Cancel}, {0x40000, Params::Escape}, {0x80000, Params::Shutdown},
    };
    for (const auto &[bit, button] : table) {
        QCOMPARE(Messenger::BoxButton(bit), button);
        QCOMPARE(Messenger::RequestBit(button), bit);
    }
    for (const std::uint32_t other : {0x0u, 0x1u, 0x2u, 0x10u, 0x100000u, 0x1000000u, 0x4000000u})
        QCOMPARE(Messenger::BoxButton(other), 0u);
    QCOMPARE(Messenger::RequestBit(Params::KnowledgeBase), 0u);
    QCOMPARE(Messenger::RequestBit(0), 0u);
    QCOMPARE(Messenger::RequestBit(65536), 0u);
}

// done() with any value: a button of the vocabulary answers its bit; anything else (0 for
// Esc and the close button, KnowledgeBase, which is no answer, a value outside the
// vocabulary) answers the rejection answer.
void TestUIMessenger::answerOfABoxButton_data()
{
    QTest::addColumn<std::uint32_t>("flags");
    QTest::addColumn<int>("result");
    QTest::addColumn<std::uint32_t>("answer");
    const std::uint32_t yesNo = Flag::Question | Flag::Yes | Flag::No;
    QTest::newRow("Yes") << yesNo << int(Params::Yes) << std::uint32_t(0x40);
    QTest::newRow("Escape, by a time-out") << std::uint32_t(Flag::Ok | Flag::Escape) << int(Params::Escape)
                                           << std::uint32_t(0x40000);
    QTest::newRow("0 with Cancel, No and Quit: Cancel")
        << std::uint32_t(Flag::Cancel | Flag::No | Flag::Quit) << 0 << std::uint32_t(0x20000);
    QTest::newRow("0 with No and Quit: No") << std::uint32_t(Flag::No | Flag::Quit) << 0 << std::uint32_t(0x80);
    QTest::newRow("0 with Quit and Reboot: Quit") << std::uint32_t(Flag::Quit | Flag::Reboot) << 0 << std::uint32_t(0x10000);
    QTest::newRow("0 with Ok and Retry, index 1: the default, Retry")
        << (Flag::Ok | Flag::Retry | Flag::DefaultButtonIndex(1)) << 0 << std::uint32_t(0x200);
    QTest::newRow("0 with Ok alone: the default, Ok") << std::uint32_t(Flag::Ok) << 0 << std::uint32_t(0x20);
    QTest::newRow("0 with no default: 0") << (Flag::Ok | Flag::Retry | Flag::DefaultButtonIndex(3)) << 0 << std::uint32_t(0);
    QTest::newRow("0 with Escape alone: 0") << std::uint32_t(Flag::Escape) << 0 << std::uint32_t(0);
    QTest::newRow("KnowledgeBase is no answer") << (yesNo | Flag::KnowledgeBase) << int(Params::KnowledgeBase)
                                                << std::uint32_t(0x80);
    QTest::newRow("outside the vocabulary") << yesNo << 65536 << std::uint32_t(0x80);
    QTest::newRow("negative") << yesNo << -1 << std::uint32_t(0x80);
}

void TestUIMessenger::answerOfABoxButton()
{
    QFETCH(std::uint32_t, flags);
    QFETCH(int, result);
    QFETCH(std::uint32_t, answer);
    QCOMPARE(Messenger::Answer(flags, result), answer);
    Orrin::ResponseParams response;
    response.answer = 0xDEAD;
    MessengerMessageBox box(Request(flags), response, nullptr);
    box.done(result);
    QCOMPARE(response.answer, answer);
    QCOMPARE(box.result(), result);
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

void TestUIMessenger::userCaptionsFromTabSeparatedTexts_data()
{
    QTest::addColumn<std::uint32_t>("flags");
    QTest::addColumn<QString>("texts");
    QTest::addColumn<QStringList>("captions");   // of User1 to User4; "-": no button
    QTest::newRow("two words, User1 and User2") << std::uint32_t(Flag::User1 | Flag::User2) << QStringLiteral("Copy\tMove")
                                                << List("Copy|Move|-|-");
    QTest::newRow("mnemonic marks") << std::uint32_t(Flag::User1 | Flag::User2)
                                    << QString::fromUtf8("\u2382Copy\tMo\u2382ve") << List("&Copy|Mo&ve|-|-");
    QTest::newRow("User1 and User3 take sections 0 and 2")
        << std::uint32_t(Flag::User1 | Flag::User3) << QStringLiteral("A\tB\tC\tD") << List("A|-|C|-");
    QTest::newRow("a missing section: an empty caption")
        << std::uint32_t(Flag::User2 | Flag::User4) << QStringLiteral("A\tB") << List("-|B|-|");
    QTest::newRow("an empty section") << std::uint32_t(Flag::User1 | Flag::User2) << QStringLiteral("\tMove")
                                      << List("|Move|-|-");
    QTest::newRow("no TAB: all of it for User1") << std::uint32_t(Flag::User1 | Flag::User2) << QStringLiteral("Copy Move")
                                                 << List("Copy Move||-|-");
}

void TestUIMessenger::userCaptionsFromTabSeparatedTexts()
{
    QFETCH(std::uint32_t, flags);
    QFETCH(QString, texts);
    QFETCH(QStringList, captions);
    Orrin::ShowMessageParams request = Request(flags);
    request.userButtonTexts = texts.toStdWString();
    Orrin::ResponseParams response;
    MessengerMessageBox box(request, response, nullptr);
    for (int i = 0; i < 4; ++i) {
        const QByteArray name = "User" + QByteArray::number(i + 1) + "Button";
        auto *button = Child<QPushButton>(box, name.constData());
        if (captions[i] == QLatin1String("-")) {
            QVERIFY2(!button, name.constData());
        } else {
            QVERIFY2(button, name.constData());
            QCOMPARE(button->text(), captions[i]);
        }
    }
}

// The box sets its captions again when the language changes: the user captions stay.
void TestUIMessenger::userCaptionsOutliveALanguageChange()
{
    Orrin::ShowMessageParams request = Request(Flag::User1 | Flag::User2 | Flag::Cancel);
    request.userButtonTexts = L"Copy\tMove";
    Orrin::ResponseParams response;
    MessengerMessageBox box(request, response, nullptr);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QString englishCancel = Child<QPushButton>(box, "CancelButton")->text();
    ResourceApi::SetLanguage(QStringLiteral("de"));
    QTRY_VERIFY(Child<QPushButton>(box, "CancelButton")->text() != englishCancel);
    QCOMPARE(Child<QPushButton>(box, "User1Button")->text(), QStringLiteral("Copy"));
    QCOMPARE(Child<QPushButton>(box, "User2Button")->text(), QStringLiteral("Move"));
}

void TestUIMessenger::countdownSeconds_data()
{
    QTest::addColumn<bool>("bit");
    QTest::addColumn<QString>("interval");   // null: no property
    QTest::addColumn<unsigned int>("seconds");
    QTest::newRow("10") << true << QStringLiteral("10") << 10u;
    QTest::newRow("absent") << true << QString() << 0u;
    QTest::newRow("empty") << true << QStringLiteral("") << 0u;
    QTest::newRow("not a number") << true << QStringLiteral("ten") << 0u;
    QTest::newRow("negative") << true << QStringLiteral("-3") << 0u;
    QTest::newRow("a fraction") << true << QStringLiteral("2.5") << 0u;
    QTest::newRow("past 32 bits") << true << QStringLiteral("4294967296") << 0u;
    QTest::newRow("without the bit") << false << QStringLiteral("10") << 0u;
}

void TestUIMessenger::countdownSeconds()
{
    QFETCH(bool, bit);
    QFETCH(QString, interval);
    QFETCH(unsigned int, seconds);
    Orrin::ShowMessageParams request = Request(Flag::Ok | (bit ? std::uint32_t(Flag::Countdown) : 0u));
    if (!interval.isNull())
        request.properties["countdown_interval"] = interval.toStdWString();
    QCOMPARE(Messenger::ToParams(request).countdownSeconds, seconds);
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

void TestUIMessenger::countdownWithoutADefaultDoesNotRun()
{
    Orrin::ShowMessageParams request =
        Request(Flag::Retry | Flag::Cancel | Flag::Countdown | Flag::DefaultButtonIndex(2));
    request.properties["countdown_interval"] = L"10";
    Orrin::ResponseParams response;
    MessengerMessageBox box(request, response, nullptr);
    QVERIFY(!Shown(box, "NumberOfSecondsWidget"));
    QVERIFY(!box.findChild<QTimer *>(QStringLiteral("CountdownTimer"))->isActive());
}

void TestUIMessenger::knowledgeBaseLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("below the base: the rest encoded")
        << QString(Base + QLatin1String("0x00640001?event=A B&kb=1+2/3")) << QString(Base + QLatin1String("0x00640001%3Fevent%3DA%20B%26kb%3D1%2B2%2F3"));
    QTest::newRow("UTF-8") << QString(Base + QString::fromUtf8("Ä")) << QString(Base + QLatin1String("%C3%84"));
    QTest::newRow("the base alone") << Base << Base;
    QTest::newRow("elsewhere: as it is") << QStringLiteral("https://example.org/a b") << QStringLiteral("https://example.org/a b");
    QTest::newRow("letter case counts") << QString(Base.toUpper() + QLatin1String("x=1")) << QString(Base.toUpper() + QLatin1String("x=1"));
    QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("");
}

void TestUIMessenger::knowledgeBaseLink()
{
    QFETCH(QString, link);
    QFETCH(QString, encoded);
    QCOMPARE(KnowledgeBase::EncodeLink(link), encoded);
}

// Knowledge-base support: the paragraph in the details pane, the query and address, and a
// KnowledgeBase button last on the right as the one default: Enter opens the address and
// leaves the box open; the answer comes from another button.
void TestUIMessenger::knowledgeBaseParagraphAndButton()
{
    const QString link = Base + QStringLiteral("0x00640001?event=C8D42881-7F3A&kb=1");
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
// request, OnFinished() or the messenger's end, and not before.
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
    messenger.reset();
    QTRY_VERIFY(!boxes[2]);
    QCOMPARE(response.answer, std::uint32_t(Flag::Yes));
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

int main(int argc, char **argv)
{
    Application app(argc, argv, 1, QStringLiteral("en_US"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora Tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_uimessenger"));
    TestUIMessenger test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_uimessenger.moc"
