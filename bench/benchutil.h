#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The environment every measured process runs in, set before the application object is
// made: headless, the en_US locale, the zone named once as the demo host does (see
// demo/main.cpp), and a runtime folder of its own when the session has none.
inline void PinBenchEnvironment()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "en_US.UTF-8");
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        const QByteArray runtime = QDir::tempPath().toLocal8Bit() + "/uikit_ext-bench-runtime";
        QDir().mkpath(QString::fromLocal8Bit(runtime));
        ::chmod(runtime.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Runs `body` `rounds` times and returns the times in milliseconds, sorted.
template <typename Body>
std::vector<double> TimeRounds(int rounds, Body body)
{
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        body();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times;
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

inline void PrintRow(const char *what, const std::vector<double> &ours, const std::vector<double> &peer)
{
    std::printf("%-44s ours %9.2f ms (min %.2f, max %.2f)   peer %9.2f ms (min %.2f, max %.2f)   ratio ours/peer %.2f\n",
                what, Median(ours), ours.front(), ours.back(), Median(peer), peer.front(), peer.back(),
                Median(peer) > 0 ? Median(ours) / Median(peer) : 0.0);
}

// Mixed file names as users have them: words in several scripts (accented Latin, Cyrillic,
// CJK), numbers, letter case, spaces, dots inside the name, extensions; `i` keeps them
// unique, also without regard to letter case.
inline QString SampleName(QRandomGenerator &random, int i)
{
    static const char *const words[] = {"report", "Photo", "invoice", "Backup", "notes", "IMG", "draft", "Résumé",
                                        "budget", "Straße", "log", "Final", "scan", "übersicht", "data", "Copy of",
                                        "Отчёт", "фото", "Документ", "写真", "会議メモ", "报告", "사진", "v2.1 notes",
                                        "Año nuevo", "Čeština", "déjà vu", "Scan 2023.04", "ΦΩΤΟ", "ДАННЫЕ", "資料", "mix Ünïcødé"};
    static const char *const extensions[] = {".txt", ".jpg", ".pdf", ".docx", ".png", ".xlsx", "", ".tar.gz"};
    return QString::fromUtf8(words[random.bounded(int(std::size(words)))]) + QLatin1Char(random.bounded(2) ? ' ' : '_')
        + QString::number(random.bounded(100000)) + QLatin1Char('-') + QString::number(i)
        + QString::fromUtf8(extensions[random.bounded(int(std::size(extensions)))]);
}

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:" for the peak), 0 when unreadable.
inline long ProcStatusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// The longest the GUI thread went without running a timer of `intervalMs`, in nanoseconds on
// `clock`: the longest stall a user would have felt. Not 0 ("whenever the event loop turns"):
// a thread that never sleeps takes a core from the threads doing the work being measured,
// which on a machine of two cores is half of it. A millisecond is far below any stall worth
// telling.
struct Probe
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer timer;
    explicit Probe(int intervalMs = 1)
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(intervalMs);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
    }
    void Start()
    {
        clock.start();
        last = 0;
        timer.start();
    }
};

inline bool SelfOrParent(const char *name)
{
    return name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]));
}

// Removes `name` from the folder open as `at`, a sub-folder with all it holds.
inline void RemoveEntry(int at, const char *name)
{
    if (::unlinkat(at, name, 0) == 0 || errno != EISDIR)
        return;
    const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY);
    if (DIR *d = fd >= 0 ? ::fdopendir(fd) : nullptr) {
        std::vector<QByteArray> inside;
        while (const dirent *e = ::readdir(d)) {
            if (!SelfOrParent(e->d_name))
                inside.emplace_back(e->d_name);
        }
        for (const QByteArray &n : inside)
            RemoveEntry(::dirfd(d), n.constData());
        ::closedir(d);
    }
    ::unlinkat(at, name, AT_REMOVEDIR);
}
