/*
 * Registers flat roofing, sloped pieces with their corners, a chimney, and the recipes that
 * connect them. Loading starts with the flat nodes, then walks a table of materials, giving each a
 * slope and, where corners exist, both corner pieces. The sloped shapes go through one shared
 * routine that differs by mesh, boxes and tiles, and their placement is left to the server's
 * rotating routine. Slopes and corners can also be registered by other packages through the public
 * methods, with their own prefix and images.
 */
#include "mods/dwellkit_modpack/dwellkit_roofing/dwellkit_roofing.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "mods/default/sounds.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"

namespace tessera::dwellkit_roofing {

namespace {

// Turns either form of SlopeImage into a tile list. The single name "straw" becomes one tile,
// dwellkit_slope_outer_corner_straw.png, while a list is taken as complete file names in the given
// order.
std::vector<Tile> slope_tiles(const SlopeImage& image) {
    std::vector<Tile> tiles;
    if (const auto* one = std::get_if<std::string>(&image)) {
        tiles.emplace_back("dwellkit_slope_outer_corner_" + *one + ".png");
    } else {
        for (const std::string& name : std::get<std::vector<std::string>>(image))
            tiles.emplace_back(name);
    }
    return tiles;
}

// Four full-width steps a quarter cell high, rising toward the back face.
const std::vector<Box> SLOPE = {{-0.5, -0.5, -0.5, 0.5, -0.25, 0.5},
                                {-0.5, -0.25, -0.25, 0.5, 0, 0.5},
                                {-0.5, 0, 0, 0.5, 0.25, 0.5},
                                {-0.5, 0.25, 0.25, 0.5, 0.5, 0.5}};
// Steps rising toward the back left corner.
const std::vector<Box> OUTER = {{-0.5, -0.5, -0.5, 0.5, -0.25, 0.5},
                                {-0.5, -0.25, -0.25, 0.25, 0, 0.5},
                                {-0.5, 0, 0, 0, 0.25, 0.5},
                                {-0.5, 0.25, 0.25, -0.25, 0.5, 0.5}};
// Rising toward the back face and the left face.
const std::vector<Box> INNER = {
    {-0.5, -0.5, -0.5, 0.5, -0.25, 0.5}, {-0.5, -0.5, -0.25, 0.5, 0, 0.5},
    {-0.5, -0.5, -0.5, 0.25, 0, 0.5},    {-0.5, 0, -0.5, 0, 0.25, 0.5},
    {-0.5, 0, 0, 0.5, 0.25, 0.5},        {-0.5, 0.25, 0.25, 0.5, 0.5, 0.5},
    {-0.5, 0.25, -0.5, -0.25, 0.5, 0.5}};

}  // namespace

// Recipes name their items by string, so the spelling of the flat nodes, the recipeitem column and
// the shape names has to agree across the methods called here.
void DwellkitRoofing::load() {
    register_flat();
    const Groups snappy = {{"snappy", 3}};
    struct Row {
        const char* subname;
        const char* recipeitem;
        bool corners;
        SlopeImage images;
        const char* description;
    };
    // The images are written as explicit vectors because a bare string would select the other form
    // of SlopeImage and be read as a material name, giving
    // dwellkit_slope_outer_corner_dwellkit_shingles_wood.png.png.
    const Row rows[] = {
        {"wood", "dwellkit:shingles_wood", true,
         std::vector<std::string>{"dwellkit_shingles_wood.png"}, "Wood Shingles"},
        {"asphalt", "dwellkit:shingles_asphalt", true,
         std::vector<std::string>{"dwellkit_shingles_asphalt.png"}, "Asphalt Shingles"},
        {"terracotta", "dwellkit:shingles_terracotta", true,
         std::vector<std::string>{"dwellkit_shingles_terracotta.png"}, "Terracotta Shingles"},
        // No glass corners exist, so the slope makes none.
        {"glass", "dwellkit:skylight", false,
         std::vector<std::string>{"dwellkit_shingles_glass.png", "dwellkit_shingles_wood.png"},
         "Glass Shingles"},
    };
    for (const Row& row : rows) {
        // Translated once here and passed on as finished text; the corner methods then insert it
        // into their own phrase, as in "Wood Shingles (outer corner)".
        const std::string description = S(row.description);
        register_slope("dwellkit", row.subname, row.recipeitem, snappy, row.images, description,
                       row.corners);
        // The same flag governs the corner recipes and the corner nodes. Were the two to differ,
        // recipes would produce pieces that this loop never registers.
        if (row.corners) register_roof("dwellkit", row.subname, snappy, row.images, description);
    }

    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    dwellkit_common::FurnitureDef chimney;
    chimney.description = S("Chimney");
    chimney.mesh = "dwellkit_chimney.obj";
    chimney.tiles = {Tile("dwellkit_chimney_tb.png"), Tile("default_brick.png")};
    // A square column half a cell wide and a full cell high: x and z run from -0.25 to 0.25.
    chimney.selection_box = dk.nodebox.bar_y(0.25);
    chimney.groups = {{"cracky", 3}};
    chimney.sounds = default_::node_sound_stone_defaults();
    dk.register_("chimney", chimney);

    register_recipes();
}

// Registers the flat pieces from a table in which the glass flag decides both whether a piece is
// walkable and which sounds it makes.
void DwellkitRoofing::register_flat() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();
    struct Flat {
        const char* name;
        std::string description;
        const char* tile;
        const char* inventory;
        bool glass;
    };
    const Flat flats[] = {
        {"skylight", S("Glass Skylight"), "default_glass.png", "dwellkit_skylight_inv.png", true},
        {"skylight_frosted", S("Glass Skylight Frosted"), "dwellkit_skylight_frosted.png",
         "dwellkit_skylight_frosted_inv.png", true},
        {"shingles_asphalt", S("Shingles (@1)", {S("asphalt")}), "dwellkit_shingles_asphalt.png",
         "dwellkit_shingles_asphalt_inv.png", false},
        {"shingles_terracotta", S("Shingles (@1)", {S("terracotta")}),
         "dwellkit_shingles_terracotta.png", "dwellkit_shingles_terracotta_inv.png", false},
        {"shingles_wood", S("Shingles (@1)", {S("wood")}), "dwellkit_shingles_wood.png",
         "dwellkit_shingles_wood_inv.png", false},
    };
    for (const Flat& f : flats) {
        // A new definition per row, since it is moved into the registry at the end of the pass.
        NodeDef def;
        def.name = std::string(":dwellkit:") + f.name;
        def.description = f.description;
        def.drawtype = "raillike";
        def.tiles = {Tile(f.tile)};
        def.wield_image = f.tile;
        def.inventory_image = f.inventory;
        def.paramtype = "light";
        def.groups = {{"snappy", 3}};
        // A slab 0.1 high on the floor of the cell, from y = -0.5 to -0.4, so that the thin piece
        // can be pointed at.
        def.selection_box = dk.nodebox.slab_y(0.1);
        // Skylights carry whoever stands on the roof; shingles are a surface only.
        def.walkable = f.glass;
        def.sounds =
            f.glass ? default_::node_sound_glass_defaults() : default_::node_sound_wood_defaults();
        // The name is wrapped in a std::string so that == compares the text; between two char
        // pointers it would compare addresses.
        if (std::string(f.name) == "skylight_frosted") def.use_texture_alpha = "blend";
        server().registry().register_node(std::move(def));
    }
}

// Shared by the slope and both corners. It takes the full name without the leading colon and adds
// that itself. The facedir parameter stores the orientation chosen at placement.
void DwellkitRoofing::register_sloped(const std::string& name, const std::string& description,
                                      const std::string& mesh, const std::vector<Box>& boxes,
                                      bool selection, const Groups& groups,
                                      const SlopeImage& slope_image) {
    Server& s = server();
    NodeDef def;
    def.name = ":" + name;
    def.description = description;
    def.drawtype = "mesh";
    def.mesh = mesh;
    def.tiles = slope_tiles(slope_image);
    def.paramtype = "light";
    def.paramtype2 = "facedir";
    def.groups = groups;
    def.sounds = default_::node_sound_wood_defaults();
    def.collision_box = dwellkit_common::NodeboxMakers::fixed_shape(boxes);
    // Without the flag the selection box stays unset and the engine's default applies; the
    // collision boxes are set either way.
    if (selection) def.selection_box = def.collision_box;
    // Looked up at each placement, so a package that replaces the routine is obeyed.
    def.on_place = [&s](ItemStack stack, const ObjectRef& placer, const PointedThing& pt) {
        return s.routines().rotate_node(std::move(stack), placer, pt);
    };
    s.registry().register_node(std::move(def));
}

// Registers the slope and its recipes in both directions. A caller that leaves corner_recipes on
// should also call register_roof with the same modname and subname, as the corner recipes yield
// those names.
void DwellkitRoofing::register_slope(const std::string& modname, const std::string& subname,
                                     const std::string& recipeitem, const Groups& groups,
                                     const SlopeImage& slope_image, const std::string& description,
                                     bool corner_recipes) {
    const std::string slope = modname + ":shingle_side_" + subname;
    register_sloped(slope, description, "dwellkit_slope.obj", SLOPE, true, groups, slope_image);
    Crafting& c = server().crafting();
    const std::string& r = recipeitem;
    // Three flat pieces in a row give three slopes and three slopes give three flat pieces, so
    // converting back and forth neither gains nor loses material.
    c.register_shaped(slope + " 3", {{r, r, r}});
    c.register_shaped(r + " 3", {{slope, slope, slope}});
    if (!corner_recipes) return;
    const std::string outer = modname + ":shingle_outer_corner_" + subname + " 3";
    const std::string inner = modname + ":shingle_inner_corner_" + subname + " 3";
    // Each corner can be made from flat pieces or from slopes, which makes four recipes per
    // material. Every one takes three pieces and gives three; the outer corner leaves the middle
    // of its top-heavy arch open, the inner one fills three cells of a two by two square.
    for (const std::string& x : {r, slope}) {
        c.register_shaped(outer, {{"", x, ""}, {x, "", x}});
        c.register_shaped(inner, {{x, x}, {"", x}});
    }
}

void DwellkitRoofing::register_outer_corner(const std::string& modname, const std::string& subname,
                                            const Groups& groups, const SlopeImage& slope_image,
                                            const std::string& description) {
    register_sloped(modname + ":shingle_outer_corner_" + subname,
                    S("@1 (outer corner)", {description}), "dwellkit_slope_outer_corner.obj", OUTER,
                    true, groups, slope_image);
}

// Passes false for selection, so its seven collision boxes are not used for pointing.
void DwellkitRoofing::register_inner_corner(const std::string& modname, const std::string& subname,
                                            const Groups& groups, const SlopeImage& slope_image,
                                            const std::string& description) {
    register_sloped(modname + ":shingle_inner_corner_" + subname,
                    S("@1 (inner corner)", {description}), "dwellkit_slope_inner_corner.obj", INNER,
                    false, groups, slope_image);
}

void DwellkitRoofing::register_roof(const std::string& modname, const std::string& subname,
                                    const Groups& groups, const SlopeImage& slope_image,
                                    const std::string& description) {
    register_outer_corner(modname, subname, groups, slope_image, description);
    register_inner_corner(modname, subname, groups, slope_image, description);
}

// Adds the recipes that belong to particular materials, beyond those register_slope makes for
// each.
void DwellkitRoofing::register_recipes() {
    Crafting& c = server().crafting();
    // One pass over the shape words serves two materials: two equal terracotta pieces give eight
    // roof tiles, and each wooden piece becomes a fuel of 30.
    for (const char* shape : {"outer_corner", "inner_corner", "side"}) {
        const std::string piece = std::string("dwellkit:shingle_") + shape + "_terracotta";
        c.register_shaped("dwellkit:roof_tile_terracotta 8", {{piece, piece}});
        c.register_fuel(std::string("dwellkit:shingle_") + shape + "_wood", 30);
    }
    const std::string table = "dwellkit:glass_table_large", sky = "dwellkit:skylight";
    // Four large glass tables in a square give four skylights, one for one.
    c.register_shaped(sky + " 4", {{table, table}, {table, table}});
    // White dye frosts a skylight and cooking a frosted one restores it clear; the dye is not
    // returned.
    c.register_shapeless("dwellkit:skylight_frosted", {"dye:white", sky});
    c.register_cooking(sky, "dwellkit:skylight_frosted");
    // Six skylights in any arrangement break down into two fragments. Three in a row are a
    // different recipe, the one for the glass slope.
    c.register_shapeless("vessels:glass_fragments 2", {sky, sky, sky, sky, sky, sky});
}

}  // namespace tessera::dwellkit_roofing
