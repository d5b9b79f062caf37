/*
 * Turns a material into stair, slab, inner stair and outer stair blocks, each with its boxes,
 * placement callback, recipes and burn time. The public register functions differ in shape and
 * description only; they all end in register_shape(), which reads the shape's fixed data from
 * shape_row(), registers or overwrites the block and then adds its recipes. load() reads the
 * replacement setting before it registers the built-in sets, because that flag decides whether
 * register_shape() also adds old upside-down blocks. A periodic action then swaps those for the
 * plain blocks.
 */
#include "mods/stairs/stairs.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/setting_table.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/stairs/placement.h"

namespace tessera::stairs {

namespace {

constexpr const char* REPLACE_DEZ = "enable_stairs_replace_dez";

// Boxes at facing 0: x1, y1, z1, x2, y2, z2; +z is the back.
constexpr Box SLAB_BOX{-0.5, -0.5, -0.5, 0.5, 0, 0.5};
constexpr Box BACK_HALF{-0.5, 0, 0, 0.5, 0.5, 0.5};
constexpr Box FRONT_LEFT_QUARTER{-0.5, 0, -0.5, 0, 0.5, 0};
constexpr Box BACK_LEFT_QUARTER{-0.5, 0, 0, 0, 0.5, 0.5};

// A recipe: its grid ("M" the material, "S" the shape, "" empty) and its output count, the
// output being the shape ("S") or the material ("M").
struct RecipeRow {
    std::vector<std::vector<std::string>> grid;
    const char* output;
    int count;
};

struct ShapeRow {
    const char* prefix;
    const char* group;
    std::vector<Box> boxes;
    // The share of a full block that the boxes fill, so it has to change with them: the inner
    // stair has 0.5 + 0.25 + 0.125 = 0.875.
    double fuel_factor;
    std::vector<RecipeRow> recipes;
};

// Indexed by the numeric value of Shape without a range check, so the rows and the enumerators
// must keep the same order. The table is built on the first call and lives until the program ends,
// so the returned reference stays valid.
const ShapeRow& shape_row(int shape) {
    // prefix, rating, boxes at facing 0, fuel factor, recipes
    static const ShapeRow ROWS[] = {
        {"stairs:stair_",
         "stair",
         {SLAB_BOX, BACK_HALF},
         0.75,
         {{{{"", "", "M"}, {"", "M", "M"}, {"M", "M", "M"}}, "S", 8},
          {{{"S", "S"}, {"S", "S"}}, "M", 3}}},
        {"stairs:slab_",
         "slab",
         {SLAB_BOX},
         0.5,
         {{{{"M", "M", "M"}}, "S", 6}, {{{"S"}, {"S"}}, "M", 1}}},
        {"stairs:stair_inner_",
         "stair",
         {SLAB_BOX, BACK_HALF, FRONT_LEFT_QUARTER},
         0.875,
         {{{{"", "M", ""}, {"M", "", "M"}, {"M", "M", "M"}}, "S", 7}}},
        {"stairs:stair_outer_",
         "stair",
         {SLAB_BOX, BACK_LEFT_QUARTER},
         0.625,
         {{{{"", "M", ""}, {"M", "M", "M"}}, "S", 6}}},
    };
    return ROWS[shape];
}

// Stairs cull their back faces; a slab keeps what the caller gave. World alignment is added
// only where the record names no alignment of its own.
std::vector<Tile> convert_images(const Images& images, bool stair, bool worldaligntex) {
    std::vector<Tile> tiles;
    for (const Image& image : images) {
        // A plain image contributes its name only; the other tile fields start from their
        // defaults.
        Tile t = image.record ? image.tile : Tile(image.tile.name);
        if (stair)
            t.backface_culling = image.record ? image.backface_culling.value_or(true) : true;
        else if (image.backface_culling)
            t.backface_culling = *image.backface_culling;
        if (worldaligntex && (!image.record || t.align_style.empty())) t.align_style = "world";
        tiles.push_back(std::move(t));
    }
    return tiles;
}

}  // namespace

// Expects a facing from 0 to 3 and maps 0, 1, 2, 3 to 20, 23, 22, 21. The two x facings trade
// places because turning the block over mirrors them. Larger input is not reduced: 5 would give
// 25, so callers take the remainder first.
int upside_down(int facing) {
    const int p = facing + 20;
    return p == 21 ? 23 : p == 23 ? 21 : p;
}

void Stairs::load() {
    Server& s = server();
    s.setting_table().declare(
        "stairs", {{REPLACE_DEZ, SettingType::Bool, "false", 0, 0,
                    "old worlds' separate upside-down stairs and slabs turn into the upside-down "
                    "plain ones"}});
    replace_dez_ = s.setting_table().get_bool(REPLACE_DEZ);
    Registry& reg = s.registry();
    // Both targets come from the pine_wood row, which register_sets() registers below.
    reg.register_alias("stairs:stair_pinewood", "stairs:stair_pine_wood");
    reg.register_alias("stairs:slab_pinewood", "stairs:slab_pine_wood");
    register_sets();
    register_glass_sets();
    if (replace_dez_) {
        PeriodicAction a;
        a.label = "Slab replace";
        a.nodenames = {"group:slabs_replace"};
        a.interval = 16;
        a.chance = 1;
        // Example: stairs:stair_woodupside_down with byte 2 becomes stairs:stair_wood with byte
        // 22, and 7 is reduced to 3 and becomes 21. param1 is carried over unchanged. The action
        // holds a reference to the server, which must outlive it.
        a.action = [&s](Pos pos, const Node& node, int, int) {
            const NodeDef& def = s.world().def_at(pos);
            auto it = def.custom.find("replace_name");
            if (it == def.custom.end()) return;
            // A byte above 3 is reduced to its facing first, so no block gets a byte above 23.
            s.world().set_node(pos, Node{it->second.as_string(), node.param1,
                                         static_cast<uint8_t>(upside_down(node.param2 % 4))});
        };
        s.env().register_abm(std::move(a));
    }
}

void Stairs::register_stair(const std::string& subname, const std::string& recipeitem,
                            const Groups& groups, const Images& images,
                            const std::string& description, const NodeSounds& sounds,
                            bool worldaligntex) {
    register_shape(Shape::Stair, subname, recipeitem, groups, images, description, sounds,
                   worldaligntex);
}

void Stairs::register_slab(const std::string& subname, const std::string& recipeitem,
                           const Groups& groups, const Images& images,
                           const std::string& description, const NodeSounds& sounds,
                           bool worldaligntex) {
    register_shape(Shape::Slab, subname, recipeitem, groups, images, description, sounds,
                   worldaligntex);
}

// A non-empty full_description is used as it stands and `description` is then ignored; otherwise
// "Wooden Stair" becomes "Inner Wooden Stair".
void Stairs::register_stair_inner(const std::string& subname, const std::string& recipeitem,
                                  const Groups& groups, const Images& images,
                                  const std::string& description, const NodeSounds& sounds,
                                  bool worldaligntex, const std::string& full_description) {
    register_shape(Shape::Inner, subname, recipeitem, groups, images,
                   full_description.empty() ? "Inner " + description : full_description, sounds,
                   worldaligntex);
}

void Stairs::register_stair_outer(const std::string& subname, const std::string& recipeitem,
                                  const Groups& groups, const Images& images,
                                  const std::string& description, const NodeSounds& sounds,
                                  bool worldaligntex, const std::string& full_description) {
    register_shape(Shape::Outer, subname, recipeitem, groups, images,
                   full_description.empty() ? "Outer " + description : full_description, sounds,
                   worldaligntex);
}

// The inner and outer stairs get their texts from desc_stair, with the prefix added by the two
// functions called here.
void Stairs::register_stair_and_slab(const std::string& subname, const std::string& recipeitem,
                                     const Groups& groups, const Images& images,
                                     const std::string& desc_stair, const std::string& desc_slab,
                                     const NodeSounds& sounds, bool worldaligntex) {
    register_stair(subname, recipeitem, groups, images, desc_stair, sounds, worldaligntex);
    register_stair_inner(subname, recipeitem, groups, images, desc_stair, sounds, worldaligntex);
    register_stair_outer(subname, recipeitem, groups, images, desc_stair, sounds, worldaligntex);
    register_slab(subname, recipeitem, groups, images, desc_slab, sounds, worldaligntex);
}

// Unlike register_stair_and_slab(), this joins the prefix to desc_stair itself and passes the
// result as the full description, so the plain description can be empty.
void Stairs::my_register_stair_and_slab(const std::string& subname, const std::string& recipeitem,
                                        const Groups& groups, const Images& images,
                                        const std::string& desc_stair, const std::string& desc_slab,
                                        const NodeSounds& sounds, bool worldaligntex) {
    register_stair(subname, recipeitem, groups, images, S(desc_stair), sounds, worldaligntex);
    register_stair_inner(subname, recipeitem, groups, images, "", sounds, worldaligntex,
                         S("Inner " + desc_stair));
    register_stair_outer(subname, recipeitem, groups, images, "", sounds, worldaligntex,
                         S("Outer " + desc_stair));
    register_slab(subname, recipeitem, groups, images, S(desc_slab), sounds, worldaligntex);
}

void Stairs::register_shape(Shape shape, const std::string& subname, const std::string& recipeitem,
                            const Groups& groups, const Images& images, std::string description,
                            const NodeSounds& sounds, bool worldaligntex) {
    const ShapeRow& row = shape_row(static_cast<int>(shape));
    const std::string name = row.prefix + subname;
    NodeDef def;
    // The leading colon lets a block be registered under a name outside the running package's own
    // prefix; register_or_replace() strips it again for lookups.
    def.name = ":" + name;
    def.description = std::move(description);
    def.drawtype = "nodebox";
    def.node_box.type = "fixed";
    def.node_box.fixed = row.boxes;
    def.paramtype = "light";
    def.paramtype2 = "facedir";
    def.is_ground_content = false;
    def.groups = groups;
    // Set on the block's own copy after the caller's ratings, so it replaces a rating of the same
    // name.
    def.groups[row.group] = 1;
    def.sounds = sounds;
    def.tiles = convert_images(images, shape != Shape::Slab, worldaligntex);
    Server& s = server();
    def.on_place = shape == Shape::Slab ? slab_placement(s) : stair_placement(s);
    register_or_replace(std::move(def));
    // Inner and outer stairs have no old upside-down form to replace.
    if (replace_dez_ && (shape == Shape::Stair || shape == Shape::Slab))
        register_legacy(row.prefix, subname);
    // An empty recipeitem makes a block with neither recipes nor a burn time.
    if (!recipeitem.empty()) register_recipes(shape, name, recipeitem);
}

void Stairs::register_or_replace(NodeDef def) {
    Registry& reg = server().registry();
    // Copied out first, because `def` is moved away below while the name is still needed.
    const std::string name = def.name.substr(1);
    const NodeDef* old = reg.find_node(name);
    // A lookup that returns a block of another name, as an alias would, counts as not found, so
    // the new block is registered beside it.
    if (!old || old->name != name) {
        reg.register_node(std::move(def));
        return;
    }
    server().log().warning("Overwriting stairs node: " + name);
    reg.override_node(name, [&def](NodeDef& d) { d = std::move(def); });
}

// The old block carries just what the periodic action needs: the group it is found by and the name
// of its replacement. "stairs:slab_" and "wood" give stairs:slab_woodupside_down, replaced by
// stairs:slab_wood.
void Stairs::register_legacy(const std::string& prefix, const std::string& subname) {
    NodeDef legacy;
    legacy.name = ":" + prefix + subname + "upside_down";
    legacy.custom["replace_name"] = Value(prefix + subname);
    legacy.groups = {{"slabs_replace", 1}};
    register_or_replace(std::move(legacy));
}

// Needs the material's fuel recipe to be registered already, since the burn time is read here once
// and not updated later.
void Stairs::register_recipes(Shape shape, const std::string& name, const std::string& recipeitem) {
    Crafting& crafting = server().crafting();
    const ShapeRow& row = shape_row(static_cast<int>(shape));
    for (const RecipeRow& r : row.recipes) {
        // The table row is shared by every material, so the letters are filled in on a copy.
        std::vector<std::vector<std::string>> grid = r.grid;
        for (auto& line : grid)
            for (std::string& cell : line)
                if (!cell.empty()) cell = cell == "M" ? recipeitem : name;
        const std::string& out = std::string(r.output) == "M" ? recipeitem : name;
        // For wood the first stair row gives "stairs:stair_wood 8" from six blocks, and the second
        // gives "default:wood 3" from four stairs, so converting there and back loses nothing.
        crafting.register_shaped(out + " " + std::to_string(r.count), grid);
    }
    const double burntime =
        crafting.get_craft_result(CraftMethod::Fuel, 1, {ItemStack(recipeitem)}).time;
    // A material burning under 2 s may round a shape down to nothing: that shape does not burn.
    const double shape_time = std::floor(burntime * row.fuel_factor);
    // Burn times are rounded down to whole seconds: a material burning 7 s gives 5 for the stair
    // (5.25), 3 for the slab, 6 for the inner and 4 for the outer stair.
    if (shape_time > 0) crafting.register_fuel(name, shape_time);
}

}  // namespace tessera::stairs
