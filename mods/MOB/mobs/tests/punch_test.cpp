// A punched creature: damage, immunities, healing, wear, hunger, blood, knockback, flight and
// striking back with help.
#include <cmath>

#include "engine/content/inventory.h"
#include "engine/core/log.h"
#include "engine/media/particles.h"
#include "engine/server/player_actions.h"
#include "engine/server/players.h"
#include "engine/server/routines.h"
#include "mods/MOB/mobs/behaviour.h"
#include "mods/MOB/mobs/tests/mob_fixture.h"
#include "mods/PLAYER/tzo_hunger/tzo_hunger.h"

namespace tessera::mobs {
namespace {

// Creatures are punched and both sides are checked: health, speed, state and target of the
// creature, wear and hunger of the hitter. caps_of builds the capabilities that the tests mostly
// hand straight to mob_punch, while wield decides which item is in the player's hand; damage is
// taken from the former, wear and immunities concern the latter. cow registers a new kind on every
// call and leaves its handle in `last`, so an earlier handle has to be copied first. mob_punch
// answers true where the punch ended early, by healing or by death, and false after an ordinary
// hit.
ToolCapabilities caps_of(double interval, std::map<std::string, int, std::less<>> groups) {
    ToolCapabilities c;
    c.full_punch_interval = interval;
    c.damage_groups = std::move(groups);
    return c;
}

class PunchTest : public MobTest {
protected:
    // The hunger package is loaded as well, because exhaustion reads the player's value from it.
    PunchTest() : MobTest({}, {"default", "mobs", "tzo_hunger"}) {
        // Only the first entry spells out std::pair. It fixes the element type of the list, and
        // the bare braces after it are converted to that type.
        for (auto [name, interval] : {std::pair{"test:sword", 1.0},
                                      {"test:dagger", 0.5},
                                      {"test:club", 0.0},
                                      {"test:steel", 0.8}}) {
            ItemDef t;
            t.name = name;
            t.tool_capabilities = caps_of(interval, {{"fleshy", 6}});
            g.define_tool(t);
        }
    }
    void wield(const std::string& item) {
        // The tests rely on slot 0 being the wielded one: held reads back what is put here. An
        // empty name leaves the hand empty.
        player.get_inventory()->set_stack("main", 0, ItemStack(item));
    }
    ItemStack held() { return player.get_wielded_item(); }
    // The running number gives each call its own kind, so the extra fields of one row cannot reach
    // the next. They go into the definition first and, once the creature exists, into its record.
    Mob* cow(Table extra = {}) {
        MobDef d = test_def();
        for (auto& [k, v] : extra) d.fields.set(k, v);
        define("test:cow" + std::to_string(kinds), d);
        Mob* m = add("test:cow" + std::to_string(kinds++), {0, 0, 0});
        for (auto& [k, v] : extra) m->set(std::string_view(k.as_string()), v);  // run-time ones too
        return m;
    }
    double exhaustion() { return g.game().get<tzo_hunger::TzoHunger>().get_exhaustion(player); }
    int kinds = 0;
};

TEST_F(PunchTest, DamageByTimeSinceTheLastPunch) {
    struct Row {
        double tflp;
        double health_after;  // of 20
        bool knocked;
    };
    // The 6 points are scaled by the time over the interval, at most in full: 0.5 gives 3, 0.9
    // gives 5.4 and costs 5, and 5 s count no more than 1. Times of 0 and NaN still cost 1. Only a
    // punch at the full interval knocks the creature back.
    const Row rows[] = {{1, 14, true},    {0.5, 17, false}, {0, 19, false},
                        {0.9, 15, false}, {5, 14, true},    {NAN, 19, false}};
    const ToolCapabilities caps = caps_of(1.0, {{"fleshy", 6}});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tflp);
        Mob* m = cow();
        EXPECT_FALSE(mob_punch(*m, player, r.tflp, &caps, Vec3{1, 0, 0}));
        EXPECT_EQ(m->health(), r.health_after);
        EXPECT_EQ(last.get_hp(), r.health_after);
        // The push is as strong as the damage, 6 along the direction, with 2 upwards.
        EXPECT_EQ(*last.get_velocity() == (Vec3{6, 2, 0}), r.knocked);
        EXPECT_EQ(m->num("pause_timer"), r.knocked ? 0.25 : 0);
        last.remove();
    }
}

TEST_F(PunchTest, AHitBelowOneCostsNothingButStillWearsChargesAndKnocksBack) {
    // Armour 10 lets a tenth through: 9 * 10 / 100 = 0.9, which is less than one point.
    Mob* m = cow({{"armor", 10}});
    wield("test:sword");
    const double before = exhaustion();
    const ToolCapabilities caps = caps_of(1.0, {{"fleshy", 9}});
    mob_punch(*m, player, 1.0, &caps, Vec3{0, 0, -1});
    EXPECT_EQ(m->health(), 20);
    EXPECT_EQ(held().wear(), 120u);
    EXPECT_EQ(exhaustion(), before + tzo_hunger::TzoHunger::EXHAUST_ATTACK);
    // The push uses the damage before rounding, so 0.9 still moves the creature although its
    // health stays the same.
    EXPECT_NEAR(last.get_velocity()->z, -0.9, 1e-9);
    // No blood and no health tag: the creature shows nothing.
    EXPECT_EQ(m->get("htimer").as_number(), 0);
}

TEST_F(PunchTest, ImmunityLists) {
    ItemDef diamond;
    diamond.name = "test:diamond";
    diamond.tool_capabilities = caps_of(1.0, {{"fleshy", 8}});
    g.define_tool(diamond);
    const ToolCapabilities caps = caps_of(1.0, {{"fleshy", 6}});
    struct Row {
        Value immune;
        const char* weapon;
        double damage;
    };
    // An entry that names the held item wins over "all", whether it stands before or after it. An
    // entry without a number means no damage, "all" also covers the empty hand, and a list that
    // names only another weapon leaves the usual 6.
    const Row rows[] = {
        {Value::list({Value::list({"all", 0}), Value::list({"test:diamond", 5})}), "test:diamond",
         5},
        {Value::list({Value::list({"all", 0}), Value::list({"test:diamond", 5})}), "test:sword", 0},
        {Value::list({Value::list({"test:sword"})}), "test:sword", 0},
        {Value::list({Value::list({"test:sword", 2}), Value::list({"all", 0})}), "test:sword", 2},
        {Value::list({Value::list({"all", 3})}), "", 3},
        {Value::list({Value::list({"test:diamond", 1})}), "test:sword", 6},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.weapon);
        wield(r.weapon);
        Mob* m = cow({{"immune_to", r.immune}});
        // The capabilities are the same in every row, so the differences come from the name of the
        // held item alone.
        mob_punch(*m, player, 1.0, &caps, std::nullopt);
        EXPECT_EQ(m->health(), 20 - r.damage);
        last.remove();
    }
    // Armour 0: only immunities harm it.
    Mob* m = cow({{"armor", 0}});
    mob_punch(*m, player, 1.0, &caps, std::nullopt);
    EXPECT_EQ(m->health(), 20);
}

TEST_F(PunchTest, ANegativeDamageHealsAndEndsThePunch) {
    Mob* m = cow({{"immune_to", Value::list({Value::list({"all", -1.5})})}});
    // Below the maximum of 20, so there is room for the healing to show.
    m->set_health(10);
    wield("test:sword");
    const ToolCapabilities caps = caps_of(1.0, {{"fleshy", 6}});
    // True ends the punch here: the checks below find no wear, no push and no counter-attack.
    EXPECT_TRUE(mob_punch(*m, player, 1.0, &caps, Vec3{1, 0, 0}));
    EXPECT_EQ(m->health(), 12);  // -1.5 rounds down to -2
    EXPECT_EQ(held().wear(), 0u);
    EXPECT_EQ(*last.get_velocity(), Vec3{});
    EXPECT_EQ(m->text("state"), "stand");
}

TEST_F(PunchTest, WearByPunchInterval) {
    struct Row {
        const char* tool;
        double interval;  // of the capabilities handed in
        uint32_t wear;
    };
    // Wear grows with the interval, 120 for a full second: 0.5 gives 60 and 0.8 gives 96. An
    // interval of 0 wears the tool like a slow one instead of not at all.
    const Row rows[] = {{"test:club", 0, 167},  // none: 1.4
                        {"test:sword", 1.0, 120},
                        {"test:dagger", 0.5, 60},
                        {"test:steel", 0.8, 96},
                        {"default:dirt", 1.0, 0}};  // not a tool
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tool);
        wield(r.tool);
        Mob* m = cow();
        const ToolCapabilities caps = caps_of(r.interval, {{"fleshy", 1}});
        mob_punch(*m, player, 1.0, &caps, std::nullopt);
        EXPECT_EQ(held().wear(), r.wear);
        EXPECT_EQ(held().name(), r.tool);
        last.remove();
    }
    // The creative query: no wear, the hunger charge all the same.
    mobs().settings.creative_mode = true;
    wield("test:sword");
    const double before = exhaustion();
    const ToolCapabilities caps = caps_of(1.0, {{"fleshy", 1}});
    mob_punch(*cow(), player, 1.0, &caps, std::nullopt);
    EXPECT_EQ(held().wear(), 0u);
    EXPECT_EQ(exhaustion(), before + tzo_hunger::TzoHunger::EXHAUST_ATTACK);
}

TEST_F(PunchTest, ThroughTheEngineAPunchCostsItsDamageOnceAndWearsOnce) {
    Mob* m = cow();
    const ObjectRef c = last;
    wield("test:steel");
    // Brings the player close to the creature at the origin, since this punch goes through the
    // server's action and not straight to mob_punch.
    player.set_pos({1.5, -0.5, 0});
    ASSERT_TRUE(server().actions().punch_object("ann", c.id()));
    EXPECT_EQ(m->health(), 14);
    EXPECT_EQ(c.get_hp(), 14);
    // One wear for the interval of 0.8; a punch handled twice would leave 192.
    EXPECT_EQ(held().wear(), 96u);
    // Health 2: the engine must not take its own 6 off as well and remove the creature.
    m->set_health(2);
    m->set("old_health", 2);
    const ToolCapabilities caps = caps_of(1.0, {{"fleshy", 1}});
    // Punching the object runs the engine's own damage handling around the creature's. These
    // capabilities cost 1, so health 2 must end at 1 with the object still there.
    c.punch(player, 1.0, caps, Vec3{1, 0, 0});
    EXPECT_TRUE(c.is_valid());
    EXPECT_EQ(m->health(), 1);
}

TEST_F(PunchTest, APunchByAnotherObjectNeitherWearsNorCharges) {
    define("test:wolf", test_def("monster"));
    add("test:wolf", {2, 0, 0});
    // Copied now, because cow below overwrites `last`.
    const ObjectRef wolf = last;
    Mob* m = cow();
    wield("test:sword");
    const double before = exhaustion();
    const ToolCapabilities caps = caps_of(1.0, {{"fleshy", 4}});
    mob_punch(*m, wolf, 1.0, &caps, std::nullopt);
    EXPECT_EQ(m->health(), 16);
    // The sword is in the player's hand, but the wolf is the puncher, so the player pays nothing.
    EXPECT_EQ(held().wear(), 0u);
    EXPECT_EQ(exhaustion(), before);
    // A wild creature does not strike back at another creature (both names empty); an owned
    // one does.
    EXPECT_NE(m->text("state"), "attack");
    m->set("owner", "bob");
    mob_punch(*m, wolf, 1.0, &caps, std::nullopt);
    // With an owner set the two owner names differ, and the wolf becomes the target.
    EXPECT_EQ(m->attack, wolf);
}

TEST_F(PunchTest, RefusalsWithoutCapabilitiesOrOnAProtectedCreature) {
    Mob* m = cow();
    // Without capabilities there is nothing to work out damage from: the punch is logged and ends.
    mob_punch(*m, player, 1.0, nullptr, std::nullopt);
    EXPECT_TRUE(g.logged("[mobs] Mod profiling enabled, damage not enabled"));
    EXPECT_EQ(m->health(), 20);
    m->set("protected", true);
    // Answers for every position, so only the hitter's name counts.
    server().routines().is_protected = [](Pos, const std::string& n) { return n == "ann"; };
    wield("test:sword");
    const double before = exhaustion();
    const ToolCapabilities caps = caps_of(1.0, {{"fleshy", 6}});
    mob_punch(*m, player, 1.0, &caps, std::nullopt);
    EXPECT_EQ(g.chat_lines("ann"), std::vector<std::string>{"ann Mob has been protected!"});
    EXPECT_EQ(m->health(), 20);
    // The refusal comes before wear and hunger, so a protected creature costs the hitter nothing.
    EXPECT_EQ(held().wear(), 0u);
    EXPECT_EQ(exhaustion(), before);
    // do_punch answering false cancels everything.
    MobDef d = test_def();
    d.hooks.do_punch = [](Mob&, const ObjectRef&, double, const ToolCapabilities&,
                          std::optional<Vec3>) { return false; };
    define("test:stoic", d);
    Mob* s = add("test:stoic", {0, 0, 0});
    mob_punch(*s, player, 1.0, &caps, std::nullopt);
    EXPECT_EQ(s->health(), 20);
}

TEST_F(PunchTest, KnockbackStrengthUpwardSpeedAndBlood) {
    // A knockback group sets the strength of the push in place of the damage: 5 here, although the
    // hit costs only 2.
    const ToolCapabilities kb = caps_of(1.0, {{"fleshy", 2}, {"knockback", 5}});
    Mob* m = cow();
    last.set_velocity({0, 1, 0});  // already rising: no lift
    mob_punch(*m, player, 1.0, &kb, Vec3{0, 0, 1});
    EXPECT_EQ(*last.get_velocity(), (Vec3{0, 0, 5}));
    const ParticleSpawnerDef* blood =
        server().particles().spawner(server().particles().next_id() - 1);
    ASSERT_NE(blood, nullptr);
    EXPECT_EQ(blood->texture, "mobs_blood.png");
    EXPECT_EQ(blood->amount, 4);
    EXPECT_NEAR(blood->minpos.y, 0.5, 1e-9);  // half the box's height above its position
    last.remove();
    Mob* f = cow({{"fly", true}, {"blood_amount", 3}, {"hp_max", 40}, {"hp_min", 40}});
    const ToolCapabilities big = caps_of(1.0, {{"fleshy", 12}});
    mob_punch(*f, player, 1.0, &big, Vec3{1, 0, 0});
    // A flying creature gets no lift even from rest; the push of 12 is the damage alone.
    EXPECT_EQ(*last.get_velocity(), (Vec3{12, 0, 0}));
    EXPECT_EQ(server().particles().spawner(server().particles().next_id() - 1)->amount, 6);
    EXPECT_EQ(f->health(), 28);
    // 40 - 12 = 28. The tag shows the health left and the maximum.
    EXPECT_EQ(f->text("nametag"), "\u2665 28 / 40");
}

TEST_F(PunchTest, AFireHitKillsIntoCookedLootAndAnswersTrue) {
    Mob* m = cow();
    // Less than the 6 points of the hit, so this punch kills.
    m->set_health(3);
    m->set("old_health", 3);
    const ToolCapabilities caps = caps_of(1.0, {{"fleshy", 6}, {"fire", 1}});
    EXPECT_TRUE(mob_punch(*m, player, 1.0, &caps, std::nullopt));
    EXPECT_FALSE(last.is_valid());
    // The creature is read after its object has been removed, so the record of its death must
    // outlast the removal. The fire group is what makes it hot.
    EXPECT_TRUE(m->cause_of_death.hot);
    EXPECT_EQ(m->cause_of_death.type, "punch");
    EXPECT_EQ(m->cause_of_death.puncher, player);
}

TEST_F(PunchTest, FlightAndCounterAttack) {
    const ToolCapabilities caps = caps_of(1.0, {{"fleshy", 1}});
    struct Row {
        Table extra;
        const char* owner;
        const char* state;  // after the punch
    };
    // Flight is settled first and striking back second, so a creature ends up fleeing only if it
    // is also passive. An order to stand stops the flight, and a child, a creature that spares
    // players and one hit by its owner do nothing.
    const Row rows[] = {
        {{}, "", "attack"},
        {{{"runaway", true}, {"passive", true}}, "", "runaway"},
        {{{"runaway", true}}, "", "attack"},  // flees, then turns to fight
        {{{"runaway", true}, {"passive", true}, {"order", "stand"}}, "", "stand"},
        {{{"child", true}}, "", "stand"},
        {{{"attack_players", false}}, "", "stand"},
        {{}, "ann", "stand"},  // its owner
    };
    for (const Row& r : rows) {
        Mob* m = cow(r.extra);
        // Set after cow has added the creature, because the owner belongs to the single creature
        // and not to its kind.
        m->set("owner", r.owner);
        mob_punch(*m, player, 1.0, &caps, std::nullopt);
        EXPECT_EQ(m->text("state"), r.state);
        // The target must be set in exactly the rows that end in attack, so a state without a
        // target, or the reverse, fails.
        EXPECT_EQ(m->attack == player, std::string(r.state) == "attack");
        last.remove();
    }
    Mob* m = cow();
    // A state of its own that a punch must not replace with attack.
    m->set("state", "flop");
    mob_punch(*m, player, 1.0, &caps, std::nullopt);
    EXPECT_EQ(m->text("state"), "flop");
}

TEST_F(PunchTest, CallsForHelpAndLoyalCreatures) {
    MobDef d = test_def("monster");
    d.fields["group_attack"] = true;
    // Names a second kind that is called in besides the creature's own.
    d.fields["group_helper"] = "test:helper";
    d.fields["view_range"] = 6;
    define("test:ghoul", d);
    MobDef h = test_def("monster");
    h.fields["group_attack"] = true;
    define("test:helper", h);
    MobDef o = test_def("animal");
    o.fields["owner_loyal"] = true;
    define("test:dog", o);
    // The hitter stands at the origin, so each creature's distance from it can be read from its
    // coordinates: 5 lies within the view range of 6, and 7 does not.
    player.set_pos({0, -0.5, 0});
    Mob* punched = add("test:ghoul", {1, 0, 0});
    // Needed at the end, when `last` has long moved on to the dog.
    const ObjectRef punched_ref = last;
    Mob* kin = add("test:ghoul", {0, 0, 5});
    Mob* far_kin = add("test:ghoul", {0, 0, 7});  // beyond view_range of the hitter
    Mob* helper = add("test:helper", {-3, 0, 0});
    Mob* mine = add("test:ghoul", {0, 0, -3});
    mine->set("owner", "ann");  // its owner is the hitter: no help against her
    Mob* dog = add("test:dog", {3, 0, 0});
    dog->set("owner", "ann");
    const ToolCapabilities caps = caps_of(1.0, {{"fleshy", 1}});
    mob_punch(*punched, player, 1.0, &caps, std::nullopt);
    EXPECT_EQ(punched->attack, player);
    EXPECT_EQ(kin->attack, player);
    EXPECT_FALSE(far_kin->attack.is_valid());
    EXPECT_EQ(helper->attack, player);
    EXPECT_FALSE(mine->attack.is_valid());
    // The loyal dog sides with its owner: it turns on the creature she hit, not on her.
    EXPECT_EQ(dog->attack, punched_ref);
}

TEST_F(PunchTest, TheBlastHookPunchesTheCreatureItself) {
    Mob* m = cow();
    // The creature takes the 5 points itself, 20 to 15, and answers with damage false, since the
    // loss is already counted.
    const BlastAnswer a = m->on_blast(5);
    EXPECT_FALSE(a.damage);
    EXPECT_EQ(m->health(), 15);
    EXPECT_NE(m->text("state"), "attack");  // never strikes back at itself
}

}  // namespace
}  // namespace tessera::mobs
