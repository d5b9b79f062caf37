#pragma once
// The voxel map: 16x16x16 sections of compact cells, each section with its block metadata,
// block timers, stored objects and the game time it was last current. Cells of sections that
// do not exist read as "ignore".
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/pos.h"
#include "engine/world/node_meta.h"
#include "engine/world/node_timer.h"

namespace tessera {

class Map;
class MapSection;

// Told of each section that comes into a map (made, loaded or put in place of another) and of
// each that leaves it (taken out, replaced or cleared away), while the leaving one still exists:
// what keeps pointers to sections keeps them true through these.
class SectionWatcher {
public:
    virtual void section_arrived(MapSection& section) = 0;
    virtual void section_leaving(MapSection& section) = 0;
    // The section's kind_mask() changed (a kind came into it or its last cell went), so that
    // a copy of the mask kept beside the section's pointer stays true.
    virtual void section_kinds_changed(MapSection& /*section*/) {}

protected:
    ~SectionWatcher() = default;
};

struct MapNode {
    ContentId id = CONTENT_AIR;
    uint8_t param1 = 0;  // light byte
    uint8_t param2 = 0;  // orientation byte
    bool operator==(const MapNode&) const = default;
};

constexpr int SECTION_SIZE = 16;
constexpr int SECTION_VOLUME = SECTION_SIZE * SECTION_SIZE * SECTION_SIZE;
// A section that was never stored or made current carries no timestamp.
constexpr double TIMESTAMP_UNDEFINED = -1;

// Floor division by 16 (arithmetic shift, right for negative cells too).
constexpr Pos section_of(Pos cell) { return {cell.x >> 4, cell.y >> 4, cell.z >> 4}; }
constexpr Pos section_origin(Pos section_pos) {
    return {section_pos.x * SECTION_SIZE, section_pos.y * SECTION_SIZE, section_pos.z * SECTION_SIZE};
}

// An object saved with the section it stands in while that section is not in play.
struct StoredObject {
    std::string name;
    Vec3 pos;
    std::string staticdata;
    // The game time it was stored at (TIMESTAMP_UNDEFINED: not known).
    double stored_time = TIMESTAMP_UNDEFINED;
    bool operator==(const StoredObject&) const = default;
};

class MapSection {
public:
    explicit MapSection(Pos section_pos = {}, MapNode fill = {});
    // New sections holding a box of whole sections given as flat arrays (x fastest, then y,
    // then z; `minp` a section origin), with their kind counts and marked changed: what a
    // generator hands over, made on its own thread. No `param1s`: a light byte of 0.
    static std::vector<std::unique_ptr<MapSection>> cut_box(Pos minp, Pos extent, const ContentId* ids,
                                                            const uint8_t* param1s, const uint8_t* param2s);
    // A section moved elsewhere belongs to no map.
    MapSection(MapSection&&) = default;
    MapSection& operator=(MapSection&&) = default;

    Pos pos() const { return pos_; }
    Pos origin() const { return section_origin(pos_); }

    // Cell index: x fastest, then y, then z.
    static constexpr int index(int x, int y, int z) { return x | (y << 4) | (z << 8); }
    // The index of any world cell within its own section.
    static constexpr int index_of(Pos cell) { return index(cell.x & 15, cell.y & 15, cell.z & 15); }
    static constexpr Pos local_pos(int i) { return {i & 15, (i >> 4) & 15, (i >> 8) & 15}; }
    Pos cell_pos(int i) const { return origin() + local_pos(i); }

    MapNode get(int i) const {
        const Cells& c = *cells_;
        return {c.ids[i], c.param1[i], c.param2[i]};
    }
    void set(int i, MapNode n) {
        if (shared_ || !dirty_) [[unlikely]] before_write();
        Cells& c = *cells_;
        if (c.ids[i] != n.id) move_count(c.ids[i], n.id);
        c.ids[i] = n.id;
        c.param1[i] = n.param1;
        c.param2[i] = n.param2;
    }
    void fill(MapNode n);

    // The compact arrays, for bulk readers and writers (who set the dirty flag themselves).
    // Kinds are written in bulk through rewrite_ids(), which keeps the kind counts true. A
    // writable array is good until the section is next copied.
    const ContentId* ids() const { return cells_->ids; }
    template <class Write>
    void rewrite_ids(Write&& write) {
        own_cells();
        write(static_cast<ContentId*>(cells_->ids));
        count_kinds();
    }
    uint8_t* param1s() {
        own_cells();
        return cells_->param1;
    }
    const uint8_t* param1s() const { return cells_->param1; }
    uint8_t* param2s() {
        own_cells();
        return cells_->param2;
    }
    const uint8_t* param2s() const { return cells_->param2; }

    // How many cells hold each kind, so that a pass looking for some kinds skips the sections
    // without them. Every write of a kind keeps it true.
    struct KindCount {
        ContentId id;
        uint16_t count;
    };
    // In no particular order; no entry has a zero count.
    const std::vector<KindCount>& kind_counts() const { return kinds_; }
    // The kinds present as bits (id mod 64), kept beside the position so that a pass over many
    // sections tells those holding none of its kinds from the first bytes of each.
    uint64_t kind_mask() const { return kind_mask_; }
    static constexpr uint64_t kind_bit(ContentId id) { return uint64_t{1} << (id & 63); }
    int count_of(ContentId id) const;

    // --- block metadata by cell index ------------------------------------------------------
    NodeMeta* find_meta(int i);
    const NodeMeta* find_meta(int i) const;
    NodeMeta& get_meta(int i);  // made empty when absent
    bool remove_meta(int i);
    std::map<uint16_t, NodeMeta>& metas() { return metas_; }
    const std::map<uint16_t, NodeMeta>& metas() const { return metas_; }
    // Drops metadata that counts as empty (no fields, no non-empty lists).
    void prune_empty_meta();

    // --- block timers by cell index --------------------------------------------------------
    // Reads give the elapsed time as of now, also while the map's schedule runs the timers.
    std::optional<NodeTimerState> find_timer(int i) const;
    void set_timer(int i, NodeTimerState t);
    bool remove_timer(int i);
    // Every timer by cell index.
    std::vector<std::pair<uint16_t, NodeTimerState>> timers() const;
    bool has_timers() const { return !timers_.empty(); }

    std::vector<StoredObject>& objects() { return objects_; }
    const std::vector<StoredObject>& objects() const { return objects_; }

    // Game time at which the section was last current (TIMESTAMP_UNDEFINED when never).
    double timestamp() const { return timestamp_; }
    void set_timestamp(double t) { timestamp_ = t; }

    // Changed since it was last stored. A section of a map turning dirty joins the map's
    // dirty set.
    bool dirty() const { return dirty_; }
    void set_dirty(bool d = true) {
        if (!d) dirty_ = states_stale_ = false;
        else if (!dirty_) mark_dirty();
    }

    // Only the saved states of its stored objects changed since it was last stored (a resting
    // item's age), nothing else: a periodic save may write it less often than a changed one.
    // Cleared with the dirty flag; a section turning so joins the map's list of them.
    bool states_stale() const { return states_stale_; }
    void set_states_stale();

    // An unowned copy of the content, timers as of now: what a save encodes off the main thread.
    // The cells are shared with the copy until either writes them, and the writer then takes
    // a copy of its own first: taking a copy costs the metadata, timers and objects, and the
    // cells only of a section written while the copy lives. The copy's cells may be read on
    // another thread while this section is written on its own.
    std::unique_ptr<MapSection> copy() const;

    // Same cells, metadata (compared as tables), timers, objects and timestamp; the dirty
    // flag is not part of the content.
    bool same_content(const MapSection& o) const;

private:
    struct Unfilled {};
    MapSection(Pos section_pos, Unfilled) : pos_(section_pos) {}
    void move_count(ContentId from, ContentId to);
    void count_kinds();
    // After a change of the kinds: the map's watchers hear of a mask that is not `before`.
    void kinds_moved(uint64_t before);
    friend class Map;
    friend class NodeTimerSchedule;
    // The map holding the section and the section's place in its timer schedule; neither
    // moves with the section.
    struct Owner {
        Map* map = nullptr;
        bool timers_running = false;  // the timers are in the map's schedule
        bool timers_woken = false;    // among the schedule's waiting sections
        Owner() = default;
        Owner(const Owner&) {}
        Owner& operator=(const Owner&) { return *this; }
    };
    // A running timer's elapsed time is as of `mark` on the schedule's clock.
    struct TimerSlot {
        NodeTimerState state;
        double mark = 0;
    };
    void mark_dirty();
    // Before a cell write: cells of its own, and the section marked dirty.
    void before_write();
    // Cells no copy shares: copied first if one does.
    void own_cells() {
        if (shared_) [[unlikely]] unshare();
    }
    void unshare();
    NodeTimerState live(const TimerSlot& slot) const;

    void mask_kinds();

    struct Cells {
        ContentId ids[SECTION_VOLUME];
        uint8_t param1[SECTION_VOLUME];
        uint8_t param2[SECTION_VOLUME];
    };

    Pos pos_;
    uint64_t kind_mask_ = 0;
    // Held by copies too while `shared_`. Only the thread owning the section makes or drops
    // copies, so the count read there is exact; a copy read elsewhere is never written.
    std::shared_ptr<Cells> cells_;
    mutable bool shared_ = false;
    std::map<uint16_t, NodeMeta> metas_;
    std::map<uint16_t, TimerSlot> timers_;
    std::vector<StoredObject> objects_;
    std::vector<KindCount> kinds_;
    double timestamp_ = TIMESTAMP_UNDEFINED;
    bool dirty_ = false;
    bool states_stale_ = false;
    Owner owner_;
};

// Sections by section position, with recent lookups cached so that reads around one place
// cost a comparison rather than a hash lookup.
class Map {
public:
    Map() = default;
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    MapNode get(Pos cell) const {
        const Hit h = cached_cell(cell);
        return h.section->get(h.index);  // the missing-section stand-in reads "ignore"
    }
    // false where no section exists. Marks the section dirty.
    bool set(Pos cell, MapNode n) {
        const Hit h = cached_cell(cell);
        if (h.section == missing_) return false;
        h.section->set(h.index, n);
        return true;
    }
    // Writes, creating the section (filled with air) when missing: for generators.
    void set_create(Pos cell, MapNode n) {
        ensure_section(section_of(cell)).set(MapSection::index_of(cell), n);
    }

    MapSection* section(Pos section_pos) { return lookup(section_pos); }
    const MapSection* section(Pos section_pos) const { return lookup(section_pos); }
    MapSection* section_at(Pos cell) { return lookup(section_of(cell)); }
    const MapSection* section_at(Pos cell) const { return lookup(section_of(cell)); }
    bool has_section(Pos section_pos) const { return lookup(section_pos) != nullptr; }
    // The section, created with `fill` when missing.
    MapSection& ensure_section(Pos section_pos, MapNode fill = {});
    // Puts a loaded section in place (replacing any section of that position).
    MapSection& insert_section(std::unique_ptr<MapSection> section);
    // Takes a section out of the map (nothing when absent).
    std::unique_ptr<MapSection> take_section(Pos section_pos);
    bool remove_section(Pos section_pos) { return take_section(section_pos) != nullptr; }
    void clear();

    size_t section_count() const { return sections_.size(); }
    // Grows whenever a section is taken out or replaced: a section pointer read while it
    // stays the same is still good.
    uint64_t removals() const { return removals_; }
    // The dirty sections, sorted: what a save writes. Kept as sections turn dirty, so finding
    // them costs what changed rather than a pass over every loaded section.
    std::vector<Pos> dirty_sections();
    // The sections, sorted, whose only change is their objects' saved states (not dirty).
    std::vector<Pos> states_stale_sections();
    // The running block timers of the sections in the map, by due time.
    NodeTimerSchedule& timer_schedule() { return timer_schedule_; }
    // Every section position, sorted (x, then y, then z) so that passes over the map are
    // deterministic.
    std::vector<Pos> section_positions() const;

    // A watcher must be removed before it goes, and the map must outlive it.
    void add_watcher(SectionWatcher& w) { watchers_.push_back(&w); }
    void remove_watcher(SectionWatcher& w) { std::erase(watchers_, &w); }

private:
    friend class MapSection;
    void tell_arrived(MapSection& s) {
        for (SectionWatcher* w : watchers_) w->section_arrived(s);
    }
    void tell_leaving(MapSection& s) {
        for (SectionWatcher* w : watchers_) w->section_leaving(s);
    }
    void tell_kinds_changed(MapSection& s) {
        for (SectionWatcher* w : watchers_) w->section_kinds_changed(s);
    }
    void adopt(MapSection& s);
    void release(MapSection& s);

    // A direct-mapped cache of recent lookups: any 4x4x4 block of sections fits without
    // collisions. Missing sections are cached too, as a shared stand-in section of "ignore"
    // cells, so a read needs no null test. Every change of `sections_` goes through
    // remember(), so each slot always holds the true answer for its position: the hot path
    // has one well-predicted branch and no validity flag.
    struct CacheSlot {
        Pos origin;  // first cell of the section
        MapSection* section;
    };
    static constexpr size_t CACHE_SLOTS = 64;
    static size_t slot_of_cell(Pos c) {
        return static_cast<size_t>(((c.x >> 4) & 3) | ((c.y >> 2) & 12) | (c.z & 48));
    }
    // Section positions that hold cells: only those can be cached (their origins fit in int32).
    static bool cacheable(Pos sp) {
        constexpr int32_t lim = 1 << 27;
        return sp.x >= -lim && sp.x < lim && sp.y >= -lim && sp.y < lim && sp.z >= -lim && sp.z < lim;
    }
    static std::array<CacheSlot, CACHE_SLOTS> empty_cache();
    // The stand-in for missing sections (never written: set() and section() check for it).
    static MapSection* missing();
    struct Hit {
        MapSection* section;
        int index;
    };
    Hit cached_cell(Pos cell) const {
        const CacheSlot& slot = cache_[slot_of_cell(cell)];
        // Within the slot's section the coordinates agree above their low four bits, and the
        // differences are the cell's coordinates inside the section.
        const uint32_t dx = static_cast<uint32_t>(cell.x ^ slot.origin.x);
        const uint32_t dy = static_cast<uint32_t>(cell.y ^ slot.origin.y);
        const uint32_t dz = static_cast<uint32_t>(cell.z ^ slot.origin.z);
        if ((dx | dy | dz) < 16) [[likely]]
            return {slot.section, static_cast<int>(dx | (dy << 4) | (dz << 8))};
        return {fill_slot(section_of(cell)), MapSection::index_of(cell)};
    }
    MapSection* fill_slot(Pos section_pos) const;
    MapSection* lookup(Pos section_pos) const {
        MapSection* s;
        if (cacheable(section_pos)) [[likely]]
            s = cached_cell(section_origin(section_pos)).section;
        else
            s = find_uncached(section_pos);
        return s == missing_ ? nullptr : s;
    }
    MapSection* find_uncached(Pos section_pos) const;
    void remember(Pos section_pos, MapSection* s) const {
        if (!cacheable(section_pos)) return;
        const Pos o = section_origin(section_pos);
        cache_[slot_of_cell(o)] = CacheSlot{o, s ? s : missing_};
    }

    std::unordered_map<Pos, std::unique_ptr<MapSection>, PosHash> sections_;
    // Positions of sections that turned dirty since the last dirty_sections() (some may be
    // clean or gone again by then).
    std::vector<Pos> dirty_;
    std::vector<Pos> states_stale_;  // as dirty_, for MapSection::states_stale()
    NodeTimerSchedule timer_schedule_;
    MapSection* const missing_ = missing();
    uint64_t removals_ = 0;
    std::vector<SectionWatcher*> watchers_;
    mutable std::array<CacheSlot, CACHE_SLOTS> cache_ = empty_cache();
};

}  // namespace tessera
