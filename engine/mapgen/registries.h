#pragma once
// What packages register with the map generator: biomes, ore rules and decoration rules, kept
// in registration order (the generator applies ores and decorations in that order), and the
// generation notices that packages ask for.
//
// Block kinds are given by name (aliases allowed) and resolved when the generator starts a
// chunk, after every package has loaded; a rule naming a block kind that does not exist is
// skipped with one warning. A field left empty takes the default written beside it.
//
// Packages reach the registries through `server.mapgen().registries()`.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/noise.h"
#include "engine/core/pos.h"
#include "engine/world/schematic.h"
#include "engine/world/schematic_format.h"

namespace tessera {

class Logger;
class MapSection;

// The whole height range of the generator: a band not limited upwards or downwards ends here.
constexpr int MAPGEN_Y_MIN = -31000;
constexpr int MAPGEN_Y_MAX = 31000;

// --- biomes ----------------------------------------------------------------------------------

struct BiomeDef {
    std::string name;  // unique among biomes
    float heat_point = 50;
    float humidity_point = 50;
    // Height band, both ends included.
    int y_min = MAPGEN_Y_MIN;
    int y_max = MAPGEN_Y_MAX;
    // Cells above y_max over which the biome gives way to the one above by chance.
    int vertical_blend = 0;

    std::string node_dust;  // laid on the finished surface; none when empty
    std::string node_top;   // empty: the biome's stone
    int depth_top = 0;
    std::string node_filler;  // empty: the biome's stone
    int depth_filler = 0;
    std::string node_stone;      // empty: "mapgen_stone"
    std::string node_water_top;  // empty: no water-top layer
    int depth_water_top = 0;
    std::string node_water;        // empty: "mapgen_water_source"
    std::string node_river_water;  // empty: "mapgen_river_water_source"
    std::string node_riverbed;     // empty: the biome's stone
    int depth_riverbed = 0;
    // Liquid of caves below water level; one is picked per cave. Empty: caves stay air.
    std::vector<std::string> node_cave_liquid;
    // Dungeon walls, a second wall block mixed in, and stairs. Empty node_dungeon: "mapgen_cobble"
    // (then "mapgen_mossycobble" and "mapgen_stair_cobble" as alternative and stair), falling
    // back to the biome's stone. Empty node_dungeon_alt beside a set node_dungeon: none. Empty
    // node_dungeon_stair: the wall block.
    std::string node_dungeon;
    std::string node_dungeon_alt;
    std::string node_dungeon_stair;
};

// --- ores ------------------------------------------------------------------------------------

enum class OreType {
    Scatter,  // clusters of single ore blocks in cubes of clust_size
    Sheet,    // a layer, column_height_min..max thick per column, where the 2D noise reaches
              // noise_threshold; its middle at column_midpoint_factor of the band
    Puff,     // a sheet whose top and bottom follow np_puff_top / np_puff_bottom
    Blob,     // rounded pockets: cells of a cluster cube where the 3D noise reaches the threshold
    Vein,     // thin bands where two 3D noises (seeds s and s + 1) are both near zero
    Stratum   // a rock layer whose middle height follows 2D noise
};

// "scatter", "sheet", "puff", "blob", "vein", "stratum"; nothing for any other text.
std::optional<OreType> parse_ore_type(std::string_view text);

enum : uint32_t {
    ORE_PUFF_CLIFFS = 0x01,               // puff: cut off where the sheet noise is below 0
    ORE_PUFF_ADDITIVE_COMPOSITION = 0x02  // puff: top and bottom noises add to the middle
};
// "puff_cliffs, puff_additive_composition" (comma separated, unknown names ignored).
uint32_t parse_ore_flags(std::string_view text);

struct OreDef {
    std::string name;  // optional
    OreType ore_type = OreType::Scatter;
    std::string ore;  // the block kind placed
    uint8_t ore_param2 = 0;
    // Host blocks: only cells holding one of these change ("group:x" allowed).
    std::vector<std::string> wherein;
    // One cluster per this many cells of the chunk (scatter, blob, vein: per cluster cube).
    int clust_scarcity = 8 * 8 * 8;
    int clust_num_ores = 8;  // scatter: ore blocks per cluster
    int clust_size = 3;      // scatter, blob: side of the cube a cluster fills
    int y_min = MAPGEN_Y_MIN;
    int y_max = MAPGEN_Y_MAX;
    uint32_t flags = 0;
    // Blob, vein, sheet, puff: the level the noise must reach.
    float noise_threshold = 0;
    // Blob shape, sheet/puff/stratum middle height, vein bands; empty: the generator's
    // default for the type.
    std::optional<NoiseParams> noise_params;
    // Only in these biomes (empty: everywhere).
    std::vector<std::string> biomes;
    // Sheet: thickness range, and where in the band (0 bottom, 1 top) the layer's middle lies.
    int column_height_min = 0;  // 0: 1
    int column_height_max = 0;  // 0: clust_size
    float column_midpoint_factor = 0.5f;
    // Puff: the heights of the top and bottom above and below the middle.
    std::optional<NoiseParams> np_puff_top;
    std::optional<NoiseParams> np_puff_bottom;
    // Vein: chance (0..1) that a cell of the band is kept.
    float random_factor = 1.0f;
    // Stratum: fixed thickness, or a thickness noise when given.
    std::optional<NoiseParams> np_stratum_thickness;
    int stratum_thickness = 8;
};

// --- decorations -----------------------------------------------------------------------------

enum class DecorationType { Simple, Schematic };

// "simple", "schematic"; nothing for any other text.
std::optional<DecorationType> parse_decoration_type(std::string_view text);

struct DecorationFlags {
    bool place_center_x = false, place_center_y = false, place_center_z = false;
    bool force_placement = false;  // replace whatever the cells hold
    bool all_floors = false;       // every floor of the column in the band, caves included
    bool all_ceilings = false;     // every ceiling (decoration hangs down)
    bool liquid_surface = false;   // on the top of water instead of the ground under it
    bool operator==(const DecorationFlags&) const = default;
};
// "place_center_x, force_placement, ..." (comma separated, spaces allowed, unknown names
// ignored).
DecorationFlags parse_decoration_flags(std::string_view text);

struct DecorationDef {
    std::string name;  // optional; the key of get_decoration_id
    DecorationType deco_type = DecorationType::Simple;
    // The surface blocks on which the rule acts ("group:x" allowed).
    std::vector<std::string> place_on;
    // The chunk's surface is divided into squares of this side; density applies per square.
    int sidelen = 8;
    // Fraction of a square's surface cells decorated, unless noise_params is given: then the
    // noise at the square's centre is that fraction (0 or less: none).
    float fill_ratio = 0.02f;
    std::optional<NoiseParams> noise_params;
    std::vector<std::string> biomes;  // empty: everywhere
    // Heights of the surface block, both included.
    int y_min = MAPGEN_Y_MIN;
    int y_max = MAPGEN_Y_MAX;
    // Neighbour condition: at least num_spawn_by cells of these kinds among the 8 around the
    // surface block and the 8 around the cell above it. num_spawn_by -1: no test.
    std::vector<std::string> spawn_by;
    int num_spawn_by = -1;
    DecorationFlags flags;
    // Up (+) or down (-) from the standard place: for a simple decoration the cell above the
    // surface block, for a schematic its bottom layer at the surface block's height.
    int place_offset_y = 0;

    // Simple: one of these block kinds per placement, stacked height..height_max high.
    std::vector<std::string> decoration;
    int height = 1;
    int height_max = 0;  // 0: height
    uint8_t param2 = 0;
    uint8_t param2_max = 0;  // 0 (or below param2): param2

    // Schematic: a file path read at registration, or the schematic itself.
    std::string schematic;
    std::shared_ptr<const Schematic> schematic_data;
    NameReplacements replacements;
    Rotation rotation = Rotation::R0;
};

// --- generation notices ----------------------------------------------------------------------

enum : uint32_t {
    GENNOTIFY_DUNGEON = 0x01,    // the centre of every dungeon room, one above its floor
    GENNOTIFY_TEMPLE = 0x02,     // instead, for the desert dungeons of the "v6" kind
    GENNOTIFY_DECORATION = 0x04  // the surface block under each placement of chosen rules
};
// "dungeon, temple, decoration" (comma separated, unknown names ignored).
uint32_t parse_gen_notify_flags(std::string_view text);
// Notice keys as a chunk reports them: "dungeon", "temple", "decoration#ID".
std::string gen_notify_decoration_key(size_t decoration_id);

// Ids are positions in registration order, counted from 0; clearing a registry starts again.
using BiomeId = size_t;
using DecorationId = size_t;
using OreId = size_t;
// Biome id of places without biome (no biome registered, or none holds the height).
constexpr uint8_t BIOME_NONE = 0xFF;
constexpr size_t MAX_BIOMES = 255;

class MapgenRegistry {
public:
    explicit MapgenRegistry(Logger* log = nullptr);
    ~MapgenRegistry();
    MapgenRegistry(const MapgenRegistry&) = delete;
    MapgenRegistry& operator=(const MapgenRegistry&) = delete;

    void set_logger(Logger* log) { log_ = log; }

    // Each returns the new id, or nothing (with a warning) when the record is refused: a biome
    // without name, with a name already taken, or past MAX_BIOMES; an ore rule without ore
    // block; a simple decoration without block; a schematic decoration whose file cannot be
    // read or decoded, or with neither file nor schematic. Block names are not checked here.
    std::optional<BiomeId> register_biome(BiomeDef def);
    std::optional<OreId> register_ore(OreDef def);
    std::optional<DecorationId> register_decoration(DecorationDef def);

    void clear_registered_biomes();
    void clear_registered_ores();
    // Also drops the decoration ids asked for in generation notices.
    void clear_registered_decorations();

    const std::vector<BiomeDef>& registered_biomes() const { return biomes_; }
    const std::vector<OreDef>& registered_ores() const { return ores_; }
    const std::vector<DecorationDef>& registered_decorations() const { return decorations_; }

    std::optional<BiomeId> get_biome_id(std::string_view name) const;
    // "" for an id that is no biome.
    const std::string& get_biome_name(BiomeId id) const;
    // The first decoration registered under the name.
    std::optional<DecorationId> get_decoration_id(std::string_view name) const;

    // Asks for notices: the flags are added to those asked before, and the decorations listed
    // (GENNOTIFY_DECORATION is implied by a non-empty list) join the chosen ones. Requests of
    // several packages thus add up.
    void request_gen_notify(uint32_t flags, const std::vector<DecorationId>& decoration_ids = {});
    uint32_t gen_notify_flags() const { return notify_flags_; }
    const std::vector<DecorationId>& gen_notify_decorations() const { return notify_decos_; }
    bool notifies_decoration(DecorationId id) const;

    // Counts every change, so that the generator knows when to resolve names again.
    uint64_t revision() const { return revision_; }

private:
    void warn(const std::string& message) const;

    Logger* log_;
    std::vector<BiomeDef> biomes_;
    std::vector<OreDef> ores_;
    std::vector<DecorationDef> decorations_;
    uint32_t notify_flags_ = 0;
    std::vector<DecorationId> notify_decos_;
    uint64_t revision_ = 0;
};

// What the generator made of one chunk, for the handlers of the chunk-generated event. Column
// arrays hold one value per column of the chunk, x fastest: index (z - minp.z) * side +
// (x - minp.x).
struct GeneratedChunk {
    Pos minp, maxp;
    uint32_t chunk_seed = 0;
    // Height of the top ground block (not water, not decoration) of each column, or
    // minp.y - 1 where the column has no ground in the chunk.
    std::vector<int16_t> heightmap;
    // Biome of each column at its surface (BIOME_NONE without biomes).
    std::vector<uint8_t> biomemap;
    std::vector<float> heatmap;
    std::vector<float> humiditymap;
    // Notice positions by key ("dungeon", "temple", "decoration#ID"), in placement order;
    // only the kinds asked for are recorded.
    std::map<std::string, std::vector<Pos>> gennotify;
    // The chunk's sections, made with their kind counts where the chunk was made, from its
    // making to its write into the map; empty afterwards.
    std::vector<std::unique_ptr<MapSection>> sections;
    // With MapGenerator::set_prepare_for_world: the sections hold the chunk's light on its own
    // (light_box_alone), and liquid_queue the cells its liquid queue takes (liquid_queue_list).
    bool lit = false;
    std::vector<Pos> liquid_queue;

    GeneratedChunk();
    ~GeneratedChunk();
    GeneratedChunk(GeneratedChunk&&) noexcept;
    GeneratedChunk& operator=(GeneratedChunk&&) noexcept;

    int side() const { return maxp.x - minp.x + 1; }
    size_t column_index(int x, int z) const {
        return static_cast<size_t>(z - minp.z) * static_cast<size_t>(side()) +
               static_cast<size_t>(x - minp.x);
    }
    // Empty when there is none.
    const std::vector<Pos>& notices(const std::string& key) const;
};

}  // namespace tessera
