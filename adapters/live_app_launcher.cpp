#include "adapters/live_app_launcher.hpp"

#include <condition_variable>
#include <filesystem>

#include "adapters/run_leftovers.hpp"
#include "platform/desktop/desktop.hpp"
#include "platform/system/application.hpp"
#include "platform/system/files.hpp"
#include "platform/system/fremo_folders.hpp"
#include "platform/system/wayland_session.hpp"

namespace fremo {

namespace {

constexpr std::size_t journalFileLimit = 4u << 20;

// A journal domain that may be touched on replay: a bundle identifier, or the preferences path inside that
// identifier's container in the home folder.
bool isReplayableDomain(const std::string& domain) {
    if (plat::isValidBundleIdentifier(domain)) return true;
    const std::string prefix = plat::homeFolder() + "/Library/Containers/";
    if (domain.compare(0, prefix.size(), prefix) != 0) return false;
    std::string rest = domain.substr(prefix.size());
    auto slash = rest.find('/');
    if (slash == std::string::npos) return false;
    std::string id = rest.substr(0, slash);
    return plat::isValidBundleIdentifier(id) && rest == id + "/Data/Library/Preferences/" + id;
}

}  // namespace

AppLauncherError AppLauncherError::failed(const std::string& bundlePath, const std::string& error) {
    return AppLauncherError(Kind::failed, bundlePath, "could not open " + bundlePath + ": " + error);
}

AppLauncherError AppLauncherError::timedOut(const std::string& bundlePath) {
    return AppLauncherError(Kind::timedOut, bundlePath, bundlePath + " did not start within 30 seconds");
}

// Journal

std::mutex& PendingAppearanceRestores::lock() {
    static std::mutex journalLock;
    return journalLock;
}

std::string PendingAppearanceRestores::file() { return plat::fremoStateFolder() + "/" + plat::journalFileName; }

void PendingAppearanceRestores::add(const std::string& domain, const std::optional<plat::PlistValue>& previous) {
    Journal journal = read();
    if (journal.count(domain)) return;
    journal[domain] = previous;
    write(journal);
}

PendingAppearanceRestores::Journal PendingAppearanceRestores::read() {
    Journal journal;
    auto bytes = plat::readFileBounded(file(), journalFileLimit);
    if (!bytes) return journal;
    auto root = plat::parsePlist(*bytes);
    const plat::PlistDict* dict = root ? root->asDict() : nullptr;
    if (!dict) return journal;
    for (const auto& [domain, value] : *dict) {
        const std::string* text = value.asString();
        journal[domain] = text && text->empty() ? std::nullopt : std::optional<plat::PlistValue>(value);
    }
    return journal;
}

void PendingAppearanceRestores::write(const Journal& journal) {
    const std::string path = file();
    if (journal.empty()) {
        plat::removeFile(path);
        return;
    }
    plat::PlistDict dict;
    for (const auto& [domain, value] : journal) dict[domain] = value ? *value : plat::PlistValue("");
    std::string bytes = plat::serializePlist(plat::PlistValue(std::move(dict)));
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    try {
        plat::writeFileAtomically(path, bytes);
    } catch (const std::exception&) {
        // The journal never reports an error.
    }
}

std::vector<std::pair<std::string, std::optional<plat::PlistValue>>> PendingAppearanceRestores::takeAll() {
    std::lock_guard<std::mutex> guard(lock());
    Journal journal = read();
    Journal kept;
    if (auto desktop = journal.find(desktopKey); desktop != journal.end()) {
        kept.insert(*desktop);
        journal.erase(desktop);
    }
    write(kept);
    return {journal.begin(), journal.end()};
}

std::string preferencesDomain(const std::string& bundleID) {
    std::string container = plat::homeFolder() + "/Library/Containers/" + bundleID;
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(container, ec)))
        return container + "/Data/Library/Preferences/" + bundleID;
    return bundleID;
}

// Launcher

LiveAppLauncher::Platform LiveAppLauncher::Platform::live() {
    Platform p;
    p.preferences = std::make_shared<plat::FilePreferences>();
    p.workspace = std::make_shared<plat::LiveWorkspace>();
    p.signals = std::make_shared<plat::LiveProcessSignals>();
    p.sleeper = std::make_shared<plat::LiveSleeper>();
    p.environment = plat::currentEnvironment;
    p.connectedToDisplay = [](std::int32_t pid) -> std::optional<bool> {
        const auto& applications = plat::DesktopServices::live().applications;
        return applications ? applications->connectedToDisplay(pid) : std::nullopt;
    };
    p.prepareXWayland = [] {
        if (const auto& applications = plat::DesktopServices::live().applications)
            applications->announceAccessibilityBus();
    };
    p.launchEnvironments = plat::processGroupEnvironments;
    p.windows = plat::DesktopServices::live().windowList;
    return p;
}

LiveAppLauncher::LiveAppLauncher() : LiveAppLauncher(Platform::live()) {}

LiveAppLauncher::LiveAppLauncher(Platform platform) : platform_(std::move(platform)) { replay(); }

void LiveAppLauncher::replay() { (void)replayJournal(*platform_.preferences); }

std::vector<std::string> LiveAppLauncher::replayJournal(plat::Preferences& preferences) {
    std::vector<std::string> putBack;
    for (const auto& [domain, previous] : PendingAppearanceRestores::takeAll()) {
        if (!isReplayableDomain(domain)) continue;
        preferences.setAppValue(lightKey, previous, domain);
        preferences.appSynchronize(domain);
        putBack.push_back(domain);
    }
    return putBack;
}

std::vector<std::string> LiveAppLauncher::launchArguments(const std::vector<std::string>& arguments,
                                                          Appearance appearance) {
    std::vector<std::string> args{"-ApplePersistenceIgnoreState", "YES"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    if (appearance == Appearance::dark) {
        for (const char* a : {"-AppleInterfaceStyle", "Dark", "-NSRequiresAquaSystemAppearance", "NO"})
            args.emplace_back(a);
    }
    return args;
}

void LiveAppLauncher::putBack(const Restore& restore) {
    platform_.preferences->setAppValue(lightKey, restore.previous, restore.domain);
    platform_.preferences->appSynchronize(restore.domain);
    std::lock_guard<std::mutex> guard(PendingAppearanceRestores::lock());
    auto journal = PendingAppearanceRestores::read();
    journal.erase(restore.domain);
    PendingAppearanceRestores::write(journal);
}

LaunchedProcess LiveAppLauncher::launch(const std::string& bundlePath, const std::vector<std::string>& arguments,
                                        const std::map<std::string, std::string>& environment, Appearance appearance,
                                        const std::string& tempDir) {
    std::vector<std::string> args = launchArguments(arguments, appearance);

    std::optional<Restore> changed;
    const plat::ApplicationReading application = plat::readApplication(bundlePath);
    if (application.application && application.application->identifier) {
        Restore restore;
        restore.domain = preferencesDomain(*application.application->identifier);
        restore.previous = platform_.preferences->copyAppValue(lightKey, restore.domain);
        {
            std::lock_guard<std::mutex> guard(PendingAppearanceRestores::lock());
            PendingAppearanceRestores::add(restore.domain, restore.previous);
        }
        platform_.preferences->setAppValue(lightKey, plat::PlistValue(appearance == Appearance::light),
                                           restore.domain);
        platform_.preferences->appSynchronize(restore.domain);
        changed = std::move(restore);
    }

    const Start start{platform_.sleeper->now(), windowsOnScreen()};
    if (platform_.prepareXWayland && platform_.environment && plat::isWaylandSession(platform_.environment()))
        platform_.prepareXWayland();

    plat::OpenConfiguration configuration;
    configuration.createsNewApplicationInstance = true;
    configuration.arguments = args;
    configuration.environment = environment;
    configuration.addsToRecentItems = false;
    if (!tempDir.empty()) configuration.errorFile = tempDir + "/" + errorFileName;

    // The completion may come on another thread, and after this call has given up waiting.
    struct Slot {
        std::mutex mutex;
        std::condition_variable signal;
        bool done = false;
        plat::OpenResult result;
    };
    auto slot = std::make_shared<Slot>();
    auto deadline = std::chrono::steady_clock::now() + platform_.launchTimeout;
    platform_.workspace->openApplication(bundlePath, configuration, [slot](const plat::OpenResult& result) {
        std::lock_guard<std::mutex> guard(slot->mutex);
        slot->result = result;
        slot->done = true;
        slot->signal.notify_all();
    });
    bool inTime;
    plat::OpenResult result;
    {
        std::unique_lock<std::mutex> guard(slot->mutex);
        inTime = slot->signal.wait_until(guard, deadline, [&] { return slot->done; });
        result = slot->result;
    }

    if (inTime) {
        std::lock_guard<std::mutex> guard(lock_);
        for (const std::string& notice : result.notices)
            if (noticesGiven_.insert(notice).second) notices_.push_back(notice);
    }
    if (inTime && result.pid) {
        // Ended by a later start of Fremo should this process die before it ends the launch itself.
        RunLeftovers::recordLaunch(*result.pid);
        std::lock_guard<std::mutex> guard(lock_);
        if (changed) restores_[*result.pid] = std::move(*changed);
        starts_[*result.pid] = start;
        return LaunchedProcess{*result.pid};
    }
    if (changed) putBack(*changed);
    if (!inTime) throw AppLauncherError::timedOut(bundlePath);
    throw AppLauncherError::failed(bundlePath,
                                   result.error.empty() ? "The file couldn\u2019t be opened." : result.error);
}

std::set<std::int64_t> LiveAppLauncher::windowsOnScreen() {
    std::set<std::int64_t> numbers;
    if (!platform_.windows) return numbers;
    auto list = platform_.windows->copyWindowInfo(plat::windowListOnScreenOnly | plat::windowListExcludeDesktopElements);
    for (const plat::WindowEntry& entry : list.value_or(std::vector<plat::WindowEntry>{})) {
        if (entry.number) numbers.insert(*entry.number);
    }
    return numbers;
}

std::optional<std::string> LiveAppLauncher::endedEarlyNote(const LaunchedProcess& process) {
    std::optional<Start> start;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (auto found = starts_.find(process.pid); found != starts_.end()) start = found->second;
    }
    if (!start || !platform_.windows || platform_.signals->exitStatus(process.pid) != 0) return std::nullopt;
    if (platform_.sleeper->now() - start->at > handOverTime) return std::nullopt;
    const auto deadline = platform_.sleeper->now() + handOverWait;
    for (;;) {
        auto list =
            platform_.windows->copyWindowInfo(plat::windowListOnScreenOnly | plat::windowListExcludeDesktopElements);
        for (const plat::WindowEntry& entry : list.value_or(std::vector<plat::WindowEntry>{})) {
            if (!entry.number || !entry.ownerPid || entry.layer.value_or(-1) != 0) continue;
            if (*entry.ownerPid == process.pid || start->windows.count(*entry.number)) continue;
            return "the app's program ended at once with status 0, while a window of another process appeared (\"" +
                   entry.name.value_or("") + "\", process " + std::to_string(*entry.ownerPid) +
                   "): it probably asked a program the session bus started, which is no part of the launch, to show "
                   "its window. Start that program from the bundle's launcher script instead (the README shows how)";
        }
        if (platform_.sleeper->now() >= deadline) return std::nullopt;
        platform_.sleeper->sleep(std::chrono::milliseconds(100));
    }
}

std::optional<std::string> LiveAppLauncher::lastErrorLines(const LaunchedProcess& process) {
    if (process.pid <= 1) return std::nullopt;
    return platform_.workspace->lastErrorLines(process.pid);
}

bool LiveAppLauncher::isRunning(const LaunchedProcess& process) {
    return process.pid > 1 && platform_.signals->exists(process.pid);
}

void LiveAppLauncher::terminate(const LaunchedProcess& process) {
    if (process.pid > 1) platform_.signals->terminate(process.pid);
    std::optional<Restore> entry;
    {
        std::lock_guard<std::mutex> guard(lock_);
        starts_.erase(process.pid);
        auto it = restores_.find(process.pid);
        if (it != restores_.end()) {
            entry = std::move(it->second);
            restores_.erase(it);
        }
    }
    // The launch is the program with everything it started (its process group). What ignores the request to end
    // is killed after 5 seconds: a program left running keeps its windows on the desktop for every later shot.
    if (process.pid > 1) {
        const auto deadline = platform_.sleeper->now() + std::chrono::seconds(5);
        while (platform_.signals->exists(process.pid) && platform_.sleeper->now() < deadline)
            platform_.sleeper->sleep(std::chrono::milliseconds(50));
        if (platform_.signals->exists(process.pid)) {
            platform_.signals->kill(process.pid);
            const auto killDeadline = platform_.sleeper->now() + std::chrono::seconds(1);
            while (platform_.signals->exists(process.pid) && platform_.sleeper->now() < killDeadline)
                platform_.sleeper->sleep(std::chrono::milliseconds(10));
        }
    }
    if (process.pid > 1) {
        platform_.workspace->applicationEnded(process.pid);
        RunLeftovers::forgetLaunch(process.pid);
    }
    if (entry) putBack(*entry);
}

std::vector<std::string> LiveAppLauncher::takeNotices() {
    std::lock_guard<std::mutex> guard(lock_);
    return std::exchange(notices_, {});
}

std::optional<std::string> LiveAppLauncher::runNote() {
    if (!platform_.environment || !plat::isWaylandSession(platform_.environment())) return std::nullopt;
    return plat::xwaylandRunNote();
}

std::optional<std::string> LiveAppLauncher::noWindowCause(const LaunchedProcess& process) {
    if (!platform_.environment || !plat::isWaylandSession(platform_.environment())) return std::nullopt;
    if (!platform_.connectedToDisplay || !platform_.launchEnvironments || process.pid <= 1) return std::nullopt;
    const auto connected = platform_.connectedToDisplay(process.pid);
    if (!connected) return std::nullopt;
    return plat::noWindowInWaylandSession(*connected, platform_.launchEnvironments(process.pid));
}

}  // namespace fremo
