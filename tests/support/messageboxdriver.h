#pragma once

#include "dialogs/messageboxquery.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QtTest>

#include <functional>

// What a user does to message boxes, for tests: find a box's parts by object name, press its
// buttons, and answer boxes that exec() shows.

// Waits on the GUI thread (also inside a box's own event loop) for each message box to
// show, and acts on it once. A polling timer: nothing sleeps.
class BoxWatcher : public QObject
{
public:
    explicit BoxWatcher(std::function<void(VelmoraQT::MessageBoxQuery *)> act) : act(std::move(act))
    {
        connect(&poll, &QTimer::timeout, this, &BoxWatcher::Look);
        poll.start(5);
    }

    int shown = 0;
    bool hadParent = false;         // of the last box seen
    QThread *thread = nullptr;      // the thread the last box seen lives in

private:
    void Look()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            auto *box = qobject_cast<VelmoraQT::MessageBoxQuery *>(window);
            if (!box || !box->isVisible() || seen.contains(box))
                continue;
            seen.insert(box);
            ++shown;
            hadParent = box->parentWidget() != nullptr;
            thread = box->thread();
            act(box);
            return;
        }
    }

    std::function<void(VelmoraQT::MessageBoxQuery *)> act;
    QTimer poll;
    QSet<QObject *> seen;
};

template <typename T>
T *Child(const QObject &parent, const char *name)
{
    return parent.findChild<T *>(QString::fromLatin1(name));
}

inline std::function<void(VelmoraQT::MessageBoxQuery *)> Press(const char *buttonName)
{
    return [buttonName](VelmoraQT::MessageBoxQuery *box) {
        auto *button = Child<QPushButton>(*box, buttonName);
        QVERIFY2(button, buttonName);
        button->click();
    };
}

inline void PressEscape(VelmoraQT::MessageBoxQuery *box) { QTest::keyClick(box, Qt::Key_Escape); }

// The visible buttons of a box, left to right, by object name.
// A row too wide for the screen wraps into rows of a grid: read row by row.
inline void CollectButtons(QLayout *layout, QStringList &names)
{
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget())
            names << item->widget()->objectName();
        else
            CollectButtons(item->layout(), names);
    }
}

inline QStringList ButtonRow(const VelmoraQT::MessageBoxQuery &box)
{
    QStringList names;
    if (auto *row = Child<QWidget>(box, "ButtonsBox"))
        CollectButtons(row->layout(), names);
    return names;
}

inline QString Label(const VelmoraQT::MessageBoxQuery &box, const char *name)
{
    return Child<QLabel>(box, name)->text();
}

// Whether the part is meant to show (independent of whether the box is shown itself).
inline bool Shown(const VelmoraQT::MessageBoxQuery &box, const char *name)
{
    return !Child<QWidget>(box, name)->isHidden();
}

// One tick of a box's timer, without waiting for it.
inline void FireTimer(QTimer *timer) { QVERIFY(QMetaObject::invokeMethod(timer, "timeout")); }
