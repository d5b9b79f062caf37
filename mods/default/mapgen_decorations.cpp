// The decoration rules of both sets. The generator applies them in registration order, which
// the general set relies on: the savanna's bare patches come before everything standing on
// dry grass, and the tundra's moss before the snow that may lie on it.
#include <optional>
#include <string>
#include <vector>

#include "engine/mapgen/registries.h"
#include "mods/default/mapgen_tables.h"

namespace tessera::default_ {

namespace {

constexpr int UP = MAPGEN_Y_MAX;
constexpr DecorationType SIMPLE = DecorationType::Simple;
constexpr DecorationType SCHEMATIC = DecorationType::Schematic;

// A fill ratio, or a noise whose value at a square is the ratio.
struct Density {
    float fill_ratio = 0;
    std::optional<NoiseParams> noise;
};

Density fill(float ratio) { return Density{ratio, std::nullopt}; }

Density noise(double offset, double scale, double spread, int32_t seed, int octaves,
              double persistence, uint32_t flags = NOISE_DEFAULTS) {
    NoiseParams np = mapgen_noise(offset, scale, spread, seed, octaves);
    np.persistence = persistence;
    np.flags = flags;
    return Density{0, np};
}

// What the tables' last column says; a field not named keeps its value here.
struct Further {
    int column_min = 1, column_max = 0;  // simple: stacked column_min..column_max high
    int offset = 0;
    bool forced = false;
    bool centred_x = false, centred_z = false;
    bool random_rotation = false;
    std::vector<std::string> next_to;  // with at least next_to_count of them around
    int next_to_count = -1;
    uint8_t param2 = 0, param2_max = 0;
    int min_chunksize = 0;  // registered only with chunks at least this many sections wide
};

struct DecorationRow {
    std::string name;  // "" for none
    DecorationType type;
    std::vector<std::string> place_on;
    int square_side;
    Density density;
    std::vector<std::string> biomes;  // empty: everywhere
    int y_min, y_max;
    // Simple: the block kinds, one picked per placement; schematic: the file.
    std::vector<std::string> what;
    Further further;
};

DecorationDef decoration_def(const DecorationRow& row, const std::filesystem::path& schematics) {
    DecorationDef d;
    d.name = row.name;
    d.deco_type = row.type;
    d.place_on = mapgen_nodes(row.place_on);
    d.sidelen = row.square_side;
    d.fill_ratio = row.density.fill_ratio;
    d.noise_params = row.density.noise;
    d.biomes = row.biomes;
    d.y_min = row.y_min;
    d.y_max = row.y_max;
    const Further& f = row.further;
    d.spawn_by = mapgen_nodes(f.next_to);
    d.num_spawn_by = f.next_to_count;
    d.flags.place_center_x = f.centred_x;
    d.flags.place_center_z = f.centred_z;
    d.flags.force_placement = f.forced;
    d.place_offset_y = f.offset;
    if (row.type == SIMPLE) {
        d.decoration = mapgen_nodes(row.what);
        d.height = f.column_min;
        d.height_max = f.column_max;
        d.param2 = f.param2;
        d.param2_max = f.param2_max;
    } else {
        d.schematic = (schematics / row.what.front()).string();
        d.rotation = f.random_rotation ? Rotation::Random : Rotation::R0;
    }
    return d;
}

void register_rows(MapgenRegistry& r, const std::vector<DecorationRow>& rows,
                   const std::filesystem::path& schematics, int chunksize) {
    for (const DecorationRow& row : rows)
        if (chunksize >= row.further.min_chunksize)
            r.register_decoration(decoration_def(row, schematics));
}

// --- the "v6" set ----------------------------------------------------------------------------

// Rows: name, kind, placed on, square side, density, biomes, lowest and highest height,
// block kinds (or the schematic file), further.

std::vector<DecorationRow> mgv6_rows() {
    // clang-format off
    std::vector<DecorationRow> rows = {
        {"default:papyrus", SIMPLE, {"dirt_with_grass"}, 16, noise(-0.3, 0.7, 100, 354, 3, 0.7),      {}, 1, 1,  {"papyrus"},
         {.column_min = 2, .column_max = 4, .next_to = {"water_source"}, .next_to_count = 1}},
        {"default:cactus",  SIMPLE, {"desert_sand"},     16, noise(-0.012, 0.024, 100, 230, 3, 0.6),  {}, 1, 30, {"cactus"},
         {.column_min = 3, .column_max = 4}},
    };
    // clang-format on
    // The five grasses share one noise, shortest first.
    for (int length = 1; length <= 5; ++length) {
        const std::string n = std::to_string(length);
        rows.push_back({"default:grass_" + n, SIMPLE, {"dirt_with_grass"}, 16,
                        noise(0, 0.007, 100, 329, 3, 0.6), {}, 1, 30, {"grass_" + n}, {}});
    }
    rows.push_back({"default:dry_shrub", SIMPLE, {"desert_sand", "dirt_with_snow"}, 16,
                    noise(0, 0.035, 100, 329, 3, 0.6), {}, 1, 30, {"dry_shrub"}, {.param2 = 4}});
    return rows;
}

// --- the general set -------------------------------------------------------------------------

// Rules 1 to 24: bare savanna patches, then the trees, logs, cacti, papyrus and bushes.
const std::vector<DecorationRow>& general_head() {
    // clang-format off
    static const std::vector<DecorationRow> rows = {
        // 1: bare dry dirt where the savanna's dry grass is thinnest
        {"", SIMPLE, {"dry_dirt_with_dry_grass"}, 4, noise(-1.5, -1.5, 200, 329, 4, 1),
         {"savanna"}, 1, UP, {"dry_dirt"}, {.offset = -1, .forced = true}},
        // 2-3: apple trees and logs; the field of seed 2 is shared with aspens and pines
        {"default:apple_tree", SCHEMATIC, {"dirt_with_grass"}, 16, noise(0.024, 0.015, 250, 2, 3, 0.66),
         {"deciduous_forest"}, 1, UP, {"apple_tree.qdf"},
         {.centred_x = true, .centred_z = true, .random_rotation = true}},
        {"default:apple_log", SCHEMATIC, {"dirt_with_grass"}, 16, noise(0.0012, 0.0007, 250, 2, 3, 0.66),
         {"deciduous_forest"}, 1, UP, {"apple_log.qdf"},
         {.offset = 1, .centred_x = true, .random_rotation = true,
          .next_to = {"dirt_with_grass"}, .next_to_count = 8}},
        // 4-7: jungle trees; the emergent one is 32 tall, sunk 4, and needs chunks of 5 sections
        {"default:emergent_jungle_tree", SCHEMATIC, {"dirt_with_rainforest_litter"}, 80,
         noise(0, 0.0025, 250, 2685, 3, 0.7), {"rainforest"}, 1, 32, {"emergent_jungle_tree.qdf"},
         {.offset = -4, .centred_x = true, .centred_z = true, .random_rotation = true,
          .min_chunksize = 5}},
        {"default:jungle_tree", SCHEMATIC, {"dirt_with_rainforest_litter"}, 80, fill(0.1),
         {"rainforest"}, 1, UP, {"jungle_tree.qdf"},
         {.centred_x = true, .centred_z = true, .random_rotation = true}},
        {"default:jungle_tree(swamp)", SCHEMATIC, {"dirt"}, 16, noise(0, -0.1, 200, 354, 1, 0.5),
         {"rainforest_swamp"}, -1, 0, {"jungle_tree.qdf"},
         {.centred_x = true, .centred_z = true, .random_rotation = true}},
        {"default:jungle_log", SCHEMATIC, {"dirt_with_rainforest_litter"}, 80, fill(0.005),
         {"rainforest"}, 1, UP, {"jungle_log.qdf"},
         {.offset = 1, .centred_x = true, .random_rotation = true,
          .next_to = {"dirt_with_rainforest_litter"}, .next_to_count = 8}},
        // 8-10: pines, small pines where tall ones are thin, and their logs
        {"default:pine_tree", SCHEMATIC, {"dirt_with_snow", "dirt_with_coniferous_litter"}, 16,
         noise(0.01, 0.048, 250, 2, 3, 0.66), {"taiga", "coniferous_forest"}, 4, UP, {"pine_tree.qdf"},
         {.centred_x = true, .centred_z = true}},
        {"default:small_pine_tree", SCHEMATIC, {"dirt_with_snow", "dirt_with_coniferous_litter"}, 16,
         noise(0.01, -0.048, 250, 2, 3, 0.66), {"taiga", "coniferous_forest"}, 4, UP,
         {"small_pine_tree.qdf"}, {.centred_x = true, .centred_z = true}},
        {"default:pine_log", SCHEMATIC, {"dirt_with_snow", "dirt_with_coniferous_litter"}, 80,
         fill(0.0018), {"taiga", "coniferous_forest"}, 4, UP, {"pine_log.qdf"},
         {.offset = 1, .centred_x = true, .random_rotation = true,
          .next_to = {"dirt_with_snow", "dirt_with_coniferous_litter"}, .next_to_count = 8}},
        // 11-12: acacias
        {"default:acacia_tree", SCHEMATIC, {"dry_dirt_with_dry_grass"}, 16, noise(0, 0.004, 300, 2, 3, 0.66),
         {"savanna"}, 1, UP, {"acacia_tree.qdf"},
         {.centred_x = true, .centred_z = true, .random_rotation = true}},
        {"default:acacia_log", SCHEMATIC, {"dry_dirt_with_dry_grass"}, 16, noise(0, 0.001, 250, 2, 3, 0.66),
         {"savanna"}, 1, UP, {"acacia_log.qdf"},
         {.offset = 1, .centred_x = true, .random_rotation = true,
          .next_to = {"dry_dirt_with_dry_grass"}, .next_to_count = 8}},
        // 13-15: aspens where apple trees are thin; the grassland's scattered trees are aspens
        {"default:aspen_tree", SCHEMATIC, {"dirt_with_grass"}, 16, noise(0, -0.015, 250, 2, 3, 0.66),
         {"deciduous_forest"}, 1, UP, {"aspen_tree.qdf"}, {.centred_x = true, .centred_z = true}},
        {"default:apple_tree(swamp)", SCHEMATIC, {"dirt_with_grass"}, 16,
         noise(-0.004, 0.01, 300, 24, 3, 0.66), {"grassland"}, 1, UP, {"aspen_tree.qdf"},
         {.centred_x = true, .centred_z = true}},
        {"default:aspen_log", SCHEMATIC, {"dirt_with_grass"}, 16, noise(0, -0.0008, 250, 2, 3, 0.66),
         {"deciduous_forest"}, 1, UP, {"aspen_log.qdf"},
         {.offset = 1, .centred_x = true, .random_rotation = true,
          .next_to = {"dirt_with_grass"}, .next_to_count = 8}},
        // 16-17: the large cactus first, then the column cactus on the same noise
        {"default:large_cactus", SCHEMATIC, {"desert_sand"}, 16, noise(-0.0003, 0.0009, 200, 230, 3, 0.6),
         {"desert"}, 4, UP, {"large_cactus.qdf"},
         {.centred_x = true, .centred_z = true, .random_rotation = true}},
        {"default:cactus", SIMPLE, {"desert_sand"}, 16, noise(-0.0003, 0.0009, 200, 230, 3, 0.6),
         {"desert"}, 4, UP, {"cactus"}, {.column_min = 2, .column_max = 5}},
        // 18-19: papyrus at the water's edge
        {"default:papyrus_on_dirt", SCHEMATIC, {"dirt"}, 16, noise(-0.3, 0.7, 200, 354, 3, 0.7),
         {"rainforest_swamp"}, 0, 0, {"papyrus_on_dirt.qdf"}, {}},
        {"default:papyrus_on_dry_dirt", SCHEMATIC, {"dry_dirt"}, 16, noise(-0.3, 0.7, 200, 354, 3, 0.7),
         {"savanna_shore"}, 0, 0, {"papyrus_on_dry_dirt.qdf"}, {}},
        // 20-24: bushes, and pines on the snowy grassland
        {"default:bush", SCHEMATIC, {"dirt_with_grass"}, 16, noise(-0.004, 0.01, 100, 137, 3, 0.7),
         {"deciduous_forest"}, 1, UP, {"bush.qdf"}, {.centred_x = true, .centred_z = true}},
        {"default:blueberry_bush", SCHEMATIC, {"dirt_with_grass", "dirt_with_snow"}, 16,
         noise(-0.004, 0.01, 100, 697, 3, 0.7), {"grassland", "snowy_grassland"}, 1, UP,
         {"blueberry_bush.qdf"}, {.offset = 1, .centred_x = true, .centred_z = true}},
        {"default:acacia_bush", SCHEMATIC, {"dry_dirt_with_dry_grass"}, 16,
         noise(-0.004, 0.01, 100, 90155, 3, 0.7), {"savanna"}, 1, UP, {"acacia_bush.qdf"},
         {.centred_x = true, .centred_z = true}},
        {"default:pine_bush", SCHEMATIC, {"dirt_with_snow"}, 16, noise(-0.004, 0.01, 100, 137, 3, 0.7),
         {"taiga", "snowy_grassland"}, 4, UP, {"pine_bush.qdf"}, {.centred_x = true, .centred_z = true}},
        {"default:pine_tree(snow)", SCHEMATIC, {"dirt_with_snow", "dirt_with_coniferous_litter"}, 16,
         noise(-0.004, 0.01, 200, 137, 3, 0.7), {"snowy_grassland"}, 13, UP, {"pine_tree.qdf"},
         {.centred_x = true, .centred_z = true}},
    };
    // clang-format on
    return rows;
}

// Rules 38 to 44: jungle grass, shrubs, dune grass, tundra moss and snow, sea life.
const std::vector<DecorationRow>& general_tail() {
    // clang-format off
    static const std::vector<DecorationRow> rows = {
        {"default:junglegrass", SIMPLE, {"dirt_with_rainforest_litter"}, 80, fill(0.1),
         {"rainforest"}, 1, UP, {"junglegrass"}, {}},
        {"default:dry_shrub", SIMPLE, {"desert_sand", "sand", "silver_sand"}, 16,
         noise(0, 0.02, 200, 329, 3, 0.6), {"desert", "sandstone_desert", "cold_desert"}, 2, UP,
         {"dry_shrub"}, {.param2 = 4}},
        {"default:marram_grass", SIMPLE, {"sand"}, 4,
         noise(-0.7, 4, 16, 513337, 1, 0, NOISE_ABSVALUE | NOISE_EASED),
         {"coniferous_forest_dunes", "grassland_dunes"}, 4, 6,
         {"marram_grass_1", "marram_grass_2", "marram_grass_3"}, {}},
        // moss on the tundra's stony permafrost, before the snow that may lie on it
        {"", SIMPLE, {"permafrost_with_stones"}, 4, noise(-0.8, 2, 100, 53995, 3, 1),
         {"tundra"}, 2, 50, {"permafrost_with_moss"}, {.offset = -1, .forced = true}},
        {"", SIMPLE, {"permafrost_with_moss", "permafrost_with_stones", "stone", "gravel"}, 4,
         noise(0, 1, 100, 172555, 3, 1), {"tundra", "tundra_beach"}, 1, 50, {"snow"}, {}},
        {"default:corals", SIMPLE, {"sand"}, 4, noise(-4, 4, 50, 7013, 3, 0.7),
         {"desert_ocean", "savanna_ocean", "rainforest_ocean"}, -8, -2,
         {"coral_green", "coral_pink", "coral_cyan", "coral_brown", "coral_orange", "coral_skeleton"},
         {.offset = -1, .forced = true}},
        // the orientation byte is the kelp's height in sixteenths of a cell: 3 to 6 cells
        {"default:kelp", SIMPLE, {"sand"}, 16, noise(-0.04, 0.1, 200, 87112, 3, 0.7),
         {"taiga_ocean", "snowy_grassland_ocean", "grassland_ocean", "coniferous_forest_ocean",
          "deciduous_forest_ocean", "sandstone_desert_ocean", "cold_desert_ocean"},
         -10, -5, {"sand_with_kelp"}, {.offset = -1, .forced = true, .param2 = 48, .param2_max = 96}},
    };
    // clang-format on
    return rows;
}

// Rules 25 to 29, lengths 5 down to 1.
void register_grass_decoration(MapgenRegistry& r, int length) {
    const std::string n = std::to_string(length);
    r.register_decoration(decoration_def(
        {"default:grass_" + n, SIMPLE, {"dirt_with_grass"}, 16, noise(0, 0.4, 200, 329, 3, 0.6),
         {"grassland", "deciduous_forest"}, 1, UP, {"grass_" + n}, {}},
        {}));
}

// Rules 30 to 34: the higher the field, the more long dry grass.
void register_dry_grass_decoration(MapgenRegistry& r, double offset, double scale, int length) {
    const std::string n = std::to_string(length);
    r.register_decoration(decoration_def(
        {"default:dry_grass_" + n, SIMPLE, {"dry_dirt_with_dry_grass"}, 16,
         noise(offset, scale, 200, 329, 3, 0.6), {"savanna"}, 1, UP, {"dry_grass_" + n}, {}},
        {}));
}

// Rules 35 to 37.
void register_fern_decoration(MapgenRegistry& r, int32_t seed, int length) {
    const std::string n = std::to_string(length);
    r.register_decoration(decoration_def(
        {"default:fern_" + n, SIMPLE, {"dirt_with_coniferous_litter"}, 16,
         noise(0, 0.2, 100, seed, 3, 0.7), {"coniferous_forest"}, 6, UP, {"fern_" + n}, {}},
        {}));
}

}  // namespace

void register_mgv6_decoration_table(MapgenRegistry& r) { register_rows(r, mgv6_rows(), {}, 0); }

void register_decoration_table(MapgenRegistry& r, const std::filesystem::path& schematics,
                               int chunksize) {
    register_rows(r, general_head(), schematics, chunksize);
    for (int length : {5, 4, 3, 2, 1}) register_grass_decoration(r, length);
    register_dry_grass_decoration(r, 0.01, 0.05, 5);
    register_dry_grass_decoration(r, 0.03, 0.03, 4);
    register_dry_grass_decoration(r, 0.05, 0.01, 3);
    register_dry_grass_decoration(r, 0.07, -0.01, 2);
    register_dry_grass_decoration(r, 0.09, -0.03, 1);
    register_fern_decoration(r, 14936, 3);
    register_fern_decoration(r, 801, 2);
    register_fern_decoration(r, 5, 1);
    register_rows(r, general_tail(), schematics, chunksize);
}

}  // namespace tessera::default_
