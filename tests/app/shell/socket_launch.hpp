// A later launch as the instance meets it at its socket, played by the test on the instance's own thread: it sends its
// files and then says what it is given to say, or nothing; what the instance says to it is read while the instance's
// loop turns.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fremo::shell::testing {

inline sockaddr_un addressOf(const QString& path) {
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), std::min<std::size_t>(name.size(), sizeof address.sun_path - 1));
    return address;
}

// A launch that has sent its files (a JSON array of paths) to the socket at `path`, and what it says later (`ahead`)
// it says now. Its descriptor, for the test to read and close.
inline int launchAtTheSocket(const QString& path, const QByteArray& files = "[\"/tmp/a.fremo\"]",
                             const QByteArray& ahead = {}) {
    const int launch = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    EXPECT_EQ(::connect(launch, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const QByteArray message = files + '\n' + ahead;
    EXPECT_EQ(::write(launch, message.constData(), size_t(message.size())), ssize_t(message.size()));
    return launch;
}

// What the instance says next to such a launch, up to the end of the line, while its loop turns; "end" once it has
// hung up, none when it says nothing for five seconds.
inline std::optional<QByteArray> heard(int launch) {
    QByteArray line;
    const QDeadlineTimer limit(std::chrono::seconds(5));
    while (!limit.hasExpired()) {
        pollfd answer {launch, POLLIN, 0};
        if (::poll(&answer, 1, 0) == 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            continue;
        }
        char byte = 0;
        if (::read(launch, &byte, 1) != 1) return "end";
        if (byte == '\n') return line;
        line += byte;
    }
    return std::nullopt;
}

// Whether the instance has hung up on the launch, seen now without reading what it said.
inline bool hungUp(int launch) {
    pollfd end {launch, POLLIN, 0};
    if (::poll(&end, 1, 0) <= 0) return false;
    char byte = 0;
    return ::recv(launch, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

}  // namespace fremo::shell::testing
