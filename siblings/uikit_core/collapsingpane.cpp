/*
 * A widget that shows or hides one content widget by animating its own maximumHeight between 0 and
 * the content's preferred height. Until setExpanded is first called, setInitiallyOpened sets the
 * state directly. After that, changes go through the animation, or jump at once when the duration
 * is 0. When the animation finishes, the handler lifts the height cap if the pane is open and
 * emits expansionFinished.
 */
#include "collapsingpane.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace VelmoraQT {

class CollapsingPanePrivate
{
public:
    QPointer<QWidget> content;   // the layout owns it; it may be deleted behind the pane's back
    QPropertyAnimation *animation = nullptr;   // a child of the pane
    bool opened = false;
    bool expanded = false;
    bool everToggled = false;
    unsigned int durationMs = 150;
};

CollapsingPane::CollapsingPane(QWidget *parent) : QWidget(parent), d_ptr(new CollapsingPanePrivate)
{
    CollapsingPanePrivate *d = d_func();
    d->animation = new QPropertyAnimation(this, "maximumHeight", this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The pane starts closed, capped at 0, until setInitiallyOpened or setExpanded opens it.
    setMaximumHeight(0);
    connect(d->animation, &QPropertyAnimation::finished, this, [this]() {
        const bool expanded = d_func()->expanded;
        // Once open, the pane follows its content's size again.
        if (expanded)
            setMaximumHeight(QWIDGETSIZE_MAX);
        Q_EMIT expansionFinished(expanded);
    });
}

CollapsingPane::~CollapsingPane()
{
    // As a child the animation would live on until ~QWidget, after the private part its
    // callback reads is gone: it goes first.
    delete d_func()->animation;
}

void CollapsingPane::setWidget(QWidget *widget)
{
    CollapsingPanePrivate *d = d_func();
    // The old content leaves the layout but is not deleted here.
    if (d->content)
        layout()->removeWidget(d->content);
    d->content = widget;
    if (widget)
        layout()->addWidget(widget);
}

QWidget *CollapsingPane::widget() const { return d_func()->content; }

bool CollapsingPane::initiallyOpened() const { return d_func()->opened; }

void CollapsingPane::setInitiallyOpened(bool on)
{
    CollapsingPanePrivate *d = d_func();
    d->opened = on;
    // Once setExpanded has been called, this only records the value and no longer moves the pane.
    if (!d->everToggled) {
        d->expanded = on;
        setMaximumHeight(on ? QWIDGETSIZE_MAX : 0);
    }
}

unsigned int CollapsingPane::duration() const { return d_func()->durationMs; }

void CollapsingPane::setDuration(unsigned int milliseconds) { d_func()->durationMs = milliseconds; }

bool CollapsingPane::isExpanded() const { return d_func()->expanded; }

int CollapsingPane::OpenHeight() const
{
    const QWidget *content = d_func()->content;
    // This is the larger of the two hinted heights, or 0 without content, so expanding an empty
    // pane animates to 0.
    return content ? qMax(content->sizeHint().height(), content->minimumSizeHint().height()) : 0;
}

void CollapsingPane::setExpanded(bool on)
{
    CollapsingPanePrivate *d = d_func();
    d->everToggled = true;
    // The call returns early only when the pane is already at the target and idle. The same target
    // while an animation is running restarts it from the current height.
    if (on == d->expanded && d->animation->state() != QAbstractAnimation::Running)
        return;
    d->expanded = on;
    d->animation->stop();
    // With no animation started, no finished signal will come, so the cap is set and the signal
    // emitted here.
    if (d->durationMs == 0) {
        setMaximumHeight(on ? QWIDGETSIZE_MAX : 0);
        Q_EMIT expansionFinished(d->expanded);
        return;
    }
    d->animation->setDuration(static_cast<int>(d->durationMs));
    // The start is clamped to the open height, because an open pane's cap is QWIDGETSIZE_MAX. For
    // example, a pane 200 pixels high whose content wants 120 starts collapsing from 120, while
    // one stopped halfway at 60 starts from 60.
    d->animation->setStartValue(qMin(height(), OpenHeight()));
    // When opening, the end value is the content's height; the finished handler then removes the
    // cap.
    d->animation->setEndValue(on ? OpenHeight() : 0);
    d->animation->start();
}

} // namespace VelmoraQT
