#pragma once
// What the building rules read of each block kind, looked up once per content id, and the
// generators of one chunk event. Private to the package.
#include <memory>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/noise.h"
#include "engine/core/random.h"
#include "mods/MAPGEN/wrx_railcorridors/wrx_railcorridors.h"

namespace tessera::wrx_railcorridors {

struct KindInfo {
    bool known = false;  // registered, neither "ignore" nor "unknown"
    bool ground = false;
    bool solid = false;
    bool liquid = false;
    bool full_cube = false;
    int attached = 0;
    int falling = 0;
};

// A content id that no cell holds: the id of a configured name that is not registered.
constexpr int NO_ID = -1;

struct WrxRailcorridors::Kinds {
    uint64_t revision = 0;
    std::vector<KindInfo> info;
    int dirt = NO_ID, chest = NO_ID, rail = NO_ID, torch_floor = NO_ID, torch_wall = NO_ID,
        cobweb = NO_ID, spawner = NO_ID;
    const KindInfo& operator[](ContentId id) const {
        static const KindInfo none;
        return id < info.size() ? info[id] : none;
    }
};

struct WrxRailcorridors::Randoms {
    ClassicRandom pr, pr_deco, pr_carts, pr_treasures;
    Noise major, minor;
    explicit Randoms(uint32_t seed);
};

}  // namespace tessera::wrx_railcorridors
