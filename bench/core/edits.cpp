// The structured edits on a large script: what one keystroke in a visual editor field costs.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/editing/setup_block.hpp"
#include "core/editing/shot_block.hpp"
#include "core/editing/shot_edits.hpp"

namespace {

// A script of `shots` shots of eight lines each, after a setup and a startup block.
std::string script(int shots) {
    std::string text = "app build/Demo.app # the app\nsave to shots\nappearance light and dark\nshadow off\n\n"
                       "startup\nwait 1 second\n\n";
    for (int i = 0; i < shots; ++i) {
        const std::string n = std::to_string(i);
        text += "# shot number " + n + "\nshot s" + n + "\nappearance dark\nclick \"New Document\"\ntype \"hello " + n +
                "\"\npress cmd+shift+k\nwait for \"Done\" up to 5 seconds\ncapture window \"Main\" area 400 x 300 at 0 0\n\n";
    }
    return text;
}

void ShotBlockFindAndReplace(benchmark::State& state) {
    const std::string text = script(static_cast<int>(state.range(0)));
    const std::string name = "s" + std::to_string(state.range(0) / 2);
    for (auto _ : state) {
        std::optional<fremo::ShotBlock> block = fremo::ShotBlock::find(name, text);
        block->lines.push_back(fremo::ShotLine::step(fremo::EditableStep::Wait{1}));
        benchmark::DoNotOptimize(block->replacing(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ShotBlockFindAndReplace)->Arg(10)->Arg(200)->Arg(2000);

void SetupBlockFindAndReplace(benchmark::State& state) {
    const std::string text = script(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        fremo::SetupBlock block = fremo::SetupBlock::find(text);
        block.set(fremo::SetupSetting::Kind::shadow, fremo::SetupSetting::Shadow{true});
        benchmark::DoNotOptimize(block.replacing(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(SetupBlockFindAndReplace)->Arg(10)->Arg(200)->Arg(2000);

void Fingerprint(benchmark::State& state) {
    const std::string text = script(static_cast<int>(state.range(0)));
    const std::string name = "s" + std::to_string(state.range(0) / 2);
    for (auto _ : state) benchmark::DoNotOptimize(fremo::ShotEdits::fingerprint(name, text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(Fingerprint)->Arg(10)->Arg(200)->Arg(2000);

void Reordering(benchmark::State& state) {
    const int shots = static_cast<int>(state.range(0));
    const std::string text = script(shots);
    std::vector<std::string> names;
    for (int i = shots - 1; i >= 0; --i) names.push_back("s" + std::to_string(i));
    for (auto _ : state) benchmark::DoNotOptimize(fremo::ShotEdits::reordering(names, text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(Reordering)->Arg(10)->Arg(200)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
