// The entry point of the benchmarks that show widgets: a widget application, offscreen unless a platform is set.
#include "bench/support/widgets_main.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <vector>

namespace fremo::bench {

namespace {
std::vector<std::function<void()>>& releases() {
    static std::vector<std::function<void()>> list;
    return list;
}
}  // namespace

void atApplicationEnd(std::function<void()> release) { releases().push_back(std::move(release)); }

}  // namespace fremo::bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Newest first, as statics would go.
    auto& releases = fremo::bench::releases();
    for (auto it = releases.rbegin(); it != releases.rend(); ++it) (*it)();
    releases.clear();
    return 0;
}
