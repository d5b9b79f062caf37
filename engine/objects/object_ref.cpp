/*
 * Turns a handle's table pointer and id into reads and writes on the object's record. Each call
 * looks the record up afresh through data_of, so a handle stores no record pointer and notices
 * when its object has gone. Calls that touch only the record are done here; those with wider
 * effects, such as punches, attachment, health and removal, are passed to the table by id or
 * record. The player calls further down go through player() and fall back to an empty or zero
 * value when it gives null. Changes to position, velocity, acceleration and properties also call
 * disturb on the record, while changes to rotation do not.
 */
#include "engine/objects/object_ref.h"

#include <algorithm>

#include "engine/content/inventory.h"
#include "engine/core/log.h"
#include "engine/objects/object_data.h"
#include "engine/objects/object_table.h"

namespace tessera {

namespace {

// The one place where a handle becomes a record. The table test comes first because a
// default-constructed handle has a null table. The result is meant for the current call only and
// is looked up again in the next.
ObjectData* data_of(ObjectTable* table, uint32_t id) {
    return table ? table->find_data(id) : nullptr;
}

}  // namespace

bool ObjectRef::is_valid() const {
    return data_of(table_, id_) != nullptr;
}

bool ObjectRef::is_player() const {
    ObjectData* o = data_of(table_, id_);
    return o && o->is_player();
}

std::string ObjectRef::get_player_name() const {
    ObjectData* o = data_of(table_, id_);
    return o && o->player ? o->player->name() : std::string();
}

std::string ObjectRef::get_entity_name() const {
    ObjectData* o = data_of(table_, id_);
    return o ? o->kind : std::string();
}

ScriptedObject* ObjectRef::entity() const {
    ObjectData* o = data_of(table_, id_);
    return o ? o->entity.get() : nullptr;
}

Player* ObjectRef::player() const {
    ObjectData* o = data_of(table_, id_);
    return o ? o->player.get() : nullptr;
}

// --- position and motion --------------------------------------------------------------------

std::optional<Vec3> ObjectRef::get_pos() const {
    ObjectData* o = data_of(table_, id_);
    if (!o) return std::nullopt;
    return o->pos;
}

void ObjectRef::set_pos(Vec3 pos) const {
    if (ObjectData* o = data_of(table_, id_)) {
        // A position from a hand-edited record or a package's arithmetic must not carry the
        // object off the map: it stays where it is.
        if (!pos.within_map_limit()) {
            const std::string who = o->player ? "player " + o->player->name() : o->kind;
            table_->logger().warning("refusing to move " + who + " to " + vec_to_string(pos) +
                                     ", beyond the map");
            return;
        }
        // The table is told by id alone, so the record already has to hold the new position by
        // then. A refused position has returned above, leaving record and table untouched.
        o->pos = pos;
        table_->position_changed(id_);
        o->disturb();
    }
}

void ObjectRef::move_to(Vec3 pos, bool) const {
    set_pos(pos);
}

std::optional<Vec3> ObjectRef::get_velocity() const {
    ObjectData* o = data_of(table_, id_);
    if (!o) return std::nullopt;
    return o->velocity;
}

void ObjectRef::set_velocity(Vec3 v) const {
    if (ObjectData* o = data_of(table_, id_)) {
        o->velocity = v;
        o->disturb();
    }
}

void ObjectRef::add_velocity(Vec3 v) const {
    if (ObjectData* o = data_of(table_, id_)) {
        o->velocity += v;
        o->disturb();
    }
}

std::optional<Vec3> ObjectRef::get_acceleration() const {
    ObjectData* o = data_of(table_, id_);
    if (!o) return std::nullopt;
    return o->acceleration;
}

void ObjectRef::set_acceleration(Vec3 a) const {
    if (ObjectData* o = data_of(table_, id_)) {
        o->acceleration = a;
        o->disturb();
    }
}

// For a player the record's own rotation is not read: pitch and yaw come from the look, and roll
// is always 0.
std::optional<Vec3> ObjectRef::get_rotation() const {
    ObjectData* o = data_of(table_, id_);
    if (!o) return std::nullopt;
    if (o->player) return Vec3(o->player->look_vertical(), o->player->look_horizontal(), 0);
    return o->rotation;
}

void ObjectRef::set_rotation(Vec3 r) const {
    ObjectData* o = data_of(table_, id_);
    if (!o) return;
    // A player's rotation is its look (get_rotation reads it from there).
    if (o->player) {
        // Only x and y have a place in a look. A roll passed for a player is dropped and reads
        // back as 0.
        o->player->set_look_vertical(r.x);
        o->player->set_look_horizontal(r.y);
    } else {
        o->rotation = r;
    }
}

// Goes through get_rotation so that a player's yaw comes from the look here too.
std::optional<double> ObjectRef::get_yaw() const {
    auto r = get_rotation();
    if (!r) return std::nullopt;
    return r->y;
}

// Changes the yaw alone; pitch and roll stay as they are, unlike with set_rotation, which replaces
// them.
void ObjectRef::set_yaw(double yaw) const {
    ObjectData* o = data_of(table_, id_);
    if (!o) return;
    if (o->player)
        o->player->set_look_horizontal(yaw);
    else
        o->rotation.y = yaw;
}

// --- looks ----------------------------------------------------------------------------------

std::optional<ObjectProperties> ObjectRef::get_properties() const {
    ObjectData* o = data_of(table_, id_);
    if (!o) return std::nullopt;
    return o->props;
}

// Points into the record, so a later set_properties shows through a pointer taken earlier, whereas
// the copy from get_properties stays as it was.
const ObjectProperties* ObjectRef::properties() const {
    ObjectData* o = data_of(table_, id_);
    return o ? &o->props : nullptr;
}

void ObjectRef::set_properties(const ObjectProperties& props) const {
    ObjectData* o = data_of(table_, id_);
    if (!o) return;
    o->props = props;
    table_->note_selection_box(props);
    // Only ever lowers the values: with hp_max 10, an hp of 20 becomes 10 and an hp of 5 stays 5.
    // A negative maximum counts as 0. The cut is written straight to the record and does not pass
    // through set_hp_of, so it carries no reason.
    o->hp = std::min(o->hp, std::max(props.hp_max, 0));
    o->breath = std::min(o->breath, std::max(props.breath_max, 0));
    o->disturb();
}

void ObjectRef::set_animation(FrameRange frames, double speed, double blend, bool loop) const {
    if (ObjectData* o = data_of(table_, id_))
        o->animation = ObjectAnimation{frames, speed, blend, loop};
}

// Nothing comes back both when the object is gone and when no animation was set; is_valid tells
// the two apart.
std::optional<ObjectAnimation> ObjectRef::get_animation() const {
    ObjectData* o = data_of(table_, id_);
    if (!o) return std::nullopt;
    return o->animation;
}

void ObjectRef::set_texture_mod(std::string mod) const {
    if (ObjectData* o = data_of(table_, id_)) o->texture_mod = std::move(mod);
}

std::string ObjectRef::get_texture_mod() const {
    ObjectData* o = data_of(table_, id_);
    return o ? o->texture_mod : std::string();
}

// --- health ---------------------------------------------------------------------------------

ArmorGroups ObjectRef::get_armor_groups() const {
    ObjectData* o = data_of(table_, id_);
    return o ? o->armor : ArmorGroups{};
}

void ObjectRef::set_armor_groups(ArmorGroups groups) const {
    if (ObjectData* o = data_of(table_, id_)) o->armor = std::move(groups);
}

// A gone object reads 0, just like a present one with no health left.
int ObjectRef::get_hp() const {
    ObjectData* o = data_of(table_, id_);
    return o ? o->hp : 0;
}

void ObjectRef::set_hp(int hp) const {
    set_hp(hp, HpChangeReason{});
}

void ObjectRef::set_hp(int hp, const HpChangeReason& reason) const {
    if (ObjectData* o = data_of(table_, id_)) table_->set_hp_of(*o, hp, reason);
}

HitParams ObjectRef::punch(const ObjectRef& puncher, double time_from_last_punch,
                           const ToolCapabilities& tool_caps, std::optional<Vec3> dir) const {
    // Only the struck object has to exist here. The puncher is handed on unchecked, so
    // punch_object may receive a null handle or one whose object has gone.
    if (!data_of(table_, id_)) return {};
    return table_->punch_object(id_, puncher, time_from_last_punch, tool_caps, dir);
}

void ObjectRef::right_click(const ObjectRef& clicker) const {
    if (data_of(table_, id_)) table_->right_click_object(id_, clicker);
}

// --- attachment -----------------------------------------------------------------------------

bool ObjectRef::set_attach(const ObjectRef& parent, std::string bone, Vec3 offset,
                           Vec3 rotation) const {
    // Ids mean something only within their own table, so a parent from another table is refused
    // before its id is used. A null parent fails the same test, as its table is null and this
    // one's is not. A removed parent of the same table passes here and is left to attach_object.
    if (!data_of(table_, id_) || parent.table_ != table_) return false;
    return table_->attach_object(id_, parent.id_, std::move(bone), offset, rotation);
}

void ObjectRef::set_detach() const {
    if (data_of(table_, id_)) table_->detach_object(id_);
}

std::optional<Attachment> ObjectRef::get_attach() const {
    ObjectData* o = data_of(table_, id_);
    // A parent id of 0 means not attached.
    if (!o || o->parent == 0) return std::nullopt;
    return Attachment{ObjectRef(table_, o->parent), o->bone, o->attach_offset, o->attach_rotation};
}

// The handles are built from a copy of the child ids, so a caller may detach or remove children
// while walking the result.
std::vector<ObjectRef> ObjectRef::get_children() const {
    std::vector<ObjectRef> out;
    if (ObjectData* o = data_of(table_, id_))
        for (uint32_t c : o->children) out.emplace_back(table_, c);
    return out;
}

void ObjectRef::remove() const {
    ObjectData* o = data_of(table_, id_);
    if (o && !o->is_player()) table_->remove_object(id_);
}

// --- players --------------------------------------------------------------------------------

Inventory* ObjectRef::get_inventory() const {
    Player* p = player();
    return p ? &p->inventory() : nullptr;
}

ItemStack ObjectRef::get_wielded_item() const {
    Player* p = player();
    return p ? p->wielded_item() : ItemStack();
}

// False means either that this is no player or that the player did not take the stack.
bool ObjectRef::set_wielded_item(const ItemStack& stack) const {
    Player* p = player();
    return p && p->set_wielded_item(stack);
}

// The 0 given for anything but a player is also the index of the first slot, so check is_player
// where the difference matters.
int ObjectRef::get_wield_index() const {
    Player* p = player();
    return p ? p->wield_index() : 0;
}

PlayerControls ObjectRef::get_player_control() const {
    Player* p = player();
    return p ? p->get_player_control() : PlayerControls{};
}

// Without a player this is the zero vector, which has no direction and cannot be normalized.
Vec3 ObjectRef::get_look_dir() const {
    Player* p = player();
    return p ? p->look_dir() : Vec3{};
}

double ObjectRef::get_look_horizontal() const {
    Player* p = player();
    return p ? p->look_horizontal() : 0;
}

double ObjectRef::get_look_vertical() const {
    Player* p = player();
    return p ? p->look_vertical() : 0;
}

void ObjectRef::set_look_horizontal(double yaw) const {
    if (Player* p = player()) p->set_look_horizontal(yaw);
}

void ObjectRef::set_look_vertical(double pitch) const {
    if (Player* p = player()) p->set_look_vertical(pitch);
}

// Breath is kept in the object's record rather than in the player part, yet it is reported for
// players only.
int ObjectRef::get_breath() const {
    ObjectData* o = data_of(table_, id_);
    return o && o->player ? o->breath : 0;
}

void ObjectRef::set_breath(int breath) const {
    ObjectData* o = data_of(table_, id_);
    // The inner max keeps the upper bound from falling below 0, since std::clamp is undefined when
    // its bounds cross. With breath_max 10, 15 becomes 10 and -3 becomes 0; with breath_max -1,
    // every value becomes 0.
    if (o && o->player) o->breath = std::clamp(breath, 0, std::max(o->props.breath_max, 0));
}

}  // namespace tessera
