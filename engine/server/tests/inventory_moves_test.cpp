// Inventory moves between player, block and loose inventories: the guards of each location
// kind, the endless take, merging and swapping, and crafting through the preview.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/server/tests/server_fixture.h"
#include "engine/world/detached.h"
#include "engine/world/node_meta.h"

namespace tessera::testing {
namespace {

// Gives each test a chest with four slots and a player, alice, with five planks in slot 1 of her
// main list. The chest's put guard answers put_limit and its put notice is kept in puts, so a test
// can steer the first and check the second.
class MoveTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        NodeDef chest;
        chest.name = "test:chest";
        chest.description = "Chest";
        // Reads put_limit when it is called, so a test can change the limit after the node is
        // registered. With the default of 99 and a stack of 5 it answers 5.
        chest.allow_metadata_inventory_put = [this](Pos, const std::string&, int,
                                                    const ItemStack& st, const ObjectRef&) {
            return std::min<int>(put_limit, static_cast<int>(st.count()));
        };
        // Called after a put with the stack that went in. A refused move must leave puts empty.
        chest.on_metadata_inventory_put = [this](Pos, const std::string&, int, const ItemStack& st,
                                                 const ObjectRef&) {
            puts.push_back(st.to_string());
        };
        {
            // The braces end the package scope right after the registration, before the node is
            // placed in the world.
            PackageScope scope(s.registry());
            s.registry().register_node(chest);
        }
        s.world().set_node(chest_pos, Node{"test:chest"});
        s.world().get_meta(chest_pos).inventory().set_size("main", 4);
        alice = join("alice");
        alice.get_inventory()->set_stack("main", 1, ItemStack("test:plank", 5));
    }
    // Larger than alice's stack of five, so by default the guard holds nothing back.
    int put_limit = 99;
    std::vector<std::string> puts;
    Pos chest_pos{2, 1, 0};
    ObjectRef alice;
    InvLocation chest(int i) { return {PlayerActions::nodemeta_screen_name(chest_pos), "main", i}; }
    // "current_player" stands for the player named in the move_item call, so the same location
    // means alice or bob depending on who moves.
    InvLocation mine(const std::string& list, int i) { return {"current_player", list, i}; }
    Inventory& chest_inv() { return s.world().get_meta(chest_pos).inventory(); }
};

TEST_F(MoveTest, PutGuardLimitsOrRefuses) {
    // A guard that answers 0 refuses: the move returns 0, both inventories stay as they were and
    // the put notice is not called.
    put_limit = 0;
    EXPECT_EQ(s.actions().move_item("alice", mine("main", 1), chest(0)), 0);
    EXPECT_EQ(alice.get_inventory()->get_stack("main", 1).count(), 5u);
    EXPECT_TRUE(chest_inv().is_empty("main"));
    EXPECT_TRUE(puts.empty());

    // The guard answers min(2, 5) = 2, so two planks go over and 5 - 2 = 3 stay. The notice gets
    // the two that moved, not the five offered.
    put_limit = 2;
    EXPECT_EQ(s.actions().move_item("alice", mine("main", 1), chest(0)), 2);
    EXPECT_EQ(alice.get_inventory()->get_stack("main", 1).count(), 3u);
    EXPECT_EQ(chest_inv().get_stack("main", 0).to_string(), "test:plank 2");
    EXPECT_EQ(puts, std::vector<std::string>{"test:plank 2"});
}

TEST_F(MoveTest, OutOfReachOrUnknownLocationsRefused) {
    // About 40 nodes from the chest at (2, 1, 0), which is out of reach.
    alice.set_pos({0, 1, 40});
    s.world().ensure_section(section_of(Pos{0, 1, 40}));
    EXPECT_EQ(s.actions().move_item("alice", mine("main", 1), chest(0)), 0);
    // Back two nodes from the chest, so the refusals below come from the location named and not
    // from distance.
    alice.set_pos({0, 1, 0});
    // In turn: another player's inventory, a position where no inventory was set up, and slot 9 of
    // a chest whose slots run from 0 to 3.
    EXPECT_EQ(s.actions().move_item("alice", mine("main", 1), {"player:bob", "main", 0}), 0);
    EXPECT_EQ(s.actions().move_item("alice", mine("main", 1), {"nodemeta:1,1,1", "main", 0}), 0);
    EXPECT_EQ(s.actions().move_item("alice", mine("main", 1), chest(9)), 0);
    // One check covers all four attempts, since any of them going through would have lowered the
    // count.
    EXPECT_EQ(alice.get_inventory()->get_stack("main", 1).count(), 5u);
}

TEST_F(MoveTest, EndlessTakeFromDetachedLeavesTheSource) {
    std::vector<std::string> takes;
    DetachedCallbacks cb;
    // From a take guard, -1 means endless: the items are handed over but not removed from the
    // source.
    cb.allow_take = [](Inventory&, const std::string&, int, const ItemStack&, const ObjectRef&) {
        return -1;
    };
    cb.on_take = [&](Inventory&, const std::string&, int, const ItemStack& st, const ObjectRef&) {
        takes.push_back(st.to_string());
    };
    DetachedInventory& d = s.world().detached().create("shelf", cb, "alice");
    d.inventory().set_size("main", 2);
    d.inventory().set_stack("main", 0, ItemStack("test:bowl", 10));
    // Four bowls are asked for and four arrive, while the shelf still shows ten. The take notice
    // is called all the same, with the count that arrived.
    EXPECT_EQ(s.actions().move_item("alice", {"detached:shelf", "main", 0}, mine("main", 3), 4), 4);
    EXPECT_EQ(d.inventory().get_stack("main", 0).count(), 10u);
    EXPECT_EQ(alice.get_inventory()->get_stack("main", 3).to_string(), "test:bowl 4");
    EXPECT_EQ(takes, std::vector<std::string>{"test:bowl 4"});
    // Only its player sees it.
    join("bob");
    // bob has joined, so he is a known player. He is refused because the shelf was created for
    // alice.
    EXPECT_EQ(s.actions().move_item("bob", {"detached:shelf", "main", 0}, mine("main", 0)), 0);
}

// Equal items merge up to the stack limit of 99, different items change places.
TEST_F(MoveTest, MovesWithinAPlayerMergeAndSwap) {
    Inventory& inv = *alice.get_inventory();
    inv.set_stack("main", 2, ItemStack("test:plank", 97));
    // Slot 2 holds 97 and has room for 99 - 97 = 2, so two of the five planks move and three stay.
    // A full target shortens the move and does not refuse it.
    EXPECT_EQ(s.actions().move_item("alice", mine("main", 1), mine("main", 2)), 2);
    EXPECT_EQ(inv.get_stack("main", 1).count(), 3u);
    EXPECT_EQ(inv.get_stack("main", 2).count(), 99u);
    inv.set_stack("main", 4, ItemStack("test:bowl", 1));
    // The items differ, so the three planks and the bowl swap. The result counts the stack that
    // was asked to move, 3, not the one that came back.
    EXPECT_EQ(s.actions().move_item("alice", mine("main", 1), mine("main", 4)), 3);
    EXPECT_EQ(inv.get_stack("main", 1).to_string(), "test:bowl");
    EXPECT_EQ(inv.get_stack("main", 4).to_string(), "test:plank 3");
}

TEST_F(MoveTest, CraftingThroughThePreview) {
    // One trunk gives four planks.
    s.crafting().register_shaped("test:plank 4", {{"test:trunk"}}, {});
    Inventory& inv = *alice.get_inventory();
    inv.set_stack("main", 5, ItemStack("test:trunk", 2));
    // Empties the slot filled by SetUp, so that only crafted planks are counted there.
    inv.set_stack("main", 1, ItemStack());
    // move_item refreshes the preview itself when it changes the craft grid. A test that fills the
    // grid with set_stack has to call update_craftpreview.
    ASSERT_EQ(s.actions().move_item("alice", mine("main", 5), mine("craft", 0)), 2);
    EXPECT_EQ(inv.get_stack("craftpreview", 0).to_string(), "test:plank 4");
    // The preview cannot be written into.
    EXPECT_EQ(s.actions().move_item("alice", mine("main", 5), mine("craftpreview", 0)), 0);

    // Taking the result crafts once: one of the two trunks is used up and the preview is filled
    // again from the one that is left.
    ASSERT_EQ(s.actions().move_item("alice", mine("craftpreview", 0), mine("main", 1)), 4);
    EXPECT_EQ(inv.get_stack("main", 1).to_string(), "test:plank 4");
    EXPECT_EQ(inv.get_stack("craft", 0).to_string(), "test:trunk");
    EXPECT_EQ(inv.get_stack("craftpreview", 0).to_string(), "test:plank 4");
    // The second result merges with the first, 4 + 4 = 8, and uses the last trunk, so the grid and
    // the preview end up empty.
    ASSERT_EQ(s.actions().move_item("alice", mine("craftpreview", 0), mine("main", 1)), 4);
    EXPECT_EQ(inv.get_stack("main", 1).to_string(), "test:plank 8");
    EXPECT_TRUE(inv.get_stack("craft", 0).empty());
    EXPECT_TRUE(inv.get_stack("craftpreview", 0).empty());
    // With nothing in the grid there is no result to take.
    EXPECT_EQ(s.actions().move_item("alice", mine("craftpreview", 0), mine("main", 1)), 0);
}

// --- every pair of location kinds -----------------------------------------------------------

// What a location's guards answer; nothing lets the whole count through.
struct Guards {
    // An unset value lets the whole count through, 0 refuses and a positive number limits. -1
    // means endless for take and swallow for put. Designated initialisers have to name the members
    // in this order.
    std::optional<int> put, take, move;
};

// One row of the table. The test starts with five planks in slot 0 of the source and an empty slot
// 1 at the destination; moved is what move_item returns. source_left and dest_has need not add up
// to five: an endless take of 4 leaves 5 and 4, and a swallowed stack leaves 0 and 0. The rows are
// filled by position, so the order of the members matters.
struct PairCase {
    std::string from, to;  // player, block, block2, loose, loose2
    std::string what;
    std::map<std::string, Guards> guards;
    int count = 0;  // asked for (0: the whole stack)
    int moved = 0;
    int source_left = 0;
    int dest_has = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PairCase. Failures then show the pair and the case in words.
void PrintTo(const PairCase& c, std::ostream* os) {
    *os << c.from << " -> " << c.to << " " << c.what;
}

// The player's inventory has no callbacks in this fixture, so it has no guard to set and sends no
// notice.
bool guarded(const std::string& at) {
    return at != "player";
}

// For each pair: the plain move, then each guard of either end that refuses or limits, and the
// endless take where the source has a take guard.
std::vector<PairCase> pair_cases() {
    // A pair with the same name twice is a move between two slots of one inventory.
    const std::pair<const char*, const char*> pairs[] = {
        {"player", "player"}, {"player", "block"}, {"block", "player"}, {"block", "block2"},
        {"player", "loose"},  {"loose", "player"}, {"loose", "block"},  {"block", "loose"},
        {"loose", "loose2"},  {"block", "block"},  {"loose", "loose"}};
    std::vector<PairCase> out;
    for (const auto& [from, to] : pairs) {
        // Defined inside the loop so that it picks up the current pair. The numbers are, in order,
        // the count asked for, the count moved, what the source keeps and what the destination
        // gets.
        auto add = [&](std::string what, std::map<std::string, Guards> g, int count, int moved,
                       int left, int has) {
            out.push_back({from, to, std::move(what), std::move(g), count, moved, left, has});
        };
        // With no guards set, asking for 0 moves the whole stack of five, and asking for 2 leaves
        // three.
        add("Allowed", {}, 0, 5, 0, 5);
        add("Partial", {}, 2, 2, 3, 2);
        // One side is made a std::string so that the text is compared and not the two pointers.
        if (std::string(from) == to) {
            if (!guarded(from)) continue;
            // Only the move guard counts within one inventory: 0 keeps all five in place, 2 lets
            // two through.
            add("MoveGuardRefuses", {{from, {.move = 0}}}, 0, 0, 5, 0);
            add("MoveGuardLimits", {{from, {.move = 2}}}, 0, 2, 3, 2);
            // Within one inventory the take and put guards are not asked.
            add("TakeAndPutGuardsNotAsked", {{from, {.put = 0, .take = 0}}}, 0, 5, 0, 5);
            continue;
        }
        // Five rows for any guarded destination, plus two where the source is guarded as well. A
        // pair of two different guarded inventories ends up with 13 rows in all.
        if (guarded(to)) {
            add("PutGuardRefuses", {{to, {.put = 0}}}, 0, 0, 5, 0);
            add("PutGuardLimits", {{to, {.put = 2}}}, 0, 2, 3, 2);
            // -1: the slot swallows what it is given and keeps nothing.
            add("PutGuardSwallows", {{to, {.put = -1}}}, 0, 5, 0, 0);
            // Swallowing does not widen the request: with 2 asked for, two leave the source, three
            // stay and nothing arrives.
            add("PutGuardSwallowsTheCountAsked", {{to, {.put = -1}}}, 2, 2, 3, 0);
            // Of the negative answers to a put, only -1 swallows. -2 has to act like 0.
            add("PutGuardOtherNegativeRefuses", {{to, {.put = -2}}}, 0, 0, 5, 0);
            if (guarded(from)) {
                // The take guard still limits what a swallowing slot is given: three of the five
                // leave the source and none arrive.
                add("SwallowLimitedByTake", {{from, {.take = 3}}, {to, {.put = -1}}}, 0, 3, 2, 0);
                // The source would lose nothing and the destination would gain nothing, so the
                // move has to report 0 and not 5.
                add("EndlessIntoSwallowMovesNothing", {{from, {.take = -1}}, {to, {.put = -1}}},
                    0, 0, 5, 0);
            }
        }
        if (guarded(from)) {
            add("TakeGuardRefuses", {{from, {.take = 0}}}, 0, 0, 5, 0);
            add("TakeGuardLimits", {{from, {.take = 3}}}, 0, 3, 2, 3);
            // Four are asked for and four arrive, and the source still holds all five.
            add("EndlessTakeLeavesTheSource", {{from, {.take = -1}}}, 4, 4, 5, 4);
            // An endless source does not lift the put guard: two arrive and the source keeps five.
            if (guarded(to))
                add("EndlessTakeStillLimitedByPut", {{from, {.take = -1}}, {to, {.put = 2}}}, 0, 2,
                    5, 2);
        }
    }
    return out;
}

// Sets up all five locations with callbacks that look up their answer in guards and write to
// notices. It serves the table test and the plain TEST_F tests below; the plain ones have no
// parameter and must not call GetParam.
class PairMove : public ServerTest, public ::testing::WithParamInterface<PairCase> {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        NodeDef box;
        box.name = "test:box";
        box.description = "Box";
        // Both blocks share this one definition, so the position tells which of them is asked. A
        // block without a put value in guards accepts the whole stack.
        box.allow_metadata_inventory_put = [this](Pos p, const std::string&, int,
                                                  const ItemStack& st, const ObjectRef&) {
            return guards_at(p).put.value_or(static_cast<int>(st.count()));
        };
        box.allow_metadata_inventory_take = [this](Pos p, const std::string&, int,
                                                   const ItemStack& st, const ObjectRef&) {
            return guards_at(p).take.value_or(static_cast<int>(st.count()));
        };
        box.allow_metadata_inventory_move =
            [this](Pos p, const std::string&, int, const std::string&, int, int count,
                   const ObjectRef&) { return guards_at(p).move.value_or(count); };
        // Both ends write to the same list, so a test can check the order of the notices as well
        // as their text.
        box.on_metadata_inventory_put = [this](Pos p, const std::string&, int, const ItemStack& st,
                                               const ObjectRef&) {
            notices.push_back(name_at(p) + " put " + st.to_string());
        };
        box.on_metadata_inventory_take = [this](Pos p, const std::string&, int, const ItemStack& st,
                                                const ObjectRef&) {
            notices.push_back(name_at(p) + " take " + st.to_string());
        };
        box.on_metadata_inventory_move = [this](Pos p, const std::string&, int, const std::string&,
                                                int, int count, const ObjectRef&) {
            notices.push_back(name_at(p) + " move " + std::to_string(count));
        };
        {
            PackageScope scope(s.registry());
            s.registry().register_node(box);
        }
        for (const auto& [name, pos] : blocks) {
            s.world().set_node(pos, Node{"test:box"});
            s.world().get_meta(pos).inventory().set_size("main", 4);
        }
        for (const char* name : {"loose", "loose2"}) {
            // The callbacks outlive this loop, so each one keeps its own copy of the name. A
            // reference to it would dangle.
            const std::string n = name;
            DetachedCallbacks cb;
            cb.allow_put = [this, n](Inventory&, const std::string&, int, const ItemStack& st,
                                     const ObjectRef&) {
                // Looking up a name that is not there adds an entry with nothing set, which lets
                // the whole stack through.
                return guards[n].put.value_or(static_cast<int>(st.count()));
            };
            cb.allow_take = [this, n](Inventory&, const std::string&, int, const ItemStack& st,
                                      const ObjectRef&) {
                return guards[n].take.value_or(static_cast<int>(st.count()));
            };
            cb.allow_move = [this, n](Inventory&, const std::string&, int, const std::string&, int,
                                      int count,
                                      const ObjectRef&) { return guards[n].move.value_or(count); };
            cb.on_put = [this, n](Inventory&, const std::string&, int, const ItemStack& st,
                                  const ObjectRef&) {
                notices.push_back(n + " put " + st.to_string());
            };
            cb.on_take = [this, n](Inventory&, const std::string&, int, const ItemStack& st,
                                   const ObjectRef&) {
                notices.push_back(n + " take " + st.to_string());
            };
            cb.on_move = [this, n](Inventory&, const std::string&, int, const std::string&, int,
                                   int count, const ObjectRef&) {
                notices.push_back(n + " move " + std::to_string(count));
            };
            // Created for alice by name, which works before she joins. Another player would be
            // refused here.
            s.world().detached().create(n, cb, "alice").inventory().set_size("main", 4);
        }
        alice = join("alice");
    }

    // Turns the short names of the table into the names that move_item takes. Anything that is
    // neither the player nor a block counts as a detached inventory.
    std::string location(const std::string& at) const {
        if (at == "player") return "current_player";
        if (blocks.count(at)) return PlayerActions::nodemeta_screen_name(blocks.at(at));
        return "detached:" + at;
    }
    // Reaches the same inventories directly, past guards and notices, to fill them and check them.
    // The name has to be one that SetUp made, since the result of find is used without a check.
    Inventory& inv(const std::string& at) {
        if (at == "player") return *alice.get_inventory();
        if (blocks.count(at)) return s.world().get_meta(blocks.at(at)).inventory();
        return s.world().detached().find(at)->inventory();
    }
    // The way back from a position to its short name. An unknown position gives "?", which has no
    // guards set.
    std::string name_at(Pos p) const {
        for (const auto& [name, pos] : blocks)
            if (pos == p) return name;
        return "?";
    }
    // Returns the live entry and adds an empty one if it is missing, so guards set after SetUp
    // take effect at the next move.
    Guards& guards_at(Pos p) { return guards[name_at(p)]; }

    const std::map<std::string, Pos> blocks{{"block", {2, 1, 0}}, {"block2", {-2, 1, 0}}};
    // Empty after SetUp, so whatever a test does not set is allowed.
    std::map<std::string, Guards> guards;
    std::vector<std::string> notices;
    ObjectRef alice;
};

// Plays one row of the table and checks the returned count, both slots and the notices.
TEST_P(PairMove, GuardsDecideTheCount) {
    const PairCase& c = GetParam();
    guards = c.guards;
    inv(c.from).set_stack("main", 0, ItemStack("test:plank", 5));
    // From slot 0 to slot 1, so a pair with the same inventory at both ends is still a real move.
    EXPECT_EQ(s.actions().move_item("alice", {location(c.from), "main", 0},
                                    {location(c.to), "main", 1}, c.count),
              c.moved);
    EXPECT_EQ(inv(c.from).get_stack("main", 0).count(), static_cast<uint32_t>(c.source_left));
    EXPECT_EQ(inv(c.to).get_stack("main", 1).count(), static_cast<uint32_t>(c.dest_has));

    // The notices of the guarded ends, after the change and only when something moved.
    std::vector<std::string> expected;
    // Built from the count moved and not from what the destination holds. When a slot swallows
    // five planks it stays empty, yet both notices have to say "test:plank 5".
    const std::string stack = ItemStack("test:plank", static_cast<uint32_t>(c.moved)).to_string();
    // Within one inventory there is a single move notice, which carries a count and no item.
    if (c.moved > 0 && c.from == c.to && guarded(c.from)) {
        expected.push_back(c.from + " move " + std::to_string(c.moved));
    } else if (c.moved > 0 && c.from != c.to) {
        // The take notice has to come before the put notice.
        if (guarded(c.from)) expected.push_back(c.from + " take " + stack);
        if (guarded(c.to)) expected.push_back(c.to + " put " + stack);
    }
    // A row that moves nothing expects an empty list, so this also checks that refused moves are
    // silent.
    EXPECT_EQ(notices, expected);
}

INSTANTIATE_TEST_SUITE_P(EveryPair, PairMove, ::testing::ValuesIn(pair_cases()),
                         [](const ::testing::TestParamInfo<PairCase>& info) {
                             // Test names must be unique within the suite, so a label may appear
                             // only once for each pair.
                             std::string name =
                                 info.param.from + "_to_" + info.param.to + "_" + info.param.what;
                             // "block_to_block2_Allowed" becomes "block_to_blockB_Allowed".
                             for (char& ch : name)
                                 if (ch == '2') ch = 'B';
                             return name;
                         });

// A swap of different items crosses both ends' guards the other way too, and both see it.
TEST_F(PairMove, SwapAcrossInventoriesAsksBothEndsForTheOtherStack) {
    inv("player").set_stack("main", 0, ItemStack("test:plank", 5));
    inv("block").set_stack("main", 1, ItemStack("test:bowl", 2));
    // The result is the count of the stack asked to move, the five planks, and not the two bowls
    // that come back.
    ASSERT_EQ(s.actions().move_item("alice", {location("player"), "main", 0},
                                    {location("block"), "main", 1}),
              5);
    EXPECT_EQ(inv("player").get_stack("main", 0).to_string(), "test:bowl 2");
    EXPECT_EQ(inv("block").get_stack("main", 1).to_string(), "test:plank 5");
    // The block's own stack goes out before the new one comes in, and its notices follow that
    // order. The player's side sends none.
    EXPECT_EQ(notices,
              (std::vector<std::string>{"block take test:bowl 2", "block put test:plank 5"}));

    // The block refusing to let its stack go refuses the swap; so does a partial stack.
    notices.clear();
    // The block now holds the five planks. A swap has to take out all of them, so a take limit of
    // 1 refuses it just as 0 would.
    guards["block"].take = 1;
    EXPECT_EQ(s.actions().move_item("alice", {location("player"), "main", 0},
                                    {location("block"), "main", 1}),
              0);
    // The guard is lifted, so this refusal comes from the count: one of two bowls would stay in
    // the slot that the planks need.
    guards["block"] = {};
    EXPECT_EQ(s.actions().move_item("alice", {location("player"), "main", 0},
                                    {location("block"), "main", 1}, 1),
              0);
    EXPECT_EQ(inv("player").get_stack("main", 0).to_string(), "test:bowl 2");
    EXPECT_TRUE(notices.empty());
}

// A swallowing slot is neither read nor changed: what it holds stays, nothing merges or swaps.
TEST_F(PairMove, SwallowingSlotKeepsWhatItHolds) {
    // Bowls could have been swapped and planks could have been merged. Neither may happen.
    for (const char* other : {"test:bowl 2", "test:plank 3"}) {
        SCOPED_TRACE(other);
        notices.clear();
        guards["block2"].put = -1;
        // Filled again in each round, because the round before emptied it.
        inv("block").set_stack("main", 0, ItemStack("test:plank", 5));
        inv("block2").set_stack("main", 1, ItemStack::from_string(other));
        EXPECT_EQ(s.actions().move_item("alice", {location("block"), "main", 0},
                                        {location("block2"), "main", 1}),
                  5);
        EXPECT_TRUE(inv("block").get_stack("main", 0).empty());
        EXPECT_EQ(inv("block2").get_stack("main", 1).to_string(), other);
        // Both ends are told of the full five, although the destination did not change.
        EXPECT_EQ(notices, (std::vector<std::string>{"block take test:plank 5",
                                                      "block2 put test:plank 5"}));
    }
    // The craft result taken into such a slot crafts nothing.
    s.crafting().register_shaped("test:plank 4", {{"test:trunk"}}, {});
    // The first block swallows now, where the loop above used the second.
    guards["block"].put = -1;
    inv("player").set_stack("craft", 0, ItemStack("test:trunk", 2));
    // set_stack does not go through move_item, so the preview has to be refreshed by hand.
    s.actions().update_craftpreview("alice");
    EXPECT_EQ(s.actions().move_item("alice", {"current_player", "craftpreview", 0},
                                    {location("block"), "main", 1}),
              0);
    // No trunk was used, so the refused result cost nothing.
    EXPECT_EQ(inv("player").get_stack("craft", 0).count(), 2u);
}

// An endless source never swaps: it would have to take the other stack in.
TEST_F(PairMove, EndlessSourceDoesNotSwap) {
    guards["loose"].take = -1;
    inv("loose").set_stack("main", 0, ItemStack("test:plank", 5));
    inv("player").set_stack("main", 1, ItemStack("test:bowl", 2));
    // The planks cannot merge with the bowls, so without a swap nothing can move, and both slots
    // stay as they were with no notices.
    EXPECT_EQ(s.actions().move_item("alice", {location("loose"), "main", 0},
                                    {location("player"), "main", 1}),
              0);
    EXPECT_EQ(inv("loose").get_stack("main", 0).to_string(), "test:plank 5");
    EXPECT_EQ(inv("player").get_stack("main", 1).to_string(), "test:bowl 2");
    EXPECT_TRUE(notices.empty());
}

// Taking the craft result into a block or a loose inventory crafts only when its put guard
// takes the whole result.
TEST_F(PairMove, CraftingIntoAGuardedInventory) {
    s.crafting().register_shaped("test:plank 4", {{"test:trunk"}}, {});
    Inventory& mine = inv("player");
    // Two trunks for two rounds: each location crafts once and uses one.
    mine.set_stack("craft", 0, ItemStack("test:trunk", 2));
    s.actions().update_craftpreview("alice");
    const InvLocation preview{"current_player", "craftpreview", 0};
    for (const char* at : {"block", "loose"}) {
        SCOPED_TRACE(at);
        notices.clear();
        // Read anew in each round: 2 for the block, 1 for the loose inventory.
        const uint32_t trunks = mine.get_stack("craft", 0).count();
        // One less than the four planks of a result. A craft cannot be split, so nothing is made
        // and no trunk is used.
        guards[at].put = 3;
        EXPECT_EQ(s.actions().move_item("alice", preview, {location(at), "main", 1}), 0);
        EXPECT_EQ(mine.get_stack("craft", 0).count(), trunks);
        EXPECT_TRUE(inv(at).get_stack("main", 1).empty());
        // Without a limit the put takes all four and the craft goes through.
        guards[at] = {};
        EXPECT_EQ(s.actions().move_item("alice", preview, {location(at), "main", 1}), 4);
        EXPECT_EQ(inv(at).get_stack("main", 1).to_string(), "test:plank 4");
        // Only the receiving end sends a notice. The preview belongs to the player, who has no
        // callbacks.
        EXPECT_EQ(notices, std::vector<std::string>{std::string(at) + " put test:plank 4"});
    }
    EXPECT_TRUE(mine.get_stack("craft", 0).empty());
    EXPECT_TRUE(mine.get_stack("craftpreview", 0).empty());
}

// A block end needs the block within reach, whatever the other end is.
TEST_F(PairMove, BlockEndsNeedReach) {
    // Too far from both blocks. The put and take guards are unset, so they cannot be what refuses
    // the moves.
    alice.set_pos({0, 1, 40});
    s.world().ensure_section(section_of(Pos{0, 1, 40}));
    for (const char* at : {"player", "loose"}) {
        SCOPED_TRACE(at);
        // Both sources are filled and slot 1 is free at both ends, so neither an empty stack nor a
        // full slot can explain a result of 0.
        inv(at).set_stack("main", 0, ItemStack("test:plank", 5));
        inv("block").set_stack("main", 0, ItemStack("test:bowl", 5));
        EXPECT_EQ(s.actions().move_item("alice", {location(at), "main", 0},
                                        {location("block"), "main", 1}),
                  0);
        // The other direction: taking out of a distant block is refused just like putting into it.
        EXPECT_EQ(s.actions().move_item("alice", {location("block"), "main", 0},
                                        {location(at), "main", 1}),
                  0);
        EXPECT_EQ(inv(at).get_stack("main", 0).count(), 5u);
        EXPECT_EQ(inv("block").get_stack("main", 0).count(), 5u);
    }
    EXPECT_TRUE(notices.empty());
}

}  // namespace
}  // namespace tessera::testing
