#pragma once

#include "uikit_ext_export.h"

#include "selection/basefileselectormodel.h"

#include <QString>

#include <vector>

namespace VelmoraQT {

// The file tree with a box on every item where each item is chosen on its own: a folder's
// box says nothing of its children's, and the reverse. The choice is one list of paths in
// the order they were checked (a path checked twice is there twice).
class UIKIT_EXT_EXPORT UnrelatedFileSelectorModel : public BaseFileSelectorModel
{
    Q_OBJECT
public:
    explicit UnrelatedFileSelectorModel(std::shared_ptr<FileFacade> facade, QObject *parent = nullptr);
    ~UnrelatedFileSelectorModel() override;

    bool IsFileSelected(const QModelIndex &index) const;
    Qt::CheckState GetCheckState(const QModelIndex &index) const;
    bool IsSelectionEmpty() const;
    // Whether the list is as long as the top level (copies count).
    bool IsFullSelection() const;
    std::vector<QString> GetIncludedPaths() const;
    std::vector<std::weak_ptr<FileInfo>> GetIncludedInfos() const;
    std::vector<QString> GetExcludedPaths() const;                   // always empty
    std::vector<std::weak_ptr<FileInfo>> GetExcludedInfos() const;   // always empty

    // Selects every top-level item the path table knows, and nothing below them.
    virtual void SelectAll();
    virtual void ClearSelection();

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void CheckStateChanged();
    void FileCheckStateChanged(QString path, bool isChecked);

private:
    std::vector<QString> selected;
};

} // namespace VelmoraQT
