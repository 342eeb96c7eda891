#pragma once

#include "uikit_core_export.h"

#include <QFrame>

#include <memory>

namespace VelmoraQT {

class ButtonContainerPrivate;

// A frame with a horizontal layout that holds buttons. When checkable, a click anywhere on
// the frame toggles it and emits toggled(bool); a style sheet keyed on its "checked"
// property follows the state, on the frame and on what it holds. With the keyboard focus
// (give it a focus policy), Space, Enter and Return toggle it too.
class UIKIT_CORE_EXPORT ButtonContainer : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked NOTIFY toggled)
public:
    ButtonContainer(QWidget *parent, bool checkable);
    ~ButtonContainer() override;

    bool isCheckable() const;
    void setCheckable(bool on);
    bool isChecked() const;

public Q_SLOTS:
    void setChecked(bool on);

Q_SIGNALS:
    void toggled(bool checked);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ButtonContainerPrivate *d_func() { return d_ptr.get(); }
    const ButtonContainerPrivate *d_func() const { return d_ptr.get(); }

    std::unique_ptr<ButtonContainerPrivate> d_ptr;
};

} // namespace VelmoraQT
