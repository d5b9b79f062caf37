// The 43 biomes of the general set: 12 climates, each a heat and humidity point shared by a
// column of biomes stacked by height (land, maybe a strip or highland, ocean, under).
#include <string_view>

#include "engine/mapgen/registries.h"
#include "mods/default/mapgen_tables.h"

namespace tessera::default_ {

namespace {

// UP and DOWN mark the open ends of a column: its top biome reaches up to the generator's limit
// and its "_under" biome down to the other.
constexpr int UP = MAPGEN_Y_MAX;
constexpr int DOWN = MAPGEN_Y_MIN;
// Becomes an empty block name in the definition, by way of optional_node.
constexpr const char* NO = nullptr;  // field left out

// One biome as plain data, so that the table can be constexpr; biome_def turns it into the
// generator's own type.
struct BiomeRow {
    const char* name;
    // Biomes of one column repeat the same pair, so climate picks the column and height picks the
    // biome in it.
    int heat, humidity;
    // Both ends belong to the biome, and a column leaves neither gap nor overlap. Tundra runs DOWN
    // to -256, -255 to -4, -3 to 1, 2 to 46 and 47 to UP; moving one limit means moving its
    // neighbour's too.
    int y_min, y_max;
    int blend;
    const char* dust;  // NO: left out, as for every other block column
    const char* top;
    // Goes with the block before it: where that is NO, the depth is 0. The same holds for filler
    // and riverbed.
    int depth_top;
    const char* filler;
    int depth_filler;
    const char* riverbed;
    int depth_riverbed;
};

// In registration order. Block kinds without prefix are the base package's.
// clang-format off
// name                    heat hum  y_min  y_max blend dust  top                       depth filler      depth riverbed depth
constexpr BiomeRow BIOMES[] = {
    {"icesheet",                 0, 73,   -8,   UP, 0, "snowblock", "snowblock",                   1, "snowblock",   3, "gravel", 2},
    {"icesheet_ocean",           0, 73, -255,   -9, 0, "snowblock", "sand",                        1, "sand",        3, NO,       0},
    {"icesheet_under",           0, 73, DOWN, -256, 0, NO,          NO,                            0, NO,            0, NO,       0},
    {"tundra_highland",          0, 40,   47,   UP, 0, "snow",      NO,                            0, NO,            0, "gravel", 2},
    {"tundra",                   0, 40,    2,   46, 4, NO,          "permafrost_with_stones",      1, "permafrost",  1, "gravel", 2},
    {"tundra_beach",             0, 40,   -3,    1, 1, NO,          "gravel",                      1, "gravel",      2, "gravel", 2},
    {"tundra_ocean",             0, 40, -255,   -4, 1, NO,          "sand",                        1, "sand",        3, "gravel", 2},
    {"tundra_under",             0, 40, DOWN, -256, 0, NO,          NO,                            0, NO,            0, NO,       0},
    {"taiga",                   25, 70,    4,   UP, 0, "snow",      "dirt_with_snow",              1, "dirt",        3, "sand",   2},
    {"taiga_ocean",             25, 70, -255,    3, 1, "snow",      "sand",                        1, "sand",        3, "sand",   2},
    {"taiga_under",             25, 70, DOWN, -256, 0, NO,          NO,                            0, NO,            0, NO,       0},
    {"snowy_grassland",         20, 35,    4,   UP, 0, "snow",      "dirt_with_snow",              1, "dirt",        1, "sand",   2},
    {"snowy_grassland_ocean",   20, 35, -255,    3, 1, "snow",      "sand",                        1, "sand",        3, "sand",   2},
    {"snowy_grassland_under",   20, 35, DOWN, -256, 0, NO,          NO,                            0, NO,            0, NO,       0},
    {"grassland",               50, 35,    6,   UP, 0, NO,          "dirt_with_grass",             1, "dirt",        1, "sand",   2},
    {"grassland_dunes",         50, 35,    4,    5, 1, NO,          "sand",                        1, "sand",        2, "sand",   2},
    {"grassland_ocean",         50, 35, -255,    3, 0, NO,          "sand",                        1, "sand",        3, "sand",   2},
    {"grassland_under",         50, 35, DOWN, -256, 0, NO,          NO,                            0, NO,            0, NO,       0},
    {"coniferous_forest",       45, 70,    6,   UP, 0, NO,          "dirt_with_coniferous_litter", 1, "dirt",        3, "sand",   2},
    {"coniferous_forest_dunes", 45, 70,    4,    5, 1, NO,          "sand",                        1, "sand",        3, "sand",   2},
    {"coniferous_forest_ocean", 45, 70, -255,    3, 0, NO,          "sand",                        1, "sand",        3, "sand",   2},
    {"coniferous_forest_under", 45, 70, DOWN, -256, 0, NO,          NO,                            0, NO,            0, NO,       0},
    {"deciduous_forest",        60, 68,    1,   UP, 0, NO,          "dirt_with_grass",             1, "dirt",        3, "sand",   2},
    {"deciduous_forest_shore",  60, 68,   -1,    0, 0, NO,          "dirt",                        1, "dirt",        3, "sand",   2},
    {"deciduous_forest_ocean",  60, 68, -255,   -2, 1, NO,          "sand",                        1, "sand",        3, "sand",   2},
    {"deciduous_forest_under",  60, 68, DOWN, -256, 0, NO,          NO,                            0, NO,            0, NO,       0},
    {"desert",                  92, 16,    4,   UP, 0, NO,          "desert_sand",                 1, "desert_sand", 1, "sand",   2},
    {"desert_ocean",            92, 16, -255,    3, 1, NO,          "sand",                        1, "sand",        3, "sand",   2},
    {"desert_under",            92, 16, DOWN, -256, 0, NO,          NO,                            0, NO,            0, NO,       0},
    {"sandstone_desert",        60,  0,    4,   UP, 0, NO,          "sand",                        1, "sand",        1, "sand",   2},
    {"sandstone_desert_ocean",  60,  0, -255,    3, 0, NO,          "sand",                        1, "sand",        3, "sand",   2},
    {"sandstone_desert_under",  60,  0, DOWN, -256, 0, NO,          NO,                            0, NO,            0, NO,       0},
    {"cold_desert",             40,  0,    4,   UP, 0, NO,          "silver_sand",                 1, "silver_sand", 1, "sand",   2},
    {"cold_desert_ocean",       40,  0, -255,    3, 1, NO,          "sand",                        1, "sand",        3, "sand",   2},
    {"cold_desert_under",       40,  0, DOWN, -256, 0, NO,          NO,                            0, NO,            0, NO,       0},
    {"savanna",                 89, 42,    1,   UP, 0, NO,          "dry_dirt_with_dry_grass",     1, "dry_dirt",    1, "sand",   2},
    {"savanna_shore",           89, 42,   -1,    0, 0, NO,          "dry_dirt",                    1, "dry_dirt",    3, "sand",   2},
    {"savanna_ocean",           89, 42, -255,   -2, 1, NO,          "sand",                        1, "sand",        3, "sand",   2},
    {"savanna_under",           89, 42, DOWN, -256, 0, NO,          NO,                            0, NO,            0, NO,       0},
    {"rainforest",              86, 65,    1,   UP, 0, NO,          "dirt_with_rainforest_litter", 1, "dirt",        3, "sand",   2},
    {"rainforest_swamp",        86, 65,   -1,    0, 0, NO,          "dirt",                        1, "dirt",        3, "sand",   2},
    {"rainforest_ocean",        86, 65, -255,   -2, 1, NO,          "sand",                        1, "sand",        3, "sand",   2},
    {"rainforest_under",        86, 65, DOWN, -256, 0, NO,          NO,                            0, NO,            0, NO,       0},
};
// clang-format on

// The only biomes with a stone, water-top or river-water block of their own.
struct LayerRow {
    // Has to equal a name in BIOMES exactly. A misspelt one raises no error; the row is just never
    // found.
    const char* biome;
    // NO leaves a single field empty without affecting the rest of the row: icesheet_ocean has ice
    // on its water but no stone of its own.
    const char* stone;
    const char* water_top;
    int depth_water_top;
    const char* river_water;
};
// clang-format off
// biome                      stone           water top (depth)  river water
constexpr LayerRow FURTHER_LAYERS[] = {
    {"icesheet",               "cave_ice",     "ice", 10,         "ice"},
    {"icesheet_ocean",         NO,             "ice", 10,         NO},
    {"desert",                 "desert_stone", NO,    0,          NO},
    {"desert_ocean",           "desert_stone", NO,    0,          NO},
    {"sandstone_desert",       "sandstone",    NO,    0,          NO},
    {"sandstone_desert_ocean", "sandstone",    NO,    0,          NO},
};
// clang-format on

// Dungeons are of cobble with mossy cobble mixed in, except in these five.
struct DungeonRow {
    // Matched by exact name, like the biome of a LayerRow.
    const char* biome;
    const char* wall;
    const char* alternative;
    // Stairs belong to another package, so these names carry their prefix while the wall names do
    // not.
    const char* stair;
};
// The fallback for the 38 biomes without a row. Its missing biome name is harmless because row_for
// searches OTHER_DUNGEONS and never compares this row.
constexpr DungeonRow COBBLE_DUNGEON{NO, "cobble", "mossycobble", "stairs:stair_cobble"};
// clang-format off
// biome                      wall              alternative  stair
constexpr DungeonRow OTHER_DUNGEONS[] = {
    {"icesheet",               "ice",            NO,          "stairs:stair_ice"},
    {"desert",                 "desert_stone",   NO,          "stairs:stair_desert_stone"},
    {"desert_ocean",           "desert_stone",   NO,          "stairs:stair_desert_stone"},
    {"sandstone_desert",       "sandstonebrick", NO,          "stairs:stair_sandstone_block"},
    {"sandstone_desert_ocean", "sandstonebrick", NO,          "stairs:stair_sandstone_block"},
};
// clang-format on

bool ends_with(std::string_view s, std::string_view tail) {
    // The length test must come first. For "taiga" and "_ocean" the subtraction 5 - 6 would wrap
    // to a huge unsigned number, and substr would throw.
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Null is caught here, so mapgen_node is called with real names only.
std::string optional_node(const char* name) { return name ? mapgen_node(name) : std::string(); }

// Finds a biome's row in a table, or null when it has none. The array is taken by reference, so
// its length follows the table when rows are added. Every row searched needs a name, as comparing
// a string_view with a null pointer is undefined. The first match wins, which makes a second row
// for the same biome ineffective.
template <class Row, size_t N>
const Row* row_for(const Row (&rows)[N], std::string_view biome) {
    for (const Row& r : rows)
        if (biome == r.biome) return &r;
    return nullptr;
}

// Joins the main row with what the two side tables and the name's ending add. For desert_ocean
// that gives sand over sand from the main row, desert_stone as stone, water in the caves, and
// dungeons of desert_stone with no alternative block. For taiga_under neither side table has a
// row, so it gets water or lava in its caves and cobble dungeons.
BiomeDef biome_def(const BiomeRow& row) {
    BiomeDef b;
    b.name = row.name;
    b.heat_point = static_cast<float>(row.heat);
    b.humidity_point = static_cast<float>(row.humidity);
    b.y_min = row.y_min;
    b.y_max = row.y_max;
    b.vertical_blend = row.blend;
    b.node_dust = optional_node(row.dust);
    b.node_top = optional_node(row.top);
    b.depth_top = row.depth_top;
    b.node_filler = optional_node(row.filler);
    b.depth_filler = row.depth_filler;
    b.node_riverbed = optional_node(row.riverbed);
    b.depth_riverbed = row.depth_riverbed;

    // Without a row the four fields keep the defaults of BiomeDef.
    if (const LayerRow* l = row_for(FURTHER_LAYERS, row.name)) {
        b.node_stone = optional_node(l->stone);
        b.node_water_top = optional_node(l->water_top);
        b.depth_water_top = l->depth_water_top;
        b.node_river_water = optional_node(l->river_water);
    }

    // Oceans flood their caves; under the oceans a cave holds water or lava.
    if (ends_with(row.name, "_ocean")) {
        // Chosen by the name's ending alone, so renaming a biome can change its caves. Land,
        // beach, shore, dune and swamp biomes match neither ending and leave the list as BiomeDef
        // sets it.
        b.node_cave_liquid = {mapgen_node("water_source")};
    } else if (ends_with(row.name, "_under")) {
        b.node_cave_liquid = {mapgen_node("water_source"), mapgen_node("lava_source")};
    }

    const DungeonRow* dungeon = row_for(OTHER_DUNGEONS, row.name);
    // From here on the pointer is never null, so the three fields below are set for every biome.
    if (!dungeon) dungeon = &COBBLE_DUNGEON;
    b.node_dungeon = optional_node(dungeon->wall);
    b.node_dungeon_alt = optional_node(dungeon->alternative);
    b.node_dungeon_stair = optional_node(dungeon->stair);
    return b;
}

}  // namespace

// Only adds to the registry. The caller empties it first, and a second call without that would
// hand in all the biomes again.
void register_biome_table(MapgenRegistry& r) {
    for (const BiomeRow& row : BIOMES) r.register_biome(biome_def(row));
}

}  // namespace tessera::default_
