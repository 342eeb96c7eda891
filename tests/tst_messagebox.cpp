// MessageBoxQuery: the form, the texts and their filter, links, buttons in bit order and
// what they answer, the details pane, count-down, cancellation time-out, the knowledge-base
// button and a language change. Timers are driven by hand.

#include "app/siblings.h"
#include "application.h"
#include "buttoncontainer.h"
#include "collapsingpane.h"
#include "dialogs/messageboxquery.h"
#include "support/messageboxdriver.h"
#include "support/urlrecorder.h"
#include "support/usersandbox.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace VelmoraQT;
using Params = MessageBoxQueryParams;

// Constructed before main runs; initTestCase checks that the QSettings file path lies inside it,
// and a failing initTestCase stops every test function in the run.
static const UserSandbox sandbox;

// Needed so that QTest::addColumn<Params> and QFETCH can carry whole parameter sets as test data.
Q_DECLARE_METATYPE(Params)

class TestMessageBox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void formStructure();
    void visibility_data();
    void visibility();
    void checkBoxSources_data();
    void checkBoxSources();
    void richTextFilter_data();
    void richTextFilter();
    void linksGoToTheLinkOpener_data();
    void linksGoToTheLinkOpener();
    void buttonsInBitOrder_data();
    void buttonsInBitOrder();
    void buttonsAnswer_data();
    void buttonsAnswer();
    void helpButtonOpensTheContext();
    void detailsToggle();
    void countdownPressesTheDefault();
    void noCountdownForTheKindsDefaultSet_data();
    void noCountdownForTheKindsDefaultSet();
    void cancellationTimeout_data();
    void cancellationTimeout();
    void knowledgeBaseOpensTheLinkAndStays();
    void languageChangeRetranslatesTheForm_data();
    void languageChangeRetranslatesTheForm();
};

void TestMessageBox::initTestCase()
{
    // QSettings() is built only after main has set the organization and application names, so the
    // path checked here is the one every later test writes to.
    QVERIFY(sandbox.Contains(QSettings().fileName()));
    QVERIFY(Application::instance());
}

void TestMessageBox::cleanup()
{
    // Runs after every test function and data row, so a remembered flag or the German language set
    // by one row never reaches the next.
    QSettings().clear();
    ResourceApi::SetLanguage(QStringLiteral("en_US"));
}

// Every widget of the form by its object name, with the settings the look depends on.
void TestMessageBox::formStructure()
{
    Params params;
    params.kind = Params::Information;
    params.text = QStringLiteral("Backup finished");
    MessageBoxQuery box(params, nullptr);
    QCOMPARE(box.objectName(), QStringLiteral("messagebox"));
    QCOMPARE(box.accessibleName(), QStringLiteral("messagebox"));
    // All the bits of the mask must be set in the flags; other flag bits are left unchecked here.
    QCOMPARE(int(box.windowFlags() & 0x0A001000), 0x0A001000);
    QVERIFY(box.windowFlags() & Qt::Dialog);
    QVERIFY(!box.windowIcon().isNull());
    QCOMPARE(box.minimumWidth(), 568);
    QCOMPARE(box.layout()->sizeConstraint(), QLayout::SetFixedSize);
    QCOMPARE(box.layout()->objectName(), QStringLiteral("verticalLayout_2"));

    // Object name and exact meta-object class name of each widget the form must contain.
    const struct
    {
        const char *name;
        const char *className;
    } widgets[] = {
        {"MainWidget", "QWidget"}, {"verticalWidget", "QWidget"}, {"EventTitleFrame", "QWidget"},
        {"IconLabel", "QLabel"}, {"EventTitleLabel", "QLabel"}, {"HelpButton", "QToolButton"},
        {"NumberOfSecondsWidget", "QWidget"}, {"RemainingLabel", "QLabel"}, {"TimeRemainingLabel", "QLabel"},
        {"EventTextLabel", "QLabel"}, {"EventDetailsLabel", "QLabel"}, {"MoreButton", "VelmoraQT::ButtonContainer"},
        {"MoreLabel", "QLabel"}, {"LessLabel", "QLabel"}, {"ArrowLabel", "QLabel"},
        {"collapsingPane", "VelmoraQT::CollapsingPane"}, {"page", "QWidget"}, {"ExtraDetailsLabel", "QLabel"},
        {"BottomFrame", "QFrame"}, {"LeftButtonsBox", "QWidget"}, {"DoNotShowAgainCheckBox", "QCheckBox"},
        {"ButtonsBox", "QWidget"},
    };
    // QVERIFY2 prints the missing name. QCOMPARE on two const char pointers compares their text,
    // not their addresses.
    for (const auto &widget : widgets) {
        QWidget *found = Child<QWidget>(box, widget.name);
        QVERIFY2(found, widget.name);
        QCOMPARE(found->metaObject()->className(), widget.className);
    }
    // Boolean dynamic properties that must read true on the named widgets.
    const struct
    {
        const char *widget;
        const char *property;
    } flags[] = {
        {"MainWidget", "DialogContentFrame"}, {"EventTitleLabel", "SemiboldFont"}, {"MoreButton", "Raskrivushka"},
        {"ArrowLabel", "ArrowIcon"}, {"BottomFrame", "ControlFrame"}, {"ButtonsBox", "MessageboxButtonsGroup"},
    };
    // A missing widget is not checked again here; the loop above already fails on it.
    for (const auto &flag : flags)
        QVERIFY2(Child<QWidget>(box, flag.widget)->property(flag.property).toBool(), flag.property);

    auto *title = Child<QLabel>(box, "EventTitleLabel");
    QCOMPARE(title->textInteractionFlags(), Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    QVERIFY(title->wordWrap());
    QCOMPARE(Child<QLabel>(box, "EventTextLabel")->textFormat(), Qt::RichText);
    QCOMPARE(Child<QLabel>(box, "IconLabel")->size(), QSize(32, 32));
    auto *help = Child<QToolButton>(box, "HelpButton");
    QCOMPARE(help->text(), QStringLiteral("?"));
    QCOMPARE(help->size(), QSize(16, 16));
    QCOMPARE(Child<QWidget>(box, "MoreButton")->maximumHeight(), 58);
    auto *pane = Child<CollapsingPane>(box, "collapsingPane");
    QCOMPARE(pane->width(), 568);
    QCOMPARE(pane->property("duration").toUInt(), 300u);
    QVERIFY(!pane->property("initiallyOpened").toBool());
    QCOMPARE(pane->widget(), Child<QWidget>(box, "page"));
    QCOMPARE(Child<QLabel>(box, "ExtraDetailsLabel")->maximumWidth(), 504);
    QCOMPARE(Child<QWidget>(box, "ButtonsBox")->accessibleName(), QStringLiteral("ButtonsBox"));
    QCOMPARE(Child<QCheckBox>(box, "DoNotShowAgainCheckBox")->accessibleName(),
             QStringLiteral("DoNotShowAgainCheckBox"));
    QVERIFY(!Child<QCheckBox>(box, "DoNotShowAgainCheckBox")->isTristate());

    // These English captions hold because cleanup and main keep the language at en_US.
    QCOMPARE(Label(box, "RemainingLabel"), QStringLiteral("Remaining:"));
    QCOMPARE(Label(box, "MoreLabel"), QStringLiteral("More details"));
    QCOMPARE(Label(box, "LessLabel"), QStringLiteral("Fewer details"));
    QCOMPARE(Child<QCheckBox>(box, "DoNotShowAgainCheckBox")->text(), QStringLiteral("Don't show this message again"));

    // The box takes the size its contents need, and no less than the form's width.
    box.show();
    // Sizes are compared only once the window is exposed and the layout has run; with SetFixedSize
    // the size then equals the size hint.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.size(), box.sizeHint());
    QVERIFY(box.width() >= 568);
}

void TestMessageBox::visibility_data()
{
    QTest::addColumn<Params>("params");
    // Each row lists the optional parts that must be visible; every other part in the test's list
    // must be hidden.
    QTest::addColumn<QStringList>("shown");   // of the optional parts
    Params plain;
    plain.kind = Params::Information;
    plain.text = QStringLiteral("Done");
    // A headline alone shows none of the optional parts.
    QTest::newRow("headline only") << plain << QStringList();
    Params full = plain;
    full.description = QStringLiteral("d");
    full.details = QStringLiteral("e");
    full.extraDetails = QStringLiteral("x");
    full.helpContext = 12;
    // With a description, details, extra details and a help context, the details toggle appears
    // because extraDetails is set.
    QTest::newRow("every text and help")
        << full
        << QStringList{QStringLiteral("EventTextLabel"), QStringLiteral("EventDetailsLabel"),
                       QStringLiteral("MoreButton"), QStringLiteral("HelpButton")};
    Params remembered = full;
    remembered.rememberKey = QStringLiteral("r");
    // Same texts plus a remember key: the "Don't show again" box replaces the "More details"
    // toggle, though extraDetails is still set.
    QTest::newRow("a remember key hides the details toggle")
        << remembered
        << QStringList{QStringLiteral("EventTextLabel"), QStringLiteral("EventDetailsLabel"),
                       QStringLiteral("HelpButton"), QStringLiteral("DoNotShowAgainCheckBox")};
    Params own = plain;
    own.extraDetails = QStringLiteral("x");
    own.checkboxText = QStringLiteral("Also remove the files");
    // The caller's own check box text also hides the toggle, even with extra details and no
    // remember key.
    QTest::newRow("the caller's check box hides the details toggle")
        << own << QStringList{QStringLiteral("DoNotShowAgainCheckBox")};
    Params countdown = plain;
    countdown.buttons = Params::Ok;
    countdown.defaultButton = Params::Ok;
    countdown.countdownSeconds = 5;
    // A count-down shows only with a default button that is among the buttons;
    // noCountdownForTheKindsDefaultSet covers the other cases.
    QTest::newRow("count-down") << countdown << QStringList{QStringLiteral("NumberOfSecondsWidget")};
}

void TestMessageBox::visibility()
{
    QFETCH(Params, params);
    QFETCH(QStringList, shown);
    MessageBoxQuery box(params, nullptr);
    // Each of the six optional parts is compared, so a part shown but missing from the row fails
    // too.
    for (const char *part : {"EventTextLabel", "EventDetailsLabel", "MoreButton", "HelpButton",
                             "DoNotShowAgainCheckBox", "NumberOfSecondsWidget"}) {
        QCOMPARE(Shown(box, part), shown.contains(QLatin1String(part)));
    }
    // The headline is always shown, whatever the parameters.
    QVERIFY(Shown(box, "EventTitleLabel"));
}

void TestMessageBox::checkBoxSources_data()
{
    QTest::addColumn<QString>("checkboxText");
    QTest::addColumn<bool>("checkboxChecked");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("ticked");
    const QString dontShow = QStringLiteral("Don't show this message again");
    const QString own = QStringLiteral("Also remove the files");
    // With no caller text, the stored flag under the remember key decides the tick;
    // checkboxChecked false is ignored.
    QTest::newRow("remembered flag: ticked") << QString() << false << QVariant(true) << dontShow << true;
    // With no caller text and nothing stored, checkboxChecked true is ignored and the box starts
    // clear.
    QTest::newRow("nothing remembered: clear") << QString() << true << QVariant() << dontShow << false;
    // With caller text, checkboxChecked decides the tick and the caller's text is the caption.
    QTest::newRow("the caller's, ticked") << own << true << QVariant() << own << true;
    // With caller text, checkboxChecked false beats a stored true.
    QTest::newRow("the caller's wins over the remembered flag") << own << false << QVariant(true) << own << false;
}

// Both sources of the check box; pressing Ok remembers whatever it shows.
void TestMessageBox::checkBoxSources()
{
    QFETCH(QString, checkboxText);
    QFETCH(bool, checkboxChecked);
    QFETCH(QVariant, stored);
    QFETCH(QString, caption);
    QFETCH(bool, ticked);
    // The flag is stored under the "ShowOnce/" group plus the remember key, which is where
    // IsRemembered finds it below.
    if (stored.isValid())
        QSettings().setValue(QStringLiteral("ShowOnce/k"), stored);
    Params params;
    params.kind = Params::Warning;
    params.buttons = Params::Ok | Params::Cancel;
    params.checkboxText = checkboxText;
    params.checkboxChecked = checkboxChecked;
    params.rememberKey = QStringLiteral("k");
    MessageBoxQuery box(params, nullptr);
    auto *check = Child<QCheckBox>(box, "DoNotShowAgainCheckBox");
    QCOMPARE(check->text(), caption);
    QCOMPARE(check->isChecked(), ticked);
    QCOMPARE(box.IsCheckboxEnabled(), ticked);
    // Flipping the box shows that Ok stores its current state, not the starting one. Example: in
    // the "the caller's, ticked" row it ends unticked, so "k" is not remembered.
    check->setChecked(!ticked);
    Child<QPushButton>(box, "OkButton")->click();
    QCOMPARE(box.result(), int(Params::Ok));
    // The state is stored under the remember key even when the caption is the caller's own.
    QCOMPARE(MessageBox::IsRemembered(QStringLiteral("k")), !ticked);
}

void TestMessageBox::richTextFilter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // <bold> becomes <b> and <link url> becomes <a href>, keeping the address and the link text.
    QTest::newRow("bold and link tags")
        << QStringLiteral("<bold>Disk</bold> full, <link url=\"https://kb.velmora.example/a\">read more</link>")
        << QStringLiteral("<b>Disk</b> full, <a href=\"https://kb.velmora.example/a\">read more</a>");
    // The long-path UNC prefix is rewritten to a plain double-backslash server name.
    QTest::newRow("long-path UNC name") << QStringLiteral("Cannot read \\\\?\\UNC\\server\\share\\file.txt")
                                        << QStringLiteral("Cannot read \\\\server\\share\\file.txt");
    // Each U+2382 character is dropped, doubled ones too.
    QTest::newRow("mnemonic marks removed") << QStringLiteral("Press \u2382OK or \u2382\u2382Cancel")
                                            << QStringLiteral("Press OK or Cancel");
    // Tags whose case differs from the lower-case forms pass through unchanged.
    QTest::newRow("case-sensitive") << QStringLiteral("<BOLD>x</BOLD> <Link url=\"a\">") << QStringLiteral("<BOLD>x</BOLD> <Link url=\"a\">");
    // Every occurrence is replaced, not just the first.
    QTest::newRow("every occurrence") << QStringLiteral("<bold>a</bold><bold>b</bold>")
                                      << QStringLiteral("<b>a</b><b>b</b>");
}

void TestMessageBox::richTextFilter()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    Params params;
    params.kind = Params::Warning;
    // The same text goes into all four texts, so one expected string checks the filter on each
    // label.
    params.text = text;
    params.description = text;
    params.details = text;
    params.extraDetails = text;
    MessageBoxQuery box(params, nullptr);
    for (const char *label : {"EventTitleLabel", "EventTextLabel", "EventDetailsLabel", "ExtraDetailsLabel"})
        QCOMPARE(Label(box, label), shown);
}

void TestMessageBox::linksGoToTheLinkOpener_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << QStringLiteral("https://kb.velmora.example/errorcode/0x1") << true;
    QTest::newRow("http") << QStringLiteral("http://velmora.example/") << true;
    // Only http and https rows expect an open; file URLs, bare paths and other schemes record
    // nothing.
    QTest::newRow("a local file is never opened") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("a bare path is never opened") << QStringLiteral("/usr/bin/xterm") << false;
    QTest::newRow("another scheme is never opened") << QStringLiteral("ftp://velmora.example/x") << false;
}

// A headline link, and one of the "More details" pane, go to the link opener, which opens
// web addresses only.
void TestMessageBox::linksGoToTheLinkOpener()
{
    QFETCH(QString, link);
    QFETCH(bool, opened);
    UrlRecorder recorder;
    Params params;
    params.kind = Params::Error;
    params.text = QStringLiteral("Failed, <link url=\"%1\">why</link>").arg(link);
    // The same link sits in the headline and in the extra-details pane, so both labels are
    // checked.
    params.extraDetails = params.text;
    MessageBoxQuery box(params, nullptr);
    for (const char *label : {"EventTitleLabel", "ExtraDetailsLabel"}) {
        // Cleared for each label so the second label's result is not mixed with the first.
        recorder.opened.clear();
        // Emits the label's linkActivated signal directly, as a click on the link would, without
        // needing the box shown.
        QVERIFY(QMetaObject::invokeMethod(Child<QLabel>(box, label), "linkActivated", Q_ARG(QString, link)));
        // The expected entry is the QUrl form of the link, so it is compared after QUrl's
        // normalization.
        QCOMPARE(recorder.opened, opened ? QStringList{QUrl(link).toString()} : QStringList());
    }
}

void TestMessageBox::buttonsInBitOrder_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<unsigned int>("buttons");
    QTest::addColumn<unsigned int>("defaultButton");
    QTest::addColumn<QStringList>("row");
    // Kind 3 is the Question kind; with no buttons it shows Yes and No, and defaultButton 4 makes
    // Yes the default.
    QTest::newRow("Question's default set") << 3 << 0u << 4u << QStringList{QStringLiteral("YesButton"), QStringLiteral("NoButton")};
    // Kind 2 with no buttons shows Ok alone; defaultButton 0 leaves no button default.
    QTest::newRow("Error's default set") << 2 << 0u << 0u << QStringList{QStringLiteral("OkButton")};
    // An unknown kind with no buttons shows no button at all.
    QTest::newRow("unknown kind, none") << 9 << 0u << 0u << QStringList();
    // The row runs in ascending bit order (KnowledgeBase, Retry, Cancel, with Cancel at 512),
    // whatever order the caller wrote the flags in.
    QTest::newRow("bit order, not the caller's") << 1 << unsigned(Params::Cancel | Params::Retry | Params::KnowledgeBase)
                                               << 32u
        << QStringList{QStringLiteral("KnowledgeBaseButton"), QStringLiteral("RetryButton"), QStringLiteral("CancelButton")};
    // The Escape flag is accepted with the other buttons but never adds a button.
    QTest::newRow("Escape is never a button") << 3 << unsigned(Params::Yes | Params::No | Params::Escape) << 0u
                                            << QStringList{QStringLiteral("YesButton"), QStringLiteral("NoButton")};
    QStringList all;
    // Runs over bits 1, 2, 4 up to 16384, fifteen names; the loop ends when the bit reaches 32768.
    for (unsigned int bit = 1; bit <= 16384; bit <<= 1)
        all << MessageBox::ButtonAccessibleName(bit);
    // 0xFFFF also sets bit 32768, the Escape bit used in cancellationTimeout_data, which adds
    // nothing, so the row still has fifteen buttons; default 2 is Ok.
    QTest::newRow("all fifteen") << 0 << 0xFFFFu << 2u << all;
}

void TestMessageBox::buttonsInBitOrder()
{
    QFETCH(int, kind);
    QFETCH(unsigned int, buttons);
    QFETCH(unsigned int, defaultButton);
    QFETCH(QStringList, row);
    Params params;
    params.kind = kind;
    params.buttons = buttons;
    params.defaultButton = defaultButton;
    // Only two user texts are given, so a third user button shows whatever the box gives a missing
    // text.
    params.userButtonTexts = {QStringLiteral("One"), QStringLiteral("Two")};
    MessageBoxQuery box(params, nullptr);
    QCOMPARE(ButtonRow(box), row);
    for (int i = 0; i < row.size(); ++i) {
        // The QByteArray from toLatin1 lives until the end of this statement, long enough for the
        // lookup.
        auto *button = Child<QPushButton>(box, row[i].toLatin1().constData());
        QCOMPARE(button->accessibleName(), row[i]);
        QVERIFY(!button->autoDefault());
        // Exactly the button named for the default bit is default; with default 0 the name matches
        // no row entry, so none is.
        QCOMPARE(button->isDefault(), MessageBox::ButtonAccessibleName(defaultButton) == row[i]);
        // Only the first button in the row carries the BothSpacing property.
        QCOMPARE(button->property("BothSpacing").toBool(), i == 0);
    }
    if (buttons & Params::User2)
        QCOMPARE(Child<QPushButton>(box, "User2Button")->text(), QStringLiteral("Two"));
    if (buttons & Params::User3)
        QCOMPARE(Child<QPushButton>(box, "User3Button")->text(), QString());
    // The Escape flag never creates a button, even when it is set.
    QVERIFY(!Child<QPushButton>(box, "EscapeButton"));
}

void TestMessageBox::buttonsAnswer_data()
{
    QTest::addColumn<QByteArray>("press");   // a button, or "Escape", "Close" or "Enter"
    QTest::addColumn<int>("answer");
    // The answer is the button's own bit: Yes 4, Shutdown 1024, User1 2048, Cancel 512.
    QTest::newRow("Yes") << QByteArray("YesButton") << 4;
    QTest::newRow("Shutdown") << QByteArray("ShutdownButton") << 1024;
    QTest::newRow("User1") << QByteArray("User1Button") << 2048;
    QTest::newRow("Cancel") << QByteArray("CancelButton") << 512;
    // Enter presses the default button, No, whose bit is 8.
    QTest::newRow("Enter presses the default") << QByteArray("Enter") << 8;
    // Escape and the window's close button both end the box with 0, not with a button's bit.
    QTest::newRow("Esc closes with 0") << QByteArray("Escape") << 0;
    QTest::newRow("the close button closes with 0") << QByteArray("Close") << 0;
}

void TestMessageBox::buttonsAnswer()
{
    QFETCH(QByteArray, press);
    QFETCH(int, answer);
    Params params;
    params.kind = Params::Question;
    params.buttons = Params::Yes | Params::No | Params::Cancel | Params::Shutdown | Params::User1;
    params.defaultButton = Params::No;
    params.userButtonTexts = {QStringLiteral("Later")};
    MessageBoxQuery box(params, nullptr);
    box.show();
    // The box must be the active window for the key clicks below to reach it.
    QApplication::setActiveWindow(&box);
    QVERIFY(QTest::qWaitForWindowActive(&box));
    if (press == "Escape")
        QTest::keyClick(&box, Qt::Key_Escape);
    else if (press == "Enter")
        QTest::keyClick(&box, Qt::Key_Return);
    else if (press == "Close")
        box.close();
    else
        Child<QPushButton>(box, press.constData())->click();
    // Every kind of press closes the box; the answer is read only after that.
    QVERIFY(!box.isVisible());
    QCOMPARE(box.result(), answer);
}

void TestMessageBox::helpButtonOpensTheContext()
{
    UrlRecorder recorder;
    Params params;
    params.kind = Params::Information;
    params.helpContext = 5150;
    MessageBoxQuery box(params, nullptr);
    Child<QToolButton>(box, "HelpButton")->click();
    QCOMPARE(recorder.opened.size(), 1);
    // The opened address ends in the help context number after a slash.
    QVERIFY(recorder.opened[0].endsWith(QLatin1String("/5150")));
}

void TestMessageBox::detailsToggle()
{
    Params params;
    params.kind = Params::Error;
    params.extraDetails = QStringLiteral("Stack of the failure");
    MessageBoxQuery box(params, nullptr);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto *toggle = Child<ButtonContainer>(box, "MoreButton");
    auto *pane = Child<CollapsingPane>(box, "collapsingPane");
    QVERIFY(toggle->isCheckable());
    QVERIFY(Child<QLabel>(box, "MoreLabel")->isVisible());
    QVERIFY(!Child<QLabel>(box, "LessLabel")->isVisible());
    // A closed pane starts with maximum height 0; closedHeight is taken only after the window is
    // exposed so it holds the laid-out height.
    QCOMPARE(pane->maximumHeight(), 0);
    const int closedHeight = box.height();

    // Listens for the end of the animation, which lasts 300 ms per formStructure, so the 3000 ms
    // wait leaves room.
    QSignalSpy finished(pane, &CollapsingPane::expansionFinished);
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The captions swap as soon as the toggle is clicked, before the pane has finished opening.
    QVERIFY(toggle->isChecked());
    QVERIFY(!Child<QLabel>(box, "MoreLabel")->isVisible());
    QVERIFY(Child<QLabel>(box, "LessLabel")->isVisible());
    QVERIFY(finished.wait(3000));
    QVERIFY(pane->isExpanded());
    // Polled, since the box's fixed-size layout may resize after the animation signal arrives.
    QTRY_VERIFY(box.height() > closedHeight);   // the box grows with the pane
    QVERIFY(Child<QLabel>(box, "ExtraDetailsLabel")->isVisible());

    // A second click collapses the pane, and the box goes back to exactly its closed height.
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(finished.wait(3000));
    QVERIFY(Child<QLabel>(box, "MoreLabel")->isVisible());
    QTRY_COMPARE(box.height(), closedHeight);
}

// The count-down shows 3, 2, 1 seconds, one per tick of its one-second timer, and then
// presses the default button. The ticks are driven by hand: no waiting.
void TestMessageBox::countdownPressesTheDefault()
{
    Params params;
    params.kind = Params::Warning;
    params.buttons = Params::Ok | Params::Cancel;
    params.defaultButton = Params::Ok;
    params.countdownSeconds = 3;
    MessageBoxQuery box(params, nullptr);
    // The count-down and the cancellation time-out share this one timer object.
    auto *timer = Child<QTimer>(box, "CountdownTimer");
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1000);
    QVERIFY(!timer->isSingleShot());
    QVERIFY(Shown(box, "NumberOfSecondsWidget"));
    QCOMPARE(Label(box, "RemainingLabel"), QStringLiteral("Remaining:"));
    // The starting result would match the 0 that closing gives, so -1 marks "not yet pressed".
    box.setResult(-1);

    // The first entry is the text shown before any tick, so three seconds give 3, 2, 1 after two
    // ticks.
    QStringList seen{Label(box, "TimeRemainingLabel")};
    for (int tick = 0; tick < 2; ++tick) {
        // FireTimer delivers a tick by hand, so the test never waits in real time.
        FireTimer(timer);
        seen << Label(box, "TimeRemainingLabel");
    }
    // The label keeps the plural "seconds" even at 1.
    QCOMPARE(seen, (QStringList{QStringLiteral("3 seconds"), QStringLiteral("2 seconds"), QStringLiteral("1 seconds")}));
    QCOMPARE(box.result(), -1);   // nothing pressed yet
    // The third tick, with 1 second shown, presses Ok and stops the timer.
    FireTimer(timer);
    QCOMPARE(box.result(), int(Params::Ok));
    QVERIFY(!timer->isActive());
}

void TestMessageBox::noCountdownForTheKindsDefaultSet_data()
{
    QTest::addColumn<unsigned int>("buttons");
    QTest::addColumn<unsigned int>("defaultButton");
    // No buttons means the kind's own set is shown; even with default Ok (2) inside it, no
    // count-down runs.
    QTest::newRow("buttons 0 (the kind's Ok)") << 0u << 2u;
    // 512 is Cancel alone, so the default Ok is not among the buttons.
    QTest::newRow("default not among the buttons") << 512u << 2u;
    // 514 is Ok plus Cancel, but without a default there is nothing to press.
    QTest::newRow("no default") << 514u << 0u;
}

void TestMessageBox::noCountdownForTheKindsDefaultSet()
{
    QFETCH(unsigned int, buttons);
    QFETCH(unsigned int, defaultButton);
    Params params;
    params.kind = Params::Information;
    params.buttons = buttons;
    params.defaultButton = defaultButton;
    params.countdownSeconds = 3;
    MessageBoxQuery box(params, nullptr);
    // The timer exists even when it is not started, so Child does not return null here.
    QVERIFY(!Child<QTimer>(box, "CountdownTimer")->isActive());
    QVERIFY(!Shown(box, "NumberOfSecondsWidget"));
}

void TestMessageBox::cancellationTimeout_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<unsigned int>("buttons");
    QTest::addColumn<unsigned int>("escapeButton");
    QTest::addColumn<int>("answer");   // -1: no time-out runs
    // Kind 3 is Question; 32780 is the Escape bit 32768 plus Yes and No (12). With escape 0 the
    // time-out answers 32768.
    QTest::newRow("Escape bit, escape 0: 32768") << 3 << 32780u << 0u << 32768;
    // Yes and No (12) with No (8) as the escape button: the time-out presses No.
    QTest::newRow("escape No") << 3 << 12u << 8u << 8;
    // Cancel (512) is not among Yes and No, so no time-out starts.
    QTest::newRow("escape not among the buttons") << 3 << 12u << 512u << -1;
    // Kind 1 is not a Question, so even the Escape bit plus Ok (32770) starts no time-out.
    QTest::newRow("not a Question") << 1 << 32770u << 0u << -1;
}

// The silent time-out: a Question pressing its escape button after cancelTimeoutMinutes.
void TestMessageBox::cancellationTimeout()
{
    QFETCH(int, kind);
    QFETCH(unsigned int, buttons);
    QFETCH(unsigned int, escapeButton);
    QFETCH(int, answer);
    Params params;
    params.kind = kind;
    params.buttons = buttons;
    params.escapeButton = escapeButton;
    params.cancelTimeoutMinutes = 2;
    MessageBoxQuery box(params, nullptr);
    // The time-out is silent: no count-down is shown and no Escape button appears.
    QVERIFY(!Shown(box, "NumberOfSecondsWidget"));
    QVERIFY(!ButtonRow(box).contains(QStringLiteral("EscapeButton")));
    auto *timer = Child<QTimer>(box, "CountdownTimer");
    // The timer runs only in rows that give an answer; rows with -1 stop after this check.
    QCOMPARE(timer->isActive(), answer >= 0);
    if (answer < 0)
        return;
    QVERIFY(timer->isSingleShot());
    // Two minutes give a single shot of 2 × 60 × 1000 = 120000 ms.
    QCOMPARE(timer->interval(), 120000);
    // -1 tells "nothing pressed" apart from any real answer, 0 included.
    box.setResult(-1);
    FireTimer(timer);
    QCOMPARE(box.result(), answer);
}

// KnowledgeBase opens the stored address and leaves the box open; with a remember key the
// check box is stored first, as for any button that does not reject.
void TestMessageBox::knowledgeBaseOpensTheLinkAndStays()
{
    UrlRecorder recorder;
    Params params;
    params.kind = Params::Error;
    params.text = QStringLiteral("Cannot reach the backup server");
    params.buttons = Params::KnowledgeBase | Params::Ok;
    params.rememberKey = QStringLiteral("server");
    MessageBoxQuery box(params, nullptr);
    ZuRari::RawInfo info;
    info.eventCode = "C8D42881-7F3A";
    // Gives the box the address that the KnowledgeBase button opens.
    box.SetSerSettings(info, L"https://kb.velmora.example/errorcode/0xC8D42881");
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Ticked before the click so the test can see that KnowledgeBase stores the check box as other
    // non-rejecting buttons do.
    Child<QCheckBox>(box, "DoNotShowAgainCheckBox")->setChecked(true);
    box.setResult(-1);
    Child<QPushButton>(box, "KnowledgeBaseButton")->click();
    QCOMPARE(recorder.opened, QStringList{QStringLiteral("https://kb.velmora.example/errorcode/0xC8D42881")});
    // The box stays open and its result is untouched, unlike every other button.
    QVERIFY(box.isVisible());
    QCOMPARE(box.result(), -1);
    QVERIFY(MessageBox::IsRemembered(QStringLiteral("server")));

    // Without SetSerSettings there is nothing to open.
    recorder.opened.clear();
    // A second box with the same parameters, given no address.
    MessageBoxQuery bare(params, nullptr);
    Child<QPushButton>(bare, "KnowledgeBaseButton")->click();
    // Without an address the click opens nothing.
    QVERIFY(recorder.opened.isEmpty());
}

void TestMessageBox::languageChangeRetranslatesTheForm_data()
{
    QTest::addColumn<QString>("checkboxText");
    QTest::addColumn<QString>("checkboxShown");
    QTest::newRow("the remembered-answer box")
        << QString() << QStringLiteral("Diese Meldung nicht mehr anzeigen");
    QTest::newRow("the caller's box keeps its caption")
        << QStringLiteral("Also remove the files") << QStringLiteral("Also remove the files");
}

void TestMessageBox::languageChangeRetranslatesTheForm()
{
    QFETCH(QString, checkboxText);
    QFETCH(QString, checkboxShown);
    Params params;
    params.kind = Params::Question;
    params.rememberKey = QStringLiteral("language");
    params.checkboxText = checkboxText;
    MessageBoxQuery box(params, nullptr);
    QCOMPARE(Label(box, "MoreLabel"), QStringLiteral("More details"));
    // Only switches the language; the box is retranslated by the LanguageChange event sent by hand
    // next.
    ResourceApi::SetLanguage(QStringLiteral("de"));
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&box, &change);
    // The remaining-time caption is retranslated even though no count-down is running.
    QCOMPARE(Label(box, "RemainingLabel"), QStringLiteral("Verbleibend:"));
    QCOMPARE(Label(box, "MoreLabel"), QStringLiteral("Weitere Details"));
    QCOMPARE(Label(box, "LessLabel"), QStringLiteral("Weniger Details"));
    QCOMPARE(Child<QCheckBox>(box, "DoNotShowAgainCheckBox")->text(), checkboxShown);
    // Retranslation leaves the icon label without any text.
    QVERIFY(Label(box, "IconLabel").isEmpty());
}

int main(int argc, char **argv)
{
    // The Application must exist before the test object runs, and initTestCase checks
    // Application::instance().
    Application app(argc, argv, 1, QStringLiteral("en_US"));
    // These names are set before qExec, so the QSettings() used by every test already resolves to
    // the test's own file.
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora Tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_messagebox"));
    TestMessageBox test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_messagebox.moc"
