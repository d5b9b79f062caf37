#pragma once
// One creature: the scripted object every registered kind makes. A field is looked up first
// on the creature, then on its kind, then in the class defaults; only what the creature set on
// itself is saved.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/value.h"
#include "engine/objects/scripted_object.h"
#include "mods/MOB/mobs/environment.h"
#include "mods/MOB/mobs/mob_def.h"

namespace tessera {
class Server;
}

namespace tessera::mobs {

class Mobs;

// Saved states longer than this are not read: the creature starts anew.
constexpr size_t MAX_SAVED_STATE = 64 * 1024;
// Seconds between two cell probes.
constexpr double NODE_PROBE_INTERVAL = 0.25;

class Mob : public ScriptedObject {
public:
    // The kind is shared: a second registration of its name leaves existing creatures theirs.
    Mob(Mobs& mobs, std::shared_ptr<const MobKind> kind)
        : mobs_(mobs), kind_ptr_(std::move(kind)), kind_(*kind_ptr_) {}

    const Value& get(FieldKey key) const {
        const FieldSlot& s = kind_.slot(key);
        if (s.index < own_at_.size()) [[likely]] {
            const Own& at = own_at_[s.index];
            if (at.known) [[likely]]
                return at.value ? *at.value : *s.inherited;
        }
        return look_up_own(key, s);
    }
    double num(FieldKey key, double fallback = 0) const { return get(key).as_number(fallback); }
    bool flag(FieldKey key) const { return get(key).truthy(); }
    std::string text(FieldKey key) const { return get(key).as_string(); }
    // Whether the field holds this text (without copying it).
    bool is(FieldKey key, std::string_view value) const { return get(key).as_string() == value; }
    // Writes the creature's own field (nil takes it away: the kind's answer shows again).
    void set(FieldKey key, Value v);
    // The creature's own field, to change in place (taking a copy of the kind's answer first
    // when it holds none, an empty table when the kind has none either): for records such as
    // `path` that change a little every step. Good until the field is set to nil.
    Value& own_field(FieldKey key);
    // What the creature set on itself.
    const Value& own() const { return own_; }
    const MobKind& kind() const { return kind_; }
    Mobs& mobs() const { return mobs_; }
    Server& server() const;

    // The framework's health; the object's own follows it while it is above 0.
    double health() const { return num("health"); }
    void set_health(double health);

    // Targets: handles, never saved.
    ObjectRef attack;
    ObjectRef following;
    // The seated player (none while unridden).
    ObjectRef driver;
    // The animation playing (not saved).
    std::string current_animation;
    DeathCause cause_of_death;
    // The block kind last found for a name, with its `liquid` rating, kept while the registry
    // is unchanged: falling asks for the blocks a creature stands in and on every step.
    struct KnownBlock {
        std::string name;
        const NodeDef* def = nullptr;
        int liquid = 0;
        uint64_t revision = ~uint64_t{0};
    };
    KnownBlock known_in, known_on;

    void mob_activate(const std::string& staticdata, double dtime);
    std::string mob_staticdata(StaticReason reason);
    void mob_expire(Vec3 pos, double dtime);
    void remove_mob();  // removed, lowering the active count

    void on_activate(const std::string& staticdata, double dtime_s) override;
    void on_step(double dtime, const MoveResult& moveresult) override;
    std::string get_staticdata(StaticReason reason) override;
    BlastAnswer on_blast(int damage) override;
    // Always handled (true): the framework's own punch handling takes the damage.
    bool on_punch(const ObjectRef& puncher, double time_from_last_punch,
                  const ToolCapabilities& tool_caps, Vec3 dir, int damage) override;
    void on_rightclick(const ObjectRef& clicker) override;
    // A rider taken off by anyone (leaving, dying, shutdown) is unseated here.
    void on_detach_child(const ObjectRef& child) override;
    void report(ReportFields& fields) const override;

private:
    // Reads a saved state into the creature; false for one that does not read.
    bool read_state(const std::string& staticdata);
    void apply_looks(const Value& def);
    void set_properties_from_fields();
    // The saving rule's steps 3 to 5 on a copy of the own fields.
    std::string saved_state(bool flip_toggle) const;
    void step_toggle();
    void probe_cells(Vec3 pos);
    void behaviour_tick(Vec3 pos, double dtime, bool attacking);
    // get() for a field not yet looked up in own_.
    const Value& look_up_own(FieldKey key, const FieldSlot& s) const;

    Mobs& mobs_;
    std::shared_ptr<const MobKind> kind_ptr_;
    const MobKind& kind_;
    // Written only through set() (which keeps own_at_ in step) or under a name no creature of
    // the kind has asked for yet.
    Value own_ = Value::table();
    // By field slot, whether the creature holds the field itself: a creature reads dozens of
    // fields a step, and searching three tables by name cost more than all else it does.
    // Pointers into own_ stay valid while the field is there (the table's nodes do not move).
    struct Own {
        bool known = false;  // not yet looked up in own_
        Value* value = nullptr;  // null: the creature holds none
    };
    mutable std::vector<Own> own_at_;
    bool removed_ = false;
};

}  // namespace tessera::mobs
