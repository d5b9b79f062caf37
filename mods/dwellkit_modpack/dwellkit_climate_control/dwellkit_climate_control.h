#pragma once
// Climate control of the home-decoration family: an air conditioner, a desk fan whose blades
// are a model object that a right-click spins and stops, a lit ceiling fan, a space heater and a
// radiator, with the fan blades they are made from.
#include <string>

#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"
#include "engine/objects/object_ref.h"

namespace tessera::dwellkit_climate_control {

class DwellkitClimateControl : public Package {
public:
    explicit DwellkitClimateControl(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_climate_control"};

    // The model object of the desk fan's blades.
    static constexpr const char* FAN_MODEL = "dwellkit:mesh_desk_fan";

    // Spawns the blades at the cell, turned by the block's facing there.
    ObjectRef add_mesh_desk_fan_entity(Pos pos);
    // The first model object of the blades within 0.1 of the cell's centre (the null handle when
    // there is none). Objects of other kinds lying there (the fan's own dropped item) are not
    // the blades.
    ObjectRef find_mesh_desk_fan(Pos pos) const;
    // The turn of the blades for a facing value, in radians.
    static double fan_yaw(int facing);

private:
    void register_pieces();
    void register_desk_fan();
    void register_recipes();
};

}  // namespace tessera::dwellkit_climate_control
