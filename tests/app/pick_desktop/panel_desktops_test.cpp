// The floating pick panel on a desktop with several virtual desktops: when the user switches to another desktop
// (to reach the target application's window, say) the panel stays shown there, while an ordinary window is left
// behind on its own desktop.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <xcb/xcb.h>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/model/services/services.hpp"
#include "FremoApp/visual/pick/pick_panel.hpp"
#include "tests/app/model_desktop/desktop_support.hpp"

namespace fremo::app::pick {
namespace {

// The window manager, reached as a pager would reach it: on a connection of its own.
class Pager {
public:
    Pager() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~Pager() { xcb_disconnect(connection_); }
    Pager(const Pager&) = delete;
    Pager& operator=(const Pager&) = delete;

    bool connected() const { return root_ != XCB_WINDOW_NONE; }

    std::optional<std::uint32_t> cardinal(xcb_window_t window, const char* name) {
        auto* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, atom(name), XCB_ATOM_CARDINAL, 0, 1), nullptr);
        std::optional<std::uint32_t> value;
        if (reply && xcb_get_property_value_length(reply) >= 4)
            value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return value;
    }
    std::optional<std::uint32_t> desktops() { return cardinal(root_, "_NET_NUMBER_OF_DESKTOPS"); }
    std::optional<std::uint32_t> currentDesktop() { return cardinal(root_, "_NET_CURRENT_DESKTOP"); }

    void switchTo(std::uint32_t desktop) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = root_;
        event.type = atom("_NET_CURRENT_DESKTOP");
        event.data.data32[0] = desktop;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

    bool viewable(xcb_window_t window) {
        auto* reply =
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return shown;
    }

private:
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name),
                                            nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

TEST(PanelOnEveryDesktop, ThePanelFollowsTheUserToAnotherDesktopAndAnOrdinaryWindowDoesNot) {
    if (auto problem = e2e::desktopProblem()) GTEST_SKIP() << *problem;
    Pager pager;
    ASSERT_TRUE(pager.connected());
    ASSERT_GE(pager.desktops().value_or(1), 2u) << "the window manager offers one desktop only";
    AppCopy::useKeysAsTexts(true);
    AppModel model(AppServices::live({}));

    QWidget ordinary;
    ordinary.resize(300, 200);
    ordinary.show();
    FloatingPanel::show(QStringLiteral("label"), QStringLiteral("Pick"), model,
                        [](CloseAction) { return new QLabel(QStringLiteral("labels")); });
    QPointer<FloatingPanel> panel = FloatingPanel::open().value(QStringLiteral("label"));
    ASSERT_TRUE(panel);
    const auto panelWindow = static_cast<xcb_window_t>(panel->winId());
    const auto ordinaryWindow = static_cast<xcb_window_t>(ordinary.winId());
    // Taken on by the window manager: it marks every managed window with its desktop.
    ASSERT_TRUE(waitFor([&] {
        return pager.viewable(panelWindow) && pager.viewable(ordinaryWindow) &&
               pager.cardinal(ordinaryWindow, "_NET_WM_DESKTOP").has_value();
    }, 20000));
    EXPECT_EQ(pager.cardinal(panelWindow, "_NET_WM_DESKTOP"), 0xFFFFFFFFu);

    const std::uint32_t home = pager.currentDesktop().value_or(0);
    pager.switchTo(home + 1);
    EXPECT_TRUE(waitFor([&] { return pager.currentDesktop() == home + 1; }, 10000));
    EXPECT_TRUE(waitFor([&] { return !pager.viewable(ordinaryWindow); }, 10000)) << "the switch left nothing behind";
    EXPECT_TRUE(pager.viewable(panelWindow));

    pager.switchTo(home);
    EXPECT_TRUE(waitFor([&] { return pager.currentDesktop() == home && pager.viewable(ordinaryWindow); }, 10000));
    panel->close();
    AppCopy::useKeysAsTexts(false);
}

}  // namespace
}  // namespace fremo::app::pick
