/*
 * Runs the water streams of fixtures, each made of a particle emitter and a looping sound.
 * start_particle_spawner works as a switch: it starts a stream, or ends the one whose handle the
 * cell has stored. stop_particle_spawner only ends. The handles are kept twice, in streams_ for
 * this run and in the cell's metadata, and an emitter or sound is ended only when both agree.
 */
#include <string>

#include "engine/content/definitions.h"
#include "engine/env/env.h"
#include "engine/media/particles.h"
#include "engine/media/sound.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"

namespace tessera::dwellkit_common {

namespace {

struct Stored {
    int active = 0, sound = 0;
};

Stored read_stored(const World& w, Pos pos) {
    const NodeMeta* meta = w.find_meta(pos);
    // No metadata reads as no stream, the same as two zeros.
    if (!meta) return {};
    return {static_cast<int>(meta->get_int("active")), static_cast<int>(meta->get_int("sound"))};
}

// Writes 0 into whichever key holds something else; a cell without a stream keeps no
// metadata for it.
void clear_stored(World& w, Pos pos) {
    const Stored now = read_stored(w, pos);
    // Returning early avoids get_meta, and with it a metadata entry for a cell that needs none.
    if (now.active == 0 && now.sound == 0) return;
    NodeMeta& meta = w.get_meta(pos);
    meta.set_int("active", 0);
    meta.set_int("sound", 0);
}

// Start box and speed ranges of a stream turned with the fixture's facing (0 to 3).
struct Aim {
    double x, z;  // start centre
    double vx_min, vx_max, vz_min, vz_max;
};

Aim aim(Pos pos, const StreamDef& d, int facing) {
    const double ox = d.outlet.x, oz = d.outlet.z;
    const auto [xmin, xmax] = d.velocity_x;
    const auto [zmin, zmax] = d.velocity_z;
    // The outlet's z distance follows the facing: towards +z at 0, +x at 1, -z at 2 and -x at 3.
    switch (facing) {
        case 1: return {pos.x + oz, pos.z - ox, zmin, zmax, xmin, xmax};
        // Negating a range also swaps its ends, so the minimum stays the smaller number: 1 to 2
        // becomes -2 to -1.
        case 2: return {pos.x - ox, pos.z - oz, -xmax, -xmin, -zmax, -zmin};
        case 3: return {pos.x - oz, pos.z - ox, -zmax, -zmin, xmin, xmax};
        default: return {pos.x - ox, pos.z + oz, xmin, xmax, zmin, zmax};
    }
}

}  // namespace

void Dwellkit::start_particle_spawner(Pos pos, const Node& node, const StreamDef& def,
                                      const std::string& sound) {
    Server& s = server();
    World& w = s.world();
    const Stored stored = read_stored(w, pos);
    if (stored.active != 0) {
        // Only handles this run gave the cell are ours to end.
        auto it = streams_.find(pos);
        if (it != streams_.end() && it->second.active == stored.active) {
            const int handle = it->second.sound;
            // The handle is copied into the lambda, so the deferred stop does not depend on the
            // entry erased below.
            s.env().after(0, [&s, handle] { s.sounds().stop(handle); });
            s.particles().delete_particlespawner(it->second.active);
        }
        if (it != streams_.end()) streams_.erase(it);
        clear_stored(w, pos);
        return;
    }
    const int facing = node.param2;
    // Checked only after the switch-off branch, so a running stream can be ended whatever the
    // block's facing byte holds.
    if (facing > 3) return;

    const Aim a = aim(pos, def, facing);
    const double y = pos.y + def.outlet.y;
    ParticleSpawnerDef p;
    p.amount = 60;
    p.time = 0;
    p.collisiondetection = true;
    p.collision_removal = def.die_on_collision;
    // Both corners share y, so particles start in a flat square: a spread of 0.1 gives sides of
    // 0.2.
    p.minpos = Vec3{a.x - def.spread, y, a.z - def.spread};
    p.maxpos = Vec3{a.x + def.spread, y, a.z + def.spread};
    p.minvel = Vec3{a.vx_min, def.velocity_y, a.vz_min};
    p.maxvel = Vec3{a.vx_max, def.velocity_y, a.vz_max};
    p.minacc = Vec3{0, 0, 0};
    p.maxacc = Vec3{0, -0.05, 0};
    p.minexptime = 2;
    p.maxexptime = 4;
    p.minsize = 0.5;
    p.maxsize = 1;
    p.texture = "dwellkit_water_particle.png";
    const int emitter = s.particles().add_particlespawner(p);

    SoundParams sp;
    sp.pos = Vec3(pos);
    sp.loop = true;
    sp.max_hear_distance = 5;
    const int handle = s.sounds().play(SimpleSound{.name = sound}, sp);

    // Both records must get the same handles, since ending a stream compares them.
    streams_[pos] = StreamHandles{emitter, handle};
    NodeMeta& meta = w.get_meta(pos);
    meta.set_int("active", emitter);
    meta.set_int("sound", handle);
}

void Dwellkit::stop_particle_spawner(Pos pos) {
    Server& s = server();
    World& w = s.world();
    const Stored stored = read_stored(w, pos);
    auto it = streams_.find(pos);
    if (it != streams_.end()) {
        // Emitter and sound are checked separately, so a mismatch in one does not keep the other
        // running.
        if (stored.active != 0 && it->second.active == stored.active)
            s.particles().delete_particlespawner(stored.active);
        if (stored.sound != 0 && it->second.sound == stored.sound) {
            const int handle = stored.sound;
            s.env().after(0, [&s, handle] { s.sounds().stop(handle); });
        }
        streams_.erase(it);
    }
    // Runs even without an entry in streams_, so handles left in the metadata are dropped without
    // being used.
    clear_stored(w, pos);
}

}  // namespace tessera::dwellkit_common
