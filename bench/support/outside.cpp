#include "bench/support/outside.hpp"

#include "bench/support/projects.hpp"
#include "tests/journeys/journey_support.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fremo::bench {

using namespace std::chrono_literals;

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

namespace {

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return std::nan("");
    std::sort(values.begin(), values.end());
    const double at = fraction * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(at));
    const auto above = std::min(values.size() - 1, below + 1);
    return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

}  // namespace

double Sample::median() const { return percentile(values, 0.5); }
double Sample::p95() const { return percentile(values, 0.95); }
double Sample::min() const { return percentile(values, 0.0); }
double Sample::max() const { return percentile(values, 1.0); }

// ---- Programs ------------------------------------------------------------------------------------------------

Program::Program(const std::string& executable, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, const std::string& outputFile) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : environment) merged[name] = value;
    std::vector<std::string> envText;
    for (const auto& [name, value] : merged) envText.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : envText) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText{executable};
    argText.insert(argText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : argText) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    started_ = Clock::now();
    const int failed = posix_spawn(&pid_, executable.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) throw std::runtime_error("cannot start " + executable + ": " + std::strerror(failed));
}

bool Program::running() {
    if (ended_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) ended_ = true;
    return !ended_;
}

Program::~Program() {
    if (!running()) return;
    // The program's own group: helpers it started go with it.
    ::kill(-pid_, SIGTERM);
    for (int i = 0; i < 100 && running(); ++i) std::this_thread::sleep_for(20ms);
    if (running()) {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

FreshHome::FreshHome() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/fremo-bench-home.XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a home folder");
    path_ = pattern;
    for (const char* folder : {"config", "data", "cache", "state"}) std::filesystem::create_directories(path_ + "/" + folder);
}

FreshHome::~FreshHome() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::map<std::string, std::string> FreshHome::environment() const {
    return {{"HOME", path_},
            {"XDG_CONFIG_HOME", path_ + "/config"},
            {"XDG_DATA_HOME", path_ + "/data"},
            {"XDG_CACHE_HOME", path_ + "/cache"},
            {"XDG_STATE_HOME", path_ + "/state"}};
}

// ---- Files -------------------------------------------------------------------------------------------------------

FileWrites::FileWrites(const std::string& folder, const std::string& name) : name_(name) {
    descriptor_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor_ < 0 || ::inotify_add_watch(descriptor_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0)
        throw std::runtime_error("cannot watch " + folder);
}

FileWrites::~FileWrites() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::optional<Clock::time_point> FileWrites::handle() {
    std::optional<Clock::time_point> seen;
    alignas(inotify_event) char buffer[16 * 1024];
    while (true) {
        const ssize_t length = ::read(descriptor_, buffer, sizeof buffer);
        if (length <= 0) break;
        const auto at = Clock::now();
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if (event->len > 0 && name_ == event->name && !seen) seen = at;
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return seen;
}

bool waitFor(Screen& screen, FileWrites* writes, const std::function<void(unsigned long, Clock::time_point)>& onDamage,
             const std::function<void(Clock::time_point)>& onWrite, const std::function<bool()>& done,
             Clock::time_point deadline) {
    screen.handleEvents(onDamage);
    while (!done()) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return false;
        pollfd descriptors[2] = {{screen.descriptor(), POLLIN, 0}, {writes ? writes->descriptor() : -1, POLLIN, 0}};
        const int wait = static_cast<int>(std::min<long long>(
            50, std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1));
        ::poll(descriptors, writes ? 2 : 1, wait);
        if (writes)
            if (auto at = writes->handle(); at && onWrite) onWrite(*at);
        screen.handleEvents(onDamage);
    }
    return true;
}

void report(const std::string& name, const Sample& sample, std::optional<double> medianTarget,
            std::optional<double> p95Target) {
    std::printf("  %-58s median %9.1f ms   p95 %9.1f ms   (%zu)", name.c_str(), sample.median(), sample.p95(),
                sample.values.size());
    if (medianTarget || p95Target) {
        const bool met = (!medianTarget || sample.median() <= *medianTarget) && (!p95Target || sample.p95() <= *p95Target);
        std::printf("   target");
        if (medianTarget) std::printf(" median <= %.0f", *medianTarget);
        if (p95Target) std::printf(" p95 <= %.0f", *p95Target);
        std::printf(": %s", met ? "met" : "MISSED");
    }
    std::printf("\n");
    std::fflush(stdout);
}

// ---- Starts ------------------------------------------------------------------------------------------------------

Sample Starts::idleAtLeast(const IdleWatch& watch) const {
    Sample atLeast = idle;
    for (std::size_t i = 0; i < notIdle; ++i) atLeast.add(milliseconds(watch.limit));
    return atLeast;
}

namespace {

// What a start showed: its first frame, as its window came on screen, then the program's largest window after each
// drawing into it.
class StartWatch {
public:
    StartWatch(Screen& screen, pid_t pid, const Shown& first)
        : screen_(screen), pid_(pid), window_(first.window), lastDrawn_(first.at) {
        if (!first.pixels.data.empty()) see(first.pixels, first.at);
        // What was drawn while the window came on screen, before this watch began, is looked at on the first turn.
        if (const auto drawn = screen.lastDrawn(first.window); drawn && *drawn > first.at) {
            lastDrawn_ = *drawn;
            drawn_ = true;
        }
    }

    // Handles the drawing that arrived and looks at the window when it was drawn into.
    void handle() {
        screen_.handleEvents([this](unsigned long window, Clock::time_point at) {
            if (window_ && window != *window_) return;
            drawn_ = true;
            lastDrawn_ = std::max(lastDrawn_, at);
        });
        if (std::exchange(drawn_, false)) look();
    }

    std::optional<Clock::time_point> content, settled;
    bool blankFirstFrame = false;

private:
    // Content is 24 or more distinct colours; a change of the window is one of more than 400 pixels (the caret's
    // blink, a spinner or a tooltip's shadow change fewer). Each is timed by the last drawing seen before the look.
    static constexpr int contentColours = 24;
    static constexpr int changedPixels = 400;

    void look() {
        const auto windows = screen_.windowsOf(pid_);
        if (windows.empty()) {
            drawn_ = true;  // not listed yet: looked at again with the next drawing, or the next turn
            return;
        }
        window_ = windows.front();
        const auto box = screen_.frame(*window_);
        if (!box) return;
        Pixels now = screen_.grab(*box);
        if (now.data.empty()) return;
        see(std::move(now), lastDrawn_);
    }

    void see(Pixels now, Clock::time_point at) {
        if (!content) {
            if (now.colours(contentColours) >= contentColours) content = at;
            else if (!last_) blankFirstFrame = true;
        }
        if (!last_ || now.differences(*last_) > changedPixels) settled = at;
        last_ = std::move(now);
    }

    Screen& screen_;
    pid_t pid_;
    std::optional<unsigned long> window_;
    std::optional<Pixels> last_;
    Clock::time_point lastDrawn_;
    bool drawn_ = false;
};

}  // namespace

bool measureStart(Screen& screen, const std::string& name, pid_t pid, Clock::time_point started,
                  const IdleWatch& watch, Starts& starts) {
    const auto shown = screen.firstShown(pid, 120s);
    if (!shown) {
        std::printf("  %s: no window came on screen within 120 s\n", name.c_str());
        return false;
    }
    StartWatch seen(screen, pid, *shown);
    IdleWatcher thread(pid);
    std::optional<Clock::time_point> idle;
    const auto end = shown->at + watch.limit;
    auto lastReading = Clock::now();
    while (Clock::now() < end && !thread.gone()) {
        pollfd wait{screen.descriptor(), POLLIN, 0};
        ::poll(&wait, 1, 5);
        seen.handle();
        const auto now = Clock::now();
        // The thread is read every 5 ms or more, as the idle watcher counts its work.
        if (now - lastReading >= 5ms) {
            lastReading = now;
            if (auto quiet = thread.read(); quiet && seen.content) {
                idle = quiet;
                break;
            }
        }
        if (!watch.required && watch.calm && seen.settled && now - *seen.settled >= *watch.calm) break;
    }
    // What was drawn as the thread went idle.
    seen.handle();
    if (!seen.content) {
        std::printf("  %s: its window showed no content within %lld s\n", name.c_str(),
                    static_cast<long long>(watch.limit.count()));
        return false;
    }
    if (!idle && watch.required) {
        std::printf("  %s: shown, but the main thread was not idle within %lld s\n", name.c_str(),
                    static_cast<long long>(watch.limit.count()));
        return false;
    }
    starts.content.add(milliseconds(*seen.content - started));
    starts.frameToContent.add(milliseconds(*seen.content - shown->at));
    starts.settled.add(milliseconds(*seen.settled - started));
    starts.frameToSettled.add(milliseconds(std::max(*seen.settled, shown->at) - shown->at));
    if (idle) starts.idle.add(milliseconds(std::max(*idle, *seen.settled) - started));
    else ++starts.notIdle;
    if (seen.blankFirstFrame) ++starts.blankFirstFrames;
    return true;
}

bool startFremo(journeys::JourneyUser& user, const IdleWatch& watch, Starts& starts,
                const std::map<std::string, std::string>& extra) {
    Screen screen;
    const auto started = Clock::now();
    auto fremo = launchFremo(user, extra);
    if (measureStart(screen, "Fremo", fremo->pid(), started, watch, starts)) return true;
    std::printf("  Fremo's output:\n%s\n", fremo->output().c_str());
    return false;
}

bool startProgram(const std::string& name, const std::string& executable, const std::vector<std::string>& arguments,
                  const IdleWatch& watch, Starts& starts) {
    FreshHome home;
    const std::string log = home.path() + "/log";
    Screen screen;
    {
        Program program(executable, arguments, home.environment(), log);
        if (measureStart(screen, name, program.pid(), program.started(), watch, starts)) return true;
    }
    std::ifstream output(log);
    std::printf("  %s's output:\n%s\n", name.c_str(),
                std::string(std::istreambuf_iterator<char>(output), std::istreambuf_iterator<char>()).c_str());
    return false;
}

void reportStarts(const std::string& name, const Starts& starts, const IdleWatch& watch) {
    const auto range = [](const std::string& line, const Sample& sample) {
        std::printf("  %-58s median %9.1f ms   min %9.1f ms   max %9.1f ms\n", line.c_str(), sample.median(),
                    sample.min(), sample.max());
    };
    report(name + ": start -> content", starts.content);
    range(name + ": start -> content, range", starts.content);
    range(name + ": first frame -> content", starts.frameToContent);
    report(name + ": start -> settled", starts.settled);
    range(name + ": first frame -> settled", starts.frameToSettled);
    if (!starts.idle.empty()) report(name + ": start -> main thread idle", starts.idle);
    const std::size_t count = starts.content.values.size();
    if (starts.notIdle > 0)
        std::printf("  %-58s not idle within %lld s%s in %zu of %zu starts\n", (name + ":").c_str(),
                    static_cast<long long>(watch.limit.count()), watch.calm ? " (or before its window was calm)" : "",
                    starts.notIdle, count);
    std::printf("  %-58s %zu of %zu\n", (name + ": first frame without content").c_str(), starts.blankFirstFrames,
                count);
    std::fflush(stdout);
}

void reportRound(int round, const std::string& measure, const Sample& fremo,
                 const std::vector<std::pair<std::string, const Sample*>>& peers) {
    if (fremo.empty()) return;
    const double ours = fremo.values.back();
    std::printf("  round %d, %s: Fremo %.0f ms", round, measure.c_str(), ours);
    for (const auto& [name, theirs] : peers) {
        if (theirs->empty()) continue;
        std::printf(", %s %.0f ms (%.2f)", name.c_str(), theirs->values.back(), ours / theirs->values.back());
    }
    std::printf("   load %.1f\n", loadAverage());
    std::fflush(stdout);
}

void reportRatio(const std::string& measure, const Sample& fremo, const std::string& peer, const Sample& theirs) {
    const double ratio = fremo.median() / theirs.median();
    std::printf("  Fremo / %s, %s (medians): %.2f   %s\n", peer.c_str(), measure.c_str(), ratio,
                ratio <= 1.0 ? "Fremo as fast or faster: met" : "Fremo slower: MISSED");
    std::fflush(stdout);
}

bool skippedHere(const char* benchmark) {
    for (const auto& problem : {Screen::problem(), journeys::desktopProblem()}) {
        if (problem) {
            std::printf("%s: %s. Skipped.\n", benchmark, problem->c_str());
            return true;
        }
    }
    return false;
}

}  // namespace fremo::bench
