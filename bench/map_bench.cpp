// Map cell reads and writes against a plain array holding the same cells: the map's section
// lookup (with its cache of recent sections) should cost no more than a small factor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/world/map.h"

namespace tessera {
namespace {

constexpr int SIDE = 64;  // 4 x 4 x 4 sections

struct PlainArray {
    std::vector<MapNode> cells = std::vector<MapNode>(SIDE * SIDE * SIDE);
    static size_t index(Pos p) { return size_t(p.x) + size_t(SIDE) * (size_t(p.y) + size_t(SIDE) * size_t(p.z)); }
    MapNode get(Pos p) const { return cells[index(p)]; }
    void set(Pos p, MapNode n) { cells[index(p)] = n; }
};

// The same cells in the map's own layout (one array per byte kind), without sections: what
// the section lookup costs on its own.
struct PlainSplitArrays {
    std::vector<ContentId> ids = std::vector<ContentId>(SIDE * SIDE * SIDE);
    std::vector<uint8_t> param1 = std::vector<uint8_t>(SIDE * SIDE * SIDE);
    std::vector<uint8_t> param2 = std::vector<uint8_t>(SIDE * SIDE * SIDE);
    MapNode get(Pos p) const {
        const size_t i = PlainArray::index(p);
        return {ids[i], param1[i], param2[i]};
    }
    void set(Pos p, MapNode n) {
        const size_t i = PlainArray::index(p);
        ids[i] = n.id;
        param1[i] = n.param1;
        param2[i] = n.param2;
    }
};

// The cells a benchmark runs on; the map needs its sections made first.
template <class Cells>
Cells& cells() {
    static Cells c;
    return c;
}

template <>
Map& cells<Map>() {
    static Map map;
    if (map.section_count() == 0)
        for (int z = 0; z < SIDE / 16; ++z)
            for (int y = 0; y < SIDE / 16; ++y)
                for (int x = 0; x < SIDE / 16; ++x) map.ensure_section({x, y, z});
    return map;
}

std::vector<Pos> scan_order() {
    std::vector<Pos> out;
    for (int z = 0; z < SIDE; ++z)
        for (int y = 0; y < SIDE; ++y)
            for (int x = 0; x < SIDE; ++x) out.push_back({x, y, z});
    return out;
}

// Random cells within a small neighbourhood of a moving point, as a block action or a
// neighbour check reads the map.
std::vector<Pos> local_walk() {
    std::mt19937 rng(42);
    std::vector<Pos> out;
    Pos at{32, 32, 32};
    for (int i = 0; i < SIDE * SIDE * SIDE; ++i) {
        at.x = std::clamp(at.x + int(rng() % 3) - 1, 1, SIDE - 2);
        at.y = std::clamp(at.y + int(rng() % 3) - 1, 1, SIDE - 2);
        at.z = std::clamp(at.z + int(rng() % 3) - 1, 1, SIDE - 2);
        out.push_back(at + Pos{int(rng() % 3) - 1, int(rng() % 3) - 1, int(rng() % 3) - 1});
    }
    return out;
}

std::vector<Pos> scattered() {
    std::mt19937 rng(7);
    std::vector<Pos> out;
    for (int i = 0; i < SIDE * SIDE * SIDE; ++i)
        out.push_back({int(rng() % SIDE), int(rng() % SIDE), int(rng() % SIDE)});
    return out;
}

const std::vector<Pos>& pattern(int which) {
    static const std::vector<Pos> patterns[3] = {scan_order(), local_walk(), scattered()};
    return patterns[which];
}

void label(benchmark::State& state) {
    static const char* names[] = {"scan", "local", "scattered"};
    state.SetLabel(names[state.range(0)]);
    state.SetItemsProcessed(int64_t(state.iterations()) * SIDE * SIDE * SIDE);
}

template <class Cells>
void BM_Get(benchmark::State& state) {
    const Cells& c = cells<Cells>();
    const auto& ps = pattern(int(state.range(0)));
    for (auto _ : state) {
        unsigned sum = 0;
        for (const Pos& p : ps) sum += c.get(p).id;
        benchmark::DoNotOptimize(sum);
    }
    label(state);
}

template <class Cells>
void BM_Set(benchmark::State& state) {
    Cells& c = cells<Cells>();
    const auto& ps = pattern(int(state.range(0)));
    uint16_t v = 0;
    for (auto _ : state) {
        for (const Pos& p : ps) c.set(p, MapNode{v++, 0, 0});
        benchmark::ClobberMemory();
    }
    label(state);
}

BENCHMARK_TEMPLATE(BM_Get, PlainArray)->DenseRange(0, 2);
BENCHMARK_TEMPLATE(BM_Get, PlainSplitArrays)->DenseRange(0, 2);
BENCHMARK_TEMPLATE(BM_Get, Map)->DenseRange(0, 2);
BENCHMARK_TEMPLATE(BM_Set, PlainArray)->DenseRange(0, 2);
BENCHMARK_TEMPLATE(BM_Set, PlainSplitArrays)->DenseRange(0, 2);
BENCHMARK_TEMPLATE(BM_Set, Map)->DenseRange(0, 2);

}  // namespace
}  // namespace tessera

BENCHMARK_MAIN();
