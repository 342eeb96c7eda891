#pragma once

#include "dialogs/messageboxquery.h"
#include "support/messageboxdriver.h"

#include "common/error.h"

#include <QLabel>
#include <QTextDocument>
#include <QTextDocumentFragment>

// For the tests of the error dialog and ShowErrorDialog: a sample error and what a box shows
// as the user reads it.

// An error as the demo's lister makes one: a folder that could not be read, with its path,
// caused by the system's refusal.
inline Common::Error FolderError()
{
    using Common::Error;
    using Tag = Common::LineTag;
    const Error cause(0x0007000D, u"Permission denied", Error(), Tag{0x1122334455667788ULL, "native_dir.cpp", "Open", 88});
    return Error(0x00640001, u"Could not list the folder /srv/R&D <old>", cause,
                 Tag{0x9C3F0E21D4A8B761ULL, "localfilefacade.cpp", "List", 120}, {{"path", u"/srv/R&D <old>/"}});
}

// The pane's text as the user reads it.
inline QString PaneText(const VelmoraQT::MessageBoxQuery &box)
{
    return QTextDocumentFragment::fromHtml(Label(box, "ExtraDetailsLabel")).toPlainText();
}

// A label's text as the user reads it: read as markup when the label takes it for markup
// (as QLabel decides), without the break opportunities the box puts into long runs.
inline QString ShownText(const VelmoraQT::MessageBoxQuery &box, const char *name)
{
    const auto *label = Child<QLabel>(box, name);
    const QString text = label->text();
    const bool rich = label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    QString shown = rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    shown.remove(QChar(0x200B));
    return shown;
}
