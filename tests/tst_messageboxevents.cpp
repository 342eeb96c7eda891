// MessageBoxQuery and what happens around an open box: a language change of the catalogue,
// the keyboard, a count-down that ends, links in its texts.

#include "app/siblings.h"
#include "application.h"
#include "buttoncontainer.h"
#include "dialogs/messageboxquery.h"
#include "support/messageboxdriver.h"
#include "support/urlrecorder.h"
#include "support/usersandbox.h"

#include <QLabel>
#include <QSettings>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

using namespace VelmoraQT;
using Params = MessageBoxQueryParams;

static const UserSandbox sandbox;

class TestMessageBoxEvents : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();

    void languageChangeReachesAnOpenBox();
    void countdownOntoKnowledgeBaseEnds();
    void countdownStartsAgainOnASecondExec();
    void f1OpensTheBoxsContext();
    void detailsToggleByKeyboard();
    void plainTextShowsAsItIs_data();
    void plainTextShowsAsItIs();
    void linksOfEveryTextGoToTheLinkOpener_data();
    void linksOfEveryTextGoToTheLinkOpener();
};

void TestMessageBoxEvents::cleanup()
{
    QSettings().clear();
    ResourceApi::SetLanguage(QStringLiteral("en_US"));
    QCoreApplication::sendPostedEvents();
}

// The catalogue's language changes while a box shows; nobody sends the box an event by
// hand. The form, the buttons and the kind's title follow.
void TestMessageBoxEvents::languageChangeReachesAnOpenBox()
{
    Params params;
    params.kind = Params::Question;
    params.text = QStringLiteral("Replace?");
    params.buttons = Params::Yes | Params::No;
    MessageBoxQuery box(params, nullptr);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QString englishYes = Child<QPushButton>(box, "YesButton")->text();
    const QString englishTitle = box.windowTitle();
    QCOMPARE(Label(box, "MoreLabel"), QStringLiteral("More details"));

    ResourceApi::SetLanguage(QStringLiteral("de"));
    QTRY_COMPARE(Label(box, "MoreLabel"), QStringLiteral("Weitere Details"));
    QCOMPARE(Child<QPushButton>(box, "YesButton")->text(), MessageBox::ButtonCaption(Params::Yes));
    QVERIFY(Child<QPushButton>(box, "YesButton")->text() != englishYes);
    QCOMPARE(Child<QPushButton>(box, "NoButton")->text(), MessageBox::ButtonCaption(Params::No));
    QCOMPARE(box.windowTitle(), MessageBox::KindTitle(Params::Question));
    QVERIFY(box.windowTitle() != englishTitle);
}

// The count-down's default is KnowledgeBase: it opens the page once, the box stays open and
// the seconds left no longer show.
void TestMessageBoxEvents::countdownOntoKnowledgeBaseEnds()
{
    UrlRecorder recorder;
    Params params;
    params.kind = Params::Error;
    params.buttons = Params::KnowledgeBase | Params::Ok;
    params.defaultButton = Params::KnowledgeBase;
    params.countdownSeconds = 2;
    MessageBoxQuery box(params, nullptr);
    box.SetSerSettings(ZuRari::RawInfo(), L"https://kb.velmora.example/errorcode/1");
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto *timer = Child<QTimer>(box, "CountdownTimer");
    QVERIFY(Shown(box, "NumberOfSecondsWidget"));
    QCOMPARE(Label(box, "TimeRemainingLabel"), QStringLiteral("2 seconds"));
    FireTimer(timer);
    QCOMPARE(Label(box, "TimeRemainingLabel"), QStringLiteral("1 seconds"));
    QVERIFY(recorder.opened.isEmpty());
    FireTimer(timer);
    QCOMPARE(recorder.opened.size(), 1);
    QVERIFY(box.isVisible());
    QVERIFY(!timer->isActive());
    QVERIFY(!Shown(box, "NumberOfSecondsWidget"));
}

// A box answered by its count-down and exec()'d once more counts down again from the start
// and answers again.
void TestMessageBoxEvents::countdownStartsAgainOnASecondExec()
{
    Params params;
    params.kind = Params::Warning;
    params.buttons = Params::Ok | Params::Cancel;
    params.defaultButton = Params::Ok;
    params.countdownSeconds = 2;
    MessageBoxQuery box(params, nullptr);
    auto *timer = Child<QTimer>(box, "CountdownTimer");
    for (int round = 0; round < 2; ++round) {
        bool counting = false;
        QString first;
        QTimer::singleShot(0, &box, [&] {
            counting = timer->isActive();
            first = Label(box, "TimeRemainingLabel");
            if (!counting) {
                box.done(-7);   // would wait for ever
                return;
            }
            for (int tick = 0; tick < 3 && box.isVisible(); ++tick)
                FireTimer(timer);
        });
        QCOMPARE(box.exec(), int(Params::Ok));
        QVERIFY2(counting, qPrintable(QStringLiteral("round %1").arg(round)));
        QCOMPARE(first, QStringLiteral("2 seconds"));
    }
}

// F1 opens the same help context as the box's "?".
void TestMessageBoxEvents::f1OpensTheBoxsContext()
{
    UrlRecorder recorder;
    Params params;
    params.kind = Params::Information;
    params.helpContext = 4711;
    MessageBoxQuery box(params, nullptr);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    Child<QToolButton>(box, "HelpButton")->click();
    QCOMPARE(recorder.opened.size(), 1);
    QApplication::setActiveWindow(&box);
    QTest::keyClick(&box, Qt::Key_F1);
    QCOMPARE(recorder.opened.size(), 2);
    QCOMPARE(recorder.opened.at(1), recorder.opened.at(0));
}

// The "More details" toggle is reached with Tab and toggled with Space or Enter; it does not
// take the focus when the box opens, so Enter there still presses the default button.
void TestMessageBoxEvents::detailsToggleByKeyboard()
{
    Params params;
    params.kind = Params::Information;
    params.extraDetails = QStringLiteral("more");
    params.buttons = Params::Ok;
    params.defaultButton = Params::Ok;
    MessageBoxQuery box(params, nullptr);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto *toggle = Child<ButtonContainer>(box, "MoreButton");
    QVERIFY(toggle->focusPolicy() & Qt::TabFocus);
    QVERIFY(box.focusWidget() != toggle);
    toggle->setFocus();
    QTest::keyClick(toggle, Qt::Key_Space);
    QVERIFY(toggle->isChecked());
    QTest::keyClick(toggle, Qt::Key_Return);
    QVERIFY(!toggle->isChecked());
    QTest::keyClick(toggle, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!toggle->isChecked());   // with a modifier: not the toggle's
}

void TestMessageBoxEvents::plainTextShowsAsItIs_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("angle brackets") << QStringLiteral("a<b>.txt");
    QTest::newRow("a tag of the product's markup") << QStringLiteral("<bold>x</bold>.txt");
    QTest::newRow("ampersand") << QStringLiteral("R&D &amp; more.txt");
    QTest::newRow("quotes") << QStringLiteral("\"quoted\" 'name'.txt");
    QTest::newRow("plain") << QStringLiteral("report.txt");
}

// A file name escaped with PlainText reads in the box exactly as it is.
void TestMessageBoxEvents::plainTextShowsAsItIs()
{
    QFETCH(QString, name);
    Params params;
    params.kind = Params::Error;
    params.text = QStringLiteral("Cannot open ") + Params::PlainText(name);
    params.description = Params::PlainText(name);
    MessageBoxQuery box(params, nullptr);
    QTextDocument headline;
    headline.setHtml(Label(box, "EventTitleLabel"));
    QCOMPARE(headline.toPlainText(), QStringLiteral("Cannot open ") + name);
    QTextDocument description;
    description.setHtml(Label(box, "EventTextLabel"));
    QCOMPARE(description.toPlainText(), name);
}

void TestMessageBoxEvents::linksOfEveryTextGoToTheLinkOpener_data()
{
    QTest::addColumn<QByteArray>("label");
    QTest::newRow("headline") << QByteArray("EventTitleLabel");
    QTest::newRow("description") << QByteArray("EventTextLabel");
    QTest::newRow("details") << QByteArray("EventDetailsLabel");
    QTest::newRow("details pane") << QByteArray("ExtraDetailsLabel");
}

// A link activated in any of the box's texts is handed to the link opener.
void TestMessageBoxEvents::linksOfEveryTextGoToTheLinkOpener()
{
    QFETCH(QByteArray, label);
    UrlRecorder recorder;
    const QString link = QStringLiteral("https://help.velmora.example/") + QString::fromLatin1(label);
    const QString markup = QStringLiteral("<link url=\"%1\">read</link>").arg(link);
    Params params;
    params.kind = Params::Information;
    params.text = markup;
    params.description = markup;
    params.details = markup;
    params.extraDetails = markup;
    MessageBoxQuery box(params, nullptr);
    QVERIFY(QMetaObject::invokeMethod(Child<QLabel>(box, label.constData()), "linkActivated", Q_ARG(QString, link)));
    QCOMPARE(recorder.opened, QStringList{link});
}

int main(int argc, char **argv)
{
    Application app(argc, argv, 1, QStringLiteral("en_US"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora Tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_messageboxevents"));
    TestMessageBoxEvents test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_messageboxevents.moc"
