#pragma once

#include <QMainWindow>
#include <QSet>
#include <QStringList>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QTreeView;
class LocalFileFacade;
class SelectionCounter;

namespace Common {
class Error;
}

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
//
// A folder that cannot be read is also shown in the library's error dialog (with the
// knowledge-base part; F12 shows the error's technical chain), once: one dialog at a time,
// and a folder whose failure was shown is not shown again until it has been read. A failure
// not shown (a dialog is open, or the folder's was shown before: the view asks for a failed
// folder again whenever it lays it out) goes to the product log only; the status line says
// the last failure in any case.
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

protected:
    // Notes the error dialog when it comes (it is this window's child) and when it goes.
    void childEvent(QChildEvent *event) override;

private:
    void ShowLoading(int listingsUnderWay, qint64 recordsDelivered);
    // Shows `error` in the error dialog, or logs it when a dialog is open or the folder's
    // failure has been shown already (see above).
    void ReportFailure(const Common::Error &error);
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
    QSet<QString> failuresShown;   // folders (with a trailing '/') whose failure was shown, until read
    bool errorDialogAsked = false;  // asked for, not yet shown
    int errorDialogsShown = 0;      // shown, not yet closed
    QString rootPath;
    QString selectionFile;   // the file a selection was last saved to or loaded from
    int lastUnderWay = 0;
    qint64 lastDelivered = 0;
};
