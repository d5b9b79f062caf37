// Caves (tunnels where two noises are near zero, some of them flooded with the biome's cave
// liquid) and dungeons (chains of walled rooms joined by corridors with stairs).
#include <algorithm>
#include <cmath>

#include "engine/content/registry.h"
#include "engine/mapgen/generator.h"

namespace tessera::mapgen_detail {

namespace {

// Rounds down to a multiple of CAVE_STEP on both sides of zero, which plain division would not do.
// With a step of 4, -1 gives -((1 + 3) / 4) * 4 = -4, and -4 stays -4; truncation would put -1
// into the cell of 0.
int floor_step(int v) {
    return (v >= 0 ? v / CAVE_STEP : -((-v + CAVE_STEP - 1) / CAVE_STEP)) * CAVE_STEP;
}

// Corner c of the grid cell is (+(c & 1), +((c >> 1) & 1), +(c >> 2)) steps.
float trilerp(const float* c, float fx, float fy, float fz) {
    // Blends the four x edges, then the two y edges, then z. With fractions from 0 to 1 the result
    // stays between the lowest and highest corner, and carve_caves relies on that to skip cells.
    const float x00 = c[0] + (c[1] - c[0]) * fx, x10 = c[2] + (c[3] - c[2]) * fx;
    const float x01 = c[4] + (c[5] - c[4]) * fx, x11 = c[6] + (c[7] - c[6]) * fx;
    const float y0 = x00 + (x10 - x00) * fy, y1 = x01 + (x11 - x01) * fy;
    return y0 + (y1 - y0) * fz;
}

constexpr float INV_STEP = 1.0f / CAVE_STEP;
// Mixed with the world seed in cave_fill, so the flooded regions differ from world to world.
constexpr uint32_t FLOOD_SEED = 0xF100D;

}  // namespace

// Works out all eight corners afresh on every call and keeps nothing, so it is const; CaveGrid::at
// gives the same value while remembering corners between calls.
float TerrainModel::cave_at(int x, int y, int z) const {
    const int gx = floor_step(x), gy = floor_step(y), gz = floor_step(z);
    float c[8];
    for (int i = 0; i < 8; ++i)
        c[i] = cave_value(gx + (i & 1) * CAVE_STEP, gy + ((i >> 1) & 1) * CAVE_STEP,
                          gz + (i >> 2) * CAVE_STEP);
    return trilerp(c, static_cast<float>(x - gx) * INV_STEP, static_cast<float>(y - gy) * INV_STEP,
                   static_cast<float>(z - gz) * INV_STEP);
}

// Each corner comes from the first source that has it: the lattice in known_, if there is one,
// then points_, then the noise itself. Neighbouring cells share corners, so a walk over nearby
// places computes few new ones.
float CaveGrid::at(int x, int y, int z) {
    const int gx = floor_step(x), gy = floor_step(y), gz = floor_step(z);
    float c[8];
    for (int i = 0; i < 8; ++i) {
        const int px = gx + (i & 1) * CAVE_STEP, py = gy + ((i >> 1) & 1) * CAVE_STEP, pz = gz + (i >> 2) * CAVE_STEP;
        if (known_)
            if (const float* v = known_->find(px, py, pz)) {
                c[i] = *v;
                continue;
            }
        // px, py and pz are multiples of CAVE_STEP, so the divisions are exact for negatives too.
        // Each axis keeps 21 bits, -1 becoming 0x1FFFFF, so keys are distinct for step indices
        // from -2^20 to 2^20 - 1.
        const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(px / CAVE_STEP) & 0x1FFFFF) << 42) |
                             (static_cast<uint64_t>(static_cast<uint32_t>(py / CAVE_STEP) & 0x1FFFFF) << 21) |
                             (static_cast<uint64_t>(static_cast<uint32_t>(pz / CAVE_STEP) & 0x1FFFFF));
        // One lookup both finds and inserts; the 0 is a placeholder that must be replaced when the
        // entry is fresh.
        auto [it, fresh] = points_.try_emplace(key, 0.0f);
        if (fresh) it->second = terrain_.cave_value(px, py, pz);
        c[i] = it->second;
    }
    return trilerp(c, static_cast<float>(x - gx) * INV_STEP, static_cast<float>(y - gy) * INV_STEP,
                   static_cast<float>(z - gz) * INV_STEP);
}

// Deeper than five blocks under the surface a cave may always open. With water level 1, a surface
// of 4 lets y = 3 and 4 open and shuts -1 to 2, while -2 and below are open again; a surface of 3
// keeps its whole top band shut.
bool TerrainModel::cave_allowed(const ColumnShape& c, int y) const {
    if (kind_ != MapgenKind::Biomes && kind_ != MapgenKind::V6) return false;
    if (y > c.surface) return false;
    if (y < c.surface - 5) return true;
    // Near the surface only dry land opens; under water and rivers the ground stays shut.
    return c.surface > water_level_ + 2 && !c.river && y > water_level_ + 1;
}

ContentId cave_fill(const ChunkWork& w, int biome, int x, int y, int z) {
    if (y >= w.params.water_level) return CONTENT_AIR;
    // A third of the cave regions below the sea are flooded.
    const uint32_t h = cell_hash(x >> 5, y >> 4, z >> 5, FLOOD_SEED ^ static_cast<uint32_t>(w.terrain.seed()));
    // The hash covers a region of 32 x 16 x 32 blocks, so a whole region is dry or flooded
    // together. It depends on position and seed alone, which lets the decorations' terrain tests
    // reach the same answer as the carving.
    if (h % 3 != 0) return CONTENT_AIR;
    const ResolvedBiome& b = w.biomes[biome];
    const bool deep_only = w.terrain.kind() == MapgenKind::V6;
    // The test for an empty list also guards the modulo below against division by zero.
    if (b.cave_liquid.empty() || (deep_only && y >= -64)) return CONTENT_AIR;
    // h is a multiple of 3 here, so h itself would always pick the first of three liquids.
    // Dividing first frees the choice: h = 12 gives 4, and 4 % 3 picks index 1.
    return b.cave_liquid[(h / 3) % b.cave_liquid.size()];
}

// Needs the terrain fill done first: it reads the column shapes and turns only cells that already
// hold ground into air or liquid.
void carve_caves(ChunkWork& w) {
    const TerrainModel& t = w.terrain;
    if (t.kind() != MapgenKind::Biomes && t.kind() != MapgenKind::V6) return;
    // Starts one below the chunk, so it stays there when every surface lies lower.
    int top = w.minp.y - 1;
    for (const ColumnShape& c : w.columns) top = std::max(top, c.surface);
    if (top < w.minp.y) return;  // nothing but air and water here
    const int ymax = std::min(top, w.maxp.y);

    // The grid covers the chunk; the chunk's corners are multiples of 16.
    const int n = w.side / CAVE_STEP + 1;
    // One point more than there are cells, as the last cell needs its upper corners. With a step
    // of 4 and ymax 15 blocks above the corner, 15 / 4 + 2 = 5 points bound 4 cells.
    const int ny = (ymax - w.minp.y) / CAVE_STEP + 2;
    CaveLattice& lattice = w.cave_lattice;
    std::vector<float>& grid = lattice.values;
    grid.resize(static_cast<size_t>(n) * ny * n);
    // Its points are those of the decorations' grid when the corner lies on it.
    if (floor_step(w.minp.x) == w.minp.x && floor_step(w.minp.y) == w.minp.y && floor_step(w.minp.z) == w.minp.z) {
        // CaveGrid::at asks only for multiples of CAVE_STEP, so the origin and sizes are set just
        // when this grid's points are such multiples.
        lattice.origin = w.minp;
        lattice.nx = lattice.nz = n;
        lattice.ny = ny;
    }
    auto g = [&](int i, int j, int k) -> float& {
        return grid[(static_cast<size_t>(k) * ny + j) * n + i];
    };
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < n; ++i)
                g(i, j, k) = t.cave_value(w.minp.x + i * CAVE_STEP, w.minp.y + j * CAVE_STEP,
                                          w.minp.z + k * CAVE_STEP);

    ContentId* ids = w.ids();
    const int wl = w.params.water_level;
    for (int k = 0; k + 1 < n; ++k)
        for (int j = 0; j + 1 < ny; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                // Corners follow the bit order that trilerp expects: x in bit 0, y in bit 1, z in
                // bit 2.
                float c[8];
                float lo = 1e9f;
                for (int q = 0; q < 8; ++q) {
                    c[q] = g(i + (q & 1), j + ((q >> 1) & 1), k + (q >> 2));
                    lo = std::min(lo, c[q]);
                }
                if (lo >= CAVE_WIDTH) continue;  // interpolation never goes below the corners
                const int x0 = w.minp.x + i * CAVE_STEP, y0 = w.minp.y + j * CAVE_STEP,
                          z0 = w.minp.z + k * CAVE_STEP;
                for (int dz = 0; dz < CAVE_STEP; ++dz)
                    for (int dx = 0; dx < CAVE_STEP; ++dx) {
                        const int x = x0 + dx, z = z0 + dz;
                        const ColumnShape& col = w.columns[w.column(x, z)];
                        for (int dy = 0; dy < CAVE_STEP; ++dy) {
                            const int y = y0 + dy;
                            // The topmost grid cell can stick out above ymax, where the chunk may
                            // have no cells to index.
                            if (y > ymax || !t.cave_allowed(col, y)) continue;
                            const float v = trilerp(c, dx * INV_STEP, dy * INV_STEP, dz * INV_STEP);
                            if (v >= CAVE_WIDTH) continue;
                            const size_t idx = w.index(x, y, z);
                            // Air and liquids are left as they are, so a cave never drains water
                            // it meets.
                            if (!w.ground[ids[idx]]) continue;
                            // At or above the water level cave_fill would return air anyway, so
                            // the biome lookup is spared.
                            ids[idx] = y < wl ? cave_fill(w, w.biome_at(x, y, z), x, y, z) : CONTENT_AIR;
                        }
                    }
            }
}

// --- dungeons ----------------------------------------------------------------------------------

namespace {

// A half-size of 2 gives 5 cells inside and 7 with the walls. The floor blocks lie at centre.y - 1
// and the ceiling at centre.y + height.
struct Room {
    Pos centre;  // at floor level + 1
    int hx, hz;  // interior half-sizes
    int height;  // interior height
};

// Draws one chain of rooms in the style of one biome. It only borrows what it refers to, and
// `inside` is shared by all chains of the chunk, so a later chain cannot wall up an earlier one.
struct DungeonBuilder {
    ChunkWork& w;
    PcgRandom& rng;
    const ResolvedBiome& biome;
    std::vector<uint8_t>& inside;  // interior cells of this chunk's dungeons
    uint32_t alt_seed;

    bool in_chunk(Pos p, int margin = 0) const {
        return p.x >= w.minp.x + margin && p.x <= w.maxp.x - margin && p.y >= w.minp.y + margin &&
               p.y <= w.maxp.y - margin && p.z >= w.minp.z + margin && p.z <= w.maxp.z - margin;
    }

    // A room fits where all of it lies in the chunk, under the ground and out of liquids.
    bool fits(const Room& r) const {
        // The box takes in the walls, the ceiling and one layer below the floor. For centre.y 10
        // and height 3 the floor is at 9 and the ceiling at 13, and cells from 8 to 13 are tested.
        const Pos lo = r.centre - Pos{r.hx + 1, 2, r.hz + 1};
        const Pos hi = r.centre + Pos{r.hx + 1, r.height, r.hz + 1};
        // Must come before the loops, which index columns and cells by these positions.
        if (!in_chunk(lo) || !in_chunk(hi)) return false;
        const ContentId* ids = w.buffer.data().data();
        for (int z = lo.z; z <= hi.z; ++z)
            for (int x = lo.x; x <= hi.x; ++x) {
                // The ceiling must lie at least four below the surface in every column: a ceiling
                // at 13 needs a surface of 17 or more.
                if (hi.y >= w.columns[w.column(x, z)].surface - 3) return false;
                for (int y = lo.y; y <= hi.y; ++y) {
                    const ContentId c = ids[w.index(x, y, z)];
                    if (c != CONTENT_AIR && !w.ground[c]) return false;  // liquid or ignore
                }
            }
        return true;
    }

    // Chosen by a hash of the position, about one cell in four, so a cell walled twice gets the
    // same block and no random draw is used up.
    ContentId wall_block(int x, int y, int z) const {
        if (biome.dungeon_alt != NONE && cell_hash(x, y, z, alt_seed) % 4 == 0) return biome.dungeon_alt;
        return biome.dungeon;
    }

    void wall(int x, int y, int z) {
        if (!w.contains(x, y, z)) return;
        const size_t i = w.index(x, y, z);
        // Interior wins over wall whatever the order, which keeps doorways open: a corridor
        // hollows its way through a room's wall, and later walls cannot close it.
        if (inside[i]) return;
        w.built_top = std::max(w.built_top, y);
        w.ids()[i] = wall_block(x, y, z);
        // Clears the value left by the replaced block, which would otherwise apply to the new one.
        w.param2s()[i] = 0;
    }

    void hollow(int x, int y, int z) {
        if (!w.contains(x, y, z)) return;
        const size_t i = w.index(x, y, z);
        inside[i] = 1;
        w.ids()[i] = CONTENT_AIR;
        w.param2s()[i] = 0;
    }

    void build_room(const Room& r) {
        const int fy = r.centre.y - 1;  // floor level
        for (int z = -r.hz - 1; z <= r.hz + 1; ++z)
            for (int x = -r.hx - 1; x <= r.hx + 1; ++x)
                for (int y = 0; y <= r.height + 1; ++y) {
                    const int cx = r.centre.x + x, cy = fy + y, cz = r.centre.z + z;
                    const bool shell = std::abs(x) == r.hx + 1 || std::abs(z) == r.hz + 1 || y == 0 ||
                                       y == r.height + 1;
                    if (shell)
                        wall(cx, cy, cz);
                    else
                        hollow(cx, cy, cz);
                }
    }

    // One step of a corridor at p (its floor cell is p - 1 in y), 2 cells high, walled around.
    void corridor_cell(Pos p, Pos dir, int headroom) {
        // Swapping x and z gives the sideways direction; its sign does not matter, as both sides
        // are walled.
        const Pos side{dir.z, 0, dir.x};
        for (int y = 0; y < headroom; ++y) hollow(p.x, p.y + y, p.z);
        wall(p.x, p.y - 1, p.z);
        wall(p.x, p.y + headroom, p.z);
        for (int y = -1; y <= headroom; ++y) {
            wall(p.x + side.x, p.y + y, p.z + side.z);
            wall(p.x - side.x, p.y + y, p.z - side.z);
        }
    }

    void stair(Pos p, Pos dir) {
        wall(p.x, p.y - 1, p.z);
        if (!w.contains(p.x, p.y, p.z)) return;
        const size_t i = w.index(p.x, p.y, p.z);
        // Marked as interior so that the floor of the next corridor cell, which falls on this very
        // cell when climbing, does not replace the stair.
        inside[i] = 1;
        w.built_top = std::max(w.built_top, p.y);
        w.ids()[i] = biome.dungeon_stair != NONE ? biome.dungeon_stair : biome.dungeon;
        // The stair climbs towards dir: +z 0, +x 1, -z 2, -x 3.
        w.param2s()[i] = dir.z > 0 ? 0 : dir.x > 0 ? 1 : dir.z < 0 ? 2 : 3;
    }

    // From room a's centre along x, then along z, changing height by one a step near the end.
    void connect(const Room& a, const Room& b) {
        // The starting cell is not drawn, as it lies inside room a.
        Pos p = a.centre;
        const Pos dx{b.centre.x > p.x ? 1 : -1, 0, 0};
        while (p.x != b.centre.x) {
            p += dx;
            corridor_cell(p, dx, 2);
        }
        const Pos dz{0, 0, b.centre.z > p.z ? 1 : -1};
        while (p.z != b.centre.z) {
            // Measured before the step. With 9 to go and a climb of 3, the path stays level until
            // 4 are left, then rises at 4, 3 and 2 and takes the last step level. The z distance
            // must exceed the climb, or the path ends at the wrong height.
            const int left = std::abs(b.centre.z - p.z);
            const int climb = b.centre.y - p.y;
            p += dz;
            if (climb != 0 && left <= std::abs(climb) + 1) {
                if (climb > 0) {
                    // Up one: a stair on the old level, then the new level.
                    stair(p, dz);
                    p.y += 1;
                    // Three cells of headroom leave space above the step. The stair has to be
                    // placed first: its mark makes this call's floor skip it.
                    corridor_cell(p, dz, 3);
                } else {
                    // Down one: a stair at the new level, climbing back.
                    p.y -= 1;
                    // Here the corridor comes first, since its hollow covers the stair's cell and
                    // would clear a stair already there.
                    corridor_cell(p, dz, 3);
                    stair(p, Pos{0, 0, 0} - dz);
                }
            } else {
                corridor_cell(p, dz, 2);
            }
        }
    }
};

}  // namespace

void make_dungeons(ChunkWork& w) {
    const TerrainModel& t = w.terrain;
    if (t.kind() != MapgenKind::Biomes && t.kind() != MapgenKind::V6) return;
    // All draws come from this one sequence, so adding, removing or reordering a draw changes
    // every dungeon after it.
    PcgRandom rng(w.chunk_seed, 0xD0C);
    std::vector<uint8_t> inside;
    const uint32_t wanted = w.notify_flags & (GENNOTIFY_DUNGEON | GENNOTIFY_TEMPLE);
    for (int attempt = 0; attempt < 2; ++attempt) {
        Room first;
        first.hx = rng.next(2, 4);
        first.hz = rng.next(2, 4);
        first.height = rng.next(3, 4);
        first.centre = {rng.next(w.minp.x + 8, w.maxp.x - 8), rng.next(w.minp.y + 4, w.maxp.y - 10),
                        rng.next(w.minp.z + 8, w.maxp.z - 8)};
        const int rooms = rng.next(2, 5);
        // The biome at the first room's centre sets the blocks for the whole chain.
        const int bi = w.biome_at(first.centre.x, first.centre.y, first.centre.z);
        const ResolvedBiome& biome = w.biomes[bi];
        if (biome.dungeon == NONE) continue;
        if (inside.empty()) inside.assign(w.area->volume(), 0);
        DungeonBuilder b{w, rng, biome, inside, static_cast<uint32_t>(w.chunk_seed ^ 0xA17)};
        if (!b.fits(first)) continue;
        std::vector<Room> chain{first};
        for (int i = 1; i < rooms; ++i) {
            Room r;
            r.hx = rng.next(2, 4);
            r.hz = rng.next(2, 4);
            r.height = rng.next(3, 4);
            const Room& prev = chain.back();
            const int dxs = rng.next(0, 1) ? 1 : -1, dzs = rng.next(0, 1) ? 1 : -1;
            const int dist_z = rng.next(9, 14);
            // At least 9 apart in z, while heights differ by 3 at most, so connect has the 4 steps
            // it needs to change level.
            r.centre = prev.centre + Pos{dxs * rng.next(0, 12), 0, dzs * dist_z};
            r.centre.y += rng.next(-3, 3);
            // Each room is placed from the one before it, so the chain ends here; the rooms found
            // so far are still built.
            if (!b.fits(r)) break;
            chain.push_back(r);
        }
        // All rooms before any corridor: a room's hollow would clear a stair of connect that
        // stands inside it.
        for (size_t i = 0; i < chain.size(); ++i) b.build_room(chain[i]);
        for (size_t i = 1; i < chain.size(); ++i) b.connect(chain[i - 1], chain[i]);
        if (wanted) {
            const bool temple = biome.desert_dungeon;
            const uint32_t flag = temple ? GENNOTIFY_TEMPLE : GENNOTIFY_DUNGEON;
            if (wanted & flag)
                for (const Room& r : chain) w.notify(temple ? "temple" : "dungeon", r.centre);
        }
    }
}

}  // namespace tessera::mapgen_detail
