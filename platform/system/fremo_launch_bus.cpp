// fremo-launch-bus: the session bus of one launch.
//
//   fremo-launch-bus dark|light
//
// Starts a private dbus-daemon that activates no service, and answers on it, for the program launched on it:
//   - the desktop's settings portal (org.freedesktop.portal.Desktop, /org/freedesktop/portal/desktop, interface
//     org.freedesktop.portal.Settings): org.freedesktop.appearance color-scheme is 1 (dark) or 2 (light), contrast
//     0; nothing else is set;
//   - the accessibility bus (org.a11y.Bus, /org/a11y/bus): GetAddress gives the address the desktop's own
//     accessibility bus has (AT_SPI_BUS_ADDRESS, else asked on the desktop's session bus), and org.a11y.Status says
//     accessibility is on, so every toolkit registers with the desktop's accessibility bus as it does there.
// Once all of it answers, the bus's address goes to standard output as one line, and standard output is closed.
// It serves until standard input reaches its end (the program that started it closed its end, or ended in any way)
// or it receives SIGTERM, SIGINT or SIGHUP; then it ends the daemon and exits 0. The daemon also ends when this
// program is killed. Nothing is left on disk: the daemon reads its configuration from an anonymous file and removes
// its socket when it ends. On failure the reason goes to standard error and the exit status is 1; 2 means no
// dbus-daemon is installed.
#include <fcntl.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int noDaemonStatus = 2;

const char* const interfaces = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadAll">
      <arg type="as" name="namespaces" direction="in"/>
      <arg type="a{sa{sv}}" name="value" direction="out"/>
    </method>
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="ReadOne">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.a11y.Bus">
    <method name="GetAddress">
      <arg type="s" name="address" direction="out"/>
    </method>
  </interface>
  <interface name="org.a11y.Status">
    <property name="IsEnabled" type="b" access="readwrite"/>
    <property name="ScreenReaderEnabled" type="b" access="readwrite"/>
  </interface>
</node>)";

constexpr const char* appearanceNamespace = "org.freedesktop.appearance";

struct State {
    bool dark = false;
    GMainLoop* loop = nullptr;
    bool screenReader = false;
    bool daemonEnded = false;  // reaped by the main loop's watch
};

// The program's own settings: (namespace, key, value).
GVariant* appearanceValue(const State& state, const char* key) {
    if (std::strcmp(key, "color-scheme") == 0) return g_variant_new_uint32(state.dark ? 1 : 2);
    if (std::strcmp(key, "contrast") == 0) return g_variant_new_uint32(0);
    return nullptr;
}

// A ReadAll namespace pattern: exact, or a prefix ending in "*".
bool matches(const char* pattern, const char* name) {
    const std::size_t n = std::strlen(pattern);
    if (n > 0 && pattern[n - 1] == '*') return std::strncmp(pattern, name, n - 1) == 0;
    return std::strcmp(pattern, name) == 0;
}

void settingsCall(const State& state, const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
    if (std::strcmp(method, "ReadAll") == 0) {
        GVariantIter* patterns = nullptr;
        g_variant_get(parameters, "(as)", &patterns);
        bool wanted = false;
        const gchar* pattern = nullptr;
        std::size_t count = 0;
        while (g_variant_iter_loop(patterns, "&s", &pattern)) {
            ++count;
            wanted = wanted || matches(pattern, appearanceNamespace);
        }
        g_variant_iter_free(patterns);
        GVariantBuilder all;
        g_variant_builder_init(&all, G_VARIANT_TYPE("a{sa{sv}}"));
        if (wanted || count == 0) {
            GVariantBuilder keys;
            g_variant_builder_init(&keys, G_VARIANT_TYPE("a{sv}"));
            for (const char* key : {"color-scheme", "contrast"})
                g_variant_builder_add(&keys, "{sv}", key, appearanceValue(state, key));
            g_variant_builder_add(&all, "{sa{sv}}", appearanceNamespace, &keys);
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sa{sv}})", &all));
        return;
    }
    const gchar* space = nullptr;
    const gchar* key = nullptr;
    g_variant_get(parameters, "(&s&s)", &space, &key);
    GVariant* value = std::strcmp(space, appearanceNamespace) == 0 ? appearanceValue(state, key) : nullptr;
    if (!value) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                                   "Requested setting not found");
        return;
    }
    // Read answers the value inside one more variant, as the portal always has; ReadOne answers it as it is.
    if (std::strcmp(method, "Read") == 0) value = g_variant_new_variant(value);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
}

// The desktop's accessibility bus, asked for on the desktop's session bus when the environment does not name it.
void answerAccessibilityAddress(GDBusMethodInvocation* invocation) {
    if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address && *address) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", address));
        return;
    }
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!session || !*session) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                   "The desktop has no session bus to ask for its accessibility bus");
        return;
    }
    GError* error = nullptr;
    GDBusConnection* desktop = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!desktop) {
        g_dbus_method_invocation_return_gerror(invocation, error);
        g_error_free(error);
        return;
    }
    g_dbus_connection_call(
        desktop, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
        G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* call = static_cast<GDBusMethodInvocation*>(data);
            GError* failure = nullptr;
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure);
            if (reply) {
                g_dbus_method_invocation_return_value(call, reply);
            } else {
                g_dbus_method_invocation_return_gerror(call, failure);
                g_error_free(failure);
            }
        },
        invocation);
    g_object_unref(desktop);
}

void methodCall(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* method,
                GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    const State& state = *static_cast<const State*>(data);
    if (std::strcmp(interface, "org.freedesktop.portal.Settings") == 0)
        settingsCall(state, method, parameters, invocation);
    else if (std::strcmp(interface, "org.a11y.Bus") == 0)
        answerAccessibilityAddress(invocation);
    else
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                   "No such method");
}

GVariant* getProperty(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* name,
                      GError** error, gpointer data) {
    const State& state = *static_cast<const State*>(data);
    if (std::strcmp(interface, "org.freedesktop.portal.Settings") == 0 && std::strcmp(name, "version") == 0)
        return g_variant_new_uint32(2);
    if (std::strcmp(interface, "org.a11y.Status") == 0) {
        if (std::strcmp(name, "IsEnabled") == 0) return g_variant_new_boolean(TRUE);
        if (std::strcmp(name, "ScreenReaderEnabled") == 0) return g_variant_new_boolean(state.screenReader);
    }
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No such property %s", name);
    return nullptr;
}

// Accessibility stays on whatever a program asks; the screen reader flag is kept as set.
gboolean setProperty(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* name,
                     GVariant* value, GError** error, gpointer data) {
    State& state = *static_cast<State*>(data);
    if (std::strcmp(interface, "org.a11y.Status") == 0) {
        if (std::strcmp(name, "ScreenReaderEnabled") == 0) state.screenReader = g_variant_get_boolean(value);
        return TRUE;
    }
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "Property %s is read-only", name);
    return FALSE;
}

// Where the daemon makes its socket: the temporary folder, where the socket's path fits a local socket's address
// (the daemon names it "dbus-" and ten characters); otherwise the user's runtime folder, otherwise "/tmp", as a
// session bus of the desktop would have it.
std::string socketFolder() {
    const auto fits = [](const char* folder) {
        return folder && *folder == '/' &&
               std::strlen(folder) + std::strlen("/dbus-0123456789") < sizeof(sockaddr_un{}.sun_path);
    };
    for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR"}) {
        const char* folder = std::getenv(name);
        if (fits(folder)) return folder;
    }
    return "/tmp";
}

// The daemon's configuration: a session bus for this user only, listening in the temporary folder, with no
// service folder at all, so that nothing is ever started for a name.
std::string configuration() {
    const std::string folder = socketFolder();
    std::string escaped;
    for (char c : folder) {
        if (c == '&') escaped += "&amp;";
        else if (c == '<') escaped += "&lt;";
        else if (c == '>') escaped += "&gt;";
        else escaped += c;
    }
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:tmpdir=" + escaped + "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

std::string findDaemon() {
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && folder[0] == '/') {
            const std::string candidate = folder + "/dbus-daemon";
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

// Starts the daemon as a child that ends when this program ends, and reads its address. Empty on failure
// (`problem` says why).
std::string startDaemon(const std::string& program, pid_t& daemon, std::string& problem) {
    const std::string text = configuration();
    const int config = ::memfd_create("fremo-launch-bus.conf", 0);
    int address[2];
    if (config < 0 || ::write(config, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        ::pipe2(address, O_CLOEXEC) != 0) {
        problem = std::string("could not prepare the bus: ") + std::strerror(errno);
        return {};
    }
    const pid_t parent = ::getpid();
    daemon = ::fork();
    if (daemon < 0) {
        problem = std::string("could not start dbus-daemon: ") + std::strerror(errno);
        return {};
    }
    if (daemon == 0) {
        // The daemon ends (and removes its socket) when this program ends in any way.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(1);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::dup2(config, 3);
        ::dup2(address[1], 4);
        ::close_range(5, ~0U, 0);
        ::lseek(3, 0, SEEK_SET);
        ::execl(program.c_str(), program.c_str(), "--nofork", "--nopidfile", "--config-file=/dev/fd/3",
                "--print-address=4", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(config);
    ::close(address[1]);
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd wait{address[0], POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[512];
        const ssize_t n = ::read(address[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(address[0]);
    const std::size_t end = line.find('\n');
    if (end == std::string::npos || end == 0) {
        problem = "dbus-daemon did not start";
        return {};
    }
    return line.substr(0, end);
}

void endDaemon(pid_t daemon) {
    if (daemon <= 0) return;
    ::kill(daemon, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(daemon, nullptr, WNOHANG) != 0) return;
        ::usleep(10000);
    }
    ::kill(daemon, SIGKILL);
    ::waitpid(daemon, nullptr, 0);
}

bool ownName(GDBusConnection* bus, const char* name, std::string& problem) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", name, 4u /* do not queue */),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
                                                  &error);
    if (!reply) {
        problem = std::string("could not own ") + name + ": " + error->message;
        g_error_free(error);
        return false;
    }
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    if (result != 1) problem = std::string("could not own ") + name;
    return result == 1;
}

bool registerObject(GDBusConnection* bus, GDBusNodeInfo* node, const char* path, const char* interface,
                    State& state, std::string& problem) {
    static const GDBusInterfaceVTable table = {methodCall, getProperty, setProperty, {}};
    GError* error = nullptr;
    if (g_dbus_connection_register_object(bus, path, g_dbus_node_info_lookup_interface(node, interface), &table,
                                          &state, nullptr, &error) == 0) {
        problem = std::string("could not answer ") + interface + ": " + error->message;
        g_error_free(error);
        return false;
    }
    return true;
}

int fail(pid_t daemon, const std::string& problem, int status = 1) {
    std::fprintf(stderr, "fremo-launch-bus: %s\n", problem.c_str());
    endDaemon(daemon);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "dark") != 0 && std::strcmp(argv[1], "light") != 0)) {
        std::fprintf(stderr, "usage: fremo-launch-bus dark|light\n");
        return 1;
    }
    ::signal(SIGPIPE, SIG_IGN);
    State state;
    state.dark = std::strcmp(argv[1], "dark") == 0;

    const std::string daemonProgram = findDaemon();
    if (daemonProgram.empty()) return fail(0, "dbus-daemon is not installed", noDaemonStatus);
    pid_t daemon = 0;
    std::string problem;
    const std::string address = startDaemon(daemonProgram, daemon, problem);
    if (address.empty()) return fail(daemon, problem);

    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
        problem = std::string("could not reach the bus: ") + error->message;
        g_error_free(error);
        return fail(daemon, problem);
    }
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interfaces, nullptr);
    if (!registerObject(bus, node, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", state,
                        problem) ||
        !registerObject(bus, node, "/org/a11y/bus", "org.a11y.Bus", state, problem) ||
        !registerObject(bus, node, "/org/a11y/bus", "org.a11y.Status", state, problem) ||
        !ownName(bus, "org.freedesktop.portal.Desktop", problem) || !ownName(bus, "org.a11y.Bus", problem))
        return fail(daemon, problem);

    state.loop = g_main_loop_new(nullptr, FALSE);
    const auto quit = [](gpointer data) -> gboolean {
        g_main_loop_quit(static_cast<State*>(data)->loop);
        return G_SOURCE_REMOVE;
    };
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, quit, &state);
    g_unix_fd_add(
        STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](gint fd, GIOCondition, gpointer data) -> gboolean {
            char buffer[64];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0 || (n < 0 && errno == EINTR)) return G_SOURCE_CONTINUE;
            g_main_loop_quit(static_cast<State*>(data)->loop);
            return G_SOURCE_REMOVE;
        },
        &state);
    g_child_watch_add(
        daemon,
        [](GPid, gint, gpointer data) {
            auto* watched = static_cast<State*>(data);
            watched->daemonEnded = true;
            g_main_loop_quit(watched->loop);
        },
        &state);
    g_signal_connect(bus, "closed", G_CALLBACK(+[](GDBusConnection*, gboolean, GError*, gpointer data) {
                         g_main_loop_quit(static_cast<State*>(data)->loop);
                     }),
                     &state);

    std::printf("%s\n", address.c_str());
    std::fflush(stdout);
    std::fclose(stdout);

    g_main_loop_run(state.loop);
    if (!state.daemonEnded) endDaemon(daemon);
    return 0;
}
