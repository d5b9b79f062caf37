/*
 * Writes particles and spawners as event lines and keeps the spawners that still run, keyed by id.
 * Starting a spawner records its line first and then stores the definition with a countdown that
 * step() runs down. An entry leaves by deletion, by expiry, or with its player or object, and only
 * deletion records an event. Fields such as glow or an attachment are left out of the line at
 * their defaults.
 */
#include "engine/media/particles.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "engine/media/events.h"

namespace tessera {

namespace {

void add_look(std::string& out, const std::string& texture, const std::string& node, int glow) {
    if (!texture.empty()) append_field(out, "texture", texture);
    if (!node.empty()) append_field(out, "node", node);
    if (glow != 0) append_field(out, "glow", std::to_string(glow));
}

void add_extras(std::string& out, bool collision_removal, const FrameAnimation& a) {
    if (collision_removal) out += " collision_removal";
    if (!a.is_set()) return;
    // Two positive ints and their commas take far less than the first two thirds of this buffer,
    // so write_number() still has the 32 bytes it needs.
    char buf[3 * 32];
    char* p = std::to_chars(buf, buf + 32, a.frame_width).ptr;
    *p++ = ',';
    p = std::to_chars(p, p + 32, a.frame_height).ptr;
    *p++ = ',';
    p = write_number(p, a.length);
    append_field(out, "animation", std::string_view(buf, static_cast<size_t>(p - buf)));
}

// Appends " key=(x,y,z)" as vec_text writes the vector, without a text of its own.
void append_vec(std::string& out, std::string_view key, const Vec3& v) {
    char buf[3 * 32 + 4];
    append_field(out, key, std::string_view(buf, static_cast<size_t>(write_vec(buf, v) - buf)));
}

void append_number(std::string& out, std::string_view key, double v) {
    char buf[32];
    append_field(out, key, std::string_view(buf, static_cast<size_t>(write_number(buf, v) - buf)));
}

}  // namespace

void Particles::add_particle(const ParticleDef& d) {
    std::string t = "add";
    add_look(t, d.texture, d.node, d.glow);
    append_field(t, "pos", vec_text(d.pos));
    if (d.velocity != Vec3{}) append_field(t, "velocity", vec_text(d.velocity));
    if (d.acceleration != Vec3{}) append_field(t, "acceleration", vec_text(d.acceleration));
    append_field(t, "expirationtime", number_text(d.expirationtime));
    append_field(t, "size", number_text(d.size));
    if (d.collisiondetection) t += " collisiondetection";
    if (d.vertical) t += " vertical";
    add_extras(t, d.collision_removal, d.animation);
    events_.record("particle", d.playername, std::move(t));
}

int Particles::add_particlespawner(const ParticleSpawnerDef& d) {
    // The temporary copy selects the rvalue overload, so both forms share one path and the
    // caller's definition is left unchanged.
    return add_particlespawner(ParticleSpawnerDef(d));
}

int Particles::add_particlespawner(ParticleSpawnerDef&& d) {
    int id = next_id_++;
    std::string t;
    t.reserve(128 + d.texture.size() + d.node.size());
    t += "spawner ";
    t += std::to_string(id);
    append_field(t, "amount", std::to_string(d.amount));
    append_number(t, "time", d.time);
    add_look(t, d.texture, d.node, d.glow);
    append_vec(t, "minpos", d.minpos);
    append_vec(t, "maxpos", d.maxpos);
    if (d.attached != 0) append_field(t, "attached", std::to_string(d.attached));
    add_extras(t, d.collision_removal, d.animation);
    // Has to come before the definition is moved into running_, since the player name is read from
    // it here.
    events_.record("particle", d.playername, std::move(t));
    // A time of 0 or less becomes -1, the mark step() takes as endless; leaving 0 in place would
    // end the spawner at the first step.
    const double remaining = d.time > 0 ? d.time : -1.0;
    running_.emplace(id, Running{std::move(d), remaining});
    return id;
}

bool Particles::delete_particlespawner(int id) {
    auto it = running_.find(id);
    if (it == running_.end()) return false;
    // Recorded before the erase because the player name lives in the entry being removed.
    events_.record("particle", it->second.def.playername, "delete " + std::to_string(id));
    running_.erase(it);
    return true;
}

void Particles::step(double dtime) {
    if (dtime <= 0) return;
    for (auto it = running_.begin(); it != running_.end();) {
        Running& r = it->second;
        if (r.remaining >= 0) {
            r.remaining -= dtime;
            // With 0.5 seconds left and steps of 0.3, the first leaves 0.2 and the second gives
            // -0.1. The entry must go in this same pass, as a negative value left behind would
            // read as endless.
            if (r.remaining <= 0) {
                it = running_.erase(it);
                continue;
            }
        }
        ++it;
    }
}

void Particles::forget_player(std::string_view name) {
    // An empty name marks spawners shown to everyone, so matching on it would remove those.
    if (name.empty()) return;
    std::erase_if(running_, [&](const auto& kv) { return kv.second.def.playername == name; });
}

void Particles::forget_object(uint32_t id) {
    // Likewise, 0 marks spawners attached to nothing.
    if (id == 0) return;
    std::erase_if(running_, [&](const auto& kv) { return kv.second.def.attached == id; });
}

const ParticleSpawnerDef* Particles::spawner(int id) const {
    auto it = running_.find(id);
    // The pointer leads into the map's own entry: it survives the adding of other spawners but
    // dangles once this one is removed.
    return it == running_.end() ? nullptr : &it->second.def;
}

std::vector<int> Particles::spawner_ids() const {
    std::vector<int> out;
    out.reserve(running_.size());
    for (const auto& kv : running_) out.push_back(kv.first);
    // The hash map has no useful order, so the promised ascending order comes from this sort.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace tessera
