/*
 * Registers the coloured blocks when the package loads, working through the colour table one entry
 * at a time. For each colour it makes a brick, a glass and a plank node, tinting a shared texture
 * with the colour's code. Bricks and planks go through one helper that makes them turn on
 * placement, and each is then passed to the stairs package for its shapes, which copy the block's
 * texture, sounds and part of its groups. The stairs package must therefore be available before
 * load() runs.
 */
#include "mods/tintblox/tintblox.h"

#include <array>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/host/game.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "mods/default/sounds.h"
#include "mods/stairs/stairs.h"

namespace tessera::tintblox {

namespace {

// The ratings a block's shapes keep; the shapes of a plank are no planks (`wood`) and those
// of a brick no `stone`.
constexpr std::array<const char*, 5> SHAPE_GROUPS = {"cracky", "choppy", "flammable", "crumbly",
                                                     "snappy"};

// Copies just the listed ratings that the block really has, so no entry with a zero value appears.
// A plank with choppy 2, oddly_breakable_by_hand 2, flammable 3 and wood 1 gives choppy 2 and
// flammable 3.
Groups shape_groups(const Groups& block) {
    Groups kept;
    for (const char* g : SHAPE_GROUPS)
        if (auto it = block.find(g); it != block.end()) kept.insert(*it);
    return kept;
}

}  // namespace

// clang-format off
Tintblox::Tintblox(Game& game)
    : Package(game),
      colours{
          // name        word          code
          {"black",      "Black",      "#000000b0"},
          {"blue",       "Blue",       "#015dbb70"},
          {"brown",      "Brown",      "#a78c4570"},
          {"cyan",       "Cyan",       "#01ffd870"},
          {"dark_green", "Dark Green", "#005b0770"},
          {"dark_grey",  "Dark Grey",  "#303030b0"},
          {"green",      "Green",      "#61ff0170"},
          {"grey",       "Grey",       "#5b5b5bb0"},
          {"magenta",    "Magenta",    "#ff05bb70"},
          {"orange",     "Orange",     "#ff840170"},
          {"pink",       "Pink",       "#ff65b570"},
          {"red",        "Red",        "#ff000070"},
          {"violet",     "Violet",     "#2000c970"},
          {"white",      "White",      "#abababc0"},
          {"yellow",     "Yellow",     "#e3ff0070"},
      } {}
// clang-format on

void Tintblox::load() {
    for (const TintColour& c : colours) register_colour(c);
    // Printed after the loop, so the line in the log means that all colours are registered.
    server().log().print("[MOD] Tintblox loaded");
}

void Tintblox::register_colour(const TintColour& c) {
    Server& s = server();
    Registry& reg = s.registry();
    Crafting& crafting = s.crafting();
    stairs::Stairs& stairs = game().get<stairs::Stairs>();
    // A texture modifier to append to a file name: for red, "default_wood.png" becomes
    // "default_wood.png^[colorize:#ff000070".
    const std::string tint = "^[colorize:" + c.code;
    const std::string dye = "dye:" + c.name;

    // A block the placer's look turns: upright on a floor, on its side against a wall.
    auto oriented = [&s](std::string name, std::string description, std::string texture,
                         Groups groups, NodeSounds sounds) {
        NodeDef def;
        def.name = std::move(name);
        def.description = std::move(description);
        def.tiles = {std::move(texture)};
        def.paramtype = "light";
        // With facedir the node's param2 holds its rotation, which is what rotate_node() chooses
        // on placement; the two settings belong together.
        def.paramtype2 = "facedir";
        def.use_texture_alpha = "blend";
        def.is_ground_content = false;
        def.groups = std::move(groups);
        def.sounds = std::move(sounds);
        // This callback is kept in the node definition and runs long after register_colour() has
        // returned. It refers to the server itself and not to a local, so the server has to
        // outlive the definitions.
        def.on_place = [&s](ItemStack stack, const ObjectRef& placer, const PointedThing& pt) {
            return s.routines().rotate_node(std::move(stack), placer, pt);
        };
        return def;
    };
    // Gives a block its stairs and slabs. `sub` is the part of the name after the shape's prefix:
    // "wood_red" leads to "stairs:stair_wood_red". The block's own name is passed as the material,
    // and its tile already includes the tint.
    auto shapes = [&](const std::string& sub, const NodeDef& block) {
        stairs.register_stair_and_slab(sub, block.name, shape_groups(block.groups),
                                       {block.tiles[0].name}, block.description + " Stair",
                                       block.description + " Slab", block.sounds, false);
    };

    // `brick` refers to the stored definition and is read again after shapes() has registered more
    // nodes, so register_node() must return references that later registrations leave valid. The
    // same goes for `planks`.
    const NodeDef& brick = reg.register_node(oriented(
        "tintblox:stonebrick_" + c.name, c.word + " Stone Brick", "default_stone_brick.png" + tint,
        {{"cracky", 2}, {"stone", 1}}, default_::node_sound_stone_defaults()));
    shapes("stonebrick_" + c.name, brick);
    crafting.register_shaped(brick.name + " 2",
                             {{"default:stonebrick", "default:stonebrick", dye}});

    // Built by hand and not with oriented(): glass has no facedir and no placement callback, so it
    // does not turn, and it gets no shapes.
    NodeDef glass;
    glass.name = "tintblox:glass_" + c.name;
    glass.description = c.word + " Glass";
    glass.drawtype = "glasslike";
    glass.tiles = {"tintblox.png" + tint};
    glass.paramtype = "light";
    glass.sunlight_propagates = true;
    glass.use_texture_alpha = "blend";
    glass.is_ground_content = false;
    glass.groups = {{"cracky", 3}, {"oddly_breakable_by_hand", 3}};
    glass.sounds = default_::node_sound_glass_defaults();
    reg.register_node(std::move(glass));
    // The name is put together afresh because `glass` was moved from in the line above.
    crafting.register_shaped("tintblox:glass_" + c.name + " 2",
                             {{"default:glass", "default:glass", dye}});

    // The `wood` group makes these planks match the group in the recipe at the end, so coloured
    // planks can be dyed again.
    const NodeDef& planks = reg.register_node(
        oriented("tintblox:wood_" + c.name, c.word + " Wooden Planks", "default_wood.png" + tint,
                 {{"choppy", 2}, {"oddly_breakable_by_hand", 2}, {"flammable", 3}, {"wood", 1}},
                 default_::node_sound_wood_defaults()));
    shapes("wood_" + c.name, planks);
    // Older worlds named the plank shapes colour first. The slope leads to a shape that no
    // package of the game registers; its alias is kept for a package that would add it.
    for (const char* prefix : {"stairs:stair_", "stairs:slab_", "stairs:stair_inner_",
                               "stairs:stair_outer_", "stairs:slope_"})
        reg.register_alias(prefix + c.name + "_wood", prefix + ("wood_" + c.name));
    // Takes any two planks by group, unlike the brick and glass recipes, which name the plain
    // block and so cannot recolour a tinted one.
    crafting.register_shaped(planks.name + " 2", {{"group:wood", "group:wood", dye}});
}

}  // namespace tessera::tintblox
