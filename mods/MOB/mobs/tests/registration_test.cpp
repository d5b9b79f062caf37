// Registration, the framework's table, settings and the creature count.
#include <cmath>
#include <numbers>

#include "engine/core/serialize.h"
#include "engine/core/setting_table.h"
#include "engine/server/players.h"
#include "mods/MOB/mobs/tests/mob_fixture.h"

namespace tessera::mobs {
namespace {

// Takes creature definitions through registration and checks what comes out. A definition becomes
// a kind with filled-in and converted fields; a creature then reads its own fields first, the
// kind's next and class defaults last, and saves just its own. Tests on MobTest use the fixture's
// game g, while those needing other packages or settings build a TestGame of their own, because
// both are given at construction. Counting, creative mode and peaceful mode come last.
TEST_F(MobTest, TheTableAndTheLoadLine) {
    EXPECT_EQ(mobs().mod, "plenk");
    EXPECT_EQ(mobs().version, "20200904");
    EXPECT_EQ(mobs().translator.domain(), "mobs_plenk");  // until a later package sets its own
    EXPECT_EQ(mobs().texts().domain(), "mobs_plenk");
    EXPECT_TRUE(mobs().invis.empty());
    EXPECT_EQ(mobs().fallback_node, server().registry().resolve("mapgen_dirt"));
    EXPECT_TRUE(g.logged("[MOD] Mobs Plenk loaded"));
    // The engine declares the object limit; the framework reads it.
    EXPECT_EQ(mobs().settings.max_objects_per_block, 99);
}

TEST(MobRegistration, FallbackNodeWithoutTheDirtAliasIsPlainDirt) {
    TestGame g({.packages = {"mobs"}});
    EXPECT_EQ(g.game().get<Mobs>().fallback_node, "default:dirt");
}

TEST(MobRegistration, DifficultyMultipliesLimitsAndDamageUnrounded) {
    struct Row {
        const char* difficulty;
        Value hp_min, hp_max, damage;  // nil: left out of the definition
        double want_min, want_max, want_damage;
    };
    // The nil rows show that the factor applies to defaults too: 5, 10 and 0 at difficulty 1
    // become 10, 20 and 0 at 2. In the last row 5 x 0.1 = 0.5 is raised to 1, 10 x 0.1 is 1
    // already, and -2 x 0.1 = -0.2 is raised to 0.
    const Row rows[] = {
        {"2", 5, 10, 3, 10, 20, 6},
        {"1", Value(), Value(), Value(), 5, 10, 0},
        {"2", Value(), Value(), Value(), 10, 20, 0},
        {"1.5", 5, 9, 3, 7.5, 13.5, 4.5},
        {"0.1", 5, 10, -2, 1, 1, 0},  // never below 1, damage never below 0
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.difficulty);
        TestGame g({.packages = {"mobs"}, .settings = {{"mob_difficulty", r.difficulty}}});
        MobDef d = test_def();
        d.fields.set(Value("hp_min"), r.hp_min);
        d.fields.set(Value("hp_max"), r.hp_max);
        d.fields.set(Value("damage"), r.damage);
        Mobs& m = g.game().get<Mobs>();
        PackageScope scope(g.server().registry());
        m.register_mob("test:cow", d);
        const Value& k = m.kind("test:cow")->fields;
        EXPECT_DOUBLE_EQ(k.get("hp_min").as_number(), r.want_min);
        EXPECT_DOUBLE_EQ(k.get("hp_max").as_number(), r.want_max);
        EXPECT_DOUBLE_EQ(k.get("damage").as_number(), r.want_damage);
    }
}

TEST_F(MobTest, DerivedFields) {
    struct Row {
        Value attacks_monsters, attack_monsters;
        bool want;
    };
    // True under either spelling is enough: an explicit false in one does not cancel a true in the
    // other, and the result lands in attack_monsters.
    const Row rows[] = {{true, false, true}, {true, Value(), true}, {false, true, true},
                        {Value(), true, true}, {false, false, false}, {Value(), Value(), false}};
    // The same name is defined again in each pass and the newest definition has to count: the
    // fifth row expects false after four that gave true.
    for (const Row& r : rows) {
        MobDef d = test_def();
        d.fields.set(Value("attacks_monsters"), r.attacks_monsters);
        d.fields.set(Value("attack_monsters"), r.attack_monsters);
        define("test:cow", d);
        EXPECT_EQ(mobs().kind("test:cow")->fields.get("attack_monsters").as_bool(), r.want)
            << r.attacks_monsters.debug_string() << " " << r.attack_monsters.debug_string();
    }
    MobDef d = test_def();
    d.fields["rotate"] = 90;
    d.fields["dogshoot_count_max"] = 7;
    d.fields["randomly_turn"] = false;
    define("test:goat", d);
    const MobKind* k = mobs().kind("test:goat");
    EXPECT_EQ(k->fields.get("selectionbox"), d.fields.get("collisionbox"));
    // Degrees in the definition become radians in the kind, so 90 is stored as pi / 2.
    EXPECT_DOUBLE_EQ(k->fields.get("rotate").as_number(), std::numbers::pi / 2);
    EXPECT_EQ(k->fields.get("dogshoot_count2_max").as_number(), 7);
    EXPECT_FALSE(k->fields.get("randomly_turn").as_bool());
    EXPECT_EQ(k->fields.get("texture_mods").as_string(), "");
    EXPECT_EQ(k->fields.get("name").as_string(), "test:goat");
    const EntityDef* e = server().registry().find_entity("test:goat");
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->custom.at("_cmi_is_mob").as_bool());
    EXPECT_TRUE(mobs().spawning_mobs.contains("test:goat"));
}

TEST_F(MobTest, LookupCreatureThenKindThenClassAndOnlyOwnFieldsAreSaved) {
    MobDef d = test_def();
    d.fields["walk_velocity"] = 3;
    define("test:cow", d);
    Mob* m = add("test:cow");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->num("walk_velocity"), 3);  // the kind's
    EXPECT_EQ(m->num("run_velocity"), 2);   // the class default
    // The write lands in the creature's own fields and hides the kind's 3. Reading run_velocity
    // stored nothing, so that name must be missing from both own() and the saved text.
    m->set("walk_velocity", 5);
    EXPECT_EQ(m->num("walk_velocity"), 5);
    EXPECT_FALSE(m->own().has("run_velocity"));
    const std::string saved = m->get_staticdata(StaticReason::Save);
    EXPECT_NE(saved.find("walk_velocity"), std::string::npos);
    EXPECT_EQ(saved.find("run_velocity"), std::string::npos);
}

TEST_F(MobTest, OwnFieldsShadowTheKindUntilTakenAwayWhateverWasAskedBefore) {
    MobDef d = test_def();
    d.fields["walk_velocity"] = 3;
    define("test:cow", d);
    Mob* m = add("test:cow");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->num("walk_velocity"), 3);
    m->set("walk_velocity", 5);
    EXPECT_EQ(m->num("walk_velocity"), 5);
    // Writing nil removes the own entry instead of storing an empty value, so the kind's 3 shows
    // again.
    m->set("walk_velocity", Value());
    EXPECT_EQ(m->num("walk_velocity"), 3);
    EXPECT_FALSE(m->own().has("walk_velocity"));
    m->set("walk_velocity", 7);
    EXPECT_EQ(m->num("walk_velocity"), 7);
    // A saved state with a field no creature of the kind asked for yet, beside one asked for.
    const std::string state =
        serialize(Value(Table{{"walk_velocity", 9}, {"zz_never_asked", "kept"}}));
    Mob* other = add("test:cow", {3, 0, 3}, state);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->num("walk_velocity"), 9);
    EXPECT_EQ(other->text("zz_never_asked"), "kept");
    // The name is in use by now through the other creature's saved state, yet this one must still
    // answer nil, and the write that follows must not reach the other.
    EXPECT_TRUE(m->get("zz_never_asked").is_nil());
    m->set("zz_never_asked", "mine");
    EXPECT_EQ(other->text("zz_never_asked"), "kept");
    EXPECT_NE(other->get_staticdata(StaticReason::Save).find("kept"), std::string::npos);
    EXPECT_EQ(m->num("walk_velocity"), 7);
}

// Names asked through the same piece of memory, holding one name and then another of the
// same length, each find their own field.
TEST_F(MobTest, ANameAskedAgainFromTheSameMemoryReadsWhatItNowSays) {
    MobDef d = test_def();
    d.fields["jump_height"] = 3;
    d.fields["fear_height"] = 4;
    define("test:cow", d);
    Mob* m = add("test:cow");
    ASSERT_TRUE(m);
    std::string name = "jump_height";
    const char* where = name.data();
    EXPECT_EQ(m->num(name), 3);
    // Both words have four letters, so the string keeps its buffer; the assertion below stops the
    // test if it moved. A lookup remembered by address and length alone would answer 3 here
    // instead of 4.
    name.replace(0, 4, "fear");
    ASSERT_EQ(name.data(), where);
    EXPECT_EQ(m->num(name), 4);
    m->set(name, 6);
    name.replace(0, 4, "jump");
    EXPECT_EQ(m->num(name), 3);
    EXPECT_EQ(m->num("fear_height"), 6);
    // A view of part of a longer text is a name of its own.
    const std::string longer = "jump_height_and_more";
    EXPECT_TRUE(m->get(std::string_view(longer)).is_nil());
    // These 11 characters start at the same address as the longer name and have no terminator
    // after them, so the length has to decide which name is meant.
    EXPECT_EQ(m->num(std::string_view(longer).substr(0, 11)), 3);
}

// A record changed in place is the creature's own: saved with it, and never the kind's.
TEST_F(MobTest, AFieldChangedInPlaceIsTheCreaturesOwnAndSaved) {
    MobDef d = test_def();
    d.fields["sounds"] = Value(Table{{"random", "moo"}});
    define("test:cow", d);
    Mob* m = add("test:cow");
    Mob* other = add("test:cow", {3, 0, 3});
    ASSERT_TRUE(m && other);
    m->set("sounds", Value());  // whatever activation gave it: the kind's answer shows
    // The reference leads into the creature's own fields, where the kind's table has first been
    // copied. Without that copy, writing "baa" would change the kind and show in other creatures
    // that read from it.
    Value& sounds = m->own_field("sounds");
    EXPECT_EQ(sounds.get("random").as_string(), "moo");  // starts as the kind's
    sounds.set(Value("random"), "baa");
    EXPECT_EQ(m->get("sounds").get("random").as_string(), "baa");
    EXPECT_EQ(m->kind().fields.get("sounds").get("random").as_string(), "moo");
    EXPECT_NE(other->get("sounds").get("random").as_string(), "baa");
    EXPECT_NE(m->get_staticdata(StaticReason::Save).find("baa"), std::string::npos);
    // Set whole afterwards, the same field is read and changed in place again.
    m->set("sounds", Value(Table{{"random", "neigh"}}));
    EXPECT_EQ(m->own_field("sounds").get("random").as_string(), "neigh");
    // A field neither the creature nor its kind holds starts as an empty table.
    EXPECT_TRUE(m->own_field("zz_record").is_table());
    // Asking was enough to store the empty table, so own_field() is no substitute for a plain
    // read.
    EXPECT_TRUE(m->own().get("zz_record").is_table());
}

TEST_F(MobTest, CountMobsSeesItsKindAndPlayersWithinTheRadius) {
    define("test:cow", test_def());
    define("test:pig", test_def());
    add("test:cow", {2, 0, 2});
    add("test:cow", {-3, 0, 1});
    add("test:pig", {1, 0, 1});
    // 2 x 16 x active_block_range cells.
    const double radius = 2.0 * 16 * static_cast<double>(mobs().settings.active_block_range);
    // The pig is as near as the cows but has another name, so two of the three creatures count.
    // The player shows up as a flag, not in the total.
    MobCount near = mobs().count_mobs({0, 0, 0}, "test:cow");
    EXPECT_EQ(near.total, 2);
    EXPECT_TRUE(near.player_present);
    // The centre lies 10 beyond the radius along x, so even the cow at x 2 is radius + 8 away.
    MobCount far = mobs().count_mobs({radius + 10, 0, 0}, "test:cow");
    EXPECT_EQ(far.total, 0);
    EXPECT_FALSE(far.player_present);
}

TEST_F(MobTest, CreativeTestIsTheSettingOrThePrivilege) {
    EXPECT_FALSE(mobs().is_creative("ann"));
    server().players().grant("ann", "creative");
    EXPECT_TRUE(mobs().is_creative("ann"));
    // With the setting on, a name that was granted nothing and never joined this game still
    // passes.
    TestGame c({.packages = {"mobs"}, .settings = {{"creative_mode", "true"}}});
    EXPECT_TRUE(c.game().get<Mobs>().is_creative("anyone"));
}

class PeacefulTest : public MobTest {
protected:
    // The setting goes to the base constructor, so it is in force before a test body defines or
    // adds a creature.
    PeacefulTest() : MobTest({{"only_peaceful_mobs", "true"}}) {}
};

TEST_F(PeacefulTest, JoiningPlayersAreToldAndMonstersRemoveThemselves) {
    g.join("bob");
    EXPECT_EQ(g.chat_lines("bob"),
              std::vector<std::string>{"bob ** Peaceful Mode Active - No Monsters Will Spawn"});
    g.leave("bob");
    g.join("bob");
    EXPECT_EQ(g.chat_lines("bob").size(), 2u);  // once per join
    define("test:ghoul", test_def("monster"));
    define("test:cow", test_def("animal"));
    EXPECT_EQ(add("test:ghoul"), nullptr);
    // The null result alone would not show that the object is gone, so the reference is checked as
    // well.
    EXPECT_FALSE(last.is_valid());
    EXPECT_NE(add("test:cow"), nullptr);
}

}  // namespace
}  // namespace tessera::mobs
