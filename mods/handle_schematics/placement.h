#pragma once
// What a placement works with: where a building goes, the block ids it needs, the names of
// its list translated once, and what is left to do once the buffer is back in the world.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/pos.h"
#include "mods/handle_schematics/building_record.h"
#include "mods/handle_schematics/replacement_groups.h"

namespace tessera::handle_schematics {

// The block kinds scaffolding mode writes.
inline constexpr const char* SUPPORT = "handle_schematics:support";
inline constexpr const char* SUPPORT_SETUP = "handle_schematics:support_setup";
inline constexpr const char* DIG_HERE = "handle_schematics:dig_here";

// Where a building goes: `pos` is the footprint's lowest x, lowest z corner at ground height
// (the lowest layer lies at pos.y plus the record's vertical offset); the footprint is the
// building's x and z sizes for even turns, exchanged for odd ones.
struct PlacementPos {
    Pos pos;
    int brotate = 0;  // quarter turns, 0 to 3
    int bsizex = 0, bsizez = 0;
    bool mirror = false;
    int building_nr = 0;  // copied into chest and sign entries
};

// Block ids of one placement, after its renamings; a name that is no block kind gives air.
struct CidTable {
    ContentId c_air = 0, c_ignore = 0;
    ContentId c_dirt = 0, c_dirt_with_grass = 0;
    ContentId c_plotmarker = 0, c_mob_spawner = 0;
    ContentId c_chest = 0, c_bookshelf = 0, c_chest_locked = 0, c_chest_shelf = 0;
    ContentId c_chest_ash = 0, c_chest_aspen = 0, c_chest_birch = 0, c_chest_maple = 0,
              c_chest_chestnut = 0, c_chest_pine = 0, c_chest_spruce = 0;
    ContentId c_sign = 0;
    ContentId c_torch = 0, c_torch_ceiling = 0, c_torch_wall = 0;
    ContentId c_gravel = 0;
    ContentId c_stone = 0, c_snow = 0, c_snowblock = 0, c_dirt_with_snow = 0;
    ContentId c_desert_sand = 0, c_desert_stone = 0, c_silver_sand = 0, c_silver_sandstone = 0,
              c_sand = 0, c_sandstone = 0;
    ContentId c_tree = 0, c_jtree = 0, c_ptree = 0, c_atree = 0, c_asptree = 0;
    ContentId c_water = 0, c_stone_with_coal = 0, c_ice = 0;
    std::array<ContentId, 11> c_msnow{};  // c_msnow_1 to c_msnow_11
    ContentId c_msnow_soil = 0;
    // Only with the ethereal package.
    std::optional<ContentId> c_ethereal_clay_red, c_ethereal_clay_orange;
    // Added by generate_building.
    std::optional<ContentId> c_water_source, c_river_water_source;

    // The chest-like entries whose names are block kinds.
    std::vector<ContentId> chest_like() const;
};

// One name of a building's list as a placement writes it.
struct NewNode {
    std::string new_node_name;
    std::optional<ContentId> new_content;
    bool ignore = false;  // no block kind: the cell keeps what the world has
    bool on_construct = false;
    bool is_grass = false, is_dirt = false, is_tree = false, is_chestlike = false;
    std::string special_chest;
    bool is_sign = false, is_door_a = false, is_door_b = false;
    bool is_bed = false, is_workplace_marker = false, is_torch = false;
    bool set_param2_to_0 = false;
    // The rows the orientation byte is turned by (facing or wall side); null: not turned.
    const std::vector<std::array<std::array<int, 3>, 4>>* paramtype2 = nullptr;
};

// A block wanted at height y below (or at) a dig-here indicator.
struct WhatWhere {
    int y = 0;
    ContentId id = 0;
    uint8_t param2 = 0;
    bool operator==(const WhatWhere&) const = default;
};

// What a placement leaves to do on the world itself; positions are world cells.
struct ExtraCalls {
    struct Tree {
        Pos pos;
        ContentId typ = 0;
        bool snow = false;
    };
    struct Chest {
        Pos pos;
        ContentId typ = 0;
        int bpos_i = 0;
        std::string typ_name;
    };
    struct Sign {
        Pos pos;
        ContentId typ = 0;
        int bpos_i = 0;
    };
    struct Placed {
        Pos pos;
        ContentId typ = 0;
        uint8_t p2 = 0;
    };
    // A scaffolding block (node_wanted set) or a dig-here indicator (dig_down cells to dig).
    struct Scaffolding {
        Pos pos;
        std::optional<ContentId> node_wanted;
        uint8_t param2_wanted = 0;
        int dig_down = 0;
        std::vector<WhatWhere> what_where;
    };
    // By the block id written, in the order the cells were written.
    std::map<ContentId, std::vector<Pos>> on_constr;
    std::vector<Tree> trees;
    std::vector<Chest> chests;
    std::vector<Sign> signs;
    std::vector<Placed> door_a, door_b;
    std::vector<Scaffolding> scaffolding;
    std::vector<Pos> clear_meta;
    std::vector<Placed> beds, workplaces;
};

// Block id -> cells that still lack that block.
using MissingNodes = std::map<ContentId, int64_t>;

struct BlockbufResult {
    ReplacementList replacements;
    ExtraCalls extra_calls;
    std::optional<MissingNodes> missing_nodes;  // scaffolding mode only
};

// A building placed between two positions.
struct PlaceRequest {
    Pos start_pos, end_pos;  // only their x and z set the footprint
    std::string building_name;  // the file's path without extension
    ReplacementList replacement_list;
    std::string rotate = "0";  // "0", "90", "180" or "270"
    std::optional<int> axis;
    bool mirror = false;
    bool keep_ground = false;
    bool scaffolding_only = false;
    // The build chest that keeps the project's progress.
    std::optional<Pos> plotmarker_pos;
    // The caller's record (left unchanged); without one the file is read.
    const Binfo* binfo = nullptr;
    // Who places: the box must hold no cell protected against this player.
    std::string player_name;
};

}  // namespace tessera::handle_schematics
