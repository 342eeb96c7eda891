#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

// Keeps a test program away from the user's own settings and home folder.
//
// Switching QStandardPaths to its test mode is not enough on its own: the test locations
// still lie in the home folder (~/.qttest), shared by every test program running at once,
// and the application object's constructor reads the logging rules and the font
// configuration from the home folder before any test function runs. So the sandbox points
// HOME and the XDG user folders at a private temporary folder, then switches on test mode;
// it also drops the resource library's environment overrides, which would change the
// interface language or the resource folder under a test's feet.
//
// Define one at namespace scope of the test program:
//     static const UserSandbox sandbox;
// Static objects are built before main, so before QTEST_MAIN's application object and the
// test object exist. The folder goes when the program ends.
class UserSandbox
{
public:
    UserSandbox() : home(QDir::tempPath() + QLatin1String("/uikit_ext-test-home-XXXXXX"))
    {
        if (!home.isValid())
            qFatal("No temporary folder to stand for the home folder");   // never fall back to the real one
        const QByteArray path = QFile::encodeName(home.path());
        qputenv("HOME", path);
        qputenv("XDG_CONFIG_HOME", path + "/.config");
        qputenv("XDG_DATA_HOME", path + "/.local/share");
        qputenv("XDG_CACHE_HOME", path + "/.cache");
        qputenv("XDG_STATE_HOME", path + "/.local/state");
        qunsetenv("RESCAT_LANGUAGE");
        qunsetenv("RESCAT_RESOURCE_ROOT");
        QStandardPaths::setTestModeEnabled(true);
    }

    UserSandbox(const UserSandbox &) = delete;
    UserSandbox &operator=(const UserSandbox &) = delete;

    // The folder that stands for the home folder.
    QString Home() const { return home.path(); }

    // Whether `path` lies inside the sandbox.
    bool Contains(const QString &path) const
    {
        return QDir::cleanPath(path).startsWith(QDir::cleanPath(home.path()) + QLatin1Char('/'));
    }

private:
    QTemporaryDir home;
};
