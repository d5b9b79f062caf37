/*
 * Keeps what each player has on screen, numbered elements and a set of on/off flags, and turns
 * visible changes into "hud" event lines. An addition is written out by hud_element_fields, while
 * a later edit goes through set_field, which checks the value's kind and reports whether anything
 * really changed. Flags are reached by name through one table of member pointers, shared by
 * reading, writing and listing. An entry for a player comes into being with the first add or
 * accepted set_flags; queries never create one and answer with defaults instead.
 */
#include "engine/ui/hud.h"

#include <array>
#include <cmath>
#include <limits>

#include "engine/media/events.h"

namespace tessera {

namespace {

// Indexed by the numeric value of HudType, so the order must follow the enum exactly. A new
// enumerator needs its name here in the same place, because hud_type_name does no range check.
constexpr std::array<std::string_view, 8> kTypeNames = {
    "image", "text", "statbar", "inventory", "waypoint", "image_waypoint", "compass", "minimap"};

std::string pair_text(const HudVec& v) {
    return "(" + number_text(v.x) + "," + number_text(v.y) + ")";
}

// A number for an integer field; text and pairs are not numbers. Fractions are cut off.
std::optional<int64_t> to_integer(const HudValue& v) {
    // NaN and infinities are refused, since casting them to an integer is undefined. Huge values
    // are clamped, not refused: 1e300 becomes 9000000000000000. Cutting goes towards zero, so -2.7
    // gives -2.
    const double* d = std::get_if<double>(&v);
    if (!d || !std::isfinite(*d)) return std::nullopt;
    constexpr double lim = 9.0e15;  // well inside int64 and exact in a double
    return static_cast<int64_t>(std::trunc(std::fmax(-lim, std::fmin(lim, *d))));
}

std::string value_text(const HudValue& v) {
    if (auto d = std::get_if<double>(&v)) return number_text(*d);
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto p = std::get_if<HudVec>(&v)) return pair_text(*p);
    // Reached only when the other three kinds did not match, so std::get cannot throw here. A new
    // alternative in HudValue needs its own branch above.
    return vec_text(std::get<Vec3>(v));
}

std::string colour_text(uint32_t c) {
    static const char* digits = "0123456789ABCDEF";
    std::string out = "#";
    // Takes four bits at a time from bit 20 down, giving six digits with leading zeros: 0x00FF7F
    // becomes "#00FF7F". Bits above the lowest 24 are ignored.
    for (int shift = 20; shift >= 0; shift -= 4) out += digits[(c >> shift) & 0xF];
    return out;
}

}  // namespace

std::string hud_element_fields(const HudElement& e) {
    // Comparing with a default-built element means that the defaults live only in HudElement. The
    // type is left out here because Hud::add writes it ahead of these fields. A new member needs a
    // line below to show up in events, and one in set_field to be changeable.
    static const HudElement fresh;
    std::string out;
    auto add = [&out](std::string_view key, std::string_view value) {
        append_field(out, key, value);
    };
    if (e.name != fresh.name) add("name", e.name);
    if (e.position != fresh.position) add("position", pair_text(e.position));
    if (e.offset != fresh.offset) add("offset", pair_text(e.offset));
    if (e.alignment != fresh.alignment) add("alignment", pair_text(e.alignment));
    if (e.scale != fresh.scale) add("scale", pair_text(e.scale));
    if (e.z_index != fresh.z_index) add("z_index", std::to_string(e.z_index));
    if (e.text != fresh.text) add("text", e.text);
    if (e.text2 != fresh.text2) add("text2", e.text2);
    if (e.number != fresh.number) add("number", std::to_string(e.number));
    if (e.item != fresh.item) add("item", std::to_string(e.item));
    if (e.direction != fresh.direction) add("direction", std::to_string(e.direction));
    if (e.size != fresh.size) add("size", pair_text(e.size));
    if (e.world_pos != fresh.world_pos) add("world_pos", vec_text(e.world_pos));
    if (e.style != fresh.style) add("style", std::to_string(e.style));
    if (e.colour != fresh.colour) add("colour", colour_text(e.colour));
    return out;
}

namespace {

// Each writer refuses a value of the wrong kind (false) and tells whether the field changed.
template <class T>
void assign(T& field, const T& value, bool& changed) {
    // `changed` is only ever raised, never cleared, so the caller must start it at false.
    if (field == value) return;
    field = value;
    changed = true;
}

bool set_vec(HudVec& field, const HudValue& v, bool& changed) {
    const HudVec* p = std::get_if<HudVec>(&v);
    if (!p) return false;
    assign(field, *p, changed);
    return true;
}

bool set_text(std::string& field, const HudValue& v, bool& changed) {
    const std::string* s = std::get_if<std::string>(&v);
    if (!s) return false;
    assign(field, *s, changed);
    return true;
}

bool set_integer(int64_t& field, const HudValue& v, bool& changed) {
    auto i = to_integer(v);
    if (!i) return false;
    assign(field, *i, changed);
    return true;
}

// Two separate answers come back: the return value says whether the field and value were
// acceptable, `changed` whether the element is now different. "type" is not among the names, so an
// element keeps the type it was added with.
bool set_field(HudElement& e, std::string_view field, const HudValue& v, bool& changed) {
    if (field == "name") return set_text(e.name, v, changed);
    if (field == "position") return set_vec(e.position, v, changed);
    if (field == "offset") return set_vec(e.offset, v, changed);
    if (field == "alignment") return set_vec(e.alignment, v, changed);
    if (field == "scale") return set_vec(e.scale, v, changed);
    if (field == "size") return set_vec(e.size, v, changed);
    if (field == "text") return set_text(e.text, v, changed);
    if (field == "text2") return set_text(e.text2, v, changed);
    if (field == "number") return set_integer(e.number, v, changed);
    if (field == "item") return set_integer(e.item, v, changed);
    if (field == "direction") return set_integer(e.direction, v, changed);
    if (field == "style") return set_integer(e.style, v, changed);
    if (field == "z_index") {
        auto i = to_integer(v);
        if (!i) return false;
        // to_integer allows values far beyond an int, so a second clamp is needed before the
        // narrowing cast. With a 32-bit int, 5000000000 is stored as 2147483647.
        constexpr int64_t lo = std::numeric_limits<int>::min(),
                          hi = std::numeric_limits<int>::max();
        assign(e.z_index, static_cast<int>(*i < lo ? lo : *i > hi ? hi : *i), changed);
        return true;
    }
    if (field == "colour") {
        auto i = to_integer(v);
        // Out-of-range colours are refused, unlike z_index, which is clamped: 16777215 (0xFFFFFF)
        // is accepted and 16777216 is not. The check also keeps the cast to uint32_t from wrapping
        // a negative number.
        if (!i || *i < 0 || *i > 0xFFFFFF) return false;
        assign(e.colour, static_cast<uint32_t>(*i), changed);
        return true;
    }
    if (field == "world_pos") {
        const Vec3* p = std::get_if<Vec3>(&v);
        if (!p) return false;
        assign(e.world_pos, *p, changed);
        return true;
    }
    return false;
}

}  // namespace

std::string_view hud_type_name(HudType type) {
    return kTypeNames[static_cast<size_t>(type)];
}

// The match is exact and case-sensitive. The index found is the enum value, which again relies on
// the table following the enum's order.
std::optional<HudType> parse_hud_type(std::string_view name) {
    for (size_t i = 0; i < kTypeNames.size(); ++i)
        if (kTypeNames[i] == name) return static_cast<HudType>(i);
    return std::nullopt;
}

// --- flags -----------------------------------------------------------------------------------

namespace {

// Ties a flag's public name to its member, so that get, set and names need no chain of
// comparisons.
struct FlagMember {
    std::string_view name;
    bool HudFlags::*member;
};

// A flag missing from this table cannot be reached by name, even if HudFlags has the member. The
// row order is the order names() returns.
constexpr FlagMember kFlags[] = {
    {"hotbar", &HudFlags::hotbar},
    {"healthbar", &HudFlags::healthbar},
    {"crosshair", &HudFlags::crosshair},
    {"wielditem", &HudFlags::wielditem},
    {"breathbar", &HudFlags::breathbar},
    {"minimap", &HudFlags::minimap},
    {"minimap_radar", &HudFlags::minimap_radar},
    {"basic_debug", &HudFlags::basic_debug},
    {"chat", &HudFlags::chat},
};

bool HudFlags::*flag_member(std::string_view name) {
    for (const FlagMember& f : kFlags)
        if (f.name == name) return f.member;
    return nullptr;
}

}  // namespace

const std::vector<std::string_view>& HudFlags::names() {
    // Built once, on the first call. The views point at string literals, so the returned reference
    // and its contents stay valid until the program ends.
    static const std::vector<std::string_view> all = [] {
        std::vector<std::string_view> out;
        for (const FlagMember& f : kFlags) out.push_back(f.name);
        return out;
    }();
    return all;
}

std::optional<bool> HudFlags::get(std::string_view name) const {
    auto m = flag_member(name);
    if (!m) return std::nullopt;
    return this->*m;
}

bool HudFlags::set(std::string_view name, bool on) {
    auto m = flag_member(name);
    if (!m) return false;
    this->*m = on;
    return true;
}

// --- elements --------------------------------------------------------------------------------

int Hud::add(const std::string& player, const HudElement& element) {
    // Creates the player's entry if there is none. The vector holds one slot for every id handed
    // out, so the new id is also the new size: the first element gets id 1, the vector grows to 1
    // and slot 0 is filled.
    PlayerHud& p = players_[player];
    int id = p.next_id++;
    p.elements.resize(static_cast<size_t>(id));
    p.elements[id - 1] = element;
    events_.record("hud", player,
                   "add " + player + " " + std::to_string(id) + " " +
                       std::string(hud_type_name(element.type)) + hud_element_fields(element));
    return id;
}

bool Hud::change(const std::string& player, int id, std::string_view field, const HudValue& value) {
    auto p = players_.find(player);
    if (p == players_.end()) return false;
    HudElement* e = p->second.find(id);
    if (!e) return false;
    // A refused value leaves both the element and the event log untouched. An accepted value equal
    // to the stored one returns true, but before the event is recorded.
    bool changed = false;
    if (!set_field(*e, field, value, changed)) return false;
    if (!changed) return true;
    events_.record("hud", player,
                   "change " + player + " " + std::to_string(id) + " " + std::string(field) + " " +
                       value_text(value));
    return true;
}

bool Hud::remove(const std::string& player, int id) {
    auto p = players_.find(player);
    if (p == players_.end() || !p->second.find(id)) return false;
    // The slot is emptied, not erased. Erasing would shift later elements down and make their ids
    // point at the wrong ones.
    p->second.elements[id - 1].reset();
    events_.record("hud", player, "remove " + player + " " + std::to_string(id));
    return true;
}

// The pointer leads into the player's vector, so a later add for that player may invalidate it, as
// may remove or remove_player. The const_cast is there because find is not const; the result is
// handed out as const again.
const HudElement* Hud::get(std::string_view player, int id) const {
    auto p = players_.find(player);
    if (p == players_.end()) return nullptr;
    return const_cast<PlayerHud&>(p->second).find(id);
}

// Ids grow with each add, so walking the slots gives the order of adding. After adding three and
// removing the second, the result is 1, 3.
std::vector<int> Hud::list(std::string_view player) const {
    std::vector<int> ids;
    auto p = players_.find(player);
    if (p == players_.end()) return ids;
    for (size_t i = 0; i < p->second.elements.size(); ++i)
        if (p->second.elements[i]) ids.push_back(static_cast<int>(i + 1));
    return ids;
}

HudFlags Hud::flags(std::string_view player) const {
    auto p = players_.find(player);
    // An unknown player is reported with the default flags, all on, and no entry is made for them.
    return p == players_.end() ? HudFlags{} : p->second.flags;
}

std::optional<bool> Hud::get_flag(std::string_view player, std::string_view name) const {
    return flags(player).get(name);
}

bool Hud::set_flags(const std::string& player,
                    const std::map<std::string, bool, std::less<>>& flags) {
    // All names are checked before anything is written, so a refused call neither sets some of the
    // flags nor creates an entry for the player.
    for (const auto& kv : flags)
        if (!flag_member(kv.first)) return false;
    PlayerHud& p = players_[player];
    const HudFlags before = p.flags;
    // The line names every flag passed in, in the map's sorted order, including those that already
    // had that value: chat=false and hotbar=true give "flags ann chat=false hotbar=true".
    std::string text = "flags " + player;
    for (const auto& [name, on] : flags) {
        p.flags.set(name, on);
        text += " " + name + "=" + (on ? "true" : "false");
    }
    // Packages that refresh flags on a period write the same values again and again; the
    // player is shown only a write that changes something.
    if (p.flags != before) events_.record("hud", player, std::move(text));
    return true;
}

void Hud::remove_player(std::string_view player) {
    // Dropping the entry also drops next_id, so a player who comes back under the same name starts
    // again at id 1.
    auto p = players_.find(player);
    if (p != players_.end()) players_.erase(p);
}

}  // namespace tessera
