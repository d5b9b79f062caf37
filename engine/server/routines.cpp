#include "engine/server/routines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/content/craft.h"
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
#include "engine/server/server.h"
#include "engine/ui/screens.h"
#include "engine/world/detached.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"

namespace tessera {

namespace {

constexpr double EYE_HEIGHT = 1.625;
constexpr std::string_view NODEMETA_PREFIX = "nodemeta:";
constexpr std::string_view DETACHED_PREFIX = "detached:";
constexpr std::string_view PLAYER_PREFIX = "player:";

std::string name_of(const ObjectRef& obj) { return obj.is_player() ? obj.get_player_name() : ""; }


bool is_facing_kind(std::string_view p2) {
    return p2 == "facedir" || p2 == "colorfacedir" || p2 == "4dir" || p2 == "color4dir";
}

bool is_wallmounted_kind(std::string_view p2) {
    return p2 == "wallmounted" || p2 == "colorwallmounted";
}

// Puts the colour a dug coloured block left in its item back into the orientation byte.
uint8_t with_palette(const NodeDef& def, uint8_t param2, const ItemStack& stack) {
    if (!stack.meta().contains("palette_index")) return param2;
    const int idx = static_cast<int>(stack.meta().get_int("palette_index")) & 0xFF;
    const std::string& p2 = def.paramtype2;
    int mask = 0;
    if (p2 == "color") mask = 0xFF;
    else if (p2 == "colorfacedir") mask = 0xE0;
    else if (p2 == "colorwallmounted") mask = 0xF8;
    else if (p2 == "color4dir") mask = 0xFC;
    return static_cast<uint8_t>((param2 & ~mask) | (idx & mask));
}

// Where the object looks from; nothing for an object without a position.
std::optional<Vec3> eye_of(const ObjectRef& obj) {
    auto p = obj.get_pos();
    if (!p) return std::nullopt;
    return *p + Vec3{0, EYE_HEIGHT, 0};
}

bool within_reach(const ObjectRef& player, Vec3 target) {
    auto eye = eye_of(player);
    return eye && eye->distance(target) <= Routines::MAX_REACH;
}

// `cell` pointed at from the player's eye (the player must have a position): the face
// toward the eye is the one the player sees.
PointedThing pointed_by(const ObjectRef& player, Pos cell) {
    const Vec3 d = *eye_of(player) - Vec3(cell);
    const double ax = std::abs(d.x), ay = std::abs(d.y), az = std::abs(d.z);
    Pos face{0, 0, d.z < 0 ? -1 : 1};
    if (ay >= ax && ay >= az) face = {0, d.y < 0 ? -1 : 1, 0};
    else if (ax >= az) face = {d.x < 0 ? -1 : 1, 0, 0};
    return PointedThing::node(cell, cell + face);
}

// Another object than the player, within the player's reach; else the null handle.
ObjectRef other_within_reach(const ObjectTable& objects, const ObjectRef& player, uint32_t id) {
    ObjectRef target = objects.get(id);
    if (!player.is_valid() || !target.is_valid() || target == player) return {};
    auto tpos = target.get_pos();
    return tpos && within_reach(player, *tpos) ? target : ObjectRef{};
}

}  // namespace

struct Routines::Resolved {
    enum class Kind { Player, Node, Detached };
    Kind kind = Kind::Player;
    Inventory* inv = nullptr;
    Pos pos;                             // Node
    DetachedInventory* detached = nullptr;
    std::string key;                     // equal keys: the same inventory

    bool same(const Resolved& o) const { return key == o.key; }
};

Routines::Routines(Server& server) : server_(server) {
    install_defaults();
    server_.screens().register_on_player_receive_fields(
        [this](const std::string& player, const std::string& screen_name, const Fields& fields) {
            return receive_node_fields(player, screen_name, fields);
        });
}

Routines::~Routines() = default;

bool Routines::is_sneaking(const ObjectRef& obj) {
    return obj.is_player() && obj.get_player_control().sneak;
}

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

std::string Routines::nodemeta_screen_name(Pos pos) {
    return std::string(NODEMETA_PREFIX) + std::to_string(pos.x) + "," + std::to_string(pos.y) +
           "," + std::to_string(pos.z);
}

KnockbackFn& Routines::calculate_knockback() { return server_.objects().calculate_knockback; }

void Routines::register_on_protection_violation(std::function<void(Pos, const std::string&)> fn) {
    server_.callbacks().register_on_protection_violation(std::move(fn));
}

void Routines::install_defaults() {
    Server& s = server_;

    is_creative_enabled = [&creative = s.setting_table().value("creative_mode")](
                              const std::string&) { return creative.boolean; };
    is_protected = [](Pos, const std::string&) { return false; };
    record_protection_violation = [&s](Pos pos, const std::string& name) {
        s.callbacks().run_on_protection_violation(pos, name);
    };

    item_place = [this, &s](ItemStack stack, const ObjectRef& placer,
                            const PointedThing& pt) -> std::optional<ItemStack> {
        if (pt.type != PointedThing::Type::Node) return std::nullopt;
        if (!s.world().get_node_or_nil(pt.under)) return std::nullopt;
        if (auto handled = pass_rightclick(stack, placer, pt)) return *handled;
        if (stack.empty() || !s.registry().find_node(stack.name())) return std::nullopt;
        return item_place_node(std::move(stack), placer, pt, std::nullopt, false).stack;
    };

    item_place_node = [this, &s](ItemStack stack, const ObjectRef& placer, const PointedThing& pt,
                                 std::optional<int> param2, bool prevent_after_place) {
        PlaceResult result{stack, std::nullopt};
        World& w = s.world();
        const NodeDef* def = stack.empty() ? nullptr : s.registry().find_node(stack.name());
        if (!def || pt.type != PointedThing::Type::Node) return result;
        const std::string name = name_of(placer);
        if (!w.get_node_or_nil(pt.under)) return result;
        const Pos place_to = w.def_at(pt.under).buildable_to ? pt.under : pt.above;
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
        if (def->place_param2 >= 0) {
            newnode.param2 = static_cast<uint8_t>(def->place_param2);
        } else if (!param2 && is_facing_kind(def->paramtype2)) {
            newnode.param2 = placer.is_valid()
                                 ? static_cast<uint8_t>(dir_to_facedir(placer.get_look_dir()))
                                 : 0;
        } else if (!param2 && is_wallmounted_kind(def->paramtype2)) {
            newnode.param2 = static_cast<uint8_t>(dir_to_wallmounted(Vec3(pt.under - pt.above)));
        }
        newnode.param2 = with_palette(*def, newnode.param2, stack);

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

        if (!w.set_node(place_to, newnode)) return result;
        result.pos = place_to;
        if (def->sounds.place && !def->sounds.place->empty()) {
            SoundParams sp;
            sp.pos = Vec3(place_to);
            s.sounds().play(*def->sounds.place, sp, true);
        }
        bool take_item = true;
        const ItemStack before = stack;
        if (def->after_place_node && !prevent_after_place) {
            ItemStack copy = stack;
            if (def->after_place_node(place_to, placer, copy, pt)) take_item = false;
        }
        if (s.callbacks().run_on_placenode(place_to, newnode, placer, *oldnode, before, pt))
            take_item = false;
        if (take_item && !is_creative_enabled(name)) stack.take_item(1);
        result.stack = std::move(stack);
        s.objects().check_for_falling(place_to);
        return result;
    };

    rotate_and_place = [this, &s](ItemStack stack, const ObjectRef& placer, const PointedThing& pt,
                                  bool infinitestacks, RotateFlags flags,
                                  bool prevent_after_place) -> std::optional<ItemStack> {
        if (pt.type != PointedThing::Type::Node) return std::nullopt;
        if (!s.world().get_node_or_nil(pt.under)) return std::nullopt;
        if (auto handled = pass_rightclick(stack, placer, pt)) return *handled;
        const NodeDef& udef = s.world().def_at(pt.under);
        const int fdir = placer.is_valid() ? dir_to_facedir(placer.get_look_dir()) : 0;
        bool iswall = pt.above.y == pt.under.y;
        bool isceiling = !iswall && pt.above.y < pt.under.y;
        if (udef.buildable_to) iswall = false;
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
        int param2 = fdir;
        if (iswall) param2 = WALL[fdir & 3];
        else if (isceiling) param2 = flags.force_facedir ? 20 : CEILING[fdir & 3];
        else if (flags.force_facedir) param2 = 0;
        ItemStack old = stack;
        PlaceResult r = item_place_node(std::move(stack), placer, pt, param2, prevent_after_place);
        return infinitestacks ? old : r.stack;
    };

    rotate_node = [this](ItemStack stack, const ObjectRef& placer,
                         const PointedThing& pt) -> std::optional<ItemStack> {
        RotateFlags flags;
        flags.invert_wall = is_sneaking(placer);
        return rotate_and_place(std::move(stack), placer, pt, is_creative_enabled(name_of(placer)),
                                flags, true);
    };

    node_dig = [this, &s](Pos pos, const Node& node, const ObjectRef& digger) {
        World& w = s.world();
        const NodeDef* found = s.registry().find_node(node.name);
        const NodeDef& def = found ? *found : w.def_at(pos);
        const std::string name = name_of(digger);
        if (!def.diggable) {
            s.log().info(name + " tried to dig " + node.name + " which is not diggable " +
                         pos_to_string(pos));
            return false;
        }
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
        ItemStack wielded = digger.is_player() ? digger.get_wielded_item() : ItemStack();
        const ToolCapabilities& caps = effective_tool_capabilities(wielded, s.registry());
        const DigParams dp = get_dig_params(def.groups, caps, wielded.wear());
        if (!dp.diggable) {
            s.log().info(name + " cannot dig " + node.name + " with " +
                         (wielded.empty() ? std::string("the hand") : wielded.name()));
            return false;
        }
        std::vector<ItemStack> drops = get_node_drops(def, node, wielded.name(), s.random());

        if (digger.is_player()) {
            const ItemDef* wdef = wielded.empty() ? nullptr : s.registry().find_item(wielded.name());
            if (wdef && wdef->after_use) {
                if (auto r = wdef->after_use(wielded, digger, node, dp)) wielded = *r;
                digger.set_wielded_item(wielded);
            } else {
                wear_tool(digger, std::move(wielded), wdef, dp.wear);
            }
        }

        const NodeMeta* m = w.find_meta(pos);
        const NodeMeta oldmeta = m ? *m : NodeMeta();
        if (def.preserve_metadata) def.preserve_metadata(pos, node, oldmeta, drops);
        handle_node_drops(pos, drops, digger);
        w.remove_node(pos);
        // What a client plays when the block it dug goes: heard around the cell.
        if (def.sounds.dug && !def.sounds.dug->empty()) {
            SoundParams sp;
            sp.pos = Vec3(pos);
            s.sounds().play(*def.sounds.dug, sp, true);
        }
        if (def.after_dig_node) def.after_dig_node(pos, node, oldmeta, digger);
        s.callbacks().run_on_dignode(pos, node, digger);
        s.objects().check_for_falling(pos);
        return true;
    };

    handle_node_drops = [&s](Pos pos, const std::vector<ItemStack>& drops, const ObjectRef& digger) {
        Inventory* inv = digger.is_player() ? digger.get_inventory() : nullptr;
        for (const ItemStack& item : drops) {
            ItemStack left = inv ? inv->add_item("main", item) : item;
            if (!left.empty()) s.objects().spawn_item(Vec3(pos), left);
        }
    };

    node_punch = [&s](Pos pos, const Node& node, const ObjectRef& puncher, const PointedThing& pt) {
        const NodeDef& def = s.world().def_at(pos);
        if (def.on_punch) def.on_punch(pos, node, puncher, pt);
        s.callbacks().run_on_punchnode(pos, node, puncher, pt);
    };

    item_use = [&s](ItemStack stack, const ObjectRef& user,
                    const PointedThing& pt) -> std::optional<ItemStack> {
        const ItemDef* def = s.registry().find_item(stack.name());
        if (!def || !def->on_use) return std::nullopt;
        return def->on_use(std::move(stack), user, pt);
    };

    item_secondary_use = [&s](ItemStack stack, const ObjectRef& user,
                              const PointedThing& pt) -> std::optional<ItemStack> {
        const ItemDef* def = s.registry().find_item(stack.name());
        if (!def || !def->on_secondary_use) return std::nullopt;
        return def->on_secondary_use(std::move(stack), user, pt);
    };

    item_eat = [this](int hp_change, std::string replace_with_item) -> ItemCallback {
        return [this, hp_change, replace = std::move(replace_with_item)](
                   ItemStack stack, const ObjectRef& user, const PointedThing& pt) {
            return do_item_eat(hp_change, replace, std::move(stack), user, pt);
        };
    };

    do_item_eat = [this, &s](int hp_change, const std::string& replace, ItemStack stack,
                             const ObjectRef& user,
                             const PointedThing& pt) -> std::optional<ItemStack> {
        if (auto r = s.callbacks().run_on_item_eat(hp_change, replace, stack, user, pt)) return r;
        if (stack.empty() || !user.is_player()) return std::nullopt;
        const ItemDef* def = s.registry().find_item(stack.name());
        if (def && !def->sound.eat.empty()) {
            SoundParams sp;
            sp.object = user.id();
            sp.pos = user.get_pos();
            s.sounds().play(def->sound.eat, sp, true);
        }
        user.set_hp(user.get_hp() + hp_change);
        if (!is_creative_enabled(user.get_player_name())) stack.take_item(1);
        if (!replace.empty()) {
            ItemStack give = ItemStack::from_string(replace, s.registry());
            if (stack.empty()) {
                stack = give;
            } else {
                Inventory* inv = user.get_inventory();
                ItemStack left = inv ? inv->add_item("main", give) : give;
                if (!left.empty()) {
                    Vec3 at = user.get_pos().value_or(Vec3{});
                    at.y = std::round(at.y);
                    s.objects().spawn_item(at, left);
                }
            }
        }
        return stack;
    };

    item_drop = [&s](ItemStack stack, const ObjectRef& dropper,
                     Vec3 pos) -> std::optional<ItemStack> {
        if (stack.empty()) return std::nullopt;
        Vec3 at = pos;
        Vec3 velocity;
        const bool by_player = dropper.is_player();
        if (by_player) {
            at = dropper.get_pos().value_or(pos) + Vec3{0, 1.2, 0};
            const Vec3 look = dropper.get_look_dir();
            velocity = Vec3{look.x * 2.9, look.y * 2.9 + 2, look.z * 2.9};
        }
        ObjectRef obj = s.objects().spawn_item(at, stack);
        if (!obj.is_valid()) return std::nullopt;
        if (by_player) {
            obj.set_velocity(velocity);
            if (auto* item = dynamic_cast<DroppedItem*>(obj.entity()))
                item->set_dropped_by(dropper.get_player_name());
        }
        return ItemStack();
    };
}

// --- the player's actions --------------------------------------------------------------------

ObjectRef Routines::player_ref(const std::string& name) const {
    return server_.objects().find_player(name);
}

bool Routines::reaches_cell(const ObjectRef& player, Pos cell) const {
    if (!player.is_valid() || !within_reach(player, Vec3(cell))) return false;
    auto n = server_.world().get_node_or_nil(cell);
    return n && n->name != "ignore";
}

void Routines::wear_tool(const ObjectRef& user, ItemStack tool, const ItemDef* def, uint32_t wear) {
    if (wear == 0 || !def || !def->tool_capabilities || is_creative_enabled(name_of(user))) return;
    if (tool.add_wear(wear) && !def->sound.breaks.empty()) {
        SoundParams sp;
        sp.object = user.id();
        sp.pos = user.get_pos();
        server_.sounds().play(def->sound.breaks, sp, true);
    }
    user.set_wielded_item(tool);
}

bool Routines::use_wielded(const ObjectRef& player, const PointedThing& pt) {
    const ItemStack wielded = player.get_wielded_item();
    const ItemDef* wdef = wielded.empty() ? nullptr : server_.registry().find_item(wielded.name());
    if (!wdef || !wdef->on_use) return false;
    if (auto r = item_use(wielded, player, pt)) player.set_wielded_item(*r);
    return true;
}

bool Routines::dig(const std::string& player, Pos pos) {
    ObjectRef p = player_ref(player);
    if (!reaches_cell(p, pos)) return false;
    const Node node = server_.world().get_node(pos);
    const PointedThing pt = pointed_by(p, pos);
    if (use_wielded(p, pt)) return true;
    const NodeDef& def = server_.world().def_at(pos);
    if (def.on_dig) return def.on_dig(pos, node, p);
    return node_dig(pos, node, p);
}

bool Routines::place(const std::string& player, Pos under, Pos above) {
    ObjectRef p = player_ref(player);
    if (!reaches_cell(p, under)) return false;
    const Pos d = above - under;
    if (std::abs(d.x) + std::abs(d.y) + std::abs(d.z) != 1) return false;
    const PointedThing pt = PointedThing::node(under, above);
    const ItemStack wielded = p.get_wielded_item();
    const ItemDef* wdef = wielded.empty() ? &server_.registry().hand()
                                          : server_.registry().find_item(wielded.name());
    std::optional<ItemStack> r = wdef && wdef->on_place ? wdef->on_place(wielded, p, pt)
                                                        : item_place(wielded, p, pt);
    if (r) p.set_wielded_item(*r);
    return true;
}

bool Routines::use(const std::string& player, std::optional<PointedThing> pointed) {
    ObjectRef p = player_ref(player);
    if (!p.is_valid()) return false;
    const PointedThing pt = pointed.value_or(PointedThing{});
    if (pt.type == PointedThing::Type::Node && !reaches_cell(p, pt.under)) return false;
    if (use_wielded(p, pt)) return true;
    if (pt.type == PointedThing::Type::Node) return punch_node(player, pt.under);
    if (pt.type == PointedThing::Type::Object) return punch_object(player, pt.object_id);
    return false;
}

bool Routines::secondary_use(const std::string& player) {
    ObjectRef p = player_ref(player);
    if (!p.is_valid()) return false;
    if (auto r = item_secondary_use(p.get_wielded_item(), p, PointedThing{})) p.set_wielded_item(*r);
    return true;
}

bool Routines::rightclick_node(const std::string& player, Pos pos) {
    ObjectRef p = player_ref(player);
    if (!reaches_cell(p, pos)) return false;
    World& w = server_.world();
    const Node node = w.get_node(pos);
    const NodeDef& def = w.def_at(pos);
    if (def.on_rightclick) {
        if (auto r = def.on_rightclick(pos, node, p, p.get_wielded_item(), pointed_by(p, pos)))
            p.set_wielded_item(*r);
        return true;
    }
    const NodeMeta* meta = w.find_meta(pos);
    if (!meta || !meta->contains("uidesc")) return false;
    std::string text = substitute_meta(meta->get_string("uidesc"),
                                       [meta](std::string_view key) { return meta->get_string(key); });
    server_.screens().show(player, nodemeta_screen_name(pos), std::move(text));
    return true;
}

bool Routines::receive_node_fields(const std::string& player, const std::string& screen_name,
                                   const Fields& fields) {
    if (screen_name.rfind(NODEMETA_PREFIX, 0) != 0) return false;
    auto pos = string_to_pos(std::string_view(screen_name).substr(NODEMETA_PREFIX.size()));
    if (!pos) return false;
    ObjectRef p = player_ref(player);
    // A player who walked away or a block that is gone takes nothing from the fields.
    if (!reaches_cell(p, *pos)) return true;
    const NodeDef& def = server_.world().def_at(*pos);
    if (def.on_receive_fields) def.on_receive_fields(*pos, screen_name, fields, p);
    return true;
}

bool Routines::punch_node(const std::string& player, Pos pos) {
    ObjectRef p = player_ref(player);
    if (!reaches_cell(p, pos)) return false;
    const Node node = server_.world().get_node(pos);
    const PointedThing pt = pointed_by(p, pos);
    node_punch(pos, node, p, pt);
    return true;
}

bool Routines::punch_object(const std::string& player, uint32_t id) {
    ObjectRef p = player_ref(player);
    ObjectRef target = other_within_reach(server_.objects(), p, id);
    if (!target.is_valid()) return false;
    ItemStack wielded = p.get_wielded_item();
    const ToolCapabilities caps = effective_tool_capabilities(wielded, server_.registry());
    const double now = server_.objects().game_time();
    double since = 1e6;  // a first punch counts as fully rested
    if (auto it = last_punch_.find(player); it != last_punch_.end()) since = now - it->second;
    last_punch_[player] = now;
    const Vec3 dir = (*target.get_pos() - *p.get_pos()).normalized();
    const HitParams hit = target.punch(p, since, caps, dir);
    const ItemDef* wdef = wielded.empty() ? nullptr : server_.registry().find_item(wielded.name());
    wear_tool(p, std::move(wielded), wdef, hit.wear);
    return true;
}

bool Routines::rightclick_object(const std::string& player, uint32_t id) {
    ObjectRef p = player_ref(player);
    ObjectRef target = other_within_reach(server_.objects(), p, id);
    if (!target.is_valid()) return false;
    target.right_click(p);
    return true;
}

bool Routines::drop_item(const std::string& player, const std::string& list, int index, int count) {
    ObjectRef p = player_ref(player);
    Inventory* inv = p.is_valid() ? p.get_inventory() : nullptr;
    if (!inv || index < 0 || list == "craftpreview") return false;
    ItemStack stack = inv->get_stack(list, static_cast<size_t>(index));
    if (stack.empty()) return false;
    const uint32_t n = count <= 0 ? stack.count() : std::min<uint32_t>(count, stack.count());
    ItemStack part = stack.take_item(n);
    const ItemDef* def = server_.registry().find_item(part.name());
    const Vec3 at = p.get_pos().value_or(Vec3{});
    std::optional<ItemStack> r = def && def->on_drop ? def->on_drop(part, p, at)
                                                     : item_drop(part, p, at);
    ItemStack left = r ? *r : part;
    if (!left.empty()) stack.add_item(left, server_.registry());
    // The callback may have changed the slot itself; only what it handed back is merged in.
    inv->set_stack(list, static_cast<size_t>(index), stack);
    if (list == "craft") update_craftpreview(player);
    return true;
}

// --- moving items on screens --------------------------------------------------------------------

std::optional<Routines::Resolved> Routines::resolve(const ObjectRef& player, const InvLocation& loc) {
    Resolved r;
    const std::string& l = loc.location;
    const std::string name = player.get_player_name();
    if (l == "current_player" || l.empty() ||
        (l.rfind(PLAYER_PREFIX, 0) == 0 && l.substr(PLAYER_PREFIX.size()) == name)) {
        r.kind = Resolved::Kind::Player;
        r.inv = player.get_inventory();
        r.key = "player:" + name;
    } else if (l.rfind(NODEMETA_PREFIX, 0) == 0) {
        auto pos = string_to_pos(std::string_view(l).substr(NODEMETA_PREFIX.size()));
        if (!pos || !reaches_cell(player, *pos)) return std::nullopt;
        if (!server_.world().find_meta(*pos)) return std::nullopt;
        r.kind = Resolved::Kind::Node;
        r.pos = *pos;
        r.inv = &server_.world().get_meta(*pos).inventory();
        r.key = nodemeta_screen_name(*pos);
    } else if (l.rfind(DETACHED_PREFIX, 0) == 0) {
        DetachedInventory* d =
            server_.world().detached().find(std::string_view(l).substr(DETACHED_PREFIX.size()));
        if (!d || !d->visible_to(name)) return std::nullopt;
        r.kind = Resolved::Kind::Detached;
        r.detached = d;
        r.inv = &d->inventory();
        r.key = l;
    } else {
        return std::nullopt;
    }
    if (!r.inv) return std::nullopt;
    return r;
}

int Routines::move_item(const std::string& player, const InvLocation& from, const InvLocation& to,
                        int count) {
    ObjectRef p = player_ref(player);
    if (!p.is_valid()) return 0;
    auto src = resolve(p, from);
    auto dst = resolve(p, to);
    if (!src || !dst) return 0;
    if (from.index < 0 || to.index < 0 ||
        static_cast<size_t>(from.index) >= src->inv->get_size(from.list) ||
        static_cast<size_t>(to.index) >= dst->inv->get_size(to.list))
        return 0;
    const bool same_inv = src->same(*dst);
    if (same_inv && from.list == to.list && from.index == to.index) return 0;
    if (dst->kind == Resolved::Kind::Player && to.list == "craftpreview") return 0;
    const Registry& reg = server_.registry();
    World& w = server_.world();
    const auto fi = static_cast<size_t>(from.index);
    const auto ti = static_cast<size_t>(to.index);

    ItemStack sstack = src->inv->get_stack(from.list, fi);
    if (sstack.empty()) return 0;
    int n = count <= 0 ? static_cast<int>(sstack.count())
                       : std::min<int>(count, static_cast<int>(sstack.count()));

    // The put guard of the destination for `stack`; how many may go in.
    auto put_allowed = [&](const Resolved& d, const std::string& list, size_t index,
                           const ItemStack& stack) -> int {
        const int want = static_cast<int>(stack.count());
        if (d.kind == Resolved::Kind::Node) {
            const NodeDef& def = w.def_at(d.pos);
            if (def.allow_metadata_inventory_put)
                return std::min(want, def.allow_metadata_inventory_put(d.pos, list,
                                                                       static_cast<int>(index),
                                                                       stack, p));
        } else if (d.kind == Resolved::Kind::Detached) {
            const auto& cb = d.detached->callbacks();
            if (cb.allow_put)
                return std::min(want, cb.allow_put(*d.inv, list, static_cast<int>(index), stack, p));
        }
        return want;
    };
    // The take guard of the source: -1 for an endless take.
    auto take_allowed = [&](const Resolved& s, const std::string& list, size_t index,
                            const ItemStack& stack) -> int {
        const int want = static_cast<int>(stack.count());
        int a = want;
        if (s.kind == Resolved::Kind::Node) {
            const NodeDef& def = w.def_at(s.pos);
            if (def.allow_metadata_inventory_take)
                a = def.allow_metadata_inventory_take(s.pos, list, static_cast<int>(index), stack, p);
        } else if (s.kind == Resolved::Kind::Detached) {
            const auto& cb = s.detached->callbacks();
            if (cb.allow_take) a = cb.allow_take(*s.inv, list, static_cast<int>(index), stack, p);
        }
        return a == -1 ? -1 : std::min(want, a);
    };
    auto notice_take = [&](const Resolved& s, const std::string& list, size_t index,
                           const ItemStack& stack) {
        if (s.kind == Resolved::Kind::Node) {
            const NodeDef& def = w.def_at(s.pos);
            if (def.on_metadata_inventory_take)
                def.on_metadata_inventory_take(s.pos, list, static_cast<int>(index), stack, p);
        } else if (s.kind == Resolved::Kind::Detached && s.detached->callbacks().on_take) {
            s.detached->callbacks().on_take(*s.inv, list, static_cast<int>(index), stack, p);
        }
    };
    auto notice_put = [&](const Resolved& d, const std::string& list, size_t index,
                          const ItemStack& stack) {
        if (d.kind == Resolved::Kind::Node) {
            const NodeDef& def = w.def_at(d.pos);
            if (def.on_metadata_inventory_put)
                def.on_metadata_inventory_put(d.pos, list, static_cast<int>(index), stack, p);
        } else if (d.kind == Resolved::Kind::Detached && d.detached->callbacks().on_put) {
            d.detached->callbacks().on_put(*d.inv, list, static_cast<int>(index), stack, p);
        }
    };
    auto touched_craft = [&] {
        if ((src->kind == Resolved::Kind::Player && from.list == "craft") ||
            (dst->kind == Resolved::Kind::Player && to.list == "craft"))
            update_craftpreview(player);
    };

    // Taking the craft result crafts: whole results only, as often as asked.
    if (src->kind == Resolved::Kind::Player && from.list == "craftpreview") {
        Inventory& inv = *src->inv;
        const int times = count <= 0 ? 1 : std::max(1, count / static_cast<int>(sstack.count()));
        int moved = 0;
        for (int i = 0; i < times; ++i) {
            const ItemStack preview = inv.get_stack("craftpreview", 0);
            ItemStack dstack = dst->inv->get_stack(to.list, ti);
            if (preview.empty() || !dstack.item_fits(preview, reg)) break;
            if (put_allowed(*dst, to.list, ti, preview) < static_cast<int>(preview.count())) break;
            CraftOutcome out = server_.crafting().craft(inv, "craft", p, "main");
            if (out.item.empty()) break;
            dstack = dst->inv->get_stack(to.list, ti);
            ItemStack left = dstack.add_item(out.item, reg);
            dst->inv->set_stack(to.list, ti, dstack);
            if (!left.empty()) left = inv.add_item("main", left);
            if (!left.empty()) server_.objects().spawn_item(*p.get_pos(), left);
            for (const ItemStack& extra : out.leftovers)
                server_.objects().spawn_item(*p.get_pos(), extra);
            moved += static_cast<int>(out.item.count());
            update_craftpreview(player);
            notice_put(*dst, to.list, ti, out.item);
        }
        update_craftpreview(player);
        return moved;
    }

    bool endless = false;
    if (same_inv) {
        int allowed = n;
        if (src->kind == Resolved::Kind::Node) {
            const NodeDef& def = w.def_at(src->pos);
            if (def.allow_metadata_inventory_move)
                allowed = def.allow_metadata_inventory_move(src->pos, from.list, from.index,
                                                            to.list, to.index, n, p);
        } else if (src->kind == Resolved::Kind::Detached) {
            const auto& cb = src->detached->callbacks();
            if (cb.allow_move)
                allowed = cb.allow_move(*src->inv, from.list, from.index, to.list, to.index, n, p);
        }
        n = std::min(n, allowed);
    } else {
        const int t = take_allowed(*src, from.list, fi, sstack.peek_item(n));
        if (t == -1) endless = true;
        else n = std::min(n, t);
        if (n > 0) n = std::min(n, put_allowed(*dst, to.list, ti, sstack.peek_item(n)));
    }
    if (n <= 0) return 0;

    ItemStack moving = sstack.peek_item(static_cast<uint32_t>(n));
    ItemStack dstack = dst->inv->get_stack(to.list, ti);
    int moved = 0;
    if (dstack.empty() || dstack.can_merge(moving)) {
        ItemStack left = dstack.add_item(moving, reg);
        moved = n - static_cast<int>(left.count());
        if (moved <= 0) return 0;
        dst->inv->set_stack(to.list, ti, dstack);
        if (!endless) {
            sstack.take_item(static_cast<uint32_t>(moved));
            src->inv->set_stack(from.list, fi, sstack);
        }
    } else {
        // Different items swap, but only as whole stacks that both sides let go and take.
        if (endless || n != static_cast<int>(sstack.count())) return 0;
        if (!same_inv) {
            if (take_allowed(*dst, to.list, ti, dstack) != static_cast<int>(dstack.count()) ||
                put_allowed(*src, from.list, fi, dstack) != static_cast<int>(dstack.count()))
                return 0;
        }
        if (!src->inv->find_list(from.list) ||
            dstack.count() > dstack.get_stack_max(reg) || sstack.count() > sstack.get_stack_max(reg))
            return 0;
        dst->inv->set_stack(to.list, ti, sstack);
        src->inv->set_stack(from.list, fi, dstack);
        moved = n;
        if (!same_inv) {
            notice_take(*dst, to.list, ti, dstack);
            notice_put(*src, from.list, fi, dstack);
        }
    }
    const ItemStack moved_stack = moving.peek_item(static_cast<uint32_t>(moved));
    if (same_inv) {
        if (src->kind == Resolved::Kind::Node) {
            const NodeDef& def = w.def_at(src->pos);
            if (def.on_metadata_inventory_move)
                def.on_metadata_inventory_move(src->pos, from.list, from.index, to.list, to.index,
                                               moved, p);
        } else if (src->kind == Resolved::Kind::Detached && src->detached->callbacks().on_move) {
            src->detached->callbacks().on_move(*src->inv, from.list, from.index, to.list, to.index,
                                               moved, p);
        }
    } else {
        notice_take(*src, from.list, fi, moved_stack);
        notice_put(*dst, to.list, ti, moved_stack);
    }
    touched_craft();
    return moved;
}

void Routines::update_craftpreview(const std::string& player) {
    ObjectRef p = player_ref(player);
    Inventory* inv = p.is_valid() ? p.get_inventory() : nullptr;
    if (!inv || inv->get_size("craftpreview") == 0) return;
    inv->set_stack("craftpreview", 0, server_.crafting().craft_predict(*inv, "craft", p));
}

}  // namespace tessera
