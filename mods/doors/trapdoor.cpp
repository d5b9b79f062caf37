// Trapdoors (a plate on the floor of the cell or standing at its back) and fence gates.
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/doors/doors.h"
#include "mods/doors/doors_internal.h"

namespace tessera::doors {

namespace {

constexpr std::string_view OPEN = "_open";

// The length test comes first because the subtraction is unsigned and would wrap for a name
// shorter than the suffix.
bool is_open_kind(std::string_view name) {
    return name.size() >= OPEN.size() && name.substr(name.size() - OPEN.size()) == OPEN;
}

NodeBox fixed_box(std::vector<Box> boxes) {
    NodeBox b;
    b.type = "fixed";
    b.fixed = std::move(boxes);
    return b;
}

}  // namespace

// Switches a trapdoor between its two kinds and returns whether the swap was made. A given node is
// used as it is, and otherwise the node is read from the world. Nothing changes when the clicker
// may not interact or the node is not a registered trapdoor.
bool Doors::trapdoor_toggle(Pos pos, std::optional<Node> given, const ObjectRef& clicker) {
    Server& s = server();
    World& w = s.world();
    const Node node = given ? *given : w.get_node(pos);
    // Runs before the ownership check, so that check reads the metadata after any old owner fields
    // have been replaced.
    replace_old_owner_information(pos);
    // A call without a valid clicker, such as one made by code rather than a player, skips the
    // ownership check.
    if (clicker.is_valid() && !game().get<default_::Default>().can_interact_with_node(clicker, pos))
        return false;
    const NodeDef* def = s.registry().find_node(node.name);
    if (!def || !registered_trapdoors.count(node.name)) return false;
    const bool open = is_open_kind(node.name);
    // The sound belongs to the coming state, so an open trapdoor looks up its closing sound. A
    // definition without the entry toggles silently.
    auto sound = def->custom.find(open ? "sound_close" : "sound_open");
    if (sound != def->custom.end()) play_at(s, sound->second.as_string(), pos, 0.3, 10);
    // "doors:trapdoor_open" has 19 characters and loses the last 5 to become "doors:trapdoor"; a
    // closed name gains the suffix instead.
    const std::string target =
        open ? node.name.substr(0, node.name.size() - OPEN.size()) : node.name + std::string(OPEN);
    // A swap rather than a fresh set, so metadata such as owner and infotext stays with the
    // trapdoor. Copying param2 keeps its facing.
    return w.swap_node(pos, Node{target, node.param1, node.param2});
}

// Fills in the callbacks before the definition is copied into its closed and open kinds, so both
// share them. The name is the closed one.
void Doors::set_trapdoor_callbacks(const std::string& name, TrapdoorDef& def) {
    Server& s = server();
    def.on_rightclick = [this](Pos pos, const Node& node, const ObjectRef& clicker, ItemStack stack,
                               const PointedThing&) {
        // The toggle's result is dropped: whether or not it was allowed, the clicker gets the
        // wielded stack back unchanged.
        trapdoor_toggle(pos, node, clicker);
        return std::optional<ItemStack>(std::move(stack));
    };
    if (def.protected_) {
        def.can_dig = [this](Pos pos, const ObjectRef& digger) {
            return can_dig_door(pos, digger);
        };
        // Records the placer as owner, which the later permission checks depend on. The infotext
        // takes the description from the node now standing there, giving for example "Steel
        // Trapdoor\nOwned by ann". Returning true keeps the item in the placer's hand.
        def.after_place_node = [this, &s](Pos pos, const ObjectRef& placer, ItemStack&,
                                          const PointedThing&) {
            const std::string pname = placer.get_player_name();
            NodeMeta& meta = s.world().get_meta(pos);
            meta.set_string("owner", pname);
            meta.set_string("infotext",
                            s.world().def_at(pos).description + "\n" + S("Owned by @1", {pname}));
            return s.routines().is_creative_enabled(pname);
        };
        set_lock_callbacks(def, S("a locked trapdoor"), S("You do not own this trapdoor."));
    } else {
        // Captures the closed name by value, because the callback outlives this call. An open
        // trapdoor therefore also yields the closed item when blasted.
        def.on_blast = [&s, name](Pos pos, double) {
            s.world().remove_node(pos);
            return std::vector<ItemStack>{ItemStack(name)};
        };
    }
}

// Builds the closed and open kinds from one definition and registers both. A name without a colon
// gets the "doors:" prefix, so "hatch" becomes "doors:hatch", while "castle:hatch" stays as it is.
void Doors::register_trapdoor(std::string name, TrapdoorDef def) {
    Registry& reg = server().registry();
    if (name.find(':') == std::string::npos) name = "doors:" + name;
    set_trapdoor_callbacks(name, def);
    def.drawtype = "nodebox";
    def.paramtype = "light";
    def.paramtype2 = "facedir";
    def.is_ground_content = false;
    // Sounds equal to a default-built NodeSounds count as not given.
    if (def.sounds == NodeSounds{}) def.sounds = default_::node_sound_wood_defaults();
    // The sound names go into the custom fields because the toggle later sees only the registered
    // definition and looks them up there.
    def.custom["sound_open"] = Value(def.sound_open);
    def.custom["sound_close"] = Value(def.sound_close);

    const std::string& front = def.tile_front;
    const std::string& side = def.tile_side;
    // Both kinds are copies of def, which is never moved from, so the front and side references
    // stay valid throughout.
    TrapdoorDef closed = def;
    closed.name = name;
    closed.node_box = fixed_box({{-0.5, -0.5, -0.5, 0.5, -6.0 / 16, 0.5}});
    closed.selection_box = closed.node_box;
    closed.tiles = {front, front + "^[transformFY", side, side, side, side};

    TrapdoorDef open = def;
    open.name = name + std::string(OPEN);
    open.node_box = fixed_box({{-0.5, -0.5, 6.0 / 16, 0.5, 0.5, 0.5}});
    open.selection_box = open.node_box;
    open.tiles = {side,
                  side + "^[transform2",
                  side + "^[transform3",
                  side + "^[transform1",
                  front + "^[transform46",
                  front + "^[transform6"};
    // Digging an open trapdoor gives the closed item, matching the hidden open kind set on the
    // next line.
    open.drop = DropSpec::item(name);
    open.groups["not_in_creative_inventory"] = 1;

    reg.register_node(std::move(open));
    reg.register_node(std::move(closed));
    // Both names are needed, since the toggle refuses a node that is not in this set. They are
    // added after registration, so a registration that throws adds neither. The names are built
    // afresh because the two definitions have been moved away.
    registered_trapdoors.insert(name + std::string(OPEN));
    registered_trapdoors.insert(name);
}

// Registers a gate as a closed and an open node sharing one base, plus the recipe for the closed
// one. The base holds what both have in common, including the drop, so either kind gives the
// closed item.
void Doors::register_fencegate(const std::string& name, FencegateDef def) {
    Server& s = server();
    NodeDef base;
    base.description = def.description;
    base.drawtype = "mesh";
    base.tiles = {def.texture};
    base.paramtype = "light";
    base.paramtype2 = "facedir";
    base.sunlight_propagates = true;
    base.is_ground_content = false;
    base.drop = DropSpec::item(name + "_closed");
    base.connect_sides = {"left", "right"};
    base.groups = def.groups;
    base.groups["fence"] = 1;
    base.sounds = def.sounds == NodeSounds{} ? default_::node_sound_wood_defaults() : def.sounds;
    base.selection_box = fixed_box({{-0.5, -0.5, -0.25, 0.5, 0.5, 0.25}});
    // One callback serves both kinds: it reads the definition at the position and finds there the
    // name to swap to and the sound to play. The clicker is ignored, so gates have no owner check.
    base.on_rightclick = [&s](Pos pos, const Node& node, const ObjectRef&, ItemStack stack,
                              const PointedThing&) {
        const NodeDef& kind = s.world().def_at(pos);
        const std::string gate =
            kind.custom.count("gate") ? kind.custom.at("gate").as_string() : "";
        const std::string sound =
            kind.custom.count("sound") ? kind.custom.at("sound").as_string() : "";
        s.world().swap_node(pos, Node{gate, node.param1, node.param2});
        play_at(s, sound, pos, 0.3, 8);
        return std::optional<ItemStack>(std::move(stack));
    };
    // Added to the collision tops only. With tall fences the closed gate reaches 0.5 + 0.375 =
    // 0.875, while its selection box stays at 0.5.
    const double e = fence_tall ? 3.0 / 8 : 0;

    NodeDef closed = base;
    // The leading colon appears only in the name handed to the registry; the swap target, the drop
    // and the recipe use the name without it.
    closed.name = ":" + name + "_closed";
    closed.mesh = "doors_fencegate_closed.obj";
    // Each kind names the other as its target, and the sound is that of the move away from it, so
    // the closed gate carries the opening sound.
    closed.custom["gate"] = Value(name + "_open");
    closed.custom["sound"] = Value("doors_fencegate_open");
    closed.collision_box = fixed_box({{-0.5, -0.5, -1.0 / 8, 0.5, 0.5 + e, 1.0 / 8}});

    NodeDef open = base;
    open.name = ":" + name + "_open";
    open.mesh = "doors_fencegate_open.obj";
    open.custom["gate"] = Value(name + "_closed");
    open.custom["sound"] = Value("doors_fencegate_close");
    // The post at the hinge, and the swung wing (which does not grow with tall fences).
    open.collision_box = fixed_box({{-0.5, -0.5, -1.0 / 8, -3.0 / 8, 0.5 + e, 1.0 / 8},
                                    {-0.5, -3.0 / 8, -0.5, -3.0 / 8, 3.0 / 8, 0}});
    open.groups["not_in_creative_inventory"] = 1;

    s.registry().register_node(std::move(closed));
    s.registry().register_node(std::move(open));
    // Used twice, this row makes a 3x2 recipe of four sticks around two pieces of the material.
    const std::vector<std::string> row = {"group:stick", def.material, "group:stick"};
    s.crafting().register_shaped(name + "_closed", {row, row});
}

}  // namespace tessera::doors
