#pragma once

#include <QMainWindow>

#include <memory>

class QLabel;
class QTreeView;
class LocalFileFacade;

namespace VelmoraQT {
class FileModel;
}

// The demo's window: a tree of a folder of the local file system, folders expandable on
// demand, with a status line that counts the loaded items, tells while a folder loads and
// which folder could not be read.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(const QString &rootPath, QWidget *parent = nullptr);
    ~MainWindow() override;

    QTreeView *View() const { return view; }
    VelmoraQT::FileModel *Model() const { return model; }

Q_SIGNALS:
    // The rows of the top level have all arrived.
    void firstLevelLoaded();

private:
    void ShowLoading(int listingsUnderWay, qint64 recordsDelivered);

    std::shared_ptr<LocalFileFacade> facade;
    VelmoraQT::FileModel *model;
    QTreeView *view;
    QLabel *status;
    bool firstLevelDone = false;
    QString failure;   // the last folder that could not be read, and why
    int lastUnderWay = 0;
    qint64 lastDelivered = 0;
};
