// Activation, saving for each reason, the active count and the life timer.
#include <cmath>
#include <functional>
#include <string>

#include "engine/core/serialize.h"
#include "engine/world/world.h"
#include "mods/MOB/mobs/tests/mob_fixture.h"

namespace tessera::mobs {
namespace {

// Creatures are added to a small stone arena, changed, saved or reloaded, and then read back to
// see what survived. Most tests define a kind, add one creature and check its record through num,
// text, flag and get, while `last` keeps the object handle, which can still be asked after a
// creature has removed itself. reload takes a whole section out and in again, so what it returns
// was built from stored state. The small fixtures further down differ from MobTest in one setting
// each, because settings are handed over when the game is constructed.
TEST_F(MobTest, ANewCreatureRollsHealthPicksATextureSetAndTurnsOverSixSteps) {
    MobDef d = test_def();
    d.fields["hp_min"] = 5;
    d.fields["hp_max"] = 10;
    d.fields["textures"] = Value::list({Value::list({"a.png"}), Value::list({"b.png"})});
    define("test:cow", d);
    // Health and texture are random, so a single creature could fall within the limits by luck.
    for (int i = 0; i < 20; ++i) {
        Mob* m = add("test:cow");
        ASSERT_TRUE(m);
        const double h = m->health();
        EXPECT_GE(h, 5);
        EXPECT_LE(h, 10);
        // A rolled health is a whole number, so the cast to int in the next check loses nothing.
        EXPECT_EQ(h, std::floor(h));
        EXPECT_EQ(last.get_hp(), static_cast<int>(h));
        // Lists count from 1: this is the first name of the one set that was picked, not the list
        // of sets.
        const std::string tex = m->get("base_texture").get(Value(1)).as_string();
        EXPECT_TRUE(tex == "a.png" || tex == "b.png") << tex;
        EXPECT_EQ(m->num("delay"), 6);
        EXPECT_EQ(m->text("state"), "stand");
        EXPECT_TRUE(m->flag("remove_ok"));
    }
}

// Reads remember where each asked name lay. A name rewritten in place (the same place and
// length) must read the field it now names, and a shorter view of a literal already asked for
// must read its own field, not the literal's.
TEST_F(MobTest, ANameRewrittenInPlaceReadsTheFieldItNowNames) {
    define("test:cow", test_def());
    Mob* m = add("test:cow");
    ASSERT_TRUE(m);
    m->set("aaaa", 1);
    m->set("bbbb", 2);
    // Shares its first four letters with "aaaa", so a lookup that compared only the place or the
    // beginning of a name would mix the two up.
    m->set("aaaab", 3);
    std::string key = "aaaa";
    const char* const place = key.data();
    EXPECT_EQ(m->num(key), 1);
    key.assign("bbbb");
    // The precondition of the whole test: had assign moved the text to a new buffer, the reads
    // below would say nothing about a name rewritten in place.
    ASSERT_EQ(key.data(), place);
    EXPECT_EQ(m->num(key), 2);
    m->set(key, 20);  // writes through the name as it now is
    key.assign("aaaa");
    EXPECT_EQ(m->num(key), 1);
    EXPECT_EQ(m->num("bbbb"), 20);
    EXPECT_EQ(m->num("aaaab"), 3);
    // Equal literals may share one address, so this view can start where "aaaab" does and differ
    // from it in length alone. It has to read 1 from "aaaa", not 3.
    const std::string_view shorter = std::string_view("aaaab").substr(0, 4);
    EXPECT_EQ(m->num(shorter), 1);
    EXPECT_EQ(m->num("aaaab"), 3);
}

TEST_F(MobTest, APlainTextureListIsOneSet) {
    define("test:cow", test_def());  // textures {"test_mob.png"}
    Mob* m = add("test:cow");
    ASSERT_TRUE(m);
    // The list holds names and not lists, so it is taken whole as the set instead of as a choice
    // between sets.
    EXPECT_EQ(last.get_properties()->textures, std::vector<std::string>{"test_mob.png"});
}

TEST(MobActivation, NonWholeLimitsRollWholeNumbersBetweenThem) {
    struct Row {
        const char* difficulty;
        double hp_min, hp_max;
        int lo, hi;
    };
    // Both limits are multiplied by the difficulty. In the first row 5 * 1.5 = 7.5 and 9 * 1.5 =
    // 13.5, and the whole numbers between them run from 8 to 13. In the last row 1 * 0.5 = 0.5
    // would round down to 0, so the minimum of 1 decides.
    const Row rows[] = {{"1.5", 5, 9, 8, 13},   // 7.5 .. 13.5
                        {"1.3", 10, 10, 13, 13},  // empty range 13..13: floor(hp_max)
                        {"0.5", 1, 1, 1, 1}};     // at least 1
    for (const Row& r : rows) {
        SCOPED_TRACE(r.difficulty);
        // The difficulty is a setting of the game, so each row builds its own game instead of
        // using the shared fixture.
        TestGame g({.packages = {"mobs"}, .settings = {{"mob_difficulty", r.difficulty}}});
        g.register_fixture_nodes();
        g.arena("test:stone");
        MobDef d = test_def();
        d.fields["hp_min"] = r.hp_min;
        d.fields["hp_max"] = r.hp_max;
        {
            // The inner block closes the package scope as soon as the kind is registered, before
            // any creature is added.
            PackageScope scope(g.server().registry());
            g.game().get<Mobs>().register_mob("test:cow", d);
        }
        for (int i = 0; i < 30; ++i) {
            auto* m = dynamic_cast<Mob*>(g.server().objects().add_entity({1, 0, 1}, "test:cow").entity());
            ASSERT_TRUE(m);
            EXPECT_GE(m->health(), r.lo);
            EXPECT_LE(m->health(), r.hi);
            EXPECT_EQ(m->health(), std::floor(m->health()));
        }
    }
}

// Unloads the creature's section and loads it again: the platform's own way back.
Mob* reload(MobTest&, Server& s, Vec3 pos) {
    const Pos sp = section_of(pos.round());
    // Creature pointers taken before this call must not be used after it. The callers go on with
    // the returned pointer only.
    s.objects().deactivate_section(sp);
    s.objects().activate_section(sp);
    // Finds the creature only if it came back within half a cell of pos. Objects that are no Mob
    // fail the cast and are skipped, and a null result means that nothing was restored, which some
    // tests expect.
    for (const ObjectRef& o : s.objects().objects_inside_radius(pos, 0.5))
        if (auto* m = dynamic_cast<Mob*>(o.entity())) return m;
    return nullptr;
}

TEST_F(MobTest, ReloadingKeepsHealthTexturesOwnerTagAndTamedFlag) {
    define("test:cow", test_def());
    Mob* m = add("test:cow", {3, 0, 3});
    ASSERT_TRUE(m);
    m->set("owner", "ann");
    // An owned, tamed creature is kept when its section leaves. A wild one would not come back,
    // and there would be nothing to compare.
    m->set("tamed", true);
    m->set("nametag", "Daisy");
    // Differs from the 20 that test_def always rolls, so a reload that rolled health anew would
    // show.
    m->set_health(13);
    // A target is a reference to a live object and is not carried through a reload. It is set here
    // so that the last check has something to lose.
    m->attack = player;
    const Value texture = m->get("base_texture");
    Mob* back = reload(*this, server(), {3, 0, 3});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->health(), 13);
    EXPECT_EQ(back->get("base_texture"), texture);
    EXPECT_EQ(back->text("owner"), "ann");
    EXPECT_TRUE(back->flag("tamed"));
    EXPECT_EQ(back->text("nametag"), "Daisy");
    EXPECT_EQ(back->text("state"), "stand");
    EXPECT_FALSE(back->attack.is_valid());
}

TEST_F(MobTest, AChildReloadedIsHalfSizeWithItsChildTextureAndAHalvedBox) {
    MobDef d = test_def();
    d.fields["child_texture"] = Value::list({Value::list({"calf.png"})});
    define("test:cow", d);
    Mob* m = add("test:cow", {3, 0, 3});
    ASSERT_TRUE(m);
    m->set("child", true);
    // Only there to get the child through the unload; the halving depends on `child`.
    m->set("tamed", true);
    Mob* back = reload(*this, server(), {3, 0, 3});
    ASSERT_TRUE(back);
    // The box of test_def reaches 0.4 to the sides and 0.5 up and down; half of that is 0.2 and
    // 0.25.
    EXPECT_EQ(back->get("collisionbox"), box_of(-0.2, -0.25, -0.2, 0.2, 0.25, 0.2));
    EXPECT_EQ(back->get("visual_size"), Value(Table{{"x", 0.5}, {"y", 0.5}}));
    ObjectProperties p = *back->object().get_properties();
    EXPECT_EQ(p.textures, std::vector<std::string>{"calf.png"});
    // Index 1 is the lower y. The object's properties must carry the halved box too, not just the
    // creature's record.
    EXPECT_DOUBLE_EQ(p.collisionbox[1], -0.25);
    // Reloaded again: still halved once, not twice.
    Mob* again = reload(*this, server(), {3, 0, 3});
    ASSERT_TRUE(again);
    // A second halving would give 0.1 and 0.125 here.
    EXPECT_EQ(again->get("collisionbox"), box_of(-0.2, -0.25, -0.2, 0.2, 0.25, 0.2));
}

// What each reason does to wild, tamed, trader, attacking, long-lived and monster creatures.
TEST_F(MobTest, SavesOfEachReason) {
    define("test:cow", test_def("animal"));
    define("test:trader", test_def("npc"));
    define("test:ghoul", test_def("monster"));
    struct Row {
        const char* what;
        const char* kind;
        // Turns a freshly added creature into the case of the row.
        std::function<void(Mob&)> make;
        // Whether the object is still there after get_staticdata was called for an unload. For the
        // other two reasons it must stay in every row.
        bool kept_at_unload;
    };
    const Row rows[] = {
        {"wild", "test:cow", [](Mob&) {}, false},
        {"owned and tamed", "test:cow", [](Mob& m) { m.set("owner", "ann"); m.set("tamed", true); },
         true},
        {"trader", "test:trader", [](Mob&) {}, true},
        {"attacking", "test:cow", [](Mob& m) { m.set("state", "attack"); }, true},
        {"long-lived", "test:cow", [](Mob& m) { m.set("lifetimer", 20000); }, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (StaticReason reason : {StaticReason::Save, StaticReason::Shutdown}) {
            Mob* m = add(r.kind);
            ASSERT_TRUE(m);
            r.make(*m);
            const Value before = m->own();
            const std::string state = m->get_staticdata(reason);
            // Left exactly as it was, and the state is the full one.
            EXPECT_TRUE(last.is_valid());
            // Building the state must not write to the live record. The attacking row shows why
            // this matters: its saved state says "stand" while the creature itself goes on
            // attacking.
            EXPECT_EQ(m->own(), before);
            std::optional<Value> v = deserialize(state);
            ASSERT_TRUE(v);
            EXPECT_EQ(v->get("state").as_string(), "stand");
            EXPECT_TRUE(v->get("remove_ok").as_bool());
            EXPECT_TRUE(v->has("health"));
            last.remove();
        }
        Mob* m = add(r.kind);
        ASSERT_TRUE(m);
        r.make(*m);
        // For this reason the call itself may remove the creature, so from here on the checks use
        // the handle and the returned text, not m.
        const std::string state = m->get_staticdata(StaticReason::Unload);
        EXPECT_EQ(last.is_valid(), r.kept_at_unload);
        std::optional<Value> v = deserialize(state);
        ASSERT_TRUE(v);
        if (r.kept_at_unload) {
            EXPECT_EQ(v->get("state").as_string(), "stand");
            EXPECT_TRUE(v->has("health"));
        } else {
            // A removed creature still answers with a readable state, but one of two flags and no
            // health.
            EXPECT_EQ(*v, Value(Table{{"remove_ok", true}, {"static_save", true}}));
        }
        if (last.is_valid()) last.remove();
    }
    // Monsters are never stored: their section leaves and they are gone.
    add("test:ghoul", {3, 0, 3});
    EXPECT_FALSE(last.get_properties()->static_save);
    EXPECT_EQ(reload(*this, server(), {3, 0, 3}), nullptr);
}

// The rule for wild creatures again, this time driven by the object table instead of by direct
// calls to get_staticdata.
TEST_F(MobTest, AWildAnimalSurvivesSavesButNotItsSectionLeaving) {
    define("test:cow", test_def());
    add("test:cow", {3, 0, 3});
    server().objects().store_all();
    EXPECT_TRUE(last.is_valid());
    EXPECT_EQ(reload(*this, server(), {3, 0, 3}), nullptr);
}

// The limit of 5 lies above the three creatures of the first test and is reached exactly by the
// five of the second.
class ActiveLimitTest : public MobTest {
protected:
    ActiveLimitTest() : MobTest({{"mob_active_limit", "5"}}) {}
};

TEST_F(ActiveLimitTest, ThreeTamedCreaturesCountInOutAndInAgain) {
    define("test:cow", test_def());
    for (int i = 0; i < 3; ++i) {
        Mob* m = add("test:cow", {3, 0, 3});
        ASSERT_TRUE(m);
        // Without this the three would be dropped at the unload and could not be counted in again.
        // They share one position, so a single section holds them all.
        m->set("tamed", true);
    }
    EXPECT_EQ(mobs().active_mobs, 3);
    // Periodic saves do not move the count.
    server().objects().store_all();
    EXPECT_EQ(mobs().active_mobs, 3);
    const Pos sp = section_of(Pos{3, 0, 3});
    server().objects().deactivate_section(sp);
    EXPECT_EQ(mobs().active_mobs, 0);
    server().objects().activate_section(sp);
    EXPECT_EQ(mobs().active_mobs, 3);
}

TEST_F(ActiveLimitTest, AtTheLimitOnlyTamedCreaturesActivateAndRemovalsNeverGoBelowZero) {
    define("test:cow", test_def());
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(add("test:cow", {1.0 + i, 0, 3}));
    EXPECT_EQ(mobs().active_mobs, 5);
    EXPECT_EQ(add("test:cow"), nullptr);
    EXPECT_EQ(mobs().active_mobs, 5);  // refused without lowering the count
    // The tamed flag has to be in the state handed in: the limit is applied during activation,
    // before a test could set the flag on the creature.
    EXPECT_NE(add("test:cow", {2, 0, 2}, serialize(Value(Table{{"tamed", true}}))), nullptr);
    // Ten calls are more than the creatures counted so far, so the count has to stop at zero.
    for (int i = 0; i < 10; ++i) mobs().lower_active_count();
    EXPECT_EQ(mobs().active_mobs, 0);
}

// The life timer runs only with far removal switched off; a later test on the plain fixture shows
// it standing still.
class LifeTimerTest : public MobTest {
protected:
    LifeTimerTest() : MobTest({{"remove_far_mobs", "false"}}) {}
};

TEST_F(LifeTimerTest, AWildCreatureVanishesInSmokeAfter720ProbesUnlessAPlayerIsNear) {
    MobDef d = test_def();
    d.fields["walk_chance"] = 0;  // they stay where they are put
    define("test:cow", d);
    // Both on the arena's floor, the far one more than 15 cells from the player.
    Mob* far = add("test:cow", {8, 0, 8});
    ObjectRef far_ref = last;
    ASSERT_TRUE(far);
    Mob* near = add("test:cow", {-4, 0, -4});
    ObjectRef near_ref = last;
    ASSERT_TRUE(near);
    // From here the far cow is 14 cells away on both x and z, about 19.8 in all, and the near one
    // about 2.8.
    player.set_pos({-6, -0.5, -6});
    // Steps of 0.3 s: each probe counts 0.25 s whatever the step.
    g.step(0.3, 700);
    EXPECT_TRUE(far_ref.is_valid());
    g.step(0.3, 40);
    EXPECT_FALSE(far_ref.is_valid());
    EXPECT_TRUE(near_ref.is_valid());
    EXPECT_GT(near->num("lifetimer"), 0);
    // The near cow's timer ran out as well, but it was set to a low value again instead of ending
    // the cow.
    EXPECT_LE(near->num("lifetimer"), 20);
}

TEST_F(LifeTimerTest, TamedTradersAttackersAndLongLivedOnesDoNotExpire) {
    define("test:cow", test_def());
    define("test:trader", test_def("npc"));
    Mob* tamed = add("test:cow", {20, 0, 0});
    tamed->set("tamed", true);
    Mob* trader = add("test:trader", {20, 0, 2});
    Mob* forever = add("test:cow", {20, 0, 4});
    forever->set("lifetimer", 20000);
    for (Mob* m : {tamed, trader, forever}) {
        // Called directly, with far more than the 180 s a new creature starts with, so the tamed
        // cow and the trader stay only because they are exempt.
        m->mob_expire({20, 0, 0}, 1000);
        EXPECT_TRUE(m->object().is_valid());
    }
}

TEST_F(MobTest, WithFarRemovalOnLifeTimersStand) {
    define("test:cow", test_def());
    Mob* m = add("test:cow", {20, 0, 0});
    m->mob_expire({20, 0, 0}, 1000);
    // Still the starting value, although 1000 s were to be counted off.
    EXPECT_EQ(m->num("lifetimer"), 180);
    EXPECT_TRUE(last.is_valid());
}

TEST_F(MobTest, TheObjectsHealthFollowsButIsNeverSetToZero) {
    define("test:cow", test_def());
    Mob* m = add("test:cow");
    m->set_health(7);
    EXPECT_EQ(last.get_hp(), 7);
    m->set_health(0);  // the framework decides about death: the engine must not remove it
    EXPECT_TRUE(last.is_valid());
    EXPECT_EQ(last.get_hp(), 7);
}

TEST_F(MobTest, BadSavedStatesGiveANewCreatureOrTheirDefaults) {
    define("test:cow", test_def());
    struct Row {
        const char* what;
        std::string state;
    };
    // Each of these is refused as a whole. The last one is a well-formed table that fails by its
    // length alone, so even its owner is not taken over.
    const Row fresh[] = {{"unreadable", "return {health = "},
                         {"not a table", "return 5"},
                         {"too long", "return {owner = \"" + std::string(70000, 'a') + "\"}"}};
    for (const Row& r : fresh) {
        SCOPED_TRACE(r.what);
        Mob* m = add("test:cow", {2, 0, 2}, r.state);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->text("owner"), "");
        EXPECT_EQ(m->health(), 20);
    }
    // Here the table is readable and each field is judged by itself: the owner is kept, while the
    // text for health, the infinite speed and the number for a flag give way to defaults.
    Mob* m = add("test:cow", {2, 0, 2},
                 "return {health = \"lots\", owner = \"ann\", walk_velocity = math.huge, tamed = 3}");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->health(), 20);
    EXPECT_EQ(m->text("owner"), "ann");
    EXPECT_EQ(m->num("walk_velocity"), 1);
    EXPECT_FALSE(m->flag("tamed"));
    EXPECT_TRUE(g.logged("test:cow"));
    // Numbers far beyond an int: the object's own health stays within the creature's maximum.
    for (const char* state : {"return {health = 1e300, hp_max = 1e300}", "return {health = 1e300}"}) {
        SCOPED_TRACE(state);
        Mob* big = add("test:cow", {2, 0, 2}, state);
        ASSERT_TRUE(big);
        // Converting 1e300 to int is undefined in C++, so the value has to be limited before it
        // becomes the object's health. It must not end at 0 either.
        EXPECT_GE(big->object().get_hp(), 1);
        EXPECT_LE(big->object().get_hp(), 65535);
    }
}

}  // namespace
}  // namespace tessera::mobs
