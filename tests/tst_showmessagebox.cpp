// ShowMessageBox: remembered answers answered without showing, answers remembered when the
// box is ticked, the box run on the GUI thread for a worker thread that waits, and a parent
// that goes away before or while the box shows.

#include "application.h"
#include "dialogs/messageboxquery.h"
#include "support/messageboxdriver.h"
#include "support/threadstate.h"
#include "support/usersandbox.h"

#include <QCheckBox>
#include <QPointer>
#include <QSettings>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace VelmoraQT;
using Params = MessageBoxQueryParams;

static const UserSandbox sandbox;

namespace {

// Deletes a widget when the application object gets its first queued call: after a
// worker has handed its command over, before the command runs.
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

class TestShowMessageBox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void rememberedAnswerWithoutShowing_data();
    void rememberedAnswerWithoutShowing();
    void pressedAnswerIsRemembered_data();
    void pressedAnswerIsRemembered();
    void showOnGuiThreadEscapeIsZero();
    void showFromWorkerWhileGuiAnswers();
    void parentDestroyedBeforeTheBoxRuns();
    void parentDestroyedWhileTheBoxShows();
    void twoWorkersEachGetTheirAnswer();
};

void TestShowMessageBox::initTestCase()
{
    QVERIFY(sandbox.Contains(QSettings().fileName()));
    QVERIFY(Application::instance());
}

void TestShowMessageBox::cleanup()
{
    QSettings().clear();
}

// What ShowMessageBox answers for a remembered message; a message that is not remembered
// shows, and the user closes it with Esc (0).
void TestShowMessageBox::rememberedAnswerWithoutShowing_data()
{
    QTest::addColumn<QVariant>("stored");   // invalid: nothing stored
    QTest::addColumn<int>("kind");
    QTest::addColumn<unsigned int>("buttons");
    QTest::addColumn<unsigned int>("defaultButton");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("shown");
    const QVariant flag(true);
    QTest::newRow("Yes|No remembered: Yes") << flag << 3 << 12u << 8u << 4 << false;
    QTest::newRow("Cancel|Quit: the default") << flag << 3 << 768u << 512u << 512 << false;
    QTest::newRow("Cancel|Quit, default 0: 0") << flag << 3 << 768u << 0u << 0 << false;
    QTest::newRow("Escape alone: the default, never Escape") << flag << 3 << 32768u << 8u << 8 << false;
    QTest::newRow("Escape alone, default 0: 0") << flag << 3 << 32768u << 0u << 0 << false;
    QTest::newRow("Escape with No: No") << flag << 3 << 32776u << 0u << 8 << false;
    QTest::newRow("KnowledgeBase is no answer: Ok") << flag << 2 << 3u << 0u << 2 << false;
    QTest::newRow("buttons 0 scans nothing: the default") << flag << 3 << 0u << 4u << 4 << false;
    QTest::newRow("the answer No that was given") << QVariant(8u) << 3 << 12u << 4u << 8 << false;
    QTest::newRow("the answer Retry that was given") << QVariant(32u) << 2 << 96u << 0u << 32 << false;
    QTest::newRow("an answer no longer offered: the scan") << QVariant(64u) << 3 << 12u << 0u << 4 << false;
    QTest::newRow("an answer of the kind's default set") << QVariant(8u) << 3 << 0u << 0u << 8 << false;
    QTest::newRow("stored false: shown") << QVariant(false) << 3 << 12u << 4u << 0 << true;
    QTest::newRow("nothing stored: shown") << QVariant() << 3 << 12u << 4u << 0 << true;
}

void TestShowMessageBox::rememberedAnswerWithoutShowing()
{
    QFETCH(QVariant, stored);
    QFETCH(int, kind);
    QFETCH(unsigned int, buttons);
    QFETCH(unsigned int, defaultButton);
    QFETCH(int, answer);
    QFETCH(bool, shown);
    if (stored.isValid())
        QSettings().setValue(QStringLiteral("ShowOnce/tidy-up"), stored);
    Params params;
    params.kind = kind;
    params.text = QStringLiteral("Remove the old copies?");
    params.buttons = buttons;
    params.defaultButton = defaultButton;
    params.rememberKey = QStringLiteral("tidy-up");
    BoxWatcher watcher(PressEscape);
    QCOMPARE(ShowMessageBox(params, nullptr), answer);
    QCOMPARE(watcher.shown, shown ? 1 : 0);
}

void TestShowMessageBox::pressedAnswerIsRemembered_data()
{
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QByteArray>("press");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("nextAnswer");   // -1: shown again
    QTest::newRow("ticked, Yes") << true << QByteArray("YesButton") << QVariant(4u) << 4;
    QTest::newRow("ticked, No: No next time, never Yes") << true << QByteArray("NoButton") << QVariant(8u) << 8;
    QTest::newRow("not ticked, No") << false << QByteArray("NoButton") << QVariant(false) << -1;
    QTest::newRow("ticked, Cancel rejects: nothing stored") << true << QByteArray("CancelButton") << QVariant() << -1;
}

// The user ticks "Don't show this message again" and answers; the next call answers the same.
void TestShowMessageBox::pressedAnswerIsRemembered()
{
    QFETCH(bool, tick);
    QFETCH(QByteArray, press);
    QFETCH(QVariant, stored);
    QFETCH(int, nextAnswer);
    Params params;
    params.kind = Params::Question;
    params.text = QStringLiteral("Forget the saved selection?");
    params.buttons = Params::Yes | Params::No | Params::Cancel;
    params.defaultButton = Params::No;
    params.rememberKey = QStringLiteral("forget");
    const QString key = QStringLiteral("ShowOnce/forget");
    {
        BoxWatcher watcher([&](MessageBoxQuery *box) {
            Child<QCheckBox>(*box, "DoNotShowAgainCheckBox")->setChecked(tick);
            Press(press.constData())(box);
        });
        ShowMessageBox(params, nullptr);
        QCOMPARE(watcher.shown, 1);
    }
    QCOMPARE(QSettings().value(key).isValid(), stored.isValid());
    if (stored.type() == QVariant::Bool)
        QCOMPARE(QSettings().value(key).toBool(), stored.toBool());
    else if (stored.isValid())
        QCOMPARE(QSettings().value(key).toUInt(), stored.toUInt());

    BoxWatcher again(PressEscape);
    const int answer = ShowMessageBox(params, nullptr);
    QCOMPARE(again.shown, nextAnswer < 0 ? 1 : 0);
    QCOMPARE(answer, nextAnswer < 0 ? 0 : nextAnswer);
}

void TestShowMessageBox::showOnGuiThreadEscapeIsZero()
{
    Params params;
    params.kind = Params::Question;
    params.defaultButton = Params::Yes;
    BoxWatcher watcher(PressEscape);
    QCOMPARE(ShowMessageBox(params, nullptr), 0);
    QCOMPARE(watcher.shown, 1);
}

// A worker asks; the box runs on the GUI thread over the worker's parent, and the worker
// gets the button the user pressed.
void TestShowMessageBox::showFromWorkerWhileGuiAnswers()
{
    QWidget parent;
    Params params;
    params.kind = Params::Question;
    params.text = QStringLiteral("Replace the older backup?");
    params.buttons = Params::Yes | Params::No;
    BoxWatcher watcher(Press("NoButton"));
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = ShowMessageBox(params, &parent); });
    QTRY_VERIFY(answer != -1);
    worker.join();
    QCOMPARE(answer.load(), int(Params::No));
    QCOMPARE(watcher.shown, 1);
    QCOMPARE(watcher.thread, QCoreApplication::instance()->thread());
    QVERIFY(watcher.hadParent);
}

// The parent goes after the worker handed its request over and before the box is built:
// the box shows without a parent.
void TestShowMessageBox::parentDestroyedBeforeTheBoxRuns()
{
    auto *parent = new QWidget;
    QPointer<QWidget> guard(parent);
    Params params;
    params.kind = Params::Information;
    BoxWatcher watcher(Press("OkButton"));
    DeleteOnFirstCall deleter(parent);
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = ShowMessageBox(params, parent); });
    QTRY_VERIFY(answer != -1);
    worker.join();
    QVERIFY(guard.isNull());
    QCOMPARE(watcher.shown, 1);
    QVERIFY(!watcher.hadParent);
    QCOMPARE(answer.load(), int(Params::Ok));
}

// The parent goes while its box shows: the box goes with it and the worker gets 0.
void TestShowMessageBox::parentDestroyedWhileTheBoxShows()
{
    auto *parent = new QWidget;
    QPointer<QWidget> guard(parent);
    Params params;
    params.kind = Params::Warning;
    params.buttons = Params::Ok | Params::Cancel;
    BoxWatcher watcher([](MessageBoxQuery *box) { delete box->parentWidget(); });
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = ShowMessageBox(params, parent); });
    QTRY_VERIFY(answer != -1);
    worker.join();
    QVERIFY(guard.isNull());
    QCOMPARE(watcher.shown, 1);
    QVERIFY(watcher.hadParent);
    QCOMPARE(answer.load(), 0);
}

namespace {
MessageBoxQuery *VisibleBox(const QString &headline)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<MessageBoxQuery *>(window);
        if (box && box->isVisible() && Label(*box, "EventTitleLabel") == headline)
            return box;
    }
    return nullptr;
}
} // namespace

// Worker A's box shows; worker B asks meanwhile. The user answers A first: A gets its
// answer at once, B's box shows only after A's closed (not nested in A's loop, which held
// A's answer back until B's box closed), and B gets its own answer.
void TestShowMessageBox::twoWorkersEachGetTheirAnswer()
{
    Params a;
    a.kind = Params::Question;
    a.text = QStringLiteral("A");
    a.buttons = Params::Yes | Params::No;
    Params b = a;
    b.text = QStringLiteral("B");
    std::atomic<int> answerA{-1}, answerB{-1};
    std::atomic<long> tidB{0};
    std::thread workerA([&] { answerA = ShowMessageBox(a, nullptr); });
    std::thread workerB;
    bool aOpenWhenBShowed = false;
    int answerAWhenBShowed = -2;
    int step = 0;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        if (step == 0 && VisibleBox(QStringLiteral("A"))) {
            workerB = std::thread([&] {
                tidB = CurrentThreadId();
                answerB = ShowMessageBox(b, nullptr);
            });
            step = 1;
        } else if (step == 1 && Asleep(tidB) && VisibleBox(QStringLiteral("A"))) {
            // B has asked (it sleeps waiting): the user answers A.
            Child<QPushButton>(*VisibleBox(QStringLiteral("A")), "YesButton")->click();
            step = 2;
        }
        if (step >= 1 && step < 3 && VisibleBox(QStringLiteral("B"))) {
            aOpenWhenBShowed = VisibleBox(QStringLiteral("A")) != nullptr;
            answerAWhenBShowed = answerA;
            QTRY_VERIFY(answerA != -1);   // A's answer is not held back by B's box
            Child<QPushButton>(*VisibleBox(QStringLiteral("B")), "NoButton")->click();
            step = 3;
        }
    });
    poll.start(5);
    QTRY_VERIFY(answerA != -1 && answerB != -1);
    workerA.join();
    workerB.join();
    QVERIFY(!aOpenWhenBShowed);
    QCOMPARE(answerAWhenBShowed, int(Params::Yes));
    QCOMPARE(answerA.load(), int(Params::Yes));
    QCOMPARE(answerB.load(), int(Params::No));
}

int main(int argc, char **argv)
{
    Application app(argc, argv, 1, QStringLiteral("en_US"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora Tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_showmessagebox"));
    TestShowMessageBox test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_showmessagebox.moc"
