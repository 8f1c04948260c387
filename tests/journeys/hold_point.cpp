#include "tests/journeys/hold_point.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fremo::journeys {

namespace fs = std::filesystem;

namespace {

// How long a call that has connected may take to say what it is (milliseconds).
constexpr int lineLimit = 30'000;

// LD_PRELOAD splits its list at spaces and colons: a path with either is preloaded through a link without them.
bool preloadable(const std::string& path) { return path.find_first_of(" :") == std::string::npos; }

// A socket's path must fit in sockaddr_un (108 bytes): the private folder goes where it is short enough to.
std::string shortTemporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    if (base.size() > 64 || !preloadable(base)) base = "/tmp";
    std::string pattern = base + "/fremo-hold.XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder for a hold in " + base);
    return pattern;
}

}  // namespace

HoldPoint::HoldPoint() : folder_(shortTemporaryFolder()), socket_(folder_ + "/socket") {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket_.data(), socket_.size());
    listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listening_ < 0 || ::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listening_, 64) != 0) {
        throw std::runtime_error("a hold cannot listen at " + socket_ + ": " + std::strerror(errno));
    }
}

HoldPoint::~HoldPoint() {
    release();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::optional<std::string> HoldPoint::problem() {
    if (!fs::exists(FREMO_JOURNEY_HOLDS_LIBRARY))
        return "the hold library is not built (" + std::string(FREMO_JOURNEY_HOLDS_LIBRARY) + ")";
    return std::nullopt;
}

std::map<std::string, std::string> HoldPoint::environment(const std::string& variable) const {
    std::string library = FREMO_JOURNEY_HOLDS_LIBRARY;
    if (!preloadable(library)) {
        const std::string link = folder_ + "/libfremo-journey-holds.so";
        std::error_code ignored;
        if (!fs::exists(link)) fs::create_symlink(library, link, ignored);
        library = link;
    }
    const char* others = std::getenv("LD_PRELOAD");
    if (others && *others) library += std::string(" ") + others;
    return {{"LD_PRELOAD", library}, {variable, socket_}};
}

std::optional<HeldCall> HoldPoint::next(std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + limit;
    const auto left = [&] {
        return static_cast<int>(
            std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count()));
    };
    while (listening_ >= 0) {
        const int call = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
        if (call < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return std::nullopt;
            pollfd waiting{listening_, POLLIN, 0};
            if (::poll(&waiting, 1, left()) == 0) return std::nullopt;
            continue;
        }
        // The call sends its line as soon as it has connected, "<pid> <what>": once it is taken, its line is waited
        // for whatever `limit` is (a busy machine may run the call a while later), up to a generous limit of its own.
        std::string line;
        char byte = 0;
        while (true) {
            pollfd reading{call, POLLIN, 0};
            if (::poll(&reading, 1, lineLimit) <= 0 || ::read(call, &byte, 1) != 1 || byte == '\n') break;
            line += byte;
        }
        const auto space = line.find(' ');
        if (byte != '\n' || space == std::string::npos) {
            ::close(call);  // it went before it said what it was
            continue;
        }
        held_.push_back(call);
        return HeldCall{static_cast<pid_t>(std::atoi(line.substr(0, space).c_str())), line.substr(space + 1)};
    }
    return std::nullopt;
}

bool HoldPoint::stillHeld() const {
    // A held call never sends more than its line: its end becoming readable means it hung up.
    for (const int call : held_) {
        pollfd waiting{call, POLLIN, 0};
        if (::poll(&waiting, 1, 0) != 0) return false;
    }
    return true;
}

void HoldPoint::answer() {
    for (const int call : held_) {
        ::send(call, "g", 1, MSG_NOSIGNAL);
        ::close(call);
    }
    held_.clear();
}

bool HoldPoint::letGo() {
    const bool held = stillHeld();
    answer();
    return held;
}

bool HoldPoint::release() {
    if (listening_ < 0) return true;
    const bool held = stillHeld();
    // The calls that told of themselves but were not taken yet are let go as well.
    for (int call; (call = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) held_.push_back(call);
    answer();
    ::close(listening_);
    listening_ = -1;
    ::unlink(socket_.c_str());
    return held;
}

}  // namespace fremo::journeys
