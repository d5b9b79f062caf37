/*
 * Plays the net, the bottle, the light check and the recipes in a small arena with one player,
 * ann. The fixture owns the game, and its helpers read cells, fill the wielded slot, list dropped
 * items and replace the protection routine. The tests built on tables run all their rows in one
 * world, so each row first resets the cells, stacks and routines it depends on. The light test
 * starts a node timer and steps the game past it; the net and bottle tests send player actions and
 * look at the world straight afterwards.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/light.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

class FirefliesTest : public ::testing::Test {
protected:
    // The arena comes with the player whose inventory the helpers use, and the lamps are the
    // "test:lamp_<level>" blocks that the light test places by name.
    FirefliesTest() {
        g.arena("default:stone", 3, "ann");
        g.define_lamps();
    }
    Server& s() { return g.server(); }
    World& w() { return g.server().world(); }
    std::string at(Pos p) { return w().get_node(p).name; }
    // Writes the first slot of "main". held() reads the wielded item, so the two agree as long as
    // the first slot is the wielded one, and no test here selects another.
    void hold(const std::string& stack) {
        g.player("ann").get_inventory()->set_stack("main", 0, ItemStack::from_string(stack));
    }
    ItemStack held() { return g.player("ann").get_wielded_item(); }
    // Lists the item strings lying within 1.5 cells of the given one. An object whose entity is of
    // another kind, or null, fails the cast and is left out.
    std::vector<std::string> dropped_near(Pos cell) {
        std::vector<std::string> out;
        for (const ObjectRef& o : s().objects().objects_inside_radius(Vec3(cell), 1.5))
            if (auto* item = dynamic_cast<DroppedItem*>(o.entity())) out.push_back(item->itemstring());
        return out;
    }
    // Replaces the whole protection rule, so a call does not add to the cells of the call before,
    // and an empty list lifts protection. The list is captured by value because the routine is
    // used long after the argument is gone. The player's name is ignored: the cells are closed to
    // ann as well.
    void protect(std::vector<Pos> cells) {
        s().routines().is_protected = [cells](Pos p, const std::string&) {
            for (const Pos& c : cells)
                if (c == p) return true;
            return false;
        };
    }

    // "vessels" supplies the glass bottle that a release leaves behind, and "butterflies" the
    // other creatures that the net catches.
    TestGame g{{.packages = {"default", "vessels", "butterflies", "fireflies"}}};
};

// Fireflies show at 11 and less, the mirror of the butterflies.
TEST_F(FirefliesTest, FireflyShowsAtElevenOrLess) {
    const Pos cell{0, 1, 0};
    // At midnight no daylight reaches the cell, so the lamp alone sets its light.
    s().env().set_time_of_day(0);
    // Both kinds are tried on each side of the limit: at 11 a visible firefly stays and a hidden
    // one appears, at 12 a visible one hides and a hidden one stays hidden.
    const struct {
        const char* start;
        int light;
        const char* after;
    } cases[] = {
        {"fireflies:firefly", 12, "fireflies:hidden_firefly"},
        {"fireflies:firefly", 11, "fireflies:firefly"},
        {"fireflies:hidden_firefly", 10, "fireflies:firefly"},
        {"fireflies:hidden_firefly", 11, "fireflies:firefly"},
        {"fireflies:hidden_firefly", 12, "fireflies:hidden_firefly"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " at " + std::to_string(c.light));
        // The lamp stands beside the cell, and its number is the light expected in the cell, not
        // in its own place. The assertion below confirms that before the creature is placed.
        w().set_node(cell + Pos{1, 0, 0}, Node{"test:lamp_" + std::to_string(c.light)});
        ASSERT_EQ(s().lighting().get_node_light(cell, 0), c.light);
        w().set_node(cell, Node{c.start});
        w().get_node_timer(cell).start(1);
        // Two steps of 0.6 s make 1.2 s: enough for the 1-s timer to run out, far too little for
        // the 30-s timer that the check starts next.
        g.step(0.6, 2);
        EXPECT_EQ(at(cell), c.after);
        // The timer must be running again in the rows where the creature did not change too;
        // otherwise a firefly that once passed its check would never be checked again.
        EXPECT_DOUBLE_EQ(w().get_node_timer(cell).get_timeout(), 30);
    }
    EXPECT_EQ(s().registry().find_node("fireflies:firefly")->light_source, 6);
    EXPECT_TRUE(s().registry().find_node("fireflies:hidden_firefly")->buildable_to);
}

// The net catches only what is catchable, wears on every pointed cell that is not protected,
// and never wears in creative mode.
TEST_F(FirefliesTest, BugNetCatchesAndWears) {
    const Pos cell{1, 0, 0};
    // Catching and wearing are separate results: stone costs 256 of wear with nothing caught,
    // while creative mode catches the firefly at no wear.
    const struct {
        const char* name;
        const char* block;
        bool pointed;
        bool is_protected;
        bool creative;
        bool caught;
        int wear;
    } cases[] = {
        {"a butterfly", "butterflies:butterfly_violet", true, false, false, true, 256},
        {"a firefly", "fireflies:firefly", true, false, false, true, 256},
        {"stone", "default:stone", true, false, false, false, 256},
        {"creative", "fireflies:firefly", true, false, true, true, 0},
        {"protected", "fireflies:firefly", true, true, false, false, 0},
        {"nothing pointed", "fireflies:firefly", false, false, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w().set_node(cell, Node{c.block});
        protect(c.is_protected ? std::vector<Pos>{cell} : std::vector<Pos>{});
        s().routines().is_creative_enabled = [&c](const std::string&) { return c.creative; };
        Inventory& inv = *g.player("ann").get_inventory();
        // Empties the list left by the row before. Without this the firefly caught in the
        // "creative" row would still be there in the "protected" row, where contains_item must be
        // false.
        inv.set_list("main", std::vector<ItemStack>(32));
        hold("fireflies:bug_net");
        s().actions().use("ann", c.pointed ? std::optional<PointedThing>(
                                                 PointedThing::node(cell, cell + Pos{0, 1, 0}))
                                           : std::nullopt);
        EXPECT_EQ(at(cell), c.caught ? "air" : c.block);
        EXPECT_EQ(inv.contains_item("main", ItemStack(c.block)), c.caught);
        EXPECT_EQ(held().name(), "fireflies:bug_net");
        EXPECT_EQ(held().wear(), c.wear);
    }
}

TEST_F(FirefliesTest, BugNetDropsTheCatchWhenMainIsFullAndBreaksAfter256Uses) {
    const Pos cell{1, 0, 0};
    Inventory& inv = *g.player("ann").get_inventory();
    // Fills the first slot as well, so hold() has to come after the loop to put the net there.
    // With dirt in the other slots the butterfly finds no room and has to fall to the ground.
    for (size_t i = 0; i < inv.get_size("main"); ++i) inv.set_stack("main", i, ItemStack("default:dirt", 99));
    hold("fireflies:bug_net 1 65024");  // 254 uses made
    w().set_node(cell, Node{"butterflies:butterfly_white"});
    s().actions().use("ann", PointedThing::node(cell, cell + Pos{0, 1, 0}));
    EXPECT_EQ(at(cell), "air");
    EXPECT_EQ(dropped_near(cell), std::vector<std::string>{"butterflies:butterfly_white"});
    // One use adds 256: 65024 + 256 = 65280, the wear after 255 uses.
    EXPECT_EQ(held().wear(), 65280);
    // The last use needs no creature, since a pointed cell costs wear either way. 65280 + 256 =
    // 65536 is past 65535, the most a stack's wear can hold, so the net is used up and the slot is
    // left empty.
    s().actions().use("ann", PointedThing::node({0, -1, 0}, {0, 0, 0}));
    EXPECT_TRUE(held().empty());
}

// A cell whose kind is not pointable cannot be used on: the hidden kinds are out of the net's reach.
TEST_F(FirefliesTest, HiddenCreaturesCannotBeNetted) {
    for (const char* hidden : {"fireflies:hidden_firefly", "butterflies:hidden_butterfly_red"}) {
        SCOPED_TRACE(hidden);
        w().set_node({1, 0, 0}, Node{hidden});
        hold("fireflies:bug_net");
        s().actions().use("ann", PointedThing::node({1, 0, 0}, {1, 1, 0}));
        EXPECT_EQ(at({1, 0, 0}), hidden);
        // Zero wear shows that the net's own use did not run at all; a use that merely caught
        // nothing would have cost 256, as stone does.
        EXPECT_EQ(held().wear(), 0);
    }
}

// A release goes to the upper free cell, else the lower; the lower must be free.
TEST_F(FirefliesTest, BottleReleasesIntoTheUpperOrLowerFreeCell) {
    // The bottle and the two cells a firefly can go to form one column, at heights 0, 1 and 2.
    const Pos bottle{1, 0, 0}, lower{1, 1, 0}, upper{1, 2, 0};
    // The upper cell counts only if the lower one is free: with stone in the lower cell nothing is
    // released, although the upper one is air. A hidden firefly also blocks the lower cell, even
    // though its kind is buildable_to.
    const struct {
        const char* name;
        const char* lower_block;
        const char* upper_block;
        std::vector<Pos> is_protected;
        std::optional<Pos> target;
    } cases[] = {
        {"both free", "air", "air", {}, upper},
        {"upper taken", "air", "default:stone", {}, lower},
        {"upper protected", "air", "air", {upper}, lower},
        {"lower taken", "default:stone", "air", {}, std::nullopt},
        {"lower a creature", "fireflies:hidden_firefly", "air", {}, std::nullopt},
        {"bottle protected", "air", "air", {bottle}, std::nullopt},
        {"upper taken, lower protected", "air", "default:stone", {lower}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        protect({});
        w().set_node(bottle, Node{"fireflies:firefly_bottle"});
        w().set_node(lower, Node{c.lower_block});
        w().set_node(upper, Node{c.upper_block});
        protect(c.is_protected);
        hold("");
        s().actions().rightclick_node("ann", bottle);
        EXPECT_EQ(at(bottle), c.target ? "vessels:glass_bottle" : "fireflies:firefly_bottle");
        // An empty target equals neither position, so in the rows without a release both cells are
        // compared with the blocks they started with.
        EXPECT_EQ(at(lower), c.target == lower ? "fireflies:firefly" : c.lower_block);
        EXPECT_EQ(at(upper), c.target == upper ? "fireflies:firefly" : c.upper_block);
        // A released firefly starts with a 1-s timer, so its first light check comes soon instead
        // of after the usual 30 s.
        if (c.target) {
            EXPECT_DOUBLE_EQ(w().get_node_timer(*c.target).get_timeout(), 1);
        }
    }
}

TEST_F(FirefliesTest, RecipesMakeTheNetAndTheBottle) {
    Registry& reg = s().registry();
    {
        // The farming package is not among those loaded, so the string that the net's recipe needs
        // is registered here, under the farming prefix.
        PackageScope scope(reg, "farming");
        ItemDef string;
        string.name = "farming:string";
        reg.register_craftitem(string);
    }
    const std::string str = "farming:string", stick = "default:stick";
    // The grid is given row by row: four strings in the two upper rows and the stick at the left
    // of the third.
    EXPECT_EQ(g.craft({{str, str}, {str, str}, {stick, ""}}).item.to_string(), "fireflies:bug_net");
    EXPECT_EQ(g.craft({{"fireflies:firefly"}, {"vessels:glass_bottle"}}).item.to_string(),
              "fireflies:firefly_bottle");
    const NodeDef* bottle = reg.find_node("fireflies:firefly_bottle");
    EXPECT_EQ(bottle->light_source, 9);
    EXPECT_EQ(bottle->group("vessel"), 1);
}

}  // namespace
}  // namespace tessera
