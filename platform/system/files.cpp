#include "platform/system/files.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <system_error>

namespace fremo::plat {

std::optional<std::string> readFileBounded(const std::string& path, std::size_t maxBytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    if (static_cast<std::size_t>(st.st_size) <= maxBytes) out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            return std::nullopt;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

bool fileHolds(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) != bytes.size()) {
        ::close(fd);
        return false;
    }
    char buffer[65536];
    std::size_t compared = 0;
    bool same = false;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        // The end of the file: the same bytes when it is where the bytes end (a file that shrank since it was
        // looked at ends earlier; one that grew goes on after).
        if (n == 0) {
            same = compared == bytes.size();
            break;
        }
        const auto got = static_cast<std::size_t>(n);
        if (got > bytes.size() - compared || std::memcmp(buffer, bytes.data() + compared, got) != 0) break;
        compared += got;
    }
    ::close(fd);
    return same;
}

void writeFileAtomically(const std::string& path, const std::string& bytes) {
    std::string folder = ".";
    std::string name = path;
    if (auto slash = path.rfind('/'); slash != std::string::npos) {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
    std::string temp = (folder == "/" ? "" : folder) + "/." + name + ".XXXXXX";
    std::string buffer = temp;
    int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), path);
    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(buffer.c_str());
        throw std::system_error(error, std::generic_category(), path);
    };
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // mkostemp creates the file 0600; give it the usual mode for a new file.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(buffer.c_str());
        throw std::system_error(error, std::generic_category(), path);
    }
    if (::rename(buffer.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(buffer.c_str());
        throw std::system_error(error, std::generic_category(), path);
    }
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

namespace {

std::string absoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    if (v && v[0] == '/') return v;
    return {};
}

}  // namespace

namespace {

std::string homeFolderFor(const char* home) {
    if (home && home[0]) return home;
    if (struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

}  // namespace

std::string homeFolder() { return homeFolderFor(std::getenv("HOME")); }

std::string dataHomeFolder() {
    std::string v = absoluteEnv("XDG_DATA_HOME");
    return v.empty() ? homeFolder() + "/.local/share" : v;
}

std::string stateHomeFolder() { return stateHomeFolderFor(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")); }

std::string stateHomeFolderFor(const char* xdgStateHome, const char* home) {
    if (xdgStateHome && xdgStateHome[0] == '/') return xdgStateHome;
    return homeFolderFor(home) + "/.local/state";
}

std::string configHomeFolder() {
    std::string v = absoluteEnv("XDG_CONFIG_HOME");
    return v.empty() ? homeFolder() + "/.config" : v;
}

std::string cacheHomeFolder() {
    std::string v = absoluteEnv("XDG_CACHE_HOME");
    return v.empty() ? homeFolder() + "/.cache" : v;
}

std::string userTemporaryFolder() {
    std::string v = absoluteEnv("TMPDIR");
    while (v.size() > 1 && v.back() == '/') v.pop_back();
    return v.empty() ? "/tmp" : v;
}

std::string newUUID() {
    static thread_local std::random_device device;
    unsigned char b[16];
    for (int i = 0; i < 16; i += 4) {
        unsigned int r = device();
        std::memcpy(b + i, &r, 4);
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[b[i] >> 4];
        out += hex[b[i] & 15];
    }
    return out;
}

std::string errnoText(int error) { return std::generic_category().message(error); }

}  // namespace fremo::plat
