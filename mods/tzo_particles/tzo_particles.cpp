/*
 * Keeps the ids of the emitters added for each cell, so that one call can end them together.
 * Loading turns the setting's text into a number, and both the add and the delete test that number
 * before they touch the map. Loading therefore has to come first; until then the level is 0 and
 * both calls do nothing.
 */
#include "mods/tzo_particles/tzo_particles.h"

#include "engine/core/setting_table.h"
#include "engine/media/particles.h"
#include "engine/server/server.h"

namespace tessera::tzo_particles {

std::optional<int> detail_level(std::string_view name) {
    if (name == "high") return 3;
    if (name == "medium") return 2;
    if (name == "low") return 1;
    if (name == "none") return 0;
    return std::nullopt;
}

void TzoParticles::load() {
    SettingTable& t = server().setting_table();
    t.declare("tzo_particles",
              {{.key = "tzo_node_particles",
                .type = SettingType::Text,
                .default_value = "none",
                .help = "detail of block particles: high, medium, low or none (other text: none)",
                .choices = {"high", "medium", "low", "none"},
                .fallback = "none"}});
    allowed_level = detail_level(t.get_text("tzo_node_particles")).value_or(0);
}

std::optional<int> TzoParticles::add_node_particlespawner(Pos pos,
                                                          const ParticleSpawnerDef& definition,
                                                          std::string_view level) {
    const std::optional<int> wanted = detail_level(level);
    // With "medium" allowed (2), "low" (1) passes and "high" (3) is refused.
    if (allowed_level == 0 || !wanted || *wanted > allowed_level) return std::nullopt;
    const int id = server().particles().add_particlespawner(definition);
    // Leaving before the map is touched keeps refused ids out and never creates an empty list, so
    // an entry made here holds at least one id.
    if (id == -1) return std::nullopt;
    particle_nodes[pos].push_back(id);
    return id;
}

bool TzoParticles::delete_node_particlespawners(Pos pos) {
    if (allowed_level == 0) return false;
    const auto it = particle_nodes.find(pos);
    if (it == particle_nodes.end()) return false;
    for (int id : it->second) server().particles().delete_particlespawner(id);
    particle_nodes.erase(it);
    return true;
}

}  // namespace tessera::tzo_particles
