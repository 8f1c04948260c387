#include "adapters/live_files.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <thread>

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

}  // namespace

void LiveFileCopying::copyItem(const std::string& atPath, const std::string& toPath) {
    std::error_code ec;
    fs::path destination(toPath);
    if (fs::path parent = destination.parent_path(); !parent.empty()) {
        fs::create_directories(parent, ec);
        if (ec) throw std::system_error(ec, parent.string());
    }
    refuseSpecialFiles(atPath);
    if (fs::exists(fs::symlink_status(destination, ec))) {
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

std::string LiveTempDirectoryProviding::makeTemporaryDirectory() {
    fs::path folder = fs::path(plat::userTemporaryFolder()) / ("fremo-" + plat::newUUID());
    std::error_code ec;
    fs::create_directories(folder.parent_path(), ec);
    if (!fs::create_directory(folder, ec)) {
        if (!ec) ec = std::make_error_code(std::errc::file_exists);
        throw std::system_error(ec, folder.string());
    }
    return folder.string();
}

void LiveTempDirectoryProviding::removeItem(const std::string& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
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
