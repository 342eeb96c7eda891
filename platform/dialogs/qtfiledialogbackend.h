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
//                  and the patterns choose the files ("*.*" is every file, as at home), also
//                  patterns the dialog's "label (patterns)" form cannot carry (see NameFilter;
//                  a desktop's own dialog shows such an entry by its patterns)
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

    // The name filter QFileDialog takes for one entry, built so that the dialog reads the
    // entry's patterns back as they are ("*.*" as "*", and white space inside a pattern,
    // where the dialog would cut it, as '?'): the label (white space collapsed, ";;" as
    // "; "), then the patterns in parentheses separated by spaces, which the dialog hides,
    // showing the label alone. Where a pattern holds a character that the dialog does not
    // admit between those parentheses (a letter beyond ASCII, a parenthesis, a quotation
    // mark), the patterns alone, separated by spaces, a last ')' written "[)]" (else the text
    // could read as the form again); Build gives such an entry its label back in Qt's own
    // dialog.
    static QString NameFilter(const QString &label, const QString &patterns);
};

} // namespace Dialogs
