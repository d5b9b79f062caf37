/*
 * Drives Particles through a real event log and checks both the running spawners and the exact
 * lines recorded. The tests cover id handling, expiry, optional fields and removal along with a
 * player or object. GoogleTest builds a new fixture for each test, so ids begin at 1 and the log
 * is empty each time.
 */
#include <gtest/gtest.h>

#include "engine/media/events.h"
#include "engine/media/particles.h"

namespace tessera {
namespace {

struct ParticlesTest : ::testing::Test {
    // Declared before particles, which keeps a reference to it: members are built in order of
    // declaration and destroyed in reverse.
    EventLog events;
    Particles particles{events};

    // A spawner for everyone, attached to nothing. Passing 0 as the time makes it endless, so it
    // stays until something removes it.
    static ParticleSpawnerDef smoke(double time) {
        ParticleSpawnerDef d;
        d.amount = 3;
        d.time = time;
        d.minpos = {0, 0.1, 0};
        d.maxpos = {0.1, 0.2, 0.1};
        d.texture = "default_item_smoke.png";
        return d;
    }
};

TEST_F(ParticlesTest, SpawnerIdsAreNeverZeroNorReused) {
    int a = particles.add_particlespawner(smoke(0));
    int b = particles.add_particlespawner(smoke(0));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_TRUE(particles.delete_particlespawner(a));
    // Deleting the first spawner must not free its number, so the next id is 3 rather than 1.
    int c = particles.add_particlespawner(smoke(0));
    EXPECT_EQ(c, 3);
    // A stale id kept from before must not touch what runs now.
    EXPECT_FALSE(particles.delete_particlespawner(a));
    EXPECT_EQ(particles.spawner_ids(), (std::vector<int>{2, 3}));
    // Ids start at 1, so 0 can never name a running spawner.
    EXPECT_FALSE(particles.delete_particlespawner(0));

    // Listed in ascending order however many run and whichever went.
    std::vector<int> expected{2, 3};
    // These 300 spawners get ids 4 to 303, and every third is deleted at once. That leaves 200 of
    // them besides 2 and 3, enough to reveal an order that merely follows the hash map.
    for (int i = 0; i < 300; ++i) {
        const int id = particles.add_particlespawner(smoke(0));
        if (i % 3 == 0)
            particles.delete_particlespawner(id);
        else
            expected.push_back(id);
    }
    EXPECT_EQ(particles.spawner_ids(), expected);
}

TEST_F(ParticlesTest, TimedSpawnersEndAndEndlessOnesStay) {
    int timed = particles.add_particlespawner(smoke(0.5));
    int endless = particles.add_particlespawner(smoke(0));
    particles.step(0.3);
    EXPECT_NE(particles.spawner(timed), nullptr);
    // The first step left 0.2 seconds; this one passes the end, and the spawner is gone without a
    // delete call.
    particles.step(0.3);
    EXPECT_EQ(particles.spawner(timed), nullptr);
    EXPECT_FALSE(particles.delete_particlespawner(timed));
    // An endless spawner has no countdown, so even a huge step leaves it running.
    particles.step(1e6);
    ASSERT_NE(particles.spawner(endless), nullptr);
    EXPECT_EQ(particles.spawner(endless)->texture, "default_item_smoke.png");
}

TEST_F(ParticlesTest, EventLines) {
    // Acceleration stays zero and is therefore missing from the expected line, while the non-zero
    // velocity appears.
    ParticleDef p;
    p.pos = {1, 2, 3};
    p.velocity = {0, 2.5, 0};
    p.expirationtime = 4;
    p.size = 5;
    p.collisiondetection = true;
    p.texture = "default_item_smoke.png";
    p.playername = "ana";
    particles.add_particle(p);
    EXPECT_EQ(events.events().back().line(),
              "particle add texture=default_item_smoke.png pos=(1,2,3) velocity=(0,2.5,0) "
              "expirationtime=4 size=5 collisiondetection");
    EXPECT_EQ(events.events().back().player, "ana");

    ParticleSpawnerDef s = smoke(0.1);
    s.attached = 9;
    // Gets id 1 although a particle was added before it, since single particles take no id.
    int id = particles.add_particlespawner(s);
    EXPECT_EQ(events.events().back().line(),
              "particle spawner 1 amount=3 time=0.1 texture=default_item_smoke.png "
              "minpos=(0,0.1,0) maxpos=(0.1,0.2,0.1) attached=9");
    particles.delete_particlespawner(id);
    EXPECT_EQ(events.events().back().line(), "particle delete 1");
}

TEST_F(ParticlesTest, CollisionRemovalAndAnimationInTheEventLines) {
    struct Case {
        bool collision_removal;
        FrameAnimation animation;
        const char* tail;
    };
    // Each tail is what both the spawner line and the particle line must end with;
    // collision_removal comes before the animation.
    const Case cases[] = {
        {false, {}, ""},
        {true, {}, " collision_removal"},
        {false, {16, 16, 0.8}, " animation=16,16,0.8"},
        {true, {16, 32, 1.5}, " collision_removal animation=16,32,1.5"},
        // Any part 0 means no animation.
        {false, {16, 16, 0}, ""},
        {false, {0, 16, 2}, ""},
    };
    for (const Case& c : cases) {
        // Adds the tail to failure messages, which tells the cases of the loop apart.
        SCOPED_TRACE(c.tail);
        ParticleSpawnerDef s = smoke(0);
        s.collision_removal = c.collision_removal;
        s.animation = c.animation;
        // Earlier spawners keep running, so the id grows with each case and has to be built into
        // the expected line.
        const int id = particles.add_particlespawner(s);
        EXPECT_EQ(events.events().back().line(),
                  "particle spawner " + std::to_string(id) +
                      " amount=3 time=0 texture=default_item_smoke.png minpos=(0,0.1,0) "
                      "maxpos=(0.1,0.2,0.1)" + c.tail);
        // Only the texture and the fields under test are set. Position, expirationtime and size
        // are printed even at their defaults, whereas the zero velocity and acceleration are not.
        ParticleDef p;
        p.texture = "flame.png";
        p.collision_removal = c.collision_removal;
        p.animation = c.animation;
        particles.add_particle(p);
        EXPECT_EQ(events.events().back().line(),
                  std::string("particle add texture=flame.png pos=(0,0,0) expirationtime=1 size=1") +
                      c.tail);
    }
}

TEST_F(ParticlesTest, SpawnersGoWithTheirPlayerOrObject) {
    ParticleSpawnerDef mine = smoke(0);
    mine.playername = "ana";
    ParticleSpawnerDef attached = smoke(0);
    attached.attached = 4;
    int a = particles.add_particlespawner(mine);
    int b = particles.add_particlespawner(attached);
    int c = particles.add_particlespawner(smoke(0));
    // Taken after the three additions, so an equal size later shows that forgetting recorded
    // nothing.
    size_t before = events.events().size();
    // The empty name and object 0 equal the defaults in these definitions, so matching on them
    // would wrongly remove spawners.
    particles.forget_player("");
    particles.forget_object(0);
    EXPECT_EQ(particles.spawner_ids().size(), 3u);
    particles.forget_player("ana");
    particles.forget_object(4);
    EXPECT_EQ(events.events().size(), before);
    EXPECT_EQ(particles.spawner(a), nullptr);
    EXPECT_EQ(particles.spawner(b), nullptr);
    // The spawner tied to neither Ana nor object 4 has to survive both calls.
    EXPECT_NE(particles.spawner(c), nullptr);
}

}  // namespace
}  // namespace tessera
