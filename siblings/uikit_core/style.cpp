/*
 * Sets a dynamic property on a widget and, when asked, unpolishes and repolishes it so the style
 * rereads it; a null widget is ignored.
 */
#include "style.h"

#include <QStyle>
#include <QWidget>

namespace VelmoraQT {

void SetStyleProperty(QWidget *widget, const char *property, const QVariant &value, bool repolish)
{
    if (!widget)
        return;
    widget->setProperty(property, value);
    if (repolish) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }
}

} // namespace VelmoraQT
