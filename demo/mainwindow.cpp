#include "mainwindow.h"

#include "filemodel/filemodel.h"
#include "localfilefacade.h"

#include "dir/nativename.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QStatusBar>
#include <QTreeView>

MainWindow::MainWindow(const QString &rootPath, QWidget *parent)
    : QMainWindow(parent),
      facade(std::make_shared<LocalFileFacade>(rootPath)),
      model(new VelmoraQT::FileModel(facade, this)),
      view(new QTreeView(this)),
      status(new QLabel(this))
{
    setWindowTitle(tr("uikit_ext demo: %1").arg(rootPath));
    view->setObjectName(QStringLiteral("FileTree"));
    view->setModel(model);
    view->setUniformRowHeights(true);   // 100,000 rows lay out without measuring each
    view->header()->resizeSection(0, 320);
    view->header()->resizeSection(1, 90);
    view->header()->resizeSection(2, 80);
    view->header()->resizeSection(3, 200);
    setCentralWidget(view);
    status->setObjectName(QStringLiteral("StatusLine"));
    statusBar()->addWidget(status, 1);
    resize(900, 600);

    connect(facade.get(), &LocalFileFacade::loadingChanged, this, &MainWindow::ShowLoading);
    connect(facade.get(), &VelmoraQT::FileFacade::setPopulated, this,
            [this](const VelmoraQT::FileInfoPtr &parent, bool populated) {
                facade->OpenDelivery();
                if (!firstLevelDone && populated && parent == facade->GetRoot()) {
                    firstLevelDone = true;
                    Q_EMIT firstLevelLoaded();
                }
            }, Qt::QueuedConnection);
    // A folder that could not be read: the status line says which and why until the next
    // one fails. (The rows shown stay; expanding or refreshing asks again.)
    connect(model, &VelmoraQT::FileModel::criticalError, this, [this](const Common::Error &error) {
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
    });
    ShowLoading(0, 0);
    model->fetchMore(QModelIndex());
}

MainWindow::~MainWindow()
{
    view->setModel(nullptr);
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
