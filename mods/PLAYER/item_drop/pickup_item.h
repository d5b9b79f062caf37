#pragma once
// The dropped-item kind while item pickup is loaded: the base package's burning item with the
// two marks of the pickup loop. In magnet mode an item flying to a player keeps its course:
// its own step changes neither its velocity nor its acceleration.
#include "mods/default/item_entity.h"

namespace tessera::item_drop {

class PickupItem : public default_::BurningItem {
public:
    PickupItem(Server& server, bool keeps_course)
        : BurningItem(server), keeps_course_(keeps_course) {}

    void on_step(double dtime, const MoveResult& moveresult) override;

    // Collected once by the loop: never again.
    bool picked() const { return picked_; }
    void set_picked(bool on) { picked_ = on; }
    // Flying to a player.
    bool is_magnet_item() const { return magnet_item_; }
    void set_magnet_item(bool on) { magnet_item_ = on; }

private:
    bool keeps_course_;
    bool picked_ = false;
    bool magnet_item_ = false;
};

}  // namespace tessera::item_drop
