// A temporary folder that stands in for the user's home, data, config, state and temporary folders during a test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "tests/platform/system/scoped_environment.hpp"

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
    void set(const std::string& name, const std::string& value) { environment_.set(name, value); }
    ScopedEnvironment environment_;
};

}  // namespace fremo::testing
