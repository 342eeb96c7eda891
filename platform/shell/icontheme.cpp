#include "shell/icontheme_p.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QSettings>
#include <QStyle>
#include <QThread>

#include <atomic>

namespace Shell::Detail {

bool OnGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (qobject_cast<const QGuiApplication *>(app) && QThread::currentThread() == app->thread())
        return true;
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true))
        qWarning("Shell: icons are made on the GUI thread of a GUI application only");
    return false;
}

namespace {

// The base folders of the freedesktop data directories, the user's first.
QStringList DataDirectories()
{
    QStringList dirs;
    const QString home = QDir::homePath();
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    dirs << (dataHome.isEmpty() ? home + QLatin1String("/.local/share") : dataHome);
    QString shared = qEnvironmentVariable("XDG_DATA_DIRS");
    if (shared.isEmpty())
        shared = QStringLiteral("/usr/local/share:/usr/share");
    dirs += shared.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return dirs;
}

// The icon theme the desktop's settings name (GTK's settings file, the user's before the
// system's), or empty.
QString ConfiguredTheme()
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty())
        configHome = QDir::homePath() + QLatin1String("/.config");
    for (const QString &file : {QString(configHome + QLatin1String("/gtk-3.0/settings.ini")), QStringLiteral("/etc/gtk-3.0/settings.ini")}) {
        if (!QFileInfo::exists(file))
            continue;
        const QString name = QSettings(file, QSettings::IniFormat).value(QStringLiteral("Settings/gtk-icon-theme-name")).toString();
        if (!name.isEmpty())
            return name;
    }
    return QString();
}

// Qt takes the icon theme from its platform plugin, and one that knows no desktop (offscreen,
// minimal) names no theme and searches no folder: every theme icon would be missing. Then the
// freedesktop folders are searched, and the theme is the one the desktop's settings name,
// else the first installed of the desktops' defaults. A theme named by the platform or the
// host is left alone. Once, on the GUI thread.
void EnsureIconTheme()
{
    static bool done = false;
    if (std::exchange(done, true) || !QIcon::themeName().isEmpty())
        return;
    QStringList paths = QIcon::themeSearchPaths();
    QStringList candidates{QDir::homePath() + QLatin1String("/.icons")};
    for (const QString &dir : DataDirectories())
        candidates << dir + QLatin1String("/icons");
    candidates << QStringLiteral("/usr/share/pixmaps");
    for (const QString &path : candidates) {
        if (!paths.contains(path) && QFileInfo(path).isDir())
            paths << path;
    }
    QIcon::setThemeSearchPaths(paths);
    auto installed = [&paths](const QString &theme) {
        for (const QString &path : paths) {
            if (QFileInfo::exists(path + QLatin1Char('/') + theme + QLatin1String("/index.theme")))
                return true;
        }
        return false;
    };
    QString theme = ConfiguredTheme();
    if (theme.isEmpty() || !installed(theme)) {
        theme.clear();
        for (const char *fallback : {"Adwaita", "breeze", "hicolor"}) {
            if (installed(QLatin1String(fallback))) {
                theme = QLatin1String(fallback);
                break;
            }
        }
    }
    if (!theme.isEmpty())
        QIcon::setThemeName(theme);
}

QIcon ThemeIcon(const QString &name)
{
    if (name.isEmpty())
        return QIcon();
    EnsureIconTheme();
    return QIcon::fromTheme(name);
}

QImage Render(const QIcon &icon, int size)
{
    return icon.isNull() ? QImage() : Square(icon.pixmap(QSize(size, size)).toImage(), size);
}

} // namespace

QImage Square(const QImage &image, int size)
{
    if (image.isNull() || size <= 0)
        return QImage();
    QImage square(size, size, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    const QSize fitted = image.size().scaled(size, size, Qt::KeepAspectRatio);
    QPainter painter(&square);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint((size - fitted.width()) / 2, (size - fitted.height()) / 2), fitted), image);
    return square;
}

QImage RenderIcon(const IconSpec &spec, int size)
{
    if (!OnGuiThread())
        return QImage();
    for (const QString &name : {spec.name, spec.generic}) {
        const QImage picture = Render(ThemeIcon(name), size);
        if (!picture.isNull())
            return picture;
    }
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return QImage();
    return Render(QApplication::style()->standardIcon(QStyle::StandardPixmap(spec.standardPixmap)), size);
}

QImage RenderThemeIcon(const QString &name, int size)
{
    return OnGuiThread() ? Render(ThemeIcon(name), size) : QImage();
}

bool HasThemeIcon(const QString &name)
{
    return OnGuiThread() && !ThemeIcon(name).isNull();
}

} // namespace Shell::Detail
