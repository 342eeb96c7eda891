#pragma once

#include "filemodel/filemodel.h"

#include <QStringList>

// Notes in `failed` the path of each failure `model` reports: relative to `root` (without
// its separator) where one is given, else whole.
inline void NoteFailedPaths(VelmoraQT::FileModel &model, QStringList &failed, const QString &root = QString())
{
    QObject::connect(&model, &VelmoraQT::FileModel::criticalError, &model, [&failed, root](const Common::Error &error) {
        const QString path = QString::fromStdU16String(error.FieldValue("path"));
        failed << (root.isEmpty() ? path : path.mid(root.size() + 1));
    });
}
