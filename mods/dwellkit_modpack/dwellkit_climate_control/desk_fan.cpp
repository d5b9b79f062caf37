// The desk fan: a stand block whose blades are a model object. The object keeps no state of its
// own, so blades that spun before a reload stand still after it until the next click.
#include <memory>
#include <optional>
#include <string>

#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/object_table.h"
#include "engine/objects/scripted_object.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_climate_control/dwellkit_climate_control.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/screwdriver/screwdriver.h"

namespace tessera::dwellkit_climate_control {

namespace {

// How near the cell's centre the blades must stand to belong to the fan there.
constexpr double MODEL_RADIUS = 0.1;

}  // namespace

// Facing 2 shares the default with everything above 3, so a param2 of 23 gives 0. The literals are
// rounded: facing 1 gives 1.571, which the tests match exactly.
double DwellkitClimateControl::fan_yaw(int facing) {
    switch (facing) {
        case 0:
            return 3.142;
        case 1:
            return 3.142 / 2;
        case 3:
            return -3.142 / 2;
        default:
            return 0;
    }
}

// The block must already stand at the cell, since its param2 is read from the world. Nothing here
// looks for blades that are there already, so a second call adds a second model.
ObjectRef DwellkitClimateControl::add_mesh_desk_fan_entity(Pos pos) {
    Server& s = server();
    const ObjectRef blades = s.objects().add_entity(Vec3(pos), FAN_MODEL);
    blades.set_yaw(fan_yaw(s.world().get_node(pos).param2));
    return blades;
}

ObjectRef DwellkitClimateControl::find_mesh_desk_fan(Pos pos) const {
    for (const ObjectRef& o : server().objects().objects_inside_radius(Vec3(pos), MODEL_RADIUS))
        if (o.get_entity_name() == FAN_MODEL) return o;
    return {};
}

void DwellkitClimateControl::register_desk_fan() {
    dwellkit_common::Dwellkit& dk = game().get<dwellkit_common::Dwellkit>();

    EntityDef model;
    // The leading colon does not end up in the object's name: find_mesh_desk_fan compares with the
    // bare FAN_MODEL.
    model.name = std::string(":") + FAN_MODEL;
    ObjectProperties& p = model.initial_properties;
    p.collisionbox = {0, 0, 0, 0, 0, 0};
    p.visual = "mesh";
    p.mesh = "dwellkit_desk_fan.b3d";
    p.textures = {"dwellkit_desk_fan_uv.png"};
    p.visual_size = {10, 10, 10};
    model.make = [] { return std::make_shared<ScriptedObject>(); };
    server().registry().register_entity(std::move(model));

    dwellkit_common::FurnitureDef def;
    def.description = S("Desk Fan");
    // The drawn base is a plate 0.375 wide and 0.125 high; the selection below fills the cell, so
    // pointing at the blades above the plate still hits the block.
    def.node_box = dk.nodebox.fixed_shape({{-0.1875, -0.5, -0.1875, 0.1875, -0.375, 0.1875}});
    def.selection_box = dk.nodebox.fixed_shape({{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5}});
    def.tiles = {"dwellkit_desk_fan_body.png"};
    def.inventory_image = def.wield_image = "dwellkit_desk_fan_inv.png";
    def.groups = {{"oddly_breakable_by_hand", 2}};
    // The yaw is read once, when the blades are spawned, so a block turned later would leave them
    // facing the old way.
    def.on_rotate = &screwdriver::Screwdriver::disallow;
    // The "no" has to be written here, because a click starts the blades on exactly that value.
    def.on_construct = [this](Pos pos) {
        server().world().get_meta(pos).set_string("active", "no");
        add_mesh_desk_fan_entity(pos);
    };
    // The click toggles the metadata, not what the blades are doing. If the blades are gone while
    // "active" is "yes", the click spawns new ones, writes "no" and leaves them still; the one
    // after spins them.
    def.on_rightclick = [this](Pos pos, const Node&, const ObjectRef&, ItemStack,
                               const PointedThing&) -> std::optional<ItemStack> {
        ObjectRef blades = find_mesh_desk_fan(pos);
        if (!blades.is_valid()) blades = add_mesh_desk_fan_entity(pos);
        NodeMeta& meta = server().world().get_meta(pos);
        if (meta.get_string("active") == "no") {
            meta.set_string("active", "yes");
            // 96 frames at 24 a second make a cycle of 4 seconds.
            blades.set_animation({0, 96}, 24, 0);
        } else {
            meta.set_string("active", "no");
            blades.set_animation({0, 0}, 1, 0);
        }
        return std::nullopt;
    };
    def.after_dig_node = [this](Pos pos, const Node&, const NodeMeta&, const ObjectRef&) {
        // With the blades already gone this calls remove on the null handle, and the dig still
        // completes.
        find_mesh_desk_fan(pos).remove();
    };
    dk.register_("desk_fan", def);
}

}  // namespace tessera::dwellkit_climate_control
