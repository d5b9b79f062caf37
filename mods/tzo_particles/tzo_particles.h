#pragma once
// The package `tzo_particles`: the particle emitters other packages attach to a cell, kept by
// cell so that they go together, and one detail level (`tzo_node_particles`) above which
// emitters are refused. Memory only: the registry starts empty at every server start.
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/pos.h"
#include "engine/host/package.h"

namespace tessera {
struct ParticleSpawnerDef;
}

namespace tessera::tzo_particles {

// "high" 3, "medium" 2, "low" 1, "none" 0; nothing for any other text.
std::optional<int> detail_level(std::string_view name);

class TzoParticles : public Package {
public:
    explicit TzoParticles(Game& game) : Package(game) {}
    void load() override;

    // The emitter's id; nothing when the registry is off, the level is above the allowed one
    // or names no level, or the platform refused the emitter.
    std::optional<int> add_node_particlespawner(Pos pos, const ParticleSpawnerDef& definition,
                                                std::string_view level);
    // Deletes the cell's emitters in the order they were added; whether it had any.
    bool delete_node_particlespawners(Pos pos);

    // Read once at load; 0 switches the registry off.
    int allowed_level = 0;
    std::unordered_map<Pos, std::vector<int>, PosHash> particle_nodes;
};

}  // namespace tessera::tzo_particles
