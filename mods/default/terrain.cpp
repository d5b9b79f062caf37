/*
 * Registers the blocks of the ground: stones, soils, loose materials, snow and ice. Four functions
 * build lists of Row values, and register_rows turns each row into a NodeDef, reading the flag
 * bits to add orientation, light, the snow layer's shape or a construct callback. The rows are
 * plain data that live only while their list is being registered. Afterwards the one piece of code
 * here that still runs is snow_on_construct, called when a snow block is placed.
 */
#include "mods/default/terrain.h"

#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"
#include "mods/default/sounds.h"

namespace tessera::default_ {

namespace {

// A row joins these bits with |, and register_rows tests them one by one, so each must keep a bit
// of its own.
enum Flags : unsigned {
    NONE = 0,
    NOT_GROUND = 1u << 0,   // caves and ground-replacing generators leave it standing
    PLACED_FLAT = 1u << 1,  // facing kind whose every placement writes orientation byte 0
    LIGHT_PASSES = 1u << 2,
    SNOW_LAYER = 1u << 3,   // the thin layer: box shape, built over, destroyed by liquid
    SNOWS_GRASS = 1u << 4,  // construct callback turning dirt with grass below snowy
};

using SoundFn = NodeSounds& (*)(NodeSounds&);

// Rows are written as positional lists, so the order of these fields matters. A row may stop after
// footstep, and its flags are then NONE.
struct Row {
    const char* name;
    const char* description;
    std::vector<Tile> tiles;  // one for all faces, or top, bottom, sides
    Groups groups;
    DropSpec drop;  // Self: the block itself
    SoundFn sounds;
    std::optional<SimpleSound> footstep;  // replaces the sound function's own footstep
    unsigned flags = NONE;
};

DropSpec gives(const char* stack) {
    return DropSpec::item(stack);
}
// Shared by the rows whose block drops as itself; a default-built DropSpec has that meaning.
const DropSpec self{};

// A covered soil's side image, drawn once up the face instead of repeating.
Tile side_once(const char* name) {
    Tile t(name);
    t.tileable_vertical = false;
    return t;
}

// Wraps the sound in an optional so that a row can tell its own footstep from {}, which leaves the
// choice to the sound function.
std::optional<SimpleSound> step(const char* name, double gain) {
    return SimpleSound{name, gain, 1.0};
}

// One flint in sixteen digs, otherwise the gravel itself; never both, never nothing.
DropSpec gravel_drop() {
    DropSpec d;
    d.kind = DropSpec::Kind::Table;
    d.max_items = 1;
    DropEntry flint;
    flint.items = {"default:flint"};
    flint.rarity = 16;
    DropEntry gravel;
    gravel.items = {"default:gravel"};
    // Flint has to stand first. With max_items at 1 the list ends at the first entry that drops,
    // and gravel has no rarity set, so in front it would take the single place each time.
    d.items = {flint, gravel};
    return d;
}

// The natural stones and obsidian leave NOT_GROUND off, so caves can cut through them; the
// cobbles, bricks and cut blocks set it. The six brick kinds also set PLACED_FLAT. Only
// default:stone and default:desert_stone drop something else, their cobble. default:stone names
// default:cobble one row before that block is registered, so a drop has to be able to name a block
// that does not exist yet.
std::vector<Row> stone_family() {
    const SoundFn stone = node_sound_stone_defaults;
    // name                                description                 tile
    //   groups                                drop                        sounds  footstep flags
    // clang-format off
    return {
        {"default:stone", "Stone", {"default_stone.png"},
         {{"cracky", 3}, {"stone", 1}}, gives("default:cobble"), stone, {}},
        {"default:cobble", "Cobblestone", {"default_cobble.png"},
         {{"cracky", 3}, {"stone", 2}}, self, stone, {}, NOT_GROUND},
        {"default:stonebrick", "Stone Brick", {"default_stone_brick.png"},
         {{"cracky", 2}, {"stone", 1}}, self, stone, {}, NOT_GROUND | PLACED_FLAT},
        {"default:stone_block", "Stone Block", {"default_stone_block.png"},
         {{"cracky", 2}, {"stone", 1}}, self, stone, {}, NOT_GROUND},
        {"default:mossycobble", "Mossy Cobblestone", {"default_mossycobble.png"},
         {{"cracky", 3}, {"stone", 1}}, self, stone, {}, NOT_GROUND},
        {"default:desert_stone", "Desert Stone", {"default_desert_stone.png"},
         {{"cracky", 3}, {"stone", 1}}, gives("default:desert_cobble"), stone, {}},
        {"default:desert_cobble", "Desert Cobblestone", {"default_desert_cobble.png"},
         {{"cracky", 3}, {"stone", 2}}, self, stone, {}, NOT_GROUND},
        {"default:desert_stonebrick", "Desert Stone Brick", {"default_desert_stone_brick.png"},
         {{"cracky", 2}, {"stone", 1}}, self, stone, {}, NOT_GROUND | PLACED_FLAT},
        {"default:desert_stone_block", "Desert Stone Block", {"default_desert_stone_block.png"},
         {{"cracky", 2}, {"stone", 1}}, self, stone, {}, NOT_GROUND},
        {"default:sandstone", "Sandstone", {"default_sandstone.png"},
         {{"crumbly", 1}, {"cracky", 3}}, self, stone, {}},
        {"default:sandstonebrick", "Sandstone Brick", {"default_sandstone_brick.png"},
         {{"cracky", 2}}, self, stone, {}, NOT_GROUND | PLACED_FLAT},
        {"default:sandstone_block", "Sandstone Block", {"default_sandstone_block.png"},
         {{"cracky", 2}}, self, stone, {}, NOT_GROUND},
        {"default:desert_sandstone", "Desert Sandstone", {"default_desert_sandstone.png"},
         {{"crumbly", 1}, {"cracky", 3}}, self, stone, {}},
        {"default:desert_sandstone_brick", "Desert Sandstone Brick",
         {"default_desert_sandstone_brick.png"},
         {{"cracky", 2}}, self, stone, {}, NOT_GROUND | PLACED_FLAT},
        {"default:desert_sandstone_block", "Desert Sandstone Block",
         {"default_desert_sandstone_block.png"},
         {{"cracky", 2}}, self, stone, {}, NOT_GROUND},
        {"default:silver_sandstone", "Silver Sandstone", {"default_silver_sandstone.png"},
         {{"crumbly", 1}, {"cracky", 3}}, self, stone, {}},
        {"default:silver_sandstone_brick", "Silver Sandstone Brick",
         {"default_silver_sandstone_brick.png"},
         {{"cracky", 2}}, self, stone, {}, NOT_GROUND | PLACED_FLAT},
        {"default:silver_sandstone_block", "Silver Sandstone Block",
         {"default_silver_sandstone_block.png"},
         {{"cracky", 2}}, self, stone, {}, NOT_GROUND},
        {"default:obsidian", "Obsidian", {"default_obsidian.png"},
         {{"cracky", 1}, {"level", 2}}, self, stone, {}},
        {"default:obsidianbrick", "Obsidian Brick", {"default_obsidian_brick.png"},
         {{"cracky", 1}, {"level", 2}}, self, stone, {}, NOT_GROUND | PLACED_FLAT},
        {"default:obsidian_block", "Obsidian Block", {"default_obsidian_block.png"},
         {{"cracky", 1}, {"level", 2}}, self, stone, {}, NOT_GROUND},
    };
    // clang-format on
}

// The covered dirts drop the bare soil beneath them, so digging loses the cover:
// default:dirt_with_snow gives default:dirt, while default:dry_dirt_with_dry_grass gives
// default:dry_dirt. The permafrost kinds differ: they are cracky, lack the soil group and drop
// themselves with their cover. A cover brings its own footstep, while the dug and place sounds
// still come from the soil's sound function.
std::vector<Row> soils() {
    const SoundFn dirt = node_sound_dirt_defaults;
    const Groups soil = {{"crumbly", 3}, {"soil", 1}};
    // The soil group plus the marker for covers that spread. The footprint variant and the savanna
    // dirt with grass leave the marker out on purpose of their rows, so code looking for the group
    // passes over them.
    const Groups spreading = {{"crumbly", 3}, {"soil", 1}, {"spreading_dirt_type", 1}};
    const DropSpec to_dirt = gives("default:dirt");
    // name                                  description
    //   tiles (top, bottom, sides)
    //   groups            drop     sounds footstep
    // clang-format off
    return {
        {"default:dirt", "Dirt", {"default_dirt.png"}, soil, self, dirt, {}},
        {"default:dirt_with_grass", "Dirt with Grass",
         {"default_grass.png", "default_dirt.png", side_once("default_dirt.png^default_grass_side.png")},
         spreading, to_dirt, dirt, step("default_grass_footstep", 0.25)},
        {"default:dirt_with_grass_footsteps", "Dirt with Grass and Footsteps",
         {"default_grass.png^default_footprint.png", "default_dirt.png",
          side_once("default_dirt.png^default_grass_side.png")},
         {{"crumbly", 3}, {"soil", 1}, {"not_in_creative_inventory", 1}}, to_dirt, dirt,
         step("default_grass_footstep", 0.25)},
        {"default:dirt_with_dry_grass", "Dirt with Savanna Grass",
         {"default_dry_grass.png", "default_dirt.png",
          side_once("default_dirt.png^default_dry_grass_side.png")},
         spreading, to_dirt, dirt, step("default_grass_footstep", 0.4)},
        {"default:dirt_with_snow", "Dirt with Snow",
         {"default_snow.png", "default_dirt.png", side_once("default_dirt.png^default_snow_side.png")},
         {{"crumbly", 3}, {"soil", 1}, {"spreading_dirt_type", 1}, {"snowy", 1}}, to_dirt, dirt,
         step("default_snow_footstep", 0.2)},
        {"default:dirt_with_rainforest_litter", "Dirt with Rainforest Litter",
         {"default_rainforest_litter.png", "default_dirt.png",
          side_once("default_dirt.png^default_rainforest_litter_side.png")},
         spreading, to_dirt, dirt, step("default_grass_footstep", 0.4)},
        {"default:dirt_with_coniferous_litter", "Dirt with Coniferous Litter",
         {"default_coniferous_litter.png", "default_dirt.png",
          side_once("default_dirt.png^default_coniferous_litter_side.png")},
         spreading, to_dirt, dirt, step("default_grass_footstep", 0.4)},
        {"default:dry_dirt", "Savanna Dirt", {"default_dry_dirt.png"}, soil, self, dirt, {}},
        {"default:dry_dirt_with_dry_grass", "Savanna Dirt with Savanna Grass",
         {"default_dry_grass.png", "default_dry_dirt.png",
          side_once("default_dry_dirt.png^default_dry_grass_side.png")},
         soil, gives("default:dry_dirt"), dirt, step("default_grass_footstep", 0.4)},
        {"default:permafrost", "Permafrost", {"default_permafrost.png"},
         {{"cracky", 3}}, self, dirt, {}},
        {"default:permafrost_with_stones", "Permafrost with Stones",
         {"default_permafrost.png^default_stones.png", "default_permafrost.png",
          "default_permafrost.png^default_stones_side.png"},
         {{"cracky", 3}}, self, node_sound_gravel_defaults, {}},
        {"default:permafrost_with_moss", "Permafrost with Moss",
         {"default_moss.png", "default_permafrost.png",
          side_once("default_permafrost.png^default_moss_side.png")},
         {{"cracky", 3}}, self, dirt, step("default_grass_footstep", 0.25)},
    };
    // clang-format on
}

// The three sands and gravel carry falling_node and clay does not, so clay stays in place when its
// support is dug. Clay is also the one row here that breaks into several items, four lumps.
std::vector<Row> loose_materials() {
    const SoundFn sand = node_sound_sand_defaults;
    const Groups sandy = {{"crumbly", 3}, {"falling_node", 1}, {"sand", 1}};
    // clang-format off
    return {
        {"default:sand", "Sand", {"default_sand.png"}, sandy, self, sand, {}},
        {"default:desert_sand", "Desert Sand", {"default_desert_sand.png"}, sandy, self, sand, {}},
        {"default:silver_sand", "Silver Sand", {"default_silver_sand.png"}, sandy, self, sand, {}},
        {"default:gravel", "Gravel", {"default_gravel.png"},
         {{"crumbly", 2}, {"falling_node", 1}}, gravel_drop(), node_sound_gravel_defaults, {}},
        {"default:clay", "Clay", {"default_clay.png"},
         {{"crumbly", 3}}, gives("default:clay_lump 4"), node_sound_dirt_defaults, {}},
    };
    // clang-format on
}

// The thin layer falls and the full snow block does not, yet both carry SNOWS_GRASS. The two ices
// look alike and differ in how caves treat them: default:ice is left standing, while
// default:cave_ice may be cut away, is kept out of the creative inventory and drops default:ice,
// so a player does not collect the cave kind by digging it.
std::vector<Row> snow_and_ice() {
    const SoundFn glass = node_sound_glass_defaults;
    // clang-format off
    return {
        {"default:snow", "Snow", {"default_snow.png"},
         {{"crumbly", 3}, {"falling_node", 1}, {"snowy", 1}}, self, node_sound_snow_defaults, {},
         LIGHT_PASSES | SNOW_LAYER | SNOWS_GRASS},
        {"default:snowblock", "Snow Block", {"default_snow.png"},
         {{"crumbly", 3}, {"cools_lava", 1}, {"snowy", 1}}, self, node_sound_snow_defaults, {},
         SNOWS_GRASS},
        {"default:ice", "Ice", {"default_ice.png"},
         {{"cracky", 3}, {"cools_lava", 1}, {"slippery", 3}}, self, glass, {},
         NOT_GROUND | LIGHT_PASSES},
        {"default:cave_ice", "Cave Ice", {"default_ice.png"},
         {{"cracky", 3}, {"cools_lava", 1}, {"slippery", 3}, {"not_in_creative_inventory", 1}},
         gives("default:ice"), glass, {}, LIGHT_PASSES},
    };
    // clang-format on
}

// The drawn layer is the lowest quarter of the cell; the collision box is lower still, so
// feet sink into it.
void make_snow_layer(NodeDef& def) {
    def.drawtype = "nodebox";
    def.node_box.type = "fixed";
    // Each box is two opposite corners measured from the cell's centre, so y runs from the floor
    // at -0.5 up to -0.25.
    def.node_box.fixed = {{-0.5, -0.5, -0.5, 0.5, -0.25, 0.5}};
    def.collision_box.type = "fixed";
    // The top at -6/16 lies 2/16 above the floor, against 4/16 for the drawn layer, so a walker
    // sinks in by 2/16 of a cell.
    def.collision_box.fixed = {{-0.5, -0.5, -0.5, 0.5, -6.0 / 16, 0.5}};
    def.inventory_image = "default_snowball.png";
    def.wield_image = "default_snowball.png";
    def.buildable_to = true;
    def.floodable = true;
}

// Runs after the snow is in place and looks one cell down: snow at (3,10,3) checks (3,9,3). Only
// default:dirt_with_grass changes; dry grass, the litters and the footprint variant stay as they
// are. The block written here has no construct callback of its own, so the change does not run on
// downwards.
void snow_on_construct(Server& s, Pos pos) {
    World& w = s.world();
    const Pos below = pos + Pos{0, -1, 0};
    // The result is empty when the cell cannot be read, for example because it is not loaded, and
    // then nothing is written.
    auto node = w.get_node_or_nil(below);
    if (node && node->name == "default:dirt_with_grass")
        w.set_node(below, Node{"default:dirt_with_snow", 0, 0});
}

// Builds a new NodeDef per row, since the definition is moved into the registry at the end. The
// rows are read only and their fields are copied.
void register_rows(Default& d, const std::vector<Row>& rows) {
    Server& s = d.server();
    for (const Row& r : rows) {
        NodeDef def;
        def.name = r.name;
        def.description = d.get_translator(r.description);
        def.tiles = r.tiles;
        def.groups = r.groups;
        def.drop = r.drop;
        // Must come before the sound function, which fills only empty entries.
        // default:dirt_with_grass thus keeps default_grass_footstep at 0.25 where the dirt
        // function would have put default_dirt_footstep at 0.4. A row with {} leaves the entry
        // empty and gets the function's footstep.
        def.sounds.footstep = r.footstep;
        r.sounds(def.sounds);
        def.is_ground_content = !(r.flags & NOT_GROUND);
        // The first line gives the orientation byte its meaning as a facing, and the second fixes
        // the value written on placement, so bricks laid from different sides line up.
        if (r.flags & PLACED_FLAT) {
            def.paramtype2 = "facedir";
            def.place_param2 = 0;
        }
        if (r.flags & LIGHT_PASSES) def.paramtype = "light";
        if (r.flags & SNOW_LAYER) make_snow_layer(def);
        // The callback outlives this loop and the list of rows, so it captures the server and
        // nothing of r or def. The server has to live as long as the registered block can be
        // constructed.
        if (r.flags & SNOWS_GRASS) def.on_construct = [&s](Pos pos) { snow_on_construct(s, pos); };
        s.registry().register_node(std::move(def));
    }
}

}  // namespace

// Each list is a temporary that is gone once its call returns, so what is registered must not
// point into a row.
void load_terrain_nodes(Default& d) {
    register_rows(d, stone_family());
    register_rows(d, soils());
    register_rows(d, loose_materials());
    register_rows(d, snow_and_ice());
}

}  // namespace tessera::default_
