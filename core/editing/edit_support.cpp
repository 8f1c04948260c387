#include "core/editing/edit_support.hpp"

#include "core/language/text.hpp"
#include "core/language/tokenizer.hpp"

namespace fremo::editing {

TextLines::TextLines(std::string_view text) {
    bool lineEndKnown = false;
    std::size_t start = 0;
    while (true) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            lines_.push_back({std::string(text.substr(start)), {}});
            break;
        }
        std::size_t end = feed;
        if (end > start && text[end - 1] == '\r') --end;
        lines_.push_back({std::string(text.substr(start, end - start)), std::string(text.substr(end, feed + 1 - end))});
        if (!lineEndKnown) {
            crlf_ = end < feed;
            lineEndKnown = true;
        }
        start = feed + 1;
    }
}

const std::string& TextLines::lineEnd() const {
    static const std::string lf = "\n";
    static const std::string crlf = "\r\n";
    return crlf_ ? crlf : lf;
}

void TextLines::replace(std::size_t from, std::size_t to, const std::vector<std::string>& lines) {
    // A new line takes the line end of the line it stands in for, so that lines written back unchanged come back
    // byte for byte; lines beyond the replaced ones take the file's line end.
    std::vector<Line> added;
    added.reserve(lines.size());
    for (std::size_t j = 0; j < lines.size(); ++j) {
        added.push_back({lines[j], from + j < to ? lines_[from + j].end : std::string()});
    }
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(from), lines_.begin() + static_cast<std::ptrdiff_t>(to));
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(from), added.begin(), added.end());
}

std::vector<std::string> TextLines::slice(std::size_t from, std::size_t to) const {
    std::vector<std::string> out;
    for (std::size_t i = from; i < to && i < lines_.size(); ++i) out.push_back(lines_[i].content);
    return out;
}

std::string TextLines::joined() const {
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i].content;
        if (i + 1 < lines_.size()) {
            const std::string& end = lines_[i].end.empty() ? lineEnd() : lines_[i].end;
            // A carriage return at the end of the line stays in the line only before a CR LF line end.
            out += !lines_[i].content.empty() && lines_[i].content.back() == '\r' ? std::string("\r\n") : end;
        }
    }
    return out;
}

bool TextLines::wellFormed() const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string& content = lines_[i].content;
        if (content.find('\n') != std::string::npos) return false;
    }
    return true;
}

bool isBlank(std::string_view line) { return text::trimHorizontal(line).empty(); }


std::optional<std::size_t> noteHash(std::string_view line) {
    // Character by character, so that a note's "#" is found without dividing the rest of a long line.
    for (std::size_t offset = 0; offset < line.size();) {
        const std::size_t end = text::characterEnd(line, offset);
        if (line.substr(offset, end - offset) == "#" && !Tokenizer(line.substr(0, offset)).unclosedQuote) return offset;
        offset = end;
    }
    return std::nullopt;
}

namespace {

// The offset where the run of white space characters that ends at `end` begins.
std::size_t whiteSpaceRunStart(std::string_view line, std::size_t end) {
    std::size_t start = 0;
    std::size_t offset = 0;
    for (std::string_view character : text::characters(line.substr(0, end))) {
        if (!text::isWhiteSpaceCharacter(character)) start = offset + character.size();
        offset += character.size();
    }
    return start;
}

}  // namespace

std::string_view trailingNote(std::string_view line) {
    const std::optional<std::size_t> hash = noteHash(line);
    if (!hash) return {};
    return line.substr(whiteSpaceRunStart(line, *hash));
}

std::string_view withoutNote(std::string_view line) {
    const std::optional<std::size_t> hash = noteHash(line);
    if (!hash) return line;
    return line.substr(0, whiteSpaceRunStart(line, *hash));
}

}  // namespace fremo::editing

namespace fremo::editing {

std::string quoted(std::string_view value) {
    std::size_t end = value.size();
    while (end > 0 && value[end - 1] == '\\') --end;
    std::string out = "\"";
    for (std::size_t i = 0; i < end; ++i) {
        if (value[i] == '"') out += '\\';
        out += value[i];
    }
    out += '"';
    out.append(value.substr(end));
    return out;
}

std::string word(std::string_view value) {
    bool plain = !value.empty();
    std::size_t position = 0;
    while (plain && position < value.size()) {
        const char32_t scalar = text::decodeScalar(value, position);
        if (scalar == U'"' || scalar == U'#' || text::isWhiteSpaceScalar(scalar)) plain = false;
    }
    return plain ? std::string(value) : quoted(value);
}

bool breaksLine(std::string_view line) { return line.find('\n') != std::string_view::npos; }

std::string appearanceLine(const std::vector<Appearance>& appearances) {
    if (appearances.size() == 1) return "appearance " + std::string(rawValue(appearances.front()));
    return "appearance light and dark";
}

std::string backgroundLine(const std::optional<std::string>& path, bool quoteIfNeeded) {
    if (!path) return "background none";
    return "background " + (quoteIfNeeded ? word(*path) : *path);
}

std::string shadowLine(bool enabled) { return enabled ? "shadow on" : "shadow off"; }

std::string restartLine(bool enabled) { return enabled ? "restart yes" : "restart no"; }

std::vector<Appearance> sayable(const std::vector<Appearance>& appearances) {
    return appearances.size() == 1 ? appearances : allAppearances();
}

}  // namespace fremo::editing
