#pragma once
// The home-decoration framework `dwellkit_common`, the table `dwellkit`: every piece of the
// family is registered through `register_`, which names it "dwellkit:" + name whichever
// package calls it and fills in the family's defaults (light and orientation modes, an info
// text, owned storage with a locked twin, two-cell placement). Beside it: the place handlers of
// two-cell pieces, beds and banisters, the ceiling test of hanging pieces, the box-shape makers,
// shared wood tiles and tints, two craft items and their recipes; ovens that burn fuel and
// cook, the water streams of taps and showers, and the seating hook.
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"
#include "mods/dwellkit_modpack/dwellkit_common/box_shapes.h"

namespace tessera::default_ {
class Default;
}
namespace tessera::creative {
class Creative;
}

namespace tessera::dwellkit_common {

// The storage of a piece.
struct InventoryDef {
    std::optional<int> size;  // slots of the block list "main"; none: no list, no screen
    std::string uidesc;       // the piece's own screen; "": the built-in one for `size`
    bool locked = false;      // owned: owner on placing, access through the interaction check
    bool lockable = false;    // a locked twin "…_locked" is registered besides the piece
};

// The second cell of a two-cell piece, in one direction only. "placeholder", "air" (or no
// value) leave it as plain air; any other value is the block kind set there with the same facing.
struct Expand {
    std::optional<std::string> top, right, forward;
};

// A block-kind definition with the framework's own fields, which never reach the block kind.
// The draw style "normal" counts as not given (it is the block-kind default).
struct FurnitureDef : NodeDef {
    std::optional<InventoryDef> inventory;
    // Written into the block's "infotext" on construction; the owner text builds on it.
    std::optional<std::string> infotext;
    std::optional<Expand> expand;
    // Run last by the after-dig handler that `expand` installs.
    std::function<void(Pos)> after_unexpand;
};

// What the ceiling test found for a hanging piece.
struct Ceiling {
    bool isceiling = false;  // the pointed face is the underside of the pointed block
    Pos target;
};

// A cooking appliance. Fields left unset get their defaults, which `register_furnace` writes
// back into the caller's definition.
struct FurnaceDef {
    std::optional<std::string> description;  // "Furnace"
    // Six tiles each: top, bottom, the three sides, the front (+y, -y, +x, -x, +z, -z).
    std::vector<Tile> tiles, tiles_active;
    // Replaces both tile lists: a text with two "%s", the first filled with "top", "bottom",
    // "side" (three times) or "front", the second with "" or, on the active front, "_active".
    std::optional<std::string> tile_format;
    std::optional<std::string> fire_fg;  // "default_furnace_fire_fg.png"
    std::optional<std::string> fire_bg;  // "default_furnace_fire_bg.png"
    std::optional<int> output_slots;     // 4
    std::optional<int> output_width;     // 2
    // Seconds of cooking per second of burning.
    std::optional<double> cook_speed;  // 1
    std::optional<Groups> groups;
    std::optional<NodeSounds> sounds;
    // Applied last to both kinds' definitions (a box shape, for instance).
    std::function<void(FurnitureDef&)> extra_nodedef_fields;
};

// A stream of falling water from a fixture's outlet, given as for facing 0 (x across, y up, z
// forward); the facing turns it.
struct StreamDef {
    Vec3 outlet;
    std::pair<double, double> velocity_x;  // min, max
    double velocity_y = 0;
    std::pair<double, double> velocity_z;  // min, max
    double spread = 0;  // half-width of the square in which particles start
    bool die_on_collision = false;
};

// Offsets (dx, 0, dz) of the neighbour cells at the same height.
using FacingTable = std::array<Pos, 4>;                   // by facing 0..3
using WallSideTable = std::array<std::optional<Pos>, 6>;  // by wall side; 0, 1 have none

class Dwellkit : public Package {
public:
    explicit Dwellkit(Game& game);
    void load() override;

    Translator S{"dwellkit_common"};

    // --- registration ---------------------------------------------------------------------
    // Registers the block kind "dwellkit:" + name from a copy of `def` (the caller's definition
    // is not changed). A storage size without a built-in screen or own `uidesc`, and an `expand`
    // naming other than exactly one direction, stop the load naming the package and the piece.
    void register_(const std::string& name, const FurnitureDef& def);
    // The storage step of `register_`: consumes `inventory` from `work`, wraps its callbacks
    // and, for a lockable piece, registers the locked twin made from `caller`.
    void handle_inventory(const std::string& name, FurnitureDef& work, const FurnitureDef& caller);
    // The built-in storage screen for a slot count (none for the counts without one).
    static std::optional<std::string> builtin_screen(int slots, const default_::Default& d);

    // --- shared looks ------------------------------------------------------------------------
    Tile plain_wood, mahogany_wood, white_wood, dark_wood, lux_wood;
    // Opaque tint colours.
    std::string color_black = "#303030";
    std::string color_dark_grey = "#606060";
    std::string color_med_grey = "#a0a0a0";
    // The framework package's folder.
    std::string modpath;
    const NodeboxMakers nodebox{};
    const BoxMakers box{};

    // --- placement ---------------------------------------------------------------------------
    static constexpr FacingTable fdir_to_right{Pos{1, 0, 0}, Pos{0, 0, -1}, Pos{-1, 0, 0},
                                               Pos{0, 0, 1}};
    static constexpr FacingTable fdir_to_left{Pos{-1, 0, 0}, Pos{0, 0, 1}, Pos{1, 0, 0},
                                              Pos{0, 0, -1}};
    static constexpr FacingTable fdir_to_fwd{Pos{0, 0, 1}, Pos{1, 0, 0}, Pos{0, 0, -1},
                                             Pos{-1, 0, 0}};
    static constexpr WallSideTable wall_fdir_to_right{std::nullopt, std::nullopt,  Pos{-1, 0, 0},
                                                      Pos{1, 0, 0}, Pos{0, 0, -1}, Pos{0, 0, 1}};
    static constexpr WallSideTable wall_fdir_to_left{std::nullopt,  std::nullopt, Pos{1, 0, 0},
                                                     Pos{-1, 0, 0}, Pos{0, 0, 1}, Pos{0, 0, -1}};
    static constexpr WallSideTable wall_fdir_to_fwd{std::nullopt, std::nullopt, Pos{0, 0, -1},
                                                    Pos{0, 0, 1}, Pos{1, 0, 0}, Pos{-1, 0, 0}};

    // Place handlers of two-cell pieces: refused silently (the stack comes back unchanged)
    // unless both cells are free. `second`: what goes into the second cell (see Expand).
    ItemStack stack_vertically(ItemStack stack, const ObjectRef& placer, const PointedThing& pt,
                               const std::string& first, const std::optional<std::string>& second);
    // Second cell to the right (dir true) or in front (false) of the look facing.
    ItemStack stack_sideways(ItemStack stack, const ObjectRef& placer, const PointedThing& pt,
                             const std::string& first, const std::optional<std::string>& second,
                             bool dir);
    // Two cells high; the right-wing pair instead while sneaking or beside a left wing.
    ItemStack stack_wing(ItemStack stack, const ObjectRef& placer, const PointedThing& pt,
                         const std::string& first, const std::optional<std::string>& second,
                         const std::string& rw_first, const std::optional<std::string>& rw_second);

    // A regular bed's headboard cell, king-size merge (placement mode) or bunk (trybunks; one
    // item of `stack` is taken). True when a placed bed was refused and removed, so that the
    // placer keeps the item.
    bool bed_expansion(Pos pos, const ObjectRef& placer, ItemStack& stack, const PointedThing& pt,
                       bool trybunks = false);
    // The lower bed of a bunk below `pos` becomes a regular bed again.
    void unextend_bed(Pos pos);
    // The place callback of banisters: horizontal or diagonal from the cells around.
    ItemStack place_banister(ItemStack stack, const ObjectRef& placer, const PointedThing& pt);

    // Where a hanging piece goes, or nothing when the placement must not go on. A pointed block
    // with a right-click callback takes the click instead; what it hands back replaces `stack`.
    std::optional<Ceiling> find_ceiling(ItemStack& stack, const ObjectRef& placer,
                                        const PointedThing& pt);

    // --- ovens -------------------------------------------------------------------------------
    // Registers "dwellkit:" + name (inactive), its "_active" kind, both locked twins and the
    // periodic action that burns and cooks once a second.
    void register_furnace(const std::string& name, FurnaceDef& def);

    // --- water streams and seats -----------------------------------------------------------
    // Starts the cell's stream with its looped sound, or stops the running one.
    void start_particle_spawner(Pos pos, const Node& node, const StreamDef& def,
                                const std::string& sound);
    // Stops the cell's stream, if any, and clears its state.
    void stop_particle_spawner(Pos pos);
    // The kitchen chairs' seating hook: sitting down is no part of this game, so nothing
    // happens.
    void sit(Pos, const Node&, const ObjectRef&) {}

private:
    // The emitter and sound a stream of this run started; stored handles that are not here
    // come from an earlier run and name nothing of ours.
    struct StreamHandles {
        int active = 0, sound = 0;
    };
    std::map<Pos, StreamHandles> streams_;

    void load_placement();
    void load_craft_items();
    void install_expansion(const std::string& name, FurnitureDef& work);
    void install_owner_callbacks(const std::string& name, FurnitureDef& work);
    ItemStack place_two_cells(ItemStack stack, const ObjectRef& placer, const PointedThing& pt,
                              Pos target, Pos second_cell, const std::string& first,
                              const std::optional<std::string>& second, int facing);

    default_::Default* default_ = nullptr;
    creative::Creative* creative_ = nullptr;
};

}  // namespace tessera::dwellkit_common
