#include "dialogs/customframedialog.h"

#include "app/siblings.h"

#include <QShortcut>

namespace VelmoraQT {

CustomFrameDialog::CustomFrameDialog(QWidget *parent, Qt::WindowFlags flags, int helpId)
    : QDialog(parent, flags), helpId(helpId)
{
    // A child of the dialog: it lives as long as the dialog and fires while its window is active.
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this, nullptr, nullptr, Qt::WindowShortcut);
    help->setObjectName(QStringLiteral("HelpShortcut"));
    connect(help, &QShortcut::activated, this, &CustomFrameDialog::OnHelp);
}

CustomFrameDialog::~CustomFrameDialog() = default;

void CustomFrameDialog::OnHelp()
{
    Brightfold::Managers::GetHelpManager().ShowHelp(static_cast<unsigned int>(helpId));
}

} // namespace VelmoraQT
