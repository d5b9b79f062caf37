#pragma once
// The `tzo_bows` package: the bow, drawn through three stages while the dig button stays down
// and shot when it goes up, and its arrows, objects that fly under gravity, strike the nearest
// creature or player, stick in walkable blocks and can be picked up again.
//
// The draw is timed by the microsecond clock (Clocks::process_seconds × 10⁶): the key-event
// package measures holds by the same clock.
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/content/item_stack.h"
#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/core/value.h"
#include "engine/host/package.h"
#include "engine/objects/scripted_object.h"


namespace tessera::tzo_bows {

class TzoBows;

inline constexpr std::string_view BOW = "tzo_bows:bow";
inline constexpr std::string_view ARROW = "tzo_bows:arrow";
inline constexpr std::string_view ARROW_BOX = "tzo_bows:arrow_box";
inline constexpr std::string_view ARROW_ENTITY = "tzo_bows:arrow_entity";

inline constexpr double BOW_CHARGE_TIME_HALF = 200000;  // µs: stage 1
inline constexpr double BOW_CHARGE_TIME_FULL = 500000;  // µs: stage 2 and a full shot
inline constexpr double BOW_MAX_SPEED = 40;             // cells/s of a full shot
inline constexpr int BOW_DURABILITY = 125;              // shots
inline constexpr double GRAVITY = 9.81;
inline constexpr double ARROW_TIMEOUT = 60;        // seconds a stuck arrow lasts
inline constexpr double STUCK_RECHECK_TIME = 5;    // seconds between looks at its block
inline constexpr double YAW_OFFSET = -std::numbers::pi / 2;  // direction's yaw to the model's

// One arrow in flight or stuck in a block. The fields are what a shot sets and the saved
// state keeps.
class Arrow : public ScriptedObject {
public:
    explicit Arrow(TzoBows& bows) : bows_(bows) {}

    std::optional<Vec3> lastpos;  // where the previous step ended
    std::optional<Vec3> startpos;
    double damage = 1;
    bool is_critical = false;
    bool stuck = false;
    std::optional<double> stucktimer;
    std::optional<double> stuckrechecktimer;
    std::optional<Pos> stuckin;
    ObjectRef shooter;  // the null handle: none
    double viscosity = 0;
    double deflection_cooloff = 0;

    void on_activate(const std::string& staticdata, double dtime_s) override;
    void on_step(double dtime, const MoveResult& moveresult) override;
    bool on_punch(const ObjectRef& puncher, double time_from_last_punch,
                  const ToolCapabilities& tool_caps, Vec3 dir, int damage) override;
    std::string get_staticdata(StaticReason reason) override;

private:
    // Each returns true when the step ends there (the arrow is gone or stays as it is).
    bool stuck_step(Vec3 pos, double dtime);
    bool hit_step(Vec3 pos, double dtime);
    void block_step(Vec3 pos);
    void orient();
    void damage_particles(Vec3 pos) const;
    // Drops the arrow as an item (unless the world is creative) and removes it.
    void spawn_item(Vec3 pos);

    TzoBows& bows_;
};

class TzoBows : public Package {
public:
    explicit TzoBows(Game& game) : Package(game) {}
    void load() override;

    Translator S{"tzo_bows"};

    // The draw of each drawing player: the clock reading (µs) when it began, and the hotbar
    // slot (0-based) that held the bow then. In memory only; set and cleared together. A
    // start that is not a number (written by other code) shoots as undrawn.
    std::map<std::string, Value, std::less<>> bow_load;
    std::map<std::string, int, std::less<>> bow_index;

    // Launches an arrow of the item `arrow_item` (the object kind `arrow_item` + "_entity")
    // from `pos` along the unit direction `dir` at `power` cells/s; the null handle, with
    // nothing played, when no object could be made.
    ObjectRef shoot_arrow(const std::string& arrow_item, Vec3 pos, Vec3 dir, double yaw,
                          const ObjectRef& shooter, double power = BOW_MAX_SPEED,
                          double damage = 3, bool is_critical = false);

    // The first stack of the main list whose item is rated `ammo_bow`, with its 0-based slot.
    std::optional<std::pair<ItemStack, size_t>> get_arrow(const ObjectRef& player) const;
    // Shoots from the player's eyes along the look with one arrow of the main list (none is
    // taken under the creative query); whether an arrow left.
    bool player_shoot_arrow(const ObjectRef& player, double power, double damage,
                            bool is_critical);
    void reset_bow_state(const ObjectRef& player, bool also_reset_bows);
    // Every drawn bow of the main list becomes the idle bow.
    void reset_bows(const ObjectRef& player);

    // The key-event package's hold and release events.
    void on_hold(const ObjectRef& player, const std::string& key);
    void on_release(const ObjectRef& player, const std::string& key);

    // The microsecond clock: whole microseconds.
    double clock_us() const;
    bool creative(const std::string& name) const;
    static bool is_drawn_bow(std::string_view item);

private:
    // The item playing `role` in the creature set's item map.
    std::string item_role(const char* role, const char* fallback) const;
    void register_bows();
    void register_arrow();
    void step_players();
};

}  // namespace tessera::tzo_bows
