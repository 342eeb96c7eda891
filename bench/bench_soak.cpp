// The soak: the demo's picker (tri-state boxes, the sorting proxy with its pattern field,
// the selection counted on its own thread) over a tree of a million entries, shown
// headless, driven by a seeded script of expanding and collapsing folders, checking and
// unchecking boxes, changing the pattern, and deleting parts of the tree on disk and making
// them again. The first pass chooses the steps as it goes and ends where it started
// (everything made again, collapsed, nothing chosen, no pattern); the second pass does the
// same steps on the same picker. Printed: per kind of step the median time of each pass
// and their ratio (the second pass must not be slower: nothing may grow without bound),
// the longest GUI stall and the step that caused it, memory after each pass and its peak.
//
//   bench_soak [--quick] [--fixtures DIR] [--entries N] [--seed S] [--steps N]
//              [--unrelated] [--timeout SECONDS] [--verbose]
//
// The tree is made once in DIR (default: uikit_ext-soak in the temporary folder; --quick
// makes a small one in a temporary folder of its own) and kept: a marker beside it says it
// is complete. --entries sets its size (1,000,000; 2,000 with --quick), --steps the steps
// the first pass chooses (200; 24 with --quick), --seed the script. --unrelated runs the
// picker with boxes that each stand alone. A step's time runs from its action until the
// view has settled (see SoakRunner); a step that does not settle within --timeout (600 s)
// fails the run. --verbose prints every step, with the monotonic clock at its start (to
// find it in a profile taken with perf record -k mono).

#include "benchutil.h"
#include "mainwindow.h"
#include "soakfixture.h"
#include "soakrunner.h"

#include "app/commonapplication.h"
#include "dir/nativename.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

QString LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    const QList<QByteArray> fields = file.readAll().split(' ');
    return QString::fromLatin1(fields.mid(0, 3).join(' '));
}

double MiB(long kb) { return kb / 1024.0; }

// The offscreen platform says on every change of the window's size limits that it cannot
// pass them on: said once, not between the figures.
QtMessageHandler defaultHandler = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static bool told = false;
    if (message.startsWith(QLatin1String("This plugin does not support propagateSizeHints")) && std::exchange(told, true))
        return;
    defaultHandler(type, context, message);
}

struct Figures
{
    std::vector<double> ms, stall, disk;
};

const char *StepText(const std::vector<SoakStep> &script, std::size_t at)
{
    static QByteArray text;
    text = QByteArray(KindName(script[at].kind)) + ' ' + NativeName::Display(script[at].path).toUtf8();
    if (script[at].kind == StepKind::Pattern)
        text += " \"" + script[at].text.toUtf8() + '"';
    return text.constData();
}

void Report(const std::vector<SoakStep> &script, const std::vector<SoakResult> &first, const std::vector<SoakResult> &second)
{
    std::printf("\n%-10s %6s %16s %16s %10s %24s\n", "step", "count", "pass 1 median", "pass 2 median", "ratio 2/1",
                "longest stall, 1 / 2");
    double total[2] = {};
    for (int kind = 0; kind < stepKinds; ++kind) {
        Figures pass[2];
        for (std::size_t i = 0; i < script.size(); ++i) {
            if (int(script[i].kind) != kind)
                continue;
            for (int p = 0; p < 2; ++p) {
                const SoakResult &r = p == 0 ? first[i] : second[i];
                pass[p].ms.push_back(r.ms);
                pass[p].stall.push_back(r.stallMs);
                pass[p].disk.push_back(r.diskMs);
            }
        }
        if (pass[0].ms.empty())
            continue;
        const double m1 = Median(pass[0].ms), m2 = Median(pass[1].ms);
        std::printf("%-10s %6zu %13.1f ms %13.1f ms %10.2f %14.1f / %.1f ms\n", KindName(StepKind(kind)), pass[0].ms.size(), m1,
                    m2, m1 > 0 ? m2 / m1 : 0.0, *std::max_element(pass[0].stall.begin(), pass[0].stall.end()),
                    *std::max_element(pass[1].stall.begin(), pass[1].stall.end()));
        if (StepKind(kind) == StepKind::Delete || StepKind(kind) == StepKind::Recreate)
            std::printf("%-10s %6s %13.1f ms %13.1f ms   (the disk change itself, on a thread of its own)\n", "", "",
                        Median(pass[0].disk), Median(pass[1].disk));
    }
    std::size_t worst = 0, slowed = script.size();
    int stalls[2] = {};
    for (std::size_t i = 0; i < script.size(); ++i) {
        total[0] += first[i].ms;
        total[1] += second[i].ms;
        for (int p = 0; p < 2; ++p)
            stalls[p] += (p == 0 ? first[i] : second[i]).stallMs > 100;
        if (std::max(first[i].stallMs, second[i].stallMs) > std::max(first[worst].stallMs, second[worst].stallMs))
            worst = i;
        // The step that slowed most, among those long enough to time.
        if (std::max(first[i].ms, second[i].ms) >= 20 && first[i].ms > 0
            && (slowed == script.size() || second[i].ms / first[i].ms > second[slowed].ms / first[slowed].ms))
            slowed = i;
    }
    std::printf("\nall %zu steps: pass 1 %.1f s, pass 2 %.1f s, ratio 2/1 %.2f (%s)\n", script.size(), total[0] / 1000,
                total[1] / 1000, total[0] > 0 ? total[1] / total[0] : 0.0,
                total[1] <= total[0] * 1.1 ? "the second pass is not slower" : "THE SECOND PASS IS SLOWER");
    if (slowed < script.size())
        std::printf("the step that slowed most: %zu (%s): pass 1 %.1f ms, pass 2 %.1f ms\n", slowed + 1, StepText(script, slowed),
                    first[slowed].ms, second[slowed].ms);
    const bool inFirst = first[worst].stallMs >= second[worst].stallMs;
    std::printf("longest GUI stall: %.1f ms, pass %d step %zu (%s)\n", std::max(first[worst].stallMs, second[worst].stallMs),
                inFirst ? 1 : 2, worst + 1, StepText(script, worst));
    std::printf("steps with a GUI stall above 100 ms: pass 1 %d, pass 2 %d\n", stalls[0], stalls[1]);
    for (int p = 0; p < 2; ++p) {
        for (std::size_t i = 0; i < script.size(); ++i) {
            const SoakResult &r = p == 0 ? first[i] : second[i];
            if (r.stallMs > 100)
                std::printf("    pass %d step %zu (%s): stall %.1f ms, step %.1f ms\n", p + 1, i + 1, StepText(script, i), r.stallMs,
                            r.ms);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    PinBenchEnvironment();
    defaultHandler = qInstallMessageHandler(QuietHandler);
    QStandardPaths::setTestModeEnabled(true);   // never the user's settings
    VelmoraQT::CommonApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bench_soak"));
    const QStringList args = app.arguments();
    auto option = [&](const char *name, const QString &fallback) {
        const int at = args.indexOf(QLatin1String(name));
        return at >= 0 ? args.value(at + 1) : fallback;
    };
    const bool quick = args.contains(QStringLiteral("--quick"));
    const long entries = option("--entries", quick ? QStringLiteral("2000") : QStringLiteral("1000000")).toLong();
    const int steps = option("--steps", quick ? QStringLiteral("24") : QStringLiteral("200")).toInt();
    const quint32 seed = option("--seed", QStringLiteral("1")).toUInt();
    const int timeoutMs = option("--timeout", QStringLiteral("600")).toInt() * 1000;
    const bool unrelated = args.contains(QStringLiteral("--unrelated"));
    const bool verbose = args.contains(QStringLiteral("--verbose"));
    if (entries <= 0 || steps <= 0 || timeoutMs <= 0) {
        std::fprintf(stderr, "bench_soak: --entries, --steps and --timeout take positive numbers\n");
        return 2;
    }
    QTemporaryDir scratch;
    const QString fixtures = option("--fixtures", quick ? scratch.path() : QDir::temp().filePath(QStringLiteral("uikit_ext-soak")));

    std::printf("bench_soak: %d cores; load average at start %s\n", QThread::idealThreadCount(), qPrintable(LoadAverage()));
    QElapsedTimer making;
    making.start();
    SoakTree tree;
    QString error;
    if (!SoakTree::Ensure(fixtures, entries, tree, error)) {
        std::fprintf(stderr, "bench_soak: %s\n", qPrintable(error));
        return 2;
    }
    std::printf("tree %s: %ld entries, %ld folders, %ld files; largest folder %ld entries, deepest folder at depth %d (%s in %.1f s)\n",
                qPrintable(tree.path), tree.entries, tree.folders, tree.files, tree.largest, tree.deepest,
                tree.madeNow ? "made" : "found", making.elapsed() / 1000.0);
    std::printf("picker: %s boxes, sorting proxy with the pattern field, shown headless; script seed %u, %d steps chosen "
                "by the first pass\n",
                unrelated ? "independent" : "tri-state", seed, steps);
    std::fflush(stdout);

    const long before = ProcStatusKb("VmRSS:");
    MainWindow window(tree.path, unrelated);
    window.show();
    SoakRunner runner(window, seed, timeoutMs, verbose);
    double firstLevelMs = 0;
    if (!runner.Start(firstLevelMs))
        return 1;
    const long atStart = ProcStatusKb("VmRSS:");
    std::printf("first level shown in %.1f ms\n", firstLevelMs);
    std::fflush(stdout);

    std::vector<SoakStep> script;
    std::vector<SoakResult> first, second;
    if (!runner.FirstPass(steps, script, first))
        return 1;
    const long afterFirst = ProcStatusKb("VmRSS:"), peakFirst = ProcStatusKb("VmHWM:");
    std::printf("pass 1 done: %zu steps; load average %s\n", script.size(), qPrintable(LoadAverage()));
    std::fflush(stdout);
    if (!runner.Replay(script, second))
        return 1;
    const long afterSecond = ProcStatusKb("VmRSS:"), peakSecond = ProcStatusKb("VmHWM:");
    std::printf("pass 2 done; load average %s\n", qPrintable(LoadAverage()));

    Report(script, first, second);
    std::printf("memory: %.0f MiB before the picker, %.0f MiB with its first level; after pass 1 %.0f MiB, after pass 2 %.0f MiB "
                "(pass 2 added %+.0f MiB); peak (VmHWM) %.0f MiB after pass 1, %.0f MiB after pass 2\n",
                MiB(before), MiB(atStart), MiB(afterFirst), MiB(afterSecond), MiB(afterSecond - afterFirst), MiB(peakFirst),
                MiB(peakSecond));
    std::printf("folders the picker could not read: %d%s%s; error dialogs answered: %d\n", runner.Failures(),
                runner.Failures() ? ", the first: " : "", qPrintable(runner.FirstFailure()), runner.DialogsClosed());
    std::fflush(stdout);
    // The pattern field's clear button fades out after the reset; its animation deletes
    // itself when it ends, so it is let end.
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();
    return 0;
}
