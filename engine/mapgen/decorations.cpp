// Decoration rules, the trees of "v6" and the dust laid over the finished surface.
//
// A chunk works out every placement that may reach into it: those of its own columns and
// those of the columns around it, as far as the largest registered decoration reaches, in
// one canonical order (rule by rule in registration order, then chunk, square and attempt),
// and writes the parts that fall inside itself. Whether a place takes a decoration is read
// from the terrain as the fill and the caves lay it, and from what earlier single-block rules
// put into that column: all of it functions of the noises, so every chunk that works a
// placement out comes to the same answer, and a tree is whole across chunk borders whatever
// the order in which the chunks are made. The trees of "v6" are worked out the same way, and in
// "v6" the placement tests also read those trees, drawn onto the terrain alone around the chunk.
// Rules for every floor or ceiling of a column read the chunk's own cells and stay inside it.
#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "engine/content/registry.h"
#include "engine/mapgen/generator.h"
#include "engine/world/schematic.h"

namespace tessera::mapgen_detail {

namespace {

bool flagged(const std::vector<uint8_t>& set, ContentId c) { return c < set.size() && set[c]; }

uint64_t mix(uint64_t h, int64_t v) {
    h ^= static_cast<uint64_t>(v);
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 31);
}

// Marks the cells of a stamp that its schematic does not force.
constexpr ContentId UNFORCED = 0xFFFF;

bool surface_rule(const DecorationDef& d) { return !d.flags.all_floors && !d.flags.all_ceilings; }

// How far a placement's cells may lie from its place: across, down and up.
struct Reach {
    int across = 0, down = 0, up = 0;
};

Reach reach_of(const DecorationDef& d) {
    Reach r;
    const int off = std::abs(d.place_offset_y);
    if (d.deco_type == DecorationType::Schematic) {
        const Pos s = d.schematic_data->size;
        r.across = std::max(s.x, s.z);
        r.down = r.up = s.y + off;
    } else {
        r.down = r.up = off + std::max(d.height, d.height_max) + 1;
    }
    return r;
}

class V6TreeView;

// The columns around a chunk as the terrain fill and the caves make them, with the cells that
// earlier single-block rules wrote into each: what placement tests read.
class Surroundings {
public:
    Surroundings(const ChunkWork& w, int margin)
        : w_(w), lo_x_(w.minp.x - margin - 1), lo_z_(w.minp.z - margin - 1), sx_(w.side + 2 * margin + 2),
          caves_(w.terrain, &w.cave_lattice) {
        // The chunk's own columns are known already; the ring around them is computed.
        std::vector<ColumnShape> shapes(static_cast<size_t>(sx_) * static_cast<size_t>(sx_)), strip;
        const int ring = margin + 1, side = w.side;
        auto put = [&](int x0, int z0, int sx, int sz, const std::vector<ColumnShape>& from) {
            for (int k = 0; k < sz; ++k)
                std::copy_n(from.begin() + static_cast<ptrdiff_t>(k) * sx, sx,
                            shapes.begin() + (static_cast<ptrdiff_t>(z0 - lo_z_ + k) * sx_ + (x0 - lo_x_)));
        };
        auto compute = [&](int x0, int z0, int sx, int sz) {
            w.terrain.columns({x0, z0}, sx, sz, strip);
            put(x0, z0, sx, sz, strip);
        };
        compute(lo_x_, lo_z_, sx_, ring);
        compute(lo_x_, w.maxp.z + 1, sx_, ring);
        compute(lo_x_, w.minp.z, ring, side);
        compute(w.maxp.x + 1, w.minp.z, ring, side);
        put(w.minp.x, w.minp.z, side, side, w.columns);
        const bool climates = w.terrain.kind() == MapgenKind::Biomes && !w.chooser.empty();
        cols_.resize(shapes.size());
        // The chunk's own columns have their nearest climates from the fill already.
        const bool own_nearest = climates && w.nearest.size() == w.columns.size();
        // And their layers.
        const bool own_layers = w.layers.size() == w.columns.size();
        for (size_t i = 0; i < shapes.size(); ++i) {
            Column& c = cols_[i];
            c.shape = shapes[i];
            const int x = lo_x_ + static_cast<int>(i % sx_), z = lo_z_ + static_cast<int>(i / sx_);
            const bool own = w.contains(x, w.minp.y, z);
            if (!climates) c.nearest = 0;
            else if (own_nearest && own) c.nearest = w.nearest[w.column(x, z)];
            else c.nearest = w.chooser.nearest(c.shape.heat, c.shape.humidity);
            c.layers = own_layers && own ? w.layers[w.column(x, z)] : column_layers(w, c.shape, c.nearest, x, z);
        }
    }

    const ColumnShape& shape(int x, int z) const { return col(x, z).shape; }
    int biome(int x, int y, int z) const {
        const Column& c = col(x, z);
        return w_.biome_of(c.shape, c.nearest, x, y, z);
    }

    // The terrain alone.
    ContentId terrain(int x, int y, int z) {
        const Column& c = col(x, z);
        const ContentId base = layer_block(w_, c.shape, c.layers, c.nearest, x, y, z);
        if (!w_.ground[base] || !w_.terrain.cave_allowed(c.shape, y) || caves_.at(x, y, z) >= CAVE_WIDTH)
            return base;
        return cave_fill(w_, w_.biome_of(c.shape, c.nearest, x, y, z), x, y, z);
    }
    // The terrain with what earlier single-block rules wrote (and, in "v6", the trees).
    ContentId cell(int x, int y, int z) {
        const Column& c = col(x, z);
        for (int i = 0; i < c.written; ++i)
            if (c.cells[i].y == y) return c.cells[i].id;
        return standing(x, y, z);
    }
    // The terrain with the trees of "v6" where they are drawn in.
    ContentId standing(int x, int y, int z);
    void draw_trees_in(V6TreeView* trees) { trees_ = trees; }
    void record(int x, int y, int z, ContentId id) {
        Column& c = col(x, z);
        for (int i = 0; i < c.written; ++i)
            if (c.cells[i].y == y) {
                c.cells[i].id = id;
                return;
            }
        // A column holds a few stacked cells at most; tests look only near the surface.
        if (c.written < Column::KEPT) c.cells[c.written++] = {y, id};
    }

private:
    struct Column {
        static constexpr int KEPT = 8;
        ColumnShape shape;
        uint8_t nearest = 0;
        int written = 0;
        ColumnLayers layers;
        struct Cell {
            int y;
            ContentId id;
        } cells[KEPT];
    };
    const Column& col(int x, int z) const {
        return cols_[static_cast<size_t>(z - lo_z_) * static_cast<size_t>(sx_) + static_cast<size_t>(x - lo_x_)];
    }
    Column& col(int x, int z) {
        return cols_[static_cast<size_t>(z - lo_z_) * static_cast<size_t>(sx_) + static_cast<size_t>(x - lo_x_)];
    }

    const ChunkWork& w_;
    int lo_x_, lo_z_, sx_;
    std::vector<Column> cols_;
    CaveGrid caves_;
    V6TreeView* trees_ = nullptr;
};

// --- "v6" trees --------------------------------------------------------------------------------

struct TreeKinds {
    ContentId trunk, leaves, fruit;
};

// The block kinds of the "v6" trees, from the aliases.
struct V6TreeSet {
    TreeKinds apple, jungle, pine;
    ContentId junglegrass, grass, snow_dirt;

    explicit V6TreeSet(const Registry& reg) {
        auto id = [&](const char* alias) {
            auto v = reg.find_id(alias);
            return v ? *v : NONE;
        };
        apple = {id("mapgen_tree"), id("mapgen_leaves"), id("mapgen_apple")};
        jungle = {id("mapgen_jungletree"), id("mapgen_jungleleaves"), NONE};
        pine = {id("mapgen_pine_tree"), id("mapgen_pine_needles"), NONE};
        junglegrass = id("mapgen_junglegrass");
        grass = id("mapgen_dirt_with_grass");
        snow_dirt = id("mapgen_dirt_with_snow");
    }
};

// The farthest a "v6" tree reaches from its trunk, across and up.
constexpr int V6_TREE_REACH = 3, V6_TREE_TOP = 14;

// Trees are drawn onto a canvas: the chunk's cells, or the trees alone around a chunk (V6TreeView).
// A canvas gives the cell to write, or null outside it.
template <class Canvas>
void set_if_air(Canvas& cv, int x, int y, int z, ContentId c) {
    if (c == NONE) return;
    ContentId* cell = cv.cell(x, y, z);
    if (cell && *cell == CONTENT_AIR) *cell = c;
}

// Trees are drawn whole, the same in every chunk they reach: their draws do not depend on which
// of their cells lie on the canvas.
template <class Canvas>
void set_trunk(Canvas& cv, Pos p, int height, const TreeKinds& k) {
    for (int i = 1; i <= height; ++i) {
        ContentId* cell = cv.cell(p.x, p.y + i, p.z);
        if (cell && (*cell == CONTENT_AIR || *cell == k.leaves || (k.fruit != NONE && *cell == k.fruit)))
            *cell = k.trunk;
    }
}

template <class Canvas>
void apple_tree(Canvas& cv, PcgRandom& rng, Pos p, const TreeKinds& k, bool jungle) {
    const int height = jungle ? rng.next(8, 12) : rng.next(4, 5);
    const int radius = jungle ? 3 : 2;
    for (int dy = -1; dy <= 1 + (jungle ? 1 : 0); ++dy)
        for (int dz = -radius; dz <= radius; ++dz)
            for (int dx = -radius; dx <= radius; ++dx) {
                if (std::abs(dx) == radius && std::abs(dz) == radius && rng.next(0, 1) == 0) continue;
                const bool fruit = k.fruit != NONE && rng.next(0, 19) == 0;
                set_if_air(cv, p.x + dx, p.y + height + dy, p.z + dz, fruit ? k.fruit : k.leaves);
            }
    set_trunk(cv, p, height, k);
}

template <class Canvas>
void pine_tree(Canvas& cv, PcgRandom& rng, Pos p, const TreeKinds& k) {
    const int height = rng.next(6, 9);
    for (int dy = 2; dy <= height + 1; ++dy) {
        const int radius = std::max(0, (height + 2 - dy) / 3);
        for (int dz = -radius; dz <= radius; ++dz)
            for (int dx = -radius; dx <= radius; ++dx)
                if (std::abs(dx) + std::abs(dz) <= radius + 1) set_if_air(cv, p.x + dx, p.y + dy, p.z + dz, k.leaves);
    }
    set_trunk(cv, p, height, k);
}

// Draws the trees of "v6" that reach the canvas's columns, and its jungle grass, in one order
// whatever the canvas: square by square (z, then x), then tree by tree. `ground` gives the
// terrain alone, for at least V6_TREE_REACH columns around the canvas.
template <class Canvas>
void draw_v6_trees(const ChunkWork& w, Surroundings& ground, Canvas& cv) {
    const V6TreeSet set(w.reg);
    const int wl = w.params.water_level;
    const uint64_t base = mix(static_cast<uint64_t>(w.terrain.seed()), 0x7EE5);
    // Trees stand in squares of 16 cells, more of them where the tree noise is high; the squares
    // around the canvas give the trees that reach into it.
    const int lo_x = cv.lo.x - V6_TREE_REACH, hi_x = cv.hi.x + V6_TREE_REACH;
    const int lo_z = cv.lo.z - V6_TREE_REACH, hi_z = cv.hi.z + V6_TREE_REACH;
    for (int z0 = lo_z & ~15; z0 <= hi_z; z0 += 16)
        for (int x0 = lo_x & ~15; x0 <= hi_x; x0 += 16) {
            const ColumnShape centre = w.terrain.column(x0 + 8, z0 + 8);
            const int kind = w.biomes[centre.v6_climate].v6_trees;
            if (kind == 0) continue;
            const uint64_t square = mix(mix(base, x0), z0);
            PcgRandom rng(square, 0x7EE5);
            const float density = std::clamp(centre.trees, 0.0f, 1.0f);
            const int count = static_cast<int>(density * (kind == 2 ? 12 : 6) + 0.5f);
            for (int i = 0; i < count; ++i) {
                const int x = rng.next(x0, x0 + 15), z = rng.next(z0, z0 + 15);
                if (x < lo_x || x > hi_x || z < lo_z || z > hi_z) continue;
                const int y = ground.shape(x, z).surface;
                if (y < wl + 1 || !cv.reaches(y)) continue;
                const ContentId under = ground.terrain(x, y, z);
                if (under != set.grass && under != set.snow_dirt) continue;
                if (ground.terrain(x, y + 1, z) != CONTENT_AIR) continue;
                const TreeKinds& k = kind == 2 ? set.jungle : kind == 3 ? set.pine : set.apple;
                if (k.trunk == NONE || k.leaves == NONE) continue;
                PcgRandom tree(mix(square, i), 0x7EE5);
                if (kind == 3)
                    pine_tree(cv, tree, {x, y, z}, k);
                else
                    apple_tree(cv, tree, {x, y, z}, k, kind == 2);
            }
            if (kind == 2 && set.junglegrass != NONE)
                for (int i = 0; i < 24; ++i) {
                    const int x = rng.next(x0, x0 + 15), z = rng.next(z0, z0 + 15);
                    if (x < cv.lo.x || x > cv.hi.x || z < cv.lo.z || z > cv.hi.z) continue;
                    const int y = ground.shape(x, z).surface;
                    if (y < wl + 1) continue;
                    if (ground.terrain(x, y, z) != set.grass) continue;
                    set_if_air(cv, x, y + 1, z, set.junglegrass);
                }
        }
}

// The chunk's own cells.
struct ChunkCanvas {
    ChunkWork& w;
    Pos lo = w.minp, hi = w.maxp;
    ContentId* cell(int x, int y, int z) { return w.contains(x, y, z) ? &w.ids()[w.index(x, y, z)] : nullptr; }
    // Whether a tree standing on ground at y may reach the chunk.
    bool reaches(int y) const { return y + V6_TREE_TOP >= lo.y && y <= hi.y; }
};

// The trees of "v6" drawn onto the terrain alone over the chunk and `margin` columns around it
// at every height, drawn when first asked for: what the decorations' tests read, so that every
// chunk that tests a place finds the same trees there, its own and its neighbours'.
class V6TreeView {
public:
    V6TreeView(const ChunkWork& w, int margin)
        : lo(w.minp - Pos{margin, 0, margin}), hi(w.maxp + Pos{margin, 0, margin}), w_(w), margin_(margin) {}

    const Pos lo, hi;  // the columns drawn

    // What stands at the cell after the trees: a tree's block, the terrain where a tree cell
    // met ground, or NONE where no tree reached.
    ContentId at(int x, int y, int z) {
        if (!ground_) {
            ground_.emplace(w_, margin_ + V6_TREE_REACH);
            draw_v6_trees(w_, *ground_, *this);
        }
        const auto it = cells_.find(key(x, y, z));
        return it == cells_.end() ? NONE : it->second;
    }

    // The canvas.
    ContentId* cell(int x, int y, int z) {
        if (x < lo.x || x > hi.x || z < lo.z || z > hi.z) return nullptr;
        auto [it, fresh] = cells_.try_emplace(key(x, y, z), NONE);
        if (fresh) it->second = ground_->terrain(x, y, z);
        return &it->second;
    }
    bool reaches(int) const { return true; }

private:
    static uint64_t key(int x, int y, int z) {
        constexpr int64_t B = 1 << 20;  // past the map limit on every axis
        return (static_cast<uint64_t>(x + B) << 42) | (static_cast<uint64_t>(y + B) << 21) |
               static_cast<uint64_t>(z + B);
    }

    const ChunkWork& w_;
    int margin_;
    std::optional<Surroundings> ground_;
    std::unordered_map<uint64_t, ContentId> cells_;
};

ContentId Surroundings::standing(int x, int y, int z) {
    if (trees_)
        if (const ContentId t = trees_->at(x, y, z); t != NONE) return t;
    return terrain(x, y, z);
}

// Where a placement's tests read: the surroundings (surface rules) or the chunk's own cells.
struct ChunkCells {
    ChunkWork& w;
    ContentId at(int x, int y, int z) const {
        return w.contains(x, y, z) ? w.ids()[w.index(x, y, z)] : CONTENT_IGNORE;
    }
};

struct DecoPass {
    ChunkWork& w;
    const ResolvedDecoration& r;
    const DecorationDef& d;
    size_t rule;
    Surroundings* around;  // null for the floor and ceiling rules
    VoxelBuffer& stamp;
    VoxelBuffer& forced;
    std::string place_flags;

    ContentId cell(int x, int y, int z) const {
        return around ? around->cell(x, y, z) : ChunkCells{w}.at(x, y, z);
    }
    ContentId standing(int x, int y, int z) const {
        return around ? around->standing(x, y, z) : ChunkCells{w}.at(x, y, z);
    }

    // Outside "v6" a single-block rule's neighbours are read from the chunk's own cells where
    // they lie in it, so that it sees what stands there; it acts on its own column alone. A
    // schematic's are read from the terrain, as every chunk it reaches reads them. In "v6" every
    // rule reads the terrain with the trees drawn in, which every chunk draws alike.
    bool neighbours_here() const {
        return d.deco_type == DecorationType::Simple && has_spawn_by(r, d) && w.terrain.kind() != MapgenKind::V6;
    }
    static bool has_spawn_by(const ResolvedDecoration& r, const DecorationDef& d) {
        return d.num_spawn_by >= 0 && !r.spawn_by.empty();
    }

    bool spawn_by_ok(int x, int y, int z) const {
        if (!has_spawn_by(r, d)) return true;
        const bool here = neighbours_here();
        int found = 0;
        for (int dy = 0; dy <= 1; ++dy)
            for (int dz = -1; dz <= 1; ++dz)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (!dx && !dz) continue;
                    const int nx = x + dx, ny = y + dy, nz = z + dz;
                    const ContentId c = here && w.contains(nx, ny, nz) ? w.ids()[w.index(nx, ny, nz)]
                                                                       : standing(nx, ny, nz);
                    if (flagged(r.spawn_by, c)) ++found;
                }
        return found >= d.num_spawn_by;
    }

    bool biome_ok(int x, int y, int z) const {
        if (r.biomes.empty()) return true;
        const ResolvedBiome& b = w.biomes[around ? around->biome(x, y, z) : w.biome_at(x, y, z)];
        return b.id < r.biomes.size() && r.biomes[b.id];
    }

    // The surface blocks of a column the rule may act on, top first.
    void surfaces(int x, int z, std::vector<std::pair<int, bool>>& out) const {
        out.clear();
        if (around) {
            int y = around->shape(x, z).surface;
            if (d.flags.liquid_surface && y < w.params.water_level) y = w.params.water_level;
            if (y >= d.y_min && y <= d.y_max) out.push_back({y, false});
            return;
        }
        const int ylo = std::max(d.y_min, w.minp.y), yhi = std::min(d.y_max, w.maxp.y);
        for (int y = yhi; y >= ylo; --y) {
            const ContentId c = cell(x, y, z);
            if (c == CONTENT_AIR || !w.walkable[c]) continue;
            if (d.flags.all_floors && cell(x, y + 1, z) == CONTENT_AIR) out.push_back({y, false});
            if (d.flags.all_ceilings && cell(x, y - 1, z) == CONTENT_AIR) out.push_back({y, true});
        }
    }

    bool place_simple(int x, int y, int z, bool ceiling, PcgRandom& rng) {
        const int step = ceiling ? -1 : 1;
        const int y0 = ceiling ? y - 1 - d.place_offset_y : y + 1 + d.place_offset_y;
        const bool force = d.flags.force_placement;
        const ContentId first = cell(x, y0, z);
        if (first == CONTENT_IGNORE || (!force && first != CONTENT_AIR)) return false;
        const int hmax = std::max(d.height, d.height_max);
        const int h = d.height_max > d.height ? rng.next(d.height, hmax) : d.height;
        const ContentId block =
            r.blocks.size() == 1 ? r.blocks[0]
                                 : r.blocks[static_cast<size_t>(rng.next(0, static_cast<int>(r.blocks.size()) - 1))];
        const uint8_t p2 = d.param2_max > d.param2
                               ? static_cast<uint8_t>(rng.next(d.param2, d.param2_max))
                               : d.param2;
        // How high the column goes is read where every chunk reads it alike.
        int n = 0;
        while (n < h) {
            const ContentId c = cell(x, y0 + n * step, z);
            if (c == CONTENT_IGNORE || (!force && c != CONTENT_AIR)) break;
            ++n;
        }
        // What a rule that reads the chunk's own cells puts down is left out of the record: the
        // chunks around would not all come to it.
        if (around && !neighbours_here())
            for (int i = 0; i < n; ++i) around->record(x, y0 + i * step, z, block);
        bool written = !w.contains(x, y0, z);  // the first cell is another chunk's
        for (int i = 0; i < n; ++i) {
            const int cy = y0 + i * step;
            if (!w.contains(x, cy, z)) continue;
            const size_t idx = w.index(x, cy, z);
            // Parts of other placements may stand here already.
            if (!force && w.ids()[idx] != CONTENT_AIR) break;
            w.ids()[idx] = block;
            w.param2s()[idx] = p2;
            written = true;
        }
        return written;
    }

    bool place_schematic(int x, int y, int z, bool ceiling, PcgRandom& rng) {
        const Schematic& s = *d.schematic_data;
        if (!d.flags.force_placement) {
            // The place itself must be open: the cell above the surface (below a ceiling) holds
            // air or a liquid (a shore's plants stand in the water; the file's forced cells
            // decide what replaces it).
            const ContentId c = cell(x, ceiling ? y - 1 : y + 1, z);
            if (c != CONTENT_AIR && !w.liquid[c]) return false;
        }
        Pos p{x, y + d.place_offset_y, z};
        if (ceiling) p.y = y - d.place_offset_y - s.size.y;
        const Rotation rotation =
            d.rotation == Rotation::Random ? static_cast<Rotation>(rng.next(0, 3)) : d.rotation;
        const PlacementBox box = schematic_box(p, s, rotation, parse_place_flags(place_flags));
        const Pos lo{std::max(box.minp.x, w.minp.x), std::max(box.minp.y, w.minp.y), std::max(box.minp.z, w.minp.z)};
        const Pos hi{std::min(box.maxp.x, w.maxp.x), std::min(box.maxp.y, w.maxp.y), std::min(box.maxp.z, w.maxp.z)};
        if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) return true;  // all of it in other chunks
        // The whole schematic is drawn into a box of its own, so that its random cells come out
        // the same in every chunk it reaches; then the part inside this chunk is laid down.
        const bool force_all = d.flags.force_placement;
        stamp.reset(box.minp, box.maxp);
        place_schematic_on_buffer(stamp, p, s, rotation, &rng, d.replacements, force_all, place_flags);
        if (!force_all) {
            forced.reset(box.minp, box.maxp, MapNode{UNFORCED, 0, 0});
            place_schematic_on_buffer(forced, p, s, rotation, nullptr, d.replacements, false, place_flags);
        }
        const VoxelArea& area = stamp.area();
        const ContentId* ids = stamp.data().data();
        const uint8_t* p2 = stamp.param2_data().data();
        const ContentId* kept = forced.data().data();
        for (int cz = lo.z; cz <= hi.z; ++cz)
            for (int cy = lo.y; cy <= hi.y; ++cy) {
                size_t si = area.index(lo.x, cy, cz), ci = w.index(lo.x, cy, cz);
                for (int cx = lo.x; cx <= hi.x; ++cx, ++si, ++ci) {
                    if (ids[si] == CONTENT_IGNORE) continue;
                    const ContentId here = w.ids()[ci];
                    if (!force_all && kept[si] == UNFORCED && here != CONTENT_AIR && here != CONTENT_IGNORE)
                        continue;
                    w.ids()[ci] = ids[si];
                    w.param2s()[ci] = p2[si];
                }
            }
        return true;
    }

    void attempt(int x, int z, uint64_t seed, const std::string& key,
                 std::vector<std::pair<int, bool>>& places) {
        surfaces(x, z, places);
        for (const auto& [y, ceiling] : places) {
            if (!flagged(r.place_on, cell(x, y, z))) continue;
            if (!biome_ok(x, y, z) || !spawn_by_ok(x, y, z)) continue;
            PcgRandom rng(seed, 0xDEC1 + 2 * rule);
            const bool placed = d.deco_type == DecorationType::Simple ? place_simple(x, y, z, ceiling, rng)
                                                                      : place_schematic(x, y, z, ceiling, rng);
            if (placed && r.notify && w.contains(x, y, z)) w.notify(key, {x, y, z});
        }
    }

    // The squares of the chunk at `cmin` whose placements are worked out here: those within
    // `margin` columns of this chunk, at heights that may reach into it (any height when
    // `reach` is null: every height matters for what the rules after it read).
    void run_chunk(Pos cmin, int margin, const Reach* reach) {
        const std::string key = gen_notify_decoration_key(r.id);
        std::vector<std::pair<int, bool>> places;
        const int side = std::max(1, d.sidelen), chunk = w.side;
        const int rx0 = w.minp.x - margin, rx1 = w.maxp.x + margin;
        const int rz0 = w.minp.z - margin, rz1 = w.maxp.z + margin;
        const uint64_t base = mix(mix(static_cast<uint64_t>(w.terrain.seed()), 0xDEC0 + static_cast<int64_t>(rule)), 0);
        for (int z0 = cmin.z; z0 < cmin.z + chunk; z0 += side)
            for (int x0 = cmin.x; x0 < cmin.x + chunk; x0 += side) {
                const int sx = std::min(side, cmin.x + chunk - x0), sz = std::min(side, cmin.z + chunk - z0);
                if (x0 + sx - 1 < rx0 || x0 > rx1 || z0 + sz - 1 < rz0 || z0 > rz1) continue;
                const uint64_t square = mix(mix(base, x0), z0);
                PcgRandom rng(square, 0xDEC0 + 2 * rule);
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
                    if (x < rx0 || x > rx1 || z < rz0 || z > rz1) continue;
                    if (around && reach) {
                        const ColumnShape& c = around->shape(x, z);
                        const int top = std::max(c.surface, d.flags.liquid_surface ? w.params.water_level : c.surface);
                        if (top + reach->up < w.minp.y || c.surface - reach->down > w.maxp.y) continue;
                    }
                    attempt(x, z, mix(square, i), key, places);
                }
            }
    }
};

}  // namespace

void place_v6_trees(ChunkWork& w) {
    Surroundings ground(w, V6_TREE_REACH);
    ChunkCanvas canvas{w};
    draw_v6_trees(w, ground, canvas);
}

void place_decorations(ChunkWork& w, const std::vector<ResolvedDecoration>& decorations) {
    // The farthest any surface rule reaches across, and up and down.
    int across = 0;
    Reach all;
    for (const ResolvedDecoration& r : decorations)
        if (r.def && surface_rule(*r.def)) {
            const Reach e = reach_of(*r.def);
            across = std::max(across, e.across);
            all.down = std::max(all.down, e.down);
            all.up = std::max(all.up, e.up);
        }
    std::optional<Surroundings> around;
    // Around each place a test reads one column farther than the place.
    std::optional<V6TreeView> trees;
    if (w.terrain.kind() == MapgenKind::V6) trees.emplace(w, across + 1);
    VoxelBuffer stamp(w.world), forced(w.world);
    for (size_t k = 0; k < decorations.size(); ++k) {
        const ResolvedDecoration& r = decorations[k];
        if (!r.def) continue;
        const DecorationDef& d = *r.def;
        DecoPass pass{w, r, d, k, nullptr, stamp, forced, {}};
        if (d.flags.place_center_x) pass.place_flags += "place_center_x,";
        if (d.flags.place_center_y) pass.place_flags += "place_center_y,";
        if (d.flags.place_center_z) pass.place_flags += "place_center_z,";
        if (!surface_rule(d)) {
            pass.run_chunk(w.minp, 0, nullptr);
            continue;
        }
        if (!around) {
            around.emplace(w, across);
            if (trees) around->draw_trees_in(&*trees);
        }
        pass.around = &*around;
        // A single-block rule reaches no other column, but a later schematic rule reads what it
        // put around this chunk.
        bool schematic_after = false;
        for (size_t j = k + 1; j < decorations.size(); ++j)
            if (decorations[j].def && surface_rule(*decorations[j].def) &&
                decorations[j].def->deco_type == DecorationType::Schematic)
                schematic_after = true;
        const int margin = d.deco_type == DecorationType::Schematic     ? reach_of(d).across
                           : schematic_after && !pass.neighbours_here() ? across
                                                                        : 0;
        const int chunks = (margin + w.side - 1) / w.side;
        for (int cz = -chunks; cz <= chunks; ++cz)
            for (int cx = -chunks; cx <= chunks; ++cx)
                pass.run_chunk(w.minp + Pos{cx * w.side, 0, cz * w.side}, margin, &all);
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
