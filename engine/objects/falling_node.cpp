// Falling blocks, and the checks that make blocks fall or drop when their support goes.
#include "engine/objects/falling_node.h"

#include <deque>

#include "engine/content/drops.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/serialize.h"
#include "engine/objects/object_table.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"

namespace tessera {

namespace {

// The six cells that share a face with a block. Diagonal cells are left out, as a block's support
// is always in one of these.
constexpr Pos NEIGHBOURS[6] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
// Bound on the cells one check visits, so that a huge pile settles over several calls
// instead of stalling a step.
constexpr size_t MAX_FALLING_CHECKS = 65536;

bool is_wallmounted(const NodeDef& def) {
    return def.paramtype2 == "wallmounted" || def.paramtype2 == "colorwallmounted";
}

}  // namespace

// --- FallingNode ------------------------------------------------------------------------------

ObjectProperties FallingNode::default_properties() {
    ObjectProperties p;
    p.hp_max = 1;
    p.physical = true;
    p.collide_with_objects = false;
    p.collisionbox = {-0.5, -0.5, -0.5, 0.5, 0.5, 0.5};
    p.selectionbox = p.collisionbox;
    p.pointable = false;
    p.visual = "item";
    p.textures = {""};
    // Hidden until on_activate knows which block to show.
    p.is_visible = false;
    return p;
}

// Writes the form on_activate reads back. Metadata that is not a table is left out, and land later
// tests for a table before restoring any.
std::string FallingNode::staticdata_for(const Node& node, const Value& meta) {
    Value n = Value::table();
    n["name"] = node.name;
    n["param1"] = static_cast<int>(node.param1);
    n["param2"] = static_cast<int>(node.param2);
    Value t = Value::table();
    t["node"] = std::move(n);
    if (meta.is_table()) t["meta"] = meta;
    return serialize(t);
}

void FallingNode::on_activate(const std::string& staticdata, double) {
    ObjectTable* table = object().table();
    if (!table) return;
    std::string error;
    std::optional<Value> v = deserialize(staticdata, &error);
    // Taken once at the start because both warnings below name the position.
    const std::string where = vec_to_string(object().get_pos().value_or(Vec3{}));
    if (!v || !v->get("node").is_table()) {
        table->logger().warning("Falling block at " + where +
                                " has unreadable saved state and is dropped" +
                                (error.empty() ? std::string() : ": " + error));
        object().remove();
        return;
    }
    const Value& n = v->get("node");
    node_.name = n.get("name").as_string();
    node_.param1 = static_cast<uint8_t>(n.get("param1").as_int(0));
    node_.param2 = static_cast<uint8_t>(n.get("param2").as_int(0));
    meta_ = v->get("meta");
    const NodeDef* def = table->registry().find_node(node_.name);
    // Air and ignore are refused as well as unknown names: landing as either would place no real
    // block.
    if (!def || node_.name == "air" || node_.name == "ignore") {
        table->logger().warning("Falling block of unknown kind \"" + node_.name + "\" at " + where +
                                " is dropped");
        object().remove();
        return;
    }
    // From here on the registered name is used for the texture, for placing the block and for
    // saving it again.
    node_.name = def->name;  // aliases resolved
    if (auto props = object().get_properties()) {
        props->is_visible = true;
        props->textures = {node_.name};
        object().set_properties(*props);
    }
    object().set_armor_groups({{"immortal", 1}});
    object().set_acceleration({0, -table->movement_gravity(), 0});
}

void FallingNode::on_step(double, const MoveResult& moveresult) {
    std::optional<Vec3> pos = object().get_pos();
    if (!pos) return;
    Pos cell = pos->round();
    // A block that lands under a falling one (a column coming down) may appear inside its box,
    // where collision no longer sees it: past the middle of a cell above walkable ground counts
    // as landed too.
    bool on_block = false;
    // Example: at y 4.8 the nearest cell is 5 and the centre has been passed, so a walkable block
    // in cell 4 means landed in cell 5. At y 5.2 the cell is also 5 but the block is still above
    // the centre and keeps falling. An unloaded cell below does not count as ground.
    if (pos->y <= cell.y) {
        MapNode below = object().table()->world().get_raw(cell.below());
        on_block =
            below.id != CONTENT_IGNORE && object().table()->registry().node(below.id).walkable;
    }
    if (moveresult.touching_ground || on_block) land(cell);
}

void FallingNode::land(Pos cell) {
    ObjectTable* table = object().table();
    World& world = table->world();
    MapNode here = world.get_raw(cell);
    // The object stays as it is, so a later step that still finds it landed tries again.
    if (here.id == CONTENT_IGNORE) return;  // wait until the ground is loaded
    const NodeDef& here_def = world.registry().node(here.id);
    // Keep the handle: set_node runs callbacks that might reach this object.
    ObjectRef self = object();
    if (here.id == CONTENT_AIR || here_def.buildable_to) {
        // Copies are taken because removing the object may end the life of these members; nothing
        // after remove() may read node_ or meta_.
        Node placed = node_;
        Value meta = meta_;
        self.remove();
        if (world.set_node(cell, placed)) {
            if (meta.is_table()) {
                // Must follow set_node, whose on_construct may write metadata of its own for the
                // new block.
                NodeMeta& m = world.get_meta(cell);
                if (!m.from_table(meta))
                    table->logger().warning("Falling block \"" + placed.name + "\" landed at " +
                                            pos_to_string(cell) +
                                            " without its unreadable metadata");
            }
            // The placed block may itself lack support, and blocks around the cell may depend on
            // it, so the cell and its neighbours are checked again.
            table->check_for_falling(cell);
        }
        return;
    }
    // Worked out before the removal, for the same reason as the copies above: node_ belongs to the
    // object.
    std::vector<ItemStack> drops = table->node_drops(node_);
    self.remove();
    for (const ItemStack& s : drops) table->spawn_item(Vec3(cell), s);
}

std::string FallingNode::get_staticdata(StaticReason) {
    return staticdata_for(node_, meta_);
}

// --- ObjectTable: falling and attached blocks -------------------------------------------------

std::vector<ItemStack> ObjectTable::node_drops(const Node& node) const {
    const NodeDef* def = world_.registry().find_node(node.name);
    if (!def) return {};
    return get_node_drops(*def, node, "", *rng_);
}

// Turns the block at pos into a falling object and gives back its reference, or an empty
// reference, with the map untouched, for air, an unloaded cell or an unregistered kind.
ObjectRef ObjectTable::spawn_falling_node(Pos pos) {
    MapNode raw = world_.get_raw(pos);
    if (raw.id == CONTENT_AIR || raw.id == CONTENT_IGNORE) return {};
    Node node = world_.to_node(raw);
    if (!registry().find_node(node.name)) return {};
    Value meta;
    // Read before the section's entry is removed below. An empty record is skipped, so the saved
    // state has no meta key.
    if (const NodeMeta* m = world_.find_meta(pos); m && !m->empty()) meta = m->to_table();
    // The block leaves without its callbacks: it is not destroyed, it moves.
    if (MapSection* s = world_.map().section_at(pos)) {
        int i = MapSection::index_of(pos);
        s->remove_meta(i);
        s->remove_timer(i);
    }
    // The cell is emptied before the object is added, so the object does not start inside its own
    // block. The air keeps the old param1 and has param2 reset to 0.
    world_.set_raw(pos, MapNode{CONTENT_AIR, raw.param1, 0});
    return add_entity(Vec3(pos), FallingNode::NAME, FallingNode::staticdata_for(node, meta));
}

void ObjectTable::drop_attached_node(Pos pos) {
    Node node = world_.get_node(pos);
    // The drops come from the copy read before removal, as the cell no longer holds the block
    // afterwards.
    std::vector<ItemStack> drops = node_drops(node);
    world_.remove_node(pos);
    for (const ItemStack& s : drops) spawn_item(Vec3(pos), s);
}

// Makes the block at pos fall or drop if it has lost its support, and tells check_for_falling
// whether the cell was vacated. A block in both groups is tested for falling first, then for its
// attachment. Unloaded neighbours count as support, so nothing comes loose at the edge of the
// loaded map.
bool ObjectTable::check_single_for_falling(Pos pos) {
    MapNode n = world_.get_raw(pos);
    if (n.id == CONTENT_IGNORE || n.id == CONTENT_AIR) return false;
    const Registry& reg = world_.registry();
    const NodeDef& def = reg.node(n.id);

    if (def.group("falling_node") != 0) {
        MapNode below = world_.get_raw(pos.below());
        if (below.id != CONTENT_IGNORE) {
            const NodeDef& b = reg.node(below.id);
            // A falling block passes through whatever can be replaced or flowed into, not just
            // air: one standing over a liquid starts to fall.
            if (below.id == CONTENT_AIR || b.buildable_to || b.is_liquid()) {
                spawn_falling_node(pos);
                return true;
            }
        }
    }
    if (def.group("attached_node") != 0) {
        // Wall-mounted kinds keep the direction of their support in param2; other attached kinds
        // rest on the cell below.
        Pos support = pos + (is_wallmounted(def) ? wallmounted_to_dir(n.param2) : Pos{0, -1, 0});
        MapNode s = world_.get_raw(support);
        if (s.id != CONTENT_IGNORE && !reg.node(s.id).walkable) {
            drop_attached_node(pos);
            return true;
        }
    }
    return false;
}

// Works outward from pos, first in first out, through its neighbours and then those of each block
// that came loose. With falling blocks at heights 1 to 3 and a call for the emptied height 0,
// block 1 falls and queues 2, which now has air below and queues 3. A cell may be queued twice;
// once it is air, the second visit ends at once.
void ObjectTable::check_for_falling(Pos pos) {
    std::deque<Pos> todo{pos};
    for (const Pos& d : NEIGHBOURS) todo.push_back(pos + d);
    size_t checks = 0;
    while (!todo.empty() && checks++ < MAX_FALLING_CHECKS) {
        Pos p = todo.front();
        todo.pop_front();
        if (!check_single_for_falling(p)) continue;
        for (const Pos& d : NEIGHBOURS) todo.push_back(p + d);
    }
}

}  // namespace tessera
