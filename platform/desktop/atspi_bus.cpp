#include "platform/desktop/atspi_bus.hpp"

#include <chrono>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

#include "platform/desktop/accessibility_bus.hpp"

namespace fremo::plat::x11::atspi {

namespace {

constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// One batch's wait for its answers: how many are still to come, and when the last one came.
struct Waiter {
    int outstanding = 0;
    std::chrono::steady_clock::time_point lastAnswer;
};

// Takes the answers to the batches' calls off the connection on its own thread (a filter), by serial number.
struct ReplyCollector {
    struct Slot {
        GDBusMessage** reply;
        Waiter* waiter;
    };
    std::mutex mutex;
    std::condition_variable arrived;
    std::map<guint32, Slot> pending;

    static ReplyCollector& shared() {
        static ReplyCollector* collector = new ReplyCollector;  // filters may run until the process ends
        return *collector;
    }

    // Installs the filter on a connection once (call with the mutex held).
    void watch(GDBusConnection* bus) {
        // Marked on the connection itself: a later connection may be allocated where an old one was.
        if (g_object_get_data(G_OBJECT(bus), "fremo-reply-filter")) return;
        g_dbus_connection_add_filter(bus, filter, this, nullptr);
        g_object_set_data(G_OBJECT(bus), "fremo-reply-filter", GINT_TO_POINTER(1));
    }

    static GDBusMessage* filter(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
        if (!incoming) return message;
        GDBusMessageType type = g_dbus_message_get_message_type(message);
        if (type != G_DBUS_MESSAGE_TYPE_METHOD_RETURN && type != G_DBUS_MESSAGE_TYPE_ERROR) return message;
        auto* self = static_cast<ReplyCollector*>(data);
        std::lock_guard<std::mutex> lock(self->mutex);
        auto found = self->pending.find(g_dbus_message_get_reply_serial(message));
        if (found == self->pending.end()) return message;
        *found->second.reply = message;  // kept: the filter owns the message it does not pass on
        Waiter& waiter = *found->second.waiter;
        self->pending.erase(found);
        --waiter.outstanding;
        waiter.lastAnswer = std::chrono::steady_clock::now();
        self->arrived.notify_all();
        return nullptr;
    }
};

std::atomic<std::uint64_t> unanswered{0};

}  // namespace

GDBusConnection* openBus() {
    const std::optional<std::string> address = desktopAccessibilityBus(kCallTimeoutMs);
    if (!address) return nullptr;
    const auto asClient = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(address->c_str(), asClient, nullptr, nullptr, &error);
    if (error) g_error_free(error);
    if (bus) g_dbus_connection_set_exit_on_close(bus, FALSE);
    return bus;
}

void Batch::getProperty(const NodeKey& node, const char* interface, const char* property, Reply reply,
                        std::function<void(const GError*)> onError) {
    add(node, kProperties, "Get", g_variant_new("(ss)", interface, property),
        [reply](GVariant* result) {
            if (!result) return reply(nullptr);
            GVariant* inner = nullptr;
            g_variant_get(result, "(v)", &inner);
            reply(inner);
            if (inner) g_variant_unref(inner);
        },
        std::move(onError));
}

void Batch::run() {
    if (calls_.empty()) return;
    ReplyCollector& collector = ReplyCollector::shared();
    std::vector<GDBusMessage*> replies(calls_.size(), nullptr);
    std::vector<guint32> serials;
    Waiter waiter;
    std::unique_lock<std::mutex> lock(collector.mutex);
    collector.watch(bus_);
    for (std::size_t i = 0; i < calls_.size(); ++i) {
        Call& call = calls_[i];
        GDBusMessage* message =
            g_dbus_message_new_method_call(call.node.bus.c_str(), call.node.path.c_str(), call.interface, call.method);
        if (call.parameters) g_dbus_message_set_body(message, call.parameters);
        g_dbus_message_set_flags(message, G_DBUS_MESSAGE_FLAGS_NO_AUTO_START);
        guint32 serial = 0;
        GError* error = nullptr;
        if (g_dbus_connection_send_message(bus_, message, G_DBUS_SEND_MESSAGE_FLAGS_NONE, &serial, &error)) {
            collector.pending[serial] = {&replies[i], &waiter};
            serials.push_back(serial);
            ++waiter.outstanding;
        } else {
            ++unanswered;
        }
        if (error) g_error_free(error);
        g_object_unref(message);
    }
    // An application that is slow to answer (a busy machine) but keeps answering is waited for: the time-out runs
    // from the last answer, up to a limit for the whole batch.
    const auto start = std::chrono::steady_clock::now();
    const auto silence = std::chrono::milliseconds(kCallTimeoutMs);
    waiter.lastAnswer = start;
    while (waiter.outstanding > 0) {
        const auto deadline = std::min(waiter.lastAnswer + silence, start + kBatchLimit);
        if (std::chrono::steady_clock::now() >= deadline) break;
        collector.arrived.wait_until(lock, deadline);
    }
    // Answers still missing have timed out.
    unanswered += static_cast<std::uint64_t>(waiter.outstanding);
    for (guint32 serial : serials) collector.pending.erase(serial);
    lock.unlock();
    for (std::size_t i = 0; i < calls_.size(); ++i) {
        Call& call = calls_[i];
        GDBusMessage* reply = replies[i];
        if (reply && g_dbus_message_get_message_type(reply) == G_DBUS_MESSAGE_TYPE_METHOD_RETURN) {
            GVariant* body = g_dbus_message_get_body(reply);
            if (body) {
                call.reply(body);
            } else {
                GVariant* empty = g_variant_ref_sink(g_variant_new("()"));
                call.reply(empty);
                g_variant_unref(empty);
            }
        } else {
            if (reply && call.onError) {
                GError* error = nullptr;
                g_dbus_message_to_gerror(reply, &error);
                call.onError(error);
                if (error) g_error_free(error);
            }
            call.reply(nullptr);
        }
        if (reply) g_object_unref(reply);
        if (call.parameters) g_variant_unref(call.parameters);
    }
    calls_.clear();
}

std::uint64_t unansweredCalls() { return unanswered; }

std::vector<NodeKey> readReferences(GVariant* result) {
    std::vector<NodeKey> keys;
    GVariantIter* iter = nullptr;
    g_variant_get(result, "(a(so))", &iter);
    const gchar* bus = nullptr;
    const gchar* path = nullptr;
    while (g_variant_iter_next(iter, "(&s&o)", &bus, &path)) {
        if (std::string(path) != "/org/a11y/atspi/null") keys.push_back({bus, path});
    }
    g_variant_iter_free(iter);
    return keys;
}

}  // namespace fremo::plat::x11::atspi
