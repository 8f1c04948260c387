#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "core/language/tokenizer.hpp"

namespace fremo {

// Hands the whole lines of `text` to `read` one line a piece, as a text that arrives in pieces comes, and returns
// the rest after the last line feed. Each piece stands in one buffer that is written over once it has been read,
// so a reader that kept a view into an earlier piece reads something else.
inline std::string_view readLineByLine(std::string_view text, const std::function<void(std::string_view)>& read) {
    const std::size_t end = wholeLinesEnd(text);
    std::string buffer;
    for (std::size_t start = 0; start < end;) {
        const std::size_t next = text.find('\n', start) + 1;
        buffer.assign(text.substr(start, next - start));
        read(buffer);
        std::fill(buffer.begin(), buffer.end(), '~');
        start = next;
    }
    return text.substr(end);
}

}  // namespace fremo
