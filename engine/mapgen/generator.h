#pragma once
// Inside the map generator (not for packages): the terrain model shared by generation and the
// queries, the biome choice, and the per-chunk work area the passes write into.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/noise.h"
#include "engine/core/random.h"
#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/registries.h"
#include "engine/world/voxel_buffer.h"

namespace tessera {

class Registry;

namespace mapgen_detail {

constexpr ContentId NONE = CONTENT_IGNORE;  // "no block" in resolved fields

// A cheap, well mixed hash of a cell for per-cell choices that must not depend on order.
inline uint32_t cell_hash(int x, int y, int z, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u;
    h ^= static_cast<uint32_t>(x) * 0x8da6b343u;
    h ^= static_cast<uint32_t>(y) * 0xd8163841u;
    h ^= static_cast<uint32_t>(z) * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

// std::lround of a float without the library call (same result, halves away from zero).
inline long round_half_away(float v) {
    if (!(std::fabs(v) < 1e9f)) return std::lround(v);
    const long t = static_cast<long>(v);  // towards zero, exact here
    const float frac = v - static_cast<float>(t);
    return frac >= 0.5f ? t + 1 : frac <= -0.5f ? t - 1 : t;
}

// The biome choice: among the biomes whose band holds the height, the one whose heat and
// humidity point is nearest; a biome within its vertical blend above its band (a per-cell
// share of the blend cells) wins over an equally near one.
class BiomeChooser {
public:
    struct Band {
        int index;  // into the biome list
        int y_min, y_max, blend;
    };
    struct Climate {
        float heat, humidity;
        std::vector<Band> bands;
    };

    void build(const std::vector<BiomeDef>& biomes);
    bool empty() const { return climates_.empty(); }
    // The climate nearest to a heat and humidity (the first registered among equally near).
    uint8_t nearest(float heat, float humidity) const;
    // The biome index at height y for a column's heat, humidity and nearest climate, or -1.
    // Farther climates are looked at only where the nearest has no band at y.
    int choose(float heat, float humidity, uint8_t nearest, int x, int y, int z) const {
        return choose_in_run(heat, humidity, nearest, x, y, z, run_of(y));
    }
    // The lowest height down to which choose() answers as it does at y (y itself inside a
    // blend zone).
    int run_bottom(int y) const { return bottom_of_run(run_of(y)); }

    // The heights between two edges form a run, numbered from the bottom: the run below a run
    // r is r - 1.
    size_t run_of(int y) const {
        return static_cast<size_t>(std::lower_bound(edges_.begin(), edges_.end(), y) - edges_.begin());
    }
    int bottom_of_run(size_t run) const {
        return run == 0 ? std::numeric_limits<int>::min() / 2 : edges_[run - 1] + 1;
    }
    // choose() for a height y in the given run.
    int choose_in_run(float heat, float humidity, uint8_t nearest, int x, int y, int z, size_t run) const {
        const int16_t b = settled_[static_cast<size_t>(nearest) * (edges_.size() + 1) + run];
        return b >= 0 ? b : choose_anew(heat, humidity, nearest, x, y, z);
    }

private:
    int choose_anew(float heat, float humidity, uint8_t nearest, int x, int y, int z) const;
    float distance(size_t climate, float heat, float humidity) const {
        const float dh = heat - climates_[climate].heat, du = humidity - climates_[climate].humidity;
        return dh * dh + du * du;
    }
    // The biome of one climate at y, or -1 where none of its bands holds y.
    int choose_in(const Climate& c, int x, int y, int z) const;

    std::vector<Climate> climates_;
    std::vector<int> edges_;  // ascending; the choice may change between e and e + 1
    // Per climate and run, the biome its own bands give throughout the run, or UNSETTLED where
    // a blend zone meets the run or none of its bands holds it.
    static constexpr int16_t UNSETTLED = -1;
    std::vector<int16_t> settled_;
    uint32_t blend_seed_ = 0x5B1E4Du;
};

// The values of one column that the terrain noises give.
struct ColumnShape {
    int surface = 0;      // top of the ground (sea floor, riverbed or land)
    bool river = false;   // a river channel: river water from surface + 1 up to water_level
    bool beach = false;   // "v6": sand (or gravel) shore
    bool gravel = false;  // "v6": the shore is gravel
    float heat = 50, humidity = 50;
    int v6_climate = 0;  // "v6": index of its climate
    float trees = 0;     // "v6": tree density
};

// Tunnels run where both cave noises are near zero: cave_value below CAVE_WIDTH. The noise is
// read on a grid of CAVE_STEP cells (multiples of CAVE_STEP in world cells) and interpolated.
constexpr float CAVE_WIDTH = 0.045f;
constexpr int CAVE_STEP = 4;

// The noises of a terrain kind, evaluated as whole maps for a chunk or at single columns for
// the queries; both give the same columns.
class TerrainModel {
public:
    TerrainModel(MapgenKind kind, const MapgenParams& params);

    MapgenKind kind() const { return kind_; }
    ColumnShape column(int x, int z) const;
    // sx * sz columns from origin, x fastest.
    void columns(Pos2 origin, int sx, int sz, std::vector<ColumnShape>& out) const;
    // Cave noise at a grid point (the generator interpolates between them).
    float cave_value(int x, int y, int z) const;
    // The interpolated cave noise at any cell, as the chunk pass computes it.
    float cave_at(int x, int y, int z) const;
    // Whether a cave may open at this height of the column.
    bool cave_allowed(const ColumnShape& c, int y) const;
    int64_t seed() const { return seed_; }

private:
    enum Field { BASE, ALT, SELECT, MOUNTAIN, RIDGE, RIVER, HEAT, HUMIDITY, HEAT_BLEND, HUMIDITY_BLEND,
                 BEACH, TREES, FIELD_COUNT };
    ColumnShape shape(const float* v) const;

    MapgenKind kind_;
    int64_t seed_;
    int water_level_, flat_ground_level_;
    float hill_height_, mountain_height_, ridge_height_;
    std::vector<std::optional<Noise>> fields_;
    Noise cave1_, cave2_;
};

// The cave noise at the grid points of a box, x fastest, then y, then z: what the chunk's
// carving worked out (empty where it carved nothing).
struct CaveLattice {
    Pos origin;  // a grid point
    int nx = 0, ny = 0, nz = 0;
    std::vector<float> values;

    // The value at a grid point, or null outside the box.
    const float* find(int px, int py, int pz) const {
        const int i = (px - origin.x) / CAVE_STEP, j = (py - origin.y) / CAVE_STEP, k = (pz - origin.z) / CAVE_STEP;
        if (px < origin.x || py < origin.y || pz < origin.z || i >= nx || j >= ny || k >= nz) return nullptr;
        return &values[(static_cast<size_t>(k) * static_cast<size_t>(ny) + static_cast<size_t>(j)) *
                           static_cast<size_t>(nx) +
                       static_cast<size_t>(i)];
    }
};

// The interpolated cave noise at single cells, as the chunk pass computes it, with the grid
// points kept: the cells that one chunk's decorations read share most of them. Points inside
// `known` are read from it.
class CaveGrid {
public:
    explicit CaveGrid(const TerrainModel& t, const CaveLattice* known = nullptr) : terrain_(t), known_(known) {}
    float at(int x, int y, int z);

private:
    const TerrainModel& terrain_;
    const CaveLattice* known_;
    std::unordered_map<uint64_t, float> points_;
};

// A biome with its block kinds resolved (NONE where the biome has no such layer).
struct ResolvedBiome {
    uint8_t id = BIOME_NONE;  // registered id; BIOME_NONE for the climates of "v6"
    ContentId dust = NONE, top = NONE, filler = NONE, stone = NONE, water_top = NONE,
              water = NONE, river_water = NONE, riverbed = NONE;
    int depth_top = 0, depth_filler = 0, depth_water_top = 0, depth_riverbed = 0;
    std::vector<ContentId> cave_liquid;
    ContentId dungeon = NONE, dungeon_alt = NONE, dungeon_stair = NONE;
    bool desert_dungeon = false;  // "v6": its rooms give "temple" notices
    int v6_trees = 0;             // "v6": 0 none, 1 apple trees, 2 jungle trees, 3 pines
};

// One resolved ore or decoration rule (null when the rule is skipped).
struct ResolvedOre {
    const OreDef* def = nullptr;
    ContentId ore = NONE;
    std::vector<uint8_t> wherein;  // flag per content id
    std::vector<uint8_t> biomes;   // flag per biome id; empty: everywhere
    std::optional<Noise> noise, noise2, top, bottom, thickness;
};
struct ResolvedDecoration {
    const DecorationDef* def = nullptr;
    DecorationId id = 0;
    std::vector<uint8_t> place_on;
    std::vector<uint8_t> spawn_by;
    std::vector<uint8_t> biomes;
    std::vector<ContentId> blocks;
    std::optional<Noise> noise;
    bool notify = false;
};

// The layers that the terrain fill lays in a column, shared by the fill and by the
// decorations, which read the terrain of columns outside the chunk as the fill makes it.
struct ColumnLayers {
    const ResolvedBiome* top_b = nullptr;    // the biome at the surface
    const ResolvedBiome* water_b = nullptr;  // the biome at the water level
    ContentId top = NONE, filler = NONE;
    int depth_top = 0, depth_filler = 0;
};
// The chunk being generated.
struct ChunkWork {
    World& world;
    const Registry& reg;
    const MapgenParams& params;
    const TerrainModel& terrain;
    const BiomeChooser& chooser;
    const std::vector<ResolvedBiome>& biomes;
    Pos minp, maxp;
    int side;
    uint32_t chunk_seed;
    VoxelBuffer& buffer;  // the generator's own, kept from chunk to chunk
    const VoxelArea* area = nullptr;
    std::vector<ColumnShape> columns;
    std::vector<uint8_t> nearest;  // nearest climate per column
    std::vector<ColumnLayers> layers;  // per column, as the terrain fill laid them (when it did)
    std::vector<int16_t> surface_biome;  // biome index at the surface per column, -1 none
    std::vector<uint8_t> ground;         // flag per content id: terrain ground (not liquid)
    std::vector<uint8_t> walkable;       // flag per content id
    std::vector<uint8_t> liquid;         // flag per content id
    std::vector<Pos> scatter_cells;      // an ore rule's drawn cells, kept for the next rule
    CaveLattice cave_lattice;            // the cave noise the carving read, for the decorations
    GeneratedChunk& out;
    uint32_t notify_flags = 0;
    int built_top;  // the highest cell that dungeons put a block in (below minp when none)

    ChunkWork(World& w, const Registry& r, const MapgenParams& p, const TerrainModel& t,
              const BiomeChooser& c, const std::vector<ResolvedBiome>& b, Pos lo, uint32_t seed,
              VoxelBuffer& buf, GeneratedChunk& o);

    ContentId* ids() { return buffer.data().data(); }
    uint8_t* param2s() { return buffer.param2_data().data(); }
    // The strides of the area, kept: VoxelArea works them out anew at each index.
    size_t ystride = 0, zstride = 0;

    size_t index(int x, int y, int z) const {
        return static_cast<size_t>(z - minp.z) * zstride + static_cast<size_t>(y - minp.y) * ystride +
               static_cast<size_t>(x - minp.x);
    }
    bool contains(int x, int y, int z) const {
        return x >= minp.x && x <= maxp.x && y >= minp.y && y <= maxp.y && z >= minp.z && z <= maxp.z;
    }
    size_t column(int x, int z) const {
        return static_cast<size_t>(z - minp.z) * static_cast<size_t>(side) +
               static_cast<size_t>(x - minp.x);
    }
    // The biome index at a cell of the chunk's columns (never -1: the fallback).
    int biome_at(int x, int y, int z) const;
    // The same for any column, from its shape and nearest climate.
    int biome_of(const ColumnShape& c, uint8_t nearest, int x, int y, int z) const;
    void notify(const std::string& key, Pos p) { out.gennotify[key].push_back(p); }
};

// Everything the making of a chunk reads besides its position, resolved on the thread that
// owns the registrations and read-only afterwards, so that workers can share it.
struct ChunkRecipe {
    MapgenParams params;
    MapgenKind kind = MapgenKind::Flat;
    std::shared_ptr<const TerrainModel> terrain;
    BiomeChooser chooser;
    std::vector<ResolvedBiome> biomes;
    std::vector<ResolvedOre> ores;
    std::vector<ResolvedDecoration> decorations;
    uint32_t notify_flags = 0;
    // Non-empty to prepare each chunk for the world (MapGenerator::set_prepare_for_world).
    std::vector<uint8_t> light_props, liquid_kinds;
    // Called first for each chunk (tests use it to make a chunk fail).
    std::function<void(Pos minp)> before_make;
};

// Makes the chunk whose lower corner is `minp`: a pure function of the recipe and the
// position. `scratch` is the caller's work area (one per thread); the registry its world
// holds is only read. The result carries the cells.
GeneratedChunk make_chunk(const ChunkRecipe& recipe, Pos minp, VoxelBuffer& scratch);

// The seed of a chunk and whether a cell lies within mapgen_limit, from the settings alone.
uint32_t chunk_seed_of(const MapgenParams& params, Pos minp);
bool within_limit_of(const MapgenParams& params, Pos cell);

ColumnLayers column_layers(const ChunkWork& w, const ColumnShape& c, uint8_t nearest, int x, int z);
// What the terrain fill puts at a cell of the column, before caves.
ContentId layer_block(const ChunkWork& w, const ColumnShape& c, const ColumnLayers& l, uint8_t nearest,
                      int x, int y, int z);
// What a cave opening at a cell holds: air, or below the sea the cave liquid of a flooded
// region.
ContentId cave_fill(const ChunkWork& w, int biome, int x, int y, int z);

// The passes, in the order the generator runs them.
void fill_terrain(ChunkWork& w);
void place_v6_trees(ChunkWork& w);
void carve_caves(ChunkWork& w);
void make_dungeons(ChunkWork& w);
void place_ores(ChunkWork& w, const std::vector<ResolvedOre>& ores);
void place_decorations(ChunkWork& w, const std::vector<ResolvedDecoration>& decorations);
void lay_dust(ChunkWork& w);

// The five climates of "v6" from the mapgen_* aliases.
std::vector<ResolvedBiome> v6_climates(const Registry& reg);

}  // namespace mapgen_detail
}  // namespace tessera
