#pragma once
// The `boats` package: the wooden boat, an item placed on water that becomes the object
// "boats:boat", which one player boards, drives with the movement keys, sets to cruise and
// punches back into an item.
//
// The seat: the rider sits at (0.5, 1, -3) attachment units from the boat, a unit being a
// tenth of a cell (engine offsets are cells), so (0.05, 0.1, -0.3) cells: in the boat, a
// little aft of its middle.
#include <string>
#include <string_view>

#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"
#include "engine/objects/scripted_object.h"

namespace tessera::boats {

class Boats;

class Boat : public ScriptedObject {
public:
    explicit Boat(Boats& boats) : boats_(boats) {}

    std::string driver;  // "" : none
    double v = 0;        // signed speed along the heading, cells per second
    bool removed = false;
    bool auto_ = false;  // cruise

    void on_activate(const std::string& staticdata, double dtime_s) override;
    std::string get_staticdata(StaticReason reason) override;
    void on_rightclick(const ObjectRef& clicker) override;
    bool on_punch(const ObjectRef& puncher, double time_from_last_punch,
                  const ToolCapabilities& tool_caps, Vec3 dir, int damage) override;
    void on_detach_child(const ObjectRef& child) override;
    void on_step(double dtime, const MoveResult& moveresult) override;

private:
    void steer(double dtime);
    void unseat(const ObjectRef& player);
    Boats& boats_;
};

class Boats : public Package {
public:
    static constexpr std::string_view BOAT = "boats:boat";
    // Thrust and the drag balance at this speed, forwards and backwards.
    static constexpr double TOP_SPEED = 5;

    explicit Boats(Game& game) : Package(game) {}
    void load() override;

    Translator S{"boats"};

    // The velocity of speed `s` along the heading `yaw` with vertical speed `y`.
    static Vec3 heading_velocity(double s, double yaw, double y);
    // A block kind rated in the `water` group.
    bool is_water(Pos pos) const;
    // The creative query for the name.
    bool creative(const std::string& name) const;
    // Seated and unseated players for the player model.
    void set_attached(const std::string& name, bool attached);
    void set_animation(const ObjectRef& player, const std::string& name);

private:
    void register_item();
    void register_entity();
};

}  // namespace tessera::boats
