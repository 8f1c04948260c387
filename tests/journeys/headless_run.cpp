// fremo-headless-run BUNDLE SCRIPT: opens Fremo on a script on the current desktop, presses Run All as a user
// would (through the accessibility tree, agreeing to the warnings before a run), waits for the run to end and
// prints the pictures written and where they are. scripts/run uses it on a private headless desktop.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include "tests/journeys/journey_support.hpp"

using namespace fremo::journeys;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

bool isPicture(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".webp" ||
           extension == ".heic" || extension == ".tiff";
}

// The pictures under the script's folder written since `since`, by path.
std::set<fs::path> picturesSince(const fs::path& folder, fs::file_time_type since) {
    std::set<fs::path> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        if (it->is_symlink()) {
            it.disable_recursion_pending();  // never walk into the application bundle beside the script
            continue;
        }
        if (it->is_regular_file() && isPicture(it->path()) && it->last_write_time() >= since) found.insert(it->path());
    }
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: fremo-headless-run BUNDLE SCRIPT\n";
        return 2;
    }
    const std::string bundle = argv[1];
    const fs::path script = fs::absolute(argv[2]);
    const fs::path folder = script.parent_path();
    const auto started = fs::file_time_type::clock::now() - 1s;

    FremoProcess fremo(bundle, {script.string()}, {}, (fs::temp_directory_path() / "fremo-headless.log").string());
    Desk desk;
    const pid_t pid = fremo.pid();
    auto fail = [&](const std::string& what) {
        std::cerr << "fremo-headless-run: " << what << "\n";
        if (!fremo.running()) std::cerr << fremo.output();
        return 1;
    };
    if (pid <= 0) return fail("Fremo could not be started from " + bundle);

    std::cout << "Fremo is open on " << script.string() << "; pressing " << Seen::runAll << "." << std::endl;
    if (!pastOnboarding(desk, pid)) return fail("Fremo's window did not show");
    // Agree to each warning before the run until the run shows it has started.
    std::string problem;
    if (!pressRunAll(desk, pid, &problem) && picturesSince(folder, started).empty()) {
        if (desk.shows(pid, Seen::fixProblemsFirst)) return fail("the script has problems: fremo check " + script.string());
        return fail(problem);
    }
    if (!waitForRunToEnd(desk, pid, 15min)) return fail("the run did not end within 15 minutes");

    const auto failures = desk.textsContaining(pid, "failed:");
    for (const auto& line : failures) std::cout << line << "\n";
    const auto pictures = picturesSince(folder, started);
    std::cout << pictures.size() << (pictures.size() == 1 ? " picture" : " pictures") << " written";
    if (!pictures.empty()) std::cout << " in " << pictures.begin()->parent_path().string();
    std::cout << ":\n";
    for (const auto& picture : pictures) std::cout << "  " << picture.string() << "\n";
    return failures.empty() && !pictures.empty() ? 0 : 1;
}
