// A player's life through TestGame: digging with a tool, placing against protection, damage
// through modifiers and observers, death and respawn, a falling object, and a saved object.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/objects/health.h"
#include "engine/objects/object_table.h"
#include "engine/objects/scripted_object.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

// Each test gets its own fixture object, and so a fresh server and world with the fixture blocks,
// a pick and a generated area around the origin. Changes to blocks, hooks or health in one test do
// not reach the next.
class Foundation : public ::testing::Test {
protected:
    Foundation() {
        tg.register_fixture_nodes();
        Registry& reg = tg.server().registry();
        {
            PackageScope scope(reg);
            ItemDef pick;
            pick.name = "test:pick";
            ToolCapabilities caps;
            // Covers cracky rating 3, the rating test:stone is registered with, in 1.0 second and
            // with 10 uses. Changing either the rating here or the stone's group would leave the
            // pick without a match for it.
            caps.groupcaps["cracky"] = GroupCap{{{3, 1.0}}, 10, 0};
            pick.tool_capabilities = caps;
            reg.register_tool(pick);
        }
        // Comes after the registrations so that the block kinds and mapgen aliases are there when
        // the generator runs.
        tg.emerge({-20, -20, -20}, {20, 20, 20});
    }
    TestGame tg;
};

TEST_F(Foundation, PlayerDigsWithAToolAndSeesWearAndDrops) {
    ObjectRef ana = tg.join("ana");
    ASSERT_TRUE(ana.is_valid());
    ana.set_pos({0, 9, 0});
    // Slot 0 is the one the dig uses: the wear is read back from it below.
    ana.get_inventory()->set_stack("main", 0, ItemStack("test:pick"));
    ASSERT_TRUE(tg.server().world().set_node({1, 9, 0}, {"test:stone"}));
    EXPECT_TRUE(tg.server().actions().dig("ana", {1, 9, 0}));
    EXPECT_EQ(tg.server().world().get_node({1, 9, 0}).name, "air");
    const Inventory& inv = *ana.get_inventory();
    EXPECT_TRUE(inv.contains_item("main", ItemStack("test:stone")));
    // Ten uses: each dig wears a tenth of the tool.
    EXPECT_EQ(inv.get_stack("main", 0).wear(), 65536 / 10);
}

TEST_F(Foundation, PlaceRefusedByProtectionKeepsTheItemAndRecordsAViolation) {
    ObjectRef ana = tg.join("ana");
    ana.set_pos({0, 9, 0});
    ana.get_inventory()->set_stack("main", 0, ItemStack("test:stone", 5));
    std::vector<std::string> violations;
    Routines& r = tg.server().routines();
    PlayerActions& a = tg.server().actions();
    // The earlier check is kept by value and asked about every cell outside x = 2, so this adds a
    // protected plane without changing the answer elsewhere.
    auto old = r.is_protected;
    r.is_protected = [old](Pos p, const std::string& n) { return p.x == 2 || old(p, n); };
    r.register_on_protection_violation(
        [&](Pos p, const std::string& n) { violations.push_back(n + pos_to_string(p)); });

    // The first position is the block pointed at and the second the cell to be filled. The second
    // has x = 2, so the placing is refused and all five stones stay.
    a.place("ana", {2, 8, 0}, {2, 9, 0});
    EXPECT_EQ(tg.server().world().get_node({2, 9, 0}).name, "air");
    EXPECT_EQ(ana.get_inventory()->get_stack("main", 0).count(), 5u);
    EXPECT_EQ(violations, std::vector<std::string>{"ana(2,9,0)"});

    // The same move one cell over passes the check, which shows that protection, not reach or the
    // item, stopped the first one. One stone is used up.
    a.place("ana", {1, 8, 0}, {1, 9, 0});
    EXPECT_EQ(tg.server().world().get_node({1, 9, 0}).name, "test:stone");
    EXPECT_EQ(ana.get_inventory()->get_stack("main", 0).count(), 4u);
}

TEST_F(Foundation, DamageGoesThroughModifiersThenObserversAndKillsAndRespawns) {
    ObjectRef ana = tg.join("ana");
    ObjectTable& objects = tg.server().objects();
    std::vector<std::string> order;
    // Doubling and subtracting one give different results in different orders, so the final health
    // reveals the order. Newest first turns -3 into -8 and leaves 20 - 8 = 12; oldest first would
    // give -7 and leave 13.
    objects.register_hp_modifier([&](const ObjectRef&, int change, const HpChangeReason&) {
        order.push_back("old modifier saw " + std::to_string(change));
        return HpModifierResult{change * 2};
    });
    objects.register_hp_modifier([&](const ObjectRef&, int change, const HpChangeReason&) {
        order.push_back("new modifier saw " + std::to_string(change));
        return HpModifierResult{change - 1};
    });
    // Observers run in the order they were registered, the reverse of the modifiers, and both
    // receive the final -8 rather than the -3 asked for.
    objects.register_hp_observer([&](const ObjectRef&, int change, const HpChangeReason& r) {
        order.push_back("observer 1 saw " + std::to_string(change) + " " + r.type);
    });
    objects.register_hp_observer([&](const ObjectRef&, int change, const HpChangeReason&) {
        order.push_back("observer 2 saw " + std::to_string(change));
    });
    bool died = false;
    objects.register_on_dieplayer([&](const ObjectRef&, const HpChangeReason&) { died = true; });

    ana.set_hp(17);  // -3 -> newest first: -4, then -8
    EXPECT_EQ(ana.get_hp(), 12);
    EXPECT_EQ(order, (std::vector<std::string>{"new modifier saw -3", "old modifier saw -4",
                                               "observer 1 saw -8 set_hp",
                                               "observer 2 saw -8"}));
    // The modifiers still apply: -12 becomes -13 and then -26, more than the 12 points left, yet
    // health stops at 0.
    ana.set_hp(0);
    EXPECT_EQ(ana.get_hp(), 0);
    EXPECT_TRUE(died);
    objects.respawn_player(ana);
    EXPECT_EQ(ana.get_hp(), 20);
}

TEST_F(Foundation, AnObjectFallsAndLandsOnABlock) {
    tg.server().world().set_node({0, 9, 0}, {"test:sand"});
    tg.server().world().remove_node({0, 8, 0});
    tg.server().world().remove_node({0, 7, 0});
    // Asked for only after both cells below are cleared, so the sand has two cells to fall, from y
    // = 9 to y = 7.
    tg.server().objects().check_for_falling({0, 9, 0});
    // Five seconds in small steps, well beyond what the short fall needs, so the sand has become a
    // block again before the checks.
    for (int i = 0; i < 100; ++i) tg.step(0.05);
    EXPECT_EQ(tg.server().world().get_node({0, 9, 0}).name, "air");
    EXPECT_EQ(tg.server().world().get_node({0, 7, 0}).name, "test:sand");
}

// Keeps its whole state in one string. The text given to add_entity arrives through on_activate,
// get_staticdata hands it back for saving, and on loading it arrives through on_activate again.
class Crate : public ScriptedObject {
public:
    std::string label;
    void on_activate(const std::string& staticdata, double) override { label = staticdata; }
    std::string get_staticdata(StaticReason) override { return label; }
};

TEST(FoundationStorage, ASavedObjectComesBackWithItsState) {
    // The random suffix keeps separate runs from opening each other's world folder.
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("tessera-found-" + std::to_string(rd()));
    // Each TestGame has its own registry, so both games need this. It has to run before the area
    // is emerged, because a stored object is rebuilt from its registered name through make.
    auto register_crate = [](TestGame& tg) {
        tg.register_fixture_nodes();
        Registry& reg = tg.server().registry();
        PackageScope scope(reg);
        EntityDef def;
        def.name = "test:crate";
        def.make = [] { return std::make_shared<Crate>(); };
        reg.register_entity(def);
    };
    TestGameOptions opts;
    opts.world_dir = dir;
    {
        TestGame tg(opts);
        register_crate(tg);
        tg.emerge({-5, 0, -5}, {5, 15, 5});
        ObjectRef c = tg.server().objects().add_entity({1, 12, 1}, "test:crate", "full of apples");
        ASSERT_TRUE(c.is_valid());
        // Writes the world out while the crate is still active. The block then ends and destroys
        // this server before the second one opens the same folder.
        ASSERT_TRUE(tg.server().save());
    }
    {
        TestGame tg(opts);
        register_crate(tg);
        tg.emerge({-5, 0, -5}, {5, 15, 5});
        auto found = tg.server().objects().objects_inside_radius({1, 12, 1}, 0.5);
        // Exactly one crate: none would mean it was not stored, two that it was restored twice.
        ASSERT_EQ(found.size(), 1u);
        // The cast gives null if the object came back as some other class, so the check on it
        // guards the label read.
        auto* crate = dynamic_cast<Crate*>(found[0].entity());
        ASSERT_NE(crate, nullptr);
        EXPECT_EQ(crate->label, "full of apples");
    }
    std::error_code ec;
    // The error_code form reports a failed removal without throwing, so cleaning up cannot fail
    // the test.
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace tessera
