/*
 * A frame that stores its own checked state and flips it through setChecked, which both the
 * mouse-release and key-press handlers call. Each real change repolishes the frame and everything
 * beneath it, then emits toggled.
 */
#include "buttoncontainer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

namespace VelmoraQT {

namespace {

// Repolishes the top widget first, then every descendant at any depth, so style sheet rules keyed
// on "checked" are applied again throughout.
void RepolishTree(QWidget *top)
{
    QList<QWidget *> widgets = top->findChildren<QWidget *>();
    widgets.prepend(top);
    for (QWidget *widget : widgets) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }
}

} // namespace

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
    // Nothing happens when the frame is not checkable or the state is unchanged, so toggled fires
    // only on a real change and a repeated setChecked(true) is silent.
    if (!d->checkable || d->checked == on)
        return;
    d->checked = on;
    // A style sheet reads properties such as "checked" only when it polishes a widget: the
    // container and what it holds (an arrow that turns, say) are polished again.
    RepolishTree(this);
    Q_EMIT toggled(d->checked);
}

void ButtonContainer::mouseReleaseEvent(QMouseEvent *event)
{
    const ButtonContainerPrivate *d = d_func();
    // Only a left-button release inside the frame toggles it; a press dragged out and released
    // outside leaves the state as it was.
    if (d->checkable && event->button() == Qt::LeftButton && rect().contains(event->pos()))
        setChecked(!d->checked);
    QFrame::mouseReleaseEvent(event);
}

void ButtonContainer::keyPressEvent(QKeyEvent *event)
{
    const ButtonContainerPrivate *d = d_func();
    const int key = event->key();
    // Only bare keys count: Shift+Space, for example, falls through to QFrame.
    if (d->checkable && event->modifiers() == Qt::NoModifier
        && (key == Qt::Key_Space || key == Qt::Key_Enter || key == Qt::Key_Return)) {
        setChecked(!d->checked);
        // Accepted, so the key does not also reach the parent widget.
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace VelmoraQT
