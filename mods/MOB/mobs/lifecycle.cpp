// Activation, saving and the life timer of a creature.
#include <cmath>
#include <numbers>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/serialize.h"
#include "engine/host/game.h"
#include "engine/objects/object_table.h"
#include "engine/server/server.h"
#include "mods/MOB/mobs/mob.h"
#include "mods/MOB/mobs/mobs.h"
#include "mods/MOB/mobs/senses.h"

namespace tessera::mobs {

namespace {

// The list is read with 1-based keys, 1 to 6, in the order Box takes its members. A value with
// fewer than six entries, or one that is no list, gives the fallback whole, not a partly filled
// box.
Box to_box(const Value& v, Box fallback) {
    if (v.list_size() < 6) return fallback;
    auto at = [&](int i) { return v.get(Value(i)).as_number(); };
    return Box{at(1), at(2), at(3), at(4), at(5), at(6)};
}

// A field read back must keep the kind of value its default has, and numbers must be finite.
bool fits(const Value& v, const Value& like) {
    // This test comes before the nil one, so an infinity or NaN is refused even for a field that
    // has no default to compare with.
    if (v.is_number() && !std::isfinite(v.as_number())) return false;
    if (like.is_nil()) return true;
    return v.type() == like.type();
}

// Whole health from ceil(min) to floor(max); floor(max) when that is empty, at least 1.
int roll_health(RandomGenerator& rng, double hp_min, double hp_max) {
    // With 4.2 and 4.8, lo is 5 and hi is 4, so the answer is 4 without a roll; with 5 and 10 it
    // is a roll from 5 to 10.
    const int hi = std::max(1, static_cast<int>(std::floor(hp_max)));
    const int lo = static_cast<int>(std::ceil(hp_min));
    if (lo > hi) return hi;
    return rng.next(lo, hi);
}

}  // namespace

Server& Mob::server() const { return mobs_.server(); }

const FieldSlot& MobKind::find_or_add_slot(std::string_view field, RecentSlot& recent) const {
    auto it = slots_.find(field);
    if (it == slots_.end()) {
        const Value key{field};
        const Value& mine = fields.get(key);
        // The index is the map's size before the insertion, so slots count 0, 1, 2 without gaps
        // and can index each creature's own_at_. The kind's own value wins over the class default.
        const FieldSlot s{static_cast<uint32_t>(slots_.size()),
                          mine.is_nil() ? &class_defaults().get(key) : &mine};
        it = slots_.emplace(std::string(field), s).first;
    }
    // Addresses into the map can be kept here because an unordered_map's nodes stay in place when
    // it rehashes.
    recent = {field.data(), field.size(), &it->first, &it->second};
    return it->second;
}

// Unlike slot(), this never adds a slot, so asking about an unknown name leaves the kind
// unchanged.
const FieldSlot* MobKind::find_slot(std::string_view field) const {
    auto it = slots_.find(field);
    return it == slots_.end() ? nullptr : &it->second;
}

const Value& Mob::look_up_own(FieldKey key, const FieldSlot& s) const {
    // Slots are numbered as the kind's names are first asked, so this list may be too short: with
    // 3 entries and index 7 it grows to 8, the new ones unknown. The reference is taken after the
    // resize, which may move the entries.
    if (own_at_.size() <= s.index) own_at_.resize(s.index + 1);
    Own& at = own_at_[s.index];
    if (!at.known) {
        // Marked known before the search, so that a field the creature lacks is remembered too and
        // later reads go straight to the inherited value.
        at = {true, nullptr};
        // Kept for set(), which may write through it: the table is the creature's own.
        if (const Table* own = own_.table_ptr())
            if (auto it = own->find(Value(key.text())); it != own->end())
                at.value = const_cast<Value*>(&it->second);
    }
    return at.value ? *at.value : *s.inherited;
}

void Mob::set(FieldKey key, Value v) {
    const FieldSlot& s = kind_.slot(key);
    if (own_at_.size() <= s.index) own_at_.resize(s.index + 1);
    Own& at = own_at_[s.index];
    // The pointer is cleared together with the erase; left as it was, the next get() would read a
    // freed node.
    if (v.is_nil()) {
        own_.as_table().erase(Value(key.text()));
        at = {true, nullptr};
    } else if (at.value) {
        *at.value = std::move(v);
    } else {
        // Reached when the creature holds no such field or when it was not looked up yet;
        // insert_or_assign serves both, and the pointer noted lets later writes go in place.
        at = {true, &own_.as_table().insert_or_assign(Value(key.text()), std::move(v)).first->second};
    }
}

Value& Mob::own_field(FieldKey key) {
    const FieldSlot& s = kind_.slot(key);
    get(key);  // looks the field up in own_ once
    // The get() above has grown own_at_ past this index and filled the entry, so it can be indexed
    // directly here.
    Own& at = own_at_[s.index];
    if (!at.value)
        at.value = &own_.as_table()
                        .insert_or_assign(Value(key.text()), s.inherited->is_nil() ? Value::table() : *s.inherited)
                        .first->second;
    return *at.value;
}

void Mob::set_health(double health) {
    set("health", health);
    // At 0 or below just the field changes and the object keeps its last hp. Above 0 the object
    // gets a whole number from 1 to the rounded-up maximum: with hp_max 10, health 0.4 gives 1,
    // 7.5 gives 8 and 12.5 gives 10, while the field keeps 12.5.
    if (health > 0) {
        // In doubles first: a stored maximum or health far beyond an int stays in range.
        const double hp_max = std::clamp(std::ceil(num("hp_max")), 1.0, 65535.0);
        object().set_hp(static_cast<int>(std::lround(std::clamp(health, 1.0, hp_max))));
    }
}

void Mob::remove_mob() {
    if (mobs_.settings.mob_active_limit > 0) mobs_.lower_active_count();
    // mob_activate() reads this mark after each hook, to stop when the hook removed the creature.
    removed_ = true;
    object().remove();
}

bool Mob::read_state(const std::string& staticdata) {
    // An empty state returns false without a warning, unlike the failures below.
    if (staticdata.empty()) return false;
    Logger& log = server().log();
    // Checked before deserialize(), so an overlong text is never parsed.
    if (staticdata.size() > MAX_SAVED_STATE) {
        log.warning("mobs: saved state of " + kind_.name + " is too long; a new creature");
        return false;
    }
    std::optional<Value> state = deserialize(staticdata);
    if (!state || !state->is_table()) {
        log.warning("mobs: saved state of " + kind_.name + " does not read; a new creature");
        return false;
    }
    std::string bad;
    for (const auto& [key, value] : state->as_table()) {
        if (!key.is_string() || key.as_string() == "talking") continue;
        // A field known to neither the kind nor the class defaults compares with nil, so any
        // finite value of it is taken.
        const Value& like = kind_.fields.has(key) ? kind_.fields.get(key)
                                                  : class_defaults().get(key);
        // An unfit field is left out and the rest still load, so the result remains true; the
        // names are gathered for one warning.
        if (!fits(value, like)) {
            bad += (bad.empty() ? "" : ", ") + key.as_string();
            continue;
        }
        // A name no creature of the kind asked for has no slot to keep in step; one that
        // comes from hostile data should not make one for every creature of the kind.
        if (kind_.find_slot(key.as_string())) set(key.as_string(), value);
        else own_.set(key, value);
    }
    if (!bad.empty())
        log.warning("mobs: saved state of " + kind_.name + " has unfit fields (defaults taken): " +
                    bad);
    return true;
}

void Mob::on_activate(const std::string& staticdata, double dtime_s) {
    mob_activate(staticdata, dtime_s);
}

void Mob::mob_activate(const std::string& staticdata, double dtime) {
    const MobSettings& st = mobs_.settings;
    const bool limit_on = st.mob_active_limit > 0;
    // Set before the state is read, so a saved active_toggle replaces it. The value 1 makes
    // step_toggle() near the end count the creature in.
    if (limit_on && dtime == 0) set("active_toggle", 1);
    Value saved = Value::table();
    if (read_state(staticdata)) saved = own_;
    // Looks at the saved fields alone, so a tamed creature coming back passes the limit, while a
    // new one does not, even if its kind's default says tamed. With a limit of 10 and 10 active,
    // the next wild one goes.
    if (limit_on && mobs_.active_mobs >= st.mob_active_limit && !saved.get("tamed").truthy()) {
        removed_ = true;
        object().remove();
        return;
    }
    if (st.only_peaceful_mobs && is("type", "monster")) {
        remove_mob();
        return;
    }
    MobDef& defn = *kind_.def;
    // A reference into the definition the whole kind shares: the change to `textures` below stays
    // for later activations.
    Value& def = defn.fields;
    // The current definition decides the model.
    if (def.has("mesh")) {
        set("mesh", def.get("mesh"));
        set("base_mesh", def.get("mesh"));
    }
    const Value colbox = def.has("collisionbox") ? def.get("collisionbox") : get("collisionbox");
    set("collisionbox", colbox);
    if (def.has("selectionbox")) set("selectionbox", def.get("selectionbox"));
    else if (get("selectionbox").is_nil()) set("selectionbox", colbox);
    else set("selectionbox", get("selectionbox"));
    // The look is chosen once; a reloaded creature has base_texture among its own fields and keeps
    // its pick.
    if (!own_.has("base_texture")) {
        Value& textures = def["textures"];
        // A flat list of names counts as one set: {a, b} becomes {{a, b}}, so the roll below picks
        // a whole set. Its first entry is then a list, so it is not wrapped again.
        if (textures.list_size() > 0 && textures.get(Value(1)).is_string())
            textures = Value::list({textures});
        if (const size_t n = textures.list_size(); n > 0)
            set("base_texture", textures.get(Value(static_cast<double>(
                                    server().random().next(1, static_cast<int>(n))))));
        else
            def.set(Value("textures"), Value());  // each activation tries again
        if (def.has("mesh")) set("base_mesh", def.get("mesh"));
        set("base_size", get("visual_size"));
        set("base_colbox", get("collisionbox"));
        set("base_selbox", get("selectionbox"));
    }
    if (!own_.has("base_selbox"))
        set("base_selbox", own_.has("selectionbox") ? own_.get("selectionbox") : get("base_colbox"));
    // Needs the base fields settled above, and must run before set_properties_from_fields(), which
    // hands its results to the object.
    apply_looks(def);
    // Health 0 means not rolled yet; a saved health other than 0 stays. The object's own hp
    // follows in set_properties_from_fields().
    if (num("health") == 0)
        set("health", roll_health(server().random(), num("hp_min"), num("hp_max")));
    set("path", Value(Table{{"way", Value::table()},
                            {"lastpos", Value(Table{{"x", 0}, {"y", 0}, {"z", 0}})},
                            {"stuck", false},
                            {"following", false},
                            {"stuck_timer", 0}}));
    ArmorGroups armor;
    // A table gives one group per string key; anything else is read as a single number for
    // `fleshy`, with 100 as the fallback.
    if (const Value& a = get("armor"); a.is_table()) {
        for (const auto& [k, v] : *a.table_ptr())
            if (k.is_string()) armor[k.as_string()] = static_cast<int>(v.as_int());
    } else {
        armor["fleshy"] = static_cast<int>(a.as_int(100));
    }
    object().set_armor_groups(armor);
    const Vec3 pos = object().get_pos().value_or(Vec3{});
    set("old_y", pos.y);
    set("old_health", get("health"));
    set("standing_in", "air");
    set("standing_on", "air");
    if (!own_.has("nametag") && def.has("nametag")) set("nametag", def.get("nametag"));
    set_properties_from_fields();
    set_yaw(*this, static_cast<double>(server().random().next(-180, 180)) * std::numbers::pi / 180,
            6);
    update_tag(*this);
    set_animation(*this, "stand");
    object().set_texture_mod(text("texture_mods"));
    if (st.remove_far_mobs && is("type", "monster")) {
        set("static_save", false);
        // The object received its properties before the field changed, so the flag is also set
        // there, on a copy that keeps the other properties.
        if (auto props = object().get_properties()) {
            props->static_save = false;
            object().set_properties(*props);
        }
    }
    // A hook that answers false leaves on_spawn_run unset and runs again at the next activation.
    if (kind_.hooks.on_spawn && !flag("on_spawn_run") && kind_.hooks.on_spawn(*this))
        set("on_spawn_run", true);
    // The hook may have removed the creature; going on would count it in.
    if (removed_ || !object().is_valid()) return;
    if (kind_.hooks.after_activate) kind_.hooks.after_activate(*this, staticdata, dtime);
    if (removed_ || !object().is_valid()) return;
    // The saving rule's bookkeeping, as if the state had been asked for at once: the toggle
    // counts the creature in, and a reloaded wild creature may go at its next unload.
    step_toggle();
    set("remove_ok", true);
    if (dtime == 0 || !own_.has("state")) set("state", "stand");
}

void Mob::apply_looks(const Value& def) {
    // Starts from the base fields, not the current ones, so that a child reloaded many times is
    // halved once, not again each time.
    Value textures = get("base_texture");
    Value mesh = get("base_mesh");
    Value size = get("base_size");
    Value colbox = get("base_colbox");
    Value selbox = get("base_selbox");
    if (flag("gotten")) {
        if (def.has("gotten_texture")) textures = def.get("gotten_texture");
        if (def.has("gotten_mesh")) mesh = def.get("gotten_mesh");
    }
    // Comes after `gotten`, so a child's texture wins over the gotten one. A size x of 1.4 becomes
    // 0.7, and a missing one 0.5.
    if (flag("child")) {
        size = Value(Table{{"x", size.get("x").as_number(1) / 2},
                           {"y", size.get("y").as_number(1) / 2}});
        if (const Value& ct = def.get("child_texture"); ct.list_size() > 0)
            textures = ct.get(Value(1));
        colbox = halved_box(colbox);
        selbox = halved_box(selbox);
    }
    // set() with nil would erase the creature's own field, so a missing base leaves it as it is.
    if (!textures.is_nil()) set("textures", textures);
    if (!mesh.is_nil()) set("mesh", mesh);
    set("visual_size", size);
    set("collisionbox", colbox);
    set("selectionbox", selbox);
}

void Mob::set_properties_from_fields() {
    // Begins with the object's present properties, so those not named below keep their values.
    ObjectProperties p = object().get_properties().value_or(ObjectProperties{});
    p.hp_max = std::max(1, static_cast<int>(std::ceil(num("hp_max"))));
    p.physical = flag("physical");
    p.collisionbox = to_box(get("collisionbox"), p.collisionbox);
    // The fallback is the collision box assigned just above, not the old selection box.
    p.selectionbox = to_box(get("selectionbox"), p.collisionbox);
    if (get("visual").is_string()) p.visual = text("visual");
    p.mesh = text("mesh");
    p.textures.clear();
    if (const Value& t = get("textures"); t.is_table())
        for (size_t i = 1; i <= t.list_size(); ++i)
            p.textures.push_back(t.get(Value(static_cast<double>(i))).as_string());
    const Value& size = get("visual_size");
    // The depth repeats x; no z is read from the field.
    p.visual_size = {size.get("x").as_number(1), size.get("y").as_number(1),
                     size.get("x").as_number(1)};
    p.makes_footstep_sound = flag("makes_footstep_sound");
    p.stepheight = num("stepheight");
    p.glow = static_cast<int>(get("glow").as_int(0));
    p.nametag = text("nametag");
    // Saving is on unless the field is a boolean false: nil or another type counts as true.
    p.static_save = !get("static_save").is_bool() || get("static_save").as_bool();
    object().set_properties(p);
    // Done after the properties are handed over, so the object already has its new hp_max.
    const double health = num("health");
    if (health > 0) set_health(health);
}

void Mob::step_toggle() {
    if (mobs_.settings.mob_active_limit <= 0) return;
    // The field holds the next change to the count. A new creature's 1 raises the count and turns
    // to -1; at unload the -1 lowers it and turns back to 1, which is saved for the next
    // activation.
    const double toggle = num("active_toggle");
    if (toggle == 0) return;
    mobs_.active_mobs = std::max(0, mobs_.active_mobs + static_cast<int>(toggle));
    set("active_toggle", -toggle);
}

std::string Mob::saved_state(bool flip_toggle) const {
    Value state = own_;
    state.set(Value("remove_ok"), true);
    state.set(Value("state"), "stand");
    if (is("drawtype", "side")) state.set(Value("rotate"), std::numbers::pi / 2);
    // A counted creature holds -1, so 1 is written and a reload counts it in. mob_staticdata()
    // passes false because step_toggle() has already turned the sign.
    if (flip_toggle && mobs_.settings.mob_active_limit > 0 && num("active_toggle") != 0)
        state.set(Value("active_toggle"), -num("active_toggle"));
    return serialize(state);
}

std::string Mob::get_staticdata(StaticReason reason) {
    // A periodic save and the end of a run leave the creature as it is; the state written is
    // the one an unload would leave, so that a restart keeps wild animals too.
    if (reason != StaticReason::Unload) return saved_state(true);
    return mob_staticdata(reason);
}

std::string Mob::mob_staticdata(StaticReason) {
    step_toggle();
    // A lifetimer of 20000 or more exempts a creature, here as in mob_expire().
    if (mobs_.settings.remove_far_mobs && flag("remove_ok") && !is("type", "npc") &&
        !is("state", "attack") && !flag("tamed") && num("lifetimer") < 20000) {
        remove_mob();
        // None of the creature's own fields are written, so one activated from this state starts
        // from the defaults.
        return serialize(Value(Table{{"remove_ok", true}, {"static_save", true}}));
    }
    attack = {};
    following = {};
    set("remove_ok", true);
    set("state", "stand");
    return saved_state(false);
}

void Mob::mob_expire(Vec3 pos, double dtime) {
    // With remove_far_mobs on, the timer does not run; mob_staticdata() removes creatures at
    // unload instead.
    if (is("type", "npc") || flag("tamed") || is("state", "attack") ||
        num("lifetimer") >= 20000 || mobs_.settings.remove_far_mobs)
        return;
    const double left = num("lifetimer") - dtime;
    set("lifetimer", left);
    if (left > 0) return;
    // A player within 15 puts the end off: the timer restarts at 20 and the search is made again
    // when that has run out.
    for (const ObjectRef& o : server().objects().objects_inside_radius(pos, 15))
        if (o.is_player()) {
            set("lifetimer", 20);
            return;
        }
    effect(server(), pos, 15, "tzo_particles_smoke.png", 2, 4, 2, 0);
    remove_mob();
}

BlastAnswer Mob::on_blast(int damage) {
    // The hook replaces the punch below entirely, so it has to apply any damage itself.
    if (kind_.hooks.on_blast) {
        kind_.hooks.on_blast(*this, damage);
        return BlastAnswer{false, false, {}};
    }
    ToolCapabilities caps;
    caps.full_punch_interval = 1.0;
    caps.damage_groups["fleshy"] = damage;
    // The creature is its own puncher, and the time passed equals the full punch interval set
    // above.
    object().punch(object(), 1.0, caps, std::nullopt);
    return BlastAnswer{false, false, {}};
}

void Mob::on_rightclick(const ObjectRef& clicker) {
    if (kind_.hooks.on_rightclick) kind_.hooks.on_rightclick(*this, clicker);
}

}  // namespace tessera::mobs
