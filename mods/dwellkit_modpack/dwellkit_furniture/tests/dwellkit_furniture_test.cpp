#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/screwdriver/screwdriver.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

const char* const COAT_TREE = "dwellkit:coat_tree";

class CoatTree : public ::testing::Test {
protected:
    CoatTree() {
        ann = g.arena("default:stone", 3, "ann").player;
        ann.set_look_horizontal(0);
    }
    World& world() { return g.server().world(); }
    bool place() {
        ann.set_wielded_item(ItemStack(COAT_TREE, 2));
        return g.server().actions().place("ann", at.below(), at);
    }

    TestGame g{{.packages = {"default", "screwdriver", "dwellkit_common", "dwellkit_foyer"}}};
    ObjectRef ann;
    const Pos at{0, 0, 2};
};

TEST_F(CoatTree, NeedsTheCellAboveAndLeavesItAir) {
    world().set_node(at.above(), Node{"default:stone"});
    place();
    EXPECT_EQ(world().get_node(at).name, "air");
    EXPECT_EQ(ann.get_wielded_item().count(), 2u);

    world().set_node(at.above(), Node{"air"});
    EXPECT_TRUE(place());
    EXPECT_EQ(world().get_node(at).name, COAT_TREE);
    EXPECT_EQ(world().get_node(at).param2, 0);
    EXPECT_EQ(world().get_node(at.above()).name, "air");
    EXPECT_EQ(ann.get_wielded_item().count(), 1u);
    const NodeDef& def = world().def_at(at);
    ASSERT_EQ(def.selection_box.fixed.size(), 1u);
    EXPECT_DOUBLE_EQ(def.selection_box.fixed[0][4], 1.5);
    // Turned about its upright axis only.
    ASSERT_TRUE(def.on_rotate);
    EXPECT_EQ(def.on_rotate(at, world().get_node(at), ann, screwdriver::ROTATE_FACE, 1),
              RotateAnswer::Default);
    EXPECT_EQ(def.on_rotate(at, world().get_node(at), ann, screwdriver::ROTATE_AXIS, 4),
              RotateAnswer::Refuse);

    // Dug, it leaves the cell above as it is.
    world().set_node(at.above(), Node{"default:dirt"});
    EXPECT_TRUE(g.server().actions().dig("ann", at));
    EXPECT_EQ(world().get_node(at.above()).name, "default:dirt");
}

// Recipes and older names with every package loaded: what a player really gets.
class Furnishings : public ::testing::Test {
protected:
    Registry& reg() { return g.server().registry(); }
    std::string crafted(const std::vector<std::vector<std::string>>& rows) {
        return g.craft(rows).item.to_string();
    }
    TestGame g{{.all_packages = true}};
};

TEST_F(Furnishings, RecipesThatMatter) {
    const std::string w = "default:wood", st = "default:stick";
    // Either green recipe gives two mats.
    EXPECT_EQ(crafted({{"", "dye:white", ""}, {"wool:dark_green", "wool:dark_green", "wool:dark_green"}}),
              "dwellkit:welcome_mat_green 2");
    EXPECT_EQ(crafted({{"", "dye:white", ""},
                       {"dye:black", "dye:black", "dye:black"},
                       {"wool:green", "wool:green", "wool:green"}}),
              "dwellkit:welcome_mat_green 2");
    // The mahogany table with either brown.
    EXPECT_EQ(crafted({{"dwellkit:table", "dye:brown"}}), "dwellkit:table_mahogany");
    EXPECT_EQ(crafted({{"palettor:dark_orange", "dwellkit:table"}}), "dwellkit:table_mahogany");
    EXPECT_EQ(crafted({{w, w, w}, {st, "", st}}), "dwellkit:table");
    EXPECT_EQ(g.burn("dwellkit:table_white"), 30);
    EXPECT_EQ(crafted({{"default:coal_lump"}, {"default:steel_ingot"}}), "dwellkit:torch_wall 10");
    EXPECT_TRUE(reg().find_node("dwellkit:torch_wall"));
    const std::string pole = "dwellkit:pole_wrought_iron", steel = "default:steel_ingot";
    EXPECT_EQ(crafted({{steel, steel, steel}, {pole, pole, pole}}), "dwellkit:bars 6");
    EXPECT_EQ(crafted({{"dwellkit:bars", ""}, {"dwellkit:bars", "dwellkit:bars"}}),
              "dwellkit:L_binding_bars 3");
    // The brass taps from the grid naming the brass ingot by either name.
    EXPECT_EQ(crafted({{"vuviv_irozudedo:brass_ingot", "bucket:bucket_water",
                        "vuviv_irozudedo:brass_ingot"}}),
              "dwellkit:taps_brass");
}

// The furniture and bathroom packages name the older lamp kinds; the lighting package, loaded
// after both, has the last word: the grid gives its level-11 lamp, as a dug lamp does, and the
// older table-lamp name means its brightest lamp.
TEST_F(Furnishings, TheLightingPackageHasTheLastWordOnLamps) {
    const std::vector<std::vector<std::string>> table_grid = {
        {"wool:white", "default:torch", "wool:white"},
        {"", "default:stick", ""},
        {"", "stairs:slab_wood", ""}};
    const ItemStack table = g.craft(table_grid).item;
    EXPECT_EQ(reg().resolve(table.name()), "dwellkit:table_lamp_11");
    EXPECT_EQ(table.count(), 1u);
    const ItemStack standing = g.craft({{table.name()}, {"default:stick"}, {"default:stick"}}).item;
    EXPECT_EQ(reg().resolve(standing.name()), "dwellkit:standing_lamp_11");
    // A lamp at level 0 stands on the furniture package's recipe alone.
    const ItemStack standing_off =
        g.craft({{"dwellkit:table_lamp_off"}, {"default:stick"}, {"default:stick"}}).item;
    EXPECT_EQ(reg().resolve(standing_off.name()), "dwellkit:standing_lamp_0");
    EXPECT_EQ(reg().resolve("dwellkit:table_lamp_off"), "dwellkit:table_lamp_0");
    EXPECT_EQ(reg().resolve("dwellkit:standing_lamp_off"), "dwellkit:standing_lamp_0");
    EXPECT_EQ(reg().resolve("3vodoruvuze:table_lamp"), "dwellkit:table_lamp_14");
    EXPECT_EQ(g.burn("dwellkit:table_lamp_off"), 10);
    // A coloured lamp from the neutral one and a dye.
    const ItemStack red = g.craft({{"dwellkit:table_lamp_off", "dye:red"}}).item;
    EXPECT_EQ(reg().resolve(red.name()).rfind("dwellkit:table_lamp_", 0), 0u);
    EXPECT_NE(red.meta().get_string("palette_index"), "");
}

TEST_F(Furnishings, OlderNames) {
    for (const auto& [old, now] : {std::pair{"3vodoruvuze:table", "dwellkit:table"},
                                   std::pair{"table", "dwellkit:table"},
                                   std::pair{"binding_bars", "dwellkit:L_binding_bars"},
                                   std::pair{"3vodoruvuze:chains", "dwellkit:chains"}})
        EXPECT_EQ(reg().resolve(old), now) << old;
}

}  // namespace
}  // namespace tessera
