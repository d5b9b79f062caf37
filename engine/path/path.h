#pragma once
// Ray casts, line of sight and path search: pure functions over the world and the object
// table, which creatures and arrows use to see, aim and find their way.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/pos.h"

namespace tessera {

class World;
class ObjectTable;

// --- ray casts ------------------------------------------------------------------------------

struct RayHit {
    enum class Type { Node, Object };
    Type type = Type::Node;
    Pos under;   // the block hit
    Pos above;   // the face neighbour the segment came through (the block itself from inside)
    uint32_t object_id = 0;
    Vec3 intersection_point;
    Vec3 intersection_normal;  // outward normal of the face entered; zero from inside
    double distance = 0;       // from `from`, in cells
};

// A segment longer than this is cut to it.
constexpr double RAY_MAX_LENGTH = 1000;

// Every hit of the segment from `from` to `to`, ordered by the distance at which the segment
// enters each box (0 for a box holding `from`); at equal distances blocks come first, then
// objects in creation order.
// Blocks: each cell the segment crosses whose kind is pointable (stored kinds that are no
// longer registered as a unit cube), liquids only with `liquids`, never air or "ignore"; its
// selection boxes, turned by its orientation byte; one hit per cell. Objects (with
// `objects_too`): every pointable object, players included, by its selection box around its
// position. A segment with an end that is not finite hits nothing; one that leaves the map
// stops there.
std::vector<RayHit> raycast(const World& world, const ObjectTable& objects, Vec3 from, Vec3 to,
                            bool objects_too, bool liquids);

// The ids of the objects whose selection box may reach the segment `a`..`b` (a superset), in
// creation order: the ray's candidates, the objects whose position lies within 3 cells of the
// segment on every axis (a selection box reaching further from its object can be missed),
// found through the table's position grid, so that a ray costs what lies near it.
std::vector<uint32_t> objects_near_segment(const ObjectTable& objects, Vec3 a, Vec3 b);

// --- line of sight --------------------------------------------------------------------------

// Nothing when the sight line from `a` to `b` is clear, else the first cell that blocks it.
// The cells the segment crosses are visited from the one holding `a` to the one holding `b`,
// each once, in order (several faces crossed at one point: x, then y, then z); the first cell
// that is not air blocks, whatever its kind, "ignore" and cells of sections not in memory
// too. Objects never block. An end that is not finite blocks at the start cell; the line
// stops where it leaves the map.
std::optional<Pos> line_of_sight(const World& world, Vec3 a, Vec3 b);

// --- path search ----------------------------------------------------------------------------

// The largest search distance; a larger one is cut to it, with a warning.
constexpr int PATH_MAX_DISTANCE = 64;

// A route of cells from `start` to `goal`, or nothing. A free cell is loaded, not "ignore" and
// not walkable (stored kinds no longer registered are walkable); a standing cell is free, with
// a free cell above it and a walkable one below. A start or goal that is free but not
// standing drops by at most `max_drop` to a standing cell. From a standing cell, per
// horizontal neighbour (+x, -x, +z, -z): level; up by 1..`max_jump` (the head room above the
// current cell free); down (the neighbour and the cell above it free) to the first standing
// cell within `max_drop` below. Each move costs 1; only cells within `distance` of the start
// on every axis count. The route holds the standing start, then one cell per move, and has
// the fewest moves, ties going to the route a breadth-first search in that move order finds,
// whatever `algorithm` names. Negative jumps and drops count as 0.
std::optional<std::vector<Pos>> find_path(World& world, Vec3 start, Vec3 goal, int distance,
                                          int max_jump, int max_drop, std::string_view algorithm);

}  // namespace tessera
