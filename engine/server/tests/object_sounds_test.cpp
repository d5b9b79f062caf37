// Sounds and particle spawners that follow an object end with it, however it leaves play; those
// of other objects, of players and of places stay.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/content/registry.h"
#include "engine/media/particles.h"
#include "engine/media/sound.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/scripted_object.h"
#include "engine/server/players.h"
#include "engine/server/tests/server_fixture.h"

namespace tessera::testing {
namespace {

class Cart : public ScriptedObject {};

class ObjectSounds : public ::testing::Test {
protected:
    // The server comes up first, then the kinds and the ground, and the cart kind is registered
    // while the package scope is open, so each test starts with "test:cart" ready to be made.
    ObjectSounds() : s(capturing()) {
        register_test_kinds(s);
        make_ground(s);
        PackageScope scope(s.registry());
        EntityDef cart;
        cart.name = "test:cart";
        cart.make = [] { return std::make_shared<Cart>(); };
        s.registry().register_entity(cart);
    }
    // The sound loops, so it cannot run out by itself during a test; when it ends, something ended
    // it.
    int rolling(const ObjectRef& o) {
        return s.sounds().play(SimpleSound{"test_cart_roll"}, {.object = o.id(), .loop = true});
    }
    int sparks(const ObjectRef& o) {
        ParticleSpawnerDef d;
        d.time = 0;  // until deleted
        d.attached = o.id();
        return s.particles().add_particlespawner(d);
    }
    // A spawner that has ended is looked up as null.
    bool spawning(int id) { return s.particles().spawner(id) != nullptr; }
    Server s;
};

TEST_F(ObjectSounds, ALoopOrSpawnerFollowingAnObjectEndsWhenTheObjectLeavesPlay) {
    // One way of leaving play: a label for the failure trace and the act itself, which gets both
    // the server and the cart because unloading works on the section, not on the object.
    struct Way {
        const char* name;
        std::function<void(Server&, const ObjectRef&)> leave;
    };
    // The cart stands in section (0, 0, 0); the other cart in (1, 0, 0).
    for (const Way& w : {Way{"removed", [](Server&, const ObjectRef&o) { o.remove(); }},
                         Way{"killed", [](Server&, const ObjectRef&o) { o.set_hp(0); }},
                         Way{"section unloaded", [](Server&sv, const ObjectRef&) {
                                 sv.objects().deactivate_section({0, 0, 0});
                             }}}) {
        SCOPED_TRACE(w.name);
        ObjectRef player = s.players().join("alice");
        ObjectRef cart = s.objects().add_entity({2, 1, 2}, "test:cart");
        ObjectRef other = s.objects().add_entity({20, 1, 2}, "test:cart");
        ASSERT_TRUE(cart.is_valid() && other.is_valid() && player.is_valid());
        const int own = rolling(cart);
        const int others = rolling(other);
        const int players = rolling(player);
        // This sound is tied to the player by name as its listener, while the one above follows
        // the player's object.
        const int to_player =
            s.sounds().play(SimpleSound{"test_hum"}, {.to_player = "alice", .loop = true});
        // Placed where the cart stands, so it would show up if sounds were ended by position
        // instead of by the object they follow.
        const int placed =
            s.sounds().play(SimpleSound{"test_hum"}, {.pos = Vec3{2, 1, 2}, .loop = true});
        const int own_sparks = sparks(cart), others_sparks = sparks(other);

        // The checks come straight after the act, before a step, so the sound and the spawner must
        // end as the object leaves and not at the next step.
        w.leave(s, cart);
        EXPECT_FALSE(cart.is_valid());
        EXPECT_FALSE(s.sounds().is_live(own));
        for (int h : {others, players, to_player, placed}) EXPECT_TRUE(s.sounds().is_live(h)) << h;
        EXPECT_FALSE(spawning(own_sparks));
        EXPECT_TRUE(spawning(others_sparks));
        s.step(0.1);
        EXPECT_FALSE(s.sounds().is_live(own));
        EXPECT_TRUE(s.sounds().is_live(others));

        // All three ways share one server, so the other cart, the player, the sounds and the
        // spawners are cleared before the next round joins "alice" and makes its carts again.
        other.remove();
        s.players().leave("alice");
        for (int h : s.sounds().handles()) s.sounds().stop(h);
        for (int id : s.particles().spawner_ids()) s.particles().delete_particlespawner(id);
    }
}

}  // namespace
}  // namespace tessera::testing
