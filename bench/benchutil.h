#pragma once

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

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

// Realistic mixed file names: words, numbers, letter case, extensions, some non-ASCII;
// `i` keeps them unique.
inline QString SampleName(QRandomGenerator &random, int i)
{
    static const char *const words[] = {"report", "Photo", "invoice", "Backup", "notes", "IMG", "draft", "Résumé",
                                        "budget", "Straße", "log", "Final", "scan", "übersicht", "data", "Copy of"};
    static const char *const extensions[] = {".txt", ".jpg", ".pdf", ".docx", ".png", ".xlsx", "", ".tar.gz"};
    return QString::fromUtf8(words[random.bounded(16)]) + QLatin1Char(random.bounded(2) ? ' ' : '_')
        + QString::number(random.bounded(100000)) + QLatin1Char('-') + QString::number(i)
        + QString::fromUtf8(extensions[random.bounded(8)]);
}
