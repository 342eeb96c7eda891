#include "dialogs/dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopWidget>
#include <QSettings>

namespace VelmoraQT {

namespace {

const QString MaximizedKey = QStringLiteral("maximized");
const QString PosKey = QStringLiteral("pos");
const QString SizeKey = QStringLiteral("size");
const QString GeometryKey = QStringLiteral("geometry");

} // namespace

Dialog::Dialog(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

Dialog::~Dialog() = default;

void Dialog::closeEvent(QCloseEvent *event)
{
    saveSettings();
    QDialog::closeEvent(event);
}

void Dialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    setAttribute(Qt::WA_Moved);
}

void Dialog::saveSettings()
{
    QSettings settings;
    if (settings.status() != QSettings::NoError)
        return;
    settings.beginGroup(QString::fromLatin1(metaObject()->className()));
    const bool maximized = isMaximized();
    settings.setValue(MaximizedKey, maximized);
    if (maximized) {
        // The normal placement is what restoreGeometry brings back; a maximised window's own
        // position and size say nothing about it.
        settings.remove(PosKey);
        settings.remove(SizeKey);
    } else {
        settings.setValue(PosKey, pos());
        settings.setValue(SizeKey, size());
    }
    settings.setValue(GeometryKey, saveGeometry());
    settings.endGroup();
}

void Dialog::readSettings()
{
    QSettings settings;
    if (settings.status() != QSettings::NoError)
        return;
    settings.beginGroup(QString::fromLatin1(metaObject()->className()));
    if (!settings.contains(MaximizedKey)) {
        settings.endGroup();   // never stored
        return;
    }
    restoreGeometry(settings.value(GeometryKey, QByteArray()).toByteArray());
    if (settings.value(MaximizedKey, isMaximized()).toBool()) {
        setWindowState(Qt::WindowMaximized);
        settings.endGroup();
        return;
    }
    const QSize stored = settings.value(SizeKey, size()).toSize();
    const QRect available = QApplication::desktop()->availableGeometry(this);
    resize(stored);
    QRect frame = frameGeometry();
    if (frame.width() > available.width() || frame.height() > available.height()) {
        setWindowState(Qt::WindowMaximized);
        settings.endGroup();
        return;
    }
    // The stored position only decides whether the restored placement is kept.
    const QPoint position = settings.value(PosKey, pos()).toPoint();
    if (!available.contains(QRect(position, frame.size()), true)) {
        // Integer division truncates toward zero, also for a frame wider than the area.
        move(available.left() + (available.width() - frame.width()) / 2,
             available.top() + (available.height() - frame.height()) / 2);
    }
    settings.endGroup();
}

} // namespace VelmoraQT
