// The console's word readers and number writers, and what every command's run can ask.
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/media/events.h"
#include "engine/objects/object_ref.h"
#include "engine/server/console_run.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/world/world.h"

namespace tessera::console {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// An empty string counts as no: that makes a lone # start a comment in split_words instead of
// being read as an object id.
bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

// Does not return. Readers and handlers rely on that, using a value straight after the check that
// calls fail.
void fail(const std::string& why) {
    throw CommandError(why);
}

std::vector<Word> split_words(std::string_view line) {
    std::vector<Word> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_space(line[i])) ++i;
        if (i >= line.size()) break;
        size_t j = i;
        while (j < line.size() && !is_space(line[j])) ++j;
        std::string_view w = line.substr(i, j - i);
        // A # followed by digits alone is an object id and stays a word; any other word starting
        // with # begins a comment that drops the rest of the line. So "objectstate #12 # note"
        // gives two words.
        if (w.front() == '#' && !all_digits(w.substr(1))) break;
        words.push_back({w, i});
        i = j;
    }
    return words;
}

std::string num(double v, int decimals) {
    double scale = std::pow(10.0, decimals);
    double r = std::round(v * scale) / scale;
    // Replaces negative zero with plain zero: -0.0004 at three decimals rounds to -0, which equals
    // 0 and would otherwise keep its sign.
    if (r == 0) r = 0;
    return number_text(r);
}

std::string cell_text(Pos p) {
    return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
}

std::string point_text(Vec3 v) {
    return num(v.x, 3) + "," + num(v.y, 3) + "," + num(v.z, 3);
}

std::string echo(std::string_view s) {
    // An error line answers a megabyte of input with a readable line, not a copy of it.
    constexpr size_t MAX_ECHO = 200;
    if (s.size() <= MAX_ECHO) return std::string(s);
    return std::string(s.substr(0, MAX_ECHO)) + "...";
}

std::string in_quotes(std::string_view s) {
    return "'" + echo(s) + "'";
}

double parse_real(std::string_view w, const std::string& what) {
    double v = 0;
    const char* b = w.data();
    const char* e = w.data() + w.size();
    if (!w.empty() && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, v);
    if (w.empty() || ec != std::errc() || p != e || !std::isfinite(v))
        fail("bad " + what + ": " + in_quotes(w));
    return v;
}

int64_t parse_whole(std::string_view w, const std::string& what, int64_t lo, int64_t hi) {
    int64_t v = 0;
    const char* b = w.data();
    const char* e = w.data() + w.size();
    if (!w.empty() && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, v);
    if (w.empty() || ec != std::errc() || p != e) fail("bad " + what + ": " + in_quotes(w));
    // Both bounds are inclusive. A number too large for 64 bits has already failed above as bad,
    // so this message is for readable numbers outside the range, such as 70000 for a health of 0
    // to 65535.
    if (v < lo || v > hi)
        fail(what + " " + in_quotes(w) + " is outside " + std::to_string(lo) + ".." +
             std::to_string(hi));
    return v;
}

// Returns one piece more than there are commas, as views into s. Empty pieces are kept, so a,,b
// gives three and an empty string gives one; callers must refuse them where they matter.
std::vector<std::string_view> split_commas(std::string_view s) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        size_t c = s.find(',', start);
        out.push_back(
            s.substr(start, c == std::string_view::npos ? std::string_view::npos : c - start));
        if (c == std::string_view::npos) break;
        start = c + 1;
    }
    return out;
}

Pos parse_cell(std::string_view w) {
    auto parts = split_commas(w);
    if (parts.size() != 3) fail("bad position: " + in_quotes(w) + " (x,y,z expected)");
    int64_t c[3];
    for (int i = 0; i < 3; ++i) {
        int64_t v = 0;
        auto [p, ec] = std::from_chars(parts[i].data(), parts[i].data() + parts[i].size(), v);
        if (parts[i].empty() || ec != std::errc() || p != parts[i].data() + parts[i].size())
            fail("bad position: " + in_quotes(w) + " (whole numbers x,y,z expected)");
        // Checked in 64 bits, before the narrowing to int32_t below, so an oversized coordinate is
        // reported instead of being cut down to another cell.
        if (v < -MAP_LIMIT || v > MAP_LIMIT)
            fail("position " + in_quotes(w) + " is beyond the map limit");
        c[i] = v;
    }
    return {static_cast<int32_t>(c[0]), static_cast<int32_t>(c[1]), static_cast<int32_t>(c[2])};
}

Vec3 parse_point(std::string_view w) {
    auto parts = split_commas(w);
    if (parts.size() != 3) fail("bad position: " + in_quotes(w) + " (x,y,z expected)");
    double c[3];
    for (int i = 0; i < 3; ++i) {
        double v = 0;
        auto [p, ec] = std::from_chars(parts[i].data(), parts[i].data() + parts[i].size(), v);
        if (parts[i].empty() || ec != std::errc() || p != parts[i].data() + parts[i].size() ||
            !std::isfinite(v))
            fail("bad position: " + in_quotes(w));
        if (std::fabs(v) > MAP_LIMIT) fail("position " + in_quotes(w) + " is beyond the map limit");
        c[i] = v;
    }
    return {c[0], c[1], c[2]};
}

std::optional<uint32_t> parse_object_id(std::string_view w) {
    // Without the # there is no id and the caller decides what that means; with it, a bad number
    // such as #0 or #x throws from parse_whole.
    if (w.size() < 2 || w.front() != '#') return std::nullopt;
    return static_cast<uint32_t>(parse_whole(w.substr(1), "object id", 1, UINT32_MAX));
}

std::string parse_encoded(std::string_view w) {
    auto text = Console::percent_decode(w);
    if (!text) fail("bad percent-encoding in " + in_quotes(w));
    return *text;
}

bool is_face_neighbour(Pos a, Pos b) {
    Pos d = b - a;
    // The sum of the axis distances is 1 for the six cells sharing a face, 0 for the cell itself
    // and 2 or more for diagonal or farther ones.
    return std::abs(d.x) + std::abs(d.y) + std::abs(d.z) == 1;
}

std::string Run::rest(size_t i) const {
    // Argument i is words[i + 1], as words[0] is the command. The text runs to the end of the last
    // word, so inner spacing is kept and a trailing comment is left out. If argument 1 starts at 9
    // and the last word, five long, at 16, the result is 12 characters.
    const Word& last = words.back();
    size_t b = words[i + 1].start;
    return std::string(line.substr(b, last.start + last.text.size() - b));
}

void Run::usage_error() const {
    fail("usage: " + std::string(usage));
}

ObjectRef Run::online(std::string_view name) const {
    // The name is checked first, so a malformed one gets its own message. A returned reference is
    // valid, so handlers use it without testing.
    if (!Players::valid_name(name)) fail("bad player name: " + in_quotes(name));
    ObjectRef p = server.players().get(name);
    if (!p.is_valid()) fail("player " + std::string(name) + " is not in");
    return p;
}

std::string Run::known_player(std::string_view name) const {
    if (!Players::valid_name(name)) fail("bad player name: " + in_quotes(name));
    std::string n(name);
    if (!server.players().exists(n)) fail("unknown player " + n);
    return n;
}

void Run::loaded(Pos p) const {
    // Emerging comes before the test, so the error is left for a cell that is still missing after
    // the attempt to load it.
    server.emerge_cell(p);
    if (!server.world().get_node_or_nil(p)) fail("position " + cell_text(p) + " is not loaded");
}

ItemStack Run::stack(std::string_view text) const {
    const Registry& reg = server.registry();
    ItemStack s = ItemStack::from_string(text, reg);
    if (s.empty()) fail("bad stack string: " + in_quotes(text));
    if (!s.is_known(reg)) fail("unknown item " + echo(s.name()));
    return s;
}

void Run::done(bool accepted) {
    if (!accepted) out.push_back("ok refused");
}

}  // namespace tessera::console
