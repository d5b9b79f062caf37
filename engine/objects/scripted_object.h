#pragma once
// The scripted part of an object: a kind registered through Registry::register_entity makes
// instances of a ScriptedObject subclass, and the object table calls their callbacks.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/content/item_stack.h"
#include "engine/objects/object_ref.h"

namespace tessera {

struct Collision {
    enum class Type { Node, Object };
    Type type = Type::Node;
    int axis = 0;      // 0 x, 1 y, 2 z
    Pos node_pos;      // Node: the cell hit
    ObjectRef object;  // Object: the object hit
    Vec3 old_velocity;
    Vec3 new_velocity;
};

// What the motion of one step met.
struct MoveResult {
    bool touching_ground = false;
    bool collides = false;
    bool standing_on_object = false;
    std::vector<Collision> collisions;
    // Seconds of motion the step simulated: the step's length up to MAX_MOTION_TIME
    // (motion.h), 0 for an object that follows its parent. What the object moved this step is
    // its velocity over this time, not over the step's.
    double motion_time = 0;
};

// The scripted object's answer to an explosion.
struct BlastAnswer {
    bool damage = true;     // the explosion still damages it
    bool knockback = true;  // the explosion still pushes it
    std::vector<ItemStack> drops;
};

// Why an object's saved state is asked for.
enum class StaticReason {
    Save,      // a periodic save: the object stays in play and must be left exactly as it was
    Unload,    // its section left the active area: the object leaves play right after
    Shutdown,  // the end of the run: stored, back after a restart
};

class ScriptedObject {
public:
    virtual ~ScriptedObject();

    // The object this instance is the scripted part of (set before on_activate).
    const ObjectRef& object() const { return object_; }
    // The kind name it was made for.
    const std::string& name() const { return name_; }

    // dtime_s: seconds since it was stored (0 for a new object).
    virtual void on_activate(const std::string& staticdata, double dtime_s);
    virtual void on_step(double dtime, const MoveResult& moveresult);
    // true: handled, the engine applies no damage.
    virtual bool on_punch(const ObjectRef& puncher, double time_from_last_punch,
                          const ToolCapabilities& tool_caps, Vec3 dir, int damage);
    virtual void on_rightclick(const ObjectRef& clicker);
    // Runs when the health reaches 0, before the object is removed.
    virtual void on_death(const ObjectRef& killer);
    virtual std::string get_staticdata(StaticReason reason);
    virtual void on_attach_child(const ObjectRef& child);
    virtual void on_detach_child(const ObjectRef& child);
    virtual void on_detach(const ObjectRef& parent);
    virtual BlastAnswer on_blast(int damage);
    // What the console's view of the object shows besides its saved state, as key and value
    // pairs in order; none unless a kind adds some. Must leave the object as it is.
    using ReportFields = std::vector<std::pair<std::string, std::string>>;
    virtual void report(ReportFields& fields) const;

private:
    friend class ObjectTable;
    ObjectRef object_;
    std::string name_;
};

}  // namespace tessera
