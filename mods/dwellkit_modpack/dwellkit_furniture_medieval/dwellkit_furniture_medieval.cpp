/*
 * Registers three pieces of one dark metal through the shared furniture service, then makes older
 * names resolve to them. load() first prepares a black-tinted tile, and a local helper turns it
 * into a fresh definition for each piece with common groups and sounds. Each block then adds only
 * its own shape and registers the result, so a change to the helper reaches all three pieces. The
 * aliases follow the registrations whose names they point to.
 */
#include "mods/dwellkit_modpack/dwellkit_furniture_medieval/dwellkit_furniture_medieval.h"

#include <string>
#include <utility>

#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"

namespace tessera::dwellkit_furniture_medieval {

namespace {

using dwellkit_common::Dwellkit;
using dwellkit_common::FurnitureDef;
using dwellkit_common::NodeboxMakers;

NodeBox shape(std::vector<Box> boxes) { return NodeboxMakers::fixed_shape(std::move(boxes)); }

}  // namespace

void DwellkitFurnitureMedieval::load() {
    Dwellkit& dk = game().get<Dwellkit>();
    Tile metal("dwellkit_generic_metal.png^[transformR270");
    // The helper below captures the tile by reference and copies it on each call, so the tint has
    // to be set before the first piece is made.
    metal.color = dk.color_black;
    const auto piece = [&](const char* description) {
        FurnitureDef d;
        d.description = S(description);
        d.tiles = {metal};
        d.groups = {{"cracky", 3}};
        d.sounds = default_::node_sound_stone_defaults();
        return d;
    };
    {
        FurnitureDef d = piece("Bars");
        // Three upright bars between a top and a bottom rail.
        d.node_box = shape({{-0.5, -0.5, -0.025, 0.5, -0.45, 0.025},
                            {-0.5, 0.45, -0.025, 0.5, 0.5, 0.025},
                            {-0.35, -0.45, -0.025, -0.3, 0.45, 0.025},
                            {-0.025, -0.45, -0.025, 0.025, 0.45, 0.025},
                            {0.3, -0.45, -0.025, 0.35, 0.45, 0.025}});
        // The pointing box is 0.2 deep against 0.05 for the rails, and it also covers the gaps
        // between the bars.
        d.selection_box = shape({{-0.5, -0.5, -0.1, 0.5, 0.5, 0.1}});
        dk.register_("bars", d);
    }
    {
        // From the post one panel runs to x = -0.5 and the other to z = 0.5, each with a single
        // upright halfway along.
        FurnitureDef d = piece("Binding Bars");
        // Two short panels meeting at a corner post in the middle of the cell.
        d.node_box = shape({{-0.025, -0.5, -0.025, 0.025, 0.5, 0.025},
                            {-0.5, -0.5, -0.025, 0, -0.45, 0.025},
                            {-0.5, 0.45, -0.025, 0, 0.5, 0.025},
                            {-0.3, -0.45, -0.025, -0.25, 0.45, 0.025},
                            {-0.025, -0.5, 0, 0.025, -0.45, 0.5},
                            {-0.025, 0.45, 0, 0.025, 0.5, 0.5},
                            {-0.025, -0.45, 0.25, 0.025, 0.45, 0.3}});
        dk.register_("L_binding_bars", d);
    }
    {
        FurnitureDef d = piece("Chains");
        d.mesh = "grainwork_chains.obj";
        d.inventory_image = "grainwork_chains_inv.png";
        // The chains can be pointed at only in the quarter of the cell from z = 0.25 to 0.5, and
        // players walk through them.
        d.selection_box = shape({{-0.5, -0.5, 0.25, 0.5, 0.5, 0.5}});
        d.walkable = false;
        dk.register_("chains", d);
    }
    // Each piece has two older names, one with a prefix and one bare.
    Registry& reg = server().registry();
    // clang-format off
    const std::pair<const char*, const char*> aliases[] = {
        {"3vodoruvuze:bars",           "dwellkit:bars"},
        {"bars",                       "dwellkit:bars"},
        {"3vodoruvuze:L_binding_bars", "dwellkit:L_binding_bars"},
        {"binding_bars",               "dwellkit:L_binding_bars"},
        {"3vodoruvuze:chains",         "dwellkit:chains"},
        {"chains",                     "dwellkit:chains"},
    };
    // clang-format on
    for (const auto& [old, now] : aliases) reg.register_alias(old, now);
}

}  // namespace tessera::dwellkit_furniture_medieval
