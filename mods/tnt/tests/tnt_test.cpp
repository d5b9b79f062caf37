#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/node_timer.h"
#include "engine/world/world.h"
#include "mods/tnt/tnt.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

class TntTest : public ::testing::Test {
protected:
    explicit TntTest(std::vector<std::pair<std::string, std::string>> settings = {
                         {"enable_tnt", "true"}})
        : g({.packages = {"default", "fire", "tnt"}, .settings = std::move(settings)}) {
        g.arena("default:stone", 12, "ann");
        g.player("ann").set_pos({0, 20, 0});
    }
    World& w() { return g.server().world(); }
    tnt::Tnt& t() { return g.game().get<tnt::Tnt>(); }
    // The radius of the last "detonated" log line.
    int last_radius() {
        int r = -1;
        for (const std::string& l : g.log_lines())
            if (auto at = l.find(" detonated at "); at != std::string::npos)
                r = std::stoi(l.substr(l.rfind(' ') + 1));
        return r;
    }
    std::vector<ItemStack> thrown() {
        std::vector<ItemStack> out;
        for (const ObjectRef& o : g.server().objects().objects_inside_radius({0, 0, 0}, 40))
            if (auto* item = dynamic_cast<DroppedItem*>(o.entity())) out.push_back(item->stack());
        return out;
    }
    TestGame g;
};

TEST_F(TntTest, MergedExplosivesGiveTheCubeRootRadius) {
    struct Case {
        int count;
        int radius;
    };
    // Radius 3 each; burning twins counted by the merge scan (the marker takes the centre).
    for (Case c : {Case{1, 3}, {2, 3}, {3, 4}, {5, 5}, {8, 6}, {27, 9}, {64, 11}}) {
        const Pos centre{0, 10, 0};
        g.fill({-2, 8, -2}, {2, 12, 2}, "air");
        int placed = 1;  // the centre
        // A 4 × 4 × 4 cube at most, wholly within 2 cells of the centre.
        for (int y = -1; y <= 2 && placed < c.count; ++y)
            for (int z = -1; z <= 2 && placed < c.count; ++z)
                for (int x = -1; x <= 2 && placed < c.count; ++x)
                    if (Pos{x, y, z} != Pos{0, 0, 0}) {
                        g.fill(centre + Pos{x, y, z}, centre + Pos{x, y, z}, "tnt:tnt_burning");
                        ++placed;
                    }
        tnt::ExplosionDef def;
        def.radius = 3;
        t().boom(Vec3(centre), def);
        EXPECT_EQ(last_radius(), c.radius) << c.count;
        EXPECT_EQ(*def.damage_radius, 6);  // written back
        for (int y = 8; y <= 12; ++y)
            for (int z = -3; z <= 3; ++z)
                for (int x = -3; x <= 3; ++x)
                    ASSERT_NE(w().get_node({x, y, z}).name, "tnt:tnt_burning") << c.count;
    }
}

// The fixture of the faults the blast used to make: a worn pick and a written book in a chest
// beside the explosive come out as themselves, not as copies of whatever came first.
TEST_F(TntTest, ChestContentsAreThrownWithWearAndTextKept) {
    w().set_node({2, 0, 0}, Node{"default:chest"});
    Inventory& inv = w().get_meta({2, 0, 0}).inventory();
    ItemStack worn("default:pick_steel", 1, 12345);
    ItemStack book("default:book_written");
    book.meta().set_string("text", "hello");
    inv.set_stack("main", 0, worn);
    inv.set_stack("main", 1, ItemStack("default:pick_steel"));
    inv.set_stack("main", 2, book);
    // Outside the blast but inside its cube: its state must survive the write-back.
    w().set_node({3, 3, 3}, Node{"default:chest"});
    w().get_meta({3, 3, 3}).inventory().set_stack("main", 0, ItemStack("default:apple 4"));
    w().get_node_timer({3, 3, 3}).start(9);

    tnt::ExplosionDef def;
    def.radius = 3;
    t().boom({0, 0, 0}, def);
    std::map<std::string, int> found;
    for (const ItemStack& s : thrown()) {
        if (s.name() == "default:pick_steel") found[s.wear() == 12345 ? "worn" : "new"] += s.count();
        if (s.name() == "default:book_written") found["book:" + s.meta().get_string("text")] += 1;
        if (s.name() == "default:chest") found["chest"] += s.count();
    }
    EXPECT_EQ(found["worn"], 1);
    EXPECT_EQ(found["new"], 1);
    EXPECT_EQ(found["book:hello"], 1);
    EXPECT_EQ(found["chest"], 1);
    EXPECT_EQ(w().get_node({2, 0, 0}).name, "air");
    EXPECT_EQ(w().get_node({3, 3, 3}).name, "default:chest");
    EXPECT_EQ(w().get_meta({3, 3, 3}).inventory().get_stack("main", 0).to_string(), "default:apple 4");
    EXPECT_TRUE(w().get_node_timer({3, 3, 3}).is_started());
}

// What a chest hands over comes out whole, in bundles of at most R² items: neither the one-stack
// cap nor the loss table of the blocks' own drops applies to it (three new picks once came out
// as one, 198 wood as 99, and a third of the cobble was lost).
TEST_F(TntTest, AChestsContentsComeOutWhole) {
    struct Row {
        std::vector<ItemStack> contents;
        std::map<std::string, int> thrown;
    };
    for (const Row& r :
         {Row{{ItemStack("default:pick_diamond"), ItemStack("default:pick_diamond"),
               ItemStack("default:pick_diamond")},
              {{"default:pick_diamond", 3}, {"default:chest", 1}}},
          Row{{ItemStack("default:wood", 99), ItemStack("default:wood", 99)},
              {{"default:wood", 198}, {"default:chest", 1}}},
          Row{{ItemStack("default:cobble", 99), ItemStack("default:dirt", 99),
               ItemStack("default:cobble", 5)},
              {{"default:cobble", 104}, {"default:dirt", 99}, {"default:chest", 1}}}}) {
        SCOPED_TRACE(r.thrown.begin()->first);
        for (const ObjectRef& o : g.server().objects().objects_inside_radius({0, 0, 0}, 40))
            if (!o.is_player()) o.remove();
        g.fill({-4, -4, -4}, {4, 4, 4}, "air");
        w().set_node({2, 0, 0}, Node{"default:chest"});
        Inventory& inv = w().get_meta({2, 0, 0}).inventory();
        for (size_t i = 0; i < r.contents.size(); ++i) inv.set_stack("main", i, r.contents[i]);
        tnt::ExplosionDef def;
        def.radius = 3;
        t().boom({0, 0, 0}, def);
        std::map<std::string, int> found;
        for (const ItemStack& s : thrown()) {
            found[s.name()] += static_cast<int>(s.count());
            EXPECT_LE(s.count(), 9u) << s.to_string();  // R² = 9
        }
        EXPECT_EQ(found, r.thrown);
    }
}

TEST_F(TntTest, FlammableBlocksBecomeFlamesWithRunningTimers) {
    w().set_node({1, 0, 0}, Node{"default:wood"});
    tnt::ExplosionDef def;
    def.radius = 2;
    t().boom({0, 0, 0}, def);
    EXPECT_EQ(w().get_node({1, 0, 0}).name, "fire:basic_flame");
    EXPECT_TRUE(w().get_node_timer({1, 0, 0}).is_started());
    EXPECT_EQ(w().get_node({0, -1, 0}).name, "air");  // stone below blasted
}

TEST_F(TntTest, BadRadiiChangeNothingAndWarn) {
    for (double r : {-1.0, std::nan(""), HUGE_VAL}) {
        tnt::ExplosionDef def;
        def.radius = r;
        t().boom({0, 0, 0}, def);
        tnt::ExplosionDef dmg;
        dmg.radius = 1;
        dmg.damage_radius = r;
        t().boom({0, 0, 0}, dmg);
    }
    EXPECT_EQ(w().get_node({0, -1, 0}).name, "default:stone");
    EXPECT_EQ(last_radius(), -1);
    EXPECT_TRUE(g.logged("no explosion at"));
}

TEST_F(TntTest, RegisterWithoutRadiusStopsAndPrefixedNamesKeepTheirPrefix) {
    tnt::ExplosionDef bad;
    bad.name = "nothing";
    EXPECT_THROW(t().register_tnt(bad), std::exception);
    tnt::ExplosionDef mine;
    mine.name = "test:mine";
    mine.radius = 1;
    {
        PackageScope scope(g.server().registry(), "tnt");
        t().register_tnt(mine);
    }
    const NodeDef* def = g.server().registry().find_node("test:mine");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->tiles.front().name, "mine_top.png");
    EXPECT_NE(g.server().registry().find_node("test:mine_burning"), nullptr);
}

TEST_F(TntTest, TorchPunchLightsAndTheFuseFallsAndRestarts) {
    w().set_node({1, 3, 0}, Node{"tnt:tnt"});  // in the air
    g.player("ann").set_pos({3, 0.5, 0});
    g.player("ann").get_inventory()->set_stack("main", 0, ItemStack("default:torch"));
    g.server().actions().punch_node("ann", {1, 3, 0});
    EXPECT_TRUE(g.logged("ann ignites tnt:tnt at (1,3,0)"));
    int steps = 0;
    while (w().get_node({1, 0, 0}).name != "tnt:tnt_burning" && steps++ < 40) g.step(0.1);
    ASSERT_EQ(w().get_node({1, 0, 0}).name, "tnt:tnt_burning");  // fell to the floor
    EXPECT_EQ(w().get_node({1, 3, 0}).name, "air");
    g.step(0.1, 38);  // the 4 s count from the landing
    EXPECT_EQ(last_radius(), -1);
    g.step(0.1, 15);
    EXPECT_EQ(last_radius(), 3);
}

TEST_F(TntTest, GunpowderFuseBurnsOneCellASecondThenTheTnt) {
    for (int x = 1; x <= 5; ++x) w().set_node({x, 0, 0}, Node{"tnt:gunpowder"});
    w().set_node({6, 0, 0}, Node{"tnt:tnt"});
    t().burn({1, 0, 0});
    EXPECT_EQ(w().get_node({1, 0, 0}).name, "tnt:gunpowder_burning");
    for (int x = 2; x <= 5; ++x) {
        g.step(1);
        EXPECT_EQ(w().get_node({x, 0, 0}).name, "tnt:gunpowder_burning") << x;
        EXPECT_EQ(w().get_node({x - 1, 0, 0}).name, "air") << x;
    }
    g.step(1);
    EXPECT_EQ(w().get_node({6, 0, 0}).name, "tnt:tnt_burning");
    g.step(1, 3);
    EXPECT_EQ(last_radius(), -1);
    g.step(1.05);
    EXPECT_EQ(last_radius(), 3);
}

// A protected centre still counts as one explosive (so R and the damage stay as given) but gets
// no marker; explosives in other protected cells are left alone; the burning one at the centre
// is used up.
TEST_F(TntTest, ProtectedCentreCountsOnceAndProtectedExplosivesStay) {
    const Pos c{0, 0, 0};
    g.fill(c, c, "tnt:tnt_burning");
    g.fill(c + Pos{1, 0, 0}, c + Pos{1, 0, 0}, "tnt:tnt_burning");
    // The stone under the second one is protected too, so that it does not fall.
    g.server().routines().is_protected = [c](Pos p, const std::string&) {
        return p == c || p == c + Pos{1, 0, 0} || p == c + Pos{1, -1, 0};
    };
    tnt::ExplosionDef def;
    def.radius = 3;
    t().boom(Vec3(c), def);
    EXPECT_EQ(last_radius(), 3);
    EXPECT_EQ(w().get_node(c).name, "air");
    EXPECT_EQ(w().get_node(c + Pos{1, 0, 0}).name, "tnt:tnt_burning");
}

TEST_F(TntTest, PlayersAreHurtByDistanceAlone) {
    struct Case {
        double distance;
        int hp_after;  // D = 6: 4 × D within one cell, 4 at D
    };
    for (Case k : {Case{0.5, 0}, Case{3, 12}, Case{5.9, 16}}) {
        ObjectRef p = g.player("ann");
        p.set_hp(20);
        p.set_velocity({0, 0, 0});
        p.set_pos({k.distance, 10, 0});
        tnt::ExplosionDef def;
        def.radius = 3;
        def.explode_center = true;
        t().boom({0, 10, 0}, def);
        EXPECT_EQ(p.get_hp(), k.hp_after) << k.distance;
        if (k.hp_after > 0) {
            EXPECT_GT(p.get_velocity()->x, 0) << k.distance;
        }
        if (p.get_hp() == 0) g.server().objects().respawn_player(p);
    }
}

// Falling checks go bottom-up, so a whole column over the crater falls, not only its lowest
// block; they reach 1.4 R from the centre and no farther.
TEST_F(TntTest, ColumnOverTheCraterFallsBottomUpWithinTheReach) {
    g.fill({0, 1, 0}, {0, 5, 0}, "default:stone");  // blasted away: every cell within 0.89 R
    const char* column[] = {"default:sand", "default:gravel", "default:sand", "default:gravel"};
    for (int i = 0; i < 4; ++i) g.fill({0, 6 + i, 0}, {0, 6 + i, 0}, column[i]);
    tnt::ExplosionDef def;
    def.radius = 6;  // 1.4 R = 8.4: the checks reach y = 8, not y = 9
    t().boom({0, 0, 0}, def);
    ASSERT_EQ(last_radius(), 6);
    for (int y = 1; y <= 8; ++y) EXPECT_EQ(w().get_node({0, y, 0}).name, "air") << y;
    EXPECT_EQ(w().get_node({0, 9, 0}).name, "default:gravel");
    int falling = 0;
    for (const ObjectRef& o : g.server().objects().objects_inside_radius({0, 7, 0}, 3))
        falling += o.get_entity_name() == "__builtin:falling_node";
    EXPECT_GE(falling, 2);  // y = 6 may have been blasted; 7 and 8 surely fell
}

class TntChainTest : public TntTest {
protected:
    TntChainTest() : TntTest({{"enable_tnt", "true"}, {"tnt_radius", "5"}}) {}
};

// TNT 4 cells apart, beyond the merge cube but within the always-hit 0.89 R: each blast sets
// off the next through its blast callback, 0.1 s later, as an explosion of its own with the
// owner stored in its own metadata. A burning one in the blast is immune.
TEST_F(TntChainTest, BlastCallbacksSetOffTheNextExplosive) {
    const char* owners[] = {"ann", "bob", "cy", "dee"};
    for (int i = 0; i < 4; ++i) {
        w().set_node({4 * i, 0, 0}, Node{"tnt:tnt"});
        w().get_meta({4 * i, 0, 0}).set_string("owner", owners[i]);
    }
    g.fill({0, 0, 4}, {0, 0, 4}, "tnt:tnt_burning");
    // Its support kept, so that it stays where the blast finds it.
    g.server().routines().is_protected = [](Pos p, const std::string&) {
        return p == Pos{0, -1, 4};
    };
    auto detonated = [&](int i) {
        return g.logged(std::string("TNT owned by ") + owners[i] + " detonated at (" +
                        std::to_string(4 * i) + ",0,0) with radius 5");
    };
    t().burn({0, 0, 0});
    for (int i = 0; i < 60 && !detonated(0); ++i) g.step(0.1);
    ASSERT_TRUE(detonated(0));
    EXPECT_EQ(w().get_node({0, 0, 4}).name, "tnt:tnt_burning");
    for (int i = 1; i < 4; ++i) {
        // Not inside the explosion that reached it: it waits for the next step.
        EXPECT_EQ(w().get_node({4 * i, 0, 0}).name, "tnt:tnt") << i;
        EXPECT_FALSE(detonated(i)) << i;
        g.step(0.1);
        EXPECT_TRUE(detonated(i)) << i;
        EXPECT_EQ(w().get_node({4 * i, 0, 0}).name, "air") << i;
    }
    EXPECT_EQ(w().get_node({0, 0, 4}).name, "tnt:tnt_burning");
    EXPECT_FALSE(g.logged("detonated at (0,0,4)"));
}

// An explosive placed by a player records the placer, keeps it through the lit fuse, and the
// explosion names that owner.
TEST_F(TntTest, PlacedExplosiveKeepsItsOwnerToTheBlast) {
    ObjectRef ann = g.player("ann");
    ann.set_pos({3, 0.5, 0});
    Inventory* inv = ann.get_inventory();
    inv->set_stack("main", 0, ItemStack("tnt:tnt"));
    ASSERT_TRUE(g.server().actions().place("ann", {1, -1, 0}, {1, 0, 0}));
    ASSERT_EQ(w().get_node({1, 0, 0}).name, "tnt:tnt");
    EXPECT_EQ(w().get_meta({1, 0, 0}).get_string("owner"), "ann");
    inv->set_stack("main", 0, ItemStack("default:torch"));
    g.server().actions().punch_node("ann", {1, 0, 0});
    ASSERT_EQ(w().get_node({1, 0, 0}).name, "tnt:tnt_burning");
    EXPECT_EQ(w().get_meta({1, 0, 0}).get_string("owner"), "ann");
    g.step(1, 5);
    EXPECT_TRUE(g.logged("TNT owned by ann detonated at (1,0,0) with radius 3"));
}

class TntOffTest : public TntTest {
protected:
    TntOffTest() : TntTest({{"tnt_radius", "x"}}) {}
};

TEST_F(TntOffTest, ServerWorldHasNoExplosiveButGunpowder) {
    Registry& reg = g.server().registry();
    EXPECT_EQ(reg.find_node("tnt:tnt"), nullptr);
    EXPECT_EQ(reg.find_item("tnt:tnt_stick"), nullptr);
    EXPECT_NE(reg.find_node("tnt:tnt_burning"), nullptr);
    EXPECT_NE(reg.find_node("tnt:gunpowder"), nullptr);
    EXPECT_TRUE(g.logged("tnt_radius"));
    EXPECT_GT(reg.item_group("tnt:gunpowder", "connect_to_raillike"), 0);
    EXPECT_EQ(reg.item_group("tnt:gunpowder", "connect_to_raillike"),
              reg.item_group("tnt:gunpowder_burning", "connect_to_raillike"));
}

}  // namespace
}  // namespace tessera
