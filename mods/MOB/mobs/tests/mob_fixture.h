#pragma once
// A stone arena with the creature framework loaded and test kinds registered through it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/object_table.h"
#include "engine/server/server.h"
#include "mods/MOB/mobs/mob.h"
#include "mods/MOB/mobs/mobs.h"
#include "tests/support/test_game.h"

namespace tessera::mobs {

inline Value box_of(double x1, double y1, double z1, double x2, double y2, double z2) {
    return Value::list({x1, y1, z1, x2, y2, z2});
}

// A definition whose box stands on the floor when the creature is at y 0.
inline MobDef test_def(const std::string& type = "animal") {
    MobDef d;
    d.fields["type"] = type;
    d.fields["visual"] = "mesh";
    d.fields["mesh"] = "test_mob.b3d";
    d.fields["textures"] = Value::list({"test_mob.png"});
    d.fields["collisionbox"] = box_of(-0.4, -0.5, -0.4, 0.4, 0.5, 0.4);
    d.fields["hp_min"] = 20;
    d.fields["hp_max"] = 20;
    return d;
}

class MobTest : public ::testing::Test {
protected:
    explicit MobTest(std::vector<std::pair<std::string, std::string>> settings = {},
                     std::vector<std::string> packages = {"default", "mobs"})
        : g({.packages = std::move(packages), .settings = std::move(settings)}) {
        player = g.arena("default:stone", 8, "ann").player;
    }

    Mobs& mobs() { return g.game().get<Mobs>(); }
    Server& server() { return g.server(); }

    void define(const std::string& name, MobDef def) {
        PackageScope scope(server().registry());
        mobs().register_mob(name, std::move(def));
    }

    // A creature of `name` at `pos`; null when it removed itself.
    Mob* add(const std::string& name, Vec3 pos = {2, 0, 2}, const std::string& state = "") {
        last = server().objects().add_entity(pos, name, state);
        return mob(last);
    }
    static Mob* mob(const ObjectRef& o) { return dynamic_cast<Mob*>(o.entity()); }

    TestGame g;
    ObjectRef player;
    ObjectRef last;
};

}  // namespace tessera::mobs
