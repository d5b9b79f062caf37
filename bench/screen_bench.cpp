// Building a large screen description (200 elements, a quarter of them carrying escaped
// outside text), and reading it back.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/ui/screen.h"

namespace {

using tessera::escape;
using tessera::screen_xy;

// The function-local static is built on the first call and lives until exit, so later builds pay
// only for the lookup and the returned reference stays valid.
const std::vector<std::string>& outside_texts() {
    static const std::vector<std::string> texts = {
        "Chest (owned by ana)", "My book; [draft], part 1", "default:torch 20",
        "Stone Brick Stair",    "Steel Pickaxe\nWear: 13%", "a,b;c[d]e\\f",
    };
    return texts;
}

std::string build_screen() {
    const auto& texts = outside_texts();
    tessera::ScreenBuilder b(16 * 1024);
    b.add("size", {screen_xy(10, 9.1)})
        .add("bgcolor", {"#080808BB", "true"})
        .add("listcolors", {"#00000069", "#5A5A5A", "#141318", "#30434C", "#FFF"})
        .add("background", {"5,5", "1,1", "gui_formbg_creative.png", "true"});
    // These 196 elements and the four added above make the 200; a change to either count must keep
    // the sum, which the benchmark names state.
    for (int i = 0; i < 196; ++i) {
        // Integer division gives the row: i = 195 lands in column 3 of row 24, so x = 3.3 and y =
        // 9.6. Since 8 is a multiple of 4, each column holds a single kind of element.
        double x = (i % 8) * 1.1, y = (i / 8) * 0.4;
        switch (i % 4) {
            case 0:
                b.add("label", {screen_xy(x, y), escape(texts[i % texts.size()])});
                break;
            case 1:
                b.add("item_image_button",
                      {screen_xy(x, y), "1,1", "default:dirt 5", "goods#" + std::to_string(i), ""});
                break;
            case 2:
                b.add("image", {screen_xy(x, y), "1,1", "gui_hb_bg.png"});
                break;
            default:
                b.add("image_button_exit", {screen_xy(x, y), "1.2,1.2", "btn_x.png", "quit", ""});
                break;
        }
    }
    return b.take();
}

void BM_BuildScreen200(benchmark::State& state) {
    // Each pass starts from a new builder, so escaping, joining and allocation all count.
    for (auto _ : state) {
        std::string desc = build_screen();
        benchmark::DoNotOptimize(desc.data());
    }
}
BENCHMARK(BM_BuildScreen200)->Unit(benchmark::kMicrosecond);

void BM_EscapeText(benchmark::State& state) {
    std::string text(1024, 'a');
    // Indices 0, 7, ... 1022 become semicolons, 147 of the 1024 characters.
    for (size_t i = 0; i < text.size(); i += 7) text[i] = ';';
    for (auto _ : state) {
        std::string e = escape(text);
        benchmark::DoNotOptimize(e.data());
    }
    // Throughput counts input bytes, not the length of the escaped result.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_EscapeText);

void BM_ParseScreen200(benchmark::State& state) {
    // Built once outside the loop, so that only parsing is timed.
    std::string desc = build_screen();
    for (auto _ : state) {
        auto elements = tessera::parse_screen(desc);
        benchmark::DoNotOptimize(elements.data());
    }
}
BENCHMARK(BM_ParseScreen200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
