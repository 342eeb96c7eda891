#pragma once

#include "dialogs/openfilename.h"

#include <QPair>
#include <QString>

#include <memory>

class QFileDialog;

namespace Dialogs {

// The default dialog: a QFileDialog configured from the parameter record (the desktop's own
// dialog where Qt's platform theme offers one, Qt's widget dialog otherwise).
//
//   title          lpstrTitle; the dialog's own "Open" or "Save As" when empty
//   parent         the widget whose window id is hwndOwner, if any
//   folder, name   from the path in lpstrFile (relative to the current folder unless
//                  absolute): the deepest existing folder on it, and the rest of the path
//                  below that folder as the name (none when the path is an existing folder);
//                  lpstrInitialDir only when lpstrFile is empty
//   name filters   each "label NUL patterns NUL" of lpstrFilter; the label is shown as it is
//                  and the patterns choose the files ("*.*" is every file, as at home)
//   mode           save: any name, confirmed before a file is replaced only with
//                  OverwritePrompt; open: existing files (FileMustExist), several with
//                  AllowMultiSelect
//   suffix         lpstrDefExt, appended to a typed name without one
class PLATFORM_EXPORT QtFileDialogBackend : public FileDialogBackend
{
public:
    bool Run(Kind kind, OpenFileName &record) override;

    // The dialog for `record`, not shown, owned by the caller (and by `parent` when one is
    // found, so it goes with its window).
    static std::unique_ptr<QFileDialog> Build(Kind kind, const OpenFileName &record);

    // The (label, patterns) pairs of a filter buffer, up to the closing NUL; an entry without
    // patterns ends the list. Null gives none.
    static QList<QPair<QString, QString>> ReadFilters(const char16_t *filter);

    // The name filter QFileDialog takes for one entry: the label, then the patterns in
    // parentheses separated by spaces (which the dialog hides: it shows the label alone).
    static QString NameFilter(const QString &label, const QString &patterns);
};

} // namespace Dialogs
