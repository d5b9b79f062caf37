#pragma once
// Motion with collision: an object's box moves axis by axis (y, then x, then z) against the
// collision boxes of walkable blocks and of other colliding objects; a blocked component of
// the velocity becomes 0, and a box on the ground climbs obstacles up to its step height.
//
// Block shapes: a kind's collision_box when its type is "fixed"; a "nodebox" kind without
// a fixed collision box collides with its fixed node box; a "connected" collision box (or
// node box, without a collision box) gives the boxes of the sides it joins at that cell
// (world/node_shape.h); every other walkable kind, and "ignore" (not loaded), is the unit
// cube. Boxes are not turned by the orientation byte.
// Boxes the object already overlaps do not stop it, so that it can leave them.
#include <cstdint>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/pos.h"
#include "engine/objects/scripted_object.h"

namespace tessera {

class World;
class ObjectTable;
class Registry;

struct Aabb {
    Vec3 min, max;
    Aabb shifted(Vec3 d) const { return {min + d, max + d}; }
    static Aabb around(Vec3 pos, const Box& box) {
        return {{pos.x + box[0], pos.y + box[1], pos.z + box[2]},
                {pos.x + box[3], pos.y + box[4], pos.z + box[5]}};
    }
};

// Appends the world-space collision boxes of the cell (none for kinds that are not walkable).
void cell_collision_boxes(const World& world, Pos cell, std::vector<Aabb>& out);

// Colliding objects of one step, hashed by column into a fixed table of slots (a slot may
// hold several places; queries test the boxes themselves). Rebuilt every step without
// allocating once warm.
class ObstacleGrid {
public:
    ObstacleGrid();
    void clear();
    void add(uint32_t id, const Aabb& box);
    bool empty() const { return boxes_.empty(); }
    // Boxes of objects other than `self` that overlap the region.
    void query(const Aabb& region, uint32_t self, std::vector<std::pair<uint32_t, Aabb>>& out);

private:
    struct Link {
        int object;
        int next;
    };
    static constexpr int BUCKET = 2;  // cells per bucket side
    static constexpr size_t SLOTS = 16384;
    template <typename Fn>
    static void for_buckets(const Aabb& box, Fn&& fn);

    std::vector<int> head_;
    std::vector<Link> links_;
    std::vector<Aabb> boxes_;
    std::vector<uint32_t> ids_;
    std::vector<uint32_t> seen_;  // query number that last met each object
    uint32_t query_ = 0;
};

// Collision shapes by content id, looked up once per step (kinds may be overridden between
// steps, so the answers are forgotten at each new step).
class ShapeCache {
public:
    void new_step() { ++stamp_; }
    // nullptr for kinds that are not walkable; the unit cube for regular ones.
    const std::vector<Box>* boxes(const Registry& reg, ContentId id);

private:
    struct Entry {
        uint32_t stamp = 0;
        const std::vector<Box>* boxes = nullptr;
    };
    std::vector<Entry> entries_;
    uint32_t stamp_ = 1;
};

struct MoveInput {
    Box box;  // collision box around the position
    double stepheight = 0;
    bool was_on_ground = false;
    uint32_t self_id = 0;
    ObstacleGrid* objects = nullptr;  // null: blocks only
    ShapeCache* shapes = nullptr;     // null: looked up afresh
    ObjectTable* table = nullptr;     // for the handles of objects hit
};

// velocity += acceleration * dtime, then the box moves by velocity * dtime with collision;
// `result` is overwritten (its storage reused).
void collision_move(const World& world, const MoveInput& in, double dtime, Vec3& pos,
                    Vec3& velocity, Vec3 acceleration, MoveResult& result);

// One step's motion simulates at most MAX_MOTION_TIME seconds, however long the step: a long
// step (a server catching up, a fast-forward by hand) moves objects as that much time would,
// since the objects' own steps, which steer them, run only once per step.
inline constexpr double MAX_MOTION_TIME = 1.0;
// The longest single collision_move within a step's motion.
inline constexpr double MOTION_SUBSTEP = 0.1;

struct StepMotion {
    int substeps = 0;  // collision moves made
    // The first one left position, velocity and ground contact as they were: every further
    // move gives the same again, until something around the object changes.
    bool unchanged = false;
};

// A step's motion with collision: min(dtime, MAX_MOTION_TIME) in equal collision moves of at
// most MOTION_SUBSTEP, ending early once one changes nothing (the rest would all give the
// same). Nothing moves where the map is not loaded: starting in an unloaded cell leaves
// everything as it was with an empty result, and reaching one ends the motion there.
// `result` holds the collisions of every move made, in order, and the ground contact of the
// last; `in.was_on_ground` is the contact before the first.
StepMotion step_motion(const World& world, const MoveInput& in, double dtime, Vec3& pos,
                       Vec3& velocity, Vec3 acceleration, MoveResult& result);

}  // namespace tessera
