#pragma once

#include <QList>
#include <QMimeType>
#include <QString>
#include <QStringView>

#include <vector>

// How the stand-in shell tells a file's type by its name: the shared MIME database's glob
// patterns, sorted into the few kinds that decide how much a name costs to classify. Set up
// once, on first use; every function may be called from any thread.
namespace Shell::Detail {

// A glob pattern of the shared MIME database and the type it names.
struct Glob
{
    QString type;
    QString pattern;
    bool caseSensitive = false;
};

// Every glob pattern of the shared MIME database.
const std::vector<Glob> &Globs();

// Whether the shell pattern `pattern` ('*', '?', "[a-z]", "[!a-z]"; any other character
// stands for itself) matches the whole of `text`. Letter case counts: give both lower-cased
// to ignore it. A '[' without its ']' stands for itself.
bool GlobMatches(QStringView pattern, QStringView text);

// What may claim a name besides plain extension patterns ("*.txt": "*." and then neither a
// wildcard nor another '.').
enum class Claim
{
    None,      // nothing: only plain extension patterns can claim it
    Endings,   // ending patterns only ("*.tar.gz", "*~"), and no whole name or other pattern
    Any,       // a whole-name pattern or one of the other patterns, or endings that take the
               // whole name (".tar.gz"), which the database answers unlike names with them
};

// Which patterns could claim `name`. `suffix`, for Claim::Endings: the name's longest suffix
// that any claiming pattern looks at (see the definition).
Claim ClaimOf(const QString &name, QString *suffix = nullptr);

// The database's types for `name` by its patterns; `claim` and `suffix` are ClaimOf's
// answers for it.
QList<QMimeType> TypesForFileName(const QString &name, Claim claim, const QString &suffix);

// Whether only `name`'s last extension decides its type by name (TypeFollowsExtension);
// `claim`: ClaimOf(name).
bool FollowsExtension(const QString &name, Claim claim);
bool FollowsExtension(const QString &name);

// What the plain extension patterns say of a name.
enum class ByExtension
{
    One,       // exactly one type lists its extension: that type, in `type`
    None,      // no type lists it
    Database,  // the table cannot tell: the database decides
};
ByExtension TypeByPlainExtension(const QString &name, QMimeType &type);

} // namespace Shell::Detail
