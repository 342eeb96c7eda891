#pragma once

#include "uikit_core_export.h"

#include <QFrame>

namespace VelmoraQT {

// A frame with a horizontal layout that holds buttons. When checkable, a click anywhere on
// the frame toggles it and emits toggled(bool).
class UIKIT_CORE_EXPORT ButtonContainer : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked NOTIFY toggled)
public:
    ButtonContainer(QWidget *parent, bool checkable);

    bool isCheckable() const { return checkable; }
    void setCheckable(bool on);
    bool isChecked() const { return checked; }

public Q_SLOTS:
    void setChecked(bool on);

Q_SIGNALS:
    void toggled(bool checked);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool checkable;
    bool checked = false;
};

} // namespace VelmoraQT
