#include "engine/media/particles.h"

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
    if (a.is_set())
        append_field(out, "animation", std::to_string(a.frame_width) + "," +
                                           std::to_string(a.frame_height) + "," +
                                           number_text(a.length));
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
    int id = next_id_++;
    std::string t = "spawner " + std::to_string(id);
    append_field(t, "amount", std::to_string(d.amount));
    append_field(t, "time", number_text(d.time));
    add_look(t, d.texture, d.node, d.glow);
    append_field(t, "minpos", vec_text(d.minpos));
    append_field(t, "maxpos", vec_text(d.maxpos));
    if (d.attached != 0) append_field(t, "attached", std::to_string(d.attached));
    add_extras(t, d.collision_removal, d.animation);
    events_.record("particle", d.playername, std::move(t));
    running_.emplace(id, Running{d, d.time > 0 ? d.time : -1.0});
    return id;
}

bool Particles::delete_particlespawner(int id) {
    auto it = running_.find(id);
    if (it == running_.end()) return false;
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
            if (r.remaining <= 0) {
                it = running_.erase(it);
                continue;
            }
        }
        ++it;
    }
}

void Particles::forget_player(std::string_view name) {
    if (name.empty()) return;
    std::erase_if(running_, [&](const auto& kv) { return kv.second.def.playername == name; });
}

void Particles::forget_object(uint32_t id) {
    if (id == 0) return;
    std::erase_if(running_, [&](const auto& kv) { return kv.second.def.attached == id; });
}

const ParticleSpawnerDef* Particles::spawner(int id) const {
    auto it = running_.find(id);
    return it == running_.end() ? nullptr : &it->second.def;
}

std::vector<int> Particles::spawner_ids() const {
    std::vector<int> out;
    out.reserve(running_.size());
    for (const auto& kv : running_) out.push_back(kv.first);
    return out;
}

}  // namespace tessera
