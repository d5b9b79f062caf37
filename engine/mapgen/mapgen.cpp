/*
 * Turns settings and registrations into generated map chunks and answers questions about the
 * terrain, such as climate, ground height and where to spawn. Settings go through configure, which
 * builds the terrain model; recipe then resolves biome, ore and decoration definitions into block
 * ids and caches the result as an immutable ChunkRecipe. make_chunk works from that recipe and a
 * scratch buffer alone, so it can run on pool threads or on the caller's. finish_chunk collects
 * the result, links its sections into the map and only then runs the hooks. The queries read the
 * terrain model directly, so they also work where no chunk has been made.
 */
#include "engine/mapgen/mapgen.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/setting_table.h"
#include "engine/mapgen/chunk_pool.h"
#include "engine/mapgen/generator.h"
#include "engine/world/light.h"
#include "engine/world/liquid.h"
#include "engine/world/map.h"
#include "engine/world/world.h"

namespace tessera {

using namespace mapgen_detail;

namespace {

// Division rounding towards negative infinity, for positive b. Plain integer division would round
// -1 / 80 to 0 and put cells on both sides of zero in the same chunk; here (1 + 79) / 80 = 1 gives
// -1, and -80 gives -1 as well.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Names a rule in warnings: ore rule "coal" when it has a name, ore rule #3 when it has none and
// is at index 3.
std::string rule_label(const char* what, const std::string& name, size_t index) {
    return std::string(what) + " " + (name.empty() ? "#" + std::to_string(index) : "\"" + name + "\"");
}

}  // namespace

// The match is exact and case-sensitive. An unknown name gives nullopt, and the caller picks the
// replacement.
std::optional<MapgenKind> mapgen_kind_of(std::string_view mg_name) {
    for (const MapgenKindInfo& k : MAPGEN_KINDS)
        if (mg_name == k.name) return k.kind;
    return std::nullopt;
}

namespace {
std::vector<std::string> mapgen_kind_names() {
    std::vector<std::string> names;
    for (const MapgenKindInfo& k : MAPGEN_KINDS) names.emplace_back(k.name);
    return names;
}
}  // namespace

void declare_mapgen_settings(SettingTable& table) {
    // The defaults come from a default-constructed MapgenParams, so the table and the struct
    // cannot drift apart.
    const MapgenParams d;
    const double lim = MAP_LIMIT;
    // key, type, default, min, max, help, choices, fallback
    table.declare("mapgen", {
        {"mg_name", SettingType::Text, d.mg_name, 0, 0,
         "map generator kind (a new world is made with biomes unless this is set)",
         mapgen_kind_names(), MAPGEN_DEFAULT_KIND},
        {"chunksize", SettingType::Int, std::to_string(d.chunksize), 1, MAPGEN_CHUNKSIZE_MAX,
         "map sections along each side of a generated chunk"},
        {"mapgen_limit", SettingType::Int, std::to_string(d.mapgen_limit), 0, lim,
         "no blocks are generated farther than this from the origin on any axis"},
        {"water_level", SettingType::Int, std::to_string(d.water_level), -lim, lim,
         "height of the sea surface"},
        {"mgflat_ground_level", SettingType::Int, std::to_string(d.flat_ground_level), -lim, lim,
         "ground height of the flat generator"},
        {"mgbiomes_hill_height", SettingType::Int, std::to_string(d.hill_height), 0, 100,
         "how high the hills of the biomes generator rise above the low land"},
        {"mgbiomes_mountain_height", SettingType::Int, std::to_string(d.mountain_height), 0, 300,
         "how high the mountains of the biomes generator rise"},
        {"mgbiomes_ridge_height", SettingType::Int, std::to_string(d.ridge_height), 0, 100,
         "how much the ridges add along the crests of the mountains of the biomes generator"},
    });
}

// Reads the keys that declare_mapgen_settings registers, so that has to run on the table first.
// The seed is not among them and keeps the default of MapgenParams.
MapgenParams read_mapgen_params(const SettingTable& table) {
    MapgenParams p;
    p.mg_name = table.get_text("mg_name");
    p.chunksize = static_cast<int>(table.get_int("chunksize"));
    p.mapgen_limit = static_cast<int>(table.get_int("mapgen_limit"));
    p.water_level = static_cast<int>(table.get_int("water_level"));
    p.flat_ground_level = static_cast<int>(table.get_int("mgflat_ground_level"));
    p.hill_height = static_cast<int>(table.get_int("mgbiomes_hill_height"));
    p.mountain_height = static_cast<int>(table.get_int("mgbiomes_mountain_height"));
    p.ridge_height = static_cast<int>(table.get_int("mgbiomes_ridge_height"));
    return p;
}

struct MapGenerator::Impl {
    explicit Impl(World& world) : buffer(world) {}

    // Shared with the recipes: when configure replaces the model, a chunk still being made from an
    // older recipe keeps the old one alive.
    std::shared_ptr<const TerrainModel> terrain;
    // What chunks are made from, kept while the registrations and settings stay as they were.
    struct Key {
        // Revision of the mapgen registrations, revision of the block registry, and the value of
        // `configured`. A change in one of them makes the cached recipe stale.
        uint64_t regions, registry, configure;
        bool operator==(const Key&) const = default;
    };
    std::shared_ptr<const ChunkRecipe> recipe;
    // Only meaningful while `recipe` is set.
    Key recipe_key{};
    // Counts the calls of configure, which stands in the key for a comparison of all parameters.
    uint64_t configured = 0;
    // Called with the chunk's lowest corner at the start of make_chunk. It is not part of the key,
    // so its setter has to reset the recipe.
    std::function<void(Pos)> before_make;
    // When set, recipes carry the light and liquid tables, and make_chunk then also computes light
    // and the liquid queue.
    bool prepare_for_world = false;
    // Null means no worker threads: chunks are then made inside write_finished_chunk on the
    // calling thread.
    std::unique_ptr<ChunkPool> pool;
    // Lowest corners of chunks that failed twice. They are neither requested nor tried again until
    // configure clears the set.
    std::unordered_set<Pos, PosHash> failed;
    // The chunk's work area, kept so that its memory is reused.
    VoxelBuffer buffer;
    // The biome choice, rebuilt when the registrations change.
    mutable BiomeChooser chooser;
    // Starts at the largest value so that the first call of chooser_for finds a mismatch and
    // builds the chooser.
    mutable uint64_t chooser_revision = ~uint64_t{0};
    // Warnings already given, so that each problem is reported once.
    std::set<std::string> warned;

    // Although const, this writes the mutable cache, so calls must not overlap between threads.
    // The reference stays valid, but its contents change with the next rebuild.
    const BiomeChooser& chooser_for(const MapgenRegistry& r) const {
        if (chooser_revision != r.revision()) {
            chooser.build(r.registered_biomes());
            chooser_revision = r.revision();
        }
        return chooser;
    }
};

MapGenerator::MapGenerator(World& world, Logger& log)
    : world_(world), log_(log), registries_(&log), impl_(std::make_unique<Impl>(world)) {
    // Needs impl_ to exist already. Running it here means that the terrain model is set for the
    // whole life of the generator.
    configure(params_);
}

// Defined here because Impl is complete only in this file, and unique_ptr needs the complete type
// to delete it.
MapGenerator::~MapGenerator() = default;

void MapGenerator::configure(const MapgenParams& params) {
    params_ = params;
    // A name outside MAPGEN_KINDS is generated as Biomes, while params_ goes on holding the name
    // as given.
    kind_ = mapgen_kind_of(params.mg_name).value_or(MapgenKind::Biomes);
    impl_->terrain = std::make_shared<TerrainModel>(kind_, params);
    // Makes the key of the cached recipe differ, so the next call of recipe builds a new one with
    // the new terrain and parameters.
    ++impl_->configured;
    // Chunks under way or given up were made for the old settings.
    if (impl_->pool) impl_->pool->drop_all();
    impl_->failed.clear();
}

// Gives the values in use as text, including the seed. A name not handled here gives nullopt, even
// if it is a declared setting such as mgflat_ground_level.
std::optional<std::string> MapGenerator::get_mapgen_setting(std::string_view name) const {
    if (name == "mg_name") return params_.mg_name;
    if (name == "chunksize") return std::to_string(params_.chunksize);
    if (name == "mapgen_limit") return std::to_string(params_.mapgen_limit);
    if (name == "water_level") return std::to_string(params_.water_level);
    if (name == "seed") return std::to_string(params_.seed);
    return std::nullopt;
}

// Gives the lowest corner of the chunk that holds the cell. The grid is shifted down by half a
// chunk, in whole 16-cell sections, so that the origin lies inside a chunk and not at its corner.
// With a chunksize of 5 and chunks of 80 cells the offset is -32: cells -32 to 47 give -32, cell
// 48 gives 48, and cell -33 gives -112.
Pos MapGenerator::chunk_min(Pos cell) const {
    const int size = chunk_cells();
    const int offset = -(params_.chunksize / 2) * 16;
    auto axis = [&](int v) { return floor_div(v - offset, size) * size + offset; };
    return {axis(cell.x), axis(cell.y), axis(cell.z)};
}

bool MapGenerator::within_limit(Pos cell) const { return within_limit_of(params_, cell); }

// The limit is inclusive on each axis, so the allowed region is a cube around the origin; a limit
// of 0 leaves the single cell at the origin.
bool mapgen_detail::within_limit_of(const MapgenParams& params, Pos cell) {
    const int lim = params.mapgen_limit;
    return std::abs(cell.x) <= lim && std::abs(cell.y) <= lim && std::abs(cell.z) <= lim;
}

uint32_t MapGenerator::chunk_seed(Pos minp) const { return chunk_seed_of(params_, minp); }

// Depends on nothing but the world seed and the chunk's corner, so a chunk gets the same seed in
// whatever order, and on whatever thread, chunks are made. Changing the arithmetic changes the
// seeds of chunks in existing worlds.
uint32_t mapgen_detail::chunk_seed_of(const MapgenParams& params, Pos minp) {
    uint64_t h = static_cast<uint64_t>(params.seed) ^ 0x9E3779B97F4A7C15ull;
    for (int32_t v : {minp.x, minp.y, minp.z}) {
        // Going through uint32_t keeps a negative coordinate from being sign-extended over the
        // upper half of the state. Mixing after each coordinate makes their order count, which a
        // plain xor of all three would not.
        h ^= static_cast<uint32_t>(v);
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// --- resolving the registrations -----------------------------------------------------------

namespace {

// Turns registered definitions, which name blocks and biomes by text, into ids and flag tables. It
// only holds references and lives for one build of the recipe; `warned` belongs to the generator,
// so a problem already reported stays quiet when the recipe is rebuilt.
struct Resolver {
    const Registry& reg;
    const MapgenRegistry& regs;
    Logger& log;
    std::set<std::string>& warned;
    int64_t seed;

    void warn_once(const std::string& m) {
        if (warned.insert(m).second) log.warning(m);
    }
    // Asks for a definition first, so a name that has an id but no definition counts as unknown.
    // alias_or is content with an id alone.
    std::optional<ContentId> block(const std::string& name) const {
        const NodeDef* d = reg.find_node(name);
        if (!d) return std::nullopt;
        return reg.find_id(name);
    }
    // A missing alias is not reported; the fallback simply takes its place.
    ContentId alias_or(const char* alias, ContentId fallback) const {
        auto v = reg.find_id(alias);
        return v ? *v : fallback;
    }
    // A biome field: the named block, or `fallback` when the field is empty or unknown.
    ContentId field(const BiomeDef& b, const char* field_name, const std::string& name, ContentId fallback) {
        if (name.empty()) return fallback;
        if (auto id = block(name)) return *id;
        // Once per field and name: many biomes share one missing kind (a later package's).
        const std::string key = std::string(field_name) + " " + name;
        if (warned.insert(key).second)
            log.warning("biome \"" + b.name + "\": " + field_name + " names unknown block kind \"" +
                        name + "\"; the default is used (for every biome naming it)");
        return fallback;
    }
    // Flags per content id for a list of names and groups, or nothing (with a warning) when
    // the list names a block kind that does not exist: the rule is then skipped.
    std::optional<std::vector<uint8_t>> kinds(const std::string& label, const char* field_name,
                                              const std::vector<std::string>& names) {
        // Indexed by content id and only as long as the highest match needs: if ids 3 and 7 match,
        // there are 8 entries. A reader has to treat an id past the end as not matching.
        std::vector<uint8_t> flags;
        for (const std::string& n : names) {
            const bool group = n.rfind("group:", 0) == 0;
            const std::vector<ContentId> ids = reg.ids_matching({n});
            // A group without members is no error and adds nothing, since other names in the list
            // may still match. A plain name without a match rejects the whole list.
            if (ids.empty() && !group) {
                warn_once(label + ": " + field_name + " names unknown block kind \"" + n +
                          "\"; the rule is skipped");
                return std::nullopt;
            }
            for (ContentId id : ids) {
                if (id >= flags.size()) flags.resize(static_cast<size_t>(id) + 1, 0);
                flags[id] = 1;
            }
        }
        return flags;
    }
    // Also false for an empty table, which is what an empty list or a list of groups without
    // members gives.
    static bool any(const std::vector<uint8_t>& f) {
        return std::find(f.begin(), f.end(), uint8_t{1}) != f.end();
    }
    // Flags per biome id; empty for an empty list. `ok` turns false when a list names no
    // known biome at all (the rule then acts nowhere).
    std::vector<uint8_t> biome_set(const std::string& label, const std::vector<std::string>& names, bool& ok) {
        std::vector<uint8_t> flags;
        // Leaves `ok` as it was, so the caller has to start it at true. An empty result stands for
        // a rule that names no biomes, which differs from a full-length table of zeros.
        if (names.empty()) return flags;
        flags.assign(MAX_BIOMES, 0);
        bool found = false;
        for (const std::string& n : names) {
            if (auto id = regs.get_biome_id(n)) {
                flags[*id] = 1;
                found = true;
            } else {
                warn_once(label + ": unknown biome \"" + n + "\"; ignored");
            }
        }
        // One known biome is enough: with one known and one unknown name the rule goes on, limited
        // to the known one.
        ok = found;
        return flags;
    }

    // The order of the steps matters, since later fields fall back on earlier ones: top, filler
    // and riverbed on this biome's own stone, river water on its water when the alias is missing
    // too.
    ResolvedBiome biome(const BiomeDef& b, BiomeId id) {
        ResolvedBiome r;
        r.id = static_cast<uint8_t>(id);
        const ContentId stone0 = alias_or("mapgen_stone", CONTENT_AIR);
        const ContentId water0 = alias_or("mapgen_water_source", CONTENT_AIR);
        r.stone = field(b, "node_stone", b.node_stone, stone0);
        r.top = field(b, "node_top", b.node_top, r.stone);
        r.filler = field(b, "node_filler", b.node_filler, r.stone);
        r.riverbed = field(b, "node_riverbed", b.node_riverbed, r.stone);
        r.water = field(b, "node_water", b.node_water, water0);
        r.river_water = field(b, "node_river_water", b.node_river_water,
                              alias_or("mapgen_river_water_source", r.water));
        r.water_top = field(b, "node_water_top", b.node_water_top, NONE);
        r.dust = field(b, "node_dust", b.node_dust, NONE);
        r.depth_top = std::max(0, b.depth_top);
        r.depth_filler = std::max(0, b.depth_filler);
        // Without a block for the water's top layer its depth is forced to 0, so that no layer of
        // NONE can be asked for. Negative depths in a definition count as 0 throughout.
        r.depth_water_top = r.water_top == NONE ? 0 : std::max(0, b.depth_water_top);
        r.depth_riverbed = std::max(0, b.depth_riverbed);
        for (const std::string& n : b.node_cave_liquid) {
            const ContentId c = field(b, "node_cave_liquid", n, NONE);
            // Unknown liquids are left out, so the list may be shorter than in the definition, or
            // empty.
            if (c != NONE) r.cave_liquid.push_back(c);
        }
        const ContentId dungeon = field(b, "node_dungeon", b.node_dungeon, NONE);
        // The dungeon blocks are chosen as a set. If the biome has no usable node_dungeon, all
        // three come from the aliases, and its own node_dungeon_alt and node_dungeon_stair are not
        // looked at.
        if (dungeon != NONE) {
            r.dungeon = dungeon;
            r.dungeon_alt = field(b, "node_dungeon_alt", b.node_dungeon_alt, NONE);
            r.dungeon_stair = field(b, "node_dungeon_stair", b.node_dungeon_stair, dungeon);
        } else {
            r.dungeon = alias_or("mapgen_cobble", r.stone);
            r.dungeon_alt = alias_or("mapgen_mossycobble", NONE);
            r.dungeon_stair = alias_or("mapgen_stair_cobble", r.dungeon);
        }
        return r;
    }

    // Where no biome is registered (or none holds a height): the mapgen_* aliases.
    ResolvedBiome fallback_biome() const {
        // Each alias falls back on a more basic one, for instance grass on dirt, dirt on stone and
        // stone on air, so a game that defines few aliases still gets a complete biome.
        ResolvedBiome r;
        r.stone = alias_or("mapgen_stone", CONTENT_AIR);
        r.water = alias_or("mapgen_water_source", CONTENT_AIR);
        r.river_water = alias_or("mapgen_river_water_source", r.water);
        const ContentId dirt = alias_or("mapgen_dirt", r.stone);
        r.top = alias_or("mapgen_dirt_with_grass", dirt);
        r.depth_top = 1;
        r.filler = dirt;
        r.depth_filler = 3;
        r.riverbed = alias_or("mapgen_sand", dirt);
        r.depth_riverbed = 2;
        r.dungeon = alias_or("mapgen_cobble", r.stone);
        r.dungeon_alt = alias_or("mapgen_mossycobble", NONE);
        r.dungeon_stair = alias_or("mapgen_stair_cobble", r.dungeon);
        return r;
    }

    // Used when an ore rule brings no noise of its own. The values depend on the ore type, because
    // the types read the noise differently.
    NoiseParams default_ore_noise(const OreDef& d) const {
        NoiseParams p;
        p.octaves = 1;
        p.persistence = 0;
        switch (d.ore_type) {
            case OreType::Blob:
                p.offset = 0.5;
                p.scale = 0.2;
                p.spread = {5, 5, 5};
                break;
            case OreType::Stratum: {
                // Centres the layer on the rule's height range, with the range first cut to
                // -1000..1000 so that an open-ended one doesn't distort it. For heights -100 to
                // 100 the offset is 0 and the scale min(64, 50) = 50; for -31000 to 31000 the
                // offset is 0 and the scale is capped at 64.
                const double lo = std::max(d.y_min, -1000), hi = std::min(d.y_max, 1000);
                p.offset = (lo + hi) / 2;
                p.scale = std::min(64.0, (hi - lo) / 4);
                p.spread = {128, 128, 128};
                break;
            }
            default:
                p.offset = 0;
                p.scale = 1;
                p.spread = {100, 100, 100};
                p.octaves = 3;
                p.persistence = 0.6;
        }
        return p;
    }

    // Checks the rule and builds its noises. An early return leaves `def` unassigned, which sets a
    // skipped rule apart; it still takes its slot in the recipe, so positions there match the
    // registrations.
    ResolvedOre ore(const OreDef& d, size_t index) {
        ResolvedOre r;
        const std::string label = rule_label("ore rule", d.name, index);
        auto id = block(d.ore);
        if (!id) {
            warn_once(label + ": unknown ore block kind \"" + d.ore + "\"; the rule is skipped");
            return r;
        }
        auto wherein = kinds(label, "wherein", d.wherein);
        if (!wherein) return r;
        r.wherein = std::move(*wherein);
        if (!any(r.wherein)) {
            warn_once(label + ": no known host block; the rule is skipped");
            return r;
        }
        bool biomes_ok = true;
        r.biomes = biome_set(label, d.biomes, biomes_ok);
        if (!biomes_ok) {
            warn_once(label + ": none of its biomes exists; the rule is skipped");
            return r;
        }
        r.ore = *id;
        const NoiseParams np = d.noise_params.value_or(default_ore_noise(d));
        r.noise.emplace(np, seed);
        if (d.ore_type == OreType::Vein) {
            NoiseParams second = np;
            // A vein uses two noises with equal parameters. The shifted seed makes them different
            // fields; with the same seed the second would only repeat the first.
            second.seed += 1;
            r.noise2.emplace(second, seed);
        }
        if (d.np_puff_top) r.top.emplace(*d.np_puff_top, seed);
        if (d.np_puff_bottom) r.bottom.emplace(*d.np_puff_bottom, seed);
        if (d.np_stratum_thickness) r.thickness.emplace(*d.np_stratum_thickness, seed);
        // Assigned last, once all checks have passed. This is the address of the registered
        // definition and not a copy, so the definition has to stay in place while the recipe is in
        // use.
        r.def = &d;
        return r;
    }

    // Works like `ore`: each failed check returns before `def` is assigned. A single unknown block
    // rejects the whole decoration, so it is never placed in part.
    ResolvedDecoration decoration(const DecorationDef& d, size_t index) {
        ResolvedDecoration r;
        const std::string label = rule_label("decoration", d.name, index);
        if (d.deco_type == DecorationType::Simple) {
            for (const std::string& n : d.decoration) {
                auto id = block(n);
                if (!id) {
                    warn_once(label + ": unknown block kind \"" + n + "\"; the rule is skipped");
                    return r;
                }
                r.blocks.push_back(*id);
            }
        } else {
            // Any type but Simple has to carry schematic data here, as the pointer is followed
            // unchecked. The names are only verified and not stored in `blocks`.
            for (const std::string& n : d.schematic_data->names) {
                if (n == "air" || n == "ignore") continue;
                auto rep = d.replacements.find(n);
                // Replacements apply before the check, so a schematic may name a block that
                // doesn't exist as long as its replacement does.
                const std::string& target = rep == d.replacements.end() ? n : rep->second;
                if (!block(target)) {
                    warn_once(label + ": its schematic names unknown block kind \"" + target +
                              "\"; the rule is skipped");
                    return r;
                }
            }
        }
        auto place_on = kinds(label, "place_on", d.place_on);
        if (!place_on) return r;
        r.place_on = std::move(*place_on);
        if (!any(r.place_on)) {
            warn_once(label + ": no known place_on block; the rule is skipped");
            return r;
        }
        // A negative num_spawn_by or an empty list switches the neighbour condition off, and its
        // names are then not even checked.
        if (d.num_spawn_by >= 0 && !d.spawn_by.empty()) {
            auto spawn_by = kinds(label, "spawn_by", d.spawn_by);
            if (!spawn_by) return r;
            r.spawn_by = std::move(*spawn_by);
            // With a required count of 0 a list that matches nothing is no obstacle, so only a
            // positive count skips the rule.
            if (!any(r.spawn_by) && d.num_spawn_by > 0) {
                warn_once(label + ": no known spawn_by block; the rule is skipped");
                return r;
            }
        }
        bool biomes_ok = true;
        r.biomes = biome_set(label, d.biomes, biomes_ok);
        if (!biomes_ok) {
            warn_once(label + ": none of its biomes exists; the rule is skipped");
            return r;
        }
        if (d.noise_params) r.noise.emplace(*d.noise_params, seed);
        r.id = index;
        // Needs both the general decoration flag and a request for this very decoration.
        r.notify = (regs.gen_notify_flags() & GENNOTIFY_DECORATION) && regs.notifies_decoration(index);
        r.def = &d;
        return r;
    }
};

}  // namespace

// --- generation ----------------------------------------------------------------------------

std::shared_ptr<const ChunkRecipe> MapGenerator::recipe() {
    // Returns the cached recipe while its key still matches, otherwise resolves everything again.
    // The old recipe is replaced and never altered, so chunks already requested with it finish on
    // consistent data.
    const Registry& reg = world_.registry();
    Impl& m = *impl_;
    if (m.recipe && m.recipe_key == Impl::Key{registries_.revision(), reg.revision(), m.configured})
        return m.recipe;
    auto r = std::make_shared<ChunkRecipe>();
    r->params = params_;
    r->kind = kind_;
    r->terrain = m.terrain;
    Resolver res{reg, registries_, log_, m.warned, params_.seed};
    if (kind_ == MapgenKind::V6) {
        r->biomes = v6_climates(reg);
    } else {
        if (kind_ == MapgenKind::Biomes) {
            const auto& defs = registries_.registered_biomes();
            // Pushed in registration order, so the index in `biomes` equals the biome's id.
            for (size_t i = 0; i < defs.size(); ++i) r->biomes.push_back(res.biome(defs[i], i));
        }
        // Always the last entry, after the registered biomes. For the flat and single-node kinds
        // it is the only one.
        r->biomes.push_back(res.fallback_biome());
    }
    if (kind_ == MapgenKind::Biomes || kind_ == MapgenKind::V6) {
        const auto& od = registries_.registered_ores();
        for (size_t i = 0; i < od.size(); ++i) r->ores.push_back(res.ore(od[i], i));
        const auto& dd = registries_.registered_decorations();
        for (size_t i = 0; i < dd.size(); ++i) r->decorations.push_back(res.decoration(dd[i], i));
    }
    if (kind_ == MapgenKind::Biomes) r->chooser = m.chooser_for(registries_);
    r->notify_flags = registries_.gen_notify_flags();
    r->before_make = m.before_make;
    if (m.prepare_for_world) {
        r->light_props = light_property_table(reg);
        r->liquid_kinds = liquid_kind_table(reg);
    }
    m.recipe = std::move(r);
    m.recipe_key = {registries_.revision(), reg.revision(), m.configured};
    return m.recipe;
}

GeneratedChunk mapgen_detail::make_chunk(const ChunkRecipe& r, Pos minp, VoxelBuffer& scratch) {
    // Comes before any other work and runs on whichever thread makes the chunk.
    if (r.before_make) r.before_make(minp);
    const MapgenParams& params = r.params;
    const int size = params.chunksize * 16;
    const Pos maxp = minp + Pos{size - 1, size - 1, size - 1};
    const Registry& reg = scratch.world().registry();
    const bool rules = r.kind == MapgenKind::Biomes || r.kind == MapgenKind::V6;

    GeneratedChunk out;
    out.minp = minp;
    out.maxp = maxp;
    out.chunk_seed = chunk_seed_of(params, minp);
    ChunkWork w(scratch.world(), reg, params, *r.terrain, r.chooser, r.biomes, minp, out.chunk_seed,
                scratch, out);
    w.notify_flags = r.notify_flags;
    fill_terrain(w);
    if (rules) {
        carve_caves(w);
        make_dungeons(w);
    }

    // The ground before anything stands on it.
    const size_t ncol = static_cast<size_t>(size) * static_cast<size_t>(size);
    // One below the chunk means that the column has no walkable cell in it. Heat and humidity
    // start at 50, the same values get_biome_data gives for kinds without a climate.
    out.heightmap.assign(ncol, static_cast<int16_t>(minp.y - 1));
    out.biomemap.assign(ncol, BIOME_NONE);
    out.heatmap.assign(ncol, 50);
    out.humiditymap.assign(ncol, 50);
    const ContentId* ids = w.buffer.data().data();
    const size_t ystride = w.ystride;
    // Above the ground and the sea the fill left only air, and only dungeons have built.
    const bool air_walkable = w.walkable[CONTENT_AIR];
    for (int z = minp.z; z <= maxp.z; ++z)
        for (int x = minp.x; x <= maxp.x; ++x) {
            const size_t ci = w.column(x, z);
            // Starts the downward search at the highest cell that can be solid instead of at the
            // chunk's top. In a chunk from -32 to 47 with the surface at 10, water level 1 and
            // nothing built higher, it starts at 10. In the chunk above, from 48, the clamp gives
            // 47: the loop doesn't run and the height stays 47. If air itself is walkable the
            // shortcut doesn't hold, and the search starts at the top.
            const int ytop = air_walkable ? maxp.y
                                          : std::clamp(std::max({w.columns[ci].surface, params.water_level, w.built_top}),
                                                       minp.y - 1, maxp.y);
            size_t idx = w.index(x, ytop, z);
            for (int y = ytop; y >= minp.y; --y, idx -= ystride)
                if (w.walkable[ids[idx]]) {
                    out.heightmap[ci] = static_cast<int16_t>(y);
                    break;
                }
            if (rules) {
                out.heatmap[ci] = w.columns[ci].heat;
                out.humiditymap[ci] = w.columns[ci].humidity;
            }
            // A negative entry means that no biome was chosen, and the column keeps BIOME_NONE.
            if (!w.surface_biome.empty() && w.surface_biome[ci] >= 0)
                out.biomemap[ci] = r.biomes[w.surface_biome[ci]].id;
        }

    if (rules) {
        // These steps come after the height scan, so trees, ores and decorations don't count as
        // ground in the maps above. Dust goes last, on the finished shape.
        if (r.kind == MapgenKind::V6) place_v6_trees(w);
        place_ores(w, r.ores);
        place_decorations(w, r.decorations);
        lay_dust(w);
    }

    // Beyond the limit nothing exists, whatever a placement reached into.
    if (!within_limit_of(params, minp) || !within_limit_of(params, maxp)) {
        ContentId* cells = w.ids();
        for (int z = minp.z; z <= maxp.z; ++z)
            for (int y = minp.y; y <= maxp.y; ++y)
                for (int x = minp.x; x <= maxp.x; ++x)
                    if (!within_limit_of(params, {x, y, z})) cells[w.index(x, y, z)] = CONTENT_IGNORE;
    }
    // The sections are cut here, off the thread that owns the map, so that it only links them in.
    const Pos extent = maxp - minp + Pos{1, 1, 1};
    const uint8_t* light = nullptr;
    // The table is empty unless set_prepare_for_world was on when the recipe was made. `light`
    // then stays null, `lit` stays as it was, and no liquid queue is built.
    if (!r.light_props.empty()) {
        std::vector<uint8_t>& bytes = scratch.param1_data();
        bytes.resize(w.buffer.data().size());
        light_box_alone(r.light_props, w.ids(), extent, bytes.data());
        light = bytes.data();
        out.lit = true;
    }
    out.sections = MapSection::cut_box(minp, extent, w.ids(), light, w.param2s());
    if (out.lit) {
        // The sections' kind counts tell which hold a liquid: only their cells are read again.
        std::vector<uint8_t> with_liquid(out.sections.size(), 0);
        for (size_t k = 0; k < out.sections.size(); ++k)
            for (const MapSection::KindCount& c : out.sections[k]->kind_counts())
                if (c.id < r.liquid_kinds.size() && r.liquid_kinds[c.id]) with_liquid[k] = 1;
        out.liquid_queue = liquid_queue_list(r.liquid_kinds, w.ids(), extent, with_liquid.data());
    }
    return out;
}

void MapGenerator::write_chunk(GeneratedChunk chunk) {
    Map& map = world_.map();
    // Sections already present (loaded from storage) keep what they hold.
    for (std::unique_ptr<MapSection>& s : chunk.sections)
        if (!map.has_section(s->pos())) map.insert_section(std::move(s));
    // What is left are moved-out pointers and sections the map already had. last_ keeps the rest,
    // such as the height and biome maps, until the next chunk is written.
    chunk.sections.clear();
    last_ = std::move(chunk);
}

// The arguments are copies, so they stay right even if a hook generates another chunk and thereby
// replaces last_.
void MapGenerator::announce(Pos minp, Pos maxp, uint32_t chunk_seed) {
    hooks_.run_all(minp, maxp, chunk_seed);
}

// With a pool the chunk is queued and then collected at once; without one the request does nothing
// and finish_chunk makes it.
void MapGenerator::generate_chunk(Pos minp) {
    request_chunk(minp);
    finish_chunk(minp);
}

void MapGenerator::set_threads(int threads) {
    // Negative counts mean none. An unchanged count returns early and leaves the running pool and
    // its requests alone.
    threads = std::max(0, threads);
    if (this->threads() == threads) return;
    // The old pool is gone before the new one starts, so the two never work on the same world
    // together. Chunks it held have to be requested again or are made on demand.
    impl_->pool.reset();
    if (threads > 0) impl_->pool = std::make_unique<ChunkPool>(world_, threads);
}

int MapGenerator::threads() const { return impl_->pool ? impl_->pool->threads() : 0; }

void MapGenerator::request_chunk(Pos minp) {
    // Without a pool this does nothing, and the chunk is made when it is finished.
    if (impl_->pool && !impl_->failed.count(minp)) impl_->pool->request(recipe(), minp);
}

void MapGenerator::drop_chunk(Pos minp) {
    if (impl_->pool) impl_->pool->drop(minp);
}

void MapGenerator::set_before_make(std::function<void(Pos minp)> hook) {
    impl_->before_make = std::move(hook);
    // The hook is stored in the recipe but not covered by its key, so the cached recipe has to go
    // or chunks would still call the old hook. The same holds for the flag in
    // set_prepare_for_world.
    impl_->recipe.reset();
}

void MapGenerator::set_prepare_for_world(bool on) {
    impl_->prepare_for_world = on;
    impl_->recipe.reset();
}

// False means that the chunk was given up; no hook runs then. Otherwise the hooks run after the
// sections are in the map, so they can read and change the new blocks.
bool MapGenerator::finish_chunk(Pos minp) {
    const GeneratedChunk* made = write_finished_chunk(minp);
    if (!made) return false;
    announce(made->minp, made->maxp, made->chunk_seed);
    return true;
}

// Returns a pointer to last_, valid until the next chunk overwrites it, or null for a chunk that
// failed now or earlier. It doesn't run the hooks, so a caller using it directly has to call
// announce itself.
const GeneratedChunk* MapGenerator::write_finished_chunk(Pos minp) {
    Impl& m = *impl_;
    if (m.failed.count(minp)) return nullptr;
    const std::string where = "generating the chunk at " + pos_to_string(minp);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Only the first attempt may come from the pool. The second is made right here from the
        // current recipe.
        ChunkOutcome o = attempt == 0 && m.pool && m.pool->has(minp)
                             ? m.pool->take(minp, m.buffer)
                             : attempt_chunk(*recipe(), minp, m.buffer);
        if (o.chunk) {
            write_chunk(std::move(*o.chunk));
            return &last_;
        }
        if (attempt == 0) log_.warning(where + " failed (" + o.error + "); trying once more");
        else log_.error(where + " failed again (" + o.error + "); the chunk is left ungenerated");
    }
    m.failed.insert(minp);
    return nullptr;
}

// --- queries -------------------------------------------------------------------------------

MapGenerator::BiomeData MapGenerator::get_biome_data(Pos pos) const {
    // The climate is worked out from the column, so the position need not be generated. `biome`
    // keeps its default when the kind is V6, when no biomes are registered or when the chooser
    // finds none for this height.
    BiomeData d;
    if (kind_ != MapgenKind::Biomes && kind_ != MapgenKind::V6) {
        d.heat = d.humidity = 50;
        return d;
    }
    const ColumnShape c = impl_->terrain->column(pos.x, pos.z);
    d.heat = c.heat;
    d.humidity = c.humidity;
    if (kind_ != MapgenKind::Biomes) return d;
    const BiomeChooser& ch = impl_->chooser_for(registries_);
    if (ch.empty()) return d;
    const int b = ch.choose(c.heat, c.humidity, ch.nearest(c.heat, c.humidity), pos.x, pos.y, pos.z);
    if (b >= 0) d.biome = static_cast<BiomeId>(b);
    return d;
}

// Ground height from the terrain model, without caves, dungeons or decorations; a generated
// chunk's heightmap can therefore differ.
std::optional<int> MapGenerator::get_surface_height(int x, int z) const {
    if (kind_ == MapgenKind::Singlenode) return std::nullopt;
    if (kind_ == MapgenKind::Flat) return params_.flat_ground_level;
    return impl_->terrain->column(x, z).surface;
}

std::optional<int> MapGenerator::get_spawn_level(int x, int z) const {
    const int wl = params_.water_level;
    // Only x and z are checked against the limit, as the height isn't known yet.
    if (!within_limit({x, 0, z})) return std::nullopt;
    if (kind_ == MapgenKind::Singlenode) return std::nullopt;
    if (kind_ == MapgenKind::Flat) {
        if (params_.flat_ground_level < wl) return std::nullopt;
        return params_.flat_ground_level + 1;
    }
    const TerrainModel& t = *impl_->terrain;
    const ColumnShape c = t.column(x, z);
    // Accepts dry ground from the water level up to 16 above it: with a water level of 1, surfaces
    // from 1 to 17.
    if (c.river || c.surface < wl || c.surface > wl + 16) return std::nullopt;
    // Standing room: no cave opens at the ground or the two cells above it.
    for (int y = c.surface; y <= c.surface + 2; ++y)
        if (t.cave_allowed(c, y) && t.cave_at(x, y, z) < CAVE_WIDTH) return std::nullopt;
    // The feet go in the cell above the ground.
    return c.surface + 1;
}

// Always gives a height, even where get_spawn_level rejects the column. A sea floor at -8 under
// water level 1 gives 2, just above the surface, and a mountain at 40 gives 41.
int MapGenerator::spawn_height(int x, int z) const {
    if (kind_ == MapgenKind::Singlenode) return 0;
    if (auto l = get_spawn_level(x, z)) return *l;
    // The optional holds a value here, because Singlenode, the one kind without a surface height,
    // has returned above.
    return std::max(*get_surface_height(x, z), params_.water_level) + 1;
}

Vec3 MapGenerator::spawn_point() const {
    if (kind_ == MapgenKind::Biomes || kind_ == MapgenKind::V6) {
        // A square spiral of 16-cell steps around the origin, out to 1024 cells.
        int x = 0, z = 0, dx = 0, dz = -16;
        for (int i = 0; i < 128 * 128; ++i) {
            if (auto l = get_spawn_level(x, z)) return Vec3(x, *l, z);
            // The corners of the spiral, where the direction turns by a quarter. The path starts
            // (0, 0), (16, 0), (16, 16), (0, 16), (-16, 16). The 16 in the last test moves one
            // corner a step further out, so that each round is wider than the one before.
            if (x == z || (x < 0 && x == -z) || (x > 0 && x == 16 - z)) {
                const int t = dx;
                dx = -dz;
                dz = t;
            }
            x += dx;
            z += dz;
        }
    }
    // Reached for the kinds that need no search and when none of the 16384 columns was suitable.
    return Vec3(0, spawn_height(0, 0), 0);
}

}  // namespace tessera
