// Work over a long run of items, split into parts that run side by side on the pool's threads.
#pragma once

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace fremo::app {

// Calls `work(first, end)` for consecutive parts that together cover 0..count: one part for each `leastPart`
// items, at most one for each processor, side by side; a single part runs on the calling thread. Returns once
// every part is done.
template <typename Work>
void inParts(std::size_t count, std::size_t leastPart, Work&& work) {
    const std::size_t parts =
        std::clamp<std::size_t>(count / leastPart, 1, static_cast<std::size_t>(QThread::idealThreadCount()));
    if (parts == 1) {
        work(std::size_t{0}, count);
        return;
    }
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (std::size_t part = 0; part < parts; ++part)
        ranges.emplace_back(count * part / parts, count * (part + 1) / parts);
    QtConcurrent::blockingMap(ranges, [&work](const std::pair<std::size_t, std::size_t>& range) {
        work(range.first, range.second);
    });
}

}  // namespace fremo::app
