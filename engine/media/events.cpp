#include "engine/media/events.h"

#include <charconv>
#include <cstdint>
#include <utility>

namespace tessera {

std::string Event::line() const {
    std::string out;
    out.reserve(kind.size() + 1 + text.size());
    out += kind;
    if (text.empty()) return out;
    out += ' ';
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

void EventLog::record(std::string kind, std::string player, std::string text) {
    record(Event{std::move(kind), std::move(player), std::move(text)});
}

void EventLog::record(Event event) {
    if (capacity_ == 0) {
        ++dropped_;
        return;
    }
    events_.push_back(std::move(event));
    trim();
}

std::vector<Event> EventLog::seen_by(std::string_view player, std::string_view kind) const {
    std::vector<Event> out;
    for (const Event& e : events_) {
        if (!kind.empty() && e.kind != kind) continue;
        if (e.player.empty() || e.player == player) out.push_back(e);
    }
    return out;
}

std::vector<Event> EventLog::of_kind(std::string_view kind) const {
    std::vector<Event> out;
    for (const Event& e : events_)
        if (e.kind == kind) out.push_back(e);
    return out;
}

std::vector<std::string> EventLog::lines() const {
    std::vector<std::string> out;
    out.reserve(events_.size());
    for (const Event& e : events_) out.push_back(e.line());
    return out;
}

std::vector<Event> EventLog::drain() {
    std::vector<Event> out(std::make_move_iterator(events_.begin()),
                           std::make_move_iterator(events_.end()));
    events_.clear();
    return out;
}

void EventLog::set_capacity(size_t capacity) {
    capacity_ = capacity;
    trim();
}

void EventLog::trim() {
    while (events_.size() > capacity_) {
        events_.pop_front();
        ++dropped_;
    }
}

char* write_number(char* out, double v) {
    char* end = out + 32;
    if (v == 0) {  // also -0
        *out = '0';
        return out + 1;
    }
    // Whole numbers are the common case and much cheaper to write as integers.
    if (v > -9.0e15 && v < 9.0e15 && v == static_cast<double>(static_cast<int64_t>(v)))
        return std::to_chars(out, end, static_cast<int64_t>(v)).ptr;
    return std::to_chars(out, end, v).ptr;
}

std::string number_text(double v) {
    char buf[32];
    return std::string(buf, write_number(buf, v));
}

}  // namespace tessera
