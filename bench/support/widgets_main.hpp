// What the benchmarks that show widgets share with their entry point (widgets_main.cpp).
#pragma once

#include <functional>

namespace fremo::bench {

// Runs `release` after the benchmarks, while the application is still there.
void atApplicationEnd(std::function<void()> release);

// An object the runs of a benchmark share, made on first use. It goes before the application does, so that no
// widget of it outlives the application.
template <class T>
T& sharedUntilApplicationEnd() {
    static T* made = nullptr;
    if (!made) {
        made = new T;
        atApplicationEnd([] {
            delete made;
            made = nullptr;
        });
    }
    return *made;
}

}  // namespace fremo::bench
