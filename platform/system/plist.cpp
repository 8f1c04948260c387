#include "platform/system/plist.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace fremo::plat {

const PlistArray* PlistValue::asArray() const {
    auto p = std::get_if<std::shared_ptr<PlistArray>>(&value);
    return p ? p->get() : nullptr;
}

const PlistDict* PlistValue::asDict() const {
    auto p = std::get_if<std::shared_ptr<PlistDict>>(&value);
    return p ? p->get() : nullptr;
}

bool PlistValue::operator==(const PlistValue& other) const {
    if (value.index() != other.value.index()) return false;
    if (auto a = asArray()) return *a == *other.asArray();
    if (auto d = asDict()) return *d == *other.asDict();
    if (auto r = asReal()) {
        double o = *other.asReal();
        return *r == o || (std::isnan(*r) && std::isnan(o));
    }
    return value == other.value;
}

PlistFormat plistFormat(const std::string& bytes) {
    if (bytes.compare(0, 6, "bplist") == 0) return PlistFormat::binary;
    std::size_t i = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < bytes.size() && isPlistSpace(bytes[i])) ++i;
    if (i < bytes.size() && bytes[i] == '<') return PlistFormat::xml;
    return PlistFormat::unknown;
}

namespace {

struct ParseError {};

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// A small recursive-descent reader for the XML subset property lists use.
class Reader {
public:
    Reader(const std::string& text, int maxDepth) : s_(text), maxDepth_(maxDepth) {}

    PlistValue document() {
        if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
        skipMisc(true);
        Tag tag = readTag();
        PlistValue root;
        if (tag.name == "plist" && !tag.closing) {
            if (tag.empty) throw ParseError{};
            skipMisc(false);
            Tag inner = readTag();
            root = value(inner, 1);
            skipMisc(false);
            Tag end = readTag();
            if (!end.closing || end.name != "plist") throw ParseError{};
        } else {
            root = value(tag, 1);
        }
        skipMisc(false);
        if (pos_ != s_.size()) throw ParseError{};
        return root;
    }

private:
    struct Tag {
        std::string name;
        bool closing = false;
        bool empty = false;  // <name/>
    };

    bool startsWith(const char* text) const { return s_.compare(pos_, std::strlen(text), text) == 0; }

    void skipPast(const char* terminator) {
        std::size_t at = s_.find(terminator, pos_);
        if (at == std::string::npos) throw ParseError{};
        pos_ = at + std::strlen(terminator);
    }

    // White space, comments and processing instructions; in the prolog also one DOCTYPE without internal subset.
    void skipMisc(bool prolog) {
        for (;;) {
            while (pos_ < s_.size() && isPlistSpace(s_[pos_])) ++pos_;
            if (startsWith("<!--")) {
                pos_ += 4;
                skipPast("-->");
            } else if (startsWith("<?")) {
                pos_ += 2;
                skipPast("?>");
            } else if (prolog && startsWith("<!DOCTYPE")) {
                pos_ += 9;
                char quote = 0;
                for (;; ++pos_) {
                    if (pos_ >= s_.size()) throw ParseError{};
                    char c = s_[pos_];
                    if (quote) {
                        if (c == quote) quote = 0;
                    } else if (c == '"' || c == '\'') {
                        quote = c;
                    } else if (c == '[') {
                        throw ParseError{};  // internal subset: entity declarations are not accepted
                    } else if (c == '>') {
                        ++pos_;
                        break;
                    }
                }
            } else {
                return;
            }
        }
    }

    Tag readTag() {
        if (pos_ >= s_.size() || s_[pos_] != '<') throw ParseError{};
        ++pos_;
        Tag tag;
        if (pos_ < s_.size() && s_[pos_] == '/') {
            tag.closing = true;
            ++pos_;
        }
        std::size_t start = pos_;
        while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_' ||
                                    s_[pos_] == '-' || s_[pos_] == ':' || s_[pos_] == '.'))
            ++pos_;
        if (pos_ == start) throw ParseError{};
        tag.name = s_.substr(start, pos_ - start);
        // Attributes are skipped (only <plist version="..."> has one).
        char quote = 0;
        for (;; ++pos_) {
            if (pos_ >= s_.size()) throw ParseError{};
            char c = s_[pos_];
            if (quote) {
                if (c == quote) quote = 0;
                else if (c == '<' || c == '&') throw ParseError{};
            } else if (c == '"' || c == '\'') {
                if (tag.closing) throw ParseError{};
                quote = c;
            } else if (c == '/' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '>') {
                if (tag.closing) throw ParseError{};
                tag.empty = true;
                pos_ += 2;
                return tag;
            } else if (c == '>') {
                ++pos_;
                return tag;
            } else if (c == '<') {
                throw ParseError{};
            }
        }
    }

    // Character data up to the closing tag `name`; entities and CDATA resolved, comments skipped.
    std::string text(const std::string& name) {
        std::string out;
        for (;;) {
            if (pos_ >= s_.size()) throw ParseError{};
            char c = s_[pos_];
            if (c == '<') {
                if (startsWith("<![CDATA[")) {
                    pos_ += 9;
                    std::size_t end = s_.find("]]>", pos_);
                    if (end == std::string::npos) throw ParseError{};
                    out.append(s_, pos_, end - pos_);
                    pos_ = end + 3;
                } else if (startsWith("<!--")) {
                    pos_ += 4;
                    skipPast("-->");
                } else {
                    Tag end = readTag();
                    if (!end.closing || end.name != name) throw ParseError{};
                    return out;
                }
            } else if (c == '&') {
                entity(out);
            } else {
                out += c;
                ++pos_;
            }
        }
    }

    void entity(std::string& out) {
        std::size_t end = s_.find(';', pos_);
        if (end == std::string::npos || end - pos_ > 12) throw ParseError{};
        std::string ref = s_.substr(pos_ + 1, end - pos_ - 1);
        pos_ = end + 1;
        if (ref == "lt") out += '<';
        else if (ref == "gt") out += '>';
        else if (ref == "amp") out += '&';
        else if (ref == "quot") out += '"';
        else if (ref == "apos") out += '\'';
        else if (ref.size() >= 2 && ref[0] == '#') {
            bool hex = ref[1] == 'x';
            const char* first = ref.data() + (hex ? 2 : 1);
            const char* last = ref.data() + ref.size();
            std::uint32_t cp = 0;
            auto [ptr, ec] = std::from_chars(first, last, cp, hex ? 16 : 10);
            if (ec != std::errc() || ptr != last || first == last || cp > 0x10FFFF ||
                (cp >= 0xD800 && cp <= 0xDFFF))
                throw ParseError{};
            appendUtf8(out, cp);
        } else {
            throw ParseError{};  // no other entities exist without a DTD
        }
    }

    std::string content(const Tag& tag) { return tag.empty ? std::string() : text(tag.name); }

    static std::string trimmed(const std::string& t) {
        std::size_t a = 0, b = t.size();
        while (a < b && isPlistSpace(t[a])) ++a;
        while (b > a && isPlistSpace(t[b - 1])) --b;
        return t.substr(a, b - a);
    }

    PlistValue value(const Tag& tag, int depth) {
        if (tag.closing || depth > maxDepth_) throw ParseError{};
        const std::string& n = tag.name;
        if (n == "string") return PlistValue(content(tag));
        if (n == "true" || n == "false") {
            if (!tag.empty) {
                skipMisc(false);
                Tag end = readTag();
                if (!end.closing || end.name != n) throw ParseError{};
            }
            return PlistValue(n == "true");
        }
        if (n == "integer") return integer(trimmed(content(tag)));
        if (n == "real") return real(trimmed(content(tag)));
        if (n == "date") {
            std::string t = trimmed(content(tag));
            if (t.empty()) throw ParseError{};
            return PlistValue(PlistDate{t});
        }
        if (n == "data") return data(content(tag));
        if (n == "array") {
            PlistArray items;
            if (tag.empty) return PlistValue(std::move(items));
            for (Tag next; !nextOrClosing(n, next);) items.push_back(value(next, depth + 1));
            return PlistValue(std::move(items));
        }
        if (n == "dict") {
            PlistDict dict;
            if (tag.empty) return PlistValue(std::move(dict));
            for (Tag next; !nextOrClosing(n, next);) {
                if (next.name != "key") throw ParseError{};
                std::string key = content(next);
                skipMisc(false);
                Tag valueTag = readTag();
                dict[key] = value(valueTag, depth + 1);
            }
            return PlistValue(std::move(dict));
        }
        throw ParseError{};
    }

    // Reads the next tag of a container's contents into `next`; true when it is the container's closing tag.
    bool nextOrClosing(const std::string& container, Tag& next) {
        skipMisc(false);
        next = readTag();
        if (!next.closing) return false;
        if (next.name != container) throw ParseError{};
        return true;
    }

    // The whole text as a number, with an optional leading "+".
    template <typename Number>
    static Number number(const std::string& t) {
        const char* first = t.data();
        const char* last = t.data() + t.size();
        if (first != last && *first == '+') ++first;
        Number v{};
        auto [ptr, ec] = std::from_chars(first, last, v);
        if (ec != std::errc() || ptr != last || first == last) throw ParseError{};
        return v;
    }

    static PlistValue integer(const std::string& t) { return PlistValue(number<std::int64_t>(t)); }

    static PlistValue real(const std::string& t) {
        std::string lower;
        for (char c : t) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "nan") return PlistValue(std::nan(""));
        if (lower == "inf" || lower == "+inf" || lower == "infinity" || lower == "+infinity")
            return PlistValue(HUGE_VAL);
        if (lower == "-inf" || lower == "-infinity") return PlistValue(-HUGE_VAL);
        return PlistValue(number<double>(t));
    }

    static PlistValue data(const std::string& t) {
        PlistData out;
        std::uint32_t acc = 0;
        int bits = 0;
        bool padding = false;
        for (char c : t) {
            if (isPlistSpace(c)) continue;
            if (c == '=') {
                padding = true;
                continue;
            }
            int d = base64Digit(c);
            if (d < 0 || padding) throw ParseError{};
            acc = (acc << 6) | static_cast<std::uint32_t>(d);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                out.bytes.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
            }
        }
        return PlistValue(std::move(out));
    }

    const std::string& s_;
    std::size_t pos_ = 0;
    int maxDepth_;
};

void escapeText(std::string& out, const std::string& text) {
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') out += "&#" + std::to_string(u) + ";";
        else out += c;
    }
}

void indent(std::string& out, int level) { out.append(static_cast<std::size_t>(level), '\t'); }

void write(std::string& out, const PlistValue& v, int level) {
    indent(out, level);
    if (auto s = v.asString()) {
        out += "<string>";
        escapeText(out, *s);
        out += "</string>\n";
    } else if (auto b = v.asBool()) {
        out += *b ? "<true/>\n" : "<false/>\n";
    } else if (auto i = v.asInteger()) {
        out += "<integer>" + std::to_string(*i) + "</integer>\n";
    } else if (auto r = v.asReal()) {
        out += "<real>";
        if (std::isnan(*r)) out += "nan";
        else if (std::isinf(*r)) out += *r > 0 ? "+infinity" : "-infinity";
        else {
            char buf[64];
            auto res = std::to_chars(buf, buf + sizeof buf, *r);
            out.append(buf, res.ptr);
        }
        out += "</real>\n";
    } else if (auto d = std::get_if<PlistDate>(&v.value)) {
        out += "<date>";
        escapeText(out, d->iso8601);
        out += "</date>\n";
    } else if (auto data = std::get_if<PlistData>(&v.value)) {
        static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        out += "<data>\n";
        indent(out, level);
        const auto& bytes = data->bytes;
        std::size_t column = 0;
        for (std::size_t i = 0; i < bytes.size(); i += 3) {
            std::uint32_t n = static_cast<std::uint32_t>(bytes[i]) << 16;
            if (i + 1 < bytes.size()) n |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
            if (i + 2 < bytes.size()) n |= bytes[i + 2];
            out += digits[(n >> 18) & 63];
            out += digits[(n >> 12) & 63];
            out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
            out += i + 2 < bytes.size() ? digits[n & 63] : '=';
            column += 4;
            if (column >= 68 && i + 3 < bytes.size()) {
                out += '\n';
                indent(out, level);
                column = 0;
            }
        }
        out += '\n';
        indent(out, level);
        out += "</data>\n";
    } else if (auto a = v.asArray()) {
        if (a->empty()) {
            out += "<array/>\n";
            return;
        }
        out += "<array>\n";
        for (const auto& item : *a) write(out, item, level + 1);
        indent(out, level);
        out += "</array>\n";
    } else if (auto dict = v.asDict()) {
        if (dict->empty()) {
            out += "<dict/>\n";
            return;
        }
        out += "<dict>\n";
        for (const auto& [key, item] : *dict) {
            indent(out, level + 1);
            out += "<key>";
            escapeText(out, key);
            out += "</key>\n";
            write(out, item, level + 1);
        }
        indent(out, level);
        out += "</dict>\n";
    }
}

}  // namespace

std::optional<PlistValue> parsePlist(const std::string& bytes, const PlistLimits& limits) {
    if (bytes.size() > limits.maxBytes) return std::nullopt;
    if (plistFormat(bytes) != PlistFormat::xml) return std::nullopt;
    try {
        Reader reader(bytes, limits.maxDepth);
        return reader.document();
    } catch (const ParseError&) {
        return std::nullopt;
    }
}

std::string serializePlist(const PlistValue& root) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    write(out, root, 0);
    out += "</plist>\n";
    return out;
}

}  // namespace fremo::plat
