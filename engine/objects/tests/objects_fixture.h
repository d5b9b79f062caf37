/*
 * Gives each test a fresh registry, world and object table, and entity kinds whose callbacks leave
 * a trace to read. The constructor registers the kinds, builds the world over that registry, lays
 * the ground and creates the table last. Tests add objects by kind name, drive them with steps and
 * reach an object's script through recorder.
 */
#pragma once
// A small world for the object tests: sections -2..1 on each axis, stone below y = 0 (the
// ground's top face at y = -0.5), a handful of block kinds, and a scripted kind that records
// what happens to it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/objects/object_table.h"
#include "engine/objects/scripted_object.h"
#include "engine/world/world.h"

namespace tessera::testing_objects {

// Records its callbacks; keeps one number of state that it saves as its static data.
class Recorder : public ScriptedObject {
public:
    // One line per activate, punch, right-click, death, attach or detach, in call order; steps and
    // saves add none.
    std::vector<std::string> log;
    std::string activated_with;
    double activated_dtime = -1;
    int counter = 0;
    int steps = 0;
    MoveResult last_move;
    bool handle_punch = false;
    int punch_damage = -1;

    void on_activate(const std::string& staticdata, double dtime_s) override {
        activated_with = staticdata;
        activated_dtime = dtime_s;
        // Takes back what get_staticdata wrote: counter 42 is saved as "42" and read as 42. An
        // empty string leaves the counter as it is, and text that does not start with a number
        // makes stoi throw.
        if (!staticdata.empty()) counter = std::stoi(staticdata);
        log.push_back("activate");
    }
    void on_step(double, const MoveResult& m) override {
        ++steps;
        last_move = m;
    }
    bool on_punch(const ObjectRef&, double, const ToolCapabilities&, Vec3, int damage) override {
        punch_damage = damage;
        log.push_back("punch");
        // The test chooses this answer beforehand through handle_punch; the damage and the log
        // line are recorded either way.
        return handle_punch;
    }
    void on_rightclick(const ObjectRef& clicker) override {
        log.push_back("rightclick " + clicker.get_player_name());
    }
    void on_death(const ObjectRef& killer) override {
        log.push_back("death by " + killer.get_player_name());
    }
    std::string get_staticdata(StaticReason) override { return std::to_string(counter); }
    void on_attach_child(const ObjectRef& child) override {
        log.push_back("attach_child " + std::to_string(child.id()));
    }
    void on_detach_child(const ObjectRef& child) override {
        log.push_back("detach_child " + std::to_string(child.id()));
    }
    void on_detach(const ObjectRef& parent) override {
        log.push_back("detach from " + std::to_string(parent.id()));
    }
};

class ObjectsTest : public ::testing::Test {
protected:
    ObjectsTest() {
        logger.set_capture(true);
        auto node = [&](const char* name, auto&& edit) {
            NodeDef d;
            d.name = name;
            edit(d);
            reg.register_node(d);
        };
        node("test:stone", [](NodeDef&) {});
        node("test:water", [](NodeDef& d) {
            d.walkable = false;
            d.buildable_to = true;
            d.liquidtype = LiquidType::Source;
            d.drowning = 1;
        });
        node("test:lava", [](NodeDef& d) {
            d.walkable = false;
            d.damage_per_second = 4;
        });
        node("test:slab", [](NodeDef& d) {
            d.drawtype = "nodebox";
            d.node_box.type = "fixed";
            // The lower half of the cell: placed at y = 0, its top is at 0.0, which is 0.5 above
            // the ground beside it and within the 0.6 stepheight of test:body.
            d.node_box.fixed = {{-0.5, -0.5, -0.5, 0.5, 0.0, 0.5}};
        });
        node("test:sand", [](NodeDef& d) { d.groups = {{"falling_node", 1}}; });
        node("test:grass", [](NodeDef& d) {
            d.walkable = false;
            d.buildable_to = true;
        });
        node("test:flower", [](NodeDef& d) {
            d.walkable = false;
            d.drop = DropSpec::item("test:petal 2");
        });
        node("test:torch", [](NodeDef& d) {
            d.walkable = false;
            d.paramtype2 = "wallmounted";
            d.groups = {{"attached_node", 1}};
        });
        ItemDef petal;
        petal.name = "test:petal";
        reg.register_craftitem(petal);
        ItemDef apple;
        apple.name = "test:apple";
        apple.stack_max = 10;
        reg.register_craftitem(apple);

        EntityDef rec;
        rec.name = "test:recorder";
        rec.initial_properties.hp_max = 10;
        rec.make = [this] {
            made.push_back(std::make_shared<Recorder>());
            return made.back();
        };
        reg.register_entity(rec);
        // A copy of rec, so it keeps hp_max 10 and the same factory: its scripts are Recorders too
        // and land in made.
        EntityDef body = rec;
        body.name = "test:body";
        body.initial_properties.physical = true;
        body.initial_properties.stepheight = 0.6;
        body.initial_properties.collisionbox = {-0.3, -0.5, -0.3, 0.3, 0.5, 0.3};
        reg.register_entity(body);

        world = std::make_unique<World>(reg, logger);
        for (int x = -2; x <= 1; ++x)
            for (int y = -2; y <= 1; ++y)
                for (int z = -2; z <= 1; ++z) world->ensure_section({x, y, z});
        const ContentId stone = *reg.find_id("test:stone");
        // Sections are 16 cells wide, so sections -2..1 hold exactly the cells -32..31; stone
        // fills the lower two layers of sections.
        for (int x = -32; x < 32; ++x)
            for (int z = -32; z < 32; ++z)
                for (int y = -32; y < 0; ++y) world->set_raw({x, y, z}, MapNode{stone, 0, 0});
        objects = std::make_unique<ObjectTable>(*world, logger);
    }

    // ASSERT_TRUE returns only from this helper: after a failed placement the test counts as
    // failed, but its body runs on.
    void set(Pos p, const char* name, uint8_t param2 = 0) {
        ASSERT_TRUE(world->set_node(p, Node{name, 0, param2})) << name;
    }
    void steps(int n, double dtime = 0.05) {
        for (int i = 0; i < n; ++i) objects->step(dtime);
    }
    // Null when the object's script is not a Recorder, such as a dropped item's.
    static Recorder* recorder(const ObjectRef& r) { return dynamic_cast<Recorder*>(r.entity()); }

    // Every recorder made, kept alive past removal so that tests can read what it saw.
    std::vector<std::shared_ptr<Recorder>> made;
    // Members are destroyed in reverse order, so the table goes first, then the world, the
    // registry and the logger they were built on.
    Logger logger{LogLevel::Verbose};
    Registry reg;
    std::unique_ptr<World> world;
    std::unique_ptr<ObjectTable> objects;
};

}  // namespace tessera::testing_objects
