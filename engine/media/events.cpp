/*
 * Keeps a bounded queue of events and produces the compact number and vector text their lines
 * carry. Accepted events enter at the back of one deque, and trim() then drops from the front
 * until the size fits the capacity, so queries return events oldest first. The number writers fill
 * a caller's buffer and return the new end, which lets write_vec() chain them; number_text() and
 * vec_text() supply a stack buffer for them.
 */
#include "engine/media/events.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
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
        // An event without a player matches whoever is asked about, so asking with an empty name
        // yields only the events sent to everyone.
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
    // Moving out of the events leaves emptied ones behind in the deque, so they still have to be
    // cleared. The dropped count stays as it was.
    events_.clear();
    return out;
}

void EventLog::set_capacity(size_t capacity) {
    capacity_ = capacity;
    trim();
}

void EventLog::trim() {
    // A loop, because set_capacity() can lower the limit by more than one at a time.
    while (events_.size() > capacity_) {
        events_.pop_front();
        ++dropped_;
    }
}

namespace {

constexpr double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};

// |r| with `decimals` places, trailing zeros dropped.
char* write_scaled(char* out, int64_t r, int decimals) {
    if (r < 0) {
        *out++ = '-';
        r = -r;
    }
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, r).ptr;
    int len = static_cast<int>(end - digits);
    // With r = 12500 and 4 decimals the digits shrink to "125" with 2 decimals left, which gives
    // "1.25". Zeros before the decimal point are kept because the loop stops at 0 decimals.
    while (decimals > 0 && end[-1] == '0') {
        --end;
        --len;
        --decimals;
    }
    // Counts the digits before the point; zero or less means the value is below 1. For r = 32 with
    // 4 decimals it is -2, so two zeros follow "0." and the result is "0.0032".
    int whole = len - decimals;
    if (whole <= 0) {
        *out++ = '0';
        *out++ = '.';
        for (int i = whole; i < 0; ++i) *out++ = '0';
        return std::copy(digits, end, out);
    }
    out = std::copy(digits, digits + whole, out);
    if (decimals == 0) return out;
    *out++ = '.';
    return std::copy(digits + whole, end, out);
}

}  // namespace

char* write_number(char* out, double v) {
    char* end = out + 32;
    if (v == 0) {  // also -0
        *out = '0';
        return out + 1;
    }
    double a = std::fabs(v);
    // Whole numbers and numbers with a few decimals (nearly all positions, gains and sizes)
    // are written from a scaled integer, far cheaper than the general conversion. The check
    // keeps v within a quarter of its 14th significant digit of what is written, so the text
    // is the same as the general 14-digit form.
    if (a >= 1e-4 && a < 1e9) {
        for (int d = 0; d <= 6; ++d) {
            double s = v * kPow10[d];
            double r = std::nearbyint(s);
            if (std::fabs(r) >= 1e14) break;  // more digits than the form keeps
            // Both sides are scaled by the same power, so the tolerance stays relative to v. For
            // 0.1 + 0.2, d = 1 gives s just above 3 and r = 3, and "0.3" is written.
            if (std::fabs(s - r) <= 0.25e-14 * a * kPow10[d])
                return write_scaled(out, static_cast<int64_t>(r), d);
        }
    } else if (a < 1e14 && v == std::trunc(v)) {
        // Below 1e14 a whole number has at most 14 digits and fits int64_t, so no rounding is
        // needed.
        return std::to_chars(out, end, static_cast<int64_t>(v)).ptr;
    }
    return std::to_chars(out, end, v, std::chars_format::general, 14).ptr;
}

char* write_vec(char* out, const Vec3& v) {
    *out++ = '(';
    out = write_number(out, v.x);
    *out++ = ',';
    out = write_number(out, v.y);
    *out++ = ',';
    out = write_number(out, v.z);
    *out++ = ')';
    return out;
}

std::string vec_text(const Vec3& v) {
    char buf[3 * 32 + 4];
    return std::string(buf, write_vec(buf, v));
}

std::string number_text(double v) {
    char buf[32];
    return std::string(buf, write_number(buf, v));
}

void append_field(std::string& line, std::string_view key, std::string_view value) {
    line += ' ';
    line += key;
    line += '=';
    line += value;
}

}  // namespace tessera
