// The uikit_ext demo: the backup-source picker over a local folder.
//
//   uikit_ext_demo [DIR] [--include PATH]... [--exclude PATH]... [--unrelated] [--screenshot FILE]
//                  [--language LANG]
//   uikit_ext_demo --screenshot-dialog KIND FILE [--language LANG]
//
// DIR defaults to the home folder. The selection is saved on exit and restored on start;
// --include and --exclude preset it instead. --unrelated uses boxes that each stand alone.
// With --screenshot the window is rendered once the first level and the preset selection
// have arrived (and its size is counted) and written to FILE as PNG; on a machine without
// a display that happens by itself, to demo-screenshot.png in the current folder.
// --screenshot-dialog renders one sample of the message box gallery (KIND: information,
// warning, error, question, countdown, details, knowledgebase) to FILE and quits; the KINDs
// errordialog, errordialog-kb and errordialog-kb-f12 render the error dialog over the sample
// error as ShowErrorDialog shows it: without the knowledge-base part and its technical
// description opened with F12, with the knowledge-base part, and with both.
// --language switches the library's texts (and the samples') to LANG, e.g. de.
// --screenshot-dialog messenger FILE renders the question a check of the sources asks
// through the library's messenger, asked from a worker thread as the check asks it.

#include "app/commonapplication.h"
#include "app/siblings.h"
#include "buttoncontainer.h"
#include "collapsingpane.h"
#include "dialogs/errordialog.h"
#include "dialogs/messageboxquery.h"
#include "dialogs/messengermessagebox.h"
#include "dialogs/uimessenger.h"
#include "dir/nativename.h"
#include "selection/basefileselectormodel.h"
#include "mainwindow.h"
#include "messagegallery.h"
#include "selectioncounter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QKeyEvent>
#include <QSettings>
#include <QTimer>
#include <QTreeView>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <memory>
#include <thread>

namespace {

bool HasDisplay()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

// Shows the gallery's sample `kind`, with its details pane open when it has one, and writes
// what it shows to `file` once it is laid out.
int ShootDialog(const QString &kind, const QString &file)
{
    if (!MessageGallery::Kinds().contains(kind)) {
        std::fprintf(stderr, "uikit_ext_demo: no sample box \"%s\"; one of: %s\n", qPrintable(kind),
                     qPrintable((MessageGallery::Kinds() + MessageGallery::ErrorDialogKinds()).join(QStringLiteral(", "))));
        return 2;
    }
    std::unique_ptr<VelmoraQT::MessageBoxQuery> box(MessageGallery::MakeBox(kind, nullptr));
    int result = 1;
    auto shoot = [&] {
        // A few turns of the event loop: the box takes the size its contents ask for.
        QTimer::singleShot(300, box.get(), [&] {
            result = box->grab().save(file, "PNG") ? 0 : 1;
            std::printf("%s %s\n", result == 0 ? "screenshot written to" : "could not write", qPrintable(file));
            QCoreApplication::exit(result);
        });
    };
    box->show();
    auto *toggle = box->findChild<VelmoraQT::ButtonContainer *>(QStringLiteral("MoreButton"));
    auto *pane = box->findChild<VelmoraQT::CollapsingPane *>(QStringLiteral("collapsingPane"));
    if (toggle && pane && !toggle->isHidden()) {
        QObject::connect(pane, &VelmoraQT::CollapsingPane::expansionFinished, box.get(), shoot);
        toggle->setChecked(true);
    } else {
        shoot();
    }
    QCoreApplication::exec();
    return result;
}

// Shows the sample error through ShowErrorDialog, as a host's error reaches the user, and
// writes the dialog to `file` once its pane is open: "errordialog" without the knowledge-base
// part, its technical description opened with F12; "errordialog-kb" with the knowledge-base
// part; "errordialog-kb-f12" with both.
int ShootErrorDialog(const QString &kind, const QString &file)
{
    const bool knowledgeBase = kind != QLatin1String("errordialog");
    const bool technical = kind != QLatin1String("errordialog-kb");
    int result = 1;
    // The dialog runs its own loop inside ShowErrorDialog: this looks for it from there.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<VelmoraQT::ErrorDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        auto *pane = dialog->findChild<VelmoraQT::CollapsingPane *>(QStringLiteral("collapsingPane"));
        QObject::connect(pane, &VelmoraQT::CollapsingPane::expansionFinished, dialog, [&result, dialog, file] {
            // A few turns of the event loop: the box takes the size its contents ask for.
            QTimer::singleShot(300, dialog, [&result, dialog, file] {
                result = dialog->grab().save(file, "PNG") ? 0 : 1;
                std::printf("%s %s\n", result == 0 ? "screenshot written to" : "could not write", qPrintable(file));
                dialog->reject();
            });
        });
        if (technical) {
            QKeyEvent f12(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
            QCoreApplication::sendEvent(dialog, &f12);   // opens the pane
        } else {
            dialog->findChild<VelmoraQT::ButtonContainer *>(QStringLiteral("MoreButton"))->setChecked(true);
        }
    });
    poll.start(20);
    VelmoraQT::ShowErrorDialog(MessageGallery::SampleError(), nullptr, QString(), QString(), false, knowledgeBase);
    return result;
}

// Asks the question a check asks about a folder it cannot read, through a UIMessenger on a
// worker thread that waits for the answer, and writes the box to `file` once it shows; the
// box is then answered with Cancel.
int ShootMessenger(const QString &file)
{
    const Orrin::ShowMessageParams question =
        SelectionCounter::UnreadableQuestion(QStringLiteral("/home/anna/Projects/private"), EACCES);
    int result = 1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<VelmoraQT::MessengerMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        // A few turns of the event loop: the box takes the size its contents ask for.
        QTimer::singleShot(300, box, [&result, box, file] {
            result = box->grab().save(file, "PNG") ? 0 : 1;
            std::printf("%s %s\n", result == 0 ? "screenshot written to" : "could not write", qPrintable(file));
            box->reject();
        });
    });
    poll.start(20);
    // The box's end would end the loop too (it is the only window): the worker ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    VelmoraQT::UIMessenger messenger;
    std::thread asker([&] {
        messenger.ShowMessage(question);
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    asker.join();
    return result;
}

bool IsFolder(const QString &path)
{
    QByteArray local;
    struct stat st;
    return NativeName::Encode(path, local) && ::stat(local.constData(), &st) == 0 && S_ISDIR(st.st_mode);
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
    // Errors escaping an event handler are logged and shown instead of ending the demo.
    VelmoraQT::CommonApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("uikit_ext_demo"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Choose what to back up from a local folder."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("The folder to show (default: the home folder)."));
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("Render the window once the first level has arrived, write it to FILE as PNG and quit."),
                                  QStringLiteral("FILE"));
    parser.addOption(screenshot);
    QCommandLineOption include(QStringLiteral("include"), QStringLiteral("Choose PATH with everything below it (repeatable)."),
                               QStringLiteral("PATH"));
    QCommandLineOption exclude(QStringLiteral("exclude"), QStringLiteral("Leave out PATH below a chosen folder (repeatable)."),
                               QStringLiteral("PATH"));
    QCommandLineOption unrelated(QStringLiteral("unrelated"), QStringLiteral("Boxes that each stand alone."));
    parser.addOption(include);
    parser.addOption(exclude);
    parser.addOption(unrelated);
    QCommandLineOption language(QStringLiteral("language"),
                                QStringLiteral("The language of the library's texts and the sample boxes (e.g. de)."),
                                QStringLiteral("LANG"));
    QCommandLineOption screenshotDialog(QStringLiteral("screenshot-dialog"),
                                        QStringLiteral("Render the sample message box KIND (or the error dialog: errordialog, errordialog-kb, "
                                                                       "errordialog-kb-f12) to FILE (the argument after KIND) as PNG and quit."),
                                        QStringLiteral("KIND"));
    parser.addOption(language);
    parser.addOption(screenshotDialog);
    // Paths on the command line are bytes: decoded losslessly, as the tree decodes names, so
    // that a name that is not UTF-8 still names its file (the application's own arguments()
    // would turn its stray bytes into U+FFFD). argv holds what Qt left after taking its own.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << NativeName::Decode(argv[i], std::strlen(argv[i]));
    parser.process(arguments);

    if (parser.isSet(language))
        ResourceApi::SetLanguage(parser.value(language));
    app.setStyleSheet(MessageGallery::StyleSheet());
    if (parser.isSet(screenshotDialog) && parser.value(screenshotDialog) == QLatin1String("messenger")) {
        const QString file = parser.positionalArguments().value(0);
        if (!file.isEmpty())
            return ShootMessenger(QDir::current().absoluteFilePath(file));
    }
    if (parser.isSet(screenshotDialog)) {
        const QString file = parser.positionalArguments().value(0);
        if (file.isEmpty()) {
            std::fprintf(stderr, "uikit_ext_demo: --screenshot-dialog KIND FILE: no FILE\n");
            return 2;
        }
        const QString kind = parser.value(screenshotDialog);
        if (MessageGallery::ErrorDialogKinds().contains(kind))
            return ShootErrorDialog(kind, QDir::current().absoluteFilePath(file));
        return ShootDialog(kind, QDir::current().absoluteFilePath(file));
    }

    const QString root = QDir(parser.positionalArguments().value(0, QDir::homePath())).absolutePath();
    if (!IsFolder(root)) {
        std::fprintf(stderr, "uikit_ext_demo: %s is not a folder\n", qPrintable(root));
        return 2;
    }
    QString shotFile = parser.value(screenshot);
    if (shotFile.isEmpty() && headless)
        shotFile = QDir::current().absoluteFilePath(QStringLiteral("demo-screenshot.png"));

    MainWindow window(root, parser.isSet(unrelated));
    window.show();
    // The preset: the command line's, else what was chosen last time.
    QStringList includes, excludes;
    auto absolute = [](const QStringList &paths) {
        QStringList list;
        for (const QString &path : paths)
            list << QDir::cleanPath(QDir::current().absoluteFilePath(path));
        return list;
    };
    QSettings settings;
    if (parser.isSet(include) || parser.isSet(exclude)) {
        includes = absolute(parser.values(include));
        excludes = absolute(parser.values(exclude));
    } else {
        includes = settings.value(QStringLiteral("Picker/includes")).toStringList();
        excludes = settings.value(QStringLiteral("Picker/excludes")).toStringList();
    }
    if (shotFile.isEmpty()) {
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, [&] {
            settings.setValue(QStringLiteral("Picker/includes"), window.Includes());
            settings.setValue(QStringLiteral("Picker/excludes"), window.Excludes());
        });
    }
    QObject::connect(&window, &MainWindow::firstLevelLoaded, &window, [&] {
        if (!includes.isEmpty())
            window.Select(includes, excludes);
        if (shotFile.isEmpty())
            return;
        // Without a selection to show, open the first visible folder: a second level too.
        if (includes.isEmpty()) {
            QAbstractItemModel *rows = window.View()->model();
            for (int row = 0; row < rows->rowCount(); ++row) {
                const QModelIndex index = rows->index(row, 0);
                if (rows->hasChildren(index) && !index.data().toString().startsWith(QLatin1Char('.'))) {
                    window.View()->expand(index);
                    break;
                }
            }
        }
        auto shoot = [&] {
            // A few turns of the event loop: the view lays out the rows that just arrived.
            QTimer::singleShot(400, &window, [&] {
                const bool saved = window.grab().save(shotFile, "PNG");
                std::printf("%s %s\n", saved ? "screenshot written to" : "could not write", qPrintable(shotFile));
                QCoreApplication::exit(saved ? 0 : 1);
            });
        };
        if (window.Counting())
            QObject::connect(&window, &MainWindow::selectionCounted, &window, shoot);
        else
            shoot();
    });
    return app.exec();
}
