// The replaceable routines as a player drives them: digging, placing, rotating, eating, drops
// and the protection and creative queries.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/content/dig.h"
#include "engine/objects/dropped_item.h"
#include "engine/server/tests/server_fixture.h"
#include "engine/world/node_meta.h"

namespace tessera::testing {
namespace {

using Routines_ = ServerTest;

TEST_F(Routines_, DigWithToolWearsItAndHandsTheDrops) {
    ObjectRef p = join();
    // The tool goes into the wielded slot, the one that digging and placing through the actions
    // work with.
    wield(p, "test:pick");
    ASSERT_TRUE(s.actions().dig("alice", {1, 0, 0}));
    EXPECT_EQ(node({1, 0, 0}).name, "air");
    EXPECT_TRUE(p.get_inventory()->contains_item("main", ItemStack("test:stone")));
    const ToolCapabilities& caps = *s.registry().find_item("test:pick")->tool_capabilities;
    // The expected wear is worked out from the pick's own capabilities, so the test follows
    // changes to the item. The check that it is above zero keeps a tool without wear from passing
    // as 0 equal to 0.
    const uint32_t expected = get_dig_params({{"cracky", 3}}, caps, 0).wear;
    ASSERT_GT(expected, 0u);
    EXPECT_EQ(p.get_wielded_item().wear(), expected);

    // A tool of one use breaks with its sound.
    wield(p, "test:brittle_pick");
    ASSERT_TRUE(s.actions().dig("alice", {2, 0, 0}));
    EXPECT_TRUE(p.get_wielded_item().empty());
    EXPECT_TRUE(heard(s, "test_tool_breaks"));
}

TEST_F(Routines_, DigRefusals) {
    ObjectRef p = join();
    // The bare hand has no capability for stone; out of reach; not loaded.
    EXPECT_FALSE(s.actions().dig("alice", {1, 0, 0}));
    // From here on the pick is in hand, so a missing capability can no longer explain the refusals
    // that follow.
    wield(p, "test:pick");
    EXPECT_FALSE(s.actions().dig("alice", {20, 0, 0}));
    EXPECT_FALSE(s.actions().dig("alice", {0, 0, 100}));
    EXPECT_FALSE(s.actions().dig("nobody", {1, 0, 0}));
    // can_dig refuses.
    s.registry().override_node("test:stone", [](NodeDef& d) {
        d.can_dig = [](Pos, const ObjectRef&) { return false; };
    });
    EXPECT_FALSE(s.actions().dig("alice", {1, 0, 0}));
    EXPECT_EQ(node({1, 0, 0}).name, "test:stone");
    // None of the refused digs may cost the tool any wear.
    EXPECT_EQ(p.get_wielded_item().wear(), 0);
}

TEST_F(Routines_, ProtectedDigRecordsViolationAndChangesNothing) {
    ObjectRef p = join();
    wield(p, "test:pick");
    // A copy of the query as it stands. The replacement keeps it by value, because calling through
    // the member would reach the replacement itself and never end.
    auto old = s.routines().is_protected;
    s.routines().is_protected = [old](Pos pos, const std::string& name) {
        return pos == Pos{1, 0, 0} || old(pos, name);
    };
    std::vector<std::pair<Pos, std::string>> violations;
    s.routines().register_on_protection_violation(
        [&](Pos pos, const std::string& name) { violations.emplace_back(pos, name); });
    EXPECT_FALSE(s.actions().dig("alice", {1, 0, 0}));
    EXPECT_EQ(node({1, 0, 0}).name, "test:stone");
    EXPECT_EQ(p.get_wielded_item().wear(), 0);
    EXPECT_TRUE(p.get_inventory()->is_empty("main") ||
                !p.get_inventory()->contains_item("main", ItemStack("test:stone")));
    // One refused dig reports exactly one violation, with the cell and the player's name.
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].first, (Pos{1, 0, 0}));
    EXPECT_EQ(violations[0].second, "alice");
    // The wrapped chain still answers for other cells.
    EXPECT_TRUE(s.actions().dig("alice", {2, 0, 0}));
}

TEST_F(Routines_, TheBoxQueryAsksTheReplacedCellQuery) {
    EXPECT_EQ(s.routines().is_area_protected({-5, -5, -5}, {5, 5, 5}, "alice"), std::nullopt);
    // Two protected cells: the first in scan order is the one with the lower z, whatever x.
    s.routines().is_protected = [](Pos pos, const std::string& name) {
        // The two cells are chosen so that the order shows: (3,0,1) has the lower z and (-2,1,2)
        // the lower x. A scan that went by x first would return the other one. The name is tested
        // too, so the owner sees no protected cell.
        return name != "owner" && (pos == Pos{3, 0, 1} || pos == Pos{-2, 1, 2});
    };
    struct Case {
        Pos p1, p2;
        std::optional<Pos> first;
    };
    // The third box covers z = 2 only and so leaves out (3,0,1). The last starts at x = 4, beyond
    // both cells, and yields no value. The one-cell box shows that both corners are included.
    const std::vector<Case> cases = {
        {{-5, -5, -5}, {5, 5, 5}, Pos{3, 0, 1}},
        {{5, 5, 5}, {-5, -5, -5}, Pos{3, 0, 1}},  // corners in any order
        {{-5, -5, 2}, {5, 5, 2}, Pos{-2, 1, 2}},
        {{-2, 1, 2}, {-2, 1, 2}, Pos{-2, 1, 2}},  // one cell
        {{4, 0, 1}, {9, 9, 9}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.routines().is_area_protected(c.p1, c.p2, "alice"), c.first)
            << pos_to_string(c.p1) << " " << pos_to_string(c.p2);
    // The same box as the first case with another name: the box query must pass the name on to the
    // cell query.
    EXPECT_EQ(s.routines().is_area_protected({-5, -5, -5}, {5, 5, 5}, "owner"), std::nullopt);
}

TEST_F(Routines_, ProtectedPlaceRecordsViolationKeepsItemAndLogs) {
    ObjectRef p = join();
    wield(p, "test:stone 5");
    // Only the cell that would receive the block is protected; the pointed one is not. The refusal
    // therefore depends on the target cell.
    s.routines().is_protected = [](Pos pos, const std::string&) { return pos == Pos{1, 1, 0}; };
    int violations = 0;
    s.callbacks().register_on_protection_violation([&](Pos, const std::string&) { ++violations; });
    // The result is true although nothing is placed: it says that the request was acceptable and
    // was handled, not that a block now stands there.
    ASSERT_TRUE(s.actions().place("alice", {1, 0, 0}, {1, 1, 0}));
    EXPECT_EQ(node({1, 1, 0}).name, "air");
    EXPECT_EQ(p.get_wielded_item().count(), 5u);
    EXPECT_EQ(violations, 1);
    EXPECT_TRUE(s.log().has_captured(
        LogLevel::Action, "alice tried to place test:stone at protected position (1,1,0)"));
}

TEST_F(Routines_, PlaceTargetRules) {
    ObjectRef p = join();
    wield(p, "test:stone 5");
    // Above is taken by stone and stone below is not buildable: refused.
    s.world().set_node({1, 1, 0}, Node{"test:stone"});
    EXPECT_TRUE(s.actions().place("alice", {1, 0, 0}, {1, 1, 0}));
    EXPECT_EQ(p.get_wielded_item().count(), 5u);
    // A buildable pointed block is replaced itself.
    s.world().set_node({2, 1, 0}, Node{"test:grass"});
    EXPECT_TRUE(s.actions().place("alice", {2, 1, 0}, {2, 2, 0}));
    EXPECT_EQ(node({2, 1, 0}).name, "test:stone");
    EXPECT_EQ(node({2, 2, 0}).name, "air");
    EXPECT_EQ(p.get_wielded_item().count(), 4u);
    EXPECT_TRUE(heard(s, "test_place"));
    // A face that is not next to the pointed cell is refused as forged.
    EXPECT_FALSE(s.actions().place("alice", {3, 0, 0}, {3, 2, 0}));
    EXPECT_EQ(node({3, 2, 0}).name, "air");
}

TEST_F(Routines_, ItemKeptByAfterPlaceHooksOrCreative) {
    // Each row turns on at most one reason for keeping the item; the last number is what remains
    // of a stack of five.
    struct Case {
        const char* what;
        bool after_place_keeps, hook_keeps, creative;
        uint32_t left;
    };
    const Case cases[] = {
        {"plain", false, false, false, 4},
        {"after_place_node keeps", true, false, false, 5},
        {"on_placenode keeps", false, true, false, 5},
        {"creative", false, false, true, 5},
    };
    // The hooks are registered once and capture these by reference, so assigning them in the loop
    // changes what the hooks return for each case.
    bool after_keeps = false, hook_keeps = false;
    s.registry().override_node("test:stone", [&](NodeDef& d) {
        d.after_place_node = [&](Pos, const ObjectRef&, ItemStack&, const PointedThing&) {
            return after_keeps;
        };
    });
    std::vector<Node> hook_saw_old;
    s.callbacks().register_on_placenode([&](Pos, const Node&, const ObjectRef&, const Node& old,
                                            const ItemStack& st, const PointedThing&) {
        hook_saw_old.push_back(old);
        EXPECT_EQ(st.count(), 5u);  // the stack before the item is taken
        return hook_keeps;
    });
    ObjectRef p = join();
    // Every case places at a new x, since the block from the case before would otherwise occupy
    // the target.
    int x = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        after_keeps = c.after_place_keeps;
        hook_keeps = c.hook_keeps;
        // Set in every round, also to false, so that the mode never carries over from one case to
        // another.
        s.settings().set_bool("creative_mode", c.creative);
        wield(p, "test:stone 5");
        ASSERT_TRUE(s.actions().place("alice", {x, 0, 1}, {x, 1, 1}));
        EXPECT_EQ(node({x, 1, 1}).name, "test:stone");
        EXPECT_EQ(p.get_wielded_item().count(), c.left);
        ++x;
    }
    // Four calls for four cases: the global hook also runs when after_place_node has already asked
    // to keep the item.
    ASSERT_EQ(hook_saw_old.size(), 4u);
    EXPECT_EQ(hook_saw_old[0].name, "air");
}

TEST_F(Routines_, CreativeQueryKeepsToolWearAndCanBeWrapped) {
    ObjectRef p = join();
    // The replacement answers for alice and hands other names to the earlier query, so the
    // creative_mode setting still counts for them.
    auto old = s.routines().is_creative_enabled;
    s.routines().is_creative_enabled = [old](const std::string& name) {
        return name == "alice" || old(name);
    };
    wield(p, "test:pick");
    ASSERT_TRUE(s.actions().dig("alice", {1, 0, 0}));
    EXPECT_EQ(p.get_wielded_item().wear(), 0);
    // Creative spares the tool but does not withhold the drop: the stone still arrives in the main
    // list.
    EXPECT_TRUE(p.get_inventory()->contains_item("main", ItemStack("test:stone")));
}

TEST_F(Routines_, FacingFromLookDirection) {
    const double pi = std::numbers::pi;
    struct Case {
        // The larger horizontal component of the look decides. A yaw of pi/2 looks along -x,
        // facing 3, and -pi/2 along +x, facing 1. At pi/8 the look is about (-0.38, 0, 0.92), so z
        // wins and the facing is 0; at 0.4 pi it is about (-0.95, 0, 0.31), so x wins and the
        // facing is 3.
        double yaw;  // look (-sin h, 0, cos h)
        int facedir;
    };
    const Case cases[] = {{0, 0}, {pi / 2, 3}, {pi, 2}, {-pi / 2, 1}, {pi / 8, 0}, {pi * 0.4, 3}};
    ObjectRef p = join();
    // Six cases use the cells x = -3 to 2, one each, so no placement meets an earlier block.
    int x = -3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw);
        p.set_look_horizontal(c.yaw);
        p.set_look_vertical(0.6);  // looking down does not change the horizontal facing
        wield(p, "test:facing");
        ASSERT_TRUE(s.actions().place("alice", {x, 0, -2}, {x, 1, -2}));
        EXPECT_EQ(node({x, 1, -2}).name, "test:facing");
        EXPECT_EQ(node({x, 1, -2}).param2, c.facedir);
        ++x;
    }
}

TEST_F(Routines_, WallmountedSideAndAttachedSupport) {
    ObjectRef p = join();
    // On the floor: bottom side (1).
    wield(p, "test:torch 3");
    ASSERT_TRUE(s.actions().place("alice", {1, 0, 0}, {1, 1, 0}));
    // The last number is param2, which stores the side where the support lies, seen from the
    // torch: below it here, and towards +x in the next case.
    EXPECT_EQ(node({1, 1, 0}), (Node{"test:torch", 0, 1}));
    // Against the +x face of a wall block it hangs on +x (2).
    s.world().set_node({3, 1, 0}, Node{"test:stone"});
    ASSERT_TRUE(s.actions().place("alice", {3, 1, 0}, {2, 1, 0}));
    EXPECT_EQ(node({2, 1, 0}), (Node{"test:torch", 0, 2}));
    // Against a block that is not walkable there is no support.
    s.world().set_node({0, 1, 3}, Node{"test:pane"});
    // The action still reports true, as with protected cells; the air in the cell and the unspent
    // torch show the refusal.
    ASSERT_TRUE(s.actions().place("alice", {0, 1, 3}, {0, 1, 2}));
    EXPECT_EQ(node({0, 1, 2}).name, "air");
    EXPECT_EQ(p.get_wielded_item().count(), 1u);
}

TEST_F(Routines_, RotateAndPlaceByPointedFace) {
    const double pi = std::numbers::pi;
    // The inverse of the facing table above: entry f is the yaw that gives facing f, so facing 1
    // needs -pi/2 and facing 3 needs pi/2.
    const double yaw_of[4] = {0, -pi / 2, pi, pi / 2};  // look facing 0..3
    struct Case {
        const char* where;
        Pos under, above;
        bool sneak;
        // The param2 expected for each of the four facings, in the order of yaw_of.
        int expect[4];
    };
    // Stone walls at x = 3 (wall) and a ceiling block at y = 3.
    s.world().set_node({3, 1, 0}, Node{"test:stone"});
    s.world().set_node({1, 3, 0}, Node{"test:stone"});
    // Sneaking swaps floor and wall: the sneaking wall row equals the plain floor row, and the
    // other way round. On the ceiling the values run backwards, 20, 23, 22, 21, as the block hangs
    // upside down.
    const Case cases[] = {
        {"floor", {1, 0, 0}, {1, 1, 0}, false, {0, 1, 2, 3}},
        {"wall", {3, 1, 0}, {2, 1, 0}, false, {9, 18, 7, 12}},
        {"ceiling", {1, 3, 0}, {1, 2, 0}, false, {20, 23, 22, 21}},
        {"wall, sneaking", {3, 1, 0}, {2, 1, 0}, true, {0, 1, 2, 3}},
        {"floor, sneaking", {1, 0, 0}, {1, 1, 0}, true, {9, 18, 7, 12}},
    };
    ObjectRef p = join();
    for (const Case& c : cases) {
        for (int f = 0; f < 4; ++f) {
            SCOPED_TRACE(std::string(c.where) + " facing " + std::to_string(f));
            // All four facings use the same cell, so it has to be emptied first; otherwise the
            // trunk from the round before would block the placement and leave its old param2.
            s.world().set_node(c.above, Node{"air"});
            PlayerControls ctl;
            ctl.sneak = c.sneak;
            // Set for every round, so a sneaking case does not leak into the next one.
            p.player()->set_player_control(ctl);
            p.set_look_horizontal(yaw_of[f]);
            wield(p, "test:trunk 2");
            ASSERT_TRUE(s.actions().place("alice", c.under, c.above));
            EXPECT_EQ(node(c.above).name, "test:trunk");
            EXPECT_EQ(node(c.above).param2, c.expect[f]);
            EXPECT_EQ(p.get_wielded_item().count(), 1u);
        }
    }
    // Under the creative query the stack stays whole.
    s.settings().set_bool("creative_mode", true);
    s.world().set_node({1, 1, 0}, Node{"air"});
    // The player still sneaks and faces 3 from the last round, so only the count is checked here,
    // not the rotation.
    wield(p, "test:trunk 2");
    ASSERT_TRUE(s.actions().place("alice", {1, 0, 0}, {1, 1, 0}));
    EXPECT_EQ(p.get_wielded_item().count(), 2u);
}

TEST_F(Routines_, RightClickGoesToThePointedBlockUnlessSneaking) {
    int clicks = 0;
    s.registry().override_node("test:pane", [&](NodeDef& d) {
        d.on_rightclick = [&](Pos, const Node&, const ObjectRef&, ItemStack st,
                              const PointedThing&) -> std::optional<ItemStack> {
            ++clicks;
            // The stack is handed back unchanged, so the click itself uses up nothing.
            return st;
        };
    });
    s.world().set_node({1, 1, 0}, Node{"test:pane"});
    ObjectRef p = join();
    wield(p, "test:stone 3");
    ASSERT_TRUE(s.actions().place("alice", {1, 1, 0}, {1, 2, 0}));
    EXPECT_EQ(clicks, 1);
    // The click handler took the place of placing: the cell above the pane stays empty.
    EXPECT_EQ(node({1, 2, 0}).name, "air");
    PlayerControls ctl;
    ctl.sneak = true;
    // While sneaking the block's handler is passed over, so the stone goes on top of the pane and
    // the click count stays at 1.
    p.player()->set_player_control(ctl);
    ASSERT_TRUE(s.actions().place("alice", {1, 1, 0}, {1, 2, 0}));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(node({1, 2, 0}).name, "test:stone");
}

TEST_F(Routines_, ItemEatLooksUpDoItemEatWhenItRuns) {
    ObjectRef p = join();
    // The callback is built while the default do_item_eat is in place. It must not hold on to that
    // function, or the replacement made further down would never be reached.
    Routines::ItemCallback eat = s.routines().item_eat(2, "test:bowl");
    s.registry().override_item("test:soup", [&](ItemDef& d) { d.on_use = eat; });

    // Default routine: health up, one taken, the bowl into the main list (stack not empty).
    p.set_hp(5);
    wield(p, "test:soup 2");
    ASSERT_TRUE(s.actions().use("alice"));
    EXPECT_EQ(p.get_hp(), 7);
    // Health went from 5 to 7 and one soup of two is left; a count of one is not written in the
    // item's text form.
    EXPECT_EQ(p.get_wielded_item().to_string(), "test:soup");
    EXPECT_TRUE(p.get_inventory()->contains_item("main", ItemStack("test:bowl")));
    // The last one turns into the bowl.
    ASSERT_TRUE(s.actions().use("alice"));
    EXPECT_EQ(p.get_wielded_item().to_string(), "test:bowl");

    // Replaced after the food was built: the food follows.
    std::vector<std::pair<int, std::string>> calls;
    // This replacement returns the stack as it came, so the count of 2 at the end shows that the
    // default, which takes one, did not run as well.
    s.routines().do_item_eat = [&](int hp, const std::string& rep, ItemStack st, const ObjectRef&,
                                   const PointedThing&) -> std::optional<ItemStack> {
        calls.emplace_back(hp, rep);
        return st;
    };
    wield(p, "test:soup 2");
    ASSERT_TRUE(s.actions().use("alice"));
    ASSERT_EQ(calls.size(), 1u);
    // The amount and the leftover item given to item_eat earlier are passed on to whichever
    // routine is current.
    EXPECT_EQ(calls[0], (std::pair<int, std::string>{2, "test:bowl"}));
    EXPECT_EQ(p.get_wielded_item().count(), 2u);
}

TEST_F(Routines_, EatHandlersEndTheDefaultRoutine) {
    ObjectRef p = join();
    p.set_hp(5);
    int seen = 0;
    s.callbacks().register_on_item_eat(
        [&](int, const std::string&, const ItemStack&, const ObjectRef&,
            const PointedThing&) -> std::optional<ItemStack> {
            ++seen;
            // Returning a stack ends the routine with that stack as its result. Health stays at 5
            // although 3 points were on offer, and the soup is not reduced.
            return ItemStack("test:plank");
        });
    auto r = s.routines().do_item_eat(3, "", ItemStack("test:soup", 2), p, PointedThing{});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name(), "test:plank");
    EXPECT_EQ(p.get_hp(), 5);
    EXPECT_EQ(seen, 1);
}

TEST_F(Routines_, HandleNodeDropsReplacedAndOverflowDropped) {
    ObjectRef p = join();
    wield(p, "test:pick");
    // A full main list: the drop lies at the dug cell.
    for (size_t i = 0; i < p.get_inventory()->get_size("main"); ++i)
        if (i != static_cast<size_t>(p.get_wield_index()))
            p.get_inventory()->set_stack("main", i, ItemStack("test:plank", 99));
    // Every slot but the wielded one holds planks, so the stone finds neither a free slot nor a
    // stack to join and has to fall to the ground.
    ASSERT_TRUE(s.actions().dig("alice", {1, 0, 0}));
    std::vector<ObjectRef> items;
    for (const ObjectRef& o : s.objects().objects_inside_radius(Vec3(Pos{1, 0, 0}), 1.5))
        if (o.get_entity_name() == "__builtin:item") items.push_back(o);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(dynamic_cast<DroppedItem*>(items[0].entity())->stack().to_string(), "test:stone");

    std::vector<std::string> handed;
    // This one only notes the drops and moves nothing. That no stone turns up in the main list
    // afterwards shows that handing over drops is the job of this routine alone.
    s.routines().handle_node_drops = [&](Pos, const std::vector<ItemStack>& drops,
                                         const ObjectRef& digger) {
        EXPECT_EQ(digger.get_player_name(), "alice");
        for (const auto& d : drops) handed.push_back(d.to_string());
    };
    // Empties the list, the old pick included, so the pick is wielded anew. With room to spare,
    // the missing stone at the end cannot be put down to a full inventory.
    p.get_inventory()->set_list("main", std::vector<ItemStack>(32));
    wield(p, "test:pick");
    ASSERT_TRUE(s.actions().dig("alice", {-1, 0, 0}));
    EXPECT_EQ(handed, std::vector<std::string>{"test:stone"});
    EXPECT_FALSE(p.get_inventory()->contains_item("main", ItemStack("test:stone")));
}

TEST_F(Routines_, DigRunsAfterDigAndDignodeInOrder) {
    std::vector<std::string> order;
    s.registry().override_node("test:stone", [&](NodeDef& d) {
        // The old node and its metadata are passed in, so the hook can still read "v" under "k"
        // for a block that has been dug.
        d.after_dig_node = [&](Pos, const Node& old, const NodeMeta& meta, const ObjectRef&) {
            order.push_back("after_dig " + old.name + " " + meta.get_string("k"));
        };
    });
    s.callbacks().register_on_dignode([&](Pos, const Node& old, const ObjectRef&) {
        order.push_back("dignode " + old.name);
    });
    s.world().get_meta({1, 0, 0}).set_string("k", "v");
    ObjectRef p = join();
    wield(p, "test:pick");
    ASSERT_TRUE(s.actions().dig("alice", {1, 0, 0}));
    // The hook of the block itself runs before the global dignode callback, and each runs once.
    EXPECT_EQ(order, (std::vector<std::string>{"after_dig test:stone v", "dignode test:stone"}));
}

}  // namespace
}  // namespace tessera::testing
