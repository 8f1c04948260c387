#include "tests/journeys/text_reader.hpp"

#include <atspi/atspi.h>

#include <deque>
#include <thread>

namespace fremo::journeys {

namespace {

using namespace std::chrono_literals;

const char* const kEvents[] = {"object:text-changed", "object:text-caret-moved"};

// A text of libatspi's, taken and let go.
std::string taken(gchar* text) {
    if (!text) return {};
    std::string out(text);
    g_free(text);
    return out;
}

// The text interface of an element, let go when done.
struct TextOf {
    explicit TextOf(AtspiAccessible* element) : text(element ? atspi_accessible_get_text_iface(element) : nullptr) {}
    ~TextOf() {
        if (text) g_object_unref(text);
    }
    AtspiText* text;
};

// The application of a program on the accessibility bus, with nothing of it kept from one question to the next.
AtspiAccessible* applicationOf(pid_t pid) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* found = nullptr;
    const int count = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < count && !found; ++i) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!application) continue;
        if (static_cast<pid_t>(atspi_accessible_get_process_id(application, nullptr)) == pid) {
            atspi_accessible_set_cache_mask(application, ATSPI_CACHE_NONE);
            found = application;
        } else {
            g_object_unref(application);
        }
    }
    g_object_unref(desktop);
    return found;
}

// The first element with this name and the text role, breadth first.
AtspiAccessible* textNamed(AtspiAccessible* root, const std::string& name) {
    std::deque<AtspiAccessible*> queue{static_cast<AtspiAccessible*>(g_object_ref(root))};
    AtspiAccessible* found = nullptr;
    while (!queue.empty()) {
        AtspiAccessible* element = queue.front();
        queue.pop_front();
        if (!found && atspi_accessible_get_role(element, nullptr) == ATSPI_ROLE_TEXT &&
            taken(atspi_accessible_get_name(element, nullptr)) == name) {
            found = element;
            continue;
        }
        const int count = found ? 0 : atspi_accessible_get_child_count(element, nullptr);
        for (int i = 0; i < count && i < 1000; ++i)
            if (AtspiAccessible* child = atspi_accessible_get_child_at_index(element, i, nullptr))
                queue.push_back(child);
        g_object_unref(element);
    }
    return found;
}

}  // namespace

TextReader::TextReader() {
    atspi_init();
    listener_ = atspi_event_listener_new(reinterpret_cast<AtspiEventListenerCB>(&TextReader::heard), this, nullptr);
    for (const char* event : kEvents) atspi_event_listener_register(listener_, event, nullptr);
}

TextReader::~TextReader() {
    for (const char* event : kEvents) atspi_event_listener_deregister(listener_, event, nullptr);
    g_object_unref(listener_);
    if (element_) g_object_unref(element_);
}

void TextReader::heard(void* event, void* reader) {
    auto* told = static_cast<AtspiEvent*>(event);
    auto* self = static_cast<TextReader*>(reader);
    if (self->element_ && told->source == self->element_) {
        const std::string type = told->type;
        const char* text = G_VALUE_HOLDS_STRING(&told->any_data) ? g_value_get_string(&told->any_data) : nullptr;
        if (type.rfind("object:text-changed:", 0) == 0) {
            self->told_.push_back({type.substr(20), told->detail1, text ? text : ""});
        } else if (type.rfind("object:text-caret-moved", 0) == 0) {
            self->told_.push_back({"caret", told->detail1, ""});
        }
    }
    g_boxed_free(ATSPI_TYPE_EVENT, told);
}

void TextReader::takeEvents() {
    while (g_main_context_iteration(nullptr, FALSE)) {}
}

bool TextReader::find(pid_t pid, const std::string& name, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!element_) {
        if (AtspiAccessible* application = applicationOf(pid)) {
            element_ = textNamed(application, name);
            g_object_unref(application);
        }
        if (element_ || std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(100ms);
    }
    return element_ != nullptr;
}

std::string TextReader::text() {
    const TextOf text(element_);
    return text.text ? taken(atspi_text_get_text(text.text, 0, -1, nullptr)) : std::string();
}

int TextReader::caret() {
    const TextOf text(element_);
    return text.text ? atspi_text_get_caret_offset(text.text, nullptr) : -1;
}

bool TextReader::moveCaret(int offset) {
    const TextOf text(element_);
    return text.text && atspi_text_set_caret_offset(text.text, offset, nullptr);
}

std::optional<Box> TextReader::characterExtents(int offset) {
    const TextOf text(element_);
    if (!text.text) return std::nullopt;
    AtspiRect* rect = atspi_text_get_character_extents(text.text, offset, ATSPI_COORD_TYPE_SCREEN, nullptr);
    if (!rect) return std::nullopt;
    const Box box{rect->x, rect->y, rect->width, rect->height};
    g_free(rect);
    return box;
}

int TextReader::offsetAt(int x, int y) {
    const TextOf text(element_);
    return text.text ? atspi_text_get_offset_at_point(text.text, x, y, ATSPI_COORD_TYPE_SCREEN, nullptr) : -1;
}

std::optional<Box> TextReader::frame() {
    AtspiComponent* component = element_ ? atspi_accessible_get_component_iface(element_) : nullptr;
    if (!component) return std::nullopt;
    AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
    g_object_unref(component);
    if (!rect) return std::nullopt;
    const Box box{rect->x, rect->y, rect->width, rect->height};
    g_free(rect);
    return box;
}

std::vector<Told> TextReader::hear(const std::function<bool(const std::vector<Told>&)>& done,
                                   std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        takeEvents();
        if (done(told_) || std::chrono::steady_clock::now() >= end) return told_;
        std::this_thread::sleep_for(20ms);
    }
}

}  // namespace fremo::journeys
