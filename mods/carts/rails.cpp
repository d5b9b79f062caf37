// The rail functions: which way a rail continues, the path correction of long steps, and
// seating a rider.
#include <algorithm>
#include <cmath>

#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/carts/carts.h"
#include "mods/player_api/player_api.h"

namespace tessera::carts {

namespace {

// Seated low in the box, feet a tenth of a cell above the rail's floor.
constexpr Vec3 SEAT_OFFSET{0, -0.4, 0};

enum Switch { NONE = 0, LEFT = 1, RIGHT = 2 };

}  // namespace

RailDir Carts::velocity_to_dir(Vec3 v) const {
    if (std::abs(v.x) > std::abs(v.z)) return {double(get_sign(v.x)), double(get_sign(v.y)), 0};
    return {0, double(get_sign(v.y)), double(get_sign(v.z))};
}

RailTurn Carts::get_rail_direction(Vec3 pos_, RailDir dir, const PlayerControls* ctrl,
                                   int old_switch, std::optional<int> railtype) const {
    ++rail_queries_;
    const Pos pos = pos_.round();
    const Pos ahead{get_sign(dir.x), 0, get_sign(dir.z)};
    if (ahead == Pos{}) return {};
    // Looking along `ahead`, the left hand points this way (yaw grows to the left).
    const Pos left{-ahead.z, 0, ahead.x};
    const Pos right = -left;
    // A key counts once per press: after its branch was taken, the switch value holds it until
    // the key is let go.
    const bool left_key = ctrl && ctrl->left, right_key = ctrl && ctrl->right;
    int held = NONE;
    if (left_key && old_switch == LEFT) held = LEFT;
    if (right_key && old_switch == RIGHT) held = RIGHT;
    int wanted = NONE;
    if (left_key && old_switch != LEFT) wanted = LEFT;
    else if (right_key && old_switch != RIGHT) wanted = RIGHT;

    // Level first, then climbing, then descending.
    const auto along = [&](Pos side) -> std::optional<RailDir> {
        for (int dy : {0, 1, -1})
            if (is_rail(pos + side + Pos{0, dy, 0}, railtype))
                return RailDir(side.x, dy, side.z);
        return std::nullopt;
    };
    if (wanted == LEFT)
        if (auto n = along(left)) return {*n, LEFT};
    if (wanted == RIGHT)
        if (auto n = along(right)) return {*n, RIGHT};
    for (Pos side : {ahead, left, right})
        if (auto n = along(side)) return {*n, held};
    return {RailDir{}, held};
}

std::optional<PathFix> Carts::pathfinder(Vec3 pos, Vec3 old_pos, RailDir old_dir,
                                         double distance, const PlayerControls* ctrl,
                                         int old_switch, std::optional<int> railtype) const {
    const Pos target = pos.round();
    Pos cell = old_pos.round();
    if (cell == target) return std::nullopt;
    if (!(distance >= 0)) distance = 0;
    // A cart cannot have crossed more cells than it travelled, plus the one it started in.
    const int cells =
        static_cast<int>(std::min(std::max(path_distance_max, 0.0), std::floor(distance) + 1));
    RailDir dir = old_dir;
    int sw = old_switch;
    for (int i = 0; i < cells; ++i) {
        const RailTurn t = get_rail_direction(Vec3(cell), dir, ctrl, sw, railtype);
        if (t.dir == RailDir{}) break;
        cell += t.dir.round();
        dir = t.dir;
        sw = t.switch_value;
        if (cell == target) return std::nullopt;
    }
    return PathFix{Vec3(cell), dir};
}

void Carts::manage_attachment(const ObjectRef& player, const ObjectRef& cart) {
    if (!player.is_valid() || !player.is_player()) return;
    auto* model = game().find<player_api::PlayerApi>();
    const std::string name = player.get_player_name();
    if (cart.is_valid()) {
        if (!player.set_attach(cart, "", SEAT_OFFSET)) return;
        if (model) model->player_attached[name] = true;
    } else {
        player.set_detach();
        if (model) model->player_attached[name] = false;
    }
}

}  // namespace tessera::carts
