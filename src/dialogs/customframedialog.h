#pragma once

#include "uikit_ext_export.h"

#include <QDialog>

namespace VelmoraQT {

// A dialog with a help context: F1 anywhere in its window opens the product's help for it
// (through the help manager, which is loaded on first use and raises its Common::Error
// when it cannot be).
class UIKIT_EXT_EXPORT CustomFrameDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CustomFrameDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
                               int helpId = 0);
    ~CustomFrameDialog() override;

protected Q_SLOTS:
    // Shows help for the context number given at construction; 0 is passed on as 0.
    void OnHelp();

private:
    int helpId;
};

} // namespace VelmoraQT
