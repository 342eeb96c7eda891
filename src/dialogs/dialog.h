#pragma once

#include "uikit_ext_export.h"

#include <QDialog>

namespace VelmoraQT {

// A dialog that remembers its window placement between runs.
//
// Every close event stores the size, position, geometry and maximised state in the
// application's default QSettings, in a group named after the dialog's most derived class
// that declares Q_OBJECT (so all dialogs of one class share one entry; the last to close
// wins). A subclass restores them with readSettings(), typically once its contents are
// built; the library never restores on its own. Placement is stored once each time the
// dialog closes: by its close event, or when it ends with accept(), reject(), done() or Esc.
class UIKIT_EXT_EXPORT Dialog : public QDialog
{
    Q_OBJECT
public:
    explicit Dialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~Dialog() override;

    void closeEvent(QCloseEvent *event) override;
    // Stores the placement, then ends the dialog as QDialog does.
    void done(int result) override;

protected:
    // Marks the dialog as placed (Qt::WA_Moved), so that Qt does not centre it over its
    // parent again when it is shown once more.
    void showEvent(QShowEvent *event) override;

    // Restores the stored placement. Nothing stored: nothing changes. Stored maximised, or a
    // stored size that does not fit the available area of the dialog's screen: maximised.
    // Otherwise the stored geometry, unless the stored position would not lie strictly inside
    // the available area (touching an edge counts as outside): then centred in it.
    void readSettings();
    // Stores the placement; "pos" and "size" only when not maximised.
    void saveSettings();

private:
    bool closing = false;   // inside closeEvent, which has stored already
};

} // namespace VelmoraQT
