// MessengerMessageBox: what a message request makes of a message box (kind, title and texts,
// buttons in order, the default button, the count-down, the knowledge-base paragraph, user
// captions from TAB-separated texts), and the request bit each way the box ends answers.

#include "app/siblings.h"
#include "application.h"
#include "dialogs/knowledgebaseparagraph.h"
#include "dialogs/messengermessagebox.h"
#include "support/messageboxdriver.h"
#include "support/messengerrequests.h"
#include "support/usersandbox.h"

#include <QPushButton>
#include <QSettings>
#include <QtTest>

using namespace VelmoraQT;
using namespace MessengerTest;
using Params = MessageBoxQueryParams;

// Constructed before main runs, so it is in place before the Application and any QSettings exist.
static const UserSandbox sandbox;

class TestMessengerMessageBox : public QObject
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
    void userCaptionsFromTabSeparatedTexts_data();
    void userCaptionsFromTabSeparatedTexts();
    void userCaptionsOutliveALanguageChange();
    void countdownSeconds_data();
    void countdownSeconds();
    void countdownWithoutADefaultDoesNotRun();
    void knowledgeBaseLink_data();
    void knowledgeBaseLink();
};

void TestMessengerMessageBox::initTestCase()
{
    // QSettings() builds its file name from the organization and application names set in main; if
    // that file lies outside the sandbox this fails, and a failing initTestCase stops the class
    // before any test function runs.
    QVERIFY(sandbox.Contains(QSettings().fileName()));
}

void TestMessengerMessageBox::cleanup()
{
    // userCaptionsOutliveALanguageChange switches to "de", so every test resets the language to
    // keep later boxes' captions in English.
    ResourceApi::SetLanguage(QStringLiteral("en_US"));
    // Flushes posted events so anything the language switch queued is handled now, not inside the
    // next test's box.
    QCoreApplication::sendPostedEvents();
}

// What the box shows for the request's flags: its kind, its buttons left to right, and the
// one default button (Enter's), against the rules typed out here.
void TestMessengerMessageBox::requestBecomesABox_data()
{
    QTest::addColumn<std::uint32_t>("flags");
    QTest::addColumn<int>("kind");
    // The bitmask of MessageBoxQueryParams buttons; Escape's 32768 can appear here without the row
    // showing an Escape button.
    QTest::addColumn<unsigned int>("buttons");         // the record's
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QString>("defaultButton");       // empty: none
    // index(n) builds the request bits that pick the n-th button, counted from 0, as the default.
    const auto index = Flag::DefaultButtonIndex;
    // Counted Yes (0), No (1), so index 1 makes No the Enter button.
    QTest::newRow("Yes and No, index 1: No")
        << (Flag::Question | Flag::Yes | Flag::No | index(1)) << 3 << 12u
        << List("YesButton|NoButton") << QStringLiteral("NoButton");
    QTest::newRow("Ok, Cancel and Escape: Escape shows no button")
        << std::uint32_t(Flag::Ok | Flag::Cancel | Flag::Escape) << 0 << (2u | 512u | 32768u)
        << List("OkButton|CancelButton") << QStringLiteral("OkButton");
    // The index counts in a walk of its own, not along the row: Quit counts before Reboot, so
    // index 1 is Reboot even though the row shows Reboot first.
    QTest::newRow("Quit and Reboot, index 1: Reboot")
        << (Flag::Quit | Flag::Reboot | index(1)) << 0 << (256u | 16u)
        << List("RebootButton|QuitButton") << QStringLiteral("RebootButton");
    // Only indexes 0 and 1 exist with two buttons, so index 3 leaves the box with no default
    // button rather than wrapping or clamping.
    QTest::newRow("index past the buttons: none")
        << (Flag::Warning | Flag::Ok | Flag::Cancel | index(3)) << 1 << (2u | 512u)
        << List("OkButton|CancelButton") << QString();
    // 32766 is every bit from 2 up to 16384, the fourteen shown buttons; Escape's 32768 is not
    // part of EveryButton.
    QTest::newRow("every button, index 2: Quit, third in the walk")
        << (EveryButton() | index(2)) << 0 << 32766u
        << List("OkButton|YesButton|NoButton|RebootButton|RetryButton|IgnoreButton|IgnoreAllButton|QuitButton|CancelButton|ShutdownButton|User1Button|User2Button|User3Button|User4Button")
        << QStringLiteral("QuitButton");
    // The walk goes Yes (0), Retry (1), No (2), although the row shows No before Retry.
    QTest::newRow("No counts after Retry: index 2 is No")
        << (Flag::Error | Flag::Yes | Flag::No | Flag::Retry | index(2)) << 2 << (4u | 8u | 32u)
        << List("YesButton|NoButton|RetryButton") << QStringLiteral("NoButton");
    QTest::newRow("Cancel counts before Shutdown")
        << (Flag::Shutdown | Flag::Cancel | index(1)) << 0 << (1024u | 512u)
        << List("CancelButton|ShutdownButton") << QStringLiteral("ShutdownButton");
    QTest::newRow("user buttons, index 1: User4")
        << (Flag::User2 | Flag::User4 | index(1)) << 0 << (4096u | 16384u)
        << List("User2Button|User4Button") << QStringLiteral("User4Button");
    // The kind follows a precedence among the kind flags: Error (2) over Warning (1) over Question
    // (3); with none, Information (0).
    QTest::newRow("Error wins over Warning and Question")
        << std::uint32_t(Flag::Error | Flag::Warning | Flag::Question | Flag::Ok) << 2 << 2u
        << List("OkButton") << QStringLiteral("OkButton");
    QTest::newRow("Warning wins over Question")
        << std::uint32_t(Flag::Warning | Flag::Question | Flag::Ok) << 1 << 2u << List("OkButton") << QStringLiteral("OkButton");
    // The record keeps 0 buttons; the box itself adds the Ok so it can always be closed, and gives
    // it no default.
    QTest::newRow("no kind, no button: Information with its Ok, no default")
        << std::uint32_t(0) << 0 << 0u << List("OkButton") << QString();
    // Again the record's button mask stays 0 while the box shows Yes and No: the fallback buttons
    // come from the kind, in the box, not in ToParams.
    QTest::newRow("a Question without buttons: its Yes and No, no default")
        << std::uint32_t(Flag::Question) << 3 << 0u << List("YesButton|NoButton") << QString();
}

void TestMessengerMessageBox::requestBecomesABox()
{
    QFETCH(std::uint32_t, flags);
    QFETCH(int, kind);
    QFETCH(unsigned int, buttons);
    QFETCH(QStringList, row);
    QFETCH(QString, defaultButton);
    const Orrin::ShowMessageParams request = Request(flags);
    // ToParams maps the flags alone; every field the flags do not set must stay empty or zero.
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
    // At most one button may be the default; an empty expectation means none at all.
    QCOMPARE(DefaultButtons(box), defaultButton.isEmpty() ? QStringList() : QStringList{defaultButton});
    // A plain request shows neither the More button nor the count-down.
    QVERIFY(!Shown(box, "MoreButton"));
    QVERIFY(!Shown(box, "NumberOfSecondsWidget"));
    // Building the box must leave the answer alone; only done() writes it.
    QCOMPARE(response.answer, 0u);   // nothing answered by building the box
}

void TestMessengerMessageBox::textsAndTitle()
{
    Orrin::ShowMessageParams request = Request(Flag::Warning | Flag::Ok);
    request.title = L"Brightfold backup";
    request.text = L"The drive <bold>Backup</bold> is almost full";
    request.description = L"Only 1.1 GB are free on \\\\?\\UNC\\nas\\backups.";
    Orrin::ResponseParams response;
    {
        MessengerMessageBox box(request, response, nullptr);
        QCOMPARE(box.windowTitle(), QStringLiteral("Brightfold backup"));
        // The request's <bold> markup becomes <b> in the title label.
        QCOMPARE(Label(box, "EventTitleLabel"), QStringLiteral("The drive <b>Backup</b> is almost full"));
        QCOMPARE(Label(box, "EventTextLabel"), QStringLiteral("Only 1.1 GB are free on \\\\nas\\backups."));
        // The description label is shown only while the description is not empty, as the second
        // box below checks.
        QVERIFY(Shown(box, "EventTextLabel"));
    }
    // No title: the kind's.
    request.title.clear();
    request.description.clear();
    MessengerMessageBox box(request, response, nullptr);
    // An empty title falls back to the kind's own title, here Warning's.
    QCOMPARE(box.windowTitle(), MessageBox::KindTitle(Params::Warning));
    QVERIFY(!Shown(box, "EventTextLabel"));
}

// Request bits and the box's buttons, both ways, against the table typed out here.
void TestMessengerMessageBox::buttonBitsBothWays()
{
    // Each request bit is paired with the box button it stands for; the mapping must work in both
    // directions.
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
    // Bits below 0x20 and above 0x80000, and zero, are no buttons.
    for (const std::uint32_t other : {0x0u, 0x1u, 0x2u, 0x10u, 0x100000u, 0x1000000u, 0x4000000u})
        QCOMPARE(Messenger::BoxButton(other), 0u);
    // KnowledgeBase is a box button with no request bit; 65536 lies outside the box's vocabulary.
    QCOMPARE(Messenger::RequestBit(Params::KnowledgeBase), 0u);
    QCOMPARE(Messenger::RequestBit(0), 0u);
    QCOMPARE(Messenger::RequestBit(65536), 0u);
}

// done() with any value: a button of the vocabulary answers its bit; anything else (0 for
// Esc and the close button, KnowledgeBase, which is no answer, a value outside the
// vocabulary) answers the rejection answer.
void TestMessengerMessageBox::answerOfABoxButton_data()
{
    QTest::addColumn<std::uint32_t>("flags");
    QTest::addColumn<int>("result");
    QTest::addColumn<std::uint32_t>("answer");
    const std::uint32_t yesNo = Flag::Question | Flag::Yes | Flag::No;
    QTest::newRow("Yes") << yesNo << int(Params::Yes) << std::uint32_t(0x40);
    // Escape has a bit of its own, so a time-out that ends with Escape answers 0x40000 rather than
    // a rejection.
    QTest::newRow("Escape, by a time-out") << std::uint32_t(Flag::Ok | Flag::Escape) << int(Params::Escape)
                                           << std::uint32_t(0x40000);
    // Together the 0 rows trace the rejection order: Cancel beats No and Quit, No beats Quit, Quit
    // answers over Reboot, and with none of these the default button answers, or 0 when there is
    // none.
    QTest::newRow("0 with Cancel, No and Quit: Cancel")
        << std::uint32_t(Flag::Cancel | Flag::No | Flag::Quit) << 0 << std::uint32_t(0x20000);
    QTest::newRow("0 with No and Quit: No") << std::uint32_t(Flag::No | Flag::Quit) << 0 << std::uint32_t(0x80);
    QTest::newRow("0 with Quit and Reboot: Quit") << std::uint32_t(Flag::Quit | Flag::Reboot) << 0 << std::uint32_t(0x10000);
    QTest::newRow("0 with Ok and Retry, index 1: the default, Retry")
        << (Flag::Ok | Flag::Retry | Flag::DefaultButtonIndex(1)) << 0 << std::uint32_t(0x200);
    QTest::newRow("0 with Ok alone: the default, Ok") << std::uint32_t(Flag::Ok) << 0 << std::uint32_t(0x20);
    // Index 3 names no button among two, so there is no default and the answer is 0.
    QTest::newRow("0 with no default: 0") << (Flag::Ok | Flag::Retry | Flag::DefaultButtonIndex(3)) << 0 << std::uint32_t(0);
    // Escape alone shows no button and has no default, so a rejection answers 0, not Escape's bit.
    QTest::newRow("0 with Escape alone: 0") << std::uint32_t(Flag::Escape) << 0 << std::uint32_t(0);
    // Any result outside the button vocabulary, KnowledgeBase, 65536 or -1, is treated like 0;
    // with Yes and No present it answers No, 0x80.
    QTest::newRow("KnowledgeBase is no answer") << (yesNo | Flag::KnowledgeBase) << int(Params::KnowledgeBase)
                                                << std::uint32_t(0x80);
    QTest::newRow("outside the vocabulary") << yesNo << 65536 << std::uint32_t(0x80);
    QTest::newRow("negative") << yesNo << -1 << std::uint32_t(0x80);
}

void TestMessengerMessageBox::answerOfABoxButton()
{
    QFETCH(std::uint32_t, flags);
    QFETCH(int, result);
    QFETCH(std::uint32_t, answer);
    // The static Answer and the box's done() must agree on every row.
    QCOMPARE(Messenger::Answer(flags, result), answer);
    Orrin::ResponseParams response;
    // A value no row expects, so a row that expects 0 proves that done() overwrote it.
    response.answer = 0xDEAD;
    MessengerMessageBox box(Request(flags), response, nullptr);
    box.done(result);
    QCOMPARE(response.answer, answer);
    // done() still records the raw result, even one it answered as a rejection.
    QCOMPARE(box.result(), result);
}

void TestMessengerMessageBox::userCaptionsFromTabSeparatedTexts_data()
{
    QTest::addColumn<std::uint32_t>("flags");
    QTest::addColumn<QString>("texts");
    // One caption per user button, in User1 to User4 order; "-" means that button must not exist.
    QTest::addColumn<QStringList>("captions");   // of User1 to User4; "-": no button
    QTest::newRow("two words, User1 and User2") << std::uint32_t(Flag::User1 | Flag::User2) << QStringLiteral("Copy\tMove")
                                                << List("Copy|Move|-|-");
    QTest::newRow("mnemonic marks") << std::uint32_t(Flag::User1 | Flag::User2)
                                    << QString::fromUtf8("\u2382Copy\tMo\u2382ve") << List("&Copy|Mo&ve|-|-");
    // Sections are picked by the user button's number, not by its place among the shown buttons:
    // User3 takes section 2, "C".
    QTest::newRow("User1 and User3 take sections 0 and 2")
        << std::uint32_t(Flag::User1 | Flag::User3) << QStringLiteral("A\tB\tC\tD") << List("A|-|C|-");
    // With two sections, User4 finds no fourth one but is still shown, with an empty caption.
    QTest::newRow("a missing section: an empty caption")
        << std::uint32_t(Flag::User2 | Flag::User4) << QStringLiteral("A\tB") << List("-|B|-|");
    QTest::newRow("an empty section") << std::uint32_t(Flag::User1 | Flag::User2) << QStringLiteral("\tMove")
                                      << List("|Move|-|-");
    // Without a TAB the whole text is section 0, so User2 is shown empty.
    QTest::newRow("no TAB: all of it for User1") << std::uint32_t(Flag::User1 | Flag::User2) << QStringLiteral("Copy Move")
                                                 << List("Copy Move||-|-");
}

void TestMessengerMessageBox::userCaptionsFromTabSeparatedTexts()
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
        // A "-" expects no child of that name at all, not a hidden one.
        if (captions[i] == QLatin1String("-")) {
            QVERIFY2(!button, name.constData());
        } else {
            QVERIFY2(button, name.constData());
            QCOMPARE(button->text(), captions[i]);
        }
    }
}

// The box sets its captions again when the language changes: the user captions stay.
void TestMessengerMessageBox::userCaptionsOutliveALanguageChange()
{
    Orrin::ShowMessageParams request = Request(Flag::User1 | Flag::User2 | Flag::Cancel);
    request.userButtonTexts = L"Copy\tMove";
    Orrin::ResponseParams response;
    MessengerMessageBox box(request, response, nullptr);
    box.show();
    // The box is shown and exposed before the switch, so it receives the language change as a live
    // window.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The English caption is taken from the box itself, so the test depends on no translation
    // text.
    const QString englishCancel = Child<QPushButton>(box, "CancelButton")->text();
    ResourceApi::SetLanguage(QStringLiteral("de"));
    // QTRY_VERIFY keeps processing events until the caption changes or its time-out expires, since
    // the change need not reach the box at once.
    QTRY_VERIFY(Child<QPushButton>(box, "CancelButton")->text() != englishCancel);
    // Re-translating the box must not replace the captions taken from the request's texts.
    QCOMPARE(Child<QPushButton>(box, "User1Button")->text(), QStringLiteral("Copy"));
    QCOMPARE(Child<QPushButton>(box, "User2Button")->text(), QStringLiteral("Move"));
}

void TestMessengerMessageBox::countdownSeconds_data()
{
    QTest::addColumn<bool>("bit");
    // A null string leaves the property out entirely, which differs from the empty string of the
    // next-but-one row.
    QTest::addColumn<QString>("interval");   // null: no property
    QTest::addColumn<unsigned int>("seconds");
    QTest::newRow("10") << true << QStringLiteral("10") << 10u;
    QTest::newRow("absent") << true << QString() << 0u;
    QTest::newRow("empty") << true << QStringLiteral("") << 0u;
    QTest::newRow("not a number") << true << QStringLiteral("ten") << 0u;
    QTest::newRow("negative") << true << QStringLiteral("-3") << 0u;
    QTest::newRow("a fraction") << true << QStringLiteral("2.5") << 0u;
    // One past the largest 32-bit value: only a whole, non-negative number that fits in 32 bits
    // gives seconds; anything else gives 0.
    QTest::newRow("past 32 bits") << true << QStringLiteral("4294967296") << 0u;
    // Without the Countdown flag the interval is ignored.
    QTest::newRow("without the bit") << false << QStringLiteral("10") << 0u;
}

void TestMessengerMessageBox::countdownSeconds()
{
    QFETCH(bool, bit);
    QFETCH(QString, interval);
    QFETCH(unsigned int, seconds);
    Orrin::ShowMessageParams request = Request(Flag::Ok | (bit ? std::uint32_t(Flag::Countdown) : 0u));
    if (!interval.isNull())
        request.properties["countdown_interval"] = interval.toStdWString();
    QCOMPARE(Messenger::ToParams(request).countdownSeconds, seconds);
}

void TestMessengerMessageBox::countdownWithoutADefaultDoesNotRun()
{
    Orrin::ShowMessageParams request =
        Request(Flag::Retry | Flag::Cancel | Flag::Countdown | Flag::DefaultButtonIndex(2));
    request.properties["countdown_interval"] = L"10";
    Orrin::ResponseParams response;
    MessengerMessageBox box(request, response, nullptr);
    QVERIFY(!Shown(box, "NumberOfSecondsWidget"));
    // The timer exists even when unused; it must simply not be running.
    QVERIFY(!box.findChild<QTimer *>(QStringLiteral("CountdownTimer"))->isActive());
}

void TestMessengerMessageBox::knowledgeBaseLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("encoded");
    // Below the knowledge-base base, everything after it is percent-encoded, including ?, =,
    // space, &, + and /.
    QTest::newRow("below the base: the rest encoded")
        << QString(KbBase() + QLatin1String("0x00640001?event=A B&kb=1+2/3")) << QString(KbBase() + QLatin1String("0x00640001%3Fevent%3DA%20B%26kb%3D1%2B2%2F3"));
    // Non-ASCII characters are encoded as their UTF-8 bytes.
    QTest::newRow("UTF-8") << QString(KbBase() + QString::fromUtf8("Ä")) << QString(KbBase() + QLatin1String("%C3%84"));
    QTest::newRow("the base alone") << KbBase() << KbBase();
    // Links outside the base pass unchanged, spaces included.
    QTest::newRow("elsewhere: as it is") << QStringLiteral("https://example.org/a b") << QStringLiteral("https://example.org/a b");
    // The base must match exactly, letter case included; an upper-cased base counts as elsewhere.
    QTest::newRow("letter case counts") << QString(KbBase().toUpper() + QLatin1String("x=1")) << QString(KbBase().toUpper() + QLatin1String("x=1"));
    QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("");
}

void TestMessengerMessageBox::knowledgeBaseLink()
{
    QFETCH(QString, link);
    QFETCH(QString, encoded);
    QCOMPARE(KnowledgeBase::EncodeLink(link), encoded);
}
int main(int argc, char **argv)
{
    Application app(argc, argv, 1, QStringLiteral("en_US"));
    // These names decide where QSettings() writes, the file initTestCase checks against the
    // sandbox.
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora Tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_messengermessagebox"));
    TestMessengerMessageBox test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_messengermessagebox.moc"
