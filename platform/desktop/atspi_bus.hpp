// The accessibility bus as the AT-SPI layer speaks to it (GDBus): the connection, the address of an element on it,
// and calls made in batches, all sent before any answer is awaited.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fremo::plat::x11::atspi {

// How long a call waits for its answer after the last answer of its batch came; and how long a batch waits at most.
inline constexpr int kCallTimeoutMs = 2000;
inline constexpr std::chrono::seconds kBatchLimit{20};

// A new connection to the accessibility bus (the caller owns it), null when there is none.
GDBusConnection* openBus();

// An element on the bus: its application's connection and its object path.
struct NodeKey {
    std::string bus;
    std::string path;
    bool operator<(const NodeKey& other) const {
        return bus != other.bus ? bus < other.bus : path < other.path;
    }
    bool operator==(const NodeKey& other) const { return bus == other.bus && path == other.path; }
};

// Calls made together: all are sent, then all answers awaited.
class Batch {
public:
    using Reply = std::function<void(GVariant* result)>;  // result null on error

    explicit Batch(GDBusConnection* bus) : bus_(bus) {}

    void add(const NodeKey& node, const char* interface, const char* method, GVariant* parameters, Reply reply,
             std::function<void(const GError*)> onError = nullptr) {
        calls_.push_back(Call{node, interface, method, parameters ? g_variant_ref_sink(parameters) : nullptr,
                              std::move(reply), std::move(onError)});
    }
    void getProperty(const NodeKey& node, const char* interface, const char* property, Reply reply,
                     std::function<void(const GError*)> onError = nullptr);

    // Sends every call, then waits for all the answers: while they keep coming, and at most the call time-out after
    // the last one. Answers are taken off the connection as they arrive, on its own thread, so waiting costs one
    // wake-up rather than one per answer. Batches on other threads wait for their own answers alone.
    void run();

private:
    struct Call {
        NodeKey node;
        const char* interface;
        const char* method;
        GVariant* parameters;
        Reply reply;
        std::function<void(const GError*)> onError;
    };
    GDBusConnection* bus_;
    std::vector<Call> calls_;
};

// How many calls so far had no answer in time, in every batch: an operation that saw this grow while it ran saw
// only part of what it asked about.
std::uint64_t unansweredCalls();

// The elements of a reply that lists references, without the null reference.
std::vector<NodeKey> readReferences(GVariant* result);

}  // namespace fremo::plat::x11::atspi
