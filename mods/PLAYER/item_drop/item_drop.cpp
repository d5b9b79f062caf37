/*
 * Reads the options at load, replaces the kind of entity used for dropped items and starts a
 * repeating pass that moves items near players into their inventories. A pass gives the players
 * their turns in order and ends at the first item collected, and its result sets the delay until
 * the next one. In magnet mode a turn may instead send items flying to the player, each with one
 * timer that later collects or stops it. The options have to be read first, because the entity,
 * the passes and the drop routine all depend on them.
 */
#include "mods/PLAYER/item_drop/item_drop.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/setting_table.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/media/events.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/players.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "mods/PLAYER/item_drop/pickup_item.h"

namespace tessera::item_drop {

namespace {

// A setting of the package: its key, the older key that stands in while the new one is unset
// (nullptr: none), its type, default and help.
struct SettingRow {
    const char* key;
    const char* older;
    SettingType type;
    const char* default_value;
    const char* help;
};

// key                             older                     type                default help
const SettingRow SETTINGS[] = {
    {"item_drop.enable_item_pickup", "enable_item_pickup", SettingType::Bool, "true",
     "dropped items near a player go into the player's main list"},
    {"item_drop.pickup_sound_gain", "item_pickup_gain", SettingType::Number, "0.2",
     "gain of the pickup sound"},
    {"item_drop.pickup_particle", nullptr, SettingType::Bool, "true",
     "a small particle shows each pickup"},
    {"item_drop.pickup_radius", "item_pickup_radius", SettingType::Number, "0.75",
     "radius around a player in which items are collected"},
    {"item_drop.magnet_radius", nullptr, SettingType::Number, "-1",
     "radius in which items fly to the player (magnet mode when above the pickup radius)"},
    {"item_drop.magnet_time", nullptr, SettingType::Number, "5.0",
     "seconds after which a flying item is collected where it is, or stopped"},
    {"item_drop.pickup_age", nullptr, SettingType::Number, "0.5",
     "seconds an item thrown by a player waits before it can be collected; -1: only items "
     "lying still are collected"},
    {"item_drop.enable_pickup_key", "enable_item_pickup_key", SettingType::Bool, "true",
     "pickup depends on a key"},
    {"item_drop.pickup_keyinvert", nullptr, SettingType::Bool, "true",
     "pickup happens while the key is not held (false: only while it is held)"},
    {"item_drop.pickup_keytype", "item_pickup_keytype", SettingType::Text, "Use",
     "the pickup key: Use, Sneak, LeftAndRight, SneakAndRMB or a control key's name"},
    {"item_drop.mouse_pickup", nullptr, SettingType::Bool, "true",
     "false: dropped items cannot be pointed at, and so not punched"},
    {"item_drop.enable_item_drop", "enable_item_drop", SettingType::Bool, "true",
     "a dug block's items burst out as dropped items (not while creative_mode is on)"},
};

// An older key is declared with the same type and default as its new one, so a world that still
// uses it has a known setting. Numbers get no range here.
std::vector<SettingDef> setting_defs() {
    std::vector<SettingDef> defs;
    for (const SettingRow& row : SETTINGS) {
        defs.push_back({row.key, row.type, row.default_value, -NO_LIMIT, NO_LIMIT, row.help});
        if (row.older)
            defs.push_back({row.older, row.type, row.default_value, -NO_LIMIT, NO_LIMIT,
                            std::string("older name of ") + row.key});
    }
    return defs;
}

// A key missing from the table is a mistake in the code, not in a user's settings, so it throws
// instead of falling back to something.
const SettingRow& row_of(std::string_view key) {
    for (const SettingRow& row : SETTINGS)
        if (key == row.key) return row;
    throw std::logic_error("item_drop has no setting " + std::string(key));
}

// The new key when it is set (and reads as the type), else the older key, else the default.
class Reader {
public:
    // Keeps a reference, so the settings must outlive the reader; read_options uses it as a local.
    explicit Reader(const Settings& raw) : raw_(raw) {}

    bool flag(std::string_view key) const {
        const SettingRow& row = row_of(key);
        // Tests whether a value is there, not whether it is true: a new key set to false wins over
        // an older key set to true.
        if (auto v = raw_.get_bool(row.key)) return *v;
        if (row.older)
            if (auto v = raw_.get_bool(row.older)) return *v;
        return std::string_view(row.default_value) == "true";
    }
    double number(std::string_view key) const {
        const SettingRow& row = row_of(key);
        if (auto v = raw_.get_number(row.key)) return *v;
        if (row.older)
            if (auto v = raw_.get_number(row.older)) return *v;
        // The table's default has to be the text of a number, or std::stod throws while loading.
        return std::stod(row.default_value);
    }
    std::string text(std::string_view key) const {
        const SettingRow& row = row_of(key);
        if (auto v = raw_.get(row.key)) return *v;
        if (row.older)
            if (auto v = raw_.get(row.older)) return *v;
        return row.default_value;
    }

private:
    const Settings& raw_;
};

}  // namespace

void report_load_time(Logger& log, double seconds) {
    const std::string line = "[item_drop] loaded after ca. " + number_text(seconds) + " seconds.";
    // Loading that takes more than 10 milliseconds is printed; a quicker one goes to the info
    // level.
    if (seconds > 0.01)
        log.print(line);
    else
        log.info(line);
}

ItemDrop::ItemDrop(Game& game) : Package(game) {
    // The default hooks work as a pair: after_collect marks the item as picked and can_pickup
    // refuses marked ones, so an item that is still around after its collection is not collected
    // twice. Entities other than PickupItem carry no mark and are let through.
    can_pickup = [](const ObjectRef& item, const ObjectRef&) {
        const auto* pi = dynamic_cast<const PickupItem*>(item.entity());
        return !(pi && pi->picked());
    };
    before_collect = [](const ObjectRef&, Vec3, const ObjectRef&) {};
    after_collect = [](const ObjectRef& item, Vec3, const ObjectRef&) {
        if (auto* pi = dynamic_cast<PickupItem*>(item.entity())) pi->set_picked(true);
    };
}

void ItemDrop::read_options() {
    // Declares the settings before any of them is read.
    server().setting_table().declare("item_drop", setting_defs());
    const Reader r(server().settings());
    Options& o = options_;
    o.enable_item_pickup = r.flag("item_drop.enable_item_pickup");
    o.pickup_sound_gain = r.number("item_drop.pickup_sound_gain");
    o.pickup_particle = r.flag("item_drop.pickup_particle");
    o.pickup_radius = r.number("item_drop.pickup_radius");
    o.magnet_radius = r.number("item_drop.magnet_radius");
    o.magnet_time = r.number("item_drop.magnet_time");
    o.pickup_age = r.number("item_drop.pickup_age");
    o.enable_pickup_key = r.flag("item_drop.enable_pickup_key");
    o.pickup_keyinvert = r.flag("item_drop.pickup_keyinvert");
    o.pickup_keytype = r.text("item_drop.pickup_keytype");
    o.mouse_pickup = r.flag("item_drop.mouse_pickup");
    o.enable_item_drop = r.flag("item_drop.enable_item_drop");

    // Exactly -1 selects this mode. The min() below turns 0.5 into 0 but leaves -1 as it is.
    o.zero_velocity_mode = o.pickup_age == -1;
    // A player who asks for items by holding the key gets them even when just thrown.
    if (o.enable_pickup_key && !o.pickup_keyinvert) o.pickup_age = std::min(o.pickup_age, 0.0);
    // The two exclude each other: one collects items that lie still, the other sets them moving,
    // so a flying item would not be eligible. The exception ends the loading.
    if (o.zero_velocity_mode && o.magnet_mode())
        throw std::runtime_error("zero velocity mode can't be used together with magnet mode");
}

// The two options are copied into the lambdas, so items made later keep the values from load time.
void ItemDrop::install_item_kind() {
    Server& s = server();
    const bool keeps_course = options_.magnet_mode();
    const bool pointable = options_.mouse_pickup;
    s.registry().override_entity(DroppedItem::NAME, [&s, keeps_course, pointable](EntityDef& def) {
        def.make = [&s, keeps_course] { return std::make_shared<PickupItem>(s, keeps_course); };
        if (!pointable) def.initial_properties.pointable = false;
    });
}

void ItemDrop::load() {
    const auto start = std::chrono::steady_clock::now();
    Server& s = server();
    read_options();
    install_item_kind();
    // Each later pass is scheduled by the one before it, so without this first one no item is
    // picked up at all.
    if (options_.enable_item_pickup) schedule_pass(FIRST_PASS);
    // Installed after creative mode's routine and without calling it, so in a world where this
    // one is installed creative players too find their dug items lying in the world.
    if (options_.enable_item_drop && !s.setting_table().get_bool("creative_mode")) {
        // The routine holds this package's pointer, so the package has to live as long as the
        // routine may be called.
        s.routines().handle_node_drops = [this](Pos pos, const std::vector<ItemStack>& drops,
                                                const ObjectRef& digger) {
            spawn_drops(pos, drops, digger);
        };
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    report_load_time(s.log(), took.count());
}

// The next pass is scheduled after the current one has finished, so there is one waiting at a
// time. An exception from pickup_pass() would skip that call and end the chain.
void ItemDrop::schedule_pass(double delay) {
    server().env().after(delay,
                         [this] { schedule_pass(pickup_pass() ? PASS_AFTER_PICKUP : PASS); });
}

// One item per pass: with three items around a player, three passes are needed. Players early in
// the list go first, and after a pickup the rest wait for the next pass.
bool ItemDrop::pickup_pass() {
    for (const ObjectRef& player : server().objects().players())
        if (turn(player)) return true;
    return false;
}

bool ItemDrop::wants_pickup(const ObjectRef& player) {
    const Player* p = player.player();
    if (!p) return false;
    if (options_.enable_pickup_key) {
        const bool held = pickup_key_held(options_.pickup_keytype, p->get_player_control());
        // Equal values mean no pickup. With the defaults ("Use", inverted) holding aux1 gives true
        // == true and blocks it; with inversion off, not holding gives false == false and blocks
        // it.
        if (held == options_.pickup_keyinvert) return false;
    }
    static const std::string INTERACT = "interact";
    // A dead player collects nothing, so items dropped at a death do not go straight back to the
    // body.
    return server().players().has_priv(p->name(), INTERACT) && player.get_hp() > 0;
}

// Decides by the item alone; the player's side is in wants_pickup and the hook in can_pickup. An
// emptied stack is refused.
bool ItemDrop::eligible(const ObjectRef& object) const {
    if (object.is_player()) return false;
    const auto* item = dynamic_cast<const DroppedItem*>(object.entity());
    if (!item || item->stack().empty()) return false;
    // An object without a velocity compares unequal to zero and is not eligible.
    if (options_.zero_velocity_mode) return object.get_velocity() == Vec3{};
    // The wait applies to thrown items; one with no dropper, such as a dug block's, can be taken
    // at once.
    return item->dropped_by().empty() || item->age() >= options_.pickup_age;
}

// Returns true just when an item was collected. Sending items flying does not count, so the other
// players still get their turns.
bool ItemDrop::turn(const ObjectRef& player) {
    const std::optional<Vec3> pos = player.get_pos();
    if (!pos) return false;
    // Distances are measured from half a block above the player's position.
    const Vec3 centre = *pos + Vec3{0, 0.5, 0};
    const bool magnet = options_.magnet_mode();
    const double radius = magnet ? options_.magnet_radius : options_.pickup_radius;
    // Most players stand near no item: their turn ends at the look around, before their
    // controls and privileges are read (both only read, so the order changes nothing).
    const std::vector<ObjectRef> near = server().objects().objects_inside_radius(centre, radius);
    if (std::none_of(near.begin(), near.end(), [&](const ObjectRef& o) { return eligible(o); }))
        return false;
    if (!wants_pickup(player)) return false;
    Inventory* inv = nullptr;
    for (const ObjectRef& object : near) {
        // The look around proved merely that one item near is eligible, so each is tested again
        // here.
        if (!eligible(object) || !can_pickup(object, player)) continue;
        // Fetched at the first item that needs it, then reused for the rest.
        if (!inv && !(inv = player.get_inventory())) {
            server().log().error("[item_drop] Couldn't get inventory");
            return false;
        }
        const auto* item = dynamic_cast<const DroppedItem*>(object.entity());
        // The whole stack has to fit; a stack that would fit in part is left lying.
        if (!item || !inv->room_for_item("main", item->stack())) continue;
        const Vec3 at = object.get_pos().value_or(centre);
        // Without magnet mode the search radius is the pickup radius, so what was found is near
        // enough. In magnet mode an item between the two radii flies first.
        if (!magnet || at.distance(centre) <= options_.pickup_radius) {
            collect(object, centre, player);
            return true;
        }
        // The speed is three times the distance, so the item slows as it comes near: 2 blocks away
        // along x gives (6, 0.6, 0). Later passes aim again at where the player is then.
        object.set_velocity((centre - at) * 3 + Vec3{0, 0.6, 0});
        auto* flying = dynamic_cast<PickupItem*>(object.entity());
        // The mark lets a flight start one timer; without it each pass would add another.
        if (flying && !flying->is_magnet_item()) {
            // Without this, gravity would pull the item off its course between two passes.
            object.set_acceleration({});
            flying->set_magnet_item(true);
            // The timer keeps the player's name and looks the player up when it fires, since they
            // may have left by then.
            server().env().after(
                options_.magnet_time,
                [this, object, name = player.get_player_name()] { after_flight(object, name); });
        }
    }
    return false;
}

// Ends a flight that did not reach the player within magnet_time. The item is collected from where
// it is, however far that may be, as long as it is eligible, fits and can_pickup agrees; otherwise
// it stops.
void ItemDrop::after_flight(const ObjectRef& item, const std::string& player_name) {
    auto* flying = dynamic_cast<PickupItem*>(item.entity());
    if (!flying) return;  // collected or gone meanwhile
    // Cleared first, so that a stopped item can be sent flying again by a later pass, with a new
    // timer.
    flying->set_magnet_item(false);
    const ObjectRef player = server().players().get(player_name);
    // A player who has left gives no inventory, which leads to the stop below.
    Inventory* inv = player.is_valid() ? player.get_inventory() : nullptr;
    if (eligible(item) && inv && inv->room_for_item("main", flying->stack()) &&
        can_pickup(item, player)) {
        collect(item, item.get_pos().value_or(Vec3{}), player);
        return;
    }
    // Takes away the speed from the last aim, which would otherwise carry the item on past the
    // player.
    item.set_velocity({});
    // Its own step set gravity only when it was made: a stopped item falls again.
    if (flying->physics_enabled())
        item.set_acceleration({0, -server().objects().movement_gravity(), 0});
}

}  // namespace tessera::item_drop
