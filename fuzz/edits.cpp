// Every structured edit applied to any script text: no crash, no undefined behaviour, and every edit keeps the
// text outside what it edits, writes back stably, and adds no problem to a text that checks clean.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/language/reader.hpp"
#include "tests/core/editing/edit_invariants.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1500) return 0;
    std::string text;
    try {
        text = fremo::FremoFileReader::decode(std::string(reinterpret_cast<const char*>(data), size), "fuzz.fremo");
    } catch (const std::runtime_error&) {
        return 0;
    }
    const bool clean = fremo::testing::problems(text).empty();
    for (const fremo::testing::Edit& edit : fremo::testing::allEdits(text, 6)) {
        const std::string violation = fremo::testing::violation(text, edit, clean);
        if (!violation.empty()) {
            std::fprintf(stderr, "%s\n", violation.c_str());
            __builtin_trap();
        }
    }
    return 0;
}
