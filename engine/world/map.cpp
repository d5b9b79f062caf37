#include "engine/world/map.h"

#include <algorithm>

namespace tessera {

MapSection::MapSection(Pos section_pos, MapNode fill_with) : pos_(section_pos) { fill(fill_with); }

void MapSection::fill(MapNode n) {
    std::fill(std::begin(ids_), std::end(ids_), n.id);
    std::fill(std::begin(param1_), std::end(param1_), n.param1);
    std::fill(std::begin(param2_), std::end(param2_), n.param2);
    set_dirty();
}

void MapSection::mark_dirty() {
    dirty_ = true;
    if (owner_.map) owner_.map->dirty_.push_back(pos_);
}

NodeMeta* MapSection::find_meta(int i) {
    auto it = metas_.find(static_cast<uint16_t>(i));
    return it == metas_.end() ? nullptr : &it->second;
}

const NodeMeta* MapSection::find_meta(int i) const {
    auto it = metas_.find(static_cast<uint16_t>(i));
    return it == metas_.end() ? nullptr : &it->second;
}

NodeMeta& MapSection::get_meta(int i) { return metas_[static_cast<uint16_t>(i)]; }

bool MapSection::remove_meta(int i) {
    if (metas_.erase(static_cast<uint16_t>(i)) == 0) return false;
    set_dirty();
    return true;
}

void MapSection::prune_empty_meta() {
    std::erase_if(metas_, [](const auto& kv) { return kv.second.empty(); });
}

const NodeTimerState* MapSection::find_timer(int i) const {
    auto it = timers_.find(static_cast<uint16_t>(i));
    return it == timers_.end() ? nullptr : &it->second;
}

void MapSection::set_timer(int i, NodeTimerState t) {
    timers_[static_cast<uint16_t>(i)] = t;
    set_dirty();
}

bool MapSection::remove_timer(int i) {
    if (timers_.erase(static_cast<uint16_t>(i)) == 0) return false;
    set_dirty();
    return true;
}

bool MapSection::same_content(const MapSection& o) const {
    if (pos_ != o.pos_ || timestamp_ != o.timestamp_ || timers_ != o.timers_ || objects_ != o.objects_)
        return false;
    if (!std::equal(std::begin(ids_), std::end(ids_), std::begin(o.ids_)) ||
        !std::equal(std::begin(param1_), std::end(param1_), std::begin(o.param1_)) ||
        !std::equal(std::begin(param2_), std::end(param2_), std::begin(o.param2_)))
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
    if (s.dirty_) dirty_.push_back(s.pos_);
}

MapSection& Map::ensure_section(Pos section_pos, MapNode fill) {
    if (MapSection* s = lookup(section_pos)) return *s;
    auto& slot = sections_[section_pos];
    slot = std::make_unique<MapSection>(section_pos, fill);
    remember(section_pos, slot.get());
    adopt(*slot);
    return *slot;
}

MapSection& Map::insert_section(std::unique_ptr<MapSection> section) {
    Pos p = section->pos();
    auto& slot = sections_[p];
    if (slot) slot->owner_.map = nullptr;
    slot = std::move(section);
    remember(p, slot.get());
    adopt(*slot);
    return *slot;
}

std::unique_ptr<MapSection> Map::take_section(Pos section_pos) {
    auto it = sections_.find(section_pos);
    if (it == sections_.end()) return nullptr;
    std::unique_ptr<MapSection> out = std::move(it->second);
    sections_.erase(it);
    remember(section_pos, nullptr);
    out->owner_.map = nullptr;
    return out;
}

void Map::clear() {
    sections_.clear();
    dirty_.clear();
    cache_ = empty_cache();
}

std::vector<Pos> Map::dirty_sections() {
    std::sort(dirty_.begin(), dirty_.end());
    dirty_.erase(std::unique(dirty_.begin(), dirty_.end()), dirty_.end());
    std::erase_if(dirty_, [this](Pos p) {
        const MapSection* s = section(p);
        return !s || !s->dirty();
    });
    return dirty_;
}

std::vector<Pos> Map::section_positions() const {
    std::vector<Pos> out;
    out.reserve(sections_.size());
    for (const auto& kv : sections_) out.push_back(kv.first);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace tessera
