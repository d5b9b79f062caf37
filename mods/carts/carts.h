#pragma once
// The `carts` package: three rails (plain, powered, brake), the cart item and the cart object
// "carts:cart", and the rail functions that say where a rail continues.
//
// Rails as registered here (the rail corridors carve by these):
// - group ratings from get_rail_groups(): `dig_immediate` 2 (dug at once by hand or any tool),
//   `attached_node` 1 (a rail drops as an item when the block under it goes), `rail` 1 and
//   `connect_to_raillike` = the registry's rail-connection number of "rail";
// - not ground content: caves and the generator's carving leave a laid rail alone;
// - not walkable, rail draw style, a flat selection box.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera {
class ObjectRef;
struct PlayerControls;
}  // namespace tessera

namespace tessera::carts {

class Cart;

// What a rail kind does to carts on it.
struct RailParams {
    // When present and not 0: replaces friction and the driver's brake on this rail.
    std::optional<double> acceleration;
    // Called with the cart and the step's seconds at the end of every step in which the cart
    // does its rail work on this rail.
    std::function<void(Cart& cart, double dtime)> on_step;
};

// A direction along the rails: components -1, 0 or 1 (y 1 climbing, -1 descending).
using RailDir = Vec3;

// A rail direction with the switch value to hand back at the next query.
struct RailTurn {
    RailDir dir;
    int switch_value = 0;
};

// Where the path correction puts a cart, and its direction there.
struct PathFix {
    Vec3 pos;
    RailDir dir;
};

class Carts : public Package {
public:
    static constexpr std::string_view CART = "carts:cart";
    static constexpr std::string_view RAIL = "carts:rail";
    static constexpr std::string_view POWERRAIL = "carts:powerrail";
    static constexpr std::string_view BRAKERAIL = "carts:brakerail";

    explicit Carts(Game& game);
    ~Carts() override;
    void load() override;

    // --- the package's values ------------------------------------------------------------
    std::filesystem::path modpath;
    Translator get_translator{"carts"};
    // Rail block kind name -> its parameters (register_rail fills it).
    std::map<std::string, RailParams, std::less<>> railparams;
    // Top cart speed in cells per second, per axis.
    double speed_max = 7;
    // Above this speed the driver can no longer push the cart; -1: never.
    double punch_speed_max = 5;
    // The longest path correction in cells.
    double path_distance_max = 3;

    // --- rail registration ---------------------------------------------------------------
    // Registers the rail block kind (rail draw style and the fields the definition lacks
    // filled in; description, tiles, images and groups as given), makes it a rail for is_rail
    // and get_rail_direction and records `params` under the name. A taken name is the
    // registry's error.
    void register_rail(const std::string& name, NodeDef def, RailParams params = {});
    // The group ratings of a rail block kind (see the top of this file).
    Groups get_rail_groups();

    // --- rail functions ------------------------------------------------------------------
    // With a cart: seats the player in it. With none: unseats the player. A null player does
    // nothing.
    void manage_attachment(const ObjectRef& player, const ObjectRef& cart);
    // The axis the vector mostly runs along (z when x and z are equal), with its sign, and
    // the sign of its y.
    RailDir velocity_to_dir(Vec3 v) const;
    // Where the rail continues from the position's cell for a cart travelling along `dir`:
    // straight on, else to the sides (the driver's left or right key first, once per press:
    // the switch value carries the key taken), each level, climbing or descending. A zero
    // direction: no rail continues.
    RailTurn get_rail_direction(Vec3 pos, RailDir dir, const PlayerControls* ctrl,
                                int old_switch, std::optional<int> railtype) const;
    // Follows the rails from `old_pos` along `old_dir` for `distance` cells (at most
    // path_distance_max): nothing when the cart is where the rails lead, else the position
    // and direction reached.
    std::optional<PathFix> pathfinder(Vec3 pos, Vec3 old_pos, RailDir old_dir, double distance,
                                      const PlayerControls* ctrl, int old_switch,
                                      std::optional<int> railtype) const;
    // The cell holds a rail (of that rail kind when one is given).
    bool is_rail(Pos pos, std::optional<int> railtype = std::nullopt) const;
    // -1 below 0, 1 above, 0 for 0.
    static int get_sign(double z);

    // How many rail queries (get_rail_direction calls, the path correction's included) ran
    // since the package loaded: the benchmark's measure of planning per cell.
    uint64_t rail_queries() const { return rail_queries_; }

private:
    void register_rails();
    void register_cart_item();
    void register_cart_entity();

    // By content id: the `connect_to_raillike` rating of each registered rail, 0 for every
    // other kind (a rail query reads the map's ids, never names).
    std::vector<int> rail_kinds_;
    mutable uint64_t rail_queries_ = 0;
};

}  // namespace tessera::carts
