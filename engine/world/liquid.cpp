/*
 * Moves liquids through the world cell by cell. Single writes arrive in on_change through the
 * world's observer, while bulk land comes in through queue_area, or through liquid_queue_list
 * followed by queue_cells. These routes fill one first-in, first-out queue, and a flag per cell
 * keeps duplicates out of it. step takes cells from the front, and transform works out each one's
 * next state from the cells around it and writes it to the world. That write comes back through
 * on_change and queues the surroundings, which is how a stream spreads or dries up over several
 * steps.
 */
#include "engine/world/liquid.h"

#include <algorithm>
#include <array>

#include "engine/content/registry.h"
#include "engine/world/voxel_buffer.h"
#include "engine/world/world.h"

namespace tessera {

namespace {

constexpr std::array<Pos, 4> HORIZONTAL = {Pos{1, 0, 0}, Pos{-1, 0, 0}, Pos{0, 0, 1},
                                           Pos{0, 0, -1}};
constexpr std::array<Pos, 6> NEIGHBOURS = {Pos{0, 1, 0}, Pos{0, -1, 0}, Pos{1, 0, 0},
                                           Pos{-1, 0, 0}, Pos{0, 0, 1},  Pos{0, 0, -1}};

}  // namespace

// The observer captures this object's address, so the object must stay where it was built until
// the destructor removes the observer. The world must outlive it, since the destructor still calls
// into it.
LiquidSystem::LiquidSystem(World& world) : world_(world) {
    observer_id_ = world_.add_change_observer(
        [this](Pos pos, MapNode old_node, MapNode new_node) { on_change(pos, old_node, new_node); });
}

LiquidSystem::~LiquidSystem() { world_.remove_change_observer(observer_id_); }

// Resolves an id to its liquid family on first request and keeps the answer, including the answer
// that it is no usable liquid. A family is valid only if its source id resolves to a kind of type
// Source; callers must check valid before using the ids.
LiquidSystem::Kind LiquidSystem::kind(uint16_t id) {
    if (id >= kinds_.size()) {
        kinds_.resize(static_cast<size_t>(id) + 1);
        kinds_known_.resize(static_cast<size_t>(id) + 1, false);
    }
    if (!kinds_known_[id]) {
        Kind k;
        const Registry& reg = world_.registry();
        const NodeDef& def = reg.node(id);
        if (def.is_liquid()) {
            auto source = reg.find_id(def.liquid_alternative_source);
            auto flowing = reg.find_id(def.liquid_alternative_flowing);
            if (!source && def.liquidtype == LiquidType::Source) source = id;
            if (!flowing && def.liquidtype == LiquidType::Flowing) flowing = id;
            if (source && reg.node(*source).liquidtype == LiquidType::Source) {
                const NodeDef& sd = reg.node(*source);
                k.source = *source;
                // A kind without a flowing form cannot spread.
                k.flowing = flowing ? *flowing : *source;
                // The range is held to 0..8, so a definition asking for 12 gets 8. With range 0,
                // transform never wants any liquid in a cell of this family.
                k.range = flowing && *flowing != *source ? std::clamp(sd.liquid_range, 0, 8) : 0;
                k.renewable = sd.liquid_renewable;
                k.viscosity = sd.liquid_viscosity;
                k.valid = true;
            }
        }
        kinds_[id] = k;
        kinds_known_[id] = true;
    }
    return kinds_[id];
}

// Tells whether liquid in this cell is held up and so may feed the cells beside it. Over air, its
// own flowing form or a floodable kind it falls instead, which keeps a falling column from
// spreading sideways in mid-air. transform asks this of flowing neighbours only; sources feed
// sideways regardless.
bool LiquidSystem::rests(Pos pos, const Kind& k) const {
    MapNode below = world_.get_raw(pos.below());
    if (below.id == CONTENT_IGNORE) return true;  // nothing known to fall into
    if (below.id == CONTENT_AIR || below.id == k.flowing) return false;
    return !world_.registry().node(below.id).floodable;
}

// Remembers the last section looked up, because successive cells mostly share one. With create
// false, an absent section gives null and leaves the remembered one alone.
LiquidSystem::CellFlags::Bits* LiquidSystem::CellFlags::find(Pos section_pos, bool create) {
    if (last_ && last_pos_ == section_pos) return last_;
    auto it = sections_.find(section_pos);
    if (it == sections_.end()) {
        if (!create) return nullptr;
        it = sections_.try_emplace(section_pos).first;
    }
    last_pos_ = section_pos;
    last_ = &it->second;
    return last_;
}

// Sets the cell's bit and returns whether it was new. The index runs x fastest, then y, then z:
// cell (3, 2, 1) gives (1 * 16 + 2) * 16 + 3 = 291, which is bit 35 of word 4. count must follow
// the set bits exactly, as erase drops the section when it reaches 0.
bool LiquidSystem::CellFlags::set(Bits& b, Pos in_section) {
    const int i = (in_section.z * 16 + in_section.y) * 16 + in_section.x;
    const uint64_t bit = uint64_t{1} << (i & 63);
    uint64_t& word = b.words[static_cast<size_t>(i >> 6)];
    if (word & bit) return false;
    word |= bit;
    ++b.count;
    return true;
}

bool LiquidSystem::CellFlags::insert(Pos pos) {
    const Pos sp = section_of(pos);
    return set(*find(sp, true), pos - section_origin(sp));
}

void LiquidSystem::CellFlags::erase(Pos pos) {
    const Pos sp = section_of(pos);
    Bits* b = find(sp, false);
    if (!b) return;
    const Pos o = pos - section_origin(sp);
    const int i = (o.z * 16 + o.y) * 16 + o.x;
    const uint64_t bit = uint64_t{1} << (i & 63);
    if (!(b->words[static_cast<size_t>(i >> 6)] & bit)) return;
    b->words[static_cast<size_t>(i >> 6)] &= ~bit;
    if (--b->count == 0) {
        sections_.erase(sp);
        // find has just made this section the remembered one, so the pointer would dangle after
        // the erase.
        last_ = nullptr;
    }
}

// A cell's flag is set exactly while it waits in queue_. Whatever adds or removes a queue entry
// must change the flag with it, as queue_cells and step do.
void LiquidSystem::queue(Pos pos) {
    if (queued_.insert(pos)) queue_.push_back(pos);
}

std::vector<uint8_t> liquid_kind_table(const Registry& reg) {
    std::vector<uint8_t> liquid(reg.id_count(), 0);
    for (size_t i = 0; i < liquid.size(); ++i) liquid[i] = reg.node(static_cast<ContentId>(i)).is_liquid();
    return liquid;
}

// Lists the liquid cells of a box and their six neighbours, each once, as offsets from the box's
// lowest corner. Offsets run from -1 to extent, because neighbours may lie just outside. It works
// from its arguments and the thread's own grid without touching a world; queue_cells later takes
// the list in.
std::vector<Pos> liquid_queue_list(const std::vector<uint8_t>& liquid_kinds, const uint16_t* ids, Pos extent,
                                   const uint8_t* blocks_with_liquid) {
    // Which cells of the box and its one-cell rim are listed already, a byte each; a
    // neighbour is a fixed step away in it. The grid is the thread's own, kept all zero
    // between calls (only the listed bytes are cleared after), and touched only once a
    // liquid is found: most chunks hold none.
    thread_local std::vector<uint8_t> grid;
    // The rim lets a border cell's neighbours be marked without bounds checks. For a box of 16
    // cells a side the grid is 18 a side, so sx is 18, sxy is 324, and cell (0, 0, 0) sits at 324
    // + 18 + 1 = 343.
    const Pos rim = extent + Pos{2, 2, 2};
    const auto sx = static_cast<ptrdiff_t>(rim.x), sxy = sx * rim.y;
    const size_t cells = static_cast<size_t>(sxy) * static_cast<size_t>(rim.z);
    std::array<ptrdiff_t, NEIGHBOURS.size()> step{};
    for (size_t d = 0; d < NEIGHBOURS.size(); ++d)
        step[d] = NEIGHBOURS[d].x + NEIGHBOURS[d].y * sx + NEIGHBOURS[d].z * sxy;
    const uint8_t* kinds = liquid_kinds.data();
    const size_t nkinds = liquid_kinds.size();
    std::vector<Pos> out;
    uint8_t* listed = nullptr;
    for (int z = 0; z < extent.z; ++z)
        for (int y = 0; y < extent.y; ++y) {
            ptrdiff_t i = (z + 1) * sxy + (y + 1) * sx + 1;
            // One flag stands for a block of 16 cells a side, x fastest, then y, then z. In a box
            // of 32 a side, the row at y = 16, z = 16 starts at flag (1 * 2 + 1) * 2 = 6. When
            // flags are given, the extent must be whole multiples of 16, or the skip below would
            // run past the row.
            const uint8_t* block_row =
                blocks_with_liquid ? blocks_with_liquid + ((z / 16) * (extent.y / 16) + y / 16) * (extent.x / 16) : nullptr;
            for (int x = 0; x < extent.x; ++x, ++ids, ++i) {
                if (block_row && x % 16 == 0 && !block_row[x / 16]) {
                    // A block without liquid lists nothing: on to the next.
                    ids += 15;
                    // Only 15 is added because the loop header adds the last 1. ids, i and x must
                    // move together, or ids and grid positions would no longer match.
                    i += 15;
                    x += 15;
                    continue;
                }
                // An id beyond the table counts as no liquid, which covers kinds registered after
                // the table was made.
                if (*ids >= nkinds || !kinds[*ids]) continue;
                if (!listed) {
                    if (grid.size() < cells) grid.assign(cells, 0);
                    listed = grid.data();
                }
                const Pos p{x, y, z};
                if (!listed[i]) {
                    listed[i] = 1;
                    out.push_back(p);
                }
                for (size_t d = 0; d < NEIGHBOURS.size(); ++d) {
                    uint8_t& l = listed[i + step[d]];
                    if (l) continue;
                    l = 1;
                    out.push_back(p + NEIGHBOURS[d]);
                }
            }
        }
    // Every byte set is one listed cell.
    for (const Pos& p : out) listed[(p.z + 1) * sxy + (p.y + 1) * sx + p.x + 1] = 0;
    return out;
}

void LiquidSystem::queue_cells(Pos minp, const std::vector<Pos>& offsets) {
    // A chunk's list runs along rows that cross a section every 16 cells: each section's
    // flags are looked up once, in a table of the sections around the box, not per run.
    constexpr int SIDE = 8;
    // The table starts at the section holding the rim's lowest corner. A box 80 cells wide that
    // starts on a section border spans 5 sections plus one on each side, 7 of the 8. Offsets
    // further out take the slower queue path with the same result. The pointers kept here rely on
    // no section's flags being erased during the loop.
    std::array<CellFlags::Bits*, SIDE * SIDE * SIDE> sections{};
    const Pos base = section_of(minp - Pos{1, 1, 1});
    for (const Pos& o : offsets) {
        const Pos p = minp + o;
        const Pos sp = section_of(p);
        const Pos r = sp - base;
        if (r.x < 0 || r.y < 0 || r.z < 0 || r.x >= SIDE || r.y >= SIDE || r.z >= SIDE) {
            queue(p);
            continue;
        }
        CellFlags::Bits*& b = sections[static_cast<size_t>((r.z * SIDE + r.y) * SIDE + r.x)];
        if (!b) b = queued_.find(sp, true);
        if (CellFlags::set(*b, p - section_origin(sp))) queue_.push_back(p);
    }
}

// Does for a box already in the world what liquid_queue_list and queue_cells do for a chunk's
// arrays. Neighbours are queued even when they lie outside the box, and absent sections are
// skipped a run at a time.
void LiquidSystem::queue_area(Pos minp, Pos maxp) {
    const VoxelArea box(minp, maxp);
    const std::vector<uint8_t> liquid = liquid_kind_table(world_.registry());
    const Map& map = world_.map();
    // In the order of cells, a run of x within one section at a time.
    for (int z = box.MinEdge.z; z <= box.MaxEdge.z; ++z)
        for (int y = box.MinEdge.y; y <= box.MaxEdge.y; ++y)
            for (int x = box.MinEdge.x; x <= box.MaxEdge.x;) {
                const Pos sp = section_of({x, y, z});
                const int run_end = std::min(box.MaxEdge.x, section_origin(sp).x + 15);
                const MapSection* s = map.section(sp);
                if (!s) {
                    x = run_end + 1;
                    continue;
                }
                const Pos o = Pos{x, y, z} - section_origin(sp);
                const ContentId* ids = s->ids() + (o.z * 16 + o.y) * 16 + o.x;
                for (; x <= run_end; ++x, ++ids) {
                    if (*ids >= liquid.size() || !liquid[*ids]) continue;
                    const Pos p{x, y, z};
                    queue(p);
                    for (const Pos& d : NEIGHBOURS) queue(p + d);
                }
            }
}

// Queues the cells a write may affect, after checking that liquid is near enough to matter, so
// that building far from water queues nothing. For example, when the floor under a flowing cell is
// dug away, that cell stops resting and the cells beside it lose their feed, though none of them
// touches the dug cell.
void LiquidSystem::on_change(Pos pos, const MapNode& old_node, const MapNode& new_node) {
    if (old_node.id == new_node.id && old_node.param2 == new_node.param2) return;  // light only
    const Registry& reg = world_.registry();
    auto liquid_at = [&](Pos p) { return reg.node(world_.get_raw(p).id).is_liquid(); };
    // The cells whose next state can depend on this one: itself, its neighbours, and the
    // neighbours of the cell above (whether that cell rests on this one).
    bool relevant = reg.node(old_node.id).is_liquid() || reg.node(new_node.id).is_liquid();
    for (size_t i = 0; !relevant && i < NEIGHBOURS.size(); ++i) relevant = liquid_at(pos + NEIGHBOURS[i]);
    for (size_t i = 0; !relevant && i < HORIZONTAL.size(); ++i)
        relevant = liquid_at(pos.above() + HORIZONTAL[i]);
    if (!relevant) return;
    queue(pos);
    for (const Pos& d : NEIGHBOURS) queue(pos + d);
    for (const Pos& d : HORIZONTAL) queue(pos.above() + d);
}

size_t LiquidSystem::step(size_t budget) {
    ++steps_;
    // The count is fixed before the loop, so cells queued by this step's own writes wait for a
    // later step and a stream advances gradually.
    const size_t n = std::min(budget, queue_.size());
    std::vector<Pos> deferred;
    for (size_t i = 0; i < n; ++i) {
        Pos p = queue_.front();
        queue_.pop_front();
        // The flag must go before transform runs: its write queues this same cell again through
        // on_change, and a flag still set would swallow that.
        queued_.erase(p);
        if (!transform(p)) deferred.push_back(p);
    }
    // Deferred cells go back only after the loop, behind everything else. They have used up budget
    // all the same.
    for (const Pos& p : deferred) queue(p);
    return n;
}

// Works out one cell's next state and writes it if it differs. Returns false only when the
// liquid's viscosity makes the cell wait; true means it may leave the queue until something nearby
// changes.
bool LiquidSystem::transform(Pos pos) {
    const Registry& reg = world_.registry();
    MapNode cur = world_.get_raw(pos);
    if (cur.id == CONTENT_IGNORE) return true;
    const NodeDef& cur_def = reg.node(cur.id);
    if (cur_def.liquidtype == LiquidType::Source) return true;  // sources only change by others
    const bool is_flowing = cur_def.liquidtype == LiquidType::Flowing;
    if (!is_flowing && cur.id != CONTENT_AIR && !cur_def.floodable) return true;

    // The liquid this cell belongs to: its own, else the one above, else the strongest beside.
    Kind k;
    if (is_flowing) {
        k = kind(cur.id);
        if (!k.valid) return true;
    } else {
        MapNode above = world_.get_raw(pos.above());
        if (reg.node(above.id).is_liquid() && kind(above.id).valid && kind(above.id).range > 0)
            k = kind(above.id);
        if (!k.valid) {
            int best = 0;  // a level-0 neighbour feeds nothing
            for (const Pos& d : HORIZONTAL) {
                MapNode m = world_.get_raw(pos + d);
                if (!reg.node(m.id).is_liquid()) continue;
                const Kind km = kind(m.id);
                if (!km.valid) continue;
                int c = m.id == km.source ? LIQUID_LEVEL_SOURCE
                                          : (rests(pos + d, km) ? (m.param2 & LIQUID_LEVEL_MASK) : -1);
                if (c > best) {
                    best = c;
                    k = km;
                }
            }
        }
        if (!k.valid) return true;
    }

    // A viscosity of 3 lets cells of this liquid change only when steps_ is a multiple of 3. The
    // check has to follow the choice of k, which supplies the viscosity.
    if (int every = std::max(1, k.viscosity); steps_ % static_cast<uint64_t>(every) != 0)
        return false;

    // What the neighbours call for.
    int sources_beside = 0;
    int best_level = -1;
    for (const Pos& d : HORIZONTAL) {
        MapNode m = world_.get_raw(pos + d);
        if (m.id == k.source) {
            ++sources_beside;
            best_level = LIQUID_LEVEL_SOURCE;
        } else if (m.id == k.flowing && rests(pos + d, k)) {
            best_level = std::max(best_level, m.param2 & LIQUID_LEVEL_MASK);
        }
    }
    MapNode above = world_.get_raw(pos.above());
    MapNode below = world_.get_raw(pos.below());
    enum class Want { Nothing, Source, Flowing } want = Want::Nothing;
    uint8_t want_param2 = 0;
    if (k.range == 0) {
        // The order of these cases matters: a renewable source forms even under falling liquid,
        // and liquid from above wins over a weaker level from the side. An unloaded cell below
        // does not count as ground for a new source.
        want = Want::Nothing;
    } else if (k.renewable && sources_beside >= 2 && below.id != CONTENT_IGNORE &&
               (below.id == k.source || reg.node(below.id).walkable)) {
        want = Want::Source;
    } else if (k.has(above.id)) {
        want = Want::Flowing;
        want_param2 = LIQUID_LEVEL_MAX | LIQUID_FLOW_DOWN;
    } else if (best_level >= 1 && best_level - 1 >= LIQUID_LEVEL_SOURCE - k.range) {
        want = Want::Flowing;
        want_param2 = static_cast<uint8_t>(best_level - 1);
    }

    const std::string& source_name = reg.name_of(k.source);
    const std::string& flowing_name = reg.name_of(k.flowing);
    if (is_flowing) {
        switch (want) {
            case Want::Nothing:
                world_.remove_node(pos);
                break;
            case Want::Source:
                world_.set_node(pos, Node{source_name, 0, 0});
                break;
            case Want::Flowing:
                // A level change of the same kind is no new block: no callbacks, metadata kept.
                if ((cur.param2 & 0x0F) != want_param2)
                    world_.swap_node(pos, Node{flowing_name, cur.param1,
                                               static_cast<uint8_t>((cur.param2 & 0xF0) | want_param2)});
                break;
        }
        return true;
    }

    if (want == Want::Nothing) return true;
    Node newnode = want == Want::Source ? Node{source_name, 0, 0} : Node{flowing_name, 0, want_param2};
    if (cur.id != CONTENT_AIR && cur_def.on_flood) {
        // Copy: the callback may change the registry's view of this cell.
        auto on_flood = cur_def.on_flood;
        // A callback returning true keeps the liquid out. The cell has left the queue by then, so
        // it is tried again only once a change nearby queues it.
        if (on_flood(pos, world_.to_node(cur), newnode)) return true;
    }
    world_.set_node(pos, newnode);
    return true;
}

}  // namespace tessera
