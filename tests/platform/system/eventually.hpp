#pragma once
// Waits for a condition that another process brings about: true as soon as it holds, false when it still does not
// after five seconds.

#include <chrono>
#include <functional>
#include <thread>

namespace fremo::testing {

inline bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 500; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

}  // namespace fremo::testing
