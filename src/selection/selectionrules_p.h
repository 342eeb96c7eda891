#pragma once

// The path tests of the check-box rules, and the indexes that answer them quickly.

#include <QHash>
#include <QModelIndex>
#include <QSet>
#include <QString>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace VelmoraQT::SelectionRules {

inline bool IsSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

// Path `p` lies below path `q`: longer, a separator right after q's length, and p starts
// with q, letter case ignored (as toLower maps it).
inline bool LiesBelow(const QString &p, const QString &q)
{
    return p.size() > q.size() && IsSeparator(p[q.size()]) && p.toLower().startsWith(q.toLower());
}

// Whether lower-casing keeps the text's length (it does but for a few letters, such as
// U+0130, whose lower case is two units): the quick tests below are exact only then.
inline bool LowerKeepsLength(const QString &text) { return text.toLower().size() == text.size(); }

// Answers "does item x contain some item of a list" (x contains e when e's path lies below
// x's, or when x is e or one of e's ancestors, by node or by path ignoring case) in O(1)
// per question after O(list · depth) to build.
class Containment
{
public:
    // `pathOf` gives an index's path; `items` are the list's rows.
    template <typename PathOf>
    void Build(const std::vector<QModelIndex> &items, PathOf pathOf)
    {
        *this = Containment();
        built = true;
        for (const QModelIndex &item : items) {
            const QString path = pathOf(item);
            if (!LowerKeepsLength(path))
                exact = false;
            const QString lower = path.toLower();
            for (int k = 0; k < path.size(); ++k) {
                if (IsSeparator(path[k]))
                    below.insert(lower.left(k));
            }
            for (QModelIndex step = item; step.isValid(); step = step.parent()) {
                nodes.insert(step.internalPointer());
                folded.insert(pathOf(step).toCaseFolded());
            }
        }
    }
    bool Built() const { return built; }
    // False when a path of the list lower-cases to another length: ask the rule itself.
    bool Exact() const { return exact; }
    bool ContainsSome(const QModelIndex &x, const QString &path) const
    {
        return nodes.contains(x.internalPointer()) || folded.contains(path.toCaseFolded())
            || below.contains(path.toLower());
    }

private:
    bool built = false;
    bool exact = true;
    QSet<QString> below;        // lower-cased path prefixes that end before a separator
    QSet<const void *> nodes;   // the items and their ancestors
    QSet<QString> folded;       // their paths, case-folded
};

// The longest entry of a list that lies below a path, and the longest one a path lies
// below, by length (the rule compares only lengths): O(depth) and O(entries below).
class DeepestEntries
{
public:
    void Build(const std::vector<QString> &entries)
    {
        sorted.clear();
        byLower.clear();
        exact = true;
        for (const QString &entry : entries) {
            if (!LowerKeepsLength(entry))
                exact = false;
            const QString lower = entry.toLower();
            sorted.emplace_back(lower, entry.size());
            int &longest = byLower[lower];
            longest = std::max(longest, int(entry.size()));
        }
        std::sort(sorted.begin(), sorted.end());
        list = entries;
        built = true;
    }
    bool Built() const { return built; }

    // Lengths of the longest entry below `path` and above it; 0 when there is none (an
    // entry that is the empty text counts as none, as the rule's empty answer does).
    std::pair<int, int> Deepest(const QString &path) const
    {
        if (!exact || !LowerKeepsLength(path))
            return Scan(path);
        const QString lower = path.toLower();
        int below = 0, above = 0;
        for (const QChar separator : {QLatin1Char('/'), QLatin1Char('\\')}) {
            const QString prefix = lower + separator;
            for (auto it = std::lower_bound(sorted.begin(), sorted.end(), std::make_pair(prefix, 0));
                 it != sorted.end() && it->first.startsWith(prefix); ++it)
                below = std::max(below, it->second);
        }
        for (int k = 0; k < path.size(); ++k) {
            if (IsSeparator(path[k])) {
                const auto found = byLower.constFind(lower.left(k));
                if (found != byLower.constEnd())
                    above = std::max(above, found.value());
            }
        }
        return {below, above};
    }

private:
    // The rule as written, entry by entry.
    std::pair<int, int> Scan(const QString &path) const
    {
        int below = 0, above = 0;
        for (const QString &entry : list) {
            if (LiesBelow(entry, path))
                below = std::max(below, int(entry.size()));
            if (LiesBelow(path, entry))
                above = std::max(above, int(entry.size()));
        }
        return {below, above};
    }

    bool built = false;
    bool exact = true;
    std::vector<std::pair<QString, int>> sorted;   // lower-cased entries and their lengths
    QHash<QString, int> byLower;                   // the longest length of each lower-cased entry
    std::vector<QString> list;
};

} // namespace VelmoraQT::SelectionRules
