#include "tests/journeys/turn_meter.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fremo::journeys {

TurnMeter::TurnMeter() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fremo-turns.XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder for the turn meter");
    folder_ = pattern;
    file_ = folder_ + "/turns";
}

TurnMeter::~TurnMeter() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::map<std::string, std::string> TurnMeter::environment() const { return {{"FREMO_TURNS_FILE", file_}}; }

bool TurnMeter::measured() const {
    std::error_code error;
    return std::filesystem::file_size(file_, error) > 0 && !error;
}

std::chrono::nanoseconds TurnMeter::longest(std::chrono::steady_clock::time_point from,
                                            std::chrono::steady_clock::time_point to) const {
    std::ifstream turns(file_);
    long long start = 0, length = 0, longest = 0;
    const long long first = std::chrono::nanoseconds(from.time_since_epoch()).count();
    const long long last = std::chrono::nanoseconds(to.time_since_epoch()).count();
    while (turns >> start >> length)
        if (start >= first && start <= last) longest = std::max(longest, length);
    return std::chrono::nanoseconds(longest);
}

}  // namespace fremo::journeys
