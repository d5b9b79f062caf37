// Objects going into and coming out of their sections' stored lists.
//
// A section in play has handed its stored list over to the table (the list is empty while
// its objects are live); store_all writes the list back from the live objects and leaves them
// in play, deactivate_section writes it and removes them.
#include <algorithm>
#include <optional>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/env/active_area.h"
#include "engine/objects/object_data.h"
#include "engine/objects/object_table.h"
#include "engine/world/world.h"

namespace tessera {

namespace {

// The object as its section stores it; nothing for objects without static_save and for
// those that saving removed.
std::optional<StoredObject> stored_form(const ObjectTable& table, uint32_t id, StaticReason reason) {
    ObjectData* o = table.find_data(id);
    if (!o || !o->props.static_save) return std::nullopt;
    std::string data = o->entity ? o->entity->get_staticdata(reason) : std::string();
    if (!(o = table.find_data(id))) return std::nullopt;
    return StoredObject{o->kind, o->pos, std::move(data), table.game_time()};
}

// Equal but for the time each was stored at: a save that finds the same objects keeps the
// list as written.
bool same_objects(const std::vector<StoredObject>& a, const std::vector<StoredObject>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const StoredObject& x, const StoredObject& y) {
                          return x.name == y.name && x.pos == y.pos && x.staticdata == y.staticdata;
                      });
}

}  // namespace

std::vector<uint32_t> ObjectTable::objects_of_section(Pos section_pos) const {
    std::vector<uint32_t> out;
    for (const auto& o : objects_)
        if (!o->gone && !o->player && section_of(o->pos.round()) == section_pos)
            out.push_back(o->id);
    return out;
}

void ObjectTable::activate_section(Pos section_pos) {
    if (!active_sections_.insert(section_pos).second) return;
    note_active(section_pos);
    note_changed_section(section_pos);  // cells that read as "ignore" may have arrived
    MapSection* s = world_.map().section(section_pos);
    if (!s || s->objects().empty()) return;
    std::vector<StoredObject> stored = std::move(s->objects());
    s->objects().clear();
    s->set_dirty();
    const double stamp = s->timestamp();
    std::vector<std::string> unknown;
    for (StoredObject& so : stored) {
        if (!so.pos.within_map_limit()) {
            logger_.warning("A stored object \"" + so.name + "\" of section " +
                            pos_to_string(section_pos) + " lies outside the map at " +
                            vec_to_string(so.pos) + "; it is left as stored");
            held_[section_pos].push_back(std::move(so));
            continue;
        }
        const EntityDef* def = registry().find_entity(so.name);
        if (!def) {
            // Kept as it is, so that it comes back once its kind exists again.
            if (std::find(unknown.begin(), unknown.end(), so.name) == unknown.end())
                unknown.push_back(so.name);
            held_[section_pos].push_back(std::move(so));
            continue;
        }
        // Records that carry no time of their own were stored with their section.
        const double stored_at = so.stored_time != TIMESTAMP_UNDEFINED ? so.stored_time : stamp;
        const double dtime_s =
            stored_at != TIMESTAMP_UNDEFINED ? std::max(0.0, game_time() - stored_at) : 0;
        make_entity(*def, so.pos, so.staticdata, dtime_s);
    }
    if (!unknown.empty()) {
        std::string names;
        for (const std::string& n : unknown) names += (names.empty() ? "\"" : ", \"") + n + "\"";
        logger_.warning("Section " + pos_to_string(section_pos) +
                        " keeps its stored objects of unknown kinds " + names + " as they are");
    }
}

void ObjectTable::deactivate_section(Pos section_pos) {
    MapSection* s = world_.map().section(section_pos);
    std::vector<uint32_t> ids = objects_of_section(section_pos);
    if (!s) {
        // No section to hold them: they stay in play rather than being lost.
        if (!ids.empty())
            logger_.warning("Objects at section " + pos_to_string(section_pos) +
                            " stay in play: the section does not exist");
        active_sections_.erase(section_pos);
        held_.erase(section_pos);
        return;
    }
    std::vector<StoredObject> out;
    if (auto held = held_.extract(section_pos)) out = std::move(held.mapped());
    for (uint32_t id : ids)
        if (auto so = stored_form(*this, id, StaticReason::Unload)) out.push_back(std::move(*so));
    for (uint32_t id : ids) remove_object(id);
    if ((s = world_.map().section(section_pos))) {
        // In play, the list only holds what store_all mirrored of these same objects.
        if (active_sections_.count(section_pos)) s->objects().clear();
        for (auto& so : out) s->objects().push_back(std::move(so));
        s->set_timestamp(game_time());
        s->set_dirty();
    }
    active_sections_.erase(section_pos);
}

void ObjectTable::store_all(bool ask_all) {
    // Those outside the area are due to leave: they go now rather than bring a section that
    // is out of play back into it.
    if (area_ && !area_->everything()) leave_outside_area();
    // Objects that wandered into sections not in play: bring those sections in first, so that
    // rewriting their lists from the live objects loses none of their stored ones.
    std::vector<Pos> wandered;
    for (const auto& o : objects_) {
        if (o->gone || o->player || !o->props.static_save) continue;
        Pos sp = section_of(o->pos.round());
        if (!active_sections_.count(sp) && world_.map().has_section(sp) &&
            std::find(wandered.begin(), wandered.end(), sp) == wandered.end())
            wandered.push_back(sp);
    }
    for (const Pos& sp : wandered) activate_section(sp);

    // The objects to store, in creation order, each with the section it stands in now.
    struct Live {
        uint32_t id;
        Pos section;
    };
    std::vector<Live> live;
    std::unordered_map<Pos, std::vector<const ObjectData*>, PosHash> by_section;
    for (const auto& o : objects_) {
        if (o->gone || o->player || !o->props.static_save) continue;
        const Pos sp = section_of(o->pos.round());
        live.push_back({o->id, sp});
        by_section[sp].push_back(o.get());
    }
    // The sections whose lists may need writing: those with objects to store, those whose
    // list was written with objects (they may have none now) and those holding objects.
    std::erase_if(mirrored_, [this](const Pos& sp) { return !active_sections_.count(sp); });
    for (const Pos& sp : mirrored_) by_section[sp];
    for (const auto& [sp, held] : held_) by_section[sp];

    const size_t limit = static_cast<size_t>(std::max(0, max_objects_per_block_));
    // A section whose cells are unchanged and whose objects are the kinds and places it
    // stores (held ones first, to the limit) can only differ in their saved states: unless
    // every state is asked for, it is left as stored and its objects are not asked.
    auto stored_as_is = [&](Pos sp, const std::vector<const ObjectData*>& objects) {
        const MapSection* s = world_.map().section(sp);
        if (!s || s->dirty()) return false;
        const std::vector<StoredObject>& stored = s->objects();
        auto held = held_.find(sp);
        const size_t held_count = held == held_.end() ? 0 : held->second.size();
        if (stored.size() != std::min(limit, held_count + objects.size())) return false;
        for (size_t i = 0; i < stored.size(); ++i) {
            if (i < held_count) {
                const StoredObject& h = held->second[i];
                if (h.name != stored[i].name || h.pos != stored[i].pos || h.staticdata != stored[i].staticdata)
                    return false;
                continue;
            }
            const ObjectData& o = *objects[i - held_count];
            if (o.kind != stored[i].name || o.pos != stored[i].pos) return false;
        }
        return true;
    };
    std::unordered_map<Pos, std::vector<StoredObject>, PosHash> lists;
    for (const auto& [sp, objects] : by_section)
        if (ask_all || !stored_as_is(sp, objects)) {
            auto held = held_.find(sp);
            lists[sp] = held == held_.end() ? std::vector<StoredObject>{} : held->second;
        }
    by_section.clear();
    for (const Live& l : live) {
        if (!lists.count(l.section)) continue;
        auto so = stored_form(*this, l.id, StaticReason::Save);
        if (!so) continue;
        // Its saved state may have moved it; it joins the list written for where it stands.
        auto it = lists.find(section_of(so->pos.round()));
        (it != lists.end() ? it->second : lists[l.section]).push_back(std::move(*so));
    }
    // The objects stay in play; only what is written is held to the limit (first made first).
    for (auto& [sp, list] : lists)
        if (list.size() > limit) list.resize(limit);
    for (auto& [sp, list] : lists) {
        MapSection* s = world_.map().section(sp);
        if (!s) {
            if (!list.empty())
                logger_.warning(std::to_string(list.size()) + " objects at section " +
                                pos_to_string(sp) + " are not stored: the section does not exist");
            continue;
        }
        if (list.empty()) mirrored_.erase(sp);
        else if (active_sections_.count(sp)) mirrored_.insert(sp);
        if (same_objects(s->objects(), list)) continue;
        // An object that only ages (a resting item) need not rewrite its section at every save.
        const bool states_only = std::equal(
            list.begin(), list.end(), s->objects().begin(), s->objects().end(),
            [](const StoredObject& a, const StoredObject& b) { return a.name == b.name && a.pos == b.pos; });
        s->objects() = std::move(list);
        if (states_only) s->set_states_stale();
        else s->set_dirty();
    }
}

std::vector<StoredObject> ObjectTable::stored_objects(Pos section_pos) const {
    // A section in play lends its list to the live objects (what it holds mirrors them).
    if (active_sections_.count(section_pos)) {
        auto it = held_.find(section_pos);
        return it == held_.end() ? std::vector<StoredObject>{} : it->second;
    }
    const MapSection* s = world_.map().section(section_pos);
    return s ? s->objects() : std::vector<StoredObject>{};
}

}  // namespace tessera
