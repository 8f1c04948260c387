// The live file copying, temporary folders and clock.
#pragma once

#include <string>

#include "core/runner/ports/ports.hpp"

namespace fremo {

class LiveFileCopying final : public FileCopying {
public:
    // Creates the destination's folder, removes whatever is at the destination, then copies (folders with their
    // contents, links as links). A folder at the destination is replaced only inside a launch's temporary folder
    // ("fremo-<UUID>" in the user's temporary folder, links of the parent folders followed); anywhere else the copy
    // fails before anything is removed. Fails with std::system_error or std::runtime_error; a destination removed
    // stays removed.
    void copyItem(const std::string& atPath, const std::string& toPath) override;
    bool fileExists(const std::string& path) override;
    void createDirectory(const std::string& path) override;
};

class LiveTempDirectoryProviding final : public TempDirectoryProviding {
public:
    // "fremo-" + a new UUID in the user's temporary folder, recorded as this process's (RunLeftovers) until it is
    // removed, so that a later start of Fremo removes it when this process dies first.
    std::string makeTemporaryDirectory() override;
    // Removes the file or folder with its contents (links are not followed); errors are ignored.
    void removeItem(const std::string& path) override;

    // Whether a name is that of a launch's temporary folder: "fremo-" and a UUID in its standard text form.
    static bool isLaunchFolderName(const std::string& name);
};

class LiveClock final : public Clock {
public:
    void sleep(double seconds) override;
    // Monotonic time: it never jumps with the wall clock.
    Instant now() override;
};

}  // namespace fremo
