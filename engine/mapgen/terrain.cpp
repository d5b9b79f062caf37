// The terrain noises of the noise kinds, the biome choice and the terrain fill.
#include <algorithm>
#include <cmath>

#include "engine/content/registry.h"
#include "engine/mapgen/generator.h"
#include "engine/world/world.h"

namespace tessera::mapgen_detail {

namespace {

// Uses one spread for all three axes; a noise that needs a different vertical scale changes
// spread.y afterwards, as cave_np does.
NoiseParams np(double offset, double scale, double spread, int32_t seed, int octaves,
               double persistence) {
    NoiseParams p;
    p.offset = offset;
    p.scale = scale;
    p.spread = Vec3{spread, spread, spread};
    p.seed = seed;
    p.octaves = octaves;
    p.persistence = persistence;
    return p;
}

NoiseParams cave_np(int32_t seed) {
    NoiseParams p = np(0, 1, 64, seed, 2, 0.5);
    p.spread.y = 40;  // tunnels run flatter than they climb
    return p;
}

}  // namespace

// --- biome choice ------------------------------------------------------------------------------

void BiomeChooser::build(const std::vector<BiomeDef>& biomes) {
    // Starting from empty lists lets build be called again with another biome list without keeping
    // old bands.
    climates_.clear();
    edges_.clear();
    for (size_t i = 0; i < biomes.size(); ++i) {
        const BiomeDef& b = biomes[i];
        // Biomes with exactly the same heat and humidity point share one climate and are then told
        // apart by height alone. Exact float comparison is meant: 50 and 50.1 are two climates.
        auto it = std::find_if(climates_.begin(), climates_.end(), [&](const Climate& c) {
            return c.heat == b.heat_point && c.humidity == b.humidity_point;
        });
        if (it == climates_.end()) {
            climates_.push_back({b.heat_point, b.humidity_point, {}});
            it = climates_.end() - 1;
        }
        // Bands stay in registration order within a climate, and that order decides between
        // overlapping bands: the first one that holds a height wins.
        it->bands.push_back({static_cast<int>(i), b.y_min, b.y_max, b.vertical_blend});
        // An edge is the last height of a run. A band 0..10 with a blend of 2 adds the edges -1,
        // 10, 11 and 12, which gives the runs up to -1, 0..10, 11, 12, and 13 upwards.
        edges_.push_back(b.y_min - 1);
        edges_.push_back(b.y_max);
        for (int k = 1; k <= b.vertical_blend; ++k) edges_.push_back(b.y_max + k);
    }
    std::sort(edges_.begin(), edges_.end());
    // Bands often share limits, and a repeated edge would make a run that holds no height at all.
    edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
    // Band membership changes only at edges, and each height of a blend zone is a run of its
    // own: outside blend zones a climate's choice is the same at every height of a run.
    const size_t runs = edges_.size() + 1;
    // One row of runs per climate, at index climate * runs + run. Whatever stays UNSETTLED has no
    // fixed answer in this table: a blend zone, a height outside the climate's bands, or an index
    // too large for int16_t.
    settled_.assign(climates_.size() * runs, UNSETTLED);
    for (size_t c = 0; c < climates_.size(); ++c)
        for (size_t r = 0; r < runs; ++r) {
            // The top height of a run stands for the whole run. The last run has no edge above it,
            // so it is probed one above the highest edge. With no biomes there are no climates
            // either, so edges_.back() is not reached on an empty list.
            const int y = r < edges_.size() ? edges_[r] : edges_.back() + 1;
            bool blended = false;
            int normal = -1;
            for (const Band& b : climates_[c].bands) {
                if (y >= b.y_min && y <= b.y_max) {
                    if (normal < 0) normal = b.index;
                } else if (b.blend > 0 && y > b.y_max && y <= b.y_max + b.blend) {
                    // A blend zone leaves the run open even if an ordinary band also holds the
                    // height, because choose_in lets a successful blend draw beat the ordinary
                    // band, whichever was registered first.
                    blended = true;
                }
            }
            if (!blended && normal >= 0 && normal <= std::numeric_limits<int16_t>::max())
                settled_[c * runs + r] = static_cast<int16_t>(normal);
        }
}

// Needs at least one climate, since climate 0 is measured without a test; fill_terrain asks
// chooser.empty() first. The strict comparison gives a tie to the climate registered first, and
// choose_anew relies on that same tie rule.
uint8_t BiomeChooser::nearest(float heat, float humidity) const {
    size_t best = 0;
    float best_dist = distance(0, heat, humidity);
    for (size_t i = 1; i < climates_.size(); ++i) {
        const float d = distance(i, heat, humidity);
        if (d < best_dist) {
            best = i;
            best_dist = d;
        }
    }
    return static_cast<uint8_t>(best);
}

// Picks a biome within one climate, or -1 when no band holds the height. The first band that holds
// y is only remembered while the loop goes on, because a later band blending upwards into this
// height may still take the cell.
int BiomeChooser::choose_in(const Climate& c, int x, int y, int z) const {
    int normal = -1;
    for (const Band& b : c.bands) {
        if (y >= b.y_min && y <= b.y_max) {
            if (normal < 0) normal = b.index;
        } else if (b.blend > 0 && y > b.y_max && y <= b.y_max + b.blend) {
            // The reach is 0..blend, drawn per cell from its position and blend_seed_. With y_max
            // 10 and a blend of 4, the cell at 11 is taken for four of the five possible reaches,
            // at 12 for three and at 14 for one, so the lower biome thins out upwards.
            const int reach =
                static_cast<int>(cell_hash(x, y, z, blend_seed_) % static_cast<uint32_t>(b.blend + 1));
            if (y <= b.y_max + reach) return b.index;
        }
    }
    return normal;
}

// The full search over all climates. The nearest argument must be what nearest() returns for the
// same heat and humidity. Returns -1 when no climate has a band for this height.
int BiomeChooser::choose_anew(float heat, float humidity, uint8_t nearest, int x, int y, int z) const {
    if (const int b = choose_in(climates_[nearest], x, y, z); b >= 0) return b;
    // The other climates nearest first; insertion keeps registration order among equal
    // distances.
    const size_t n = climates_.size();
    // Climate numbers are stored as bytes. There are never more climates than biomes, and the
    // registry stops at MAX_BIOMES (255), so 256 entries are enough for a list taken from it.
    uint8_t order[256];
    float dist[256];
    for (size_t i = 0; i < n; ++i) {
        dist[i] = distance(i, heat, humidity);
        size_t j = i;
        // Only strictly larger distances move up, so equal ones keep their order and order[0] is
        // the climate nearest() would pick.
        while (j > 0 && dist[order[j - 1]] > dist[i]) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = static_cast<uint8_t>(i);
    }
    // Starts at 1 because order[0] is the nearest climate, already tried above.
    for (size_t k = 1; k < n; ++k)
        if (const int b = choose_in(climates_[order[k]], x, y, z); b >= 0) return b;
    return -1;
}


// --- terrain model -----------------------------------------------------------------------------

TerrainModel::TerrainModel(MapgenKind kind, const MapgenParams& params)
    : kind_(kind),
      seed_(params.seed),
      water_level_(params.water_level),
      flat_ground_level_(params.flat_ground_level),
      hill_height_(static_cast<float>(params.hill_height)),
      mountain_height_(static_cast<float>(params.mountain_height)),
      ridge_height_(static_cast<float>(params.ridge_height)),
      fields_(FIELD_COUNT),
      cave1_(cave_np(52534), params.seed),
      cave2_(cave_np(10325), params.seed) {
    // Only the fields set below get a noise. The others stay empty and read as 0 in column and
    // columns; the flat and singlenode kinds have no fields at all.
    const int64_t seed = params.seed;
    auto set = [&](Field f, const NoiseParams& p) { fields_[f].emplace(p, seed); };
    if (kind == MapgenKind::Biomes) {
        // The low land and the hills, one or the other where the selector is clear of 0..1.
        set(BASE, np(0, 1, 400, 82341, 5, 0.55));
        set(ALT, np(2, 16, 600, 5934, 5, 0.6));
        set(SELECT, np(0.5, 1.6, 500, 4213, 4, 0.6));
        set(MOUNTAIN, np(-0.2, 1, 1000, 5333, 4, 0.55));
        set(RIDGE, np(0, 1, 250, 21913, 4, 0.5));
        set(RIVER, np(0, 1, 700, -6050, 5, 0.6));
        set(HEAT, np(50, 50, 1000, 5349, 3, 0.5));
        set(HUMIDITY, np(50, 50, 1000, 842, 3, 0.5));
        set(HEAT_BLEND, np(0, 1.5, 8, 13, 2, 1.0));
        set(HUMIDITY_BLEND, np(0, 1.5, 8, 90003, 2, 1.0));
    } else if (kind == MapgenKind::V6) {
        set(BASE, np(-4, 20, 250, 82341, 5, 0.6));
        set(ALT, np(20, 16, 500, 85039, 5, 0.6));
        set(SELECT, np(0.5, 1, 250, -932, 5, 0.7));
        set(HEAT, np(0, 1, 500, 9130, 3, 0.5));
        set(HUMIDITY, np(0.5, 0.5, 500, 72384, 3, 0.5));
        set(BEACH, np(0, 1, 250, 59420, 3, 0.5));
        set(TREES, np(0.3, 0.7, 125, 2, 4, 0.66));
    }
}

// Turns the noise values of one column into its ground height and climate. Both column and columns
// go through here, so a change applies to single columns and whole chunks alike. It reads only v
// and the model's settings.
ColumnShape TerrainModel::shape(const float* v) const {
    ColumnShape c;
    const float wl = static_cast<float>(water_level_);
    if (kind_ == MapgenKind::Biomes) {
        // At 0 the height is the low land alone, at 1 the hills alone, and in between a straight
        // mix of the two.
        const float sel = std::clamp(v[SELECT], 0.0f, 1.0f);
        // Hills stand on the low land, rising from it and only slightly sinking below it.
        const float hills = v[ALT] + hill_height_ * std::max(v[BASE] + 0.25f, 0.1f * v[BASE]);
        // The 0.1 branch takes over when BASE is below about -0.28. At BASE 0.75 a hill stands a
        // full hill_height_ above ALT; at -1 it sinks by only a tenth of it.
        float h = v[ALT] + (hills - v[ALT]) * sel;
        // Mountains rise where their noise is above zero, with ridges along their crests.
        const float m = std::clamp(v[MOUNTAIN], 0.0f, 1.0f);
        const float ridge = 1.0f - std::min(1.0f, std::fabs(v[RIDGE]));
        // Squaring m gives mountains a gentle foot: at a noise of 0.5 only a quarter of the height
        // is added. The ridge term is largest where the RIDGE noise crosses zero.
        h += m * m * (mountain_height_ + ridge_height_ * ridge * ridge);
        const float r = std::fabs(v[RIVER]);
        constexpr float valley = 0.22f, channel = 0.05f;
        // Decided before the valley lowers h, and used again for the channel, so that rivers are
        // cut only into columns that stood above water.
        const bool land = h > wl;
        if (land && r < valley) {
            // Land slopes down to the river's banks.
            const float t = r / valley;
            // A smooth step from water level at the river's middle to the full height at the
            // valley's rim, so no ledge appears there. Land 20 above water with r = 0.11 has t =
            // 0.5 and ends up 10 above.
            h = wl + (h - wl) * (t * t * (3 - 2 * t));
        }
        // floor is needed for heights below zero: -3.5 must become -4, while a plain cast would
        // give -3.
        c.surface = static_cast<int>(std::floor(h));
        if (land && r < channel) {
            // From 4 deep in the middle (r = 0) to 1 at the bank; r = 0.025 gives 1 + 1 = 2. This
            // replaces the surface worked out above, so it has to come after it.
            const int depth = 1 + static_cast<int>((1 - r / channel) * 3);
            c.river = true;
            c.surface = water_level_ - depth;
        }
        // The blend noises have a spread of only 8 against 1000 for the climate itself, which
        // frays biome borders cell by cell instead of leaving smooth lines.
        c.heat = v[HEAT] + v[HEAT_BLEND];
        c.humidity = v[HUMIDITY] + v[HUMIDITY_BLEND];
    } else if (kind_ == MapgenKind::V6) {
        const float sel = std::clamp(v[SELECT], 0.0f, 1.0f);
        // ALT counts only where it is higher than BASE, so the selector can raise the land but
        // never lower it.
        const float h = v[BASE] + std::max(0.0f, v[ALT] - v[BASE]) * sel;
        c.surface = static_cast<int>(std::floor(h));
        const float heat = v[HEAT], hum = v[HUMIDITY];
        c.heat = 50 + 50 * heat;
        c.humidity = 100 * hum;
        // 0 normal, 1 desert, 2 jungle, 3 tundra, 4 taiga.
        if (heat > 0.45f)
            c.v6_climate = hum < 0.4f ? 1 : hum > 0.75f ? 2 : 0;
        else if (heat < -0.4f)
            c.v6_climate = hum < 0.5f ? 3 : 4;
        // Together with the sea floor test below, only surfaces from one under to one above the
        // water level depend on the BEACH noise. With water level 1 these are 0, 1 and 2; lower
        // ones are always beach.
        c.beach = c.surface <= water_level_ + 1 && v[BEACH] > 0.0f;
        c.gravel = v[BEACH] > 0.6f;
        c.trees = v[TREES];
        if (c.surface < water_level_ - 1) c.beach = true;  // the sea floor is sand too
    } else {
        // The kind left over, Singlenode, gets the lowest possible surface, as it has no ground.
        c.surface = kind_ == MapgenKind::Flat ? flat_ground_level_ : MAPGEN_Y_MIN;
    }
    return c;
}

ColumnShape TerrainModel::column(int x, int z) const {
    float v[FIELD_COUNT] = {};
    for (int f = 0; f < FIELD_COUNT; ++f)
        if (fields_[f]) v[f] = static_cast<float>(fields_[f]->get2d(x, z));
    return shape(v);
}

void TerrainModel::columns(Pos2 origin, int sx, int sz, std::vector<ColumnShape>& out) const {
    const size_t n = static_cast<size_t>(sx) * static_cast<size_t>(sz);
    out.resize(n);
    std::vector<float> maps[FIELD_COUNT];
    // Whole maps are made per field first, then read across the fields one column at a time, which
    // is the layout shape expects.
    for (int f = 0; f < FIELD_COUNT; ++f)
        if (fields_[f]) maps[f] = fields_[f]->map2d(origin, sx, sz);
    float v[FIELD_COUNT] = {};
    for (size_t i = 0; i < n; ++i) {
        for (int f = 0; f < FIELD_COUNT; ++f)
            if (fields_[f]) v[f] = maps[f][i];
        out[i] = shape(v);
    }
}

float TerrainModel::cave_value(int x, int y, int z) const {
    // Both noises folded into one value: the larger of their distances from zero.
    const float a = std::fabs(static_cast<float>(cave1_.get3d(x, y, z)));
    const float b = std::fabs(static_cast<float>(cave2_.get3d(x, y, z)));
    // The result is small only where both noises are near zero at once. Each is near zero along a
    // sheet, and two sheets meet in a line, which is what makes tunnels; 0.02 and 0.3 give 0.3,
    // not a tunnel's middle.
    return std::max(a, b);
}

// --- terrain fill ------------------------------------------------------------------------------

ChunkWork::ChunkWork(World& w, const Registry& r, const MapgenParams& p, const TerrainModel& t,
                     const BiomeChooser& c, const std::vector<ResolvedBiome>& b, Pos lo,
                     uint32_t seed, VoxelBuffer& buf, GeneratedChunk& o)
    : world(w),
      reg(r),
      params(p),
      terrain(t),
      chooser(c),
      biomes(b),
      minp(lo),
      maxp(lo + Pos{p.chunksize * 16 - 1, p.chunksize * 16 - 1, p.chunksize * 16 - 1}),
      side(p.chunksize * 16),
      chunk_seed(seed),
      buffer(buf),
      out(o),
      built_top(lo.y - 1) {
    // The terrain fill writes every cell's kind, and the light is worked out afresh: what the
    // buffer held before is never read.
    area = &buffer.reset_for_overwrite(minp, maxp);
    ystride = area->ystride();
    zstride = area->zstride();
    const size_t ids = reg.id_count();
    // Three tables indexed by block id, so that loops over cells need no look at the NodeDef.
    // Liquids, air and ignore never count as ground, whatever their definition says.
    ground.assign(ids, 0);
    walkable.assign(ids, 0);
    liquid.assign(ids, 0);
    for (size_t i = 0; i < ids; ++i) {
        const NodeDef& d = reg.node(static_cast<ContentId>(i));
        ground[i] = d.is_ground_content && !d.is_liquid() && i != CONTENT_AIR && i != CONTENT_IGNORE;
        walkable[i] = d.walkable && i != CONTENT_IGNORE;
        liquid[i] = d.is_liquid();
    }
}

// Reads columns and nearest, so fill_terrain must have filled them. An empty nearest means that no
// climate search takes place for this kind, and the 0 passed instead is not used.
int ChunkWork::biome_at(int x, int y, int z) const {
    const size_t ci = column(x, z);
    return biome_of(columns[ci], nearest.empty() ? 0 : nearest[ci], x, y, z);
}

// Returns an index into biomes. For V6 that is the climate number itself, so biomes must then be
// in the order of v6_climates. For the other kinds the last entry serves where no biome is
// registered or none holds the height, so the list must not be empty.
int ChunkWork::biome_of(const ColumnShape& c, uint8_t near, int x, int y, int z) const {
    const int fallback = static_cast<int>(biomes.size()) - 1;
    if (terrain.kind() == MapgenKind::V6) return c.v6_climate;
    if (chooser.empty()) return fallback;
    const int b = chooser.choose(c.heat, c.humidity, near, x, y, z);
    return b < 0 ? fallback : b;
}

// Gathers what the upper part of a column is made of. The result points into w.biomes, so that
// list must not change while the layers are in use.
ColumnLayers column_layers(const ChunkWork& w, const ColumnShape& cs, uint8_t nearest, int x, int z) {
    const int gt = cs.surface, wl = w.params.water_level;
    ColumnLayers l;
    l.top_b = &w.biomes[w.biome_of(cs, nearest, x, gt, z)];
    // Over sunken ground the water belongs to the biome at water level, which may differ from the
    // one on the sea floor when biomes have height bands.
    l.water_b = gt >= wl ? l.top_b : &w.biomes[w.biome_of(cs, nearest, x, wl, z)];
    l.top = l.top_b->top;
    l.filler = l.top_b->filler;
    l.depth_top = l.top_b->depth_top;
    l.depth_filler = l.top_b->depth_filler;
    if (cs.beach) {
        // "v6" shores and sea floors: sand (desert sand in deserts) or gravel.
        if (!l.top_b->desert_dungeon) l.top = cs.gravel ? w.biomes[5].top : w.biomes[0].riverbed;
        // Shores are three blocks of a single material with no filler below, then the climate's
        // stone.
        l.filler = l.top;
        l.depth_top = 3;
        l.depth_filler = 0;
    }
    return l;
}

// Answers for one cell what fill_terrain writes for a whole column. The limits here and there must
// be changed together, or the two will disagree about the same cell.
ContentId layer_block(const ChunkWork& w, const ColumnShape& cs, const ColumnLayers& l, uint8_t nearest,
                      int x, int y, int z) {
    const int gt = cs.surface, wl = w.params.water_level;
    if (y > std::max(gt, wl)) return CONTENT_AIR;
    if (y > gt) {
        if (cs.river) return l.water_b->river_water;
        // With water level 1 and depth_water_top 1, only y = 1 is water top and everything from 0
        // down to the ground is plain water. A depth of 0 gives no top layer.
        return y > wl - l.water_b->depth_water_top ? l.water_b->water_top : l.water_b->water;
    }
    if (cs.river) {
        if (y > gt - l.top_b->depth_riverbed) return l.top_b->riverbed;
    } else {
        if (y > gt - l.depth_top) return l.top;
        if (y > gt - l.depth_top - l.depth_filler) return l.filler;
    }
    // Stone is chosen by the cell's own height, not the surface's, so deep cells can belong to
    // another biome than the top.
    return w.biomes[w.biome_of(cs, nearest, x, y, z)].stone;
}

namespace {

void fill_flat(ChunkWork& w) {
    auto id = [&](const char* alias) -> ContentId {
        auto v = w.reg.find_id(alias);
        return v ? *v : NONE;
    };
    auto first = [](ContentId a, ContentId b, ContentId c) {
        // The first alias that exists wins; if none does, the layer is air.
        return a != NONE ? a : b != NONE ? b : c != NONE ? c : CONTENT_AIR;
    };
    const ContentId stone = id("mapgen_stone"), dirt = id("mapgen_dirt"),
                    grass = id("mapgen_dirt_with_grass"), water = id("mapgen_water_source");
    const ContentId top = first(grass, dirt, stone), under = first(dirt, stone, NONE),
                    deep = first(stone, NONE, NONE);
    const int ground = w.params.flat_ground_level, wl = w.params.water_level;
    ContentId* ids = w.ids();
    for (int z = w.minp.z; z <= w.maxp.z; ++z)
        for (int y = w.minp.y; y <= w.maxp.y; ++y) {
            ContentId c;
            if (y > ground)
                c = (y <= wl && water != NONE) ? water : CONTENT_AIR;
            else if (y == ground)
                c = top;
            else if (y >= ground - 3)
                c = under;
            else
                c = deep;
            // Cells along x are adjacent in the buffer and the flat land does not vary with x or
            // z, so a whole row is written at once.
            std::fill_n(ids + w.index(w.minp.x, y, z), w.side, c);
        }
}

}  // namespace

void fill_terrain(ChunkWork& w) {
    const int side = w.side;
    w.terrain.columns({w.minp.x, w.minp.z}, side, side, w.columns);
    const size_t ncol = w.columns.size();
    // Stays -1 for the singlenode and flat kinds, which return before any biome is chosen.
    w.surface_biome.assign(ncol, -1);
    ContentId* ids = w.ids();
    if (w.terrain.kind() == MapgenKind::Singlenode) {
        std::fill(w.buffer.data().begin(), w.buffer.data().end(), CONTENT_AIR);
        return;
    }
    if (w.terrain.kind() == MapgenKind::Flat) {
        fill_flat(w);
        return;
    }
    if (w.terrain.kind() == MapgenKind::Biomes && !w.chooser.empty()) {
        w.nearest.resize(ncol);
        // Heat and humidity do not change with height, so the nearest climate is found once per
        // column and reused for every cell in it.
        for (size_t i = 0; i < ncol; ++i)
            w.nearest[i] = w.chooser.nearest(w.columns[i].heat, w.columns[i].humidity);
    }
    const int wl = w.params.water_level;
    const size_t ystride = w.area->ystride();
    w.layers.resize(ncol);
    for (int z = w.minp.z; z <= w.maxp.z; ++z)
        for (int x = w.minp.x; x <= w.maxp.x; ++x) {
            const size_t ci = w.column(x, z);
            const ColumnShape& cs = w.columns[ci];
            const int gt = cs.surface;
            const uint8_t near = w.nearest.empty() ? 0 : w.nearest[ci];
            const int bs = w.biome_of(cs, near, x, gt, z);
            w.surface_biome[ci] = static_cast<int16_t>(bs);
            const ColumnLayers& layers = w.layers[ci] = column_layers(w, cs, near, x, z);
            const ResolvedBiome& top_b = *layers.top_b;
            const ResolvedBiome& water_b = *layers.water_b;
            const ContentId top = layers.top, filler = layers.filler;
            const int dt = layers.depth_top, df = layers.depth_filler;
            // From the top down: air, water, the surface layers, then stone in runs of one
            // biome.
            auto fill_down = [&](int hi, int lo, ContentId c) {
                // Clipping to the chunk happens here, so callers may pass ranges that lie partly
                // or wholly outside. An empty range writes nothing, and the index is then not
                // computed, since hi may be out of the chunk.
                hi = std::min(hi, w.maxp.y);
                lo = std::max(lo, w.minp.y);
                size_t idx = hi >= lo ? w.index(x, hi, z) : 0;
                for (int y = hi; y >= lo; --y, idx -= ystride) ids[idx] = c;
            };
            fill_down(w.maxp.y, std::max(gt, wl) + 1, CONTENT_AIR);
            if (cs.river) {
                fill_down(wl, gt + 1, water_b.river_water);
            } else {
                const int water_top_lo = wl - water_b.depth_water_top + 1;
                // The lower limit keeps the water top layer off the ground in water shallower than
                // that layer.
                fill_down(wl, std::max(water_top_lo, gt + 1), water_b.water_top);
                fill_down(std::min(water_top_lo - 1, wl), gt + 1, water_b.water);
            }
            int stone_top;
            if (cs.river) {
                fill_down(gt, gt - top_b.depth_riverbed + 1, top_b.riverbed);
                stone_top = gt - top_b.depth_riverbed;
            } else {
                fill_down(gt, gt - dt + 1, top);
                fill_down(gt - dt, gt - dt - df + 1, filler);
                // With the surface at 10, one top block and three of filler, the top is 10, the
                // filler 9..7, and stone starts at 6.
                stone_top = gt - dt - df;
            }
            const int stone_hi = std::min(stone_top, w.maxp.y);
            // The stone of this column begins below the chunk, so the layers above have already
            // filled it.
            if (stone_hi < w.minp.y) continue;
            // Here the biome does not depend on height, so one choice covers all the stone of the
            // column.
            if (w.terrain.kind() == MapgenKind::V6 || w.chooser.empty()) {
                fill_down(stone_hi, w.minp.y, w.biomes[w.biome_at(x, stone_hi, z)].stone);
                continue;
            }
            // Run by run downwards: the run below a run is the one numbered one less.
            const int fallback = static_cast<int>(w.biomes.size()) - 1;
            // The body moves y to just below the run it filled while the loop header steps the run
            // number, so the two must stay in step. In a blend zone each run is a single height,
            // so the chance draw is still made for each cell there.
            for (int y = stone_hi, run = static_cast<int>(w.chooser.run_of(y)); y >= w.minp.y; --run) {
                const int b = w.chooser.choose_in_run(cs.heat, cs.humidity, near, x, y, z, static_cast<size_t>(run));
                const int lo = w.chooser.bottom_of_run(static_cast<size_t>(run));
                fill_down(y, lo, w.biomes[b < 0 ? fallback : b].stone);
                y = lo - 1;
            }
        }
}

// --- "v6" climates -------------------------------------------------------------------

std::vector<ResolvedBiome> v6_climates(const Registry& reg) {
    // Later blocks fall back on earlier ones, so the order of these lines matters: without gravel,
    // sand is used, without sand dirt, and without dirt stone. Blocks that fall back to NONE are
    // optional extras.
    auto id = [&](const char* alias, ContentId fallback) {
        auto v = reg.find_id(alias);
        return v ? *v : fallback;
    };
    const ContentId stone = id("mapgen_stone", CONTENT_AIR);
    const ContentId dirt = id("mapgen_dirt", stone), grass = id("mapgen_dirt_with_grass", dirt);
    const ContentId water = id("mapgen_water_source", CONTENT_AIR);
    const ContentId sand = id("mapgen_sand", dirt), gravel = id("mapgen_gravel", sand);
    const ContentId desert_stone = id("mapgen_desert_stone", stone);
    const ContentId desert_sand = id("mapgen_desert_sand", sand);
    const ContentId snow_dirt = id("mapgen_dirt_with_snow", grass);
    const ContentId snow = id("mapgen_snow", NONE), ice = id("mapgen_ice", NONE);
    const ContentId cobble = id("mapgen_cobble", stone);
    const ContentId mossy = id("mapgen_mossycobble", NONE);
    const ContentId lava = id("mapgen_lava_source", NONE);

    // The other climates start as copies of this one, so a field set here reaches all of them
    // unless they override it.
    ResolvedBiome normal;
    normal.top = grass;
    normal.depth_top = 1;
    normal.filler = dirt;
    normal.depth_filler = 3;
    normal.stone = stone;
    normal.water = normal.river_water = water;
    normal.riverbed = sand;  // the shore block (see fill_terrain)
    normal.depth_riverbed = 2;
    normal.dungeon = cobble;
    normal.dungeon_alt = mossy;
    normal.dungeon_stair = id("mapgen_stair_cobble", cobble);
    // Without a lava block the list stays empty, and caves get no liquid.
    if (lava != NONE) normal.cave_liquid = {lava};
    normal.v6_trees = 1;

    ResolvedBiome desert = normal;
    desert.top = desert.filler = desert_sand;
    desert.depth_filler = 2;
    desert.stone = desert_stone;
    desert.dungeon = desert_stone;
    desert.dungeon_alt = NONE;
    desert.dungeon_stair = id("mapgen_stair_desert_stone", desert_stone);
    // Also read by column_layers, where it keeps the desert's own sand on shores.
    desert.desert_dungeon = true;
    desert.v6_trees = 0;

    ResolvedBiome jungle = normal;
    jungle.v6_trees = 2;

    ResolvedBiome tundra = normal;
    tundra.top = snow_dirt;
    tundra.dust = snow;
    tundra.water_top = ice;
    // The depth follows the ice block, so that without ice no layer of NONE is written and plain
    // water reaches the top.
    tundra.depth_water_top = ice != NONE ? 1 : 0;
    tundra.v6_trees = 0;

    // Copied from tundra, not normal, to take over its snow and ice.
    ResolvedBiome taiga = tundra;
    taiga.v6_trees = 3;

    // Index 5 carries the gravel of gravel shores.
    ResolvedBiome shore = normal;
    shore.top = gravel;
    shore.v6_trees = 0;
    // The order is fixed: 0 to 4 are the v6_climate values set in TerrainModel::shape, and
    // column_layers reads entries 0 and 5 by number.
    return {normal, desert, jungle, tundra, taiga, shore};
}

}  // namespace tessera::mapgen_detail
