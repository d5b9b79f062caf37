// Following a player with food, flopping out of the medium, growing up, mating and grazing.
#include "engine/content/inventory.h"
#include "engine/env/env.h"
#include "engine/media/particles.h"
#include "engine/world/world.h"
#include "mods/MOB/mobs/behaviour.h"
#include "mods/MOB/mobs/tests/mob_fixture.h"

namespace tessera::mobs {
namespace {

void wield(const ObjectRef& player, const std::string& item) {
    // Slot 0 of main is the slot these tests count on as the hand. Whatever lay there is replaced,
    // so one call is enough to change the food held.
    player.get_inventory()->set_stack("main", 0, ItemStack(item));
}

// The distances in the tests follow from these numbers: a player is noticed within 10, approached
// at 1.5 and stood next to within 2. The animation ranges are there so that current_animation can
// report walk or stand.
MobDef cow_def() {
    MobDef d = test_def();
    d.fields["follow"] = Value::list({"default:apple", "default:stick"});
    d.fields["view_range"] = 10;
    d.fields["reach"] = 2;
    d.fields["walk_velocity"] = 1.5;
    d.fields["animation"] =
        Value(Table{{"stand_start", 0}, {"stand_end", 10}, {"walk_start", 20}, {"walk_end", 30}});
    return d;
}

TEST_F(MobTest, FollowsTheFirstConnectedPlayerInRangeOnlyWhileTheyHoldItsFood) {
    define("test:cow", cow_def());
    ObjectRef bob = g.join("bob");
    // Bob stands nearer, at 4 against ann's 6, so a choice by distance would pick him. The choice
    // goes by order of connection.
    bob.set_pos({4, -0.5, 0});
    player.set_pos({6, -0.5, 0});  // ann: connected first
    Mob* cow = add("test:cow", {0, 0, 0});
    // ann, the first in range, holds nothing: nobody is followed, though bob holds an apple.
    wield(bob, "default:apple");
    follow_flop(*cow);
    EXPECT_FALSE(cow->following.is_valid());
    wield(player, "default:stick");
    follow_flop(*cow);
    EXPECT_EQ(cow->following, player);
    EXPECT_EQ(cow->current_animation, "walk");
    const Vec3 v = *last.get_velocity();
    EXPECT_NEAR(v.x, 1.5, 1e-9);  // toward ann along +x
    // Within reach it stands.
    player.set_pos({1.5, -0.5, 0});
    // Ann is 1.5 away, inside the reach of 2: she is still followed, but the cow stops walking.
    follow_flop(*cow);
    EXPECT_EQ(cow->current_animation, "stand");
    EXPECT_NEAR(last.get_velocity()->x, 0, 1e-9);
    // Something else in hand: dropped.
    wield(player, "default:dirt");
    follow_flop(*cow);
    EXPECT_FALSE(cow->following.is_valid());
    // Out of range: dropped as well.
    wield(player, "default:apple");
    follow_flop(*cow);
    EXPECT_EQ(cow->following, player);
    player.set_pos({0, -0.5, 7.8});
    bob.set_pos({0, -0.5, 12});
    // Set by hand, so the empty value at the end shows a player being let go and not merely never
    // picked up.
    cow->following = player;
    // From z -3 to ann's z 7.8 is 10.8, past the view range of 10. She still holds an apple, so
    // distance alone ends the following. Bob, at z 12, is farther still.
    last.set_pos({0, 0, -3});
    follow_flop(*cow);
    EXPECT_FALSE(cow->following.is_valid());
}

TEST_F(MobTest, AKindWithoutFoodNeverFollowsAndOrderStandOnlyTurns) {
    MobDef plain = cow_def();
    // Storing nil takes the food list away, leaving a creature that differs from the cow in this
    // one field.
    plain.fields.set(Value("follow"), Value());
    define("test:plain", plain);
    wield(player, "default:apple");
    player.set_pos({3, -0.5, 0});
    Mob* m = add("test:plain", {0, 0, 0});
    follow_flop(*m);
    EXPECT_FALSE(m->following.is_valid());

    define("test:cow", cow_def());
    Mob* cow = add("test:cow", {0, 0, 0});
    cow->set("order", "stand");
    // Start from a yaw that does not face the player, so that the turn can be seen.
    last.set_yaw(2);
    follow_flop(*cow);
    EXPECT_EQ(cow->following, player);
    // Yaw 0 faces +z here and 3 pi / 2 faces +x, toward ann. She is 3 away, beyond the reach of 2,
    // so it is the order that keeps the cow in place.
    EXPECT_NEAR(*last.get_yaw(), 3 * std::numbers::pi / 2, 1e-9);  // facing +x
    EXPECT_EQ(*last.get_velocity(), Vec3{});
}

TEST_F(MobTest, AnOwnedTraderOrderedToFollowKeepsOnlyItsOwner) {
    MobDef d = cow_def();
    d.fields["type"] = "npc";
    define("test:trader", d);
    ObjectRef bob = g.join("bob");
    player.set_pos({3, -0.5, 0});
    bob.set_pos({0, -0.5, 3});
    Mob* t = add("test:trader", {0, 0, 0});
    t->set("order", "follow");
    t->set("owner", "bob");
    // One call considers one candidate: ann is taken as the first in range and then dropped as not
    // the owner. Bob is not tried in her place, although he is in range too.
    follow_flop(*t);  // ann comes first in connection order: not its owner, dropped
    EXPECT_FALSE(t->following.is_valid());
    // At 30 cells ann is out of the view range of 10, which makes bob the first in range.
    player.set_pos({30, -0.5, 0});
    follow_flop(*t);
    EXPECT_EQ(t->following, bob);  // no food needed
    // Unowned, it follows whoever holds its food.
    t->set("owner", "");
    // Bob's hand is empty. Without the tie to an owner the food rule is back, and he is let go.
    follow_flop(*t);
    EXPECT_FALSE(t->following.is_valid());
}

TEST_F(MobTest, AFlierOutOfItsMediumFlopsAndStandsAgainOnceBack) {
    MobDef d = test_def();
    d.fields["fly"] = true;
    d.fields["fly_in"] = "default:water_source";
    define("test:fish", d);
    Mob* fish = add("test:fish", {0, 0, 0});
    fish->set("standing_in", "air");
    follow_flop(*fish);
    EXPECT_EQ(fish->text("state"), "flop");
    // Out of the water the fish drops at 5 and has no sideways speed.
    EXPECT_EQ(*last.get_velocity(), (Vec3{0, -5, 0}));
    // Both the cell and the standing_in field are changed, so the world and the creature's own
    // record agree on water.
    server().world().set_node({0, 0, 0}, Node{"default:water_source"});
    fish->set("standing_in", "default:water_source");
    follow_flop(*fish);
    EXPECT_EQ(fish->text("state"), "stand");
}

TEST_F(MobTest, KinNames) {
    struct Row {
        const char *a, *b;
        bool kin;
    };
    // The common part must end at an underscore or at the end of a name, so sheepdog is no kin of
    // sheep. The package here has an underscore of its own: cutting the whole name at its first
    // one would leave "mobs" on both sides and make the cow kin of the sheep.
    const Row rows[] = {
        {"mobs_zq:sheep", "mobs_zq:sheep", true},
        {"mobs_zq:sheep_white", "mobs_zq:sheep_black", true},
        {"mobs_zq:sheep", "mobs_zq:sheep_black", true},
        {"mobs_zq:sheep_white", "other:sheep_white", false},
        {"mobs_zq:sheep", "mobs_zq:sheepdog", false},
        {"mobs_zq:cow", "mobs_zq:sheep", false},
        {"sheep", "sheep", true},
        {"sheep_a", "sheep_b", false},  // no package part: only equal names
    };
    for (const Row& r : rows) EXPECT_EQ(is_kin(r.a, r.b), r.kin) << r.a << " " << r.b;
}

TEST_F(MobTest, AChildGrowsUpAfter241Ticks) {
    MobDef d = test_def();
    d.fields["jump_height"] = 6;
    define("test:cow", d);
    // The third argument is stored state in text form, so the creature starts out as a child and
    // already has its half size.
    Mob* calf = add("test:cow", {0, 0, 0}, "return {child = true}");
    EXPECT_NEAR(last.properties()->visual_size.x, 0.5, 1e-9);
    for (int i = 0; i < 240; ++i) breed(*calf);
    EXPECT_TRUE(calf->flag("child"));
    // After 240 calls the timer stands at 240 and the calf is still a child. The next call makes
    // it an adult and sets the timer back to 0.
    EXPECT_EQ(calf->num("hornytimer"), 240);
    breed(*calf);
    EXPECT_FALSE(calf->flag("child"));
    EXPECT_EQ(calf->num("hornytimer"), 0);
    EXPECT_NEAR(last.properties()->visual_size.x, 1, 1e-9);
    // Index 4 is the upper y of the box. It is back at 0.5, so the box grows along with the visual
    // size.
    EXPECT_NEAR(last.properties()->collisionbox[4], 0.5, 1e-9);
    EXPECT_EQ(*last.get_velocity(), (Vec3{0, 6, 0}));  // jumps clear of the ground

    int grown = 0;
    d.hooks.on_grown = [&](Mob&) { ++grown; };
    define("test:calf", d);
    // Starting at 240 puts the calf one call away from growing up.
    Mob* c2 = add("test:calf", {0, 0, 0}, "return {child = true, hornytimer = 240}");
    breed(*c2);
    EXPECT_EQ(grown, 1);
    // With an on_grown hook the upward jump is left out: jump_height is still 6, yet the velocity
    // stays zero.
    EXPECT_EQ(*last.get_velocity(), Vec3{});
}

TEST_F(MobTest, TheMatingCycleOpensFor40TicksAndEndsAt240) {
    define("test:cow", test_def());
    Mob* cow = add("test:cow", {0, 0, 0});
    cow->set("horny", true);
    cow->set("hornytimer", 0);
    struct Row {
        int ticks;  // ticks run from the start
        bool horny;
        int timer;
    };
    const Row rows[] = {{1, true, 1},     {40, true, 40},  {41, true, 41},
                        {239, true, 239}, {240, false, 0}, {241, false, 0}};
    int done = 0;
    for (const Row& r : rows) {
        // The count of ticks carries on from row to row, so the second row adds 39 calls to the
        // one already made. No partner is near, so nothing but these calls moves the timer.
        for (; done < r.ticks; ++done) breed(*cow);
        EXPECT_EQ(cow->flag("horny"), r.horny) << r.ticks;
        EXPECT_EQ(cow->num("hornytimer"), r.timer) << r.ticks;
    }
    // Hearts show only while the window is open.
    const int before = server().particles().next_id();
    cow->set("horny", true);
    // The timer goes up before the window is tested. From 40 it becomes 41 and shows no hearts;
    // from 39 it becomes 40, still inside, and starts one effect.
    cow->set("hornytimer", 40);
    breed(*cow);  // 41: closed
    EXPECT_EQ(server().particles().next_id(), before);
    cow->set("hornytimer", 39);
    breed(*cow);
    EXPECT_EQ(server().particles().next_id(), before + 1);
}

// Sets up two cows of one owner, 2 cells apart, both horny with the timer at 1, so a single breed
// call can pair them. The on_breed hook notes each partner and answers with allow, which makes the
// length of partners the number of hook runs. The pointers a and b are good only while a_ref and
// b_ref are valid.
class BreedTest : public MobTest {
protected:
    void SetUp() override {
        MobDef d = test_def();
        d.fields["child_texture"] = Value::list({Value::list({"calf.png"})});
        d.hooks.on_breed = [this](Mob&, const ObjectRef& partner) {
            partners.push_back(partner);
            return allow;
        };
        define("test:cow", d);
        a = add("test:cow", {0, 0, 0});
        a_ref = last;
        b = add("test:cow", {2, 0, 0});
        b_ref = last;
        for (Mob* m : {a, b}) {
            m->set("horny", true);
            m->set("hornytimer", 1);
            m->set("owner", "ann");
        }
    }
    std::vector<ObjectRef> babies() {
        std::vector<ObjectRef> out;
        for (const ObjectRef& o : server().objects().all_objects())
            if (o.get_entity_name() == "test:cow" && !(o == a_ref) && !(o == b_ref))
                out.push_back(o);
        return out;
    }
    Mob *a = nullptr, *b = nullptr;
    ObjectRef a_ref, b_ref;
    bool allow = true;
    std::vector<ObjectRef> partners;
};

TEST_F(BreedTest, TwoFedKinAdultsGetAHalfSizeTamedBabyFiveSecondsLater) {
    breed(*a);
    // Pairing moves both timers past the window's last tick, 40. This keeps the partner from
    // starting a second birth when its own turn comes.
    EXPECT_EQ(a->num("hornytimer"), 41);
    EXPECT_EQ(b->num("hornytimer"), 41);
    breed(*b);  // its window is closed now: no second baby
    // 4.9 s and then 0.2 s put the checks on either side of the 5 second wait.
    g.step(4.9);
    EXPECT_TRUE(babies().empty());
    g.step(0.2);
    ASSERT_EQ(babies().size(), 1u);
    ASSERT_EQ(partners.size(), 1u);
    // The hook is handed the other parent: a began the mating, so it gets b.
    EXPECT_EQ(partners[0], b_ref);
    const ObjectRef baby = babies()[0];
    Mob* m = mob(baby);
    EXPECT_TRUE(m->flag("child"));
    EXPECT_TRUE(m->flag("tamed"));
    EXPECT_EQ(m->text("owner"), "ann");
    // The baby appears where a stands, not halfway between the parents.
    EXPECT_EQ(*baby.get_pos(), (Vec3{0, 0, 0}));
    const ObjectProperties* p = baby.properties();
    EXPECT_EQ(p->textures, std::vector<std::string>{"calf.png"});
    EXPECT_NEAR(p->visual_size.x, 0.5, 1e-9);
    EXPECT_NEAR(p->collisionbox[4], 0.25, 1e-9);
    // The stored table counts from 1, so its entry 2 is the lower y, while the array above counts
    // from 0 and has the upper y at 4. Half of an adult's 0.5 gives 0.25 both ways.
    EXPECT_NEAR(m->get("collisionbox").get(Value(2)).as_number(), -0.25, 1e-9);
}

TEST_F(BreedTest, OnBreedFalseCancelsAndAGoneParentHasNoBaby) {
    allow = false;
    breed(*a);
    g.step(5.1);
    EXPECT_TRUE(babies().empty());
    // The hook did run once. It is its answer, not a failed pairing, that cancels the birth.
    ASSERT_EQ(partners.size(), 1u);

    allow = true;
    for (Mob* m : {a, b}) m->set("hornytimer", 1);
    breed(*a);
    // Removed while the birth is still pending, so the delayed step must cope with a parent that
    // no longer exists. The pointer a must not be used after this.
    a_ref.remove();
    g.step(5.1);
    EXPECT_TRUE(babies().empty());
    EXPECT_EQ(partners.size(), 1u);  // the hook never ran for the parent that is gone
}

TEST_F(BreedTest, TheActiveLimitTellsTheOwnerAndMakesNoBaby) {
    mobs().settings.mob_active_limit = 5;
    // Equal to the limit is already too many: 5 of 5 refuses the birth.
    mobs().active_mobs = 5;
    breed(*a);
    // The mating is spent all the same: the timer has moved past the window although no baby will
    // come.
    EXPECT_EQ(a->num("hornytimer"), 41);
    g.step(5.1);
    EXPECT_TRUE(babies().empty());
    EXPECT_EQ(g.chat_lines("ann"),
              std::vector<std::string>{"ann Active Mob Limit Reached!  (5 / 5)"});
}

TEST_F(BreedTest, APartnerMustBeKinInItsWindowAndWithinThreeCells) {
    // At 41 the partner's window is closed, so a finds nobody and its timer just counts on from 1
    // to 2.
    b->set("hornytimer", 41);
    breed(*a);
    EXPECT_EQ(a->num("hornytimer"), 2);  // no partner: the window stays open
    b->set("hornytimer", 1);
    b_ref.set_pos({3.5, 0, 0});
    breed(*a);
    EXPECT_EQ(a->num("hornytimer"), 3);
    // 3.5 cells was too far and 2.9 is near enough, on either side of the limit of 3.
    b_ref.set_pos({2.9, 0, 0});
    breed(*a);
    EXPECT_EQ(a->num("hornytimer"), 41);
}

class GrazeTest : public MobTest {
protected:
    void SetUp() override {
        MobDef d = test_def();
        // With a rate of 1 no call is skipped by chance, so each test can count on a single call
        // to replace.
        d.fields["replace_rate"] = 1;
        d.hooks.on_replace = [this](Mob&, Vec3 pos, const std::string& o, const std::string& n) {
            // One text holds the old kind, the new kind and the height of the cell, so a single
            // comparison checks all the hook was given.
            calls.push_back(o + ">" + n + "@" + std::to_string(pos.round().y));
            return allow;
        };
        def = d;
    }
    Mob* sheep(const Value& what, const Value& with = Value(), double offset = 0) {
        // Works on a copy, so the fields of one case do not leak into the next.
        MobDef d = def;
        d.fields["replace_what"] = what;
        // Left out when nil, for the lists whose entries carry their own replacement and offset.
        if (!with.is_nil()) d.fields["replace_with"] = with;
        d.fields["replace_offset"] = offset;
        define("test:sheep", d);
        return add("test:sheep", {0, 0, 0});
    }
    std::string floor() { return server().world().get_node({0, -1, 0}).name; }
    MobDef def;
    bool allow = true;
    std::vector<std::string> calls;
};

TEST_F(GrazeTest, GroupAndListMatchesHandTheActualBlockToOnReplace) {
    server().world().set_node({0, -1, 0}, Node{"default:dirt_with_grass"});
    struct Row {
        Value what;
        std::string want_old;
    };
    const Row rows[] = {
        {Value("default:dirt_with_grass"), "default:dirt_with_grass"},
        {Value("group:soil"), "default:dirt_with_grass"},
        {Value::list({"default:sand", "default:dirt_with_grass"}), "default:dirt_with_grass"},
    };
    for (const Row& r : rows) {
        calls.clear();
        allow = false;
        // The offset of -1 turns the creature's y 0 into y -1, the floor cell.
        Mob* m = sheep(r.what, Value("default:dirt"), -1);
        replace(*m, {0, 0, 0});
        ASSERT_EQ(calls.size(), 1u);
        // The hook gets the name of the block found, even where the rule that matched was a group
        // or a list.
        EXPECT_EQ(calls[0], r.want_old + ">default:dirt@-1");
        EXPECT_EQ(floor(), "default:dirt_with_grass");  // false keeps the block
        allow = true;
        replace(*m, {0, 0, 0});
        EXPECT_EQ(floor(), "default:dirt");
        // Grass goes back for the next row, because the second call has just turned it into dirt.
        server().world().set_node({0, -1, 0}, Node{"default:dirt_with_grass"});
        last.remove();
    }
}

TEST_F(GrazeTest, TriplesAndTheConditionsThatStopGrazing) {
    server().world().set_node({0, -1, 0}, Node{"default:dirt_with_grass"});
    // An inner list holds the kind to eat, what replaces it and the height offset, so neither
    // replace_with nor replace_offset is needed.
    Mob* m = sheep(Value::list({Value::list({"default:dirt_with_grass", "default:dirt", -1})}));
    m->set("child", true);
    replace(*m, {0, 0, 0});
    m->set("child", false);
    // Being a child, moving downward and griefing switched off are tried one at a time. Each is
    // undone before the next, so each one alone must stop the grazing.
    last.set_velocity({0, -1, 0});
    replace(*m, {0, 0, 0});
    last.set_velocity({});
    mobs().settings.mobs_griefing = false;
    replace(*m, {0, 0, 0});
    // The hook was not even asked, so these conditions are tested before it.
    EXPECT_TRUE(calls.empty());
    mobs().settings.mobs_griefing = true;
    // With nothing in the way the same creature does graze, which shows that the earlier calls
    // were stopped by their conditions and not by the setup.
    replace(*m, {0, 0, 0});
    EXPECT_EQ(floor(), "default:dirt");
    last.remove();
    // A kind name that is not registered never matches, not even itself.
    server().world().set_node({0, 0, 0}, Node{"test:nothing"});
    Mob* u = sheep(Value("test:nothing"), Value("default:dirt"));
    replace(*u, {0, 0, 0});
    // The one call is the successful graze above; the unregistered kind added none.
    EXPECT_TRUE(calls.size() == 1u);
}

}  // namespace
}  // namespace tessera::mobs
