#pragma once
// The `item_drop` package: dropped items near a player go into the player's main list, one at
// a time, with a sound and a small particle; in magnet mode items within a wider radius fly to
// the player first. It also makes a dug block's items burst out of the cell as dropped items
// instead of going to the digger.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/pos.h"
#include "engine/host/package.h"
#include "engine/objects/object_ref.h"

namespace tessera {
class ItemStack;
class Logger;
struct NodeDef;
struct PlayerControls;
}  // namespace tessera

namespace tessera::item_drop {

// The settings, each read once while the package loads (a key's older name counts when the
// new one is unset).
struct Options {
    bool enable_item_pickup = true;
    double pickup_sound_gain = 0.2;
    bool pickup_particle = true;
    double pickup_radius = 0.75;
    double magnet_radius = -1;
    double magnet_time = 5.0;
    // Seconds an item thrown by a player waits before anyone collects it.
    double pickup_age = 0.5;
    bool enable_pickup_key = true;
    bool pickup_keyinvert = true;
    std::string pickup_keytype = "Use";
    bool mouse_pickup = true;
    bool enable_item_drop = true;
    // A pickup age of -1: only items lying perfectly still are collected.
    bool zero_velocity_mode = false;

    bool magnet_mode() const { return magnet_radius > pickup_radius; }
};

// Whether the pickup key `keytype` is held: "Use" the special key, "Sneak", "LeftAndRight"
// (both), "SneakAndRMB" (sneak and place), or a control key by name ("LMB"/"RMB" being dig
// and place); any other name is never held.
bool pickup_key_held(std::string_view keytype, const PlayerControls& controls);

// The image of the particle that shows a pickup of the block kind: an inventory cube of its
// tiles for the cube-like draw styles, else its inventory image or its first tile. "" when
// the kind has no tile.
std::string pickup_particle_image(const NodeDef& def);

// The load report: printed for whoever runs the server when loading took over 0.01 s, else an
// info line of the log.
void report_load_time(Logger& log, double seconds);

class ItemDrop : public Package {
public:
    static constexpr double FIRST_PASS = 3.0;
    static constexpr double PASS = 0.2;
    static constexpr double PASS_AFTER_PICKUP = 0.02;
    static constexpr const char* PICKUP_SOUND = "item_drop_pickup";

    explicit ItemDrop(Game& game);
    void load() override;

    const Options& options() const { return options_; }

    // The hooks; other packages may replace them.
    // Default: false once the item has been collected by the loop.
    std::function<bool(const ObjectRef& item, const ObjectRef& player)> can_pickup;
    // Default: nothing.
    std::function<void(const ObjectRef& item, Vec3 pos, const ObjectRef& player)> before_collect;
    // Default: marks the item as collected.
    std::function<void(const ObjectRef& item, Vec3 pos, const ObjectRef& player)> after_collect;

private:
    void read_options();
    void install_item_kind();
    void schedule_pass(double delay);
    // One pass over the connected players; true when one of them collected an item.
    bool pickup_pass();
    // A player's turn: true when the player collected an item.
    bool turn(const ObjectRef& player);
    bool wants_pickup(const ObjectRef& player);
    bool eligible(const ObjectRef& object) const;
    void collect(const ObjectRef& item, Vec3 pos, const ObjectRef& player);
    void show_pickup_particle(const std::string& itemstring, Vec3 pos);
    void after_flight(const ObjectRef& item, const std::string& player_name);
    // In place of the digger getting them: each item bursts out of the dug cell.
    void spawn_drops(Pos pos, const std::vector<ItemStack>& drops, const ObjectRef& digger);

    Options options_;
};

}  // namespace tessera::item_drop
