// Objects in and out of play: the active area decides which objects step and which leave.
//
// An object is in play while the section of its attachment root lies in the area; players
// never leave. Objects outside the area are found once a second of game time (so that one
// that walked out goes as well as those of a section the area left), asked their state with
// Unload and stored in their root's section; an attachment is not stored, each object comes
// back on its own. Players never leave, nor what carries one.
#include <algorithm>
#include <map>

#include "engine/core/log.h"
#include "engine/env/active_area.h"
#include "engine/objects/object_data.h"
#include "engine/objects/object_table.h"
#include "engine/world/world.h"

namespace tessera {

namespace {

constexpr double LEAVE_PASS_SECONDS = 1.0;

}  // namespace

bool ObjectTable::in_play(Pos section_pos) const {
    return !area_ || area_->contains(section_pos);
}

const ObjectData& ObjectTable::root_of(const ObjectData& o) const {
    const ObjectData* r = &o;
    // Attachment chains are short and free of loops (attach_object refuses one); the bound
    // only guards against a broken record.
    for (int n = 0; n < 64 && r->parent != 0; ++n) {
        const ObjectData* p = find_data(r->parent);
        if (!p) break;
        r = p;
    }
    return *r;
}

bool ObjectTable::steps_now(const ObjectData& o) const {
    if (!area_ || area_->everything() || o.player) return true;
    const ObjectData& r = root_of(o);
    return r.player || area_->contains(section_of(r.pos.round()));
}

int ObjectTable::count_in_section(Pos section_pos) const {
    const uint64_t version = positions_version_ + removals_;
    if (version != section_counts_version_) {
        section_counts_.clear();
        for (const auto& o : objects_)
            if (!o->gone && !o->player) ++section_counts_[section_of(o->pos.round())];
        section_counts_version_ = version;
    }
    auto it = section_counts_.find(section_pos);
    return it == section_counts_.end() ? 0 : it->second;
}

void ObjectTable::update_play(double dtime) {
    if (!area_) return;
    // Sections that entered the area (or arrived inside it) bring their objects first. The
    // area's revision moves with every change of it, sections arriving included.
    if (area_->revision() != area_revision_) {
        area_revision_ = area_->revision();
        for (Pos sp : area_->loaded_sections())
            if (!active_sections_.count(sp)) activate_section(sp);
    }
    if (area_->everything()) return;
    leave_timer_ += dtime > 0 ? dtime : 0;
    if (leave_timer_ < LEAVE_PASS_SECONDS) return;
    leave_timer_ = 0;
    leave_outside_area();
}

void ObjectTable::retire_section(Pos sp) {
    active_sections_.erase(sp);
    auto held = held_.extract(sp);
    MapSection* s = world_.map().section(sp);
    if (!s) return;
    // In play, the list only holds what store_all mirrored of live objects: each of them is
    // stored anew as it leaves.
    std::vector<StoredObject> list;
    if (held) list = std::move(held.mapped());
    if (s->objects() != list) {
        s->objects() = std::move(list);
        s->set_dirty();
    }
}

void ObjectTable::note_active(Pos sp) {
    if (area_ && !area_->contains(sp)) outside_active_.push_back(sp);
}

void ObjectTable::leave_outside_area() {
    // The sections in play that lie outside: those that left the area since the last pass, or
    // came into play outside it; all of them only when the area was set anew.
    std::vector<Pos> left;
    auto outside = [&](Pos sp) { return active_sections_.count(sp) && !area_->contains(sp); };
    const ActiveArea::LeftSince since = area_->left_since(area_left_serial_);
    area_left_serial_ = area_->left_serial();
    if (since.everything) {
        for (const Pos& sp : active_sections_)
            if (!area_->contains(sp)) left.push_back(sp);
    } else {
        for (const Pos* p = since.begin; p != since.end; ++p)
            if (outside(*p)) left.push_back(*p);
        for (Pos sp : outside_active_)
            if (outside(sp)) left.push_back(sp);
    }
    outside_active_.clear();
    std::sort(left.begin(), left.end());
    left.erase(std::unique(left.begin(), left.end()), left.end());
    for (Pos sp : left) retire_section(sp);

    std::vector<uint32_t> roots;
    for (const auto& o : objects_) {
        if (o->gone || o->player) continue;
        if (o->parent != 0 && find_data(o->parent)) continue;
        if (!area_->contains(section_of(o->pos.round()))) roots.push_back(o->id);
    }
    if (!roots.empty()) leave(roots, StaticReason::Unload);
}

void ObjectTable::leave_all(StaticReason reason) {
    std::vector<Pos> sections(active_sections_.begin(), active_sections_.end());
    std::sort(sections.begin(), sections.end());
    for (Pos sp : sections) retire_section(sp);
    std::vector<uint32_t> roots;
    for (const auto& o : objects_) {
        if (o->gone || o->player) continue;
        if (o->parent != 0 && find_data(o->parent)) continue;
        roots.push_back(o->id);
    }
    leave(roots, reason);
}

MapSection* ObjectTable::section_for_storing(Pos sp) {
    MapSection* s = world_.map().section(sp);
    if (s || !make_section_) return s;
    make_section_(sp);
    return world_.map().section(sp);
}

void ObjectTable::leave(const std::vector<uint32_t>& roots, StaticReason reason) {
    std::map<Pos, std::vector<StoredObject>> lists;  // in map order, for a stable log
    std::vector<uint32_t> leaving;
    size_t kept = 0;
    for (uint32_t root : roots) {
        ObjectData* r = find_data(root);
        if (!r) continue;
        // The tree, the root first. One that carries a player stays while the player does.
        std::vector<uint32_t> tree{root};
        bool carries_player = false;
        for (size_t i = 0; i < tree.size(); ++i)
            if (ObjectData* o = find_data(tree[i]))
                for (uint32_t c : o->children)
                    if (ObjectData* child = find_data(c)) {
                        if (child->player) carries_player = true;
                        else tree.push_back(c);
                    }
        if (carries_player) continue;
        const Pos sp = section_of(r->pos.round());
        if (!section_for_storing(sp)) {
            ++kept;
            continue;
        }
        for (uint32_t id : tree) {
            ObjectData* o = find_data(id);
            if (!o || !o->props.static_save) continue;
            std::string data = o->entity ? o->entity->get_staticdata(reason) : std::string();
            if (!(o = find_data(id))) continue;  // its saved state removed it
            lists[sp].push_back(StoredObject{o->kind, o->pos, std::move(data), game_time()});
        }
        leaving.insert(leaving.end(), tree.begin(), tree.end());
    }
    // Children first, so that no parent goes while a child still hangs on it.
    for (auto it = leaving.rbegin(); it != leaving.rend(); ++it) remove_object(*it);
    for (auto& [sp, list] : lists) {
        MapSection* s = world_.map().section(sp);
        if (!s) continue;
        const size_t count = list.size();
        if (const size_t dropped = append_stored(*s, std::move(list)))
            logger_.warning(std::to_string(dropped) + " of " + std::to_string(count) +
                            " objects leaving play at section " + pos_to_string(sp) +
                            " are dropped: a section stores at most " +
                            std::to_string(max_objects_per_block_) + " (max_objects_per_block)");
    }
    if (kept)
        logger_.warning(std::to_string(kept) +
                        " objects stay in play: their section cannot be made present");
}

size_t ObjectTable::append_stored(MapSection& s, std::vector<StoredObject> list) {
    const size_t limit = static_cast<size_t>(std::max(0, max_objects_per_block_));
    const size_t room = s.objects().size() >= limit ? 0 : limit - s.objects().size();
    const size_t dropped = list.size() > room ? list.size() - room : 0;
    list.resize(list.size() - dropped);
    if (list.empty()) return dropped;
    for (StoredObject& so : list) s.objects().push_back(std::move(so));
    s.set_dirty();
    return dropped;
}

}  // namespace tessera
