#include "buttoncontainer.h"

#include <QHBoxLayout>
#include <QMouseEvent>

namespace VelmoraQT {

class ButtonContainerPrivate
{
public:
    bool checkable;
    bool checked = false;
};

ButtonContainer::ButtonContainer(QWidget *parent, bool checkable)
    : QFrame(parent), d_ptr(new ButtonContainerPrivate{checkable})
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

ButtonContainer::~ButtonContainer() = default;

bool ButtonContainer::isCheckable() const { return d_func()->checkable; }

bool ButtonContainer::isChecked() const { return d_func()->checked; }

void ButtonContainer::setCheckable(bool on)
{
    d_func()->checkable = on;
    if (!on)
        setChecked(false);
}

void ButtonContainer::setChecked(bool on)
{
    ButtonContainerPrivate *d = d_func();
    if (!d->checkable || d->checked == on)
        return;
    d->checked = on;
    Q_EMIT toggled(d->checked);
}

void ButtonContainer::mouseReleaseEvent(QMouseEvent *event)
{
    const ButtonContainerPrivate *d = d_func();
    if (d->checkable && event->button() == Qt::LeftButton && rect().contains(event->pos()))
        setChecked(!d->checked);
    QFrame::mouseReleaseEvent(event);
}

} // namespace VelmoraQT
