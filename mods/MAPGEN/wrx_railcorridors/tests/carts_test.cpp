// The cart queue: carts spawned on the side rails still there, each checked 3 s later.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/scripted_object.h"
#include "mods/MAPGEN/wrx_railcorridors/tests/corridors_fixture.h"

namespace tessera::wrx_railcorridors {
namespace {

// Fixture and tests for the cart queue, from the section that fills it to the check that empties
// it of doubt. The constructor swaps the cart list for a plain test object and installs a hook
// that records where it ran. One test fills carts_table by hand, calls spawn_carts() and steps the
// clock to the check; the other builds a section and inspects the entry it queued.
class CartQueue : public Corridors {
protected:
    CartQueue() : Corridors(corridor_options({{"wrx_railcorridors_probability_cart", "1"}})) {
        PackageScope scope(tg.server().registry(), "test");
        EntityDef cart;
        cart.name = "test:cart";
        cart.make = [] { return std::make_shared<ScriptedObject>(); };
        tg.server().registry().register_entity(cart);
        // With this single entry, a cart_type of 1 in the queue stands for test:cart.
        rc().carts = {"test:cart"};
        rc().on_construct_cart = [this](Pos p, const ObjectRef& o) {
            hooked.push_back(p);
            EXPECT_EQ(o.get_entity_name(), "test:cart");
        };
        // The floor's top layer is y = -1, so rails set at y = 0 rest on stone.
        stone({-8, -8, -8}, {8, -1, 8});
    }
    std::vector<Pos> hooked;
};

TEST_F(CartQueue, CartsGoOnRailsStillThereAndAreFoundThreeSecondsLater) {
    set({0, 0, 0}, "carts:rail");
    set({4, 0, 0}, "carts:rail");
    rc().carts_table = {{{0, 0, 0}, 1}, {{2, 0, 0}, 1}, {{4, 0, 0}, 1}};
    tg.join("p");
    tg.player("p").set_pos({0.5, 0, 0});  // a player beside the cart does not disturb the check
    rc().spawn_carts();
    EXPECT_TRUE(rc().carts_table.empty());
    // Two carts, each 2 away from the centre, and the player, 1.5 away, make three.
    EXPECT_EQ(tg.server().objects().objects_inside_radius({2, 0, 0}, 3).size(), 3u);
    EXPECT_TRUE(tg.logged("info: [wrx_railcorridors] Cart spawn attempt: (0,0,0)"));
    EXPECT_FALSE(tg.logged("Cart spawn attempt: (2,0,0)"));  // its rail had gone
    // One of the two is taken away before its check.
    for (const ObjectRef& o : tg.server().objects().objects_inside_radius({4, 0, 0}, 0.5))
        o.remove();
    tg.step(1, 2);
    // Two seconds have passed and the hook is still silent, so it belongs to the check and not to
    // the spawning.
    EXPECT_TRUE(hooked.empty());
    tg.step(1);
    EXPECT_EQ(hooked, (std::vector<Pos>{{0, 0, 0}}));
    EXPECT_TRUE(tg.logged("info: [wrx_railcorridors] Cart spawn succeeded: (0,0,0)"));
    EXPECT_TRUE(tg.logged("info: [wrx_railcorridors] Cart spawn FAILED: (4,0,0)"));
}

TEST_F(CartQueue, ASectionQueuesItsCartOnALaidSideRail) {
    stone(BOX_MIN, BOX_MAX);
    rc().InitRandomizer(3);
    const auto r = rc().create_corridor_section({-20, 0, 0}, {'x', false}, Slope::Level, false,
                                                "default:wood", "default:fence_wood",
                                                Marker::None, 0, false);
    ASSERT_TRUE(r.next);
    const size_t queued = rc().carts_table.size();
    // This must be fatal, because front() on an empty queue is undefined.
    ASSERT_EQ(queued, 1u);
    const PendingCart c = rc().carts_table.front();
    EXPECT_EQ(at(c.pos), "carts:rail");
    EXPECT_EQ(c.pos.y, -1);
    EXPECT_EQ(std::abs(c.pos.z), 1);  // beside the main rail
    EXPECT_EQ(c.cart_type, 1);
}

}  // namespace
}  // namespace tessera::wrx_railcorridors
