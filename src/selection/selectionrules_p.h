#pragma once

// The path tests of the check-box rules, and the indexes that answer them quickly.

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
// with q. Letter case counts: names that differ only in case are two files here.
inline bool LiesBelow(const QString &p, const QString &q)
{
    return p.size() > q.size() && IsSeparator(p[q.size()]) && p.startsWith(q);
}

// Answers "does item x contain some item of a list" (x contains e when e's path lies below
// x's, or when x is e or one of e's ancestors, by node or by path) in O(1) per question
// after O(list · depth) to build.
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
            for (int k = 0; k < path.size(); ++k) {
                if (IsSeparator(path[k]))
                    below.insert(path.left(k));
            }
            for (QModelIndex step = item; step.isValid(); step = step.parent()) {
                nodes.insert(step.internalPointer());
                paths.insert(pathOf(step));
            }
        }
    }
    bool Built() const { return built; }
    bool ContainsSome(const QModelIndex &x, const QString &path) const
    {
        return nodes.contains(x.internalPointer()) || paths.contains(path) || below.contains(path);
    }

private:
    bool built = false;
    QSet<QString> below;        // path prefixes that end before a separator
    QSet<const void *> nodes;   // the items and their ancestors
    QSet<QString> paths;        // their paths
};

// The longest entry of a list that lies below a path, and the longest one a path lies
// below, by length (the rule compares only lengths): O(depth) and O(entries below).
class DeepestEntries
{
public:
    void Build(const std::vector<QString> &entries)
    {
        sorted.clear();
        entrySet.clear();
        for (const QString &entry : entries) {
            sorted.push_back(entry);
            entrySet.insert(entry);
        }
        std::sort(sorted.begin(), sorted.end());
        built = true;
    }
    bool Built() const { return built; }

    // Lengths of the longest entry below `path` and above it; -1 when there is none. The
    // empty text is an entry like any other: the path of the file system's root, "/",
    // without its separator, and every absolute path lies below it.
    std::pair<int, int> Deepest(const QString &path) const
    {
        int below = -1, above = -1;
        for (const QChar separator : {QLatin1Char('/'), QLatin1Char('\\')}) {
            const QString prefix = path + separator;
            for (auto it = std::lower_bound(sorted.begin(), sorted.end(), prefix);
                 it != sorted.end() && it->startsWith(prefix); ++it)
                below = std::max(below, int(it->size()));
        }
        for (int k = 0; k < path.size(); ++k) {
            if (IsSeparator(path[k]) && entrySet.contains(path.left(k)))
                above = std::max(above, k);
        }
        return {below, above};
    }

private:
    bool built = false;
    std::vector<QString> sorted;   // the entries, ordered
    QSet<QString> entrySet;       // the entries, for the walk up a path
};

} // namespace VelmoraQT::SelectionRules
