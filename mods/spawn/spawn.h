#pragma once
// The `spawn` package: new players, and respawning players without a bed, go to the first
// point of a spiral around the origin that lies in a temperate biome with dry land.
#include <optional>
#include <vector>

#include "engine/core/pos.h"
#include "engine/host/package.h"
#include "engine/mapgen/registries.h"

namespace tessera {
class ObjectRef;
}

namespace tessera::spawn {

class Spawn : public Package {
public:
    static constexpr int res = 64;         // cells between neighbouring sample points
    static constexpr int checks = 16384;   // 128 x 128 sample points at most
    static constexpr int BIOME_TEST_Y = 8;  // the height of every biome test

    explicit Spawn(Game& game) : Package(game) {}
    void load() override;

    // Whether the package places players in this run (decided at load).
    bool active = false;
    std::vector<BiomeId> biome_ids;
    int spawn_limit = 0;
    bool bed_respawn = true;  // `enable_bed_respawn`: beds place the players they know

    // The spiral.
    Pos2 pos{0, 0};
    int dir_index = 0;  // into +z, -x, -z, +x
    int edge_len = 1;
    int edge_dist = 0;
    int dir_changes = 0;

    bool searched = false;
    bool success = false;
    Vec3 spawn_pos{};

    void next_pos();
    // Walks the spiral from where it stands; true when it found a position.
    bool search();
    // Moves the player to the found position (searching on the first call); whether it did.
    bool on_spawn(const ObjectRef& player);
};

}  // namespace tessera::spawn
