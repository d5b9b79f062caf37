// Console throughput: a script of 10,000 commands (block writes and reads, metadata, a player's
// inventory and moves), excluding any steps. The goal is 50,000 commands per second or more.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/server/console.h"
#include "engine/server/server.h"
#include "engine/host/game.h"

namespace {

// Each pass adds exactly one line, so i is also the line's index and the script is the same on
// every run.
std::vector<std::string> make_script(int n) {
    std::vector<std::string> lines;
    lines.reserve(n);
    for (int i = 0; static_cast<int>(lines.size()) < n; ++i) {
        // Walks a 16 x 16 layer at y 1 and starts over after 256 commands: i = 17 gives "1,1,1".
        const std::string p = std::to_string(i % 16) + ",1," + std::to_string((i / 16) % 16);
        // Five kinds against 256 cells share no factor, so within 1,280 commands each cell meets
        // all four block commands.
        switch (i % 5) {
            case 0: lines.push_back("setnode " + p + " unknown"); break;
            case 1: lines.push_back("node " + p); break;
            case 2: lines.push_back("setmeta " + p + " k v" + std::to_string(i)); break;
            case 3: lines.push_back("meta " + p); break;
            default: lines.push_back("move ana " + std::to_string(i % 7) + ",2,0"); break;
        }
    }
    return lines;
}

void BM_ConsoleScript(benchmark::State& state) {
    const auto script = make_script(10000);
    for (auto _ : state) {
        state.PauseTiming();
        // A new server for each iteration, so no blocks or metadata carry over from the previous
        // one.
        tessera::Server server;
        server.settings().set("mg_name", "singlenode");
        tessera::Game game(server);
        game.load({});
        std::ostringstream out;
        tessera::Console console(game.server(), out);
        // The script's move lines name ana, so she has to join before it runs.
        console.execute("join ana");
        state.ResumeTiming();
        for (const auto& line : script) console.execute(line);
        benchmark::DoNotOptimize(out.str().size());
    }
    // Reported as commands per second: 200 ms an iteration is 50,000.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(script.size()));
}
BENCHMARK(BM_ConsoleScript)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
