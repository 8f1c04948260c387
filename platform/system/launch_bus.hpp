// The session bus of one launch. Each launched program gets a private session bus (fremo-launch-bus: a dbus-daemon
// that starts no service, on which the desktop's settings portal answers with the launch's own colour scheme and
// the accessibility bus with the desktop's), so that programs that ask the portal for the desktop's colour scheme
// show the launch's appearance, and a program the user already has open cannot take the launch over through the
// desktop's bus. The bus lives as long as its LaunchBus; the helper also ends the bus when this process ends in any
// way (its standard input, the end of a pipe only this process holds, reaches its end).
#pragma once

#include <memory>
#include <string>

namespace fremo::plat {

class LaunchBus {
public:
    // Starts the helper program for a dark or light launch and waits (up to 20 seconds) for its bus to answer.
    // None on failure, with the reason in `problem` ("dbus-daemon is not installed", ...).
    static std::unique_ptr<LaunchBus> start(const std::string& helper, bool dark, std::string& problem);
    // The helper shipped with this program (empty when it was not built).
    static std::string defaultHelper();

    // Ends the bus: closes the pipe, waits up to 2 seconds for the helper to end, then kills it.
    ~LaunchBus();
    LaunchBus(const LaunchBus&) = delete;
    LaunchBus& operator=(const LaunchBus&) = delete;

    // The bus's address, for DBUS_SESSION_BUS_ADDRESS.
    const std::string& address() const { return address_; }
    int helperPid() const { return helper_; }

private:
    LaunchBus(int helper, int keepAlive, std::string address)
        : helper_(helper), keepAlive_(keepAlive), address_(std::move(address)) {}
    int helper_;
    int keepAlive_;
    std::string address_;
};

}  // namespace fremo::plat
