#pragma once
// The bare noise of a chunk: the noise fields the generator evaluates for it, and nothing else.
// The terrain and climate maps of its columns, the cave grid up to the highest ground, each
// ore rule's noise where its band meets the chunk (as many cells as a blob rule's clusters
// hold), and the decoration density of each of its squares. What a chunk costs beyond this
// is the generator's and the server's own work.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/noise.h"
#include "engine/core/pos.h"
#include "engine/mapgen/generator.h"
#include "engine/mapgen/registries.h"

namespace tessera::bench {

// Kept out of line so that an instruction counter can take it alone.
[[gnu::noinline]] inline float chunk_noise_fields(const mapgen_detail::TerrainModel& terrain,
                                                  const MapgenRegistry& r, int64_t seed, Pos minp,
                                                  int side,
                                                  std::vector<mapgen_detail::ColumnShape>& columns) {
    using namespace mapgen_detail;
    const Pos maxp = minp + Pos{side - 1, side - 1, side - 1};
    terrain.columns({minp.x, minp.z}, side, side, columns);
    int top = minp.y - 1;
    for (const ColumnShape& c : columns) top = std::max(top, c.surface);
    const int ytop = std::min(top, maxp.y);
    float sum = 0;
    if (ytop >= minp.y) {
        const int n = side / CAVE_STEP + 1, ny = (ytop - minp.y) / CAVE_STEP + 2;
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < n; ++i)
                    sum += terrain.cave_value(minp.x + i * CAVE_STEP, minp.y + j * CAVE_STEP,
                                              minp.z + k * CAVE_STEP);
    }
    for (const OreDef& o : r.registered_ores()) {
        if (!o.noise_params) continue;
        const int ylo = std::max(o.y_min, minp.y), yhi = std::min(o.y_max, maxp.y);
        if (ylo > yhi) continue;
        const Noise noise(*o.noise_params, seed);
        switch (o.ore_type) {
            case OreType::Stratum:
            case OreType::Sheet:
            case OreType::Puff:
                sum += noise.map2d({minp.x, minp.z}, side, side)[0];
                break;
            case OreType::Blob: {
                // As many cells as the blob rule's clusters hold.
                const int64_t band = int64_t{side} * side * (yhi - ylo + 1);
                const int64_t c = std::max(1, o.clust_size);
                const int64_t cells = band / std::max(1, o.clust_scarcity) * c * c * c;
                const int rows = static_cast<int>(std::min<int64_t>(cells / (int64_t{side} * side) + 1, side));
                sum += noise.map3d({minp.x, minp.y, minp.z}, side, rows, side)[0];
                break;
            }
            case OreType::Vein: {
                NoiseParams second = *o.noise_params;
                second.seed += 1;
                const Noise other(second, seed);
                sum += noise.map3d({minp.x, ylo, minp.z}, side, yhi - ylo + 1, side)[0];
                sum += other.map3d({minp.x, ylo, minp.z}, side, yhi - ylo + 1, side)[0];
                break;
            }
            case OreType::Scatter:
                break;
        }
    }
    for (const DecorationDef& d : r.registered_decorations()) {
        if (!d.noise_params) continue;
        const Noise noise(*d.noise_params, seed);
        const int step = std::max(1, d.sidelen);
        for (int z = 0; z < side; z += step)
            for (int x = 0; x < side; x += step)
                sum += static_cast<float>(noise.get2d(minp.x + x + step / 2, minp.z + z + step / 2));
    }
    return sum;
}

}  // namespace tessera::bench
