/*
 * Fills the registries once at load: two appliances come out of one loop and share a node box, and
 * the ironing board is built on its own from a mesh that is wider than its cell. The shared
 * Dwellkit object takes each definition under a bare name, and the recipes at the end refer to the
 * results with the "dwellkit:" prefix.
 */
#include "mods/dwellkit_modpack/dwellkit_laundry/dwellkit_laundry.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/definitions.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"

namespace tessera::dwellkit_laundry {

void DwellkitLaundry::load() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    using dwellkit_common::FurnitureDef;
    using dwellkit_common::NodeboxMakers;

    // A body with its lid a little below the top and a back panel rising behind it.
    const NodeBox appliance = NodeboxMakers::fixed_shape(
        {{-0.5, -0.5, -0.5, 0.5, 0.375, 0.375}, {-0.5, -0.5, 0.3125, 0.5, 0.5, 0.5}});
    // The first word of each pair serves twice, as the registered name and inside the texture
    // names, so "dryer" needs files such as "dwellkit_dryer_top.png".
    for (const auto& [name, description] :
         {std::pair{"washing_machine", "Washing Machine"}, std::pair{"dryer", "Tumble dryer"}}) {
        const std::string base = std::string("dwellkit_") + name + "_";
        FurnitureDef d;
        d.description = S(description);
        // The back panel makes the side view lopsided, so the second side uses the same image
        // mirrored by ^[transformFX.
        d.tiles = {Tile(base + "top.png"),   Tile(base + "bottom.png"),
                   Tile(base + "sides.png"), Tile(base + "sides.png^[transformFX"),
                   Tile(base + "back.png"),  Tile(base + "front.png")};
        d.groups = {{"snappy", 3}};
        d.node_box = appliance;
        d.selection_box = dk.nodebox.slab_y(1);
        dk.register_(name, d);
    }

    Tile frame("dwellkit_generic_metal.png");
    frame.color = dk.color_med_grey;
    FurnitureDef board;
    board.description = S("Ironing board");
    board.mesh = "dwellkit_ironing_board.obj";
    board.tiles = {Tile("wool_grey.png"), frame};
    board.groups = {{"snappy", 3}};
    // Reaching into the cell on the right, which the placement keeps free.
    board.selection_box =
        NodeboxMakers::fixed_shape({{-6.0 / 16, -0.5, -4.0 / 16, 17.0 / 16, 4.0 / 16, 4.0 / 16}});
    // The board blocks movement over the same volume that can be pointed at. It spans x from
    // -0.375 to 1.0625, and since the neighbouring cell begins at 0.5, it takes 0.5625 of that
    // cell.
    board.collision_box = board.selection_box;
    // A full cell on the right makes the placement fail, and after a successful one that cell
    // still holds air.
    board.expand = dwellkit_common::Expand{.right = "placeholder"};
    dk.register_("ironing_board", board);

    Crafting& c = server().crafting();
    const std::string steel = "default:steel_ingot", ic = "vuviv_irozudedo:ic";
    const std::string motor = "vuviv_irozudedo:motor", wool = "wool:grey";
    c.register_shaped(
        "dwellkit:washing_machine",
        {{steel, steel, ic}, {steel, "bucket:bucket_water", steel}, {steel, motor, steel}});
    c.register_shaped("dwellkit:dryer", {{steel, steel, ic},
                                         {steel, "bucket:bucket_empty", motor},
                                         {steel, "vuviv_irozudedo:heating_element", steel}});
    c.register_shaped("dwellkit:ironing_board",
                      {{wool, wool, wool}, {"", steel, ""}, {steel, "", steel}});
}

}  // namespace tessera::dwellkit_laundry
