/*
 * Starts, fades and ends sounds by handle and records those changes as event lines. play()
 * multiplies the gains and pitches, records the line and, unless the sound is ephemeral, stores an
 * entry in live_. stop(), finished() and a completed fade to zero remove the entry with a line,
 * while the two forget methods remove it silently. fade() only sets a target and a rate; the gain
 * moves when step() is called.
 */
#include "engine/media/sound.h"

#include <algorithm>
#include <cmath>

#include "engine/content/definitions.h"
#include "engine/media/events.h"

namespace tessera {

namespace {

// The gain and pitch arguments are the final products, not the factors held in p. Values equal to
// their defaults are left out, so a plain sound gives just "play 1 name".
std::string play_text(int handle, const std::string& name, double gain, double pitch,
                      const SoundParams& p, bool ephemeral) {
    std::string t = "play " + std::to_string(handle) + " " + name;
    if (gain != 1.0) append_field(t, "gain", number_text(gain));
    if (pitch != 1.0) append_field(t, "pitch", number_text(pitch));
    if (p.pos) append_field(t, "pos", vec_text(*p.pos));
    if (p.object != 0) append_field(t, "object", std::to_string(p.object));
    if (!p.to_player.empty()) append_field(t, "to", p.to_player);
    if (!p.exclude_player.empty()) append_field(t, "exclude", p.exclude_player);
    if (p.max_hear_distance != 32)
        append_field(t, "max_hear_distance", number_text(p.max_hear_distance));
    if (p.loop) t += " loop";
    if (p.fade > 0) append_field(t, "fade", number_text(p.fade));
    if (p.start_time != 0) append_field(t, "start_time", number_text(p.start_time));
    if (ephemeral) t += " ephemeral";
    return t;
}

}  // namespace

int Sounds::play(const SimpleSound& spec, const SoundParams& params, bool ephemeral) {
    if (spec.name.empty()) return -1;
    if (ephemeral && params.loop) return -1;
    double gain = spec.gain * params.gain;
    double pitch = spec.pitch * params.pitch;
    // An ephemeral sound uses up no handle; its line carries -1 in that place.
    int handle = ephemeral ? -1 : next_handle_++;
    events_.record("sound", params.to_player,
                   play_text(handle, spec.name, gain, pitch, params, ephemeral));
    if (ephemeral) return -1;

    PlayingSound s;
    s.handle = handle;
    s.name = spec.name;
    s.params = params;
    s.gain = gain;
    s.pitch = pitch;
    // The line already recorded shows the full gain, while the entry starts silent. With gain 0.5
    // and fade 0.25, step() brings it to 0.5 after two seconds.
    if (params.fade > 0) {
        s.gain = 0;
        s.fade_step = params.fade;
        s.fade_to = gain;
    }
    live_.emplace(handle, std::move(s));
    return handle;
}

bool Sounds::stop(int handle) {
    auto it = live_.find(handle);
    if (it == live_.end()) return false;
    events_.record("sound", it->second.params.to_player, "stop " + std::to_string(handle));
    live_.erase(it);
    return true;
}

bool Sounds::fade(int handle, double step, double gain) {
    auto it = live_.find(handle);
    // A step of 0 would mean "not fading" to step(), and a gain that is not finite could never be
    // reached properly, so both are refused before anything changes.
    if (it == live_.end() || step == 0 || !std::isfinite(step) || !std::isfinite(gain))
        return false;
    PlayingSound& s = it->second;
    // The sign of the step is ignored; step() takes the direction from the target.
    s.fade_step = std::abs(step);
    s.fade_to = std::max(0.0, gain);
    // Set anew on each fade, so fading back up before silence is reached keeps the sound alive. A
    // negative target was raised to 0 above and therefore also ends it.
    s.stop_when_faded = s.fade_to == 0;
    events_.record("sound", s.params.to_player,
                   "fade " + std::to_string(handle) + " step=" + number_text(s.fade_step) +
                       " gain=" + number_text(s.fade_to));
    return true;
}

bool Sounds::finished(int handle) {
    auto it = live_.find(handle);
    if (it == live_.end() || it->second.params.loop) return false;
    events_.record("sound", it->second.params.to_player, "end " + std::to_string(handle));
    live_.erase(it);
    return true;
}

void Sounds::step(double dtime) {
    if (dtime <= 0) return;
    for (auto it = live_.begin(); it != live_.end();) {
        PlayingSound& s = it->second;
        if (s.fade_step == 0) {
            ++it;
            continue;
        }
        double move = s.fade_step * dtime;
        // Landing on the target avoids overshoot. From gain 1 to 0 at 0.5 per second, a step of
        // 1.5 seconds leaves 0.25; the next would move 0.75, so the gain becomes exactly 0.
        if (std::abs(s.fade_to - s.gain) <= move) {
            s.gain = s.fade_to;
            s.fade_step = 0;
            if (s.stop_when_faded) {
                // Must precede the erase, because s refers to the entry.
                events_.record("sound", s.params.to_player, "end " + std::to_string(s.handle));
                it = live_.erase(it);
                continue;
            }
        } else {
            s.gain += s.fade_to > s.gain ? move : -move;
        }
        ++it;
    }
}

void Sounds::forget_player(std::string_view name) {
    // An empty name stands for sounds not limited to one player, which must outlast anyone's
    // leaving.
    if (name.empty()) return;
    std::erase_if(live_, [&](const auto& kv) { return kv.second.params.to_player == name; });
}

void Sounds::forget_object(uint32_t id) {
    if (id == 0) return;
    std::erase_if(live_, [&](const auto& kv) { return kv.second.params.object == id; });
}

const PlayingSound* Sounds::get(int handle) const {
    auto it = live_.find(handle);
    return it == live_.end() ? nullptr : &it->second;
}

std::vector<int> Sounds::handles() const {
    std::vector<int> out;
    out.reserve(live_.size());
    // The map is ordered by handle, so the result is ascending without a sort.
    for (const auto& kv : live_) out.push_back(kv.first);
    return out;
}

}  // namespace tessera
