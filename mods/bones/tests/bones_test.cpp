// Bones at a death: where they go, what they hold, the log lines, sharing over time, the
// inventory guards, quick collection by punching, and the drop and keep modes.
#include "mods/bones/bones.h"

#include <gtest/gtest.h>

#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/core/settings.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/player_actions.h"
#include "engine/server/players.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/node_timer.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera::bones {
namespace {

using Conf = std::vector<std::pair<std::string, std::string>>;

// One game with a single player, "p", who dies in cell (0, 0, 0) of a small stone arena. The
// helpers fill the player's lists, cause the death and read back the block, its metadata and the
// loose items.
struct BonesFixture {
    // Declared before `b`, which refers to a package inside this game; members are initialised in
    // the order they are declared.
    TestGame g;
    Bones& b;
    ObjectRef p;
    const Pos death{0, 0, 0};

    explicit BonesFixture(Conf settings = {})
        : g({.packages = {"default", "bones"}, .mg_name = "singlenode",
             .settings = std::move(settings)}),
          b(g.game().get<Bones>()) {
        p = g.arena("default:stone", 3).player;
    }
    Server& s() { return g.server(); }
    World& w() { return s().world(); }
    Inventory& inv() { return *p.get_inventory(); }
    // Writes a slot directly, so gaps between stacks can be set up; the list must already be that
    // long.
    void give(const std::string& list, size_t i, const std::string& stack) {
        inv().set_stack(list, i, ItemStack::from_string(stack));
    }
    // The death callbacks run within this call, so the tests look at the result without a time
    // step.
    void die() { p.set_hp(0); }
    std::string node(Pos at) { return w().get_node(at).name; }
    // Missing metadata and a missing key both read as an empty string.
    std::string meta(Pos at, const char* key) {
        const NodeMeta* m = w().find_meta(at);
        return m ? m->get_string(key) : "";
    }
    // Keeps the slot order but skips empty slots, so results can be compared without padding.
    std::vector<std::string> bones_list(Pos at) {
        std::vector<std::string> out;
        for (const ItemStack& st : w().get_meta(at).inventory().get_list("main"))
            if (!st.empty()) out.push_back(st.to_string());
        return out;
    }
    // One entry for each dropped item object; the tests use just the number.
    std::vector<std::string> loose() {
        std::vector<std::string> out;
        for (const ObjectRef& o : s().objects().all_objects())
            if (o.get_entity_name() == "__builtin:item") out.push_back("item");
        return out;
    }
    // Replaces the protection rule for all players at once and protects this one cell. It must be
    // set before the death, which consults it.
    void protect(Pos at) {
        s().routines().is_protected = [at](Pos q, const std::string&) { return q == at; };
    }
};

TEST(Bones, ADeathWithBelongingsPlacesOwnedBonesHoldingMainThenCraft) {
    BonesFixture f;
    // Slots 0 and 4, then one of the craft grid: the gaps must close up in the bones, with main
    // ahead of craft.
    f.give("main", 0, "default:dirt 5");
    f.give("main", 4, "default:stick 2");
    f.give("craft", 1, "default:wood 3");
    f.s().actions().update_craftpreview("p");
    // Makes sure that the grid offers something first; otherwise the empty preview after the death
    // would prove nothing.
    ASSERT_FALSE(f.inv().is_empty("craftpreview"));
    f.p.set_look_horizontal(3.14159265 / 2);  // facing -x
    f.die();
    EXPECT_TRUE(f.inv().is_empty("craftpreview"));
    ASSERT_EQ(f.node(f.death), Bones::NODE);
    EXPECT_EQ(f.w().get_node(f.death).param2, yaw_to_facedir(3.14159265 / 2));
    EXPECT_EQ(f.bones_list(f.death),
              (std::vector<std::string>{"default:dirt 5", "default:stick 2", "default:wood 3"}));
    EXPECT_TRUE(f.inv().is_empty("main"));
    EXPECT_TRUE(f.inv().is_empty("craft"));
    EXPECT_EQ(f.meta(f.death, "owner"), "p");
    EXPECT_EQ(f.meta(f.death, "infotext"), "p's fresh bones");
    EXPECT_EQ(f.meta(f.death, "time"), "0");
    EXPECT_NE(f.meta(f.death, "uidesc").find("list[nodemeta:0,0,0;main;1,0.6;8,4;]"),
              std::string::npos);
    // The timer waits for its first interval of 10 s, and the stored time is still 0.
    EXPECT_EQ(f.w().get_node_timer(f.death).get_timeout(), Bones::TIMER_INTERVAL);
    EXPECT_TRUE(f.g.logged("p dies at (0,0,0). Bones placed"));
}

TEST(Bones, NothingToKeepKeepModeAndCreativeModePlaceNoBones) {
    struct Case {
        const char* why;
        Conf settings;
        bool items;
        bool kept;  // the items stay with the player
    };
    const Case cases[] = {
        {"empty lists", {}, false, false},
        {"keep", {{"bones_mode", "keep"}}, true, true},
        {"creative_mode", {{"creative_mode", "true"}}, true, true},
    };
    for (const Case& c : cases) {
        BonesFixture f(c.settings);
        // The item lies in the craft grid with main left empty, so a check of the main list alone
        // would not notice it.
        if (c.items) f.give("craft", 0, "default:dirt");
        f.die();
        EXPECT_EQ(f.node(f.death), "air") << c.why;
        // For the empty player `kept` is false and the list is empty, so the same comparison
        // serves all cases.
        EXPECT_EQ(f.inv().is_empty("craft"), !c.kept) << c.why;
        EXPECT_TRUE(f.g.logged("p dies at (0,0,0). No bones placed")) << c.why;
    }
    // bones_mode is read at each death; an unknown mode counts as "bones".
    BonesFixture f(Conf{{"bones_mode", "keep"}});
    // Changed after loading: the game began with "keep", so bones can appear only if the death
    // reads the setting again.
    f.s().settings().set("bones_mode", "scatter");
    f.give("main", 0, "default:dirt");
    f.die();
    EXPECT_EQ(f.node(f.death), Bones::NODE);
}

TEST(Bones, WhichCellsBonesMayTake) {
    struct Case {
        const char* node;
        bool protected_;
        bool replaceable;
    };
    const Case cases[] = {
        {"air", false, true},
        {"air", true, true},  // air and liquids even where protected
        {"default:water_source", true, true},
        {"default:water_flowing", false, true},
        {"default:stone", false, false},
        {"default:snow", false, true},  // can be built over
        {"default:snow", true, false},
        {"bones:bones", false, false},  // other bones refuse to be dug while they hold things
    };
    for (const Case& c : cases) {
        BonesFixture f;
        // The cell above the player is used, so the arena floor and the player's own cell play no
        // part.
        f.w().set_node({0, 1, 0}, Node{c.node});
        // These bones have another owner and hold a stack, and each of the two alone is enough to
        // refuse digging.
        if (std::string(c.node) == Bones::NODE) {
            NodeMeta& m = f.w().get_meta({0, 1, 0});
            m.set_string("owner", "someone");
            m.inventory().set_size("main", 32);
            m.inventory().set_stack("main", 0, ItemStack("default:dirt"));
        }
        if (c.protected_) f.protect({0, 1, 0});
        EXPECT_EQ(f.b.may_replace({0, 1, 0}, "p"), c.replaceable) << c.node << c.protected_;
    }
}

TEST(Bones, ABlockedDeathCellMovesTheBonesToNearbyAirElseEverythingDrops) {
    BonesFixture f;
    // Blocks the death cell and nothing else, so air remains within one cell of it.
    f.w().set_node(f.death, Node{"default:stone"});
    f.give("main", 0, "default:dirt 5");
    f.die();
    // Finds the bones without fixing which of the neighbouring cells was picked.
    const std::optional<Pos> near = f.w().find_node_near(f.death, 1, {Bones::NODE});
    ASSERT_TRUE(near);
    EXPECT_EQ(f.bones_list(*near), (std::vector<std::string>{"default:dirt 5"}));
    // The log names the death cell, not the one the bones went to.
    EXPECT_TRUE(f.g.logged("p dies at (0,0,0). Bones placed"));

    BonesFixture g;
    // All 27 cells within reach of the search become stone, so no air is left to move to.
    g.g.fill({-1, -1, -1}, {1, 1, 1}, "default:stone");
    g.give("main", 0, "default:dirt 5");
    g.give("craft", 8, "default:stick");
    g.die();
    // The stacks of both lists count, 1 + 1, and the bones item that comes with a drop makes 3.
    EXPECT_EQ(g.loose().size(), 3u);  // two stacks and one bones item
    EXPECT_TRUE(g.inv().is_empty("main"));
    EXPECT_TRUE(g.g.logged("p dies at (0,0,0). Inventory dropped"));
}

TEST(Bones, DropModeDropsEveryStackAndOneBonesItem) {
    BonesFixture f(Conf{{"bones_mode", "drop"}});
    // 5 and 7 would fit together in one stack, but stacks drop as they lie: two of dirt and one
    // bones item.
    f.give("main", 0, "default:dirt 5");
    f.give("main", 1, "default:dirt 7");
    f.die();
    EXPECT_EQ(f.node(f.death), "air");
    EXPECT_EQ(f.loose().size(), 3u);
    for (const ObjectRef& o : f.s().objects().all_objects())
        if (o.get_entity_name() == "__builtin:item") {
            // No step has run since the death, so the upward speed is still the exact starting
            // value.
            EXPECT_EQ(o.get_velocity()->y, 5);
        }
}

TEST(Bones, StacksBeyondThe32SlotsDropLooseAtTheBones) {
    BonesFixture f;
    const char* kinds[] = {"default:dirt", "default:stick", "default:wood"};
    // Slots cycle through three kinds, giving 11 dirt, 11 sticks and 10 wood. They merge into
    // three slots, and the stone and cobble from the craft grid make five.
    for (size_t i = 0; i < 32; ++i) f.give("main", i, std::string(kinds[i % 3]) + " 1");
    f.give("craft", 0, "default:stone 4");
    f.give("craft", 1, "default:cobble 2");
    f.die();
    // Equal stacks merge in the bones: dirt, sticks and wood take three slots.
    EXPECT_EQ(f.bones_list(f.death).size(), 5u);

    BonesFixture g;
    // Full stacks cannot merge, so main alone takes all 32 slots and both craft stacks have to
    // fall.
    for (size_t i = 0; i < 32; ++i) g.give("main", i, "default:dirt 99");
    g.give("craft", 0, "default:stone 4");
    g.give("craft", 1, "default:cobble 2");
    g.die();
    EXPECT_EQ(g.bones_list(g.death).size(), 32u);
    // Just the two craft stacks: a bones item is added when everything drops, not when bones are
    // placed.
    EXPECT_EQ(g.loose().size(), 2u);
}

TEST(Bones, SharingOpensTheBonesAfterTheirTime) {
    BonesFixture f;
    f.give("main", 0, "default:dirt");
    f.die();
    // 119 ticks of 10 s make 1190, one tick short of the default 1200.
    f.g.step(10, 119);
    EXPECT_EQ(f.meta(f.death, "owner"), "p");
    EXPECT_EQ(f.meta(f.death, "time"), "1190");
    // The 120th tick reaches 1200, which counts as enough, since the comparison includes equality.
    f.g.step(10);
    EXPECT_EQ(f.meta(f.death, "owner"), "");
    EXPECT_EQ(f.meta(f.death, "infotext"), "p's old bones");
    EXPECT_FALSE(f.w().get_node_timer(f.death).is_started());
    // With the owner gone, any name passes, even that of a player who does not exist.
    EXPECT_TRUE(f.b.is_owner(f.death, "stranger"));
}

TEST(Bones, BonesWhereTheOwnerMayNotBuildOpenEarly) {
    BonesFixture f;
    // Air may be taken in spite of protection, so the bones still stand here; protection only
    // moves their clock forward.
    f.protect(f.death);
    f.give("main", 0, "default:dirt");
    f.die();
    // 1200 - 300 = 900: the clock starts with the difference already counted.
    EXPECT_EQ(f.meta(f.death, "time"), "900");
    // 30 ticks of 10 s add the remaining 300 and reach 1200.
    f.g.step(10, 30);
    EXPECT_EQ(f.meta(f.death, "infotext"), "p's old bones");
}

TEST(Bones, WithoutSharingTheBonesStayTheOwners) {
    BonesFixture f(Conf{{"share_bones_time", "0"}});
    f.give("main", 0, "default:dirt");
    f.die();
    EXPECT_EQ(f.meta(f.death, "infotext"), "p's bones");
    // With no timer running, no later step can open these bones.
    EXPECT_FALSE(f.w().get_node_timer(f.death).is_started());
    // The early time defaults to a quarter of the sharing time.
    BonesFixture g(Conf{{"share_bones_time", "100"}});
    // 100 / 4 = 25; the fixed default of 300 must not be used when the early time is unset.
    EXPECT_EQ(g.b.share_bones_time_early, 25);
}

TEST(Bones, AStrangerMayLookButTakesMovesDigsAndPunchesNothing) {
    BonesFixture f;
    f.give("main", 0, "default:dirt 3");
    f.give("main", 1, "default:stick");
    f.die();
    ObjectRef bob = f.g.join("bob");
    // Beside the bones, so that distance is no reason for the punch to fail.
    bob.set_pos({1, 0, 0});
    const NodeDef* def = f.s().registry().find_node(Bones::NODE);
    const ItemStack dirt = ItemStack::from_string("default:dirt 3");
    // The guards are called directly and answer with the number of items allowed: 0 for bob, the
    // full 3 for the owner.
    EXPECT_EQ(def->allow_metadata_inventory_take(f.death, "main", 0, dirt, bob), 0);
    EXPECT_EQ(def->allow_metadata_inventory_move(f.death, "main", 0, "main", 5, 3, bob), 0);
    EXPECT_FALSE(def->can_dig(f.death, bob));
    // Goes through the server's punch action, as a real punch would, and has to leave both stacks
    // where they are.
    f.s().actions().punch_node("bob", f.death);
    EXPECT_EQ(f.bones_list(f.death).size(), 2u);
    EXPECT_TRUE(bob.get_inventory()->is_empty("main"));
    // The owner may take and move, but nobody may put anything in.
    EXPECT_EQ(def->allow_metadata_inventory_take(f.death, "main", 0, dirt, f.p), 3);
    EXPECT_EQ(def->allow_metadata_inventory_move(f.death, "main", 0, "main", 5, 3, f.p), 3);
    EXPECT_EQ(def->allow_metadata_inventory_put(f.death, "main", 2, dirt, f.p), 0);
    EXPECT_FALSE(def->can_dig(f.death, f.p));  // not while it holds anything
    // The privilege alone makes bob count as an owner; the bones still bear the name of p.
    f.s().players().grant("bob", "protection_bypass");
    EXPECT_EQ(def->allow_metadata_inventory_take(f.death, "main", 0, dirt, bob), 3);
    // Explosions leave them alone.
    EXPECT_TRUE(def->on_blast(f.death, 10).empty());
    EXPECT_EQ(f.node(f.death), Bones::NODE);
}

TEST(Bones, TakingTheLastStackGivesABonesItemAndRemovesTheBlock) {
    BonesFixture f;
    f.give("main", 0, "default:dirt 3");
    f.give("main", 1, "default:stick");
    f.die();
    // The player has to be alive again to act, and stands next to the bones and not inside them.
    f.s().objects().respawn_player(f.p);
    f.p.set_pos({1, 0, 0});
    const std::string loc = PlayerActions::nodemeta_screen_name(f.death);
    // Moves the whole stack of 3 but leaves the stick, so the block must stay.
    EXPECT_EQ(f.s().actions().move_item("p", {loc, "main", 0}, {"current_player", "main", 0}), 3);
    EXPECT_EQ(f.node(f.death), Bones::NODE);
    // The last stack leaves, and the take callback removes the block and hands over its item.
    EXPECT_EQ(f.s().actions().move_item("p", {loc, "main", 1}, {"current_player", "main", 1}), 1);
    EXPECT_EQ(f.node(f.death), "air");
    EXPECT_TRUE(f.inv().contains_item("main", ItemStack(Bones::NODE)));
}

TEST(Bones, PunchingCollectsInSlotOrderWhileThereIsRoom) {
    BonesFixture f;
    f.give("main", 0, "default:dirt 3");
    f.give("main", 1, "default:stick");
    f.give("main", 2, "default:wood");
    f.die();
    f.s().objects().respawn_player(f.p);
    f.p.set_pos({1, 0, 0});
    // Room for one stack only: the dirt goes, the rest stays.
    InventoryList* main = f.inv().find_list("main");
    // Slot 0 is the one free slot. The dirt takes it, the stick then finds no room, and the wood
    // behind it is not tried.
    for (size_t i = 1; i < main->size(); ++i) main->set_stack(i, ItemStack("default:cobble 99"));
    f.s().actions().punch_node("p", f.death);
    EXPECT_EQ(f.bones_list(f.death), (std::vector<std::string>{"default:stick", "default:wood"}));
    EXPECT_EQ(f.inv().get_stack("main", 0).to_string(), "default:dirt 3");
    // With room for everything the bones go, and their item comes to the puncher.
    for (size_t i = 1; i < main->size(); ++i) main->set_stack(i, ItemStack());
    // Goes on where the first punch stopped; the slot that held the dirt is already empty and is
    // skipped.
    f.s().actions().punch_node("p", f.death);
    EXPECT_EQ(f.node(f.death), "air");
    EXPECT_TRUE(f.inv().contains_item("main", ItemStack(Bones::NODE)));
    EXPECT_TRUE(f.inv().contains_item("main", ItemStack("default:wood")));
}

TEST(Bones, BonesPlacedByHandAreNotCollectedByPunching) {
    BonesFixture f;
    // Set straight into the world, so the bones have neither owner nor info text, as after placing
    // by hand.
    f.w().set_node({1, 0, 0}, Node{Bones::NODE});
    f.w().get_meta({1, 0, 0}).inventory().set_size("main", 32);
    f.s().actions().punch_node("p", {1, 0, 0});
    EXPECT_EQ(f.node({1, 0, 0}), Bones::NODE);
    // Digging remains the way to pick them up: no owner and an empty list satisfy both conditions.
    EXPECT_TRUE(f.s().registry().find_node(Bones::NODE)->can_dig({1, 0, 0}, f.p));
}

TEST(Bones, AnAppendedListGoesIntoTheBonesToo) {
    BonesFixture f;
    // The list has to exist before a stack can be put into it.
    f.inv().set_size("extra", 2);
    f.give("extra", 1, "default:stick 4");
    // Appended after loading, yet effective, because a death walks this vector anew. With main and
    // craft empty, the test for belongings must look at the added list too, or no bones would be
    // placed.
    f.b.player_inventory_lists.push_back("extra");
    f.die();
    EXPECT_EQ(f.bones_list(f.death), (std::vector<std::string>{"default:stick 4"}));
    EXPECT_TRUE(f.inv().is_empty("extra"));
}

}  // namespace
}  // namespace tessera::bones
