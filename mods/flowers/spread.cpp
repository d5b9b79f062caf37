// Flowers spread on sunlit soil of their own kind; mushrooms spread in the dark and die in
// full sunlight.
#include <algorithm>

#include "engine/core/random.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/light.h"
#include "engine/world/world.h"
#include "mods/flowers/flowers.h"
#include "mods/flowers/loaders.h"

namespace tessera::flowers {

namespace {

constexpr int FLOWER_LIGHT = 13;  // the least light now in which a flower spreads
constexpr int FLOWER_REACH = 4;   // the box reaches this far from the flower on each axis
constexpr int MAX_FLORA = 3;      // more flora than this in the box stops the spread
constexpr int MAX_SEEDLINGS = 3;
constexpr int MUSHROOM_LIGHT = 3;  // the most noon light in which a mushroom spreads
constexpr double NOON = 0.5;

bool lit_at_least(Server& s, Pos pos, double time_of_day, int level) {
    auto light = s.lighting().get_node_light(pos, time_of_day);
    return light && *light >= level;
}

void flower_spread(Server& s, Pos pos, const Node& node) {
    World& w = s.world();
    const Pos under = pos.below();
    const Node soil = w.get_node(under);
    const NodeDef& soil_def = w.def_at(under);
    // Desert and silver sand wither a plant; the plain beach sand is simply no soil.
    if (soil_def.group("sand") == 1 && soil.name != "default:sand") {
        w.set_node(pos, Node{"default:dry_shrub"});
        return;
    }
    if (soil_def.group("soil") == 0) return;
    const double now = s.env().time_of_day();
    if (!lit_at_least(s, pos, now, FLOWER_LIGHT)) return;

    const Pos reach{FLOWER_REACH, FLOWER_REACH, FLOWER_REACH};
    const Pos minp = pos - reach, maxp = pos + reach;
    if (w.find_nodes_in_area(minp, maxp, {"group:flora"}).size() > MAX_FLORA) return;
    const std::vector<Pos> soils = w.find_nodes_in_area_under_air(minp, maxp, {"group:soil"});
    if (soils.empty()) return;
    const int tries = std::min<int>(MAX_SEEDLINGS, static_cast<int>(soils.size()));
    for (int i = 0; i < tries; ++i) {
        const Pos chosen = soils[s.random().next(0, static_cast<int>(soils.size()) - 1)];
        const Pos seedling = chosen.above();
        if (lit_at_least(s, seedling, now, FLOWER_LIGHT) && w.get_node(chosen).name == soil.name &&
            soil.name != "default:desert_sand")
            w.set_node(seedling, Node{node.name});
    }
}

void mushroom_spread(Server& s, Pos pos, const Node& node) {
    World& w = s.world();
    auto noon = s.lighting().get_node_light(pos, NOON);
    if (!noon) return;
    if (*noon > MUSHROOM_LIGHT) {
        auto now = s.lighting().get_node_light(pos, s.env().time_of_day());
        if (now && *now == 15) w.remove_node(pos);
        return;
    }
    const std::vector<Pos> ground = w.find_nodes_in_area_under_air(
        pos + Pos{-1, -2, -1}, pos + Pos{1, 1, 1}, {"group:soil", "group:tree"});
    if (ground.empty()) return;
    const Pos spot = ground[s.random().next(0, static_cast<int>(ground.size()) - 1)].above();
    auto spot_noon = s.lighting().get_node_light(spot, NOON);
    if (spot_noon && *spot_noon <= MUSHROOM_LIGHT) w.set_node(spot, Node{node.name});
}

}  // namespace

void install_spread(Flowers& f) {
    f.flower_spread = [&f](Pos pos, const Node& node) { flower_spread(f.server(), pos, node); };
    f.mushroom_spread = [&f](Pos pos, const Node& node) { mushroom_spread(f.server(), pos, node); };
}

}  // namespace tessera::flowers
