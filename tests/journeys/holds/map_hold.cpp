// The map hold, preloaded into a program with FREMO_HOLD_MAPS naming the test's socket: each time the program maps
// a top-level window (one whose parent is the root), the test is told the window's id before the map is sent, and
// once the map is sent the program's calling thread (Qt's main thread, which draws every window) waits for the test's
// answer. So nothing the program draws after its map reaches the screen before the test has copied the window: the
// test sees exactly what the server showed when it mapped the window. Without the variable the calls only go through.
//
// Qt 6's xcb platform plugin maps a window with xcb_map_window (QXcbWindow::show); xcb_map_window_checked is held
// the same way for a program that maps through it.
#include <dlfcn.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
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
    HeldCall call(hold().socket, "map " + std::to_string(window));
    if (!call.told()) hold().over = true;
    const xcb_void_cookie_t cookie = next(connection, window);
    if (call.told()) {
        xcb_flush(connection);
        call.waitForAnswer(mapLimit);
    }
    return cookie;
}

}  // namespace

extern "C" xcb_void_cookie_t xcb_map_window(xcb_connection_t* connection, xcb_window_t window) {
    static const auto next = reinterpret_cast<Map>(dlsym(RTLD_NEXT, "xcb_map_window"));
    return heldMap(next, connection, window);
}

extern "C" xcb_void_cookie_t xcb_map_window_checked(xcb_connection_t* connection, xcb_window_t window) {
    static const auto next = reinterpret_cast<Map>(dlsym(RTLD_NEXT, "xcb_map_window_checked"));
    return heldMap(next, connection, window);
}
