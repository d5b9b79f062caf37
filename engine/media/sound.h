#pragma once
// Sounds with handles. Playback itself is the client's; the server keeps which handles are
// live so that packages can stop and fade them, and records every change as an event.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/pos.h"

namespace tessera {

class EventLog;
struct SimpleSound;

struct SoundParams {
    std::optional<Vec3> pos;     // at a point
    uint32_t object = 0;         // following an object (0: none)
    std::string to_player;       // heard by this player alone ("" : by everyone in range)
    std::string exclude_player;  // heard by everyone but this player
    double gain = 1.0;           // multiplies the sound's own gain
    double pitch = 1.0;          // multiplies the sound's own pitch
    double max_hear_distance = 32;
    bool loop = false;
    double fade = 0;        // > 0: starts silent and rises by this much gain per second
    double start_time = 0;  // seconds into the sound
};

struct PlayingSound {
    int handle = 0;
    std::string name;
    SoundParams params;  // as given
    double gain = 1.0;   // now: the sound's gain times the params' gain, then moved by fades
    double pitch = 1.0;
    double fade_step = 0;  // gain change per second while fading; 0: not fading
    double fade_to = 0;
    bool stop_when_faded = false;  // a fade to silence ends the sound
};

class Sounds {
public:
    explicit Sounds(EventLog& events) : events_(events) {}

    // Returns the sound's handle (from 1 up, never reused within a world: the server keeps
    // the next handle in the world's data), or -1 for
    // an ephemeral one-shot, which cannot be stopped. An ephemeral looped sound could never
    // end, so it is refused (-1, nothing played); so is a sound without a name.
    int play(const SimpleSound& spec, const SoundParams& params = {}, bool ephemeral = false);
    // False when the handle is not live (already stopped, finished or never given).
    bool stop(int handle);
    // Moves the gain towards `gain` by `step` per second of step(); fading to 0 ends the sound.
    bool fade(int handle, double step, double gain);
    // The client reports that a one-shot sound ended; a looped sound never ends by itself.
    bool finished(int handle);
    // Advances fades by `dtime` seconds.
    void step(double dtime);
    // A leaving player's sounds and a removed object's sounds go with them (no events).
    void forget_player(std::string_view name);
    void forget_object(uint32_t id);

    const PlayingSound* get(int handle) const;
    bool is_live(int handle) const { return get(handle) != nullptr; }
    std::vector<int> handles() const;
    size_t live_count() const { return live_.size(); }
    int next_handle() const { return next_handle_; }
    // The run goes on after the handles a world's earlier runs gave out.
    void set_next_handle(int handle) { next_handle_ = std::max(next_handle_, handle); }

private:
    EventLog& events_;
    int next_handle_ = 1;
    std::map<int, PlayingSound> live_;
};

}  // namespace tessera
