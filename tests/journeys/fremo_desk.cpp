#include "tests/journeys/fremo_desk.hpp"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/desktop/desktop.hpp"

extern char** environ;

namespace fremo::journeys {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (true) {
        if (done()) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(100ms);
    }
}

// ---- The program ----------------------------------------------------------------------------------------------

FremoProcess::FremoProcess(const std::string& bundle, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment, const std::string& outputFile)
    : outputFile_(outputFile) {
    start(bundle + "/Contents/MacOS/Fremo", arguments, environment);
}

std::unique_ptr<FremoProcess> FremoProcess::program(const std::string& path, const std::vector<std::string>& arguments,
                                                    const std::map<std::string, std::string>& environment,
                                                    const std::string& outputFile) {
    std::unique_ptr<FremoProcess> process(new FremoProcess);
    process->outputFile_ = outputFile;
    process->start(path, arguments, environment);
    return process;
}

void FremoProcess::start(const std::string& executable, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (!environment.count(name)) env.push_back(std::move(entry));
    }
    for (const auto& [name, value] : environment) env.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string exe = executable;
    std::vector<std::string> args{exe};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
}

FremoProcess::~FremoProcess() {
    if (pid_ <= 0 || status_) return;
    kill(pid_, SIGTERM);
    if (!waitForExit(5s)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool FremoProcess::running() {
    if (pid_ <= 0 || status_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

std::optional<int> FremoProcess::waitForExit(std::chrono::milliseconds limit) {
    pollUntil([&] { return !running(); }, limit);
    return status_;
}

std::string FremoProcess::output() const {
    std::ifstream in(outputFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- Reading and clicking -----------------------------------------------------------------------------------

namespace {

template <typename T>
std::optional<T> as(const std::optional<plat::AXValue>& value) {
    if (!value) return std::nullopt;
    if (const auto* v = std::get_if<T>(&*value)) return *v;
    return std::nullopt;
}

}  // namespace

bool SeenElement::has(const std::string& label) const {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

bool inside(const ElementFrame& inner, const ElementFrame& outer) {
    return inner.origin.x >= outer.origin.x - 1 && inner.origin.y >= outer.origin.y - 1 &&
           inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width + 1 &&
           inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height + 1;
}

namespace {

// The same walk as the live UI driver's (only what is on screen, no lists made on demand unless `listRows`), but
// without bringing the program to the front: a run in progress must keep the application it shoots in front.
// Only the windows with `title` when one is given; roles are read only when asked for (one more call each).
std::vector<SeenElement> walk(pid_t pid, bool listRows, const std::optional<std::string>& title, bool roles) {
    std::vector<SeenElement> seen;
    const auto& accessibility = plat::DesktopServices::live().accessibility;
    if (!accessibility) return seen;
    std::deque<plat::AXElement> queue;
    if (auto windows = as<std::vector<plat::AXElement>>(
            accessibility->copyAttribute(accessibility->application(pid), "AXWindows")))
        for (const auto& window : *windows)
            if (!title || as<std::string>(accessibility->copyAttribute(window, "AXTitle")) == *title)
                queue.push_back(window);
    while (!queue.empty() && seen.size() < 20000) {
        plat::AXElement element = std::move(queue.front());
        queue.pop_front();
        if (!as<bool>(accessibility->copyAttribute(element, "AXShowing")).value_or(true)) continue;
        SeenElement item;
        if (roles) item.role = as<std::string>(accessibility->copyAttribute(element, "AXRole")).value_or("");
        for (const std::string& attribute : LiveUIDriver::labelAttributes()) {
            auto text = as<std::string>(accessibility->copyAttribute(element, attribute));
            if (text && !text->empty()) item.labels.push_back(*text);
        }
        auto position = as<plat::Point>(accessibility->copyAttribute(element, "AXPosition"));
        auto size = as<plat::Size>(accessibility->copyAttribute(element, "AXSize"));
        if (position && size) item.frame = ElementFrame{{position->x, position->y}, {size->width, size->height}};
        seen.push_back(std::move(item));
        const bool rows = as<bool>(accessibility->copyAttribute(element, "AXManagesDescendants")).value_or(false);
        if (rows && !listRows) continue;
        if (auto children = as<std::vector<plat::AXElement>>(
                accessibility->copyAttribute(element, rows ? "AXVisibleChildren" : "AXChildren"))) {
            if (children->size() > LiveUIDriver::maxChildren) children->resize(LiveUIDriver::maxChildren);
            queue.insert(queue.end(), children->begin(), children->end());
        }
    }
    return seen;
}

}  // namespace

std::vector<SeenElement> Desk::elements(pid_t pid, bool listRows) { return walk(pid, listRows, std::nullopt, false); }

std::vector<SeenElement> Desk::windowElements(pid_t pid, const std::string& title) {
    return walk(pid, true, title, true);
}

bool Desk::shows(pid_t pid, const std::string& label) {
    for (const auto& element : elements(pid))
        if (std::find(element.labels.begin(), element.labels.end(), label) != element.labels.end()) return true;
    return false;
}

std::vector<std::string> Desk::textsContaining(pid_t pid, const std::string& part) {
    std::vector<std::string> found;
    for (const auto& element : elements(pid))
        for (const auto& label : element.labels)
            if (label.find(part) != std::string::npos) found.push_back(label);
    return found;
}

std::optional<ElementFrame> Desk::frameOfText(pid_t pid, const std::string& part) {
    for (const auto& element : elements(pid))
        for (const auto& label : element.labels)
            if (label.find(part) != std::string::npos && element.frame) return element.frame;
    return std::nullopt;
}

bool Desk::showsText(pid_t pid, const std::string& part) { return !textsContaining(pid, part).empty(); }

bool Desk::waitFor(pid_t pid, const std::string& label, std::chrono::milliseconds limit) {
    return pollUntil([&] { return shows(pid, label); }, limit);
}

bool Desk::waitForNo(pid_t pid, const std::string& label, std::chrono::milliseconds limit) {
    return pollUntil([&] { return !shows(pid, label); }, limit);
}

std::string Desk::waitForAny(pid_t pid, const std::vector<std::string>& labels, std::chrono::milliseconds limit) {
    std::string found;
    pollUntil(
        [&] {
            for (const auto& element : elements(pid))
                for (const auto& label : labels)
                    if (std::find(element.labels.begin(), element.labels.end(), label) != element.labels.end()) {
                        found = label;
                        return true;
                    }
            return false;
        },
        limit);
    return found;
}

bool Desk::click(pid_t pid, const std::string& label, std::chrono::milliseconds limit) {
    std::optional<ElementFrame> frame;
    pollUntil([&] { return (frame = ui_.locateElement(pid, label)).has_value(); }, limit);
    if (!frame) return false;
    ui_.click(frame->center());
    return true;
}

std::string Desk::describe(pid_t pid) {
    std::ostringstream out;
    for (const auto& element : elements(pid))
        for (const auto& label : element.labels) out << "  " << label.substr(0, 200) << "\n";
    return out.str();
}

// ---- Processes and files -----------------------------------------------------------------------------------

std::vector<pid_t> processesRunning(const std::string& part) {
    // Only the processes of this test desktop: the journeys of another desktop may run the same programs meanwhile.
    const char* session = std::getenv("FREMO_DESKTOP_SESSION");
    const std::string mark = session ? std::string(1, '\0') + "FREMO_DESKTOP_SESSION=" + session + '\0' : "";
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        // A process that ends while it is read fails the read (the stream throws): it is not running.
        std::string line, stat;
        try {
            std::ifstream cmdline(entry.path() / "cmdline");
            line.assign(std::istreambuf_iterator<char>(cmdline), std::istreambuf_iterator<char>());
            if (line.find(part) == std::string::npos) continue;
            if (session) {
                std::ifstream environFile(entry.path() / "environ");
                const std::string environment =
                    '\0' + std::string(std::istreambuf_iterator<char>(environFile), std::istreambuf_iterator<char>());
                if (environment.find(mark) == std::string::npos) continue;
            }
            std::ifstream statFile(entry.path() / "stat");
            stat.assign(std::istreambuf_iterator<char>(statFile), std::istreambuf_iterator<char>());
        } catch (const std::exception&) {
            continue;
        }
        const auto close = stat.rfind(") ");
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') continue;
        found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
}

std::vector<std::string> filesIn(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename();
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace fremo::journeys
