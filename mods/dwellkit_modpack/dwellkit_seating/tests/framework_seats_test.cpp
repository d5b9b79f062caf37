#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_seating/dwellkit_seating.h"
#include "mods/palettor/palettor.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

// The seats registered through the framework: the two-cell pieces and the kitchen chairs.
class FrameworkSeats : public ::testing::Test {
protected:
    void SetUp() override {
        ann = g.arena("default:stone", 4, "ann").player;
        ann.set_pos({0, 0.5, -3});
        ann.set_look_horizontal(0);  // along +z: facing 0, whose right is x + 1
        g.server().routines().is_protected = [this](Pos p, const std::string&) {
            return protected_.has_value() && p == *protected_;
        };
    }
    World& w() { return g.server().world(); }
    const NodeDef& def(const std::string& kind) { return *g.server().registry().find_node(kind); }
    // Places two of `item` on the floor at the origin; what stays in the hand.
    ItemStack place(const ItemStack& item) {
        ann.set_wielded_item(item);
        g.server().actions().place("ann", {0, -1, 0}, {0, 0, 0});
        return ann.get_wielded_item();
    }
    bool dig(Pos p) {
        ann.set_wielded_item(ItemStack());
        return g.server().actions().dig("ann", p);
    }

    TestGame g{{.packages = {"default", "dye", "screwdriver", "creative", "dwellkit_common",
                             "palettor", "dwellkit_seating"}}};
    ObjectRef ann;
    std::optional<Pos> protected_;
};

// Each two-cell seat takes its second cell in its own direction: placed only when that cell is
// free and unprotected (silently refused, the item kept), and the cell stays air. A block set
// there afterwards survives the seat being dug.
TEST_F(FrameworkSeats, TwoCellSeatsNeedTheirSecondCell) {
    const struct {
        const char* seat;
        Pos second;  // for facing 0
        RotateAnswer rotation;
    } cases[] = {
        {"dwellkit:deckchair", {0, 0, 1}, RotateAnswer::Refuse},
        {"dwellkit:deckchair_striped_blue", {0, 0, 1}, RotateAnswer::Refuse},
        {"dwellkit:bench_large_1", {1, 0, 0}, RotateAnswer::Refuse},
        {"dwellkit:bench_large_2", {1, 0, 0}, RotateAnswer::Refuse},
        {"dwellkit:office_chair_basic", {0, 1, 0}, RotateAnswer::Default},
        {"dwellkit:office_chair_upscale", {0, 1, 0}, RotateAnswer::Default},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seat);
        w().set_node(c.second, Node{"default:wood"});
        EXPECT_EQ(place(ItemStack(c.seat, 2)).count(), 2);
        EXPECT_EQ(w().get_node({0, 0, 0}).name, "air");
        w().remove_node(c.second);
        protected_ = c.second;
        EXPECT_EQ(place(ItemStack(c.seat, 2)).count(), 2);
        EXPECT_EQ(w().get_node({0, 0, 0}).name, "air");
        protected_.reset();

        EXPECT_EQ(place(ItemStack(c.seat, 2)).count(), 1);
        EXPECT_EQ(w().get_node({0, 0, 0}).name, c.seat);
        EXPECT_EQ(w().get_node({0, 0, 0}).param2, 0);
        EXPECT_EQ(w().get_node(c.second).name, "air");
        const NodeDef& d = def(c.seat);
        ASSERT_TRUE(d.on_rotate);
        EXPECT_EQ(d.on_rotate({0, 0, 0}, w().get_node({0, 0, 0}), ann, 1, 1), c.rotation);

        w().set_node(c.second, Node{"default:glass"});
        ASSERT_TRUE(dig({0, 0, 0}));
        EXPECT_EQ(w().get_node({0, 0, 0}).name, "air");
        EXPECT_EQ(w().get_node(c.second).name, "default:glass");
        w().remove_node(c.second);
    }
}

// Worlds kept the two-cell seats as two kinds: the first cell reads as the seat, the second as
// air.
TEST_F(FrameworkSeats, OlderTwoKindSeatsReadAsOne) {
    const Registry& reg = g.server().registry();
    EXPECT_EQ(reg.resolve("dwellkit:deckchair_foot"), "dwellkit:deckchair");
    EXPECT_EQ(reg.resolve("dwellkit:deckchair_head"), "air");
    EXPECT_EQ(reg.resolve("dwellkit:bench_large_2_left"), "dwellkit:bench_large_2");
    EXPECT_EQ(reg.resolve("dwellkit:bench_large_1_right"), "air");
}

// A kitchen chair turns its back away from the placer, the padded one keeping the colour its
// item carries, which digging gives back; a right-click changes nothing, and the rotation tool
// steps it round the four horizontal sides keeping the colour.
TEST_F(FrameworkSeats, KitchenChairsFaceThePlacerAndKeepTheirColour) {
    const int red = palettor::lookup("palettor:medium_red", "wallmounted")->index;
    // Looking along +z, -x, -z and +x.
    for (const auto& [yaw, side] : {std::pair{0.0, 3}, std::pair{1.5707963, 5},
                                    std::pair{3.14159265, 2}, std::pair{-1.5707963, 4}}) {
        SCOPED_TRACE(yaw);
        ann.set_look_horizontal(yaw);
        EXPECT_EQ(place(ItemStack("dwellkit:kitchen_chair_wood", 2)).count(), 1);
        EXPECT_EQ(w().get_node({0, 0, 0}).param2, side);
        ASSERT_TRUE(dig({0, 0, 0}));
    }
    ann.set_look_horizontal(0);
    ItemStack red_chair("dwellkit:kitchen_chair_padded", 2);
    red_chair.meta().set_int("palette_index", red);
    EXPECT_EQ(place(red_chair).count(), 1);
    const Node placed = w().get_node({0, 0, 0});
    ASSERT_EQ(placed.name, "dwellkit:kitchen_chair_padded");
    EXPECT_EQ(placed.param2, red + 3);

    ann.set_hp(7);
    const Vec3 at = *ann.get_pos();
    ann.set_wielded_item(ItemStack("default:apple", 3));
    ASSERT_TRUE(g.server().actions().rightclick_node("ann", {0, 0, 0}));
    EXPECT_EQ(ann.get_hp(), 7);
    EXPECT_EQ(*ann.get_pos(), at);
    EXPECT_EQ(ann.get_wielded_item(), ItemStack("default:apple", 3));
    EXPECT_EQ(w().get_node({0, 0, 0}), placed);

    const NodeDef& d = def("dwellkit:kitchen_chair_padded");
    int sides = 0;
    for (int turn = 0; turn < 4; ++turn) {
        const Node now = w().get_node({0, 0, 0});
        d.on_rotate({0, 0, 0}, now, ann, 1, now.param2);
        const int after = w().get_node({0, 0, 0}).param2;
        EXPECT_EQ(after - after % 8, red);
        EXPECT_GE(after % 8, 2);
        sides |= 1 << (after % 8);
    }
    EXPECT_EQ(sides, 0b111100);
    EXPECT_EQ(w().get_node({0, 0, 0}).param2, red + 3);

    Inventory& inv = *ann.get_inventory();
    inv.set_list("main", std::vector<ItemStack>(32));
    ASSERT_TRUE(dig({0, 0, 0}));
    const ItemStack got = inv.get_stack("main", 0);
    EXPECT_EQ(got.name(), "dwellkit:kitchen_chair_padded");
    EXPECT_EQ(got.meta().get_int("palette_index"), red);
}

}  // namespace
}  // namespace tessera
