/*
 * Registers the torch as three node kinds, for floor, wall and ceiling, along with its recipe, its
 * fuel value and a loading action that converts older torches. torch_base fills in what the kinds
 * share, and register_torches adds boxes and item details before moving each into the registry.
 * Players handle the floor kind: its on_place picks the kind to set from the side pointed at, and
 * every kind drops the floor item. The side number held in param2 links placing, display and
 * conversion, with kind_for_wall_side as the single mapping.
 */
#include "mods/default/torch.h"

#include <optional>
#include <string>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/media/sound.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"

namespace tessera::default_ {

namespace {

// Doubles as the item name in drops, in flooding and in the stack returned after placing.
constexpr const char* TORCH = "default:torch";
constexpr const char* TORCH_WALL = "default:torch_wall";
constexpr const char* TORCH_CEILING = "default:torch_ceiling";

// Wall side 0 hangs from the block above, 1 stands on the block below, 2..5 are walls.
const char* kind_for_wall_side(int wall_side) {
    if (wall_side == 0) return TORCH_CEILING;
    if (wall_side == 1) return TORCH;
    return TORCH_WALL;
}


// Turns sixteenths of a block into block units measured from the centre: px(-8) is -0.5, the
// block's edge, and px(2) is 0.125.
constexpr double px(int sixteenths) { return sixteenths / 16.0; }

// The fields the three kinds share.
NodeDef torch_base(Default& d, const char* name, const char* mesh) {
    Server& s = d.server();
    NodeDef def;
    def.name = name;
    def.drawtype = "mesh";
    def.mesh = mesh;
    Tile tile("default_torch_on_floor_animated.png");
    tile.animation_frame_width = 16;
    tile.animation_frame_height = 16;
    tile.animation_length = 3.3;
    def.tiles = {tile};
    def.paramtype = "light";
    // param2 holds the side the torch is fixed to, in the numbering that kind_for_wall_side reads.
    def.paramtype2 = "wallmounted";
    def.sunlight_propagates = true;
    def.walkable = false;
    def.light_source = 12;
    def.groups = {{"choppy", 2}, {"dig_immediate", 3}, {"flammable", 1}, {"attached_node", 1},
                  {"torch", 1}};
    // Wall and ceiling torches also give the floor item, so collected torches stack together and
    // can be placed on any side again.
    def.drop = DropSpec::item(TORCH);
    def.sounds = node_sound_wood_defaults();
    def.selection_box.type = "wallmounted";
    def.floodable = true;
    // Runs long after this function has returned, so it captures the Server by reference and not
    // the local def; the server must outlive the definition.
    def.on_flood = [&s](Pos pos, const Node&, const Node& newnode) {
        s.objects().spawn_item(Vec3(pos), ItemStack(TORCH));
        // Water puts the flame out with a hiss; lava just swallows it.
        if (s.registry().item_group(newnode.name, "igniter") <= 0) {
            SoundParams params;
            params.pos = Vec3(pos);
            params.gain = 0.1;
            params.max_hear_distance = 16;
            s.sounds().play(SimpleSound{"default_cool_lava"}, params, true);
        }
        return false;
    };
    // Turning a torch in place would change its side without changing its kind, leaving for
    // instance a floor mesh on a wall.
    def.on_rotate = [](Pos, const Node&, const ObjectRef&, int, int) {
        return RotateAnswer::Refuse;
    };
    return def;
}

void register_torches(Default& d) {
    Server& s = d.server();
    Registry& reg = s.registry();

    NodeDef floor = torch_base(d, TORCH, "torch_floor.obj");
    floor.description = d.get_translator("Torch");
    floor.inventory_image = "default_torch_on_floor.png";
    floor.wield_image = "default_torch_on_floor.png";
    floor.selection_box.wall_bottom = {Box{px(-2), px(-8), px(-2), px(2), px(2), px(2)}};
    // Only the floor kind gets this handler, since it is the item that drops and that the hand
    // keeps.
    floor.on_place = [&s](ItemStack stack, const ObjectRef& placer,
                          const PointedThing& pointed) -> std::optional<ItemStack> {
        if (pointed.type != PointedThing::Type::Node) return std::nullopt;
        // A block with its own right-click goes first; if its handler returns no stack, the torch
        // stack stays as it was.
        if (auto handled = s.routines().pass_rightclick(stack, placer, pointed))
            return handled->value_or(stack);
        // The vector points from the free space to the supporting block. Clicking the top of a
        // block gives (0, -1, 0), side 1, and so the floor torch.
        const int wall_side = dir_to_wallmounted(Vec3(pointed.under - pointed.above));
        // The stack is renamed for the moment of placing so that the matching node is set. It is
        // then moved away, so the remainder must be read from placed.stack.
        stack.set_name(kind_for_wall_side(wall_side));
        PlaceResult placed = s.routines().item_place_node(std::move(stack), placer, pointed,
                                                          wall_side, false);
        // The hand always shows the floor torch, whichever kind was placed.
        placed.stack.set_name(TORCH);
        return placed.stack;
    };
    reg.register_node(std::move(floor));

    NodeDef wall = torch_base(d, TORCH_WALL, "torch_wall.obj");
    wall.groups["not_in_creative_inventory"] = 1;
    wall.selection_box.wall_side = {Box{px(-8), px(-8), px(-2), px(-2), px(2), px(2)}};
    reg.register_node(std::move(wall));

    NodeDef ceiling = torch_base(d, TORCH_CEILING, "torch_ceiling.obj");
    ceiling.groups["not_in_creative_inventory"] = 1;
    ceiling.selection_box.wall_top = {Box{px(-2), px(-1), px(-5), px(2), px(8), px(2)}};
    reg.register_node(std::move(ceiling));

    // Torches of older worlds: one kind for every side, or the names of an older torch package.
    LoadAction convert;
    // The action's name, not a node that it looks for; those are in nodenames.
    convert.name = "default:3dtorch";
    convert.label = "Convert torches to 3D";
    convert.nodenames = {TORCH, "torches:floor", "torches:wall"};
    convert.action = [&s](Pos pos, const Node& node, double) {
        // The kind comes from param2 alone, whatever the old name: 0 becomes a ceiling torch, 1 a
        // floor torch, 3 a wall torch. param2 is carried over so the torch stays on its side, and
        // a floor torch of side 1 keeps its name.
        s.world().set_node(pos, Node{kind_for_wall_side(node.param2), 0, node.param2});
    };
    s.env().register_lbm(std::move(convert));

    s.crafting().register_shaped("default:torch 4", {{"default:coal_lump"}, {"group:stick"}});
    s.crafting().register_fuel(TORCH, 4);
}

}  // namespace

void load_torch(Default& d) { register_torches(d); }

}  // namespace tessera::default_
