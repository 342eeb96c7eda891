#include "buttoncontainer.h"

#include <QHBoxLayout>
#include <QMouseEvent>

namespace VelmoraQT {

ButtonContainer::ButtonContainer(QWidget *parent, bool checkable) : QFrame(parent), checkable(checkable)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void ButtonContainer::setCheckable(bool on)
{
    checkable = on;
    if (!on)
        setChecked(false);
}

void ButtonContainer::setChecked(bool on)
{
    if (!checkable || checked == on)
        return;
    checked = on;
    Q_EMIT toggled(checked);
}

void ButtonContainer::mouseReleaseEvent(QMouseEvent *event)
{
    if (checkable && event->button() == Qt::LeftButton && rect().contains(event->pos()))
        setChecked(!checked);
    QFrame::mouseReleaseEvent(event);
}

} // namespace VelmoraQT
