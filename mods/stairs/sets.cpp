// The shapes of the base package's materials: 34 sets with one texture each, then the two
// glass sets with textures drawn for each shape.
#include <string>

#include "mods/default/sounds.h"
#include "mods/stairs/stairs.h"

namespace tessera::stairs {

namespace {

// Table rows hold this instead of a NodeSounds, so the base package's sound functions are called
// when the sets register and not while the static tables are being initialised.
enum class Sound { Wood, Stone, Metal, Glass, Snow };

// clang-format off
NodeSounds sounds_of(Sound s) {
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when one is added.
    switch (s) {
        case Sound::Wood: return default_::node_sound_wood_defaults();
        case Sound::Stone: return default_::node_sound_stone_defaults();
        case Sound::Metal: return default_::node_sound_metal_defaults();
        case Sound::Glass: return default_::node_sound_glass_defaults();
        case Sound::Snow: return default_::node_sound_snow_defaults();
    }
    // Reached only by a value outside the enumerators; it gives empty sounds instead of running
    // off the end of the function.
    return {};
}
// clang-format on

struct SetRow {
    // Also ends the names of four blocks: "cobble" gives stairs:stair_cobble, stairs:slab_cobble,
    // stairs:stair_inner_cobble and stairs:stair_outer_cobble. The pine_wood row must keep its
    // spelling, because load() points two aliases at its stair and slab.
    const char* subname;  // also the material "default:" + subname
    // Written out because it does not always follow from subname: "steelblock" uses
    // default_steel_block.png and "snowblock" uses default_snow.png.
    const char* texture;
    // Cannot be derived from subname either: "wood" becomes "Wooden" and "cobble" becomes
    // "Cobblestone".
    const char* stem;  // "<stem> Stair", "<stem> Slab"
    // Copied to all four shapes, where register_shape() adds the "stair" or "slab" rating. The
    // material's own ratings are not consulted, so a change to them must be repeated here to reach
    // the shapes.
    Groups groups;
    // Chosen independently of the ratings: ice is "cracky" like stone but takes the Glass sounds.
    Sound sound;
    // When set, convert_images() gives the tiles the "world" align style. The wood and brick rows
    // leave it off.
    bool worldaligned;
};

constexpr bool ALIGNED = true, UNALIGNED = false;
using enum Sound;

// clang-format off
// subname                  texture                                stem                      groups                                                          sounds  world-aligned
const SetRow SETS[] = {
    {"wood",                  "default_wood.png",                  "Wooden",                 {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}}, Wood, UNALIGNED},
    {"junglewood",            "default_junglewood.png",            "Jungle Wood",            {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}}, Wood, UNALIGNED},
    {"pine_wood",             "default_pine_wood.png",             "Pine Wood",              {{"choppy", 3}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}}, Wood, UNALIGNED},
    {"acacia_wood",           "default_acacia_wood.png",           "Acacia Wood",            {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 2}}, Wood, UNALIGNED},
    {"aspen_wood",            "default_aspen_wood.png",            "Aspen Wood",             {{"choppy", 3}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}}, Wood, UNALIGNED},
    {"stone",                 "default_stone.png",                 "Stone",                  {{"cracky", 3}},                                  Stone, ALIGNED},
    {"cobble",                "default_cobble.png",                "Cobblestone",            {{"cracky", 3}},                                  Stone, ALIGNED},
    {"mossycobble",           "default_mossycobble.png",           "Mossy Cobblestone",      {{"cracky", 3}},                                  Stone, ALIGNED},
    {"stonebrick",            "default_stone_brick.png",           "Stone Brick",            {{"cracky", 2}},                                  Stone, UNALIGNED},
    {"stone_block",           "default_stone_block.png",           "Stone Block",            {{"cracky", 2}},                                  Stone, ALIGNED},
    {"desert_stone",          "default_desert_stone.png",          "Desert Stone",           {{"cracky", 3}},                                  Stone, ALIGNED},
    {"desert_cobble",         "default_desert_cobble.png",         "Desert Cobblestone",     {{"cracky", 3}},                                  Stone, ALIGNED},
    {"desert_stonebrick",     "default_desert_stone_brick.png",    "Desert Stone Brick",     {{"cracky", 2}},                                  Stone, UNALIGNED},
    {"desert_stone_block",    "default_desert_stone_block.png",    "Desert Stone Block",     {{"cracky", 2}},                                  Stone, ALIGNED},
    {"sandstone",             "default_sandstone.png",             "Sandstone",              {{"crumbly", 1}, {"cracky", 3}},                  Stone, ALIGNED},
    {"sandstonebrick",        "default_sandstone_brick.png",       "Sandstone Brick",        {{"cracky", 2}},                                  Stone, UNALIGNED},
    {"sandstone_block",       "default_sandstone_block.png",       "Sandstone Block",        {{"cracky", 2}},                                  Stone, ALIGNED},
    {"desert_sandstone",      "default_desert_sandstone.png",      "Desert Sandstone",       {{"crumbly", 1}, {"cracky", 3}},                  Stone, ALIGNED},
    {"desert_sandstone_brick", "default_desert_sandstone_brick.png", "Desert Sandstone Brick", {{"cracky", 2}},                                Stone, UNALIGNED},
    {"desert_sandstone_block", "default_desert_sandstone_block.png", "Desert Sandstone Block", {{"cracky", 2}},                                Stone, ALIGNED},
    {"silver_sandstone",      "default_silver_sandstone.png",      "Silver Sandstone",       {{"crumbly", 1}, {"cracky", 3}},                  Stone, ALIGNED},
    {"silver_sandstone_brick", "default_silver_sandstone_brick.png", "Silver Sandstone Brick", {{"cracky", 2}},                                Stone, UNALIGNED},
    {"silver_sandstone_block", "default_silver_sandstone_block.png", "Silver Sandstone Block", {{"cracky", 2}},                                Stone, ALIGNED},
    {"obsidian",              "default_obsidian.png",              "Obsidian",               {{"cracky", 1}, {"level", 2}},                    Stone, ALIGNED},
    {"obsidianbrick",         "default_obsidian_brick.png",        "Obsidian Brick",         {{"cracky", 1}, {"level", 2}},                    Stone, UNALIGNED},
    {"obsidian_block",        "default_obsidian_block.png",        "Obsidian Block",         {{"cracky", 1}, {"level", 2}},                    Stone, ALIGNED},
    {"brick",                 "default_brick.png",                 "Brick",                  {{"cracky", 3}},                                  Stone, UNALIGNED},
    {"steelblock",            "default_steel_block.png",           "Steel Block",            {{"cracky", 1}, {"level", 2}},                    Metal, ALIGNED},
    {"tinblock",              "default_tin_block.png",             "Tin Block",              {{"cracky", 1}, {"level", 2}},                    Metal, ALIGNED},
    {"copperblock",           "default_copper_block.png",          "Copper Block",           {{"cracky", 1}, {"level", 2}},                    Metal, ALIGNED},
    {"bronzeblock",           "default_bronze_block.png",          "Bronze Block",           {{"cracky", 1}, {"level", 2}},                    Metal, ALIGNED},
    {"goldblock",             "default_gold_block.png",            "Gold Block",             {{"cracky", 1}},                                  Metal, ALIGNED},
    {"ice",                   "default_ice.png",                   "Ice",                    {{"cracky", 3}, {"cools_lava", 1}, {"slippery", 3}}, Glass, ALIGNED},
    {"snowblock",             "default_snow.png",                  "Snow Block",             {{"crumbly", 3}, {"cools_lava", 1}, {"snowy", 1}}, Snow, ALIGNED},
};
// clang-format on

// A glass set: its material, ratings, the texture stem ("glass" or "obsidian_glass") and
// the words of its descriptions.
struct GlassRow {
    // Drives the material, the block names and the texture file names, so the files must follow
    // the pattern built in register_glass_sets().
    const char* subname;
    Groups groups;
    // Complete texts, inner and outer included, because register_glass_sets() passes these as full
    // descriptions and no "Inner " or "Outer " is put in front.
    const char *stair, *slab, *inner, *outer;
};

// clang-format off
const GlassRow GLASS[] = {
    {"glass", {{"cracky", 3}, {"oddly_breakable_by_hand", 3}}, "Glass Stair", "Glass Slab",
     "Inner Glass Stair", "Outer Glass Stair"},
    {"obsidian_glass", {{"cracky", 3}}, "Obsidian Glass Stair", "Obsidian Glass Slab",
     "Inner Obsidian Glass Stair", "Outer Obsidian Glass Stair"},
};
// clang-format on

}  // namespace

// Registering a shape looks up its material's burn time at once, so the base package's fuel
// recipes must exist before this runs.
void Stairs::register_sets() {
    for (const SetRow& row : SETS) {
        const std::string stem = row.stem;
        // Each row adds four blocks and six shaped recipes: two each for the stair and the slab,
        // one each for the inner and outer stair. All four shapes share the one-texture list.
        my_register_stair_and_slab(row.subname, std::string("default:") + row.subname,
                                   row.groups, {row.texture}, stem + " Stair", stem + " Slab",
                                   sounds_of(row.sound), row.worldaligned);
    }
}

// The shapes are registered one by one because my_register_stair_and_slab() takes a single image
// list for all four, and glass needs a different list for each.
void Stairs::register_glass_sets() {
    for (const GlassRow& row : GLASS) {
        const std::string sub = row.subname;
        const std::string material = "default:" + sub;
        // For "glass" the four files are default_glass.png, stairs_glass_split.png,
        // stairs_glass_stairside.png and stairs_glass_outer_stairside.png.
        const std::string plain = "default_" + sub + ".png";
        const std::string split = "stairs_" + sub + "_split.png";
        // Fits the left face of a stair as it is. The right face is its mirror image, hence
        // "^[transformFX" there.
        const std::string side = "stairs_" + sub + "_stairside.png";
        const std::string outer_side = "stairs_" + sub + "_outer_stairside.png";
        // The calls below all pass false for world alignment: these textures are drawn for
        // particular faces and have to turn with the block.
        const NodeSounds glass = sounds_of(Glass);
        // faces: top, bottom, right, left, back, front
        register_stair(sub, material, row.groups,
                       {split, plain, side + "^[transformFX", side, plain, split}, S(row.stair),
                       glass, false);
        register_slab(sub, material, row.groups, {plain, plain, split}, S(row.slab), glass,
                      false);
        // The raised part covers the whole back and left side, so those faces and the bottom take
        // the plain texture. The right and front faces show a step outline, and so does the
        // L-shaped top, with the drawing rotated to match.
        register_stair_inner(sub, material, row.groups,
                             {side + "^[transformR270", plain, side + "^[transformFX", plain,
                              plain, side},
                             "", glass, false, S(row.inner));
        // Only the back-left quarter is raised. It is flush with the left and back faces, which
        // therefore show the step outline; from the right and the front it stands set back, which
        // is what outer_side is for.
        register_stair_outer(sub, material, row.groups,
                             {side + "^[transformR90", plain, outer_side, side,
                              side + "^[transformR90", outer_side},
                             "", glass, false, S(row.outer));
    }
}

}  // namespace tessera::stairs
