/*
 * Gives blocks that other packages registered new meshes and textures by editing their definitions
 * in the registry while the game loads. Shelves and vessels each go through a shared helper, while
 * doors and trapdoors are edited in place under names put together from suffixes. The bookshelf is
 * changed in every game, the vessels and doors only when their packages are present. The edits
 * work on existing definitions, so the owning packages have to register theirs first.
 */
#include "mods/dwellkit_modpack/dwellkit_3d_extras/dwellkit_3d_extras.h"

#include <string>

#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"

namespace tessera::dwellkit_3d_extras {

namespace {

// A small upright box standing on the floor, shared by the three vessels.
NodeBox vessel_box() {
    // The box is 0.3 wide and deep and 0.4 high, with its bottom at the cell's lower face, -0.5.
    NodeBox b;
    b.type = "fixed";
    b.fixed = {Box{-0.15, -0.5, -0.15, 0.15, -0.1, 0.15}};
    return b;
}

void remodel_shelf(Registry& reg, const std::string& name, const std::string& model,
                   const std::string& front, bool transparent) {
    // The edit captures the arguments by reference, so it may only run before this call returns.
    // Opaque shelves keep whatever alpha mode they had.
    reg.override_node(name, [&](NodeDef& d) {
        d.drawtype = "mesh";
        d.mesh = model;
        d.tiles = {Tile("default_wood.png"),
                   Tile("default_wood.png^dwellkit_3d_bookshelf_inside_back.png"),
                   Tile(front.c_str())};
        d.paramtype = "light";
        d.paramtype2 = "facedir";
        if (transparent) d.use_texture_alpha = "clip";
    });
}

// Only the selection box is replaced; the collision box stays as the vessel's package set it. One
// picture serves both the inventory and the hand.
void remodel_vessel(Registry& reg, const std::string& name, const std::string& model,
                    const std::string& tile, const std::string& inv, bool transparent) {
    reg.override_node(name, [&](NodeDef& d) {
        d.drawtype = "mesh";
        d.mesh = model;
        d.tiles = {Tile(tile.c_str())};
        d.inventory_image = inv;
        d.wield_image = inv;
        if (transparent) d.use_texture_alpha = "clip";
        d.selection_box = vessel_box();
    });
}

}  // namespace

void Dwellkit3dExtras::load() {
    Registry& reg = server().registry();
    remodel_shelf(reg, "default:bookshelf", "dwellkit_3d_bookshelf.obj",
                  "dwellkit_3d_bookshelf_books.png", false);

    if (game().has_package("vessels")) {
        remodel_shelf(reg, "vessels:shelf", "dwellkit_3d_vessels_shelf.obj",
                      "dwellkit_3d_vessels_shelf_glass.png", true);
        remodel_vessel(reg, "vessels:glass_bottle", "dwellkit_3d_vessels_bottle.obj",
                       "dwellkit_3d_vessels_shelf_glass.png",
                       "dwellkit_3d_vessels_glass_bottle_inv.png", true);
        remodel_vessel(reg, "vessels:steel_bottle", "dwellkit_3d_vessels_bottle_steel.obj",
                       "dwellkit_3d_bottle_metal_bright.png",
                       "dwellkit_3d_vessels_steel_bottle_inv.png", false);
        remodel_vessel(reg, "vessels:drinking_glass", "dwellkit_3d_vessels_drink.obj",
                       "dwellkit_3d_vessels_shelf_glass.png",
                       "dwellkit_3d_vessels_drinking_glass_inv.png", true);
    }

    // This return ends the whole load, so a change that does not depend on doors belongs above it.
    if (!game().has_package("doors")) return;
    // The second pair of door states ("_c", "_d") keeps the door package's own models.
    for (const std::string material : {"wood", "steel"})
        for (const std::string state : {"_a", "_b"})
            reg.override_node("doors:door_" + material + state, [&](NodeDef& d) {
                // Nothing but the mesh changes, so the door's textures and drawing settings must
                // suit the new model as they are.
                d.mesh = "dwellkit_3d_door_" + material + state + ".obj";
            });
    for (const std::string suffix : {"", "_steel"})
        for (const std::string open : {"", "_open"})
            reg.override_node("doors:trapdoor" + suffix + open, [&](NodeDef& d) {
                // The open state has its own mesh but shares its textures with the closed one:
                // "_steel" with "_open" gives dwellkit_3d_trapdoor_steel_open.obj, drawn with
                // doors_trapdoor_steel.png and its side texture.
                d.drawtype = "mesh";
                d.mesh = "dwellkit_3d_trapdoor" + suffix + open + ".obj";
                d.tiles = {Tile(("doors_trapdoor" + suffix + ".png").c_str()),
                           Tile(("doors_trapdoor" + suffix + "_side.png").c_str())};
            });
}

}  // namespace tessera::dwellkit_3d_extras
