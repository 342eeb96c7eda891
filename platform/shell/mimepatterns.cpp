#include "shell/mimepatterns_p.h"

#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <mutex>
#include <string_view>
#include <unordered_set>

namespace Shell::Detail {

namespace {

// The UTF-16 units of `text`, which must outlive the view.
std::u16string_view View(const QString &text)
{
    return {reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size())};
}

// Whether `text` holds a character that makes a shell pattern of it ('*', '?', '[').
bool HasWildcard(const QString &text)
{
    return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?')) || text.contains(QLatin1Char('['));
}

// Whether `glob` is a plain extension pattern ("*.txt": "*." and then neither a wildcard
// nor another '.').
bool IsPlainExtension(const QString &glob)
{
    const QString extension = glob.mid(2);
    return glob.startsWith(QLatin1String("*.")) && !extension.isEmpty() && !extension.contains(QLatin1Char('.'))
        && !HasWildcard(extension);
}

} // namespace

// Every glob pattern of the shared MIME database, read once from its globs2 files (a line a
// pattern: "weight:type:pattern[:flags]"), which takes well under a millisecond. Without such
// a file, the types the database lists give them, at the price of reading every type's own
// file (about a third of a second). Any thread.
const std::vector<Glob> &Globs()
{
    static const std::vector<Glob> globs = [] {
        std::vector<Glob> made;
        const QStringList files = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime/globs2"));
        for (const QString &path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine()).trimmed();
                if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                    continue;
                const QStringList parts = line.split(QLatin1Char(':'));
                if (parts.size() < 3 || parts.size() > 4 || parts.at(1).isEmpty() || parts.at(2).isEmpty())
                    continue;
                const bool caseSensitive = parts.size() == 4 && parts.at(3).split(QLatin1Char(',')).contains(QLatin1String("cs"));
                made.push_back({parts.at(1), parts.at(2), caseSensitive});
            }
        }
        if (made.empty()) {
            for (const QMimeType &type : QMimeDatabase().allMimeTypes()) {
                for (const QString &glob : type.globPatterns())
                    made.push_back({type.name(), glob, false});
            }
        }
        return made;
    }();
    return globs;
}

// Whether the shell pattern `pattern` ('*', '?', "[a-z]", "[!a-z]"; any other character
// stands for itself) matches the whole of `text`. Letter case counts: give both lower-cased
// to ignore it. A '[' without its ']' stands for itself.
bool GlobMatches(QStringView pattern, QStringView text)
{
    qsizetype p = 0, t = 0;
    qsizetype starP = -1, starT = 0;   // after the last '*' seen, and where its match ends
    while (t < text.size()) {
        if (p < pattern.size()) {
            const QChar c = pattern[p];
            if (c == QLatin1Char('*')) {
                starP = ++p;
                starT = t;
                continue;
            }
            qsizetype next = p + 1;
            bool matches = false;
            if (c == QLatin1Char('?')) {
                matches = true;
            } else if (c == QLatin1Char('[')) {
                qsizetype first = p + 1;
                const bool negated = first < pattern.size() && pattern[first] == QLatin1Char('!');
                if (negated)
                    ++first;
                qsizetype close = first < pattern.size() && pattern[first] == QLatin1Char(']') ? first + 1 : first;
                while (close < pattern.size() && pattern[close] != QLatin1Char(']'))
                    ++close;
                if (close >= pattern.size()) {
                    matches = text[t] == c;
                } else {
                    bool inSet = false;
                    for (qsizetype i = first; i < close; ++i) {
                        if (i + 2 < close && pattern[i + 1] == QLatin1Char('-')) {
                            inSet = inSet || (text[t] >= pattern[i] && text[t] <= pattern[i + 2]);
                            i += 2;
                        } else {
                            inSet = inSet || text[t] == pattern[i];
                        }
                    }
                    matches = inSet != negated;
                    next = close + 1;
                }
            } else {
                matches = text[t] == c;
            }
            if (matches) {
                p = next;
                ++t;
                continue;
            }
        }
        if (starP < 0)
            return false;
        p = starP;   // let the last '*' take one more character
        t = ++starT;
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

// Which patterns of the MIME database other than plain extensions ("*.txt": "*." and then
// neither a wildcard nor another '.') could claim `name`. A name without '.' can match
// only those ("Makefile", "README*", "*~"), a few hundred of the thousands: tested at once
// here, so that a name none of them claims goes straight to its bytes instead of through
// every pattern (which the database does at tens of microseconds a name, under its one lock).
// A name with a '.' that none of them claims is one that only plain extensions, and so only
// its last extension, can claim (TypeFollowsExtension). Set up once; any thread.
//
// `suffix`, for Claim::Endings: the name's longest suffix that any claiming pattern looks
// at, the longer of the longest claiming ending and "." + the last extension. Both are
// suffixes of the name, so every ending or plain extension pattern that matches the name
// matches this suffix, and the reverse: what the database finds for the name by those
// patterns, it finds for every name with this suffix.
Claim ClaimOf(const QString &name, QString *suffix)
{
    // Three kinds, so that a name costs a few hash lookups: whole names ("makefile"), endings
    // ("*.tar.gz", "*~": a '*' and then no wildcard), and the few other patterns ("readme*",
    // "*.so.[0-9]*"), matched one by one. A regular expression for them cost thousands of
    // instructions a name (and one for all patterns tens of thousands), paid for every file
    // a listing describes.
    struct Patterns
    {
        QSet<QString> literal;                          // lower-cased
        QStringList endingTexts;                        // lower-cased, without the '*'; never changed
        std::unordered_set<std::u16string_view> endings;   // views of endingTexts
        // The lengths of the endings, each with the first characters of its endings: a name
        // whose character at that distance from its end is none of them ends in none of them
        // (nearly all endings begin with a '.'), which spares hashing its end for each length.
        std::vector<std::pair<int, QString>> endingLengths;
        QStringList others;                             // lower-cased
    };
    static const Patterns patterns = [] {
        Patterns made;
        for (const Glob &known : Globs()) {
            const QString &glob = known.pattern;
            if (IsPlainExtension(glob))
                continue;
            const QString ending = glob.mid(1);
            if (!HasWildcard(glob)) {
                made.literal.insert(glob.toLower());
            } else if (glob.startsWith(QLatin1Char('*')) && !ending.isEmpty() && !HasWildcard(ending)) {
                const QString lower = ending.toLower();
                made.endingTexts << lower;
                auto length = std::find_if(made.endingLengths.begin(), made.endingLengths.end(),
                                           [&lower](const auto &known) { return known.first == lower.size(); });
                if (length == made.endingLengths.end())
                    length = made.endingLengths.insert(made.endingLengths.end(), {lower.size(), QString()});
                if (!length->second.contains(lower.front()))
                    length->second += lower.front();
            } else {
                // Letter case is ignored: a pattern that tells it apart only ever claims fewer names.
                made.others << glob.toLower();
            }
        }
        for (const QString &ending : made.endingTexts)
            made.endings.insert(View(ending));
        return made;
    }();
    const QString lower = name.toLower();
    if (patterns.literal.contains(lower))
        return Claim::Any;
    for (const QString &other : patterns.others) {
        if (GlobMatches(other, lower))
            return Claim::Any;
    }
    int longest = 0;
    const std::u16string_view whole = View(lower);
    for (const auto &[length, firsts] : patterns.endingLengths) {
        if (length > longest && length <= lower.size() && firsts.contains(lower.at(lower.size() - length))
            && patterns.endings.count(whole.substr(whole.size() - std::size_t(length))))
            longest = length;
    }
    if (longest == 0)
        return Claim::None;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const int claimed = std::max(longest, dot >= 0 ? name.size() - dot : 0);
    // A name that is all its suffix (".tar.gz") is no name with that suffix to the database,
    // whose patterns want a name before their ending (it takes ".tar.gz" for "*.gz" after
    // ".tar"): it is answered on its own, as a name other patterns claim.
    if (claimed >= name.size())
        return Claim::Any;
    if (suffix)
        *suffix = name.right(claimed);
    return Claim::Endings;
}

// The database's types for `name` by its patterns (QMimeDatabase::mimeTypesForFileName). A
// name only ending and plain extension patterns claim ("report 2024.tar.gz") is answered by
// its claiming suffix (ClaimOf), once per suffix: the database tries every one of its
// patterns for each name and compiles the wildcard ones anew on every call (tens of
// microseconds a name, under its one lock), which folders of archives paid file by file.
// Any thread.
// `claim` and `suffix` are ClaimOf's answers for `name`.
QList<QMimeType> TypesForFileName(const QString &name, Claim claim, const QString &suffix)
{
    if (claim != Claim::Endings)
        return QMimeDatabase().mimeTypesForFileName(name);
    static std::mutex mutex;
    static QHash<QString, QList<QMimeType>> bySuffix;   // guarded by mutex; a few dozen at most
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found = bySuffix.constFind(suffix);
        if (found != bySuffix.constEnd())
            return *found;
    }
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(name);
    const std::lock_guard<std::mutex> lock(mutex);
    if (bySuffix.size() >= 4096)   // names of ever new suffixes; a lookup costs less than keeping them all
        bySuffix.clear();
    bySuffix.insert(suffix, types);
    return types;
}

// See TypeFollowsExtension. `claim`: ClaimOf(name).
bool FollowsExtension(const QString &name, Claim claim)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && dot + 1 < name.size() && !name.contains(QLatin1Char('/')) && claim == Claim::None;
}

bool FollowsExtension(const QString &name)
{
    return FollowsExtension(name, ClaimOf(name));
}

// The type of `name`, a name that only plain extension patterns can claim (FollowsExtension),
// by its last extension, from a table made once. The database finds it by walking every one
// of its patterns (a few hundred thousand instructions a name, under its one lock), which a
// listing of many new extensions paid twice on the GUI thread for each icon. The table tells
// only what it can tell for certain: that no pattern lists the extension in any letter case,
// or the one type that lists it, for an extension in lower case listed only in lower case by
// that one type. The rest (several types, a pattern in upper case such as "*.C", a name's
// extension in upper case) is left to the database.
ByExtension TypeByPlainExtension(const QString &name, QMimeType &type)
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> made;   // lower-cased extension -> type name; empty: the database's
        for (const Glob &known : Globs()) {
            const QString &glob = known.pattern;
            if (!IsPlainExtension(glob))
                continue;
            const QString extension = glob.mid(2);
            const QString key = extension.toLower();
            const auto found = made.constFind(key);
            if (known.caseSensitive || extension != key || (found != made.constEnd() && *found != known.type))
                made.insert(key, QString());
            else if (found == made.constEnd())
                made.insert(key, known.type);
        }
        return made;
    }();
    const QString extension = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
    const QString key = extension.toLower();
    const auto found = table.constFind(key);
    if (found == table.constEnd())
        return ByExtension::None;   // no such pattern in any letter case
    // A pattern in lower case may still be case-sensitive ("*.gs"), which the database does
    // not say: the table answers for extensions written as the patterns are.
    if (found->isEmpty() || extension != key)
        return ByExtension::Database;
    type = QMimeDatabase().mimeTypeForName(*found);
    return ByExtension::One;
}

} // namespace Shell::Detail
