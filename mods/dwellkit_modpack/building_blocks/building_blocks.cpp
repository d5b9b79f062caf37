/*
 * Registers a set of building materials: full blocks with stairs and slabs, flat floor covers, a
 * chess-board tile, a fireplace, three items, and the recipes and fuel that tie them together.
 * load() runs five steps in a fixed order, and they write to the server's registry, its crafting
 * tables and the stairs package. Full blocks and floor covers come from two static tables, with
 * one loop per table turning rows into node definitions, so a new material is mostly a new row.
 * Tar and marble carry marker groups, which the recipes ask for in place of item names.
 */
#include "mods/dwellkit_modpack/building_blocks/building_blocks.h"

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/default/default.h"
#include "mods/default/sounds.h"
#include "mods/stairs/stairs.h"

namespace tessera::building_blocks {

namespace {

constexpr const char* PREFIX = "building_blocks:";

enum class Sound { Metal, Glass, Stone, Dirt, Grass, Wood };
// Chosen apart from the sound: the grate row pairs the Glass look with Metal sounds.
enum class Look { Cube, Glass };

// One full block as data. `groups` holds the ratings of the block itself; its stairs and slabs get
// just the part that kShapeRatings lists.
struct MaterialRow {
    const char* name;  // after the prefix; also the stair package's subname, case kept
    const char* description;
    // In the order top, bottom, sides, with the last entry repeated for the faces left over:
    // fakegrass shows grass on top, dirt below, and dirt overlaid with the grass side on the other
    // four.
    std::vector<std::string> tiles;
    Groups groups;
    Sound sound;
    // Rows that leave out the last column get Cube, for which register_full_blocks sets no
    // drawtype, so the definition keeps its default.
    Look look = Look::Cube;
};

// clang-format off
// name          description           tiles                                                                           groups                                                              sound         look
const std::vector<MaterialRow>& material_rows() {
    // A function-local static: built on the first call, then shared by later calls, so the
    // returned reference stays valid.
    static const std::vector<MaterialRow> rows = {
        {"grate",       "Grate",             {"building_blocks_grate.png"},                                                   {{"cracky", 1}},                                                    Sound::Metal, Look::Glass},
        {"smoothglass", "Streak Free Glass", {"building_blocks_sglass.png"},                                                  {{"snappy", 3}, {"cracky", 3}, {"oddly_breakable_by_hand", 3}},      Sound::Glass, Look::Glass},
        {"woodglass",   "Wood Framed Glass", {"building_blocks_wglass.png"},                                                  {{"snappy", 3}, {"cracky", 3}, {"oddly_breakable_by_hand", 3}},      Sound::Glass, Look::Glass},
        {"Adobe",       "Adobe",             {"building_blocks_Adobe.png"},                                                   {{"crumbly", 3}},                                                   Sound::Stone},
        {"fakegrass",   "Fake Grass",        {"default_grass.png", "default_dirt.png", "default_dirt.png^default_grass_side.png"}, {{"crumbly", 3}},                                              Sound::Grass},
        {"hardwood",    "Hardwood",          {"building_blocks_hardwood.png"},                                                {{"choppy", 1}, {"flammable", 1}},                                  Sound::Wood},
        {"Roofing",     "Roof block",        {"building_blocks_Roofing.png"},                                                 {{"snappy", 3}},                                                    Sound::Stone},
        {"Tar",         "Tar",               {"building_blocks_tar.png"},                                                     {{"crumbly", 1}, {"tar_block", 1}},                                 Sound::Stone},
        {"Marble",      "Marble",            {"building_blocks_marble.png"},                                                  {{"cracky", 3}, {"marble", 1}},                                     Sound::Stone},
    };
    return rows;
}
// clang-format on

// The ratings a stair or slab takes over from its material.
constexpr const char* kShapeRatings[] = {"cracky", "choppy", "flammable", "crumbly", "snappy"};

// Maps a row's sound choice to the sound set of the default package. The switch has no default
// branch, so a compiler can point out an enumerator that was added without a case.
NodeSounds sounds_of(Sound sound) {
    using namespace default_;
    switch (sound) {
        case Sound::Metal: return node_sound_metal_defaults();
        case Sound::Glass: return node_sound_glass_defaults();
        case Sound::Stone: return node_sound_stone_defaults();
        case Sound::Dirt: return node_sound_dirt_defaults();
        case Sound::Wood: return node_sound_wood_defaults();
        case Sound::Grass: {
            // Grass is dirt with another footstep: the footstep is filled in first and the table
            // handed to the dirt defaults, which leave a preset entry in place.
            NodeSounds t;
            t.footstep = SimpleSound{"default_grass_footstep", 0.4};
            return node_sound_dirt_defaults(t);
        }
    }
    // Reached just for a value outside the enumerators; it gives a silent, empty sound set.
    return {};
}

// A flat piece lying on the floor, 1/16 high over the full width.
NodeBox floor_box() {
    NodeBox b;
    b.type = "fixed";
    // Corners as x, y, z of the lower end, then of the upper one. Cell coordinates run from -0.5
    // to 0.5, so the top lies at -0.5 + 0.0625 = -0.4375.
    b.fixed = {Box{-0.5, -0.5, -0.5, 0.5, -0.5 + 1.0 / 16, 0.5}};
    return b;
}

// One flat floor cover as data. The single texture serves as tile, inventory image and wield image
// alike.
struct CoverRow {
    const char* name;
    const char* description;
    const char* tile;
    Groups groups;
    bool sounds;  // dirt sounds; none otherwise
    // Takes precedence over `sounds`: a row with this flag gets dirt sounds with gravel footsteps
    // and digging, whatever `sounds` says.
    bool gravel = false;
};

// clang-format off
const std::vector<CoverRow>& cover_rows() {
    static const std::vector<CoverRow> rows = {
        {"brobble_spread",   "Brobble Spread",    "building_blocks_brobble.png", {{"crumbly", 3}}, false},
        {"gravel_spread",    "Gravel Spread",     "default_gravel.png",          {{"crumbly", 2}}, true, true},
        {"Tarmac_spread",    "Tarmac Spread",     "building_blocks_tar.png",     {{"cracky", 3}},  true},
        {"terrycloth_towel", "Terrycloth towel",  "building_blocks_towel.png",   {{"crumbly", 3}}, false},
    };
    return rows;
}
// clang-format on

using Rows = std::vector<std::vector<std::string>>;

// A 2x2 recipe grid filled with one item, so four of it are used up per craft.
Rows square2(const std::string& item) {
    return {{item, item}, {item, item}};
}

}  // namespace

// The alias targets do not exist yet while register_aliases runs: building_blocks:Adobe comes from
// the second step, building_blocks:sticks from the fourth. The fuel entries close the last step
// and have to stay behind register_full_blocks.
void BuildingBlocks::load() {
    register_aliases();
    register_full_blocks();
    register_thin_pieces();
    register_items();
    register_recipes();
}

// The lower-case stair and slab names need entries of their own, because register_full_blocks
// forms its aliases from the row name with its capital: it yields building_blocks:slab_Tar, not
// building_blocks:slab_tar.
void BuildingBlocks::register_aliases() {
    Registry& reg = server().registry();
    // clang-format off
    static const std::pair<const char*, const char*> kAliases[] = {
        {"adobe",                   "building_blocks:Adobe"},
        {"fakegrass",               "building_blocks:fakegrass"},
        {"hardwood",                "building_blocks:hardwood"},
        {"tar_knife",               "building_blocks:knife"},
        {"marble",                  "building_blocks:Marble"},
        {"building_blocks_roofing", "building_blocks:Roofing"},
        {"sticks",                  "building_blocks:sticks"},
        {"building_blocks:faggot",  "building_blocks:sticks"},
        {"tar",                     "building_blocks:Tar"},
        {"building_blocks:slab_tar",     "stairs:slab_Tar"},
        {"building_blocks:stair_tar",    "stairs:stair_Tar"},
        {"building_blocks:slab_marble",  "stairs:slab_Marble"},
        {"building_blocks:stair_marble", "stairs:stair_Marble"},
    };
    // clang-format on
    for (const auto& [older, current] : kAliases) reg.register_alias(older, current);

    // Granite belongs to a package this game does not have; supplied here while it is absent.
    if (!game().has_package("technic")) {
        NodeDef granite;
        // The leading colon lets this package register a name outside its own prefix. The kind is
        // then known as technic:granite, with building_blocks as its owner.
        granite.name = ":technic:granite";
        granite.description = S("Granite");
        granite.tiles = {"technic_granite.png"};
        granite.is_ground_content = true;
        granite.groups = {{"cracky", 1}};
        granite.sounds = default_::node_sound_stone_defaults();
        reg.register_node(std::move(granite));
    }
}

// Turns each material row into a block, two aliases and a family of stair shapes. The definition
// is built first, and the shapes then read their groups, images and sounds back from it, so a
// change to a row reaches both.
void BuildingBlocks::register_full_blocks() {
    Registry& reg = server().registry();
    stairs::Stairs& st = game().get<stairs::Stairs>();
    for (const MaterialRow& row : material_rows()) {
        const std::string sub = row.name;
        const std::string item = PREFIX + sub;
        NodeDef def;
        def.name = item;
        def.description = S(row.description);
        for (const std::string& t : row.tiles) def.tiles.emplace_back(t);
        def.groups = row.groups;
        def.sounds = sounds_of(row.sound);
        def.is_ground_content = true;
        // The glass look lets light through: it needs the light paramtype and sunlight propagation
        // besides the drawtype, or the block would cast a shadow like a solid one.
        if (row.look == Look::Glass) {
            def.drawtype = "glasslike";
            def.paramtype = "light";
            def.sunlight_propagates = true;
        }
        // Passed as a copy, not moved: the groups, tiles and sounds of `def` are still read below
        // for the shapes.
        reg.register_node(def);

        // The std::string wrapper is needed, since two character pointers cannot be added. For
        // Marble this gives building_blocks:slab_Marble, pointing at stairs:slab_Marble.
        reg.register_alias(PREFIX + std::string("slab_") + sub, "stairs:slab_" + sub);
        reg.register_alias(PREFIX + std::string("stair_") + sub, "stairs:stair_" + sub);

        // A rating of 0 means the block lacks the group, and such groups are left out. Marble with
        // cracky 3 and marble 1 gives its shapes just cracky 3, so a marble slab does not pass for
        // a block in a recipe that asks for group:marble; the same holds for tar_block.
        Groups shape_groups;
        for (const char* g : kShapeRatings)
            if (int r = def.group(g)) shape_groups[g] = r;
        // Texture names are handed on with their modifiers, so the overlay string of fakegrass
        // reaches its stairs unchanged.
        stairs::Images images;
        for (const Tile& t : def.tiles) images.emplace_back(t.name);
        const std::string desc = row.description;
        // The material's name and the shape word are joined before translation, so the catalogue
        // key is the whole phrase, such as "Roof block Stair". The item name is passed along with
        // the subname to tie the shapes to their material.
        st.register_stair_and_slab(sub, item, shape_groups, images, S(desc + " Stair"),
                                   S(desc + " Slab"), def.sounds);
    }
}

// Registers the floor covers from their table, then two kinds written out by hand because they
// share too little with the rows: the tiling, which is a thin node box, and the fireplace, a full
// block that gives light.
void BuildingBlocks::register_thin_pieces() {
    Registry& reg = server().registry();
    for (const CoverRow& row : cover_rows()) {
        NodeDef def;
        def.name = PREFIX + std::string(row.name);
        def.description = S(row.description);
        def.drawtype = "raillike";
        def.tiles = {Tile(row.tile)};
        def.inventory_image = row.tile;
        def.wield_image = row.tile;
        def.paramtype = "light";
        def.sunlight_propagates = true;
        def.walkable = false;
        def.is_ground_content = true;
        // Rail-like pieces are flat, so the box that can be pointed at is made just as low;
        // walkable is off, so players pass through and stand on the block beneath.
        def.selection_box = floor_box();
        def.groups = row.groups;
        if (row.gravel) {
            NodeSounds t;
            // The footstep and dug sounds use the same sample at different gains, 0.5 for walking
            // and 1.0 for digging.
            t.footstep = SimpleSound{"default_gravel_footstep", 0.5};
            t.dug = SimpleSound{"default_gravel_footstep", 1.0};
            def.sounds = default_::node_sound_dirt_defaults(t);
        } else if (row.sounds) {
            def.sounds = default_::node_sound_dirt_defaults();
        }
        reg.register_node(std::move(def));
    }

    NodeDef tile;
    tile.name = "building_blocks:BWtile";
    tile.description = S("Chess board tiling");
    tile.drawtype = "nodebox";
    tile.node_box = floor_box();
    tile.selection_box = floor_box();
    // One texture serves all six faces. In the order top, bottom, +x, -x, +z, -z it is turned by
    // 90 degrees on the bottom and on both x faces, and plain on the other three.
    const std::string bw = "building_blocks_BWtile.png";
    const std::string turned = bw + "^[transformR90";
    tile.tiles = {Tile(bw.c_str()), Tile(turned.c_str()), Tile(turned.c_str()),
                  Tile(turned.c_str()), Tile(bw.c_str()), Tile(bw.c_str())};
    tile.paramtype = "light";
    tile.sunlight_propagates = true;
    tile.walkable = false;
    tile.groups = {{"crumbly", 3}};
    reg.register_node(std::move(tile));

    NodeDef fire;
    fire.name = "building_blocks:Fireplace";
    fire.description = S("Fireplace");
    fire.paramtype = "light";
    fire.paramtype2 = "facedir";
    fire.sunlight_propagates = true;
    // Top, bottom and +x are plain; the last entry repeats on the remaining faces.
    fire.tiles = {"building_blocks_cast_iron.png", "building_blocks_cast_iron.png",
                  "building_blocks_cast_iron.png", "building_blocks_cast_iron_fireplace.png"};
    // The highest light level of the default package, which is 14.
    fire.light_source = default_::Default::LIGHT_MAX;
    fire.groups = {{"cracky", 2}};
    fire.sounds = default_::node_sound_stone_defaults();
    fire.is_ground_content = true;
    reg.register_node(std::move(fire));
}

// Registers the things that cannot be placed. The sticks and the tar base are plain craft items
// that serve as steps between recipes, while the knife is a tool with digging times.
void BuildingBlocks::register_items() {
    Registry& reg = server().registry();
    ItemDef sticks;
    sticks.name = "building_blocks:sticks";
    sticks.description = S("Small bundle of sticks");
    sticks.inventory_image = "building_blocks_sticks.png";
    reg.register_craftitem(std::move(sticks));

    ItemDef tar_base;
    tar_base.name = "building_blocks:tar_base";
    tar_base.description = S("Tar base");
    tar_base.inventory_image = "building_blocks_tar_base.png";
    reg.register_craftitem(std::move(tar_base));

    ItemDef knife;
    knife.name = "building_blocks:knife";
    knife.description = S("Tar Knife");
    knife.inventory_image = "building_blocks_knife.png";
    ToolCapabilities caps;
    caps.max_drop_level = 0;
    // The inner pairs are a group rating and the seconds it takes to dig. Rating 2 of choppy takes
    // 7.5 s and rating 3 takes 2.8 s; a rating without a pair, such as 1, gives the knife no way
    // to dig the block.
    caps.groupcaps["choppy"] = GroupCap{{{2, 7.50}, {3, 2.80}}, 100, 1};
    caps.groupcaps["fleshy"] = GroupCap{{{2, 5.50}, {3, 2.80}}, 100, 1};
    knife.tool_capabilities = caps;
    reg.register_tool(std::move(knife));
}

// Fills the crafting grid, cooking and fuel tables. A number after the output's name is the count
// made, and an output without one yields a single item. Rows of the grid are listed from top to
// bottom.
void BuildingBlocks::register_recipes() {
    Crafting& c = server().crafting();
    // Groups accept any member, so these recipes also take fitting blocks of other packages; the
    // plain item names below match that one item.
    const std::string tar = "group:tar_block", marble = "group:marble", stick = "group:stick";
    const std::string steel = "default:steel_ingot", wood = "default:wood";
    const std::string jungle = "default:junglewood", coal = "default:coal_lump";
    const std::string gravel = "default:gravel", clay = "default:clay";
    // Five tar and four marble, nine blocks in, become nine granite. The recipe is registered
    // whether this package or technic supplies the granite.
    c.register_shaped("technic:granite 9",
                      {{tar, marble, tar}, {marble, tar, marble}, {tar, marble, tar}});
    // Four sticks make one bundle, and the default:stick recipe below turns a bundle back into
    // four, so bundling loses nothing.
    c.register_shaped("building_blocks:sticks", square2(stick));
    c.register_shaped("building_blocks:Adobe 3", {{"default:sand"}, {clay}, {stick}});
    c.register_shaped("building_blocks:brobble_spread 4",
                      {{"default:brick", "default:cobble", "default:brick"}});
    c.register_shaped("building_blocks:BWtile 10", {{marble, tar}, {tar, marble}});
    c.register_shaped("building_blocks:fakegrass 2", {{"group:leaves"}, {"default:dirt"}});
    c.register_shaped("building_blocks:Fireplace 1", {{steel, "building_blocks:sticks", steel}});
    c.register_shaped("building_blocks:grate 1",
                      {{steel, steel}, {"default:glass", "default:glass"}});
    c.register_shaped("building_blocks:gravel_spread 4", {{gravel, gravel, gravel}});
    // A shaped recipe does not match its mirror image, so both diagonals of wood and junglewood
    // are registered; the tar base below does the same with coal and gravel.
    c.register_shaped("building_blocks:hardwood 2", {{wood, jungle}, {jungle, wood}});
    c.register_shaped("building_blocks:hardwood 2", {{jungle, wood}, {wood, jungle}});
    c.register_shaped("building_blocks:knife 1", {{tar}, {stick}});
    c.register_shaped("building_blocks:Marble 9",
                      {{clay, tar, clay}, {tar, clay, tar}, {clay, tar, clay}});
    c.register_shaped("building_blocks:Roofing 10", square2("building_blocks:Adobe"));
    c.register_shaped("default:stick 4", {{"building_blocks:sticks"}});
    c.register_shaped("building_blocks:tar_base 4", {{coal, gravel}, {gravel, coal}});
    c.register_shaped("building_blocks:tar_base 4", {{gravel, coal}, {coal, gravel}});
    c.register_shaped("building_blocks:Tarmac_spread 4", {{tar, tar}});
    c.register_shaped("building_blocks:terrycloth_towel 2",
                      {{"farming:string", "farming:string", "farming:string"}});
    c.register_shaped("building_blocks:woodglass 1", {{"group:wood"}, {"default:glass"}});

    c.register_cooking("building_blocks:smoothglass", "default:glass");
    // The last stage of making tar: two coal and two gravel give four tar bases, and each of them
    // is cooked into one block.
    c.register_cooking("building_blocks:Tar", "building_blocks:tar_base");

    c.register_fuel("building_blocks:hardwood", 28);
    c.register_fuel("building_blocks:sticks", 5);
    c.register_fuel("building_blocks:Tar", 40);
}

}  // namespace tessera::building_blocks
