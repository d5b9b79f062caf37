/*
 * Causes health changes and checks who is asked, in what order and with what number. A change
 * passes through the modifiers, then goes to the observers unless it has become 0, and a player
 * brought to 0 then reaches the die handlers; a respawn sends its refill down the same path. Tests
 * register handlers that write into local variables, cause the change with set_hp, punch or step,
 * and compare what was written. Later tests cover the sources of damage: drowning, harmful blocks,
 * falls and punches.
 */
#include "engine/objects/health.h"

#include "engine/objects/player.h"
#include "engine/objects/tests/objects_fixture.h"

namespace tessera::testing_objects {
namespace {

using HealthTest = ObjectsTest;

// The interval equals the 1.0 that the tests pass as punch time, so a punch counts in full:
// fists(3) takes 3 points from a target without armour.
ToolCapabilities fists(int fleshy) {
    ToolCapabilities caps;
    caps.full_punch_interval = 1.0;
    caps.damage_groups = {{"fleshy", fleshy}};
    return caps;
}

// Standing on the ground: the ground's top face is y = -0.5.
constexpr Vec3 ON_GROUND{0, -0.5, 0};

TEST_F(HealthTest, ModifiersRunNewestFirstThenObserversInOrder) {
    ObjectRef p = objects->add_player("ann", ON_GROUND);
    std::vector<std::string> calls;
    // Doubling here and adding 1 in the next modifier makes the order visible: newest first gives
    // (-5 + 1) * 2 = -8, while oldest first would give -5 * 2 + 1 = -9.
    objects->register_hp_modifier([&](const ObjectRef&, int change, const HpChangeReason&) {
        calls.push_back("old sees " + std::to_string(change));
        return HpModifierResult{change * 2};
    });
    objects->register_hp_modifier([&](const ObjectRef&, int change, const HpChangeReason&) {
        calls.push_back("new sees " + std::to_string(change));
        return HpModifierResult{change + 1};
    });
    objects->register_hp_observer([&](const ObjectRef& who, int change, const HpChangeReason& r) {
        calls.push_back("first observer " + std::to_string(change) + " " + r.type + " " +
                        who.get_player_name());
    });
    objects->register_hp_observer([&](const ObjectRef&, int change, const HpChangeReason&) {
        calls.push_back("second observer " + std::to_string(change));
    });

    p.set_hp(15);  // -5, then -4 by the newest, then -8 by the oldest
    // The modified change is applied to the old health, 20 - 8 = 12; the requested 15 served only
    // to work out the first change of -5.
    EXPECT_EQ(p.get_hp(), 12);
    // Both observers get the final -8, not what a single modifier saw. A set_hp without a reason
    // arrives with the type "set_hp".
    EXPECT_EQ(calls,
              (std::vector<std::string>{"new sees -5", "old sees -4",
                                        "first observer -8 set_hp ann", "second observer -8"}));
}

TEST_F(HealthTest, AModifierCancelsOrEndsTheChain) {
    ObjectRef p = objects->add_player("ann", ON_GROUND);
    int older_calls = 0, observed = 0;
    std::vector<int> older_saw;
    objects->register_hp_modifier([&](const ObjectRef&, int change, const HpChangeReason&) {
        ++older_calls;
        older_saw.push_back(change);
        return HpModifierResult{change};
    });
    // Registered last, so it is asked first and decides what the older modifier sees. Returning 0
    // does not stop the chain; the second member of the result does.
    objects->register_hp_modifier([&](const ObjectRef&, int change, const HpChangeReason& r) {
        if (r.fields.count("hunger")) return HpModifierResult{0};         // cancelled
        if (r.type == "fall") return HpModifierResult{change - 1, true};  // ends the chain
        return HpModifierResult{change};
    });
    objects->register_hp_observer(
        [&](const ObjectRef&, int, const HpChangeReason&) { ++observed; });

    HpChangeReason hunger;
    hunger.fields["hunger"] = true;
    p.set_hp(10, hunger);  // a cancelled change still goes down the chain, as 0
    EXPECT_EQ(p.get_hp(), 20);
    // A change that ends as 0 is not reported to observers, although the modifiers were asked.
    EXPECT_EQ(observed, 0);
    EXPECT_EQ(older_saw, (std::vector<int>{0}));

    // The change of -3 becomes -4 and the chain ends there: health goes from 20 to 16, and the
    // older modifier keeps its count of 1 while the observer is still told.
    p.set_hp(17, HpChangeReason::of("fall"));
    EXPECT_EQ(p.get_hp(), 16);
    EXPECT_EQ(older_calls, 1);
    EXPECT_EQ(observed, 1);

    // No change at all: nobody is asked.
    p.set_hp(16);
    EXPECT_EQ(older_calls, 1);
    p.set_hp(25);  // cut to the maximum 20: a change of +4
    EXPECT_EQ(p.get_hp(), 20);
    EXPECT_EQ(observed, 2);
    // The older modifier saw 4 and not 9, so the cut to the maximum comes before the modifiers are
    // asked.
    EXPECT_EQ(older_saw, (std::vector<int>{0, 4}));
}

TEST_F(HealthTest, HandlersRegisteredDuringADispatchWaitForTheNext) {
    ObjectRef p = objects->add_player("ann", ON_GROUND);
    std::vector<std::string> calls;
    bool registered = false;
    objects->register_hp_modifier([&](const ObjectRef&, int change, const HpChangeReason&) {
        // Without this flag each dispatch would register another set of handlers, and the expected
        // list below would grow.
        if (!registered) {
            registered = true;
            objects->register_hp_modifier([&](const ObjectRef&, int c, const HpChangeReason&) {
                calls.push_back("late modifier");
                return HpModifierResult{c};
            });
            objects->register_hp_observer([&](const ObjectRef&, int c, const HpChangeReason&) {
                calls.push_back("late observer " + std::to_string(c));
            });
            objects->register_on_dieplayer(
                [&](const ObjectRef&, const HpChangeReason&) { calls.push_back("late death"); });
        }
        return HpModifierResult{change};
    });

    p.set_hp(0);  // dies, with none of the late handlers told
    EXPECT_EQ(p.get_hp(), 0);
    EXPECT_TRUE(calls.empty());
    // The respawn is a health change of its own, from 0 to 20, and so the first dispatch in which
    // the late handlers take part. It explains "late observer 20" in the list, with no death
    // beside it.
    objects->respawn_player(p);
    p.set_hp(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"late modifier", "late observer 20", "late modifier",
                                               "late observer -20", "late death"}));
}

TEST_F(HealthTest, DefaultKnockbackGrowsWithDamageUpToACap) {
    struct Case {
        int damage;
        double push;
    };
    // Empty references are enough here, since the default rule gives its result without a real
    // player or hitter.
    const ObjectRef none;
    // The push is 1.5 per point of damage: 13 gives 19.5, while 14 would give 21 and is cut to 20.
    // Zero and negative damage, which is healing, give no push.
    for (const Case& c : {Case{-3, 0}, Case{0, 0}, Case{1, 1.5}, Case{2, 3}, Case{13, 19.5},
                          Case{14, 20}, Case{100, 20}})
        EXPECT_EQ(ObjectTable::default_knockback(none, none, 1.0, ToolCapabilities{}, {0, 0, 1}, 1,
                                                 c.damage),
                  c.push)
            << c.damage;
}

TEST_F(HealthTest, DeathRunsDieHandlersOnceInOrder) {
    ObjectRef p = objects->add_player("ann", ON_GROUND);
    ObjectRef bob = objects->add_player("bob", ON_GROUND);
    std::vector<std::string> calls;
    objects->register_on_dieplayer([&](const ObjectRef& who, const HpChangeReason& r) {
        calls.push_back("first " + who.get_player_name() + " " + r.type + " " +
                        r.object.get_player_name());
    });
    objects->register_on_dieplayer(
        [&](const ObjectRef&, const HpChangeReason&) { calls.push_back("second"); });

    // The request below zero is cut to 0, and the reason carries bob through to the die handlers
    // as its object.
    p.set_hp(-5, HpChangeReason::punch(bob));
    EXPECT_EQ(p.get_hp(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"first ann punch bob", "second"}));
    // The player is already at 0, so neither a lower value nor a punch is a second death; the
    // handlers stay at two calls.
    p.set_hp(-3);
    p.punch(bob, 1.0, fists(5));
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(HealthTest, ADyingPlayerIsDetachedBeforeTheDieHandlers) {
    ObjectRef p = objects->add_player("ann", ON_GROUND);
    ObjectRef seat = objects->add_entity({4, 0, 0}, "test:recorder");
    auto* rec = dynamic_cast<Recorder*>(seat.entity());
    ASSERT_TRUE(p.set_attach(seat, "", {0, 1, 0}));
    // Starts as true so that the check below also fails if the handler never runs.
    bool attached_in_handler = true;
    objects->register_on_dieplayer([&](const ObjectRef& who, const HpChangeReason&) {
        attached_in_handler = who.get_attach().has_value();
    });
    // The spawn point lies away from the seat at x = 4, so a player still carried by the seat
    // would show up in the position checks.
    objects->spawn_provider = [] { return Vec3{-5, 0, -5}; };

    p.set_hp(0);
    EXPECT_FALSE(p.get_attach());
    EXPECT_FALSE(attached_in_handler);
    // The parent is told about the loss with the id of the child, and this is the last thing it
    // logged.
    EXPECT_EQ(rec->log.back(), "detach_child " + std::to_string(p.id()));
    EXPECT_TRUE(seat.get_children().empty());
    objects->respawn_player(p);
    objects->step(0.1);
    EXPECT_EQ(p.get_pos()->x, -5);  // the seat no longer carries it
    EXPECT_EQ(p.get_pos()->z, -5);
    // A death with nothing to sit in is the plain death.
    p.set_hp(0);
    EXPECT_EQ(p.get_hp(), 0);
}

TEST_F(HealthTest, RespawnRestoresAndPlaces) {
    ObjectRef p = objects->add_player("ann", {3, 4, 5});
    objects->spawn_provider = [] { return Vec3{10, 0, 10}; };
    std::vector<std::string> calls;
    // The handler reads this by reference, so changing it later changes the answer without
    // registering a new handler.
    bool place_it = false;
    objects->register_hp_observer([&](const ObjectRef&, int change, const HpChangeReason& r) {
        calls.push_back(r.type + " " + std::to_string(change));
    });
    objects->register_on_respawnplayer([&](const ObjectRef&) {
        calls.push_back("first");
        return place_it;
    });
    objects->register_on_respawnplayer([&](const ObjectRef&) {
        calls.push_back("second");
        return false;
    });

    p.set_hp(0);
    // Emptied by hand so that the refill to 10 below is the work of the respawn.
    p.set_breath(0);
    objects->respawn_player(p);
    EXPECT_EQ(p.get_hp(), 20);
    EXPECT_EQ(p.get_breath(), 10);
    EXPECT_EQ(*p.get_pos(), Vec3(10, 0, 10));
    // Health is back before the respawn handlers run, since the observer's "respawn 20" precedes
    // them. The first handler answers false, so the second is asked too.
    EXPECT_EQ(calls, (std::vector<std::string>{"set_hp -20", "respawn 20", "first", "second"}));

    // A handler that places the player keeps the engine from moving it.
    place_it = true;
    // The handler only claims to have placed the player and moves nothing, so an unchanged
    // position shows that the spawn point was not used.
    p.set_pos({-7, 3, 2});
    p.set_hp(0);
    objects->respawn_player(p);
    EXPECT_EQ(*p.get_pos(), Vec3(-7, 3, 2));
}

TEST_F(HealthTest, RespawnHandlersUntilPlacedStopAtTheFirstThatPlaced) {
    ObjectRef p = objects->add_player("ann", {3, 4, 5});
    objects->spawn_provider = [] { return Vec3{10, 0, 10}; };
    std::vector<std::string> calls;
    std::vector<bool> answers{false, true, true};
    // The index is captured by copy because the loop variable is gone when the handlers run;
    // answers stays a reference so that it can be replaced below.
    for (size_t i = 0; i < answers.size(); ++i)
        objects->register_on_respawnplayer([&, i](const ObjectRef&) {
            calls.push_back("h" + std::to_string(i));
            return answers[i];
        });
    p.set_hp(7);
    EXPECT_TRUE(objects->run_respawn_handlers_until_placed(p));
    // h1 answers true and ends the run, so h2 is not asked even though it would answer true as
    // well.
    EXPECT_EQ(calls, (std::vector<std::string>{"h0", "h1"}));
    // Only the handlers run: health and position are theirs to change.
    EXPECT_EQ(p.get_hp(), 7);
    EXPECT_EQ(*p.get_pos(), Vec3(3, 4, 5));

    calls.clear();
    // Must keep three entries, because the handlers still index into it.
    answers = {false, false, false};
    EXPECT_FALSE(objects->run_respawn_handlers_until_placed(p));
    EXPECT_EQ(calls, (std::vector<std::string>{"h0", "h1", "h2"}));
    EXPECT_EQ(*p.get_pos(), Vec3(3, 4, 5));
}

TEST_F(HealthTest, BreathRunsOutInADrowningBlockAndRefillsOutside) {
    ObjectRef p = objects->add_player("ann", ON_GROUND);
    set({0, 1, 0}, "test:water");  // head height 1.125
    std::vector<std::string> reasons;
    objects->register_hp_observer([&](const ObjectRef&, int change, const HpChangeReason& r) {
        reasons.push_back(r.type + " " + std::to_string(change));
    });

    // One breath goes per second, and reaching 0 does not hurt yet: health is still 20 at the end
    // of these steps.
    steps(20, 0.5);  // 10 s: 10 breaths
    EXPECT_EQ(p.get_breath(), 0);
    EXPECT_EQ(p.get_hp(), 20);
    // With no breath left, one point goes per second: 1 s takes health to 19, and the 2 s after it
    // to 17.
    steps(2, 0.5);
    EXPECT_EQ(p.get_hp(), 19);
    steps(4, 0.5);
    EXPECT_EQ(p.get_hp(), 17);
    EXPECT_EQ(reasons, (std::vector<std::string>{"drown -1", "drown -1", "drown -1"}));

    world->remove_node({0, 1, 0});
    steps(3, 0.5);  // one breath per half second
    EXPECT_EQ(p.get_breath(), 3);
    // Ten seconds would bring 20 more breaths at this rate, but the refill stops at the maximum of
    // 10.
    steps(20, 0.5);
    EXPECT_EQ(p.get_breath(), 10);
}

TEST_F(HealthTest, HarmfulBlockHurtsEverySecondNamingTheBlock) {
    ObjectRef p = objects->add_player("ann", ON_GROUND);
    set({0, 0, 0}, "test:lava");  // at the feet
    std::vector<std::string> reasons;
    objects->register_hp_observer([&](const ObjectRef&, int change, const HpChangeReason& r) {
        reasons.push_back(r.type + " " + r.node + " " + std::to_string(change));
    });
    // Damage falls due once per full second, so 2.5 s give two hits of 4 and health goes from 20
    // to 12. The last half second has not hurt yet.
    steps(10, 0.25);  // 2.5 s
    EXPECT_EQ(p.get_hp(), 12);
    EXPECT_EQ(reasons,
              (std::vector<std::string>{"node_damage test:lava -4", "node_damage test:lava -4"}));

    objects->set_enable_damage(false);
    // Two more seconds in the lava would cost 8 points if damage were still on.
    steps(8, 0.25);
    EXPECT_EQ(p.get_hp(), 12);
}

TEST_F(HealthTest, LandingFastHurtsAndSlowDoesNot) {
    std::vector<std::string> reasons;
    objects->register_hp_observer([&](const ObjectRef&, int change, const HpChangeReason& r) {
        reasons.push_back(r.type + " " + std::to_string(change));
    });
    ObjectRef low = objects->add_player("low", {0, 4.5, 0});     // 5 cells
    ObjectRef high = objects->add_player("high", {3, 14.5, 3});  // 15 cells
    // Three seconds in short steps, enough for the 15-cell fall to end; at about 17 cells/s on
    // landing it takes under 2 s.
    steps(60, 0.05);
    EXPECT_EQ(low.get_hp(), 20);
    // A 15-cell fall lands at about 17 cells/s: about 7 health points.
    EXPECT_GE(high.get_hp(), 11);
    EXPECT_LE(high.get_hp(), 15);
    // Just one report for two landings: the 5-cell fall does not even reach the observers.
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons[0].substr(0, 5), "fall ");
    EXPECT_EQ(high.get_pos()->y, -0.5);

    objects->set_enable_damage(false);
    // Repeats the fall that hurt before, so the unchanged count comes from the switch and not from
    // a lower height.
    high.set_pos({3, 14.5, 3});
    steps(60, 0.05);
    EXPECT_EQ(reasons.size(), 1u);
}

TEST_F(HealthTest, PunchDamageGoesThroughArmour) {
    ObjectRef mob = objects->add_entity({0, 0, 0}, "test:recorder");
    ObjectRef p = objects->add_player("ann", {0, -0.5, 2});

    // The punch returns the damage it dealt, and the entity is told the same number. The entity
    // starts with 10 points, hence 7 afterwards.
    EXPECT_EQ(mob.punch(p, 1.0, fists(3)).hp, 3);
    EXPECT_EQ(recorder(mob)->punch_damage, 3);
    EXPECT_EQ(mob.get_hp(), 7);

    // Armour works as a percentage of the group's damage: 4 * 50 / 100 = 2, so 7 becomes 5.
    mob.set_armor_groups({{"fleshy", 50}});
    mob.punch(p, 1.0, fists(4));
    EXPECT_EQ(mob.get_hp(), 5);

    // The immortal group overrides the full fleshy value. The entity still hears of the punch, but
    // with a damage of 0.
    mob.set_armor_groups({{"fleshy", 100}, {"immortal", 1}});
    mob.punch(p, 1.0, fists(4));
    EXPECT_EQ(recorder(mob)->punch_damage, 0);
    EXPECT_EQ(mob.get_hp(), 5);

    // Handled by the object: no damage from the engine.
    mob.set_armor_groups({{"fleshy", 100}});
    recorder(mob)->handle_punch = true;
    mob.punch(p, 1.0, fists(4));
    EXPECT_EQ(mob.get_hp(), 5);
}

TEST_F(HealthTest, ScriptedObjectDiesAtZero) {
    ObjectRef mob = objects->add_entity({0, 0, 0}, "test:recorder");
    ObjectRef p = objects->add_player("ann", {0, -0.5, 2});
    // 20 points against the entity's 10 kill it within the punch, so the reference is invalid
    // right afterwards.
    mob.punch(p, 1.0, fists(20));
    EXPECT_FALSE(mob.is_valid());
    ASSERT_EQ(made.size(), 1u);
    // The log is read through made, which lists the recorders in order of creation, because the
    // reference no longer leads to the entity.
    EXPECT_EQ(made[0]->log.back(), "death by ann");

    ObjectRef other = objects->add_entity({0, 0, 0}, "test:recorder");
    other.set_hp(0);
    EXPECT_FALSE(other.is_valid());
    // A death through set_hp has no killer, so the name after "by" is empty.
    EXPECT_EQ(made[1]->log.back(), "death by ");
}

TEST_F(HealthTest, PunchedPlayerIsPushedAndHurt) {
    ObjectRef p = objects->add_player("ann", ON_GROUND);
    // Bob stands 2 cells behind on the z axis, which makes the distance 2 and the direction of the
    // punch +z.
    ObjectRef bob = objects->add_player("bob", {0, -0.5, -2});
    std::string got;
    objects->register_hp_observer([&](const ObjectRef&, int change, const HpChangeReason& r) {
        got = r.type + " " + r.object.get_player_name() + " " + std::to_string(change);
    });
    // Keeps a copy of the rule before it is replaced; the new function calls this copy, since
    // calling the member again would lead back into itself.
    KnockbackFn engine_rule = objects->calculate_knockback;
    objects->calculate_knockback = [&](const ObjectRef& player, const ObjectRef& hitter, double t,
                                       const ToolCapabilities& caps, Vec3 dir, double distance,
                                       int damage) {
        EXPECT_EQ(distance, 2);
        return 2 * engine_rule(player, hitter, t, caps, dir, distance, damage);
    };
    p.punch(bob, 1.0, fists(2));
    EXPECT_EQ(p.get_hp(), 18);
    EXPECT_EQ(got, "punch bob -2");
    EXPECT_EQ(*p.get_velocity(), Vec3(0, 0, 6));  // 2 * 1.5 * 2 along the punch

    // A punch handler can take the punch over.
    bool take_over = true;
    // Answering true stops the engine's own damage, so health stays at 18. The answer is read by
    // reference and switched off further down.
    objects->register_on_punchplayer([&](const ObjectRef&, const ObjectRef&, double,
                                         const ToolCapabilities&, Vec3, int) { return take_over; });
    p.punch(bob, 1.0, fists(2));
    EXPECT_EQ(p.get_hp(), 18);

    // With damage off a punch neither hurts nor pushes.
    take_over = false;
    objects->set_enable_damage(false);
    // Clears the push left from before, so that any velocity found after the next punch would be
    // new.
    p.set_velocity({});
    p.punch(bob, 1.0, fists(2));
    EXPECT_EQ(p.get_hp(), 18);
    EXPECT_EQ(*p.get_velocity(), Vec3());
}

}  // namespace
}  // namespace tessera::testing_objects
