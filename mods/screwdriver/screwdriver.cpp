/*
 * Turns the pointed block by rewriting its param2 and wears the tool for it. Both clicks run the
 * same handler and differ only in the mode. The handler checks protection, picks a rotation rule
 * by the block's paramtype2 from a table filled in load, lets the block's own on_rotate decide if
 * it has one, and only then writes. The built-in rules change the low bits of param2 and carry the
 * rest over, so a turned block keeps its colour.
 */
#include "mods/screwdriver/screwdriver.h"

#include <cstdint>
#include <string>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"

namespace tessera::screwdriver {

namespace {

// current wall side -> next, for face mode and axis mode (6 and 7 read as 0 -> 0)
// side           0  1  2  3  4  5
const int kFaceWall[6] = {1, 0, 5, 4, 2, 3};
// Axis mode passes through all six sides: 0, 3, 4, 2, 5, 1 and back to 0. The face table swaps 0
// with 1 and cycles 2, 5, 3, 4.
const int kAxisWall[6] = {3, 0, 5, 4, 2, 1};

int wall_table(int side, int mode) {
    // Three bits can also hold 6 and 7, which lie past the end of both tables.
    if (side > 5) return 0;
    return mode == ROTATE_FACE ? kFaceWall[side] : kAxisWall[side];
}

// A side holds a block that drops without support when the block there is solid or not a
// registered kind.
bool supports(const World& w, Pos pos, int side) {
    const NodeDef* def = w.registry().find_node(w.get_node(pos + wallmounted_to_dir(side)).name);
    return !def || def->walkable;
}

}  // namespace

// The low five bits are axis * 4 + turn, 0 to 23; higher values restart at 0. Face mode steps the
// turn within its axis: 35 is 32 + 3 and gives 32. Axis mode steps the axis and resets the turn:
// 35 gives 36, and 55 (32 + 23) wraps to 32.
int rotate_facing(int param2, int mode) {
    const int r = param2 % 32;
    const int colour = param2 - r;
    if (r > 23) return colour;
    if (mode == ROTATE_FACE) return colour + r / 4 * 4 + (r + 1) % 4;
    return colour + (r / 4 + 1) % 6 * 4;
}

// Replaces only the low three bits: 10 is 8 + 2, and face mode makes it 8 + 5 = 13.
int next_wall_side(int param2, int mode) {
    const int w = param2 % 8;
    return param2 - w + wall_table(w, mode);
}

Screwdriver::Screwdriver(Game& game) : Package(game) {}

RotateAnswer Screwdriver::disallow(Pos, const Node&, const ObjectRef&, int, int) {
    return RotateAnswer::Refuse;
}

// Default lets the handler write the value its rule proposed; a refusal ends the turn without
// wear.
RotateAnswer Screwdriver::rotate_simple(Pos, const Node&, const ObjectRef&, int mode, int) {
    return mode == ROTATE_FACE ? RotateAnswer::Default : RotateAnswer::Refuse;
}

// An empty result means that the tool did nothing and took no wear. A stack comes back even when
// param2 stayed the same or on_rotate did the work itself, and both count as a use.
std::optional<ItemStack> Screwdriver::handler(ItemStack stack, const ObjectRef& user,
                                              const PointedThing& pointed, int mode, int uses) {
    if (pointed.type != PointedThing::Type::Node) return std::nullopt;
    Server& s = server();
    World& w = s.world();
    Routines& routines = s.routines();
    const Pos pos = pointed.under;
    const std::string name = user.get_player_name();
    if (routines.is_protected(pos, name)) {
        routines.record_protection_violation(pos, name);
        return std::nullopt;
    }
    const Node node = w.get_node(pos);
    const NodeDef* def = s.registry().find_node(node.name);
    if (!def) return std::nullopt;
    auto fn = rotate.find(def->paramtype2);
    if (fn == rotate.end() && !def->on_rotate) return std::nullopt;
    // Without a rule, on_rotate is offered the current param2, so answering Default then writes
    // nothing.
    const int new_param2 = fn != rotate.end() ? fn->second(pos, node, mode) : node.param2;

    bool write = true;
    if (def->on_rotate) {
        // A block with on_rotate decides alone; can_dig is asked only when there is none.
        const RotateAnswer answer = def->on_rotate(pos, node, user, mode, new_param2);
        if (answer == RotateAnswer::Refuse) return std::nullopt;
        write = answer != RotateAnswer::Handled;
    } else if (def->can_dig && !def->can_dig(pos, user)) {
        return std::nullopt;
    }

    if (write && new_param2 != node.param2) {
        w.swap_node(pos, Node{node.name, node.param1, static_cast<uint8_t>(new_param2)});
        // Comes after the swap so that the check meets the block as turned, perhaps now on a side
        // that doesn't hold it.
        s.objects().check_for_falling(pos);
    }
    // With 200 uses each turn adds 65535 / 199 = 329: 199 turns make 65471 and the 200th passes
    // 65535. The test for more than one use also prevents a division by zero.
    if (!routines.is_creative_enabled(name))
        stack.add_wear(uses > 1 ? 65535u / static_cast<uint32_t>(uses - 1) : 65536u);
    return stack;
}

void Screwdriver::load() {
    Server& s = server();
    const RotateFn facing = [](Pos, const Node& node, int mode) {
        return rotate_facing(node.param2, mode);
    };
    // Blocks that drop without support keep looking for a side that holds them: up to five
    // sides are tried, the sixth is taken untested.
    const RotateFn wall = [&s](Pos pos, const Node& node, int mode) {
        int side = next_wall_side(node.param2, mode);
        if (s.registry().item_group(node.name, "attached_node") != 0) {
            // `side` still carries the colour, hence the % 8. From side 0 in axis mode 3, 4, 2, 5
            // and 1 are tested; if none holds, the block ends on 0 again, unchanged.
            for (int tried = 0; tried < 5 && !supports(s.world(), pos, side % 8); ++tried)
                side = next_wall_side(side, mode);
        }
        return side;
    };
    rotate["facedir"] = facing;
    rotate["colorfacedir"] = facing;
    rotate["wallmounted"] = wall;
    rotate["colorwallmounted"] = wall;

    ItemDef tool;
    tool.name = "screwdriver:screwdriver";
    tool.description = S("Mallet") + "\n" + S("(Tap to rotate object)");
    tool.inventory_image = "mallet.png";
    tool.groups = {{"tool", 1}};
    // Both callbacks keep `this`, so the package must outlive the registered tool.
    tool.on_use = [this](ItemStack stack, const ObjectRef& user, const PointedThing& pt) {
        return handler(std::move(stack), user, pt, ROTATE_FACE, 200);
    };
    // No right-click offered to the pointed block first: the tool turns a chest, never opens it.
    tool.on_place = [this](ItemStack stack, const ObjectRef& user, const PointedThing& pt) {
        return handler(std::move(stack), user, pt, ROTATE_AXIS, 200);
    };
    s.registry().register_tool(std::move(tool));
    s.crafting().register_shaped("screwdriver:screwdriver",
                                 {{"default:steel_ingot"}, {"group:stick"}});
    for (const char* alias : {"screwdriver:screwdriver1", "screwdriver:screwdriver2",
                              "screwdriver:screwdriver3", "screwdriver:screwdriver4"})
        s.registry().register_alias(alias, "screwdriver:screwdriver");
}

}  // namespace tessera::screwdriver
