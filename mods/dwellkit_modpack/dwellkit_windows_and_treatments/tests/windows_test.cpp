/*
 * Checks that colour and wall side survive each way a curtain or shutter can change: toggling,
 * dyeing, conversion from an old kind, placing and digging. Expected param2 values are built as
 * palette index plus wall side, with the index looked up by wall() and not written out. Each test
 * starts from a fresh test game with one player, and works on cells by position.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/map.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_windows_and_treatments/dwellkit_windows_and_treatments.h"
#include "mods/palettor/palettor.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

// Palette index of a dye, with the wall side bits at zero. The lookup's result is used unchecked,
// so the dye must be one the palette knows.
int wall(const std::string& dye) {
    return palettor::lookup(dye, "wallmounted")->index;
}

class Windows : public ::testing::Test {
protected:
    void SetUp() override { ann = g.arena("default:stone", 3, "ann").player; }
    World& w() { return g.server().world(); }
    // Reports a missing kind and then returns an empty definition, so that the caller's own checks
    // fail instead of reading through null. EXPECT is used because GoogleTest's ASSERT macros need
    // a function that returns void.
    const NodeDef& kind(const std::string& name) {
        const NodeDef* d = g.server().registry().find_node(name);
        EXPECT_TRUE(d) << name;
        static const NodeDef none;
        return d ? *d : none;
    }
    TestGame g{{.packages = {"default", "dye", "dwellkit_common", "palettor",
                             "dwellkit_windows_and_treatments"}}};
    ObjectRef ann;
};

TEST_F(Windows, CurtainsToggleKeepingColourAndWallButNotMetadata) {
    // Colour and side share one byte, so comparing the whole of param2 after each click checks
    // both at once.
    const uint8_t red_on_wall_3 = static_cast<uint8_t>(wall("palettor:medium_red") + 3);
    w().set_node({1, 0, 0}, Node{"dwellkit:curtain_closed", 0, red_on_wall_3});
    w().get_meta({1, 0, 0}).set_string("dye", "palettor:medium_red");
    ASSERT_TRUE(g.server().actions().rightclick_node("ann", {1, 0, 0}));
    EXPECT_EQ(w().get_node({1, 0, 0}).name, "dwellkit:curtain_open");
    EXPECT_EQ(w().get_node({1, 0, 0}).param2, red_on_wall_3);
    // The first click already drops the dye note, since the toggle sets a fresh block; the colour
    // lives on in param2 alone.
    EXPECT_EQ(w().get_meta({1, 0, 0}).get_string("dye"), "");
    ASSERT_TRUE(g.server().actions().rightclick_node("ann", {1, 0, 0}));
    EXPECT_EQ(w().get_node({1, 0, 0}).name, "dwellkit:curtain_closed");
    EXPECT_EQ(w().get_node({1, 0, 0}).param2, red_on_wall_3);
    EXPECT_EQ(kind("dwellkit:curtain_closed").group("not_in_creative_inventory"), 1);
    EXPECT_EQ(kind("dwellkit:curtain_open").group("not_in_creative_inventory"), 0);
}

TEST_F(Windows, DyeingGivesTheColouredKinds) {
    for (const auto& [neutral, out] :
         {std::pair{"dwellkit:shutter", "dwellkit:shutter_colored"},
          std::pair{"dwellkit:curtain_closed", "dwellkit:curtain_closed"},
          std::pair{"dwellkit:curtain_open", "dwellkit:curtain_open"}}) {
        // One block and one dye in a single row are enough, as the dye recipes are shapeless. The
        // colour travels on the item as palette_index until it is placed.
        const ItemStack dyed = g.craft({{neutral, "dye:blue"}}).item;
        EXPECT_EQ(dyed.name(), out) << neutral;
        EXPECT_EQ(dyed.meta().get_int("palette_index"), wall("dye:blue")) << neutral;
    }
    EXPECT_EQ(kind("dwellkit:stained_glass").light_source, 3);
    EXPECT_EQ(g.server().registry().resolve("dwellkit:shutter_oak"), "dwellkit:shutter");
    // Five boxes make the pane and its frame; the quartered window's two crossing bars bring it to
    // seven.
    EXPECT_EQ(kind("dwellkit:window_quartered").node_box.fixed.size(), 7u);
    EXPECT_EQ(kind("dwellkit:window_plain").node_box.fixed.size(), 5u);
}

// Old colour kinds stored in a section convert once it loads: the dye's colour on the old
// wall side, the dye noted in the metadata. The shutter keeps only the old byte's wall side
// (mod 8), as the curtain does; bytes 0 to 7 give the plain sum.
TEST_F(Windows, OldColourKindsConvertOnLoad) {
    Env& env = g.server().env();
    // The record dates both actions at 100, while the sections below are loaded with the older
    // time 50, so the conversions are still due for them.
    env.load_lbm_record("100 dwellkit:convert_shutters\n100 dwellkit:convert_curtains\n");
    g.server().clocks().game_time = 200;
    Registry& reg = g.server().registry();
    struct Case {
        const char* stored;
        uint8_t byte;
        const char* becomes;
        const char* dye;
    };
    // Bytes 13 and 250 have bits set above the wall side: 13 % 8 = 5 and 250 % 8 = 2, and only
    // those remainders may reach the new byte. The purple row goes through the alias to violet.
    const Case cases[] = {
        {"dwellkit:shutter_mahogany", 0, "dwellkit:shutter_colored", "dark_red"},
        {"dwellkit:shutter_light_blue", 2, "dwellkit:shutter_colored", "medium_cyan"},
        {"dwellkit:shutter_red", 5, "dwellkit:shutter_colored", "medium_red"},
        {"dwellkit:shutter_grey", 7, "dwellkit:shutter_colored", "grey"},
        {"dwellkit:shutter_forest_green", 13, "dwellkit:shutter_colored", "dark_green"},
        {"dwellkit:shutter_purple", 4, "dwellkit:shutter_colored", "violet"},
        {"dwellkit:curtain_open_white", 3, "dwellkit:curtain_open", "white"},
        {"dwellkit:curtain_pink", 2, "dwellkit:curtain_closed", "medium_pink"},
        {"dwellkit:curtain_open_violet", 250, "dwellkit:curtain_open", "medium_violet"},
    };
    // The cells run along x from -3 to 5, on both sides of zero, which is why two sections are
    // reported as loaded below. The cells are written raw, by the id of the stored name, because
    // these kinds are no longer registered.
    for (size_t i = 0; i < std::size(cases); ++i)
        ASSERT_TRUE(
            w().set_raw({static_cast<int>(i) - 3, 1, 0},
                        MapNode{reg.id_for_stored_name(cases[i].stored), 0, cases[i].byte}));
    env.on_section_loaded({0, 0, 0}, 50);
    env.on_section_loaded({-1, 0, 0}, 50);
    // Gives the server a step in which to run the load actions before the cells are read.
    g.step(0.1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].stored);
        const Pos p{static_cast<int>(i) - 3, 1, 0};
        const std::string dye = std::string("palettor:") + cases[i].dye;
        EXPECT_EQ(w().get_node(p).name, cases[i].becomes);
        EXPECT_EQ(w().get_node(p).param2, wall(dye) + cases[i].byte % 8);
        EXPECT_EQ(w().get_meta(p).get_string("dye"), dye);
    }
}

// A colour the palette does not know leaves the cell as it is, with one log line however
// many such cells there are.
TEST_F(Windows, AnUnknownColourLeavesTheCell) {
    auto& pkg = g.game().get<dwellkit_windows_and_treatments::DwellkitWindowsAndTreatments>();
    // The cell really holds dirt while the converter is told of a teal shutter, so any write by
    // the conversion would show as a changed name.
    w().set_node({1, 0, 0}, Node{"default:dirt", 0, 3});
    pkg.convert_shutter({1, 0, 0}, Node{"dwellkit:shutter_teal", 0, 3});
    pkg.convert_shutter({1, 0, 0}, Node{"dwellkit:shutter_teal", 0, 3});
    EXPECT_EQ(w().get_node({1, 0, 0}).name, "default:dirt");
    EXPECT_EQ(w().get_meta({1, 0, 0}).get_string("dye"), "");
    int warnings = 0;
    // Searches for the full dye key, which set_converted builds by putting palettor: in front of
    // the colour.
    for (const std::string& line : g.log_lines())
        if (line.find("palettor:teal") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
}

TEST_F(Windows, AShutterKeepsItsColourThroughPlacingAndDigging) {
    ItemStack blue("dwellkit:shutter_colored");
    blue.meta().set_int("palette_index", wall("dye:blue"));
    ann.set_pos({0, 0.5, -2});
    ann.set_look_horizontal(0);
    ann.set_wielded_item(blue);
    // The stone at z = 1 is the wall, and the shutter goes into the cell before it, on Ann's side.
    w().set_node({0, 0, 1}, Node{"default:stone"});
    ASSERT_TRUE(g.server().actions().place("ann", {0, 0, 1}, {0, 0, 0}));
    const Node placed = w().get_node({0, 0, 0});
    ASSERT_EQ(placed.name, "dwellkit:shutter_colored");
    // The mask 0xf8 drops the low three bits, which hold whichever wall side the placing chose,
    // and leaves the colour.
    EXPECT_EQ(placed.param2 & 0xf8, wall("dye:blue"));
    ASSERT_TRUE(g.server().actions().dig("ann", {0, 0, 0}));
    const Inventory* inv = ann.get_inventory();
    ASSERT_TRUE(inv);
    EXPECT_TRUE(inv->contains_item("main", blue, true)) << ann.get_wielded_item().to_string();
}

}  // namespace
}  // namespace tessera
