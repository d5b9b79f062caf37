/*
 * Drives leaf decay from registration to the last particle, on small node sets that the fixture
 * adds to the loaded default package. Removing a trunk starts timers on the grown leaves of its
 * set within the radius; when a timer fires, the leaf looks for a trunk of its own set and,
 * finding none, vanishes with its drops and a particle burst. The tests either fell a trunk and
 * wait out the random delay, or start or call the timer themselves to fix the moment. Other cases
 * cover the mark on placed leaves, the gravity setting and rejected definitions.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/media/events.h"
#include "engine/media/particles.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/object_table.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "mods/default/default.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using namespace default_;

// Two sets of the test's own, the real package loaded:
//   "test:trunk" keeps "test:leaf" (drops "test:sapling", or itself 1 in 1 when asked) and
//   "test:fruit" (group leafdecay_drop) alive within 2 cells;
//   "test:other_trunk" keeps "test:other_leaf" alive within 2 cells.
class LeafDecayTest : public ::testing::Test {
protected:
    // The order matters: the nodes come before the decay sets, because register_leafdecay throws
    // on a trunk name it does not know, and the area is loaded last so that the tests can place
    // nodes in it at once.
    LeafDecayTest() : g({.packages = {"default"}}) {
        d = &g.game().get<Default>();
        Registry& reg = g.server().registry();
        PackageScope scope(reg);
        // The edit runs after the defaults are filled in and before registration, so it can add
        // groups next to snappy or set callbacks, as the calls below do.
        auto block = [&](const char* name, auto&& edit) {
            NodeDef n;
            n.name = name;
            n.groups = {{"snappy", 3}};
            edit(n);
            reg.register_node(n);
        };
        block("test:trunk", [](NodeDef&) {});
        block("test:other_trunk", [](NodeDef&) {});
        block("test:leaf", [&](NodeDef& n) {
            n.drop.kind = DropSpec::Kind::Table;
            // Both entries have a chance of 1 in 1, so the test of the drops needs no control over
            // random numbers: a leaf missing from the result was filtered out, not unlucky.
            n.drop.items = {{{"test:sapling"}, 1, {}, false}, {{"test:leaf"}, 1, {}, false}};
            // Hands the placement on to the package, which sets param2 to 1 when a player placed
            // the leaf. The lambda reads d through the fixture when it is called.
            n.after_place_node = [this](Pos p, const ObjectRef& placer, ItemStack& s,
                                        const PointedThing& pt) {
                d->after_place_leaves(p, placer, s, pt);
                return false;
            };
        });
        block("test:fruit", [](NodeDef& n) { n.groups["leafdecay_drop"] = 1; });
        block("test:other_leaf", [](NodeDef&) {});
        block("test:sand", [](NodeDef& n) { n.groups["falling_node"] = 1; });
        ItemDef sapling;
        sapling.name = "test:sapling";
        reg.register_craftitem(sapling);
        d->register_leafdecay({{{"test:trunk"}}, {{"test:leaf", "test:fruit"}}, 2});
        d->register_leafdecay({{{"test:other_trunk"}}, {{"test:other_leaf"}}, 2});
        g.emerge({-32, -32, -32}, {31, 31, 31});
    }

    World& world() { return g.server().world(); }
    // With param2 at 0 a leaf counts as grown, with 1 as placed. ASSERT_TRUE needs a function
    // returning void, and on failure it leaves this helper, not the calling test.
    void set(Pos p, const char* name, uint8_t param2 = 0) {
        ASSERT_TRUE(world().set_node(p, {name, 0, param2})) << name;
    }
    std::string at(Pos p) { return world().get_node(p).name; }
    // Collects the stacks of the dropped items and passes over other objects, players among them.
    // The result follows the order of the object table, so sort it before comparing.
    std::vector<ItemStack> dropped_items() {
        std::vector<ItemStack> out;
        for (const ObjectRef& o : g.server().objects().all_objects())
            if (auto* item = dynamic_cast<DroppedItem*>(o.entity())) out.push_back(item->stack());
        return out;
    }

    // The object must be a dropped item: the cast result is used unchecked, so callers test the
    // type first.
    static std::string item_name(const ObjectRef& o) {
        return dynamic_cast<DroppedItem*>(o.entity())->stack().name();
    }

    TestGame g;
    Default* d = nullptr;
    const Pos trunk{0, 10, 0};
};

TEST_F(LeafDecayTest, FellingTheTrunkDecaysGrownLeavesWithinRadiusBetweenTwoAndTwelveSeconds) {
    set(trunk, "test:trunk");
    // One layer above the trunk, 5 by 5 without its centre, makes 24 leaves. The corners at
    // (2,1,2) count as within radius 2 because each axis is measured by itself.
    std::vector<Pos> leaves;
    for (int x = -2; x <= 2; ++x)
        for (int z = -2; z <= 2; ++z)
            if (x || z) leaves.push_back(trunk + Pos{x, 1, z});
    for (const Pos& p : leaves) set(p, "test:leaf");
    const Pos far = trunk + Pos{3, 0, 0};  // outside the radius: never woken
    set(far, "test:leaf");

    world().remove_node(trunk);
    for (const Pos& p : leaves) {
        // Each delay is random, from 2.0 to 12.0 s in tenths. Tenths have no exact binary form,
        // hence the tolerance when checking that ten times the delay is whole.
        NodeTimer t = world().get_node_timer(p);
        ASSERT_TRUE(t.is_started());
        EXPECT_GE(t.get_timeout(), 2.0);
        EXPECT_LE(t.get_timeout(), 12.0);
        const double tenths = t.get_timeout() * 10;
        EXPECT_NEAR(tenths, std::round(tenths), 1e-9);  // steps of 0.1 s
    }
    EXPECT_FALSE(world().get_node_timer(far).is_started());

    // 19 steps make 1.9 s, just short of the shortest delay, so no leaf may be gone yet.
    g.step(0.1, 19);
    for (const Pos& p : leaves) EXPECT_EQ(at(p), "test:leaf");
    // 102 more steps bring the total to 12.1 s, just past the longest delay, so every woken leaf
    // must be gone.
    g.step(0.1, 102);
    for (const Pos& p : leaves) EXPECT_EQ(at(p), "air");
    EXPECT_EQ(at(far), "test:leaf");
}

TEST_F(LeafDecayTest, PlacedLeavesAndRunningTimersAreLeftAlone) {
    set(trunk, "test:trunk");
    const Pos placed = trunk + Pos{1, 0, 0}, grown = trunk + Pos{-1, 0, 0};
    set(placed, "test:leaf", 1);
    set(grown, "test:leaf");
    // Timeout 50 with 7 already elapsed leaves 43 s to run. Felling the trunk must not start this
    // timer afresh, so both numbers are read back unchanged.
    world().get_node_timer(grown).set(50, 7);

    world().remove_node(trunk);
    EXPECT_FALSE(world().get_node_timer(placed).is_started());
    EXPECT_EQ(world().get_node_timer(grown).get_timeout(), 50);
    EXPECT_EQ(world().get_node_timer(grown).get_elapsed(), 7);
    // 20 s would finish any fresh delay of at most 12 s, but not the 43 s left on the running
    // timer.
    g.step(1, 20);
    EXPECT_EQ(at(placed), "test:leaf");
    EXPECT_EQ(at(grown), "test:leaf");
}

TEST_F(LeafDecayTest, PlayerPlacementMarksTheLeafOthersDoNot) {
    set(trunk + Pos{0, -1, 0}, "test:trunk");
    g.join("ann");
    g.server().objects().find_player("ann").set_pos(Vec3(trunk) + Vec3(2, 0, 0));
    ObjectRef ann = g.player("ann");
    ann.get_inventory()->set_stack("main", 0, ItemStack("test:leaf", 5));
    // The trunk node sits one cell lower in this test, so the cell called trunk is empty: ann
    // points at the node below and the leaf lands in it.
    ASSERT_TRUE(g.server().actions().place("ann", trunk + Pos{0, -1, 0}, trunk));
    // param1 is copied from the world into the expected node, so the comparison rests on the name
    // and on param2 being 1.
    EXPECT_EQ(world().get_node(trunk), (Node{"test:leaf", world().get_node(trunk).param1, 1}));

    // Placement without a player leaves the orientation byte as it was.
    const Pos p2 = trunk + Pos{0, 0, 3};
    set(p2, "test:leaf", 4);
    d->after_place_leaves(p2, ObjectRef(), ItemStack("test:leaf"), PointedThing{});
    EXPECT_EQ(world().get_node(p2).param2, 4);
}

TEST_F(LeafDecayTest, OnlyATrunkOfTheLeafsOwnSetKeepsItAlive) {
    set(trunk, "test:trunk");
    const Pos kept = trunk + Pos{2, 0, 0}, lost = trunk + Pos{-2, 0, 0};
    set(trunk + Pos{4, 0, 0}, "test:trunk");         // 2 cells from `kept`
    set(trunk + Pos{-4, 0, 0}, "test:other_trunk");  // 2 cells from `lost`, other set
    set(kept, "test:leaf");
    set(lost, "test:leaf");
    world().remove_node(trunk);
    // 13 s is past the longest delay, so both woken leaves have made their check by now.
    g.step(1, 13);
    EXPECT_EQ(at(kept), "test:leaf");
    EXPECT_EQ(at(lost), "air");
    // The survivor's timer is not restarted: it stays until a trunk near it goes again.
    EXPECT_FALSE(world().get_node_timer(kept).is_started());
}

TEST_F(LeafDecayTest, DecayDropsWhatALeafDropsExceptItsOwnSetsLeaves) {
    const Pos leaf = trunk + Pos{1, 0, 0}, fruit = trunk + Pos{-1, 0, 0};
    set(leaf, "test:leaf");
    set(fruit, "test:fruit");
    const Pos above = leaf + Pos{0, 1, 0};
    set(above, "test:sand");
    // No trunk stands in this test, so nothing can hold the leaf or the fruit. Timers of exactly 1
    // s replace the random delay and make the moment of decay known.
    world().get_node_timer(leaf).start(1);
    world().get_node_timer(fruit).start(1);
    g.server().events().clear();
    g.step(0.5);
    // 0.5 + 0.49 gives 0.99 s, just before the timers are due; the next 0.02 s takes them to 1.01
    // s.
    g.step(0.49);
    EXPECT_EQ(at(leaf), "test:leaf");
    g.step(0.02);  // fires now; the drops have moved for 0.02 s only

    EXPECT_EQ(at(leaf), "air");
    EXPECT_EQ(at(fruit), "air");
    std::vector<ItemStack> items = dropped_items();
    // The leaf's table gives a sapling and the leaf itself; only the sapling falls. The fruit
    // carries leafdecay_drop and drops itself.
    std::sort(items.begin(), items.end(),
              [](const ItemStack& a, const ItemStack& b) { return a.name() < b.name(); });
    EXPECT_EQ(items, (std::vector<ItemStack>{ItemStack("test:fruit"), ItemStack("test:sapling")}));
    for (const ObjectRef& o : g.server().objects().all_objects()) {
        if (!dynamic_cast<DroppedItem*>(o.entity())) continue;
        const Vec3 p = *o.get_pos();
        const Pos from = item_name(o) == "test:fruit" ? fruit : leaf;
        EXPECT_LE(std::abs(p.x - from.x), 0.5) << vec_text(p);
        EXPECT_LE(std::abs(p.z - from.z), 0.5) << vec_text(p);
        // Drops appear within half a cell of the removed block. The height gets 0.1 more, for the
        // movement during the last step.
        EXPECT_LE(std::abs(p.y - from.y), 0.6) << vec_text(p);
    }
    // The sand above the leaf fell.
    EXPECT_NE(at(above), "test:sand");

    // A burst of 8 particles looking like each removed block, all over its cell.
    std::vector<std::string> bursts;
    // The log was cleared before stepping, and the amount picks out the decay bursts: one for the
    // leaf, one for the fruit.
    for (const Event& e : g.server().events().of_kind("particle"))
        if (e.text.find("amount=8") != std::string::npos) bursts.push_back(e.text);
    ASSERT_EQ(bursts.size(), 2u);
    for (const std::string& b : bursts) EXPECT_NE(b.find(" time=0.001"), std::string::npos) << b;
    // The two timers may fire in either order, so the leaf's burst is found by its node name.
    const std::string leaf_burst =
        bursts[0].find("node=test:leaf") != std::string::npos ? bursts[0] : bursts[1];
    // The leaf's centre is (1,10,0); half a cell to either side gives 0.5 to 1.5, 9.5 to 10.5 and
    // -0.5 to 0.5.
    EXPECT_NE(leaf_burst.find("minpos=(0.5,9.5,-0.5) maxpos=(1.5,10.5,0.5)"), std::string::npos)
        << leaf_burst;
}

TEST_F(LeafDecayTest, TheBurstFallsApartUnderTheGravityReadWhileLoading) {
    const Pos leaf = trunk + Pos{1, 0, 0};
    set(leaf, "test:leaf");
    // The timer callback run outside the server's step, so the short-lived burst is still
    // there to read.
    ASSERT_TRUE(world().def_at(leaf).on_timer);
    // With no trunk in reach, a single direct call removes the leaf at once, without a timer
    // having been started.
    EXPECT_FALSE(world().def_at(leaf).on_timer(leaf, 1));
    ASSERT_EQ(at(leaf), "air");
    const std::vector<int> ids = g.server().particles().spawner_ids();
    ASSERT_EQ(ids.size(), 1u);
    const ParticleSpawnerDef* burst = g.server().particles().spawner(ids[0]);
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->amount, 8);
    EXPECT_EQ(burst->node, "test:leaf");
    EXPECT_EQ(burst->minvel, Vec3(-0.5, -1, -0.5));
    EXPECT_EQ(burst->maxvel, Vec3(0.5, 0, 0.5));
    // The lower and upper bounds are equal, so every particle falls at the same rate, while the
    // velocities above spread by 0.5 sideways and between 0 and 1 downwards.
    EXPECT_EQ(burst->minacc, Vec3(0, -9.81, 0));
    EXPECT_EQ(burst->maxacc, Vec3(0, -9.81, 0));
    EXPECT_EQ(burst->minsize, 0);
    EXPECT_EQ(burst->maxsize, 0);
}

TEST(LeafDecayGravity, TheMovementGravitySettingIsReadWhileLoading) {
    // The setting goes in with the constructor arguments, since the package takes the value while
    // it loads.
    TestGame g({.packages = {"default"}, .settings = {{"movement_gravity", "4.5"}}});
    EXPECT_EQ(g.game().get<Default>().leafdecay_gravity, 4.5);
}

TEST_F(LeafDecayTest, DecayedLeavesDoNotWakeTheirNeighbours) {
    const Pos a = trunk + Pos{1, 0, 0}, b = trunk + Pos{2, 0, 0};
    set(a, "test:leaf");
    set(b, "test:leaf");
    // Only the first leaf gets a timer. The second has no trunk near it either, so it would vanish
    // if the decay beside it woke it; the 15 s below outlast any delay.
    world().get_node_timer(a).start(1);
    g.step(0.5, 3);
    EXPECT_EQ(at(a), "air");
    EXPECT_FALSE(world().get_node_timer(b).is_started());
    g.step(1, 15);
    EXPECT_EQ(at(b), "test:leaf");
}

TEST_F(LeafDecayTest, LaterSetWinsAndEveryFieldIsRequired) {
    Registry& reg = g.server().registry();
    int before = 0;
    // Counts calls of a callback put on the trunk before the new registration. The count must stay
    // 0, because registering a set replaces after_destruct instead of chaining to it.
    reg.override_node("test:trunk", [&](NodeDef& n) {
        n.after_destruct = [&before](Pos, const Node&) { ++before; };
    });
    d->register_leafdecay({{{"test:trunk"}}, {{"test:other_leaf"}}, 1});
    set(trunk, "test:trunk");
    // Both leaves touch the trunk, so the radius of 1 does not tell them apart: the last
    // registered set does, and it lists test:other_leaf alone.
    const Pos own = trunk + Pos{1, 0, 0}, other = trunk + Pos{0, 0, 1};
    set(own, "test:leaf");
    set(other, "test:other_leaf");
    world().remove_node(trunk);
    EXPECT_EQ(before, 0);  // the earlier after-destruct callback is gone
    EXPECT_FALSE(world().get_node_timer(own).is_started());
    EXPECT_TRUE(world().get_node_timer(other).is_started());

    const LeafdecayDef complete{{{"test:trunk"}}, {{"test:leaf"}}, 2};
    // Each copy lacks exactly one optional field, so the error must name that field and no other.
    LeafdecayDef no_trunks = complete, no_leaves = complete, no_radius = complete;
    no_trunks.trunks.reset();
    no_leaves.leaves.reset();
    no_radius.radius.reset();
    const std::pair<const LeafdecayDef*, const char*> bad[] = {
        {&no_trunks, "trunks"}, {&no_leaves, "leaves"}, {&no_radius, "radius"}};
    PackageScope scope(g.server().registry());  // the error names the registering package
    for (const auto& [def, field] : bad) {
        try {
            d->register_leafdecay(*def);
            // Reached when nothing was thrown, which would otherwise pass unnoticed.
            ADD_FAILURE() << field;
        } catch (const RegistrationError& e) {
            EXPECT_EQ(e.what(), std::string("package \"test\" cannot register leaf decay: the "
                                            "definition has no \"") +
                                    field + "\"");
        }
    }
    // All three fields are present here; the unknown trunk name alone causes the error.
    EXPECT_THROW(d->register_leafdecay({{{"test:no_such_trunk"}}, {{"test:leaf"}}, 1}),
                 RegistrationError);
}

}  // namespace
}  // namespace tessera
