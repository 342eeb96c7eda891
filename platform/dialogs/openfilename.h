#pragma once

#include "platform_export.h"

#include <QStringList>

#include <cstdint>

// The common open and save dialogs of the product's home platform, as this platform offers
// them: the caller fills one parameter record of NUL-terminated UTF-16 buffers, the dialog
// reads it, and on success writes the chosen file or files back into the record's file
// buffer. Only the GUI thread may call.
namespace Dialogs {

// Bits of OpenFileName::Flags.
enum : std::uint32_t {
    OverwritePrompt = 0x2,       // a save dialog asks before it replaces a file
    HideReadOnly = 0x4,          // no "open as read-only" box (this platform never shows one)
    NoChangeDir = 0x8,           // the process's current folder stays (this platform never changes it)
    AllowMultiSelect = 0x200,    // several files may be chosen; see the file buffer below
    FileMustExist = 0x1000,      // an open dialog accepts existing files only
    Explorer = 0x80000,          // the dialog's style; no meaning here
};

// The value of OpenFileName::lStructSize that the dialogs accept: the record's size in the
// format the product's home platform defines, not sizeof(OpenFileName) here.
constexpr std::uint32_t OpenFileNameSize = 88;

// The parameter record. Every pointer is the caller's and must stay valid during the call;
// a null text is the same as an empty one. All texts are NUL-terminated UTF-16.
//
// The file buffer (lpstrFile, nMaxFile units) holds the initial file name on the way in and
// the answer on the way out:
//   one file:              path NUL
//   several files chosen   folder NUL name NUL name NUL ... NUL NUL
//   (AllowMultiSelect)     (a single file chosen there comes back as "path NUL NUL")
// The answer is always terminated inside the buffer; an answer that does not fit fails the
// call and leaves the buffer as it was.
//
// The filter buffer (lpstrFilter) is a list of pairs "label NUL patterns NUL", closed by one
// more NUL; patterns are separated by ';' ("*.png; *.jpg"), and "*.*" means every file.
struct OpenFileName
{
    std::uint32_t lStructSize = 0;
    std::uintptr_t hwndOwner = 0;           // the parent window's id (QWidget::effectiveWinId), or 0
    const char16_t *lpstrFilter = nullptr;
    std::uint32_t nFilterIndex = 0;         // 1-based entry selected first; 0 for the first
    char16_t *lpstrFile = nullptr;
    std::uint32_t nMaxFile = 0;             // units in lpstrFile, its terminator included
    const char16_t *lpstrInitialDir = nullptr;   // relative to the current folder unless absolute
    const char16_t *lpstrTitle = nullptr;   // empty: the dialog's own "Open" or "Save As"
    std::uint32_t Flags = 0;
    const char16_t *lpstrDefExt = nullptr;  // appended to a typed name without one; no leading dot
};

// Show the open or save dialog for `record` and block until it is closed. True when the
// user chose a file and its name was written back; false on cancel, on a record that the
// dialogs do not accept (null, wrong lStructSize, no file buffer) and when the answer does
// not fit the file buffer. Cancel and failure are not told apart, as on the home platform.
PLATFORM_EXPORT bool GetOpenFileName(OpenFileName *record);
PLATFORM_EXPORT bool GetSaveFileName(OpenFileName *record);

// Writes `paths` (absolute, '/'-separated) into the record's file buffer in the format above:
// with AllowMultiSelect and several paths, their common folder followed by each path relative
// to it (the names alone when they share one folder, which a dialog's choice always does).
// False, with the buffer untouched, when there is nothing to write or it does not fit.
PLATFORM_EXPORT bool WriteFileNames(OpenFileName &record, const QStringList &paths);

// What shows the dialogs. The default shows a QFileDialog (QtFileDialogBackend); tests put a
// scripted one in its place.
class PLATFORM_EXPORT FileDialogBackend
{
public:
    enum Kind { Open, Save };

    virtual ~FileDialogBackend();
    // `record` has been checked: lStructSize is right, lpstrFile and nMaxFile are set.
    virtual bool Run(Kind kind, OpenFileName &record) = 0;
};

// Makes `backend` (not owned; null: the default again) answer the dialogs from now on and
// returns the one it replaces (null for the default).
PLATFORM_EXPORT FileDialogBackend *SetFileDialogBackend(FileDialogBackend *backend);

} // namespace Dialogs
