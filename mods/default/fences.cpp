/*
 * Turns a short fence or rail definition into a recipe and a registered block kind. `load_fences`
 * puts two functions into the shared `Default` table, and both lead to `register_shape`, which
 * differs by `Shape` in recipe, overlay image, boxes and neighbours. The box helpers work in cell
 * coordinates from -0.5 to 0.5 with the centre at 0.
 */
#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/core/setting_table.h"
#include "engine/server/server.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"

namespace tessera::default_ {

namespace {

constexpr double P = 1.0 / 16;  // one sixteenth of a cell

enum class Shape { Fence, Rail };

// The rails towards one side: an upper and a lower bar from `from` (distance from the centre)
// to the cell's edge.
struct Arms {
    // The order matters: `rails_from` and `collision_box` fill these four by position, and
    // `connected_box` then files them under their side names.
    std::vector<Box> front, left, back, right;
};

Arms rails_from(double from) {
    return {
        {{-P, 3 * P, -0.5, P, 5 * P, -from}, {-P, -5 * P, -0.5, P, -3 * P, -from}},
        {{-0.5, 3 * P, -P, -from, 5 * P, P}, {-0.5, -5 * P, -P, -from, -3 * P, P}},
        {{-P, 3 * P, from, P, 5 * P, 0.5}, {-P, -5 * P, from, P, -3 * P, 0.5}},
        {{from, 3 * P, -P, 0.5, 5 * P, P}, {from, -5 * P, -P, 0.5, -3 * P, P}},
    };
}

NodeBox connected_box(std::vector<Box> centre, Arms arms) {
    NodeBox b;
    b.type = "connected";
    b.fixed = std::move(centre);
    b.connected["connect_front"] = std::move(arms.front);
    b.connected["connect_left"] = std::move(arms.left);
    b.connected["connect_back"] = std::move(arms.back);
    b.connected["connect_right"] = std::move(arms.right);
    return b;
}

// Arms start at the face of the centre piece: 2/16 out for the fence's post, 1/16 out for the two
// small cubes of a rail.
NodeBox visible_box(Shape shape) {
    if (shape == Shape::Fence)
        return connected_box({{-2 * P, -0.5, -2 * P, 2 * P, 0.5, 2 * P}}, rails_from(2 * P));
    return connected_box({{-P, 3 * P, -P, P, 5 * P, P}, {-P, -5 * P, -P, P, -3 * P, P}},
                         rails_from(P));
}

// Post and arms are full height, topped at 1/2 + tall.
NodeBox collision_box(double tall) {
    // The visible box is not affected. A `tall` of 3/8 gives a top of 0.875, which reaches into
    // the cell above.
    const double top = 0.5 + tall;
    return connected_box({{-2 * P, -0.5, -2 * P, 2 * P, top, 2 * P}},
                         {{{-2 * P, -0.5, -0.5, 2 * P, top, -2 * P}},
                          {{-0.5, -0.5, -2 * P, -2 * P, top, 2 * P}},
                          {{-2 * P, -0.5, 2 * P, 2 * P, top, 0.5}},
                          {{2 * P, -0.5, -2 * P, 0.5, top, 2 * P}}});
}

// A box counts as given as soon as its type differs or it holds a box of its own, so a caller's
// shape is not overwritten.
bool unset(const NodeBox& b) {
    return b.is_regular() && b.fixed.empty() && b.connected.empty();
}

void register_shape(Default& d, Shape shape, const std::string& name, FenceDef& def) {
    Server& s = d.server();
    const char* what = shape == Shape::Fence ? "fence" : "fence rail";
    // Checked first, so a refused definition leaves no recipe behind and the caller's fields
    // unchanged.
    if (!def.texture || !def.material)
        throw RegistrationError(package_label(s.registry().current_package()) +
                                " cannot register " + what + " \"" + name +
                                "\": it needs a texture and a material");
    // Refers into `def.material`, so it must not be used after the reset below.
    const std::string& m = *def.material;
    // A leading ":" belongs to the registration name, not to the item: ":a:fence" is registered as
    // given, while its recipe yields "a:fence".
    const std::string output = name.rfind(':', 0) == 0 ? name.substr(1) : name;
    if (shape == Shape::Fence)
        s.crafting().register_shaped(output + " 4", {{m, "group:stick", m}, {m, "group:stick", m}});
    else
        s.crafting().register_shaped(output + " 16", {{m, m}, {"", ""}, {m, m}});

    const std::string overlay =
        shape == Shape::Fence ? "default_fence_overlay.png" : "default_fence_rail_overlay.png";
    // The overlay is applied under and over the texture, then pixels of colour 255,126,126 become
    // transparent.
    const std::string image =
        overlay + "^" + *def.texture + "^" + overlay + "^[makealpha:255,126,126";

    if (def.paramtype.empty()) def.paramtype = "light";
    // Both flags' block-kind defaults are the opposite of the fence's, so a caller can only
    // have meant the fence's values.
    def.sunlight_propagates = true;
    def.is_ground_content = false;
    if (def.drawtype == "normal") def.drawtype = "nodebox";
    if (unset(def.node_box)) def.node_box = visible_box(shape);
    if (unset(def.collision_box)) def.collision_box = collision_box(d.fence_tall ? 3.0 / 8 : 0.0);
    if (def.connects_to.empty()) {
        if (shape == Shape::Fence)
            def.connects_to = {"group:fence", "group:wood", "group:tree", "group:wall"};
        else
            def.connects_to = {"group:fence", "group:wall"};
    }
    if (def.inventory_image.empty()) def.inventory_image = image;
    if (def.wield_image.empty()) def.wield_image = image;
    if (def.tiles.empty()) def.tiles = {*def.texture};
    def.groups["fence"] = 1;
    def.texture.reset();
    def.material.reset();

    // Copying into a plain `NodeDef` leaves out the two fence-only fields. The caller's `def`
    // keeps the filled-in defaults but not the name set here.
    NodeDef node = def;
    node.name = name;
    s.registry().register_node(std::move(node));
}

}  // namespace

// The setting is stored before the functions exist, since they read `fence_tall` at each call.
// Both hold `d` by reference, so it must outlive them.
void load_fences(Default& d) {
    d.fence_tall = d.server().setting_table().get_bool("enable_fence_tall");
    d.register_fence = [&d](const std::string& name, FenceDef& def) {
        register_shape(d, Shape::Fence, name, def);
    };
    d.register_fence_rail = [&d](const std::string& name, FenceDef& def) {
        register_shape(d, Shape::Rail, name, def);
    };
}

}  // namespace tessera::default_
