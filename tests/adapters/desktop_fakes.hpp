// Fake desktop services for the adapters' unit tests: a scripted window list, screens, accessibility tree and
// capture service, and an event recorder that also records the driver's sleeps.
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/desktop.hpp"

namespace fremo::fakes {

// Everything the driver does, in order: "down 10,20", "sleep 50", "key 40 down flags 0x120000", ...
struct Recorder {
    std::vector<std::string> lines;
    void add(std::string line) { lines.push_back(std::move(line)); }
};

inline std::string hex(std::uint64_t v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(v));
    return buffer;
}

inline std::string num(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

class FakeWindowList final : public plat::WindowList {
public:
    std::optional<std::vector<plat::WindowEntry>> entries;
    unsigned lastOptions = 0;
    std::optional<std::vector<plat::WindowEntry>> copyWindowInfo(unsigned options) override {
        lastOptions = options;
        return entries;
    }
};

class FakeScreens final : public plat::Screens {
public:
    std::vector<plat::ScreenInfo> all;
    std::optional<plat::ScreenInfo> main;
    std::optional<plat::Rect> bounds;
    std::vector<plat::ScreenInfo> screens() override { return all; }
    std::optional<plat::ScreenInfo> mainScreen() override { return main; }
    std::optional<plat::Rect> mainDisplayBounds() override { return bounds; }
};

class FakeApplications final : public plat::RunningApplications {
public:
    explicit FakeApplications(Recorder& r) : r_(r) {}
    std::vector<std::int32_t> running;
    bool exists(std::int32_t pid) override {
        return std::find(running.begin(), running.end(), pid) != running.end();
    }
    bool activate(std::int32_t pid) override {
        r_.add("activate " + std::to_string(pid));
        return true;
    }

private:
    Recorder& r_;
};

class FakeSource final : public plat::EventSource {
public:
    explicit FakeSource(Recorder& r) : r_(r) { r_.add("source"); }
    ~FakeSource() override { r_.add("source end"); }

private:
    Recorder& r_;
};

class FakeEvents final : public plat::Events {
public:
    explicit FakeEvents(Recorder& r) : r_(r) {}
    std::optional<plat::Point> location;
    bool postMouse(plat::MouseEventType type, plat::Point at) override {
        const char* name = type == plat::MouseEventType::leftMouseDown ? "down"
                           : type == plat::MouseEventType::leftMouseUp ? "up"
                                                                        : "move";
        r_.add(std::string(name) + " " + num(at.x) + "," + num(at.y));
        return true;
    }
    bool postClick(plat::Point at) override {
        r_.add("click " + num(at.x) + "," + num(at.y));
        return true;
    }
    std::optional<plat::Point> currentLocation() override { return location; }
    bool postKey(std::uint16_t code, bool down, std::optional<std::uint64_t> flags) override {
        r_.add("key " + std::to_string(code) + (down ? " down" : " up") +
               (flags ? " flags " + hex(*flags) : std::string(" as created")));
        return true;
    }
    bool postFlagsChanged(std::uint16_t code, std::uint64_t flags) override {
        r_.add("flags-changed " + std::to_string(code) + " " + hex(flags));
        return true;
    }
    std::unique_ptr<plat::EventSource> makePrivateSource(const std::u32string&) override {
        return std::make_unique<FakeSource>(r_);
    }
    bool postUnicode(plat::EventSource&, bool down, const std::u16string& units) override {
        std::string text = std::string("unicode ") + (down ? "down" : "up");
        for (char16_t u : units) text += " " + hex(u);
        r_.add(text);
        return true;
    }

private:
    Recorder& r_;
};

// An accessibility tree: elements are numbered; each has attributes; a list of children is an attribute too.
class FakeAccessibility final : public plat::Accessibility {
public:
    struct Element final : plat::AXElementRef {
        explicit Element(int i) : id(i) {}
        int id;
    };
    explicit FakeAccessibility(Recorder& r) : r_(r) {}

    std::map<int, std::map<std::string, plat::AXValue>> attributes;  // element id -> attributes
    std::map<int, std::int32_t> pids;
    std::map<int, bool> settableValue;
    std::optional<int> atPosition;
    std::vector<std::string> reads;  // "id:attribute", in order
    // Reads ("id:attribute") that go unanswered, as an application too busy to answer in time: how many times more.
    std::map<std::string, int> unanswered;
    std::uint64_t unansweredCount = 0;

    static constexpr int systemId = -1;
    static int appId(std::int32_t pid) { return 1000000 + pid; }

    plat::AXElement element(int id) { return std::make_shared<Element>(id); }
    std::vector<plat::AXElement> list(std::initializer_list<int> ids) {
        std::vector<plat::AXElement> result;
        for (int id : ids) result.push_back(element(id));
        return result;
    }
    static int idOf(const plat::AXElement& e) { return static_cast<const Element&>(*e).id; }

    bool isTrusted() override { return true; }
    plat::AXElement application(std::int32_t pid) override { return element(appId(pid)); }
    plat::AXElement systemWide() override { return element(systemId); }
    std::optional<plat::AXValue> copyAttribute(const plat::AXElement& e, const std::string& name) override {
        reads.push_back(std::to_string(idOf(e)) + ":" + name);
        if (auto late = unanswered.find(reads.back()); late != unanswered.end() && late->second > 0) {
            --late->second;
            ++unansweredCount;
            return std::nullopt;
        }
        if (name == "AXFullScreen" && !fullScreenReads.empty()) {
            auto next = fullScreenReads.front();
            fullScreenReads.erase(fullScreenReads.begin());
            r_.add(std::string("read full screen ") + (next ? (*next ? "true" : "false") : "failed"));
            if (!next) return std::nullopt;
            return plat::AXValue(*next);
        }
        auto node = attributes.find(idOf(e));
        if (node == attributes.end()) return std::nullopt;
        auto value = node->second.find(name);
        if (value == node->second.end()) return std::nullopt;
        return value->second;
    }
    std::optional<bool> isAttributeSettable(const plat::AXElement& e, const std::string& name) override {
        if (name != "AXValue") return false;
        auto found = settableValue.find(idOf(e));
        if (found == settableValue.end()) return std::nullopt;
        return found->second;
    }
    bool setAttribute(const plat::AXElement& e, const std::string& name, const plat::AXValue& value) override {
        std::string text = "set " + std::to_string(idOf(e)) + " " + name;
        if (const auto* p = std::get_if<plat::Point>(&value)) text += " " + num(p->x) + "," + num(p->y);
        if (const auto* s = std::get_if<plat::Size>(&value)) text += " " + num(s->width) + "x" + num(s->height);
        if (const auto* b = std::get_if<bool>(&value)) text += *b ? " true" : " false";
        r_.add(text);
        if (name == "AXFullScreen") attributes[idOf(e)][name] = value;
        // A window that has a position takes the one it is given, unless its manager decides otherwise.
        if (auto node = attributes.find(idOf(e)); name == "AXPosition" && node != attributes.end() && node->second.count(name))
            node->second[name] = value;
        if (onSet) onSet(idOf(e), name, value);
        return true;
    }
    // Called after every setAttribute: the window manager of the fake.
    std::function<void(int id, const std::string& name, const plat::AXValue& value)> onSet;
    bool performAction(const plat::AXElement& e, const std::string& action) override {
        r_.add("action " + std::to_string(idOf(e)) + " " + action);
        return true;
    }
    std::optional<plat::AXElement> elementAtPosition(const plat::AXElement&, float x, float y) override {
        r_.add("hit " + num(x) + "," + num(y));
        if (!atPosition) return std::nullopt;
        return element(*atPosition);
    }
    std::uint64_t unansweredCalls() override { return unansweredCount; }
    std::optional<std::int32_t> pid(const plat::AXElement& e) override {
        int id = idOf(e);
        if (id >= 1000000) return id - 1000000;
        auto found = pids.find(id);
        if (found == pids.end()) return std::nullopt;
        return found->second;
    }

    std::optional<plat::AXElement> windowElement(std::int64_t number) override {
        auto found = windowElements.find(number);
        if (found == windowElements.end()) return std::nullopt;
        return element(found->second);
    }

    // Scripted answers of successive "AXFullScreen" reads after the first (none = a failed read).
    std::vector<std::optional<bool>> fullScreenReads;
    // Window numbers of the window list -> the elements standing for them.
    std::map<std::int64_t, int> windowElements;

private:
    Recorder& r_;
};

class FakeCapture final : public plat::ScreenCapture {
public:
    plat::SCShareableContent content;
    std::vector<std::pair<bool, bool>> contentRequests;
    std::optional<plat::ContentFilter> lastFilter;
    plat::StreamConfiguration lastConfiguration;
    // Fills the picture with a pattern: pixel (x, y) = (x, y, 0, 255) modulo 256.
    Bitmap captureImage(const plat::ContentFilter& filter, const plat::StreamConfiguration& configuration) override {
        lastFilter = filter;
        lastConfiguration = configuration;
        Bitmap b;
        b.width = configuration.width;
        b.height = configuration.height;
        b.rgba.resize(static_cast<std::size_t>(b.width) * b.height * 4);
        for (int y = 0; y < b.height; ++y) {
            for (int x = 0; x < b.width; ++x) {
                std::uint8_t* p = &b.rgba[(static_cast<std::size_t>(y) * b.width + x) * 4];
                p[0] = static_cast<std::uint8_t>(x);
                p[1] = static_cast<std::uint8_t>(y);
                p[2] = 0;
                p[3] = 255;
            }
        }
        return b;
    }
    plat::SCShareableContent shareableContent(bool excludingDesktop, bool onScreenOnly) override {
        contentRequests.emplace_back(excludingDesktop, onScreenOnly);
        return content;
    }
};

}  // namespace fremo::fakes
