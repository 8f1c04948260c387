#include "tests/journeys/map_hold.hpp"

#include <poll.h>

namespace fremo::journeys {

using namespace std::chrono_literals;

std::optional<Shown> MapHold::firstShown(Screen& screen, pid_t pid, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    const auto left = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()); };
    while (true) {
        // The screen is looked at first: a held map tells the test before the map is sent, so once a window the
        // window manager manages is on screen, its word is already here when the hold took. (A window that is not
        // top-level when mapped, such as a tray icon embedded in the tray, is not held, and not counted here.)
        const bool onScreen = !screen.windowsOf(pid).empty();
        std::optional<HeldCall> call;
        while ((call = point_.next(0ms)) && (call->pid != pid || !call->what.starts_with("map "))) {
        }
        if (call) {
            const auto window = std::stoul(call->what.substr(4));
            drawnAhead_ = call->what.ends_with(" drawn");
            auto pixels = screen.copyWhole(window, std::max(left(), 0ms));
            const auto at = Clock::now();
            const bool held = point_.release();
            if (!pixels) {
                why_ = "the window mapped did not come on screen whole in its frame";
                return std::nullopt;
            }
            if (!held) {
                why_ = "the program stopped waiting (its limit passed) before its window was copied";
                return std::nullopt;
            }
            return Shown{window, at, std::move(*pixels)};
        }
        if (onScreen) {
            why_ = "the window came on screen without the map hold (the hold library was not preloaded, or the "
                   "program maps its windows some other way)";
            wentAround_ = true;
            return std::nullopt;
        }
        if (left() <= 0ms) {
            why_ = "no window came on screen";
            return std::nullopt;
        }
        pollfd waiting[] = {{point_.descriptor(), POLLIN, 0}, {screen.descriptor(), POLLIN, 0}};
        ::poll(waiting, 2, 5);
    }
}

bool MapHold::holdFirstMap(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        const auto call = point_.next(std::max(left, 0ms));
        if (!call) return false;
        if (call->pid == pid && call->what.starts_with("map ")) return true;
    }
}

}  // namespace fremo::journeys
