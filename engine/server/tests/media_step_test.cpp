// The server's step moves the media: timed particle spawners end, fading sounds fade.
#include <gtest/gtest.h>

#include "engine/content/definitions.h"
#include "engine/media/particles.h"
#include "engine/media/sound.h"
#include "engine/server/server.h"

namespace tessera {
namespace {

TEST(MediaStep, TimedSpawnersEndAndFadesMoveWithTheStep) {
    Server s;
    ParticleSpawnerDef crumbs;
    crumbs.time = 0.1;
    ParticleSpawnerDef smoke;
    smoke.time = 0;  // until deleted
    const int short_lived = s.particles().add_particlespawner(crumbs);
    const int endless = s.particles().add_particlespawner(smoke);
    const int sound = s.sounds().play(SimpleSound{"hum"}, SoundParams{});
    ASSERT_TRUE(s.sounds().fade(sound, 0.5, 0));  // silent after 2 s, then ended

    s.step(1);
    EXPECT_EQ(s.particles().spawner(short_lived), nullptr);
    EXPECT_NE(s.particles().spawner(endless), nullptr);
    ASSERT_TRUE(s.sounds().is_live(sound));
    EXPECT_DOUBLE_EQ(s.sounds().get(sound)->gain, 0.5);
    s.step(1.5);
    EXPECT_FALSE(s.sounds().is_live(sound));
}

}  // namespace
}  // namespace tessera
