#pragma once

#include "uikit_core_export.h"

#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

namespace VelmoraQT {

// Shows or hides one widget by animating the pane's height between 0 and the widget's
// size hint. "initiallyOpened" decides the state before the first setExpanded call;
// "duration" is the animation length in milliseconds (0: no animation).
class UIKIT_CORE_EXPORT CollapsingPane : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool initiallyOpened READ initiallyOpened WRITE setInitiallyOpened)
    Q_PROPERTY(unsigned int duration READ duration WRITE setDuration)
public:
    explicit CollapsingPane(QWidget *parent = nullptr);

    void setWidget(QWidget *widget);
    QWidget *widget() const { return content; }

    bool initiallyOpened() const { return opened; }
    void setInitiallyOpened(bool on);
    unsigned int duration() const { return durationMs; }
    void setDuration(unsigned int milliseconds) { durationMs = milliseconds; }
    bool isExpanded() const { return expanded; }

public Q_SLOTS:
    void setExpanded(bool on);

Q_SIGNALS:
    void expansionFinished(bool expanded);

private:
    int OpenHeight() const;

    QPointer<QWidget> content;
    QPropertyAnimation *animation;
    bool opened = false;
    bool expanded = false;
    bool everToggled = false;
    unsigned int durationMs = 150;
};

} // namespace VelmoraQT
