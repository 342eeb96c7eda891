#include "collapsingpane.h"

#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace VelmoraQT {

CollapsingPane::CollapsingPane(QWidget *parent)
    : QWidget(parent), animation(new QPropertyAnimation(this, "maximumHeight", this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setMaximumHeight(0);
    connect(animation, &QPropertyAnimation::finished, this, [this]() {
        // Once open, the pane follows its content's size again.
        if (expanded)
            setMaximumHeight(QWIDGETSIZE_MAX);
        Q_EMIT expansionFinished(expanded);
    });
}

void CollapsingPane::setWidget(QWidget *widget)
{
    if (content)
        layout()->removeWidget(content);
    content = widget;
    if (widget)
        layout()->addWidget(widget);
}

void CollapsingPane::setInitiallyOpened(bool on)
{
    opened = on;
    if (!everToggled) {
        expanded = on;
        setMaximumHeight(on ? QWIDGETSIZE_MAX : 0);
    }
}

int CollapsingPane::OpenHeight() const
{
    return content ? qMax(content->sizeHint().height(), content->minimumSizeHint().height()) : 0;
}

void CollapsingPane::setExpanded(bool on)
{
    everToggled = true;
    if (on == expanded && animation->state() != QAbstractAnimation::Running)
        return;
    expanded = on;
    animation->stop();
    if (durationMs == 0) {
        setMaximumHeight(on ? QWIDGETSIZE_MAX : 0);
        Q_EMIT expansionFinished(expanded);
        return;
    }
    animation->setDuration(static_cast<int>(durationMs));
    animation->setStartValue(qMin(height(), OpenHeight()));
    animation->setEndValue(on ? OpenHeight() : 0);
    animation->start();
}

} // namespace VelmoraQT
