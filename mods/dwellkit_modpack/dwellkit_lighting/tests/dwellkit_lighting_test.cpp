/*
 * Tests how the lamps look, switch, craft, dig and take over from older nodes. LampLooks and
 * LampToggle call plain functions and need no game. Tests on the Lighting fixture each get a new
 * TestGame with the player ann, so a replaced protection rule or a converted cell can't reach the
 * next test; most of them work on the single cell AT. Conversions are called directly first, and
 * later through a section that is loaded and stepped. Expected param2 values are written as a
 * palette index plus a side, because wall-mounted lamps keep both in one byte.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/light.h"
#include "engine/world/node_meta.h"
#include "engine/world/node_shape.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_lighting/dwellkit_lighting.h"
#include "mods/dwellkit_modpack/lavalamp/lavalamp.h"
#include "mods/palettor/palettor.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using namespace dwellkit_lighting;

constexpr Pos AT{0, 1, 0};

class Lighting : public ::testing::Test {
protected:
    void SetUp() override { ann = g.arena("default:stone", 3, "ann").player; }
    World& world() { return g.server().world(); }
    Registry& reg() { return g.server().registry(); }
    DwellkitLighting& lighting() { return g.game().get<DwellkitLighting>(); }
    // The index is the colour part of param2 with the low bits left free, so tests add the side to
    // it. value() throws on an unknown dye, which fails the test instead of comparing against a
    // wrong number.
    int wall_index(const std::string& dye) {
        return palettor::lookup(dye, "wallmounted").value().index;
    }
    // The light at a cell at midnight: the block light alone.
    int night(Pos p) { return g.server().lighting().get_node_light(p, 0.0).value_or(-1); }
    int ext_index(const std::string& dye) {
        return palettor::lookup(dye, "extended").value().index;
    }

    // Declared before ann, so the game is built first and destroyed last, after the reference to a
    // player inside it.
    TestGame g{{.packages = {"default", "screwdriver", "dwellkit_common", "palettor", "dye",
                             "dwellkit_lighting", "lavalamp"}}};
    ObjectRef ann;
};

// One row per level for every formula of the looks.
TEST(LampLooks, EveryLevel) {
    struct Row {
        int level;
        const char* tint;
        int blend;
        const char* storm;  // "" : the still texture
    };
    // The results are written out so that the test does not repeat the formulas. The tint's digit
    // is one above the level, the blend grows by 15 a level, and the storm stays at "#666666"
    // until level 7, the first one above the floor of 6.
    const std::vector<Row> rows = {
        {0, "#000000", 0, ""},           {1, "#222222", 15, "#666666"},
        {2, "#333333", 30, "#666666"},   {3, "#444444", 45, "#666666"},
        {4, "#555555", 60, "#666666"},   {5, "#666666", 75, "#666666"},
        {6, "#777777", 90, "#666666"},   {7, "#888888", 105, "#777777"},
        {8, "#999999", 120, "#888888"},  {9, "#aaaaaa", 135, "#999999"},
        {10, "#bbbbbb", 150, "#aaaaaa"}, {11, "#cccccc", 165, "#bbbbbb"},
        {12, "#dddddd", 180, "#cccccc"}, {13, "#eeeeee", 195, "#dddddd"},
        {14, "#ffffff", 210, "#eeeeee"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(level_tint(r.level), r.tint) << r.level;
        EXPECT_EQ(shade(r.level), "wool_grey.png^[colorize:#ffffff:" + std::to_string(r.blend));
        const Tile storm = plasma_storm(r.level);
        if (r.level == 0) {
            EXPECT_EQ(storm.name, "dwellkit_plasma_lamp_off.png");
            EXPECT_EQ(storm.animation_length, 0);
            EXPECT_EQ(light_texture("white", 0), "dwellkit_generic_light_source_off.png");
        } else {
            EXPECT_EQ(storm.name, std::string("dwellkit_plasma_storm.png^[multiply:") + r.storm);
            EXPECT_EQ(storm.animation_frame_height, 48);
            EXPECT_EQ(storm.animation_length, 2.0);
            EXPECT_EQ(light_texture("yellow", r.level), "dwellkit_generic_light_source_yellow.png");
        }
    }
}

// Glowlight faces are brightened and glared only when lit; the glare keeps its own white.
TEST_F(Lighting, GlowlightFacesShowTheLevel) {
    // Levels 0 and 1 sit on either side of the test that adds the brightening and the glare, so
    // the pair shows exactly what being lit changes.
    const NodeDef* off = reg().find_node("dwellkit:glowlight_quarter_0");
    const NodeDef* lit = reg().find_node("dwellkit:glowlight_quarter_1");
    ASSERT_TRUE(off && lit);
    EXPECT_TRUE(off->overlay_tiles.empty());
    EXPECT_EQ(off->tiles[2].name,
              "(dwellkit_glowlight_base.png^dwellkit_glowlight_thin_sides_edges.png)");
    EXPECT_EQ(lit->tiles[0].name,
              "(dwellkit_glowlight_base.png^dwellkit_glowlight_tb_edges.png)^[brighten");
    ASSERT_EQ(lit->overlay_tiles.size(), 6u);
    EXPECT_EQ(lit->overlay_tiles[1].name, "");
    EXPECT_EQ(lit->overlay_tiles[3].name, "dwellkit_glowlight_thin_sides_glare.png");
    EXPECT_EQ(lit->overlay_tiles[0].color, "#ffffff");
    EXPECT_EQ(lit->paramtype2, "colorwallmounted");
    EXPECT_EQ(lit->palette, "palettor_palette_colorwallmounted.png");
    // Samples of the other builders: the desk lamp's light is black at level 0, and the table
    // lamp's shade at level 7 is covered by 15 * 7 = 105.
    EXPECT_EQ(reg().find_node("dwellkit:desk_lamp_0")->tiles[3].color, "#000000");
    EXPECT_EQ(reg().find_node("dwellkit:table_lamp_7")->tiles[0].name,
              "wool_grey.png^[colorize:#ffffff:105");
}

TEST_F(Lighting, TheKindsTheirListingAndDrops) {
    int kinds = 0;
    for (const std::string& kind : dimmable_kinds())
        for (int level = 0; level <= 14; ++level) {
            const NodeDef* d = reg().find_node("dwellkit:" + kind + "_" + std::to_string(level));
            ASSERT_TRUE(d) << kind << level;
            ++kinds;
            EXPECT_EQ(d->light_source, level);
            EXPECT_EQ(d->group("not_in_creative_inventory"), level == 14 ? 0 : 1) << d->name;
            const bool hi = kind == "table_lamp" || kind == "standing_lamp";
            // The drop is stored as an alias and has to be resolved before comparing:
            // "dwellkit:desk_lamp_on" ends at "_14", "dwellkit:table_lamp_hi" at "_11".
            EXPECT_EQ(reg().resolve(d->drop.simple), "dwellkit:" + kind + (hi ? "_11" : "_14"))
                << d->name;
        }
    for (const char* kind :
         {"plasma_ball", "rope_light_on_floor", "rope_light_on_ceiling", "wall_lamp"})
        for (const char* state : {"_on", "_off"}) {
            const NodeDef* d = reg().find_node(std::string("dwellkit:") + kind + state);
            ASSERT_TRUE(d) << kind << state;
            ++kinds;
            EXPECT_EQ(d->drop.simple, std::string("dwellkit:") + kind + "_on");
            // The third character tells the two states apart, 'n' in "_on" and 'f' in "_off"; the
            // lit one is listed and the unlit one hidden.
            EXPECT_EQ(d->group("not_in_creative_inventory"), state[2] == 'f' ? 1 : 0);
        }
    for (const char* name : {"lavalamp:lavalamp", "lavalamp:lavalamp_off"})
        if (reg().find_node(name)) ++kinds;
    // 13 kinds of 15 levels make 195, 4 kinds of 2 states make 8, and the two lava lamps bring the
    // sum to 205. A missing lava lamp is noticed here, since the loop above merely skips it.
    EXPECT_EQ(kinds, 205);
    EXPECT_EQ(reg().find_node("dwellkit:plasma_ball_on")->light_source, 9);
    EXPECT_EQ(reg().find_node("dwellkit:wall_lamp_on")->light_source, 11);
    EXPECT_EQ(reg().find_node("dwellkit:rope_light_on_floor_on")->paramtype2, "");
    EXPECT_EQ(reg().find_node("dwellkit:table_lamp_3")->paramtype2, "color");
    EXPECT_EQ(reg().find_node("dwellkit:ceiling_lantern_3")->paramtype2, "facedir");
    EXPECT_EQ(reg().find_node("dwellkit:chandelier_brass")->light_source, 12);
    EXPECT_TRUE(reg().find_node("dwellkit:chain_steel_top")->climbable);
    EXPECT_EQ(reg().find_node("dwellkit:chain_steel_top")->paramtype2, "");
    EXPECT_EQ(reg().find_node("dwellkit:torch_wall")->light_source, 14);
}

// The names are plain text and need not be registered, as "test:a_b_off" shows. Levels 3 and 4 pin
// the border between going to full light and going out.
TEST(LampToggle, NextStateByName) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"dwellkit:desk_lamp_0", "dwellkit:desk_lamp_14"},
        {"dwellkit:desk_lamp_3", "dwellkit:desk_lamp_14"},
        {"dwellkit:desk_lamp_4", "dwellkit:desk_lamp_0"},
        {"dwellkit:desk_lamp_11", "dwellkit:desk_lamp_0"},
        {"dwellkit:desk_lamp_14", "dwellkit:desk_lamp_0"},
        {"dwellkit:plasma_ball_on", "dwellkit:plasma_ball_off"},
        {"dwellkit:plasma_ball_off", "dwellkit:plasma_ball_on"},
        {"test:a_b_off", "test:a_b_on"},  // the last "_" lies outside the five: still "_off"
        {"default:stone", std::nullopt},  // no "_" among the last five
        {"x_y", std::nullopt},            // a short name: "y" is no state
        {"_", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [from, to] : cases) EXPECT_EQ(toggled_name(from), to) << from;
}

// The click keeps the byte and the metadata, leaves the held stack alone and the light follows.
TEST_F(Lighting, AClickSwitchesTheLampAndItsLight) {
    const Pos beside = AT + Pos{1, 0, 0};
    const int dark = night(beside);  // the night's own light
    // Light falls by one per cell, so a lamp of 14 gives 13 here. A night that bright by itself
    // would make the lit and the unlit lamp look alike.
    ASSERT_LT(dark, 13);
    // 42 is colour 40 plus side 2, so losing either part in the swap would show.
    world().set_node(AT, Node{"dwellkit:desk_lamp_14", 0, 42});
    world().get_meta(AT).set_string("note", "kept");
    EXPECT_EQ(night(beside), 13);
    ann.get_inventory()->set_stack("main", 0, ItemStack("default:stone 5"));
    // The rows follow the clicks: the first takes level 14 to 0, the second takes 0 back to 14.
    for (const auto& [name, light] : std::vector<std::pair<std::string, int>>{
             {"dwellkit:desk_lamp_0", dark}, {"dwellkit:desk_lamp_14", 13}}) {
        ASSERT_TRUE(g.server().actions().rightclick_node("ann", AT));
        EXPECT_EQ(world().get_node(AT).name, name);
        EXPECT_EQ(world().get_node(AT).param2, 42);
        EXPECT_EQ(night(beside), light) << name;
    }
    EXPECT_EQ(world().get_meta(AT).get_string("note"), "kept");
    EXPECT_EQ(ann.get_wielded_item().to_string(), "default:stone 5");
}

TEST_F(Lighting, AProtectedCellKeepsTheLampButNotTheLavaLamp) {
    std::vector<std::string> violations;
    // Collects the names and so counts the calls: one entry from the refused lamp, and none added
    // by the two clicks on the lava lamp.
    g.server().routines().register_on_protection_violation(
        [&](Pos, const std::string& name) { violations.push_back(name); });
    // Protects every cell against every player for the rest of this test, the lava lamp's part
    // included. Level 11 would turn to 0 if a click got through.
    g.server().routines().is_protected = [](Pos, const std::string&) { return true; };
    world().set_node(AT, Node{"dwellkit:table_lamp_11", 0, 5});
    g.server().actions().rightclick_node("ann", AT);
    EXPECT_EQ(world().get_node(AT).name, "dwellkit:table_lamp_11");
    EXPECT_EQ(violations, std::vector<std::string>{"ann"});

    world().set_node(AT, Node{"lavalamp:lavalamp", 0, 40});
    g.server().actions().rightclick_node("ann", AT);
    // param1 is copied from the world, so the comparison really checks the name and param2 and
    // leaves the light byte free.
    EXPECT_EQ(world().get_node(AT),
              (Node{"lavalamp:lavalamp_off", world().get_node(AT).param1, 40}));
    g.server().actions().rightclick_node("ann", AT);
    EXPECT_EQ(world().get_node(AT).name, "lavalamp:lavalamp");
    EXPECT_EQ(violations.size(), 1u);
}

TEST_F(Lighting, AliasesRefusedAndLadders) {
    for (const char* kind : {"plasma_ball", "rope_light_on_floor", "rope_light_on_ceiling"})
        for (const char* state : {"_on", "_off"}) {
            const std::string name = std::string("dwellkit:") + kind + state;
            EXPECT_TRUE(reg().find_node(name)) << name;
            // Each of these names already belongs to a node, so an alias of the same name has to
            // be turned down and must not appear in the alias table.
            EXPECT_EQ(reg().aliases().count(name), 0u) << name;
        }
    int refused = 0;
    // Lines about other matters are skipped first. The patterns stop at "_o" to match both "_on"
    // and "_off", so 3 kinds in 2 states give the 6 refusals counted below.
    for (const std::string& line : g.log_lines())
        if (line.find("Not registering alias") == std::string::npos)
            continue;
        else if (line.find("plasma_ball_o") != std::string::npos ||
                 line.find("rope_light_on_floor_o") != std::string::npos ||
                 line.find("rope_light_on_ceiling_o") != std::string::npos)
            ++refused;
    EXPECT_EQ(refused, 6) << ::testing::PrintToString(g.log_lines());
    EXPECT_FALSE(reg().is_known("dwellkit:plasma_ball_max"));
    EXPECT_EQ(reg().resolve("dwellkit:rope_light_on_floor_max"), "dwellkit:rope_light_on_floor_on");
    // The older words for brightness map to fixed levels: "_off" is 0, "_low" 3, "_hi" 11 and
    // "_on" 14, while a name with no word at all means 14.
    EXPECT_EQ(reg().resolve("dwellkit:table_lamp_hi"), "dwellkit:table_lamp_11");
    EXPECT_EQ(reg().resolve("dwellkit:ceiling_lamp_off"), "dwellkit:ceiling_lamp_0");
    EXPECT_EQ(reg().resolve("dwellkit:desk_lamp_on"), "dwellkit:desk_lamp_14");
    EXPECT_EQ(reg().resolve("dwellkit:glowlight_half"), "dwellkit:glowlight_half_14");
    EXPECT_EQ(reg().resolve("3vodoruvuze:table_lamp"), "dwellkit:table_lamp_14");
    EXPECT_EQ(reg().resolve("3vodoruvuze:table_lamp_low"), "dwellkit:table_lamp_3");
    EXPECT_EQ(reg().resolve("chains:chandelier"), "dwellkit:chandelier_steel");
    EXPECT_EQ(reg().resolve("torch_wall"), "dwellkit:torch_wall");
}

TEST_F(Lighting, GlowlightRecipesRoundTripUncoloured) {
    const std::string glass = "default:glass", crystal = "vuviv_irozudedo:energy_crystal_simple";
    const CraftResult six = g.craft({{glass, crystal, glass}});
    EXPECT_EQ(six.item.to_string(), "dwellkit:glowlight_half_14 6");
    const std::string half = six.item.name();
    const std::string cube = "dwellkit:glowlight_small_cube_14";
    // One thick light makes four cubes and four cubes make one thick light, so going round neither
    // gains nor loses any.
    EXPECT_EQ(g.craft({{half}}).item.to_string(), cube + " 4");
    EXPECT_EQ(g.craft({{cube, cube}, {cube, cube}}).item.to_string(), half);
    // The recipe is given "palettor:red" while the expected index is looked up as "dye:red": both
    // names have to lead to the same colour.
    const CraftResult red = g.craft({{half, "palettor:red"}});
    EXPECT_EQ(red.item.meta().get_int("palette_index"), wall_index("dye:red"));
    EXPECT_EQ(g.craft({{"dwellkit:table_lamp_hi", "dye:red"}}).item.meta().get_int("palette_index"),
              ext_index("dye:red"));
}

TEST_F(Lighting, OlderLampsBecomeColouredLamps) {
    struct Case {
        std::string old;
        uint8_t param2;
        std::string kind;
        int new_param2;
        std::string dye;
        bool ext;
    };
    // A glowlight's old param2 divided by 4 is its axis: 3 gives axis 0 and side 1, 20 gives axis
    // 5 and side 0, 4 gives axis 1 and side 5. The colour comes from the old name, and so does the
    // level: "_med" becomes 7, "_hi" becomes 11, and a glowlight, with no such word, becomes 14.
    const std::vector<Case> cases = {
        {"dwellkit:glowlight_half_yellow", 3, "dwellkit:glowlight_half_14",
         wall_index("palettor:yellow") + 1, "palettor:yellow", false},
        {"dwellkit:glowlight_quarter_white", 20, "dwellkit:glowlight_quarter_14",
         wall_index("palettor:white") + 0, "palettor:white", false},
        {"dwellkit:glowlight_small_cube_yellow", 4, "dwellkit:glowlight_small_cube_14",
         wall_index("palettor:yellow") + 5, "palettor:yellow", false},
        // An axis beyond 5 goes to the floor.
        {"dwellkit:glowlight_half_white", 24, "dwellkit:glowlight_half_14",
         wall_index("palettor:white") + 1, "palettor:white", false},
        {"dwellkit:table_lamp_red_med", 0, "dwellkit:table_lamp_7", ext_index("palettor:red"),
         "palettor:red", true},
        {"dwellkit:standing_lamp_white_off", 0, "dwellkit:standing_lamp_0",
         ext_index("palettor:white"), "palettor:white", true},
        {"dwellkit:standing_lamp_pink_hi", 0, "dwellkit:standing_lamp_11",
         ext_index("palettor:pink"), "palettor:pink", true},
    };
    for (const Case& c : cases) {
        // Each row starts from stone with a leftover entry, so a result can't be that of the row
        // before, and the missing "old" shows that the metadata was cleared.
        world().set_node(AT, Node{"default:stone"});
        world().get_meta(AT).set_string("old", "gone");
        // The old node is handed over and not placed first: the cell holds stone, so the converter
        // has to go by its argument.
        lighting().convert_lighting(AT, Node{c.old, 0, c.param2});
        EXPECT_EQ(world().get_node(AT).name, c.kind) << c.old;
        EXPECT_EQ(world().get_node(AT).param2, c.new_param2) << c.old;
        const NodeMeta& m = world().get_meta(AT);
        EXPECT_EQ(m.get_string("dye"), c.dye) << c.old;
        EXPECT_EQ(m.get_string("palette"), c.ext ? "ext" : "") << c.old;
        EXPECT_EQ(m.get_string("old"), "") << c.old;
    }
    EXPECT_EQ(lighting().old_static_nodes.size(), 66u);
    // Checks the order as well as the length: six names come before the first table lamp, and 65
    // is the last index in a list of 66.
    EXPECT_EQ(lighting().old_static_nodes[6], "dwellkit:table_lamp_white_off");
    EXPECT_EQ(lighting().old_static_nodes[65], "dwellkit:standing_lamp_violet_max");
}

TEST_F(Lighting, OlderDeskAndLavaLamps) {
    // Two colours change their name: green becomes medium_green and violet becomes magenta. Blue
    // stands here twice, with 3 and 9, to show that the side depends on the old param2, giving 5
    // and 3.
    const std::vector<std::tuple<std::string, uint8_t, std::string, int>> desks = {
        {"dwellkit:desk_lamp_green", 0, "palettor:medium_green", 3},
        {"dwellkit:desk_lamp_violet", 33, "palettor:magenta", 4},
        {"dwellkit:desk_lamp_red", 2, "palettor:red", 2},
        {"dwellkit:desk_lamp_blue", 3, "palettor:blue", 5},
        {"dwellkit:desk_lamp_blue", 9, "palettor:blue", 3},
    };
    // Each row converts over the lamp left by the row before. Neighbouring rows differ in colour
    // or side, so a conversion that wrote nothing would be caught.
    for (const auto& [old, p2, dye, side] : desks) {
        lighting().convert_desk_lamp(AT, Node{old, 0, p2});
        EXPECT_EQ(world().get_node(AT).name, "dwellkit:desk_lamp_14") << old;
        EXPECT_EQ(world().get_node(AT).param2, wall_index(dye) + side) << old << int(p2);
        EXPECT_EQ(world().get_meta(AT).get_string("dye"), dye);
    }
    lavalamp::Lavalamp& lava = g.game().get<lavalamp::Lavalamp>();
    EXPECT_EQ(lava.old_static_nodes.size(), 12u);
    // An older lava lamp that was off comes back lit, with the colour as its whole param2.
    lava.convert(AT, Node{"lavalamp:orange_off", 0, 0});
    EXPECT_EQ(world().get_node(AT).name, "lavalamp:lavalamp");
    EXPECT_EQ(world().get_node(AT).param2, ext_index("palettor:orange"));
    EXPECT_EQ(world().get_meta(AT).get_string("dye"), "palettor:orange");
}

// What an older name becomes is kept per name: the orientation of each block still counts, a
// registry change in between keeps the answers right, and the write is a whole one (light byte
// and metadata cleared) as setting the block by name is.
TEST_F(Lighting, ConversionsKeptPerNameStillReadEachBlock) {
    const int yellow = wall_index("palettor:yellow");
    const std::vector<std::pair<uint8_t, int>> sides = {{3, 1}, {20, 0}, {4, 5}, {24, 1}};
    // The second round repeats the same questions after a new name has entered the registry, so
    // answers kept from the first round are tried against a changed one.
    for (int round = 0; round < 2; ++round) {
        for (const auto& [p2, side] : sides) {
            // 0x5a is a light byte unlike the expected 0, so reading 0 later shows that param1 was
            // written and not just left alone.
            ASSERT_TRUE(world().set_raw(AT, MapNode{reg().id_of("default:stone"), 0x5a, 0}));
            world().get_meta(AT).set_string("old", "gone");
            lighting().convert_lighting(AT, Node{"dwellkit:glowlight_half_yellow", 0, p2});
            const MapNode now = world().get_raw(AT);
            EXPECT_EQ(reg().name_of(now.id), "dwellkit:glowlight_half_14") << int(p2);
            EXPECT_EQ(now.param2, yellow + side) << int(p2);
            EXPECT_EQ(now.param1, 0) << int(p2);
            EXPECT_EQ(world().get_meta(AT).get_string("old"), "") << int(p2);
            EXPECT_EQ(world().get_meta(AT).get_string("dye"), "palettor:yellow");
        }
        lighting().convert_lighting(AT, Node{"dwellkit:table_lamp_red_med", 0, 0});
        EXPECT_EQ(world().get_node(AT).name, "dwellkit:table_lamp_7");
        EXPECT_EQ(world().get_meta(AT).get_string("palette"), "ext");
        // A block stored under a name never seen before changes the registry.
        reg().id_for_stored_name("dwellkit:never_registered_" + std::to_string(round));
    }
    // A name that is not an older lamp changes nothing, asked twice.
    for (int i = 0; i < 2; ++i) {
        // The first pass has to find out that the name is unknown and the second may use a kept
        // answer; either way the table lamp from the last round must stay.
        lighting().convert_lighting(AT, Node{"dwellkit:something_else", 0, 0});
        lighting().convert_desk_lamp(AT, Node{"dwellkit", 0, 0});
        EXPECT_EQ(world().get_node(AT).name, "dwellkit:table_lamp_7");
    }
}

// A section stored with older names: each is replaced once, with its colour in "dye".
TEST_F(Lighting, AStoredSectionOfOlderLampsIsConvertedOnLoad) {
    const Pos section{0, 1, 0};
    world().ensure_section(section);
    const std::vector<std::pair<Pos, std::string>> old = {
        {{1, 20, 1}, "dwellkit:glowlight_half_yellow"},
        {{2, 20, 1}, "dwellkit:desk_lamp_violet"},
        {{3, 20, 1}, "lavalamp:blue_off"},
    };
    for (const auto& [p, name] : old)
        ASSERT_TRUE(world().set_raw(p, MapNode{reg().id_for_stored_name(name), 0, 0}));
    g.server().env().on_section_loaded(section, -1);  // of unknown age
    g.server().env().step(1);
    EXPECT_EQ(world().get_node({1, 20, 1}).name, "dwellkit:glowlight_half_14");
    // The block was stored with param2 0, which is axis 0 and so becomes side 1.
    EXPECT_EQ(world().get_node({1, 20, 1}).param2, wall_index("palettor:yellow") + 1);
    EXPECT_EQ(world().get_node({2, 20, 1}).name, "dwellkit:desk_lamp_14");
    EXPECT_EQ(world().get_meta({2, 20, 1}).get_string("dye"), "palettor:magenta");
    EXPECT_EQ(world().get_node({3, 20, 1}).name, "lavalamp:lavalamp");
    EXPECT_EQ(world().get_meta({3, 20, 1}).get_string("dye"), "palettor:blue");
}

// Rope lights join their own two kinds and show the ring alone; floor and ceiling never join.
TEST_F(Lighting, RopeLightsJoinOnlyTheirOwnKind) {
    const NodeDef& floor = *reg().find_node("dwellkit:rope_light_on_floor_on");
    // Works out the boxes a lit floor light would have at p, given the neighbours it joins. It
    // reads the world on each call, so it has to be called again after a change.
    const auto boxes_at = [&](Pos p) {
        return shape_boxes(floor.node_box, connected_sides(world(), p, floor));
    };
    world().set_node(AT, Node{"dwellkit:rope_light_on_floor_on"});
    EXPECT_EQ(boxes_at(AT).size(), 4u);  // the ring
    world().set_node(AT + Pos{1, 0, 0}, Node{"dwellkit:rope_light_on_ceiling_on"});
    EXPECT_EQ(boxes_at(AT).size(), 4u);
    // An unlit floor light still counts as the same kind, so the light at AT joins it on the -z
    // side.
    world().set_node(AT + Pos{0, 0, -1}, Node{"dwellkit:rope_light_on_floor_off"});
    const std::vector<Box> joined = boxes_at(AT);
    ASSERT_EQ(joined.size(), 1u);
    // One strip takes the place of the ring: 2/16 wide, 2/16 high from the bottom of the cell, and
    // running from the -z face to 1/16 past the middle.
    EXPECT_EQ(joined[0], (Box{-1.0 / 16, -0.5, -0.5, 1.0 / 16, -6.0 / 16, 1.0 / 16}));
}

// The standing lamp refuses an axis turn; a face turn is left to the tool (its byte holds only
// the colour, so nothing turns).
TEST_F(Lighting, TheStandingLampAnswersTheRotationTool) {
    const NodeDef& lamp = *reg().find_node("dwellkit:standing_lamp_11");
    ASSERT_TRUE(lamp.on_rotate);
    const Node n{"dwellkit:standing_lamp_11", 0, 40};
    // The fourth argument is the mode: 2 asks for an axis turn and is refused, 1 asks for a face
    // turn and gets the default answer.
    EXPECT_EQ(lamp.on_rotate(AT, n, ann, 2, 40), RotateAnswer::Refuse);
    EXPECT_EQ(lamp.on_rotate(AT, n, ann, 1, 40), RotateAnswer::Default);
    EXPECT_TRUE(lamp.selection_box.fixed.at(0)[4] == 1.5);
    EXPECT_TRUE(reg().find_node("dwellkit:desk_lamp_3")->on_rotate);
}

// A coloured lamp digs as its dropped level in its own colour; an unlit lava lamp as the lit one.
TEST_F(Lighting, DiggingKeepsTheColour) {
    // 43 is colour 40 on side 3, and the dug item has to carry 40 alone, without the side it was
    // mounted on. 40 has no low bits set and comes through unchanged. The expected names are the
    // drop aliases, since the item keeps the name it was dropped under.
    const std::vector<std::pair<Node, std::string>> cases = {
        {Node{"dwellkit:table_lamp_5", 0, 40}, "dwellkit:table_lamp_hi"},
        {Node{"dwellkit:glowlight_quarter_0", 0, 43}, "dwellkit:glowlight_quarter_on"},
        {Node{"lavalamp:lavalamp_off", 0, 40}, "lavalamp:lavalamp"},
    };
    for (const auto& [node, item] : cases) {
        // Emptying the list makes the dug item land in slot 0 and removes the one from the row
        // before.
        ann.get_inventory()->set_list("main", std::vector<ItemStack>(32));
        world().set_node(AT, node);
        ASSERT_TRUE(g.server().actions().dig("ann", AT)) << node.name;
        const ItemStack got = ann.get_inventory()->get_stack("main", 0);
        EXPECT_EQ(got.name(), item) << node.name;
        EXPECT_EQ(got.meta().get_int("palette_index"), node.param2 & ~7) << node.name;
    }
}

}  // namespace
}  // namespace tessera
