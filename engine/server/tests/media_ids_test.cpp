// Spawner ids and sound handles never repeat within a world: a run goes on after the ones the
// world's earlier runs gave out, so an id kept in block metadata from before a restart cannot
// stop what the new run started.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "engine/content/definitions.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/media/particles.h"
#include "engine/media/sound.h"
#include "engine/server/media_ids.h"
#include "engine/server/server.h"
#include "engine/storage/world_storage.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

class MediaIds : public ::testing::Test {
protected:
    MediaIds() {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("tessera-media-ids-" + std::to_string(rd()));
    }
    ~MediaIds() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::unique_ptr<Server> open() {
        ServerOptions o;
        o.capture_log = true;
        auto s = std::make_unique<Server>(o);
        s->settings().set("fixed_map_seed", "7");
        s->settings().set("mg_name", "singlenode");
        std::string err;
        EXPECT_TRUE(s->open_world(dir, &err)) << err;
        return s;
    }
    static int smoke(Server& s) {
        ParticleSpawnerDef d;
        d.time = 0;  // until deleted
        d.texture = "smoke.png";
        return s.particles().add_particlespawner(d);
    }
    static int fire_sound(Server& s) {
        SoundParams p;
        p.pos = Vec3{1, 2, 3};
        p.loop = true;
        return s.sounds().play(SimpleSound{"fire_small"}, p);
    }
    fs::path dir;
};

TEST_F(MediaIds, ARestartGoesOnAfterTheIdsGivenOut) {
    int kept_spawner = 0, kept_sound = 0;
    {
        auto s = open();
        EXPECT_EQ(smoke(*s), 1);  // a new world starts at 1
        kept_spawner = smoke(*s);
        kept_sound = fire_sound(*s);
        EXPECT_EQ(kept_sound, 1);
        ASSERT_TRUE(s->save());
    }
    auto s = open();
    const int spawner = smoke(*s);
    const int sound = fire_sound(*s);
    EXPECT_GT(spawner, kept_spawner);
    EXPECT_GT(sound, kept_sound);
    // The ids kept from the earlier run name nothing now and stop nothing.
    EXPECT_FALSE(s->particles().delete_particlespawner(kept_spawner));
    EXPECT_FALSE(s->sounds().stop(kept_sound));
    EXPECT_NE(s->particles().spawner(spawner), nullptr);
    EXPECT_TRUE(s->sounds().is_live(sound));
    EXPECT_TRUE(s->log().captured_messages(LogLevel::Warning).empty());
}

TEST_F(MediaIds, AStoredIdThatDoesNotReadStartsPastAMillion) {
    for (const char* bad : {"abc", "0", "-4", "12x", " 7", "", "99999999999"}) {
        SCOPED_TRACE(std::string("stored \"") + bad + "\"");
        {
            auto s = open();
            s->set_world_data(std::string(ENGINE_DATA_PACKAGE), NEXT_SPAWNER_ID_KEY, bad);
            ASSERT_TRUE(s->save());
        }
        auto s = open();
        EXPECT_EQ(smoke(*s), MEDIA_ID_FALLBACK);
        EXPECT_EQ(s->log().captured_messages(LogLevel::Warning).size(), 1u);
        // The sound handles, stored well, go on as they were.
        EXPECT_LT(fire_sound(*s), MEDIA_ID_FALLBACK);
        ASSERT_TRUE(s->save());
    }
}

TEST(MediaIdsInMemory, AWorldInMemoryStartsAtOne) {
    Server s;
    ParticleSpawnerDef d;
    EXPECT_EQ(s.particles().add_particlespawner(d), 1);
    EXPECT_EQ(s.sounds().play(SimpleSound{"a"}, SoundParams{}), 1);
}

}  // namespace
}  // namespace tessera
