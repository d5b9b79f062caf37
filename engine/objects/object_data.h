#pragma once
// The record behind an object id (internal to engine/objects: others go through ObjectRef).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/objects/scripted_object.h"

namespace tessera {

struct PlayerTicks {
    double breath_timer = 0;  // towards the next second spent in a drowning block
    double refill_timer = 0;  // towards the next half second of breath refill
    double node_damage_timer = 0;
    bool was_on_ground = true;  // landing is the change from false to true
};

struct ObjectData;

// An object's entry in the position grid: its position is kept beside it, so that a query
// reads the positions of a cell without visiting each object's record.
struct GridEntry {
    Vec3 pos;
    uint64_t order = 0;
    ObjectData* object = nullptr;
};

struct ObjectData {
    uint32_t id = 0;
    uint64_t order = 0;  // creation order (ids may wrap, this does not)
    bool gone = false;
    // The position grid's cell the object is filed under, and that cell's entries (which stay
    // where they are while the cell holds any).
    bool filed = false;
    uint64_t grid_key = 0;
    std::vector<GridEntry>* grid_cell = nullptr;
    std::string kind;                        // scripted kind name ("" for players)
    std::shared_ptr<ScriptedObject> entity;  // scripted part
    std::unique_ptr<Player> player;          // player part

    Vec3 pos, velocity, acceleration, rotation;
    ObjectProperties props;
    int hp = 0;
    int breath = 0;
    std::optional<ObjectAnimation> animation;
    std::string texture_mod;
    ArmorGroups armor{{"fleshy", 100}};

    uint32_t parent = 0;
    std::string bone;
    Vec3 attach_offset, attach_rotation;
    std::vector<uint32_t> children;

    MoveResult move;
    // Resting on blocks with nothing near changed since: the next motion would give the same.
    bool resting = false;
    Vec3 rest_acceleration;
    PlayerTicks ticks;

    bool is_player() const { return player != nullptr; }
    void disturb() { resting = false; }
};

}  // namespace tessera
