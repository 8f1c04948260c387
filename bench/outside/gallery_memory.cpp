// The gallery of a project of 1,000 shots with a light and a dark picture each (2,000 pictures of 1280 x 800),
// measured from outside: from a click on the toolbar's Gallery to the first screen of thumbnails drawn (the last
// drawing before the window stays still and the main thread idle), then the memory the process holds once the
// user has paged down to the last picture and every thumbnail on the way was drawn.
//
// Run by hand on the test desktop (never a timed test):
//   tests/desktop/with-desktop --tools build/tests/desktop/tools -- build/bench/fremo_bench_gallery_memory [rounds]
// It exits 1 when the gallery could not be shown or scrolled.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "bench/support/outside.hpp"
#include "bench/support/projects.hpp"
#include "tests/journeys/journey_support.hpp"

namespace {

using namespace fremo;
using namespace fremo::bench;
using namespace std::chrono_literals;
using Clock = bench::Clock;

// The most memory the process ever held resident, in MB.
double peakMegabytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Waits until the window has not been drawn into for `still` and the main thread is idle; the time of the last
// drawing before that.
std::optional<Clock::time_point> lastDrawing(Screen& screen, unsigned long window, pid_t pid, Clock::time_point since,
                                             std::chrono::milliseconds limit) {
    Clock::time_point last = since;
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        waitFor(
            screen, nullptr, [&](unsigned long damaged, Clock::time_point at) {
                if (damaged == window) last = at;
            },
            {}, [] { return false; }, Clock::now() + 500ms);
        if (Clock::now() - last >= 500ms && waitUntilIdle(pid, 10s, 200ms) && Clock::now() - last >= 500ms)
            return last;
    }
    return std::nullopt;
}

struct Figures {
    Sample firstScreen, before, resident, peak;
};

bool measure(Figures& figures) {
    journeys::JourneyUser user;
    const Project project = prepare(galleryProject(), user);
    Screen screen;
    auto fremo = launchFremo(user);
    const pid_t pid = fremo->pid();
    journeys::Desk desk;
    if (!journeys::pastOnboarding(desk, pid) || !waitUntilIdle(pid, 120s)) {
        std::printf("  the script did not open:\n%s\n", fremo->output().c_str());
        return false;
    }
    const auto windows = screen.windowsOf(pid);
    std::optional<ElementFrame> gallery;
    journeys::pollUntil([&] { return (gallery = desk.frameOfText(pid, journeys::Seen::galleryMode)).has_value(); }, 30s);
    if (windows.empty() || !gallery) {
        std::printf("  no Gallery button; on screen:\n%s\n", desk.describe(pid).c_str());
        return false;
    }
    const unsigned long window = windows.front();
    const Box frame = *screen.frame(window);
    screen.handleEvents();

    figures.before.add(residentMegabytes(pid));
    const auto clicked = Clock::now();
    screen.click(static_cast<int>(gallery->origin.x + gallery->size.width / 2),
                 static_cast<int>(gallery->origin.y + gallery->size.height / 2));
    const auto shown = lastDrawing(screen, window, pid, clicked, 60s);
    if (!shown) {
        std::printf("  the gallery never settled\n");
        return false;
    }
    figures.firstScreen.add(milliseconds(*shown - clicked));

    // Into the grid, then page by page to the end: the end is where a page no longer changes the picture.
    const Box grid{frame.x + frame.width / 4, frame.y + frame.height / 4, frame.width / 2, frame.height / 2};
    screen.click(grid.x + grid.width / 2, grid.y + 4);
    Pixels before = screen.grab(grid);
    int unchanged = 0, pages = 0;
    for (; unchanged < 4 && pages < 2000; ++pages) {
        screen.key("Next");
        // Each page is taken in full before the picture is compared: on a busy machine a page can take longer than
        // any fixed pause, and a page not drawn yet would look like the end.
        waitUntilIdle(pid, 10s, 100ms);
        screen.handleEvents();
        const Pixels after = screen.grab(grid);
        unchanged = after.differences(before) == 0 ? unchanged + 1 : 0;
        before = after;
    }
    if (!lastDrawing(screen, window, pid, Clock::now(), 120s)) {
        std::printf("  the gallery never settled after scrolling\n");
        return false;
    }
    figures.resident.add(residentMegabytes(pid));
    figures.peak.add(peakMegabytes(pid));
    std::printf("  %zu pictures, %d pages down, load %.1f\n", project.shots.size() * 2, pages, loadAverage());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (skippedHere("fremo_bench_gallery_memory")) return 0;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::printf("\nThe gallery of 2,000 pictures of 1280 x 800 (load %.1f)\n", loadAverage());
    Figures figures;
    for (int round = 0; round < rounds; ++round)
        if (!measure(figures)) return 1;
    report("click on Gallery -> first screen of thumbnails drawn", figures.firstScreen, 300.0);
    std::printf("  resident after paging to the end: median %.0f MB (target <= 400 MB: %s); peak %.0f MB; before the "
                "gallery %.0f MB\n",
                figures.resident.median(), figures.resident.median() <= 400 ? "met" : "MISSED", figures.peak.median(),
                figures.before.median());
    return 0;
}
