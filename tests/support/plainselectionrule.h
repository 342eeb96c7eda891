/*
 * Keeps its own include and exclude lists and recomputes a check state for each row on every call.
 * State and Box read the lists against the model's current tree. Check, SetSelectedItems and
 * RemoveEmptyExcludes change the lists the way the model's own setters are expected to. Nothing is
 * stored between calls, so results follow the model's loading as rows arrive.
 */
#pragma once

// The check-box rule of the include/exclude selection written the plain way, step by step,
// with nothing cached: what the model must answer, computed afresh on every question. It
// keeps lists of its own and asks the model only for the tree (rows, paths, the path
// table), so a test can run it beside the model and compare every box.

#include "selection/fileselectormodel.h"

#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

// The selector model with the protected parts of its base opened to tests.
class ProbedSelectorModel : public VelmoraQT::FileSelectorModel
{
public:
    using VelmoraQT::FileSelectorModel::FileSelectorModel;
    using VelmoraQT::BaseFileSelectorModel::GetInfoByPath;
    using VelmoraQT::BaseFileSelectorModel::GetMappedIndex;
    using VelmoraQT::BaseFileSelectorModel::GetInfosByPaths;
};

class PlainSelectionRule
{
public:
    explicit PlainSelectionRule(ProbedSelectorModel &model) : model(model) {}

    std::vector<QString> includes, excludes;

    // True when p lies strictly below q, compared case-sensitively: "/a/b" lies below "/a", but
    // "/ab" does not, since p[2] is 'b'. With q empty (the root), p must start with a separator.
    static bool LiesBelow(const QString &p, const QString &q)
    {
        return p.size() > q.size() && (p[q.size()] == QLatin1Char('/') || p[q.size()] == QLatin1Char('\\'))
            && p.startsWith(q);
    }
    static QString Trimmed(const QString &path)
    {
        // Strips every trailing separator: "/a/b//" gives "/a/b", and "/" gives the empty root
        // path.
        int end = path.size();
        while (end > 0 && (path[end - 1] == QLatin1Char('/') || path[end - 1] == QLatin1Char('\\')))
            --end;
        return path.left(end);
    }
    static bool In(const std::vector<QString> &list, const QString &path)
    {
        return std::find(list.begin(), list.end(), path) != list.end();
    }
    QString Path(const QModelIndex &index) const { return model.GetPathByIndex(index); }

    bool IsParent(const QModelIndex &a, const QModelIndex &b) const
    {
        // Invalid indexes count as null paths. Because the walk starts at a itself, IsParent(x, x)
        // is true, so the result means "a is b or lies below it", by path or by node.
        const QString pa = a.isValid() ? Path(a) : QString(), pb = b.isValid() ? Path(b) : QString();
        if (LiesBelow(pa, pb))
            return true;
        for (QModelIndex i = a; i.isValid(); i = i.parent()) {
            if (i.internalPointer() == b.internalPointer())
                return true;
            if (Path(i) == pb)
                return true;
        }
        return false;
    }
    bool IsIndexInParents(const std::vector<QModelIndex> &indexes, const QModelIndex &x) const
    {
        // True when x is some listed index itself or an ancestor of one of them.
        if (!x.isValid())
            return false;
        for (const QModelIndex &i : indexes) {
            if (IsParent(i, x))
                return true;
        }
        return false;
    }
    std::vector<QModelIndex> Indexes(const std::vector<QString> &paths) const
    {
        std::vector<QModelIndex> found;
        for (const QString &p : paths) {
            const QModelIndex i = model.GetIndexByPath(p, 0);
            if (i.isValid())
                found.push_back(i);
        }
        return found;
    }
    // The longest entry below (first) and above (second) `p`; none is no value (the empty text is the path of
    // the file system's root, an entry like any other).
    static std::pair<std::optional<QString>, std::optional<QString>> Deepest(const std::vector<QString> &list, const QString &p)
    {
        std::optional<QString> below, above;
        for (const QString &e : list) {
            // With >=, a later entry of equal length replaces an earlier one.
            if (LiesBelow(e, p) && (!below || e.size() >= below->size()))
                below = e;
            if (LiesBelow(p, e) && (!above || e.size() >= above->size()))
                above = e;
        }
        return {below, above};
    }
    // Decides by text alone, once no ancestor row is listed. A deeper include below p gives
    // partial; otherwise the deeper of the include and exclude above wins. For example, includes
    // {"/a"} and excludes {"/a/b"} make "/a/b/c" Unchecked, since "/a/b" is longer.
    Qt::CheckState ByPathOnly(const QString &p) const
    {
        const auto [ib, ia] = Deepest(includes, p);
        const auto [eb, ea] = Deepest(excludes, p);
        if (ib && (!eb || ib->size() > eb->size()))
            return Qt::PartiallyChecked;
        if (ia && (!ea || ia->size() > ea->size()))
            return Qt::Checked;
        return Qt::Unchecked;
    }
    bool ChildrenAre(const QModelIndex &x, Qt::CheckState state) const
    {
        for (int row = 0;; ++row) {
            const QModelIndex child = model.index(row, 0, x);
            if (!child.isValid())
                return true;
            if (State(child) != state)
                return false;
        }
    }
    Qt::CheckState State(const QModelIndex &x) const
    {
        if (includes.empty() || !x.isValid())
            return Qt::Unchecked;
        const std::vector<QModelIndex> e = Indexes(excludes);
        const QString p = Path(x);
        // An included row is fully checked unless some exclude resolves to it or to a row below
        // it.
        if (In(includes, p))
            return IsIndexInParents(e, x) ? Qt::PartiallyChecked : Qt::Checked;
        const std::vector<QModelIndex> i = Indexes(includes);
        if (In(excludes, p))
            return IsIndexInParents(i, x) ? Qt::PartiallyChecked : Qt::Unchecked;
        // The rowCount test keeps a childless row, for which ChildrenAre yields true, from turning
        // Checked.
        if (IsIndexInParents(i, x))
            return ChildrenAre(x, Qt::Checked) && model.rowCount(x) > 0 ? Qt::Checked : Qt::PartiallyChecked;
        // Above the top rows, the folder the tree shows is the last ancestor asked.
        for (QModelIndex a = x.parent();; a = a.parent()) {
            // Once the walk passes the top rows, the model's root path stands in for the invalid
            // index. If that path has no value, the step matches nothing.
            const std::optional<QString> above = a.isValid() ? std::optional<QString>(Path(a)) : model.GetRootPath();
            if (above && In(includes, *above)) {
                // Under an included ancestor, an exclude at or below x makes the row partial, or
                // unchecked once every child is unchecked.
                if (!IsIndexInParents(e, x))
                    return Qt::Checked;
                return ChildrenAre(x, Qt::Unchecked) ? Qt::Unchecked : Qt::PartiallyChecked;
            }
            if (above && In(excludes, *above))
                return Qt::Unchecked;
            // The root was asked and nothing matched, so the decision falls back to path text.
            if (!a.isValid())
                return ByPathOnly(p);
        }
    }
    // The box of a row as the model's data() must give it.
    Qt::CheckState Box(const QModelIndex &index) const { return State(model.GetMappedIndex(index)); }

    void RemoveChildren(std::vector<QString> &list, const QModelIndex &x) const
    {
        for (auto it = list.begin(); it != list.end();) {
            if (IsParent(model.GetIndexByPath(*it, 0), x))
                it = list.erase(it);
            else
                ++it;
        }
    }
    void PushItem(std::vector<QString> &target, std::vector<QString> &other, const QModelIndex &x)
    {
        if (!x.isValid())
            return;
        RemoveChildren(target, x);
        RemoveChildren(other, x);
        const QString p = Path(x);
        // Covers an entry for p that RemoveChildren kept because it could not be resolved.
        if (In(target, p))
            return;
        const auto found = std::find(other.begin(), other.end(), p);
        if (found != other.end())
            other.erase(found);
        target.push_back(p);
    }
    // What setData(index, state, Qt::CheckStateRole) must do to the lists.
    bool Check(const QModelIndex &index, int state)
    {
        // The mapped index is used so that rows of a proxy resolve. If the index does not map,
        // false is returned and the lists stay unchanged.
        const QModelIndex m = model.GetMappedIndex(index);
        if (!m.isValid())
            return false;
        // A partial state counts as checked and adds an include.
        if (state == Qt::Checked || state == Qt::PartiallyChecked)
            PushItem(includes, excludes, m);
        else
            PushItem(excludes, includes, m);
        return true;
    }
    void SetSelectedItems(const std::vector<QString> &in, const std::vector<QString> &out)
    {
        includes.clear();
        for (const QString &p : in) {
            const QString n = Trimmed(p);
            // An include is kept only when the model knows the path, either as a record or as a
            // file-model row. Excludes are always kept.
            if (!model.GetInfoByPath(n).expired() || model.FileModel::index(n, 0).isValid())
                includes.push_back(n);
        }
        excludes.clear();
        for (const QString &p : out)
            excludes.push_back(Trimmed(p));
    }
    void RemoveEmptyExcludes()
    {
        // An exclude stays if an include lists its row or an ancestor row, or if an include lies
        // above it by text. For example, includes {"/a"} keep "/a/b" but drop "/c/d".
        for (auto it = excludes.begin(); it != excludes.end();) {
            bool covered = false;
            for (QModelIndex i = model.GetIndexByPath(*it, 0); i.isValid() && !covered; i = i.parent())
                covered = In(includes, Path(i));
            if (covered || Deepest(includes, *it).second)
                ++it;
            else
                it = excludes.erase(it);
        }
    }

private:
    // Held by reference, so the model must outlive the rule.
    ProbedSelectorModel &model;
};
