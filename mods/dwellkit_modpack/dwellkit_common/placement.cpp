/*
 * Turns a click with a two-cell piece into two blocks in the world, and works out the cell for a
 * hanging piece. The stacking handlers share one path: the pointed block gets the click first,
 * then the target cell and the look facing are found, and a common last step tests both cells,
 * writes them and takes the item. The ceiling test runs its own checks and sets no block; it hands
 * the cell back to its caller. Except for ceiling pieces on protected ground, a refusal is silent
 * and returns the stack as it was.
 */
#include <optional>
#include <string>
#include <utility>

#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/creative/creative.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/dwellkit_modpack/dwellkit_common/placement_cells.h"

namespace tessera::dwellkit_common {

// Gives nothing for a cell that is not loaded, reads as "ignore" or holds an unregistered kind.
// Callers may therefore look up the definition of a returned node without a null test.
std::optional<Node> known_node(Server& s, Pos pos) {
    std::optional<Node> n = s.world().get_node_or_nil(pos);
    if (!n || n->name == "ignore" || !s.registry().find_node(n->name)) return std::nullopt;
    return n;
}

bool buildable(Server& s, Pos pos) {
    std::optional<Node> n = known_node(s, pos);
    return n && s.registry().find_node(n->name)->buildable_to;
}

// Protection only makes the cell count as taken here; no violation is recorded, unlike in
// `find_ceiling`.
bool free_cell(Server& s, Pos pos, const ObjectRef& placer) {
    return buildable(s, pos) && !s.routines().is_protected(pos, placer.get_player_name());
}

// An empty result means that placing may go on. A value means the click was used up and is the
// stack to hand back: the callback's own, or the unchanged one when it returns nothing.
std::optional<ItemStack> rightclick_first(Server& s, const ItemStack& stack,
                                          const ObjectRef& placer, const PointedThing& pt) {
    if (pt.type != PointedThing::Type::Node) return std::nullopt;
    const std::optional<Node> under = s.world().get_node_or_nil(pt.under);
    if (!under) return std::nullopt;
    // A copy: the callback may replace the block and with it the definition.
    auto on_rightclick = s.world().def_at(pt.under).on_rightclick;
    if (!on_rightclick) return std::nullopt;
    return on_rightclick(pt.under, *under, placer, stack, pt).value_or(stack);
}

// A pointed block that can be built over is replaced itself; otherwise the cell in front of the
// pointed face is taken. That cell is only known to exist, so whether it is free is still to be
// tested.
std::optional<Pos> target_cell(Server& s, const PointedThing& pt) {
    if (pt.type != PointedThing::Type::Node) return std::nullopt;
    const Pos target = buildable(s, pt.under) ? pt.under : pt.above;
    if (!known_node(s, target)) return std::nullopt;
    return target;
}

// Without a valid placer the facing is 0. The result indexes the four-entry facing tables.
int look_facing(const ObjectRef& placer) {
    return placer.is_valid() ? dir_to_facedir(placer.get_look_dir()) : 0;
}

void Dwellkit::load_placement() {
    // Second cells used to hold a block kind of their own; old worlds load with plain air.
    server().registry().register_alias("dwellkit:expansion_placeholder", "air");
}

ItemStack Dwellkit::place_two_cells(ItemStack stack, const ObjectRef& placer,
                                    const PointedThing& pt, Pos target, Pos second_cell,
                                    const std::string& first,
                                    const std::optional<std::string>& second, int facing) {
    Server& s = server();
    // Both cells are tested before either is written, so a refusal never leaves half a piece
    // behind.
    if (!free_cell(s, target, placer) || !free_cell(s, second_cell, placer)) return stack;
    World& w = s.world();
    const auto param2 = static_cast<uint8_t>(facing);
    w.set_node(target, Node{first, 0, param2});
    // Air is written too, because the second cell may hold a block that can be built over, which
    // would otherwise stay inside the piece.
    if (!second || *second == "placeholder" || *second == "air")
        w.set_node(second_cell, Node{"air", 0, 0});
    else
        w.set_node(second_cell, Node{*second, 0, param2});
    // The after-place callback may change the world: read the kind afresh.
    if (const NodeDef* def = s.registry().find_node(first); def && def->after_place_node) {
        auto after = def->after_place_node;
        after(target, placer, stack, pt);
    }
    if (!creative_->is_enabled_for(placer.get_player_name())) stack.take_item(1);
    return stack;
}

ItemStack Dwellkit::stack_vertically(ItemStack stack, const ObjectRef& placer,
                                     const PointedThing& pt, const std::string& first,
                                     const std::optional<std::string>& second) {
    Server& s = server();
    if (auto answer = rightclick_first(s, stack, placer, pt)) return *answer;
    const std::optional<Pos> target = target_cell(s, pt);
    if (!target) return stack;
    return place_two_cells(std::move(stack), placer, pt, *target, target->above(), first, second,
                           look_facing(placer));
}

ItemStack Dwellkit::stack_sideways(ItemStack stack, const ObjectRef& placer, const PointedThing& pt,
                                   const std::string& first,
                                   const std::optional<std::string>& second, bool dir) {
    Server& s = server();
    if (auto answer = rightclick_first(s, stack, placer, pt)) return *answer;
    const std::optional<Pos> target = target_cell(s, pt);
    if (!target) return stack;
    const int facing = look_facing(placer);
    // With facing 1 and the target at (5, 2, 7), the second cell is (5, 2, 6) to the right or (6,
    // 2, 7) in front.
    const Pos offset = dir ? fdir_to_right[facing] : fdir_to_fwd[facing];
    return place_two_cells(std::move(stack), placer, pt, *target, *target + offset, first, second,
                           facing);
}

ItemStack Dwellkit::stack_wing(ItemStack stack, const ObjectRef& placer, const PointedThing& pt,
                               const std::string& first, const std::optional<std::string>& second,
                               const std::string& rw_first,
                               const std::optional<std::string>& rw_second) {
    Server& s = server();
    if (auto answer = rightclick_first(s, stack, placer, pt)) return *answer;
    const std::optional<Pos> target = target_cell(s, pt);
    if (!target) return stack;
    const int facing = look_facing(placer);
    const std::optional<Node> left = known_node(s, *target + fdir_to_left[facing]);
    // Only the lower left neighbour is compared, and only with `first`; an unknown cell there
    // counts as no left wing.
    const bool right_wing = Routines::is_sneaking(placer) || (left && left->name == first);
    return place_two_cells(std::move(stack), placer, pt, *target, target->above(),
                           right_wing ? rw_first : first, right_wing ? rw_second : second, facing);
}

std::optional<Ceiling> Dwellkit::find_ceiling(ItemStack& stack, const ObjectRef& placer,
                                              const PointedThing& pt) {
    Server& s = server();
    if (pt.type != PointedThing::Type::Node) return std::nullopt;
    const std::optional<Node> pointed = s.world().get_node_or_nil(pt.under);
    if (!pointed || pointed->name == "ignore") return std::nullopt;
    // The click belongs to the pointed block; what it took from the hand stays taken.
    if (auto answer = rightclick_first(s, stack, placer, pt)) {
        stack = std::move(*answer);
        return std::nullopt;
    }
    // With the pointed block at y 10 and the cell before its face at y 9, this is true. Side and
    // top faces give false but still yield a target, so the caller must read the flag.
    const bool isceiling = pt.above.y < pt.under.y;
    const std::optional<Node> front = s.world().get_node_or_nil(pt.above);
    if (!front || front->name == "ignore") return std::nullopt;
    const NodeDef* pointed_def = s.registry().find_node(pointed->name);
    const Pos target = pointed_def && pointed_def->buildable_to ? pt.under : pt.above;
    const std::string name = placer.get_player_name();
    // Tested before the cell's own state, so a try on protected ground is recorded even where the
    // cell is occupied.
    if (s.routines().is_protected(target, name)) {
        s.routines().record_protection_violation(target, name);
        return std::nullopt;
    }
    if (!buildable(s, target)) return std::nullopt;
    return Ceiling{isceiling, target};
}

}  // namespace tessera::dwellkit_common
