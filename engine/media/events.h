#pragma once
// The record of what players were shown or heard: chat lines, screens, display elements,
// sounds and particles. Tests and the console read it; the platform areas write it.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/pos.h"

namespace tessera {

struct Event {
    std::string kind;    // chat, screen, close, hud, sound, particle
    std::string player;  // "" = everyone
    // The rest of the line after the kind word, e.g. "play 3 default_dig_crumbly gain=0.5".
    std::string text;

    // "kind text" on one line: line breaks in the text are shown as \n (and \r).
    std::string line() const;
    bool operator==(const Event&) const = default;
};

class EventLog {
public:
    // Keeps at most `capacity` events (the oldest go first) so that a long run cannot grow
    // the record without bound; 0 keeps nothing.
    explicit EventLog(size_t capacity = 4096) : capacity_(capacity) {}

    void record(std::string kind, std::string player, std::string text);
    void record(Event event);

    const std::deque<Event>& events() const { return events_; }
    // Events a player saw: theirs and those to everyone; optionally of one kind only.
    std::vector<Event> seen_by(std::string_view player, std::string_view kind = {}) const;
    std::vector<Event> of_kind(std::string_view kind) const;
    // Every event in line form.
    std::vector<std::string> lines() const;
    // Returns the events recorded so far and forgets them (the console prints what is new).
    std::vector<Event> drain();
    void clear() { events_.clear(); }

    size_t capacity() const { return capacity_; }
    void set_capacity(size_t capacity);
    // Events forgotten because the record was full.
    size_t dropped() const { return dropped_; }

private:
    void trim();

    size_t capacity_;
    size_t dropped_ = 0;
    std::deque<Event> events_;
};

// A number as event lines and screen descriptions print it: at most 14 significant digits,
// no trailing zeros ("0.5", "32", "-1.25", "3.3" for 3.3000000000000003, "1e+21").
std::string number_text(double v);
// "(x,y,z)" with each coordinate as number_text writes it.
std::string vec_text(const Vec3& v);
// The same text as number_text written at `out`, which has room for at least 32 bytes; returns its
// end.
char* write_number(char* out, double v);
// The same text as vec_text written at `out`, which has room for at least 100 bytes; returns its
// end.
char* write_vec(char* out, const Vec3& v);
// Appends " key=value", the form of every optional field of an event line.
void append_field(std::string& line, std::string_view key, std::string_view value);

}  // namespace tessera
