#include "adapters/live_files.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "adapters/run_leftovers.hpp"
#include "platform/system/files.hpp"

namespace fremo {

namespace fs = std::filesystem;

namespace {

// Only files, folders and links are copied: a FIFO or a device would block or copy endless data.
void refuseSpecialFiles(const fs::path& source) {
    std::error_code ec;
    fs::file_status status = fs::symlink_status(source, ec);
    if (ec) throw std::system_error(ec, source.string());
    auto special = [](const fs::file_status& s) {
        return !fs::is_regular_file(s) && !fs::is_directory(s) && !fs::is_symlink(s);
    };
    if (special(status)) throw std::system_error(std::make_error_code(std::errc::not_supported), source.string());
    if (!fs::is_directory(status)) return;
    fs::recursive_directory_iterator it(source, fs::directory_options::none, ec), end;
    if (ec) throw std::system_error(ec, source.string());
    for (; it != end; it.increment(ec)) {
        if (ec) throw std::system_error(ec, source.string());
        fs::file_status s = it->symlink_status(ec);
        if (ec) throw std::system_error(ec, it->path().string());
        if (special(s)) throw std::system_error(std::make_error_code(std::errc::not_supported), it->path().string());
    }
    if (ec) throw std::system_error(ec, source.string());
}

// Whether the destination is a launch's temporary folder in the user's temporary folder, or lies inside one. Its
// parent folder, which exists by now, is resolved with its links, so a link copied into the temporary folder
// cannot lead a replacement out of it.
bool isInLaunchFolder(fs::path destination) {
    destination = destination.lexically_normal();
    if (!destination.has_filename()) destination = destination.parent_path();
    const fs::path name = destination.filename();
    if (name.empty() || name == "." || name == "..") return false;
    const fs::path folder = destination.parent_path().empty() ? fs::path(".") : destination.parent_path();
    std::error_code ec;
    const fs::path parent = fs::canonical(folder, ec);
    if (ec) return false;
    const fs::path temp = fs::weakly_canonical(plat::userTemporaryFolder(), ec);
    if (ec) return false;
    const fs::path relative = (parent / name).lexically_relative(temp);
    return !relative.empty() && LiveTempDirectoryProviding::isLaunchFolderName(relative.begin()->string());
}

}  // namespace

void LiveFileCopying::copyItem(const std::string& atPath, const std::string& toPath) {
    std::error_code ec;
    fs::path destination(toPath);
    if (fs::path parent = destination.parent_path(); !parent.empty()) {
        fs::create_directories(parent, ec);
        if (ec) throw std::system_error(ec, parent.string());
    }
    refuseSpecialFiles(atPath);
    const fs::file_status existing = fs::symlink_status(destination, ec);
    if (fs::is_directory(existing) && !isInLaunchFolder(destination))
        throw std::runtime_error("will not replace the folder " + toPath +
                                 ": only folders inside the launch's temporary folder are replaced");
    if (fs::exists(existing)) {
        fs::remove_all(destination, ec);
        if (ec) throw std::system_error(ec, toPath);
    }
    fs::copy(atPath, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) throw std::system_error(ec, atPath);
}

bool LiveFileCopying::fileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

void LiveFileCopying::createDirectory(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) throw std::system_error(ec, path);
    if (!fs::is_directory(path, ec)) throw std::system_error(std::make_error_code(std::errc::file_exists), path);
}

bool LiveTempDirectoryProviding::isLaunchFolderName(const std::string& name) {
    if (name.size() != 6 + 36 || name.compare(0, 6, "fremo-") != 0) return false;
    for (std::size_t i = 6; i < name.size(); ++i) {
        const char c = name[i];
        const std::size_t at = i - 6;
        const bool hyphen = at == 8 || at == 13 || at == 18 || at == 23;
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

std::string LiveTempDirectoryProviding::makeTemporaryDirectory() {
    fs::path folder = fs::path(plat::userTemporaryFolder()) / ("fremo-" + plat::newUUID());
    std::error_code ec;
    fs::create_directories(folder.parent_path(), ec);
    if (!fs::create_directory(folder, ec)) {
        if (!ec) ec = std::make_error_code(std::errc::file_exists);
        throw std::system_error(ec, folder.string());
    }
    RunLeftovers::recordFolder(folder.string());
    return folder.string();
}

void LiveTempDirectoryProviding::removeItem(const std::string& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
    if (!fs::exists(fs::symlink_status(path, ignored))) RunLeftovers::forgetFolder(path);
}

void LiveClock::sleep(double seconds) {
    if (!(seconds > 0)) return;
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, 1e9)));
}

Instant LiveClock::now() {
    return Instant{std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count()};
}

}  // namespace fremo
