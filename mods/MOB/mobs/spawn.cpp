// Spawn rules: the periodic (or load-time) block actions that bring creatures into the world,
// and add_mob, which makes one creature after the count checks.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/setting_table.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/objects/object_table.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/light.h"
#include "engine/world/world.h"
#include "mods/MOB/mobs/behaviour.h"
#include "mods/MOB/mobs/environment.h"
#include "mods/MOB/mobs/mob.h"
#include "mods/MOB/mobs/mobs.h"
#include "mods/MOB/mobs/senses.h"

namespace tessera::mobs {

namespace {

// One piece of a per-kind setting as a number; a negative or non-finite one counts as none.
std::optional<double> piece_number(std::string_view piece) {
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    if (piece.empty()) return std::nullopt;
    const std::string text(piece);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole piece has to be a number: "5x" counts as none, not as 5.
    if (end != text.c_str() + text.size() || !std::isfinite(v) || v < 0) return std::nullopt;
    return v;
}

// The chance a rule runs at: the nearest whole number, at least 1.
int effective_chance(double chance, double multiplier) {
    const double c = std::round(chance * multiplier);
    // Written as a negated comparison so that NaN also ends up as 1. A chance of 3 with a
    // multiplier of 0.1 rounds to 0 and becomes 1; very large results stop at the int maximum, as
    // the cast would otherwise be undefined.
    if (!(c >= 1)) return 1;
    return c >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                : static_cast<int>(c);
}

// A kind's box from its fields: {x1, y1, z1, x2, y2, z2}.
struct Room {
    // `wx` and `wz` are widths in cells; `height` counts the layers above the first, so 0 still
    // means one layer is checked.
    int wx = 1, wz = 1, height = 0;
};

Room room_of(const Value& box) {
    auto at = [&](int i, double d) { return box.get(Value(i)).as_number(d); };
    const double x1 = at(1, -0.25), y1 = at(2, -0.25), z1 = at(3, -0.25);
    const double x2 = at(4, 0.25), y2 = at(5, 0.25), z2 = at(6, 0.25);
    Room r;
    // Rounds up to whole cells: a box 1.4 wide and 1.9 tall needs a width of 2 and a height of 1,
    // that is two layers.
    r.wx = std::max(1, static_cast<int>(std::ceil(x2 - x1)));
    r.wz = std::max(1, static_cast<int>(std::ceil(z2 - z1)));
    r.height = std::max(0, static_cast<int>(std::ceil(y2 - y1)) - 1);
    return r;
}

// The offsets a width covers around the spawn cell: odd widths centred, even ones reaching one
// further on the positive side.
std::pair<int, int> span(int w) {
    // Width 3 gives -1 to 1, width 2 gives 0 to 1 and width 4 gives -1 to 2.
    if (w % 2 == 1) return {-(w - 1) / 2, (w - 1) / 2};
    return {-(w / 2 - 1), w / 2};
}

// What a registered rule needs at run time, held by a shared pointer in its action. Light and
// height bounds are inclusive, while a total that has reached `aoc` already blocks the spawn.
struct Rule {
    std::string name;
    std::vector<std::string> neighbors;
    double min_light, max_light, chance, aoc, min_height, max_height;
    std::optional<bool> day_toggle;
    SpawnHook on_spawn;
};

// The checks every spawn runs, in order, after the rule-kind ones; `wider` the object count of
// the wider area when the action has one.
void try_spawn(Mobs& mobs, const Rule& r, Pos pos, const Node& node, std::optional<int> wider) {
    Server& s = mobs.server();
    const MobSettings& st = mobs.settings;
    if (!mobs.spawning_mobs.count(r.name) || !s.registry().find_entity(r.name)) return;
    if (st.mob_active_limit > 0 && mobs.active_mobs >= st.mob_active_limit) return;
    if (mobs.spawn_dez_check(pos, node, r.name)) return;
    // Only the periodic action supplies this count; the load-time one passes nothing and skips the
    // check.
    if (wider && *wider >= st.max_objects_per_block) return;
    const Vec3 at{double(pos.x), double(pos.y), double(pos.z)};
    const MobCount count = mobs.count_mobs(at, r.name);
    if (!count.player_present || count.total >= r.aoc) return;
    if (r.day_toggle) {
        // Time of day as a fraction of 24000: 0.5 is 12000 and counts as day. Both 4500 and 19500
        // themselves count as night.
        const double tod = s.env().time_of_day() * 24000;
        const bool day = tod > 4500 && tod < 19500;
        if (day != *r.day_toggle) return;
    }
    // The creature goes above the matched block, so height, light, protection and player distance
    // are all judged for this cell.
    const Pos cell{pos.x, pos.y + 1, pos.z};
    if (cell.y < r.min_height || cell.y > r.max_height) return;
    const std::optional<int> light = get_node_light(s.world(), cell, s.env().time_of_day());
    if (!light || *light < r.min_light || *light > r.max_light) return;
    if (!st.mobs_spawn_protected && s.routines().is_protected(cell, "")) return;
    const Vec3 centre{double(cell.x), double(cell.y), double(cell.z)};
    for (const ObjectRef& p : s.objects().players())
        if (const std::optional<Vec3> pp = p.get_pos();
            pp && pp->distance(centre) <= st.mob_nospawn_range)
            return;
    const MobKind* kind = mobs.kind(r.name);
    if (!kind) return;
    // A kind that sets no box of its own is measured by the class default.
    const Value& box = kind->fields.has("collisionbox") ? kind->fields.get("collisionbox")
                                                         : class_defaults().get("collisionbox");
    const Room room = room_of(box);
    const auto [x0, x1] = span(room.wx);
    const auto [z0, z1] = span(room.wz);
    const Registry& reg = s.registry();
    for (int dy = 0; dy <= room.height; ++dy)
        for (int dz = z0; dz <= z1; ++dz)
            for (int dx = x0; dx <= x1; ++dx) {
                const std::string name =
                    node_ok(s, Pos{cell.x + dx, cell.y + dy, cell.z + dz}, mobs.fallback_node);
                const NodeDef* def = reg.find_node(name);
                // One unknown or walkable block anywhere in the room cancels the spawn; blocks
                // that are not walkable, air or otherwise, leave it free.
                if (!def || def->walkable) return;
            }
    // An even width has its middle between two cells: width 2 covers offsets 0 and 1, so the
    // creature is placed half a block further along that axis.
    const Vec3 spot{centre.x + (room.wx % 2 == 0 ? 0.5 : 0), centre.y + 0.5,
                    centre.z + (room.wz % 2 == 0 ? 0.5 : 0)};
    const ObjectRef made = s.objects().add_entity(spot, r.name);
    Mob* mob = dynamic_cast<Mob*>(made.entity());
    // The hook runs last, on a creature that already exists, and is skipped when the entity is not
    // a Mob.
    if (mob && r.on_spawn) r.on_spawn(*mob, spot);
}

}  // namespace

std::string number_text(double v) {
    char buf[40];
    // Whole numbers below 1e15 print without decimals, such as 7000; others get up to 14
    // significant digits.
    if (std::abs(v) < 1e15 && v == std::floor(v))
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%.14g", v);
    return buf;
}

std::string cut_utf8(std::string_view text, size_t max) {
    if (text.size() <= max) return std::string(text);
    size_t end = max;
    // Back over continuation bytes to the start of the character the cut falls in.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

// `chance` and `aoc` come in as the rule's values and are overwritten by the setting where a piece
// is valid. False means the setting leaves the chance at 0 and the rule must not be registered.
bool Mobs::apply_spawn_setting(const std::string& name, double& chance, double& aoc) {
    Server& s = server();
    SettingTable& table = s.setting_table();
    // A kind may have several rules, so its setting is declared only the first time.
    if (!table.declared(name))
        table.declare("mobs", {{name, SettingType::Text, "", 0, 0,
                                "Spawn chance and count of this kind (\"chance,count\"; 0: none)"}});
    const std::optional<std::string> text = s.settings().get(name);
    if (!text) return true;
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text->size()) {
        const size_t comma = text->find(',', start);
        const std::string piece =
            text->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Empty pieces are dropped, not kept as blanks, so ",5" has one piece and sets the chance
        // to 5.
        if (!piece.empty()) pieces.push_back(piece);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (pieces.size() > 0)
        if (auto v = piece_number(pieces[0])) chance = *v;
    if (pieces.size() > 1)
        if (auto v = piece_number(pieces[1])) aoc = *v;
    if (chance == 0) {
        s.log().warning("[mobs] " + name + " has spawning disabled");
        return false;
    }
    s.log().action("[mobs] Chance setting for " + name + " changed to " + number_text(chance) +
                   " (total: " + number_text(aoc) + ")");
    return true;
}

void Mobs::spawn_specific(const std::string& name, const std::vector<std::string>& nodes,
                          const std::vector<std::string>& neighbors, double min_light,
                          double max_light, double interval, double chance, double aoc,
                          double min_height, double max_height, std::optional<bool> day_toggle,
                          SpawnHook on_spawn, bool map_load) {
    // The kind must already have its record in `spawning_mobs`; otherwise the rule is ignored.
    if (!settings.mobs_spawn || !spawning_mobs.count(name)) return;
    if (!apply_spawn_setting(name, chance, aoc)) return;
    // add_mob reads this as its limit. There is one record per kind, so the last rule registered
    // sets it.
    spawning_mobs[name].set(Value("aoc"), aoc);
    auto rule = std::make_shared<Rule>(Rule{name, neighbors, min_light, max_light, chance, aoc,
                                            min_height, max_height, day_toggle,
                                            std::move(on_spawn)});
    // Worked out once here, so a later change of the multiplier does not reach rules already
    // registered.
    const int run_chance = effective_chance(chance, settings.mob_chance_multiplier);
    Env& env = server().env();
    if (map_load) {
        LoadAction a;
        a.name = name + "_spawning";
        a.label = name + " spawning";
        a.nodenames = nodes;
        a.run_at_every_load = false;
        // The load action is given no chance or neighbours, so both are tested here, the cheap
        // random roll before the search. Both kinds of action capture `this`, so the Mobs object
        // has to outlive them.
        a.action = [this, rule, run_chance](Pos pos, const Node& node, double) {
            Server& s = server();
            if (s.random().next(1, run_chance) != 1) return;
            if (!s.world().find_node_near(pos, 1, rule->neighbors)) return;
            try_spawn(*this, *rule, pos, node, std::nullopt);
        };
        env.register_lbm(std::move(a));
        return;
    }
    PeriodicAction a;
    a.label = name + " spawning";
    a.nodenames = nodes;
    a.neighbors = neighbors;
    a.interval = interval;
    a.chance = run_chance;
    // No runs are made up for time missed.
    a.catch_up = false;
    a.action = [this, rule](Pos pos, const Node& node, int, int wider) {
        try_spawn(*this, *rule, pos, node, wider);
    };
    env.register_abm(std::move(a));
}

// Takes the maximum light before the minimum, while spawn_specific wants the minimum first; the
// call swaps them. The interval is fixed at 30 and the neighbour at air.
void Mobs::register_spawn(const std::string& name, const std::vector<std::string>& nodes,
                          double max_light, double min_light, double chance,
                          double active_object_count, double max_height,
                          std::optional<bool> day_toggle) {
    spawn_specific(name, nodes, {"air"}, min_light, max_light, 30, chance, active_object_count,
                   -31000, max_height, day_toggle);
}

void Mobs::spawn(const MobSpawnDef& d) {
    spawn_specific(d.name, d.nodes, d.neighbors, d.min_light, d.max_light, d.interval, d.chance,
                   d.active_object_count, d.min_height, d.max_height, d.day_toggle, d.on_spawn,
                   d.on_map_load);
}

// Has two kinds of failure: nullopt when a check refuses the creature, and a null pointer when
// adding it gave no Mob. Callers must test both before using the result.
std::optional<Mob*> Mobs::add_mob(Vec3 pos, const AddMobDef& def) {
    Server& s = server();
    auto record = spawning_mobs.find(def.name);
    if (record == spawning_mobs.end() || !s.registry().find_entity(def.name)) return std::nullopt;
    if (settings.mob_active_limit > 0 && active_mobs >= settings.mob_active_limit)
        return std::nullopt;
    const MobCount count = count_mobs(pos, def.name);
    if (!count.player_present) return std::nullopt;
    const double limit = record->second.get("aoc").as_number(1);
    // `ignore_count` lifts only this limit; the overall active limit and the need for a player
    // nearby still hold.
    if (!def.ignore_count && count.total >= limit) return std::nullopt;
    Mob* mob = dynamic_cast<Mob*>(s.objects().add_entity(pos, def.name).entity());
    if (!mob) return nullptr;
    if (def.child) show_as_child(*mob, *mob);
    if (!def.owner.empty()) {
        mob->set("tamed", true);
        mob->set("owner", def.owner);
    }
    if (!def.nametag.empty()) {
        // Shortened before it is stored, so the field and the tag shown by update_tag agree.
        mob->set("nametag", cut_utf8(def.nametag, MAX_TAG_BYTES));
        update_tag(*mob);
    }
    return mob;
}

}  // namespace tessera::mobs
