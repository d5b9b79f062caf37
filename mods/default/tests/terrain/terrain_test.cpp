/*
 * Checks the ground block kinds of the base package in two ways: first their registered fields
 * against a table of expected rows, then their behaviour in a running world. The table tests read
 * definitions from a bare TestGame through node() and ask for drops with a generator whose draws
 * are known, so no world is changed there. The behaviour tests use a Sandbox and act as its player
 * or set cells directly: digging, placing, snow turning grass snowy, liquids washing snow away and
 * loose blocks falling. Each test builds its own game, so nothing carries over between tests, but
 * several reuse one world for a whole list of cases and must clear or overwrite what the case
 * before left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/content/dig.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/default/tests/terrain/sandbox.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using namespace default_;
using default_test::Sandbox;

using SoundFn = NodeSounds& (*)(NodeSounds&);

// Builds an expected sound table by running the same default function the blocks are expected to
// match. A footstep is set before fn runs, so the function sees it as the block's own sound.
// Without one, gain is ignored. fn hands back a reference, possibly to the local t, and returning
// by value copies it before t goes out of scope.
NodeSounds sounds_of(SoundFn fn, const char* footstep = nullptr, double gain = 0) {
    NodeSounds t;
    if (footstep) t.footstep = SimpleSound{footstep, gain, 1.0};
    return fn(t);
}

// Keeps the order of the tiles but drops their flags, so a wrong tileable_vertical does not show
// here; CoveredSoilSidesAreDrawnOnceUpTheFace looks at that flag.
std::vector<std::string> tile_names(const NodeDef& def) {
    std::vector<std::string> out;
    for (const Tile& t : def.tiles) out.push_back(t.name);
    return out;
}

// What one dig gives with a generator that never hits a rarity.
std::vector<std::string> plain_drop(TestGame& g, const std::string& name) {
    // For gravel a draw of 1 is the hit and 2 already misses, as the gravel test below shows. The
    // generator is made anew for each call, so draws used for one kind cannot affect the next.
    SequenceRandom never{2};
    std::vector<std::string> out;
    // The strings leave out a count of one: stone gives "default:cobble", while clay gives
    // "default:clay_lump 4". Expected values have to be written in the same form.
    for (const ItemStack& s : g.drops(name, never)) out.push_back(s.to_string());
    return out;
}

using default_test::node;

// --- the catalogue ----------------------------------------------------------------------

struct KindCase {
    // Rows fill these fields by position, so the order here must match every row of catalogue().
    // The three flags at the end are all bool, and swapping two of them would still compile.
    const char* name;
    const char* description;
    // One name stands for a block that looks the same all round. Three names are the top, the
    // bottom and the sides, in that order, and the covered-soil test relies on index 2 being the
    // side.
    std::vector<std::string> tiles;
    // Compared as a whole, so a group the block has but the row lacks fails just as a missing one
    // does.
    Groups groups;
    std::vector<std::string> drop;  // one dig without luck; empty: the block itself
    NodeSounds sounds;
    bool ground;
    bool placed_flat;  // facing kind placed with orientation byte 0
    // True expects paramtype "light", false expects it empty. The snow layer and the two ice kinds
    // are the rows that set it.
    bool light_passes;
};

// Returns the expected rows, written out by hand rather than read from the registry, so that a
// changed definition shows up as a difference. A new ground kind needs a row here and a higher
// count in the test that walks the table.
std::vector<KindCase> catalogue() {
    const SoundFn stone = node_sound_stone_defaults, dirt = node_sound_dirt_defaults,
                  sand = node_sound_sand_defaults, gravel = node_sound_gravel_defaults,
                  snow = node_sound_snow_defaults, glass = node_sound_glass_defaults;
    // Shared by the 21 stone, sandstone and obsidian rows at the top, none of which has a footstep
    // of its own.
    const NodeSounds st = sounds_of(stone);
    // clang-format off
    return {
        {"default:stone", "Stone", {"default_stone.png"}, {{"cracky", 3}, {"stone", 1}},
         {"default:cobble"}, st, true, false, false},
        {"default:cobble", "Cobblestone", {"default_cobble.png"}, {{"cracky", 3}, {"stone", 2}},
         {}, st, false, false, false},
        {"default:stonebrick", "Stone Brick", {"default_stone_brick.png"},
         {{"cracky", 2}, {"stone", 1}}, {}, st, false, true, false},
        {"default:stone_block", "Stone Block", {"default_stone_block.png"},
         {{"cracky", 2}, {"stone", 1}}, {}, st, false, false, false},
        {"default:mossycobble", "Mossy Cobblestone", {"default_mossycobble.png"},
         {{"cracky", 3}, {"stone", 1}}, {}, st, false, false, false},
        {"default:desert_stone", "Desert Stone", {"default_desert_stone.png"},
         {{"cracky", 3}, {"stone", 1}}, {"default:desert_cobble"}, st, true, false, false},
        {"default:desert_cobble", "Desert Cobblestone", {"default_desert_cobble.png"},
         {{"cracky", 3}, {"stone", 2}}, {}, st, false, false, false},
        {"default:desert_stonebrick", "Desert Stone Brick", {"default_desert_stone_brick.png"},
         {{"cracky", 2}, {"stone", 1}}, {}, st, false, true, false},
        {"default:desert_stone_block", "Desert Stone Block", {"default_desert_stone_block.png"},
         {{"cracky", 2}, {"stone", 1}}, {}, st, false, false, false},
        {"default:sandstone", "Sandstone", {"default_sandstone.png"},
         {{"crumbly", 1}, {"cracky", 3}}, {}, st, true, false, false},
        {"default:sandstonebrick", "Sandstone Brick", {"default_sandstone_brick.png"},
         {{"cracky", 2}}, {}, st, false, true, false},
        {"default:sandstone_block", "Sandstone Block", {"default_sandstone_block.png"},
         {{"cracky", 2}}, {}, st, false, false, false},
        {"default:desert_sandstone", "Desert Sandstone", {"default_desert_sandstone.png"},
         {{"crumbly", 1}, {"cracky", 3}}, {}, st, true, false, false},
        {"default:desert_sandstone_brick", "Desert Sandstone Brick",
         {"default_desert_sandstone_brick.png"}, {{"cracky", 2}}, {}, st, false, true, false},
        {"default:desert_sandstone_block", "Desert Sandstone Block",
         {"default_desert_sandstone_block.png"}, {{"cracky", 2}}, {}, st, false, false, false},
        {"default:silver_sandstone", "Silver Sandstone", {"default_silver_sandstone.png"},
         {{"crumbly", 1}, {"cracky", 3}}, {}, st, true, false, false},
        {"default:silver_sandstone_brick", "Silver Sandstone Brick",
         {"default_silver_sandstone_brick.png"}, {{"cracky", 2}}, {}, st, false, true, false},
        {"default:silver_sandstone_block", "Silver Sandstone Block",
         {"default_silver_sandstone_block.png"}, {{"cracky", 2}}, {}, st, false, false, false},
        {"default:obsidian", "Obsidian", {"default_obsidian.png"}, {{"cracky", 1}, {"level", 2}},
         {}, st, true, false, false},
        {"default:obsidianbrick", "Obsidian Brick", {"default_obsidian_brick.png"},
         {{"cracky", 1}, {"level", 2}}, {}, st, false, true, false},
        {"default:obsidian_block", "Obsidian Block", {"default_obsidian_block.png"},
         {{"cracky", 1}, {"level", 2}}, {}, st, false, false, false},

        {"default:dirt", "Dirt", {"default_dirt.png"}, {{"crumbly", 3}, {"soil", 1}}, {},
         sounds_of(dirt), true, false, false},
        {"default:dirt_with_grass", "Dirt with Grass",
         {"default_grass.png", "default_dirt.png", "default_dirt.png^default_grass_side.png"},
         {{"crumbly", 3}, {"soil", 1}, {"spreading_dirt_type", 1}}, {"default:dirt"},
         sounds_of(dirt, "default_grass_footstep", 0.25), true, false, false},
        {"default:dirt_with_grass_footsteps", "Dirt with Grass and Footsteps",
         {"default_grass.png^default_footprint.png", "default_dirt.png",
          "default_dirt.png^default_grass_side.png"},
         {{"crumbly", 3}, {"soil", 1}, {"not_in_creative_inventory", 1}}, {"default:dirt"},
         sounds_of(dirt, "default_grass_footstep", 0.25), true, false, false},
        {"default:dirt_with_dry_grass", "Dirt with Savanna Grass",
         {"default_dry_grass.png", "default_dirt.png", "default_dirt.png^default_dry_grass_side.png"},
         {{"crumbly", 3}, {"soil", 1}, {"spreading_dirt_type", 1}}, {"default:dirt"},
         sounds_of(dirt, "default_grass_footstep", 0.4), true, false, false},
        {"default:dirt_with_snow", "Dirt with Snow",
         {"default_snow.png", "default_dirt.png", "default_dirt.png^default_snow_side.png"},
         {{"crumbly", 3}, {"soil", 1}, {"spreading_dirt_type", 1}, {"snowy", 1}}, {"default:dirt"},
         sounds_of(dirt, "default_snow_footstep", 0.2), true, false, false},
        {"default:dirt_with_rainforest_litter", "Dirt with Rainforest Litter",
         {"default_rainforest_litter.png", "default_dirt.png",
          "default_dirt.png^default_rainforest_litter_side.png"},
         {{"crumbly", 3}, {"soil", 1}, {"spreading_dirt_type", 1}}, {"default:dirt"},
         sounds_of(dirt, "default_grass_footstep", 0.4), true, false, false},
        {"default:dirt_with_coniferous_litter", "Dirt with Coniferous Litter",
         {"default_coniferous_litter.png", "default_dirt.png",
          "default_dirt.png^default_coniferous_litter_side.png"},
         {{"crumbly", 3}, {"soil", 1}, {"spreading_dirt_type", 1}}, {"default:dirt"},
         sounds_of(dirt, "default_grass_footstep", 0.4), true, false, false},
        {"default:dry_dirt", "Savanna Dirt", {"default_dry_dirt.png"},
         {{"crumbly", 3}, {"soil", 1}}, {}, sounds_of(dirt), true, false, false},
        {"default:dry_dirt_with_dry_grass", "Savanna Dirt with Savanna Grass",
         {"default_dry_grass.png", "default_dry_dirt.png",
          "default_dry_dirt.png^default_dry_grass_side.png"},
         {{"crumbly", 3}, {"soil", 1}}, {"default:dry_dirt"},
         sounds_of(dirt, "default_grass_footstep", 0.4), true, false, false},
        {"default:permafrost", "Permafrost", {"default_permafrost.png"}, {{"cracky", 3}}, {},
         sounds_of(dirt), true, false, false},
        {"default:permafrost_with_stones", "Permafrost with Stones",
         {"default_permafrost.png^default_stones.png", "default_permafrost.png",
          "default_permafrost.png^default_stones_side.png"},
         {{"cracky", 3}}, {}, sounds_of(gravel), true, false, false},
        {"default:permafrost_with_moss", "Permafrost with Moss",
         {"default_moss.png", "default_permafrost.png",
          "default_permafrost.png^default_moss_side.png"},
         {{"cracky", 3}}, {}, sounds_of(dirt, "default_grass_footstep", 0.25), true, false, false},

        {"default:sand", "Sand", {"default_sand.png"},
         {{"crumbly", 3}, {"falling_node", 1}, {"sand", 1}}, {}, sounds_of(sand), true, false,
         false},
        {"default:desert_sand", "Desert Sand", {"default_desert_sand.png"},
         {{"crumbly", 3}, {"falling_node", 1}, {"sand", 1}}, {}, sounds_of(sand), true, false,
         false},
        {"default:silver_sand", "Silver Sand", {"default_silver_sand.png"},
         {{"crumbly", 3}, {"falling_node", 1}, {"sand", 1}}, {}, sounds_of(sand), true, false,
         false},
        {"default:gravel", "Gravel", {"default_gravel.png"}, {{"crumbly", 2}, {"falling_node", 1}},
         {"default:gravel"}, sounds_of(gravel), true, false, false},
        {"default:clay", "Clay", {"default_clay.png"}, {{"crumbly", 3}}, {"default:clay_lump 4"},
         sounds_of(dirt), true, false, false},

        {"default:snow", "Snow", {"default_snow.png"},
         {{"crumbly", 3}, {"falling_node", 1}, {"snowy", 1}}, {}, sounds_of(snow), true, false,
         true},
        {"default:snowblock", "Snow Block", {"default_snow.png"},
         {{"crumbly", 3}, {"cools_lava", 1}, {"snowy", 1}}, {}, sounds_of(snow), true, false,
         false},
        {"default:ice", "Ice", {"default_ice.png"},
         {{"cracky", 3}, {"cools_lava", 1}, {"slippery", 3}}, {}, sounds_of(glass), false, false,
         true},
        {"default:cave_ice", "Cave Ice", {"default_ice.png"},
         {{"cracky", 3}, {"cools_lava", 1}, {"slippery", 3}, {"not_in_creative_inventory", 1}},
         {"default:ice"}, sounds_of(glass), true, false, true},
    };
    // clang-format on
}

TEST(TerrainCatalogue, EveryKindHasTheFieldsOfItsRow) {
    TestGame g({.packages = {"default"}});
    const auto cases = catalogue();
    // Guards against a row being lost, which would otherwise just test less and still pass: 21
    // stone kinds, 12 soils and permafrosts, 5 loose kinds including clay, and 4 of snow and ice.
    // It counts the rows, not the registry, so a kind registered without a row goes unnoticed.
    ASSERT_EQ(cases.size(), 42u);
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        const NodeDef& def = node(g, c.name);
        EXPECT_EQ(def.type, ItemType::Node);
        EXPECT_EQ(def.description, c.description);
        EXPECT_EQ(tile_names(def), c.tiles);
        EXPECT_EQ(def.groups, c.groups);
        // An empty drop column is replaced by the kind's own name, so cobble expects
        // {"default:cobble"}. Gravel spells out its own name because it has a real drop table,
        // whose lucky flint the fixed draw avoids.
        EXPECT_EQ(plain_drop(g, c.name),
                  c.drop.empty() ? std::vector<std::string>{c.name} : c.drop);
        EXPECT_EQ(def.sounds, c.sounds);
        EXPECT_EQ(def.is_ground_content, c.ground);
        EXPECT_EQ(def.paramtype2, c.placed_flat ? "facedir" : "");
        // Zero is a real orientation, so kinds without a fixed one are expected to hold -1
        // instead. The rows that expect 0 are the six brick kinds, and
        // BricksLieSquareWhateverTheLook tries out the effect on the same six.
        EXPECT_EQ(def.place_param2, c.placed_flat ? 0 : -1);
        EXPECT_EQ(def.paramtype, c.light_passes ? "light" : "");
        EXPECT_EQ(g.server().registry().owner_of(c.name), "default");
        // The snow layer is the one row that differs in draw type, buildable_to and floodable, so
        // these are derived from the name instead of taking three more columns. The std::string is
        // needed because comparing two const char* would compare addresses, not text.
        const bool layer = std::string(c.name) == "default:snow";
        EXPECT_EQ(def.drawtype, layer ? "nodebox" : "normal");
        EXPECT_EQ(def.buildable_to, layer);
        EXPECT_EQ(def.floodable, layer);
        EXPECT_TRUE(def.walkable);
        EXPECT_EQ(def.light_source, 0);
    }
}

TEST(TerrainCatalogue, CoveredSoilSidesAreDrawnOnceUpTheFace) {
    TestGame g({.packages = {"default"}});
    const char* covered[] = {"default:dirt_with_grass",
                             "default:dirt_with_grass_footsteps",
                             "default:dirt_with_dry_grass",
                             "default:dirt_with_snow",
                             "default:dirt_with_rainforest_litter",
                             "default:dirt_with_coniferous_litter",
                             "default:dry_dirt_with_dry_grass",
                             "default:permafrost_with_moss"};
    for (const char* name : covered) {
        const NodeDef& def = node(g, name);
        // Must be an ASSERT, not an EXPECT: the lines below index up to tiles[2], which would read
        // past the end of a shorter list.
        ASSERT_EQ(def.tiles.size(), 3u) << name;
        EXPECT_TRUE(def.tiles[0].tileable_vertical) << name;
        EXPECT_TRUE(def.tiles[1].tileable_vertical) << name;
        EXPECT_FALSE(def.tiles[2].tileable_vertical) << name;
    }
    // The stony side is not flagged.
    EXPECT_TRUE(node(g, "default:permafrost_with_stones").tiles[2].tileable_vertical);
}

TEST(TerrainCatalogue, SnowIsAThinLayerShowingASnowball) {
    TestGame g({.packages = {"default"}});
    const NodeDef& snow = node(g, "default:snow");
    EXPECT_EQ(snow.node_box.type, "fixed");
    // The visible layer runs from -0.5 to -0.25, a quarter of a block high.
    EXPECT_EQ(snow.node_box.fixed, (std::vector<Box>{{-0.5, -0.5, -0.5, 0.5, -0.25, 0.5}}));
    EXPECT_EQ(snow.collision_box.type, "fixed");
    // Solid only up to -0.375, an eighth of a block above the floor, so whoever walks on it sinks
    // an eighth into the visible layer. The 6.0 matters: with whole numbers -6 / 16 would be 0 and
    // the box would reach the middle of the cell.
    EXPECT_EQ(snow.collision_box.fixed,
              (std::vector<Box>{{-0.5, -0.5, -0.5, 0.5, -6.0 / 16, 0.5}}));
    EXPECT_EQ(snow.inventory_image, "default_snowball.png");
    EXPECT_EQ(snow.wield_image, "default_snowball.png");
    // The snowball is only a picture on the snow layer; no item goes by that name, so recipes,
    // drops and shop packs have to name default:snow.
    EXPECT_FALSE(g.server().registry().is_known("default:snowball"));
    // Only the presence of the callback is checked here. What happens to the cell below when snow
    // appears is covered by the SnowOnGrass tests.
    EXPECT_TRUE(snow.on_construct);
    EXPECT_TRUE(node(g, "default:snowblock").on_construct);
    EXPECT_FALSE(node(g, "default:ice").on_construct);
}

// --- drops ------------------------------------------------------------------------------

TEST(TerrainDrops, GravelGivesFlintOnTheOneInSixteenDraw) {
    TestGame g({.packages = {"default"}});
    struct Case {
        int draw;
        const char* want;
    };
    // The hit, the nearest miss and the far end of a one-in-sixteen draw. A block that took any
    // low number, or the top one, as flint would fail one of the three.
    for (const Case& c :
         {Case{1, "default:flint"}, Case{2, "default:gravel"}, Case{16, "default:gravel"}}) {
        SequenceRandom rng{c.draw};
        auto drops = g.drops("default:gravel", rng);
        ASSERT_EQ(drops.size(), 1u) << c.draw;
        EXPECT_EQ(drops[0].to_string(), c.want) << c.draw;
        // On a miss gravel must follow without a second draw. A table that also drew for the
        // gravel entry could give nothing at all on some digs.
        EXPECT_EQ(rng.calls(), 1u) << "one draw, for the flint entry only";
    }
}

TEST(TerrainDrops, GravelGivesExactlyOneItemAndAboutOneFlintInSixteen) {
    TestGame g({.packages = {"default"}});
    // The fixed seed makes every run draw the same numbers, so this test either always passes or
    // always fails and does not flicker.
    PcgRandom rng(7);
    const int digs = 16000;
    int flint = 0;
    for (int i = 0; i < digs; ++i) {
        auto drops = g.drops("default:gravel", rng);
        ASSERT_EQ(drops.size(), 1u);
        ASSERT_EQ(drops[0].count(), 1u);
        // The result is either flint or gravel: flint takes the place of the gravel and does not
        // come on top of it, and any third item ends the test.
        if (drops[0].name() == "default:flint")
            ++flint;
        else
            ASSERT_EQ(drops[0].name(), "default:gravel");
    }
    // The spread is sqrt(16000 * 1/16 * 15/16), about 30.6, so 120 allows nearly four deviations.
    // A chance of one in fifteen would give about 1067 and could still pass; one in twelve gives
    // about 1333 and fails.
    EXPECT_NEAR(flint, digs / 16, 120);  // 1000 expected, sd about 31
}

TEST(TerrainDrops, DiggingGivesTheDropColumnToThePlayer) {
    Sandbox b;
    struct Case {
        const char* kind;
        const char* left_in_inventory;
    };
    // Unlike plain_drop, this goes through a player's real dig, so it also covers the items
    // reaching the inventory. Gravel is left out because its drop depends on luck. The last row
    // stands for kinds that drop themselves.
    const Case cases[] = {
        {"default:stone", "default:cobble"},
        {"default:desert_stone", "default:desert_cobble"},
        {"default:dirt_with_grass", "default:dirt"},
        {"default:dirt_with_snow", "default:dirt"},
        {"default:dry_dirt_with_dry_grass", "default:dry_dirt"},
        {"default:clay", "default:clay_lump 4"},
        {"default:cave_ice", "default:ice"},
        {"default:permafrost_with_stones", "default:permafrost_with_stones"},
    };
    for (const Case& c : cases) {
        const Pos pos{0, 0, 0};
        b.put(pos, c.kind);
        // dig() empties the main list before it hands over the tool, so gained() sees this case
        // alone and the loop needs no reset between kinds.
        ASSERT_TRUE(b.dig(pos)) << c.kind;
        EXPECT_EQ(b.at(pos), "air") << c.kind;
        EXPECT_EQ(b.gained(), std::vector<std::string>{c.left_in_inventory}) << c.kind;
    }
}

// --- snow on grass ----------------------------------------------------------------------

TEST(SnowOnGrass, SnowOrSnowBlockTurnsOnlyDirtWithGrassBelowSnowy) {
    struct Case {
        const char* below;
        const char* becomes;
    };
    // Just the first row changes. The others keep their name, dry grass and litter included,
    // though they are covered soils too.
    const Case cases[] = {
        {"default:dirt_with_grass", "default:dirt_with_snow"},
        {"default:dirt_with_dry_grass", "default:dirt_with_dry_grass"},
        {"default:dry_dirt", "default:dry_dirt"},
        {"default:dirt", "default:dirt"},
        {"default:dirt_with_rainforest_litter", "default:dirt_with_rainforest_litter"},
    };
    Sandbox b;
    for (const char* snow : {"default:snow", "default:snowblock"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(snow) + " on " + c.below);
            // Needed before each of the ten runs: it removes the snow of the run before, so that
            // the player places into an empty cell.
            b.reset();
            // The 3 is a marker. Plain dirt_with_grass must come out as dirt_with_snow with 0,
            // while dry_dirt must still carry 3, which shows that its cell was not written again
            // under the same name.
            b.put({0, 0, 0}, c.below, 3);
            // Placed by a player on the top face.
            b.hold(snow);
            ASSERT_TRUE(b.place({0, 0, 0}, {0, 1, 0}));
            EXPECT_EQ(b.at({0, 1, 0}), snow);
            const Node below = b.w.get_node({0, 0, 0});
            EXPECT_EQ(below.name, c.becomes);
            // A converted cell starts afresh; any other keeps its orientation byte.
            EXPECT_EQ(below.param2, std::string(c.becomes) == c.below ? 3 : 0);
        }
    }
}

TEST(SnowOnGrass, AnyRuleThatSetsSnowCountsAndAnUnloadedCellBelowIsLeftAlone) {
    Sandbox b;
    b.put({5, 0, 5}, "default:dirt_with_grass");
    // Set directly, with no player or item involved, so the change below cannot hang on the
    // placing action.
    b.put({5, 1, 5}, "default:snowblock");
    EXPECT_EQ(b.at({5, 0, 5}), "default:dirt_with_snow");

    // A section of its own high above the loaded area: the cell below it is not loaded.
    const Pos high{0, 1600, 0};
    // The height has to be the lowest layer of its section, so that the cell at 1599 belongs to
    // the next section down, which was not created. The ASSERT that follows confirms this before
    // anything is tested.
    b.w.set_raw_create(high, MapNode{CONTENT_AIR, 0, 0});
    ASSERT_EQ(b.at(high + Pos{0, -1, 0}), "ignore");
    EXPECT_TRUE(b.w.set_node(high, Node{"default:snow"}));
    EXPECT_EQ(b.at(high), "default:snow");
    // The snow must neither turn the missing cell into something else nor cause it to be loaded.
    EXPECT_EQ(b.at(high + Pos{0, -1, 0}), "ignore");
}

// --- placement, building over, liquids and falling -----------------------------------------

TEST(TerrainPlacement, BricksLieSquareWhateverTheLook) {
    Sandbox b;
    b.put({0, 0, 0}, "default:stone");
    const char* bricks[] = {"default:stonebrick",
                            "default:desert_stonebrick",
                            "default:sandstonebrick",
                            "default:desert_sandstone_brick",
                            "default:silver_sandstone_brick",
                            "default:obsidianbrick"};
    for (const char* brick : bricks) {
        // Roughly the four quarter turns in radians. A kind that took its orientation from the
        // look would differ for at least some of them.
        for (double yaw : {0.0, 1.57, 3.14, 4.71}) {
            b.p.set_look_horizontal(yaw);
            // Clears the brick of the previous round, since the next one has to go into the same
            // cell. hold() likewise gives a fresh stack each time, so the 24 placements never run
            // out.
            b.w.remove_node({0, 1, 0});
            b.hold(brick);
            ASSERT_TRUE(b.place({0, 0, 0}, {0, 1, 0})) << brick;
            EXPECT_EQ(b.w.get_node({0, 1, 0}).name, brick);
            EXPECT_EQ(b.w.get_node({0, 1, 0}).param2, 0) << brick << " yaw " << yaw;
        }
    }
}

TEST(TerrainPlacement, SnowIsBuiltOverAndAPlacedBlockReplacesIt) {
    Sandbox b;
    b.put({0, 0, 0}, "default:stone");
    b.put({0, 1, 0}, "default:snow");
    // Pointing at the snow itself places into its cell.
    b.hold("default:cobble");
    // The snow is the cell pointed at and the cell above it is the one in front. Because snow can
    // be built over, the cobble goes into the first and the second stays air.
    ASSERT_TRUE(b.place({0, 1, 0}, {0, 2, 0}));
    EXPECT_EQ(b.at({0, 1, 0}), "default:cobble");
    EXPECT_EQ(b.at({0, 2, 0}), "air");
    // A snow block is no layer: placing against it goes in front.
    b.put({2, 1, 0}, "default:snowblock");
    b.hold("default:cobble");
    // The same kind of click on a full block ends in the cell in front. It is done at x = 2 to
    // stay clear of the cobble placed before.
    ASSERT_TRUE(b.place({2, 1, 0}, {2, 2, 0}));
    EXPECT_EQ(b.at({2, 1, 0}), "default:snowblock");
    EXPECT_EQ(b.at({2, 2, 0}), "default:cobble");
}

TEST(TerrainPlacement, FlowingLiquidDestroysSnowButNotASnowBlock) {
    struct Case {
        const char* source;
        const char* flowing;
        bool with_snowblock;  // lava beside a snow block would cool instead of flowing
    };
    for (const Case& c : {Case{"default:water_source", "default:water_flowing", true},
                          Case{"default:lava_source", "default:lava_flowing", false}}) {
        SCOPED_TRACE(c.source);
        // A new world for each liquid, so that no water from the first case can meet the lava of
        // the second.
        Sandbox b;
        // A floor one layer below, reaching three cells out on each side, makes the liquid spread
        // sideways instead of falling away.
        b.g.fill({-3, -1, -3}, {3, -1, 3}, "default:stone");
        b.put({1, 0, 0}, "default:snow");
        if (c.with_snowblock) b.put({-1, 0, 0}, "default:snowblock");
        // Placed last, when the snow is already lying beside it, so the liquid has to flow into an
        // occupied cell.
        b.put({0, 0, 0}, c.source);
        b.g.step(1.0, 40);
        EXPECT_EQ(b.at({1, 0, 0}), c.flowing);
        if (c.with_snowblock) {
            EXPECT_EQ(b.at({-1, 0, 0}), "default:snowblock");
        }
    }
}

TEST(TerrainFalling, LooseMaterialsAndTheSnowLayerFallButNotASnowBlock) {
    struct Case {
        const char* kind;
        bool falls;
    };
    const Case cases[] = {{"default:sand", true},        {"default:desert_sand", true},
                          {"default:silver_sand", true}, {"default:gravel", true},
                          {"default:snow", true},        {"default:snowblock", false},
                          {"default:clay", false},       {"default:dirt", false}};
    Sandbox b;
    for (const Case& c : cases) {
        b.reset();
        b.put({0, 0, 0}, "default:stone");
        b.put({0, 1, 0}, c.kind);
        // The stone is there first so that the kind rests on something while it is set. The check
        // is given the emptied cell, and the block that may fall is the one above it.
        b.w.remove_node({0, 0, 0});
        b.s.objects().check_for_falling({0, 0, 0});
        // One comparison covers both outcomes: sand must have left its cell, a snow block must
        // still be in it. The world is not stepped in between, so the cell has to be empty as soon
        // as the check returns.
        EXPECT_EQ(b.at({0, 1, 0}) == "air", c.falls) << c.kind;
    }
}


// --- digging with the real tools ----------------------------------------------------------

TEST(TerrainDigging, PermafrostNeedsAPickaxeAndSandstoneTakesEitherTool) {
    TestGame g({.packages = {"default"}});
    const Registry& reg = g.server().registry();
    struct Case {
        const char* kind;
        const char* wielded;  // "": the hand
        bool digs;
    };
    // The groups in the catalogue explain the results. Permafrost is only cracky, so shovels and
    // the hand fail on it. Raw sandstone is crumbly 1 and cracky 3, so either tool works, but its
    // brick is only cracky and even a diamond shovel fails.
    const Case cases[] = {
        {"default:permafrost", "default:pick_wood", true},
        {"default:permafrost_with_stones", "default:pick_wood", true},
        {"default:permafrost_with_moss", "default:pick_wood", true},
        {"default:permafrost", "default:shovel_diamond", false},
        {"default:permafrost_with_moss", "default:shovel_wood", false},
        {"default:permafrost", "", false},
        {"default:permafrost_with_stones", "", false},
        {"default:sandstone", "default:shovel_wood", true},
        {"default:sandstone", "default:pick_wood", true},
        {"default:desert_sandstone", "default:shovel_wood", true},
        {"default:silver_sandstone", "default:shovel_wood", true},
        {"default:sandstonebrick", "default:shovel_diamond", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " with '" + c.wielded + "'");
        // The star reads the first character, which is the terminating zero for "", so that row
        // gets an empty stack and thereby the hand's abilities.
        const ItemStack tool = *c.wielded ? ItemStack(c.wielded) : ItemStack();
        // Asks the dig rules directly from groups and tool abilities. No block is placed or dug,
        // so a bare TestGame is enough.
        EXPECT_EQ(
            get_dig_params(node(g, c.kind).groups, effective_tool_capabilities(tool, reg)).diggable,
            c.digs);
    }
}

}  // namespace
}  // namespace tessera
