/*
 * Holds the starting behaviour of the server's replaceable game rules: placing, orienting,
 * digging, punching, using, eating and dropping items, plus the creative and protection queries.
 * The constructor binds every slot to its default, and the defaults call one another through the
 * slots, so a replaced slot also takes effect inside the others. Placing and digging follow one
 * pattern: checks that can refuse come first, then the change to the world, then callbacks and the
 * check for falling blocks. An empty optional from an item routine means it has no new stack to
 * give back.
 */
#include "engine/server/routines.h"

#include <algorithm>
#include <cmath>

#include "engine/content/dig.h"
#include "engine/content/drops.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/setting_table.h"
#include "engine/media/sound.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"

namespace tessera {

namespace {


// Anything but a player gets the empty name, and that is what the protection and creative queries
// are then asked with.
std::string name_of(const ObjectRef& obj) { return obj.is_player() ? obj.get_player_name() : ""; }


bool is_facing_kind(std::string_view p2) {
    return p2 == "facedir" || p2 == "colorfacedir" || p2 == "4dir" || p2 == "color4dir";
}

bool is_wallmounted_kind(std::string_view p2) {
    return p2 == "wallmounted" || p2 == "colorwallmounted";
}

// Puts the colour a dug coloured block left in its item back into the orientation byte.
uint8_t with_palette(const NodeDef& def, uint8_t param2, const ItemStack& stack) {
    // A stack without a stored colour leaves the byte alone, so the orientation chosen by the
    // caller stands.
    if (!stack.meta().contains("palette_index")) return param2;
    const int idx = static_cast<int>(stack.meta().get_int("palette_index")) & 0xFF;
    const std::string& p2 = def.paramtype2;
    // The mask marks the bits that hold colour; the rest keep the orientation. For colorfacedir
    // with param2 5 and palette_index 0x47, the low five bits stay 5 and the top three give 0x40,
    // so the result is 0x45. A kind without colour keeps mask 0 and gets param2 back unchanged.
    int mask = 0;
    if (p2 == "color") mask = 0xFF;
    else if (p2 == "colorfacedir") mask = 0xE0;
    else if (p2 == "colorwallmounted") mask = 0xF8;
    else if (p2 == "color4dir") mask = 0xFC;
    return static_cast<uint8_t>((param2 & ~mask) | (idx & mask));
}

}  // namespace

// Each slot stores a bound `this`, so the object must stay at one address for as long as a slot or
// a copy of it can run. The slots are built before server_, which is harmless because binding
// calls nothing.
Routines::Routines(Server& server)
    : item_place(std::bind_front(&Routines::default_item_place, this)),
      item_place_node(std::bind_front(&Routines::default_item_place_node, this)),
      rotate_and_place(std::bind_front(&Routines::default_rotate_and_place, this)),
      rotate_node(std::bind_front(&Routines::default_rotate_node, this)),
      node_dig(std::bind_front(&Routines::default_node_dig, this)),
      handle_node_drops(std::bind_front(&Routines::default_handle_node_drops, this)),
      node_punch(std::bind_front(&Routines::default_node_punch, this)),
      item_use(std::bind_front(&Routines::default_item_use, this)),
      item_secondary_use(std::bind_front(&Routines::default_item_secondary_use, this)),
      item_eat(std::bind_front(&Routines::default_item_eat, this)),
      do_item_eat(std::bind_front(&Routines::default_do_item_eat, this)),
      item_drop(std::bind_front(&Routines::default_item_drop, this)),
      is_creative_enabled(std::bind_front(&Routines::default_is_creative_enabled, this)),
      is_protected(std::bind_front(&Routines::default_is_protected, this)),
      is_area_protected(std::bind_front(&Routines::default_is_area_protected, this)),
      record_protection_violation(
          std::bind_front(&Routines::default_record_protection_violation, this)),
      server_(server) {}

Routines::~Routines() = default;

bool Routines::is_sneaking(const ObjectRef& obj) {
    return obj.is_player() && obj.get_player_control().sneak;
}

// The outer optional tells whether the block took the click, the inner one is the block's answer.
// The placing routines return the inner value at once when the outer one is set, so a callback
// that answers nullopt still ends the placement.
std::optional<std::optional<ItemStack>> Routines::pass_rightclick(const ItemStack& stack,
                                                                  const ObjectRef& placer,
                                                                  const PointedThing& pt) const {
    if (pt.type != PointedThing::Type::Node || is_sneaking(placer)) return std::nullopt;
    const World& w = server_.world();
    const std::optional<Node> under = w.get_node_or_nil(pt.under);
    if (!under) return std::nullopt;
    // A copy: the callback may replace the block and with it the definition.
    auto on_rightclick = w.def_at(pt.under).on_rightclick;
    if (!on_rightclick) return std::nullopt;
    return on_rightclick(pt.under, *under, placer, stack, pt);
}

// Handed out by reference, so assigning to the result replaces the function held by the object
// table itself.
KnockbackFn& Routines::calculate_knockback() { return server_.objects().calculate_knockback; }

// These handlers run from default_record_protection_violation, so a package that replaces that
// slot must call the default for them to be heard.
void Routines::register_on_protection_violation(std::function<void(Pos, const std::string&)> fn) {
    server_.callbacks().register_on_protection_violation(std::move(fn));
}

bool Routines::default_is_creative_enabled(const std::string&) {
    return server_.setting_table().get_bool("creative_mode");
}

bool Routines::default_is_protected(Pos, const std::string&) { return false; }

std::optional<Pos> Routines::default_is_area_protected(Pos p1, Pos p2, const std::string& name) {
    // Sorting each axis lets the corners come in any order: x values 3 and 1 are scanned as 1, 2,
    // 3. Both ends belong to the box.
    const Pos lo{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::min(p1.z, p2.z)};
    const Pos hi{std::max(p1.x, p2.x), std::max(p1.y, p2.y), std::max(p1.z, p2.z)};
    // An unprotected box costs one query per cell, so 10 by 10 by 10 cells ask is_protected 1000
    // times. The scan stops at the first hit.
    for (int z = lo.z; z <= hi.z; ++z)
        for (int y = lo.y; y <= hi.y; ++y)
            for (int x = lo.x; x <= hi.x; ++x)
                if (is_protected({x, y, z}, name)) return Pos{x, y, z};
    return std::nullopt;
}

void Routines::default_record_protection_violation(Pos pos, const std::string& name) {
    server_.callbacks().run_on_protection_violation(pos, name);
}

std::optional<ItemStack> Routines::default_item_place(ItemStack stack, const ObjectRef& placer,
                                                      const PointedThing& pt) {
    Server& s = server_;
    if (pt.type != PointedThing::Type::Node) return std::nullopt;
    if (!s.world().get_node_or_nil(pt.under)) return std::nullopt;
    // Asked before the stack is looked at, so a click with an empty hand or an item that is no
    // block still reaches the pointed block.
    if (auto handled = pass_rightclick(stack, placer, pt)) return *handled;
    if (stack.empty() || !s.registry().find_node(stack.name())) return std::nullopt;
    // No param2 is given, so item_place_node works out the orientation itself.
    return item_place_node(std::move(stack), placer, pt, std::nullopt, false).stack;
}

PlaceResult Routines::default_item_place_node(ItemStack stack, const ObjectRef& placer,
                                              const PointedThing& pt, std::optional<int> param2,
                                              bool prevent_after_place) {
    Server& s = server_;
    // Starts with a copy of the whole stack and no position, so every early return below reports
    // an untouched stack and nothing placed.
    PlaceResult result{stack, std::nullopt};
    World& w = s.world();
    const NodeDef* def = stack.empty() ? nullptr : s.registry().find_node(stack.name());
    if (!def || pt.type != PointedThing::Type::Node) return result;
    const std::string name = name_of(placer);
    if (!w.get_node_or_nil(pt.under)) return result;
    // A pointed block that gives way is replaced in its own cell; otherwise the new block goes
    // against the pointed face.
    const Pos place_to = w.def_at(pt.under).buildable_to ? pt.under : pt.above;
    // Kept by value, because the on_placenode handlers are told what stood here after set_node has
    // overwritten it.
    auto oldnode = w.get_node_or_nil(place_to);
    if (!oldnode || oldnode->name == "ignore" || !w.def_at(place_to).buildable_to) {
        s.log().info(name + " tried to place " + def->name + " at " + pos_to_string(place_to) +
                     " which is not free to build on");
        return result;
    }
    if (is_protected(place_to, name)) {
        s.log().action(name + " tried to place " + def->name + " at protected position " +
                       pos_to_string(place_to));
        record_protection_violation(place_to, name);
        return result;
    }

    Node newnode{def->name, 0, static_cast<uint8_t>(param2 ? *param2 : 0)};
    // A kind's own place_param2 wins even over a param2 from the caller: with place_param2 3, a 9
    // from rotate_and_place is dropped. The look and the pointed face count only when neither is
    // given.
    if (def->place_param2 >= 0) {
        newnode.param2 = static_cast<uint8_t>(def->place_param2);
    } else if (!param2 && is_facing_kind(def->paramtype2)) {
        newnode.param2 = placer.is_valid()
                             ? static_cast<uint8_t>(dir_to_facedir(placer.get_look_dir()))
                             : 0;
    } else if (!param2 && is_wallmounted_kind(def->paramtype2)) {
        // The direction runs from the cell in front towards the pointed block: under (0,5,0) and
        // above (0,6,0) give (0,-1,0), a block mounted on the floor.
        newnode.param2 = static_cast<uint8_t>(dir_to_wallmounted(Vec3(pt.under - pt.above)));
    }
    // Must follow the choice of orientation, since it only replaces the colour bits of the
    // finished byte.
    newnode.param2 = with_palette(*def, newnode.param2, stack);

    // Wall-side kinds look for support in the direction stored in param2, other kinds in the cell
    // below. This comes before set_node, so a refusal leaves the world as it was.
    if (def->group("attached_node") != 0) {
        const Pos support = place_to + (is_wallmounted_kind(def->paramtype2)
                                            ? wallmounted_to_dir(newnode.param2)
                                            : Pos{0, -1, 0});
        auto snode = w.get_node_or_nil(support);
        if (!snode || snode->name == "ignore" || !w.def_at(support).walkable) {
            s.log().info(name + " tried to place " + def->name + " at " +
                         pos_to_string(place_to) + " without support");
            return result;
        }
    }

    // If the world refuses the block, no sound, callback or item cost follows.
    if (!w.set_node(place_to, newnode)) return result;
    result.pos = place_to;
    if (def->sounds.place && !def->sounds.place->empty()) {
        SoundParams sp;
        sp.pos = Vec3(place_to);
        sp.max_hear_distance = def->sounds.place->max_hear_distance.value_or(sp.max_hear_distance);
        s.sounds().play(*def->sounds.place, sp, true);
    }
    bool take_item = true;
    const ItemStack before = stack;
    if (def->after_place_node && !prevent_after_place) {
        // The callback works on a copy, so changes it makes to the stack are lost; only its return
        // value counts here.
        ItemStack copy = stack;
        if (def->after_place_node(place_to, placer, copy, pt)) take_item = false;
    }
    // Runs whatever after_place_node answered. Either of the two can keep the item, and neither
    // can undo the other's choice.
    if (s.callbacks().run_on_placenode(place_to, newnode, placer, *oldnode, before, pt))
        take_item = false;
    if (take_item && !is_creative_enabled(name)) stack.take_item(1);
    result.stack = std::move(stack);
    // Comes after the callbacks, so they run before this check can set anything falling.
    s.objects().check_for_falling(place_to);
    return result;
}

std::optional<ItemStack> Routines::default_rotate_and_place(ItemStack stack,
                                                            const ObjectRef& placer,
                                                            const PointedThing& pt,
                                                            bool infinitestacks, RotateFlags flags,
                                                            bool prevent_after_place) {
    Server& s = server_;
    if (pt.type != PointedThing::Type::Node) return std::nullopt;
    if (!s.world().get_node_or_nil(pt.under)) return std::nullopt;
    if (auto handled = pass_rightclick(stack, placer, pt)) return *handled;
    const NodeDef& udef = s.world().def_at(pt.under);
    const int fdir = placer.is_valid() ? dir_to_facedir(placer.get_look_dir()) : 0;
    // The height of the two cells tells the surface: with the pointed block at y 5, a front cell
    // at y 5 means a wall, at y 4 a ceiling and at y 6 a floor.
    bool iswall = pt.above.y == pt.under.y;
    bool isceiling = !iswall && pt.above.y < pt.under.y;
    // The new block takes the pointed cell itself here, so there is no wall face to lean on.
    if (udef.buildable_to) iswall = false;
    // The first flag set wins, in the order floor, ceiling, wall, invert. Inverting turns a wall
    // into a floor, and a ceiling into a wall because iswall is tested before isceiling below.
    if (flags.force_floor) {
        iswall = false;
        isceiling = false;
    } else if (flags.force_ceiling) {
        iswall = false;
        isceiling = true;
    } else if (flags.force_wall) {
        iswall = true;
        isceiling = false;
    } else if (flags.invert_wall) {
        iswall = !iswall;
    }
    static constexpr int WALL[4] = {9, 18, 7, 12};
    static constexpr int CEILING[4] = {20, 23, 22, 21};
    // A floor keeps the look facing. Facing 2 gives 7 against a wall and 22 under a ceiling; the
    // `& 3` keeps the index inside the four-entry tables.
    int param2 = fdir;
    if (iswall) param2 = WALL[fdir & 3];
    else if (isceiling) param2 = flags.force_facedir ? 20 : CEILING[fdir & 3];
    else if (flags.force_facedir) param2 = 0;
    // Copied before the move, so that infinitestacks can give back the full stack whatever
    // item_place_node took.
    ItemStack old = stack;
    PlaceResult r = item_place_node(std::move(stack), placer, pt, param2, prevent_after_place);
    return infinitestacks ? old : r.stack;
}

std::optional<ItemStack> Routines::default_rotate_node(ItemStack stack, const ObjectRef& placer,
                                                       const PointedThing& pt) {
    RotateFlags flags;
    flags.invert_wall = is_sneaking(placer);
    return rotate_and_place(std::move(stack), placer, pt, is_creative_enabled(name_of(placer)),
                            flags, true);
}

bool Routines::default_node_dig(Pos pos, const Node& node, const ObjectRef& digger) {
    Server& s = server_;
    World& w = s.world();
    // The definition follows the node the caller passed in; the one at the cell is used only when
    // that name is not registered.
    const NodeDef* found = s.registry().find_node(node.name);
    const NodeDef& def = found ? *found : w.def_at(pos);
    const std::string name = name_of(digger);
    if (!def.diggable) {
        s.log().info(name + " tried to dig " + node.name + " which is not diggable " +
                     pos_to_string(pos));
        return false;
    }
    // Asked before protection, so a dig that can_dig refuses records no violation.
    if (def.can_dig && !def.can_dig(pos, digger)) {
        s.log().info(name + " tried to dig " + node.name + " at " + pos_to_string(pos) +
                     " which refuses to be dug");
        return false;
    }
    if (is_protected(pos, name)) {
        s.log().action(name + " tried to dig " + node.name + " at protected position " +
                       pos_to_string(pos));
        record_protection_violation(pos, name);
        return false;
    }
    // A digger that is no player digs with an empty stack, and the wear step below is skipped for
    // it.
    ItemStack wielded = digger.is_player() ? digger.get_wielded_item() : ItemStack();
    const ToolCapabilities& caps = effective_tool_capabilities(wielded, s.registry());
    const DigParams dp = get_dig_params(def.groups, caps, wielded.wear());
    if (!dp.diggable) {
        s.log().info(name + " cannot dig " + node.name + " with " +
                     (wielded.empty() ? std::string("the hand") : wielded.name()));
        return false;
    }
    // Worked out before the tool is worn, since after_use may swap the wielded item and wear_tool
    // receives it by move.
    std::vector<ItemStack> drops = get_node_drops(def, node, wielded.name(), s.random());

    if (digger.is_player()) {
        const ItemDef* wdef = wielded.empty() ? nullptr : s.registry().find_item(wielded.name());
        // An item with after_use decides its own wear: the stack it returns is wielded next, and
        // without an answer the old one is put back as it was.
        if (wdef && wdef->after_use) {
            if (auto r = wdef->after_use(wielded, digger, node, dp)) wielded = *r;
            digger.set_wielded_item(wielded);
        } else {
            s.actions().wear_tool(digger, std::move(wielded), wdef, dp.wear);
        }
    }

    const NodeMeta* m = w.find_meta(pos);
    // A copy, because removing the block takes its metadata along while after_dig_node still needs
    // it. A cell without metadata gives an empty one.
    const NodeMeta oldmeta = m ? *m : NodeMeta();
    // Can change the drops, for example to store metadata in them, so it has to run before they
    // are handed out.
    if (def.preserve_metadata) def.preserve_metadata(pos, node, oldmeta, drops);
    handle_node_drops(pos, drops, digger);
    w.remove_node(pos);
    // What a client plays when the block it dug goes: heard around the cell.
    if (def.sounds.dug && !def.sounds.dug->empty()) {
        SoundParams sp;
        sp.pos = Vec3(pos);
        sp.max_hear_distance = def.sounds.dug->max_hear_distance.value_or(sp.max_hear_distance);
        s.sounds().play(*def.sounds.dug, sp, true);
    }
    // From here on the cell is already empty; the callbacks learn what stood there from node and
    // oldmeta.
    if (def.after_dig_node) def.after_dig_node(pos, node, oldmeta, digger);
    s.callbacks().run_on_dignode(pos, node, digger);
    s.objects().check_for_falling(pos);
    return true;
}

void Routines::default_handle_node_drops(Pos pos, const std::vector<ItemStack>& drops,
                                         const ObjectRef& digger) {
    Server& s = server_;
    Inventory* inv = digger.is_player() ? digger.get_inventory() : nullptr;
    for (const ItemStack& item : drops) {
        // add_item gives back what did not fit: if 3 of 10 items find room, the other 7 are
        // spawned at the cell. Without an inventory the whole stack is spawned.
        ItemStack left = inv ? inv->add_item("main", item) : item;
        if (!left.empty()) s.objects().spawn_item(Vec3(pos), left);
    }
}

void Routines::default_node_punch(Pos pos, const Node& node, const ObjectRef& puncher,
                                  const PointedThing& pt) {
    Server& s = server_;
    const NodeDef& def = s.world().def_at(pos);
    if (def.on_punch) def.on_punch(pos, node, puncher, pt);
    s.callbacks().run_on_punchnode(pos, node, puncher, pt);
}

std::optional<ItemStack> Routines::default_item_use(ItemStack stack, const ObjectRef& user,
                                                    const PointedThing& pt) {
    Server& s = server_;
    const ItemDef* def = s.registry().find_item(stack.name());
    if (!def || !def->on_use) return std::nullopt;
    return def->on_use(std::move(stack), user, pt);
}

std::optional<ItemStack> Routines::default_item_secondary_use(ItemStack stack,
                                                              const ObjectRef& user,
                                                              const PointedThing& pt) {
    Server& s = server_;
    const ItemDef* def = s.registry().find_item(stack.name());
    if (!def || !def->on_secondary_use) return std::nullopt;
    return def->on_secondary_use(std::move(stack), user, pt);
}

Routines::ItemCallback Routines::default_item_eat(int hp_change, std::string replace_with_item) {
    // The callback holds `this` and its own copy of the replacement string, so it must not run
    // after this object is gone.
    return [this, hp_change, replace = std::move(replace_with_item)](
               ItemStack stack, const ObjectRef& user, const PointedThing& pt) {
        return do_item_eat(hp_change, replace, std::move(stack), user, pt);
    };
}

std::optional<ItemStack> Routines::default_do_item_eat(int hp_change, const std::string& replace,
                                                       ItemStack stack, const ObjectRef& user,
                                                       const PointedThing& pt) {
    Server& s = server_;
    // A handler's result replaces the whole meal: no sound, health change, item cost or
    // replacement follows.
    if (auto r = s.callbacks().run_on_item_eat(hp_change, replace, stack, user, pt)) return r;
    if (stack.empty() || !user.is_player()) return std::nullopt;
    const ItemDef* def = s.registry().find_item(stack.name());
    if (def && !def->sound.eat.empty()) {
        SoundParams sp;
        sp.object = user.id();
        sp.pos = user.get_pos();
        s.sounds().play(def->sound.eat, sp, true);
    }
    // A negative hp_change harms: 20 health and -3 give set_hp(17).
    user.set_hp(user.get_hp() + hp_change);
    if (!is_creative_enabled(user.get_player_name())) stack.take_item(1);
    if (!replace.empty()) {
        ItemStack give = ItemStack::from_string(replace, s.registry());
        // Eating the last item leaves the hand free, so the replacement becomes the returned
        // stack. With 5 items, 4 stay in hand and the replacement goes to the main list. In
        // creative mode nothing is taken, so a single item also counts as still held.
        if (stack.empty()) {
            stack = give;
        } else {
            Inventory* inv = user.get_inventory();
            ItemStack left = inv ? inv->add_item("main", give) : give;
            if (!left.empty()) {
                Vec3 at = user.get_pos().value_or(Vec3{});
                // Only the height is rounded, so 7.4 becomes 7; x and z stay where the user
                // stands.
                at.y = std::round(at.y);
                s.objects().spawn_item(at, left);
            }
        }
    }
    return stack;
}

std::optional<ItemStack> Routines::default_item_drop(ItemStack stack, const ObjectRef& dropper,
                                                     Vec3 pos) {
    Server& s = server_;
    if (stack.empty()) return std::nullopt;
    Vec3 at = pos;
    Vec3 velocity;
    const bool by_player = dropper.is_player();
    if (by_player) {
        // A player's own position overrides pos, raised by 1.2 so that the item starts above the
        // feet.
        at = dropper.get_pos().value_or(pos) + Vec3{0, 1.2, 0};
        const Vec3 look = dropper.get_look_dir();
        // The throw follows the look with an upward push of 2: looking along x gives (2.9, 2, 0),
        // looking straight down gives a y of -0.9.
        velocity = Vec3{look.x * 2.9, look.y * 2.9 + 2, look.z * 2.9};
    }
    ObjectRef obj = s.objects().spawn_item(at, stack);
    // Returns nothing instead of an empty stack, so a failed spawn is not reported as a finished
    // drop.
    if (!obj.is_valid()) return std::nullopt;
    if (by_player) {
        obj.set_velocity(velocity);
        // The cast gives null when the spawned object is of another type, and then no name is
        // stored.
        if (auto* item = dynamic_cast<DroppedItem*>(obj.entity()))
            item->set_dropped_by(dropper.get_player_name());
    }
    // The whole stack went into the dropped item, so the empty stack tells the caller that nothing
    // is left.
    return ItemStack();
}

}  // namespace tessera
