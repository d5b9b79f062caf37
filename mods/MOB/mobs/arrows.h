#pragma once
// Creature arrows: scripted objects that fly straight without physics and hand what they hit
// to the callbacks of their kind.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/pos.h"
#include "engine/objects/scripted_object.h"

namespace tessera::mobs {

class Mobs;
class MobArrow;

struct MobArrowDef {
    std::string visual;
    std::optional<Vec3> visual_size;
    std::vector<std::string> textures;
    std::optional<double> velocity;  // what shooters give the arrow
    std::function<void(MobArrow&, const ObjectRef& player)> hit_player;
    std::function<void(MobArrow&, const ObjectRef& creature)> hit_mob;
    std::function<void(MobArrow&, const ObjectRef& object)> hit_object;
    std::function<void(MobArrow&, Vec3 pos, const std::string& node)> hit_node;
    bool drop = false;  // a block hit drops an item named like the arrow kind
    Box collisionbox{-0.1, -0.1, -0.1, 0.1, 0.1, 0.1};
    double lifetime = 4.5;
    std::string owner_id;
    std::optional<double> rotate;  // faces its direction of motion with this offset
    int tail = 0;                  // 1: a trail of particles
    std::string tail_texture;
    double tail_size = 5;
    double expire = 0.25;
    int glow = 0;
    // Replace the arrow's own callbacks.
    std::function<void(MobArrow&, const std::string& staticdata, double dtime)> on_activate;
    std::function<void(MobArrow&, const ObjectRef& puncher)> on_punch;
    std::function<void(MobArrow&, double dtime)> on_step;
};

class MobArrow : public ScriptedObject {
public:
    MobArrow(Mobs& mobs, std::shared_ptr<const MobArrowDef> def)
        : mobs_(mobs), def_ptr_(std::move(def)), def_(*def_ptr_) {}

    const MobArrowDef& def() const { return def_; }
    Mobs& mobs() const { return mobs_; }

    double timer = 0;      // seconds flown
    int switch_ = 0;       // 1 once a shooter has fired it
    std::string owner_id;  // the shooter's object id in decimal
    std::optional<Vec3> lastpos;

    // The default step: lifetime, trail, block hits, then object hits.
    void arrow_step(double dtime);

    void on_activate(const std::string& staticdata, double dtime_s) override;
    void on_step(double dtime, const MoveResult& moveresult) override;
    bool on_punch(const ObjectRef& puncher, double time_from_last_punch,
                  const ToolCapabilities& tool_caps, Vec3 dir, int damage) override;
    // None: a stored arrow comes back unfired.
    std::string get_staticdata(StaticReason reason) override;

private:
    Mobs& mobs_;
    std::shared_ptr<const MobArrowDef> def_ptr_;
    const MobArrowDef& def_;
};

// The identity text shooters mark an arrow with.
std::string object_identity(const ObjectRef& o);

}  // namespace tessera::mobs
