#pragma once
// The voxel map: 16x16x16 sections of compact cells, each section with its block metadata,
// block timers, stored objects and the game time it was last current. Cells of sections that
// do not exist read as "ignore".
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/pos.h"
#include "engine/world/node_meta.h"
#include "engine/world/node_timer.h"

namespace tessera {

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
    bool operator==(const StoredObject&) const = default;
};

class MapSection {
public:
    explicit MapSection(Pos section_pos = {}, MapNode fill = {});

    Pos pos() const { return pos_; }
    Pos origin() const { return section_origin(pos_); }

    // Cell index: x fastest, then y, then z.
    static constexpr int index(int x, int y, int z) { return x | (y << 4) | (z << 8); }
    // The index of any world cell within its own section.
    static constexpr int index_of(Pos cell) { return index(cell.x & 15, cell.y & 15, cell.z & 15); }
    static constexpr Pos local_pos(int i) { return {i & 15, (i >> 4) & 15, (i >> 8) & 15}; }
    Pos cell_pos(int i) const { return origin() + local_pos(i); }

    MapNode get(int i) const { return {ids_[i], param1_[i], param2_[i]}; }
    void set(int i, MapNode n) {
        ids_[i] = n.id;
        param1_[i] = n.param1;
        param2_[i] = n.param2;
        dirty_ = true;
    }
    void fill(MapNode n);

    // The compact arrays, for bulk readers and writers (who set the dirty flag themselves).
    ContentId* ids() { return ids_; }
    const ContentId* ids() const { return ids_; }
    uint8_t* param1s() { return param1_; }
    const uint8_t* param1s() const { return param1_; }
    uint8_t* param2s() { return param2_; }
    const uint8_t* param2s() const { return param2_; }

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
    const NodeTimerState* find_timer(int i) const;
    void set_timer(int i, NodeTimerState t);
    bool remove_timer(int i);
    std::map<uint16_t, NodeTimerState>& timers() { return timers_; }
    const std::map<uint16_t, NodeTimerState>& timers() const { return timers_; }

    std::vector<StoredObject>& objects() { return objects_; }
    const std::vector<StoredObject>& objects() const { return objects_; }

    // Game time at which the section was last current (TIMESTAMP_UNDEFINED when never).
    double timestamp() const { return timestamp_; }
    void set_timestamp(double t) { timestamp_ = t; }

    // Changed since it was last stored.
    bool dirty() const { return dirty_; }
    void set_dirty(bool d = true) { dirty_ = d; }

    // Same cells, metadata (compared as tables), timers, objects and timestamp; the dirty
    // flag is not part of the content.
    bool same_content(const MapSection& o) const;

private:
    Pos pos_;
    ContentId ids_[SECTION_VOLUME];
    uint8_t param1_[SECTION_VOLUME];
    uint8_t param2_[SECTION_VOLUME];
    std::map<uint16_t, NodeMeta> metas_;
    std::map<uint16_t, NodeTimerState> timers_;
    std::vector<StoredObject> objects_;
    double timestamp_ = TIMESTAMP_UNDEFINED;
    bool dirty_ = false;
};

// Sections by section position, with recent lookups cached so that reads around one place
// cost a comparison rather than a hash lookup.
class Map {
public:
    Map() = default;
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    MapNode get(Pos cell) const {
        const MapSection* s = cached(section_of(cell));
        return s->get(MapSection::index_of(cell));  // the missing-section stand-in reads "ignore"
    }
    // false where no section exists. Marks the section dirty.
    bool set(Pos cell, MapNode n) {
        MapSection* s = cached(section_of(cell));
        if (s == missing_) return false;
        s->set(MapSection::index_of(cell), n);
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
    // Every section position, sorted (x, then y, then z) so that passes over the map are
    // deterministic.
    std::vector<Pos> section_positions() const;

private:
    // A direct-mapped cache of recent lookups: any 4x4x4 block of sections fits without
    // collisions. Missing sections are cached too, as a shared stand-in section of "ignore"
    // cells, so a read needs no null test. Every change of `sections_` goes through
    // remember(), so each slot always holds the true answer for its position: the hot path
    // has one well-predicted branch and no validity flag.
    struct CacheSlot {
        Pos pos;
        MapSection* section;
    };
    static constexpr size_t CACHE_SLOTS = 64;
    static size_t slot_of(Pos p) {
        return static_cast<size_t>((p.x & 3) | ((p.y & 3) << 2) | ((p.z & 3) << 4));
    }
    static std::array<CacheSlot, CACHE_SLOTS> empty_cache();
    // The stand-in for missing sections (never written: set() and section() check for it).
    static MapSection* missing();
    static bool same(Pos a, Pos b) { return ((a.x ^ b.x) | (a.y ^ b.y) | (a.z ^ b.z)) == 0; }
    MapSection* cached(Pos section_pos) const {
        const CacheSlot& slot = cache_[slot_of(section_pos)];
        if (same(slot.pos, section_pos)) [[likely]]
            return slot.section;
        return fill_slot(section_pos);
    }
    MapSection* fill_slot(Pos section_pos) const;
    MapSection* lookup(Pos section_pos) const {
        MapSection* s = cached(section_pos);
        return s == missing_ ? nullptr : s;
    }
    void remember(Pos section_pos, MapSection* s) const {
        cache_[slot_of(section_pos)] = CacheSlot{section_pos, s ? s : missing_};
    }

    std::unordered_map<Pos, std::unique_ptr<MapSection>, PosHash> sections_;
    MapSection* const missing_ = missing();
    mutable std::array<CacheSlot, CACHE_SLOTS> cache_ = empty_cache();
};

}  // namespace tessera
