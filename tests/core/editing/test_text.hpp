#pragma once
// Small helpers of the editing tests.

#include <initializer_list>
#include <string>

namespace fremo::testing {

// Joins lines with line feeds, so that a case reads line by line.
inline std::string lines(std::initializer_list<const char*> list) {
    std::string out;
    bool first = true;
    for (const char* line : list) {
        if (!first) out += '\n';
        out += line;
        first = false;
    }
    return out;
}

}  // namespace fremo::testing
