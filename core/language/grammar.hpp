#pragma once

#include <string>
#include <vector>

namespace fremo {

// The language reference of the script file as data. The tables are built once, on first use, and never change;
// they may be read from any thread.
struct Grammar {
    Grammar() = delete;

    // Where a line may stand in a script.
    enum class Scope {
        project,         // only in the project part, before the first shot
        projectAndShot,  // in the project part, or in a shot for that shot alone
        shot,            // a step, inside a shot or a block
        startsShot,      // the line that starts a shot
        startsBlock,     // a line that starts a block
    };

    struct Entry {
        std::string word;     // the words that start the line, as the reference shows them
        std::string example;  // a complete example line, ready to be inserted into a script
        std::string meaning;  // what the line does; words in backticks are code
        Scope scope = Scope::shot;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // The settings, in the reference's order (15 entries).
    static const std::vector<Entry>& settings();
    // The shot and block headers and the steps, in the reference's order (22 entries).
    static const std::vector<Entry>& steps();
    // Every word that can begin an instruction: the first word of each entry of both tables, once each, sorted by
    // character codes. The parser suggests from this list.
    static const std::vector<std::string>& knownFirstWords();
};

}  // namespace fremo
