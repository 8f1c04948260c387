// The projects the outside benchmarks open in Fremo: a script of a given size and shape beside the demo
// application, with a picture for every shot and appearance, taken and accepted (their fingerprints stored) as
// after a run, so that every shot is up to date. The pictures are made once and kept between runs.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/writing.hpp"
#include "tests/journeys/journey_support.hpp"

namespace fremo::bench {

struct ProjectShape {
    std::string name;           // also the name of its folder of kept pictures
    std::size_t bytes = 0;      // the script's size, at most
    std::size_t shots = 0;      // when not 0: exactly this many shots, short ones, filled up to `bytes` with notes
    int pictureWidth = 320, pictureHeight = 200;
    bool pictures = true;       // every shot's pictures taken
    std::size_t longLine = 0;   // when not 0: a note that runs on to this many UTF-16 units, the first line
    Writing writing = writings[0];  // what the long note runs on in
    bool longLineLast = false;  // the long note is the last line instead
};

// A script of 10 KB; of 1 MB with about 10,000 shots; of 1 MB with 15,148 short shots.
ProjectShape smallScript();
ProjectShape largeScript();
ProjectShape shortShotsScript();
// A script of 10 KB with a line, a note running on in one run of a writing (letters when none is named) to `length`
// UTF-16 units: its first line, or its last.
ProjectShape longLineScript(std::size_t length, const Writing& writing = writings[0], bool last = false);
// The longest such line of a writing that a script file may hold (at most 1,000,000 bytes), in UTF-16 units: fewer
// units for a writing of more bytes each.
std::size_t longestLine(const Writing& writing);
// 1,000 shots with a light and a dark picture each, of 1280 x 800.
ProjectShape galleryProject();

struct Project {
    std::string text;
    std::vector<std::string> shots;
};

// Writes the shape's script and (the first time) its pictures; links the pictures into the user's project, stores
// the shots' fingerprints and the editor mode in the user's settings, and remembers the script as the open file and
// the first of the recent files, as the last session left them.
Project prepare(const ProjectShape& shape, journeys::JourneyUser& user, const std::string& mode = "source");

// Starts Fremo as the user, from the bundle built beside the benchmarks, or from the one $FREMO_BENCH_APP names (to
// measure another build in the same minutes), with `extra` added to the user's environment.
std::unique_ptr<journeys::FremoProcess> launchFremo(journeys::JourneyUser& user,
                                                    const std::map<std::string, std::string>& extra = {});

// Where kept pictures live: $FREMO_BENCH_DATA, or bench-data beside the build's benchmarks.
std::string dataFolder();

}  // namespace fremo::bench
