/*
 * Tests placing, converting and crafting tables in a small test game with a stone floor and the
 * player ann. Placement goes through the same server action a player uses, with look and sneak key
 * set beforehand, and is judged by the block, its param2, the remaining stack and the chat. Old
 * tops are written as raw stored blocks, and stepping the game lets the periodic actions find
 * them. Protection is a single optional cell that the fixture's hook compares against.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/map.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_tables/dwellkit_tables.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

const std::string NO_ROOM = "ann No room to place the coffee table!";

class Tables : public ::testing::Test {
protected:
    void SetUp() override {
        ann = g.arena("default:stone", 4, "ann").player;
        ann.set_pos({0, 0.5, -3});
        // Reads the field on each call, so tests can protect or free a cell midway; who is asking
        // makes no difference.
        g.server().routines().is_protected = [this](Pos p, const std::string&) {
            return protected_.has_value() && p == *protected_;
        };
    }
    World& w() { return g.server().world(); }
    // Starts with five items and returns what is left, so 4 means placed and 5 refused. Both cells
    // are passed on: the one pointed at and the one to fill.
    ItemStack place(const std::string& item, Pos under, Pos above, double yaw = 0,
                    bool sneak = false) {
        ann.set_look_horizontal(yaw);
        ann.set_wielded_item(ItemStack(item, 5));
        PlayerControls controls;
        // The controls are written on each call, so a sneak key from an earlier call does not stay
        // pressed.
        controls.sneak = sneak;
        ann.player()->set_player_control(controls);
        EXPECT_TRUE(g.server().actions().place("ann", under, above));
        return ann.get_wielded_item();
    }

    TestGame g{{.packages = {"default", "dwellkit_common", "dwellkit_tables"}}};
    ObjectRef ann;
    std::optional<Pos> protected_;
};

// Facing 0 looks along +z; its right-hand cell is x + 1.
TEST_F(Tables, CoffeeTableNeedsTheCellOnItsRight) {
    // A torch is enough to refuse the table, since the cell has to be air and not merely passable.
    w().set_node({1, 0, 0}, Node{"default:torch", 0, 1});
    EXPECT_EQ(place("sofakit:coffeetable", {0, -1, 0}, {0, 0, 0}).count(), 5);
    EXPECT_EQ(w().get_node({0, 0, 0}).name, "air");
    EXPECT_EQ(g.chat_lines("ann").back(), NO_ROOM);

    w().set_node({1, 0, 0}, Node{"air"});
    protected_ = Pos{1, 0, 0};
    EXPECT_EQ(place("sofakit:coffeetable", {0, -1, 0}, {0, 0, 0}).count(), 5);
    const std::vector<std::string> lines = g.chat_lines("ann");
    ASSERT_GE(lines.size(), 2u);
    // The line about the owner comes from the cell test, and the general refusal follows it.
    EXPECT_EQ(lines[lines.size() - 2], "ann Someone else owns the spot where the other end goes!");
    EXPECT_EQ(lines.back(), NO_ROOM);

    protected_.reset();
    EXPECT_EQ(place("sofakit:coffeetable", {0, -1, 0}, {0, 0, 0}).count(), 4);
    EXPECT_EQ(w().get_node({0, 0, 0}).name, "sofakit:coffeetable");
    // Placed with facing 0 and then turned by one, so that the table's length lies over x + 1.
    // That cell still holds air, because the table is one block.
    EXPECT_EQ(w().get_node({0, 0, 0}).param2, 1);
    EXPECT_EQ(w().get_node({1, 0, 0}).name, "air");
}

// Rotate-and-place bytes: floor by the look, wall 9, 18, 7, 12, ceiling 20, 23, 22, 21; the
// sneak key turns a wall placement into a floor one.
TEST_F(Tables, TopsTakeTheRotateAndPlaceBytes) {
    // The cell pointed at, the cell to fill, the look and the orientation byte expected from them.
    struct Case {
        const char* where;
        Pos under, above;
        double yaw;
        bool sneak;
        int byte;
    };
    // Surfaces to point at: a ceiling above (0, 1, 0) and a wall beside (1, 0, 0). The floor comes
    // from the arena.
    w().set_node({0, 2, 0}, Node{"default:stone"});
    w().set_node({2, 0, 0}, Node{"default:stone"});
    const std::vector<Case> cases = {
        {"floor", {0, -1, 0}, {0, 0, 0}, 0, false, 0},
        {"wall", {2, 0, 0}, {1, 0, 0}, 0, false, 9},
        {"ceiling", {0, 2, 0}, {0, 1, 0}, 0, false, 20},
        {"wall, sneaking", {2, 0, 0}, {1, 0, 0}, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        place("dwellkit:wood_table_small_square", c.under, c.above, c.yaw, c.sneak);
        EXPECT_EQ(w().get_node(c.above).name, "dwellkit:wood_table_small_square");
        EXPECT_EQ(w().get_node(c.above).param2, c.byte);
        // The wall case and the sneaking case fill the same cell, so it has to be emptied between
        // them.
        w().set_node(c.above, Node{"air"});
    }
}

// A section stored with older wall and ceiling tops, converted by the periodic actions.
TEST_F(Tables, OlderWallAndCeilingTopsConvert) {
    // A stored name with its old byte, then the name and byte expected after conversion.
    struct Row {
        const char* old;
        uint8_t byte;
        const char* now;
        int param2;
    };
    // Bytes 0 to 3 run through the four wall values, and 5 lies beyond them and gives 0. The
    // ceiling row has byte 3 to show that its old value has no influence on the 20.
    const std::vector<Row> rows = {
        {"dwellkit:wood_table_small_round_s", 0, "dwellkit:wood_table_small_round", 9},
        {"dwellkit:glass_table_large_s", 1, "dwellkit:glass_table_large", 18},
        {"dwellkit:glass_table_small_square_s", 2, "dwellkit:glass_table_small_square", 7},
        {"dwellkit:wood_table_large_s", 3, "dwellkit:wood_table_large", 12},
        {"dwellkit:wood_table_large_s", 5, "dwellkit:wood_table_large", 0},
        {"dwellkit:glass_table_small_round_t", 3, "dwellkit:glass_table_small_round", 20},
    };
    Registry& reg = g.server().registry();
    // Writes the blocks raw under their stored names, because the old tops are not registered as
    // kinds. The x positions run from -3 to 2.
    for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_TRUE(w().set_raw({static_cast<int>(i) - 3, 1, 1},
                                MapNode{reg.id_for_stored_name(rows[i].old), 0, rows[i].byte}));
    // Longer than the one-second interval of the conversions, so they run once before the checks.
    g.step(1.5);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].old);
        const Node n = w().get_node({static_cast<int>(i) - 3, 1, 1});
        EXPECT_EQ(n.name, rows[i].now);
        EXPECT_EQ(n.param2, rows[i].param2);
    }
}

TEST_F(Tables, LegsAreWalkedThroughAndTheRecipesChain) {
    EXPECT_FALSE(g.server().registry().find_node("dwellkit:table_legs_brass")->walkable);
    EXPECT_EQ(g.server().registry().find_node("dwellkit:table_legs_brass")->drawtype, "plantlike");
    EXPECT_EQ(g.craft({{"sofakit:endtable", "sofakit:endtable"}}).item.to_string(),
              "sofakit:coffeetable");
    EXPECT_EQ(g.craft({{"dwellkit:wood_table_large", "dwellkit:wood_table_large",
                        "dwellkit:wood_table_large"}})
                  .item.to_string(),
              "default:stick 4");
    // The recipe names its result with "_b"; the item that comes out has the plain name, so the
    // alias is resolved on the way.
    EXPECT_EQ(g.craft({{"", "default:glass", ""},
                       {"default:glass", "default:glass", "default:glass"},
                       {"", "default:glass", ""}})
                  .item.to_string(),
              "dwellkit:glass_table_small_round 15");
}

TEST_F(Tables, LoadLinesFollowTheKey) {
    // A second game with the key set to "false" logs its lines, while the fixture's game, which
    // lacks the key, does not.
    TestGame t({.packages = {"default", "dwellkit_common", "dwellkit_tables"},
                .settings = {{"log_mods", "false"}}});
    EXPECT_TRUE(t.logged("[sofakit/endtable] Loaded!"));
    EXPECT_TRUE(t.logged("[sofakit/coffeetable] Loaded!"));
    EXPECT_FALSE(g.logged("[sofakit/endtable] Loaded!"));
}

}  // namespace
}  // namespace tessera
