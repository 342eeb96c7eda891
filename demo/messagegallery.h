#pragma once

#include "common/error.h"
#include "dialogs/messageboxqueryparams.h"

#include <QString>
#include <QStringList>

#include <functional>

class QMenu;
class QWidget;

namespace VelmoraQT {
class MessageBoxQuery;
}

// The message box gallery: a sample box of each kind, one with a count-down, one with a
// details pane and one with the knowledge-base button. The samples' own texts follow the
// interface language (English or German); the rest comes from the library's catalogue.
namespace MessageGallery {

// "information", "warning", "error", "question", "countdown", "details", "knowledgebase".
QStringList Kinds();

// The record of a sample; an unknown kind gives an Information box saying so.
VelmoraQT::MessageBoxQueryParams Sample(const QString &kind);

// A sample box ready to show, on the GUI thread: its record, and for "knowledgebase" the
// address its button opens. The caller owns it.
VelmoraQT::MessageBoxQuery *MakeBox(const QString &kind, QWidget *parent);

// Fills `menu` with one entry per sample; each shows its box modally and calls `answered`
// with the kind and the value of the button pressed.
void FillMenu(QMenu *menu, QWidget *parent, std::function<void(const QString &kind, int answer)> answered);

// The error dialog's sample: the chain the demo's lister reports for a folder it may not
// read (the listing, the directory layer, the system's refusal), each with its place and the
// folder's path. Its texts are English, as the lister's are.
Common::Error SampleError();

// "errordialog" (no knowledge-base part, its technical description opened with F12),
// "errordialog-kb" (the knowledge-base part in the open pane), "errordialog-kb-f12" (both).
QStringList ErrorDialogKinds();

// Adds the error dialog's two samples to `menu`: each shows SampleError through
// ShowErrorDialogAsync, without and with the knowledge-base part.
void FillErrorMenu(QMenu *menu, QWidget *parent);

// The demo's style sheet for the library's dialogs.
QString StyleSheet();

} // namespace MessageGallery
