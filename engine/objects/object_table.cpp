/*
 * Owns the players and scripted objects of a world as heap records in creation order, makes and
 * removes them, links them into attachment trees and advances them step by step. Callers mostly
 * hold ids or handles, which find_data turns into records through a small cache in front of a hash
 * map. Removal hides a record from lookups at once but only marks it, and compact frees it outside
 * a step, so pointers held across a callback stay valid while a step runs. Sections reported as
 * written by the world are gathered, and move_all uses them to decide which resting objects must
 * work their motion out again.
 */
#include "engine/objects/object_table.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/setting_table.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/falling_node.h"
#include "engine/objects/motion.h"
#include "engine/objects/object_data.h"
#include "engine/objects/object_index.h"
#include "engine/world/world.h"

namespace tessera {

namespace {

ObjectProperties player_default_properties() {
    ObjectProperties p;
    p.hp_max = 20;
    p.breath_max = 10;
    p.physical = true;
    // Least x, y, z come first, then greatest x, y, z, relative to the position. With y starting
    // at 0 the position lies at the feet, and the body is 1.77 cells tall.
    p.collisionbox = {-0.3, 0.0, -0.3, 0.3, 1.77, 0.3};
    p.selectionbox = {-0.3, 0.0, -0.3, 0.3, 1.77, 0.3};
    p.visual = "upright_sprite";
    p.visual_size = {1, 2, 1};
    p.textures = {"player.png", "player_back.png"};
    p.makes_footstep_sound = true;
    p.stepheight = 0.6;
    p.eye_height = 1.625;
    p.static_save = false;
    return p;
}

// Players keep their heading in the look angle, not in rotation, so attachment asks here instead
// of reading rotation.y.
double yaw_of(const ObjectData& o) {
    return o.player ? o.player->look_horizontal() : o.rotation.y;
}

// The offset turned with the parent's yaw, so that "forward" (+z) follows the parent's look.
Vec3 turned(Vec3 offset, double yaw) {
    // With a yaw of a quarter turn c is 0 and s is 1, so the offset {0, 0, 1} becomes {-1, 0, 0}.
    // The height never changes.
    double c = std::cos(yaw), s = std::sin(yaw);
    return {offset.x * c - offset.z * s, offset.y, offset.x * s + offset.z * c};
}

template <typename Kind>
void register_builtin(Registry& registry) {
    // A kind already registered under this name stays, so content can supply its own before the
    // table is made.
    if (registry.find_entity(Kind::NAME)) return;
    EntityDef def;
    def.name = std::string(":") + Kind::NAME;
    def.initial_properties = Kind::default_properties();
    def.make = [] { return std::make_shared<Kind>(); };
    registry.register_entity(std::move(def));
}

}  // namespace

void register_builtin_entities(Registry& registry) {
    register_builtin<DroppedItem>(registry);
    register_builtin<FallingNode>(registry);
}

ObjectTable::ObjectTable(World& world, Logger& logger)
    : world_(world),
      logger_(logger),
      rng_(std::make_unique<PcgRandom>(0x0b1ec75ull)),
      obstacles_(std::make_unique<ObstacleGrid>()),
      shapes_(std::make_unique<ShapeCache>()),
      index_(std::make_unique<PositionIndex>()) {
    calculate_knockback = &ObjectTable::default_knockback;
    // spawn_item relies on this: add_entity gives the null handle for a name the registry cannot
    // find.
    register_builtin_entities(world_.registry());
    // The callback holds this table's address, so the returned id is kept for the destructor to
    // take the observer out. The nodes are ignored, since resting objects only need to know which
    // section was written.
    observer_id_ = world_.add_change_observer(
        [this](Pos pos, MapNode, MapNode) { note_changed_section(section_of(pos)); });
}

void ObjectTable::declare_settings(SettingTable& table) {
    table.declare("objects", {
        {"enable_damage", SettingType::Bool, "true", 0, 0,
         "players take damage (falls, drowning, hits)"},
        {"item_entity_ttl", SettingType::Number, "900", -NO_LIMIT, NO_LIMIT,
         "seconds before a dropped item vanishes (0 or less: never)"},
        {"movement_gravity", SettingType::Number, "9.81", -NO_LIMIT, NO_LIMIT,
         "downward acceleration of falling players and objects, cells per second squared"},
        {"max_objects_per_block", SettingType::Int, "99", 0, 65535,
         "most objects stored with one map section; the rest are dropped when it is stored"},
    });
    // Run once below for the values in force now, then by the watch when one of the four settings
    // changes. Each run reads all four again.
    auto apply = [this, &table] {
        enable_damage_ = table.get_bool("enable_damage");
        item_entity_ttl_ = table.get_number("item_entity_ttl");
        movement_gravity_ = table.get_number("movement_gravity");
        max_objects_per_block_ = static_cast<int>(table.get_int("max_objects_per_block"));
    };
    apply();
    table.watch({"enable_damage", "item_entity_ttl", "movement_gravity", "max_objects_per_block"},
                apply);
}

// Defined here because destroying the unique_ptr members needs their full types, which the header
// only declares forward.
ObjectTable::~ObjectTable() {
    world_.remove_change_observer(observer_id_);
}

Registry& ObjectTable::registry() {
    return world_.registry();
}

// --- records ----------------------------------------------------------------------------------

ObjectData* ObjectTable::find_data(uint32_t id) const {
    // The low 12 bits pick the slot, so ids 5 and 4101 share slot 5 and displace each other; the
    // id kept in the slot tells them apart.
    IdSlot& slot = id_slots_[id & (ID_SLOTS - 1)];
    if (slot.id == id && slot.data) return slot.data;
    auto it = by_id_.find(id);
    if (it == by_id_.end()) return nullptr;
    // Only found records are cached. An id that is missing now may be handed out later, and a
    // remembered miss would then hide the new object.
    slot = {id, it->second};
    return it->second;
}

ObjectRef ObjectTable::ref(const ObjectData& o) const {
    return ObjectRef(const_cast<ObjectTable*>(this), o.id);
}

void ObjectTable::note_selection_box(const ObjectProperties& props) {
    // The reach of an axis is the larger distance of its two faces from the position: a player's
    // box gives 0.3, 1.77 and 0.3.
    const Box& b = props.selectionbox;
    auto widen = [](double& reach, double lo, double hi) {
        const double r = std::max(std::abs(lo), std::abs(hi));
        // A NaN would get lost in std::max, so a face that is not finite is tested for and makes
        // the whole axis unbounded.
        if (!std::isfinite(lo) || !std::isfinite(hi)) reach = std::numeric_limits<double>::infinity();
        else reach = std::max(reach, r);
    };
    widen(selection_reach_.x, b[0], b[3]);
    widen(selection_reach_.y, b[1], b[4]);
    widen(selection_reach_.z, b[2], b[5]);
}

ObjectRef ObjectTable::get(uint32_t id) const {
    ObjectData* o = find_data(id);
    return o ? ref(*o) : ObjectRef();
}

// objects_ takes ownership while by_id_ keeps a bare pointer, which stays good when the vector
// grows because the record itself sits on the heap. Id 0 is skipped since a parent of 0 means "not
// attached".
ObjectData& ObjectTable::insert(std::unique_ptr<ObjectData> data) {
    // Ids are never handed out twice in a run; after a wrap the ones still in use are skipped.
    while (next_id_ == 0 || by_id_.count(next_id_)) ++next_id_;
    data->id = next_id_++;
    data->order = next_order_++;
    ObjectData& o = *data;
    by_id_.emplace(o.id, &o);
    objects_.push_back(std::move(data));
    ++positions_version_;
    file(o);
    return o;
}

// Frees what remove_object marked. It does nothing while stepping_ is set, because the step's
// loops and callbacks still use those records; step calls it again after clearing the flag.
void ObjectTable::compact() {
    if (!needs_compact_ || stepping_) return;
    // Grid entries are taken out first, while the records they were filed for still exist.
    for (const auto& o : objects_)
        if (o->gone) unfile(*o);
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [](const std::unique_ptr<ObjectData>& o) { return o->gone; }),
                   objects_.end());
    needs_compact_ = false;
}

std::vector<ObjectRef> ObjectTable::all_objects() const {
    std::vector<ObjectRef> out;
    out.reserve(by_id_.size());
    for (const auto& o : objects_)
        if (!o->gone) out.push_back(ref(*o));
    return out;
}

const MoveResult& ObjectTable::last_move(uint32_t id) const {
    // One empty result shared by all unknown ids, so that a reference can be returned in every
    // case.
    static const MoveResult none;
    ObjectData* o = find_data(id);
    return o ? o->move : none;
}

// --- scripted objects -------------------------------------------------------------------------

ObjectRef ObjectTable::make_entity(const EntityDef& def, Vec3 pos, const std::string& staticdata,
                                   double dtime_s) {
    // This local pointer keeps the scripted object alive through on_activate, even if it removes
    // itself there.
    std::shared_ptr<ScriptedObject> entity = def.make ? def.make() : nullptr;
    if (!entity) {
        logger_.error("Object kind \"" + def.name + "\" made no object");
        return {};
    }
    auto data = std::make_unique<ObjectData>();
    data->kind = def.name;
    data->entity = entity;
    data->pos = pos;
    data->props = def.initial_properties;
    note_selection_box(data->props);
    // A negative maximum still starts the object at 0, not below.
    data->hp = std::max(data->props.hp_max, 0);
    data->breath = std::max(data->props.breath_max, 0);
    ObjectData& o = insert(std::move(data));
    uint32_t id = o.id;
    // Handle and name are set before on_activate runs, so that the object can already reach its
    // own record from there.
    entity->object_ = ObjectRef(this, id);
    entity->name_ = def.name;
    entity->on_activate(staticdata, dtime_s);
    // on_activate may have removed the object, so the id is looked up again and the record
    // reference is not used after the call.
    return find_data(id) ? ObjectRef(this, id) : ObjectRef();
}

ObjectRef ObjectTable::add_entity(Vec3 pos, std::string_view name, const std::string& staticdata) {
    const EntityDef* def = registry().find_entity(name);
    if (!def) {
        logger_.warning("Cannot add an object of unknown kind \"" + std::string(name) + "\" at " +
                        vec_to_string(pos));
        return {};
    }
    return make_entity(*def, pos, staticdata, 0);
}

ObjectRef ObjectTable::spawn_item(Vec3 pos, const ItemStack& stack) {
    if (stack.empty()) return {};
    // The stack travels as text in the staticdata, so a drop is made by the same path as any other
    // kind.
    return add_entity(pos, DroppedItem::NAME, DroppedItem::staticdata_for(stack.to_string()));
}

// --- players ----------------------------------------------------------------------------------

ObjectRef ObjectTable::add_player(const std::string& name, Vec3 pos) {
    // emplace below keeps the first entry for a name, so a second player of that name could not be
    // found by it.
    if (name.empty() || find_player(name).is_valid()) return {};
    auto data = std::make_unique<ObjectData>();
    data->player = std::make_unique<Player>(name, registry());
    data->pos = pos;
    data->props = player_default_properties();
    note_selection_box(data->props);
    data->hp = data->props.hp_max;
    data->breath = data->props.breath_max;
    ObjectData& o = insert(std::move(data));
    players_.push_back(o.id);
    player_ids_.emplace(std::string(name), o.id);
    return ref(o);
}

bool ObjectTable::remove_player(std::string_view name) {
    ObjectRef p = find_player(name);
    if (!p.is_valid()) return false;
    remove_object(p.id());
    return true;
}

ObjectRef ObjectTable::find_player(std::string_view name) const {
    auto it = player_ids_.find(name);
    if (it == player_ids_.end()) return {};
    ObjectData* o = find_data(it->second);
    return o ? ref(*o) : ObjectRef();
}

std::vector<ObjectRef> ObjectTable::players() const {
    std::vector<ObjectRef> out;
    out.reserve(players_.size());
    // No lookup is needed: remove_object takes an id out of players_ in the same call that takes
    // it out of by_id_.
    for (uint32_t id : players_) out.emplace_back(const_cast<ObjectTable*>(this), id);
    return out;
}

// --- removal and attachment -------------------------------------------------------------------

void ObjectTable::remove_object(uint32_t id) {
    ObjectData* o = find_data(id);
    if (!o) return;
    // A copy, because each detach_object erases from the record's own list while this loop runs.
    std::vector<uint32_t> children = o->children;
    for (uint32_t c : children) detach_object(c);
    detach_object(id);
    o = find_data(id);  // a detach callback may have removed it already
    if (!o) return;
    // Children attached by those callbacks are let go without further callbacks.
    for (uint32_t c : o->children)
        if (ObjectData* child = find_data(c)) child->parent = 0;
    o->children.clear();
    // From here on the object reads as missing: this flag hides it from passes over objects_, and
    // the erasures below make find_data fail.
    o->gone = true;
    ++removals_;
    by_id_.erase(id);
    // A slot left filled would keep answering with the removed record. The id is compared because
    // the slot may by now serve another object with the same low bits.
    if (IdSlot& slot = id_slots_[id & (ID_SLOTS - 1)]; slot.id == id) slot = {};
    if (o->player) {
        players_.erase(std::remove(players_.begin(), players_.end(), id), players_.end());
        // The name can still be read, since the record is only marked and not yet freed.
        player_ids_.erase(o->player->name());
    }
    needs_compact_ = true;
    // Called last, so that the hook finds the id gone from every lookup.
    if (on_removed_) on_removed_(id);
}

bool ObjectTable::attach_object(uint32_t child, uint32_t parent, std::string bone, Vec3 offset,
                                Vec3 rotation) {
    if (child == parent) return false;
    ObjectData* c = find_data(child);
    ObjectData* p = find_data(parent);
    if (!c || !p) return false;
    // Refuses a loop by walking up from the new parent. If A hangs on B and B is to be attached to
    // A, the walk starts at A, finds its parent is B, the child, and stops.
    for (ObjectData* a = p; a && a->parent != 0; a = find_data(a->parent))
        if (a->parent == child) return false;
    // Already on this parent: only the placement changes, without callbacks, and the position
    // follows at the next follow_parents.
    if (c->parent == parent) {
        c->bone = std::move(bone);
        c->attach_offset = offset;
        c->attach_rotation = rotation;
        return true;
    }
    if (c->parent != 0) {
        detach_object(child);
        // The detach callbacks may have removed either object, so both pointers are fetched again.
        c = find_data(child);
        p = find_data(parent);
        if (!c || !p) return false;
    }
    c->parent = parent;
    c->bone = std::move(bone);
    c->attach_offset = offset;
    c->attach_rotation = rotation;
    c->velocity = {};
    // Placed at once and not only at the next step, so the parent's callback below already sees
    // the child in its place.
    c->pos = p->pos + turned(offset, yaw_of(*p));
    position_changed(child);
    c->disturb();
    p->children.push_back(child);
    // Runs once the link is complete on both sides. The copied pointer keeps the parent's script
    // alive should it remove itself here.
    if (auto e = p->entity) e->on_attach_child(ObjectRef(this, child));
    return true;
}

void ObjectTable::detach_object(uint32_t child) {
    ObjectData* c = find_data(child);
    if (!c || c->parent == 0) return;
    // The link is cleared on both sides before any callback runs, so a nested detach of the same
    // child finds parent 0 and returns without calling back twice.
    uint32_t parent = c->parent;
    c->parent = 0;
    c->bone.clear();
    c->attach_offset = {};
    c->attach_rotation = {};
    c->disturb();
    std::shared_ptr<ScriptedObject> parent_entity;
    if (ObjectData* p = find_data(parent)) {
        p->children.erase(std::remove(p->children.begin(), p->children.end(), child),
                          p->children.end());
        parent_entity = p->entity;
    }
    std::shared_ptr<ScriptedObject> child_entity = c->entity;
    if (parent_entity) parent_entity->on_detach_child(ObjectRef(this, child));
    // The parent's callback may have removed the child, which then gets no on_detach. The handle
    // passed may belong to a parent that is itself gone by now.
    if (child_entity && find_data(child)) child_entity->on_detach(ObjectRef(this, parent));
}

void ObjectTable::follow_parents() {
    for (const auto& up : objects_) {
        ObjectData& o = *up;
        if (o.gone || o.parent == 0) continue;
        // Counted even if the parent stood still: anything kept by version may be remade
        // needlessly but cannot miss a move.
        ++positions_version_;
        // Walk up to the root, then place each link from the top down.
        ObjectData* chain[32];
        int n = 0;
        // For a rider on a cart on a train, chain holds rider, then cart; the loop below runs
        // backwards and places the cart from the train before the rider from the cart. This makes
        // creation order irrelevant. At most 32 links are taken, counted from the object upwards.
        for (ObjectData* a = &o; a && a->parent != 0 && n < 32; a = find_data(a->parent))
            chain[n++] = a;
        for (int i = n - 1; i >= 0; --i) {
            ObjectData* p = find_data(chain[i]->parent);
            if (!p) break;
            chain[i]->pos = p->pos + turned(chain[i]->attach_offset, yaw_of(*p));
            file(*chain[i]);
        }
    }
}

// --- step -------------------------------------------------------------------------------------

void ObjectTable::note_changed_section(Pos section_pos) {
    // Writes come in runs within one section; the rest is sorted out before the motion pass.
    if (!changed_sections_.empty() && changed_sections_.back() == section_pos) return;
    // Only repeats in a row are dropped above: writes to A, A, B, A leave A, B, A until
    // distinct_changed_sections makes it A, B.
    changed_sections_.push_back(section_pos);
    // Many writes between two passes (a generator at work) stay as many entries as sections.
    if (changed_sections_.size() >= 4096 && (changed_sections_.size() & 4095) == 0)
        distinct_changed_sections();
}

void ObjectTable::distinct_changed_sections() {
    std::sort(changed_sections_.begin(), changed_sections_.end());
    changed_sections_.erase(std::unique(changed_sections_.begin(), changed_sections_.end()),
                            changed_sections_.end());
}

bool ObjectTable::near_changed_section(const ObjectData& o) const {
    if (changed_sections_.empty()) return false;
    // One cell around the box covers what its motion reads: the layer it stands on, the step
    // it may climb, and the neighbours that shape a joining block's boxes.
    const Aabb box = Aabb::around(o.pos, o.props.collisionbox);
    const Pos lo = section_of((box.min - Vec3(1, 1, 1)).round());
    const Pos hi = section_of((box.max + Vec3(1, 1, 1)).round());
    const auto within = [&](Pos s) {
        return s.x >= lo.x && s.x <= hi.x && s.y >= lo.y && s.y <= hi.y && s.z >= lo.z &&
               s.z <= hi.z;
    };
    // Picks the cheaper search. A box touching 2 sections per axis spans 8: with 5 changed
    // sections all 5 are tested against the range, with 100 the 8 spanned ones are looked up
    // instead.
    const int64_t spanned = int64_t{hi.x - lo.x + 1} * (hi.y - lo.y + 1) * (hi.z - lo.z + 1);
    if (spanned >= static_cast<int64_t>(changed_sections_.size()))
        return std::any_of(changed_sections_.begin(), changed_sections_.end(), within);
    // binary_search needs the sorted list that move_all prepares before its loop.
    for (int z = lo.z; z <= hi.z; ++z)
        for (int y = lo.y; y <= hi.y; ++y)
            for (int x = lo.x; x <= hi.x; ++x)
                if (std::binary_search(changed_sections_.begin(), changed_sections_.end(),
                                       Pos{x, y, z}))
                    return true;
    return false;
}

void ObjectTable::move_all(double dtime) {
    // Sorts the list, which near_changed_section depends on, and must therefore come before the
    // first object is looked at.
    distinct_changed_sections();
    shapes_->new_step();
    // The obstacles are gathered when the first mover needs them: a world at rest needs none.
    bool obstacles_ready = false;
    auto obstacles = [&] {
        if (!obstacles_ready) {
            obstacles_ready = true;
            obstacles_->clear();
            // Players and attached objects are left out, so they never stand in the way of other
            // movers as obstacles.
            for (const auto& up : objects_) {
                const ObjectData& o = *up;
                if (o.gone || o.player || o.parent != 0) continue;
                if (o.props.physical && o.props.collide_with_objects)
                    obstacles_->add(o.id, Aabb::around(o.pos, o.props.collisionbox));
            }
        }
        return obstacles_.get();
    };
    // Free flight is capped like collision motion, so that one rule says how far a step moves.
    const double free_dtime = std::min(dtime, MAX_MOTION_TIME);
    bool moved = false;
    for (const auto& up : objects_) {
        ObjectData& o = *up;
        if (o.gone) continue;
        if (o.parent != 0) {
            // No motion of its own this step, and a time of 0 tells on_step so; the rest of the
            // last result is kept.
            o.move.motion_time = 0;
            continue;
        }
        if (!steps_now(o)) {
            o.move.motion_time = 0;
            continue;
        }
        Vec3 acc = o.acceleration;
        // acc is a local copy, so gravity is added for this step only and the acceleration set on
        // the object stays as it was.
        if (o.player) acc.y -= movement_gravity_ * o.player->get_physics_override().gravity;
        bool collides = o.player || o.props.physical;
        if (!collides) {
            // Velocity is advanced first and the new value moves the object: from rest at -10 for
            // 0.1 s it becomes -1, and the position changes by -0.1.
            o.velocity += acc * free_dtime;
            const Vec3 before = o.pos;
            o.pos += o.velocity * free_dtime;
            if (o.pos != before) {
                moved = true;
                file(o);
            }
            // Clears a collision result left from when the object was still physical, which would
            // otherwise go on reporting ground contact.
            if (o.move.collides || o.move.touching_ground) o.move = MoveResult{};
            o.move.motion_time = free_dtime;
            continue;
        }
        // Skips the collision work while nothing that held the object in place has changed.
        // Comparing accelerations wakes a player whose gravity factor or the gravity setting
        // changed. Objects standing on other objects are never marked resting, as their support
        // can move without any section being written.
        if (o.resting && o.rest_acceleration == acc && !near_changed_section(o)) {
            o.move.motion_time = free_dtime;
            continue;
        }
        MoveInput in;
        in.box = o.props.collisionbox;
        in.stepheight = o.props.stepheight;
        // Still the previous step's result; it is read before o.move is handed to step_motion for
        // this one.
        in.was_on_ground = o.move.touching_ground;
        in.self_id = o.id;
        in.objects = o.props.collide_with_objects ? obstacles() : nullptr;
        in.shapes = shapes_.get();
        in.table = this;
        const Vec3 before = o.pos;
        const StepMotion m = step_motion(world_, in, dtime, o.pos, o.velocity, acc, o.move);
        // A motion that ended early stood still for the rest: it covered the whole time.
        o.move.motion_time = m.substeps > 0 ? free_dtime : 0;
        if (o.pos != before) {
            moved = true;
            file(o);
        }
        // At rest on blocks: until something changes, every further step gives the same. Only
        // a step that changed nothing from its start counts, so that the result kept for the
        // steps skipped holds no collision of how the object got there (a landing).
        o.resting = m.unchanged && o.move.touching_ground && !o.move.standing_on_object &&
                    o.velocity == Vec3{} && acc.x == 0 && acc.z == 0 && acc.y <= 0;
        // Kept with the player's gravity included, since that sum is what the next pass compares.
        o.rest_acceleration = acc;
    }
    // Only sections written after this pass, such as by on_step callbacks, count for the next one.
    changed_sections_.clear();
    if (moved) ++positions_version_;
    // Comes after the loop, when every unattached object has its final position for this step.
    follow_parents();
}

void ObjectTable::step(double dtime) {
    // A callback that calls step again gets nothing, as a nested pass would run over the lists in
    // use.
    if (stepping_) return;
    compact();
    stepping_ = true;
    // Advanced before any callback, so that without a clock game_time() already includes this step
    // there.
    own_time_ += dtime;
    move_all(dtime);

    // Objects made during this step wait for the next one.
    std::vector<uint32_t> ids;
    ids.reserve(objects_.size());
    for (const auto& o : objects_)
        if (!o->gone && o->entity && steps_now(*o)) ids.push_back(o->id);
    // The ids are gathered beforehand because on_step may add objects and so reallocate objects_;
    // those removed meanwhile fail the lookup and are passed over.
    for (uint32_t id : ids) {
        ObjectData* o = find_data(id);
        if (!o) continue;
        // The record outlives this call even when the object removes itself (freed after the
        // step), so its move result can be handed over by reference.
        std::shared_ptr<ScriptedObject> e = o->entity;
        e->on_step(dtime, o->move);
    }

    // A copy, since the ticks can lead to a player's removal, which erases from players_.
    std::vector<uint32_t> players = players_;
    for (uint32_t id : players)
        if (ObjectData* o = find_data(id)) player_ticks(*o, dtime);

    stepping_ = false;
    compact();
}

}  // namespace tessera
