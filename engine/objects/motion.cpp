/*
 * Moves an axis-aligned box through blocks and other objects, stopping it at their faces and
 * letting it climb low ledges. A step is cut into short moves; each one collects the obstacle
 * boxes around its whole path, then sweeps the box against that list on y, x and z in turn,
 * changing position and velocity in place. Block shapes come from the registry, through a cache
 * when the caller passes one, and object boxes from a grid that must be filled before the moves.
 * The obstacle list is per-thread storage refilled by each move, so nothing may hold on to it.
 */
#include "engine/objects/motion.h"

#include <algorithm>
#include <cmath>

#include "engine/content/registry.h"
#include "engine/world/node_shape.h"
#include "engine/world/world.h"

namespace tessera {

namespace {

// Contact tolerance: positions written back after a clip may differ from the box face by a
// rounding step.
constexpr double EPS = 1e-6;

double& comp(Vec3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
double comp(const Vec3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

Vec3 along(int axis, double d) {
    Vec3 v;
    comp(v, axis) = d;
    return v;
}

// One box in the way. A block fills in `cell` and leaves `object` 0; an object fills in its id and
// leaves `cell` at its default, so test `is_object` before reading either.
struct Obstacle {
    Aabb box;
    bool is_object = false;
    Pos cell;
    uint32_t object = 0;
};

// Whether the boxes overlap on the two axes other than `axis`. Overlaps no deeper than EPS do not
// count; otherwise a box resting on a floor would be stopped sideways by the next floor block.
bool overlaps_across(const Aabb& a, const Aabb& b, int axis) {
    for (int o = 0; o < 3; ++o) {
        if (o == axis) continue;
        if (comp(b.min, o) >= comp(a.max, o) - EPS || comp(b.max, o) <= comp(a.min, o) + EPS)
            return false;
    }
    return true;
}

// How far `b` can move along `axis` (towards `want`), and which obstacle stops it (-1: none).
double sweep(const Aabb& b, int axis, double want, const std::vector<Obstacle>& obstacles,
             int& hit) {
    hit = -1;
    double allowed = want;
    for (size_t i = 0; i < obstacles.size(); ++i) {
        const Aabb& c = obstacles[i].box;
        if (!overlaps_across(b, c, axis)) continue;
        if (want > 0) {
            double gap = comp(c.min, axis) - comp(b.max, axis);
            if (gap < -EPS) continue;  // already overlapping or behind
            gap = std::max(gap, 0.0);
            // Strictly less: an obstacle exactly `want` away is not a hit, so the velocity
            // survives until the next move. On equal gaps the obstacle gathered first is the one
            // reported.
            if (gap < allowed) {
                allowed = gap;
                hit = static_cast<int>(i);
            }
        } else {
            // Downwards the signs are mirrored: gaps are zero or negative and the largest wins.
            // With the box's bottom at 0.5, a floor at 0.4 and `want` -0.3, the gap is -0.1, so
            // the box moves -0.1 and the floor is the hit.
            double gap = comp(c.max, axis) - comp(b.min, axis);
            if (gap > EPS) continue;
            gap = std::min(gap, 0.0);
            if (gap > allowed) {
                allowed = gap;
                hit = static_cast<int>(i);
            }
        }
    }
    return allowed;
}

// The collision box takes precedence; the drawn node box counts only while the collision box is
// regular.
const NodeBox* fixed_shape(const NodeDef& def) {
    if (def.collision_box.type == "fixed") return &def.collision_box;
    if (def.collision_box.is_regular() && def.drawtype == "nodebox" && def.node_box.type == "fixed")
        return &def.node_box;
    return nullptr;
}

// A shape that joins its neighbours (fences): its boxes depend on the cell.
const NodeBox* connected_shape(const NodeDef& def) {
    if (def.collision_box.type == "connected") return &def.collision_box;
    if (def.collision_box.is_regular() && def.drawtype == "nodebox" &&
        def.node_box.type == "connected")
        return &def.node_box;
    return nullptr;
}

const std::vector<Box> UNIT_CUBE{{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5}};
// Stands for "work the boxes out at the cell" (connected shapes).
const std::vector<Box> PER_CELL;

// The result points into the registry or at one of the constants above, so it is not owned and
// lasts only as long as the definition. PER_CELL is recognised by its address, so callers must
// compare pointers before reading the boxes.
const std::vector<Box>* shape_of(const Registry& reg, ContentId id) {
    if (id == CONTENT_IGNORE) return &UNIT_CUBE;
    const NodeDef& def = reg.node(id);
    if (!def.walkable) return nullptr;
    if (connected_shape(def)) return &PER_CELL;
    const NodeBox* shape = fixed_shape(def);
    return shape ? &shape->fixed : &UNIT_CUBE;
}

// The boxes of a cell whose kind's shape is PER_CELL, into `out`.
const std::vector<Box>* cell_boxes(const World& world, Pos cell, ContentId id,
                                   std::vector<Box>& out) {
    const NodeDef& def = world.registry().node(id);
    out = shape_boxes(*connected_shape(def), connected_sides(world, cell, def));
    return &out;
}

// Buffers kept between moves so that their storage is reused; their contents mean nothing once the
// next gather starts.
struct Scratch {
    std::vector<Obstacle> obstacles;
    std::vector<std::pair<uint32_t, Aabb>> found;
    std::vector<Box> cell;
};

// Refills `scratch.obstacles` with the boxes of the cells the region touches, then with the
// objects in it. Cells are centred on whole coordinates, so rounding the corners gives the range.
// For the layer below: a fence in cell 0 reaching up to 1.0 is found by a region starting at 0.9,
// since 0.9 - 0.5 rounds to 0, while 0.9 alone rounds to 1.
void gather(const World& world, const MoveInput& in, const Aabb& region, Scratch& scratch) {
    std::vector<Obstacle>& out = scratch.obstacles;
    out.clear();
    const Map& map = world.map();
    const Registry& reg = world.registry();
    // Boxes may reach half a cell above their cell (fences), hence the extra layer below.
    const Pos lo = Vec3(region.min.x, region.min.y - 0.5, region.min.z).round();
    const Pos hi = region.max.round();
    // Neighbouring cells are mostly of one kind (air, or the ground below): its shape is
    // looked up once for the run.
    ContentId last_id = CONTENT_IGNORE;
    // Must agree with the starting `last_id`: a run that begins with unloaded cells uses this
    // without a lookup.
    const std::vector<Box>* last_boxes = &UNIT_CUBE;
    for (int z = lo.z; z <= hi.z; ++z)
        for (int y = lo.y; y <= hi.y; ++y)
            for (int x = lo.x; x <= hi.x; ++x) {
                const ContentId id = map.get({x, y, z}).id;
                if (id != last_id) {
                    last_id = id;
                    last_boxes = in.shapes ? in.shapes->boxes(reg, id) : shape_of(reg, id);
                }
                const std::vector<Box>* boxes = last_boxes;
                if (!boxes) continue;
                // Only the local pointer is replaced: `last_boxes` stays PER_CELL, so the next
                // cell of the same kind works out its own sides.
                if (boxes == &PER_CELL) boxes = cell_boxes(world, {x, y, z}, id, scratch.cell);
                Vec3 c(x, y, z);
                for (const Box& b : *boxes)
                    out.push_back({{c + Vec3(b[0], b[1], b[2]), c + Vec3(b[3], b[4], b[5])},
                                   false,
                                   {x, y, z},
                                   0});
            }
    if (in.objects && !in.objects->empty()) {
        scratch.found.clear();
        in.objects->query(region, in.self_id, scratch.found);
        for (auto& [id, box] : scratch.found) out.push_back({box, true, {}, id});
    }
}

}  // namespace

// Adds to `out` without clearing it, and looks the shape up afresh rather than through a
// ShapeCache.
void cell_collision_boxes(const World& world, Pos cell, std::vector<Aabb>& out) {
    const ContentId id = world.get_raw(cell).id;
    const std::vector<Box>* boxes = shape_of(world.registry(), id);
    if (!boxes) return;
    std::vector<Box> joined;
    if (boxes == &PER_CELL) boxes = cell_boxes(world, cell, id, joined);
    Vec3 c(cell);
    for (const Box& b : *boxes)
        out.push_back({c + Vec3(b[0], b[1], b[2]), c + Vec3(b[3], b[4], b[5])});
}

const std::vector<Box>* ShapeCache::boxes(const Registry& reg, ContentId id) {
    if (id >= entries_.size()) entries_.resize(size_t{id} + 1);
    Entry& e = entries_[id];
    // The stamp marks validity because a null `boxes` is a real answer (not walkable). Entries
    // start at 0 and `stamp_` at 1, so a new entry is looked up on first use.
    if (e.stamp != stamp_) {
        e.stamp = stamp_;
        e.boxes = shape_of(reg, id);
    }
    return e.boxes;
}

// --- ObstacleGrid ---------------------------------------------------------------------------

namespace {

int bucket_of(double v, int size) {
    return static_cast<int>(std::floor(v / size));
}

// Strict on each axis: boxes that merely touch do not overlap.
bool overlaps(const Aabb& a, const Aabb& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y &&
           a.min.z < b.max.z && b.min.z < a.max.z;
}

}  // namespace

ObstacleGrid::ObstacleGrid() : head_(SLOTS, -1) {}

// Calls `fn` with the slot of each column under the box: x from 1.5 to 2.5 covers buckets 0 and 1.
// Two columns may share a slot, so `fn` can get the same slot twice. The mask needs SLOTS to be a
// power of two.
template <typename Fn>
void ObstacleGrid::for_buckets(const Aabb& box, Fn&& fn) {
    // Columns: objects stand mostly on one level, and the box test sorts out the rest.
    for (int z = bucket_of(box.min.z, BUCKET); z <= bucket_of(box.max.z, BUCKET); ++z)
        for (int x = bucket_of(box.min.x, BUCKET); x <= bucket_of(box.max.x, BUCKET); ++x)
            fn(PosHash{}(Pos{x, 0, z}) & (SLOTS - 1));
}

void ObstacleGrid::clear() {
    // An empty grid has no chains, so the refill of the whole slot table is skipped.
    if (boxes_.empty()) return;
    std::fill(head_.begin(), head_.end(), -1);
    links_.clear();
    boxes_.clear();
    ids_.clear();
    seen_.clear();
}

// Files the box under one index shared by `boxes_`, `ids_` and `seen_`, and puts a link at the
// front of each slot's chain; -1 ends a chain.
void ObstacleGrid::add(uint32_t id, const Aabb& box) {
    int object = static_cast<int>(boxes_.size());
    boxes_.push_back(box);
    ids_.push_back(id);
    seen_.push_back(0);
    for_buckets(box, [&](size_t slot) {
        links_.push_back({object, head_[slot]});
        head_[slot] = static_cast<int>(links_.size()) - 1;
    });
}

void ObstacleGrid::query(const Aabb& region, uint32_t self,
                         std::vector<std::pair<uint32_t, Aabb>>& out) {
    // Raised before use, so that the 0 given to a new object by `add` does not read as already
    // seen.
    ++query_;
    for_buckets(region, [&](size_t slot) {
        for (int l = head_[slot]; l >= 0; l = links_[static_cast<size_t>(l)].next) {
            size_t object = static_cast<size_t>(links_[static_cast<size_t>(l)].object);
            // A box spanning several columns is linked several times; without this it would be
            // reported more than once.
            if (seen_[object] == query_) continue;
            seen_[object] = query_;
            if (ids_[object] == self || !overlaps(boxes_[object], region)) continue;
            out.emplace_back(ids_[object], boxes_[object]);
        }
    });
}

// --- collision_move -------------------------------------------------------------------------

void collision_move(const World& world, const MoveInput& in, double dtime, Vec3& pos,
                    Vec3& velocity, Vec3 acceleration, MoveResult& result) {
    result.touching_ground = result.collides = result.standing_on_object = false;
    result.collisions.clear();
    // Velocity changes first and the move uses the new value: from rest, -10 over 0.1 s gives
    // velocity -1 and a move of -0.1.
    velocity += acceleration * dtime;
    const Vec3 d = velocity * dtime;
    Aabb b = Aabb::around(pos, in.box);

    Aabb region{{std::min(b.min.x, b.min.x + d.x), std::min(b.min.y, b.min.y + d.y) - 0.02,
                 std::min(b.min.z, b.min.z + d.z)},
                {std::max(b.max.x, b.max.x + d.x),
                 std::max(b.max.y, b.max.y + d.y) + std::max(0.0, in.stepheight) + 0.02,
                 std::max(b.max.z, b.max.z + d.z)}};
    thread_local Scratch scratch;
    gather(world, in, region, scratch);
    const std::vector<Obstacle>& obstacles = scratch.obstacles;

    auto record = [&](int axis, int hit) {
        const Obstacle& o = obstacles[static_cast<size_t>(hit)];
        Collision c;
        c.type = o.is_object ? Collision::Type::Object : Collision::Type::Node;
        c.axis = axis;
        if (o.is_object)
            c.object = ObjectRef(in.table, o.object);
        else
            c.node_pos = o.cell;
        // Taken before the component is zeroed, so the collision keeps the impact speed.
        c.old_velocity = velocity;
        comp(velocity, axis) = 0;
        c.new_velocity = velocity;
        result.collisions.push_back(c);
        result.collides = true;
    };

    bool grounded = in.was_on_ground;
    // Vertical first, so that a box on the ground is known to be there before it steps.
    if (d.y != 0) {
        int hit;
        double got = sweep(b, 1, d.y, obstacles, hit);
        if (hit >= 0) {
            if (d.y < 0) {
                result.touching_ground = true;
                result.standing_on_object = obstacles[static_cast<size_t>(hit)].is_object;
                grounded = true;
            }
            record(1, hit);
        } else if (d.y > 0) {
            // Rising freely leaves the ground, which rules out climbing a ledge in this move.
            grounded = false;
        }
        b = b.shifted(along(1, got));
    } else {
        // Without vertical movement, a probe 0.01 down looks for ground contact. It does not move
        // the box, and the region's 0.02 margin makes sure the floor was gathered.
        int hit;
        double room = sweep(b, 1, -0.01, obstacles, hit);
        if (hit >= 0 && std::abs(room) < EPS) {
            result.touching_ground = true;
            result.standing_on_object = obstacles[static_cast<size_t>(hit)].is_object;
            grounded = true;
        }
    }

    // z is swept from where x left the box, so the box cannot cut through a corner.
    for (int axis : {0, 2}) {
        double want = comp(d, axis);
        if (want == 0) continue;
        int hit;
        double got = sweep(b, axis, want, obstacles, hit);
        if (hit < 0) {
            b = b.shifted(along(axis, got));
            continue;
        }
        // Climbing is tried as up, across, down. With a step height of 0.6 and a ledge 0.5 high,
        // the box rises 0.6, moves over and sinks 0.1, ending 0.5 higher. A low ceiling shortens
        // the rise.
        if (in.stepheight > 0 && grounded) {
            int h;
            double up = sweep(b, 1, in.stepheight, obstacles, h);
            if (up > EPS) {
                Aabb raised = b.shifted(along(1, up));
                int h2;
                double got2 = sweep(raised, axis, want, obstacles, h2);
                // Free when raised (the obstacle may be touched only at the end of this move,
                // and stopping there would lose the speed that climbs it next step).
                if (h2 < 0 || std::abs(got2) > std::abs(got) + EPS) {
                    Aabb moved = raised.shifted(along(axis, got2));
                    // Sinks by no more than it rose, so with nothing below it ends at its old
                    // height.
                    int h3;
                    double down = sweep(moved, 1, -up, obstacles, h3);
                    b = moved.shifted(along(1, down));
                    if (h3 >= 0) result.touching_ground = true;
                    if (h2 >= 0) record(axis, h2);
                    // Skips the record below: a climbed obstacle is no collision and the velocity
                    // on this axis is kept.
                    continue;
                }
            }
        }
        record(axis, hit);
        b = b.shifted(along(axis, got));
    }

    // The box was moved, not the position, so the position is recovered by taking off the box's
    // lower corner.
    pos = b.min - Vec3(in.box[0], in.box[1], in.box[2]);
}

// --- step_motion ----------------------------------------------------------------------------

StepMotion step_motion(const World& world, const MoveInput& in, double dtime, Vec3& pos,
                       Vec3& velocity, Vec3 acceleration, MoveResult& result) {
    StepMotion out;
    // Reads `pos` by reference, so each call tests the cell the object has reached by then.
    auto loaded = [&] { return world.get_raw(pos.round()).id != CONTENT_IGNORE; };
    if (!loaded()) {
        result = MoveResult{};
        return out;
    }
    // A length that is no positive number is moved once as it is.
    const double total = dtime > 0 ? std::min(dtime, MAX_MOTION_TIME) : dtime;
    // A total of 0.25 gives 3 moves of about 0.083. The 1e-9 keeps a quotient a rounding step
    // above 3 from becoming 4 moves, and the minimum of 1 avoids dividing by zero for tiny
    // lengths.
    const int count =
        dtime > 0 ? std::max(1, static_cast<int>(std::ceil(total / MOTION_SUBSTEP - 1e-9))) : 1;
    const double each = total / count;

    // A copy, because the ground contact is carried from move to move.
    MoveInput sub = in;
    thread_local MoveResult last;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !loaded()) break;
        const Vec3 pos_before = pos, velocity_before = velocity;
        // The first move writes straight into `result`; later ones go to `last` and are merged,
        // since collision_move clears what it is given.
        collision_move(world, sub, each, pos, velocity, acceleration, i == 0 ? result : last);
        ++out.substeps;
        if (i > 0) {
            result.collisions.insert(result.collisions.end(), last.collisions.begin(),
                                     last.collisions.end());
            result.collides = result.collides || last.collides;
            result.touching_ground = last.touching_ground;
            result.standing_on_object = last.standing_on_object;
        }
        const bool ground = i == 0 ? result.touching_ground : last.touching_ground;
        // The next move would start from the same state as this one, so it ends the same.
        if (pos == pos_before && velocity == velocity_before && ground == sub.was_on_ground) {
            // Set only when the first move changed nothing. A later standstill ends the loop too,
            // but the object did change during this step.
            out.unchanged = i == 0;
            break;
        }
        sub.was_on_ground = ground;
    }
    last.collisions.clear();  // no handles kept past the call
    return out;
}

}  // namespace tessera
