// The projects the outside benchmarks open in Fremo: a script of a given size and shape beside the demo
// application, with a picture for every shot and appearance, taken and accepted (their fingerprints stored) as
// after a run, so that every shot is up to date. The pictures are made once and kept between runs.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/journeys/journey_support.hpp"

namespace fremo::bench {

struct ProjectShape {
    std::string name;           // also the name of its folder of kept pictures
    std::size_t bytes = 0;      // the script's size, at most
    std::size_t shots = 0;      // when not 0: exactly this many shots, short ones, filled up to `bytes` with notes
    int pictureWidth = 320, pictureHeight = 200;
    bool pictures = true;       // every shot's pictures taken
    std::size_t longLine = 0;   // when not 0: the first line, a note, runs on to this many characters
};

// A script of 10 KB; of 1 MB with about 10,000 shots; of 1 MB with 15,148 short shots.
ProjectShape smallScript();
ProjectShape largeScript();
ProjectShape shortShotsScript();
// A script of 10 KB under a first line, a note running on in one run of letters, of `length` characters.
ProjectShape longLineScript(std::size_t length);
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
