#pragma once
// How every bench times: one run in milliseconds, and the median of several runs, so one run slowed by a busy
// machine moves the figure little.
#include <QElapsedTimer>
#include <QVector>
#include <algorithm>
#include <functional>

namespace tavrin::bench {

// The middle run (the upper of the two middle ones for an even count).
inline double median(QVector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return runs.at(runs.size() / 2);
}

inline double timeMs(const std::function<void()>& fn) {
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e6;
}

inline double medianMs(const std::function<void()>& fn, int runs) {
    QVector<double> times;
    for (int i = 0; i < runs; ++i)
        times << timeMs(fn);
    return median(times);
}

} // namespace tavrin::bench
