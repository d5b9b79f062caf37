// The pickup loop: its timing, who collects what, the key modes, magnet and zero-velocity modes.
#include <gtest/gtest.h>

#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/host/game.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "mods/PLAYER/item_drop/item_drop.h"
#include "mods/PLAYER/item_drop/tests/options.h"
#include "tests/support/test_game.h"

namespace tessera::item_drop {
namespace {

// A player standing on a stone floor; items are put down at its feet.
class Pickup : public ::testing::Test {
protected:
    // Derived fixtures hand their settings up through here, because the options are read while the
    // game loads and a later change would come too late.
    explicit Pickup(Settings settings = {}) : g(options(std::move(settings))) {
        player = g.arena("default:stone", 4).player;
    }

    // An item put down this way counts as not thrown, so the pickup age does not hold it back; a
    // test that wants the wait calls set_dropped_by afterwards.
    ObjectRef put(const std::string& stack, Vec3 at = {0, -0.2, 0}) {
        return g.server().objects().spawn_item(at, ItemStack::from_string(stack));
    }
    // Counts pickups by the sounds sent to player "p" since the game started. The count never goes
    // back, so tests compare it with a running total.
    size_t pickups() const {
        size_t n = 0;
        for (const std::string& line : g.seen("p", "sound"))
            if (line.find(ItemDrop::PICKUP_SOUND) != std::string::npos) ++n;
        return n;
    }
    ItemStack main_slot(size_t i) { return player.get_inventory()->get_stack("main", i); }
    // Replaces the whole control state, so `hold({})` releases every key.
    void hold(PlayerControls c) { player.player()->set_player_control(c); }
    // Steps in hundredths until `pickups()` reaches n; the game time then, or -1.
    double time_of_pickup(size_t n, double limit) {
        // The time counts from the call and not from the start of the game: asked for the second
        // pickup right after the first, it gives the gap of about 0.02 and not 3.02.
        for (double t = 0; t < limit; t += 0.01) {
            if (pickups() >= n) return t;
            g.step(0.01);
        }
        return -1;
    }

    TestGame g;
    ObjectRef player;
};

TEST_F(Pickup, FirstPassAtThreeSecondsThenOneItemAPassAFiftiethApart) {
    ObjectRef a = put("default:dirt");
    ObjectRef b = put("default:cobble 5", {0.2, -0.2, 0});
    const double first = time_of_pickup(1, 4);
    // The tolerance allows for one step of 0.01 s and the rounding that builds up from adding
    // hundredths.
    EXPECT_NEAR(first, 3.0, 0.015);
    // Both items are within reach, yet one pass takes a single item; the other waits for the next
    // pass.
    EXPECT_EQ(pickups(), 1u);
    const double second = time_of_pickup(2, 1);
    EXPECT_NEAR(second, 0.02, 0.015);
    EXPECT_FALSE(a.is_valid());
    EXPECT_FALSE(b.is_valid());
    EXPECT_EQ(main_slot(0).to_string(), "default:dirt");
    // A stack of five is one item in the world and arrives whole, with one pickup and one sound.
    EXPECT_EQ(main_slot(1).to_string(), "default:cobble 5");
    const std::vector<std::string> sounds = g.seen("p", "sound");
    ASSERT_FALSE(sounds.empty());
    EXPECT_NE(sounds.back().find("item_drop_pickup gain=0.2 pos=(0,0,0)"), std::string::npos)
        << sounds.back();
}

TEST_F(Pickup, AThrownItemWaitsHalfASecondForEveryone) {
    // Without this step the item would lie untouched until the first pass at 3 s anyway, and
    // finding it still there after 0.4 s would say nothing about the wait.
    g.step(3.0);  // the loop runs
    g.join("q").set_pos({0, -0.5, 0});
    ObjectRef item = put("default:dirt");
    dynamic_cast<DroppedItem*>(item.entity())->set_dropped_by("p");
    g.step(0.1, 4);
    EXPECT_TRUE(item.is_valid()) << "collected at 0.4 s";
    // This brings the item's age to 0.6 s, past the 0.5 s wait, with a pass every 0.2 s. The test
    // leaves open which of the two players gets it.
    g.step(0.1, 2);
    EXPECT_FALSE(item.is_valid());
}

TEST_F(Pickup, NoPickupWithoutInteractDeadOrWithAFullMainList) {
    struct Case {
        const char* what;
        std::function<void()> setup, undo;
    };
    Inventory* inv = player.get_inventory();
    const Case cases[] = {
        {"no interact", [&] { g.server().players().revoke("p", "interact"); },
         [&] { g.server().players().grant("p", "interact"); }},
        {"dead", [&] { player.set_hp(0); }, [&] { g.server().objects().respawn_player(player); }},
        {"full",
         [&] {
             // Full stacks of another item leave no slot that could take even one dirt.
             for (size_t i = 0; i < inv->get_size("main"); ++i)
                 inv->set_stack("main", i, ItemStack("default:stone", 99));
         },
         [&] { inv->set_list("main", std::vector<ItemStack>(inv->get_size("main"))); }},
    };
    g.step(3.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup();
        // Undoing the "dead" case respawns the player, which may move it, so each round puts it
        // back beside the item.
        player.set_pos({0, -0.5, 0});
        ObjectRef item = put("default:dirt");
        g.step(0.1, 5);
        EXPECT_TRUE(item.is_valid());
        EXPECT_EQ(pickups(), 0u);
        // The item has to go before the undo; otherwise the player could collect it in the next
        // round and spoil the count of zero pickups.
        item.remove();
        c.undo();
    }
    // The counter-check: with all three obstacles undone the same setup does lead to a pickup, so
    // the refusals above came from the obstacles and not from the position or the timing.
    player.set_pos({0, -0.5, 0});
    ObjectRef item = put("default:dirt");
    g.step(0.1, 3);
    EXPECT_FALSE(item.is_valid());
}

TEST_F(Pickup, HoldingTheSpecialKeyStopsPickup) {
    ObjectRef item = put("default:dirt");
    PlayerControls aux1;
    aux1.aux1 = true;
    hold(aux1);
    // Forty steps of 0.1 s reach 4 s, so several passes have gone by with the key held. By default
    // the key is inverted: holding it blocks pickup.
    g.step(0.1, 40);
    EXPECT_TRUE(item.is_valid());
    hold({});
    g.step(0.1, 3);
    EXPECT_FALSE(item.is_valid());
}

TEST_F(Pickup, ReplacedHooksDecideAndSeeEachCollection) {
    ItemDrop& d = g.game().get<ItemDrop>();
    std::vector<std::string> seen;
    // The replacement refuses dirt by name. The cobble at the same spot must still be collected,
    // so a refused item does not end the player's turn.
    d.can_pickup = [](const ObjectRef& item, const ObjectRef&) {
        return dynamic_cast<DroppedItem*>(item.entity())->stack().name() != "default:dirt";
    };
    d.before_collect = [&](const ObjectRef& item, Vec3, const ObjectRef& p) {
        seen.push_back("before " + dynamic_cast<DroppedItem*>(item.entity())->itemstring() + " " +
                       p.get_player_name());
    };
    // By the time this hook runs the item has left the world, so a replacement must check
    // is_valid() before it uses the entity. Whatever it needs from the stack has to be read in
    // before_collect.
    d.after_collect = [&](const ObjectRef& item, Vec3, const ObjectRef&) {
        seen.push_back(std::string("after ") + (item.is_valid() ? "still there" : "gone"));
    };
    ObjectRef dirt = put("default:dirt");
    put("default:cobble");
    g.step(0.1, 35);
    EXPECT_TRUE(dirt.is_valid());
    EXPECT_EQ(seen, (std::vector<std::string>{"before default:cobble p", "after gone"}));
}

TEST(PickupKey, ConditionsByKeyType) {
    // Sets each listed control through its member pointer and leaves the others at their defaults,
    // so a row names just the keys that are held.
    auto keys = [](std::initializer_list<bool PlayerControls::*> held) {
        PlayerControls c;
        for (auto m : held) c.*m = true;
        return c;
    };
    using C = PlayerControls;
    struct Case {
        const char* keytype;
        PlayerControls controls;
        bool held;
    };
    // The pair types need both keys, so one alone gives false. In the last row every listed
    // control is held and "zoom" still gives false, as a name that is not known never matches.
    const Case cases[] = {
        {"Use", keys({&C::aux1}), true},
        {"Use", keys({&C::sneak}), false},
        {"Sneak", keys({&C::sneak}), true},
        {"LeftAndRight", keys({&C::left}), false},
        {"LeftAndRight", keys({&C::left, &C::right}), true},
        {"SneakAndRMB", keys({&C::sneak}), false},
        {"SneakAndRMB", keys({&C::sneak, &C::place}), true},
        {"jump", keys({&C::jump}), true},
        {"RMB", keys({&C::place}), true},
        {"zoom",
         keys({&C::up, &C::down, &C::left, &C::right, &C::jump, &C::sneak, &C::aux1, &C::dig,
               &C::place}),
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pickup_key_held(c.keytype, c.controls), c.held) << c.keytype;
}

class PickupWhileHeld : public Pickup {
protected:
    // Turning the inversion off makes the key a condition for pickup and also sets the pickup age
    // to 0.
    PickupWhileHeld() : Pickup({{"item_drop.pickup_keyinvert", "false"}}) {}
};

TEST_F(PickupWhileHeld, OnlyWhileTheKeyIsHeldAndEvenJustThrown) {
    g.step(3.0);
    ObjectRef item = put("default:dirt");
    dynamic_cast<DroppedItem*>(item.entity())->set_dropped_by("p");
    // Half a second is as long as the normal wait for a thrown item, so it is the missing key that
    // keeps this one on the ground.
    g.step(0.1, 5);
    EXPECT_TRUE(item.is_valid());
    PlayerControls aux1;
    aux1.aux1 = true;
    hold(aux1);
    ObjectRef fresh = put("default:cobble");
    dynamic_cast<DroppedItem*>(fresh.entity())->set_dropped_by("p");
    // Passes come every 0.2 s, so one falls within these two steps. Its pickup shortens the next
    // wait to 0.02 s, which lets the second step take the other item, though it was thrown less
    // than 0.5 s ago.
    g.step(0.1, 2);
    EXPECT_EQ(pickups(), 2u);
    EXPECT_FALSE(fresh.is_valid());
}

class Magnet : public Pickup {
protected:
    // A radius of 3 is larger than the pickup radius of 0.75, and that alone switches magnet mode
    // on.
    Magnet() : Pickup({{"item_drop.magnet_radius", "3"}}) {}
};

TEST_F(Magnet, AnItemTwoCellsAwayFliesToThePlayer) {
    ObjectRef item = put("default:dirt", {2, -0.2, 0});
    // 61 steps of 0.05 s make 3.05 s, just past the first pass, so the item has been sent off but
    // has not arrived. From x = 2 to the player at x = 0 the way is -2, which gives a speed of
    // about -6.
    g.step(0.05, 61);
    ASSERT_TRUE(item.is_valid());
    EXPECT_LT(item.get_velocity()->x, -5);  // 3 x the way to the centre
    EXPECT_EQ(item.get_acceleration(), Vec3{});
    g.step(0.05, 20);
    EXPECT_FALSE(item.is_valid());
    EXPECT_EQ(main_slot(0).to_string(), "default:dirt");
}

TEST_F(Magnet, AFlyingItemThatFindsNoRoomIsStoppedAfterTheMagnetTime) {
    ObjectRef item = put("default:dirt", {2.5, -0.2, 0});
    g.step(0.05, 61);
    ASSERT_TRUE(item.is_valid());
    Inventory* inv = player.get_inventory();
    // The list is filled only after the item has taken off, so it starts its flight with room
    // waiting and finds none on arrival.
    for (size_t i = 0; i < inv->get_size("main"); ++i)
        inv->set_stack("main", i, ItemStack("default:stone", 99));
    // 4.5 s more keep the flight just under the magnet time of 5 s; the six steps further down
    // take it past that.
    g.step(0.1, 45);
    ASSERT_TRUE(item.is_valid());
    EXPECT_NE(item.get_velocity(), Vec3{}) << "kept its last course";
    g.step(0.1, 6);
    ASSERT_TRUE(item.is_valid());
    EXPECT_EQ(pickups(), 0u);
    // A flying item has zero acceleration, so a downward one shows that the flight has ended and
    // gravity is back.
    EXPECT_LT(item.get_acceleration()->y, 0) << "falls again once stopped";
}

TEST_F(Magnet, AFlyingItemStillEligibleAfterTheMagnetTimeIsCollectedWhereItIs) {
    ObjectRef item = put("default:dirt", {2.5, -0.2, 0});
    g.step(0.05, 61);
    ASSERT_TRUE(item.is_valid());
    // The player steps away at once: no pass finds the item again.
    player.set_pos({0, -0.5, 40});
    g.step(0.1, 45);
    ASSERT_TRUE(item.is_valid());
    // Read while the item still exists, because the position is gone once it has been collected.
    const Vec3 at = *item.get_pos();
    g.step(0.1, 6);
    EXPECT_FALSE(item.is_valid());
    EXPECT_EQ(main_slot(0).to_string(), "default:dirt");
    const std::string sound = g.seen("p", "sound").back();
    EXPECT_NE(sound.find("pos=("), std::string::npos);
    EXPECT_EQ(sound.find("pos=(0,0,40)"), std::string::npos)
        << "collected at the player: " << sound;
    // The item started at x = 2.5 and kept its course past x = 0, since it does not turn to follow
    // a player who has moved.
    EXPECT_LT(at.x, 0) << "it flew towards where the player was";
}

class ZeroVelocity : public Pickup {
protected:
    ZeroVelocity() : Pickup({{"item_drop.pickup_age", "-1"}}) {}
};

TEST_F(ZeroVelocity, OnlyItemsLyingStillAreCollected) {
    g.step(3.0);
    ObjectRef item = put("default:dirt");
    item.set_velocity({0, 0.5, 0});
    g.step(0.01);
    g.step(0.01);
    EXPECT_TRUE(item.is_valid()) << "collected while moving";
    // One second is enough for the small upward push to be spent and for the item to come to rest
    // on the floor, after which a pass may take it.
    g.step(0.1, 10);
    EXPECT_FALSE(item.is_valid());
}

TEST(PickupLoad, ZeroVelocityWithMagnetStopsTheLoadNamingThePackage) {
    try {
        // The two modes exclude each other: one collects only items that lie still, the other sets
        // them moving. A radius of 2 is above 0.75, so magnet mode is really on here.
        TestGame g(options({{"item_drop.pickup_age", "-1"}, {"item_drop.magnet_radius", "2"}}));
        FAIL() << "the load went on";
    } catch (const GameLoadError& e) {
        EXPECT_EQ(e.package(), "item_drop");
        EXPECT_NE(std::string(e.what()).find(
                      "zero velocity mode can't be used together with magnet mode"),
                  std::string::npos);
    }
}

TEST(PickupLoad, PickupOffRunsNoLoop) {
    TestGame g(options({{"enable_item_pickup", "false"}}));
    g.arena("default:stone", 2);
    ObjectRef item = g.server().objects().spawn_item({0, -0.2, 0}, ItemStack("default:dirt"));
    // Ten steps of 0.5 s make 5 s, well past the 3 s at which the first pass would have taken an
    // item this close.
    g.step(0.5, 10);
    EXPECT_TRUE(item.is_valid());
}

}  // namespace
}  // namespace tessera::item_drop
