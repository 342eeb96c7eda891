#pragma once

#include "uikit_ext_export.h"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace VelmoraQT {

// One entry of a file dialog's type list: a description and its extensions, shown as
// "Images (*.png, *.jpg)" and matching *.png; *.jpg.
class UIKIT_EXT_EXPORT FileDialogFilterData
{
public:
    // "All files" (the catalogue's text) for *.*, no default extension.
    FileDialogFilterData();
    // One extension without its dot ("txt"); an empty description is "All files", an empty
    // extension matches every file. The extension is the default one.
    FileDialogFilterData(const QString &description, const QString &extension);
    // Several extensions; the description stays as given, also when empty. The first
    // extension is the default one.
    FileDialogFilterData(const QString &description, const QStringList &extensions);

    QString GetDescription() const { return description; }
    QString GetExtensions() const { return extensions; }              // "*.png, *.jpg"
    QString GetExtensionFilters() const { return extensionFilters; }  // "*.png; *.jpg"
    QString GetDefaultExtension() const { return defaultExtension; }  // no leading dot

private:
    // "*.*" for no extension (or one empty one); otherwise "*." before each, joined with
    // ", " or "; ". Nothing is stripped from the elements.
    static QString createExtensionString(const QStringList &extensions);
    static QString createExtensionFilterString(const QStringList &extensions);

    QString description;
    QString extensions;
    QString extensionFilters;
    QString defaultExtension;
};

// The desktop's open and save dialogs. Each blocks until the dialog is closed and gives the
// chosen path (or paths), or an empty result when the user cancels; a failure of the dialog
// itself looks the same. `directory` is where the dialog starts and may name a file, which
// then stands in the name field; the characters < > " | are dropped from it. The first
// filter entry is selected first and gives the default extension. GUI thread only.
//
// Paths come back with native separators.

// One existing file. Without `readOnly` the dialog offers no "open as read-only" choice.
UIKIT_EXT_EXPORT QString getOpenFileName(QWidget *parent, const QString &caption, const QString &directory,
                                         const QString &description, const QString &extension, bool readOnly);
UIKIT_EXT_EXPORT QString getOpenFileNameEx(QWidget *parent, const QString &caption, const QString &directory,
                                           const QList<FileDialogFilterData> &filters, bool readOnly);
// Existing files, all from one folder.
UIKIT_EXT_EXPORT QStringList getOpenFileNameList(QWidget *parent, const QString &caption, const QString &directory,
                                                 const QString &description, const QString &extension, bool readOnly);
UIKIT_EXT_EXPORT QStringList getOpenFileNameListEx(QWidget *parent, const QString &caption, const QString &directory,
                                                   const QList<FileDialogFilterData> &filters, bool readOnly);
// A name to save under; the dialog asks before an existing file is replaced.
UIKIT_EXT_EXPORT QString getSaveFileName(QWidget *parent, const QString &caption, const QString &directory,
                                         const QString &description, const QString &extension);
UIKIT_EXT_EXPORT QString getSaveFileNameEx(QWidget *parent, const QString &caption, const QString &directory,
                                           const QList<FileDialogFilterData> &filters);

} // namespace VelmoraQT
