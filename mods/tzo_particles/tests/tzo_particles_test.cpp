// The block particle registry: the allowed level read once, emitters added by level and
// deleted together by cell.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/host/game.h"
#include "engine/media/particles.h"
#include "engine/server/server.h"
#include "mods/tzo_particles/tzo_particles.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using tzo_particles::TzoParticles;

using Settings_ = std::vector<std::pair<std::string, std::string>>;

// An empty optional yields an empty list, so the package then runs on its declared default; that
// is a separate case from passing the text "none".
Settings_ level_setting(const std::optional<std::string>& level) {
    return level ? Settings_{{"tzo_node_particles", *level}} : Settings_{};
}

struct Registry_ {
    explicit Registry_(std::optional<std::string> level)
        : g({.packages = {"tzo_particles"}, .settings = level_setting(level)}) {}
    TzoParticles& r() { return g.game().get<TzoParticles>(); }
    // Which of the four levels an emitter is added for.
    std::string added() {
        // The loop also tries "ultra", which names no level and so must not show up in the result.
        // Each accepted level leaves an emitter behind at cell 0,0,0, and the caller's delete
        // check depends on that.
        std::string out;
        for (const char* level : {"none", "low", "medium", "high", "ultra"})
            if (r().add_node_particlespawner({0, 0, 0}, ParticleSpawnerDef{}, level))
                out += std::string(out.empty() ? "" : ",") + level;
        return out;
    }
    TestGame g;
};

TEST(TzoParticles, TheSettingAllowsLevelsUpToItsOwn) {
    struct Case {
        std::optional<std::string> setting;
        const char* added;
    };
    // "none" ranks 0, so it is accepted as soon as the setting is "low" or higher: with "low" the
    // limit is 1, 0 and 1 pass, 2 and 3 do not. With a limit of 0 even "none" is refused, because
    // the registry is off.
    const Case cases[] = {
        {std::nullopt, ""},
        {"none", ""},
        {"lots", ""},
        {"low", "none,low"},
        {"medium", "none,low,medium"},
        {"high", "none,low,medium,high"},
    };
    for (const Case& c : cases) {
        // A new game for each case, since the level is read only while the package loads.
        Registry_ reg(c.setting);
        EXPECT_EQ(reg.added(), c.added) << c.setting.value_or("unset");
        // Switched off, nothing is deleted either.
        EXPECT_EQ(reg.r().delete_node_particlespawners({0, 0, 0}), *c.added != 0)
            << c.setting.value_or("unset");
    }
}

TEST(TzoParticles, OneDeleteEndsEveryEmitterOfTheCellInOrder) {
    Registry_ reg(std::string("medium"));
    Particles& particles = reg.g.server().particles();
    ParticleSpawnerDef endless;
    endless.time = 0;
    const std::optional<int> a = reg.r().add_node_particlespawner({1, 2, 3}, endless, "low");
    const std::optional<int> b = reg.r().add_node_particlespawner({1, 2, 3}, endless, "medium");
    // Differs from the first cell in z alone, so its survival shows that the whole position is the
    // key.
    const std::optional<int> other = reg.r().add_node_particlespawner({1, 2, 4}, endless, "low");
    ASSERT_TRUE(a && b && other);
    EXPECT_EQ(reg.r().particle_nodes.at({1, 2, 3}), (std::vector<int>{*a, *b}));
    EXPECT_TRUE(reg.r().delete_node_particlespawners({1, 2, 3}));
    EXPECT_EQ(particles.spawner(*a), nullptr);
    EXPECT_EQ(particles.spawner(*b), nullptr);
    EXPECT_NE(particles.spawner(*other), nullptr);
    // The first delete removed the cell's entry, so a repeat looks the same as a cell that never
    // had emitters.
    EXPECT_FALSE(reg.r().delete_node_particlespawners({1, 2, 3}));
    EXPECT_FALSE(reg.r().delete_node_particlespawners({9, 9, 9}));
}

}  // namespace
}  // namespace tessera
