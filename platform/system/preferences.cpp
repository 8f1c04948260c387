#include "platform/system/preferences.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "platform/system/files.hpp"
#include "platform/system/fremo_folders.hpp"

namespace fremo::plat {

namespace {
constexpr std::size_t preferencesFileLimit = 8u << 20;
}

bool isValidBundleIdentifier(const std::string& id) {
    if (id.empty() || id.find("..") != std::string::npos) return false;
    for (char c : id) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string preferencesFolder() { return fremoConfigFolder() + "/preferences"; }

FilePreferences::FilePreferences(std::string folder) : folder_(std::move(folder)) {}

std::optional<std::string> FilePreferences::fileOf(const std::string& appID) const {
    if (!appID.empty() && appID[0] == '/') {
        // A container's preferences path: absolute, without "." or ".." components.
        std::filesystem::path p(appID);
        for (const auto& part : p.relative_path()) {
            if (part == "." || part == "..") return std::nullopt;
        }
        if (appID.back() == '/') return std::nullopt;
        return appID + ".plist";
    }
    if (appID != globalDomain && !isValidBundleIdentifier(appID)) return std::nullopt;
    std::string folder = folder_.empty() ? preferencesFolder() : folder_;
    return folder + "/" + appID + ".plist";
}

std::optional<FilePreferences::FileStamp> FilePreferences::stampOf(const std::string& file, bool* settled) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    const FileStamp stamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                          static_cast<std::int64_t>(info.st_size),
                          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                          static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec};
    if (settled) {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const std::int64_t nowNs = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
        *settled = nowNs - std::max(stamp.modified, stamp.changed) >= 1'000'000'000;
    }
    return stamp;
}

const PlistDict& FilePreferences::load(const std::string& file) {
    static const PlistDict none;
    bool settled = false;
    const auto stamp = stampOf(file, &settled);
    if (!stamp) {
        loaded_.erase(file);
        return none;
    }
    auto it = loaded_.find(file);
    if (it != loaded_.end() && it->second.settled && it->second.stamp == *stamp) return it->second.contents;
    // A file the stamp cannot vouch for yet is read again, but parsed again only when its bytes changed: a large
    // file written moments before the program started is not parsed anew for every value read. It is compared
    // with the bytes kept as it is read, without a copy: the values read while it settles cost no new memory.
    if (it != loaded_.end() && it->second.stamp == *stamp && !it->second.settled &&
        fileHolds(file, it->second.bytes)) {
        it->second.settled = settled;
        if (settled) it->second.bytes.clear();
        return it->second.contents;
    }
    auto bytes = readFileBounded(file, preferencesFileLimit);
    Loaded& loaded = loaded_[file];
    loaded = {*stamp, {}, settled, {}};
    if (bytes) {
        auto root = parsePlist(*bytes);
        if (root && root->asDict()) loaded.contents = *root->asDict();
        if (!settled) loaded.bytes = std::move(*bytes);
    }
    return loaded.contents;
}

std::optional<PlistValue> FilePreferences::copy(const std::string& key, const std::string& appID) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (auto it = pending_.find(appID); it != pending_.end()) {
        if (auto change = it->second.find(key); change != it->second.end()) return change->second;
    }
    auto file = fileOf(appID);
    if (!file) return std::nullopt;
    const PlistDict& dict = load(*file);
    if (auto it = dict.find(key); it != dict.end()) return it->second;
    return std::nullopt;
}

void FilePreferences::set(const std::string& key, const std::optional<PlistValue>& value,
                          const std::string& appID) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!fileOf(appID)) return;
    pending_[appID][key] = value;
}

bool FilePreferences::synchronize(const std::string& appID) {
    // One synchronize at a time writes; reads and stores wait only while the changes are taken, not while the file
    // is serialized and written, so a thread that writes holds no reader up.
    std::lock_guard<std::mutex> writing(writing_);
    std::unique_lock<std::mutex> lock(mutex_);
    auto it = pending_.find(appID);
    if (it == pending_.end()) return true;
    auto file = fileOf(appID);
    if (!file) {
        pending_.erase(it);
        return false;
    }
    // The changes stay pending until the file holds them: a read meanwhile still finds them.
    const auto changes = it->second;
    PlistDict dict = load(*file);
    bool changed = false;
    for (const auto& [key, value] : changes) {
        const auto stored = dict.find(key);
        if (value) {
            if (stored != dict.end() && stored->second == *value) continue;
            dict[key] = *value;
        } else {
            if (stored == dict.end()) continue;
            dict.erase(stored);
        }
        changed = true;
    }
    // Values set again as they are stored leave the file alone: a large file is not written anew for them.
    bool written = true;
    if (changed) {
        lock.unlock();
        if (dict.empty()) {
            written = removeFile(*file);
        } else {
            std::error_code ignored;
            std::filesystem::create_directories(std::filesystem::path(*file).parent_path(), ignored);
            try {
                writeFileAtomically(*file, serializePlist(PlistValue(dict)));
            } catch (const std::exception&) {
                written = false;
            }
        }
        lock.lock();
        // The file put in place holds what was just written.
        loaded_.erase(*file);
        if (written && !dict.empty()) {
            if (const auto stamp = stampOf(*file)) loaded_[*file] = {*stamp, std::move(dict), true, {}};
        }
    }
    // What was written is no longer pending; a key stored again meanwhile waits for the next synchronize, and what
    // could not be written stays to be tried again.
    if (!written) return false;
    if (auto now = pending_.find(appID); now != pending_.end()) {
        for (const auto& [key, value] : changes) {
            if (auto change = now->second.find(key); change != now->second.end() && change->second == value)
                now->second.erase(change);
        }
        if (now->second.empty()) pending_.erase(now);
    }
    return true;
}

std::optional<PlistValue> FilePreferences::copyAppValue(const std::string& key, const std::string& appID) {
    return copy(key, appID);
}
void FilePreferences::setAppValue(const std::string& key, const std::optional<PlistValue>& value,
                                  const std::string& appID) {
    set(key, value, appID);
}
bool FilePreferences::appSynchronize(const std::string& appID) { return synchronize(appID); }
std::optional<PlistValue> FilePreferences::copyGlobalValue(const std::string& key) { return copy(key, globalDomain); }
void FilePreferences::setGlobalValue(const std::string& key, const std::optional<PlistValue>& value) {
    set(key, value, globalDomain);
}
bool FilePreferences::globalSynchronize() { return synchronize(globalDomain); }

// Fake

std::optional<PlistValue> FakePreferences::copyAppValue(const std::string& key, const std::string& appID) {
    auto d = domains.find(appID);
    if (d == domains.end()) return std::nullopt;
    auto it = d->second.find(key);
    if (it == d->second.end()) return std::nullopt;
    return it->second;
}

void FakePreferences::setAppValue(const std::string& key, const std::optional<PlistValue>& value,
                                  const std::string& appID) {
    if (value) {
        domains[appID][key] = *value;
        log.push_back("set " + appID + " " + key);
    } else {
        domains[appID].erase(key);
        log.push_back("remove " + appID + " " + key);
    }
}

bool FakePreferences::appSynchronize(const std::string& appID) {
    log.push_back("sync " + appID);
    return true;
}

std::optional<PlistValue> FakePreferences::copyGlobalValue(const std::string& key) {
    return copyAppValue(key, FilePreferences::globalDomain);
}
void FakePreferences::setGlobalValue(const std::string& key, const std::optional<PlistValue>& value) {
    setAppValue(key, value, FilePreferences::globalDomain);
}
bool FakePreferences::globalSynchronize() { return appSynchronize(FilePreferences::globalDomain); }

}  // namespace fremo::plat
