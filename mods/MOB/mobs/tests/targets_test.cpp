// Who a creature picks a fight with, what it flees from, and the melee/shooting switch.
#include <numbers>

#include "engine/world/world.h"
#include "mods/MOB/mobs/behaviour.h"
#include "mods/MOB/mobs/tests/mob_fixture.h"

namespace tessera::mobs {
namespace {

// The overrides in extra go in last, so a caller can replace any default set here, attack_chance
// included. With view_range 10, a candidate 3 cells off is in range and one 40 cells off is not,
// which the tests below rely on.
MobDef scanner_def(const std::string& type, Table extra = {}) {
    MobDef d = test_def(type);
    d.fields["view_range"] = 10;
    d.fields["attack_chance"] = 0;  // every draw of 1..100 exceeds it
    for (auto& [k, v] : extra) d.fields.set(k, v);
    return d;
}

// Each row defines a kind of its own, puts one candidate 3 cells away, runs general_attack once
// and expects either a full pick or none. The three plain kinds serve as candidates, while the
// scanners get their flags from the row.
TEST_F(MobTest, TargetEligibilityByTypeFlagsAndSpecificAttack) {
    define("test:animal", test_def("animal"));
    define("test:monster", test_def("monster"));
    define("test:npc", test_def("npc"));
    struct Row {
        const char* type;
        Table extra;
        const char* candidate;  // "player" or a kind
        bool picked;
    };
    const Row rows[] = {
        {"monster", {}, "player", true},
        {"animal", {}, "player", false},  // only monsters pick players
        {"npc", {}, "player", false},
        {"monster", {{"attack_players", false}}, "player", false},
        {"monster", {{"specific_attack", Value::list({"test:animal"})}}, "player", false},
        {"monster", {{"specific_attack", Value::list({"player"})}}, "player", true},
        {"monster", {}, "test:animal", false},
        {"monster", {{"attack_animals", true}}, "test:animal", true},
        {"animal",
         {{"attack_animals", true}, {"specific_attack", Value::list({"test:animal"})}},
         "test:animal",
         true},
        {"monster",
         {{"attack_animals", true}, {"specific_attack", Value::list({"test:npc"})}},
         "test:animal",
         false},
        {"monster", {{"specific_attack", Value::list({"test:animal"})}}, "test:animal", false},
        {"monster", {}, "test:monster", false},
        {"monster", {{"attacks_monsters", true}}, "test:monster", true},
        {"monster", {}, "test:npc", true},  // attack_npcs is on by default
        {"monster", {{"attack_npcs", false}}, "test:npc", false},
        {"monster", {{"attack_npcs", true}, {"passive", true}}, "test:npc", false},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(n));
        // Every row gets a new name, test:scanner0, test:scanner1 and so on, so the flags of one
        // row cannot carry over into the next.
        const std::string name = "test:scanner" + std::to_string(n++);
        define(name, scanner_def(r.type, r.extra));
        std::string cand = r.candidate;
        ObjectRef target;
        if (cand == "player") {
            player.set_pos({3, -0.5, 0});
            target = player;
        } else {
            // At 40 cells the player is beyond the view_range of 10, which leaves the added
            // creature as the candidate under test.
            player.set_pos({0, -0.5, 40});
            add(cand, {3, 0, 0});
            // The candidate's reference has to be saved here, because last moves on to the scanner
            // as soon as that is added.
            target = last;
        }
        Mob* m = add(name, {0, 0, 0});
        general_attack(*m);
        EXPECT_EQ(m->attack == target, r.picked);
        // A pick has two effects, the stored target and the state, and a row must show both or
        // neither.
        EXPECT_EQ(m->text("state") == "attack", r.picked);
        // By now last is the scanner. Scanner and candidate both go, so the next row does not find
        // them within its 10 cells; the player is shared by all rows and is just moved.
        last.remove();
        if (!(target == player)) target.remove();
    }
    // A creature of its own kind is never a target, whatever its flags.
    define("test:wolf", scanner_def("animal", {{"attack_animals", true}}));
    // Two wolves 3 cells apart, with attack_animals on. A different kind of animal at that
    // distance is picked in the table above, so the shared kind is what rules this one out.
    add("test:wolf", {3, 0, 0});
    player.set_pos({0, -0.5, 40});
    Mob* wolf = add("test:wolf", {0, 0, 0});
    general_attack(*wolf);
    EXPECT_FALSE(wolf->attack.is_valid());
}

TEST_F(MobTest, WithDamageOffNoCreaturePicksAPlayer) {
    // Apart from this setting the scene is the first row of the eligibility table, where the
    // player is picked.
    mobs().settings.enable_damage = false;
    define("test:monster", scanner_def("monster"));
    player.set_pos({3, -0.5, 0});
    Mob* m = add("test:monster", {0, 0, 0});
    general_attack(*m);
    EXPECT_FALSE(m->attack.is_valid());
}

TEST_F(MobTest, DocileByDayRestsStrictlyBetweenTwoTenthsAndEightTenths) {
    define("test:monster", scanner_def("monster", {{"docile_by_day", true}}));
    player.set_pos({3, -0.5, 0});
    struct Row {
        std::optional<double> time;  // nothing: before the first environment check
        bool scans;
    };
    // Both ends of the range still scan, 0.2 and 0.8, while 0.21 and 0.5 rest. A creature with no
    // time set rests as well, so an unset time counts as day.
    const Row rows[] = {{0.1, true}, {0.2, true},   {0.5, false},         {0.8, true},
                        {0.9, true}, {0.21, false}, {std::nullopt, false}};
    for (const Row& r : rows) {
        Mob* m = add("test:monster", {0, 0, 0});
        // For the empty row the field is left untouched, since storing some default would test a
        // known time instead.
        if (r.time) m->set("time_of_day", *r.time);
        EXPECT_EQ(day_docile(*m), !r.scans);
        general_attack(*m);
        EXPECT_EQ(m->attack.is_valid(), r.scans) << r.time.value_or(-1);
        last.remove();
    }
}

TEST_F(MobTest, TheNearestInSightIsPickedAndTheEarlierWinsATie) {
    define("test:prey", test_def("animal"));
    define("test:monster", scanner_def("monster", {{"attack_animals", true}}));
    player.set_pos({0, -0.5, 40});
    // The prey stand at distances 4, 4, 3 and 0 from the scanner. The order in which they are
    // added matters for the tie between the first two.
    add("test:prey", {0, 0, 4});
    const ObjectRef north = last;
    add("test:prey", {0, 0, -4});
    add("test:prey", {-3, 0, 0});
    const ObjectRef west = last;
    add("test:prey", {0, 0, 0});  // where the scanner stands: distance 0 is never picked
    Mob* m = add("test:monster", {0, 0, 0});
    // Kept so that this scanner can be removed later while the prey stay in place.
    const ObjectRef self = last;
    // A wall between it and the nearest.
    for (int y = 0; y <= 2; ++y) server().world().set_node({-2, y, 0}, Node{"default:stone"});
    // The wall at x = -2 hides the prey at x = -3, so the choice falls to the two at distance 4.
    general_attack(*m);
    EXPECT_EQ(m->attack, north);  // the first of the two at 4
    self.remove();
    for (int y = 0; y <= 2; ++y) server().world().set_node({-2, y, 0}, Node{"air"});
    // A new scanner is used for the second look, because the first one already holds a target and
    // is in its attack state.
    m = add("test:monster", {0, 0, 0});
    general_attack(*m);
    EXPECT_EQ(m->attack, west);
}

TEST_F(MobTest, AnAttackChanceOf100NeverAttacks) {
    // A draw from 1 to 100 has to exceed the chance, and no draw exceeds 100. This is the opposite
    // end from the 0 that scanner_def sets.
    define("test:monster", scanner_def("monster", {{"attack_chance", 100}}));
    player.set_pos({3, -0.5, 0});
    Mob* m = add("test:monster", {0, 0, 0});
    // Fifty scans, so that a pick that merely happens seldom would very likely show up.
    for (int i = 0; i < 50; ++i) general_attack(*m);
    EXPECT_FALSE(m->attack.is_valid());
    // An attacking creature keeps its target.
    const ObjectRef other = g.join("bob");
    m->set("state", "attack");
    // The state already says attack, so do_attack must leave the target field as it is. That field
    // is empty here, and it staying empty shows that bob was not stored.
    do_attack(*m, other);
    EXPECT_FALSE(m->attack.is_valid());
}

TEST_F(MobTest, FleesFromAStrangerInSightButNotFromItsOwner) {
    define("test:wolf", test_def("animal"));
    define("test:hare",
           scanner_def("animal", {{"runaway_from", Value::list({"player", "test:wolf"})}}));
    // The player stands due +x of the hare, for which the check below uses a yaw of 3 * pi / 2,
    // about 4.712. Adding 3 gives about 7.712, so the expected target_yaw is not wrapped back into
    // one turn.
    player.set_pos({3, -0.5, 0});
    Mob* hare = add("test:hare", {0, 0, 0});
    // Player and hare stay where they are for both calls. Clearing the owner is what turns the
    // same player into a threat.
    hare->set("owner", "ann");
    do_runaway_from(*hare);
    EXPECT_EQ(hare->text("state"), "stand");
    hare->set("owner", "");
    // Set beforehand so that the check below can show that fleeing also ends the following.
    hare->following = player;
    do_runaway_from(*hare);
    EXPECT_EQ(hare->text("state"), "runaway");
    EXPECT_EQ(hare->num("runaway_timer"), 3);
    EXPECT_FALSE(hare->following.is_valid());
    // Turned toward the threat plus 3 radians, over 3 steps.
    EXPECT_NEAR(hare->num("target_yaw"), 3 * std::numbers::pi / 2 + 3, 1e-9);
    EXPECT_EQ(hare->num("delay"), 3);
    // A feared kind behind a wall is not seen.
    player.set_pos({0, -0.5, 40});
    // The wolf is 4 cells off and within range, and the player is out of it, so the wall at x = -2
    // is the one thing between the hare and a reason to run.
    add("test:wolf", {-4, 0, 0});
    for (int y = 0; y <= 2; ++y) server().world().set_node({-2, y, 0}, Node{"default:stone"});
    Mob* h2 = add("test:hare", {0, 0, 0});
    do_runaway_from(*h2);
    EXPECT_EQ(h2->text("state"), "stand");
}

TEST_F(MobTest, TheBehaviourTickScansOnceASecondAndTheFightThenRunsEveryStep) {
    define("test:monster", scanner_def("monster"));
    player.set_pos({3, -0.5, 0});
    Mob* m = add("test:monster", {0, 0, 0});
    // Half a second is short of the one-second scan; the next step brings the sum to 1.1 and the
    // scan takes place.
    g.step(0.5);
    EXPECT_EQ(m->text("state"), "stand");
    g.step(0.6);
    EXPECT_EQ(m->text("state"), "attack");
    EXPECT_EQ(m->attack, player);
}

TEST_F(MobTest, DogswitchFlipsOnceItsCountPassesTheMaximum) {
    MobDef d = test_def("monster");
    // Mode 1 lasts until its count passes 5 and mode 2 until its count passes 2. The calls below
    // add up to 2.5, 5.0 and 5.1, where the mode turns to 2, and then a single 2.1 turns it back
    // to 1.
    d.fields["dogshoot_switch"] = 1;
    d.fields["dogshoot_count_max"] = 5;
    d.fields["dogshoot_count2_max"] = 2;
    define("test:archer", d);
    Mob* m = add("test:archer");
    EXPECT_EQ(dogswitch(*m), 0);  // no dtime: nothing counted
    EXPECT_EQ(m->num("dogshoot_count"), 0);
    EXPECT_EQ(dogswitch(*m, 2.5), 1);
    EXPECT_EQ(dogswitch(*m, 2.5), 1);  // exactly 5: not past it
    EXPECT_EQ(dogswitch(*m, 0.1), 2);
    // The count restarts at the flip. Were 5.1 carried over, mode 2 would end on its first counted
    // step.
    EXPECT_EQ(m->num("dogshoot_count"), 0);
    EXPECT_EQ(dogswitch(*m, 2.1), 1);
    define("test:plain", test_def("monster"));
    // This kind is given no dogshoot_switch here, and even a step of 10 leaves the result at 0.
    EXPECT_EQ(dogswitch(*add("test:plain"), 10), 0);
}

}  // namespace
}  // namespace tessera::mobs
