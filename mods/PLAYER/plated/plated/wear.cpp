// What armour does while its wearer gets hurt: wear from hits and other losses of health, the
// heal chance, fire and water protection, and where the armour goes at death.
#include <cmath>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/objects/health.h"
#include "engine/objects/object_table.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/PLAYER/plated/plated/plated.h"

namespace tessera::plated {
namespace {

const Groups DEFAULT_DAMAGE_GROUPS{
    {"cracky", 3}, {"snappy", 3}, {"choppy", 3}, {"crumbly", 3}, {"level", 1}};

int rating(const Groups& groups, std::string_view key) {
    auto it = groups.find(key);
    return it == groups.end() ? 0 : it->second;
}

}  // namespace

void Plated::install_wear_handlers() {
    Server& s = server();
    ObjectTable& objects = s.objects();
    if (config.drop || config.destroy) {
        objects.register_on_dieplayer(
            [this](const ObjectRef& player, const HpChangeReason&) { on_die(player); });
    } else {
        objects.register_on_respawnplayer([this](const ObjectRef& player) {
            set_player_armor(player);
            return false;
        });
    }
    if (config.punch_damage) {
        objects.register_on_punchplayer([this](const ObjectRef& player, const ObjectRef& hitter,
                                               double time, const ToolCapabilities& caps, Vec3,
                                               int) {
            if (hitter.is_player())
                if (auto pos = player.get_pos();
                    pos && server().routines().is_protected(pos->round(), ""))
                    return false;
            punch(player, {hitter}, time, &caps);
            last_punch_time[player.get_player_name()] = game_seconds();
            return false;
        });
    }
    objects.register_hp_modifier(
        [this](const ObjectRef& player, int change, const HpChangeReason& reason) {
            return HpModifierResult{heal_modifier(player, change, reason), false};
        });
    if (config.fire_protect) {
        Registry& reg = s.registry();
        for (const FireNode& row : fire_nodes)
            if (const NodeDef* node = reg.find_node(row.node); node && node->damage_per_second == 0)
                reg.override_node(row.node, [dps = row.damage_per_second](NodeDef& d) {
                    d.damage_per_second = dps;
                });
        objects.register_hp_modifier(
            [this](const ObjectRef& player, int change, const HpChangeReason& reason) {
                return HpModifierResult{fire_modifier(player, change, reason), false};
            });
    } else {
        s.log().print("[plated] Fire Nodes disabled");
    }
}

bool Plated::takes_tool_wear(const ArmorItemDef* piece, double since_last,
                             const ToolCapabilities& caps, int& uses) const {
    const Groups& groups =
        piece && piece->damage_groups ? *piece->damage_groups : DEFAULT_DAMAGE_GROUPS;
    if (caps.groupcaps.empty()) return true;
    const int level = rating(groups, "level");
    for (const auto& [group, cap] : caps.groupcaps) {
        int d = cap.maxlevel - level;
        if (d == 0) d = 1;
        if (d <= 0 || cap.times.empty()) continue;
        const int r = rating(groups, group);
        if (r <= 0) continue;
        auto t = cap.times.find(r);
        if (t == cap.times.end() || !(since_last > t->second / d)) continue;
        uses = cap.uses * static_cast<int>(std::pow(3, d));
        return true;
    }
    return false;
}

void Plated::punch(const ObjectRef& player, const Hitter& hitter, std::optional<double> time,
                   const ToolCapabilities* caps) {
    auto valid = get_valid_player(player, "[punch]");
    if (!valid) return;
    const std::string name = valid->first;
    Inventory& inv = *valid->second;
    const Registry& reg = server().registry();
    double sum = 0, count = 0, noted_state = 0, noted_count = 0;
    bool worn_any = false, tool_worn = false;
    for (int i = 0; i < SLOTS; ++i) {
        ItemStack stack = inv.get_stack("armor", i);
        if (stack.count() != 1) continue;
        const ItemDef* item = reg.find_item(stack.name());
        if (!item) continue;
        auto it = pieces.find(stack.name());
        const ArmorItemDef* piece = it == pieces.end() ? nullptr : &it->second;
        const int use = item->group("armor_use");
        bool wear = use > 0;
        if (piece && piece->on_punched && !piece->on_punched(player, hitter.object, time, caps))
            wear = false;
        if (wear && caps) {
            int uses = 0;
            wear = takes_tool_wear(piece, time.value_or(0), *caps, uses);
            if (wear && hitter.object.is_valid() && piece && piece->reciprocate_damage &&
                uses > 0 && !tool_worn) {
                ItemStack tool = hitter.object.get_wielded_item();
                if (!tool.empty()) {
                    tool.add_wear(static_cast<uint32_t>(65535 / uses));
                    hitter.object.set_wielded_item(tool);
                    tool_worn = true;
                }
            }
        }
        if (hitter.fire && item->group("flammable") <= 0) wear = false;
        if (wear) {
            damage(player, i + 1, stack, use);
            worn_any = true;
            noted_state = def(name).state;
            noted_count = def(name).count;
            stack = inv.get_stack("armor", i);
        }
        sum += stack.wear();
        count += 1;
    }
    ArmorState* s = find_def(name);
    if (!s) return;
    if (worn_any && noted_count != count) {
        s->state = noted_state;
        s->count = noted_count;
    } else {
        s->state = sum;
        s->count = count;
    }
}

void Plated::damage(const ObjectRef& player, int index, ItemStack stack, int use) {
    const ItemStack before = stack;
    const double places = static_cast<double>(get_weared_armor_elements(player).size());
    const int spread = places > 0 ? static_cast<int>(std::ceil(use / places)) : use;
    stack.add_wear(static_cast<uint32_t>(spread));
    run_callbacks(PieceEvent::Damage, player, index, stack);
    set_inventory_stack(player, index, stack);
    if (stack.empty()) {
        run_callbacks(PieceEvent::Unequip, player, index, before);
        run_callbacks(PieceEvent::Destroy, player, index, before);
        set_player_armor(player);
    }
}

int Plated::heal_modifier(const ObjectRef& player, int change, const HpChangeReason& reason) {
    if (change >= 0 || reason.type == "drown" || reason.fields.count("hunger")) return change;
    const std::string name = player.get_player_name();
    if (def(name).heal >= server().random().next(1, 100)) change = 0;
    auto last = last_punch_time.find(name);
    if (last == last_punch_time.end() || last->second + 1 < game_seconds()) punch(player);
    return change;
}

int Plated::fire_modifier(const ObjectRef& player, int change, const HpChangeReason& reason) {
    if (change >= 0 || reason.type != "node_damage" || reason.node.empty()) return change;
    for (const FireNode& row : fire_nodes) {
        if (row.node != reason.node) continue;
        if (def(player.get_player_name()).fire < row.protection) {
            punch(player, {ObjectRef(), true});
        } else {
            change = 0;
        }
    }
    return change;
}

void Plated::on_die(const ObjectRef& player) {
    auto valid = get_valid_player(player, "[on_dieplayer]");
    if (!valid) return;
    Inventory& inv = *valid->second;
    std::vector<ItemStack> noted;
    for (int i = 0; i < SLOTS; ++i) {
        ItemStack stack = inv.get_stack("armor", i);
        if (stack.empty()) continue;
        noted.push_back(stack);
        run_callbacks(PieceEvent::Unequip, player, i + 1, stack);
        inv.set_stack("armor", i, ItemStack());
    }
    save_armor_inventory(player);
    set_player_armor(player);
    auto pos = player.get_pos();
    if (!pos || config.destroy || noted.empty()) return;
    // Handed over now rather than after bones_delay: the bones are placed already (their
    // package handles the death first), and a stop in between would lose the pieces.
    give_to_bones_or_ground(pos->round(), valid->first, noted);
}

void Plated::give_to_bones_or_ground(Pos death, const std::string& owner,
                                     const std::vector<ItemStack>& stacks) {
    World& world = server().world();
    NodeMeta* bones = nullptr;
    for (Pos p : world.find_nodes_in_area(death - Pos{16, 16, 16}, death + Pos{16, 16, 16},
                                          {"bones:bones"})) {
        if (const NodeMeta* m = world.find_meta(p); m && m->get_string("owner") == owner) {
            bones = &world.get_meta(p);
            break;
        }
    }
    for (const ItemStack& stack : stacks) {
        if (bones && bones->inventory().room_for_item("main", stack)) {
            bones->inventory().add_item("main", stack);
            continue;
        }
        drop_armor(death, stack);
    }
}

}  // namespace tessera::plated
