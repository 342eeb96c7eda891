// The uikit_ext demo: a lazily loaded tree of a local folder.
//
//   uikit_ext_demo [DIR] [--screenshot FILE]
//
// DIR defaults to the home folder. With --screenshot the window is rendered once the first
// level has arrived and written to FILE as PNG; on a machine without a display that
// happens by itself, to demo-screenshot.png in the current folder.

#include "application.h"
#include "filemodel/filemodel.h"
#include "mainwindow.h"

#include <QCommandLineParser>
#include <QDir>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>

namespace {

bool HasDisplay()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char **argv)
{
    // With TZ unset, every local-time conversion makes the C library look at the zone file
    // again: about 6 µs for each record's date. Naming the zone once makes it 0.3 µs.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    const bool headless = !HasDisplay();
    if (headless)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    VelmoraQT::Application app(argc, argv, 1, QStringLiteral("en_US"));
    QCoreApplication::setApplicationName(QStringLiteral("uikit_ext_demo"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A lazily loaded tree of a local folder."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("The folder to show (default: the home folder)."));
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("Render the window once the first level has arrived, write it to FILE as PNG and quit."),
                                  QStringLiteral("FILE"));
    parser.addOption(screenshot);
    parser.process(app);

    const QString root = QDir(parser.positionalArguments().value(0, QDir::homePath())).absolutePath();
    if (!QFileInfo(root).isDir()) {
        std::fprintf(stderr, "uikit_ext_demo: %s is not a folder\n", qPrintable(root));
        return 2;
    }
    QString shotFile = parser.value(screenshot);
    if (shotFile.isEmpty() && headless)
        shotFile = QDir::current().absoluteFilePath(QStringLiteral("demo-screenshot.png"));

    MainWindow window(root);
    window.show();
    if (!shotFile.isEmpty()) {
        QObject::connect(&window, &MainWindow::firstLevelLoaded, &window, [&] {
            // One more turn of the event loop: the view lays out the rows that just arrived.
            QTimer::singleShot(200, &window, [&] {
                // Open the first visible folder, to show a second level too.
                VelmoraQT::FileModel *model = window.Model();
                for (int row = 0; row < model->rowCount(); ++row) {
                    const QModelIndex index = model->index(row, 0);
                    if (model->hasChildren(index) && !index.data().toString().startsWith(QLatin1Char('.'))) {
                        window.View()->expand(index);
                        break;
                    }
                }
                QTimer::singleShot(300, &window, [&] {
                    const bool saved = window.grab().save(shotFile, "PNG");
                    std::printf("%s %s\n", saved ? "screenshot written to" : "could not write", qPrintable(shotFile));
                    QCoreApplication::exit(saved ? 0 : 1);
                });
            });
        });
    }
    return app.exec();
}
