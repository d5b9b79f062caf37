// The bow: its four items, drawing on hold events of the dig button and shooting on release.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/media/sound.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "mods/MOB/mobs_zq/mobs_zq.h"
#include "mods/controls/controls.h"
#include "mods/tzo_bows/tzo_bows.h"

namespace tessera::tzo_bows {

namespace {

// on_hold and on_release compare the reported key with this name and ignore all others.
constexpr std::string_view DIG_BUTTON = "LMB";
// A shot's wear: 65535 / BOW_DURABILITY as a whole number.
constexpr uint32_t SHOT_WEAR = 65535 / BOW_DURABILITY;

// What sets the four bow items apart. register_bows gives them the same size, stack limit and use
// handler, and `drawn` picks the groups and whether the item gets its own place and drop handlers.
struct BowRow {
    const char* name;
    const char* image;
    double range;
    bool drawn;
};

// name               inventory image        range  drawn
const BowRow kBows[] = {
    {"tzo_bows:bow",   "tzo_bows_bow.png",   1,     false},
    {"tzo_bows:bow_0", "tzo_bows_bow_0.png", 0,     true},
    {"tzo_bows:bow_1", "tzo_bows_bow_1.png", 0,     true},
    {"tzo_bows:bow_2", "tzo_bows_bow_2.png", 0,     true},
};

}  // namespace

// Lets the mobs_zq item table name the item for a role and uses `fallback` when the role has no
// entry. The table is read at the moment of the call, so a later change to it does not reach
// recipes already registered.
std::string TzoBows::item_role(const char* role, const char* fallback) const {
    const auto& items = game().get<mobs_zq::MobsZq>().items;
    auto it = items.find(role);
    return it == items.end() ? fallback : it->second;
}

// The plain bow is not counted as drawn: it is the name that every reset returns to.
bool TzoBows::is_drawn_bow(std::string_view item) {
    return item == "tzo_bows:bow_0" || item == "tzo_bows:bow_1" || item == "tzo_bows:bow_2";
}

// Readings are only ever subtracted from each other and compared with BOW_CHARGE_TIME_HALF and
// BOW_CHARGE_TIME_FULL, so those are microseconds too: 0.2 seconds of holding count as 200000.
double TzoBows::clock_us() const {
    // Whole microseconds, as a microsecond clock reads: tenths of a second added step by step
    // would otherwise come to 199999.99… µs and miss a stage.
    return std::round(server().clocks().process_seconds * 1e6);
}

bool TzoBows::creative(const std::string& name) const {
    return server().routines().is_creative_enabled(name);
}

void TzoBows::register_bows() {
    Server& s = server();
    for (const BowRow& row : kBows) {
        ItemDef def;
        def.name = row.name;
        def.description = S("Bow");
        def.inventory_image = row.image;
        def.stack_max = 1;
        def.wield_scale = {1.8, 1.8, 1};
        def.range = row.range;
        // Neither digs nor strikes in melee.
        def.on_use = [](ItemStack, const ObjectRef&, const PointedThing&) {
            return std::optional<ItemStack>{};
        };
        if (!row.drawn) {
            def.groups = {{"weapon", 1}, {"weapon_ranged", 1}};
        } else {
            // The three drawn stages exist only while a player draws, so they are kept out of the
            // creative inventory and the craft guide.
            def.groups = {{"not_in_creative_inventory", 1}, {"not_in_craft_guide", 1}};
            def.on_place = [](ItemStack stack, const ObjectRef&, const PointedThing&) {
                return std::optional<ItemStack>{std::move(stack)};
            };
            def.on_drop = [this](ItemStack stack, const ObjectRef& dropper,
                                 Vec3 pos) -> std::optional<ItemStack> {
                // Clears only the load and slot entries. `stack` is this handler's own copy, which
                // renaming the inventory would not reach, so the next line turns it back into a
                // plain bow before it is dropped.
                reset_bow_state(dropper, false);
                stack.set_name(std::string(BOW));
                // What the drop routine could not drop stays in the slot (a bow of one item
                // is either dropped whole or kept).
                std::optional<ItemStack> left = server().routines().item_drop(stack, dropper, pos);
                return left ? *left : stack;
            };
        }
        s.registry().register_tool(std::move(def));
    }
    // Both roles are looked up once, here, and their names are fixed in the recipe from then on.
    const std::string string = item_role("string", "farming:string");
    const std::string stick = item_role("stick", "default:stick");
    s.crafting().register_shaped(std::string(BOW), {{string, stick, ""},
                                                    {string, "", stick},
                                                    {string, stick, ""}});
}

void TzoBows::load() {
    register_arrow();
    register_bows();
    Server& s = server();
    auto& keys = game().get<controls::Controls>();
    keys.register_on_hold(
        [this](const ObjectRef& player, const std::string& key, double) { on_hold(player, key); });
    keys.register_on_release([this](const ObjectRef& player, const std::string& key, double) {
        on_release(player, key);
    });
    // Hold events come only while the button is down; this pass over the drawing players also
    // notices a changed slot or item between them.
    s.env().add_step_hook([this](double) { step_players(); });
    // Turns a bow that was stored half drawn back into a plain one. The map entries need no
    // clearing here, since leaving erases them.
    s.callbacks().register_on_joinplayer(
        [this](const ObjectRef& player, std::optional<int64_t>) { reset_bows(player); });
    s.callbacks().register_on_leaveplayer(
        [this](const ObjectRef& player, bool) { reset_bow_state(player, true); });
}

// --- ammunition and shooting ------------------------------------------------------------------

std::optional<std::pair<ItemStack, size_t>> TzoBows::get_arrow(const ObjectRef& player) const {
    const Inventory* inv = player.get_inventory();
    const InventoryList* main = inv ? inv->find_list("main") : nullptr;
    if (!main) return std::nullopt;
    const Registry& reg = server().registry();
    // Goes by slot order, so the first matching stack is used up before a later one: with arrows
    // in slots 3 and 7, those in 3 go first. The copy is returned with its slot so that the caller
    // can write the rest back.
    for (size_t i = 0; i < main->size(); ++i) {
        const ItemStack& stack = main->stacks()[i];
        if (stack.empty()) continue;
        const ItemDef* def = reg.find_item(stack.name());
        if (def && def->group("ammo_bow") != 0) return std::pair{stack, i};
    }
    return std::nullopt;
}

// Spawns the entity named after the item with "_entity" added, so each item in the ammo_bow group
// needs an entity of that name. Returns an invalid reference if none could be added, and callers
// test for that.
ObjectRef TzoBows::shoot_arrow(const std::string& arrow_item, Vec3 pos, Vec3 dir, double yaw,
                               const ObjectRef& shooter, double power, double damage,
                               bool is_critical) {
    Server& s = server();
    const ObjectRef obj = s.objects().add_entity(pos, arrow_item + "_entity");
    if (!obj.is_valid()) return {};
    obj.set_velocity(dir * power);
    obj.set_acceleration({0, -GRAVITY, 0});
    obj.set_yaw(yaw - std::numbers::pi / 2);
    // An entity of another type still flies but gets no shooter, damage or start position from
    // here.
    if (auto* arrow = dynamic_cast<Arrow*>(obj.entity())) {
        arrow->shooter = shooter;
        arrow->damage = damage;
        arrow->is_critical = is_critical;
        arrow->startpos = pos;
    }
    SoundParams params;
    params.pos = pos;
    s.sounds().play(SimpleSound{.name = "tzo_bows_bow_shoot"}, params, true);
    return obj;
}

// Returns true only if an arrow was put into the world; on_release wears the bow only in that
// case.
bool TzoBows::player_shoot_arrow(const ObjectRef& player, double power, double damage,
                                 bool is_critical) {
    const std::optional<std::pair<ItemStack, size_t>> found = get_arrow(player);
    const bool free = creative(player.get_player_name());
    if (!found && !free) return false;
    // A creative player with ammunition shoots that kind, and one without any shoots the standard
    // arrow.
    const std::string item = found ? found->first.name() : std::string(ARROW);
    const Vec3 from = player.get_pos().value_or(Vec3{}) + Vec3{0, 1.5, 0};
    const ObjectRef arrow = shoot_arrow(item, from, player.get_look_dir(),
                                        player.get_look_horizontal(), player, power, damage,
                                        is_critical);
    // The arrow is taken only once it flies.
    if (!arrow.is_valid()) return false;
    // `found` is certain to hold a value here: without one, only a creative player gets past the
    // first check.
    if (!free) {
        ItemStack rest = found->first;
        rest.take_item(1);
        if (Inventory* inv = player.get_inventory()) inv->set_stack("main", found->second, rest);
    }
    return true;
}

// --- drawing -----------------------------------------------------------------------------------

void TzoBows::reset_bows(const ObjectRef& player) {
    // Looks through the whole main list and not just the wielded slot, because a drawn bow may
    // have been moved, or the player may have switched away from it.
    Inventory* inv = player.get_inventory();
    if (!inv || !inv->find_list("main")) return;
    std::vector<ItemStack> list = inv->get_list("main");
    for (ItemStack& stack : list)
        if (is_drawn_bow(stack.name())) stack.set_name(std::string(BOW));
    inv->set_list("main", std::move(list));
}

// Erases load and slot together, so a later hold starts afresh. It may be called with no entries
// present. Pass false for `also_reset_bows` when the caller handles the bow stack itself, as the
// drop handler does.
void TzoBows::reset_bow_state(const ObjectRef& player, bool also_reset_bows) {
    const std::string name = player.get_player_name();
    if (auto it = bow_load.find(name); it != bow_load.end()) bow_load.erase(it);
    if (auto it = bow_index.find(name); it != bow_index.end()) bow_index.erase(it);
    if (also_reset_bows) reset_bows(player);
}

void TzoBows::on_hold(const ObjectRef& player, const std::string& key) {
    if (key != DIG_BUTTON) return;
    const std::string name = player.get_player_name();
    // Outside creative, a player without ammunition cannot start a draw, and one already begun
    // stops advancing.
    if (!creative(name) && !get_arrow(player)) return;
    ItemStack wielded = player.get_wielded_item();
    const int index = player.get_wield_index();
    auto load = bow_load.find(name);
    // The first hold event only starts the draw: it shows stage 0 and notes the time and the slot.
    // Later events find the load and go on below.
    if (load == bow_load.end() && wielded.name() == BOW) {
        wielded.set_name("tzo_bows:bow_0");
        player.set_wielded_item(wielded);
        bow_load[name] = clock_us();
        bow_index[name] = index;
        return;
    }
    auto slot = bow_index.find(name);
    if (slot != bow_index.end() && slot->second == index) {
        // A start that is no number measures nothing: the stage stays.
        const double elapsed =
            load != bow_load.end() && load->second.is_number() ? clock_us() - load->second.as_number() : -1;
        // At most one stage is gained per event. After a long gap, stage 0 still becomes stage 1
        // first and stage 2 with the next event.
        if (wielded.name() == "tzo_bows:bow_0" && elapsed >= BOW_CHARGE_TIME_HALF)
            wielded.set_name("tzo_bows:bow_1");
        else if (wielded.name() == "tzo_bows:bow_1" && elapsed >= BOW_CHARGE_TIME_FULL)
            wielded.set_name("tzo_bows:bow_2");
        player.set_wielded_item(wielded);
        return;
    }
    // Reached when the slot has changed since the draw began, or when there is no draw and the
    // wielded item is not a plain bow.
    reset_bow_state(player, true);
}

void TzoBows::on_release(const ObjectRef& player, const std::string& key) {
    if (key != DIG_BUTTON) return;
    ItemStack wielded = player.get_wielded_item();
    if (!is_drawn_bow(wielded.name())) return;
    const std::string name = player.get_player_name();
    // Stays 0 if no usable start time is found, which gives the weakest shot: speed 4 and damage
    // 1.
    double charge = 0;
    auto load = bow_load.find(name);
    if (load != bow_load.end() && load->second.is_number()) {
        charge = clock_us() - load->second.as_number();
    } else {
        server().log().warning("[tzo_bows] Player " + name +
                               " fires arrow with non-numeric bow_load!");
    }
    // Also a NaN start counts as undrawn.
    charge = std::isnan(charge) ? 0 : std::clamp(charge, 0.0, BOW_CHARGE_TIME_FULL);
    const double ratio = charge / BOW_CHARGE_TIME_FULL;
    double speed, damage;
    bool critical = false;
    // Exact comparison works because std::clamp returns the upper bound itself for any longer
    // hold.
    if (charge == BOW_CHARGE_TIME_FULL) {
        speed = BOW_MAX_SPEED;
        critical = server().random().next(1, 5) == 1;
        damage = critical ? 10 : 9;
    } else {
        // Below full charge both values grow with the ratio but keep a lower bound. At half charge
        // the damage is floor(4.5) = 4; at a tenth, floor(0.9) = 0 is raised to 1.
        speed = std::max(4.0, BOW_MAX_SPEED * ratio);
        damage = std::max(1.0, std::floor(9 * ratio));
    }
    const bool shot = player_shoot_arrow(player, speed, damage, critical);
    // `wielded` is a copy taken before the shot, so name and wear are changed on it and then
    // written back in one go.
    wielded.set_name(std::string(BOW));
    if (shot && !creative(name)) wielded.add_wear(SHOT_WEAR);
    player.set_wielded_item(wielded);
    // Comes last, since the charge was read from the load. Without this the next hold would not
    // start a new draw.
    reset_bow_state(player, true);
}

void TzoBows::step_players() {
    // Only players drawing a bow have a load: the pass costs what is drawn, not who is online.
    std::vector<ObjectRef> changed;
    // Entries without a numeric start or an online player are passed over and stay in the map.
    for (const auto& [name, load] : bow_load) {
        if (!load.is_number()) continue;
        const ObjectRef player = server().objects().find_player(name);
        if (!player.is_valid()) continue;
        auto slot = bow_index.find(name);
        if (!is_drawn_bow(player.get_wielded_item().name()) || slot == bow_index.end() ||
            slot->second != player.get_wield_index())
            changed.push_back(player);
    }
    // Reset after the walk: a reset takes the player's entries out of the maps.
    for (const ObjectRef& player : changed) reset_bow_state(player, true);
}

}  // namespace tessera::tzo_bows
