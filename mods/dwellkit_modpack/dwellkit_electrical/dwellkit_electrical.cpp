/*
 * Registers a power outlet, the two kinds of a light switch and a doorbell through the shared
 * furniture helper, then adds an alias and the recipes. Both switch kinds come from one builder
 * and differ in lever position, front image and creative listing. No right-click handler is set on
 * them: their state changes through toggle_switch, which works out the other kind's name from the
 * text of the current one. The doorbell does have a handler and plays its sound without asking
 * about protection.
 */
#include "mods/dwellkit_modpack/dwellkit_electrical/dwellkit_electrical.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/media/sound.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"

namespace tessera::dwellkit_electrical {

namespace {

constexpr const char* SWITCH_OFF = "dwellkit:light_switch_off";

// Builds either switch kind: state completes the front image's name and lever is the second drawn
// box, in front of the plate. The selection box reaches a sixteenth of a block beyond the plate,
// which makes the small switch easier to point at.
dwellkit_common::FurnitureDef switch_def(const Translator& S, const std::string& state,
                                         const Box& lever) {
    const auto fixed = dwellkit_common::NodeboxMakers::fixed_shape;
    const std::string edges = "dwellkit_light_switch_edges.png";
    dwellkit_common::FurnitureDef def;
    def.description = S("Light switch");
    def.node_box = fixed({{-0.125, -0.1875, 0.4375, 0.125, 0.125, 0.5}, lever});
    def.selection_box = fixed({{-0.1875, -0.25, 0.375, 0.1875, 0.1875, 0.5}});
    def.tiles = {edges,
                 edges,
                 edges,
                 edges,
                 "dwellkit_light_switch_back.png",
                 "dwellkit_light_switch_front_" + state + ".png"};
    def.inventory_image = "dwellkit_light_switch_inv.png";
    def.walkable = false;
    def.groups = {{"cracky", 3}, {"dig_immediate", 2}, {"mesecon_needs_receiver", 1}};
    // Both kinds drop the off switch, so a dug switch stacks with crafted ones whatever its state
    // was.
    def.drop = DropSpec::item(SWITCH_OFF);
    return def;
}

}  // namespace

// Needs dwellkit_common in the game, since the pieces are registered through its Dwellkit package.
void DwellkitElectrical::load() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    const auto fixed = dwellkit_common::NodeboxMakers::fixed_shape;

    dwellkit_common::FurnitureDef outlet;
    outlet.description = S("Power Outlet");
    outlet.node_box = fixed({{-0.125, -0.3125, 0.4375, 0.125, 0, 0.5}});
    outlet.selection_box = fixed({{-0.1875, -0.375, 0.375, 0.1875, 0.0625, 0.5}});
    const std::string edges = "dwellkit_outlet_edges.png";
    outlet.tiles = {edges, edges, edges, edges, "dwellkit_outlet_back.png", edges};
    outlet.inventory_image = "dwellkit_outlet_inv.png";
    outlet.walkable = false;
    outlet.groups = {{"cracky", 3}, {"dig_immediate", 2}};
    dk.register_("power_outlet", outlet);

    // The off lever spans y 0 to 0.0625; the on lever below sits 0.125 lower, from -0.125 to
    // -0.0625.
    dk.register_("light_switch_off",
                 switch_def(S, "off", {-0.03125, 0, 0.40625, 0.03125, 0.0625, 0.5}));
    dwellkit_common::FurnitureDef on =
        switch_def(S, "on", {-0.03125, -0.125, 0.40625, 0.03125, -0.0625, 0.5});
    on.groups["not_in_creative_inventory"] = 1;
    dk.register_("light_switch_on", on);

    dwellkit_common::FurnitureDef bell;
    bell.description = S("Doorbell");
    bell.node_box = fixed({{-0.0625, 0, 0.46875, 0.0625, 0.1875, 0.5},
                           {-0.03125, 0.0625, 0.45, 0.03125, 0.125, 0.4675}});
    bell.tiles = {"dwellkit_doorbell.png"};
    bell.inventory_image = "dwellkit_doorbell_inv.png";
    bell.walkable = false;
    bell.groups = {{"snappy", 3}};
    // Captures this to reach the server on a later click, so the package must live as long as the
    // definition. The clicker is not looked at.
    bell.on_rightclick = [this](Pos pos, const Node&, const ObjectRef&, ItemStack,
                                const PointedThing&) -> std::optional<ItemStack> {
        server().sounds().play({"dwellkit_doorbell", 1.0},
                               {.pos = Vec3(pos), .max_hear_distance = 15}, true);
        return std::nullopt;
    };
    dk.register_("doorbell", bell);

    server().registry().register_alias("dwellkit:light_switch", "dwellkit:light_switch_on");
    register_recipes();
}

// Works on the node passed in and does not read the cell again, so the caller must pass what
// stands at pos now. Checks run before the swap, so a refusal leaves the world as it was.
bool DwellkitElectrical::toggle_switch(Pos pos, const Node& node, const ObjectRef& clicker,
                                       const ItemStack&, const PointedThing&) {
    if (!clicker.is_valid()) return false;
    Routines& r = server().routines();
    const std::string who = clicker.get_player_name();
    if (r.is_protected(pos, who)) {
        r.record_protection_violation(pos, who);
        return false;
    }
    const std::string& name = node.name;
    // Searches from five characters before the end; std::min keeps the start at 0 for shorter
    // names, where the unsigned subtraction would wrap around. In "dwellkit:light_switch_off" the
    // search covers "h_off" and finds "_o" at index 21.
    const size_t at = name.find("_o", name.size() - std::min<size_t>(name.size(), 5));
    if (at == std::string::npos) return false;
    const std::string stem = name.substr(0, at);
    // The word after the underscore decides: exactly "off" gives "_on", and whatever else begins
    // with "o" gives "_off".
    const std::string next = stem + (name.substr(at + 1) == "off" ? "_on" : "_off");
    // A swap, not a fresh placement, so the metadata stays with the block.
    server().world().swap_node(pos, Node{next, node.param1, node.param2});
    return true;
}

void DwellkitElectrical::register_recipes() {
    Crafting& c = server().crafting();
    const std::string plastic = "vuviv_irozudedo:plastic_sheet",
                      strip = "vuviv_irozudedo:copper_strip",
                      crystal = "vuviv_irozudedo:energy_crystal_simple",
                      driver = "dwellkit:speaker_driver";
    // clang-format off
    c.register_shaped("dwellkit:power_outlet", {{plastic, strip}, {plastic, ""}, {plastic, strip}});
    c.register_shaped(SWITCH_OFF,              {{"", plastic, strip}, {plastic, plastic, strip}, {"", plastic, strip}});
    // Takes a finished off switch as an ingredient, so the doorbell builds on the recipe above.
    c.register_shaped("dwellkit:doorbell",     {{SWITCH_OFF, crystal, driver}});
    // clang-format on
}

}  // namespace tessera::dwellkit_electrical
