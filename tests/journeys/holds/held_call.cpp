#include "tests/journeys/holds/held_call.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fremo::journeys::holds {

HeldCall::HeldCall(const std::string& socket, const std::string& what) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket.empty() || socket.size() >= sizeof(address.sun_path)) return;
    std::memcpy(address.sun_path, socket.data(), socket.size());
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return;
    int connected = -1;
    do connected = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    while (connected != 0 && errno == EINTR);
    // The line is small enough for the socket's buffer: it is sent whole without waiting for the test to read it.
    const std::string line = std::to_string(::getpid()) + " " + what + "\n";
    if (connected != 0 ||
        ::send(descriptor, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
        ::close(descriptor);
        return;
    }
    descriptor_ = descriptor;
}

HeldCall::~HeldCall() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

void HeldCall::waitForAnswer(std::chrono::milliseconds limit) {
    if (descriptor_ < 0) return;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd answer{descriptor_, POLLIN, 0};
        // A signal handled meanwhile wakes the wait early; it goes on waiting for what is left.
        const int ready = ::poll(&answer, 1, static_cast<int>(left.count()));
        if (ready > 0) return;  // an answer, or the test hung up: either lets the call go
        if (ready < 0 && errno != EINTR) return;
    }
}

std::string takeVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return {};
    std::string taken = value;
    ::unsetenv(name);
    return taken;
}

}  // namespace fremo::journeys::holds
