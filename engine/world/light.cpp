#include "engine/world/light.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>

#include "engine/content/registry.h"
#include "engine/world/voxel_buffer.h"
#include "engine/world/world.h"

namespace tessera {

namespace {

constexpr int DAY = 0;
constexpr int NIGHT = 1;

// The six neighbours; index 1 is the one below, index 0 the one above.
constexpr std::array<Pos, 6> DIRS = {Pos{0, 1, 0}, Pos{0, -1, 0}, Pos{1, 0, 0},
                                     Pos{-1, 0, 0}, Pos{0, 0, 1},  Pos{0, 0, -1}};
constexpr int DIR_UP = 0;
constexpr int DIR_DOWN = 1;

struct LightProps {
    bool propagates = false;
    bool sun = false;  // sunlight falls through without loss
    uint8_t source = 0;
    bool known = false;  // filled in (for LightPass's cache)
};

int bank_of(uint8_t light_byte, int bank) {
    return bank == DAY ? day_light(light_byte) : night_light(light_byte);
}

uint8_t with_bank(uint8_t light_byte, int bank, int level) {
    return bank == DAY ? static_cast<uint8_t>((light_byte & 0xF0) | level)
                       : static_cast<uint8_t>((light_byte & 0x0F) | (level << 4));
}

// One update over a world: reads and writes light bytes straight in the map (light is not a
// change anyone observes), with the light properties of each kind looked up once.
class LightPass {
public:
    explicit LightPass(World& world) : map_(world.map()), registry_(world.registry()) {}

    struct Seed {
        Pos pos;
        uint8_t old_light;
    };

    // `also` are cells whose light may have to spread further although nothing changed there.
    void run(const std::vector<Seed>& seeds, const std::vector<Pos>& also = {}) {
        for (int bank : {DAY, NIGHT}) {
            removal_.clear();
            relight_.assign(also.begin(), also.end());
            for (const Seed& s : seeds) {
                MapNode n = map_.get(s.pos);
                if (n.id == CONTENT_IGNORE) continue;
                const LightProps pr = props(n.id);
                uint8_t cleared = pr.propagates ? with_bank(n.param1, bank, 0) : 0;
                if (cleared != n.param1) {
                    n.param1 = cleared;
                    map_.set(s.pos, n);
                }
                removal_.push_back({s.pos, static_cast<uint8_t>(bank_of(s.old_light, bank))});
                relight_.push_back(s.pos);
            }
            unspread(bank);
            spread(bank);
        }
    }

    // Whether the cell's stored light is what its kind and neighbours call for.
    bool consistent(Pos p) {
        MapNode n = map_.get(p);
        if (n.id == CONTENT_IGNORE) return true;
        const LightProps pr = props(n.id);
        if (!pr.propagates) return n.param1 == 0;
        for (int bank : {DAY, NIGHT})
            if (required(p, pr, bank) != bank_of(n.param1, bank)) return false;
        return true;
    }

    LightProps props(ContentId id) {
        if (id < cache_.size() && cache_[id].known) [[likely]]
            return cache_[id];
        return learn(id);
    }

private:
    // The light a cell shines with in a bank: stored, or its source level if it stops light.
    int effective(const MapNode& n, int bank) {
        if (n.id == CONTENT_IGNORE) return 0;
        const LightProps pr = props(n.id);
        return pr.propagates ? bank_of(n.param1, bank) : pr.source;
    }

    bool sunlit_from_above(Pos p) {
        MapNode above = map_.get(p.above());
        if (above.id == CONTENT_IGNORE) return true;  // open to the sky
        return props(above.id).propagates && day_light(above.param1) == LIGHT_SUN;
    }

    int required(Pos p, LightProps pr, int bank) {
        int level = pr.source;
        if (bank == DAY && pr.sun && sunlit_from_above(p)) return LIGHT_SUN;
        for (const Pos& d : DIRS) {
            MapNode q = map_.get(p + d);
            level = std::max(level, effective(q, bank) - 1);
        }
        return level;
    }

    void set_level(Pos p, MapNode n, int bank, int level) {
        n.param1 = with_bank(n.param1, bank, level);
        map_.set(p, n);
    }

    // Clears every cell whose light may have come through a seed, remembering the bright
    // cells at the edge of the cleared region to spread again.
    void unspread(int bank) {
        for (size_t i = 0; i < removal_.size(); ++i) {
            auto [p, v] = removal_[i];
            for (int d = 0; d < 6; ++d) {
                Pos q = p + DIRS[d];
                MapNode nq = map_.get(q);
                if (nq.id == CONTENT_IGNORE) continue;
                const LightProps pq = props(nq.id);
                if (!pq.propagates) {
                    if (pq.source > 0) relight_.push_back(q);
                    continue;
                }
                int l = bank_of(nq.param1, bank);
                if (l == 0) continue;
                bool sun_column = bank == DAY && d == DIR_DOWN && v == LIGHT_SUN && l == LIGHT_SUN;
                if (sun_column || l < v) {
                    set_level(q, nq, bank, 0);
                    removal_.push_back({q, static_cast<uint8_t>(l)});
                }
                relight_.push_back(q);
            }
        }
    }

    // Spreads light from the candidates, brightest first, so each cell settles on its first
    // write.
    void spread(int bank) {
        for (auto& b : buckets_) b.clear();
        for (const Pos& c : relight_) {
            MapNode n = map_.get(c);
            if (n.id == CONTENT_IGNORE) continue;
            const LightProps pr = props(n.id);
            if (!pr.propagates) {
                if (pr.source > 0) buckets_[pr.source].push_back(c);
                continue;
            }
            int cur = bank_of(n.param1, bank);
            int level = std::max<int>(cur, pr.source);
            if (bank == DAY && pr.sun && sunlit_from_above(c)) level = LIGHT_SUN;
            if (level > cur) set_level(c, n, bank, level);
            if (level > 0) buckets_[level].push_back(c);
        }
        for (int level = LIGHT_SUN; level >= 1; --level) {
            auto& bucket = buckets_[level];
            for (size_t i = 0; i < bucket.size(); ++i) {
                Pos c = bucket[i];
                if (effective(map_.get(c), bank) != level) continue;  // raised since queued
                for (int d = 0; d < 6; ++d) {
                    Pos q = c + DIRS[d];
                    MapNode nq = map_.get(q);
                    if (nq.id == CONTENT_IGNORE) continue;
                    const LightProps pq = props(nq.id);
                    if (!pq.propagates) continue;
                    int nv = (bank == DAY && d == DIR_DOWN && level == LIGHT_SUN && pq.sun)
                                 ? LIGHT_SUN
                                 : level - 1;
                    if (nv <= bank_of(nq.param1, bank)) continue;
                    set_level(q, nq, bank, nv);
                    buckets_[nv].push_back(q);
                }
            }
        }
    }

    // Looked up once per kind and pass.
    [[gnu::noinline]] LightProps learn(ContentId id) {
        if (id >= cache_.size()) cache_.resize(static_cast<size_t>(id) + 1);
        LightProps pr;
        if (id != CONTENT_IGNORE) {
            const NodeDef& def = registry_.node(id);
            pr.propagates = light_propagates(def);
            pr.sun = def.sunlight_propagates;
            pr.source = static_cast<uint8_t>(light_source_level(def));
        }
        pr.known = true;
        cache_[id] = pr;
        return pr;
    }

    Map& map_;
    const Registry& registry_;
    std::vector<LightProps> cache_;
    std::vector<std::pair<Pos, uint8_t>> removal_;
    std::vector<Pos> relight_;
    std::array<std::vector<Pos>, LIGHT_SUN + 1> buckets_;
};

uint8_t light_of(const NodeDef& def, const MapNode& n) {
    if (n.id == CONTENT_IGNORE) return 0;
    if (light_propagates(def)) return n.param1;
    int s = light_source_level(def);
    return make_light_byte(s, s);
}

}  // namespace

bool light_propagates(const NodeDef& def) {
    if (def.name == "ignore") return false;
    return def.paramtype == "light" || def.drawtype == "airlike" || def.sunlight_propagates;
}

int light_source_level(const NodeDef& def) { return std::clamp(def.light_source, 0, LIGHT_MAX); }

double day_night_ratio(double time_of_day) {
    constexpr double NIGHT_RATIO = 0.2;
    constexpr double DAWN_START = 0.1875, DAWN_END = 0.25, DUSK_START = 0.75, DUSK_END = 0.8125;
    double t = time_of_day - std::floor(time_of_day);
    if (t >= DAWN_END && t <= DUSK_START) return 1.0;
    if (t > DAWN_START && t < DAWN_END)
        return NIGHT_RATIO + (1 - NIGHT_RATIO) * (t - DAWN_START) / (DAWN_END - DAWN_START);
    if (t > DUSK_START && t < DUSK_END)
        return NIGHT_RATIO + (1 - NIGHT_RATIO) * (DUSK_END - t) / (DUSK_END - DUSK_START);
    return NIGHT_RATIO;
}

int blend_light(int day, int night, double ratio) {
    double v = night + (day - night) * std::clamp(ratio, 0.0, 1.0);
    return std::clamp(static_cast<int>(std::lround(v)), 0, LIGHT_SUN);
}

std::optional<int> get_node_light(const World& world, Pos pos, double time_of_day) {
    MapNode n = world.get_raw(pos);
    if (n.id == CONTENT_IGNORE) return std::nullopt;
    uint8_t light = light_of(world.registry().node(n.id), n);
    return blend_light(day_light(light), night_light(light), day_night_ratio(time_of_day));
}

void update_light(World& world, const std::vector<LightChange>& changes) {
    std::vector<LightPass::Seed> seeds;
    seeds.reserve(changes.size());
    for (const auto& c : changes) seeds.push_back({c.pos, c.old_light});
    LightPass(world).run(seeds);
}

void recompute_light(World& world, Pos minp, Pos maxp) {
    const VoxelArea box(minp, maxp);
    std::vector<LightPass::Seed> seeds;
    seeds.reserve(box.volume());
    const uint8_t unknown = make_light_byte(LIGHT_SUN, LIGHT_SUN);
    for (int z = box.MinEdge.z; z <= box.MaxEdge.z; ++z)
        for (int y = box.MinEdge.y; y <= box.MaxEdge.y; ++y)
            for (int x = box.MinEdge.x; x <= box.MaxEdge.x; ++x) seeds.push_back({Pos{x, y, z}, unknown});
    LightPass(world).run(seeds);
}

// --- a new box of sections ------------------------------------------------------------------

namespace {

// Light properties per content id in one byte: the source level, whether light passes, whether
// sunlight falls through.
constexpr uint8_t PROP_PASSES = 0x10, PROP_SUN = 0x20, PROP_SOURCE = 0x0F;

}  // namespace

std::vector<uint8_t> light_property_table(const Registry& reg) {
    std::vector<uint8_t> props(reg.id_count(), 0);
    for (size_t i = 0; i < props.size(); ++i) {
        if (i == CONTENT_IGNORE) continue;
        const NodeDef& def = reg.node(static_cast<ContentId>(i));
        props[i] = static_cast<uint8_t>(light_source_level(def) |
                                        (light_propagates(def) ? PROP_PASSES : 0) |
                                        (def.sunlight_propagates ? PROP_SUN : 0));
    }
    return props;
}

namespace {

// The box's own light, on flat arrays: sunlight straight down each column, then a spread by
// level from the cells that can light a darker neighbour and from the light coming in
// across the faces. Arrays hold the light each cell shines with (its source for kinds that
// stop light).
class BoxLight {
public:
    BoxLight(const Map& map, const std::vector<uint8_t>& props, Pos minp, Pos maxp)
        : map_(&map), props_(props), lo_(minp), ext_(maxp - minp + Pos{1, 1, 1}),
          ys_(static_cast<size_t>(ext_.x)), zs_(ys_ * static_cast<size_t>(ext_.y)) {
        allocate();
        gather();
    }
    // A box with no map around it: open sky above, nothing beside it.
    BoxLight(const std::vector<uint8_t>& props, const ContentId* ids, Pos extent)
        : map_(nullptr), props_(props), lo_{0, 0, 0}, ext_(extent),
          ys_(static_cast<size_t>(ext_.x)), zs_(ys_ * static_cast<size_t>(ext_.y)) {
        allocate();
        ids_ = ids;  // read where they lie
    }

    void compute() {
        scan();
        for (int bank : {DAY, NIGHT}) {
            for (auto& b : buckets_) b.clear();
            seed(bank);
            if (map_) across_faces(bank);
            spread(bank);
        }
    }

    // The light bytes as a section stores them.
    void take_bytes(uint8_t* out) const {
        const uint8_t* day = level_[DAY].data();
        const uint8_t* night = level_[NIGHT].data();
        const uint8_t* pass = pass_.data();
        size_t i = 0;
        // Eight cells at a time: levels are at most 15, so each byte's night level moves into
        // its own high half, and the pass flag widens to a whole byte's mask.
        static_assert(PROP_PASSES == 0x10 && LIGHT_SUN <= 15);
        constexpr uint64_t LOW = 0x0101010101010101ull;
        for (; i + 8 <= n_; i += 8) {
            uint64_t d, nt, p;
            std::memcpy(&d, day + i, 8);
            std::memcpy(&nt, night + i, 8);
            std::memcpy(&p, pass + i, 8);
            const uint64_t mask = ((p >> 4) & LOW) * 0xFF;
            const uint64_t v = (d | (nt << 4)) & mask;
            std::memcpy(out + i, &v, 8);
        }
        for (; i < n_; ++i) out[i] = pass[i] ? static_cast<uint8_t>(day[i] | (night[i] << 4)) : 0;
    }

    // Stores the light bytes into the box's sections.
    void store(Map& map) const {
        for_each_section([&](Pos sp, size_t base) {
            MapSection* s = map.section(sp);
            if (!s) return;
            uint8_t* light = s->param1s();
            int si = 0;
            for (int z = 0; z < 16; ++z)
                for (int y = 0; y < 16; ++y, si += 16) {
                    const size_t bi = base + static_cast<size_t>(z) * zs_ + static_cast<size_t>(y) * ys_;
                    for (int x = 0; x < 16; ++x) {
                        const size_t i = bi + static_cast<size_t>(x);
                        light[si + x] = pass_[i] ? make_light_byte(level_[DAY][i], level_[NIGHT][i]) : 0;
                    }
                }
        });
    }

    // Outside cells that now get more light from the box: the box cells beside them.
    // Outside cells right below the box that lost the open sky: themselves.
    void outside_changes(std::vector<Pos>& brighter, std::vector<LightPass::Seed>& darker) const {
        for_each_face([&](size_t i, Pos inside, Pos outside, int dir) {
            const MapNode q = map_->get(outside);
            if (q.id == CONTENT_IGNORE || !(props_[q.id] & PROP_PASSES)) return;
            if (level_[DAY][i] - 1 > day_light(q.param1) || level_[NIGHT][i] - 1 > night_light(q.param1))
                brighter.push_back(inside);
            if (dir == DIR_DOWN && (props_[q.id] & PROP_SUN) && day_light(q.param1) == LIGHT_SUN &&
                ids_[i] != CONTENT_IGNORE && level_[DAY][i] != LIGHT_SUN)
                darker.push_back({outside, q.param1});
        });
    }

private:
    size_t index(int x, int y, int z) const {
        return static_cast<size_t>(z) * zs_ + static_cast<size_t>(y) * ys_ + static_cast<size_t>(x);
    }
    bool passes(size_t i) const { return pass_[i] != 0; }

    template <class F>
    void for_each_section(F&& f) const {
        for (int z = 0; z < ext_.z; z += 16)
            for (int y = 0; y < ext_.y; y += 16)
                for (int x = 0; x < ext_.x; x += 16) f(section_of(lo_ + Pos{x, y, z}), index(x, y, z));
    }

    // f(index inside, position inside, position outside, direction outwards) per face cell.
    template <class F>
    void for_each_face(F&& f) const {
        for (int d = 0; d < 6; ++d) {
            const Pos dir = DIRS[d];
            const int axis = dir.x != 0 ? 0 : dir.y != 0 ? 1 : 2;
            const int fixed = (dir.x + dir.y + dir.z) > 0 ? (axis == 0 ? ext_.x : axis == 1 ? ext_.y : ext_.z) - 1 : 0;
            const int na = axis == 0 ? ext_.y : ext_.x, nb = axis == 2 ? ext_.y : ext_.z;
            for (int b = 0; b < nb; ++b)
                for (int a = 0; a < na; ++a) {
                    const Pos p = axis == 0 ? Pos{fixed, a, b} : axis == 1 ? Pos{a, fixed, b} : Pos{a, b, fixed};
                    f(index(p.x, p.y, p.z), lo_ + p, lo_ + p + dir, d);
                }
        }
    }

    void allocate() {
        const size_t n = zs_ * static_cast<size_t>(ext_.z);
        n_ = n;
        for (auto& b : level_) b.assign(n, 0);
        pass_.resize(n);
        sun_bottom_.assign(static_cast<size_t>(ext_.x) * static_cast<size_t>(ext_.z), NO_SUN_COLUMN);
    }

    void gather() {
        gathered_.assign(n_, CONTENT_IGNORE);
        ids_ = gathered_.data();
        for_each_section([&](Pos sp, size_t base) {
            const MapSection* s = map_->section(sp);
            if (!s) return;
            const ContentId* ids = s->ids();
            int si = 0;
            for (int z = 0; z < 16; ++z)
                for (int y = 0; y < 16; ++y, si += 16)
                    std::copy_n(ids + si, 16, gathered_.begin() + static_cast<std::ptrdiff_t>(
                                                             base + static_cast<size_t>(z) * zs_ +
                                                             static_cast<size_t>(y) * ys_));
        });
    }

    // One pass over the cells, a slab of rows at a time and each slab from the top, so that
    // they are read close to the order they lie: which let light pass, the sources (at their level), and full sunlight
    // from the top face (or from an unloaded cell) down through the kinds it falls through,
    // each column keeping whether the sun still reaches down it. Below the end of a column's
    // run from the top only an unloaded cell lets the sun in again, and that breaks the column
    // (sources shine at most LIGHT_MAX, never with sunlight's level).
    void scan() {
        const size_t cols = static_cast<size_t>(ext_.x) * static_cast<size_t>(ext_.z);
        sun_.resize(cols);
        for (int z = 0; z < ext_.z; ++z)
            for (int x = 0; x < ext_.x; ++x) sun_[column(x, z)] = open_above(x, z);
        // Held in locals: the byte stores below could otherwise alias every member.
        const uint8_t* __restrict props = props_.data();
        const ContentId* __restrict ids = ids_;
        uint8_t* __restrict day = level_[DAY].data();
        uint8_t* __restrict night = level_[NIGHT].data();
        uint8_t* __restrict pass = pass_.data();
        uint8_t* __restrict sun = sun_.data();
        int* __restrict bottom = sun_bottom_.data();
        const int ex = ext_.x, ey = ext_.y, ez = ext_.z;
        for (int z = 0; z < ez; ++z) {
            const size_t c0 = column(0, z);
            // How many of the slab's columns the sun still reaches down: below the last of
            // them a row only takes what lets light pass and the sources.
            int sunny = 0;
            for (int x = 0; x < ex; ++x) sunny += sun[c0 + static_cast<size_t>(x)];
            for (int y = ey - 1; y >= 0; --y) {
                const size_t i0 = index(0, y, z);
                // What lets light pass, and the sources at their level.
                auto take = [&](size_t i, uint8_t p) {
                    pass[i] = p & PROP_PASSES;
                    if (const uint8_t src = p & PROP_SOURCE) [[unlikely]] {
                        day[i] = night[i] = src;
                        sources_.push_back(static_cast<uint32_t>(i));
                    }
                };
                // An unloaded cell lets the sun in below it, and breaks its column's run.
                auto let_sun_in = [&](size_t c) {
                    sunny += 1 - sun[c];
                    sun[c] = 1;
                    bottom[c] = BROKEN_COLUMN;
                };
                if (sunny == 0) {
                    // Every column of the row in shade: only an unloaded cell lets the sun in.
                    for (int x = 0; x < ex; ++x) {
                        const size_t i = i0 + static_cast<size_t>(x);
                        const ContentId id = ids[i];
                        take(i, props[id]);
                        if (id == CONTENT_IGNORE) [[unlikely]]
                            let_sun_in(c0 + static_cast<size_t>(x));
                    }
                    continue;
                }
                for (int x = 0; x < ex; ++x) {
                    const size_t i = i0 + static_cast<size_t>(x), c = c0 + static_cast<size_t>(x);
                    const ContentId id = ids[i];
                    const uint8_t p = props[id];
                    take(i, p);
                    if (id == CONTENT_IGNORE) [[unlikely]] {
                        let_sun_in(c);
                    } else if (sun[c] && (p & PROP_SUN)) {
                        day[i] = LIGHT_SUN;
                        if (bottom[c] != BROKEN_COLUMN) bottom[c] = y;
                    } else {
                        sunny -= sun[c];
                        sun[c] = 0;
                    }
                }
            }
        }
        // In the order of the cells, as the spread takes them.
        std::sort(sources_.begin(), sources_.end());
    }

    // Cells that may light a neighbour inside the box: sources, and sunlit cells beside shade.
    void seed(int bank) {
        for (uint32_t i : sources_) buckets_[level_[bank][i]].push_back(i);
        if (bank != DAY) return;
        for (int z = 0; z < ext_.z; ++z)
            for (int x = 0; x < ext_.x; ++x) {
                const int bot = sun_bottom_[column(x, z)];
                if (bot == NO_SUN_COLUMN) continue;
                if (bot == BROKEN_COLUMN) {
                    for (int y = 0; y < ext_.y; ++y)
                        if (level_[DAY][index(x, y, z)] == LIGHT_SUN && beside_shade(x, y, z)) push_sun(x, y, z);
                    continue;
                }
                // A sunlit run from the top down to `bot`: shade lies below it, and beside it
                // where a neighbouring column's run ends higher.
                int top_side = bot;  // the highest cell of the run that may be beside shade
                for (const auto& [dx, dz] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
                    const int nx = x + dx, nz = z + dz;
                    if (nx < 0 || nz < 0 || nx >= ext_.x || nz >= ext_.z) continue;
                    const int nb = sun_bottom_[column(nx, nz)];
                    top_side = std::max(top_side, nb == BROKEN_COLUMN || nb == NO_SUN_COLUMN ? ext_.y - 1 : nb - 1);
                }
                top_side = std::min(top_side, ext_.y - 1);
                for (int y = top_side; y >= bot; --y)
                    if (beside_shade(x, y, z)) push_sun(x, y, z);
            }
    }

    bool open_above(int x, int z) const {
        if (!map_) return true;
        const MapNode above = map_->get(lo_ + Pos{x, ext_.y, z});
        return above.id == CONTENT_IGNORE ||
               ((props_[above.id] & PROP_PASSES) && day_light(above.param1) == LIGHT_SUN);
    }

    void push_sun(int x, int y, int z) { buckets_[LIGHT_SUN].push_back(static_cast<uint32_t>(index(x, y, z))); }
    size_t column(int x, int z) const { return static_cast<size_t>(z) * static_cast<size_t>(ext_.x) + static_cast<size_t>(x); }
    bool dark(size_t j) const { return passes(j) && level_[DAY][j] < LIGHT_SUN - 1; }

    bool beside_shade(int x, int y, int z) const {
        return (x > 0 && dark(index(x - 1, y, z))) || (x + 1 < ext_.x && dark(index(x + 1, y, z))) ||
               (z > 0 && dark(index(x, y, z - 1))) || (z + 1 < ext_.z && dark(index(x, y, z + 1))) ||
               (y > 0 && dark(index(x, y - 1, z))) || (y + 1 < ext_.y && dark(index(x, y + 1, z)));
    }

    // Light from outside the box comes in one level darker.
    void across_faces(int bank) {
        std::vector<uint8_t>& lv = level_[bank];
        for_each_face([&](size_t i, Pos, Pos outside, int) {
            if (!passes(i)) return;
            const MapNode q = map_->get(outside);
            if (q.id == CONTENT_IGNORE) return;
            const uint8_t pq = props_[q.id];
            const int e = (pq & PROP_PASSES) ? bank_of(q.param1, bank) : pq & PROP_SOURCE;
            if (e - 1 > lv[i]) {
                lv[i] = static_cast<uint8_t>(e - 1);
                buckets_[e - 1].push_back(static_cast<uint32_t>(i));
            }
        });
    }

    void spread(int bank) {
        std::vector<uint8_t>& lv = level_[bank];
        for (int level = LIGHT_SUN; level >= 2; --level) {
            auto& bucket = buckets_[level];
            for (size_t k = 0; k < bucket.size(); ++k) {
                const size_t i = bucket[k];
                if (lv[i] != level) continue;  // raised since queued
                const int x = static_cast<int>(i % ys_), y = static_cast<int>((i / ys_) % static_cast<size_t>(ext_.y)),
                          z = static_cast<int>(i / zs_);
                auto reach = [&](size_t j, bool down) {
                    if (!passes(j)) return;
                    const int nv = (bank == DAY && down && level == LIGHT_SUN && (props_[ids_[j]] & PROP_SUN))
                                       ? LIGHT_SUN
                                       : level - 1;
                    if (nv <= lv[j]) return;
                    lv[j] = static_cast<uint8_t>(nv);
                    buckets_[nv].push_back(static_cast<uint32_t>(j));
                };
                if (y + 1 < ext_.y) reach(i + ys_, false);
                if (y > 0) reach(i - ys_, true);
                if (x + 1 < ext_.x) reach(i + 1, false);
                if (x > 0) reach(i - 1, false);
                if (z + 1 < ext_.z) reach(i + zs_, false);
                if (z > 0) reach(i - zs_, false);
            }
        }
    }

    const Map* map_;
    const std::vector<uint8_t>& props_;
    Pos lo_, ext_;
    size_t ys_, zs_;
    size_t n_ = 0;
    const ContentId* ids_ = nullptr;     // the box's cells: the caller's, or gathered_
    std::vector<ContentId> gathered_;  // the cells of the map's sections
    std::array<std::vector<uint8_t>, 2> level_;
    std::vector<uint32_t> sources_;
    // Per column, the lowest cell of the sunlit run from the top, or one of these.
    static constexpr int NO_SUN_COLUMN = -1, BROKEN_COLUMN = -2;
    std::vector<int> sun_bottom_;
    std::vector<uint8_t> sun_;   // per column, while scan() works down: the sun reaches here
    std::vector<uint8_t> pass_;  // per cell: light passes
    std::array<std::vector<uint32_t>, LIGHT_SUN + 1> buckets_;
};

}  // namespace

void light_box_alone(const std::vector<uint8_t>& props, const uint16_t* ids, Pos extent, uint8_t* light) {
    BoxLight box(props, ids, extent);
    box.compute();
    box.take_bytes(light);
}

namespace {

void finish_box(World& world, BoxLight& box) {
    box.store(world.map());
    std::vector<Pos> brighter;
    std::vector<LightPass::Seed> darker;
    box.outside_changes(brighter, darker);
    if (!brighter.empty() || !darker.empty()) LightPass(world).run(darker, brighter);
}

// The light across the faces of a box of new sections that hold their own light already,
// worked on the sections' own arrays: what comes in across the faces where neighbours stand
// spreads inside, as BoxLight's spread does.
class FaceLight {
public:
    FaceLight(Map& map, const std::vector<uint8_t>& props, Pos minp, Pos maxp)
        : map_(map), props_(props), lo_(minp), ext_(maxp - minp + Pos{1, 1, 1}), nx_(ext_.x / 16),
          ny_(ext_.y / 16) {
        for (int z = 0; z < ext_.z; z += 16)
            for (int y = 0; y < ext_.y; y += 16)
                for (int x = 0; x < ext_.x; x += 16) sections_.push_back(map.section_at(lo_ + Pos{x, y, z}));
    }

    // Whether every section is there and the sky above the box lies open, as the sections'
    // own light assumed.
    bool as_assumed() const {
        for (const MapSection* s : sections_)
            if (!s) return false;
        bool open = true;
        for_each_face_run(
            [&](const Run& r) {
                const ContentId* ids = r.out->ids();
                const uint8_t* light = r.out->param1s();
                for (int k = 0, j = r.out_base; k < 16 && open; ++k, j += r.stride)
                    open = ids[j] == CONTENT_IGNORE ||
                           ((props_[ids[j]] & PROP_PASSES) && day_light(light[j]) == LIGHT_SUN);
            },
            DIR_UP);
        return open;
    }

    void finish() {
        across_faces();
        for (int bank : {DAY, NIGHT}) spread(bank);
    }

    // As BoxLight::outside_changes.
    void outside_changes(std::vector<Pos>& brighter, std::vector<LightPass::Seed>& darker) const {
        for_each_face_run([&](const Run& r) {
            const ContentId* out_ids = r.out->ids();
            const uint8_t* out_light = r.out->param1s();
            const ContentId* in_ids = r.in->ids();
            const uint8_t* in_light = std::as_const(*r.in).param1s();
            for (int k = 0, i = r.in_base, j = r.out_base; k < 16; ++k, i += r.stride, j += r.stride) {
                const ContentId qid = out_ids[j];
                if (qid == CONTENT_IGNORE || !(props_[qid] & PROP_PASSES)) continue;
                const uint8_t q1 = out_light[j];
                const ContentId id = in_ids[i];
                const uint8_t p = props_[id];
                const int day = (p & PROP_PASSES) ? day_light(in_light[i]) : p & PROP_SOURCE;
                const int night = (p & PROP_PASSES) ? night_light(in_light[i]) : p & PROP_SOURCE;
                const Pos in = r.first + r.step * k;
                if (day - 1 > day_light(q1) || night - 1 > night_light(q1)) brighter.push_back(lo_ + in);
                if (r.dir == DIR_DOWN && (props_[qid] & PROP_SUN) && day_light(q1) == LIGHT_SUN &&
                    id != CONTENT_IGNORE && day != LIGHT_SUN)
                    darker.push_back({lo_ + in + DIRS[DIR_DOWN], q1});
            }
        });
    }

private:
    MapSection& section(Pos in) const {
        return *sections_[(static_cast<size_t>(in.z >> 4) * static_cast<size_t>(ny_) + static_cast<size_t>(in.y >> 4)) *
                              static_cast<size_t>(nx_) +
                          static_cast<size_t>(in.x >> 4)];
    }
    ContentId cell_id(Pos in) const { return section(in).ids()[MapSection::index_of(in)]; }
    int level(Pos in, int bank) const {
        return bank_of(std::as_const(section(in)).param1s()[MapSection::index_of(in)], bank);
    }
    void set_level(Pos in, int bank, int v) {
        uint8_t& b = section(in).param1s()[MapSection::index_of(in)];
        b = with_bank(b, bank, v);
    }

    // Sixteen face cells in a row that share their section inside and their section outside:
    // the cell inside at in_base + k * stride of `in` (box position first + step * k), the
    // cell outside at out_base + k * stride of `out`.
    struct Run {
        MapSection* in;
        const MapSection* out;
        int in_base, out_base, stride;
        Pos first, step;
        int dir;  // outwards
    };

    // f(run) per run of face cells in BoxLight's order (or of the face `only`), leaving out
    // those whose outside section is absent (all "ignore").
    template <class F>
    void for_each_face_run(F&& f, int only = -1) const {
        for (int d = 0; d < 6; ++d) {
            if (only >= 0 && d != only) continue;
            const Pos dir = DIRS[d];
            const int axis = dir.x != 0 ? 0 : dir.y != 0 ? 1 : 2;
            const int fixed = (dir.x + dir.y + dir.z) > 0 ? (axis == 0 ? ext_.x : axis == 1 ? ext_.y : ext_.z) - 1 : 0;
            const int na = axis == 0 ? ext_.y : ext_.x, nb = axis == 2 ? ext_.y : ext_.z;
            const Pos step = axis == 0 ? Pos{0, 1, 0} : Pos{1, 0, 0};
            const int stride = axis == 0 ? 16 : 1;
            for (int b = 0; b < nb; ++b)
                for (int a = 0; a < na; a += 16) {
                    const Pos p = axis == 0 ? Pos{fixed, a, b} : axis == 1 ? Pos{a, fixed, b} : Pos{a, b, fixed};
                    const Pos outside = lo_ + p + dir;
                    const MapSection* out = map_.section(section_of(outside));
                    if (!out) continue;
                    f(Run{&section(p), out, MapSection::index_of(lo_ + p), MapSection::index_of(outside), stride,
                          p, step, d});
                }
        }
    }

    static uint32_t pack(Pos in) {
        return static_cast<uint32_t>(in.x) | (static_cast<uint32_t>(in.y) << 10) | (static_cast<uint32_t>(in.z) << 20);
    }
    static Pos unpack(uint32_t c) {
        return {static_cast<int>(c & 1023), static_cast<int>((c >> 10) & 1023), static_cast<int>(c >> 20)};
    }

    // Light from outside the box comes in one level darker, in both banks.
    void across_faces() {
        for_each_face_run([&](const Run& r) {
            const ContentId* out_ids = r.out->ids();
            const uint8_t* out_light = r.out->param1s();
            const ContentId* in_ids = r.in->ids();
            uint8_t* in_light = nullptr;  // taken for writing only where light comes in
            for (int k = 0, i = r.in_base, j = r.out_base; k < 16; ++k, i += r.stride, j += r.stride) {
                const ContentId qid = out_ids[j];
                if (qid == CONTENT_IGNORE || !(props_[in_ids[i]] & PROP_PASSES)) continue;
                const uint8_t pq = props_[qid];
                for (int bank : {DAY, NIGHT}) {
                    const int e = (pq & PROP_PASSES) ? bank_of(out_light[j], bank) : pq & PROP_SOURCE;
                    if (e <= 1) continue;
                    const uint8_t cur = std::as_const(*r.in).param1s()[i];
                    if (e - 1 <= bank_of(cur, bank)) continue;
                    if (!in_light) in_light = r.in->param1s();
                    in_light[i] = with_bank(cur, bank, e - 1);
                    buckets_[bank][e - 1].push_back(pack(r.first + r.step * k));
                }
            }
        });
    }

    void spread(int bank) {
        for (int lv = LIGHT_SUN; lv >= 2; --lv) {
            auto& bucket = buckets_[bank][lv];
            for (size_t k = 0; k < bucket.size(); ++k) {
                const Pos c = unpack(bucket[k]);
                if (level(c, bank) != lv) continue;  // raised since queued
                auto reach = [&](Pos n, bool down) {
                    const uint8_t pn = props_[cell_id(n)];
                    if (!(pn & PROP_PASSES)) return;
                    const int nv = (bank == DAY && down && lv == LIGHT_SUN && (pn & PROP_SUN)) ? LIGHT_SUN : lv - 1;
                    if (nv <= level(n, bank)) return;
                    set_level(n, bank, nv);
                    buckets_[bank][nv].push_back(pack(n));
                };
                if (c.y + 1 < ext_.y) reach(c + Pos{0, 1, 0}, false);
                if (c.y > 0) reach(c - Pos{0, 1, 0}, true);
                if (c.x + 1 < ext_.x) reach(c + Pos{1, 0, 0}, false);
                if (c.x > 0) reach(c - Pos{1, 0, 0}, false);
                if (c.z + 1 < ext_.z) reach(c + Pos{0, 0, 1}, false);
                if (c.z > 0) reach(c - Pos{0, 0, 1}, false);
            }
        }
    }

    Map& map_;
    const std::vector<uint8_t>& props_;
    Pos lo_, ext_;
    int nx_, ny_;
    std::vector<MapSection*> sections_;
    std::array<std::array<std::vector<uint32_t>, LIGHT_SUN + 1>, 2> buckets_;  // per bank
};

void light_new_sections_with(World& world, const std::vector<uint8_t>& props, Pos minp, Pos maxp) {
    BoxLight box(world.map(), props, minp, maxp);
    box.compute();
    finish_box(world, box);
}

void finish_light_of_new_sections_with(World& world, const std::vector<uint8_t>& props, Pos minp, Pos maxp) {
    FaceLight faces(world.map(), props, minp, maxp);
    if (!faces.as_assumed()) {
        light_new_sections_with(world, props, minp, maxp);
        return;
    }
    faces.finish();
    std::vector<Pos> brighter;
    std::vector<LightPass::Seed> darker;
    faces.outside_changes(brighter, darker);
    if (!brighter.empty() || !darker.empty()) LightPass(world).run(darker, brighter);
}

}  // namespace

void light_new_sections(World& world, Pos minp, Pos maxp) {
    light_new_sections_with(world, light_property_table(world.registry()), minp, maxp);
}

void finish_light_of_new_sections(World& world, Pos minp, Pos maxp) {
    finish_light_of_new_sections_with(world, light_property_table(world.registry()), minp, maxp);
}

// --- Lighting -------------------------------------------------------------------------------

Lighting::Lighting(World& world) : world_(world) {
    observer_id_ = world_.add_change_observer(
        [this](Pos pos, MapNode old_node, MapNode new_node) { on_change(pos, old_node, new_node); });
    world_.set_lighting(this);
}

Lighting::~Lighting() {
    world_.remove_change_observer(observer_id_);
    if (world_.lighting() == this) world_.set_lighting(nullptr);
}

size_t Lighting::write_box(Pos minp, Pos maxp, const std::function<size_t()>& write) {
    const VoxelArea box(minp, maxp);
    // A bulk write inside another keeps the outer box: cells outside it are queued as usual
    // and taken by the inner update, which also takes every change kept aside so far.
    const bool outer = !holding_;
    if (outer) {
        holding_ = true;
        held_min_ = box.MinEdge;
        held_max_ = box.MaxEdge;
    }
    struct Release {
        Lighting& l;
        bool outer;
        ~Release() {
            if (!outer) return;
            l.holding_ = false;
            // Only when the writer threw: what it changed waits in the queue.
            for (const LightChange& c : l.held_changes_) l.queue(c.pos, c.old_light);
            l.held_changes_.clear();
        }
    } release{*this, outer};
    const size_t written = write();
    if (written > 0 || !held_changes_.empty()) {
        // Light was right everywhere but at the changed cells before the write, so an update
        // from them with their true old light gives what a recompute of the whole box gives.
        std::vector<LightChange> changes = std::move(held_changes_);
        held_changes_.clear();
        forget_pending_in(box.MinEdge, box.MaxEdge, &changes);
        if (!changes.empty()) update_light(world_, changes);
    }
    return written;
}

void Lighting::on_change(Pos pos, const MapNode& old_node, const MapNode& new_node) {
    if (old_node.id == new_node.id && old_node.param1 == new_node.param1) return;
    const Registry& reg = world_.registry();
    const NodeDef& old_def = reg.node(old_node.id);
    const NodeDef& new_def = reg.node(new_node.id);
    // A kind with the same light behaviour keeping its light byte changes nothing.
    if (old_node.param1 == new_node.param1 && light_propagates(old_def) == light_propagates(new_def) &&
        old_def.sunlight_propagates == new_def.sunlight_propagates &&
        light_source_level(old_def) == light_source_level(new_def))
        return;
    const uint8_t old_light = light_of(old_def, old_node);
    if (holding_ && pos.x >= held_min_.x && pos.x <= held_max_.x && pos.y >= held_min_.y &&
        pos.y <= held_max_.y && pos.z >= held_min_.z && pos.z <= held_max_.z) {
        held_changes_.push_back({pos, old_light});
        return;
    }
    queue(pos, old_light);
}

void Lighting::queue(Pos pos, uint8_t old_light) {
    auto [it, inserted] = pending_.try_emplace(pos, old_light);
    if (inserted) {
        pending_order_.push_back(pos);
        ++pending_sections_[section_of(pos)];
    } else {
        // Later writes before a flush saw unprocessed light; keep the brightest per bank.
        it->second = make_light_byte(std::max(day_light(it->second), day_light(old_light)),
                                     std::max(night_light(it->second), night_light(old_light)));
    }
}

void Lighting::flush() {
    if (pending_order_.empty()) return;
    LightPass pass(world_);
    std::vector<LightPass::Seed> seeds;
    // Changed cells side by side (a section rewritten at load) share most of their neighbours:
    // in a large batch each cell is checked once. The check only reads, so its answer holds
    // for the whole loop.
    constexpr size_t SHARED_CHECKS_FROM = 64;
    const bool share = pending_order_.size() >= SHARED_CHECKS_FROM;
    // Per section touched, one answer per cell: 0 not checked yet, 1 consistent, 2 not.
    using Answers = std::array<uint8_t, SECTION_VOLUME>;
    std::unordered_map<Pos, std::unique_ptr<Answers>, PosHash> answers;
    Pos last_section{};
    Answers* last = nullptr;
    auto consistent = [&](Pos q) {
        if (!share) return pass.consistent(q);
        const Pos sp = section_of(q);
        if (!last || sp != last_section) {
            std::unique_ptr<Answers>& slot = answers[sp];
            if (!slot) slot = std::make_unique<Answers>(Answers{});
            last = slot.get();
            last_section = sp;
        }
        uint8_t& a = (*last)[size_t(MapSection::index_of(q))];
        if (a == 0) a = pass.consistent(q) ? 1 : 2;
        return a == 1;
    };
    for (const Pos& p : pending_order_) {
        // Cells someone already recomputed need no second pass.
        bool settled = consistent(p);
        for (size_t d = 0; settled && d < DIRS.size(); ++d) settled = consistent(p + DIRS[d]);
        if (!settled) seeds.push_back({p, pending_[p]});
    }
    pending_.clear();
    pending_order_.clear();
    pending_sections_.clear();
    if (!seeds.empty()) pass.run(seeds);
}

void Lighting::recompute_light(Pos minp, Pos maxp) {
    tessera::recompute_light(world_, minp, maxp);
    forget_pending_in(minp, maxp);
}

const std::vector<uint8_t>& Lighting::props() {
    const Registry& reg = world_.registry();
    if (props_revision_ != reg.revision() || props_.size() != reg.id_count()) {
        props_ = light_property_table(reg);
        props_revision_ = reg.revision();
    }
    return props_;
}

void Lighting::light_new_sections(Pos minp, Pos maxp) {
    light_new_sections_with(world_, props(), minp, maxp);
    forget_pending_in(minp, maxp);
}

void Lighting::finish_light_of_new_sections(Pos minp, Pos maxp) {
    finish_light_of_new_sections_with(world_, props(), minp, maxp);
    forget_pending_in(minp, maxp);
}

void Lighting::forget_pending_in(Pos minp, Pos maxp, std::vector<LightChange>* taken) {
    const VoxelArea box(minp, maxp);
    const Pos lo = section_of(box.MinEdge), hi = section_of(box.MaxEdge);
    bool any = false;
    if (int64_t{hi.x - lo.x + 1} * (hi.y - lo.y + 1) * (hi.z - lo.z + 1) >
        static_cast<int64_t>(pending_sections_.size())) {
        for (const auto& [sp, n] : pending_sections_)
            any = any || (sp.x >= lo.x && sp.x <= hi.x && sp.y >= lo.y && sp.y <= hi.y && sp.z >= lo.z &&
                          sp.z <= hi.z);
    } else {
        for (int z = lo.z; z <= hi.z && !any; ++z)
            for (int y = lo.y; y <= hi.y && !any; ++y)
                for (int x = lo.x; x <= hi.x && !any; ++x) any = pending_sections_.count({x, y, z}) > 0;
    }
    if (!any) return;
    std::erase_if(pending_order_, [&](const Pos& p) {
        if (!box.contains(p)) return false;
        auto at = pending_.find(p);
        if (taken) taken->push_back({p, at->second});
        pending_.erase(at);
        auto it = pending_sections_.find(section_of(p));
        if (--it->second == 0) pending_sections_.erase(it);
        return true;
    });
}

std::optional<int> Lighting::get_node_light(Pos pos, double time_of_day) {
    flush();
    if (world_.get_raw(pos).id == CONTENT_IGNORE) return std::nullopt;
    if (auto it = overrides_.find(pos); it != overrides_.end()) return it->second;
    return tessera::get_node_light(world_, pos, time_of_day);
}

void Lighting::set_light_override(Pos pos, int level) {
    overrides_[pos] = std::clamp(level, 0, LIGHT_SUN);
}

void Lighting::clear_light_override(Pos pos) { overrides_.erase(pos); }

}  // namespace tessera
