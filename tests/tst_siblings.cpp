/*
 * Exercises the support pieces around the application in one Qt test run. It covers lazily loaded
 * libraries and the errors they raise when a file or function is missing, the log file written
 * from many threads, language subscriptions and module resources, help and knowledge-base
 * addresses, running commands on the GUI thread, bound function commands, exception wrappers and
 * two widgets. The custom main builds an Application before qExec, so every test function runs
 * with that instance and its GUI thread. cleanup() clears the file name of four named libraries
 * after each test, so a library pointed elsewhere does not carry over into the next test.
 */
#include "app/functioncommandadaptor.h"
#include "app/siblings.h"
#include "application.h"
#include "buttoncontainer.h"
#include "collapsingpane.h"
#include "exceptions.h"
#include "os/lazylibrary.h"
#include "style.h"
#include "support/usersandbox.h"

#include <QDesktopServices>
#include <QLabel>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace VelmoraQT;

namespace {

// Packs the variadic arguments into one va_list for Logging_LogWithTag, which takes the list
// rather than the arguments; va_start and va_end bracket that single call.
void Log(int severity, LineTag tag, const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Logging_LogWithTag(0, severity, tag, format, arguments);
    va_end(arguments);
}

// Returns the file's non-empty lines as UTF-8 text, or an empty list when the file cannot be
// opened, so a missing log or outbox shows up as a wrong count. SkipEmptyParts also drops the
// empty piece after a trailing newline.
QStringList ReadLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Reset to 0 at the start of languageChangeCallsEverySubscriber. A plain function is used so that
// both subscriptions and the unsubscription pass the same address.
std::atomic<int> languageCalls{0};
void CountLanguageChange() { ++languageCalls; }

// Installed as the https URL handler. QDesktopServices calls the slot named "open" by name, so it
// must stay a slot; each URL is recorded instead of being launched.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

} // namespace

static const UserSandbox sandbox;

class TestSiblings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void missingLibraryRaisesLoadError();
    void missingFunctionRaisesFunctionError();
    void logWritesWholeLinesFromManyThreads();
    void languageChangeCallsEverySubscriber();
    void resourcesLiveBesideTheModule();
    void helpOpensTheContextAddress();
    void knowledgeBaseLinkRawInfoAndOutbox();

    void executeInMainThread_data();
    void executeInMainThread();
    void functionCommandBindsCopiesAndReferences();
    void exceptionsCarryTheirValues();
    void widgets();

private:
    // One temporary directory for the whole test object. Paths inside it that were never created
    // stand for missing libraries and bad outbox targets.
    QTemporaryDir dir;
};

void TestSiblings::initTestCase()
{
    QVERIFY(dir.isValid());
}

// An empty file name restores a library's default lookup, which missingLibraryRaisesLoadError also
// relies on when it clears kbref and calls again.
void TestSiblings::cleanup()
{
    for (const char *name : {"logsink", "rescat", "brightfold_managers", "kbref"})
        Os::LazyLibrary::Named(QString::fromLatin1(name)).SetFileName(QString());
}

// Points kbref at a file that does not exist. The first call must raise LibraryLoadFailed, naming
// the library, with the system cause ENOENT and a message that mentions the file. After the
// override is cleared, the same call must load the real library and fill errorCode, "0x00640001"
// for code 0x00640001, so the failure was not cached.
void TestSiblings::missingLibraryRaisesLoadError()
{
    const QString missing = dir.filePath(QStringLiteral("libnothing.so"));
    Os::LazyLibrary::Named(QStringLiteral("kbref")).SetFileName(missing);
    try {
        ZuRari::RawInfo info;
        ZuRari::GetRawInfoByError(Common::Error(1, u"x"), info, ZuRari::ProductProperty());
        QFAIL("no error was raised");
    } catch (const Common::Error &e) {
        QCOMPARE(e.Code(), Os::LazyLibrary::LibraryLoadFailed);
        QCOMPARE(QString::fromStdU16String(e.FieldValue("library")), QStringLiteral("kbref"));
        QCOMPARE(e.Cause().Module(), quint16(Common::SystemModule));
        QCOMPARE(e.Cause().Number(), quint16(ENOENT));
        QVERIFY(QString::fromStdU16String(e.Cause().Message()).contains(QStringLiteral("libnothing")));
    }
    // Nothing was cached: pointed back at the real file, the call works.
    Os::LazyLibrary::Named(QStringLiteral("kbref")).SetFileName(QString());
    ZuRari::RawInfo info;
    ZuRari::GetRawInfoByError(Common::Error(0x00640001, u"x"), info, ZuRari::ProductProperty());
    QCOMPARE(QString::fromStdString(info.errorCode), QStringLiteral("0x00640001"));
}

// A library that loads but lacks the symbol must give FunctionNotFound, not a load failure. Both
// the library and the exported function name must be fields, and the cause must be a failure.
void TestSiblings::missingFunctionRaisesFunctionError()
{
    // The logging library is a real library, but it has none of the knowledge-base functions.
    Os::LazyLibrary::Named(QStringLiteral("kbref")).SetFileName(QStringLiteral(UIKIT_EXT_LIBRARY_DIR "/liblogsink.so"));
    try {
        std::string link;
        ZuRari::GetLinkByError(Common::Error(1, u"x"), link, ZuRari::ProductProperty(), false);
        QFAIL("no error was raised");
    } catch (const Common::Error &e) {
        QCOMPARE(e.Code(), Os::LazyLibrary::FunctionNotFound);
        QCOMPARE(QString::fromStdU16String(e.FieldValue("library")), QStringLiteral("kbref"));
        QCOMPARE(QString::fromStdU16String(e.FieldValue("function")), QStringLiteral("ZuRari_GetLinkByError"));
        QVERIFY(e.Cause().IsFailure());
    }
}

void TestSiblings::logWritesWholeLinesFromManyThreads()
{
    const QString path = dir.filePath(QStringLiteral("logs/test.log"));
    Logging_SetLogFile(path);
    QCOMPARE(Logging_GetLogFile(), path);
    const LineTag tag = Logging_BuildLineTag(__FILE__, "worker", 42);

    constexpr int threads = 4, perThread = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, tag] {
            for (int i = 0; i < perThread; ++i)
                Log(3, tag, "thread %d line %d %s", t, i, "with\na line feed");
        });
    }
    for (auto &w : workers)
        w.join();

    // A torn or split write shows up either as a wrong count or as a line that fails the pattern.
    const QStringList lines = ReadLines(path);
    QCOMPARE(lines.size(), threads * perThread);
    const QRegularExpression shape(QStringLiteral(
        R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[warning\] tst_siblings\.cpp:42 worker: thread \d line \d+ with a line feed$)"));
    for (const QString &line : lines)
        QVERIFY2(shape.match(line).hasMatch(), qPrintable(line));
    Logging_SetLogFile(QString());
}

// A subscriber is called once when it subscribes and once per SetLanguage, and not after it
// unsubscribes. Subscribing the same function twice counts once, so the change to "de" moves the
// count from 1 to 2, not to 3.
void TestSiblings::languageChangeCallsEverySubscriber()
{
    languageCalls = 0;
    ResourceApi::SubscribeLanguageEvents(&CountLanguageChange);
    QCOMPARE(languageCalls.load(), 1);   // told the current language at once
    ResourceApi::SubscribeLanguageEvents(&CountLanguageChange);
    QCOMPARE(languageCalls.load(), 1);   // a second subscription is a no-op
    ResourceApi::SetLanguage(QStringLiteral("de"));
    QCOMPARE(ResourceApi::GetLanguage(), QStringLiteral("de"));
    QCOMPARE(languageCalls.load(), 2);
    ResourceApi::UnsubscribeLanguageEvents(&CountLanguageChange);
    ResourceApi::SetLanguage(QStringLiteral("en_US"));
    QCOMPARE(languageCalls.load(), 2);
}

// Loads the German catalogue placed beside the module. Neither the file name nor the language may
// step out of the module's folder with "..". en_US finds no catalogue, and a module path that does
// not exist cannot be opened.
void TestSiblings::resourcesLiveBesideTheModule()
{
    // The build puts the translated catalogues where the resource library looks by default.
    const std::wstring library = QStringLiteral(UIKIT_EXT_LIBRARY_DIR "/libuikit_ext.so.1").toStdWString();
    ResourceApi::ModuleHandle *module = ResourceApi::OpenModule(library.c_str());
    QVERIFY(module);
    unsigned int size = 0;
    ResourceApi::SetLanguage(QStringLiteral("de"));
    // The returned block goes into a unique_ptr<char[]>, so it is released with delete[]; size
    // receives its length.
    std::unique_ptr<char[]> block(static_cast<char *>(ResourceApi::LoadFile(module, "uikit_ext.msg", nullptr, &size)));
    QVERIFY(block);
    QVERIFY(size > 8);
    // A language or file name is one path component: nothing outside the module's folder.
    QVERIFY(!ResourceApi::LoadFile(module, "../de/uikit_ext.msg", nullptr, &size));
    ResourceApi::SetLanguage(QStringLiteral(".."));
    QVERIFY(!ResourceApi::LoadFile(module, "uikit_ext.msg", nullptr, &size));
    ResourceApi::SetLanguage(QStringLiteral("en_US"));
    QVERIFY(!ResourceApi::LoadFile(module, "uikit_ext.msg", nullptr, &size));
    ResourceApi::CloseModule(module);
    const std::wstring elsewhere = dir.filePath(QStringLiteral("libnothing.so")).toStdWString();
    QVERIFY(!ResourceApi::OpenModule(elsewhere.c_str()));
}

// The handler is removed before the checks, so a failing QCOMPARE cannot leave it installed. Help
// for context 4711 must open exactly one address, ending in /4711.
void TestSiblings::helpOpensTheContextAddress()
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    Brightfold::Managers::GetHelpManager().ShowHelp(4711);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(recorder.opened.size(), 1);
    QVERIFY(recorder.opened[0].toString().endsWith(QStringLiteral("/4711")));
}

// Derives three outputs from one error. The link must parse under QUrl::StrictMode, with the
// product name and the version joined from 30, 0 and 17 as "30.0.17". The event code starts with
// the code's eight hex digits, and each send appends one JSON line to the outbox, even for a null
// error.
void TestSiblings::knowledgeBaseLinkRawInfoAndOutbox()
{
    ZuRari::ProductProperty product{30, 0, 17, "Velmora Brightfold", 1, "Windows"};
    const Common::Error error(0xC8D42881, u"Cannot load", Common::Error(), Common::LineTag::Make("a.cpp", "f", 7));

    std::string link;
    ZuRari::GetLinkByError(error, link, product, true);
    const QUrl url(QString::fromStdString(link), QUrl::StrictMode);   // as the link opener reads it
    QVERIFY2(url.isValid(), link.c_str());
    QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("product")), QStringLiteral("Velmora Brightfold"));
    QCOMPARE(url.path(), QStringLiteral("/errorcode/0xC8D42881"));
    QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("version")), QStringLiteral("30.0.17"));

    ZuRari::RawInfo info;
    ZuRari::GetRawInfoByError(error, info, product);
    QVERIFY(QString::fromStdString(info.eventCode).startsWith(QStringLiteral("C8D42881-")));
    QCOMPARE(info.lineTag.size(), size_t(18));
    // 0xD4 ^ 0xC8 is 0x1C, the XOR of the two high bytes of 0xC8D42881.
    QCOMPARE(info.eventType, quint8(0xD4 ^ 0xC8));

    const QString outbox = dir.filePath(QStringLiteral("outbox.jsonl"));
    ZuRari::SetOutbox(outbox);
    QVERIFY(ZuRari::SendSerPostQueryToKb(error, product, false).IsNull());
    QVERIFY(ZuRari::SendSerPostQueryToKb(Common::Error(), product, false).IsNull());
    const QStringList reports = ReadLines(outbox);
    QCOMPARE(reports.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(reports[0].toUtf8()).object();
    QCOMPARE(first.value(QStringLiteral("message")).toString(), QStringLiteral("Cannot load"));
    QCOMPARE(first.value(QStringLiteral("eventCode")).toString(), QString::fromStdString(info.eventCode));

    // outbox.jsonl is now a file, so a path below it cannot be created and the send must return a
    // failure rather than throw.
    ZuRari::SetOutbox(dir.filePath(QStringLiteral("outbox.jsonl/not-a-folder/x")));
    QVERIFY(ZuRari::SendSerPostQueryToKb(error, product, false).IsFailure());
    ZuRari::SetOutbox(QString());
}

namespace {
// Records the thread that run() executes on. done is atomic because the worker rows poll it from
// the test thread while the GUI thread sets it.
class RecordThread : public ApplicationCommand
{
public:
    QThread *ranOn = nullptr;
    std::atomic<bool> done{false};
    void run() override
    {
        ranOn = QThread::currentThread();
        done = true;
    }
};
} // namespace

// The four combinations of calling thread and wait flag. When wait is set on the GUI thread, the
// command must run inline, because waiting there for the event loop would block it.
void TestSiblings::executeInMainThread_data()
{
    QTest::addColumn<bool>("fromWorker");
    QTest::addColumn<bool>("wait");
    QTest::newRow("GUI thread, no wait: runs later") << false << false;
    QTest::newRow("GUI thread, wait: inline, no deadlock") << false << true;
    QTest::newRow("worker, wait: blocks until run") << true << true;
    QTest::newRow("worker, no wait: runs later") << true << false;
}

// In every row the command must finally run on the application's thread. When wait is set, it must
// already have run when ExecuteInMainThread returns.
void TestSiblings::executeInMainThread()
{
    QFETCH(bool, fromWorker);
    QFETCH(bool, wait);
    auto command = std::make_shared<RecordThread>();
    auto *app = Application::instance();
    QVERIFY(app);
    if (!fromWorker) {
        app->ExecuteInMainThread(command, wait);
        // With wait: inline, before returning. Without: not from inside the caller (a modal
        // dialog would open its loop there), but from the event loop afterwards.
        QCOMPARE(command->done.load(), wait);
        QTRY_VERIFY(command->done);
    } else {
        std::atomic<bool> doneOnReturn{false}, returned{false};
        std::thread worker([&] {
            app->ExecuteInMainThread(command, wait);
            doneOnReturn = command->done.load();
            returned = true;
        });
        // QTRY_VERIFY runs the event loop while it polls, which lets a waiting worker's command
        // run; calling join first would block in the wait rows.
        QTRY_VERIFY(returned);   // processes events, so a waiting worker gets its command run
        worker.join();
        if (wait)
            QVERIFY(doneOnReturn);
        QTRY_VERIFY(command->done);
    }
    QCOMPARE(command->ranOn, app->thread());
}

namespace {
// Takes target by reference and text by value, so the command must hold a std::ref for the first
// argument and a copy for the second.
void Append(QString &target, QString text, int times)
{
    for (int i = 0; i < times; ++i)
        target += text;
}
} // namespace

// After text changes to "zz", run() still appends the stored "ab" twice, giving "abab", into the
// original target.
void TestSiblings::functionCommandBindsCopiesAndReferences()
{
    QString target;
    QString text = QStringLiteral("ab");
    auto command = MakeFunctionCommand(&Append, std::ref(target), text, 2);
    text = QStringLiteral("zz");   // bound by value: the command keeps "ab"
    command->run();
    QCOMPARE(target, QStringLiteral("abab"));
}

// Each wrapper keeps what it was built from: QCommonError compares equal to its error, and
// QStdException hands back an exception with the same what() text.
void TestSiblings::exceptionsCarryTheirValues()
{
    const Common::Error error(5, u"five");
    try {
        throw QCommonError(error);
    } catch (const QCommonError &e) {
        QVERIFY(e.error() == error);
    }
    try {
        throw QStdException(std::out_of_range("index 9 out of range"));
    } catch (const QStdException &e) {
        QCOMPARE(QByteArray(e.exception().what()), QByteArray("index 9 out of range"));
    }
}

// A checkable ButtonContainer toggles on a click and emits toggled once; one built with false
// ignores setChecked. The CollapsingPane starts at maximum height 0, moves to QWIDGETSIZE_MAX and
// back, emitting expansionFinished each time. initiallyOpened set after a toggle leaves the height
// unchanged.
void TestSiblings::widgets()
{
    QWidget window;
    ButtonContainer box(&window, true);
    QSignalSpy toggled(&box, &ButtonContainer::toggled);
    // A non-zero size gives QTest::mouseClick a centre point inside the widget.
    box.resize(40, 20);
    QTest::mouseClick(&box, Qt::LeftButton);
    QCOMPARE(toggled.count(), 1);
    QVERIFY(box.isChecked());
    ButtonContainer plain(&window, false);
    plain.setChecked(true);
    QVERIFY(!plain.isChecked());

    CollapsingPane pane(&window);
    auto *label = new QLabel(QStringLiteral("details"));
    pane.setWidget(label);
    pane.setProperty("duration", 30u);
    QCOMPARE(pane.maximumHeight(), 0);
    QSignalSpy finished(&pane, &CollapsingPane::expansionFinished);
    window.show();
    pane.setExpanded(true);
    QVERIFY(finished.wait(2000));
    QCOMPARE(pane.maximumHeight(), QWIDGETSIZE_MAX);
    pane.setExpanded(false);
    QVERIFY(finished.wait(2000));
    QCOMPARE(pane.maximumHeight(), 0);
    pane.setProperty("initiallyOpened", true);   // after the first toggle: no effect
    QCOMPARE(pane.maximumHeight(), 0);

    SetStyleProperty(label, "SemiboldFont", true, true);
    QCOMPARE(label->property("SemiboldFont").toBool(), true);
}

// Builds the Application with en_US as the language before qExec, so tests that need
// Application::instance() and its thread find them.
int main(int argc, char **argv)
{
    Application app(argc, argv, 1, QStringLiteral("en_US"));
    TestSiblings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_siblings.moc"
