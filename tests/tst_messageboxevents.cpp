// MessageBoxQuery and what happens around an open box: a language change of the catalogue,
// the keyboard, a count-down that ends, links in its texts.

#include "app/siblings.h"
#include "application.h"
#include "dialogs/messageboxquery.h"
#include "support/messageboxdriver.h"
#include "support/urlrecorder.h"
#include "support/usersandbox.h"

#include <QSettings>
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

int main(int argc, char **argv)
{
    Application app(argc, argv, 1, QStringLiteral("en_US"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora Tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_messageboxevents"));
    TestMessageBoxEvents test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_messageboxevents.moc"
