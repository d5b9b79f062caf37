#pragma once
// What the world does to a creature and how it leaves it.
#include <optional>
#include <string>

#include "engine/core/pos.h"
#include "engine/objects/object_ref.h"

namespace tessera {
class Server;
struct NodeDef;
}

namespace tessera::mobs {

class Mob;
class Mobs;

struct DeathCause {
    std::string type = "unknown";  // punch, environment, light, suffocation, fall, unknown
    std::optional<Vec3> pos;
    std::string node;
    bool hot = false;  // fire or lava, or a weapon with fire damage: the loot comes cooked
    ObjectRef puncher;
};

// The block name at `pos`; `fallback` where the cell is not in memory or its kind unknown.
std::string node_ok(Server& server, Pos pos, const std::string& fallback);
// The same for a creature's own probes, without a name lookup per cell.
std::string node_ok(const Mob& mob, Pos pos, const std::string& fallback);
// The same, the name in place: the registry's own text, or `fallback` itself (which must
// outlive the answer).
const std::string& node_name_ok(const Mob& mob, Pos pos, const std::string& fallback);
// The same answer with the definition its name finds (none for a fallback that is no
// registered block), without looking the name up again.
struct NodeKind {
    const std::string& name;
    const NodeDef* def;
};
NodeKind node_kind_ok(const Mob& mob, Pos pos, const std::string& fallback);
bool is_node_dangerous(const Mob& mob, const std::string& name);
// The same for a block definition (none: no danger).
bool is_kind_dangerous(const Mob& mob, const NodeDef* def);
bool is_at_cliff(Mob& mob);
// Entries 2, 4 and 5 of the creature's collision box (its bottom, its reach along x and its
// top), each -0.25, 0.25 and 0.25 where it is no number.
struct BoxReach {
    double bottom = -0.25, x_max = 0.25, top = 0.25;
};
BoxReach box_reach(const Mob& mob);
// The cliff test with the box read already.
bool is_at_cliff(Mob& mob, const BoxReach& box);
// True when the creature died, or stands in "ignore".
bool do_env_damage(Mob& mob);
bool check_for_death(Mob& mob, const DeathCause& cause);
void item_drop(Mob& mob, const DeathCause& cause);
bool do_jump(Mob& mob);
// Blast damage to every object within 2 x radius of `pos`.
void entity_physics(Server& server, Vec3 pos, double radius);
// The damage a blast of `radius` deals at distance `d`.
int blast_damage(double d, double radius);

}  // namespace tessera::mobs
