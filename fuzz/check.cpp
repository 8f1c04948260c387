// Any bytes at all through the reader's decoding and the whole checker: no crash, no hang, no unbounded memory,
// and the results keep their shape (line numbers within the text, sections in order and inside the text).

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/language/checker.hpp"
#include "core/language/diagnostic.hpp"
#include "core/language/parser.hpp"
#include "core/language/reader.hpp"
#include "core/language/section.hpp"
#include "tests/core/language/line_pieces.hpp"

namespace {

// Answers from the path alone, so that a run is repeatable and touches no disk.
class PretendFileExisting final : public fremo::FileExisting {
public:
    bool exists(const std::string& path) const override { return path.size() % 2 == 0; }
};

void require(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text;
    try {
        text = fremo::FremoFileReader::decode(std::string(reinterpret_cast<const char*>(data), size), "fuzz.fremo");
    } catch (const std::runtime_error&) {
        return 0;
    }

    std::int64_t lineCount = 1;
    for (char c : text) lineCount += c == '\n';

    const std::string base = "/work/project";
    const fremo::Checker::Result result = fremo::Checker::check(text, base, PretendFileExisting());
    for (const fremo::Diagnostic& diagnostic : result.diagnostics) {
        require(diagnostic.line >= 0 && diagnostic.line <= lineCount);
        require(!diagnostic.message.empty());
        (void)diagnostic.described("fuzz.fremo");
    }
    for (const fremo::Shot& shot : result.file.shots) require(shot.line >= 1 && shot.line <= lineCount);
    // The check that keeps no shots finds exactly the same.
    require(fremo::Checker::diagnostics(text, base, PretendFileExisting()) == result.diagnostics);
    // So does the check of the text arriving in pieces, one line a piece.
    {
        const PretendFileExisting files;
        fremo::Checker::Incremental checking(base, files);
        const std::string_view rest =
            fremo::readLineByLine(text, [&](std::string_view lines) { checking.read(lines); });
        require(checking.finish(rest) == result.diagnostics);
    }
    (void)fremo::Checker::escapingPaths(result.file, base);

    // The checker's layout problems come from a quicker cut; they are exactly those of the sections, right after the
    // parser's diagnostics.
    const fremo::Section::Sections sections = fremo::Section::of(text);
    const std::size_t parsed = fremo::FremoParser::parse(text, base).diagnostics.size();
    require(result.diagnostics.size() >= parsed + sections.diagnostics.size());
    for (std::size_t i = 0; i < sections.diagnostics.size(); ++i) {
        require(result.diagnostics[parsed + i] == sections.diagnostics[i]);
    }
    std::size_t previousEnd = 0;
    for (const fremo::Section& section : sections.sections) {
        require(!section.lines.isEmpty());
        require(section.lines.lowerBound >= previousEnd);
        require(section.lines.upperBound <= static_cast<std::size_t>(lineCount));
        if (section.shotLine) require(section.lines.contains(*section.shotLine));
        previousEnd = section.lines.upperBound;
    }
    return 0;
}
