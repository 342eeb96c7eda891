#pragma once

#include <QMainWindow>
#include <QStringList>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QTreeView;
class LocalFileFacade;
class SelectionCounter;

namespace VelmoraQT {
class BaseFileSelectorModel;
class FileModelFilterProxy;
class FileSelectorModel;
class UnrelatedFileSelectorModel;
}

// The backup-source picker: the tree of a folder with tri-state boxes (or, `unrelated`,
// boxes that each stand alone), sortable by its headers, a pattern field that narrows the
// files shown, the include and exclude lists as they change, and what the selection holds
// (files and bytes, counted on a worker thread). The status line counts the loaded items,
// tells while a folder loads and which folder could not be read.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    MainWindow(const QString &rootPath, bool unrelated, QWidget *parent = nullptr);
    ~MainWindow() override;

    QTreeView *View() const { return view; }
    VelmoraQT::BaseFileSelectorModel *Model() const { return model; }
    // Chooses the items (the tree shows them first); what was chosen before is replaced.
    void Select(const QStringList &includes, const QStringList &excludes);
    QStringList Includes() const;
    QStringList Excludes() const;
    bool Counting() const { return counting; }

Q_SIGNALS:
    // The rows of the top level have all arrived (or the top folder could not be read).
    void firstLevelLoaded();
    // The size of the current selection is shown.
    void selectionCounted();

private:
    void ShowLoading(int listingsUnderWay, qint64 recordsDelivered);
    void SelectionChanged();
    void PatternChanged(const QString &text);
    void SaveSelection();
    void LoadSelection();
    void CreateLauncher();
    // Asks first (a Question box that can be told not to ask again).
    void ForgetSavedSelection();
    // Counts the selection again and asks about each place that cannot be read, from the
    // counter's thread through the library's messenger (SelectionCounter::Check).
    void CheckSources();

    std::shared_ptr<LocalFileFacade> facade;
    VelmoraQT::BaseFileSelectorModel *model;
    VelmoraQT::FileSelectorModel *tristate = nullptr;
    VelmoraQT::UnrelatedFileSelectorModel *single = nullptr;
    VelmoraQT::FileModelFilterProxy *proxy;
    QTreeView *view;
    QLineEdit *pattern;
    QListWidget *includesList;
    QListWidget *excludesList;
    QLabel *sizeLabel;
    QProgressBar *busy;
    QLabel *status;
    SelectionCounter *counter;
    bool firstLevelDone = false;
    bool counting = false;
    QString failure;   // the last folder that could not be read, and why
    QString rootPath;
    QString selectionFile;   // the file a selection was last saved to or loaded from
    int lastUnderWay = 0;
    qint64 lastDelivered = 0;
};
