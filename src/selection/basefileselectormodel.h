#pragma once

#include "uikit_ext_export.h"

#include "filemodel/filemodel.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace VelmoraQT {

// The common base of the check-box models: the file tree with a tri-state box on every
// ordinary item, a table from path texts to the records the tree has shown, and the
// conversions between a path and a row. Holds no selection itself.
//
// Path keys: the text without trailing separators, letter case kept (names that differ only
// in case are two files here, and each keeps its own entry). The table only grows while
// the model lives (an entry may outlive its record), so a selection stored as paths finds
// its rows again whenever the tree shows them. GUI thread only.
class UIKIT_EXT_EXPORT BaseFileSelectorModel : public FileModel
{
public:
    ~BaseFileSelectorModel() override;

    // The row the record under `path` keeps (column `column`); `path` is taken as
    // GetPathByIndex gives it: exactly, trailing separators kept.
    QModelIndex GetIndexByPath(const QString &path, int column) const;
    // The path of the row's item: its record's UNC path without trailing separators, letter
    // case kept; empty when the index names no item.
    QString GetPathByIndex(const QModelIndex &index) const;
    bool CanSelect(const QModelIndex &index) const;
    // The path of the folder whose contents are the top rows (as GetPathByIndex would give
    // it); none while the tree has no root record. The file system's root is the empty text.
    std::optional<QString> GetRootPath() const;

    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The key of a path text in the table.
    static QString PathKey(const QString &path);
    // `path` without its trailing separators (both kinds).
    static QString WithoutTrailingSeparators(const QString &path);

protected:
    BaseFileSelectorModel(std::shared_ptr<FileFacade> facade, QObject *parent);

    void InfoWasUpdated(std::weak_ptr<FileInfo> info) const override;

    std::weak_ptr<FileInfo> GetInfoByPath(const QString &path) const;
    // Found entries in order, expired ones too; paths without an entry are skipped.
    std::vector<std::weak_ptr<FileInfo>> GetInfosByPaths(const std::vector<QString> &paths) const;
    // The row the item's record keeps, from any column of the item's row.
    QModelIndex GetMappedIndex(const QModelIndex &index) const;

private:
    struct PathHash
    {
        std::size_t operator()(const QString &key) const { return qHash(key); }
    };
    // Written from InfoWasUpdated, which the tree calls through a const path: once for every
    // row a listing brings, so a hash table (an ordered one compared the long shared
    // beginnings of the paths some twenty times per row). Only ever looked up by key.
    mutable std::unordered_map<QString, std::weak_ptr<FileInfo>, PathHash> paths;
};

} // namespace VelmoraQT
