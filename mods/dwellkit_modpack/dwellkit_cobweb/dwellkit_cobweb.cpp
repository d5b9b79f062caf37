// The four cobweb shapes and the rule that picks one.
#include "mods/dwellkit_modpack/dwellkit_cobweb/dwellkit_cobweb.h"

#include <string>

#include "engine/content/craft.h"
#include "engine/content/definitions.h"
#include "engine/content/registry.h"
#include "engine/server/server.h"
#include "engine/world/world.h"

namespace tessera::dwellkit_cobweb {

namespace {

// Air and other cobwebs leave a side open; anything else holds a web, unloaded cells included.
bool is_wall(const std::string& name) {
    // An unloaded cell reads as "ignore", which is neither air nor a web and so counts as a wall.
    // The search matches the common start of the names, which covers all four shapes at once.
    return name != "air" && name.find("dwellkit:cobweb") == std::string::npos;
}

NodeBox fixed(Box b) {
    NodeBox nb;
    nb.type = "fixed";
    nb.fixed = {b};
    return nb;
}

}  // namespace

// Reads the four sides first, then overwrites whatever the cell holds. It leaves the neighbours
// alone, so a web beside this one keeps the shape it already has.
void DwellkitCobweb::rotate(Pos pos) {
    World& w = server().world();
    const bool xm = is_wall(w.get_node(pos + Pos{-1, 0, 0}).name);
    const bool xp = is_wall(w.get_node(pos + Pos{1, 0, 0}).name);
    const bool zm = is_wall(w.get_node(pos + Pos{0, 0, -1}).name);
    const bool zp = is_wall(w.get_node(pos + Pos{0, 0, 1}).name);
    // All four sides must match exactly, so at most one branch below applies. Walls at -x and +z
    // alone, for example, give only(true, false, false, true) and a corner web with param2 1.
    const auto only = [&](bool a, bool b, bool c, bool d) {
        return xm == a && xp == b && zm == c && zp == d;
    };
    // Stays in force for the layouts no branch names: no wall at all, three walls, or four.
    Node n{"dwellkit:cobweb_plantlike", 0, 0};
    // Opposite corners share an orientation: a web from the -x wall to the +z wall runs along the
    // same diagonal as one from +x to -z.
    if (only(true, false, false, true) || only(false, true, true, false)) {
        n = Node{"dwellkit:cobweb_corner", 0, 1};
    } else if (only(true, false, true, false) || only(false, true, false, true)) {
        n = Node{"dwellkit:cobweb_corner", 0, 0};
    } else if (only(true, true, false, false)) {
        // The centered shape spans x and is flat in z, so walls on both x sides need no turn and
        // walls on both z sides need a quarter turn.
        n = Node{"dwellkit:cobweb_centered", 0, 0};
    } else if (only(false, false, true, true)) {
        n = Node{"dwellkit:cobweb_centered", 0, 1};
    } else if (only(true, false, false, false)) {
        // The flat shape lies at +z when its facedir is 0; 1, 2 and 3 turn it to +x, -z and -x, so
        // the value names the wall it hangs on.
        n = Node{"dwellkit:cobweb_flat", 0, 3};
    } else if (only(false, true, false, false)) {
        n = Node{"dwellkit:cobweb_flat", 0, 1};
    } else if (only(false, false, true, false)) {
        n = Node{"dwellkit:cobweb_flat", 0, 2};
    } else if (only(false, false, false, true)) {
        n = Node{"dwellkit:cobweb_flat", 0, 0};
    }
    w.set_node(pos, n);
}

void DwellkitCobweb::load() {
    Registry& reg = server().registry();
    // Builds what the four shapes share. The leading colon belongs to the registration call alone;
    // references such as the liquid alternatives and drops use the name without it.
    const auto common = [this](const std::string& name) {
        NodeDef d;
        d.name = ":dwellkit:" + name;
        d.description = S("Cobweb");
        d.paramtype = "light";
        d.sunlight_propagates = true;
        d.walkable = false;
        d.liquidtype = LiquidType::Source;
        // Both alternatives name the node itself, so the liquid rules have no other kind to turn
        // it into, and range 0 keeps it from spreading.
        d.liquid_alternative_flowing = "dwellkit:" + name;
        d.liquid_alternative_source = "dwellkit:" + name;
        d.liquid_viscosity = 8;
        d.liquid_range = 0;
        d.liquid_renewable = false;
        d.groups = {{"snappy", 3}, {"liquid", 3}};
        return d;
    };
    const Box full{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5};

    NodeDef corner = common("cobweb_corner");
    corner.drawtype = "torchlike";
    corner.tiles = {Tile("dwellkit_cobweb_torchlike.png")};
    corner.visual_scale = 1.4;
    corner.inventory_image = corner.wield_image = "dwellkit_cobweb.png";
    corner.paramtype2 = "wallmounted";
    corner.selection_box = fixed(full);
    // The corner is the one shape with this hook, as it is the item players place; rotate() then
    // replaces it, along with the param2 that placing gave it. The lambda keeps `this`, so the
    // package must outlive the registered node.
    corner.after_place_node = [this](Pos pos, const ObjectRef&, ItemStack&, const PointedThing&) {
        rotate(pos);
        return false;
    };
    reg.register_node(std::move(corner));

    // The three shapes that rotate() alone brings about: hidden from the creative inventory, and
    // dropping the corner item when dug.
    const auto shape = [&](const std::string& name) {
        NodeDef d = common(name);
        d.paramtype2 = "facedir";
        d.groups["not_in_creative_inventory"] = 1;
        d.drop = DropSpec::item("dwellkit:cobweb_corner");
        return d;
    };
    NodeDef centered = shape("cobweb_centered");
    centered.drawtype = "nodebox";
    centered.tiles = {Tile("dwellkit_cobweb.png")};
    // Drawn as a plane without thickness; the selection box is 0.2 deep so that the web can be
    // pointed at from the side.
    centered.node_box = fixed({-0.5, -0.5, 0, 0.5, 0.5, 0});
    centered.selection_box = fixed({-0.5, -0.5, -0.1, 0.5, 0.5, 0.1});
    reg.register_node(std::move(centered));

    NodeDef flat = shape("cobweb_flat");
    flat.drawtype = "nodebox";
    flat.tiles = {Tile("dwellkit_cobweb.png")};
    // The plane stops 0.005 short of the cell's back face, since one lying exactly on the wall's
    // surface would flicker against it.
    flat.node_box = fixed({-0.5, -0.5, 0.495, 0.5, 0.5, 0.495});
    flat.selection_box = fixed({-0.5, -0.5, 0.4, 0.5, 0.5, 0.5});
    reg.register_node(std::move(flat));

    NodeDef plant = shape("cobweb_plantlike");
    plant.drawtype = "plantlike";
    plant.tiles = {Tile("dwellkit_cobweb_plantlike.png")};
    plant.visual_scale = 1.189;
    plant.selection_box = fixed(full);
    reg.register_node(std::move(plant));

    const std::string s = "farming:string";
    // One recipe serves all four shapes, because the other three come from placing the corner
    // item.
    server().crafting().register_shaped("dwellkit:cobweb_corner 5",
                                        {{s, "", s}, {"", s, ""}, {s, "", s}});
}

}  // namespace tessera::dwellkit_cobweb
