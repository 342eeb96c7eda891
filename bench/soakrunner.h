#pragma once

#include "benchutil.h"
#include "soakfixture.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class LocalFileFacade;
class MainWindow;
class QAbstractProxyModel;
class QLineEdit;
class QModelIndex;
class QTreeView;

namespace VelmoraQT {
class BaseFileSelectorModel;
}

enum class StepKind { Expand, Collapse, Check, Uncheck, Pattern, Delete, Recreate, Reset };
constexpr int stepKinds = 8;
const char *KindName(StepKind kind);

// One step of the script, as the first pass chose it; the second pass does it again.
struct SoakStep
{
    StepKind kind = StepKind::Reset;
    QString path;        // the item; for Delete and Recreate the folder the part lies in
    QString text;        // Pattern: what the pattern field is given
    QStringList names;   // Delete, Recreate: the paths of the rows the part takes
    // Delete, Recreate: what goes and comes back, as the first Delete found it on disk.
    std::shared_ptr<std::vector<DiskEntry>> part;
};

struct SoakResult
{
    double ms = 0;        // from the action until the view has settled
    double stallMs = 0;   // the longest the GUI thread was held meanwhile (and until counted)
    double diskMs = 0;    // Delete, Recreate: the disk change itself, on its own thread
};

// Drives the picker through the script on the event loop and waits after each step until
// the view has settled: no listing under way, every delivery and the delayed sort handled,
// nothing changed in the model for a few turns, and whatever the step waits for (a folder
// listed, rows gone or back) there; then until the selection is counted, so that the
// counter's walk does not run into the next step. A step that does not settle within the
// timeout fails the run.
class SoakRunner
{
public:
    SoakRunner(MainWindow &window, quint32 seed, int stepTimeoutMs, bool verbose);
    ~SoakRunner();

    // Waits for the first level; its time in `ms`.
    bool Start(double &ms);
    // Chooses and runs `steps` steps, then makes again what is still deleted and resets the
    // picker (collapsed, nothing chosen, no pattern): the state it started from.
    bool FirstPass(int steps, std::vector<SoakStep> &script, std::vector<SoakResult> &results);
    bool Replay(const std::vector<SoakStep> &script, std::vector<SoakResult> &results);

    int Failures() const { return failures; }
    const QString &FirstFailure() const { return firstFailure; }
    int DialogsClosed() const { return dialogsClosed; }

private:
    bool Run(const SoakStep &step, SoakResult &result, int pass, int number);
    // Fills `step` from the picker as it is now; false when no such step can be made.
    bool Choose(StepKind kind, SoakStep &step);
    // A folder row whose rows the view shows (the top level included), chosen at random.
    QModelIndex ShownFolder();
    QModelIndex RandomRow(const QModelIndex &parent, const std::function<bool(const QModelIndex &)> &wanted);
    QModelIndex ProxyIndex(const QString &path) const;
    QString PathOf(const QModelIndex &proxyIndex) const;
    bool HasRow(const QString &path) const;
    // Runs the event loop until the view has settled and `ready` holds; the time on `clock`
    // when it first did, or -1 after the timeout.
    qint64 Settle(const std::function<bool()> &ready, const QElapsedTimer &clock);
    bool WaitForCount();
    void Forget(const SoakStep &step);   // what a step ends in the first pass's view of the state

    MainWindow &window;
    QTreeView *view;
    QAbstractProxyModel *proxy;
    VelmoraQT::BaseFileSelectorModel *model;
    LocalFileFacade *facade;
    QLineEdit *pattern;
    QRandomGenerator random;
    const int timeoutMs;
    const bool verbose;
    Probe probe;
    QTimer dialogWatch;
    quint64 changes = 0;   // signals of the model and the proxy seen
    int failures = 0;
    QString firstFailure;
    int dialogsClosed = 0;
    // The first pass's view of the state, to choose from.
    std::vector<QString> expanded;   // in the order of expansion
    std::vector<QString> checked;
    int pendingAt = -1;              // the step by which the pending part is made again
    SoakStep pending;                // a Delete not yet undone
};
