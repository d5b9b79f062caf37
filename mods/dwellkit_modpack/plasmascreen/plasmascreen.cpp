/*
 * Registers a wall television in an on and an off form, its stand, the aliases for older names and
 * the recipes. Placing a television runs checkwall as a hook: it reads the facing from the placed
 * node, asks area_cells for the five neighbours and takes the television away again if one is
 * blocked. A right-click then swaps the two forms without a new check, since both cover the same
 * cells.
 */
#include "mods/dwellkit_modpack/plasmascreen/plasmascreen.h"

#include <optional>
#include <string>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/screwdriver/screwdriver.h"

namespace tessera::plasmascreen {

namespace {

// By facing: the cell to the television's left and to its right.
constexpr std::array<Pos, 4> LEFT{Pos{-1, 0, 0}, Pos{0, 0, 1}, Pos{1, 0, 0}, Pos{0, 0, -1}};
// Each entry is the opposite of the LEFT entry at the same index: for facing 1, left is +z and
// right is -z.
constexpr std::array<Pos, 4> RIGHT{Pos{1, 0, 0}, Pos{0, 0, -1}, Pos{-1, 0, 0}, Pos{0, 0, 1}};

NodeBox fixed(std::vector<Box> boxes) {
    NodeBox b;
    b.type = "fixed";
    b.fixed = std::move(boxes);
    return b;
}

Groups tv_groups() {
    return {{"snappy", 1}, {"choppy", 2}, {"oddly_breakable_by_hand", 2}};
}

}  // namespace

void Plasmascreen::load() {
    register_tv(true);
    register_tv(false);
    register_stand();

    Registry& reg = server().registry();
    // Of the six older names only screen5 becomes the television; the others resolve to air.
    for (const char* gone : {"screen1", "screen2", "screen3", "screen4", "screen6"})
        reg.register_alias(std::string("plasmascreen:") + gone, "air");
    reg.register_alias("plasmascreen:screen5", TV);

    register_recipes();
}

std::array<Pos, 5> Plasmascreen::area_cells(Pos pos, int facing) {
    // facing must not be negative, because % keeps the sign and f indexes the arrays. A param2 of
    // 13 gives 1.
    const int f = facing % 4;
    const Pos left = pos + LEFT[f], right = pos + RIGHT[f];
    return {left, right, left.above(), pos.above(), right.above()};
}

bool Plasmascreen::checkwall(Pos pos) {
    World& w = server().world();
    const Registry& reg = server().registry();
    // The facing comes from the world, so the television must already stand at pos when this runs.
    // Its own cell is not among those tested.
    for (Pos cell : area_cells(pos, w.get_node(pos).param2)) {
        const NodeDef* kind = reg.find_node(w.get_node(cell).name);
        // The null test comes first: an unknown kind has no definition to ask, and it counts as
        // blocked.
        if (!kind || !kind->buildable_to) {
            w.remove_node(pos);
            return true;
        }
    }
    return false;
}

void Plasmascreen::register_tv(bool on) {
    NodeDef def;
    def.name = on ? TV : TV_OFF;
    def.description = on ? S("Plasma TV") : S("Plasma TV (off)");
    def.drawtype = "mesh";
    def.mesh = "plasmascreen_tv.obj";
    if (on) {
        Tile video("plasmascreen_video.png");
        video.animation_frame_width = 42;
        video.animation_frame_height = 23;
        video.animation_length = 44;
        def.tiles = {"plasmascreen_case.png", video};
    } else {
        def.tiles = {"plasmascreen_case_off.png", "plasmascreen_screen_off.png"};
    }
    def.inventory_image = def.wield_image = "plasmascreen_tv_inv.png";
    def.paramtype = "light";
    def.paramtype2 = "facedir";
    // Both forms give the same light; switching off changes the tiles, not the brightness.
    def.light_source = 10;
    // A cell to each side and the cell above, flat against the back face.
    def.selection_box = fixed({{-1.505, -0.3125, 0.37, 1.505, 1.505, 0.505}});
    def.collision_box = def.selection_box;
    def.groups = tv_groups();
    if (!on) {
        def.groups["not_in_creative_inventory"] = 1;
        // A switched-off television drops the ordinary one, so the off form does not pile up as a
        // separate item.
        def.drop = DropSpec::item(TV);
    }
    // Turning is refused because checkwall runs only after placement; a turned television would
    // reach over cells that were not tested.
    def.on_rotate = &screwdriver::Screwdriver::disallow;
    def.after_place_node = [this](Pos pos, const ObjectRef&, ItemStack&, const PointedThing&) {
        return checkwall(pos);
    };
    // The name of the other form is worked out now and stored in the lambda, as the parameter on
    // is gone when a click comes.
    def.on_rightclick = [this, other = std::string(on ? TV_OFF : TV)](
                            Pos pos, const Node& node, const ObjectRef&, ItemStack,
                            const PointedThing&) -> std::optional<ItemStack> {
        // param2 holds the facing, so it must be passed on or the television would turn when
        // switched.
        server().world().swap_node(pos, Node{other, node.param1, node.param2});
        return std::nullopt;
    };
    server().registry().register_node(std::move(def));
}

void Plasmascreen::register_stand() {
    NodeDef def;
    def.name = "plasmascreen:stand";
    def.description = S("Plasma Screen TV Stand");
    def.drawtype = "nodebox";
    def.tiles = {"plasmascreen_back.png"};
    def.paramtype = "light";
    def.paramtype2 = "facedir";
    def.node_box = fixed({{-0.5, -0.5, -0.5, 0.5, -0.4375, 0.0625},
                          {-0.1875, -0.5, -0.375, 0.1875, 0.125, -0.125},
                          {-0.5, -0.25, -0.5, 0.5, 0.5, -0.375},
                          {-0.375, -0.1875, -0.375, 0.375, 0.3125, -0.25}});
    // Pointing uses one plain box half a cell deep, while collision follows the four parts of the
    // stand.
    def.selection_box = fixed({{-0.5, -0.5, -0.5, 0.5, 0.5, 0}});
    def.collision_box = def.node_box;
    def.groups = tv_groups();
    server().registry().register_node(std::move(def));
}

// Only the on form and the stand get recipes; the off form comes about by switching.
void Plasmascreen::register_recipes() {
    Crafting& c = server().crafting();
    const std::string glass = "default:glass", coal = "default:coal_lump",
                      steel = "default:steel_ingot";
    // clang-format off
    c.register_shaped(TV,                   {{glass, coal, glass}, {steel, "default:copper_ingot", steel}, {glass, glass, glass}});
    c.register_shapeless(TV,                {"dwellkit:television", "dwellkit:television"});
    c.register_shaped("plasmascreen:stand", {{"", "", ""}, {"", steel, ""}, {"group:stick", coal, "group:stick"}});
    // clang-format on
}

}  // namespace tessera::plasmascreen
