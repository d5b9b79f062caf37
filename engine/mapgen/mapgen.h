#pragma once
// The map generator: fills whole chunks (chunksize x 16 cells a side, default 5 -> 80) on
// first need. Kinds: "singlenode" (all air) and "flat" (a flat land of the mapgen_* aliases:
// stone below, dirt and a grass top at `mgflat_ground_level`, water filling hollows up to
// `water_level`). Chunks are aligned so that one chunk's lower corner is at -32 on each axis
// (the cell grid's chunk offset), as worlds expect when chunksize is 5.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/pos.h"

namespace tessera {

class World;
class Settings;
class Logger;

struct MapgenParams {
    std::string mg_name = "flat";
    int chunksize = 5;
    int mapgen_limit = 31007;
    int water_level = 1;
    int flat_ground_level = 8;
    int64_t seed = 0;
};

// Reads mg_name, chunksize, mapgen_limit, water_level, mgflat_ground_level, fixing values out
// of range with a warning naming the key.
MapgenParams read_mapgen_params(const Settings& settings, Logger& log);

class MapGenerator {
public:
    // Told after a chunk is written: its corners and the chunk's own seed.
    using GeneratedHook = std::function<void(Pos minp, Pos maxp, uint32_t chunk_seed)>;

    MapGenerator(World& world, Logger& log);

    void configure(const MapgenParams& params) { params_ = params; }
    const MapgenParams& params() const { return params_; }

    int chunk_cells() const { return params_.chunksize * 16; }
    // Lower corner of the chunk holding the cell.
    Pos chunk_min(Pos cell) const;
    // Whether the cell lies within mapgen_limit.
    bool within_limit(Pos cell) const;

    // Generates the chunk whose lower corner is `minp` into the world (creating its sections),
    // then runs the generated hooks.
    void generate_chunk(Pos minp);
    // The seed of the chunk at `minp` (stable for the world seed).
    uint32_t chunk_seed(Pos minp) const;

    void add_generated_hook(GeneratedHook hook) { hooks_.push_back(std::move(hook)); }
    // The height of solid ground a player would stand on at a column (without generating).
    int spawn_height(int x, int z) const;

private:
    World& world_;
    Logger& log_;
    MapgenParams params_;
    std::vector<GeneratedHook> hooks_;
};

}  // namespace tessera
