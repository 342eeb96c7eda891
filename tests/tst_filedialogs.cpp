/*
 * Tests the file-dialog helpers (the six getOpen/getSave functions) by swapping the dialog backend
 * for a scripted one. init installs a fresh ScriptedDialog and cleanup puts back the backend that
 * was there before. During each call the scripted backend copies the record the helper built, lets
 * a test inspect or change it, and answers with a chosen buffer. Other tests check how filter
 * lists are written and read back, how answers are parsed into paths, and how WriteFileNames fills
 * a buffer. The Qt backend is tested by building its QFileDialog from a live record, and the last
 * two tests set the backend to null and type into the real dialog through a polling timer.
 */
#include "support/usersandbox.h"
#include "util/filedialogs.h"

#include "common/utf16text.h"
#include "dialogs/openfilename.h"
#include "dialogs/qtfiledialogbackend.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

#include <functional>
#include <memory>
#include <string>

using namespace VelmoraQT;
using namespace std::string_literals;

// A namespace-scope static, so it exists before QTEST_MAIN creates the test object whose `folder`
// member is built under sandbox.Home().
static const UserSandbox sandbox;

namespace {

// What a dialog was handed, copied out of the record while the call ran (its buffers go
// when the call returns).
struct SeenRecord
{
    Dialogs::FileDialogBackend::Kind kind = Dialogs::FileDialogBackend::Open;
    std::uint32_t size = 0;
    std::uintptr_t owner = 0;
    std::uint32_t flags = 0;
    std::uint32_t filterIndex = 0;
    std::uint32_t maxFile = 0;
    std::u16string file;        // up to the first NUL
    // True only when a NUL was found inside the first nMaxFile units; false means the whole buffer
    // was text with no terminator.
    bool fileTerminated = false;
    // Each has* flag keeps a null pointer apart from an empty text, since Terminated turns both
    // into an empty string.
    bool hasInitialDir = false;
    std::u16string initialDir;
    bool hasTitle = false;
    std::u16string title;
    bool hasFilter = false;
    std::u16string filter;      // every unit up to and with the closing NUL
    bool hasDefaultExtension = false;
    std::u16string defaultExtension;
};

// A null pointer reads as empty; callers record separately whether the pointer was set.
std::u16string Terminated(const char16_t *text)
{
    return text ? std::u16string(text) : std::u16string();
}

// Stands in for the user: records each record it is given and answers with a chosen buffer.
class ScriptedDialog : public Dialogs::FileDialogBackend
{
public:
    // When false, Run returns before writing anything, so the file buffer stays as the helper
    // filled it and the call yields nothing.
    bool accept = true;
    std::u16string answer;      // written at the start of the file buffer, cut to nMaxFile units
    char16_t fillRest = 0;      // not 0: every unit after the answer is this
    // Called after the record is copied and before any answer is written; it gets the live record,
    // so a test can build a Qt dialog from it or change nFilterIndex first.
    std::function<void(Kind, Dialogs::OpenFileName &)> inspect;
    // One entry per Run call; tests count these to know how many times the backend was reached.
    QList<SeenRecord> seen;

    bool Run(Kind kind, Dialogs::OpenFileName &record) override
    {
        SeenRecord s;
        s.kind = kind;
        s.size = record.lStructSize;
        s.owner = record.hwndOwner;
        s.flags = record.Flags;
        s.filterIndex = record.nFilterIndex;
        s.maxFile = record.nMaxFile;
        const char16_t *const begin = record.lpstrFile;
        // The search stops at nMaxFile units, so a buffer without any NUL ends at its last unit
        // rather than running past it.
        const char16_t *end = std::find(record.lpstrFile, record.lpstrFile + record.nMaxFile, u'\0');
        s.file.assign(begin, end);
        s.fileTerminated = end != record.lpstrFile + record.nMaxFile;
        s.hasInitialDir = record.lpstrInitialDir;
        s.initialDir = Terminated(record.lpstrInitialDir);
        s.hasTitle = record.lpstrTitle;
        s.title = Terminated(record.lpstrTitle);
        s.hasFilter = record.lpstrFilter;
        if (const char16_t *at = record.lpstrFilter) {
            // The filter is a run of NUL-terminated texts closed by an empty one; each step skips
            // one text and its NUL. For "A\0B\0\0", `at` goes 0, 2, 4 and stops on the closing
            // NUL, and five units are kept.
            while (*at)
                at += std::char_traits<char16_t>::length(at) + 1;
            s.filter.assign(record.lpstrFilter, at + 1);
        }
        s.hasDefaultExtension = record.lpstrDefExt;
        s.defaultExtension = Terminated(record.lpstrDefExt);
        seen << s;
        if (inspect)
            inspect(kind, record);
        if (!accept)
            return false;
        // An answer longer than the buffer is cut to nMaxFile units with no terminator added,
        // which the tests use to build answers that run into the buffer's end.
        const std::size_t written = std::min<std::size_t>(answer.size(), record.nMaxFile);
        std::copy(answer.begin(), answer.begin() + std::ptrdiff_t(written), record.lpstrFile);
        // With fillRest 0 the units after the answer stay as the helper left them; otherwise they
        // are all overwritten, so no NUL follows the answer unless the answer itself contains one.
        if (fillRest)
            std::fill(record.lpstrFile + written, record.lpstrFile + record.nMaxFile, fillRest);
        return true;
    }
};

// One value per public helper; Call maps each to its function.
enum Function { Open, OpenEx, OpenList, OpenListEx, Save, SaveEx };

// Calls one of the six with the same arguments; a single result as a list of none or one.
QStringList Call(Function function, QWidget *parent, const QString &caption, const QString &directory,
                 const QString &description, const QString &extension, bool readOnly)
{
    // Only the Ex variants take this list; the others get the description and extension
    // separately, so both forms are fed the same filter.
    const QList<FileDialogFilterData> filters{FileDialogFilterData(description, extension)};
    QString one;
    switch (function) {
    case Open: one = getOpenFileName(parent, caption, directory, description, extension, readOnly); break;
    case OpenEx: one = getOpenFileNameEx(parent, caption, directory, filters, readOnly); break;
    case OpenList: return getOpenFileNameList(parent, caption, directory, description, extension, readOnly);
    case OpenListEx: return getOpenFileNameListEx(parent, caption, directory, filters, readOnly);
    case Save: one = getSaveFileName(parent, caption, directory, description, extension); break;
    case SaveEx: one = getSaveFileNameEx(parent, caption, directory, filters); break;
    }
    // A single result that is empty (cancelled or unreadable) becomes an empty list, so every data
    // row can state its expected paths as a QStringList.
    return one.isEmpty() ? QStringList() : QStringList(one);
}

// Reads each literal as UTF-8, so rows with non-ASCII names such as "schön" keep their characters.
QStringList L(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list << QString::fromUtf8(text);
    return list;
}

// Given the string's full length, so texts holding NULs, like the recorded filter buffers, are
// compared unit by unit against literals with embedded NULs.
QString Q(const std::u16string &text)
{
    return Common::Utf16Text(text.data(), int(text.size()));
}

// The modal file dialog once it is shown, then `act` on it.
void WhenDialogShows(std::function<void(QFileDialog *)> act)
{
    // The helpers block in the modal dialog's event loop, so the action is armed beforehand and
    // this timer, ticking every 10 ms inside that loop, finds the dialog once it is shown.
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            // Stopping keeps a later tick from calling act a second time; deletion is deferred
            // until control returns to the event loop, so the connected lambda holding act stays
            // alive while act runs.
            poll->deleteLater();
            poll->stop();
            act(dialog);
        }
    });
    poll->start();
}

} // namespace

// Needed so QTest::addColumn and QFETCH can carry the Function enum and std::u16string values.
Q_DECLARE_METATYPE(Function)
Q_DECLARE_METATYPE(std::u16string)

class TestFileDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void filterData_data();
    void filterData();
    void record_data();
    void record();
    void recordWithoutParentOrDirectory();
    void filterBuffer();
    void readFilters_data();
    void readFilters();
    void answers_data();
    void answers();
    void writeFileNames_data();
    void writeFileNames();
    void qtDialogFromRecord_data();
    void qtDialogFromRecord();
    void qtDialogListsByFilter_data();
    void qtDialogListsByFilter();
    void qtDialogEndToEnd();
    void qtDialogParentGoesWhileShown();

private:
    // init assigns a fresh ScriptedDialog, so answers, inspect hooks and seen records never carry
    // over from one test to the next.
    ScriptedDialog scripted;
    // Whatever backend SetFileDialogBackend returned in init; cleanup reinstalls it, which also
    // undoes the tests that install null.
    Dialogs::FileDialogBackend *previous = nullptr;
    // One temporary folder for the whole test object, under the sandbox home; qtDialogFromRecord
    // uses it as the current directory and qtDialogEndToEnd creates files in it.
    QTemporaryDir folder{sandbox.Home() + QStringLiteral("/dialogs-XXXXXX")};
};

void TestFileDialogs::init()
{
    scripted = ScriptedDialog();
    // SetFileDialogBackend returns the backend it replaces, kept here for cleanup.
    previous = Dialogs::SetFileDialogBackend(&scripted);
}

void TestFileDialogs::cleanup()
{
    Dialogs::SetFileDialogBackend(previous);
}

void TestFileDialogs::filterData_data()
{
    // How the entry is built: 0 default, 1 description and one extension, 2 and a list.
    QTest::addColumn<int>("constructor");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("extensions");
    QTest::addColumn<QString>("shownDescription");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<QString>("defaultExtension");

    const QString all = QStringLiteral("All files");
    // The default entry stands for every file and has no default extension.
    QTest::newRow("default: all files") << 0 << QString() << QStringList() << all << "*.*" << "*.*" << "";
    QTest::newRow("one extension") << 1 << "Text" << L({"txt"}) << "Text" << "*.txt" << "*.txt" << "txt";
    // With the single-extension constructor an empty description becomes "All files", while the
    // list constructor below keeps it empty.
    QTest::newRow("one extension, no description: all files")
        << 1 << "" << L({"txt"}) << all << "*.txt" << "*.txt" << "txt";
    QTest::newRow("one empty extension: every file") << 1 << "Any" << L({""}) << "Any" << "*.*" << "*.*" << "";
    QTest::newRow("list") << 2 << "Images" << L({"png", "jpg"}) << "Images" << "*.png, *.jpg"
                          << "*.png; *.jpg" << "png";
    QTest::newRow("list, no description: kept empty") << 2 << "" << L({"txt"}) << "" << "*.txt" << "*.txt" << "txt";
    QTest::newRow("list of one empty extension") << 2 << "X" << L({""}) << "X" << "*.*" << "*.*" << "";
    QTest::newRow("empty list") << 2 << "X" << QStringList() << "X" << "*.*" << "*.*" << "";
    // Extensions are used as given: ".txt" becomes the pattern "*..txt" and stays the default
    // extension with its dot.
    QTest::newRow("list: nothing stripped") << 2 << "X" << L({".txt", "*.md"}) << "X" << "*..txt, *.*.md"
                                            << "*..txt; *.*.md" << ".txt";
    // An empty extension among others becomes "*.", unlike a list holding only an empty extension,
    // which gives "*.*".
    QTest::newRow("list: an empty extension among others") << 2 << "X" << L({"png", ""}) << "X" << "*.png, *."
                                                           << "*.png; *." << "png";
}

void TestFileDialogs::filterData()
{
    QFETCH(int, constructor);
    QFETCH(QString, description);
    QFETCH(QStringList, extensions);
    const FileDialogFilterData made = constructor == 0 ? FileDialogFilterData()
                                    : constructor == 1 ? FileDialogFilterData(description, extensions.first())
                                                       : FileDialogFilterData(description, extensions);
    const FileDialogFilterData data = made;   // copies are member-wise
    QTEST(data.GetDescription(), "shownDescription");
    QTEST(data.GetExtensions(), "shown");
    QTEST(data.GetExtensionFilters(), "patterns");
    QTEST(data.GetDefaultExtension(), "defaultExtension");
}

// The expected record flags per helper; readOnly changes them only for the open helpers. The save
// rows have no read-only variant because Call does not pass readOnly to the save helpers.
void TestFileDialogs::record_data()
{
    QTest::addColumn<Function>("function");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint32>("flags");

    const int open = Dialogs::FileDialogBackend::Open, save = Dialogs::FileDialogBackend::Save;
    QTest::newRow("open") << Open << false << open << 0x100Cu;
    QTest::newRow("open, read-only choice") << Open << true << open << 0x1008u;
    QTest::newRow("open ex") << OpenEx << false << open << 0x100Cu;
    QTest::newRow("open ex, read-only choice") << OpenEx << true << open << 0x1008u;
    QTest::newRow("open list") << OpenList << false << open << 0x8120Cu;
    QTest::newRow("open list, read-only choice") << OpenList << true << open << 0x81208u;
    QTest::newRow("open list ex") << OpenListEx << false << open << 0x8120Cu;
    QTest::newRow("open list ex, read-only choice") << OpenListEx << true << open << 0x81208u;
    QTest::newRow("save") << Save << false << save << 0xAu;
    QTest::newRow("save ex") << SaveEx << false << save << 0xAu;
}

void TestFileDialogs::record()
{
    QFETCH(Function, function);
    QFETCH(bool, readOnly);
    // Shown so it has a native window id, which the record's owner field is expected to carry.
    QWidget parent;
    parent.show();
    QVERIFY(parent.effectiveWinId() != 0);

    // No answer is written, so the call returns nothing and only the record built for the backend
    // is examined.
    scripted.accept = false;
    // The directory holds <, >, | and ". The expected file text "/data/newx.txt" is that path with
    // those four characters removed.
    QVERIFY(Call(function, &parent, QStringLiteral("Pick one"), QStringLiteral("/data/<new>|x\".txt"), QStringLiteral("Text"),
                 QStringLiteral("txt"), readOnly)
                .isEmpty());
    QCOMPARE(scripted.seen.size(), 1);
    const SeenRecord &seen = scripted.seen.first();
    QTEST(int(seen.kind), "kind");
    QTEST(seen.flags, "flags");
    QCOMPARE(seen.size, 88u);
    QCOMPARE(seen.owner, std::uintptr_t(parent.effectiveWinId()));
    QCOMPARE(seen.maxFile, 65535u);
    QCOMPARE(Q(seen.file), QStringLiteral("/data/newx.txt"));
    QVERIFY(seen.fileTerminated);
    QVERIFY(seen.hasInitialDir);
    QCOMPARE(Q(seen.initialDir), QStringLiteral("newx.txt"));   // the last component only
    QCOMPARE(Q(seen.title), QStringLiteral("Pick one"));
    // The label gets its patterns appended in parentheses, then the patterns follow as their own
    // text, then the closing empty text.
    QCOMPARE(Q(seen.filter), QStringLiteral("Text (*.txt)\0*.txt\0\0"));
    QVERIFY(seen.hasDefaultExtension);
    QCOMPARE(Q(seen.defaultExtension), QStringLiteral("txt"));
    QCOMPARE(seen.filterIndex, 0u);
}

void TestFileDialogs::recordWithoutParentOrDirectory()
{
    scripted.accept = false;
    // A null parent, an empty directory and an empty filter list: owner 0, an empty file buffer,
    // no initial directory pointer, and a title pointer set to an empty text.
    QVERIFY(getSaveFileNameEx(nullptr, QString(), QString(), {}).isEmpty());
    // A directory longer than the file buffer: cut, and still terminated.
    const QString longPath = QLatin1Char('/') + QString(70000, QLatin1Char('a'));
    // 70,001 units against a 65,535-unit buffer: the expected file text is the first 65,534 units
    // followed by one NUL.
    QVERIFY(getOpenFileName(nullptr, QString(), longPath, QString(), QString(), false).isEmpty());

    QCOMPARE(scripted.seen.size(), 2);
    const SeenRecord &bare = scripted.seen.at(0);
    QCOMPARE(bare.owner, std::uintptr_t(0));
    QVERIFY(bare.file.empty());
    QVERIFY(!bare.hasInitialDir);
    QVERIFY(bare.hasTitle);
    QVERIFY(bare.title.empty());

    const SeenRecord &cut = scripted.seen.at(1);
    QVERIFY(cut.fileTerminated);
    QCOMPARE(Q(cut.file), longPath.left(65534));
}

void TestFileDialogs::filterBuffer()
{
    scripted.accept = false;
    // The "%1" and "%2" in a label must stay literal. The NULs inside the last label and extension
    // are expected to be dropped, giving "no* (*.ab)", so they cannot split the list.
    getOpenFileNameListEx(nullptr, QString(), QString(),
                          {FileDialogFilterData(), FileDialogFilterData(QStringLiteral("Images"), L({"png", "jpg"})),
                           FileDialogFilterData(QStringLiteral("100%2 of %1"), QStringLiteral("x")),
                           FileDialogFilterData(QStringLiteral("no\0*\0"), QStringList{QStringLiteral("a\0b")})},
                          false);
    getOpenFileNameEx(nullptr, QString(), QString(), {}, false);
    QCOMPARE(scripted.seen.size(), 2);

    const SeenRecord &entries = scripted.seen.at(0);
    QCOMPARE(Q(entries.filter), QStringLiteral("All files (*.*)\0*.*\0Images (*.png, *.jpg)\0*.png; *.jpg\0"
                                             "100%2 of %1 (*.x)\0*.x\0no* (*.ab)\0*.ab\0\0"));
    QVERIFY(entries.hasDefaultExtension);
    // The default extension comes from the first entry, which is the all-files one and has none:
    // the pointer is set but the text is empty.
    QVERIFY(entries.defaultExtension.empty());   // the first entry has none

    // No entries: an empty list, and no default extension.
    const SeenRecord &none = scripted.seen.at(1);
    QVERIFY(none.hasFilter);
    // No entries still give a filter pointer, to a buffer holding only the closing NUL.
    QCOMPARE(none.filter, u"\0"s);
    QVERIFY(!none.hasDefaultExtension);
}

void TestFileDialogs::readFilters_data()
{
    QTest::addColumn<std::u16string>("buffer");   // closed with two more NULs
    QTest::addColumn<QStringList>("entries");      // label, patterns, label, patterns, ...
    QTest::newRow("two entries") << u"Text\0*.txt\0All\0*.*"s << L({"Text", "*.txt", "All", "*.*"});
    // A label with no patterns text after it is not returned; reading stops there.
    QTest::newRow("a label without patterns ends the list") << u"Text\0*.txt\0Alone"s << L({"Text", "*.txt"});
    // Units that QString::fromUtf16 reads as byte-order marks begin a text like any other.
    QTest::newRow("label begins with U+FEFF") << u"\uFEFFText\0*.txt\0All\0*.*"s
                                              << QStringList{QStringLiteral("\uFEFFText"), QStringLiteral("*.txt"),
                                                             QStringLiteral("All"), QStringLiteral("*.*")};
    QTest::newRow("label is U+FFFE") << u"\uFFFE\0*.txt"s << QStringList{QStringLiteral("\uFFFE"), QStringLiteral("*.txt")};
    QTest::newRow("patterns begin with U+FFFE") << u"Text\0\uFFFE*.txt"s
                                                << QStringList{QStringLiteral("Text"), QStringLiteral("\uFFFE*.txt")};
}

void TestFileDialogs::readFilters()
{
    QFETCH(std::u16string, buffer);
    // Two more NULs close the list whatever text the row ends with, so ReadFilters always finds
    // the end inside the buffer.
    buffer += u"\0\0"s;
    QStringList entries;
    // ReadFilters yields label and patterns pairs, flattened here in that order to match the rows.
    for (const auto &entry : Dialogs::QtFileDialogBackend::ReadFilters(buffer.data()))
        entries << entry.first << entry.second;
    QTEST(entries, "entries");
}

void TestFileDialogs::answers_data()
{
    QTest::addColumn<Function>("function");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<std::u16string>("answer");
    QTest::addColumn<int>("fillRest");   // not 0: the unit every other one of the buffer is
    QTest::addColumn<QStringList>("paths");

    // x is used as fillRest, so every unit after the answer is 'x' and no stray NUL can end a text
    // early.
    const int none = 0, x = u'x';
    // addRow formats the enum's value into the row name, giving one cancelled row per helper.
    for (Function f : {OpenEx, SaveEx, OpenListEx})
        QTest::addRow("cancelled %d", f) << f << false << u"/data/a.txt\0"s << none << QStringList();
    QTest::newRow("open: one path") << OpenEx << true << u"/data/a.txt\0"s << none << L({"/data/a.txt"});
    QTest::newRow("save: one path") << SaveEx << true << u"/data/a b.txt\0"s << none << L({"/data/a b.txt"});
    // A list answer is the folder, then each name, then an empty text; each name is joined to the
    // folder with one slash.
    QTest::newRow("list: three files in a folder")
        << OpenListEx << true << u"/data\0a.txt\0b.txt\0c d.txt\0\0"s << none
        << L({"/data/a.txt", "/data/b.txt", "/data/c d.txt"});
    QTest::newRow("list: one file") << OpenListEx << true << u"/data/a.txt\0\0"s << none << L({"/data/a.txt"});
    // In the root no second slash is added: "/" and "a" give "/a".
    QTest::newRow("list: files in the root") << OpenListEx << true << u"/\0a\0b\0\0"s << none << L({"/a", "/b"});
    QTest::newRow("list: names below the folder") << OpenListEx << true << u"/d\0x/a\0y/b\0\0"s << none
                                                  << L({"/d/x/a", "/d/y/b"});
    // Units that QString::fromUtf16 reads as byte-order marks begin a name like any other.
    QTest::newRow("open: path begins with U+FFFE") << OpenEx << true << u"\uFFFEdata/a\0"s << none
                                                   << QStringList{QStringLiteral("\uFFFEdata/a")};
    QTest::newRow("list: names begin with U+FEFF and U+FFFE")
        << OpenListEx << true << u"/d\0\uFEFFa\0\uFFFEb\0\0"s << none
        << QStringList{QStringLiteral("/d/\uFEFFa"), QStringLiteral("/d/\uFFFEb")};

    // Answers no dialog should give: each has one defined result, read inside the buffer.
    QTest::newRow("open: accepted, empty") << OpenEx << true << u"\0"s << none << QStringList();
    QTest::newRow("list: accepted, empty") << OpenListEx << true << u"\0\0"s << none << QStringList();
    QTest::newRow("open: text after the path") << OpenEx << true << u"/data/a.txt\0junk"s << x
                                               << L({"/data/a.txt"});
    QTest::newRow("list: texts after the closing NUL")
        << OpenListEx << true << u"/d\0a\0\0junk\0more\0\0"s << none << L({"/d/a"});
    // With fillRest x the buffer has no NUL at all, and the expected result is nothing rather than
    // text read past the buffer.
    QTest::newRow("open: no NUL in the whole buffer") << OpenEx << true << u"/data/a"s << x << QStringList();
    QTest::newRow("save: no NUL in the whole buffer") << SaveEx << true << u""s << x << QStringList();
    QTest::newRow("list: last name runs into the end")
        << OpenListEx << true << u"/d\0a\0b"s << x << QStringList();
    QTest::newRow("list: folder runs into the end") << OpenListEx << true << u"/d"s << x << QStringList();
    // The whole buffer taken: its last unit ends the last text. The list must still be
    // closed inside it, a single path need not.
    const std::u16string longest(0xFFFF - 4, u'n');   // the buffer holds 0xFFFF units
    // "/d\0" (3) + 65,531 + NUL = 65,535 units: the last name ends on the last unit, leaving no
    // room for the list's closing NUL, so nothing is returned.
    QTest::newRow("list: last name ends at the last unit, list not closed")
        << OpenListEx << true << u"/d\0"s + longest + u'\0' << x << QStringList();
    QTest::newRow("list: one path ends at the last unit, list not closed")
        << OpenListEx << true << u"/d/"s + longest + u'\0' << x << QStringList();
    // "/d\0" (3) + 65,530 + two NULs = 65,535 units: the closing NUL is the last unit, so the one
    // path is returned.
    QTest::newRow("list: closed at the last unit")
        << OpenListEx << true << u"/d\0"s + longest.substr(1) + u"\0\0"s << x << QStringList{QStringLiteral("/d/") + Q(longest.substr(1))};
    // "/d/" (3) + 65,531 + NUL = 65,535 units: a single path only needs its own NUL, which is the
    // last unit, so it is accepted.
    QTest::newRow("open: one path ends at the last unit")
        << OpenEx << true << u"/d/"s + longest + u'\0' << x << QStringList{QStringLiteral("/d/") + Q(longest)};
}

void TestFileDialogs::answers()
{
    QFETCH(Function, function);
    QFETCH(bool, accept);
    QFETCH(std::u16string, answer);
    QFETCH(int, fillRest);
    scripted.accept = accept;
    scripted.answer = answer;
    scripted.fillRest = char16_t(fillRest);
    // Every other argument is empty, so only the scripted answer decides the result.
    QTEST(Call(function, nullptr, QString(), QString(), QString(), QString(), false), "paths");
}

void TestFileDialogs::writeFileNames_data()
{
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<quint32>("units");
    QTest::addColumn<bool>("written");
    QTest::addColumn<std::u16string>("buffer");

    // A single path is written with FileMustExist alone; lists use AllowMultiSelect, which
    // switches to the folder-then-names form.
    const quint32 one = Dialogs::FileMustExist, many = Dialogs::AllowMultiSelect;
    QTest::newRow("one path") << one << L({"/d/a"}) << 16u << true << u"/d/a\0"s;
    QTest::newRow("list: one path") << many << L({"/d/a"}) << 16u << true << u"/d/a\0\0"s;
    QTest::newRow("list: one folder") << many << L({"/d/a", "/d/b c"}) << 16u << true << u"/d\0a\0b c\0\0"s;
    QTest::newRow("list: the root") << many << L({"/a", "/b"}) << 16u << true << u"/\0a\0b\0\0"s;
    QTest::newRow("list: folders apart") << many << L({"/d/x/a", "/d/y/b"}) << 16u << true << u"/d\0x/a\0y/b\0\0"s;
    // The shared folder is found by whole components: "/d/ab/x" and "/d/a/y" share "/d", not
    // "/d/a".
    QTest::newRow("list: a folder whose name starts another")
        << many << L({"/d/ab/x", "/d/a/y"}) << 16u << true << u"/d\0ab/x\0a/y\0\0"s;
    // "/d\0a\0b\0\0" is 3 + 2 + 2 + 1 = 8 units, so eight is the smallest buffer that takes it;
    // seven fails below.
    QTest::newRow("exactly fits") << many << L({"/d/a", "/d/b"}) << 8u << true << u"/d\0a\0b\0\0"s;
    QTest::newRow("one unit short") << many << L({"/d/a", "/d/b"}) << 7u << false << u""s;
    // "/d/a\0" needs five units, so four writes nothing.
    QTest::newRow("one path, one unit short") << one << L({"/d/a"}) << 4u << false << u""s;
    QTest::newRow("nothing chosen") << many << QStringList() << 16u << false << u""s;
}

void TestFileDialogs::writeFileNames()
{
    QFETCH(quint32, flags);
    QFETCH(QStringList, paths);
    QFETCH(quint32, units);
    QFETCH(bool, written);
    QFETCH(std::u16string, buffer);

    std::u16string file(units, u'#');   // what was there stays unless all of the answer fits
    Dialogs::OpenFileName record;
    record.Flags = flags;
    record.lpstrFile = file.data();
    record.nMaxFile = units;
    QCOMPARE(Dialogs::WriteFileNames(record, paths), written);
    QCOMPARE(Q(file.substr(0, buffer.size())), Q(buffer));
    // Every unit past the expected text must still be '#'; where nothing is written the expected
    // text is empty, so the whole buffer must be untouched.
    QVERIFY(file.find_first_not_of(u'#', buffer.size()) == std::u16string::npos);
}

void TestFileDialogs::qtDialogFromRecord_data()
{
    QTest::addColumn<Function>("function");
    QTest::addColumn<QString>("directory");     // "@" stands for the test's folder
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("acceptMode");
    QTest::addColumn<bool>("confirmOverwrite");
    QTest::addColumn<QString>("shownDirectory");
    QTest::addColumn<QString>("name");          // the name field's path, empty for none

    const int existing = QFileDialog::ExistingFile, files = QFileDialog::ExistingFiles, any = QFileDialog::AnyFile;
    const int open = QFileDialog::AcceptOpen, save = QFileDialog::AcceptSave;
    QTest::newRow("open in a folder") << OpenEx << "@" << existing << open << false << "@" << "";
    QTest::newRow("open list in a folder") << OpenListEx << "@" << files << open << false << "@" << "";
    // The characters <, > and | are dropped from the name, giving "newx.txt" in the test folder.
    QTest::newRow("save a new name in a folder") << SaveEx << "@/<new>|x.txt" << any << save << true << "@" << "@/newx.txt";
    // Folders that do not exist yet: the dialog is expected to open the test folder while the name
    // field holds the full path.
    QTest::newRow("save below folders still to come")
        << SaveEx << "@/new/deeper/x.txt" << any << save << true << "@" << "@/new/deeper/x.txt";
    // A relative path is resolved against the current directory, which the test sets to its
    // folder.
    QTest::newRow("a relative folder that is not there")
        << SaveEx << "nowhere-such/x.txt" << any << save << true << "@" << "@/nowhere-such/x.txt";
}

void TestFileDialogs::qtDialogFromRecord()
{
    QFETCH(Function, function);
    QFETCH(QString, directory);
    QVERIFY(folder.isValid());
    // Makes the relative row resolve inside the test folder.
    QDir::setCurrent(folder.path());
    const QString at = folder.path();
    QWidget parent;
    parent.show();

    scripted.accept = false;
    // Builds the Qt dialog from the live record while the helper waits in Run, so it sees exactly
    // what a real backend would be given.
    scripted.inspect = [&](Dialogs::FileDialogBackend::Kind kind, Dialogs::OpenFileName &record) {
        const std::unique_ptr<QFileDialog> dialog = Dialogs::QtFileDialogBackend::Build(kind, record);
        QCOMPARE(dialog->parentWidget(), &parent);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Choose files"));
        QTEST(int(dialog->fileMode()), "fileMode");
        QTEST(int(dialog->acceptMode()), "acceptMode");
        QTEST(!dialog->testOption(QFileDialog::DontConfirmOverwrite), "confirmOverwrite");
        QFETCH(QString, shownDirectory);
        QCOMPARE(dialog->directory().absolutePath(), shownDirectory.replace(QLatin1Char('@'), at));
        QFETCH(QString, name);
        if (!name.isEmpty())
            QCOMPARE(dialog->selectedFiles(), QStringList(name.replace(QLatin1Char('@'), at)));
        // The labels as the caller wrote them; the patterns the files are matched by.
        QCOMPARE(dialog->nameFilters(), (L({"Images (*.png, *.jpg) (*.png *.jpg)", "All files (*.*) (*)"})));
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        QCOMPARE(types->itemText(0), QStringLiteral("Images (*.png, *.jpg)"));
        QCOMPARE(types->itemText(1), QStringLiteral("All files (*.*)"));
        QCOMPARE(types->currentIndex(), 0);
        // Taken from the first entry's first extension.
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("png"));
    };
    const QList<FileDialogFilterData> filters{FileDialogFilterData(QStringLiteral("Images"), L({"png", "jpg"})),
                                              FileDialogFilterData()};
    directory.replace(QLatin1Char('@'), at);
    const QString caption = QStringLiteral("Choose files");
    if (function == OpenEx)
        getOpenFileNameEx(&parent, caption, directory, filters, false);
    else if (function == OpenListEx)
        getOpenFileNameListEx(&parent, caption, directory, filters, false);
    else
        getSaveFileNameEx(&parent, caption, directory, filters);
    // Confirms the backend was reached once, so the checks in inspect actually ran.
    QCOMPARE(scripted.seen.size(), 1);

    // Without entries: the dialog's own list and no suffix.
    scripted.inspect = [](Dialogs::FileDialogBackend::Kind kind, Dialogs::OpenFileName &record) {
        const std::unique_ptr<QFileDialog> dialog = Dialogs::QtFileDialogBackend::Build(kind, record);
        QCOMPARE(dialog->nameFilters(), QFileDialog().nameFilters());
        QVERIFY(dialog->defaultSuffix().isEmpty());
    };
    getOpenFileNameEx(nullptr, QString(), directory, {}, false);
    QCOMPARE(scripted.seen.size(), 2);
}

void TestFileDialogs::qtDialogListsByFilter_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("extensions");
    QTest::addColumn<QStringList>("listed");    // of a.schön, b.txt, c.md, x.tar(1), y.a(b), b, d.my ext, Data
    QTest::addColumn<QString>("shown");         // the entry's text in the type list

    QTest::newRow("plain") << "Text" << L({"txt"}) << L({"b.txt"}) << "Text (*.txt)";
    QTest::newRow("description with parentheses") << "Text (1)" << L({"txt"}) << L({"b.txt"}) << "Text (1) (*.txt)";
    QTest::newRow("parentheses inside a word") << "tar(1)" << L({"txt"}) << L({"b.txt"}) << "tar(1) (*.txt)";
    // ";;" is expected to become "; " and the line break a space in the shown label.
    QTest::newRow("description with ;; and a line break") << "a;;b\nc" << L({"md"}) << L({"c.md"}) << "a; b c (*.md)";
    // Patterns that the dialog's "label (patterns)" form does not admit.
    QTest::newRow("extension beyond ASCII") << "Data" << L({"schön"}) << L({"a.schön"}) << "Data (*.schön)";
    QTest::newRow("one of two beyond ASCII") << "Data" << L({"txt", "schön"}) << L({"a.schön", "b.txt"})
                                             << "Data (*.txt, *.schön)";
    QTest::newRow("extension with parentheses") << "Data" << L({"tar(1)"}) << L({"x.tar(1)"}) << "Data (*.tar(1))";
    // Given alone, "*.a(b)" would read as the form with the pattern "b".
    QTest::newRow("extension ending in a parenthesised part") << "Data" << L({"a(b)"}) << L({"y.a(b)"}) << "Data (*.a(b))";
    QTest::newRow("extension with a space") << "Data" << L({"my ext"}) << L({"d.my ext"}) << "Data (*.my ext)";
}

void TestFileDialogs::qtDialogListsByFilter()
{
    // The real dialog's file list, not only its filter texts: the files the selected entry
    // lets through. The entry is the second, after one of patterns alone.
    QFETCH(QString, description);
    QFETCH(QStringList, extensions);
    QFETCH(QStringList, listed);
    QFETCH(QString, shown);
    QTemporaryDir files;
    QVERIFY(files.isValid());
    // Empty files; "b" and "Data" have no extension, so no row's patterns should let them through.
    for (const char *name : {"a.schön", "b.txt", "c.md", "x.tar(1)", "y.a(b)", "b", "d.my ext", "Data"}) {
        QFile file(files.filePath(QString::fromUtf8(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QStringList seen;
    QString entry;
    int selected = -1;
    scripted.accept = false;
    scripted.inspect = [&](Dialogs::FileDialogBackend::Kind kind, Dialogs::OpenFileName &record) {
        // The index counts from one: 2 picks the second entry, which shows as combo index 1.
        record.nFilterIndex = 2;
        const std::unique_ptr<QFileDialog> dialog = Dialogs::QtFileDialogBackend::Build(kind, record);
        // The non-native dialog owns a QFileSystemModel whose rows can be read here.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        auto *model = dialog->findChild<QFileSystemModel *>();
        QVERIFY(model);
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        // Rows are read only after the model reports the folder loaded; before that it may list
        // nothing.
        QTRY_VERIFY(std::any_of(loaded.begin(), loaded.end(), [&](const QList<QVariant> &arguments) {
            return arguments.value(0).toString() == files.path();
        }));
        const QModelIndex root = model->index(files.path());
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex index = model->index(row, 0, root);
            if (index.flags() & Qt::ItemIsEnabled)   // a filter may also grey out what it rejects
                seen << index.data().toString();
        }
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        // The first entry's non-ASCII pattern must still show as written in its label.
        QCOMPARE(types->itemText(0), QStringLiteral("Other (*.zzzü)"));
        entry = types->currentText();
        selected = types->currentIndex();
    };
    getOpenFileNameListEx(nullptr, QString(), files.path(),
                          {FileDialogFilterData(QStringLiteral("Other"), QStringLiteral("zzzü")), FileDialogFilterData(description, extensions)},
                          false);
    QCOMPARE(scripted.seen.size(), 1);
    seen.sort();
    QCOMPARE(seen, listed);
    QCOMPARE(entry, shown);
    QCOMPARE(selected, 1);
}

void TestFileDialogs::qtDialogEndToEnd()
{
    // The real dialog, with a person's answers typed into it.
    Dialogs::SetFileDialogBackend(nullptr);
    QVERIFY(folder.isValid());
    const QDir dir(folder.path());
    for (const char *name : {"a.txt", "b c.txt", "d.png"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QWidget parent;
    parent.show();
    // Arms the action before the blocking call; a null text rejects the dialog instead of typing.
    auto type = [](const QString &text) {
        WhenDialogShows([text](QFileDialog *dialog) {
            if (text.isNull()) {
                dialog->reject();
                return;
            }
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(text);
            static_cast<QDialog *>(dialog)->accept();   // QFileDialog's own, which reads the name field
        });
    };
    const QList<FileDialogFilterData> texts{FileDialogFilterData(QStringLiteral("Texts"), QStringLiteral("txt"))};

    // Quoted names are how several files are typed into the name field at once.
    type(QStringLiteral("\"a.txt\" \"b c.txt\""));
    QCOMPARE(getOpenFileNameListEx(&parent, QString(), dir.path(), texts, false),
             (QStringList{dir.filePath(QStringLiteral("a.txt")), dir.filePath(QStringLiteral("b c.txt"))}));
    type(QStringLiteral("a.txt"));
    QCOMPARE(getOpenFileNameListEx(&parent, QString(), dir.path(), texts, false), QStringList{dir.filePath(QStringLiteral("a.txt"))});
    type(QStringLiteral("b c.txt"));
    QCOMPARE(getOpenFileNameEx(&parent, QString(), dir.path(), texts, true), dir.filePath(QStringLiteral("b c.txt")));
    type(QStringLiteral("report"));   // the default extension is appended
    QCOMPARE(getSaveFileNameEx(&parent, QString(), dir.path(), texts), dir.filePath(QStringLiteral("report.txt")));
    // Rejected dialogs give an empty path and an empty list.
    type(QString());
    QCOMPARE(getSaveFileName(&parent, QString(), dir.path(), QString(), QString()), QString());
    type(QString());
    QCOMPARE(getOpenFileNameList(&parent, QString(), dir.path(), QString(), QString(), false), QStringList());
}

void TestFileDialogs::qtDialogParentGoesWhileShown()
{
    Dialogs::SetFileDialogBackend(nullptr);
    QPointer<QWidget> parent = new QWidget;
    parent->show();
    // The QPointer is captured by value, so deleting through it while the dialog is shown leaves
    // the test's own pointer null.
    WhenDialogShows([parent](QFileDialog *) { delete parent.data(); });
    // The call must come back with nothing once its parent is gone, and the pointer must then be
    // null.
    QCOMPARE(getOpenFileNameEx(parent, QString(), folder.path(), {}, false), QString());
    QVERIFY(!parent);
}

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
