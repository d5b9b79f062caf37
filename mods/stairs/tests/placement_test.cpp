// Placing stairs and slabs: the facing away from the placer, upside down for the upper half of
// a side face or an underside, slabs on slabs, and the refusals of the ordinary placement.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/content/registry.h"
#include "engine/core/settings.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/stairs/placement.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

constexpr double DEG = 3.14159265358979323846 / 180;

class StairPlacement : public ::testing::Test {
protected:
    void SetUp() override { p = g.arena("default:stone", 4).player; }  // at (0, -0.5, 0)
    World& w() { return g.server().world(); }
    void hold(const std::string& stack) { p.set_wielded_item(ItemStack::from_string(stack)); }
    uint32_t held() { return p.get_wielded_item().count(); }
    bool place(Pos under, Pos above) { return g.server().actions().place("p", under, above); }
    void look(double yaw, double pitch) {
        p.set_look_horizontal(yaw * DEG);
        p.set_look_vertical(pitch * DEG);
    }

    TestGame g{{.packages = {"default", "stairs"}}};
    ObjectRef p;
};

// Placed on the floor from the middle: the raised back lies away from the placer.
TEST_F(StairPlacement, FacingFromThePlacerToTheCell) {
    struct Case {
        Pos cell;
        int facing;
    };
    for (const Case& c :
         {Case{{0, 0, 2}, 0}, Case{{2, 0, 1}, 1}, Case{{1, 0, -2}, 2}, Case{{-2, 0, 1}, 3},
          Case{{2, 0, 2}, 0}, Case{{-2, 0, -2}, 2}, Case{{2, 0, -2}, 2}}) {
        hold("stairs:stair_wood 5");
        look(0, 60);
        ASSERT_TRUE(place(c.cell + Pos{0, -1, 0}, c.cell));
        EXPECT_EQ(w().get_node(c.cell), (Node{"stairs:stair_wood", 0, uint8_t(c.facing)}))
            << pos_to_string(c.cell);
        EXPECT_EQ(held(), 4u);
    }
}

// The height of the hit point decides on a side face: strictly above mid-height turns the
// stair over, for cells below zero as well; the top face (fraction 0.5) and mid-height do not.
TEST_F(StairPlacement, UpsideDownForTheUpperHalfOfASideFace) {
    struct Case {
        double hit_y;
        bool upside_down;
    };
    for (const Case& c : {Case{-1.75, true}, Case{-1.25, false}, Case{0.25, true}, Case{0.5, false},
                          Case{0.75, false}, Case{0, false}, Case{-2, false}}) {
        PointedThing pt = PointedThing::node({0, 0, 3}, {0, 0, 2});
        pt.intersection_point = {0, c.hit_y, 2.5};
        EXPECT_EQ(stairs::stair_param2(p, pt), c.upside_down ? 20 : 0) << c.hit_y;
    }
    // The underside, wherever it is hit; facing 1 turns over to 23, 3 to 21.
    for (auto [above, want] : {std::pair{Pos{2, 1, 0}, 23}, std::pair{Pos{-2, 1, 0}, 21},
                               std::pair{Pos{0, 1, -2}, 22}}) {
        PointedThing pt = PointedThing::node(above + Pos{0, 1, 0}, above);
        pt.intersection_point = Vec3(above) + Vec3{0, 0.5, 0};
        EXPECT_EQ(stairs::stair_param2(p, pt), want) << pos_to_string(above);
    }
    // No placer: facing 0, right way up.
    PointedThing under = PointedThing::node({0, 2, 0}, {0, 1, 0});
    EXPECT_EQ(stairs::stair_param2(ObjectRef{}, under), 0);
}

// The console's place fills the hit point from the player's look.
TEST_F(StairPlacement, TheLookDecidesTheHalfOfTheFace) {
    w().set_node({0, 1, 2}, Node{"default:stone"});  // spans 0.5..1.5; the eye is at 1.125
    hold("stairs:stair_stone 3");
    look(0, 0);
    ASSERT_TRUE(place({0, 1, 2}, {0, 1, 1}));
    EXPECT_EQ(w().get_node({0, 1, 1}).param2, 20);
    w().remove_node({0, 1, 1});
    look(0, 20);  // down to 0.58, the lower half
    ASSERT_TRUE(place({0, 1, 2}, {0, 1, 1}));
    EXPECT_EQ(w().get_node({0, 1, 1}).param2, 0);
    // The underside of a block overhead.
    w().set_node({2, 2, 0}, Node{"default:stone"});
    look(270, -45);
    ASSERT_TRUE(place({2, 2, 0}, {2, 1, 0}));
    EXPECT_EQ(w().get_node({2, 1, 0}), (Node{"stairs:stair_stone", 0, 23}));
}

TEST_F(StairPlacement, SlabOnSlabTakesThatSlabsByte) {
    struct Case {
        uint8_t below;  // the byte of the slab at (0, 1, 2)
        Pos above;      // the cell in front of the pointed face
        uint8_t want;
    };
    for (const Case& c : {
             Case{23, {0, 2, 2}, 3},  // on top of an upside-down slab: right way up
             Case{20, {0, 2, 2}, 0},
             Case{1, {0, 0, 2}, 21},  // against the underside: upside down, no exchange
             Case{3, {0, 0, 2}, 23}, Case{2, {0, 1, 1}, 2},   // a side face: copied
             Case{22, {0, 1, 1}, 22}, Case{0, {0, 2, 2}, 0},  // the top of a right-way-up slab
             Case{21, {0, 0, 2}, 21},  // the underside of an upside-down slab
         }) {
        w().set_node({0, 1, 2}, Node{"stairs:slab_stone", 0, c.below});
        w().remove_node(c.above);
        hold("stairs:slab_wood 2");
        look(0, 0);
        ASSERT_TRUE(place({0, 1, 2}, c.above));
        EXPECT_EQ(w().get_node(c.above), (Node{"stairs:slab_wood", 0, c.want}))
            << int(c.below) << " " << pos_to_string(c.above);
        EXPECT_EQ(held(), 1u);
        w().remove_node(c.above);
    }
    // Against anything else a slab follows the stair rule: facing 1, and the upper half of
    // the face (the eye's height) turns it over.
    hold("stairs:slab_wood");
    look(270, 0);
    w().set_node({2, 1, 0}, Node{"default:stone"});
    ASSERT_TRUE(place({2, 1, 0}, {1, 1, 0}));
    EXPECT_EQ(w().get_node({1, 1, 0}), (Node{"stairs:slab_wood", 0, 23}));
}

// A refused placement keeps the stack whole, slab on slab too; a protected cell records the
// violation; creative keeps the stack after a placement.
TEST_F(StairPlacement, RefusalsKeepTheStack) {
    Routines& r = g.server().routines();
    int violations = 0;
    r.register_on_protection_violation([&](Pos, const std::string&) { ++violations; });
    const Pos slab_at{0, 1, 2};
    w().set_node(slab_at, Node{"stairs:slab_stone", 0, 0});
    auto keep = r.is_protected;
    r.is_protected = [](Pos, const std::string&) { return true; };
    for (const char* item : {"stairs:stair_wood 3", "stairs:slab_wood 3"}) {
        hold(item);
        ASSERT_TRUE(place(slab_at, {0, 2, 2}));
        EXPECT_EQ(w().get_node({0, 2, 2}).name, "air") << item;
        EXPECT_EQ(held(), 3u) << item;
    }
    EXPECT_EQ(violations, 2);
    r.is_protected = keep;

    // Occupied: the cell in front holds stone and the pointed block is not buildable.
    w().set_node({0, 2, 2}, Node{"default:stone"});
    for (const char* item : {"stairs:stair_wood 3", "stairs:slab_wood 3"}) {
        hold(item);
        ASSERT_TRUE(place(slab_at, {0, 2, 2}));
        EXPECT_EQ(w().get_node({0, 2, 2}).name, "default:stone");
        EXPECT_EQ(held(), 3u) << item;
    }

    // Unloaded: the callbacks themselves refuse a cell of no section.
    const Pos far{5000, 0, 5000};
    const PointedThing pt = PointedThing::node(far, far + Pos{0, 1, 0});
    for (const char* name : {"stairs:stair_wood", "stairs:slab_wood"}) {
        const NodeDef* def = g.server().registry().find_node(name);
        auto r2 = def->on_place(ItemStack(name, 3), p, pt);
        EXPECT_EQ(r2.value_or(ItemStack(name, 3)).count(), 3u) << name;
        EXPECT_EQ(def->on_place(ItemStack(name, 3), p, PointedThing{})->count(), 3u) << name;
    }

    g.server().settings().set_bool("creative_mode", true);
    w().remove_node({0, 2, 2});
    hold("stairs:slab_wood 3");
    ASSERT_TRUE(place(slab_at, {0, 2, 2}));
    EXPECT_EQ(w().get_node({0, 2, 2}).name, "stairs:slab_wood");
    EXPECT_EQ(held(), 3u);
}

}  // namespace
}  // namespace tessera
