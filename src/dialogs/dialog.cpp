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

// Stored values as read back: a value of another type (a hand-edited or damaged file) reads
// as missing, never as a point at 0,0 or an empty size, which would move the dialog onto an
// edge or shrink it to its minimum.
QSize StoredSize(const QVariant &value)
{
    if (value.userType() != QMetaType::QSize)
        return QSize();
    const QSize size = value.toSize();
    return size.isEmpty() ? QSize() : size;   // also invalid (negative) sizes
}

bool StoredPoint(const QVariant &value, QPoint *point)
{
    if (value.userType() != QMetaType::QPoint)
        return false;
    *point = value.toPoint();
    return true;
}

// True only for a stored true: a bool, or the text an INI file keeps it as. Any other value
// (QVariant reads most strings as true) is false.
bool StoredFlag(const QVariant &value)
{
    if (value.userType() == QMetaType::Bool)
        return value.toBool();
    if (value.userType() == QMetaType::QString)
        return value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return false;
}

} // namespace

Dialog::Dialog(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

Dialog::~Dialog() = default;

void Dialog::closeEvent(QCloseEvent *event)
{
    saveSettings();
    // QDialog's close event rejects, which ends in done(): stored already.
    closing = true;
    QDialog::closeEvent(event);
    closing = false;
}

void Dialog::done(int result)
{
    if (!closing)
        saveSettings();   // while still shown: the placement is the one the user sees
    QDialog::done(result);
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
    if (StoredFlag(settings.value(MaximizedKey))) {
        setWindowState(Qt::WindowMaximized);
        settings.endGroup();
        return;
    }
    const QSize stored = StoredSize(settings.value(SizeKey));
    const QRect available = QApplication::desktop()->availableGeometry(this);
    if (stored.isValid())
        resize(stored);
    QRect frame = frameGeometry();
    if (frame.width() > available.width() || frame.height() > available.height()) {
        setWindowState(Qt::WindowMaximized);
        settings.endGroup();
        return;
    }
    // The stored position only decides whether the restored placement is kept.
    QPoint position = pos();
    StoredPoint(settings.value(PosKey), &position);
    if (!available.contains(QRect(position, frame.size()), true)) {
        // Integer division truncates toward zero, also for a frame wider than the area.
        move(available.left() + (available.width() - frame.width()) / 2,
             available.top() + (available.height() - frame.height()) / 2);
    }
    settings.endGroup();
}

} // namespace VelmoraQT
