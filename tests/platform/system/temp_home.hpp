// A temporary folder that stands in for the user's home, data, config, state and temporary folders during a test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <unistd.h>

namespace fremo::testing {

class TempHome {
public:
    TempHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fremo-test-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        set("HOME", root + "/home");
        set("XDG_DATA_HOME", root + "/data");
        set("XDG_CONFIG_HOME", root + "/config");
        set("XDG_STATE_HOME", root + "/state");
        set("TMPDIR", root + "/tmp");
        for (const char* d : {"/home", "/data", "/config", "/state", "/tmp"})
            std::filesystem::create_directories(root + d);
    }
    ~TempHome() {
        for (auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    std::string home() const { return root + "/home"; }
    std::string data() const { return root + "/data"; }
    std::string config() const { return root + "/config"; }
    std::string state() const { return root + "/state"; }
    std::string tmp() const { return root + "/tmp"; }

    std::string root;

private:
    void set(const std::string& name, const std::string& value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace fremo::testing
