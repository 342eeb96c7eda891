#include "mainwindow.h"

#include "localfilefacade.h"
#include "messagegallery.h"
#include "selectioncounter.h"

#include "app/productlog.h"
#include "dialogs/errordialog.h"
#include "dialogs/errortext.h"
#include "dialogs/messageboxquery.h"
#include "dir/nativename.h"
#include "filemodel/fileinfofilter.h"
#include "filemodel/filemodelfilterproxy.h"
#include "selection/fileselectormodel.h"
#include "selection/unrelatedfileselectormodel.h"
#include "util/filedialogs.h"
#include "util/shellutilities.h"
#include "util/sizeformat.h"

#include <QChildEvent>
#include <QDir>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

using namespace VelmoraQT;

namespace {

QStringList ToList(const std::vector<QString> &paths)
{
    QStringList list;
    for (const QString &path : paths)
        list << path;
    return list;
}

std::vector<QString> ToVector(const QStringList &paths) { return std::vector<QString>(paths.begin(), paths.end()); }

// A path as a person reads it: the file system's root (whose path is the empty text) as
// "/", undecodable bytes as the replacement mark.
QString Shown(const QString &path) { return path.isEmpty() ? QStringLiteral("/") : NativeName::Display(path); }

// A folder as the lister names it in its errors: its path with a trailing '/'.
QString FolderKey(const QString &path) { return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'); }

// A saved selection is an INI file with the two lists under the keys the picker keeps its
// own choice under between runs.
const QString IncludesKey = QStringLiteral("Picker/includes");
const QString ExcludesKey = QStringLiteral("Picker/excludes");

QList<FileDialogFilterData> SelectionFilters()
{
    return {FileDialogFilterData(QObject::tr("Backup selection"), QStringLiteral("ini")), FileDialogFilterData()};
}

// One argument of a shortcut's command line: quoted when it holds a space or a quote, a
// quote inside as three.
QString CommandLineArgument(const QString &text)
{
    if (!text.isEmpty() && !text.contains(QLatin1Char(' ')) && !text.contains(QLatin1Char('"')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"\"")) + QLatin1Char('"');
}

} // namespace

MainWindow::MainWindow(const QString &rootPath, bool unrelated, QWidget *parent)
    : QMainWindow(parent),
      facade(std::make_shared<LocalFileFacade>(rootPath)),
      proxy(new FileModelFilterProxy(std::make_shared<FileModelSorter>(), this)),
      view(new QTreeView(this)),
      pattern(new QLineEdit(this)),
      includesList(new QListWidget(this)),
      excludesList(new QListWidget(this)),
      sizeLabel(new QLabel(this)),
      busy(new QProgressBar(this)),
      status(new QLabel(this)),
      counter(new SelectionCounter(this)),
      rootPath(rootPath)
{
    // Connected before the model exists: the model asks for the first level as it is made,
    // and the lister may finish it while this window is still being built (a signal sent
    // before a connection exists is not queued for it, and the first level would never be
    // seen as done).
    connect(facade.get(), &FileFacade::setPopulated, this, [this](const FileInfoPtr &parent, bool populated) {
        facade->OpenDelivery();
        // Read again: a later failure of the folder is news.
        if (populated && !failuresShown.isEmpty())
            failuresShown.remove(FolderKey(parent->GetFullPath()));
        if (!firstLevelDone && populated && parent == facade->GetRoot()) {
            firstLevelDone = true;
            Q_EMIT firstLevelLoaded();
        }
    }, Qt::QueuedConnection);
    if (unrelated) {
        single = new UnrelatedFileSelectorModel(facade, this);
        model = single;
        connect(single, &UnrelatedFileSelectorModel::CheckStateChanged, this, &MainWindow::SelectionChanged);
    } else {
        tristate = new FileSelectorModel(facade, this);
        model = tristate;
        connect(tristate, &FileSelectorModel::CheckStateChanged, this, &MainWindow::SelectionChanged);
    }
    setWindowTitle(tr("Choose what to back up: %1").arg(NativeName::Display(rootPath)));
    proxy->setSourceModel(model);
    view->setObjectName(QStringLiteral("FileTree"));
    view->setModel(proxy);
    view->setUniformRowHeights(true);   // 100,000 rows lay out without measuring each
    view->setSortingEnabled(true);
    view->sortByColumn(0, Qt::AscendingOrder);
    view->header()->resizeSection(0, 300);
    view->header()->resizeSection(1, 80);
    view->header()->resizeSection(2, 170);   // the desktop's type names ("Word 2007 document")
    view->header()->resizeSection(3, 150);

    pattern->setObjectName(QStringLiteral("Pattern"));
    pattern->setPlaceholderText(tr("Files shown, e.g. *.jpg *.png (folders always)"));
    pattern->setClearButtonEnabled(true);
    connect(pattern, &QLineEdit::textChanged, this, &MainWindow::PatternChanged);
    includesList->setObjectName(QStringLiteral("Includes"));
    excludesList->setObjectName(QStringLiteral("Excludes"));
    sizeLabel->setObjectName(QStringLiteral("SelectionSize"));
    sizeLabel->setWordWrap(true);
    busy->setRange(0, 0);   // no end known: a busy indicator
    busy->setMaximumHeight(10);
    busy->setTextVisible(false);
    busy->hide();

    auto *side = new QWidget(this);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(6, 0, 0, 0);
    sideLayout->addWidget(new QLabel(tr("Show files"), side));
    sideLayout->addWidget(pattern);
    sideLayout->addWidget(new QLabel(single ? tr("Selected") : tr("Included"), side));
    sideLayout->addWidget(includesList, 2);
    auto *excludesCaption = new QLabel(tr("Excluded"), side);
    sideLayout->addWidget(excludesCaption);
    sideLayout->addWidget(excludesList, 1);
    excludesCaption->setVisible(!single);
    excludesList->setVisible(!single);
    sideLayout->addWidget(new QLabel(tr("The selection holds"), side));
    sideLayout->addWidget(sizeLabel);
    sideLayout->addWidget(busy);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(view);
    splitter->addWidget(side);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);
    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&Save selection as…"), this, &MainWindow::SaveSelection, QKeySequence::SaveAs);
    file->addAction(tr("&Load selection…"), this, &MainWindow::LoadSelection, QKeySequence::Open);
    file->addSeparator();
    file->addAction(tr("Create &shortcut"), this, &MainWindow::CreateLauncher);
    QMenu *choice = menuBar()->addMenu(tr("S&election"));
    choice->addAction(tr("&Forget the saved selection…"), this, &MainWindow::ForgetSavedSelection);
    choice->addAction(tr("&Check sources…"), this, &MainWindow::CheckSources);
    QMenu *gallery = menuBar()->addMenu(tr("Message box gallery"));
    MessageGallery::FillMenu(gallery, this, [this](const QString &kind, int answer) {
        statusBar()->showMessage(answer == 0 ? tr("The %1 box was closed without a button").arg(kind)
                                             : tr("The %1 box answered %2 (%3)").arg(kind).arg(answer).arg(MessageBox::ButtonName(unsigned(answer))),
                                 8000);
    });
    gallery->addSeparator();
    MessageGallery::FillErrorMenu(gallery, this);
    status->setObjectName(QStringLiteral("StatusLine"));
    statusBar()->addWidget(status, 1);
    resize(1100, 650);

    connect(counter, &SelectionCounter::counted, this,
            [this](qint64 files, qint64 bytes, qint64 unreadable, const QString &firstUnreadable) {
        counting = false;
        busy->hide();
        const QString size = CreateDataSize(double(bytes), -1, DataSize::ZeroAsNumber)->ToString(0);
        QString text = tr("%n file(s), %1", nullptr, int(std::min<qint64>(files, INT_MAX))).arg(size);
        // A part that could not be read is said, never counted as empty.
        if (unreadable > 0)
            text += QLatin1Char('\n')
                + tr("not counted: %n place(s) that could not be read, such as %1", nullptr, int(std::min<qint64>(unreadable, INT_MAX)))
                      .arg(NativeName::Display(firstUnreadable));
        sizeLabel->setText(text);
        Q_EMIT selectionCounted();
    });
    // A check that went to its end was counted too (`counted`); one stopped is counted again.
    connect(counter, &SelectionCounter::checked, this,
            [this](qint64 files, qint64, qint64 left, const QString &stoppedAt) {
        if (!stoppedAt.isEmpty()) {
            statusBar()->showMessage(tr("The check stopped at %1").arg(NativeName::Display(stoppedAt)), 8000);
            SelectionChanged();
            return;
        }
        QString text = tr("Checked: %n file(s) can be read", nullptr, int(std::min<qint64>(files, INT_MAX)));
        if (left > 0)
            text += tr("; %n place(s) left out", nullptr, int(std::min<qint64>(left, INT_MAX)));
        statusBar()->showMessage(text, 8000);
    });
    connect(facade.get(), &LocalFileFacade::loadingChanged, this, &MainWindow::ShowLoading);
    // A folder that could not be read: the status line says which and why until the next
    // one fails. (The rows shown stay; expanding or refreshing asks again.)
    connect(model, &FileModel::criticalError, this, [this](const Common::Error &error) {
        QString reason;
        for (const Common::Error &step : error.Chain()) {
            if (step.Module() == Common::SystemModule)
                reason = QString::fromStdU16String(step.Message());
        }
        const QString folder = NativeName::Display(QString::fromStdU16String(error.FieldValue("path")));
        const QString shown = folder.size() > 1 && folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
        failure = tr("Could not read %1: %2").arg(shown, reason.isEmpty() ? QString::fromStdU16String(error.Message()) : reason);
        ShowLoading(lastUnderWay, lastDelivered);
        QString top = NativeName::Display(facade->GetRoot()->GetFullPath());
        if (!top.endsWith(QLatin1Char('/')))
            top += QLatin1Char('/');
        if (!firstLevelDone && folder == top) {
            firstLevelDone = true;   // what the top level shows has arrived: the failure
            Q_EMIT firstLevelLoaded();
        }
        ReportFailure(error);
    });
    ShowLoading(0, 0);
    SelectionChanged();
    model->fetchMore(QModelIndex());
}

MainWindow::~MainWindow()
{
    view->setModel(nullptr);
}

void MainWindow::Select(const QStringList &includes, const QStringList &excludes)
{
    // A choice is kept as paths of items the tree shows, and an exclude counts where the
    // tree shows it: the items come first.
    for (const QString &path : includes + excludes)
        facade->Reveal(path);
    if (tristate) {
        tristate->SetSelectedItems(ToVector(includes), ToVector(excludes));
    } else {
        single->ClearSelection();
        for (const QString &path : includes)
            single->setData(single->GetIndexByPath(path, 0), Qt::Checked, Qt::CheckStateRole);
    }
    // Show the chosen items: their folders open.
    for (const QString &path : includes) {
        const QModelIndex index = proxy->mapFromSource(model->GetIndexByPath(path, 0));
        for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
            view->expand(above);
    }
}

QStringList MainWindow::Includes() const
{
    return ToList(tristate ? tristate->GetIncludedPaths() : single->GetIncludedPaths());
}

QStringList MainWindow::Excludes() const
{
    return tristate ? ToList(tristate->GetExcludedPaths()) : QStringList();
}

void MainWindow::SelectionChanged()
{
    const QStringList includes = Includes(), excludes = Excludes();
    includesList->clear();
    for (const QString &path : includes)
        includesList->addItem(Shown(path));
    excludesList->clear();
    for (const QString &path : excludes)
        excludesList->addItem(Shown(path));
    counting = true;
    busy->show();
    sizeLabel->setText(tr("Counting…"));
    counter->Count(includes, excludes);
}

void MainWindow::PatternChanged(const QString &text)
{
    const QStringList patterns = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    proxy->SetFilter(patterns.isEmpty() ? nullptr : std::make_shared<FileInfoFilterExtensions>(patterns));
}

void MainWindow::SaveSelection()
{
    const QString start = selectionFile.isEmpty() ? QDir::home().filePath(QStringLiteral("selection.ini")) : selectionFile;
    const QString path = getSaveFileNameEx(this, tr("Save selection as"), start, SelectionFilters());
    if (path.isEmpty())
        return;
    QSettings file(path, QSettings::IniFormat);
    file.clear();
    file.setValue(IncludesKey, Includes());
    file.setValue(ExcludesKey, Excludes());
    file.sync();
    if (file.status() != QSettings::NoError) {
        statusBar()->showMessage(tr("Could not save the selection to %1").arg(path), 8000);
        return;
    }
    selectionFile = path;
    statusBar()->showMessage(tr("Selection saved to %1").arg(path), 5000);
}

void MainWindow::LoadSelection()
{
    const QString start = selectionFile.isEmpty() ? QDir::homePath() : selectionFile;
    const QString path = getOpenFileNameEx(this, tr("Load selection"), start, SelectionFilters(), false);
    if (path.isEmpty())
        return;
    const QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError || !file.contains(IncludesKey)) {
        statusBar()->showMessage(tr("%1 holds no selection").arg(path), 8000);
        return;
    }
    selectionFile = path;
    Select(file.value(IncludesKey).toStringList(), file.value(ExcludesKey).toStringList());
}

void MainWindow::CreateLauncher()
{
    // The menu of applications is where a desktop looks for launchers.
    const QString applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    QDir().mkpath(applications);
    const QString path = getSaveFileName(this, tr("Create shortcut"), QDir(applications).filePath(QStringLiteral("uikit_ext_demo.desktop")),
                                         tr("Launcher"), QStringLiteral("desktop"));
    if (path.isEmpty())
        return;
    const bool made = CreateShortcut(GetModuleExecutableFileName(), CommandLineArgument(rootPath), path,
                                     tr("Choose what to back up from %1").arg(NativeName::Display(rootPath)),
                                     QDir::currentPath(), QString(), 0, 1, false);
    statusBar()->showMessage(made ? tr("Shortcut created: %1").arg(path) : tr("Could not create the shortcut %1").arg(path), 8000);
}

void MainWindow::ForgetSavedSelection()
{
    // No is the default: Enter, the window's close button and Esc keep the selection. A
    // remembered answer is the one the user gave, so a remembered No never forgets.
    MessageBoxQueryParams params;
    params.kind = MessageBoxQueryParams::Question;
    params.text = tr("Forget the saved selection?");
    params.description = tr("What is chosen now is cleared, and the picker starts with nothing chosen next time.");
    params.buttons = MessageBoxQueryParams::Yes | MessageBoxQueryParams::No;
    params.defaultButton = MessageBoxQueryParams::No;
    params.rememberKey = QStringLiteral("Picker/ForgetSavedSelection");
    if (ShowMessageBox(params, this) != MessageBoxQueryParams::Yes)
        return;
    Select({}, {});
    QSettings settings;
    settings.remove(IncludesKey);
    settings.remove(ExcludesKey);
    statusBar()->showMessage(tr("The saved selection is forgotten"), 5000);
}

void MainWindow::ReportFailure(const Common::Error &error)
{
    const QString folder = FolderKey(QString::fromStdU16String(error.FieldValue("path")));
    const bool dialogOpen = errorDialogAsked || errorDialogsShown > 0;
    if (dialogOpen || failuresShown.contains(folder)) {
        VELMORA_LOG_LINE(4, QByteArrayLiteral("[uikit_ext_demo] Not shown (")
                                + (dialogOpen ? "an error dialog is open" : "shown before for this folder") + "): "
                                + ErrorFullText(error).toUtf8());
        return;
    }
    failuresShown.insert(folder);
    errorDialogAsked = true;
    // The dialog comes from the event loop; childEvent sees it come and go.
    ShowErrorDialogAsync(error, this, QString(), QString(), false, true);
}

void MainWindow::childEvent(QChildEvent *event)
{
    // Polished as it is shown, when it is an ErrorDialog all through.
    if (event->type() == QEvent::ChildPolished) {
        if (auto *dialog = qobject_cast<ErrorDialog *>(event->child())) {
            errorDialogAsked = false;
            ++errorDialogsShown;
            connect(dialog, &QObject::destroyed, this, [this] { --errorDialogsShown; });
        }
    }
    QMainWindow::childEvent(event);
}

void MainWindow::CheckSources()
{
    counting = true;
    busy->show();
    sizeLabel->setText(tr("Checking…"));
    counter->Check(Includes(), Excludes());
}

void MainWindow::ShowLoading(int listingsUnderWay, qint64 recordsDelivered)
{
    lastUnderWay = listingsUnderWay;
    lastDelivered = recordsDelivered;
    QString text = tr("%1 items loaded").arg(QLocale().toString(recordsDelivered));
    if (listingsUnderWay > 0)
        text += tr(", loading %n folder(s)…", nullptr, listingsUnderWay);
    if (!failure.isEmpty())
        text += QStringLiteral(" · ") + failure;
    status->setText(text);
}
