/*
 * Keeps the block sections and the map that owns them in step. A cell write takes private cells if
 * they are shared, marks the section dirty, adjusts the kind counts, and through the owning map
 * tells watchers when the kind mask changes. Sections enter through adopt() and leave through
 * release(), which tie them to the map's timer schedule; adopt() also lists those already dirty.
 * Each change of the section table must also correct the lookup cache, because cached reads trust
 * their slot without checking the table.
 */
#include "engine/world/map.h"

#include <algorithm>

namespace tessera {

// No map owns the section yet, so fill() sets the dirty flag without listing the position; adopt()
// lists it later.
MapSection::MapSection(Pos section_pos, MapNode fill_with) : pos_(section_pos) { fill(fill_with); }

void MapSection::fill(MapNode n) {
    // Every cell is written: a shared block is left to its copies, not copied.
    if (!cells_ || shared_) cells_ = std::make_shared<Cells>();
    shared_ = false;
    std::fill(std::begin(cells_->ids), std::end(cells_->ids), n.id);
    std::fill(std::begin(cells_->param1), std::end(cells_->param1), n.param1);
    std::fill(std::begin(cells_->param2), std::end(cells_->param2), n.param2);
    kinds_.assign(1, KindCount{n.id, static_cast<uint16_t>(SECTION_VOLUME)});
    const uint64_t before = kind_mask_;
    kind_mask_ = kind_bit(n.id);
    kinds_moved(before);
    set_dirty();
}

// Compares masks, not kinds: ids 1 and 65 share a bit, so a section whose last cell of 1 becomes
// its first of 65 keeps its mask and no watcher is told.
void MapSection::kinds_moved(uint64_t before) {
    if (kind_mask_ != before && owner_.map) owner_.map->tell_kinds_changed(*this);
}

// Each extent must be a multiple of 16, as whole rows of 16 cells are copied. With extent
// 32x16x16, ystride is 32 and zstride 512; the second section (sx = 16) takes its row y = 1, z = 0
// from flat index 16 + 32 = 48.
std::vector<std::unique_ptr<MapSection>> MapSection::cut_box(Pos minp, Pos extent, const ContentId* ids,
                                                             const uint8_t* param1s, const uint8_t* param2s) {
    const size_t ystride = static_cast<size_t>(extent.x), zstride = ystride * static_cast<size_t>(extent.y);
    std::vector<std::unique_ptr<MapSection>> out;
    out.reserve(static_cast<size_t>(extent.x / 16) * static_cast<size_t>(extent.y / 16) *
                static_cast<size_t>(extent.z / 16));
    for (int sz = 0; sz < extent.z; sz += 16)
        for (int sy = 0; sy < extent.y; sy += 16)
            for (int sx = 0; sx < extent.x; sx += 16) {
                std::unique_ptr<MapSection> s(new MapSection(section_of(minp + Pos{sx, sy, sz}), Unfilled{}));
                s->cells_ = std::make_shared_for_overwrite<Cells>();  // every cell is written below
                Cells& c = *s->cells_;
                int si = 0;
                for (int z = 0; z < 16; ++z) {
                    size_t bi = static_cast<size_t>(sz + z) * zstride + static_cast<size_t>(sy) * ystride +
                                static_cast<size_t>(sx);
                    for (int y = 0; y < 16; ++y, bi += ystride, si += 16) {
                        std::copy_n(ids + bi, 16, c.ids + si);
                        std::copy_n(param2s + bi, 16, c.param2 + si);
                        if (param1s) std::copy_n(param1s + bi, 16, c.param1 + si);
                        else std::fill_n(c.param1 + si, 16, uint8_t{0});
                    }
                }
                s->count_kinds();
                // Set directly because no map owns the section; adopt() reads the flag when the
                // section is inserted.
                s->dirty_ = true;
                out.push_back(std::move(s));
            }
    return out;
}

void MapSection::mark_dirty() {
    dirty_ = true;
    if (owner_.map) owner_.map->dirty_.push_back(pos_);
}

void MapSection::before_write() {
    own_cells();
    if (!dirty_) mark_dirty();
}

// Once the copies are gone the use count is back to 1 and clearing the flag is enough; otherwise
// the cells are duplicated and the old block stays with the copies.
void MapSection::unshare() {
    // A copy that is gone leaves the block to this section alone.
    if (cells_.use_count() > 1) cells_ = std::make_shared<Cells>(*cells_);
    shared_ = false;
}

void MapSection::set_states_stale() {
    // A dirty section is saved whole anyway, so staleness adds nothing to it.
    if (dirty_ || states_stale_) return;
    states_stale_ = true;
    if (owner_.map) owner_.map->states_stale_.push_back(pos_);
}

std::unique_ptr<MapSection> MapSection::copy() const {
    std::unique_ptr<MapSection> c(new MapSection(pos_, Unfilled{}));
    c->cells_ = cells_;
    // Both sides are flagged, so whichever writes first goes through unshare(). The flag is
    // mutable because this method is const.
    c->shared_ = shared_ = true;
    c->metas_ = metas_;
    // Elapsed times are frozen at their current values with mark 0, since the copy has no map and
    // so no clock to measure from.
    for (const auto& [i, slot] : timers_) c->timers_.emplace(i, TimerSlot{live(slot), 0});
    c->objects_ = objects_;
    c->kinds_ = kinds_;
    c->kind_mask_ = kind_mask_;
    c->timestamp_ = timestamp_;
    return c;
}

int MapSection::count_of(ContentId id) const {
    for (const KindCount& k : kinds_)
        if (k.id == id) return k.count;
    return 0;
}

// set() calls this before storing the new id, so a watcher told from here still reads the old id
// in that cell.
void MapSection::move_count(ContentId from, ContentId to) {
    const uint64_t before = kind_mask_;
    for (size_t k = 0; k < kinds_.size(); ++k)
        if (kinds_[k].id == from) {
            if (--kinds_[k].count == 0) {
                // The last entry fills the gap, so removal shifts nothing but changes the order of
                // the entries.
                kinds_[k] = kinds_.back();
                kinds_.pop_back();
                // The mask is rebuilt rather than the bit cleared, because another kind present
                // may share that bit (ids 1 and 65).
                mask_kinds();
            }
            break;
        }
    bool counted = false;
    for (KindCount& k : kinds_)
        if (k.id == to) {
            ++k.count;
            counted = true;
            break;
        }
    if (!counted) {
        kinds_.push_back(KindCount{to, 1});
        kind_mask_ |= kind_bit(to);
    }
    // Told once, after both halves, so watchers see the net change only.
    kinds_moved(before);
}

void MapSection::mask_kinds() {
    kind_mask_ = 0;
    for (const KindCount& k : kinds_) kind_mask_ |= kind_bit(k.id);
}

void MapSection::count_kinds() {
    const uint64_t before = kind_mask_;
    kinds_.clear();
    // Runs of one kind are the rule (air, stone), so the table is consulted once per run.
    for (int i = 0; i < SECTION_VOLUME;) {
        const ContentId id = cells_->ids[i];
        int end = i + 1;
        while (end < SECTION_VOLUME && cells_->ids[end] == id) ++end;
        // The longest run is the whole section, 4096 cells, which fits in 16 bits, as does any sum
        // of runs.
        const auto run = static_cast<uint16_t>(end - i);
        bool found = false;
        for (KindCount& k : kinds_)
            if (k.id == id) {
                k.count = static_cast<uint16_t>(k.count + run);
                found = true;
                break;
            }
        if (!found) kinds_.push_back(KindCount{id, run});
        i = end;
    }
    mask_kinds();
    kinds_moved(before);
}

NodeMeta* MapSection::find_meta(int i) {
    auto it = metas_.find(static_cast<uint16_t>(i));
    return it == metas_.end() ? nullptr : &it->second;
}

const NodeMeta* MapSection::find_meta(int i) const {
    auto it = metas_.find(static_cast<uint16_t>(i));
    return it == metas_.end() ? nullptr : &it->second;
}

// An entry made here does not mark the section dirty; a caller that fills it has to do that.
NodeMeta& MapSection::get_meta(int i) { return metas_[static_cast<uint16_t>(i)]; }

bool MapSection::remove_meta(int i) {
    if (metas_.erase(static_cast<uint16_t>(i)) == 0) return false;
    set_dirty();
    return true;
}

void MapSection::prune_empty_meta() {
    std::erase_if(metas_, [](const auto& kv) { return kv.second.empty(); });
}

// While the schedule runs the timers, the stored elapsed time is as of the mark: 2 stored at mark
// 10 reads as 5 when the clock shows 13. A running section must have a map, which is used here
// without a test.
NodeTimerState MapSection::live(const TimerSlot& slot) const {
    if (!owner_.timers_running) return slot.state;
    const double now = owner_.map->timer_schedule_.clock();
    return {slot.state.timeout, slot.state.elapsed + (now - slot.mark)};
}

std::optional<NodeTimerState> MapSection::find_timer(int i) const {
    auto it = timers_.find(static_cast<uint16_t>(i));
    if (it == timers_.end()) return std::nullopt;
    return live(it->second);
}

std::vector<std::pair<uint16_t, NodeTimerState>> MapSection::timers() const {
    std::vector<std::pair<uint16_t, NodeTimerState>> out;
    out.reserve(timers_.size());
    for (const auto& [i, slot] : timers_) out.emplace_back(i, live(slot));
    return out;
}

void MapSection::set_timer(int i, NodeTimerState t) {
    const auto index = static_cast<uint16_t>(i);
    auto [it, fresh] = timers_.try_emplace(index);
    if (owner_.timers_running) {
        NodeTimerSchedule& schedule = owner_.map->timer_schedule_;
        // The schedule is given the old mark and state, so this has to come before the slot is
        // overwritten.
        if (!fresh) schedule.erase(*this, index, it->second.mark, it->second.state);
        it->second = {t, schedule.clock()};
        schedule.insert(*this, index, it->second.mark, t);
    } else {
        it->second = {t, 0};
        // Outside the schedule the state is stored as given, and the map, if there is one, is told
        // that this section has a timer.
        if (owner_.map) owner_.map->timer_schedule_.wake(*this);
    }
    set_dirty();
}

bool MapSection::remove_timer(int i) {
    auto it = timers_.find(static_cast<uint16_t>(i));
    if (it == timers_.end()) return false;
    if (owner_.timers_running) {
        NodeTimerSchedule& schedule = owner_.map->timer_schedule_;
        schedule.erase(*this, it->first, it->second.mark, it->second.state);
        timers_.erase(it);
        // With its last timer gone, the section has nothing left to run in the schedule.
        if (timers_.empty()) schedule.freeze(*this);
    } else {
        timers_.erase(it);
    }
    set_dirty();
    return true;
}

bool MapSection::same_content(const MapSection& o) const {
    // Timers are compared by their elapsed time as of now, so a running timer can equal a frozen
    // one.
    if (pos_ != o.pos_ || timestamp_ != o.timestamp_ || timers() != o.timers() || objects_ != o.objects_)
        return false;
    const Cells &a = *cells_, &b = *o.cells_;
    if (!std::equal(std::begin(a.ids), std::end(a.ids), std::begin(b.ids)) ||
        !std::equal(std::begin(a.param1), std::end(a.param1), std::begin(b.param1)) ||
        !std::equal(std::begin(a.param2), std::end(a.param2), std::begin(b.param2)))
        return false;
    // Empty metadata is the same as none.
    auto non_empty = [](const std::map<uint16_t, NodeMeta>& m) {
        std::map<uint16_t, Value> out;
        for (const auto& [i, meta] : m)
            if (!meta.empty()) out.emplace(i, meta.to_table());
        return out;
    };
    return non_empty(metas_) == non_empty(o.metas_);
}

MapSection* Map::missing() {
    static MapSection stand_in({0, 0, 0}, MapNode{CONTENT_IGNORE, 0, 0});
    return &stand_in;
}

// Gives each slot a true answer for an empty map, with an origin that belongs in that slot.
// Section (1, 2, 3) has origin (16, 32, 48) and lands in slot 1 + 8 + 48 = 57. Zeroed slots would
// instead match cells near the origin and hand out a null section.
std::array<Map::CacheSlot, Map::CACHE_SLOTS> Map::empty_cache() {
    std::array<CacheSlot, CACHE_SLOTS> c;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            for (int z = 0; z < 4; ++z) {
                const Pos o = section_origin({x, y, z});
                c[slot_of_cell(o)] = CacheSlot{o, missing()};
            }
    return c;
}

MapSection* Map::find_uncached(Pos section_pos) const {
    auto it = sections_.find(section_pos);
    return it == sections_.end() ? missing_ : it->second.get();
}

MapSection* Map::fill_slot(Pos section_pos) const {
    MapSection* s = find_uncached(section_pos);
    remember(section_pos, s);
    return s;
}

void Map::adopt(MapSection& s) {
    s.owner_.map = this;
    // Flags set while the section had no map were never listed, so they are listed now.
    if (s.dirty_) dirty_.push_back(s.pos_);
    if (s.states_stale_) states_stale_.push_back(s.pos_);
    timer_schedule_.wake(s);
}

void Map::release(MapSection& s) {
    // Detached while owner_.map is still set, since live() reads the clock through that pointer
    // for running timers.
    timer_schedule_.detach(s);
    s.owner_.map = nullptr;
}

MapSection& Map::ensure_section(Pos section_pos, MapNode fill) {
    if (MapSection* s = lookup(section_pos)) return *s;
    auto& slot = sections_[section_pos];
    slot = std::make_unique<MapSection>(section_pos, fill);
    // The lookup above may have cached this position as missing; without this, reads would go on
    // seeing "ignore".
    remember(section_pos, slot.get());
    adopt(*slot);
    tell_arrived(*slot);
    return *slot;
}

// The section must not be null. A replaced one is announced and released while it still exists,
// because the move assignment below destroys it.
MapSection& Map::insert_section(std::unique_ptr<MapSection> section) {
    Pos p = section->pos();
    auto& slot = sections_[p];
    if (slot) {
        ++removals_;
        tell_leaving(*slot);
        release(*slot);
    }
    slot = std::move(section);
    remember(p, slot.get());
    adopt(*slot);
    tell_arrived(*slot);
    return *slot;
}

std::unique_ptr<MapSection> Map::take_section(Pos section_pos) {
    auto it = sections_.find(section_pos);
    if (it == sections_.end()) return nullptr;
    tell_leaving(*it->second);
    std::unique_ptr<MapSection> out = std::move(it->second);
    sections_.erase(it);
    ++removals_;
    remember(section_pos, nullptr);
    release(*out);
    return out;
}

void Map::clear() {
    // Rises by one however many sections go; holders of pointers only need to see that it changed.
    if (!sections_.empty()) ++removals_;
    if (!watchers_.empty())
        for (auto& kv : sections_) tell_leaving(*kv.second);
    timer_schedule_.clear();
    sections_.clear();
    dirty_.clear();
    states_stale_.clear();
    // Old slots would point at destroyed sections.
    cache_ = empty_cache();
}

// The list is tidied, not emptied: a section still dirty stays for the next call, as mark_dirty()
// will not list it again. One saved and then changed again is listed twice, and sorting first lets
// unique drop the repeat.
std::vector<Pos> Map::dirty_sections() {
    std::sort(dirty_.begin(), dirty_.end());
    dirty_.erase(std::unique(dirty_.begin(), dirty_.end()), dirty_.end());
    std::erase_if(dirty_, [this](Pos p) {
        const MapSection* s = section(p);
        return !s || !s->dirty();
    });
    return dirty_;
}

std::vector<Pos> Map::states_stale_sections() {
    std::sort(states_stale_.begin(), states_stale_.end());
    states_stale_.erase(std::unique(states_stale_.begin(), states_stale_.end()), states_stale_.end());
    std::erase_if(states_stale_, [this](Pos p) {
        const MapSection* s = section(p);
        // A section that has also turned dirty can be dropped for good, because clearing its dirty
        // flag clears the stale flag too and a later set_states_stale() lists it anew.
        return !s || !s->states_stale() || s->dirty();
    });
    return states_stale_;
}

std::vector<Pos> Map::section_positions() const {
    std::vector<Pos> out;
    out.reserve(sections_.size());
    for (const auto& kv : sections_) out.push_back(kv.first);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace tessera
