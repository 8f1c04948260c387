#include "platform/desktop/xsettings.hpp"

#include <X11/Xlib.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "platform/desktop/x11_session.hpp"

namespace fremo::plat {

namespace {

constexpr std::uint8_t stringType = 1;

std::size_t padded(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

class Reader {
public:
    Reader(const std::string& bytes, bool msbFirst) : bytes_(bytes), msbFirst_(msbFirst) {}
    bool has(std::size_t n) const { return at_ <= bytes_.size() && bytes_.size() - at_ >= n; }
    std::uint32_t number(int size) {
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i) {
            const auto byte = static_cast<std::uint8_t>(bytes_[at_ + static_cast<std::size_t>(i)]);
            value |= static_cast<std::uint32_t>(byte) << (8 * (msbFirst_ ? size - 1 - i : i));
        }
        at_ += static_cast<std::size_t>(size);
        return value;
    }
    std::string take(std::size_t n) {
        std::string part = bytes_.substr(at_, n);
        at_ += n;
        return part;
    }
    void skip(std::size_t n) { at_ += n; }

private:
    const std::string& bytes_;
    bool msbFirst_;
    std::size_t at_ = 0;
};

void appendNumber(std::string& out, std::uint32_t value, int size, bool msbFirst) {
    for (int i = 0; i < size; ++i) {
        const int shift = 8 * (msbFirst ? size - 1 - i : i);
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

// The display's settings manager: the owner of _XSETTINGS_S<screen>. Call with the session's lock held.
std::optional<Window> manager(x11::Session& session) {
    Display* dpy = session.display();
    if (!dpy) return std::nullopt;
    const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(dpy));
    const Window owner = XGetSelectionOwner(dpy, session.atom(selection.c_str()));
    if (owner == None) return std::nullopt;
    return owner;
}

constexpr const char* themeKey = "Net/ThemeName";

}  // namespace

std::optional<XSettingsBlock> XSettingsBlock::parse(const std::string& bytes) {
    if (bytes.size() < 12) return std::nullopt;
    XSettingsBlock block;
    block.msbFirst_ = bytes[0] != 0;
    Reader in(bytes, block.msbFirst_);
    in.skip(4);
    block.serial_ = in.number(4);
    const std::uint32_t count = in.number(4);
    for (std::uint32_t i = 0; i < count; ++i) {
        Setting setting;
        if (!in.has(4)) return std::nullopt;
        setting.type = static_cast<std::uint8_t>(in.number(1));
        in.skip(1);
        const std::size_t nameLength = in.number(2);
        if (!in.has(padded(nameLength) + 4)) return std::nullopt;
        setting.name = in.take(nameLength);
        in.skip(padded(nameLength) - nameLength);
        setting.lastChange = in.number(4);
        switch (setting.type) {
        case 0:  // integer
        case 2:  // colour: four 16-bit channels
            if (!in.has(setting.type == 0 ? 4 : 8)) return std::nullopt;
            setting.value = in.take(setting.type == 0 ? 4 : 8);
            break;
        case stringType: {
            if (!in.has(4)) return std::nullopt;
            std::string length = in.take(4);
            Reader lengthReader(length, block.msbFirst_);
            const std::size_t n = lengthReader.number(4);
            if (!in.has(padded(n))) return std::nullopt;
            setting.value = length + in.take(padded(n));
            break;
        }
        default:
            return std::nullopt;
        }
        block.settings_.push_back(std::move(setting));
    }
    return block;
}

std::string XSettingsBlock::serialize() const {
    std::string out;
    out.push_back(msbFirst_ ? 1 : 0);
    out.append(3, '\0');
    appendNumber(out, serial_, 4, msbFirst_);
    appendNumber(out, static_cast<std::uint32_t>(settings_.size()), 4, msbFirst_);
    for (const Setting& setting : settings_) {
        out.push_back(static_cast<char>(setting.type));
        out.push_back('\0');
        appendNumber(out, static_cast<std::uint32_t>(setting.name.size()), 2, msbFirst_);
        out += setting.name;
        out.append(padded(setting.name.size()) - setting.name.size(), '\0');
        appendNumber(out, setting.lastChange, 4, msbFirst_);
        out += setting.value;
    }
    return out;
}

std::optional<std::string> XSettingsBlock::string(const std::string& name) const {
    for (const Setting& setting : settings_) {
        if (setting.name != name || setting.type != stringType) continue;
        std::string length = setting.value.substr(0, 4);
        Reader in(length, msbFirst_);
        return setting.value.substr(4, in.number(4));
    }
    return std::nullopt;
}

void XSettingsBlock::setString(const std::string& name, const std::optional<std::string>& value) {
    ++serial_;
    auto it = std::find_if(settings_.begin(), settings_.end(), [&](const Setting& s) { return s.name == name; });
    if (!value) {
        if (it != settings_.end()) settings_.erase(it);
        return;
    }
    if (it == settings_.end()) {
        settings_.push_back({});
        it = std::prev(settings_.end());
        it->name = name;
    }
    it->type = stringType;
    it->lastChange = serial_;
    it->value.clear();
    appendNumber(it->value, static_cast<std::uint32_t>(value->size()), 4, msbFirst_);
    it->value += *value;
    it->value.append(padded(value->size()) - value->size(), '\0');
}

// The theme name

std::optional<std::string> XSettingsThemeName::read() {
    x11::Session& session = x11::Session::shared();
    std::lock_guard<std::recursive_mutex> guard(session.lock());
    const auto owner = manager(session);
    if (!owner) return std::nullopt;
    const auto bytes = session.text(*owner, "_XSETTINGS_SETTINGS");
    if (!bytes) return std::string();
    const auto block = XSettingsBlock::parse(*bytes);
    return block ? block->string(themeKey).value_or("") : std::string();
}

void XSettingsThemeName::write(bool dark) { set(std::string(dark ? "Adwaita-dark" : "Adwaita"), true); }

void XSettingsThemeName::restore(const std::string& value) {
    set(value.empty() ? std::nullopt : std::optional<std::string>(value), false);
}

void XSettingsThemeName::set(const std::optional<std::string>& value, bool managerRequired) {
    x11::Session& session = x11::Session::shared();
    std::lock_guard<std::recursive_mutex> guard(session.lock());
    const auto owner = manager(session);
    if (!owner) {
        if (managerRequired) throw std::runtime_error("no XSETTINGS manager runs on the display");
        return;
    }
    const auto bytes = session.text(*owner, "_XSETTINGS_SETTINGS");
    auto block = XSettingsBlock::parse(bytes.value_or(std::string(12, '\0')));
    if (!block) throw std::runtime_error("the XSETTINGS manager's settings cannot be read");
    block->setString(themeKey, value);
    const std::string out = block->serialize();
    Display* dpy = session.display();
    const Atom property = session.atom("_XSETTINGS_SETTINGS");
    session.clearErrors();
    XChangeProperty(dpy, *owner, property, property, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(out.data()), static_cast<int>(out.size()));
    if (!session.synced()) throw std::runtime_error("the XSETTINGS theme name could not be changed");
}

}  // namespace fremo::plat
