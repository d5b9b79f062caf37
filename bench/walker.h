#pragma once
// A creature for the benchmarks: it walks straight on and turns back when it bumps into
// something, so a crowd keeps moving without any package code.
#include "engine/objects/object_ref.h"
#include "engine/objects/scripted_object.h"

namespace tessera::bench {

class Walker : public ScriptedObject {
public:
    void on_step(double, const MoveResult& m) override {
        if (!m.collides) return;
        for (const Collision& c : m.collisions)
            if (c.axis != 1) {
                Vec3 v = c.old_velocity;
                object().set_velocity({-v.x, v.y, -v.z});
                return;
            }
    }
};

}  // namespace tessera::bench
