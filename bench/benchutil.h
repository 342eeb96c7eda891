#pragma once

#include <QElapsedTimer>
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

inline double Median(const std::vector<double> &sorted)
{
    return sorted.empty() ? 0 : sorted[sorted.size() / 2];
}

inline void PrintRow(const char *what, const std::vector<double> &ours, const std::vector<double> &peer)
{
    std::printf("%-44s ours %9.2f ms (min %.2f, max %.2f)   peer %9.2f ms (min %.2f, max %.2f)   ratio ours/peer %.2f\n",
                what, Median(ours), ours.front(), ours.back(), Median(peer), peer.front(), peer.back(),
                Median(peer) > 0 ? Median(ours) / Median(peer) : 0.0);
}
