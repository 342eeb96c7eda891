// MessageBoxQueryParams: the record, the button vocabulary (names, captions, roles) and
// the kinds' titles, pictures and default buttons.

#include "application.h"
#include "dialogs/messageboxquery.h"
#include "dialogs/messageboxqueryparams.h"
#include "support/messageboxdriver.h"
#include "support/usersandbox.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSettings>
#include <QtTest>

using namespace VelmoraQT;
using Params = MessageBoxQueryParams;

static const UserSandbox sandbox;

// Each slot with a _data partner runs once per row that partner adds.
class TestMessageBoxParams : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void vocabulary_data();
    void vocabulary();
    void catalogueCaption_data();
    void catalogueCaption();
    void kinds_data();
    void kinds();
    void recordDefaultsAndCopies();
};

// cleanup clears QSettings after every test, so the settings file must lie inside the sandbox, and
// main must already have built the Application.
void TestMessageBoxParams::initTestCase()
{
    QVERIFY(sandbox.Contains(QSettings().fileName()));
    QVERIFY(Application::instance());
}

void TestMessageBoxParams::cleanup()
{
    QSettings().clear();
}

void TestMessageBoxParams::vocabulary_data()
{
    QTest::addColumn<unsigned int>("button");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("role");
    // Each row holds a button bit, its expected name, its caption with the two user texts below,
    // and its role; 0, 3 (two bits at once) and 65536 are not single known buttons.
    const struct
    {
        unsigned int button;
        const char *name;
        const char *caption;
        int role;
    } rows[] = {
        {1, "KnowledgeBase", "&Knowledge Base", 0},
        {2, "Ok", "O&K", 0},
        {4, "Yes", "&Yes", 5},
        {8, "No", "&No", 6},
        {16, "Reboot", "&Restart", 1},
        {32, "Retry", "&Retry", 0},
        {64, "Ignore", "&Ignore", 0},
        {128, "IgnoreAll", "Ignore &All", 0},
        {256, "Quit", "&Quit", 1},
        {512, "Cancel", "&Cancel", 1},
        {1024, "Shutdown", "Sh&utdown", 0},
        {2048, "User1", "First", 0},
        {4096, "User2", "Second & more", 0},
        {8192, "User3", "", 0},   // no third entry: empty
        {16384, "User4", "", 0},
        {32768, "Escape", "", 1},
        {0, "Uknown", "", -1},
        {3, "Uknown", "", -1},
        {65536, "Uknown", "", -1},
    };
    for (const auto &row : rows) {
        // The tag joins number and name, e.g. "4 Yes", so the three "Uknown" rows still get
        // distinct tags.
        QTest::addRow("%u %s", row.button, row.name)
            << row.button << QString::fromLatin1(row.name) << QString::fromUtf8(row.caption) << row.role;
    }
}

void TestMessageBoxParams::vocabulary()
{
    QFETCH(unsigned int, button);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(int, role);
    // Only two user texts, so the User3 and User4 rows expect an empty caption.
    const QList<QString> user{QStringLiteral("First"), QStringLiteral("Second & more")};
    QCOMPARE(MessageBox::ButtonName(button), name);
    // This is the name that Child looks buttons up by elsewhere, e.g. "YesButton".
    QCOMPARE(MessageBox::ButtonAccessibleName(button), name + QLatin1String("Button"));
    QCOMPARE(MessageBox::ButtonCaption(button, user), caption);
    QCOMPARE(int(MessageBox::GetButtonRole(button)), role);
}

void TestMessageBoxParams::catalogueCaption_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("caption");
    QTest::newRow("mark first") << QStringLiteral("\u2382Yes") << QStringLiteral("&Yes");
    QTest::newRow("mark inside") << QStringLiteral("O\u2382K") << QStringLiteral("O&K");
    QTest::newRow("cut at the first TAB") << QStringLiteral("\u2382Retry\tCtrl+R\tmore") << QStringLiteral("&Retry");
    QTest::newRow("TAB first") << QStringLiteral("\tall gone") << QString();
    QTest::newRow("no mark") << QStringLiteral("Plain") << QStringLiteral("Plain");
}

void TestMessageBoxParams::catalogueCaption()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, caption);
    QCOMPARE(MessageBox::CaptionFromCatalogue(catalogue), caption);
}

void TestMessageBoxParams::kinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<unsigned int>("defaultButtons");
    // The masks follow the vocabulary bits: 2 is Ok alone, 12 is Yes (4) plus No (8), and the
    // unknown kind 7 gets none.
    QTest::newRow("Information") << 0 << QStringLiteral(":/ico_info_32_s.png") << 2u;
    QTest::newRow("Warning") << 1 << QStringLiteral(":/ico_warning_32_s.png") << 2u;
    QTest::newRow("Error") << 2 << QStringLiteral(":/ico_error_32_s.png") << 2u;
    QTest::newRow("Question") << 3 << QStringLiteral(":/ico_question_32_s.png") << 12u;
    QTest::newRow("unknown kind 7") << 7 << QString() << 0u;
}

void TestMessageBoxParams::kinds()
{
    QFETCH(int, kind);
    QFETCH(QString, icon);
    QFETCH(unsigned int, defaultButtons);
    QCOMPARE(MessageBox::DefaultButtons(kind), defaultButtons);
    // All four known kinds share one title; an unknown kind gets an empty title.
    QCOMPARE(MessageBox::KindTitle(kind),
             icon.isEmpty() ? QString() : QStringLiteral("Velmora Brightfold for KESTRAN"));
    const QPixmap picture = MessageBox::KindIcon(kind);
    QCOMPARE(picture.isNull(), icon.isEmpty());
    if (!icon.isEmpty()) {
        QCOMPARE(picture.size(), QSize(32, 32));
        // The resource image is first converted to the pixmap's image format, so only pixel
        // content is compared.
        QCOMPARE(picture.toImage(), QImage(icon).convertToFormat(picture.toImage().format()));
    }

    Params params;
    params.kind = kind;
    MessageBoxQuery box(params, nullptr);
    QCOMPARE(box.windowTitle(), MessageBox::KindTitle(kind));
    auto *iconLabel = Child<QLabel>(box, "IconLabel");
    QVERIFY(iconLabel->isHidden());   // set, not shown
    QCOMPARE(iconLabel->pixmap(Qt::ReturnByValue).isNull(), icon.isEmpty());
    // The row count equals the number of bits in DefaultButtons: two for 12, one for 2, none for
    // 0.
    QCOMPARE(ButtonRow(box).size(), kind == 3 ? 2 : kind == 7 ? 0 : 1);
}

void TestMessageBoxParams::recordDefaultsAndCopies()
{
    // A fresh record has no buttons, no default button, no count-down, no icon and an unchecked
    // checkbox.
    Params original;
    QCOMPARE(original.buttons, 0u);
    QCOMPARE(original.defaultButton, 0u);
    QCOMPARE(original.countdownSeconds, 0u);
    QVERIFY(original.icon.isNull());
    QVERIFY(!original.checkboxChecked);
    original.kind = Params::Warning;
    original.text = QStringLiteral("Disk almost full");
    original.userButtonTexts = {QStringLiteral("Free space")};
    original.buttons = Params::User1 | Params::Cancel;

    // The copy's text, list (appended to and overwritten in place) and mask are all changed; the
    // original keeps every value it had.
    Params copy(original);
    copy.text = QStringLiteral("changed");
    copy.userButtonTexts << QStringLiteral("Second");
    copy.userButtonTexts[0] = QStringLiteral("Other");
    copy.buttons = Params::Ok;
    QCOMPARE(original.text, QStringLiteral("Disk almost full"));
    QCOMPARE(original.userButtonTexts, QList<QString>{QStringLiteral("Free space")});
    QCOMPARE(original.buttons, unsigned(Params::User1 | Params::Cancel));

    // Assignment to an existing record is checked separately from the copy constructor above.
    Params assigned;
    assigned = original;
    QCOMPARE(assigned.kind, int(Params::Warning));
    QCOMPARE(assigned.userButtonTexts, original.userButtonTexts);
}

int main(int argc, char **argv)
{
    // Every test binary starts the Application in en_US, so the English captions and titles
    // expected here apply.
    Application app(argc, argv, 1, QStringLiteral("en_US"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora Tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_messageboxparams"));
    TestMessageBoxParams test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_messageboxparams.moc"
