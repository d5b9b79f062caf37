#include "engine/server/console.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <ostream>
#include <stdexcept>

#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/mapgen/mapgen.h"
#include "engine/media/events.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/players.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/ui/privileges.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "engine/world/detached.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"

namespace tessera {

namespace {

constexpr double MAP_LIMIT = 31007;
constexpr double PI = 3.14159265358979323846;
constexpr int MAX_SLOT = 100000;
constexpr double MAX_STEP_SECONDS = 3600;
constexpr int MAX_STEP_COUNT = 100000;
constexpr double MAX_RADIUS = 1000;
// What `column` prints around the surface: up to this high above it, this deep below.
constexpr int COLUMN_HEIGHT = 40;
constexpr int COLUMN_DEPTH = 16;

// A refused command: its text becomes the one `error` line.
struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& why) { throw CommandError(why); }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A word of the line, with where it starts (for commands that take the rest of the line).
struct Word {
    std::string_view text;
    size_t start;
};

// Splits at blanks; a word starting with `#` that is not an object id (`#` and digits) starts
// a comment that runs to the end of the line.
std::vector<Word> split_words(std::string_view line) {
    std::vector<Word> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_space(line[i])) ++i;
        if (i >= line.size()) break;
        size_t j = i;
        while (j < line.size() && !is_space(line[j])) ++j;
        std::string_view w = line.substr(i, j - i);
        if (w.front() == '#' && !all_digits(w.substr(1))) break;
        words.push_back({w, i});
        i = j;
    }
    return words;
}

// Shortest text of a number rounded to `decimals` places (never "-0").
std::string num(double v, int decimals) {
    double scale = std::pow(10.0, decimals);
    double r = std::round(v * scale) / scale;
    if (r == 0) r = 0;
    return number_text(r);
}

std::string cell_text(Pos p) {
    return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
}

std::string point_text(Vec3 v) { return num(v.x, 3) + "," + num(v.y, 3) + "," + num(v.z, 3); }

std::string in_quotes(std::string_view s) { return "'" + std::string(s) + "'"; }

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
    if (v < lo || v > hi)
        fail(what + " " + in_quotes(w) + " is outside " + std::to_string(lo) + ".." +
             std::to_string(hi));
    return v;
}

std::vector<std::string_view> split_commas(std::string_view s) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        size_t c = s.find(',', start);
        out.push_back(s.substr(start, c == std::string_view::npos ? std::string_view::npos : c - start));
        if (c == std::string_view::npos) break;
        start = c + 1;
    }
    return out;
}

Pos parse_cell(std::string_view w) {
    auto parts = split_commas(w);
    if (parts.size() != 3) fail("bad position: " + in_quotes(w) + " (x,y,z expected)");
    const auto lim = static_cast<int64_t>(MAP_LIMIT);
    int64_t c[3];
    for (int i = 0; i < 3; ++i) {
        int64_t v = 0;
        auto [p, ec] = std::from_chars(parts[i].data(), parts[i].data() + parts[i].size(), v);
        if (parts[i].empty() || ec != std::errc() || p != parts[i].data() + parts[i].size())
            fail("bad position: " + in_quotes(w) + " (whole numbers x,y,z expected)");
        if (v < -lim || v > lim) fail("position " + in_quotes(w) + " is beyond the map limit");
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
    if (w.size() < 2 || w.front() != '#') return std::nullopt;
    return static_cast<uint32_t>(parse_whole(w.substr(1), "object id", 1, UINT32_MAX));
}

bool is_face_neighbour(Pos a, Pos b) {
    Pos d = b - a;
    return std::abs(d.x) + std::abs(d.y) + std::abs(d.z) == 1;
}

struct KeyName {
    const char* name;
    bool PlayerControls::*member;
};
const KeyName KEY_NAMES[] = {
    {"up", &PlayerControls::up},       {"down", &PlayerControls::down},
    {"left", &PlayerControls::left},   {"right", &PlayerControls::right},
    {"jump", &PlayerControls::jump},   {"sneak", &PlayerControls::sneak},
    {"aux1", &PlayerControls::aux1},   {"dig", &PlayerControls::dig},
    {"place", &PlayerControls::place},
};

bool valid_priv_name(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-'))
            return false;
    return true;
}

// One command being run: its words, the server, and the lines it prints itself.
struct Run {
    Server& server;
    std::string_view line;
    std::vector<Word> words;
    std::vector<std::string> out;

    size_t args() const { return words.size() - 1; }
    std::string_view arg(size_t i) const { return words[i + 1].text; }
    // The line from argument i to its end (blanks inside kept, trailing blanks dropped).
    std::string rest(size_t i) const {
        const Word& last = words.back();
        size_t b = words[i + 1].start;
        return std::string(line.substr(b, last.start + last.text.size() - b));
    }
    void arity(size_t lo, size_t hi, const char* usage) const {
        if (args() < lo || args() > hi) fail(std::string("usage: ") + usage);
    }

    ObjectRef online(std::string_view name) const {
        if (!Players::valid_name(name)) fail("bad player name: " + in_quotes(name));
        ObjectRef p = server.players().get(name);
        if (!p.is_valid()) fail("player " + std::string(name) + " is not in");
        return p;
    }
    std::string known_player(std::string_view name) const {
        if (!Players::valid_name(name)) fail("bad player name: " + in_quotes(name));
        std::string n(name);
        if (!server.players().exists(n)) fail("unknown player " + n);
        return n;
    }
    // Emerges the cell's area; a cell that still has no section cannot be used.
    void loaded(Pos p) const {
        server.emerge_cell(p);
        if (!server.world().get_node_or_nil(p)) fail("position " + cell_text(p) + " is not loaded");
    }
    ItemStack stack(std::string_view text) const {
        const Registry& reg = server.registry();
        ItemStack s = ItemStack::from_string(text, reg);
        if (s.empty()) fail("bad stack string: " + in_quotes(text));
        if (!s.is_known(reg)) fail("unknown item " + s.name());
        return s;
    }
};

// An inventory named by the console: a player's, a cell's or a loose one.
struct InvTarget {
    std::string label;          // as printed in `inv` lines
    const Inventory* inv = nullptr;  // null: the cell has no metadata (nothing to show)
};

InvTarget inventory_of(Run& r, std::string_view loc) {
    if (loc.substr(0, 5) == "node@") {
        Pos p = parse_cell(loc.substr(5));
        r.loaded(p);
        const NodeMeta* m = r.server.world().find_meta(p);
        return {"node@" + cell_text(p), m ? &m->inventory() : nullptr};
    }
    if (loc.substr(0, 9) == "detached@") {
        std::string name(loc.substr(9));
        const DetachedInventory* d = r.server.world().detached().find(name);
        if (name.empty() || !d) fail("no loose inventory " + in_quotes(name));
        return {"detached@" + name, &d->inventory()};
    }
    ObjectRef p = r.online(loc);
    return {std::string(loc), p.get_inventory()};
}

void print_lists(Run& r, const InvTarget& t, std::optional<std::string_view> only) {
    if (!t.inv) return;
    for (const std::string& list : t.inv->list_names()) {
        if (only && list != *only) continue;
        const auto stacks = t.inv->get_list(list);
        for (size_t i = 0; i < stacks.size(); ++i)
            if (!stacks[i].empty())
                r.out.push_back("inv " + t.label + " " + list + " " + std::to_string(i + 1) + " " +
                                stacks[i].to_string());
    }
}

// LOCATION:LIST:INDEX; the list and the index are taken from the right, so a loose
// inventory's name may hold colons.
InvLocation parse_slot(Run& r, std::string_view w) {
    size_t c2 = w.rfind(':');
    size_t c1 = c2 == std::string_view::npos || c2 == 0 ? std::string_view::npos : w.rfind(':', c2 - 1);
    if (c1 == std::string_view::npos)
        fail("bad slot: " + in_quotes(w) + " (LOCATION:LIST:INDEX expected)");
    std::string_view loc = w.substr(0, c1);
    std::string_view list = w.substr(c1 + 1, c2 - c1 - 1);
    std::string_view index = w.substr(c2 + 1);
    InvLocation out;
    if (loc == "player") {
        out.location = "current_player";
    } else if (loc.substr(0, 5) == "node@") {
        Pos p = parse_cell(loc.substr(5));
        r.loaded(p);
        out.location = PlayerActions::nodemeta_screen_name(p);
    } else if (loc.substr(0, 9) == "detached@" && loc.size() > 9) {
        out.location = "detached:" + std::string(loc.substr(9));
    } else {
        fail("bad slot location: " + in_quotes(loc) + " (player, node@x,y,z or detached@NAME)");
    }
    if (list.empty()) fail("bad slot: " + in_quotes(w) + " (no list)");
    out.list = std::string(list);
    out.index = static_cast<int>(parse_whole(index, "slot index", 1, MAX_SLOT)) - 1;
    return out;
}

// Either `x,y,z` or `#ID`.
struct Target {
    std::optional<Pos> cell;
    uint32_t object = 0;
};

Target parse_target(Run& r, std::string_view w) {
    Target t;
    if (auto id = parse_object_id(w)) {
        if (!r.server.objects().get(*id).is_valid()) fail("no object #" + std::to_string(*id));
        t.object = *id;
    } else {
        t.cell = parse_cell(w);
        r.loaded(*t.cell);
    }
    return t;
}

void done(Run& r, bool accepted) {
    if (!accepted) r.out.push_back("ok refused");
}

using Handler = std::function<void(Run&, bool& quit)>;

struct Command {
    const char* name;
    Handler run;
};

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        // --- players ------------------------------------------------------------------------
        {"join",
         [](Run& r, bool&) {
             r.arity(1, 1, "join NAME");
             std::string name(r.arg(0));
             if (!Players::valid_name(name)) fail("bad player name: " + in_quotes(name));
             if (r.server.players().is_online(name)) fail("player " + name + " is already in");
             if (!r.server.players().join(name).is_valid()) fail("player " + name + " cannot join");
         }},
        {"leave",
         [](Run& r, bool&) {
             r.arity(1, 1, "leave NAME");
             r.online(r.arg(0));
             r.server.players().leave(std::string(r.arg(0)));
         }},
        {"chat",
         [](Run& r, bool&) {
             if (r.args() < 2) fail("usage: chat NAME TEXT");
             r.online(r.arg(0));
             r.server.chat().receive(std::string(r.arg(0)), r.rest(1));
         }},
        {"give",
         [](Run& r, bool&) {
             if (r.args() < 2) fail("usage: give NAME STACKSTRING");
             ObjectRef p = r.online(r.arg(0));
             ItemStack s = r.stack(r.rest(1));
             Inventory* inv = p.get_inventory();
             InventoryList* main = inv ? inv->find_list("main") : nullptr;
             if (!main) fail("player " + std::string(r.arg(0)) + " has no main list");
             // Tried on a copy first so that a stack that does not fit changes nothing.
             InventoryList trial = *main;
             if (!trial.add_item(s).empty())
                 fail("no room for " + s.to_string() + " in the main list of " +
                      std::string(r.arg(0)));
             *main = std::move(trial);
         }},
        {"wield",
         [](Run& r, bool&) {
             r.arity(2, 2, "wield NAME SLOT");
             ObjectRef p = r.online(r.arg(0));
             Player* pl = p.player();
             int slot = static_cast<int>(parse_whole(r.arg(1), "slot", 1, pl->hotbar_itemcount()));
             pl->set_wield_index(slot - 1);
         }},
        {"look",
         [](Run& r, bool&) {
             r.arity(3, 3, "look NAME YAW PITCH");
             ObjectRef p = r.online(r.arg(0));
             double yaw = parse_real(r.arg(1), "yaw");
             double pitch = parse_real(r.arg(2), "pitch");
             if (std::fabs(yaw) > 360) fail("yaw " + in_quotes(r.arg(1)) + " is outside -360..360");
             if (std::fabs(pitch) > 90) fail("pitch " + in_quotes(r.arg(2)) + " is outside -90..90");
             p.set_look_horizontal(yaw * PI / 180);
             p.set_look_vertical(pitch * PI / 180);
         }},
        {"move",
         [](Run& r, bool&) {
             r.arity(2, 2, "move NAME x,y,z");
             ObjectRef p = r.online(r.arg(0));
             Vec3 to = parse_point(r.arg(1));
             r.server.emerge_cell(to.round());
             p.set_velocity({});
             p.set_pos(to);
         }},
        {"keys",
         [](Run& r, bool&) {
             r.arity(1, 2, "keys NAME [KEY,KEY...]");
             ObjectRef p = r.online(r.arg(0));
             PlayerControls c;
             if (r.args() == 2) {
                 for (std::string_view k : split_commas(r.arg(1))) {
                     bool found = false;
                     for (const KeyName& kn : KEY_NAMES)
                         if (k == kn.name) {
                             c.*kn.member = true;
                             found = true;
                         }
                     if (!found)
                         fail("unknown key " + in_quotes(k) +
                              " (up, down, left, right, jump, sneak, aux1, dig, place)");
                 }
             }
             p.player()->set_player_control(c);
         }},
        {"player",
         [](Run& r, bool&) {
             r.arity(1, 1, "player NAME");
             ObjectRef p = r.online(r.arg(0));
             std::string name(r.arg(0));
             Vec3 pos = p.get_pos().value_or(Vec3{});
             r.out.push_back("player " + name + " hp=" + std::to_string(p.get_hp()) +
                             " breath=" + std::to_string(p.get_breath()) + " pos=(" +
                             point_text(pos) + ") yaw=" + num(p.get_look_horizontal() * 180 / PI, 3) +
                             " pitch=" + num(p.get_look_vertical() * 180 / PI, 3) +
                             " wield=" + p.get_wielded_item().to_string() +
                             " privs=" + privs_to_string(r.server.players().get_privs(name)));
         }},
        // --- actions ------------------------------------------------------------------------
        {"dig",
         [](Run& r, bool&) {
             r.arity(2, 2, "dig NAME x,y,z");
             r.online(r.arg(0));
             Pos p = parse_cell(r.arg(1));
             r.loaded(p);
             done(r, r.server.actions().dig(std::string(r.arg(0)), p));
         }},
        {"place",
         [](Run& r, bool&) {
             r.arity(3, 3, "place NAME UNDER ABOVE");
             r.online(r.arg(0));
             Pos under = parse_cell(r.arg(1));
             Pos above = parse_cell(r.arg(2));
             if (!is_face_neighbour(under, above)) fail("ABOVE must be a face neighbour of UNDER");
             r.loaded(under);
             r.loaded(above);
             done(r, r.server.actions().place(std::string(r.arg(0)), under, above));
         }},
        {"use",
         [](Run& r, bool&) {
             if (r.args() != 1 && r.args() != 3) fail("usage: use NAME [UNDER ABOVE]");
             r.online(r.arg(0));
             std::optional<PointedThing> pointed;
             if (r.args() == 3) {
                 Pos under = parse_cell(r.arg(1));
                 Pos above = parse_cell(r.arg(2));
                 if (!is_face_neighbour(under, above))
                     fail("ABOVE must be a face neighbour of UNDER");
                 r.loaded(under);
                 r.loaded(above);
                 pointed = PointedThing::node(under, above);
             }
             done(r, r.server.actions().use(std::string(r.arg(0)), pointed));
         }},
        {"rightclick",
         [](Run& r, bool&) {
             r.arity(2, 2, "rightclick NAME x,y,z|#OBJECTID");
             r.online(r.arg(0));
             Target t = parse_target(r, r.arg(1));
             std::string name(r.arg(0));
             done(r, t.cell ? r.server.actions().rightclick_node(name, *t.cell)
                            : r.server.actions().rightclick_object(name, t.object));
         }},
        {"punch",
         [](Run& r, bool&) {
             r.arity(2, 2, "punch NAME x,y,z|#OBJECTID");
             r.online(r.arg(0));
             Target t = parse_target(r, r.arg(1));
             std::string name(r.arg(0));
             done(r, t.cell ? r.server.actions().punch_node(name, *t.cell)
                            : r.server.actions().punch_object(name, t.object));
         }},
        {"moveitem",
         [](Run& r, bool&) {
             r.arity(3, 4, "moveitem NAME FROM TO [COUNT]");
             r.online(r.arg(0));
             InvLocation from = parse_slot(r, r.arg(1));
             InvLocation to = parse_slot(r, r.arg(2));
             int count = r.args() == 4 ? static_cast<int>(parse_whole(r.arg(3), "count", 1, 65535)) : 0;
             int moved = r.server.actions().move_item(std::string(r.arg(0)), from, to, count);
             r.out.push_back("ok moved " + std::to_string(moved));
         }},
        {"fields",
         [](Run& r, bool&) {
             if (r.args() < 2) fail("usage: fields NAME SCREEN key=value...");
             r.online(r.arg(0));
             std::string screen;
             if (r.arg(1) != "-") {
                 auto s = Console::percent_decode(r.arg(1));
                 if (!s) fail("bad percent-encoding in " + in_quotes(r.arg(1)));
                 screen = *s;
             }
             Fields fields;
             for (size_t i = 2; i < r.args(); ++i) {
                 std::string_view kv = r.arg(i);
                 size_t eq = kv.find('=');
                 if (eq == std::string_view::npos || eq == 0)
                     fail("bad field: " + in_quotes(kv) + " (key=value expected)");
                 auto k = Console::percent_decode(kv.substr(0, eq));
                 auto v = Console::percent_decode(kv.substr(eq + 1));
                 if (!k || !v) fail("bad percent-encoding in " + in_quotes(kv));
                 if (!fields.emplace(*k, *v).second) fail("field " + in_quotes(*k) + " given twice");
             }
             std::string why;
             std::string name(r.arg(0));
             bool accepted = r.server.screens().accept_fields(name, screen, fields, &why);
             if (!accepted && why != "screen not shown")
                 r.server.log().warning("fields from " + name + " refused: " + why);
             done(r, accepted);
         }},
        {"closescreen",
         [](Run& r, bool&) {
             r.arity(1, 1, "closescreen NAME");
             r.online(r.arg(0));
             std::string name(r.arg(0));
             const ShownScreen* s = r.server.screens().shown(name);
             if (!s) fail("player " + name + " has no screen shown");
             std::string screen = s->name;
             r.server.screens().accept_fields(name, screen, Fields{{"quit", "true"}});
         }},
        // --- looking ------------------------------------------------------------------------
        {"inv",
         [](Run& r, bool&) {
             r.arity(1, 2, "inv NAME|node@x,y,z|detached@NAME [LIST]");
             InvTarget t = inventory_of(r, r.arg(0));
             std::optional<std::string_view> only;
             if (r.args() == 2) {
                 only = r.arg(1);
                 if (!t.inv || !t.inv->find_list(*only))
                     fail("no list " + in_quotes(*only) + " at " + t.label);
             }
             print_lists(r, t, only);
         }},
        {"node",
         [](Run& r, bool&) {
             r.arity(1, 1, "node x,y,z");
             Pos p = parse_cell(r.arg(0));
             r.loaded(p);
             Node n = r.server.world().get_node(p);
             r.out.push_back("node " + cell_text(p) + " " + n.name + " " + std::to_string(n.param2));
         }},
        {"column",
         [](Run& r, bool&) {
             r.arity(1, 1, "column x,z");
             const std::string_view w = r.arg(0);
             auto parts = split_commas(w);
             if (parts.size() != 2) fail("bad column: " + in_quotes(w) + " (x,z expected)");
             constexpr int lim = static_cast<int>(MAP_LIMIT);
             const int x = static_cast<int>(parse_whole(parts[0], "column x", -lim, lim));
             const int z = static_cast<int>(parse_whole(parts[1], "column z", -lim, lim));
             const MapGenerator& mg = r.server.mapgen();
             const auto surface = mg.get_surface_height(x, z);
             std::string head = "column " + std::to_string(x) + "," + std::to_string(z) + " surface ";
             head += surface ? std::to_string(*surface) : "-";
             std::string biome = "-";
             if (surface)
                 if (auto b = mg.get_biome_data({x, *surface, z}).biome)
                     biome = mg.registries().get_biome_name(*b);
             r.out.push_back(head + " biome " + biome);
             if (!surface) return;
             // From the highest block (plants and trees included) down to 16 below the surface.
             const int lo = std::max(*surface - COLUMN_DEPTH, -lim);
             const int hi = std::min(*surface + COLUMN_HEIGHT, lim);
             r.server.emerge_area({x, lo, z}, {x, hi, z});
             int top = hi;
             while (top > lo && r.server.world().get_node({x, top, z}).name == "air") --top;
             for (int y = top; y >= lo; --y)
                 r.out.push_back("  " + std::to_string(y) + " " + r.server.world().get_node({x, y, z}).name);
         }},
        {"meta",
         [](Run& r, bool&) {
             r.arity(1, 1, "meta x,y,z");
             Pos p = parse_cell(r.arg(0));
             r.loaded(p);
             const NodeMeta* m = r.server.world().find_meta(p);
             if (!m) return;
             for (const auto& [k, v] : m->fields())
                 r.out.push_back("meta " + cell_text(p) + " " + Console::percent_encode(k) + "=" +
                                 Console::percent_encode(v));
             print_lists(r, {"node@" + cell_text(p), &m->inventory()}, std::nullopt);
         }},
        {"objects",
         [](Run& r, bool&) {
             r.arity(2, 2, "objects x,y,z RADIUS");
             Pos c = parse_cell(r.arg(0));
             double radius = parse_real(r.arg(1), "radius");
             if (radius < 0 || radius > MAX_RADIUS)
                 fail("radius " + in_quotes(r.arg(1)) + " is outside 0.." + num(MAX_RADIUS, 0));
             for (const ObjectRef& o : r.server.objects().objects_inside_radius(Vec3(c), radius)) {
                 std::string name =
                     o.is_player() ? "player:" + o.get_player_name() : o.get_entity_name();
                 r.out.push_back("object #" + std::to_string(o.id()) + " " + name + " " +
                                 point_text(o.get_pos().value_or(Vec3{})));
             }
         }},
        {"screenof",
         [](Run& r, bool&) {
             r.arity(1, 2, "screenof NAME [-]");
             r.online(r.arg(0));
             std::string name(r.arg(0));
             if (r.args() == 2) {
                 if (r.arg(1) != "-") fail("usage: screenof NAME [-]");
                 r.out.push_back("screen " + name + " shows -");
                 for (const std::string& l :
                      screen_element_lines(r.server.screens().inventory_screen(name)))
                     r.out.push_back("screen   " + l);
                 return;
             }
             const ShownScreen* s = r.server.screens().shown(name);
             if (!s) {
                 r.out.push_back("screen " + name + " shows nothing");
                 return;
             }
             r.out.push_back("screen " + name + " shows " + Console::percent_encode(s->name));
             for (const std::string& l : screen_element_lines(s->text))
                 r.out.push_back("screen   " + l);
         }},
        {"hotbar",
         [](Run& r, bool&) {
             r.arity(1, 1, "hotbar NAME");
             ObjectRef p = r.online(r.arg(0));
             const Player* pl = p.player();
             r.out.push_back("hotbar " + std::string(r.arg(0)) +
                             " size=" + std::to_string(pl->hotbar_itemcount()) +
                             " image=" + Console::percent_encode(pl->hotbar_image()) +
                             " selected=" + Console::percent_encode(pl->hotbar_selected_image()));
         }},
        // --- world --------------------------------------------------------------------------
        {"setnode",
         [](Run& r, bool&) {
             r.arity(2, 3, "setnode x,y,z NAME [PARAM2]");
             Pos p = parse_cell(r.arg(0));
             std::string name(r.arg(1));
             const NodeDef* def = r.server.registry().find_node(name);
             if (!def) fail("unknown block kind " + in_quotes(name));
             if (def->name == "ignore") fail("ignore cannot be set");
             uint8_t param2 = 0;
             if (r.args() == 3) param2 = static_cast<uint8_t>(parse_whole(r.arg(2), "param2", 0, 255));
             r.loaded(p);
             if (!r.server.world().set_node(p, Node{def->name, 0, param2}))
                 fail("cannot set " + cell_text(p));
         }},
        {"setmeta",
         [](Run& r, bool&) {
             r.arity(2, 3, "setmeta x,y,z KEY [VALUE]");
             Pos p = parse_cell(r.arg(0));
             auto key = Console::percent_decode(r.arg(1));
             if (!key) fail("bad percent-encoding in " + in_quotes(r.arg(1)));
             std::optional<std::string> value = std::string();
             if (r.args() == 3) value = Console::percent_decode(r.arg(2));
             if (!value) fail("bad percent-encoding in " + in_quotes(r.arg(2)));
             r.loaded(p);
             r.server.world().get_meta(p).set_string(*key, *value);
         }},
        {"time",
         [](Run& r, bool&) {
             r.arity(0, 1, "time [0..1]");
             if (r.args() == 0) {
                 r.out.push_back("time " + num(r.server.env().time_of_day(), 6));
                 return;
             }
             double t = parse_real(r.arg(0), "time of day");
             if (t < 0 || t > 1) fail("time of day " + in_quotes(r.arg(0)) + " is outside 0..1");
             r.server.env().set_time_of_day(t);
         }},
        {"set",
         [](Run& r, bool&) {
             if (r.args() < 2) fail("usage: set KEY VALUE");
             std::string key(r.arg(0));
             if (!r.server.settings().set(key, r.rest(1))) fail("cannot set " + in_quotes(key));
         }},
        {"grant",
         [](Run& r, bool&) {
             r.arity(2, 2, "grant NAME PRIV");
             std::string name = r.known_player(r.arg(0));
             if (!valid_priv_name(r.arg(1))) fail("bad privilege name: " + in_quotes(r.arg(1)));
             r.server.players().grant(name, std::string(r.arg(1)));
         }},
        {"revoke",
         [](Run& r, bool&) {
             r.arity(2, 2, "revoke NAME PRIV");
             std::string name = r.known_player(r.arg(0));
             if (!valid_priv_name(r.arg(1))) fail("bad privilege name: " + in_quotes(r.arg(1)));
             r.server.players().revoke(name, std::string(r.arg(1)));
         }},
        {"save",
         [](Run& r, bool&) {
             r.arity(0, 0, "save");
             std::string err;
             if (!r.server.save(&err)) fail("saving failed: " + err);
         }},
        {"quit",
         [](Run& r, bool& quit) {
             r.arity(0, 0, "quit");
             quit = true;
         }},
    };
    return table;
}

// `step` drains events after every step so that a long run cannot overflow the record.
bool is_step(std::string_view name) { return name == "step"; }

}  // namespace

Console::Console(Server& server, std::ostream& out)
    : server_(server), out_(out) {
    sink_id_ = server_.log().add_sink([this](LogLevel level, std::string_view message) {
        if (level != LogLevel::Error && level != LogLevel::Warning && level != LogLevel::Action)
            return;
        collect_events();
        pending_.push_back("log " + single_log_line(level, message));
    });
}

Console::~Console() { server_.log().remove_sink(sink_id_); }

void Console::collect_events() {
    for (const Event& e : server_.events().drain()) pending_.push_back(e.line());
}

void Console::print_pending() {
    for (const std::string& l : pending_) out_ << l << '\n';
    pending_.clear();
}

void Console::flush() {
    collect_events();
    print_pending();
    out_.flush();
}

std::string Console::help_text() {
    return R"(Console: one command a line, from standard input or the --script file.
  A word starting with # (other than an object id #ID) starts a comment to the end of the line.
  Positions are x,y,z: whole numbers within -31007..31007 (move also takes fractions).
  An inventory slot is LOCATION:LIST:INDEX with LOCATION player (the acting player),
  node@x,y,z or detached@NAME, and INDEX counted from 1.
  Percent-encoded words (meta and field keys and values, screen names) write a byte as %XX;
  the console writes every byte outside ! to ~, and % = #, that way.
  The acting player NAME must be in (joined). Time only moves by step.

Players
  join NAME                  the player joins (created when new)
  leave NAME                 the player leaves
  chat NAME TEXT             the player says TEXT; a /command runs that chat command
  give NAME STACKSTRING      adds the stack to the player's main list (unknown items and a
                             stack that does not fit whole are refused)
  wield NAME SLOT            wields hotbar slot SLOT (1..hotbar size)
  look NAME YAW PITCH        look direction in degrees (yaw -360..360, pitch -90..90, down +)
  move NAME x,y,z            puts the player there (the area is made present)
  keys NAME [KEY,KEY...]     holds these keys until the next keys (none: release all);
                             keys: up down left right jump sneak aux1 dig place
  player NAME                prints the player line

Actions (as the player's client asks them; the game may refuse: "ok refused")
  dig NAME x,y,z
  place NAME UNDER ABOVE     places the wielded item against UNDER into ABOVE (neighbours)
  use NAME [UNDER ABOVE]     left-click with the wielded item at a cell, or at nothing
  rightclick NAME x,y,z|#OBJECTID
  punch NAME x,y,z|#OBJECTID
  moveitem NAME FROM TO [COUNT]
                             moves COUNT (default all) items between slots with every guard
                             applied; crafting is a move out of player:craftpreview:1;
                             prints "ok moved N"
  fields NAME SCREEN key=value...
                             sends fields for the screen SCREEN (- is the inventory screen);
                             SCREEN, keys and values percent-encoded
  closescreen NAME           the player closes the screen shown (fields quit=true)

Looking
  inv NAME|node@x,y,z|detached@NAME [LIST]
                             inv lines of the non-empty slots (of one list)
  node x,y,z                 node x,y,z NAME PARAM2
  column x,z                 what the map generator made of the column (generated on need):
                             "column x,z surface Y biome NAME" (- for none), then one
                             "  Y NAME" line per cell from the highest block (up to 40 above
                             the surface) down to 16 below the surface
  meta x,y,z                 meta x,y,z KEY=VALUE per field (percent-encoded), then the
                             block inventory as inv lines
  objects x,y,z RADIUS       object #ID NAME x,y,z per object within RADIUS (0..1000);
                             players as player:NAME
  screenof NAME [-]          "screen NAME shows SCREEN" then one "screen   ELEMENT" line per
                             element (indented per container), or "screen NAME shows nothing";
                             with - the inventory screen ("screen NAME shows -", its elements)
  hotbar NAME                "hotbar NAME size=N image=IMAGE selected=IMAGE" (percent-encoded;
                             an image not set is empty)

World
  setnode x,y,z NAME [PARAM2]
  setmeta x,y,z KEY [VALUE]  sets a metadata field (percent-encoded; no VALUE removes it)
  time [0..1]                sets the time of day, or prints "time T"
  step SECONDS [COUNT]       steps the world COUNT (1..100000) times by SECONDS (0..3600)
  grant NAME PRIV            NAME: a player who has joined once
  revoke NAME PRIV
  set KEY VALUE              sets a setting (VALUE: the rest of the line)
  save                       writes the world
  quit                       ends the run (the world is saved on exit)

Output, one line each, first word its kind:
  chat screen close hud sound particle   what players were shown or heard
  log LEVEL: MESSAGE                     log lines of level action, warning and error
  node column meta inv object player hotbar time
                                         results of the looking commands (column also
                                         prints indented "  Y NAME" lines)
  ok [...]                               the command is done
  error REASON                           the command was refused; nothing changed
  A command prints its own lines, then the events it caused, then ok; a refused command
  prints exactly one error line. Numbers are in shortest form; player positions and
  looks are rounded to 3 decimals, the time of day to 6.
)";
}

bool Console::execute(std::string_view line) {
    // What happened before this command (steps outside the console) comes first.
    collect_events();
    print_pending();

    Run r{server_, line, split_words(line), {}};
    if (r.words.empty()) return true;
    const std::string_view name = r.words[0].text;
    bool ok = true;
    try {
        if (is_step(name)) {
            r.arity(1, 2, "step SECONDS [COUNT]");
            double seconds = parse_real(r.arg(0), "seconds");
            if (seconds <= 0 || seconds > MAX_STEP_SECONDS)
                fail("seconds " + in_quotes(r.arg(0)) + " is outside 0..3600 (0 excluded)");
            int count = r.args() == 2
                            ? static_cast<int>(parse_whole(r.arg(1), "count", 1, MAX_STEP_COUNT))
                            : 1;
            for (int i = 0; i < count; ++i) {
                server_.step(seconds);
                collect_events();
            }
        } else {
            const Command* cmd = nullptr;
            for (const Command& c : commands())
                if (name == c.name) cmd = &c;
            if (!cmd) fail("unknown command " + in_quotes(name) + " (see --help)");
            cmd->run(r, quit_);
        }
    } catch (const CommandError& e) {
        out_ << "error " << e.what() << '\n';
        ok = false;
    } catch (const std::exception& e) {
        out_ << "error internal: " << e.what() << '\n';
        ok = false;
    } catch (...) {
        out_ << "error internal: unknown exception" << '\n';
        ok = false;
    }
    if (!ok) {
        // Whatever the failed command caused is shown with the next output.
        out_.flush();
        return false;
    }
    // A command's own `ok ...` line (moveitem, refused actions) ends its output.
    std::string last_ok;
    if (!r.out.empty() && r.out.back().rfind("ok", 0) == 0) {
        last_ok = std::move(r.out.back());
        r.out.pop_back();
    }
    for (const std::string& l : r.out) out_ << l << '\n';
    collect_events();
    print_pending();
    out_ << (last_ok.empty() ? "ok" : last_ok) << '\n';
    out_.flush();
    return true;
}

std::string Console::percent_encode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F || c == '%' || c == '=' || c == '#') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

std::optional<std::string> Console::percent_decode(std::string_view text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = digit(text[i + 1]), lo = digit(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

}  // namespace tessera
