#pragma once

#include "uikit_ext_export.h"

#include "selection/basefileselectormodel.h"

#include <QString>

#include <QHash>

#include <memory>
#include <vector>

namespace VelmoraQT {

// The file tree with a tri-state box on every item, for choosing what a backup holds.
//
// The choice is two lists of paths: includes (items chosen with everything below them)
// and excludes (items left out below an include). Every box is computed from the lists
// and the tree: checked inside an include with no exclude below, unchecked outside every
// include, partially checked where both lie below. Checking or unchecking an item drops
// from both lists what the tree shows at or below it and puts the item into one of them.
//
// Boxes are answered from a cache of the rule's results that every selection change and
// every change of the tree (rows, data, layout, reset, a record taken) empties, so an
// answer never differs from the rule computed afresh; a full pass over the loaded rows
// costs about the same per row whatever the tree's size and the lists' lengths.
class UIKIT_EXT_EXPORT FileSelectorModel : public BaseFileSelectorModel
{
    Q_OBJECT
public:
    explicit FileSelectorModel(std::shared_ptr<FileFacade> facade, QObject *parent = nullptr);
    ~FileSelectorModel() override;

    // Replaces both lists: includes the tree cannot resolve to an item are dropped;
    // excludes are kept as given, without trailing separators.
    void SetSelectedItems(const std::vector<QString> &includes, const std::vector<QString> &excludes);
    void ClearSelection();
    virtual std::vector<QString> GetIncludedPaths();
    // Drops the excludes no include covers first (this changes the stored list).
    virtual std::vector<QString> GetExcludedPaths();
    std::vector<std::weak_ptr<FileInfo>> GetIncludedInfos();
    std::vector<std::weak_ptr<FileInfo>> GetExcludedInfos();

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // `isChecked` is true only when a check was asked for (a partial state asked for is
    // recorded as a check, and reported false); an invalid index after a whole-list change.
    void CheckStateChanged(QModelIndex index, bool isChecked);

protected:
    void InfoWasUpdated(std::weak_ptr<FileInfo> info) const override;

private:
    struct SelectionAndIndex
    {
        std::vector<QString>::iterator position;   // in the list searched, or its end
        QModelIndex index;
    };

    std::vector<QString> BuildIncludes(const std::vector<QString> &paths) const;
    void PushItem(std::vector<QString> &target, std::vector<QString> &other, const QModelIndex &index);
    void RemoveChildren(std::vector<QString> &list, const QModelIndex &index) const;
    void RemoveEmptyExcludes();
    // The first entry of `list` at `index` or above it; `firstAt` holds each entry's first
    // position in the list (FirstPositions), built once for many questions.
    SelectionAndIndex FindParentFrom(std::vector<QString> &list, const QHash<QString, std::size_t> &firstAt,
                                     const QModelIndex &index) const;
    static QHash<QString, std::size_t> FirstPositions(const std::vector<QString> &list);
    // Tells the views that boxes changed, once, from the event loop (see RemoveEmptyExcludes).
    void AnnounceCleanUp();
    Qt::CheckState GetCheckState(const QModelIndex &index) const;
    Qt::CheckState GetCheckStateByPathOnly(const QString &path) const;
    bool ChildrenHaveSameSate(const QModelIndex &index, Qt::CheckState state) const;
    bool IsParent(const QModelIndex &child, const QModelIndex &parent) const;
    bool IsIndexInParents(const std::vector<QModelIndex> &indexes, const QModelIndex &index) const;
    std::vector<QModelIndex> GetIndexesByPaths(const std::vector<QString> &paths) const;

    // Forgets every cached answer: the lists or the tree changed.
    void Invalidate() const;

    std::vector<QString> includes;
    std::vector<QString> excludes;

    struct Cache;
    std::unique_ptr<Cache> cache;
    bool cleanUpAnnounced = false;   // an announcement is queued
};

} // namespace VelmoraQT
