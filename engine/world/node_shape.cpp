/*
 * Works out the boxes of a block from its kind, its param2 byte and its neighbours.
 * selection_boxes is the main path: it picks a shape, then handles connected, wall-mounted,
 * leveled and fixed shapes in their own ways. Connected shapes go through connected_sides, which
 * tests the six neighbours and yields a bit mask, and shape_boxes, which turns that mask into
 * boxes. Rotations are held as the images of the three unit axes and applied to box corners.
 */
#include "engine/world/node_shape.h"

#include <algorithm>

#include "engine/content/registry.h"
#include "engine/world/world.h"

namespace tessera {

namespace {

struct SideInfo {
    ConnectSide flag;
    std::string_view name;
    Pos offset;
};

// The order matters: shape_boxes walks this table, so it fixes the order in which side boxes are
// appended.
constexpr SideInfo kSides[] = {
    {CONNECT_TOP, "top", {0, 1, 0}},      {CONNECT_BOTTOM, "bottom", {0, -1, 0}},
    {CONNECT_FRONT, "front", {0, 0, -1}}, {CONNECT_LEFT, "left", {-1, 0, 0}},
    {CONNECT_BACK, "back", {0, 0, 1}},    {CONNECT_RIGHT, "right", {1, 0, 0}},
};

constexpr uint8_t HORIZONTAL = CONNECT_FRONT | CONNECT_LEFT | CONNECT_BACK | CONNECT_RIGHT;

// An empty list allows all six flags (0x3F). In a list with entries, a name that matches no side
// adds nothing, so a list of only such names allows no side.
uint8_t allowed_sides(const NodeDef& def) {
    if (def.connect_sides.empty()) return 0x3F;
    uint8_t out = 0;
    for (const std::string& s : def.connect_sides)
        for (const SideInfo& side : kSides)
            if (s == side.name) out |= side.flag;
    return out;
}

// Adds nothing when the shape has no boxes under the key, so a shape may define just some of the
// connected keys.
void append(std::vector<Box>& out, const NodeBox& shape, const std::string& key) {
    auto it = shape.connected.find(key);
    if (it != shape.connected.end()) out.insert(out.end(), it->second.begin(), it->second.end());
}

}  // namespace

std::string_view connect_side_name(ConnectSide side) {
    for (const SideInfo& s : kSides)
        if (s.flag == side) return s.name;
    return {};
}

bool connects_to_kind(const NodeDef& def, const NodeDef& neighbour) {
    constexpr std::string_view GROUP = "group:";
    for (const std::string& entry : def.connects_to) {
        if (entry.compare(0, GROUP.size(), GROUP) == 0) {
            // Any rating other than zero counts as membership. For the entry "group:fence" the
            // text looked up is "fence".
            if (neighbour.group(std::string_view(entry).substr(GROUP.size())) != 0) return true;
        } else if (entry == neighbour.name) {
            return true;
        }
    }
    return false;
}

uint8_t connected_sides(const World& world, Pos pos, const NodeDef& def) {
    if (def.connects_to.empty()) return 0;
    const Registry& reg = world.registry();
    uint8_t out = 0;
    const uint8_t allowed = allowed_sides(def);
    for (const SideInfo& side : kSides) {
        if (!(allowed & side.flag)) continue;
        const ContentId id = world.get_raw(pos + side.offset).id;
        // Skipped before the kind is looked up, so even a matching connects_to entry cannot join
        // an unloaded neighbour.
        if (id == CONTENT_IGNORE) continue;
        if (connects_to_kind(def, reg.node(id))) out |= side.flag;
    }
    return out;
}

std::vector<Box> shape_boxes(const NodeBox& shape, uint8_t sides) {
    std::vector<Box> out = shape.fixed;
    if (shape.type != "connected") return out;
    for (const SideInfo& side : kSides) {
        const bool joined = sides & side.flag;
        append(out, shape,
               std::string(joined ? "connect_" : "disconnected_") + std::string(side.name));
    }
    // With no side joined, both this key and "disconnected_sides" apply. With only the top joined,
    // sides is 1, so this one is left out while "disconnected_sides" is still added.
    if (sides == 0) append(out, shape, "disconnected");
    if (!(sides & HORIZONTAL)) append(out, shape, "disconnected_sides");
    return out;
}

namespace {

// A quarter-turn rotation given by the images of the unit axes.
struct Turn {
    Pos x, y, z;
};

// Turns two opposite corners and sorts each coordinate again, because a turn can swap which corner
// holds the minimum. For side 2 a point (x, y, z) goes to (-y, x, z), so a floor slab with y from
// -0.5 to -0.4 becomes a wall slab with x from 0.4 to 0.5.
Box turned(const Box& b, const Turn& t) {
    auto apply = [&](double vx, double vy, double vz) {
        return Vec3(t.x) * vx + Vec3(t.y) * vy + Vec3(t.z) * vz;
    };
    const Vec3 a = apply(b[0], b[1], b[2]), c = apply(b[3], b[4], b[5]);
    return {std::min(a.x, c.x), std::min(a.y, c.y), std::min(a.z, c.z),
            std::max(a.x, c.x), std::max(a.y, c.y), std::max(a.z, c.z)};
}

void turn_all(std::vector<Box>& boxes, const Turn& t) {
    for (Box& b : boxes) b = turned(b, t);
}

Turn facing_turn(int facedir) {
    return {rotate_by_facing({1, 0, 0}, facedir), rotate_by_facing({0, 1, 0}, facedir),
            rotate_by_facing({0, 0, 1}, facedir)};
}

// Boxes standing on the floor (side 1) taken to each wall side; 6 and 7 are forms of 0 and 1.
constexpr Turn FLOOR_TO_SIDE[8] = {
    {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},  // 0 ceiling: a half turn about Z
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},    // 1 floor
    {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},   // 2 +X
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},   // 3 -X
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   // 4 +Z
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   // 5 -Z
    {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
};

// Side boxes drawn against the -X wall (side 3) taken to the other walls.
constexpr Turn WEST_TO_SIDE[4] = {
    {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},  // 2 +X
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},    // 3 -X
    {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},   // 4 +Z
    {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},   // 5 -Z
};

const std::vector<Box> UNIT_CUBE_BOXES{{-0.5, -0.5, -0.5, 0.5, 0.5, 0.5}};

// Returns null when neither box is special, which the caller takes as the unit cube. The node box
// counts only for the "nodebox" drawtype.
const NodeBox* selection_shape(const NodeDef& def) {
    if (!def.selection_box.is_regular()) return &def.selection_box;
    if (def.drawtype == "nodebox" && !def.node_box.is_regular()) return &def.node_box;
    return nullptr;
}

}  // namespace

// The masks drop the higher bits that colour forms carry: a wall-mounted param2 of 10 gives 10 & 7
// = 2, the +X wall.
void turn_boxes(std::vector<Box>& boxes, std::string_view paramtype2, uint8_t param2) {
    if (paramtype2 == "facedir" || paramtype2 == "colorfacedir")
        turn_all(boxes, facing_turn(normalize_facedir(param2)));
    else if (paramtype2 == "4dir" || paramtype2 == "color4dir")
        turn_all(boxes, facing_turn(param2 & 3));
    else if (paramtype2 == "wallmounted" || paramtype2 == "colorwallmounted")
        turn_all(boxes, FLOOR_TO_SIDE[param2 & 7]);
}

void selection_boxes(const World& world, Pos pos, MapNode node, std::vector<Box>& out) {
    const NodeDef& def = world.registry().node(node.id);
    const NodeBox* shape = selection_shape(def);
    if (!shape) {
        out = UNIT_CUBE_BOXES;
        return;
    }
    // Connected and wall-mounted shapes return before turn_boxes, so their boxes are not turned by
    // param2 a second time.
    if (shape->type == "connected") {
        out = shape_boxes(*shape, connected_sides(world, pos, def));
        return;
    }
    if (shape->type == "wallmounted") {
        const int side = node.param2 & 7;
        if (side == 0 || side == 6) out = shape->wall_top;
        else if (side == 1 || side == 7) out = shape->wall_bottom;
        else {
            out = shape->wall_side;
            // Sides 2 to 5 map to table rows 0 to 3; the floor and ceiling values were handled
            // above, so the index stays in range.
            turn_all(out, WEST_TO_SIDE[side - 2]);
        }
        return;
    }
    out = shape->fixed;
    if (shape->type == "leveled") {
        int level = def.paramtype2 == "leveled" ? node.param2 & 127 : def.leveled;
        // The cap applies to both sources of the level, the one in param2 and the kind's own.
        level = std::min(level, def.leveled_max);
        // Index 4 is the upper y of a box, so this must come before turning, while y still points
        // up. Level 32 puts the top at -0.5 + 32 / 64 = 0, the middle of the cell.
        for (Box& b : out) b[4] = -0.5 + level / 64.0;
    }
    turn_boxes(out, def.paramtype2, node.param2);
}

}  // namespace tessera
