#pragma once

#include "app/siblings.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>

#include <algorithm>
#include <functional>

// For the tests of CommonApplication: a receiver whose event handler throws, and a user who
// answers the modal boxes the application shows.

// Throws whatever `thrower` throws when it gets an event of type QEvent::User; handles every
// other event as a plain QObject does. The User event counts as handled when nothing is
// thrown, so a `false` from sendEvent means the guard reported it as not handled.
class ThrowingReceiver : public QObject
{
public:
    explicit ThrowingReceiver(std::function<void()> thrower) : thrower(std::move(thrower)) {}

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User) {
            thrower();
            return true;
        }
        return QObject::event(event);
    }

private:
    std::function<void()> thrower;
};

// The lines of the product log so far.
inline QStringList LogLines()
{
    QFile file(Logging_GetLogFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Watches (from a polling timer on the GUI thread, which also runs inside modal loops) for the
// application's modal message box, notes what it shows and how many log lines there were
// then, and presses its OK button.
class ModalBoxCloser : public QObject
{
public:
    ModalBoxCloser()
    {
        connect(&poll, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            int open = 0;
            for (QWidget *window : QApplication::topLevelWidgets())
                open += qobject_cast<QMessageBox *>(window) && window->isVisible() ? 1 : 0;
            mostOpen = std::max(mostOpen, open);
            ++shown;
            title = box->windowTitle();
            text = box->text();
            shownText = ShownText(box);
            icon = box->icon();
            buttons = box->buttons().size();
            logLinesWhenShown = LogLines().size();
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        });
        poll.start(5);
    }

    int shown = 0;
    int mostOpen = 0;   // the most boxes open at once
    QString title;
    QString text;
    QString shownText;   // the text as it reads on the screen
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    int logLinesWhenShown = -1;

private:
    // The box's text as its label shows it: read as markup when the label takes it for
    // markup, as QLabel decides.
    static QString ShownText(QMessageBox *box)
    {
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (!label)
            return QString();
        const bool rich = label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        return rich ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
    }

    QTimer poll;
};

// Ends the event loop with `code` after `ms` milliseconds, unless destroyed first: a test whose
// guard does not end the loop itself ends anyway, and tells by its exit code.
class ExitAfter
{
public:
    ExitAfter(int ms, int code)
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [code] { QCoreApplication::exit(code); });
        timer.start(ms);
    }

private:
    QTimer timer;
};
