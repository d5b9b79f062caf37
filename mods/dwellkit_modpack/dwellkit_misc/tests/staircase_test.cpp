#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

constexpr const char* STAIRCASE = "dwellkit:spiral_staircase";
constexpr double FACING_1 = -1.5707963;  // look yaw of facing 1

class Staircase : public ::testing::Test {
protected:
    void SetUp() override {
        ann = g.arena("default:stone", 4, "ann").player;
        ann.set_pos({2, 0.5, 2});
    }
    Node at(Pos p) { return g.server().world().get_node(p); }
    // Places the wielded stack of `item` at `above`, pointing from `under`.
    ItemStack place(const std::string& item, Pos under, Pos above, double yaw = 0, int count = 5) {
        ann.set_look_horizontal(yaw);
        ann.set_wielded_item(ItemStack(item, count));
        EXPECT_TRUE(g.server().actions().place("ann", under, above));
        return ann.get_wielded_item();
    }

    TestGame g{{.packages = {"default", "dwellkit_common", "palettor", "dwellkit_misc"}}};
    ObjectRef ann;
};

// Facing 0: the test box reaches one cell left (-x) and one back (-z), three high.
TEST_F(Staircase, NeedsTheWholeBoxOfTwelveCells) {
    std::vector<Pos> others;
    for (int x = -1; x <= 0; ++x)
        for (int y = 0; y <= 2; ++y)
            for (int z = -1; z <= 0; ++z)
                if (Pos{x, y, z} != Pos{0, 0, 0}) others.push_back({x, y, z});
    ASSERT_EQ(others.size(), 11u);
    for (const Pos& full : others) {
        g.server().world().set_node(full, Node{"default:dirt"});
        const size_t lines = g.chat_lines("ann").size();
        EXPECT_EQ(place(STAIRCASE, {0, -1, 0}, {0, 0, 0}).count(), 5) << full.x << full.y << full.z;
        EXPECT_EQ(at({0, 0, 0}).name, "air");
        const std::vector<std::string> chat = g.chat_lines("ann");
        ASSERT_EQ(chat.size(), lines + 1);
        EXPECT_NE(chat.back().find("not enough space"), std::string::npos) << chat.back();
        g.server().world().set_node(full, Node{"air"});
    }
    // The cells beyond the box do not count.
    g.server().world().set_node({1, 0, 0}, Node{"default:dirt"});
    g.server().world().set_node({0, 0, 1}, Node{"default:dirt"});
    g.server().world().set_node({0, 3, 0}, Node{"default:dirt"});
    EXPECT_EQ(place(STAIRCASE, {0, -1, 0}, {0, 0, 0}).count(), 4);
    EXPECT_EQ(at({0, 0, 0}).name, STAIRCASE);
}

TEST_F(Staircase, OneOnTopContinuesTheLowerOneTwoCellsHigher) {
    place(STAIRCASE, {0, -1, 0}, {0, 0, 0}, FACING_1);
    ASSERT_EQ(at({0, 0, 0}).name, STAIRCASE);
    ASSERT_EQ(at({0, 0, 0}).param2, 1);
    // Looking the other way: the lower one's byte wins.
    EXPECT_EQ(place(STAIRCASE, {0, 0, 0}, {0, 1, 0}, 3.1415926).count(), 4);
    EXPECT_EQ(at({0, 1, 0}).name, "air");
    EXPECT_EQ(at({0, 3, 0}).name, STAIRCASE);
    EXPECT_EQ(at({0, 3, 0}).param2, 1);
}

TEST_F(Staircase, AProtectedLandingRefusesTheUpperStaircase) {
    place(STAIRCASE, {0, -1, 0}, {0, 0, 0});
    g.server().routines().is_protected = [](Pos p, const std::string&) {
        return p == Pos{0, 3, 0};
    };
    EXPECT_EQ(place(STAIRCASE, {0, 0, 0}, {0, 1, 0}).count(), 5);
    EXPECT_EQ(at({0, 1, 0}).name, "air");
    EXPECT_EQ(at({0, 3, 0}).name, "air");
}

// The stairwell: a block placed directly above a base goes up to the landing, turned by the
// look; a full landing swallows it and the stack keeps its count.
TEST_F(Staircase, ABlockAboveTheBaseLandsTwoHigherOrIsRefused) {
    place(STAIRCASE, {0, -1, 0}, {0, 0, 0});
    EXPECT_EQ(place("default:torch", {0, 0, 0}, {0, 1, 0}, FACING_1).count(), 4);
    EXPECT_EQ(at({0, 1, 0}).name, "air");
    EXPECT_NE(at({0, 3, 0}).name, "air");
    EXPECT_EQ(at({0, 3, 0}).param2, 1);
    // Landing full now: the stone disappears, nothing is used.
    EXPECT_EQ(place("default:stone", {0, 0, 0}, {0, 1, 0}).count(), 5);
    EXPECT_EQ(at({0, 1, 0}).name, "air");
    EXPECT_NE(at({0, 3, 0}).name, "default:stone");
    // Two above the base the hook does not look.
    g.server().world().set_node({0, 1, 0}, Node{"default:dirt"});
    EXPECT_EQ(place("default:stone", {0, 1, 0}, {0, 2, 0}).count(), 4);
    EXPECT_EQ(at({0, 2, 0}).name, "default:stone");
}

// What the hook moves is set again as its own placement would: colour kept, after-place run
// at the landing (an owner, for instance); a block the after-place removed is not moved.
TEST_F(Staircase, TheMovedBlockKeepsItsColourAndItsAfterPlace) {
    {  // fixture kinds
        NodeDef owned;
        owned.name = "test:owned";
        owned.paramtype2 = "colorfacedir";
        owned.after_place_node = [this](Pos p, const ObjectRef& placer, ItemStack&,
                                        const PointedThing&) {
            g.server().world().get_meta(p).set_string("owner", placer.get_player_name());
            return false;
        };
        g.define_node(owned);
        NodeDef refused;
        refused.name = "test:refused";
        refused.after_place_node = [this](Pos p, const ObjectRef&, ItemStack&,
                                          const PointedThing&) {
            g.server().world().remove_node(p);
            return true;
        };
        g.define_node(refused);
    }
    place(STAIRCASE, {0, -1, 0}, {0, 0, 0});
    ann.set_look_horizontal(FACING_1);
    ItemStack red("test:owned", 3);
    red.meta().set_int("palette_index", 64);
    ann.set_wielded_item(red);
    ASSERT_TRUE(g.server().actions().place("ann", {0, 0, 0}, {0, 1, 0}));
    EXPECT_EQ(at({0, 3, 0}).name, "test:owned");
    EXPECT_EQ(at({0, 3, 0}).param2, 64 + 1);
    EXPECT_EQ(g.server().world().get_meta({0, 3, 0}).get_string("owner"), "ann");
    EXPECT_EQ(ann.get_wielded_item().count(), 2);

    g.server().world().set_node({0, 3, 0}, Node{"air"});
    EXPECT_EQ(place("test:refused", {0, 0, 0}, {0, 1, 0}).count(), 5);
    EXPECT_EQ(at({0, 1, 0}).name, "air");
    EXPECT_EQ(at({0, 3, 0}).name, "air");
}

// A placement without a placer has no look to turn by: the block stays where it was set.
TEST_F(Staircase, APlacementWithoutAPlacerIsNotMoved) {
    place(STAIRCASE, {0, -1, 0}, {0, 0, 0});
    const PlaceResult r = g.server().routines().item_place_node(
        ItemStack("default:stone", 2), ObjectRef(), PointedThing::node({0, 0, 0}, {0, 1, 0}),
        std::nullopt, false);
    EXPECT_EQ(at({0, 1, 0}).name, "default:stone");
    EXPECT_EQ(at({0, 3, 0}).name, "air");
    EXPECT_EQ(r.stack.count(), 1);
}

}  // namespace
}  // namespace tessera
