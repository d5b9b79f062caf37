#pragma once
// Particles and particle spawners. Drawing is the client's; the server hands out spawner ids,
// keeps the spawners that still run and records each change as an event.
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/pos.h"

namespace tessera {

class EventLog;

// A texture drawn as frames stacked top to bottom, played in a loop.
struct FrameAnimation {
    int frame_width = 0;  // pixels; 0: no animation
    int frame_height = 0;
    double length = 0;  // seconds per cycle; 0: no animation
    bool is_set() const { return frame_width > 0 && frame_height > 0 && length > 0; }
};

struct ParticleDef {
    Vec3 pos, velocity, acceleration;
    double expirationtime = 1;  // seconds
    double size = 1;
    bool collisiondetection = false;
    bool collision_removal = false;  // ends when it hits a block (with collisiondetection)
    bool vertical = false;  // kept upright (rotates about the vertical axis only)
    std::string texture;
    FrameAnimation animation;
    std::string node;  // drawn as pieces of this block kind where the client can
    int glow = 0;
    std::string playername;  // "" : everyone
};

struct ParticleSpawnerDef {
    int amount = 1;
    double time = 1;  // seconds it spawns for; 0 (or less): until deleted
    Vec3 minpos, maxpos, minvel, maxvel, minacc, maxacc;
    double minexptime = 1, maxexptime = 1;
    double minsize = 1, maxsize = 1;
    bool collisiondetection = false;
    bool collision_removal = false;
    bool vertical = false;
    std::string texture;
    FrameAnimation animation;
    std::string node;
    int glow = 0;
    uint32_t attached = 0;   // object the spawner moves with (0: none)
    std::string playername;  // "" : everyone
};

class Particles {
public:
    explicit Particles(EventLog& events) : events_(events) {}

    void add_particle(const ParticleDef& def);
    // Ids count from 1 and are never reused within a world (the server keeps the next id in
    // the world's data), so a stale id kept in block metadata cannot delete a spawner that
    // somebody else started since.
    int add_particlespawner(const ParticleSpawnerDef& def);
    // The same, keeping the definition given without a copy.
    int add_particlespawner(ParticleSpawnerDef&& def);
    int next_id() const { return next_id_; }
    // The run goes on after the ids a world's earlier runs gave out (ids below 1 are ignored).
    void set_next_id(int id) { next_id_ = std::max(next_id_, id); }
    // False for an id that is not running (unknown, deleted or expired).
    bool delete_particlespawner(int id);
    // Timed spawners end once their time has passed.
    void step(double dtime);
    // Spawners shown to a leaving player, or moving with a removed object, end (no events).
    void forget_player(std::string_view name);
    void forget_object(uint32_t id);

    const ParticleSpawnerDef* spawner(int id) const;
    // Ascending.
    std::vector<int> spawner_ids() const;

private:
    struct Running {
        ParticleSpawnerDef def;
        double remaining;  // seconds; < 0 for a spawner without end
    };
    EventLog& events_;
    int next_id_ = 1;
    std::unordered_map<int, Running> running_;
};

}  // namespace tessera
