// The whole check of a script at the reader's size limit: 1,000,000 bytes of realistic lines (settings, blocks,
// and shots with comments, labels, keys, waits, captures and per-shot settings), against the live file system.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/language/checker.hpp"
#include "core/language/diagnostic.hpp"
#include "core/language/reader.hpp"
#include "core/language/section.hpp"

namespace {

namespace fs = std::filesystem;

// A script of exactly `size` bytes, padded with notes at the end.
std::string realisticScript(std::size_t size) {
    std::string text =
        "# Screenshots of the demo application for the website.\n"
        "app build/Demo App.app\n"
        "save to website/assets/screenshots\n"
        "appearance light and dark\n"
        "desktop clean\n"
        "argument -AppleLanguages \"(en)\"\n"
        "argument -NSDoubleLocalizedStrings NO\n"
        "environment DEMO_DATA_DIR {tmp}/data\n"
        "copy demo-data to {tmp}/data\n"
        "wait for window up to 20 seconds\n"
        "output format png\n"
        "background design/wallpaper.png\n"
        "place at 200 120\n"
        "shadow on\n"
        "\n"
        "# Every launch starts with a window of the same size.\n"
        "startup\n"
        "resize window 1280 x 800\n"
        "press cmd+1\n"
        "\n"
        "before each shot\n"
        "press escape without focus\n"
        "\n"
        "after each shot\n"
        "press escape\n";
    static const char* const bodies[] = {
        "click \"Search\"\ntype \"hello world\"\npress return\nwait for \"Results\" up to 20 seconds\n"
        "capture window\n",
        "press cmd+,\nwait for \"General\"\nclick \"Advanced\"\nwait 0.5 seconds\ncapture window \"Advanced\"\n",
        "# A popover over the toolbar.\nclick at 120 40\nwait 0.5 seconds\ncapture window with overlay\n",
        "background design/other.png\nplace center\nshadow off\nresize window 900 x 700\n"
        "double click \"Document 1\"\ncapture window area 400 x 300 at 0 0\n",
        "click menu bar item\nwait 0.6 seconds\ncapture screen 560 x 380 at -180 0\npress escape\n",
        "appearance dark\nrestart no\nclick \"\xC3\x9C" "bersicht\"\npress cmd+shift+k\n"
        "type \"Gr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen \xE2\x80\x94 \\\"quoted\\\"\"\nwait 1 second\ncapture full screen\n",
    };
    for (int shot = 1; text.size() < size; ++shot) {
        const char* body = bodies[shot % 6];
        std::string block = "\n# Shot number " + std::to_string(shot) + ", kept for the gallery.\nshot " +
                            std::to_string(shot) + "-main-window\n" + body;
        if (text.size() + block.size() > size) break;
        text += block;
    }
    text += "\n";
    while (text.size() < size) {
        const std::size_t left = size - text.size();
        text += left > 80 ? "# " + std::string(77, '-') + "\n" : std::string(left, '#');
    }
    return text;
}

// The files the script names, so that its check finds them all.
void makeProjectFiles(const fs::path& path) {
    fs::create_directories(path / "build/Demo App.app/Contents");
    fs::create_directories(path / "design");
    fs::create_directories(path / "demo-data");
    std::ofstream(path / "design/wallpaper.png") << "png";
    std::ofstream(path / "design/other.png") << "png";
}

class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "fremo-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
        makeProjectFiles(path);
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

void checkWholeFile(benchmark::State& state) {
    const Folder folder;
    const std::string text = realisticScript(static_cast<std::size_t>(fremo::FremoFileReader::maxSize));
    const fremo::LiveFileExisting files;
    std::size_t diagnostics = 0;
    for (auto _ : state) {
        const fremo::Checker::Result result = fremo::Checker::check(text, folder.path.string(), files);
        diagnostics = result.diagnostics.size();
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.counters["diagnostics"] = static_cast<double>(diagnostics);
}
BENCHMARK(checkWholeFile)->Unit(benchmark::kMillisecond);

void sectionsOnly(benchmark::State& state) {
    const std::string text = realisticScript(static_cast<std::size_t>(fremo::FremoFileReader::maxSize));
    for (auto _ : state) benchmark::DoNotOptimize(fremo::Section::of(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(sectionsOnly)->Unit(benchmark::kMillisecond);

void readAndDecode(benchmark::State& state) {
    const Folder folder;
    const std::string text = realisticScript(static_cast<std::size_t>(fremo::FremoFileReader::maxSize));
    const std::string path = (folder.path / "screenshots.fremo").string();
    std::ofstream(path, std::ios::binary) << text;
    for (auto _ : state) benchmark::DoNotOptimize(fremo::FremoFileReader::text(path));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(readAndDecode)->Unit(benchmark::kMillisecond);

// What "fremo check" does once started: the file read in pieces, each checked as it arrives.
void readAndCheckInPieces(benchmark::State& state) {
    const Folder folder;
    const std::string text = realisticScript(static_cast<std::size_t>(fremo::FremoFileReader::maxSize));
    const std::string path = (folder.path / "screenshots.fremo").string();
    std::ofstream(path, std::ios::binary) << text;
    const fremo::LiveFileExisting files;
    for (auto _ : state) {
        fremo::Checker::Incremental checking(folder.path.string(), files);
        const std::string rest =
            fremo::FremoFileReader::readLines(path, [&](std::string_view lines) { checking.read(lines); });
        benchmark::DoNotOptimize(checking.finish(rest));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(readAndCheckInPieces)->Unit(benchmark::kMillisecond);

}  // namespace

// "--write-project=FOLDER" writes the script (as FOLDER/screenshots.fremo) and the files it names instead of
// measuring, so that a whole "fremo check" process can be timed on the same text.
int main(int argc, char** argv) {
    static constexpr std::string_view option = "--write-project=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.substr(0, option.size()) != option) continue;
        const fs::path folder(argument.substr(option.size()));
        makeProjectFiles(folder);
        std::ofstream(folder / "screenshots.fremo", std::ios::binary)
            << realisticScript(static_cast<std::size_t>(fremo::FremoFileReader::maxSize));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
