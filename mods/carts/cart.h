#pragma once
// The cart object "carts:cart": pushed by punches, ridden, carried along the rails once per
// cell by its step, taken back with a sneak-punch.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/pos.h"
#include "engine/objects/scripted_object.h"
#include "mods/carts/carts.h"

namespace tessera::carts {

class Cart : public ScriptedObject {
public:
    explicit Cart(Carts& carts) : carts_(carts) {}

    std::string driver;    // "" : none
    bool punched = false;  // a push waits for the next step
    Vec3 velocity;         // the pending push (not the object's velocity)
    RailDir old_dir{1, 0, 0};
    std::optional<Vec3> old_pos;  // the last cell handled
    int old_switch = 0;
    std::optional<int> railtype;
    std::vector<ObjectRef> attached_items;
    int sound_handle = 0;  // 0: none
    std::optional<double> sound_ttl;

    void on_activate(const std::string& staticdata, double dtime_s) override;
    std::string get_staticdata(StaticReason reason) override;
    void on_rightclick(const ObjectRef& clicker) override;
    bool on_punch(const ObjectRef& puncher, double time_from_last_punch,
                  const ToolCapabilities& tool_caps, Vec3 dir, int damage) override;
    void on_detach_child(const ObjectRef& child) override;
    void on_step(double dtime, const MoveResult& moveresult) override;

    // The cart's rail work of one step: `dtime` the step's seconds (handed to the rail's
    // on_step), `moved` the seconds its motion covered (what the path correction measures).
    void rail_on_step(double dtime, double moved);
    // The rolling sound, renewed once a second.
    void rail_sound(double dt);

private:
    struct StepState;
    void take_back(const ObjectRef& puncher);
    void stop(StepState& st, bool stop_wiggle);
    void run(StepState& st);
    void limit_speed(StepState& st);
    void collect_items(StepState& st);
    void finish(StepState& st, double dt);
    void call_rail_handler(double dt);

    Carts& carts_;
};

}  // namespace tessera::carts
