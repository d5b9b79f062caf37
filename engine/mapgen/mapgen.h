#pragma once
// The map generator: fills whole chunks (chunksize x 16 cells a side, default 5 -> 80) on
// first need; cells beyond `mapgen_limit` stay "ignore". Kinds:
//   "biomes"     noise terrain with seas up to `water_level`, rivers, caves and dungeons, laid
//                out by the registered biomes (heat and humidity per column, height bands),
//                with the registered ores and decorations (the default of a new world);
//   "v6"         noise terrain with its own five climates (normal, desert, jungle, tundra,
//                taiga) built from the mapgen_* aliases, trees of the tree aliases, caves,
//                dungeons, and the registered ores and decorations (it has no biomes);
//   "flat"       a flat land of the mapgen_* aliases at `mgflat_ground_level`, water filling
//                hollows up to `water_level`;
//   "singlenode" all air.
// Chunks are aligned so that one chunk's lower corner is at -32 on each axis when chunksize
// is 5 (the chunk offset is -(chunksize / 2) sections). The same seed and registrations give
// the same blocks, whatever the order in which chunks are generated: a chunk works out the
// decorations of the columns around it that reach into it and writes their parts itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handler_list.h"
#include "engine/core/pos.h"
#include "engine/mapgen/registries.h"

namespace tessera {

class World;
class SettingTable;
class Logger;
namespace mapgen_detail {
struct ChunkRecipe;
}

enum class MapgenKind { Biomes, V6, Flat, Singlenode };

// The kinds by their setting name (mg_name), with what each makes, for the help texts.
struct MapgenKindInfo {
    MapgenKind kind;
    const char* name;
    const char* summary;
};
inline constexpr MapgenKindInfo MAPGEN_KINDS[] = {
    {MapgenKind::Biomes, "biomes",
     "noise terrain with the registered biomes, caves, ores and decorations"},
    {MapgenKind::V6, "v6",
     "noise terrain with fixed climates and their trees, deep caves, ores and decorations"},
    {MapgenKind::Flat, "flat", "level ground at mgflat_ground_level; no caves, ores or decorations"},
    {MapgenKind::Singlenode, "singlenode", "air everywhere"},
};

// The kind a new world is made with when the settings name none.
inline constexpr const char* MAPGEN_DEFAULT_KIND = "biomes";
// The largest chunk size (the largest mapgen_limit is the map limit).
constexpr int MAPGEN_CHUNKSIZE_MAX = 10;

struct MapgenParams {
    // A server without a world folder (tests) keeps the flat land; new worlds get
    // MAPGEN_DEFAULT_KIND.
    std::string mg_name = "flat";
    int chunksize = 5;
    int mapgen_limit = MAP_LIMIT;
    int water_level = 1;
    int flat_ground_level = 8;
    // "biomes": how high the hills rise over the low land, how high the mountains reach and how
    // much the ridges add along their crests.
    int hill_height = 50;
    int mountain_height = 150;
    int ridge_height = 50;
    int64_t seed = 0;
};

// The kind of a valid name ("biomes", "v6", "flat", "singlenode").
std::optional<MapgenKind> mapgen_kind_of(std::string_view mg_name);

// Declares mg_name, chunksize, mapgen_limit, water_level, mgflat_ground_level and the hill,
// mountain and ridge heights of "biomes". A value out of
// range gets a warning naming the key and the nearest valid value; an unknown mg_name gets
// "biomes".
void declare_mapgen_settings(SettingTable& table);
// The declared values (the seed is left 0).
MapgenParams read_mapgen_params(const SettingTable& table);

class MapGenerator {
public:
    // Told after a chunk is written: its corners and the chunk's own seed. last_chunk() holds
    // its heightmap, biome maps and notices meanwhile, until a hook emerges another chunk:
    // then it holds that one, so a hook copies what it needs of it first.
    using GeneratedHook = std::function<void(Pos minp, Pos maxp, uint32_t chunk_seed)>;

    MapGenerator(World& world, Logger& log);
    ~MapGenerator();
    MapGenerator(const MapGenerator&) = delete;
    MapGenerator& operator=(const MapGenerator&) = delete;

    void configure(const MapgenParams& params);
    const MapgenParams& params() const { return params_; }
    MapgenKind kind() const { return kind_; }
    // The map-generator settings as packages read them: "mg_name", "chunksize",
    // "mapgen_limit", "water_level", "seed"; nothing for another name.
    std::optional<std::string> get_mapgen_setting(std::string_view name) const;

    // Biomes, ore rules, decoration rules and notice requests.
    MapgenRegistry& registries() { return registries_; }
    const MapgenRegistry& registries() const { return registries_; }

    int chunk_cells() const { return params_.chunksize * 16; }
    // Lower corner of the chunk holding the cell.
    Pos chunk_min(Pos cell) const;
    // Whether the cell lies within mapgen_limit.
    bool within_limit(Pos cell) const;

    // Generates the chunk whose lower corner is `minp` into the world (creating its sections;
    // sections already present keep what they hold), then runs the generated hooks. Nothing
    // more: a server generates through its emerge, which also lights the chunk, queues its
    // liquids and tells the packages.
    void generate_chunk(Pos minp);

    // Making a chunk is a pure function of the seed, the position and the registrations, so
    // worker threads may make chunks while the caller goes on; the map is written, and the
    // hooks run, only by finish_chunk on the caller's thread. With 0 threads (the default)
    // chunks are made by finish_chunk itself.
    void set_threads(int threads);
    int threads() const;
    // Starts making the chunk on a worker (nothing without workers, or when it is under way).
    void request_chunk(Pos minp);
    // Writes the chunk as generate_chunk does, waiting for a requested one. A chunk whose making
    // fails is tried once more, then left ungenerated (an error in the log; later requests
    // leave it be): false then.
    bool finish_chunk(Pos minp);
    // finish_chunk without the hooks: the chunk written into the world (last_chunk(), valid
    // until the next chunk is written), or null when its making failed. The caller finishes
    // what the world needs and then runs announce().
    const GeneratedChunk* write_finished_chunk(Pos minp);
    // Runs the generated hooks for a chunk written by write_finished_chunk.
    void announce(Pos minp, Pos maxp, uint32_t chunk_seed);
    // Forgets a requested chunk that is no longer wanted.
    void drop_chunk(Pos minp);
    // Called at the start of the making of each chunk, on the thread that makes it (tests make
    // chunks fail with it).
    void set_before_make(std::function<void(Pos minp)> hook);
    // Also lights each chunk on its own and lists what its liquid queue takes while making it
    // (GeneratedChunk::lit, liquid_queue), for a world that lights and flows what it
    // generates: work taken off the thread that writes the chunk.
    void set_prepare_for_world(bool on);
    // The seed of the chunk at `minp` (stable for the world seed).
    uint32_t chunk_seed(Pos minp) const;

    // Registration order.
    void add_generated_hook(GeneratedHook hook) { hooks_.add(std::move(hook)); }
    // The chunk generated last (empty before the first).
    const GeneratedChunk& last_chunk() const { return last_; }

    // --- queries that answer from the noises alone, without generating ---------------------
    struct BiomeData {
        std::optional<BiomeId> biome;  // nothing without registered biomes (or none fits)
        float heat = 0;
        float humidity = 0;
    };
    BiomeData get_biome_data(Pos pos) const;
    float get_heat(Pos pos) const { return get_biome_data(pos).heat; }
    float get_humidity(Pos pos) const { return get_biome_data(pos).humidity; }
    // The height of the terrain surface block of a column (before caves and decorations);
    // nothing for "singlenode".
    std::optional<int> get_surface_height(int x, int z) const;
    // The height a player would stand at (one above the ground) on dry land at the column:
    // nothing where the column is under water or a river, or high above the sea.
    std::optional<int> get_spawn_level(int x, int z) const;
    // get_spawn_level, or one above the surface (or water) where it gives nothing.
    int spawn_height(int x, int z) const;
    // The point where players appear: the column nearest the origin (on a spiral of 16-cell
    // steps) with a spawn level, else (0, spawn_height(0, 0), 0).
    Vec3 spawn_point() const;

private:
    struct Impl;
    // What the making of a chunk reads, resolved now from the registrations.
    std::shared_ptr<const mapgen_detail::ChunkRecipe> recipe();
    void write_chunk(GeneratedChunk chunk);

    World& world_;
    Logger& log_;
    MapgenParams params_;
    MapgenKind kind_ = MapgenKind::Flat;
    MapgenRegistry registries_;
    HandlerList<GeneratedHook> hooks_;
    GeneratedChunk last_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tessera
