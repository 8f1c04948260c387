// Calls to applications on the accessibility bus, made in batches: an application that is slow to answer but keeps
// answering gets every answer in, and only the calls an application leaves unanswered count as such. The bus is a
// private one (a launch's session bus); the application answers from a thread of its own.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/atspi_bus.hpp"
#include "platform/system/helper_programs.hpp"
#include "platform/system/launch_bus.hpp"

namespace fremo::plat::x11 {
namespace {

constexpr const char* kInterface = "org.fremo.Slow";

const char* const kIntrospection =
    "<node><interface name='org.fremo.Slow'>"
    "  <method name='Answer'><arg type='i' name='n' direction='in'/><arg type='i' name='n' direction='out'/></method>"
    "  <method name='Never'/>"
    "</interface></node>";

// An application on the bus that answers each "Answer" `delayMs` after the one before, in order, and never answers
// "Never".
class SlowApplication {
public:
    SlowApplication(const std::string& address, int delayMs) : delayMs_(delayMs) {
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        std::promise<std::string> name;
        auto named = name.get_future();
        thread_ = std::thread([this, address, &name] {
            g_main_context_push_thread_default(context_);
            connection_ = g_dbus_connection_new_for_address_sync(
                address.c_str(),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, nullptr);
            GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
            static const GDBusInterfaceVTable table{&SlowApplication::call, nullptr, nullptr, {}};
            g_dbus_connection_register_object(connection_, "/org/fremo/slow", info->interfaces[0], &table, this,
                                              nullptr, nullptr);
            g_dbus_node_info_unref(info);
            name.set_value(g_dbus_connection_get_unique_name(connection_));
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
        name_ = named.get();
    }
    ~SlowApplication() {
        g_main_context_invoke(context_, [](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; },
                              loop_);
        thread_.join();
        for (GDBusMethodInvocation* never : unanswered_) g_object_unref(never);
        if (connection_) g_object_unref(connection_);
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    atspi::NodeKey node() const { return {name_, "/org/fremo/slow"}; }

private:
    static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<SlowApplication*>(data);
        if (std::string(method) == "Never") {
            self->unanswered_.push_back(G_DBUS_METHOD_INVOCATION(g_object_ref(invocation)));
            return;
        }
        gint32 n = 0;
        g_variant_get(parameters, "(i)", &n);
        // Each answer waits for the one before it: the application works through its calls one by one.
        self->queued_ += self->delayMs_;
        GSource* later = g_timeout_source_new(static_cast<guint>(self->queued_));
        g_source_set_callback(
            later,
            [](gpointer invocation) {
                auto* call = static_cast<GDBusMethodInvocation*>(invocation);
                gint32 value = 0;
                g_variant_get(g_dbus_method_invocation_get_parameters(call), "(i)", &value);
                g_dbus_method_invocation_return_value(call, g_variant_new("(i)", value));
                return G_SOURCE_REMOVE;
            },
            invocation, nullptr);
        g_source_attach(later, self->context_);
        g_source_unref(later);
    }

    int delayMs_;
    int queued_ = 0;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    std::vector<GDBusMethodInvocation*> unanswered_;
    std::string name_;
    std::thread thread_;
};

class AtspiBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (LaunchBus::defaultHelper().empty()) GTEST_SKIP() << "fremo-launch-bus is not built (no GIO)";
        std::string problem;
        bus_ = LaunchBus::start(LaunchBus::defaultHelper(), false, problem);
        if (!bus_) GTEST_SKIP() << "no private bus to test on: " << problem;
        client_ = g_dbus_connection_new_for_address_sync(
            bus_->address().c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        ASSERT_TRUE(client_);
    }
    void TearDown() override {
        if (client_) g_object_unref(client_);
    }

    std::unique_ptr<LaunchBus> bus_;
    GDBusConnection* client_ = nullptr;
};

TEST_F(AtspiBatchTest, AnApplicationSlowToAnswerButAnsweringGetsEveryAnswerIn) {
    // Eight answers 400 ms apart: more than the time-out for the whole batch, less than it between two answers.
    SlowApplication application(bus_->address(), atspi::kCallTimeoutMs / 5);
    const std::uint64_t unansweredBefore = atspi::unansweredCalls();
    atspi::Batch batch(client_);
    std::vector<int> answers;
    for (int i = 0; i < 8; ++i) {
        batch.add(application.node(), kInterface, "Answer", g_variant_new("(i)", i), [&answers](GVariant* result) {
            gint32 n = -1;
            if (result) g_variant_get(result, "(i)", &n);
            answers.push_back(n);
        });
    }
    batch.run();
    EXPECT_EQ(answers, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(atspi::unansweredCalls(), unansweredBefore);
}

TEST_F(AtspiBatchTest, ACallLeftUnansweredIsCountedAndTheOthersAreAnswered) {
    SlowApplication application(bus_->address(), 1);
    const std::uint64_t unansweredBefore = atspi::unansweredCalls();
    atspi::Batch batch(client_);
    bool answered = false, never = true;
    batch.add(application.node(), kInterface, "Answer", g_variant_new("(i)", 7),
              [&answered](GVariant* result) { answered = result != nullptr; });
    batch.add(application.node(), kInterface, "Never", nullptr, [&never](GVariant* result) { never = result != nullptr; });
    batch.run();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(never);
    EXPECT_EQ(atspi::unansweredCalls(), unansweredBefore + 1);
}

}  // namespace
}  // namespace fremo::plat::x11
