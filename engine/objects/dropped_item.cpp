/*
 * Runs a stack of items lying in the world, from its saved text to its removal. on_activate reads
 * the stack and age, on_step then ages the item, slows it on the ground and merges it with
 * neighbours when it comes to rest, and on_punch moves it into an inventory. The stack is held as
 * text in itemstring_ and parsed when needed, so changes are made on a copy and written back
 * through set_item, which also refreshes the looks. Paths that use up the stack clear itemstring_
 * before removing the object.
 */
#include "engine/objects/dropped_item.h"

#include <algorithm>
#include <cmath>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/serialize.h"
#include "engine/objects/object_table.h"
#include "engine/world/map.h"

namespace tessera {

namespace {

constexpr double MERGE_RADIUS = 1.0;
constexpr double GROUND_FRICTION = 5.0;  // cells/s² of horizontal slowing on the ground
constexpr double SPAWN_UP_SPEED = 2.0;

// Tells the serialized table form from a plain stack string. Leading blanks are skipped, so "
// return {" matches while "default:stone 5" does not; empty or blank text gives npos and counts as
// a plain string.
bool starts_with_return(const std::string& s) {
    size_t i = s.find_first_not_of(" \t\r\n");
    return i != std::string::npos && s.compare(i, 6, "return") == 0;
}

// The three keys must stay the same as those on_activate reads, or stored items lose that value on
// loading.
std::string saved_state(const std::string& itemstring, double age, const std::string& dropped_by) {
    Value t = Value::table();
    t["itemstring"] = itemstring;
    t["age"] = age;
    t["dropped_by"] = dropped_by;
    return serialize(t);
}

}  // namespace

ObjectProperties DroppedItem::default_properties() {
    ObjectProperties p;
    p.hp_max = 1;
    p.physical = true;
    p.collide_with_objects = false;
    p.collisionbox = {-0.3, -0.3, -0.3, 0.3, 0.3, 0.3};
    p.selectionbox = {-0.3, -0.3, -0.3, 0.3, 0.3, 0.3};
    p.visual = "wielditem";
    p.visual_size = {0.4, 0.4, 0.4};
    p.textures = {""};
    // Hidden until set_item knows which stack to show.
    p.is_visible = false;
    p.automatic_rotate = 0.314;
    return p;
}

std::string DroppedItem::staticdata_for(const std::string& itemstring) {
    return saved_state(itemstring, 0, "");
}

void DroppedItem::set_item(std::optional<std::string> itemstring) {
    // Stored before the check for a table, so the stack is remembered even when the looks cannot
    // be updated yet.
    if (itemstring) itemstring_ = std::move(*itemstring);
    ObjectTable* table = object().table();
    std::optional<ObjectProperties> props = object().get_properties();
    if (!table || !props) return;
    ItemStack s = stack();
    if (s.empty()) {
        props->is_visible = false;
        props->textures = {""};
    } else {
        // Bigger stacks look bigger: 0.2 to 0.3 across by the cube root of how full it is.
        double max = std::max<uint32_t>(s.get_stack_max(table->registry()), 1);
        // With a maximum of 64, a stack of 8 gives cbrt(0.125) = 0.5 and a size of 0.25. The
        // maximum is raised to at least 1 to avoid dividing by zero, and an overfull stack is held
        // at 0.3.
        double size = 0.2 + 0.1 * std::cbrt(std::min(s.count() / max, 1.0));
        props->is_visible = true;
        props->textures = {s.name()};
        // The collision box stays: a growing box would reach into the ground it lies on.
        props->visual_size = {size, size, size};
        props->infotext = s.name();
    }
    // Written again from the item's own flag, so a change of stack while physics is off does not
    // turn collision back on.
    props->physical = physical_state_;
    object().set_properties(*props);
}

void DroppedItem::set_gravity() {
    ObjectTable* table = object().table();
    // Zero acceleration when physics is off or the object has no table to ask for the gravity.
    object().set_acceleration(physical_state_ && table ? Vec3(0, -table->movement_gravity(), 0)
                                                       : Vec3{});
}

void DroppedItem::disable_physics() {
    if (!physical_state_) return;
    // The flag must change before set_gravity, which reads it to choose zero acceleration. The
    // early return above makes repeated calls harmless to the velocity.
    physical_state_ = false;
    object().set_velocity({});
    set_gravity();
    if (auto props = object().get_properties()) {
        props->physical = false;
        object().set_properties(*props);
    }
}

void DroppedItem::enable_physics() {
    if (physical_state_) return;
    physical_state_ = true;
    // Counts as moving again, so the next time it comes to rest it looks for items to merge with.
    moving_ = true;
    set_gravity();
    if (auto props = object().get_properties()) {
        props->physical = true;
        object().set_properties(*props);
    }
}

bool DroppedItem::try_merge_with(DroppedItem& other) {
    ObjectTable* table = object().table();
    if (!table || &other == this || !other.object().is_valid()) return false;
    ItemStack mine = stack(), theirs = other.stack();
    if (mine.empty() || theirs.empty() || !mine.can_merge(theirs)) return false;
    uint32_t room = mine.get_free_space(table->registry());
    // A full stack gives nothing: taking from it would only shuffle items back and forth.
    if (room == 0 || theirs.get_free_space(table->registry()) == 0) return false;
    // With a maximum of 99, 90 here and 20 there, the room is 9: this stack becomes 99 and the
    // other keeps 11.
    uint32_t moved = std::min(room, theirs.count());
    mine.set_count(mine.count() + moved);
    theirs.set_count(theirs.count() - moved);
    // The merged stack lasts as long as its youngest part.
    age_ = std::min(age_, other.age_);
    set_item(mine.to_string());
    if (theirs.empty()) {
        // Cleared before removal, so a later punch finds nothing to take and a state saved from it
        // reads back as an item already taken.
        other.itemstring_.clear();
        other.object().remove();
    } else {
        other.set_item(theirs.to_string());
    }
    return true;
}

// "Dropped item at (x,y,z) in section (x,y,z)": where a stored item that does not read was.
std::string DroppedItem::where() {
    const Vec3 at = object().get_pos().value_or(Vec3{});
    return "Dropped item at " + vec_to_string(at) + " in section " +
           pos_to_string(section_of(at.round()));
}

// Accepts both saved forms and adds dtime_s to the stored age. Unreadable state or a stack that
// parses as empty removes the object and returns before any physics or looks are set.
void DroppedItem::on_activate(const std::string& staticdata, double dtime_s) {
    ObjectTable* table = object().table();
    if (starts_with_return(staticdata)) {
        std::string error;
        std::optional<Value> v = deserialize(staticdata, &error);
        if (!v || !v->is_table()) {
            if (table)
                table->logger().warning("Dropped item at " +
                                        vec_to_string(object().get_pos().value_or(Vec3{})) +
                                        " has unreadable saved state and is dropped: " +
                                        (error.empty() ? "not a table" : error));
            object().remove();
            return;
        }
        itemstring_ = v->get("itemstring").as_string();
        age_ = v->get("age").as_number(0) + dtime_s;
        dropped_by_ = v->get("dropped_by").as_string();
    } else {
        itemstring_ = staticdata;
        age_ = dtime_s;
    }
    if (stack().empty()) {
        // An empty stored stack is an item already taken; any other text is a stack that
        // does not read, and it should not vanish without a word.
        if (table && !itemstring_.empty())
            table->logger().warning(where() + " holds the stack \"" + itemstring_ +
                                    "\", which does not read; it is dropped");
        object().remove();
        return;
    }
    object().set_armor_groups({{"immortal", 1}});
    // A dtime_s of exactly 0 marks a new item, which gets the upward hop; an item activated with
    // elapsed time does not jump again.
    if (dtime_s == 0) object().set_velocity({0, SPAWN_UP_SPEED, 0});
    set_gravity();
    // Called without an argument: the stack is already in itemstring_ and just the looks need
    // setting. The call is virtual, so a subclass can add to it.
    set_item();
}

void DroppedItem::on_step(double dtime, const MoveResult& moveresult) {
    ObjectTable* table = object().table();
    if (!table) return;
    // Ageing comes before the physics check, so an item with physics off still expires. A ttl of
    // zero or less turns expiry off.
    age_ += dtime;
    double ttl = table->item_entity_ttl();
    if (ttl > 0 && age_ > ttl) {
        itemstring_.clear();
        object().remove();
        return;
    }
    if (!physical_state_) return;

    std::optional<Vec3> vel = object().get_velocity();
    if (!vel) return;
    bool resting = false;
    if (moveresult.touching_ground) {
        double speed = std::hypot(vel->x, vel->z);
        if (speed > 0) {
            // At speed 3 and a step of 0.1 s, friction takes 0.5 and x and z are scaled by 2.5 /
            // 3, which keeps the direction. The vertical speed is left alone, and the speed check
            // above avoids dividing by zero.
            double slowed = std::max(0.0, speed - GROUND_FRICTION * dtime);
            object().set_velocity({vel->x * slowed / speed, vel->y, vel->z * slowed / speed});
        }
        // Uses the speed before slowing: 0.4 with a step of 0.1 s is within the 0.5 friction can
        // take, so the item rests in this same step.
        resting = speed <= GROUND_FRICTION * dtime;
    }
    // True just on the step where motion ends, so a resting item does not search its surroundings
    // on every step.
    if (resting && moving_) {
        std::optional<Vec3> pos = object().get_pos();
        for (const ObjectRef& near : table->objects_inside_radius(*pos, MERGE_RADIUS)) {
            auto* other = dynamic_cast<DroppedItem*>(near.entity());
            // Skips other kinds of object, the item itself and items with physics off, which may
            // be carried.
            if (!other || other == this || !other->physical_state_) continue;
            try_merge_with(*other);
            if (stack().get_free_space(table->registry()) == 0) break;
        }
    }
    moving_ = !resting;
}

bool DroppedItem::on_punch(const ObjectRef& puncher, double, const ToolCapabilities&, Vec3, int) {
    Inventory* inv = puncher.get_inventory();
    if (!inv || itemstring_.empty()) return true;
    ItemStack left = inv->add_item("main", stack());
    if (left.empty()) {
        itemstring_.clear();
        object().remove();
    } else {
        set_item(left.to_string());
    }
    // True on all paths: it tells ObjectTable::punch_object that the punch is handled, so no
    // damage is applied.
    return true;
}

std::string DroppedItem::get_staticdata(StaticReason) {
    return saved_state(itemstring_, age_, dropped_by_);
}

}  // namespace tessera
