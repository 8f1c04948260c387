#include "platform/desktop/accessibility_bus.hpp"

#include <X11/Xatom.h>
#include <gio/gio.h>

#include <cstdlib>
#include <mutex>

namespace fremo::plat::x11 {

std::optional<std::string> desktopAccessibilityBus(int timeoutMs) {
    if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address && *address) return std::string(address);
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_error_free(error);
        return std::nullopt;
    }
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                                  nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, timeoutMs,
                                                  nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        g_error_free(error);
        return std::nullopt;
    }
    const gchar* address = nullptr;
    g_variant_get(reply, "(&s)", &address);
    std::optional<std::string> result;
    if (address && *address) result = address;
    g_variant_unref(reply);
    return result;
}

bool nameAccessibilityBusOnRoot(Session& session, const std::string& address) {
    std::lock_guard<std::recursive_mutex> guard(session.lock());
    Display* dpy = session.display();
    if (!dpy) return false;
    if (session.text(session.root(), "AT_SPI_BUS") == address) return true;
    session.clearErrors();
    XChangeProperty(dpy, session.root(), session.atom("AT_SPI_BUS"), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(address.data()), static_cast<int>(address.size()));
    return session.synced();
}

}  // namespace fremo::plat::x11
