#pragma once

#include <string_view>

namespace fremo {

// Two complete script texts, fixed English. Lines are separated by single line feeds; neither text ends with one.
struct Samples {
    Samples() = delete;

    // A small working script (16 lines) that shoots the system's Dictionary application in light and dark.
    static std::string_view sample();
    // The commented template for a new script file (100 lines, ASCII). Its only active lines are an "app" line,
    // a "wait for window" line, the three block headers and one shot of two steps.
    static std::string_view newFile();
};

}  // namespace fremo
