// Per-application and global preferences, in the manner of Core Foundation's preferences calls, kept in XML
// property-list files: $XDG_CONFIG_HOME/fremo/preferences/<application id>.plist, the global domain in
// .GlobalPreferences.plist there, and an absolute application id (a container's preferences path) in
// <that path>.plist. There is no daemon and no cache: a value set is visible to other processes once synchronized.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/plist.hpp"

namespace fremo::plat {

class Preferences {
public:
    virtual ~Preferences() = default;

    // The value of `key` in the application's domain, none when it is not set.
    virtual std::optional<PlistValue> copyAppValue(const std::string& key, const std::string& appID) = 0;
    // Sets (or, with none, removes) the key; takes effect for others at the next synchronize.
    virtual void setAppValue(const std::string& key, const std::optional<PlistValue>& value,
                             const std::string& appID) = 0;
    // Writes the domain's pending changes; false when that failed.
    virtual bool appSynchronize(const std::string& appID) = 0;

    // The same for the global domain (any application, current user, any host).
    virtual std::optional<PlistValue> copyGlobalValue(const std::string& key) = 0;
    virtual void setGlobalValue(const std::string& key, const std::optional<PlistValue>& value) = 0;
    virtual bool globalSynchronize() = 0;
};

// True for a bundle identifier usable as a file name: [A-Za-z0-9.-]+ without "..".
bool isValidBundleIdentifier(const std::string& id);

// The store's folder: preferences/ in Fremo's settings folder ($XDG_CONFIG_HOME/fremo, see fremo_folders.hpp).
std::string preferencesFolder();

// The file-backed store.
class FilePreferences final : public Preferences {
public:
    // `folder` defaults to $XDG_CONFIG_HOME/fremo/preferences (read when a domain is first used).
    explicit FilePreferences(std::string folder = {});

    std::optional<PlistValue> copyAppValue(const std::string& key, const std::string& appID) override;
    void setAppValue(const std::string& key, const std::optional<PlistValue>& value,
                     const std::string& appID) override;
    bool appSynchronize(const std::string& appID) override;
    std::optional<PlistValue> copyGlobalValue(const std::string& key) override;
    void setGlobalValue(const std::string& key, const std::optional<PlistValue>& value) override;
    bool globalSynchronize() override;

    // The file of a domain; none for an application id that names no file safely (relative, with "/" or "..").
    std::optional<std::string> fileOf(const std::string& appID) const;
    static constexpr const char* globalDomain = ".GlobalPreferences";

private:
    // The contents of a domain's file as it is now: parsed again only when the file changed since it was last read
    // (another process wrote it, or it went), so reading a value costs a look at the file, not a parse of it.
    const PlistDict& load(const std::string& file);
    std::optional<PlistValue> copy(const std::string& key, const std::string& appID);
    void set(const std::string& key, const std::optional<PlistValue>& value, const std::string& appID);
    bool synchronize(const std::string& appID);

    std::string folder_;
    std::mutex writing_;  // held by the one synchronize writing, before mutex_
    std::mutex mutex_;
    // Changes not yet synchronized, per domain and key (none = removed). They are applied to the file's current
    // contents when synchronizing, so keys other processes changed meanwhile are kept.
    std::map<std::string, std::map<std::string, std::optional<PlistValue>>> pending_;
    // What identifies a file's contents: writing it, or renaming another file into its place, changes it.
    struct FileStamp {
        std::uint64_t device = 0, inode = 0;
        std::int64_t size = 0, modified = 0, changed = 0;
        bool operator==(const FileStamp&) const = default;
    };
    struct Loaded {
        FileStamp stamp;
        PlistDict contents;
        // Whether the stamp vouches for the contents. A file changed moments before it was read could be written
        // again within the file system's clock tick, its size the same, leaving the stamp as it was: such a file is
        // read again each time until it has settled. What this store wrote itself is known.
        bool settled = false;
        // The bytes parsed, kept while the file has not settled.
        std::string bytes;
    };
    static std::optional<FileStamp> stampOf(const std::string& file, bool* settled = nullptr);
    // The files read or written so far, by path.
    std::map<std::string, Loaded> loaded_;
};

// An in-memory store for tests; records every synchronize.
class FakePreferences final : public Preferences {
public:
    std::optional<PlistValue> copyAppValue(const std::string& key, const std::string& appID) override;
    void setAppValue(const std::string& key, const std::optional<PlistValue>& value,
                     const std::string& appID) override;
    bool appSynchronize(const std::string& appID) override;
    std::optional<PlistValue> copyGlobalValue(const std::string& key) override;
    void setGlobalValue(const std::string& key, const std::optional<PlistValue>& value) override;
    bool globalSynchronize() override;

    std::map<std::string, PlistDict> domains;   // synchronized and pending values alike
    std::vector<std::string> log;              // "set <domain> <key>", "remove <domain> <key>", "sync <domain>"
};

}  // namespace fremo::plat
