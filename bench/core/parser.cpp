// Throughput of the lexical level and the parser on a script of the largest size the reader accepts.
#include <benchmark/benchmark.h>

#include <string>

#include "core/language/parser.hpp"
#include "core/language/tokenizer.hpp"

namespace {

// A realistic script of about `size` bytes: settings, blocks, and many shots with every kind of step.
std::string script(std::size_t size, bool unicode) {
    std::string text =
        "# Screenshots of the app\n"
        "app \"build/My App.app\"\n"
        "save to website/assets\n"
        "appearance light and dark\n"
        "argument -AppleLanguages \"(en)\"\n"
        "environment GREETING hello world\n"
        "copy demo-data to {tmp}/data\n"
        "wait for window up to 10 seconds\n"
        "background design/wallpaper.png\n"
        "place at 200 120\n"
        "\n"
        "startup\n"
        "press cmd+n\n"
        "resize window 1280 x 800\n"
        "\n";
    const std::string name = unicode ? "\xC3\x9C"
                                       "bersicht caf\xC3\xA9"
                                     : "overview";
    for (int i = 0; text.size() < size; ++i) {
        text += "\nshot " + name + " " + std::to_string(i) + "  # shot number " + std::to_string(i) + "\n";
        text += "  click \"Save As\u2026\"\n";
        text += "  wait for \"Saved\" up to 20 seconds\n";
        text += "  type \"hello \\\"world\\\"\"\n";
        text += "  press cmd+shift+k without focus\n";
        text += "  double click at 120 40\n";
        text += "  wait 0.5 seconds\n";
        text += "  shadow off\n";
        text += "  capture window \"Main\" area 400 x 500 at 0 0 with overlay\n";
    }
    text.resize(size);
    return text;
}

void BM_RawLines(benchmark::State& state) {
    const std::string text = script(1'000'000, state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(fremo::rawLines(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RawLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Parse(benchmark::State& state) {
    const std::string text = script(1'000'000, state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(fremo::FremoParser::parse(text, "/work/shots"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Parse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
