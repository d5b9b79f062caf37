#pragma once
// Dropped items that burn.
// Part of the `default` table (see default.h).
#include <optional>
#include <string>

#include "engine/objects/dropped_item.h"

namespace tessera {
class Server;
}

namespace tessera::default_ {

// The dropped-item kind of the game: the engine's dropped item, whose flammable stacks burn
// up in lava at once and in igniting blocks by chance. Registered under "__builtin:item";
// a package that changes the kind further derives from this one.
class BurningItem : public DroppedItem {
public:
    // Seconds between fire checks of a flammable item.
    static constexpr double IGNITE_INTERVAL = 10.0;

    explicit BurningItem(Server& server) : server_(server) {}

    void set_item(std::optional<std::string> itemstring = std::nullopt) override;
    void on_step(double dtime, const MoveResult& moveresult) override;

    // The `flammable` rating of the stack it carries (0: none recorded); kept in memory only.
    int flammable() const { return flammable_; }
    // Seconds since the last fire check.
    double ignite_timer() const { return ignite_timer_; }

protected:
    Server& server() const { return server_; }
    // Removes the item with the smoke sound and a puff of smoke.
    void burn_up(Vec3 pos);

private:
    Server& server_;
    int flammable_ = 0;
    double ignite_timer_ = 0;
};

struct ItemEntity {};

}  // namespace tessera::default_
