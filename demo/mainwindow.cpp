#include "mainwindow.h"

#include "filemodel/filemodel.h"
#include "localfilefacade.h"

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
            [this](VelmoraQT::FileInfoPtr parent, bool populated) {
                if (!firstLevelDone && populated && parent == facade->GetRoot()) {
                    firstLevelDone = true;
                    Q_EMIT firstLevelLoaded();
                }
            }, Qt::QueuedConnection);
    ShowLoading(0, 0);
    model->fetchMore(QModelIndex());
}

MainWindow::~MainWindow()
{
    view->setModel(nullptr);
}

void MainWindow::ShowLoading(int listingsUnderWay, qint64 recordsDelivered)
{
    const QString loaded = tr("%1 items loaded").arg(QLocale().toString(recordsDelivered));
    status->setText(listingsUnderWay > 0 ? loaded + tr(", loading %n folder(s)…", nullptr, listingsUnderWay) : loaded);
}
