// Two-cell doors: registration, toggle, placement, the hidden upper cell and the conversion of
// doors saved in the older form.
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/media/sound.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/doors/doors.h"
#include "mods/doors/doors_internal.h"

namespace tessera::doors {

namespace {

constexpr Pos UP{0, 1, 0};

// new state -> the kind shown and the quarter turns added to the current facing
struct Transform {
    const char* suffix;
    // Added modulo 4, so that opening and closing cancel out: a left-hinged door facing 2 opens to
    // (2 + 1) % 4 = 3 and closes to (3 + 3) % 4 = 2.
    int turn;
};
// state  kind   turn
const Transform kTransform[4] = {
    {"_a", 3},  // 0 closed, hinge left
    {"_c", 1},  // 1 open, hinge left
    {"_b", 1},  // 2 closed, hinge right
    {"_d", 3},  // 3 open, hinge right
};

// suffix  model file
const std::pair<const char*, const char*> kDoorKinds[4] = {
    {"_a", "door_a.obj"},
    {"_b", "door_b.obj"},
    {"_c", "door_a2.obj"},
    {"_d", "door_b2.obj"},
};

// The cell to the placer's left, by facing.
const Pos kLeftOf[4] = {{-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, -1}};

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

std::optional<int64_t> whole_number(std::string_view text) {
    int64_t n = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, n);
    // The whole text has to be a number in range: "2" gives 2, "2x" leaves ptr short of the end,
    // and an overflowing value sets ec. A leading minus is accepted, so callers check the range
    // themselves.
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return n;
}

void play_at(Server& s, const std::string& sound, Pos pos, double gain, double range) {
    SoundParams sp;
    sp.pos = Vec3(pos);
    sp.gain = gain;
    sp.max_hear_distance = range;
    s.sounds().play(SimpleSound{sound}, sp, true);
}

// Only the hidden block goes with its door: a door written without one (building placement)
// must not take a chest or a player's block above it along.
void remove_hidden_above(Server& s, Pos pos) {
    World& w = s.world();
    if (w.get_node(pos + UP).name == HIDDEN) w.remove_node(pos + UP);
}

void Doors::replace_old_owner_information(Pos pos) {
    World& w = server().world();
    const NodeMeta* m = w.find_meta(pos);
    if (!m) return;
    const std::string old_owner = m->get_string("doors_owner");
    if (old_owner.empty()) return;
    NodeMeta& meta = w.get_meta(pos);
    meta.set_string("owner", old_owner);
    meta.set_string("doors_owner", "");
}

bool Doors::can_dig_door(Pos pos, const ObjectRef& digger) {
    replace_old_owner_information(pos);
    return game().get<default_::Default>().can_interact_with_node(digger, pos);
}

bool Doors::door_toggle(Pos pos, std::optional<Node> given, const ObjectRef& clicker) {
    Server& s = server();
    World& w = s.world();
    const Node node = given ? *given : w.get_node(pos);
    const NodeDef* def = s.registry().find_node(node.name);
    if (!def) return false;
    auto field = def->custom.find("door");
    if (field == def->custom.end()) return false;
    const Value& door = field->second;

    const NodeMeta* m = w.find_meta(pos);
    std::optional<int64_t> stored = whole_number(m ? m->get_string("state") : std::string());
    // A door without a readable state counts as closed, with the hinge taken from its name: 2 for
    // "_b", 0 for the rest.
    int64_t state = stored ? *stored : (ends_with(node.name, "_b") ? 2 : 0);

    replace_old_owner_information(pos);
    // Permission is checked only for a valid clicker; a call without one goes on to toggle. The
    // older owner field was moved just before, so the check comes after the metadata is up to
    // date.
    if (clicker.is_valid() && !game().get<default_::Default>().can_interact_with_node(clicker, pos))
        return false;

    // States 0/1 and 2/3 are the pairs of the two hinge sides, so an even state goes up and an odd
    // one down. The largest int64_t is odd and the smallest even, so this cannot overflow.
    state += state % 2 != 0 ? -1 : 1;
    // A state outside 0 to 3 would index past kTransform, and a facing above 3 would be lost in
    // the modulo 4 below. Refusing here comes before the sound and the swap.
    if (state < 0 || state > 3 || node.param2 > 3) return false;
    const Transform& t = kTransform[state];

    const Value& sounds = door.get("sounds");
    // state already holds the new value. Index 1 is the closing sound and 2 the opening one, in
    // the order register_ listed them.
    play_at(s, sounds.get(Value(state % 2 == 0 ? 1 : 2)).as_string(), pos, 0.3, 10);
    // swap_node is used because it keeps the cell's metadata, where the owner and the state are
    // stored.
    w.swap_node(pos, Node{door.get("name").as_string() + t.suffix, node.param1,
                          static_cast<uint8_t>((node.param2 + t.turn) % 4)});
    w.get_meta(pos).set_int("state", state);
    return true;
}

namespace {

// The cell when a door may go into it: loaded, of a registered kind, replaceable.
std::optional<Pos> free_cell(const World& w, Pos pos) {
    std::optional<Node> n = w.get_node_or_nil(pos);
    if (!n || n->name == "ignore") return std::nullopt;
    const NodeDef* def = w.registry().find_node(n->name);
    if (!def || !def->buildable_to) return std::nullopt;
    return pos;
}

}  // namespace

// Returns the stack the placer is left with. The refusals for a bad target, a lack of room or
// protection come before the first set_node and hand the stack back with nothing taken.
std::optional<ItemStack> Doors::place_door(const std::string& name, bool owned, ItemStack stack,
                                           const ObjectRef& placer, const PointedThing& pt) {
    Server& s = server();
    World& w = s.world();
    Routines& routines = s.routines();
    if (pt.type != PointedThing::Type::Node) return stack;
    if (auto handled = routines.pass_rightclick(stack, placer, pt)) return *handled;

    // A replaceable block that is pointed at gives way to the door; otherwise the door goes into
    // the cell in front of the pointed face.
    std::optional<Pos> lower = free_cell(w, pt.under);
    if (!lower) lower = free_cell(w, pt.above);
    if (!lower || !free_cell(w, *lower + UP)) return stack;
    const Pos upper = *lower + UP;

    const std::string pname = placer.get_player_name();
    if (routines.is_protected(*lower, pname) || routines.is_protected(upper, pname)) return stack;

    const int f = placer.is_valid() ? dir_to_facedir(placer.get_look_dir()) : 0;
    const Node old_node = w.get_node(*lower);
    // A door on the left makes this one its mirror image, hinged on the right, so that the two
    // form a pair. For f = 0 the cell looked at is x - 1.
    const bool right = s.registry().item_group(w.get_node(*lower + kLeftOf[f]).name, "door") == 1;
    const Node door{name + (right ? "_b" : "_a"), 0, static_cast<uint8_t>(f)};
    w.set_node(*lower, door);
    // The hidden block's post has to sit over the hinge, so a right-hinged door turns it by three
    // quarters: f = 1 gives (1 + 3) % 4 = 0.
    w.set_node(upper, Node{HIDDEN, 0, static_cast<uint8_t>(right ? (f + 3) % 4 : f)});

    NodeMeta& meta = w.get_meta(*lower);
    meta.set_int("state", right ? 2 : 0);
    const NodeDef& def = w.def_at(*lower);
    if (owned) {
        meta.set_string("owner", pname);
        meta.set_string("infotext", def.description + "\n" + S("Owned by @1", {pname}));
    }
    const ItemStack before = stack;
    if (!routines.is_creative_enabled(pname)) stack.take_item(1);
    if (def.sounds.place && !def.sounds.place->empty()) {
        SoundParams sp;
        sp.pos = Vec3(*lower);
        s.sounds().play(*def.sounds.place, sp, true);
    }
    // As after an ordinary placement; a door takes its item whatever the hooks answer.
    s.callbacks().run_on_placenode(*lower, w.get_node(*lower), placer, old_node, before, pt);
    s.objects().check_for_falling(*lower);
    return stack;
}

void Doors::register_hidden() {
    NodeDef def;
    def.name = HIDDEN;
    def.description = S("Hidden Door Segment");
    def.drawtype = "airlike";
    def.paramtype = "light";
    def.paramtype2 = "facedir";
    def.sunlight_propagates = true;
    def.walkable = true;  // falling blocks rest on it
    // Pointing goes to the lower cell, whose box is two cells tall, so this block is not dug by
    // itself but goes with its door.
    def.pointable = false;
    def.diggable = false;
    def.buildable_to = false;
    def.floodable = false;
    def.is_ground_content = false;
    def.drop = DropSpec::nothing();
    def.groups = {{"not_in_creative_inventory", 1}};
    def.on_blast = [](Pos, double) { return std::vector<ItemStack>{}; };
    // The post over the hinge; its facing turns it there.
    def.collision_box.type = "fixed";
    // The post is 1/16 wide and 3/32 tall, tucked under the top of the cell in one corner, which
    // leaves the rest of the cell open to walk through.
    def.collision_box.fixed = {{-15.0 / 32, 13.0 / 32, -15.0 / 32, -13.0 / 32, 0.5, -13.0 / 32}};
    def.selection_box = def.collision_box;
    server().registry().register_node(std::move(def));
}

// The lambdas hold `this`, so the Doors object has to outlive the definitions. The texts are taken
// by value and moved in, because the key callback runs long after this call.
void Doors::set_lock_callbacks(NodeDef& def, std::string what, std::string refusal) {
    def.on_blast = [](Pos, double) { return std::vector<ItemStack>{}; };
    def.on_key_use = [this](Pos pos, const ObjectRef& player) {
        // get() covers doors and trapdoors alike and looks the cell up at the time of use. The
        // player is passed on, so a key does not skip the permission check of door_toggle.
        if (auto door = get(pos)) door->toggle(player);
    };
    def.on_skeleton_key_use = [this, what = std::move(what), refusal = std::move(refusal)](
                                  Pos pos, const ObjectRef& player, const std::string& newsecret) {
        replace_old_owner_information(pos);
        return default_::answer_skeleton_key(server(), pos, player, newsecret, what, refusal);
    };
    def.node_dig_prediction = "";
}

void Doors::set_door_callbacks(const std::string& name, DoorDef& def) {
    Server& s = server();
    if (!def.on_rightclick) {
        def.on_rightclick = [this](Pos pos, const Node& node, const ObjectRef& clicker,
                                   ItemStack stack, const PointedThing&) {
            door_toggle(pos, node, clicker);
            return std::optional<ItemStack>(std::move(stack));
        };
    }
    def.after_dig_node = [&s](Pos pos, const Node&, const NodeMeta&, const ObjectRef&) {
        remove_hidden_above(s, pos);
        s.objects().check_for_falling(pos + UP);
    };
    // Turning the lower cell alone would part its facing from the hidden block and the stored
    // state, so rotation is refused.
    def.on_rotate = [](Pos, const Node&, const ObjectRef&, int, int) {
        return RotateAnswer::Refuse;
    };
    if (def.protected_) {
        def.can_dig = [this](Pos pos, const ObjectRef& digger) {
            return can_dig_door(pos, digger);
        };
        set_lock_callbacks(def, S("a locked door"), S("You do not own this locked door."));
    } else {
        // An unprotected door yields its item, named without a kind suffix. Should on_destruct
        // also call remove_hidden_above, the second call does nothing, since it tests the name
        // first.
        def.on_blast = [&s, name](Pos pos, double) {
            s.world().remove_node(pos);
            remove_hidden_above(s, pos);
            return std::vector<ItemStack>{ItemStack(name)};
        };
    }
    def.on_destruct = [&s](Pos pos) { remove_hidden_above(s, pos); };
}

void Doors::register_(std::string name, DoorDef def) {
    Server& s = server();
    Registry& reg = s.registry();
    if (name.find(':') == std::string::npos) name = "doors:" + name;
    register_conversion(name);

    ItemDef item;
    item.name = ":" + name;
    item.description = def.description;
    item.inventory_image = def.inventory_image;
    item.groups = def.groups;
    item.on_place = [this, name, owned = def.protected_](ItemStack stack, const ObjectRef& placer,
                                                         const PointedThing& pt) {
        return place_door(name, owned, std::move(stack), placer, pt);
    };
    reg.register_craftitem(std::move(item));
    def.inventory_image.clear();
    if (def.recipe) s.crafting().register_shaped(name, *def.recipe);

    if (def.sounds == NodeSounds{}) def.sounds = default_::node_sound_wood_defaults();
    // Set after the item copied its groups, so these two marks go on the placed kinds only. The
    // value 1 for "door" is what place_door looks for in the cell to the left.
    def.groups["not_in_creative_inventory"] = 1;
    def.groups["door"] = 1;
    def.drop = DropSpec::item(name);
    Value door = Value::table();
    door["name"] = Value(name);
    door["sounds"] = Value::list({Value(def.sound_close), Value(def.sound_open)});
    def.custom["door"] = door;
    set_door_callbacks(name, def);

    def.drawtype = "mesh";
    def.paramtype = "light";
    def.paramtype2 = "facedir";
    def.sunlight_propagates = true;
    def.walkable = true;
    def.is_ground_content = false;
    def.buildable_to = false;
    // A leaf two cells tall along the -z side of the unturned cell.
    def.selection_box.type = "fixed";
    // From -0.5 to 1.5 is two cells, so the lower cell carries the box for the whole door. The
    // leaf is 0.5 - 6/16 = 1/8 thick.
    def.selection_box.fixed = {{-0.5, -0.5, -0.5, 0.5, 1.5, -6.0 / 16}};
    def.collision_box = def.selection_box;
    for (const auto& [suffix, model] : kDoorKinds) {
        // Copying into a NodeDef keeps only the node part of the DoorDef. Each kind needs its own
        // copy, since it is moved into the registry.
        NodeDef kind = def;
        kind.name = ":" + name + suffix;
        kind.mesh = model;
        reg.register_node(std::move(kind));
        // get() looks up node names as the world holds them, so the entry leaves out the leading
        // colon used at registration.
        registered_doors.insert(name + suffix);
    }
}

void Doors::register_door(const std::string& name, OlderDoorDef def) {
    const auto colon = name.find(':');
    if (colon == std::string::npos || colon == 0)
        throw std::invalid_argument("register_door: \"" + name +
                                    "\" needs a package prefix and a colon");
    // The older flag is translated before the fallback tile is chosen, so that a locked door
    // without tiles gets the steel one.
    if (def.only_placer_can_open) def.protected_ = true;
    def.only_placer_can_open = false;
    if (def.tiles.empty()) {
        Tile fallback(def.protected_ ? "doors_door_steel.png" : "doors_door_wood.png");
        fallback.backface_culling = true;
        def.tiles = {fallback};
        server().log().warning(name.substr(0, colon) + " registered door \"" + name +
                               "\" using deprecated API method \"doors.register_door()\" but "
                               "did not provide the \"tiles\" parameter. A fallback tiledef "
                               "will be used instead.");
    }
    register_(name, std::move(def));
}

// Older saves kept the lower cell as N_b_1 / N_b_2 with the hinge in "right".
void Doors::register_conversion(const std::string& name) {
    std::string id = name;
    for (char& c : id)
        if (c == ':') c = '_';
    LoadAction lbm;
    lbm.name = "doors:replace_" + id;
    lbm.label = "convert older doors";
    lbm.nodenames = {name + "_b_1", name + "_b_2"};
    lbm.action = [this, name](Pos pos, const Node& node, double) {
        World& w = server().world();
        // The reference points into a static table, so it stays valid after the temporary "right"
        // string is gone.
        const ConversionRow& row =
            conversion_row(node.name.back(), w.get_meta(pos).get_string("right"));
        const uint8_t p = node.param2;
        // The lower cell is swapped to keep its metadata, while the cell above is set anew to the
        // hidden block.
        w.swap_node(pos, Node{name + row.suffix, node.param1, p});
        w.get_meta(pos).set_int("state", row.state);
        w.set_node(pos + UP, Node{HIDDEN, 0, static_cast<uint8_t>((p + row.hidden_turn) % 4)});
    };
    server().env().register_lbm(std::move(lbm));
}

const ConversionRow& conversion_row(char older_kind, std::string_view right) {
    // older kind  "right"  new kind  state  turn of the hidden block
    static const ConversionRow rows[4] = {
        {"_a", 0, 0},  // _b_1, right 0
        {"_a", 3, 0},  // _b_1, right 1
        {"_b", 1, 3},  // _b_2, right 0
        {"_b", 2, 3},  // _b_2, right 1
    };
    // Only "1" is a right hinge: an empty, unreadable or other value reads as the older form's
    // default, 0 (the cell keeps every metadata field, "right" included).
    const int r = right == "1" ? 1 : 0;
    // Kind '2' with "right" at "1" picks row 2 + 1 = 3: "_b" in state 2, and a door facing 1 gets
    // a hidden block facing (1 + 3) % 4 = 0.
    return rows[(older_kind == '2' ? 2 : 0) + r];
}

// The result holds a position and not the node, so its later calls read the world again; whether
// it is a trapdoor is settled here.
std::optional<DoorObject> Doors::get(Pos pos) {
    const std::string name = server().world().get_node(pos).name;
    if (registered_doors.count(name)) return DoorObject(*this, pos, false);
    if (registered_trapdoors.count(name)) return DoorObject(*this, pos, true);
    return std::nullopt;
}

bool DoorObject::state() const {
    World& w = doors_->server().world();
    if (trapdoor_) return ends_with(w.get_node(pos).name, "_open");
    const NodeMeta* m = w.find_meta(pos);
    // States 1 and 3 are the open ones; a door without metadata counts as closed.
    return (m ? m->get_int("state") : 0) % 2 != 0;
}

bool DoorObject::toggle(const ObjectRef& player) {
    return trapdoor_ ? doors_->trapdoor_toggle(pos, std::nullopt, player)
                     : doors_->door_toggle(pos, std::nullopt, player);
}

bool DoorObject::open(const ObjectRef& player) {
    // An open door gives false without a toggle, so true means that it was closed and the toggle
    // went through.
    return !state() && toggle(player);
}

bool DoorObject::close(const ObjectRef& player) {
    return state() && toggle(player);
}

}  // namespace tessera::doors
