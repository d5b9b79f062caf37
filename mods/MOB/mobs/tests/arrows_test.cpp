// Creature arrows and the framework's explosions.
#include "mods/MOB/mobs/arrows.h"
#include "engine/media/particles.h"
#include "engine/server/routines.h"
#include "engine/world/world.h"
#include "mods/MOB/mobs/tests/mob_fixture.h"

namespace tessera::mobs {
namespace {

// Arrows here report what they strike as text in hits, so a test can compare both the target and
// the number of callbacks. Most tests call arrow_step themselves, which keeps the elapsed time
// exact and leaves the arrow where the test put it.
class ArrowTest : public MobTest {
protected:
    ArrowTest() : MobTest({}, {"default", "mobs", "tnt"}) { define("test:cow", test_def()); }
    // The callbacks capture the fixture, so the definition must not be used after the test ends.
    // Passing false leaves hit_node unset, the case of an arrow that ignores blocks.
    MobArrowDef recording(bool nodes = true) {
        MobArrowDef d;
        d.hit_player = [this](MobArrow&, const ObjectRef& o) { hits.push_back("player " + id(o)); };
        d.hit_mob = [this](MobArrow&, const ObjectRef& o) { hits.push_back("mob " + id(o)); };
        d.hit_object = [this](MobArrow&, const ObjectRef& o) { hits.push_back("object " + id(o)); };
        if (nodes)
            d.hit_node = [this](MobArrow&, Vec3, const std::string& n) {
                hits.push_back("node " + n);
            };
        return d;
    }
    void arrow_kind(const std::string& name, std::optional<MobArrowDef> d) {
        // Registration happens inside a package scope, which closes again when the helper returns.
        PackageScope scope(server().registry());
        mobs().register_arrow(name, std::move(d));
    }
    // A fired arrow at `pos`.
    MobArrow* shoot(const std::string& name, Vec3 pos, const ObjectRef& shooter = {}) {
        // The member arrow is overwritten by each shot; a test that needs an earlier one must copy
        // the reference first.
        arrow = server().objects().add_entity(pos, name);
        auto* a = dynamic_cast<MobArrow*>(arrow.entity());
        if (a) {
            // Marks the arrow as fired. Without it the arrow disappears on its first step, as the
            // unfired one does in the lifetime test.
            a->switch_ = 1;
            a->owner_id = object_identity(shooter);
        }
        return a;
    }
    static std::string id(const ObjectRef& o) { return "#" + std::to_string(o.id()); }
    ObjectRef arrow;
    std::vector<std::string> hits;
};

TEST_F(ArrowTest, RegistrationNeedsANameAndADefinition) {
    // Neither an empty name nor a missing definition may throw; the second must also leave the
    // name free, since it is registered properly just below.
    arrow_kind("", recording());
    arrow_kind("test:arrow", std::nullopt);
    EXPECT_EQ(server().registry().find_entity("test:arrow"), nullptr);
    MobArrowDef d = recording();
    d.rotate = 90;
    arrow_kind("test:arrow", d);
    const EntityDef* e = server().registry().find_entity("test:arrow");
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->initial_properties.physical);
    EXPECT_FALSE(e->initial_properties.collide_with_objects);
    EXPECT_TRUE(e->initial_properties.automatic_face_movement_dir);
    // The offset is rotate less pi/180, so 90 gives about 89.98255.
    EXPECT_NEAR(e->initial_properties.automatic_face_movement_dir_offset, 90 - M_PI / 180, 1e-12);
}

TEST_F(ArrowTest, AnUnfiredOrStoredArrowVanishesAndALifetimeEndsSilently) {
    arrow_kind("test:arrow", recording());
    const ObjectRef unfired = server().objects().add_entity({0, 1, 0}, "test:arrow");
    // An arrow saves empty text, leaving nothing to restore it from after an unload.
    EXPECT_EQ(unfired.entity()->get_staticdata(StaticReason::Unload), "");
    g.step(0.05);
    EXPECT_FALSE(unfired.is_valid());
    // Moves the player out of reach, so that only the passing of time can end the arrow.
    player.set_pos({0, -0.5, 6});
    MobArrow* a = shoot("test:arrow", {0, 1, 0});
    for (int i = 0; i < 45; ++i) a->arrow_step(0.1);
    EXPECT_TRUE(arrow.is_valid());  // 4.5: not past its lifetime
    // Brings the total to about 4.51, just over the limit; the empty hits below shows that no
    // callback marks the end.
    a->arrow_step(0.01);
    EXPECT_FALSE(arrow.is_valid());
    EXPECT_TRUE(hits.empty());
}

TEST_F(ArrowTest, ObjectHitsInCreationOrderSkippingTheShooterAndItsOwnKind) {
    arrow_kind("test:arrow", recording());
    MobArrowDef other = recording();
    arrow_kind("test:dart", other);
    player.set_pos({0.5, -0.5, 0});  // out of reach of an arrow at (0, 1, 0)
    // The two cows stand 0.4 to either side of the arrow and equally far below it, so distance
    // cannot decide between them and only creation order can.
    add("test:cow", {0, 0.5, 0.4});
    const ObjectRef shooter = last;
    add("test:cow", {0, 0.5, -0.4});
    const ObjectRef cow = last;
    struct Row {
        const char* kind;
        ObjectRef shooter;
        std::string want;
    };
    shoot("test:arrow", {0, 1, 0});  // an arrow of its own kind lies there
    // Never stepped, so it stays in place through all the rows and serves as the dart's target at
    // the end.
    const ObjectRef same_kind = arrow;
    const Row rows[] = {
        {"test:arrow", {}, "mob " + id(shooter)},
        {"test:arrow", shooter, "mob " + id(cow)},
        {"test:dart", shooter, "mob " + id(cow)},
    };
    for (const Row& r : rows) {
        hits.clear();
        // Row by row: with no shooter the first cow is hit; with that cow as shooter the second
        // is; the dart, which could also hit the resting arrow, still takes the second cow because
        // it was created earlier.
        shoot(r.kind, {0, 1, 0}, r.shooter)->arrow_step(0.1);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0], r.want);
        EXPECT_FALSE(arrow.is_valid());
    }
    // The player is hit whoever fired; created first, it comes first.
    player.set_pos({0, 0.5, 0});
    hits.clear();
    shoot("test:arrow", {0, 1, 0}, shooter)->arrow_step(0.1);
    EXPECT_EQ(hits, std::vector<std::string>{"player " + id(player)});
    // The arrow of its own kind is never hit: a dart sees it as another object.
    player.set_pos({0, -0.5, 6});
    // With both cows gone and the player moved off, the resting arrow is the only thing left
    // within reach.
    shooter.remove();
    cow.remove();
    hits.clear();
    shoot("test:dart", {0, 1, 0})->arrow_step(0.1);
    EXPECT_EQ(hits, std::vector<std::string>{"object " + id(same_kind)});
}

TEST_F(ArrowTest, ABlockComesBeforeAPlayerAndDropsWhereTheArrowWas) {
    MobArrowDef d = recording();
    d.drop = true;
    arrow_kind("test:arrow", d);
    server().world().set_node({0, 0, 0}, Node{"default:stone"});
    // Within reach of the arrow as well, so a single "node" entry proves that the block is tested
    // first and ends the step.
    player.set_pos({0.3, -0.5, 0});
    shoot("test:arrow", {0, 0, 0})->arrow_step(0.1);
    EXPECT_EQ(hits, std::vector<std::string>{"node default:stone"});
    auto items = [&] {
        std::vector<std::string> out;
        for (const ObjectRef& o : server().objects().all_objects())
            if (o.get_entity_name() == "__builtin:item") {
                const Vec3 p = *o.get_pos();
                out.push_back(std::to_string(p.x) + "," + std::to_string(p.y));
            }
        return out;
    };
    // Its first flying step: one cell above.
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0], "0.000000,1.000000");
    // Later: where it was at the end of the step before.
    player.set_pos({0, -0.5, 6});
    MobArrow* a = shoot("test:arrow", {3, 1, 0});
    a->arrow_step(0.1);
    // Puts the arrow inside the stone at (0, 0, 0). The step that follows hits it, yet the item
    // lands at (3, 1), the place remembered from the step before.
    arrow.set_pos({0.2, 0, 0});
    a->arrow_step(0.1);
    EXPECT_EQ(items().size(), 2u);
    EXPECT_EQ(items()[1], "3.000000,1.000000");
    // Without hit_node it flies through.
    arrow_kind("test:ghost", recording(false));
    server().world().set_node({5, 0, 0}, Node{"default:stone"});
    hits.clear();
    MobArrow* gh = shoot("test:ghost", {5, 0, 0});
    // The arrow starts inside stone and must survive the step with nothing recorded.
    gh->arrow_step(0.1);
    EXPECT_TRUE(arrow.is_valid());
    EXPECT_TRUE(hits.empty());
}

TEST_F(ArrowTest, SafeBoomHurtsObjectsAndShowsSmokeButBreaksNothing) {
    server().world().set_node({1, 0, 0}, Node{"default:stone"});
    Mob* cow = add("test:cow", {2, 0, 0});
    // With griefing off, boom must leave blocks alone while still hurting creatures.
    mobs().settings.mobs_griefing = false;
    mobs().boom(Value(), Vec3{0, 0, 0}, 2);
    EXPECT_EQ(server().world().get_node({1, 0, 0}).name, "default:stone");
    EXPECT_EQ(cow->health(), 12);  // 8 at distance 2
    // The newest spawner has the id just below next_id, so this reads the smoke only while no
    // other spawner is made after it.
    const ParticleSpawnerDef* smoke =
        server().particles().spawner(server().particles().next_id() - 1);
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->amount, 32);
    EXPECT_EQ(smoke->texture, "tzo_particles_smoke.png");
    EXPECT_EQ(smoke->minsize, 6);
    EXPECT_EQ(smoke->maxsize, 10);
    // The sound first (32 is the engine's own default distance, not printed), then the
    // creature's punch handling.
    const std::vector<std::string> sounds = g.seen("ann", "sound");
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0], "sound play -1 tnt_explode pos=(0,0,0) ephemeral");
    // The creature's own sound and distance replace the defaults. The blast is over 11 cells from
    // the cow with a radius of 1, so no punch sound follows and back() is the explosion itself.
    mobs().safe_boom(Value(Table{{"explode", "test_bang"}, {"distance", 10}}), Vec3{9, 0, 9}, 1);
    EXPECT_EQ(g.seen("ann", "sound").back(),
              "sound play -1 test_bang pos=(9,0,9) max_hear_distance=10 ephemeral");
}

TEST_F(ArrowTest, BoomBreaksBlocksOnlyWhereUnprotected) {
    server().world().set_node({1, 0, 0}, Node{"default:stone"});
    // The same explosion runs twice, and only this answer changes in between, so protection alone
    // decides whether the stone becomes air.
    server().routines().is_protected = [](Pos, const std::string&) { return true; };
    mobs().explosion(Vec3{0, 0, 0}, 2);
    EXPECT_EQ(server().world().get_node({1, 0, 0}).name, "default:stone");
    server().routines().is_protected = [](Pos, const std::string&) { return false; };
    mobs().explosion(Vec3{0, 0, 0}, 2);
    EXPECT_EQ(server().world().get_node({1, 0, 0}).name, "air");
}

}  // namespace
}  // namespace tessera::mobs
