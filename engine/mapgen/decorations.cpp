// Decoration rules, applied in registration order on the chunk's surface (each sees what the
// earlier rules placed), and the dust laid over the finished surface.
#include <algorithm>
#include <cmath>

#include "engine/content/registry.h"
#include "engine/mapgen/generator.h"
#include "engine/world/schematic.h"

namespace tessera::mapgen_detail {

namespace {

bool flagged(const std::vector<uint8_t>& set, ContentId c) { return c < set.size() && set[c]; }

struct DecoPass {
    ChunkWork& w;
    const ResolvedDecoration& r;
    const DecorationDef& d;
    PcgRandom& rng;
    std::string place_flags;

    ContentId at(int x, int y, int z) const {
        return w.contains(x, y, z) ? w.ids()[w.index(x, y, z)] : CONTENT_IGNORE;
    }

    bool spawn_by_ok(int x, int y, int z) const {
        if (d.num_spawn_by < 0 || r.spawn_by.empty()) return true;
        int found = 0;
        for (int dy = 0; dy <= 1; ++dy)
            for (int dz = -1; dz <= 1; ++dz)
                for (int dx = -1; dx <= 1; ++dx)
                    if ((dx || dz) && flagged(r.spawn_by, at(x + dx, y + dy, z + dz))) ++found;
        return found >= d.num_spawn_by;
    }

    bool biome_ok(int x, int y, int z) const {
        if (r.biomes.empty()) return true;
        const ResolvedBiome& b = w.biomes[w.biome_at(x, y, z)];
        return b.id < r.biomes.size() && r.biomes[b.id];
    }

    // The surface blocks of a column the rule may act on, top first.
    void surfaces(int x, int z, std::vector<std::pair<int, bool>>& out) const {
        out.clear();
        const int ylo = std::max(d.y_min, w.minp.y), yhi = std::min(d.y_max, w.maxp.y);
        if (ylo > yhi) return;
        if (d.flags.all_floors || d.flags.all_ceilings) {
            for (int y = yhi; y >= ylo; --y) {
                const ContentId c = at(x, y, z);
                if (c == CONTENT_AIR || !w.walkable[c]) continue;
                if (d.flags.all_floors && at(x, y + 1, z) == CONTENT_AIR) out.push_back({y, false});
                if (d.flags.all_ceilings && at(x, y - 1, z) == CONTENT_AIR) out.push_back({y, true});
            }
            return;
        }
        const ColumnShape& col = w.columns[w.column(x, z)];
        int y = col.surface;
        if (d.flags.liquid_surface && y < w.params.water_level) y = w.params.water_level;
        if (y >= ylo && y <= yhi) out.push_back({y, false});
    }

    bool place_simple(int x, int y, int z, bool ceiling) {
        const int step = ceiling ? -1 : 1;
        const int y0 = ceiling ? y - 1 - d.place_offset_y : y + 1 + d.place_offset_y;
        const bool force = d.flags.force_placement;
        const ContentId first = at(x, y0, z);
        if (first == CONTENT_IGNORE || (!force && first != CONTENT_AIR)) return false;
        const int hmax = std::max(d.height, d.height_max);
        const int h = d.height_max > d.height ? rng.next(d.height, hmax) : d.height;
        const ContentId block =
            r.blocks.size() == 1 ? r.blocks[0]
                                 : r.blocks[static_cast<size_t>(rng.next(0, static_cast<int>(r.blocks.size()) - 1))];
        const uint8_t p2 = d.param2_max > d.param2
                               ? static_cast<uint8_t>(rng.next(d.param2, d.param2_max))
                               : d.param2;
        bool placed = false;
        for (int i = 0; i < h; ++i) {
            const int cy = y0 + i * step;
            const ContentId c = at(x, cy, z);
            if (c == CONTENT_IGNORE || (!force && c != CONTENT_AIR)) break;
            const size_t idx = w.index(x, cy, z);
            w.ids()[idx] = block;
            w.param2s()[idx] = p2;
            placed = true;
        }
        return placed;
    }

    bool place_schematic(int x, int y, int z, bool ceiling) {
        const Schematic& s = *d.schematic_data;
        if (!d.flags.force_placement) {
            // The place itself must be open: the cell above the surface (below a ceiling) holds
            // air or a liquid (a shore's plants stand in the water; the file's forced cells
            // decide what replaces it).
            const ContentId c = at(x, ceiling ? y - 1 : y + 1, z);
            if (c != CONTENT_AIR && !w.liquid[c]) return false;
        }
        Pos p{x, y + d.place_offset_y, z};
        if (ceiling) p.y = y - d.place_offset_y - s.size.y;
        place_schematic_on_buffer(w.buffer, p, s, d.rotation, &rng, d.replacements,
                                  d.flags.force_placement, place_flags);
        return true;
    }

    void run() {
        if (d.flags.place_center_x) place_flags += "place_center_x,";
        if (d.flags.place_center_y) place_flags += "place_center_y,";
        if (d.flags.place_center_z) place_flags += "place_center_z,";
        const std::string key = gen_notify_decoration_key(r.id);
        std::vector<std::pair<int, bool>> places;
        const int side = d.sidelen;
        for (int z0 = w.minp.z; z0 <= w.maxp.z; z0 += side)
            for (int x0 = w.minp.x; x0 <= w.maxp.x; x0 += side) {
                const int sx = std::min(side, w.maxp.x - x0 + 1), sz = std::min(side, w.maxp.z - z0 + 1);
                const float density =
                    r.noise ? static_cast<float>(r.noise->get2d(x0 + sx / 2, z0 + sz / 2)) : d.fill_ratio;
                const float expected = density * static_cast<float>(sx * sz);
                int count = 0;
                if (expected >= 1.0f)
                    count = static_cast<int>(expected);
                else if (expected > 0.0f && rng.next(0, 999) < expected * 1000.0f)
                    count = 1;
                for (int i = 0; i < count; ++i) {
                    const int x = rng.next(x0, x0 + sx - 1), z = rng.next(z0, z0 + sz - 1);
                    surfaces(x, z, places);
                    for (const auto& [y, ceiling] : places) {
                        if (!flagged(r.place_on, at(x, y, z))) continue;
                        if (!biome_ok(x, y, z) || !spawn_by_ok(x, y, z)) continue;
                        const bool placed = d.deco_type == DecorationType::Simple
                                                ? place_simple(x, y, z, ceiling)
                                                : place_schematic(x, y, z, ceiling);
                        if (placed && r.notify) w.notify(key, {x, y, z});
                    }
                }
            }
    }
};

}  // namespace

void place_decorations(ChunkWork& w, const std::vector<ResolvedDecoration>& decorations) {
    for (size_t k = 0; k < decorations.size(); ++k) {
        const ResolvedDecoration& r = decorations[k];
        if (!r.def) continue;
        PcgRandom rng(w.chunk_seed, 0xDEC0 + 2 * k);
        DecoPass pass{w, r, *r.def, rng, {}};
        pass.run();
    }
}

void lay_dust(ChunkWork& w) {
    ContentId* ids = w.ids();
    const size_t ystride = w.area->ystride();
    for (int z = w.minp.z; z <= w.maxp.z; ++z)
        for (int x = w.minp.x; x <= w.maxp.x; ++x) {
            const int sb = w.surface_biome.empty() ? -1 : w.surface_biome[w.column(x, z)];
            if (sb < 0 || w.biomes[sb].dust == NONE) continue;
            // The top block of the column; a column full to the chunk's top gets none.
            size_t idx = w.index(x, w.maxp.y, z);
            if (ids[idx] != CONTENT_AIR) continue;
            int y = w.maxp.y;
            while (y > w.minp.y && ids[idx - ystride] == CONTENT_AIR) {
                idx -= ystride;
                --y;
            }
            if (y == w.minp.y) continue;
            const ContentId below = ids[idx - ystride];
            if (!w.walkable[below]) continue;  // water, plants
            const ResolvedBiome& b = w.biomes[w.biome_at(x, y - 1, z)];
            if (b.dust != NONE) ids[idx] = b.dust;
        }
}

}  // namespace tessera::mapgen_detail
