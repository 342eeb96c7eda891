// The answers of the file dialogs, as the dialog writes them into the caller's file buffer,
// read by getOpenFileNameEx, getOpenFileNameListEx and getSaveFileNameEx; the dialog's own
// writer (Dialogs::WriteFileNames) and reader of filter buffers (ReadFilters, NameFilter).
//
// The first byte of an input chooses what the rest is:
//   mode & 3 == 0, 1, 2   UTF-16 units that fill the file buffer of an open, multi-selection
//                         open or save dialog that reports success; with bit 2 the rest of
//                         the buffer is filled with 'x', so that the answer can run into its end
//   mode & 7 == 3         UTF-8 text whose lines are the paths a user chose, written with
//                         WriteFileNames and read back
//   mode & 7 == 7         UTF-16 units, closed with two NULs: a filter buffer
//
// Properties: a buffer that parses gives paths without NUL characters, and exactly those
// the buffer's format describes (an independent reading of it below); paths written with
// WriteFileNames read back as they were, and fail only when they cannot be written; a
// filter entry's name filter gives the dialog back the entry's patterns.

#include "fuzzsupport.h"

#include "dialogs/openfilename.h"
#include "dialogs/qtfiledialogbackend.h"
#include "util/filedialogs.h"

#include <QDir>
#include <QRegularExpression>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace VelmoraQT;

namespace {

class ScriptedDialog : public Dialogs::FileDialogBackend
{
public:
    std::function<bool(Dialogs::OpenFileName &)> answer;
    bool Run(Kind, Dialogs::OpenFileName &record) override { return answer(record); }
};

ScriptedDialog dialog;

// `n` UTF-16 units as they are, whatever the first one is.
QString Units(const char16_t *units, std::size_t n)
{
    return QString(reinterpret_cast<const QChar *>(units), int(n));
}

// The texts of the file buffer as its format describes them: the first text alone, or with
// `list` the texts up to the empty one. No answer when a text, or the list, is not closed
// inside the buffer.
QStringList Expected(const std::vector<char16_t> &buffer, bool list)
{
    QStringList texts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < buffer.size() && buffer[end])
            ++end;
        if (end == buffer.size())
            return QStringList();
        if (end == start)
            break;
        texts << Units(buffer.data() + start, end - start);
        if (!list)
            break;
        start = end + 1;
    }
    if (texts.size() <= 1)
        return texts;
    QStringList paths;
    const QString folder = texts.first().endsWith(QLatin1Char('/')) ? texts.first() : texts.first() + QLatin1Char('/');
    for (int i = 1; i < texts.size(); ++i)
        paths << folder + texts.at(i);
    return paths;
}

void Answers(int kind, bool fill, const std::uint8_t *data, std::size_t size)
{
    std::vector<char16_t> written;
    dialog.answer = [&](Dialogs::OpenFileName &record) {
        const std::size_t units = std::min<std::size_t>(size / 2, record.nMaxFile);
        std::memcpy(record.lpstrFile, data, units * 2);
        if (fill)
            std::fill(record.lpstrFile + units, record.lpstrFile + record.nMaxFile, u'x');
        written.assign(record.lpstrFile, record.lpstrFile + record.nMaxFile);
        return true;
    };
    const QList<FileDialogFilterData> filters{FileDialogFilterData()};
    QStringList paths;
    if (kind == 0)
        paths = QStringList(getOpenFileNameEx(nullptr, QString(), QString(), filters, false));
    else if (kind == 1)
        paths = getOpenFileNameListEx(nullptr, QString(), QString(), filters, true);
    else
        paths = QStringList(getSaveFileNameEx(nullptr, QString(), QString(), filters));
    if (kind != 1 && paths.first().isEmpty())
        paths.clear();
    FUZZ_CHECK(written.size() == 0xFFFF, QStringLiteral("a file buffer of %1 units").arg(written.size()));
    for (const QString &path : paths)
        FUZZ_CHECK(!path.isEmpty() && !path.contains(QChar(0)), path);
    const QStringList expected = Expected(written, kind == 1);
    FUZZ_CHECK(paths == expected, paths.join(QLatin1Char('|')) + QStringLiteral(" instead of ") + expected.join(QLatin1Char('|')));
}

void WrittenAndRead(const std::uint8_t *data, std::size_t size)
{
    QStringList chosen;
    for (const QString &line : QString::fromUtf8(reinterpret_cast<const char *>(data), int(size)).split(QLatin1Char('\n')))
        chosen << QDir::cleanPath(QLatin1Char('/') + line);
    bool wrote = false;
    dialog.answer = [&](Dialogs::OpenFileName &record) { return wrote = Dialogs::WriteFileNames(record, chosen); };
    const QStringList read = getOpenFileNameListEx(nullptr, QString(), QString(), {}, false);
    // What cannot be written: the root as one of several paths, which is no name in a
    // folder; a NUL inside a path; more than the buffer holds.
    bool writable = true;
    int units = chosen.size() > 1 ? 2 : 1;
    for (const QString &path : chosen) {
        writable = writable && !path.contains(QChar(0)) && (chosen.size() == 1 || path != QLatin1String("/"));
        units += path.size() + 1;
    }
    if (writable && units <= 0xFFFF)
        FUZZ_CHECK(wrote, chosen.join(QLatin1Char('|')));
    FUZZ_CHECK(read == (wrote ? chosen : QStringList()),
               read.join(QLatin1Char('|')) + QStringLiteral(" for ") + chosen.join(QLatin1Char('|')));
}

// The patterns the dialog takes from a name filter: those between the last parentheses when
// the text has the form "label (patterns)" with the characters that form admits, else every
// word, after white space is collapsed.
QStringList DialogPatterns(const QString &filter)
{
    static const QRegularExpression form(
        QStringLiteral("^(.*)\\(([a-zA-Z0-9_.,*? +;#\\-\\[\\]@\\{\\}/!<>\\$%&=^~:\\|]*)\\)$"));
    const QString text = filter.simplified();
    const QRegularExpressionMatch match = form.match(text);
    return (match.hasMatch() ? match.captured(2) : text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

void Filters(const std::uint8_t *data, std::size_t size)
{
    const std::size_t units = size / 2;
    std::unique_ptr<char16_t[]> buffer(new char16_t[units + 2]);
    std::memcpy(buffer.get(), data, units * 2);
    buffer[units] = buffer[units + 1] = 0;
    // The pairs the buffer holds: "label NUL patterns NUL" until an empty label or patterns.
    QList<QPair<QString, QString>> pairs;
    for (std::size_t at = 0;;) {
        std::size_t end = at;
        while (buffer[end])
            ++end;
        if (end == at || !buffer[end + 1])
            break;
        const QString label = Units(buffer.get() + at, end - at);
        at = end + 1;
        for (end = at; buffer[end];)
            ++end;
        pairs.append(qMakePair(label, Units(buffer.get() + at, end - at)));
        at = end + 1;
    }
    const QList<QPair<QString, QString>> entries = Dialogs::QtFileDialogBackend::ReadFilters(buffer.get());
    FUZZ_CHECK(entries == pairs, QStringLiteral("%1 entries read, %2 in the buffer").arg(entries.size()).arg(pairs.size()));
    for (const auto &entry : entries) {
        FUZZ_CHECK(!entry.first.isEmpty() && !entry.second.isEmpty(), entry.first + QLatin1Char('|') + entry.second);
        QStringList globs;
        for (const QString &pattern : entry.second.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            QString glob = pattern.trimmed();
            if (glob.isEmpty())
                continue;
            if (glob == QLatin1String("*.*"))
                glob = QStringLiteral("*");
            for (QChar &c : glob) {
                if (c.isSpace())
                    c = QLatin1Char('?');
            }
            globs << glob;
        }
        if (globs.isEmpty())
            globs << QStringLiteral("*");
        // The patterns-alone form writes a last ')' as "[)]".
        QStringList bare = globs;
        if (bare.last().endsWith(QLatin1Char(')')))
            bare.last().replace(bare.last().size() - 1, 1, QStringLiteral("[)]"));
        const QString filter = Dialogs::QtFileDialogBackend::NameFilter(entry.first, entry.second);
        const QStringList taken = DialogPatterns(filter);
        FUZZ_CHECK(taken == globs || taken == bare,
                   filter + QStringLiteral(" gives ") + taken.join(QLatin1Char('|')) + QStringLiteral(" for ") + globs.join(QLatin1Char('|')));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::Start(argc, argv);
    Dialogs::SetFileDialogBackend(&dialog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t mode = data[0];
    ++data;
    --size;
    if ((mode & 3) != 3)
        Answers(mode & 3, mode & 4, data, size);
    else if (!(mode & 4))
        WrittenAndRead(data, size);
    else
        Filters(data, size);
    return 0;
}
