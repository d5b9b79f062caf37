#pragma once
// The death compass package: a player who died gets a compass on respawn that points to the
// place of death while it lies in the hotbar, shows the distance while in hand, and crunches
// once the player comes within reach of the place (or the time runs out).
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera {
class ObjectRef;
class ItemStack;
}  // namespace tessera

namespace tessera::death_compass {

class DeathCompass : public Package {
public:
    static constexpr const char* DIR_PREFIX = "death_compass:dir";
    static constexpr const char* INACTIVE = "death_compass:inactive";
    // A compass stops pointing once its target is closer than this.
    static constexpr double REACH = 5;
    static constexpr int HOTBAR_SLOTS = 8;

    explicit DeathCompass(Game& game) : Package(game) {}
    void load() override;

    // "1 hour, 2 minutes, 5 seconds" (full) or "1 hour and 2 minutes" (short).
    std::string time_text(double seconds, bool full) const;
    // The image number 0..15 of a target seen from `from` looking at `yaw` (radians).
    static int bearing_index(Vec3 from, double yaw, Vec3 target);
    // The compass after one update for its player: turned, or deactivated.
    ItemStack update_compass(const ItemStack& stack, const ObjectRef& player);

    // Read once while loading.
    double duration = 0;  // 0: no limit
    bool automatic = true;
    double hud_x = 0.5, hud_y = 0.72;
    uint32_t hud_color = 0xFFFF00;

    Translator S{"death_compass"};

private:
    struct DeathRecord {
        int count = 0;
        Vec3 pos;
    };
    struct PlayerState {
        int sound = -1;  // the ticking's handle
        std::optional<int> hud;
        std::string warned_target;  // the last stored target warned about
    };

    void read_settings();
    void register_items();
    void on_die(const ObjectRef& player);
    bool on_respawn(const ObjectRef& player);
    void on_leave(const ObjectRef& player);
    void step_player(const ObjectRef& player);
    void start_ticking(const std::string& name);
    void stop_ticking(const std::string& name);
    void crunch(const std::string& name);
    void show_distance(const ObjectRef& player, const ItemStack& compass);
    void remove_distance(const std::string& name);
    // The compass's stored target; nothing when it does not read or lies beyond the map.
    std::optional<Vec3> stored_target(const std::string& name, const ItemStack& compass);
    ItemStack deactivated() const;
    std::string documentation() const;

    std::map<std::string, DeathRecord, std::less<>> deaths_;
    std::map<std::string, PlayerState, std::less<>> players_;
};

}  // namespace tessera::death_compass
