/*
 * Runs the soak's steps against the live picker. Each step acts on the view, the proxy, the
 * pattern field or the disk; Settle then runs a local event loop until the models stop signalling,
 * the facade is idle and the step's own condition holds, and WaitForCount waits out the selection
 * count. A counter, `changes`, raised by every row, data, layout and reset signal of both models,
 * is how Settle sees activity. `failures` counts criticalError signals, so a step can tell an
 * error from a finished listing. Delete and Recreate change the disk on a thread of their own, and
 * the part they move lives in the step's shared vector.
 */
#include "soakrunner.h"

#include "localfilefacade.h"
#include "mainwindow.h"

#include "dir/nativename.h"
#include "selection/basefileselectormodel.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QTreeView>

#include <atomic>
#include <thread>
#include <time.h>

using namespace VelmoraQT;

const char *KindName(StepKind kind)
{
    // Indexed by the enum's value, so the order here must follow StepKind, and the kind must be
    // one of its eight values.
    static const char *const names[stepKinds] = {"expand", "collapse", "check", "uncheck", "pattern", "delete", "recreate", "reset"};
    return names[int(kind)];
}

SoakRunner::SoakRunner(MainWindow &window, quint32 seed, int stepTimeoutMs, bool verbose)
    : window(window),
      view(window.View()),
      proxy(qobject_cast<QAbstractProxyModel *>(window.View()->model())),
      model(window.Model()),
      facade(dynamic_cast<LocalFileFacade *>(window.Model()->GetFacade().get())),
      pattern(window.findChild<QLineEdit *>(QStringLiteral("Pattern"))),
      random(seed),
      timeoutMs(stepTimeoutMs),
      verbose(verbose)
{
    // The proxy and the facade come from casts that give null for another type, and the pattern
    // field is found by object name; every later step dereferences all three.
    Q_ASSERT(proxy && facade && pattern);
    // Both the source model and the proxy are watched, so a change that only the proxy emits still
    // counts as activity for Settle.
    for (QAbstractItemModel *watched : {static_cast<QAbstractItemModel *>(model), static_cast<QAbstractItemModel *>(proxy)}) {
        auto count = [this] { ++changes; };
        QObject::connect(watched, &QAbstractItemModel::rowsInserted, count);
        QObject::connect(watched, &QAbstractItemModel::rowsRemoved, count);
        QObject::connect(watched, &QAbstractItemModel::rowsMoved, count);
        QObject::connect(watched, &QAbstractItemModel::dataChanged, count);
        QObject::connect(watched, &QAbstractItemModel::layoutChanged, count);
        QObject::connect(watched, &QAbstractItemModel::modelReset, count);
    }
    QObject::connect(model, &FileModel::criticalError, [this](const Common::Error &error) {
        // Only the first error's message is kept; later errors only raise the count, which Run
        // compares with its value at the step's start.
        if (failures++ == 0)
            firstFailure = QString::fromStdU16String(error.Message());
    });
    // A failure the picker shows in its error dialog would wait for the user: answered here.
    dialogWatch.setInterval(100);
    // A dialog opened with exec() runs a nested loop in which this timer still fires, so rejecting
    // the dialog lets its blocked caller return.
    QObject::connect(&dialogWatch, &QTimer::timeout, [this] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            ++dialogsClosed;
            dialog->reject();
        }
    });
    dialogWatch.start();
    // Run reads and resets the probe's longest stall for each step, so the probe runs for the
    // runner's whole life.
    probe.Start();
}

SoakRunner::~SoakRunner() = default;

QModelIndex SoakRunner::ProxyIndex(const QString &path) const
{
    // Column 0 of the source row, mapped to the proxy; the index is invalid when the model has no
    // row for the path.
    return proxy->mapFromSource(model->GetIndexByPath(path, 0));
}

QString SoakRunner::PathOf(const QModelIndex &proxyIndex) const
{
    // An invalid proxy index stands for the top level, so it gives the model's root path, or an
    // empty string when there is no root.
    return proxyIndex.isValid() ? model->GetPathByIndex(proxy->mapToSource(proxyIndex)) : model->GetRootPath().value_or(QString());
}

bool SoakRunner::HasRow(const QString &path) const
{
    // Asks the source model, not the proxy, so it does not matter whether the proxy shows the row.
    return model->GetIndexByPath(path, 0).isValid();
}

bool SoakRunner::Start(double &ms)
{
    QElapsedTimer clock;
    clock.start();
    // The first level is there once the top can fetch no more. Settle returns nanoseconds on
    // `clock`, or -1, so 250,000,000 ns gives 250 ms.
    const qint64 at = Settle([this] { return !model->canFetchMore(QModelIndex()); }, clock);
    ms = at / 1e6;
    if (at < 0)
        std::fprintf(stderr, "bench_soak: the first level did not arrive within %d s\n", timeoutMs / 1000);
    return at >= 0 && WaitForCount();
}

qint64 SoakRunner::Settle(const std::function<bool()> &ready, const QElapsedTimer &clock)
{
    // Settled: nothing changed in the model or the proxy for five turns of a 1 ms poll (the
    // deliveries queued before the lister went idle, the delayed sort and the proxy's
    // answer to it are handled by then), no listing or reading of changes under way, and
    // `ready`. Asked again when the model changed, else every 5 ms (the disk may be done).
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    quint64 seen = changes;
    bool isReady = ready();
    qint64 asked = clock.nsecsElapsed(), since = -1, settled = -1;
    int quiet = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const bool changed = changes != seen;
        seen = changes;
        // 5,000,000 ns is the 5 ms interval for asking again; without a change, `ready` is not
        // called on every 1 ms turn.
        if (changed || now - asked > 5000000) {
            isReady = ready();
            asked = now;
        }
        if (changed || !isReady || facade->IsBusy()) {
            quiet = 0;
            since = -1;
        } else {
            // The result is the start of the quiet run, not the turn that confirms it: a run
            // starting at 12 ms ends five turns later but reports 12 ms.
            if (since < 0)
                since = now;
            if (++quiet >= 5) {
                settled = since;
                loop.quit();
            }
        }
        // The limit runs on the caller's clock, started before the step's action, so it covers the
        // action too; `settled` stays -1 when the limit is reached.
        if (now / 1000000 > timeoutMs)
            loop.quit();
    });
    poll.start();
    loop.exec();
    return settled;
}

bool SoakRunner::WaitForCount()
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window.Counting() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(1);
    // The loop is skipped when nothing is being counted; after it, Counting() is read again, so a
    // count that ended on the last turn still succeeds.
    if (window.Counting())
        loop.exec();
    if (window.Counting())
        std::fprintf(stderr, "bench_soak: the selection was not counted within %d s\n", timeoutMs / 1000);
    return !window.Counting();
}

bool SoakRunner::Run(const SoakStep &step, SoakResult &result, int pass, int number)
{
    // Steps that only change the view wait just for the model to settle; Expand and the disk steps
    // replace this with a condition of their own.
    std::function<bool()> ready = [] { return true; };
    const char *waitingFor = "the view";
    std::thread disk;
    std::atomic<bool> diskDone{true};
    std::atomic<qint64> diskNs{0};
    // Errors raised beyond this value belong to this step.
    const int failuresBefore = failures;
    QModelIndex index;
    const bool onRow = step.kind == StepKind::Expand || step.kind == StepKind::Collapse || step.kind == StepKind::Check
        || step.kind == StepKind::Uncheck;
    if (onRow) {
        index = ProxyIndex(step.path);
        // The four row steps need their row in the proxy before acting; a missing row fails the
        // step at once.
        if (!index.isValid()) {
            std::fprintf(stderr, "bench_soak: pass %d step %d (%s): no row for %s\n", pass, number, KindName(step.kind),
                         qPrintable(step.path));
            return false;
        }
    }
    // What went before this step is not its stall.
    probe.longest = 0;
    // Zeroing the longest stall and moving the last tick to now keeps time spent before this step
    // out of its stallMs.
    probe.last = probe.clock.nsecsElapsed();
    QElapsedTimer clock;
    clock.start();
    // The monotonic clock at the start, for lining a step up with a profile (perf record -k mono).
    timespec startedAt{};
    ::clock_gettime(CLOCK_MONOTONIC, &startedAt);
    switch (step.kind) {
    case StepKind::Expand: {
        const QPersistentModelIndex source = proxy->mapToSource(index);
        view->expand(index);
        // Persistent, so `ready` can still test the row after rows move. An invalid source counts
        // as done, and so does a new error, so a folder that vanished or failed to list does not
        // wait for the timeout.
        ready = [this, source, failuresBefore] { return !source.isValid() || !model->canFetchMore(source) || failures > failuresBefore; };
        waitingFor = "the folder's listing";
        break;
    }
    case StepKind::Collapse:
        view->collapse(index);
        break;
    case StepKind::Check:
    case StepKind::Uncheck:
        // What a click on the box does.
        proxy->setData(index, step.kind == StepKind::Check ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        break;
    case StepKind::Pattern:
        pattern->setText(step.text);
        break;
    case StepKind::Delete:
    case StepKind::Recreate: {
        QByteArray folder;
        std::vector<QByteArray> leaves;
        NativeName::Encode(step.path, folder);
        for (const QString &name : step.names) {
            QByteArray bytes;
            // Only the part after the last slash is kept, as the SoakDisk calls take a name within
            // `folder`.
            NativeName::Encode(name.mid(name.lastIndexOf(QLatin1Char('/')) + 1), bytes);
            leaves.push_back(bytes);
        }
        // Set before the thread starts, so `ready` cannot see true before the disk work has begun.
        diskDone = false;
        // The part is written here in the first pass and read by this thread after the join.
        disk = std::thread([&diskDone, &diskNs, folder, leaves, part = step.part, kind = step.kind] {
            QElapsedTimer took;
            took.start();
            // The first Delete fills the shared part through TakeAndRemove; a replayed Delete
            // finds it filled and removes the same entries, and Recreate makes them again from it.
            if (kind == StepKind::Recreate)
                SoakDisk::Make(folder, *part);
            else if (!part->empty())
                SoakDisk::Remove(folder, *part);
            else {
                for (const QByteArray &leaf : leaves)
                    SoakDisk::TakeAndRemove(folder, leaf, *part);
            }
            diskNs = took.nsecsElapsed();
            diskDone = true;
        });
        const bool back = step.kind == StepKind::Recreate;
        // Done when the thread has finished and every named row is present for Recreate or absent
        // for Delete. diskDone and step are captured by reference and stay alive until Settle
        // returns.
        ready = [this, &diskDone, &step, back] {
            if (!diskDone)
                return false;
            for (const QString &name : step.names) {
                if (HasRow(name) != back)
                    return false;
            }
            return true;
        };
        waitingFor = back ? "the rows made again" : "the rows deleted to go";
        break;
    }
    case StepKind::Reset:
        view->collapseAll();
        window.Select({}, {});
        pattern->clear();
        break;
    }
    const qint64 at = Settle(ready, clock);
    // Joined after Settle, which on a timeout can return while the disk work still runs.
    if (disk.joinable())
        disk.join();
    // A step that did not settle skips the wait for the count.
    const bool counted = at >= 0 && WaitForCount();
    result.ms = at / 1e6;
    result.stallMs = probe.longest / 1e6;
    result.diskMs = diskNs / 1e6;
    if (verbose)
        std::printf("  pass %d step %3d %-8s %10.1f ms   stall %7.1f ms   at %ld.%06ld   %s%s%s\n", pass, number,
                    KindName(step.kind), result.ms, result.stallMs, long(startedAt.tv_sec), long(startedAt.tv_nsec / 1000),
                    qPrintable(NativeName::Display(step.path)),
                    step.text.isEmpty() ? "" : " ", qPrintable(step.text));
    if (at < 0) {
        std::fprintf(stderr,
                     "bench_soak: pass %d step %d (%s %s) did not settle within %d s: waiting for %s; the lister is %s\n",
                     pass, number, KindName(step.kind), qPrintable(NativeName::Display(step.path)), timeoutMs / 1000,
                     waitingFor, facade->IsBusy() ? "busy" : "idle");
        return false;
    }
    return counted;
}
