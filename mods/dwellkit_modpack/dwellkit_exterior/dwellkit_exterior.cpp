// The exterior pieces, shrubs, recipes and older names.
#include "mods/dwellkit_modpack/dwellkit_exterior/dwellkit_exterior.h"

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/screwdriver/screwdriver.h"

namespace tessera::dwellkit_exterior {

namespace {

using dwellkit_common::FurnitureDef;
using dwellkit_common::NodeboxMakers;

// Takes both strings by value and moves them on. The colour stays in its own tile field, so one
// grey picture can serve pieces of different colours without a texture for each.
Tile tinted(std::string image, std::string color) {
    Tile t(std::move(image));
    t.color = std::move(color);
    return t;
}

// Eight flat stones on the floor, as {x1, x2, z1, z2}.
std::vector<Box> path_stones() {
    // The floor of the cell is at -0.5, which makes the stones 0.02 thick.
    const double top = -0.48;
    // clang-format off
    const double xz[8][4] = {
        {-0.4375, -0.3125,  0.3125,  0.4375},
        {-0.25,    0,       0.125,   0.375},
        { 0.125,   0.4375,  0.125,   0.4375},
        {-0.4375, -0.25,   -0.125,   0.0625},
        {-0.0625,  0.25,   -0.25,    0.0625},
        { 0.3125,  0.4375, -0.25,   -0.125},
        {-0.3125, -0.125,  -0.375,  -0.1875},
        { 0.125,   0.25,   -0.4375, -0.3125},
    };
    // clang-format on
    std::vector<Box> out;
    // Reorders a row into the box layout {x1, y1, z1, x2, y2, z2}. The first row becomes {-0.4375,
    // -0.5, 0.3125, -0.3125, -0.48, 0.4375}.
    for (const auto& s : xz) out.push_back({s[0], -0.5, s[2], s[1], top, s[3]});
    return out;
}

// A flat lattice at z = 0.47 in a frame along the cell's four edges.
std::vector<Box> lattice() {
    const double w = 0.078125, z1 = 0.44;
    // The first box has no thickness: it is a sheet that carries the lattice picture, set midway
    // through the frame, which runs from 0.44 to 0.5. The other four are the top, bottom, left and
    // right bars, 0.078125 wide, and they overlap at the corners.
    return {{-0.5, -0.5, 0.47, 0.5, 0.5, 0.47},
            {-0.5, 0.5 - w, z1, 0.5, 0.5, 0.5},
            {-0.5, -0.5, z1, 0.5, -0.5 + w, 0.5},
            {-0.5, -0.5, z1, -0.5 + w, 0.5, 0.5},
            {0.5 - w, -0.5, z1, 0.5, 0.5, 0.5}};
}

}  // namespace

// The shrubs have to come before the recipes: register_shrubs fills shrub_colors, and
// register_recipes loops over it. The other way round the loop would find an empty map and the
// shrub conversions would be left out without an error.
void DwellkitExterior::load() {
    register_pieces();
    register_swing();
    register_shrubs();
    register_recipes();
    register_aliases();
    install_well_bucket();
}

void DwellkitExterior::register_pieces() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    const auto fixed = NodeboxMakers::fixed_shape;
    // The screwdriver is optional here. Without it the pieces below keep whatever on_rotate a new
    // FurnitureDef holds.
    const bool rotation_tool = game().has_package("screwdriver");

    FurnitureDef bbq;
    bbq.description = S("Barbecue");
    bbq.mesh = "dwellkit_barbecue.obj";
    Tile embers("dwellkit_embers.png");
    embers.animation_frame_width = 16;
    embers.animation_frame_height = 16;
    embers.animation_length = 2;
    bbq.tiles = {tinted("dwellkit_generic_metal.png", dk.color_black), embers,
                 Tile("dwellkit_barbecue_meat.png")};
    bbq.groups = {{"snappy", 3}};
    bbq.light_source = 9;
    bbq.sounds = default_::node_sound_stone_defaults();
    // The box ends at 0.53125, just 0.03125 above the barbecue's own cell, yet the piece still
    // claims the cell above through expand.
    bbq.selection_box = fixed({{-0.5, -0.5, -0.3125, 0.5, 0.53125, 0.3125}});
    bbq.collision_box = bbq.selection_box;
    // Placing needs the cell above to be free, and that cell still reads as air afterwards. The
    // exterior tests check this for the barbecue, the doghouse and the well alike.
    bbq.expand = dwellkit_common::Expand{.top = "air"};
    dk.register_("barbecue", bbq);

    FurnitureDef doghouse;
    doghouse.description = S("Doghouse");
    doghouse.mesh = "dwellkit_doghouse.obj";
    doghouse.tiles = {Tile("dwellkit_doghouse.png")};
    doghouse.groups = {{"snappy", 3}};
    doghouse.sounds = default_::node_sound_wood_defaults();
    // One and a half cells high, so the shape reaches into the upper cell. The same box serves for
    // pointing and for collision, and the two should change together.
    doghouse.selection_box = dk.nodebox.slab_y(1.5);
    doghouse.collision_box = doghouse.selection_box;
    doghouse.expand = dwellkit_common::Expand{.top = "placeholder"};
    if (rotation_tool) doghouse.on_rotate = &screwdriver::Screwdriver::rotate_simple;
    dk.register_("doghouse", doghouse);

    FurnitureDef well;
    well.description = S("Water well");
    well.mesh = "dwellkit_well.obj";
    well.tiles = {
        Tile("dwellkit_rope.png"), tinted("dwellkit_generic_metal.png", dk.color_med_grey),
        Tile("default_water.png"), Tile("default_cobble.png"),
        Tile("default_wood.png"),  Tile("dwellkit_shingles_wood.png")};
    well.groups = {{"snappy", 3}};
    well.sounds = default_::node_sound_stone_defaults();
    // Height 2 takes in the whole upper cell, where the doghouse stops halfway.
    well.selection_box = dk.nodebox.slab_y(2);
    well.collision_box = well.selection_box;
    well.expand = dwellkit_common::Expand{.top = "placeholder"};
    if (rotation_tool) well.on_rotate = &screwdriver::Screwdriver::rotate_simple;
    dk.register_("well", well);

    FurnitureDef path;
    path.description = S("Garden stone path");
    path.tiles = {Tile("default_stone.png")};
    path.groups = {{"snappy", 3}};
    path.sounds = default_::node_sound_stone_defaults();
    path.node_box = fixed(path_stones());
    // One box 0.1 high over the whole group of stones, so that pointing between two stones still
    // finds the path. The stones themselves are only a fifth as high.
    path.selection_box = fixed({{-0.4375, -0.5, -0.4375, 0.4375, -0.4, 0.4375}});
    dk.register_("stonepath", path);

    // Texture modifiers work from left to right. In the brown lattice with plants the colour is
    // therefore applied before the greenery is laid on top, and the leaves keep their own green.
    // Swapping the two would tint the leaves brown as well.
    const std::string brown = "^[colorize:#704214:180", vegetal = "^dwellkit_lattice_vegetal.png";
    const struct {
        const char* word;
        const char* description;
        std::string texture;
    } lattices[] = {
        {"wood", "wood", "dwellkit_lattice.png" + brown},
        {"white_wood", "white wood", "dwellkit_lattice.png"},
        {"wood_vegetal", "wood, with vegetation", "dwellkit_lattice.png" + brown + vegetal},
        {"white_wood_vegetal", "white wood, with vegetation", "dwellkit_lattice.png" + vegetal},
    };
    for (const auto& row : lattices) {
        FurnitureDef def;
        // Two translations are nested: the wood's wording is translated first and then put in
        // place of @1 in the translated frame.
        def.description = S("Garden Lattice (@1)", {S(row.description)});
        def.tiles = {Tile(row.texture)};
        def.inventory_image = row.texture;
        def.groups = {{"snappy", 3}};
        def.sounds = default_::node_sound_wood_defaults();
        def.node_box = fixed(lattice());
        def.selection_box = fixed({{-0.5, -0.5, 0.44, 0.5, 0.5, 0.5}});
        // The word becomes part of the node name, as in dwellkit:lattice_white_wood, and the
        // recipes spell these names out. Renaming a row means changing its recipe too.
        dk.register_(std::string("lattice_") + row.word, def);
    }
}

void DwellkitExterior::register_shrubs() {
    Registry& reg = server().registry();
    // Kept as a member because the recipes need the same colours later. The key goes into node,
    // image and dye names and must stay untranslated; only the value is shown to players.
    shrub_colors = {{"green", S("green")}, {"red", S("red")}, {"yellow", S("yellow")}};
    for (const auto& [colour, name] : shrub_colors) {
        const std::string image = "dwellkit_shrubbery_" + colour;
        // What the two sizes share. Shrubs are registered as plain nodes and not through the
        // furniture helper, and paramtype2 is left empty, so they store no facing.
        NodeDef common;
        common.drawtype = "mesh";
        common.paramtype = "light";
        common.is_ground_content = false;
        common.groups = {{"snappy", 3}, {"flammable", 2}};
        common.sounds = default_::node_sound_leaves_defaults();

        NodeDef large = common;
        // The leading colon lets this package register a name under a prefix other than its own.
        // It is not part of the name: the node is found as dwellkit:shrubbery_large_green.
        large.name = ":dwellkit:shrubbery_large_" + colour;
        large.description = S("Shrubbery (large, @1)", {name});
        large.mesh = "dwellkit_cube.obj";
        large.tiles = {Tile(image + ".png")};
        // Moving the large definition away is fine because common was copied into it, and the
        // small one starts from its own copy.
        reg.register_node(std::move(large));

        NodeDef small = common;
        small.name = ":dwellkit:shrubbery_" + colour;
        small.description = S("Shrubbery (@1)", {name});
        small.mesh = "dwellkit_shrubbery.obj";
        small.tiles = {Tile(image + ".png"), Tile(image + "_bottom.png"),
                       Tile("dwellkit_shrubbery_roots.png")};
        // The small shrub's mesh gets an explicit full-cell box for pointing and collision. The
        // large one sets neither box.
        small.selection_box = NodeboxMakers::fixed_shape({{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5}});
        small.collision_box = small.selection_box;
        reg.register_node(std::move(small));
    }
}

// In the grids an empty string is an empty slot, and a number after the result's name is how many
// are made. A "group:" ingredient accepts any item of that group.
void DwellkitExterior::register_recipes() {
    Crafting& c = server().crafting();
    const std::string w = "group:wood", st = "group:stick", stone = "group:stone";
    const std::string leaves = "group:leaves", steel = "default:steel_ingot";
    const std::string str = "farming:string", slab = "stairs:slab_stone";
    const std::string terracotta = "dwellkit:shingles_terracotta";
    const std::string shingles = "dwellkit:shingles_wood", white = "dye:white";
    c.register_shaped("dwellkit:doghouse", {{terracotta, terracotta, terracotta},
                                            {w, "", w},
                                            {w, "building_blocks:terrycloth_towel", w}});
    c.register_shaped("dwellkit:well",
                      {{shingles, shingles, shingles}, {w, st, w}, {stone, "", stone}});
    // Five slabs, in the corners and the centre, make sixteen pieces of path.
    c.register_shaped("dwellkit:stonepath 16",
                      {{slab, "", slab}, {"", slab, ""}, {slab, "", slab}});
    const std::string bar = "vuviv_irozudedo:steel_bar";
    c.register_shaped("dwellkit:barbecue", {{"", "dwellkit:fence_chainlink", ""},
                                            {steel, "fake_fire:embers", steel},
                                            {bar, steel, bar}});
    c.register_shaped("dwellkit:swing",
                      {{str, "", str}, {str, "", str}, {str, "stairs:slab_wood", str}});
    // The four lattices share a ring of sticks and wood and differ in the middle slot: empty,
    // white dye or leaves. The white one with plants needs both extras, so its dye takes the place
    // of the lower plank. Grids that came out equal would compete for one result.
    c.register_shaped("dwellkit:lattice_wood 8", {{st, w, st}, {w, "", w}, {st, w, st}});
    c.register_shaped("dwellkit:lattice_white_wood 8", {{st, w, st}, {w, white, w}, {st, w, st}});
    c.register_shaped("dwellkit:lattice_wood_vegetal 8",
                      {{st, w, st}, {w, leaves, w}, {st, w, st}});
    c.register_shaped("dwellkit:lattice_white_wood_vegetal 8",
                      {{st, w, st}, {w, leaves, w}, {st, white, st}});
    // Green is the only shrub made from leaves. The other colours start from a green one and a
    // dye, below.
    c.register_shaped("dwellkit:shrubbery_green 3",
                      {{leaves, leaves, leaves}, {leaves, leaves, leaves}, {st, st, st}});
    for (const auto& [colour, name] : shrub_colors) {
        const std::string small = "dwellkit:shrubbery_" + colour;
        const std::string large = "dwellkit:shrubbery_large_" + colour;
        // Small and large turn into each other one for one, so a round trip neither gains nor
        // loses a shrub.
        c.register_shapeless(large, {small});
        c.register_shapeless(small, {large});
        // Green is the starting point for dyeing; without this skip a green shrub and green dye
        // would make the same green shrub again. For red, dwellkit:shrubbery_green and dye:red
        // give dwellkit:shrubbery_red.
        if (colour == "green") continue;
        c.register_shapeless(large, {"dwellkit:shrubbery_large_green", "dye:" + colour});
        c.register_shapeless(small, {"dwellkit:shrubbery_green", "dye:" + colour});
    }
    // The roofing package's chimney is made here.
    const std::string brick = "default:clay_brick";
    c.register_shaped("dwellkit:chimney 2",
                      {{brick, "", brick}, {brick, "", brick}, {brick, "", brick}});
}

void DwellkitExterior::register_aliases() {
    // Names on the left stand for what is on the right. Where a piece had separate parts, the base
    // becomes the whole piece and the upper part becomes air, since the present piece puts no node
    // in the cell above. Mapping both parts to the piece would give two of them, one on top of the
    // other.
    Registry& reg = server().registry();
    // clang-format off
    const std::pair<const char*, const char*> aliases[] = {
        {"dwellkit:barbecue_meat",        "air"},
        {"dwellkit:doghouse_roof",        "air"},
        {"dwellkit:doghouse_base",        "dwellkit:doghouse"},
        {"dwellkit:well_top",             "air"},
        {"dwellkit:well_base",            "dwellkit:well"},
        {"gloopblocks:shrubbery",         "dwellkit:shrubbery_green"},
        {"gloopblocks:shrubbery_large",   "dwellkit:shrubbery_large_green"},
    };
    // clang-format on
    for (const auto& [old, now] : aliases) reg.register_alias(old, now);
}

}  // namespace tessera::dwellkit_exterior
