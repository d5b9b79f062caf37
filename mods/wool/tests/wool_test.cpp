/*
 * Checks the wool kinds against the dye package's colour list, then dyeing through the crafting
 * grid, and last the old names that stand for current kinds. The first test takes its expectations
 * from the dye list itself, so a colour added there without a matching wool fails it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/dye/dye.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

class WoolTest : public ::testing::Test {
protected:
    TestGame g{{.packages = {"default", "vessels", "flowers", "dye", "wool"}}};
};

TEST_F(WoolTest, OneWoolPerColourOfTheDyeList) {
    Registry& reg = g.server().registry();
    for (const dye::DyeColour& c : g.game().get<dye::Dye>().dyes) {
        const NodeDef* def = reg.find_node("wool:" + c.name);
        // Stops the test at a missing kind, since the checks below dereference the pointer; the
        // message names the colour.
        ASSERT_NE(def, nullptr) << c.name;
        EXPECT_EQ(def->description, c.word + " Wool");
        EXPECT_FALSE(def->is_ground_content);
        EXPECT_EQ(def->group("wool"), 1);
        EXPECT_EQ(def->group("snappy"), 2);
        EXPECT_EQ(def->group("oddly_breakable_by_hand"), 3);
        EXPECT_EQ(def->group("flammable"), 3);
    }
    // A fixed example beside the loop: the name joins its words with an underscore, while the
    // description uses the spaced, capitalised form.
    EXPECT_EQ(reg.find_node("wool:dark_grey")->description, "Dark Grey Wool");
}

TEST_F(WoolTest, AnyWoolTakesTheDyesColour) {
    struct Case {
        const char* dye;
        const char* wool;
        const char* result;
    };
    // The fields `dye` and `wool` are just the first and second item placed. The fourth row puts
    // the wool first to show that the order does not matter, and the second row shows that wool
    // already of the dye's colour is accepted.
    for (Case c :
         {Case{"dye:red", "wool:white", "wool:red"}, Case{"dye:red", "wool:red", "wool:red"},
          Case{"dye:dark_green", "wool:pink", "wool:dark_green"},
          Case{"wool:black", "dye:white", "wool:white"}, Case{"dye:red", "dye:red", ""},
          Case{"wool:red", "wool:blue", ""}}) {
        // Two cells apart: the first at the top left, the second in the bottom row's middle.
        EXPECT_EQ(g.craft({{c.dye}, {}, {"", c.wool}}).item.to_string(), c.result)
            << c.dye << " + " << c.wool;
    }
}

TEST_F(WoolTest, OldWoolNamesLoadAsTheCurrentKinds) {
    Registry& reg = g.server().registry();
    EXPECT_EQ(reg.resolve("wool:dark_blue"), "wool:blue");
    EXPECT_EQ(reg.resolve("wool:gold"), "wool:yellow");
    // The name a stored section carries maps to the current kind's id.
    EXPECT_EQ(reg.id_for_stored_name("wool:gold"), reg.id_of("wool:yellow"));
    EXPECT_EQ(reg.id_for_stored_name("wool:dark_blue"), reg.id_of("wool:blue"));
    g.emerge({0, 0, 0}, {0, 0, 0});
    // Writes the node under its old name and reads back the current one, so the world does not
    // keep the old name.
    g.server().world().set_node({0, 0, 0}, Node{"wool:gold"});
    EXPECT_EQ(g.server().world().get_node({0, 0, 0}).name, "wool:yellow");
}

}  // namespace
}  // namespace tessera
