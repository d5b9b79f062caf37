// What the building-file and house packages ask of the platform, timed as they meet it:
// - BM_HelpText: `tessera --help`'s text, the packages' command rows gathered without loading a
//   package (the program's start-up and the write to the terminal are not included);
// - BM_DependencyCheck: the load-order check over sixty entries declaring dependencies;
// - BM_FindNodesWithMeta: the cells with metadata in a box of 4,096,000 cells holding 100
//   records, all its sections present in memory;
// - BM_AreaProtected: the default box query over 65^3 cells, each asked of is_protected
//   (nothing protected, so every cell is asked).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/server/console.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "game/packages.h"

namespace tessera {
namespace {

void BM_HelpText(benchmark::State& state) {
    for (auto _ : state) {
        std::string text = Console::help_text(game_console_help());
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_HelpText)->Unit(benchmark::kMillisecond);

struct Empty : Package {
    using Package::Package;
    void load() override {}
};

void BM_DependencyCheck(benchmark::State& state) {
    // Each entry depends on the three before it and follows the one before those.
    std::vector<PackageEntry> order;
    for (int i = 0; i < 60; ++i) {
        PackageDeps deps;
        for (int d = 1; d <= 3 && i - d >= 0; ++d) deps.depends.push_back("p" + std::to_string(i - d));
        if (i >= 4) deps.follows.push_back("p" + std::to_string(i - 4));
        deps.follows.push_back("absent" + std::to_string(i));
        order.push_back(package_entry<Empty>("p" + std::to_string(i), std::move(deps)));
    }
    for (auto _ : state) benchmark::DoNotOptimize(check_load_order(order));
}
BENCHMARK(BM_DependencyCheck)->Unit(benchmark::kMicrosecond);

void BM_FindNodesWithMeta(benchmark::State& state) {
    Server server;
    server.settings().set("mg_name", "singlenode");
    server.apply_settings();
    // 160^3 cells: 1,000 sections.
    const Pos lo{-80, -80, -80}, hi{79, 79, 79};
    for (int z = -5; z < 5; ++z)
        for (int y = -5; y < 5; ++y)
            for (int x = -5; x < 5; ++x) server.world().ensure_section({x, y, z});
    for (int i = 0; i < 100; ++i)
        server.world().get_meta({(i * 37) % 160 - 80, (i * 53) % 160 - 80, (i * 71) % 160 - 80})
            .set_string("owner", "ana");
    for (auto _ : state) {
        auto found = server.world().find_nodes_with_meta(hi, lo);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindNodesWithMeta)->Unit(benchmark::kMillisecond);

void BM_AreaProtected(benchmark::State& state) {
    Server server;
    for (auto _ : state)
        benchmark::DoNotOptimize(server.routines().is_area_protected({0, 0, 0}, {64, 64, 64}, "ana"));
}
BENCHMARK(BM_AreaProtected)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
