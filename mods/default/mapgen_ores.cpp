// The ore rules of both sets: strata, then blobs, then scatter ores, ore by ore. The order
// matters: blobs replace stone before any scatter ore is placed, and clay (in sand) comes
// before every other blob.
#include <vector>

#include "engine/mapgen/registries.h"
#include "mods/default/mapgen_tables.h"

namespace tessera::default_ {

namespace {

constexpr int UP = MAPGEN_Y_MAX;
constexpr int DOWN = MAPGEN_Y_MIN;

// --- blobs: every blob of both sets shares its shape but for the seed ------------------------

struct BlobRow {
    const char* ore;
    std::vector<const char*> hosts;
    int y_min, y_max;
    int32_t seed;
    std::vector<const char*> biomes;  // empty: all
};

OreDef blob_def(const BlobRow& row) {
    OreDef o;
    o.ore_type = OreType::Blob;
    o.ore = mapgen_node(row.ore);
    o.wherein = mapgen_nodes(row.hosts);
    o.clust_scarcity = 16 * 16 * 16;
    o.clust_size = 5;
    o.y_min = row.y_min;
    o.y_max = row.y_max;
    o.noise_threshold = 0;
    NoiseParams np = mapgen_noise(0.5, 0.2, 5, row.seed, 1);
    np.persistence = 0;
    o.noise_params = np;
    o.biomes.assign(row.biomes.begin(), row.biomes.end());
    return o;
}

// --- scatter ores: host stone only ------------------------------------------------------------

struct ScatterRow {
    const char* ore;
    int scarcity_side;  // one cluster per side³ cells
    int ores_per_cluster;
    int cluster_size;
    int y_min, y_max;
};

OreDef scatter_def(const ScatterRow& row) {
    OreDef o;
    o.ore_type = OreType::Scatter;
    o.ore = mapgen_node(row.ore);
    o.wherein = {mapgen_node("stone")};
    o.clust_scarcity = row.scarcity_side * row.scarcity_side * row.scarcity_side;
    o.clust_num_ores = row.ores_per_cluster;
    o.clust_size = row.cluster_size;
    o.y_min = row.y_min;
    o.y_max = row.y_max;
    return o;
}

// --- strata: one noise field for all five, so the layers of a biome run parallel -----------

struct StratumRow {
    const char* ore;
    const char* host;
    int y_min, y_max;
    int thickness;
    double noise_offset, noise_scale;
    const char* biome;
};

OreDef stratum_def(const StratumRow& row) {
    OreDef o;
    o.ore_type = OreType::Stratum;
    o.ore = mapgen_node(row.ore);
    o.wherein = {mapgen_node(row.host)};
    o.clust_scarcity = 1;
    o.y_min = row.y_min;
    o.y_max = row.y_max;
    // No persistence given: a single octave has no use for it.
    o.noise_params = mapgen_noise(row.noise_offset, row.noise_scale, 128, 90122, 1);
    o.stratum_thickness = row.thickness;
    o.biomes = {row.biome};
    return o;
}

// --- the "v6" set ----------------------------------------------------------------------------

// clang-format off
// ore       hosts                        y_min  y_max   seed
const std::vector<BlobRow> MGV6_BLOBS = {
    {"clay",   {"sand"},                    -15,     0,  -316, {}},
    {"sand",   {"stone", "desert_stone"},   -31,     0,  2316, {}},
    {"dirt",   {"stone"},                   -31,    UP, 17676, {}},
    {"gravel", {"stone"},                  DOWN,    UP,   766, {}},
};
// clang-format on

// clang-format off
// ore                  per side³  ores  size  y_min  y_max
constexpr ScatterRow MGV6_SCATTER[] = {
    {"stone_with_coal",      8,     9,   3,   1025,    UP},
    {"stone_with_coal",      8,     8,   3,   DOWN,   256},
    {"stone_with_coal",     24,    27,   6,   DOWN,     0},
    {"stone_with_iron",      9,    12,   3,   1025,    UP},
    {"stone_with_iron",      7,     5,   3,   DOWN,    32},
    {"stone_with_iron",     24,    27,   6,   DOWN,   -32},
    {"stone_with_copper",    9,     5,   3,   1025,    UP},
    {"stone_with_copper",   12,     4,   3,    -63,   -12},
    {"stone_with_copper",    9,     5,   3,   DOWN,   -64},
    {"stone_with_tin",      10,     5,   3,   1025,    UP},
    {"stone_with_tin",      13,     4,   3,   -127,   -32},
    {"stone_with_tin",      10,     5,   3,   DOWN,  -128},
    {"stone_with_gold",     13,     5,   3,   1025,    UP},
    {"stone_with_gold",     15,     3,   2,   -127,   -40},
    {"stone_with_gold",     13,     5,   3,   DOWN,  -128},
    {"stone_with_mese",     14,     5,   3,   1025,    UP},
    {"stone_with_mese",     18,     3,   2,   -127,   -40},
    {"stone_with_mese",     14,     5,   3,   DOWN,  -128},
    {"stone_with_diamond",  15,     4,   3,   1025,    UP},
    {"stone_with_diamond",  17,     4,   3,   -199,  -100},
    {"stone_with_diamond",  15,     4,   3,   DOWN,  -200},
    {"mese",                36,     3,   2,   1025,    UP},
    {"mese",                36,     3,   2,   DOWN,  -256},
};
// clang-format on

// --- the general set -------------------------------------------------------------------------

// clang-format off
// ore                 host            y_min y_max thick offset scale biome
constexpr StratumRow STRATA[] = {
    {"silver_sandstone", "stone",         10,   46,   4,    28,   16,  "cold_desert"},
    {"silver_sandstone", "stone",          6,   42,   2,    24,   16,  "cold_desert"},
    {"desert_sandstone", "desert_stone",  10,   46,   4,    28,   16,  "desert"},
    {"desert_sandstone", "desert_stone",   6,   42,   2,    24,   16,  "desert"},
    {"sandstone",        "desert_stone",   3,   39,   2,    21,   16,  "desert"},
};
// clang-format on

// clang-format off
// ore            hosts      y_min  y_max   seed   biomes (empty: all)
const std::vector<BlobRow> BLOBS = {
    {"clay",        {"sand"},    -15,     0,  -316, {}},
    {"silver_sand", {"stone"},  DOWN,    UP,  2316, {}},
    {"dirt",        {"stone"},   -31,    UP, 17676,
     {"taiga", "snowy_grassland", "grassland", "coniferous_forest", "deciduous_forest",
      "deciduous_forest_shore", "rainforest", "rainforest_swamp"}},
    {"gravel",      {"stone"},  DOWN,    UP,   766, {}},
};
// clang-format on

// clang-format off
// ore                  per side³  ores  size  y_min  y_max
constexpr ScatterRow SCATTER[] = {
    {"stone_with_coal",      8,     9,   3,   1025,    UP},
    {"stone_with_coal",      8,     8,   3,    -31,   256},
    {"stone_with_coal",     12,    30,   4,   DOWN,   -32},
    {"stone_with_tin",      10,     5,   3,   1025,    UP},
    {"stone_with_tin",      13,     4,   3,    -31,   -16},
    {"stone_with_tin",      10,     5,   3,   DOWN,   -32},
    {"stone_with_copper",    9,     5,   3,   1025,    UP},
    {"stone_with_copper",   12,     4,   3,    -31,   -12},
    {"stone_with_copper",    9,     5,   3,   DOWN,   -32},
    {"stone_with_iron",      9,    12,   3,   1025,    UP},
    {"stone_with_iron",      7,     5,   3,    -31,    32},
    {"stone_with_iron",     12,    28,   5,   DOWN,   -32},
    {"stone_with_gold",     13,     5,   3,   1025,    UP},
    {"stone_with_gold",     15,     3,   2,    -31,    12},
    {"stone_with_gold",     12,     5,   3,   DOWN,   -32},
    {"stone_with_mese",     14,     5,   3,   1025,    UP},
    {"stone_with_mese",     18,     3,   2,    -49,   -32},
    {"stone_with_mese",     13,     5,   3,   DOWN,   -50},
    {"stone_with_diamond",  15,     4,   3,   1025,    UP},
    {"stone_with_diamond",  15,     4,   3,    -51,   -44},
    {"stone_with_diamond",  14,     5,   3,   DOWN,   -52},
    {"mese",                36,     3,   2,   1025,    UP},
    {"mese",                24,     3,   2,    -64,   -50},
    {"mese",                22,     5,   3,   DOWN,   -65},
};
// clang-format on

}  // namespace

void register_mgv6_ore_table(MapgenRegistry& r) {
    for (const BlobRow& row : MGV6_BLOBS) r.register_ore(blob_def(row));
    for (const ScatterRow& row : MGV6_SCATTER) r.register_ore(scatter_def(row));
}

void register_ore_table(MapgenRegistry& r) {
    for (const StratumRow& row : STRATA) r.register_ore(stratum_def(row));
    for (const BlobRow& row : BLOBS) r.register_ore(blob_def(row));
    for (const ScatterRow& row : SCATTER) r.register_ore(scatter_def(row));
}

}  // namespace tessera::default_
