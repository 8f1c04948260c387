// The map hold, preloaded into a program with FREMO_HOLD_MAPS naming the test's socket: each time the program maps
// a top-level window (one whose parent is the root), the test is told the window's id before the map is sent, and
// once the map is sent the program's calling thread (Qt's main thread, which draws every window) waits for the test's
// answer. So nothing the program draws after its map reaches the screen before the test has copied the window: the
// test sees exactly what the server showed when it mapped the window. Without the variable the calls only go through.
//
// Qt 6's xcb platform plugin maps a window with xcb_map_window (QXcbWindow::show); xcb_map_window_checked is held
// the same way for a program that maps through it. The test is also told whether the window was given a picture of
// itself as its background before the map ("map 1234 drawn"), as a window drawn ahead is, or none ("map 1234"), as a
// window shown plainly is.
#include <dlfcn.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "tests/journeys/holds/held_call.hpp"

namespace {

using namespace std::chrono_literals;
using fremo::journeys::holds::HeldCall;

// A held map goes on by itself after this long, should the test be stuck; the test checks it was still held.
constexpr auto mapLimit = 60s;

struct Hold {
    std::string socket;
    // Set once nobody listens at the socket any more: the test took what it wanted, or is gone.
    std::atomic<bool> over{true};
    // The windows whose background is a picture.
    std::mutex lock;
    std::set<xcb_window_t> pictured;
};

Hold& hold() {
    static Hold held;
    return held;
}

__attribute__((constructor)) void readMapHold() {
    hold().socket = fremo::journeys::holds::takeVariable("FREMO_HOLD_MAPS");
    hold().over = hold().socket.empty();
}

bool topLevel(xcb_connection_t* connection, xcb_window_t window) {
    if (!connection || xcb_connection_has_error(connection)) return false;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (!tree) return false;
    const bool top = tree->parent == tree->root;
    std::free(tree);
    return top;
}

using Map = xcb_void_cookie_t (*)(xcb_connection_t*, xcb_window_t);

xcb_void_cookie_t heldMap(Map next, xcb_connection_t* connection, xcb_window_t window) {
    if (hold().over || !topLevel(connection, window)) return next(connection, window);
    bool drawn = false;
    {
        const std::lock_guard<std::mutex> guard(hold().lock);
        drawn = hold().pictured.count(window) > 0;
    }
    HeldCall call(hold().socket, "map " + std::to_string(window) + (drawn ? " drawn" : ""));
    if (!call.told()) hold().over = true;
    const xcb_void_cookie_t cookie = next(connection, window);
    if (call.told()) {
        xcb_flush(connection);
        call.waitForAnswer(mapLimit);
    }
    return cookie;
}

using ChangeAttributes = xcb_void_cookie_t (*)(xcb_connection_t*, xcb_window_t, uint32_t, const void*);

// Notes whether a window's background is a picture: the background pixmap is the first value of the list when given.
xcb_void_cookie_t noted(ChangeAttributes next, xcb_connection_t* connection, xcb_window_t window, uint32_t mask,
                        const void* values) {
    if (!hold().over && (mask & XCB_CW_BACK_PIXMAP) && values) {
        const bool pictured = *static_cast<const uint32_t*>(values) != XCB_BACK_PIXMAP_NONE;
        const std::lock_guard<std::mutex> guard(hold().lock);
        if (pictured) hold().pictured.insert(window);
        else hold().pictured.erase(window);
    }
    return next(connection, window, mask, values);
}

}  // namespace

extern "C" xcb_void_cookie_t xcb_change_window_attributes(xcb_connection_t* connection, xcb_window_t window,
                                                          uint32_t mask, const void* values) {
    static const auto next = reinterpret_cast<ChangeAttributes>(dlsym(RTLD_NEXT, "xcb_change_window_attributes"));
    return noted(next, connection, window, mask, values);
}

extern "C" xcb_void_cookie_t xcb_change_window_attributes_checked(xcb_connection_t* connection, xcb_window_t window,
                                                                  uint32_t mask, const void* values) {
    static const auto next =
        reinterpret_cast<ChangeAttributes>(dlsym(RTLD_NEXT, "xcb_change_window_attributes_checked"));
    return noted(next, connection, window, mask, values);
}

extern "C" xcb_void_cookie_t xcb_map_window(xcb_connection_t* connection, xcb_window_t window) {
    static const auto next = reinterpret_cast<Map>(dlsym(RTLD_NEXT, "xcb_map_window"));
    return heldMap(next, connection, window);
}

extern "C" xcb_void_cookie_t xcb_map_window_checked(xcb_connection_t* connection, xcb_window_t window) {
    static const auto next = reinterpret_cast<Map>(dlsym(RTLD_NEXT, "xcb_map_window_checked"));
    return heldMap(next, connection, window);
}
