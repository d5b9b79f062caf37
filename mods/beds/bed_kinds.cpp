// The bed kinds: registration of a bed's two cells, placing, removing and turning a bed, and
// the two beds of the game.
#include <cmath>
#include <optional>
#include <string>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/objects/object_table.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/privileges.h"
#include "engine/world/world.h"
#include "mods/beds/beds.h"
#include "mods/default/sounds.h"

namespace tessera::beds {

namespace {

// The two ratings add up to 3, and destruct relies on that: 3 minus one half's rating is the
// other's.
constexpr int FOOT = 1;  // the group rating `bed` of the bottom cell
constexpr int HEAD = 2;  // and of the top cell

// Where the other half of a bed cell lies.
Pos partner_of(Pos p, int half, int param2) {
    // Both halves carry the same param2, whose direction d points from foot to head. A foot at p
    // finds its head at p + d, and that head finds p again by subtracting d. What stands there is
    // not checked.
    const Pos d = facedir_to_dir(param2);
    return half == FOOT ? p + d : p - d;
}

// A cell that cannot be read or holds an unregistered name counts as blocked, so a bed half never
// overwrites something unknown.
bool known_buildable(const World& w, Pos p) {
    const std::optional<Node> n = w.get_node_or_nil(p);
    if (!n) return false;
    const NodeDef* def = w.registry().find_node(n->name);
    return def && def->buildable_to;
}

}  // namespace

// The bed kinds' callbacks, kept together so that they share the package's state.
struct BedKinds {
    Beds& b;
    Server& s;

    // A cell refused to the placer: a violation there, unless the placer may build anywhere.
    bool refused(Pos p, const std::string& name) const {
        // The violation is recorded only on the way to a refusal; a holder of protection_bypass
        // passes without a record.
        if (!s.routines().is_protected(p, name) || s.privileges().has(name, "protection_bypass"))
            return false;
        s.routines().record_protection_violation(p, name);
        return true;
    }

    // Puts down both halves or neither: the tests of the foot and head cells come before the first
    // write, and a refusal there returns the stack with its count untouched. Pointing at anything
    // but a node gives nullopt.
    std::optional<ItemStack> place(const std::string& name, ItemStack stack,
                                   const ObjectRef& placer, const PointedThing& pt) const {
        if (pt.type != PointedThing::Type::Node) return std::nullopt;
        if (auto handled = s.routines().pass_rightclick(stack, placer, pt)) return *handled;
        World& w = s.world();
        // A buildable node under the pointer is replaced by the foot; otherwise the foot goes to
        // pt.above. That cell has not been tested yet, hence the second known_buildable call
        // below.
        const Pos foot = known_buildable(w, pt.under) ? pt.under : pt.above;
        const std::string player_name = placer.get_player_name();
        if (refused(foot, player_name) || !known_buildable(w, foot)) return stack;
        const int facing = placer.is_valid() ? dir_to_facedir(placer.get_look_dir()) : 0;
        const Pos head = foot + facedir_to_dir(facing);
        if (refused(head, player_name) || !known_buildable(w, head)) return stack;
        // Both halves must get the same facing, because destruct and rotate accept a partner only
        // when its param2 is equal.
        w.set_node(foot, {name + "_bottom", 0, static_cast<uint8_t>(facing)});
        w.set_node(head, {name + "_top", 0, static_cast<uint8_t>(facing)});
        if (!s.routines().is_creative_enabled(player_name)) stack.take_item(1);
        return stack;
    }

    // Serves as on_destruct of either half and takes the other half along. The node at p must
    // still be in place here, as its param2 leads to the partner.
    void destruct(Pos p, int half) const {
        // Removing the partner runs that half's own destruct, which would turn back to this one. A
        // position listed in removing_ returns at once, so the outer call alone removes the
        // partner and clears the spawns.
        if (b.removing_.count(p)) return;
        World& w = s.world();
        const Node node = w.get_node(p);
        const Pos other = partner_of(p, half, node.param2);
        // A lone half whose partner is gone leaves the block now standing there alone.
        const std::optional<Node> o = w.get_node_or_nil(other);
        // The rating must be the opposite half's, 2 for a foot and 1 for a head, and param2 must
        // agree; otherwise a neighbouring bed turned another way could lose a half.
        if (o && w.registry().item_group(o->name, "bed") == 3 - half && o->param2 == node.param2) {
            b.removing_.insert(other);
            w.remove_node(other);
            b.removing_.erase(other);
            s.objects().check_for_falling(other);
        }
        // Both cells are cleared even when no partner was removed.
        b.remove_spawns_at(p);
        b.remove_spawns_at(other);
    }

    // Turns the bed around its foot: p stays and the head swings to the cell new_param2 points at.
    // Each refusal returns before the first write, so the bed is left as it was.
    RotateAnswer rotate(const std::string& name, Pos p, const Node& node, const ObjectRef& user,
                        int new_param2) const {
        World& w = s.world();
        const Pos head = p + facedir_to_dir(node.param2);
        const std::optional<Node> h = w.get_node_or_nil(head);
        // A foot without its own matching head is refused, since clearing the head cell further
        // down would erase whatever stands there instead.
        if (!h || w.registry().item_group(h->name, "bed") != HEAD || h->param2 != node.param2)
            return RotateAnswer::Refuse;
        const std::string user_name = user.get_player_name();
        if (s.routines().is_protected(head, user_name)) {
            s.routines().record_protection_violation(head, user_name);
            return RotateAnswer::Refuse;
        }
        // Beds turn only about the vertical axis.
        if (new_param2 % 32 > 3) return RotateAnswer::Refuse;
        // Here new_param2 % 32 is 0 to 3: a value of 33 gives 1 and has passed, while 4 has been
        // refused. The new head cell must pass the same buildable test as in place.
        const Pos new_head = p + facedir_to_dir(new_param2);
        if (!known_buildable(w, new_head)) return RotateAnswer::Refuse;
        if (s.routines().is_protected(new_head, user_name)) {
            s.routines().record_protection_violation(new_head, user_name);
            return RotateAnswer::Refuse;
        }
        // The bed rewrites its own cells: none of these writes removes a partner.
        for (Pos c : {head, p, new_head}) b.removing_.insert(c);
        w.set_node(head, {"air", 0, 0});
        w.set_node(p, {node.name, 0, static_cast<uint8_t>(new_param2)});
        w.set_node(new_head, {name + "_top", 0, static_cast<uint8_t>(new_param2)});
        // This must follow the last write and cover the same three cells. A position left in
        // removing_ would make later destruct calls there return early and leave a partner behind.
        for (Pos c : {head, p, new_head}) b.removing_.erase(c);
        // The old lying position may now lie outside the bed.
        b.remove_spawns_at(p);
        b.remove_spawns_at(head);
        return RotateAnswer::Handled;
    }
};

// Registers one bed as two nodes, name_bottom and name_top. The foot is the half that is placed,
// clicked and turned; the head only refers back to it for digging and for its drop.
void Beds::register_bed(const std::string& name, const BedDef& def) {
    Server& s = server();
    // The callbacks below copy kinds, but it holds only references, so the package and the server
    // must outlive the registered nodes.
    const BedKinds kinds{*this, s};
    const NodeSounds sounds = def.sounds ? *def.sounds : default_::node_sound_wood_defaults();

    NodeDef common;
    common.drawtype = "nodebox";
    common.paramtype = "light";
    common.paramtype2 = "facedir";
    common.is_ground_content = false;
    common.sounds = sounds;
    common.node_box.type = "fixed";

    NodeDef bottom = common;
    bottom.name = name + "_bottom";
    bottom.description = def.description;
    bottom.inventory_image = def.inventory_image;
    bottom.wield_image = def.wield_image;
    bottom.tiles.assign(def.tiles_bottom.begin(), def.tiles_bottom.end());
    bottom.node_box.fixed = def.nodebox_bottom;
    bottom.selection_box.type = "fixed";
    bottom.selection_box.fixed = {def.selectionbox};
    bottom.stack_max = 1;
    bottom.groups = {
        {"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}, {"bed", FOOT}};
    bottom.on_place = [kinds, name](ItemStack stack, const ObjectRef& placer,
                                    const PointedThing& pt) {
        return kinds.place(name, std::move(stack), placer, pt);
    };
    bottom.on_destruct = [kinds](Pos p) { kinds.destruct(p, FOOT); };
    bottom.on_rightclick = [this](Pos p, const Node&, const ObjectRef& clicker, ItemStack,
                                  const PointedThing&) -> std::optional<ItemStack> {
        on_rightclick(p, clicker);
        return std::nullopt;
    };
    bottom.can_dig = [this](Pos p, const ObjectRef&) { return can_dig(p); };
    bottom.on_rotate = [kinds, name](Pos p, const Node& node, const ObjectRef& user, int,
                                     int new_param2) {
        return kinds.rotate(name, p, node, user, new_param2);
    };

    NodeDef top = common;
    top.name = name + "_top";
    top.tiles.assign(def.tiles_top.begin(), def.tiles_top.end());
    top.node_box.fixed = def.nodebox_top;
    // The head is reached through the foot's selection box, which in both beds here extends over
    // this cell, so pointing at either half selects the foot.
    top.pointable = false;
    top.drop = DropSpec::item(name + "_bottom");
    top.groups = {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}, {"bed", HEAD}};
    top.on_destruct = [kinds](Pos p) { kinds.destruct(p, HEAD); };
    // can_dig compares against the position a player's bed is stored under, and the foot passes
    // its own. The head therefore works out the foot's position from its current param2 before
    // asking.
    top.can_dig = [this, &s](Pos p, const ObjectRef&) {
        return can_dig(partner_of(p, HEAD, s.world().get_node(p).param2));
    };

    s.registry().register_node(std::move(bottom));
    s.registry().register_node(std::move(top));
    // The plain name is no node of its own but an alias of the foot, which lets the recipe below
    // yield it.
    s.registry().register_alias(name, name + "_bottom");
    s.crafting().register_shaped(name, def.recipe);
}

namespace {

BedDef fancy_bed(const Translator& S) {
    BedDef d;
    d.description = S("Fancy Bed");
    d.inventory_image = d.wield_image = "beds_bed_fancy.png";
    d.tiles_bottom = {"beds_bed_top1.png",  "beds_bed_under.png",
                      "beds_bed_side1.png", "beds_bed_side1.png^[transformFX",
                      "beds_bed_foot.png",  "beds_bed_foot.png"};
    d.tiles_top = {"beds_bed_top2.png",  "beds_bed_under.png",
                   "beds_bed_side2.png", "beds_bed_side2.png^[transformFX",
                   "beds_bed_head.png",  "beds_bed_head.png"};
    // The legs of the foot end stop at -0.065, a little below the frame.
    d.nodebox_bottom = {{-0.5, -0.5, -0.5, -0.375, -0.065, -0.4375},
                        {0.375, -0.5, -0.5, 0.5, -0.065, -0.4375},
                        {-0.5, -0.375, -0.5, 0.5, -0.125, -0.4375},
                        {-0.5, -0.375, -0.5, -0.4375, -0.125, 0.5},
                        {0.4375, -0.375, -0.5, 0.5, -0.125, 0.5},
                        {-0.4375, -0.3125, -0.4375, 0.4375, -0.0625, 0.5}};
    d.nodebox_top = {{-0.5, -0.5, 0.4375, -0.375, 0.1875, 0.5},
                     {0.375, -0.5, 0.4375, 0.5, 0.1875, 0.5},
                     {-0.5, 0, 0.4375, 0.5, 0.125, 0.5},
                     {-0.5, -0.375, 0.4375, 0.5, -0.125, 0.5},
                     {-0.5, -0.375, -0.5, -0.4375, -0.125, 0.5},
                     {0.4375, -0.375, -0.5, 0.5, -0.125, 0.5},
                     {-0.4375, -0.3125, -0.5, 0.4375, -0.0625, 0.4375}};
    // A single cell ends at z 0.5; reaching to 1.5 covers the head's cell as well. The box is
    // given for the unturned bed.
    d.selectionbox = {-0.5, -0.5, -0.5, 0.5, 0.06, 1.5};
    d.recipe = {{"", "", "group:stick"},
                {"wool:white", "wool:white", "wool:white"},
                {"group:wood", "group:wood", "group:wood"}};
    return d;
}

BedDef simple_bed(const Translator& S) {
    BedDef d;
    d.description = S("Simple Bed");
    d.inventory_image = d.wield_image = "beds_bed.png";
    d.tiles_bottom = {"beds_bed_top_bottom.png^[transformR90",
                      "beds_bed_under.png",
                      "beds_bed_side_bottom_r.png",
                      "beds_bed_side_bottom_r.png^[transformfx",
                      "beds_transparent.png",
                      "beds_bed_side_bottom.png"};
    d.tiles_top = {
        "beds_bed_top_top.png^[transformR90",   "beds_bed_under.png",    "beds_bed_side_top_r.png",
        "beds_bed_side_top_r.png^[transformfx", "beds_bed_side_top.png", "beds_transparent.png"};
    // Both halves use the same full-width box, so together they form one even slab, and only the
    // tiles tell them apart.
    d.nodebox_bottom = d.nodebox_top = {{-0.5, -0.5, -0.5, 0.5, 0.0625, 0.5}};
    d.selectionbox = {-0.5, -0.5, -0.5, 0.5, 0.0625, 1.5};
    d.recipe = {{"wool:white", "wool:white", "wool:white"},
                {"group:wood", "group:wood", "group:wood"}};
    return d;
}

}  // namespace

void register_beds(Beds& b) {
    Server& s = b.server();
    b.register_bed("beds:fancy_bed", fancy_bed(b.get_translator));
    b.register_bed("beds:bed", simple_bed(b.get_translator));
    // Fuel is registered under the foot's name, the node behind the short bed name.
    s.crafting().register_fuel("beds:fancy_bed_bottom", 13);
    s.crafting().register_fuel("beds:bed_bottom", 12);
    s.registry().register_alias("beds:bed_bottom_red", "beds:bed_bottom");
    s.registry().register_alias("beds:bed_top_red", "beds:bed_top");
}

}  // namespace tessera::beds
