#pragma once

#include "uikit_core_export.h"

#include <QWidget>

#include <memory>

namespace VelmoraQT {

class CollapsingPanePrivate;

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
    ~CollapsingPane() override;

    void setWidget(QWidget *widget);
    QWidget *widget() const;

    bool initiallyOpened() const;
    void setInitiallyOpened(bool on);
    unsigned int duration() const;
    void setDuration(unsigned int milliseconds);
    bool isExpanded() const;

public Q_SLOTS:
    void setExpanded(bool on);

Q_SIGNALS:
    void expansionFinished(bool expanded);

private:
    int OpenHeight() const;

    CollapsingPanePrivate *d_func() { return d_ptr.get(); }
    const CollapsingPanePrivate *d_func() const { return d_ptr.get(); }

    std::unique_ptr<CollapsingPanePrivate> d_ptr;
};

} // namespace VelmoraQT
