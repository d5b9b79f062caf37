// Ore rules, applied in registration order to the chunk's host blocks.
#include <algorithm>
#include <cmath>

#include "engine/mapgen/generator.h"

namespace tessera::mapgen_detail {

namespace {

struct OrePass {
    ChunkWork& w;
    const ResolvedOre& r;
    int ylo, yhi;

    bool biome_ok(int x, int y, int z) const {
        if (r.biomes.empty()) return true;
        const ResolvedBiome& b = w.biomes[w.biome_at(x, y, z)];
        return b.id < r.biomes.size() && r.biomes[b.id];
    }
    bool host_at(int x, int y, int z) const {
        if (y < ylo || y > yhi || !w.contains(x, y, z)) return false;
        const ContentId c = w.ids()[w.index(x, y, z)];
        return c < r.wherein.size() && r.wherein[c];
    }
    // Sets the ore where the cell holds a host block (and its biome is one of the rule's).
    void put(int x, int y, int z) {
        if (!host_at(x, y, z) || !biome_ok(x, y, z)) return;
        const size_t i = w.index(x, y, z);
        w.ids()[i] = r.ore;
        w.param2s()[i] = r.def->ore_param2;
    }
    // Cluster count for the band: one per clust_scarcity cells, the remainder by chance.
    int clusters(Pcg32& rng) const {
        const int64_t volume = int64_t{w.side} * w.side * (yhi - ylo + 1);
        const int64_t scarcity = std::max(1, r.def->clust_scarcity);
        int64_t n = volume / scarcity;
        if (rng.next(0, static_cast<int>(std::min<int64_t>(scarcity - 1, 1 << 30))) < volume % scarcity) ++n;
        return static_cast<int>(std::min<int64_t>(n, 1 << 20));
    }
    Pos cube_corner(Pcg32& rng, int csize) const {
        const int span_y = std::max(ylo, yhi - csize + 1);
        return {rng.next(w.minp.x, w.maxp.x - csize + 1), rng.next(ylo, span_y),
                rng.next(w.minp.z, w.maxp.z - csize + 1)};
    }

    void scatter(Pcg32& rng) {
        const int csize = std::clamp(r.def->clust_size, 1, w.side);
        const int volume = csize * csize * csize;
        const int n = clusters(rng);
        // Each of the cluster's ores at a drawn cell of its cube (two may meet).
        const int ores = std::clamp(r.def->clust_num_ores, 0, volume);
        // The draws never depend on the cells, so all of them come first: the cells they fall
        // on lie anywhere in the chunk and are fetched a little ahead of their turn.
        std::vector<Pos>& cells = w.scatter_cells;
        cells.clear();
        cells.reserve(static_cast<size_t>(n) * static_cast<size_t>(ores));
        for (int c = 0; c < n; ++c) {
            const Pos o = cube_corner(rng, csize);
            for (int k = 0; k < ores; ++k) {
                const int i = rng.next(0, volume - 1);
                cells.push_back({o.x + i % csize, o.y + i / csize % csize, o.z + i / (csize * csize)});
            }
        }
        constexpr size_t AHEAD = 16;
        const ContentId* ids = w.ids();
        for (size_t k = 0; k < cells.size(); ++k) {
            if (k + AHEAD < cells.size()) {
                const Pos& q = cells[k + AHEAD];
                if (w.contains(q.x, q.y, q.z)) __builtin_prefetch(ids + w.index(q.x, q.y, q.z));
            }
            put(cells[k].x, cells[k].y, cells[k].z);
        }
    }

    void blob(Pcg32& rng) {
        const int csize = std::clamp(r.def->clust_size, 1, w.side);
        const float orad = csize / 2.0f;
        const int n = clusters(rng);
        // The distance of each cube cell from the centre, relative to the cube's half side.
        std::vector<float> dist(static_cast<size_t>(csize) * csize * csize);
        for (int z = 0, i = 0; z < csize; ++z)
            for (int y = 0; y < csize; ++y)
                for (int x = 0; x < csize; ++x, ++i) {
                    const float dx = x + 0.5f - orad, dy = y + 0.5f - orad, dz = z + 0.5f - orad;
                    dist[i] = std::sqrt(dx * dx + dy * dy + dz * dz) / orad;
                }
        std::vector<float> noise(dist.size());
        auto any_host = [&](Pos o) {
            for (int z = 0; z < csize; ++z)
                for (int y = 0; y < csize; ++y)
                    for (int x = 0; x < csize; ++x)
                        if (host_at(o.x + x, o.y + y, o.z + z)) return true;
            return false;
        };
        for (int c = 0; c < n; ++c) {
            const Pos o = cube_corner(rng, csize);
            // A cube in the air or in other rock takes nothing: no need for its noise.
            if (!any_host(o)) continue;
            r.noise->map3d(o, csize, csize, csize, noise.data());
            // The noise rounds the cube into a blob with a ragged edge.
            for (int z = 0, i = 0; z < csize; ++z)
                for (int y = 0; y < csize; ++y)
                    for (int x = 0; x < csize; ++x, ++i)
                        if (noise[i] - dist[i] >= r.def->noise_threshold) put(o.x + x, o.y + y, o.z + z);
        }
    }

    void stratum(Pcg32& rng) {
        const int scarcity = std::max(1, r.def->clust_scarcity);
        std::vector<float> mid = r.noise->map2d({w.minp.x, w.minp.z}, w.side, w.side);
        std::vector<float> thick;
        if (r.thickness) thick = r.thickness->map2d({w.minp.x, w.minp.z}, w.side, w.side);
        for (int z = w.minp.z; z <= w.maxp.z; ++z)
            for (int x = w.minp.x; x <= w.maxp.x; ++x) {
                const size_t ci = w.column(x, z);
                const float t = thick.empty() ? static_cast<float>(r.def->stratum_thickness) : thick[ci];
                if (t <= 0) continue;
                const int y0 = static_cast<int>(round_half_away(mid[ci] - t / 2));
                const int y1 = y0 + static_cast<int>(round_half_away(t)) - 1;
                for (int y = std::max(y0, ylo); y <= std::min(y1, yhi); ++y)
                    if (scarcity == 1 || rng.next(1, scarcity) == 1) put(x, y, z);
            }
    }

    // Sheet and puff: a layer around the middle of the band where the noise reaches the
    // threshold; a sheet's thickness is drawn per column, a puff's top and bottom follow noises.
    void sheet(Pcg32& rng, bool puff) {
        std::vector<float> n = r.noise->map2d({w.minp.x, w.minp.z}, w.side, w.side);
        const int hmin = std::max(1, r.def->column_height_min);
        const int hmax = std::max(hmin, r.def->column_height_max > 0 ? r.def->column_height_max
                                                                    : r.def->clust_size);
        const float mid = r.def->y_min + (static_cast<float>(r.def->y_max) - r.def->y_min) *
                                             std::clamp(r.def->column_midpoint_factor, 0.0f, 1.0f);
        for (int z = w.minp.z; z <= w.maxp.z; ++z)
            for (int x = w.minp.x; x <= w.maxp.x; ++x) {
                const float v = n[w.column(x, z)];
                if (v < r.def->noise_threshold) continue;
                int y0, y1;
                if (!puff) {
                    const int h = rng.next(hmin, hmax);
                    y0 = static_cast<int>(round_half_away(mid - h * 0.5f));
                    y1 = y0 + h - 1;
                } else {
                    float up = r.top ? std::fabs(static_cast<float>(r.top->get2d(x, z))) : 1.0f;
                    float down = r.bottom ? std::fabs(static_cast<float>(r.bottom->get2d(x, z))) : 1.0f;
                    if (r.def->flags & ORE_PUFF_ADDITIVE_COMPOSITION) {
                        up += v;
                        down += v;
                    }
                    if (!(r.def->flags & ORE_PUFF_CLIFFS)) {
                        // Without cliffs the puff thins out towards the noise's threshold.
                        const float s = std::min(1.0f, (v - r.def->noise_threshold) * 4);
                        up *= s;
                        down *= s;
                    }
                    y0 = static_cast<int>(round_half_away(mid - down));
                    y1 = static_cast<int>(round_half_away(mid + up));
                }
                for (int y = std::max(y0, ylo); y <= std::min(y1, yhi); ++y) put(x, y, z);
            }
    }

    void vein() {
        const float thr = r.def->noise_threshold;
        const uint32_t seed = w.chunk_seed ^ 0x7E17u;
        const int sy = yhi - ylo + 1;
        std::vector<float> a = r.noise->map3d({w.minp.x, ylo, w.minp.z}, w.side, sy, w.side);
        std::vector<float> b = r.noise2->map3d({w.minp.x, ylo, w.minp.z}, w.side, sy, w.side);
        size_t i = 0;
        for (int z = w.minp.z; z <= w.maxp.z; ++z)
            for (int y = ylo; y <= yhi; ++y)
                for (int x = w.minp.x; x <= w.maxp.x; ++x, ++i) {
                    if (std::fabs(a[i]) > thr || std::fabs(b[i]) > thr) continue;
                    if (r.def->random_factor < 1.0f &&
                        (cell_hash(x, y, z, seed) & 0xFFFF) >= r.def->random_factor * 65536.0f)
                        continue;
                    put(x, y, z);
                }
    }
};

}  // namespace

void place_ores(ChunkWork& w, const std::vector<ResolvedOre>& ores) {
    for (size_t k = 0; k < ores.size(); ++k) {
        const ResolvedOre& r = ores[k];
        if (!r.def) continue;
        OrePass pass{w, r, std::max(r.def->y_min, w.minp.y), std::min(r.def->y_max, w.maxp.y)};
        if (pass.ylo > pass.yhi) continue;
        // Each rule draws from its own stream, so that one rule's draws never move another's.
        Pcg32 rng(w.chunk_seed, 0x0BE5 + 2 * k);
        switch (r.def->ore_type) {
            case OreType::Scatter: pass.scatter(rng); break;
            case OreType::Blob: pass.blob(rng); break;
            case OreType::Stratum: pass.stratum(rng); break;
            case OreType::Sheet: pass.sheet(rng, false); break;
            case OreType::Puff: pass.sheet(rng, true); break;
            case OreType::Vein: pass.vein(); break;
        }
    }
}

}  // namespace tessera::mapgen_detail
