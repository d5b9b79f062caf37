// Level places on a chunk's heightmap: one pass with run counters per row and per column, so
// the cost does not grow with the wanted size; and the marking that keeps later searches off
// ground already taken.
#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/random.h"
#include "engine/server/server.h"
#include "mods/handle_schematics/handle_schematics.h"

namespace tessera::handle_schematics {

int heightmap_at(const Heightmap& heightmap, int i) {
    if (i < 1 || static_cast<size_t>(i) > heightmap.size()) return 0;
    return heightmap[static_cast<size_t>(i - 1)];
}

Pos heightmap_cell(const Heightmap& heightmap, Pos minp, Pos maxp, int i) {
    const int chunksize = maxp.x - minp.x + 1;
    return {minp.x + (i - 1) % chunksize, heightmap_at(heightmap, i), minp.z + (i - 1) / chunksize};
}

FlatLandCandidates find_flat_land_get_candidates_fast(const Heightmap& heightmap, Pos minp,
                                                      Pos maxp, int lookfor_x_dim,
                                                      int lookfor_z_dim, int minheight,
                                                      int maxheight, bool allow_floating) {
    FlatLandCandidates out;
    if (lookfor_x_dim < 1 || lookfor_z_dim < 1 || lookfor_x_dim > maxp.x - minp.x - 2 ||
        lookfor_z_dim > maxp.z - minp.z - 2)
        return out;
    const int chunksize = maxp.x - minp.x + 1;
    // Ground below 0 is level with a neighbour when floating is allowed and both are low enough.
    auto level = [&](int h, int other) {
        return h == other || (allow_floating && h < 0 && h <= maxheight && other <= maxheight);
    };
    std::vector<int> zrun(static_cast<size_t>(chunksize), 0);
    int count = 0, check_before_x = 0, check_before_z = 0, lastheight = -1;
    int i = 0;
    for (int z = minp.z; z <= maxp.z; ++z) {
        for (int x = minp.x; x <= maxp.x; ++x) {
            ++i;
            const int h = heightmap_at(heightmap, i);
            if (x > minp.x && level(h, lastheight)) {
                ++count;
            } else {
                count = 1;
                check_before_x = 0;
                check_before_z = 0;
            }
            lastheight = h;
            int& run = zrun[static_cast<size_t>(x - minp.x)];
            const int h2 = heightmap_at(heightmap, i - chunksize);
            run = z > minp.z && level(h, h2) ? run + 1 : 1;
            check_before_z = run >= lookfor_z_dim ? check_before_z + 1 : 0;
            check_before_x = run >= lookfor_x_dim ? check_before_x + 1 : 0;
            const bool in_band = minheight <= h && h <= maxheight && minp.y < h && h < maxp.y;
            if (!in_band) continue;
            if (count >= lookfor_x_dim && check_before_z >= lookfor_x_dim) out.places_x.push_back(i);
            if (count >= lookfor_z_dim && check_before_x >= lookfor_z_dim) out.places_z.push_back(i);
        }
    }
    return out;
}

Heightmap& mark_flat_land_as_used(Heightmap& heightmap, Pos minp, Pos maxp, int i, int sizex,
                                  int sizez) {
    const int chunksize = maxp.x - minp.x + 1;
    if (i < 1 || chunksize < 1) return heightmap;
    const int cx = (i - 1) % chunksize;
    const int cz = (i - 1) / chunksize;
    // The columns cx - sizex + 1 .. cx of the rows cz - sizez + 1 .. cz, clipped to the chunk:
    // a rectangle reaching past the chunk's near edge must not wrap into the row before.
    for (int z = std::max(0, cz - sizez + 1); z <= cz; ++z) {
        for (int x = std::max(0, cx - sizex + 1); x <= cx; ++x) {
            const size_t at = static_cast<size_t>(z) * static_cast<size_t>(chunksize) +
                              static_cast<size_t>(x);
            if (at < heightmap.size()) heightmap[at] = maxp.y + 1;
        }
    }
    return heightmap;
}

std::optional<FlatLandPlot> HandleSchematics::find_flat_land_for_building_with_border(
    const Heightmap& heightmap, Pos minp, Pos maxp, int sizex, int sizez, int minheight,
    int maxheight, int margin_front, int margin_back, int margin_right, int margin_left,
    int initial_rotation, bool allow_floating) {
    if (initial_rotation % 2 != 0) std::swap(sizex, sizez);
    int sizex_full = sizex + margin_front + margin_back - 1;
    int sizez_full = sizez + margin_right + margin_left - 1;
    const FlatLandCandidates found = find_flat_land_get_candidates_fast(
        heightmap, minp, maxp, sizex_full, sizez_full, minheight, maxheight, allow_floating);
    const int nx = static_cast<int>(found.places_x.size());
    const int nz = static_cast<int>(found.places_z.size());
    if (nx + nz == 0) return std::nullopt;
    RandomGenerator& rng = server().random();
    const int c = rng.next(1, nx + nz);
    FlatLandPlot plot;
    int rotation = 0;
    if (c > nx) {
        plot.i = found.places_z[static_cast<size_t>(c - nx - 1)];
        std::swap(sizex, sizez);
        std::swap(sizex_full, sizez_full);
        rotation = rng.next(1, 2) == 1 ? 270 : 90;
    } else {
        plot.i = found.places_x[static_cast<size_t>(c - 1)];
        rotation = rng.next(1, 2) == 1 ? 0 : 180;
    }
    plot.pos = heightmap_cell(heightmap, minp, maxp, plot.i);
    const Pos p = plot.pos;
    plot.plot_end = p;
    plot.plot_start = {p.x - sizex_full, p.y, p.z - sizez_full};
    plot.plot_rotation = std::to_string(rotation);
    plot.build_rotation = std::to_string(((rotation + 90 * initial_rotation) % 360 + 360) % 360);
    const Pos s = plot.plot_start;
    switch (rotation) {
        case 0: plot.build_start = {s.x + margin_front, p.y, s.z + margin_right}; break;
        case 90: plot.build_start = {s.x + margin_right, p.y, s.z + margin_back}; break;
        case 180: plot.build_start = {s.x + margin_back, p.y, s.z + margin_left}; break;
        default: plot.build_start = {s.x + margin_right, p.y, s.z + margin_front}; break;
    }
    plot.build_end = {plot.build_start.x + sizex - 1, p.y, plot.build_start.z + sizez - 1};
    return plot;
}

}  // namespace tessera::handle_schematics
