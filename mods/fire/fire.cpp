/*
 * Registers the flames, the striking tool and the coal block's hooks at load, after which
 * callbacks do the work. A basic flame gets its lifetime from its construct hook, which starts a
 * node timer. The timer and the burn action both look for fuel within one cell, so the flame stays
 * while fuel is there and the burn action slowly uses that fuel up. The coal block goes through
 * `on_ignite` and carries the flame that has no timer. The callbacks hold a reference to the
 * server, which must outlive them.
 */
#include "mods/fire/fire.h"

#include <optional>
#include <string>

#include "engine/content/craft.h"
#include "engine/content/definitions.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/core/setting_table.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/media/sound.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/world/node_timer.h"
#include "engine/world/world.h"

namespace tessera::fire {

namespace {

constexpr int FLAME_LIGHT = 13;

// For one-shot sounds only: the handle `play` gives back is dropped, so a loop started here could
// not be stopped.
void play_at(Server& s, const std::string& name, Vec3 pos, double gain, double distance) {
    SoundParams params;
    params.pos = pos;
    params.gain = gain;
    params.max_hear_distance = distance;
    s.sounds().play(SimpleSound{name}, params, true);
}

// What both flames share.
NodeDef flame(const std::string& name, const std::string& description, Server& s) {
    NodeDef d;
    d.name = name;
    d.description = description;
    d.drawtype = "firelike";
    Tile tile("fire_basic_flame_animated.png");
    tile.backface_culling = false;
    tile.animation_frame_width = 16;
    tile.animation_frame_height = 16;
    tile.animation_length = 1;
    d.tiles = {tile};
    d.inventory_image = "fire_basic_flame.png";
    d.paramtype = "light";
    d.light_source = FLAME_LIGHT;
    d.walkable = false;
    d.buildable_to = true;
    d.sunlight_propagates = true;
    d.floodable = true;
    d.damage_per_second = 4;
    // The igniter group makes both flames sources for the ignite action, so a permanent flame
    // spreads fire too, although it burns nothing away.
    d.groups = {{"igniter", 2}, {"dig_immediate", 3}, {"fire", 1}};
    d.drop = DropSpec::nothing();
    d.on_flood = [&s](Pos pos, const Node&, const Node& newnode) {
        // Lava is an igniter itself: it takes the flame's place silently.
        if (s.registry().item_group(newnode.name, "igniter") == 0)
            play_at(s, "fire_extinguish_flame", Vec3(pos), 0.15, 16);
        // False lets the flood go ahead, so the liquid takes the cell.
        return false;
    };
    return d;
}

}  // namespace

Fire::Fire(Game& game) : Package(game) {}
Fire::~Fire() = default;

void Fire::load() {
    Server& s = server();
    s.setting_table().declare(
        "fire", {
                    {"enable_fire", SettingType::Text, "", 0, 0,
                     "true or false: whether fire spreads and burns blocks away (unset: the "
                     "opposite of disable_fire, else only in a single-player game)"},
                    {"disable_fire", SettingType::Text, "", 0, 0,
                     "true or false: read only while enable_fire is unset"},
                    {"flame_sound", SettingType::Bool, "true", 0, 0,
                     "flames near a player make one looped sound"},
                });
    // Has to be set before the test of `enabled_` below. With `enable_fire` unset and
    // `disable_fire` set to false, it comes out true even on a multiplayer server.
    enabled_ =
        s.settings().get_switch("enable_fire", "disable_fire", s.objects().is_singleplayer());
    register_flames();
    register_flint_and_steel();
    override_coalblock();
    // With fire off only the two periodic actions are left out: flames, tool and coal block still
    // work, and a basic flame beside wood then stays, since nothing uses up the wood.
    if (enabled_) register_actions();
    if (s.setting_table().get_bool("flame_sound")) start_flame_sound();
}

void Fire::register_flames() {
    Server& s = server();
    NodeDef basic = flame("fire:basic_flame", S("Fire"), s);
    basic.groups["not_in_creative_inventory"] = 1;
    // A random time from 30 to 60 s keeps flames lit together from all going out together. A flame
    // written without running this hook would have no timer and would not go out by itself.
    basic.on_construct = [&s](Pos pos) {
        s.world().get_node_timer(pos).start(s.random().next(30, 60));
    };
    // True keeps the timer going, false ends it. Fuel is looked for only when the timer fires, so
    // a flame can outlast its last fuel by up to one full timeout, at most 60 s.
    basic.on_timer = [&s](Pos pos, double) {
        if (s.world().find_node_near(pos, 1, {"group:flammable"})) return true;
        s.world().remove_node(pos);
        return false;
    };
    s.registry().register_node(std::move(basic));
    s.registry().register_node(flame("fire:permanent_flame", S("Permanent Fire"), s));
}

void Fire::register_flint_and_steel() {
    Server& s = server();
    ItemDef tool;
    tool.name = "fire:flint_and_steel";
    tool.description = S("Flint and Steel");
    tool.inventory_image = "fire_flint_steel.png";
    tool.sound.breaks = SimpleSound{"default_tool_breaks"};
    // Returning nothing leaves the tool as it was; returning the stack stores it with its new
    // wear.
    tool.on_use = [&s](ItemStack stack, const ObjectRef& user,
                       const PointedThing& pt) -> std::optional<ItemStack> {
        const bool at_node = pt.type == PointedThing::Type::Node;
        // Heard at the struck face, or at the user when no block is pointed at. It plays before
        // the checks, so a refused strike sounds as well.
        const Vec3 sound_pos = at_node ? Vec3(pt.above) : user.get_pos().value_or(Vec3{});
        play_at(s, "fire_flint_and_steel", sound_pos, 0.5, 8);
        const std::string name = user.get_player_name();
        World& w = s.world();
        if (at_node) {
            const NodeDef* def = s.registry().find_node(w.get_node(pt.under).name);
            if (!def) return std::nullopt;
            // Told, but no violation: striking a spark is no attempt to build.
            if (s.routines().is_protected(pt.under, name)) {
                s.chat().send_player(name, "This area is protected");
                return std::nullopt;
            }
            // A block's own `on_ignite` comes before the flammable group, and then this code sets
            // no flame itself. `def` is const, so the group is tested with `contains` before `at`,
            // which throws on a missing key.
            if (def->on_ignite) {
                def->on_ignite(pt.under, user);
            } else if (def->groups.contains("flammable") &&
                       def->groups.at("flammable") >= 1 && w.get_node(pt.above).name == "air") {
                w.set_node(pt.above, Node{"fire:basic_flame"});
            }
        }
        // A strike that lit nothing, even one into the air, still costs wear; creative players pay
        // none.
        if (s.routines().is_creative_enabled(name)) return std::nullopt;
        // Fetched before the wear is added, because a tool that breaks leaves an empty stack and
        // its break sound must still be found.
        const ItemDef* def = s.registry().find_item(stack.name());
        // 65 uses bring the wear to 65000; the 66th would pass the limit of 65536 and empties the
        // stack.
        stack.add_wear(1000);
        if (stack.empty() && def && !def->sound.breaks.empty())
            play_at(s, def->sound.breaks.name, sound_pos, 0.5, 32);
        return stack;
    };
    s.registry().register_tool(std::move(tool));
    s.crafting().register_shaped("fire:flint_and_steel",
                                 {{"default:flint", "default:steel_ingot"}});
}

void Fire::override_coalblock() {
    Server& s = server();
    s.registry().override_node("default:coalblock", [&s](NodeDef& d) {
        // A second strike finds the flame instead of air and changes nothing.
        d.on_ignite = [&s](Pos pos, const ObjectRef&) {
            const Pos above = pos + Pos{0, 1, 0};
            if (s.world().get_node(above).name == "air")
                s.world().set_node(above, Node{"fire:permanent_flame"});
        };
        // The permanent flame has no timer, so without this it would hang in the air once the coal
        // is gone. A basic flame in that cell is left to its own timer.
        d.after_destruct = [&s](Pos pos, const Node&) {
            const Pos above = pos + Pos{0, 1, 0};
            if (s.world().get_node(above).name == "fire:permanent_flame")
                s.world().remove_node(above);
        };
    });
}

void Fire::register_actions() {
    Server& s = server();
    PeriodicAction ignite;
    ignite.label = "Ignite flame";
    ignite.nodenames = {"group:flammable"};
    ignite.neighbors = {"group:igniter"};
    // Each flammable block beside an igniter has a 1 in 12 chance every 7 s, so it lights after
    // about 84 s on average.
    ignite.interval = 7;
    ignite.chance = 12;
    ignite.catch_up = false;
    // The flame goes into an air cell, not into the block itself, so a block with no air within
    // one cell, corners included, lights nothing.
    ignite.action = [&s](Pos pos, const Node&, int, int) {
        if (auto air = s.world().find_node_near(pos, 1, {"air"}))
            s.world().set_node(*air, Node{"fire:basic_flame"});
    };
    s.env().register_abm(std::move(ignite));

    PeriodicAction burn;
    burn.label = "Remove flammable nodes";
    burn.nodenames = {"fire:basic_flame"};
    burn.neighbors = {"group:flammable"};
    // A 1 in 18 chance every 5 s: a flame takes one block about every 90 s on average.
    burn.interval = 5;
    burn.chance = 18;
    burn.catch_up = false;
    burn.action = [&s](Pos pos, const Node&, int, int) {
        World& w = s.world();
        auto fuel = w.find_node_near(pos, 1, {"group:flammable"});
        if (!fuel) return;
        const NodeDef* def = s.registry().find_node(w.get_node(*fuel).name);
        // `on_burn` decides what becomes of the block: it is neither removed nor checked for
        // falling here.
        if (def && def->on_burn) {
            def->on_burn(*fuel);
            return;
        }
        w.remove_node(*fuel);
        // Has to follow the removal, since blocks above fall only once the cell is empty.
        s.objects().check_for_falling(*fuel);
    };
    s.env().register_abm(std::move(burn));
}

}  // namespace tessera::fire
