// Environment damage, the health check and tag, death loot, jumping, cliffs and blasts.
#include <cmath>
#include <map>

#include "engine/content/craft.h"
#include "engine/objects/dropped_item.h"
#include "engine/world/world.h"
#include "mods/MOB/mobs/environment.h"
#include "mods/MOB/mobs/senses.h"
#include "mods/MOB/mobs/tests/mob_fixture.h"

namespace tessera::mobs {
namespace {

// Adds three node kinds to the world MobTest sets up, each separating one damage rule from the
// others: a half-height box, a liquid that is both water and harmful, and a harmful kind in no
// group. Tests mostly write standing_in or standing_on by hand and call one environment function
// directly, so the result does not depend on when the creature's own tick runs.
class EnvTest : public MobTest {
protected:
    EnvTest() {
        NodeDef slab;
        slab.name = "test:slab";
        slab.drawtype = "nodebox";
        slab.node_box.type = "fixed";
        // The box fills just the lower half of the cell, y -0.5 to 0, which is what sets the slab
        // apart from stone in the suffocation rows.
        slab.node_box.fixed = {{-0.5, -0.5, -0.5, 0.5, 0, 0.5}};
        g.define_node(slab);
        NodeDef wet;
        wet.name = "test:hot_water";
        wet.walkable = false;
        wet.groups = {{"water", 1}};
        // In the water group and harmful at once, so a row can tell which of the two rules wins.
        wet.damage_per_second = 3;
        g.define_node(wet);
        NodeDef thorns;
        thorns.name = "test:thorns";
        thorns.walkable = false;
        thorns.damage_per_second = 3;
        g.define_node(thorns);
    }

    // Items lying within a few cells of `pos`, by name.
    std::map<std::string, int> loot_near(Vec3 pos) {
        std::map<std::string, int> out;
        // Counts are summed per name, so two stacks of one feather read the same as one stack of
        // two. The cast skips creatures and players in the radius.
        for (const ObjectRef& o : server().objects().objects_inside_radius(pos, 4))
            if (auto* item = dynamic_cast<DroppedItem*>(o.entity()))
                out[item->stack().name()] += static_cast<int>(item->stack().count());
        return out;
    }
};

TEST_F(EnvTest, AtMostOneOfWaterIgniterAndDamagePerSecond) {
    struct Row {
        const char* in;
        double water_damage, lava_damage;
        double lost;
    };
    // Each row names the cell's kind, the creature's two damage settings and the health it should
    // lose. In water with water_damage 1 and lava_damage 4 the loss is 1: the settings are not
    // added together. Thorns take their own 3 although both settings are 1, since they are neither
    // water nor an igniter.
    const Row rows[] = {
        {"default:lava_source", 0, 0, 0},  // an igniter: its own damage per second does not apply
        {"default:lava_source", 0, 4, 4},
        {"default:water_source", 1, 4, 1},
        {"default:water_source", 0, 4, 0},
        {"test:hot_water", 0, 0, 0},  // water: never its damage per second
        {"test:thorns", 1, 1, 3},
        {"air", 1, 1, 0},
        {"test:slab", 0, 0, 0},      // not a regular box: no suffocation
        {"default:stone", 0, 0, 2},  // suffocation by default
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.in) + " water " + std::to_string(r.water_damage) + " lava " +
                     std::to_string(r.lava_damage));
        MobDef d = test_def();
        d.fields["water_damage"] = r.water_damage;
        d.fields["lava_damage"] = r.lava_damage;
        define("test:cow", d);
        Mob* m = add("test:cow");
        ASSERT_TRUE(m);
        // Nothing is placed in the world, so the damage has to come from this field.
        m->set("standing_in", r.in);
        // False means the creature lives and its tick may go on, even in the rows where it was
        // hurt.
        EXPECT_FALSE(do_env_damage(*m));
        EXPECT_DOUBLE_EQ(m->health(), 20 - r.lost);
        last.remove();
    }
}

TEST_F(EnvTest, StandingInIgnoreStopsTheCreatureAndTheTick) {
    define("test:cow", test_def());
    Mob* m = add("test:cow");
    // A velocity other than zero, so that the zero expected below proves the creature was halted.
    last.set_velocity({1, 1, 1});
    m->set("standing_in", "ignore");
    EXPECT_TRUE(do_env_damage(*m));
    EXPECT_EQ(*last.get_velocity(), (Vec3{0, 0, 0}));
}

TEST_F(EnvTest, APunchShowsTheHeartTagForTwoTicksThenTheOldTagReturns) {
    define("test:cow", test_def());
    Mob* m = add("test:cow");
    m->set("nametag", "Daisy");
    m->set_health(7);
    // Health 7 is above zero, so the check reports no death, but the punch still puts the heart
    // text over the creature.
    EXPECT_FALSE(check_for_death(*m, DeathCause{.type = "punch"}));
    EXPECT_EQ(last.get_properties()->nametag, "\u2665 7 / 20");
    EXPECT_EQ(last.get_properties()->nametag_color, "#FF6600");
    do_env_damage(*m);
    // The first damage tick leaves the heart text up and the second puts the creature's own tag
    // back, so the order of these calls matters.
    EXPECT_EQ(last.get_properties()->nametag, "\u2665 7 / 20");
    do_env_damage(*m);
    EXPECT_EQ(last.get_properties()->nametag, "Daisy");
    // An empty tag comes back empty.
    m->set("nametag", "");
    m->set_health(5);
    check_for_death(*m, DeathCause{.type = "punch"});
    do_env_damage(*m);
    do_env_damage(*m);
    // An empty tag is a value to restore like any other: neither the hearts nor the earlier Daisy
    // may be left on the object.
    EXPECT_EQ(last.get_properties()->nametag, "");
}

TEST_F(EnvTest, DeathDropsLootCookedWhenHotAndNothingFromChildren) {
    {
        PackageScope scope(server().registry());
        ItemDef raw;
        raw.name = "test:raw";
        g.define_item(raw);
        ItemDef cooked;
        cooked.name = "test:cooked";
        g.define_item(cooked);
        ItemDef feather;
        feather.name = "test:feather";
        g.define_item(feather);
        // The cooked result comes first and the input second. The feather has no cooking recipe,
        // so it drops unchanged from a hot death.
        server().crafting().register_cooking("test:cooked", "test:raw");
    }
    MobDef d = test_def();
    // Just the first two entries yield anything: one raw item and two feathers. Chance 0 gives
    // nothing, and neither does a min of 3 above a max of 1, so a feather count other than 2 means
    // one of the last two entries got through.
    d.fields["drops"] = Value::list(
        {Value(Table{{"name", "test:raw"}, {"chance", 1}, {"min", 1}, {"max", 1}}),
         Value(Table{{"name", "test:feather"}, {"chance", 1}, {"min", 2}, {"max", 2}}),
         Value(Table{{"name", "test:feather"}, {"chance", 0}, {"min", 1}, {"max", 1}}),
         Value(Table{{"name", "test:feather"}, {"chance", 1}, {"min", 3}, {"max", 1}})});
    define("test:cow", d);
    struct Row {
        const char* what;
        bool hot, child;
        std::map<std::string, int> want;
    };
    const Row rows[] = {{"plain", false, false, {{"test:raw", 1}, {"test:feather", 2}}},
                        {"hot", true, false, {{"test:cooked", 1}, {"test:feather", 2}}},
                        {"child", false, true, {}}};
    double x = -6;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The deaths happen at x -1, 4 and 9. They are 5 cells apart and loot_near looks 4 cells
        // out, so loot lying at one row's spot is not counted for the next.
        x += 5;
        Mob* m = add("test:cow", {x, 0, 5});
        m->set("child", r.child);
        // Setting the health to zero does not finish the creature here. The check_for_death call
        // below settles the death, drops the loot and removes the object.
        m->set_health(0);
        EXPECT_TRUE(check_for_death(*m, DeathCause{.type = "environment", .hot = r.hot}));
        // Ask the handle, not m: the creature behind that pointer is gone once the death is
        // settled.
        EXPECT_FALSE(last.is_valid());
        EXPECT_EQ(loot_near({x, 0, 5}), r.want);
    }
    // At least one feather entry must also leave a log line that names the creature and the item.
    EXPECT_TRUE(g.logged("test:cow has a drop of test:feather"));
}

TEST_F(EnvTest, EntriesWithMinZeroNeedAPlayersKillAndAbsentMinCountsAsNotZero) {
    {
        PackageScope scope(server().registry());
        ItemDef feather;
        feather.name = "test:feather";
        g.define_item(feather);
    }
    MobDef d = test_def();
    d.fields["drops"] = Value::list(
        {Value(Table{{"name", "test:feather"}, {"chance", 1}, {"min", 0}, {"max", 0}})});
    define("test:cow", d);
    // min 0, max 0 never drops; check min 0 with a range and absent min by repeated deaths.
    struct Row {
        Value min;
        bool players_kill;
        bool may_drop;
    };
    // Min 0 without a player's kill gives nothing, min 0 with one may drop, and an entry with no
    // min drops without a player.
    const Row rows[] = {{0, false, false}, {0, true, true}, {Value(), false, true}};
    double x = -6;
    for (const Row& r : rows) {
        x += 6;
        MobDef e = test_def();
        Value entry(Table{{"name", "test:feather"}, {"chance", 1}, {"max", 2}});
        // For the third row this sets nil, which leaves the entry without a min.
        entry.set(Value("min"), r.min);
        e.fields["drops"] = Value::list({entry});
        define("test:goat", e);
        int total = 0;
        // With min 0 a single death may rightly drop nothing, so one try proves little. If 0, 1
        // and 2 are equally likely, twenty empty deaths in a row have a chance of (1/3)^20, about
        // 3 in 10 billion.
        for (int i = 0; i < 20; ++i) {
            Mob* m = add("test:goat", {x, 0, 6});
            m->set_health(0);
            check_for_death(*m, DeathCause{.type = "punch",
                                           .puncher = r.players_kill ? player : ObjectRef{}});
        }
        for (const auto& [name, n] : loot_near({x, 0, 6})) total += n;
        EXPECT_EQ(total > 0, r.may_drop) << r.min.debug_string() << " " << r.players_kill;
    }
}

TEST_F(EnvTest, ADeathAnimationKeepsTheCreatureUntilItEnds) {
    MobDef d = test_def();
    // Thirty frames at speed 15 last 2 seconds. Three steps of 0.5 reach 1.5 s, with the creature
    // still there, and two more reach 2.5 s, when it must be gone.
    d.fields["animation"] = Value(Table{{"die_start", 0}, {"die_end", 30}, {"die_speed", 15}});
    define("test:cow", d);
    Mob* m = add("test:cow");
    m->set_health(0);
    EXPECT_TRUE(check_for_death(*m, DeathCause{}));
    EXPECT_EQ(m->text("state"), "die");
    // A second check during the animation still answers true, so a caller keeps treating the
    // creature as dead, and it does not remove it early.
    EXPECT_TRUE(check_for_death(*m, DeathCause{}));  // dying already
    g.step(0.5, 3);
    EXPECT_TRUE(last.is_valid());
    g.step(0.5, 2);
    EXPECT_FALSE(last.is_valid());
}

TEST_F(EnvTest, Jumps) {
    struct Row {
        const char* front;  // block ahead at the creature's level
        const char* above;  // block over it
        double walk_chance;
        bool jumps, facing_fence;
    };
    // A solid block ahead calls for a jump when the cell over it is free. Snow ahead prevents it
    // even for a creature that never walks, and a fence prevents it and also raises facing_fence.
    const Row rows[] = {{"default:stone", "air", 50, true, false},
                        {"default:stone", "default:stone", 50, false, false},
                        {"air", "air", 50, false, false},
                        {"air", "air", 0, true, false},  // never walks: jumps when free above
                        {"default:snow", "air", 0, false, false},
                        {"default:fence_wood", "air", 50, false, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.front) + " under " + r.above);
        MobDef d = test_def();
        d.fields["walk_chance"] = r.walk_chance;
        define("test:cow", d);
        // Both cells are written in each row, air included, so no block from the row before stays
        // ahead of the creature.
        server().world().set_node({0, 0, 1}, Node{r.front});
        server().world().set_node({0, 1, 1}, Node{r.above});
        Mob* m = add("test:cow", {0, 0, 0});
        last.set_yaw(0);  // facing +z
        // Filled in by hand because no tick has run since the creature was added.
        m->set("standing_on", "default:stone");
        EXPECT_EQ(do_jump(*m), r.jumps);
        EXPECT_EQ(m->flag("facing_fence"), r.facing_fence);
        if (r.jumps) {
            EXPECT_EQ(last.get_velocity()->y, 4);
        }
        last.remove();
    }
    // Children, fliers and creatures told to stand never jump.
    define("test:cow", test_def());
    Mob* child = add("test:cow", {0, 0, 0});
    child->set("child", true);
    EXPECT_FALSE(do_jump(*child));
}

TEST_F(EnvTest, AfterFiveBlockedTestsItTurnsAway) {
    define("test:cow", test_def());
    server().world().set_node({0, 0, 1}, Node{"default:fence_wood"});
    Mob* m = add("test:cow", {0, 0, 0});
    last.set_yaw(0);
    // Start from a known zero, so the change to 12 on the fifth call stands out.
    m->set("delay", 0);
    m->set("standing_on", "default:stone");
    for (int i = 0; i < 4; ++i) do_jump(*m);
    EXPECT_EQ(m->num("delay"), 0);
    do_jump(*m);
    EXPECT_EQ(m->num("delay"), 12);
    const double turn = m->num("target_yaw");
    // The new heading is the old yaw of 0 plus 1.35, 2.35 or 3.35. Which of the three comes up may
    // differ from run to run, so each is accepted.
    EXPECT_TRUE(std::abs(turn - 1.35) < 1e-9 || std::abs(turn - 2.35) < 1e-9 ||
                std::abs(turn - 3.35) < 1e-9)
        << turn;
    // The counter starts over, so the next turn needs five more blocked tests.
    EXPECT_EQ(m->num("jump_count"), 0);
}

TEST_F(EnvTest, Cliffs) {
    // The floor is at y -1; the creature stands at y 0 facing +z with fear_height 2.
    struct Row {
        const char* what;
        std::vector<std::pair<Pos, const char*>> blocks;
        double lava_damage;
        bool cliff;
    };
    // With fear_height 2, stone at y -2 is a drop of one and is accepted, while air down to y -3
    // is a cliff. Lava at y -2 is no deeper than that stone, yet it counts as a cliff. Grass at y
    // -2 is enough to make the step acceptable, although the stone under it lies at y -3.
    const Row rows[] = {
        {"floor ahead", {}, 0, false},
        {"a drop of two", {{{0, -1, 1}, "air"}, {{0, -2, 1}, "air"}, {{0, -3, 1}, "air"}}, 0, true},
        {"one step down", {{{0, -1, 1}, "air"}, {{0, -2, 1}, "default:stone"}}, 0, false},
        {"lava below, hurt by it", {{{0, -1, 1}, "air"}, {{0, -2, 1}, "default:lava_source"}}, 4,
         true},
        // Lava's own damage per second makes it dangerous to every creature.
        {"lava below, not hurt by it", {{{0, -1, 1}, "air"}, {{0, -2, 1}, "default:lava_source"}},
         0, true},
        {"a plant below", {{{0, -1, 1}, "air"}, {{0, -2, 1}, "default:grass_1"}}, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The two fills restore solid stone from y -3 to -1, which wipes out the holes and lava of
        // the previous row before this row's blocks go in.
        g.fill({-2, -3, -2}, {2, -2, 3}, "default:stone");
        g.fill({-2, -1, -2}, {2, -1, 3}, "default:stone");
        for (const auto& [p, name] : r.blocks) server().world().set_node(p, Node{name});
        MobDef d = test_def();
        d.fields["fear_height"] = 2;
        d.fields["lava_damage"] = r.lava_damage;
        define("test:cow", d);
        Mob* m = add("test:cow", {0, 0, 0});
        last.set_yaw(0);
        EXPECT_EQ(is_at_cliff(*m), r.cliff);
        last.remove();
    }
}

TEST(MobBlast, DamageFallsWithDistance) {
    struct Row {
        double d;
        int damage;
    };
    // For a second argument of 2 the table fits 16 divided by the distance and cut to a whole
    // number, with distances under 1 counted as 1: at 3, 16 / 3 = 5.33 gives 5. Damage does not
    // stop at distance 2, since 4 is still left at distance 4.
    const Row rows[] = {{0, 16}, {0.5, 16}, {1, 16}, {2, 8}, {3, 5}, {4, 4}};
    for (const Row& r : rows) EXPECT_EQ(blast_damage(r.d, 2), r.damage) << r.d;
}

TEST_F(EnvTest, AChildReadsTheBlockItStandsOn) {
    define("test:cow", test_def());
    // The floor's top is at y -0.5 and a child's half-size box reaches 0.25 below its centre, so y
    // -0.25 puts its feet on the floor. Reckoned with an adult's 0.5, the feet would be at -0.75,
    // inside the stone.
    Mob* m = add("test:cow", {3, -0.25, 3});
    m->set("child", true);
    m->set("tamed", true);
    // Taking the section out and bringing it back makes the creature load again from what was
    // stored. The old pointer m must not be used afterwards, so the child is looked up anew by
    // position.
    server().objects().deactivate_section(section_of(Pos{3, 0, 3}));
    server().objects().activate_section(section_of(Pos{3, 0, 3}));
    Mob* child = nullptr;
    for (const ObjectRef& o : server().objects().objects_inside_radius({3, -0.25, 3}, 0.5))
        if (auto* c = mob(o)) child = c;
    ASSERT_TRUE(child);
    g.step(0.3, 2);
    EXPECT_EQ(child->text("standing_on"), "default:stone");
    EXPECT_EQ(child->text("standing_in"), "air");
}

// The probe's rule for a cell's name is kept by content id; a kind removed since the last
// probe reads as the fallback from the next probe on, and comes back when registered again.
TEST_F(EnvTest, ACellProbeReadsAKindAsTheRegistryNowHasIt) {
    define("test:cow", test_def());
    Mob* m = add("test:cow", {3, 0, 3});
    g.step(0.3, 2);
    EXPECT_EQ(m->text("standing_on"), "default:stone");
    // Copied by value, because the registry's own entry goes away on the next line and the copy is
    // needed to register the kind again.
    const NodeDef stone = *server().registry().find_node("default:stone");
    server().registry().unregister_item("default:stone");
    g.step(0.3, 2);
    // The floor cell itself was not touched. Just its kind is unknown now, and the probe reads
    // that as the fallback, air.
    EXPECT_EQ(m->text("standing_on"), "air");
    server().registry().register_node(stone);
    g.step(0.3, 2);
    EXPECT_EQ(m->text("standing_on"), "default:stone");
}

}  // namespace
}  // namespace tessera::mobs
