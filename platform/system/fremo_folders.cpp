#include "platform/system/fremo_folders.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <tuple>

#include "platform/system/files.hpp"
#include "platform/system/plist.hpp"

namespace fremo::plat {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t stateFileLimit = 4u << 20;

bool samePlace(const fs::path& a, const fs::path& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Moves `from` to `to` (which does not exist), across file systems too; false when it could not.
bool moveItem(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    fs::rename(from, to, ec);
    if (!ec) return true;
    if (ec != std::errc::cross_device_link) return false;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        fs::remove_all(to, ec);
        return false;
    }
    fs::remove_all(from, ec);
    return true;
}

// Moves what `from` holds into `to`: entries `to` lacks move, folders in both are merged, other entries in both stay
// in `from`. `from` goes once it is empty.
void mergeFolder(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(from, ec)) || samePlace(from, to)) return;
    for (const auto& entry : fs::directory_iterator(from, ec)) {
        const fs::path target = to / entry.path().filename();
        std::error_code exists;
        if (!fs::exists(fs::symlink_status(target, exists))) {
            moveItem(entry.path(), target);
        } else if (fs::is_directory(entry.symlink_status(exists)) &&
                   fs::is_directory(fs::symlink_status(target, exists))) {
            mergeFolder(entry.path(), target);
        }
    }
    fs::remove(from, ec);  // only when empty
}

// The entries of a run-state file in both places: the new file's, then the old one's that it lacks (a dictionary's
// keys, an array's items). None when either file is not a property list of the same kind.
std::optional<PlistValue> mergedState(const PlistValue& current, const PlistValue& older) {
    if (const PlistDict* a = current.asDict()) {
        const PlistDict* b = older.asDict();
        if (!b) return std::nullopt;
        PlistDict merged = *a;
        for (const auto& [key, value] : *b) merged.emplace(key, value);
        return PlistValue(std::move(merged));
    }
    if (const PlistArray* a = current.asArray()) {
        const PlistArray* b = older.asArray();
        if (!b) return std::nullopt;
        PlistArray merged = *a;
        for (const PlistValue& item : *b)
            if (std::find(merged.begin(), merged.end(), item) == merged.end()) merged.push_back(item);
        return PlistValue(std::move(merged));
    }
    return std::nullopt;
}

void adoptStateFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(from, ec)) || samePlace(from, to)) return;
    if (!fs::exists(fs::symlink_status(to, ec))) {
        moveItem(from, to);
        return;
    }
    const auto older = readFileBounded(from.string(), stateFileLimit);
    const auto current = readFileBounded(to.string(), stateFileLimit);
    const auto olderValue = older ? parsePlist(*older) : std::nullopt;
    const auto currentValue = current ? parsePlist(*current) : std::nullopt;
    if (!olderValue || !currentValue) return;
    const auto merged = mergedState(*currentValue, *olderValue);
    if (!merged) return;
    try {
        writeFileAtomically(to.string(), serializePlist(*merged));
    } catch (const std::exception&) {
        return;
    }
    fs::remove(from, ec);
}

// Adopts the older folders once for each set of user folders this process sees.
void adoptOnce() {
    static std::mutex mutex;
    static std::set<std::tuple<std::string, std::string, std::string>> done;
    auto places = std::make_tuple(configHomeFolder(), dataHomeFolder(), stateHomeFolder());
    std::lock_guard<std::mutex> guard(mutex);
    if (!done.insert(places).second) return;
    adoptOlderFolders(std::get<0>(places), std::get<1>(places), std::get<2>(places));
}

}  // namespace

void adoptOlderFolders(const std::string& configHome, const std::string& dataHome, const std::string& stateHome) {
    mergeFolder(fs::path(configHome) / "Fremo", fs::path(configHome) / "fremo");
    const fs::path oldState = fs::path(dataHome) / "Fremo";
    for (const char* name : {journalFileName, runningLaunchesFileName})
        adoptStateFile(oldState / name, fs::path(stateHome) / "fremo" / name);
}

std::string fremoConfigFolder() {
    adoptOnce();
    return configHomeFolder() + "/fremo";
}

std::string fremoStateFolder() {
    adoptOnce();
    return stateHomeFolder() + "/fremo";
}

}  // namespace fremo::plat
