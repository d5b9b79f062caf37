#pragma once
// A small world for the ray, sight and path tests: sections -2..1 on each axis, all air, a
// handful of block kinds with the shapes that matter, and a scripted kind with a small
// selection box.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/objects/object_table.h"
#include "engine/objects/scripted_object.h"
#include "engine/path/path.h"
#include "engine/world/world.h"

namespace tessera::testing_path {

constexpr double PX = 1.0 / 16;

class PathTest : public ::testing::Test {
protected:
    PathTest() {
        logger.set_capture(true);
        auto node = [&](const char* name, auto&& edit) {
            NodeDef d;
            d.name = name;
            edit(d);
            reg.register_node(d);
        };
        node("test:stone", [](NodeDef&) {});
        node("test:water", [](NodeDef& d) {
            d.drawtype = "liquid";
            d.walkable = false;
            d.pointable = false;
            d.liquidtype = LiquidType::Source;
        });
        node("test:grass", [](NodeDef& d) {
            d.drawtype = "plantlike";
            d.walkable = false;
        });
        // The lower half of the cell.
        node("test:slab", [](NodeDef& d) {
            d.drawtype = "nodebox";
            d.node_box.type = "fixed";
            d.node_box.fixed = {{-0.5, -0.5, -0.5, 0.5, 0.0, 0.5}};
            d.paramtype2 = "facedir";
        });
        // The lower half and the upper back quarter (+z at facing 0).
        node("test:stair", [](NodeDef& d) {
            d.drawtype = "nodebox";
            d.node_box.type = "fixed";
            d.node_box.fixed = {{-0.5, -0.5, -0.5, 0.5, 0.0, 0.5}, {-0.5, 0.0, 0.0, 0.5, 0.5, 0.5}};
            d.paramtype2 = "facedir";
        });
        // A thin stick: on the floor in the middle, hanging from the ceiling, or against a wall.
        node("test:torch", [](NodeDef& d) {
            d.drawtype = "torchlike";
            d.walkable = false;
            d.paramtype2 = "wallmounted";
            d.selection_box.type = "wallmounted";
            d.selection_box.wall_bottom = {{-2 * PX, -0.5, -2 * PX, 2 * PX, 2 * PX, 2 * PX}};
            d.selection_box.wall_top = {{-2 * PX, -2 * PX, -2 * PX, 2 * PX, 0.5, 2 * PX}};
            d.selection_box.wall_side = {{-0.5, -2 * PX, -2 * PX, -4 * PX, 2 * PX, 2 * PX}};
        });
        node("test:glass_pane", [](NodeDef& d) { d.pointable = false; });
        EntityDef thing;
        thing.name = "test:thing";
        thing.initial_properties.selectionbox = {-0.25, -0.25, -0.25, 0.25, 0.25, 0.25};
        thing.make = [] { return std::make_shared<ScriptedObject>(); };
        reg.register_entity(thing);

        world = std::make_unique<World>(reg, logger);
        for (int x = -2; x <= 1; ++x)
            for (int y = -2; y <= 1; ++y)
                for (int z = -2; z <= 1; ++z) world->ensure_section({x, y, z});
        objects = std::make_unique<ObjectTable>(*world, logger);
    }

    void set(Pos p, const char* name, uint8_t param2 = 0) {
        ASSERT_TRUE(world->set_node(p, Node{name, 0, param2})) << name;
    }
    void fill(Pos a, Pos b, const char* name) {
        for (int x = a.x; x <= b.x; ++x)
            for (int y = a.y; y <= b.y; ++y)
                for (int z = a.z; z <= b.z; ++z) set({x, y, z}, name);
    }
    uint32_t thing(Vec3 pos) { return objects->add_entity(pos, "test:thing").id(); }

    std::vector<RayHit> ray(Vec3 from, Vec3 to, bool objects_too = false, bool liquids = false) {
        return raycast(*world, *objects, from, to, objects_too, liquids);
    }

    Logger logger{LogLevel::Verbose};
    Registry reg;
    std::unique_ptr<World> world;
    std::unique_ptr<ObjectTable> objects;
};

}  // namespace tessera::testing_path
