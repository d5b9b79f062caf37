// Steps 5 to 7 of the load: stairs and slabs, walls with the goldwood fence and rail, panes.
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/default/default.h"
#include "mods/stairs/stairs.h"
#include "mods/vyl_plus/vyl_plus.h"
#include "mods/walls/walls.h"
#include "mods/xpanes/xpanes.h"

namespace tessera::vyl_plus {

namespace {

// The ratings a shape does not inherit from its material.
const char* const kStairslabIgnoreGroups[] = {"wood", "stone", "soil"};

// A material whose stair and slab reuse its own textures. Groups, images and sounds are read from
// the registered material, so the row needs no more than the name and the two descriptions.
struct StairRow {
    const char* subname;  // also the material "vyl_plus:" + subname
    const char* stair;
    const char* slab;
};

// clang-format off
// subname                   stair description                 slab description
const StairRow kStairs[] = {
    {"sandstone_cobble",        "Cobbled Sandstone Stair",         "Cobbled Sandstone Slab"},
    {"desert_sandstone_cobble", "Cobbled Desert Sandstone Stair",  "Cobbled Desert Sandstone Slab"},
    {"silver_sandstone_cobble", "Cobbled Silver Sandstone Stair",  "Cobbled Silver Sandstone Slab"},
    {"jungle_cobble",           "Jungle Cobblestone Stair",        "Jungle Cobblestone Slab"},
    {"snow_brick",              "Soft Snow Brick Stair",           "Soft Snow Brick Slab"},
    {"hard_snow_brick",         "Hard Snow Brick Stair",           "Hard Snow Brick Slab"},
    {"ice_snow_brick",          "Icy Snow Brick Stair",            "Icy Snow Brick Slab"},
    {"ice_brick",               "Ice Brick Stair",                 "Ice Brick Slab"},
    {"ice_tile4",               "Ice Tile Stair",                  "Ice Tile Slab"},
    {"goldwood",                "Goldwood Stair",                  "Goldwood Slab"},
    {"goldbrick",               "Gold Brick Stair",                "Gold Brick Slab"},
    {"bronzebrick",             "Bronze Brick Stair",              "Bronze Brick Slab"},
    {"tinbrick",                "Tin Brick Stair",                 "Tin Brick Slab"},
    {"copperbrick",             "Copper Brick Stair",              "Copper Brick Slab"},
    {"steelbrick",              "Steel Brick Stair",               "Steel Brick Slab"},
    {"harddirtbrick",           "Hardened Dirt Brick Stair",       "Hardened Dirt Brick Slab"},
    {"gravel_cobble",           "Cobbled Gravel Stair",            "Cobbled Gravel Slab"},
};
// clang-format on

stairs::Images images_of(const NodeDef& def) {
    // Keeps just the texture name of each tile, in the same order; other tile settings are not
    // carried over. A material with one tile gives a list of one, and its stair then has one tile
    // too.
    stairs::Images out;
    for (const Tile& t : def.tiles) out.emplace_back(t.name);
    return out;
}

// The slab, then the stair, of a material with textures drawn for each shape; faces top,
// bottom, right, left, back, front.
struct OwnTexturesRow {
    // Names the material and the image files: "ice_block" needs "vyl_plus_ice_block.png" and the
    // same name ending in "_slab", "_stair1" and "_stair2".
    const char* subname;
    const char* slab;
    const char* stair;
};

// Flint and ice blocks go through the separate slab and stair calls, so they get no inner or outer
// corner stairs, unlike the rows of kStairs.
const OwnTexturesRow kOwnTextures[] = {
    {"flint_block", "Flint Block Slab", "Flint Block Stair"},
    {"ice_block", "Ice Block Slab", "Ice Block Stair"},
};

// A wall's look and sound come from this row and not from the material's definition, so a change
// to the material's texture name must be repeated here.
struct WallRow {
    const char* name;
    const char* description;
    const char* material;  // after "vyl_plus:", also the texture word
    NodeSounds (*sounds)();
};

// clang-format off
// name                                   description                         material                   sounds
const WallRow kWalls[] = {
    {"vyl_plus:wall_sandstone_cobble",        "Cobbled Sandstone Wall",           "sandstone_cobble",         default_::node_sound_stone_defaults},
    {"vyl_plus:wall_desert_sandstone_cobble", "Cobbled Desert Sandstone Wall",    "desert_sandstone_cobble",  default_::node_sound_stone_defaults},
    {"vyl_plus:wall_silver_sandstone_cobble", "Cobbled Silver Sandstone Wall",    "silver_sandstone_cobble",  default_::node_sound_stone_defaults},
    {"vyl_plus:wall_jungle_cobble",           "Jungle Cobblestone Wall",          "jungle_cobble",            default_::node_sound_stone_defaults},
    {"vyl_plus:wall_ice_tile16",              "Dense Ice Tile Wall",              "ice_tile16",               default_::node_sound_glass_defaults},
    {"vyl_plus:wall_gravel_cobble",           "Cobbled Gravel Wall",              "gravel_cobble",            default_::node_sound_stone_defaults},
};
// clang-format on

NodeSounds paper_sounds() {
    // Entries not set here stay empty. The last number of each sound is the distance at which it
    // is still heard: 7 for a footstep, 13 for placing. Placing reuses the footstep sound at three
    // times its gain, 0.3 against 0.1.
    NodeSounds t;
    t.footstep = SimpleSound{"vyl_plus_paper_step", 0.1, 1.0, 7};
    t.place = SimpleSound{"vyl_plus_paper_step", 0.3, 1.0, 13};
    t.dig = SimpleSound{"vyl_plus_paper_dig", 0.1, 1.0, 11};
    t.dug = SimpleSound{"vyl_plus_paper_dug", 0.2, 1.0, 13};
    return t;
}

using Rows = std::vector<std::vector<std::string>>;

// One row per pane. All the rows carry the "pane" group themselves, so a new row should list it as
// well.
struct PaneRow {
    // Given without prefix or suffix: "ice" ends up as the item "xpanes:ice_flat".
    const char* name;
    const char* description;
    const char* face;  // also the inventory and wield image
    // The middle one of the three textures passed to the framework. The papyrus, paper and ice
    // rows repeat the face here and on the edge.
    const char* second;
    const char* edge;
    Groups groups;
    NodeSounds (*sounds)();
    Rows recipe;
    double fuel;  // of the flat pane; 0: none
};

// A function-local static, filled on the first call, since the rows hold groups and recipes that
// are built at run time. The short strings above the table just keep the recipe column readable.
const std::vector<PaneRow>& pane_rows() {
    const std::string paper = "default:paper", wood = "group:wood", gg = "vyl_plus:goldglass";
    const std::string gold = "default:gold_ingot", papyrus = "default:papyrus";
    const std::string string = "farming:string", ice = "vyl_plus:ice_window";
    // clang-format off
    // name         description        face texture                     second entry                         edge texture                        groups                                                                           sounds                               recipe                                                       fuel
    static const std::vector<PaneRow> rows = {
        {"paper",      "Paper Barrier",   "vyl_plus_paperwall.png",        "vyl_plus_paperwall.png",            "vyl_plus_paperwall.png",           {{"snappy", 3}, {"flammable", 4}, {"pane", 1}},                                   paper_sounds,                        {{paper, paper, paper}, {paper, paper, paper}},              1},
        {"wood",       "Wooden Bars",     "vyl_plus_wooden_bar.png",       "vyl_plus_wooden_bar_side.png",      "vyl_plus_wooden_bar_y.png",        {{"choppy", 3}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}, {"pane", 1}},  default_::node_sound_wood_defaults,  {{wood, "", wood}, {wood, "", wood}, {wood, "", wood}},      2},
        {"goldglass",  "Goldglass Pane",  "vyl_plus_goldglass.png",        "vyl_plus_goldglass_pane_half.png",  "vyl_plus_goldglass_pane_top.png",  {{"cracky", 3}, {"oddly_breakable_by_hand", 2}, {"pane", 1}},                    default_::node_sound_glass_defaults, {{gg, gg, gg}, {gg, gg, gg}},                                0},
        {"goldglass2", "Golden Window",   "vyl_plus_goldglass2.png",       "vyl_plus_goldglass_pane_half.png",  "vyl_plus_goldglass_pane_top.png",  {{"cracky", 3}, {"oddly_breakable_by_hand", 3}, {"pane", 1}},                    default_::node_sound_glass_defaults, {{gold, gold, gold}, {gold, "default:glass", gold}, {gold, gold, gold}}, 0},
        {"papyrus",    "Papyrus Lattice", "vyl_plus_papyrus_lattice.png",  "vyl_plus_papyrus_lattice.png",      "vyl_plus_papyrus_lattice.png",     {{"snappy", 2}, {"choppy", 1}, {"flammable", 2}, {"pane", 1}},                   default_::node_sound_leaves_defaults, {{papyrus, string, papyrus}, {papyrus, string, papyrus}},    1},
        {"ice",        "Ice Window Pane", "vyl_plus_ice_window.png",       "vyl_plus_ice_window.png",           "vyl_plus_ice_window.png",          {{"cracky", 3}, {"slippery", 3}, {"pane", 1}},                                    default_::node_sound_glass_defaults, {{ice, ice, ice}, {ice, ice, ice}},                          0},
    };
    // clang-format on
    return rows;
}

}  // namespace

// Works in two passes, first the materials whose shapes share the block's textures, then those
// with images drawn for the shapes. Each material must be registered before this runs, because its
// definition is read here.
void VylPlus::register_stairs() {
    stairs::Stairs& st = game().get<stairs::Stairs>();
    for (const StairRow& row : kStairs) {
        const std::string item = std::string("vyl_plus:") + row.subname;
        const NodeDef& m = material(item);
        // A copy, so that the erasing below changes the shapes and leaves the material's own
        // groups alone.
        Groups groups = m.groups;
        // Erasing a group the material lacks does nothing, so one list serves all rows. Goldwood's
        // stair ends with choppy 2 and the "stair" rating, without "wood", and so cannot stand in
        // for a full block in recipes that ask for that group.
        for (const char* g : kStairslabIgnoreGroups) groups.erase(g);
        // One call makes the slab, the straight stair and the inner and outer corner stairs. The
        // corner names come from the stair's description: "Goldwood Stair" gives "Inner Goldwood
        // Stair".
        st.register_stair_and_slab(row.subname, item, groups, images_of(m), S(row.stair),
                                   S(row.slab), m.sounds);
    }
    for (const OwnTexturesRow& row : kOwnTextures) {
        const std::string sub = row.subname;
        const std::string item = "vyl_plus:" + sub;
        const NodeDef& m = material(item);
        const std::string plain = "vyl_plus_" + sub + ".png";
        const std::string side = "vyl_plus_" + sub + "_slab.png";
        const std::string stair1 = "vyl_plus_" + sub + "_stair1.png";
        const std::string stair2 = "vyl_plus_" + sub + "_stair2.png";
        Groups groups = m.groups;
        for (const char* g : kStairslabIgnoreGroups) groups.erase(g);
        // The whole texture covers top and bottom; the four sides, half as high, use the slab
        // image.
        st.register_slab(sub, item, groups, {plain, plain, side, side, side, side}, S(row.slab),
                         m.sounds);
        // The order of faces matters. Top and front show the step and take the slab image, bottom
        // and back are full faces, and the right and left sides have an image each, since the
        // outline of the stair is mirrored between them.
        st.register_stair(sub, item, groups, {side, plain, stair1, stair2, plain, side},
                          S(row.stair), m.sounds);
    }
}

// The walls are registered first because the two overrides after the loop change nodes that the
// loop creates.
void VylPlus::register_walls_fences() {
    walls::Walls& w = game().get<walls::Walls>();
    Registry& reg = server().registry();
    for (const WallRow& row : kWalls) {
        const std::string item = std::string("vyl_plus:") + row.material;
        // The returned definition is not used: the wall takes its texture and sounds from the row.
        material(item);
        w.register_(row.name, S(row.description),
                    Tile("vyl_plus_" + std::string(row.material) + ".png"), item, row.sounds());
    }
    // Neither joins panes nor serves as stone in recipes; the dense tile keeps a little slip.
    reg.override_node("vyl_plus:wall_ice_tile16", [](NodeDef& d) {
        // Erases from the wall alone; the ice tile block itself is untouched. Without "stone" the
        // wall keeps cracky 3 and wall 1, and a pane next to it does not connect.
        d.groups.erase("stone");
        // Sets the rating whether or not the group was there before.
        d.groups["slippery"] = 1;
    });
    // The other cobble walls keep their "stone" rating, so panes join the jungle cobble wall but
    // not this one.
    reg.override_node("vyl_plus:wall_sandstone_cobble",
                      [](NodeDef& d) { d.groups.erase("stone"); });

    default_::Default& base = game().get<default_::Default>();
    // Copied out once by value, so fence and rail both sound like the goldwood block.
    const NodeSounds goldwood = material("vyl_plus:goldwood").sounds;
    default_::FenceDef fence;
    fence.description = S("Goldwood Fence");
    fence.texture = "vyl_plus_goldwood.png";
    fence.material = "vyl_plus:goldwood";
    // Choppy is the single rating given: no "flammable", and no fuel is registered for fence or
    // rail.
    fence.groups = {{"choppy", 2}};
    fence.sounds = goldwood;
    base.register_fence("vyl_plus:fence_goldwood", fence);

    default_::FenceDef rail;
    rail.description = S("Goldwood Fence Rail");
    rail.texture = "vyl_plus_fence_rail_goldwood.png";
    // The images are laid over one another from left to right: overlay, wood, overlay again. The
    // closing makealpha turns the colour 255,126,126 transparent, which cuts the wood down to the
    // shape of the rail.
    rail.inventory_image = rail.wield_image =
        "default_fence_rail_overlay.png^vyl_plus_goldwood.png^"
        "default_fence_rail_overlay.png^[makealpha:255,126,126";
    rail.material = "vyl_plus:goldwood";
    rail.groups = {{"choppy", 2}};
    rail.sounds = goldwood;
    base.register_fence_rail("vyl_plus:fence_rail_goldwood", rail);
}

void VylPlus::register_panes() {
    xpanes::Xpanes& panes = game().get<xpanes::Xpanes>();
    for (const PaneRow& row : pane_rows()) {
        xpanes::PaneDef def;
        def.description = S(row.description);
        // The order is fixed: face, second entry, edge. Swapping two of them still compiles, but
        // puts the images on the wrong sides.
        def.textures = {row.face, row.second, row.edge};
        def.inventory_image = def.wield_image = row.face;
        def.sounds = row.sounds();
        def.groups = row.groups;
        def.recipe = row.recipe;
        // The framework builds the full names from the short one and registers the recipe held in
        // the definition.
        panes.register_pane(row.name, def);
        // Fuel goes to the flat form, the one players hold as an item, so "paper" is registered as
        // "xpanes:paper_flat" with 1. Rows with 0 are left out.
        if (row.fuel > 0)
            server().crafting().register_fuel("xpanes:" + std::string(row.name) + "_flat",
                                              row.fuel);
    }
}

}  // namespace tessera::vyl_plus
