#include "engine/objects/motion.h"

#include <algorithm>
#include <cmath>

#include "engine/content/registry.h"
#include "engine/world/world.h"

namespace tessera {

namespace {

// Contact tolerance: positions written back after a clip may differ from the box face by a
// rounding step.
constexpr double EPS = 1e-6;

double& comp(Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
double comp(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

Vec3 along(int axis, double d) {
    Vec3 v;
    comp(v, axis) = d;
    return v;
}

int cell_index(double v) { return static_cast<int>(std::floor(v + 0.5)); }

struct Obstacle {
    Aabb box;
    bool is_object = false;
    Pos cell;
    uint32_t object = 0;
};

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
            if (gap < allowed) {
                allowed = gap;
                hit = static_cast<int>(i);
            }
        } else {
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

const NodeBox* fixed_shape(const NodeDef& def) {
    if (def.collision_box.type == "fixed") return &def.collision_box;
    if (def.collision_box.is_regular() && def.drawtype == "nodebox" && def.node_box.type == "fixed")
        return &def.node_box;
    return nullptr;
}

void gather(const World& world, const MoveInput& in, const Aabb& region,
            std::vector<Obstacle>& out) {
    // Boxes may reach half a cell above their cell (fences), hence the extra layer below.
    int x0 = cell_index(region.min.x), x1 = cell_index(region.max.x);
    int y0 = cell_index(region.min.y - 0.5), y1 = cell_index(region.max.y);
    int z0 = cell_index(region.min.z), z1 = cell_index(region.max.z);
    std::vector<Aabb> boxes;
    for (int z = z0; z <= z1; ++z)
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                boxes.clear();
                cell_collision_boxes(world, {x, y, z}, boxes);
                for (const Aabb& b : boxes) out.push_back({b, false, {x, y, z}, 0});
            }
    if (in.objects && !in.objects->empty()) {
        std::vector<std::pair<uint32_t, Aabb>> found;
        in.objects->query(region, in.self_id, found);
        for (auto& [id, box] : found) out.push_back({box, true, {}, id});
    }
}

}  // namespace

void cell_collision_boxes(const World& world, Pos cell, std::vector<Aabb>& out) {
    MapNode n = world.get_raw(cell);
    Vec3 c(cell);
    if (n.id == CONTENT_IGNORE) {
        out.push_back({c - Vec3(0.5, 0.5, 0.5), c + Vec3(0.5, 0.5, 0.5)});
        return;
    }
    const NodeDef& def = world.registry().node(n.id);
    if (!def.walkable) return;
    if (const NodeBox* shape = fixed_shape(def)) {
        for (const Box& b : shape->fixed)
            out.push_back({c + Vec3(b[0], b[1], b[2]), c + Vec3(b[3], b[4], b[5])});
        return;
    }
    out.push_back({c - Vec3(0.5, 0.5, 0.5), c + Vec3(0.5, 0.5, 0.5)});
}

// --- ObstacleGrid ---------------------------------------------------------------------------

namespace {
int bucket_of(double v, int size) { return static_cast<int>(std::floor(v / size)); }
}  // namespace

void ObstacleGrid::clear() {
    buckets_.clear();
    boxes_.clear();
}

void ObstacleGrid::add(uint32_t id, const Aabb& box) {
    boxes_[id] = box;
    for (int z = bucket_of(box.min.z, BUCKET); z <= bucket_of(box.max.z, BUCKET); ++z)
        for (int y = bucket_of(box.min.y, BUCKET); y <= bucket_of(box.max.y, BUCKET); ++y)
            for (int x = bucket_of(box.min.x, BUCKET); x <= bucket_of(box.max.x, BUCKET); ++x)
                buckets_[{x, y, z}].push_back(id);
}

void ObstacleGrid::query(const Aabb& region, uint32_t self,
                         std::vector<std::pair<uint32_t, Aabb>>& out) const {
    size_t first = out.size();
    for (int z = bucket_of(region.min.z, BUCKET); z <= bucket_of(region.max.z, BUCKET); ++z)
        for (int y = bucket_of(region.min.y, BUCKET); y <= bucket_of(region.max.y, BUCKET); ++y)
            for (int x = bucket_of(region.min.x, BUCKET); x <= bucket_of(region.max.x, BUCKET);
                 ++x) {
                auto it = buckets_.find({x, y, z});
                if (it == buckets_.end()) continue;
                for (uint32_t id : it->second) {
                    if (id == self) continue;
                    bool seen = false;
                    for (size_t i = first; i < out.size() && !seen; ++i) seen = out[i].first == id;
                    if (!seen) out.emplace_back(id, boxes_.at(id));
                }
            }
}

// --- collision_move -------------------------------------------------------------------------

MoveResult collision_move(const World& world, const MoveInput& in, double dtime, Vec3& pos,
                          Vec3& velocity, Vec3 acceleration) {
    MoveResult result;
    velocity += acceleration * dtime;
    const Vec3 d = velocity * dtime;
    Aabb b = Aabb::around(pos, in.box);

    Aabb region{{std::min(b.min.x, b.min.x + d.x), std::min(b.min.y, b.min.y + d.y) - 0.02,
                 std::min(b.min.z, b.min.z + d.z)},
                {std::max(b.max.x, b.max.x + d.x),
                 std::max(b.max.y, b.max.y + d.y) + std::max(0.0, in.stepheight) + 0.02,
                 std::max(b.max.z, b.max.z + d.z)}};
    std::vector<Obstacle> obstacles;
    gather(world, in, region, obstacles);

    auto record = [&](int axis, int hit) {
        const Obstacle& o = obstacles[static_cast<size_t>(hit)];
        Collision c;
        c.type = o.is_object ? Collision::Type::Object : Collision::Type::Node;
        c.axis = axis;
        if (o.is_object)
            c.object = ObjectRef(in.table, o.object);
        else
            c.node_pos = o.cell;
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
            grounded = false;
        }
        b = b.shifted(along(1, got));
    } else {
        int hit;
        double room = sweep(b, 1, -0.01, obstacles, hit);
        if (hit >= 0 && std::abs(room) < EPS) {
            result.touching_ground = true;
            result.standing_on_object = obstacles[static_cast<size_t>(hit)].is_object;
            grounded = true;
        }
    }

    for (int axis : {0, 2}) {
        double want = comp(d, axis);
        if (want == 0) continue;
        int hit;
        double got = sweep(b, axis, want, obstacles, hit);
        if (hit < 0) {
            b = b.shifted(along(axis, got));
            continue;
        }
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
                    int h3;
                    double down = sweep(moved, 1, -up, obstacles, h3);
                    b = moved.shifted(along(1, down));
                    if (h3 >= 0) result.touching_ground = true;
                    if (h2 >= 0) record(axis, h2);
                    continue;
                }
            }
        }
        record(axis, hit);
        b = b.shifted(along(axis, got));
    }

    pos = b.min - Vec3(in.box[0], in.box[1], in.box[2]);
    return result;
}

}  // namespace tessera
