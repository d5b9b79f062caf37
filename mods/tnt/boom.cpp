// The explosion routine: merge, blast pass, write-back, blast callbacks, flames, objects,
// thrown drops and effects, in the order the blast protocol promises.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/content/drops.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/env/env.h"
#include "engine/media/particles.h"
#include "engine/media/sound.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/scripted_object.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/liquid.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/tnt/blast_internal.h"

namespace tessera::tnt {

namespace {

std::string vec_text(Vec3 v) { return vec_to_string(v); }
std::string cell_text(Pos p) { return pos_to_string(p); }

// A missing value passes, since boom() fills it in later. Infinity and NaN fail the isfinite()
// test; zero is accepted.
bool valid_radius(const std::optional<double>& r) { return !r || (std::isfinite(*r) && *r >= 0); }

// One drop of N of these is lost.
int loss_ratio(const std::string& name) {
    // With a ratio of 3, add_drop() draws from 1 to 3 and drops the stack on a 1, so about a third
    // is lost. Zero means nothing is.
    if (name == "default:cobble") return 3;
    if (name == "default:dirt") return 4;
    return 0;
}

}  // namespace

// `def` is changed in place: the caller finds the default or capped radius and the damage radius
// in it afterwards.
void Tnt::boom(Vec3 pos, ExplosionDef& def) {
    Server& s = server();
    // Checked before anything is touched, so a bad radius leaves the world, the sounds and `def`
    // as they were.
    if (!valid_radius(def.radius) || !valid_radius(def.damage_radius)) {
        s.log().warning("tnt.boom: radius and damage radius must be finite and not negative; "
                        "no explosion at " + vec_text(pos));
        return;
    }
    // The order matters: default first, then the cap, then the damage radius, which is derived
    // from the capped value. With no radius given, the blast gets 1 and the damage radius 2.
    if (!def.radius) def.radius = 1;
    if (*def.radius > MAX_BLAST_RADIUS) {
        s.log().warning("tnt.boom: radius " + std::to_string(*def.radius) + " cut to " +
                        std::to_string(MAX_BLAST_RADIUS));
        def.radius = MAX_BLAST_RADIUS;
    }
    if (!def.damage_radius) def.damage_radius = 2 * *def.radius;
    const Pos c = pos.round();
    World& w = s.world();
    std::string owner;
    // Read now because the block pass replaces the centre and removes its metadata.
    if (const NodeMeta* m = w.find_meta(c)) owner = m->get_string("owner");

    SimpleSound sound{def.sound};
    SoundParams params;
    params.pos = pos;
    params.gain = 2.5;
    // Radius 3 is heard 60 away; from 6.4 upwards the limit of 128 applies.
    params.max_hear_distance = std::min(20 * *def.radius, 128.0);
    s.sounds().play(sound, params, true);

    auto [drops, radius] = block_phase(pos, def, owner);
    // The damage radius grows with the merge. Eight explosives of radius 3 give radius 6, so a
    // damage radius of 6 becomes 6 / 3 × 6 = 12. The lower bound of 1 keeps a radius of zero from
    // dividing by zero.
    const double damage_radius = (radius / std::max(1.0, *def.radius)) * *def.damage_radius;
    // Objects come before the thrown drops: their answers may still add to `drops`, and the items
    // spawned next are not caught by this blast.
    entity_physics(pos, damage_radius, drops);
    // With drops disabled nothing is thrown, but the collection still chooses the debris texture
    // below.
    if (!def.disable_drops) eject_drops(drops, pos, radius);
    add_effects(pos, radius, drops);
    s.log().action("A TNT explosion occurred at " + vec_text(pos) + " with radius " +
                   std::to_string(radius));
}

// Uses up the explosives in the 5 × 5 × 5 cube around the centre and returns the incoming count
// plus those found. They become air here, so the main pass neither sets them off nor turns them
// into drops.
int Tnt::merge_scan(Pos c, const ExplosionDef& def, const std::string& owner, int count) {
    Server& s = server();
    World& w = s.world();
    // True just when block_phase() found the centre protected and passed in 1 without placing a
    // marker.
    const bool centre_counted = count > 0 && !def.explode_center;
    VoxelBuffer vm(w, c - Pos{2, 2, 2}, c + Pos{2, 2, 2});
    std::vector<ContentId> merged;
    // An explosive may be unregistered, as tnt:tnt is when the setting is off, so names without an
    // id and a definition are left out.
    for (const char* name : {"tnt:tnt", "tnt:tnt_burning", "tnt:boom"})
        if (auto id = s.registry().find_id(name); id && s.registry().find_node(name))
            merged.push_back(*id);
    std::vector<Pos> cleared;
    const VoxelArea& a = vm.area();
    for (size_t i = 0; i < vm.data().size(); ++i) {
        if (std::find(merged.begin(), merged.end(), vm.data()[i]) == merged.end()) continue;
        const Pos p = a.position(i);
        const bool protected_cell =
            !def.ignore_protection && s.routines().is_protected(p, owner);
        // The protected centre was counted already; its burning block is used up all the same.
        if (protected_cell && !(p == c && centre_counted)) continue;
        if (!(p == c && centre_counted)) ++count;
        vm.data()[i] = CONTENT_AIR;
        cleared.push_back(p);
    }
    // Writing the buffer changes the nodes alone; metadata and timers of the emptied cells have to
    // be removed separately.
    vm.write();
    for (Pos p : cleared) w.remove_meta_and_timer(p);
    return count;
}

std::pair<DropCollection, int> Tnt::block_phase(Vec3 pos, const ExplosionDef& def,
                                                const std::string& owner) {
    Server& s = server();
    World& w = s.world();
    const Pos c = pos.round();
    // How the centre enters the count: explode_center starts it at 1, a protected centre sets it
    // to 1, and otherwise the tnt:boom marker is placed there for merge_scan() to count.
    int count = def.explode_center ? 1 : 0;
    if (!def.explode_center && !def.ignore_protection) {
        if (s.routines().is_protected(c, owner))
            count = 1;  // counted as explode_center would, the marker left out
        else
            w.set_node(c, Node{"tnt:boom"});
    }
    count = merge_scan(c, def, owner, count);
    // Volume grows with the count, so the radius grows with its cube root, rounded down. Three
    // explosives of radius 3 give 3 × 1.44 = 4.33, so 4. 1.0 / 3 lies slightly below a third, so
    // 64 of them come out just under 12 and give 11, which the tests expect.
    const int radius =
        static_cast<int>(std::floor(*def.radius * std::pow(static_cast<double>(count), 1.0 / 3)));

    // Read after merge_scan() has written, so merged explosives are already air in this buffer.
    VoxelBuffer vm(w, c - Pos{radius, radius, radius}, c + Pos{radius, radius, radius});
    Blast b{def, owner, c, radius, vm, {}, {}, {}, {}, 0};
    // Without the fire package the id stays 0, and destroy() then treats flammable blocks like
    // ordinary ones.
    if (auto id = s.registry().find_id("fire:basic_flame")) b.flame_id = *id;
    PcgRandom rng(blast_seed());
    const VoxelArea& a = vm.area();
    const int64_t r2max = static_cast<int64_t>(radius) * radius;
    for (int z = -radius; z <= radius; ++z)
        for (int y = -radius; y <= radius; ++y)
            for (int x = -radius; x <= radius; ++x) {
                // Drawn before the distance test, so each cell uses one number whether or not it
                // is hit.
                const int t = rng.next(80, 125);
                const int64_t r2 = static_cast<int64_t>(x) * x + y * y + z * z;
                // Roughens the edge without square roots. Cells within 0.89 of the radius are hit
                // whatever the draw, since t is at most 125. With radius 3, a cell at distance 3
                // needs t × 9 ≤ 900, so t from 80 to 100 hits: 21 draws of 46. The centre is
                // tested apart, because a blast of radius 0 must spare it.
                const bool hit = r2 == 0 ? radius >= 1 : r2max * 100 >= t * r2;
                if (!hit) continue;
                const Pos p = c + Pos{x, y, z};
                const size_t i = a.index(p);
                const ContentId id = vm.data()[i];
                if (id == CONTENT_AIR || id == CONTENT_IGNORE) continue;
                destroy(b, p, i);
            }
    // The nodes are written first, so the liquid, falling and callback steps below see the
    // finished crater.
    vm.write();
    for (Pos p : b.cleared) w.remove_meta_and_timer(p);
    s.liquids().queue_area(a.MinEdge, a.MaxEdge);

    // The reach passes the blast cube: what stood on the rim of the crater loses its support.
    const double fall_reach = 1.4 * radius;
    const int reach = static_cast<int>(std::ceil(fall_reach));
    // y is the outer loop and rises, so a lower block falls before the one resting on it is
    // checked and a whole column comes down in one pass.
    for (int y = -reach; y <= reach; ++y)
        for (int z = -reach; z <= reach; ++z)
            for (int x = -reach; x <= reach; ++x)
                if (x * x + y * y + z * z < fall_reach * fall_reach)
                    s.objects().check_single_for_falling(c + Pos{x, y, z});

    for (Pos p : b.blast_queue) {
        // The id comes from the buffer, where destroy() left queued cells unchanged, even if the
        // falling checks have altered the world since.
        const ContentId id = vm.data()[a.index(p)];
        // The callback's strength is R² / d²: with radius 3 and distance 2 it is 9 / 4 = 2.25. The
        // minimum of 1 avoids a division by zero at the centre.
        const double d2 = std::max(1.0, static_cast<double>((p - c).x * (p - c).x +
                                                            (p - c).y * (p - c).y +
                                                            (p - c).z * (p - c).z));
        for (const ItemStack& drop : blocks_[id].on_blast(p, r2max / d2))
            add_drop(b.drops, drop, true);
    }
    // The buffer write runs no constructors, so the flames' timers are started here. It has to
    // follow the removal of old state, which would otherwise wipe the new timers.
    if (const NodeDef* flame = s.registry().find_node("fire:basic_flame"); flame && flame->on_construct)
        for (Pos p : b.flame_queue) flame->on_construct(p);
    s.log().action("TNT owned by " + owner + " detonated at " + cell_text(c) + " with radius " +
                   std::to_string(radius));
    return {std::move(b.drops), radius};
}

// Decides the fate of one cell; the first case that fits wins. A protected cell stays, an unknown
// block vanishes without drops, a block with a callback is queued, a flammable one becomes flame,
// and the rest turn into drops and air.
void Tnt::destroy(Blast& b, Pos p, size_t i) {
    Server& s = server();
    if (!b.def.ignore_protection && s.routines().is_protected(p, b.owner)) return;
    const ContentId id = b.buffer.data()[i];
    // The id indexes the block table, so its range is checked before the entry is read.
    if (id >= blocks_.size() || !blocks_[id].known) {
        b.buffer.data()[i] = CONTENT_AIR;
        b.cleared.push_back(p);
        return;
    }
    const BlockInfo& info = blocks_[id];
    // The block stays in place and is not listed in `cleared`, so its metadata is still there for
    // the callback; a chest's contents depend on this.
    if (info.on_blast && !b.def.ignore_on_blast) {
        b.blast_queue.push_back(p);
        return;
    }
    // A block turned into flame yields no drops.
    if (info.flammable && b.flame_id != 0) {
        b.buffer.data()[i] = b.flame_id;
        b.flame_queue.push_back(p);
        b.cleared.push_back(p);
        return;
    }
    const NodeDef& def = s.registry().node(id);
    for (const ItemStack& drop : get_node_drops(def, Node{info.name}, "", s.random()))
        add_drop(b.drops, drop);
    b.buffer.data()[i] = CONTENT_AIR;
    b.cleared.push_back(p);
}

// Keyed by name, wear and metadata, so a worn tool or a written book comes out as itself.
void Tnt::add_drop(DropCollection& drops, const ItemStack& stack, bool handed) {
    if (stack.empty()) return;
    // The loss is drawn once for the whole stack and not per item. Handed drops are exempt and use
    // up no random number.
    if (const int n = loss_ratio(stack.name());
        !handed && n > 0 && server().random().next(1, n) == 1)
        return;
    // The two lists stay apart because eject_drops() caps the blocks' own drops at one stack but
    // throws handed ones whole.
    std::vector<ItemStack>& part = handed ? drops.handed : drops.own;
    for (ItemStack& have : part)
        if (have.can_merge(stack)) {
            // The merged count may pass the stack limit: two stacks of 99 wood become 198, and
            // eject_drops() splits them again.
            have.set_count(have.count() + stack.count());
            return;
        }
    part.push_back(stack);
}

void Tnt::entity_physics(Vec3 pos, double damage_radius, DropCollection& drops) {
    Server& s = server();
    for (const ObjectRef& o : s.objects().objects_inside_radius(pos, damage_radius)) {
        const auto opos = o.get_pos();
        if (!opos) continue;
        const double dist = (*opos - pos).length();
        // Distances below one cell count as one, which bounds the damage at 4 × the damage radius.
        // With a damage radius of 6, an object at distance 3 takes 4 / 3 × 6 = 8, and one at the
        // very edge takes 4.
        const double d = std::max(1.0, dist);
        const double damage = (4 / d) * damage_radius;
        if (o.is_player()) {
            // Pushes straight away from the centre at 2 × damage radius / d, so speed 4 at
            // distance 3 with a damage radius of 6. At distance zero there is no direction to push
            // in.
            if (dist > 0) o.add_velocity((*opos - pos) * ((2 / d) * damage_radius / dist));
            o.set_hp(std::max(0, o.get_hp() - static_cast<int>(std::lround(damage))));
            continue;
        }
        ScriptedObject* e = o.entity();
        if (!e) continue;
        // The object is asked first, and its answer decides on knockback, damage and extra drops.
        const BlastAnswer answer = e->on_blast(static_cast<int>(std::lround(damage)));
        if (answer.knockback)
            o.set_velocity(calc_velocity(pos, *opos, o.get_velocity().value_or(Vec3{}),
                                         10 * damage_radius));
        // Validity is checked again because the object's own callback, or the knockback, may have
        // left it removed.
        if (answer.damage && o.is_valid() && o.get_armor_groups().count("immortal") == 0) {
            ToolCapabilities caps;
            // The interval equals the time passed to punch(), so the blow counts as fully charged.
            caps.full_punch_interval = 1.0;
            caps.damage_groups["fleshy"] = static_cast<int>(std::lround(damage));
            o.punch(o, 1.0, caps);
        }
        for (const ItemStack& drop : answer.drops) add_drop(drops, drop, true);
    }
}

Vec3 Tnt::calc_velocity(Vec3 from, Vec3 to, Vec3 old, double power) {
    // Equal points give no direction and would divide by zero, so the old velocity is returned
    // unchanged.
    if (from == to) return old;
    const Vec3 diff = to - from;
    const double dist = diff.length();
    RandomGenerator& rng = server().random();
    auto jitter = [&rng] { return rng.next(0, 32767) / 32768.0 - 0.5; };
    // Speed is power / distance, with distances below 1 counted as 1, added to the old velocity:
    // power 60 at distance 3 adds 20. Each axis then gets a random shift between -0.5 and just
    // under 0.5.
    Vec3 v = diff * (1 / dist) * (power / std::max(dist, 1.0)) + old;
    v = v + Vec3(jitter(), jitter(), jitter());
    // Scales the whole vector down to length 250, which keeps its direction.
    if (const double len = v.length(); len > 250) v = v * (250 / len);
    return v;
}

void Tnt::eject_drops(const DropCollection& drops, Vec3 pos, int radius) {
    Server& s = server();
    RandomGenerator& rng = s.random();
    // The largest bundle is R² items: at radius 3, twenty items come out as 9, 9 and 2.
    const uint32_t bundle = static_cast<uint32_t>(radius) * static_cast<uint32_t>(radius);
    for (const bool handed : {false, true})
        for (const ItemStack& stack : handed ? drops.handed : drops.own) {
        const uint32_t max = stack.get_stack_max(s.registry());
        uint32_t n = handed ? stack.count() : std::min(stack.count(), max);
        while (n > 0) {
            // For radius 0 the bundle is 0; without the minimum of 1, `n` would not shrink and the
            // loop would not end.
            const uint32_t take = std::max(1u, std::min({bundle, n, max}));
            ItemStack part = stack;
            part.set_count(take);
            ObjectRef obj = s.objects().spawn_item(rand_pos(pos, radius), part);
            if (obj.is_valid()) {
                obj.set_acceleration({0, -10, 0});
                obj.set_velocity(Vec3(rng.next(-3, 3), rng.next(0, 10), rng.next(-3, 3)));
            }
            n -= take;
        }
    }
}

// Tries five random spots at the centre's height and takes the first in a loaded, known node that
// can be walked through. If none fits, the centre itself is returned.
Vec3 Tnt::rand_pos(Vec3 center, int radius) {
    Server& s = server();
    RandomGenerator& rng = s.random();
    for (int tries = 0; tries < 5; ++tries) {
        Vec3 p(center.x + rng.next(-radius, radius), center.y, center.z + rng.next(-radius, radius));
        const auto node = s.world().get_node_or_nil(p.round());
        if (!node) continue;
        const NodeDef* def = s.registry().find_node(node->name);
        if (def && node->name != "ignore" && !def->walkable) return p;
    }
    return center;
}

void Tnt::add_effects(Vec3 pos, int radius, const DropCollection& drops) {
    Server& s = server();
    ParticleDef flash;
    flash.pos = pos;
    flash.expirationtime = 0.4;
    flash.size = 10 * radius;
    flash.texture = "tnt_boom.png";
    flash.glow = 15;
    s.particles().add_particle(flash);

    // Half the edge of the cube in which smoke and debris start, so that cube is as wide as the
    // radius.
    const Vec3 half(radius / 2.0, radius / 2.0, radius / 2.0);
    ParticleSpawnerDef smoke;
    smoke.amount = 64;
    smoke.time = 0.5;
    smoke.minpos = pos - half;
    smoke.maxpos = pos + half;
    smoke.minvel = {-10, -10, -10};
    smoke.maxvel = {10, 10, 10};
    smoke.minexptime = 1;
    smoke.maxexptime = 2.5;
    smoke.minsize = radius * 3;
    smoke.maxsize = radius * 5;
    smoke.texture = "tnt_smoke.png";
    s.particles().add_particlespawner(smoke);

    // The debris looks like what was blown up. A larger stack replaces the texture if its item is
    // a node; on a tie the earlier one stays, and with no node among the drops the default texture
    // remains.
    std::string texture = "tnt_blast.png";
    std::string node;
    uint32_t most = 0;
    for (const bool handed : {false, true})
        for (const ItemStack& stack : handed ? drops.handed : drops.own) {
        if (stack.count() <= most) continue;
        most = stack.count();
        if (const NodeDef* def = s.registry().find_node(stack.name())) {
            node = def->name;
            if (!def->tiles.empty()) texture = def->tiles.front().name;
        }
    }
    ParticleSpawnerDef debris;
    debris.amount = 64;
    debris.time = 0.1;
    debris.minpos = pos - half;
    debris.maxpos = pos + half;
    debris.minvel = {-3, 0, -3};
    debris.maxvel = {3, 5, 3};
    debris.minacc = debris.maxacc = {0, -10, 0};
    debris.minexptime = 0.8;
    debris.maxexptime = 2.0;
    debris.minsize = radius * 0.33;
    debris.maxsize = radius;
    debris.collisiondetection = true;
    debris.texture = texture;
    debris.node = node;
    s.particles().add_particlespawner(debris);
}

}  // namespace tessera::tnt
