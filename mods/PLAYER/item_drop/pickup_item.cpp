#include "mods/PLAYER/item_drop/pickup_item.h"

namespace tessera::item_drop {

void PickupItem::on_step(double dtime, const MoveResult& moveresult) {
    if (!keeps_course_ || !magnet_item_) {
        BurningItem::on_step(dtime, moveresult);
        return;
    }
    const ObjectRef self = object();
    const std::optional<Vec3> velocity = self.get_velocity();
    const std::optional<Vec3> acceleration = self.get_acceleration();
    BurningItem::on_step(dtime, moveresult);
    // Ground friction and the like would bend the flight; what the step changed is undone.
    if (!self.is_valid()) return;
    if (velocity) self.set_velocity(*velocity);
    if (acceleration) self.set_acceleration(*acceleration);
}

}  // namespace tessera::item_drop
