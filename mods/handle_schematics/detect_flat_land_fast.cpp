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

namespace {

// The heights a candidate may have (minheight..maxheight and strictly inside the chunk's
// rows), and the greatest height still counted as floating ground.
struct Band {
    int lo, hi, maxheight;
};

// Ground below 0 is level with a neighbour when floating is allowed and both are low enough.
template <bool Floating>
bool level(int h, int other, const Band& band) {
    if constexpr (Floating)
        return (h == other) | ((h < 0) & (h <= band.maxheight) & (other <= band.maxheight));
    return h == other;
}

// The one pass over the rows. The counters start at 0 in each row and `zrun` at 0, so the
// first column of a row and the first row need no test of their own: whatever the level test
// says there, the counts come out as a fresh start.
//
// The run of level columns in the row needs no counter of its own: each of the two
// suitable-column counts restarts with it and never exceeds it, so a count reaching the wanted
// length implies the row run does too.
template <bool Floating>
void scan(const int* hm, int chunksize, int rows, int lookfor_x_dim, int lookfor_z_dim,
          const Band& band, FlatLandCandidates& out) {
    const size_t columns = static_cast<size_t>(chunksize) * static_cast<size_t>(rows);
    // Candidates go to plain slots, reused from search to search on the same thread, and are
    // copied out once: level land makes nearly every column a candidate of both lists.
    static thread_local std::vector<int> slots;
    if (slots.size() < 2 * columns) slots.resize(2 * columns);
    int* px = slots.data();
    int* pz = px + columns;
    int* const px0 = px;
    int* const pz0 = pz;
    std::vector<int> zrun(static_cast<size_t>(chunksize), 0);
    int* const run = zrun.data();
    for (int z = 0; z < rows; ++z) {
        const int* row = hm + static_cast<size_t>(z) * static_cast<size_t>(chunksize);
        const int* before = z > 0 ? row - chunksize : row;
        const int first = z * chunksize + 1;
        int check_before_x = 0, check_before_z = 0, lastheight = row[0];
        for (int x = 0; x < chunksize; ++x) {
            const int h = row[x];
            // Level with the column before in the row: the counts go on, else they start anew.
            const bool on = level<Floating>(h, lastheight, band);
            lastheight = h;
            const int r = level<Floating>(h, before[x], band) ? run[x] + 1 : 1;
            run[x] = r;
            check_before_z = r >= lookfor_z_dim ? (on ? check_before_z : 0) + 1 : 0;
            check_before_x = r >= lookfor_x_dim ? (on ? check_before_x : 0) + 1 : 0;
            if ((h < band.lo) | (h > band.hi)) continue;
            if (check_before_z >= lookfor_x_dim) *px++ = first + x;
            if (check_before_x >= lookfor_z_dim) *pz++ = first + x;
        }
    }
    out.places_x.assign(px0, px);
    out.places_z.assign(pz0, pz);
}

}  // namespace

FlatLandCandidates find_flat_land_get_candidates_fast(const Heightmap& heightmap, Pos minp,
                                                      Pos maxp, int lookfor_x_dim,
                                                      int lookfor_z_dim, int minheight,
                                                      int maxheight, bool allow_floating) {
    FlatLandCandidates out;
    if (lookfor_x_dim < 1 || lookfor_z_dim < 1 || lookfor_x_dim > maxp.x - minp.x - 2 ||
        lookfor_z_dim > maxp.z - minp.z - 2)
        return out;
    const int chunksize = maxp.x - minp.x + 1;
    const int rows = maxp.z - minp.z + 1;
    const size_t columns = static_cast<size_t>(chunksize) * static_cast<size_t>(rows);
    // Entries past the list's end read as 0: a short list is read through a padded copy, so
    // the scan itself indexes without checks.
    Heightmap padded;
    const int* hm = heightmap.data();
    if (heightmap.size() < columns) {
        padded = heightmap;
        padded.resize(columns, 0);
        hm = padded.data();
    }
    const Band band{std::max(minheight, minp.y + 1), std::min(maxheight, maxp.y - 1), maxheight};
    if (allow_floating) scan<true>(hm, chunksize, rows, lookfor_x_dim, lookfor_z_dim, band, out);
    else scan<false>(hm, chunksize, rows, lookfor_x_dim, lookfor_z_dim, band, out);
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
