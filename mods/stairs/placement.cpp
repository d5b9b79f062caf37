/*
 * Builds the on_place callbacks that decide how a stair or slab is turned when it is placed. Both
 * work out an orientation byte and hand it to the engine's item_place_node(); slabs placed against
 * a slab take the byte from that neighbour, and other placements get it from stair_param2(). The
 * callbacks hold a reference to the server, which must outlive them.
 */
#include "mods/stairs/placement.h"

#include <cmath>
#include <cstdlib>

#include "engine/objects/object_ref.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/stairs/stairs.h"

namespace tessera::stairs {

namespace {

constexpr std::string_view SLAB_PREFIX = "stairs:slab_";

std::optional<ItemStack> place_as_stair(Server& s, ItemStack stack, const ObjectRef& placer,
                                        const PointedThing& pointed) {
    const int param2 = stair_param2(placer, pointed);
    Routines& routines = s.routines();
    // The pointed block gets the click first; if it handles it, its stack is returned and nothing
    // is placed.
    if (auto handled = routines.pass_rightclick(stack, placer, pointed)) return *handled;
    return routines.item_place_node(std::move(stack), placer, pointed, param2, false).stack;
}

}  // namespace

int stair_param2(const ObjectRef& placer, const PointedThing& pointed) {
    if (!placer.is_valid()) return 0;
    const std::optional<Vec3> from = placer.get_pos();
    if (!from) return 0;
    const Vec3 dir = Vec3(pointed.above) - *from;
    int facing = 0;
    // The longer horizontal axis wins and a tie goes to z: an offset of x 3, z -1 gives facing 1.
    if (std::abs(dir.x) > std::abs(dir.z))
        facing = dir.x < 0 ? 3 : 1;
    else
        facing = dir.z < 0 ? 2 : 0;
    const double height = pointed.intersection_point.y;
    // Blocks are centred on whole coordinates, so the upper half of a side has a fraction below
    // 0.5: 10.3 turns the stair over, 9.8 does not. A top face at 10.5 gives exactly 0.5 and stays
    // upright.
    const double fraction = height - std::floor(height);
    const bool underside = pointed.above.y < pointed.under.y;
    if (underside || (fraction > 0 && fraction < 0.5)) return upside_down(facing);
    return facing;
}

PlaceCallback stair_placement(Server& server) {
    return [&server](ItemStack stack, const ObjectRef& placer,
                     const PointedThing& pointed) -> std::optional<ItemStack> {
        if (pointed.type != PointedThing::Type::Node) return stack;
        return place_as_stair(server, std::move(stack), placer, pointed);
    };
}

PlaceCallback slab_placement(Server& server) {
    return [&server](ItemStack stack, const ObjectRef& placer,
                     const PointedThing& pointed) -> std::optional<ItemStack> {
        if (pointed.type != PointedThing::Type::Node) return stack;
        const std::optional<Node> under = server.world().get_node_or_nil(pointed.under);
        if (!under || !under->name.starts_with(SLAB_PREFIX))
            return place_as_stair(server, std::move(stack), placer, pointed);
        int p2 = under->param2;
        // On top of an upside-down slab 22 becomes 2; under an upright one 1 becomes 21. Against a
        // side the byte is kept.
        if (p2 >= 20 && pointed.above.y > pointed.under.y)
            p2 -= 20;
        else if (p2 <= 3 && pointed.above.y < pointed.under.y)
            p2 += 20;
        // Placement works on a single-item copy, so the player's stack shrinks only below, after a
        // successful placement outside creative mode.
        ItemStack one = stack;
        one.set_count(1);
        Routines& routines = server.routines();
        const PlaceResult placed = routines.item_place_node(one, placer, pointed, p2, false);
        const std::string name = placer.is_player() ? placer.get_player_name() : "";
        if (placed.pos && !routines.is_creative_enabled(name)) stack.take_item(1);
        return stack;
    };
}

}  // namespace tessera::stairs
