#include "adapters/run_leftovers.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "adapters/live_app_launcher.hpp"
#include "adapters/live_files.hpp"
#include "adapters/live_system_appearance.hpp"
#include "platform/system/files.hpp"
#include "platform/system/fremo_folders.hpp"
#include "platform/system/plist.hpp"
#include "platform/system/preferences.hpp"

namespace fremo {

namespace {

namespace fs = std::filesystem;
using plat::PlistArray;
using plat::PlistDict;
using plat::PlistValue;
using plat::ProcessIdentity;

constexpr std::size_t recordFileLimit = 4u << 20;

std::mutex& recordLock() {
    static std::mutex lock;
    return lock;
}

std::optional<ProcessIdentity>& ownerOverride() {
    static std::optional<ProcessIdentity> owner;
    return owner;
}

ProcessIdentity owner() {
    if (ownerOverride()) return *ownerOverride();
    static const ProcessIdentity self = plat::thisProcess();
    return self;
}

// One entry: whose it is, and either a launch (its group and the start time of the process that leads it) or a
// temporary folder.
struct Entry {
    ProcessIdentity owner;
    int group = 0;
    std::int64_t started = 0;
    std::string folder;
};

std::optional<Entry> entryOf(const PlistValue& value) {
    const PlistDict* dict = value.asDict();
    if (!dict) return std::nullopt;
    auto integer = [&](const char* key) -> std::optional<std::int64_t> {
        auto it = dict->find(key);
        const std::int64_t* number = it == dict->end() ? nullptr : it->second.asInteger();
        return number ? std::optional<std::int64_t>(*number) : std::nullopt;
    };
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = dict->find(key);
        const std::string* string = it == dict->end() ? nullptr : it->second.asString();
        return string ? std::optional<std::string>(*string) : std::nullopt;
    };
    const auto ownerPid = integer("owner");
    const auto ownerStarted = integer("ownerStarted");
    const auto boot = text("boot");
    if (!ownerPid || !ownerStarted || !boot) return std::nullopt;
    Entry entry;
    entry.owner = {static_cast<int>(*ownerPid), static_cast<std::uint64_t>(*ownerStarted), *boot};
    if (const auto group = integer("group"), started = integer("started"); group && started && *group > 1) {
        entry.group = static_cast<int>(*group);
        entry.started = *started;
    } else if (const auto folder = text("folder"); folder && !folder->empty()) {
        entry.folder = *folder;
    } else {
        return std::nullopt;
    }
    return entry;
}

PlistValue valueOf(const Entry& entry) {
    PlistDict dict{{"owner", PlistValue(std::int64_t{entry.owner.pid})},
                   {"ownerStarted", PlistValue(static_cast<std::int64_t>(entry.owner.started))},
                   {"boot", PlistValue(entry.owner.boot)}};
    if (entry.group > 1) {
        dict["group"] = PlistValue(std::int64_t{entry.group});
        dict["started"] = PlistValue(entry.started);
    } else {
        dict["folder"] = PlistValue(entry.folder);
    }
    return PlistValue(std::move(dict));
}

// Holds the record for one read-modify-write, against the threads of this process and against other processes.
class RecordHold {
public:
    RecordHold() : guard_(recordLock()) {
        // The record's folder is what is locked, so that no lock file is left behind.
        const fs::path folder = fs::path(RunLeftovers::file()).parent_path();
        std::error_code ignored;
        fs::create_directories(folder, ignored);
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~RecordHold() {
        if (fd_ >= 0) ::close(fd_);
    }
    RecordHold(const RecordHold&) = delete;
    RecordHold& operator=(const RecordHold&) = delete;

private:
    std::lock_guard<std::mutex> guard_;
    int fd_ = -1;
};

std::vector<Entry> readRecord() {
    std::vector<Entry> entries;
    const auto bytes = plat::readFileBounded(RunLeftovers::file(), recordFileLimit);
    if (!bytes) return entries;
    const auto root = plat::parsePlist(*bytes);
    const PlistArray* array = root ? root->asArray() : nullptr;
    if (!array) return entries;
    for (const auto& value : *array)
        if (auto entry = entryOf(value)) entries.push_back(std::move(*entry));
    return entries;
}

void writeRecord(const std::vector<Entry>& entries) {
    if (entries.empty()) {
        plat::removeFile(RunLeftovers::file());
        return;
    }
    PlistArray array;
    for (const auto& entry : entries) array.push_back(valueOf(entry));
    try {
        plat::writeFileAtomically(RunLeftovers::file(), plat::serializePlist(PlistValue(std::move(array))));
    } catch (const std::exception&) {
        // Never reported: the worst case is a leftover the next start cannot name.
    }
}

template <typename Change>
void changeRecord(Change change) {
    RecordHold hold;
    std::vector<Entry> entries = readRecord();
    change(entries);
    writeRecord(entries);
}

bool sameProcess(const plat::ProcessInfo& was) {
    const auto now = plat::processInfo(was.pid);
    return now && now->started == was.started && !now->ended();
}

// Waits until none of the processes is left or the time is up; those still there.
std::vector<plat::ProcessInfo> waitForEnd(std::vector<plat::ProcessInfo> processes, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::erase_if(processes, [](const plat::ProcessInfo& p) { return !sameProcess(p); });
        if (processes.empty() || std::chrono::steady_clock::now() >= deadline) return processes;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Ends the launch whose group `group` is led by the process that started at `started`; its name, or none when that
// process is not there any more (or is not this user's), in which case nothing is touched.
std::optional<RunLeftovers::EndedProgram> endLaunch(int group, std::int64_t started, std::chrono::milliseconds grace) {
    const unsigned user = ::getuid();
    const auto isTheLeader = [&](const std::optional<plat::ProcessInfo>& p) {
        return p && p->group == group && p->started == static_cast<std::uint64_t>(started) && p->uid == user &&
               !p->ended();
    };
    const auto leader = plat::processInfo(group);
    if (!isTheLeader(leader)) return std::nullopt;
    std::vector<plat::ProcessInfo> members = plat::runningMembersOf(group);
    std::erase_if(members, [&](const plat::ProcessInfo& p) { return p.uid != user; });
    // While the leader is there, the group's number belongs to its group: the members listed are the launch's.
    if (!isTheLeader(plat::processInfo(group))) return std::nullopt;
    for (const auto& member : members) ::kill(member.pid, SIGTERM);
    std::vector<plat::ProcessInfo> left = waitForEnd(members, grace);
    for (const auto& member : left)
        if (sameProcess(member)) ::kill(member.pid, SIGKILL);
    waitForEnd(std::move(left), std::chrono::seconds(1));
    return RunLeftovers::EndedProgram{leader->name, group};
}

// Removes a launch's temporary folder: a real folder of this user's named "fremo-" and a UUID.
bool removeLaunchFolder(const std::string& path) {
    const fs::path folder(path);
    if (!folder.is_absolute() || !LiveTempDirectoryProviding::isLaunchFolderName(folder.filename().string()))
        return false;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return false;
    std::error_code ec;
    fs::remove_all(folder, ec);
    return !ec;
}

}  // namespace

std::string RunLeftovers::file() { return plat::fremoStateFolder() + "/" + plat::runningLaunchesFileName; }

void RunLeftovers::recordAsForTesting(const ProcessIdentity& identity) { ownerOverride() = identity; }

void RunLeftovers::recordLaunch(int pid) {
    const auto process = plat::processInfo(pid);
    if (!process || process->parent != ::getpid() || process->group != pid) return;
    changeRecord([&](std::vector<Entry>& entries) {
        entries.push_back({owner(), pid, static_cast<std::int64_t>(process->started), {}});
    });
}

void RunLeftovers::forgetLaunch(int pid) {
    const ProcessIdentity self = owner();
    changeRecord([&](std::vector<Entry>& entries) {
        std::erase_if(entries, [&](const Entry& e) { return e.owner == self && e.group == pid; });
    });
}

void RunLeftovers::recordFolder(const std::string& path) {
    changeRecord([&](std::vector<Entry>& entries) { entries.push_back({owner(), 0, 0, path}); });
}

void RunLeftovers::forgetFolder(const std::string& path) {
    const ProcessIdentity self = owner();
    changeRecord([&](std::vector<Entry>& entries) {
        std::erase_if(entries, [&](const Entry& e) { return e.owner == self && e.group <= 1 && e.folder == path; });
    });
}

bool RunLeftovers::journalPending() {
    std::error_code ignored;
    return fs::exists(PendingAppearanceRestores::file(), ignored);
}

RunLeftovers::PutBack RunLeftovers::putBackJournal() {
    PutBack done;
    plat::FilePreferences preferences;
    done.preferenceDomains = LiveAppLauncher::replayJournal(preferences);
    done.desktopAppearance = LiveSystemAppearance().replayPendingRestore();
    return done;
}

RunLeftovers::CleanUp RunLeftovers::cleanUpAfterGoneFremos(std::chrono::milliseconds grace) {
    std::error_code ignored;
    if (!fs::exists(file(), ignored)) return {};
    // Taken out of the record first, so that the record is never held while programs end.
    std::vector<Entry> gone;
    changeRecord([&](std::vector<Entry>& entries) {
        const ProcessIdentity self = owner();
        std::erase_if(entries, [&](const Entry& e) {
            if (e.owner == self || plat::stillRunning(e.owner)) return false;
            gone.push_back(e);
            return true;
        });
    });
    CleanUp done;
    const std::string boot = plat::bootIdentifier();
    for (const auto& entry : gone) {
        // Start times count from the machine's start: after a restart they name nothing.
        if (entry.group > 1 && entry.owner.boot == boot)
            if (auto ended = endLaunch(entry.group, entry.started, grace)) done.ended.push_back(std::move(*ended));
    }
    for (const auto& entry : gone)
        if (entry.group <= 1 && removeLaunchFolder(entry.folder)) done.removedFolders.push_back(entry.folder);
    return done;
}

}  // namespace fremo
