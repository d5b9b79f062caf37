// Console commands that look without changing anything: inventories, blocks, metadata, light,
// timers, the map generator's columns, objects and what a player's screens show.
#include <algorithm>
#include <map>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/mapgen/mapgen.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/falling_node.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/console.h"
#include "engine/server/console_run.h"
#include "engine/server/server.h"
#include "engine/media/events.h"
#include "engine/ui/hud.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "engine/world/detached.h"
#include "engine/world/light.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"

namespace tessera::console {

namespace {

// Inclusive upper bound of the radius that objects accepts. The help text of that command spells
// the number out, so both must change together.
constexpr double MAX_RADIUS = 1000;
// What `column` prints around the surface: up to this high above it, this deep below.
constexpr int COLUMN_HEIGHT = 40;
// Both column limits are also written as plain numbers in the help text of column.
constexpr int COLUMN_DEPTH = 16;
// The largest box `find` scans (8 chunks of the default size): a bigger one would hold the
// console for the time it takes to generate it.
constexpr int64_t FIND_VOLUME_MAX = 80LL * 80 * 80 * 8;

// An inventory named by the console: a player's, a cell's or a loose one.
struct InvTarget {
    std::string label;               // as printed in `inv` lines
    const Inventory* inv = nullptr;  // null: the cell has no metadata (nothing to show)
};

// A word with neither prefix is taken as a player's name. The pointer in the result is borrowed
// from the world or the player, so it is good for the command being run and must not be kept.
InvTarget inventory_of(Run& r, std::string_view loc) {
    if (loc.substr(0, 5) == "node@") {
        Pos p = parse_cell(loc.substr(5));
        r.loaded(p);
        const NodeMeta* m = r.server.world().find_meta(p);
        // The label is rebuilt from the parsed cell, not copied from the word typed. A cell
        // without metadata is not an error here; the null pointer leaves that decision to the
        // caller.
        return {"node@" + cell_text(p), m ? &m->inventory() : nullptr};
    }
    if (loc.substr(0, 9) == "detached@") {
        std::string name(loc.substr(9));
        const DetachedInventory* d = r.server.world().detached().find(name);
        // An empty name, as in a bare detached@, is refused along with one that is not found.
        if (name.empty() || !d) fail("no loose inventory " + in_quotes(name));
        return {"detached@" + name, &d->inventory()};
    }
    ObjectRef p = r.online(loc);
    return {std::string(loc), p.get_inventory()};
}

// Shared by inv and meta so that both print the same lines. An empty filter means all lists.
void print_lists(Run& r, const InvTarget& t, std::optional<std::string_view> only) {
    if (!t.inv) return;
    for (const std::string& list : t.inv->list_names()) {
        if (only && list != *only) continue;
        const auto stacks = t.inv->get_list(list);
        // Empty slots are skipped but still counted, so a list holding items at positions 0 and 3
        // prints 1 and 4. The printed number counts from 1, the same way moveitem and drop read
        // it.
        for (size_t i = 0; i < stacks.size(); ++i)
            if (!stacks[i].empty())
                r.out.push_back("inv " + t.label + " " + list + " " + std::to_string(i + 1) + " " +
                                stacks[i].to_string());
    }
}

void inv(Run& r) {
    InvTarget t = inventory_of(r, r.arg(0));
    std::optional<std::string_view> only;
    if (r.args() == 2) {
        only = r.arg(1);
        // Asking for a list by name is stricter than asking for them all: a cell without metadata
        // prints nothing for plain inv, but fails here.
        if (!t.inv || !t.inv->find_list(*only))
            fail("no list " + in_quotes(*only) + " at " + t.label);
    }
    print_lists(r, t, only);
}

void node(Run& r) {
    Pos p = parse_cell(r.arg(0));
    r.loaded(p);
    Node n = r.server.world().get_node(p);
    // Printed for air as well, so a node command that succeeds gives one line.
    r.out.push_back("node " + cell_text(p) + " " + n.name + " " + std::to_string(n.param2));
}

void column(Run& r) {
    const std::string_view w = r.arg(0);
    auto parts = split_commas(w);
    // A full cell such as 1,2,3 splits into three parts and is refused, as is a single number.
    if (parts.size() != 2) fail("bad column: " + in_quotes(w) + " (x,z expected)");
    const int x = static_cast<int>(parse_whole(parts[0], "column x", -MAP_LIMIT, MAP_LIMIT));
    const int z = static_cast<int>(parse_whole(parts[1], "column z", -MAP_LIMIT, MAP_LIMIT));
    const MapGenerator& mg = r.server.mapgen();
    // Surface and biome are asked of the map generator, while the cells below are read from the
    // world. Digging or building therefore changes the cell lines but not this first line.
    const auto surface = mg.get_surface_height(x, z);
    std::string head = "column " + std::to_string(x) + "," + std::to_string(z) + " surface ";
    head += surface ? std::to_string(*surface) : "-";
    std::string biome = "-";
    // The biome lookup needs a height, so it is skipped without a surface; a height for which no
    // biome is given also leaves the dash.
    if (surface)
        if (auto b = mg.get_biome_data({x, *surface, z}).biome)
            biome = mg.registries().get_biome_name(*b);
    r.out.push_back(head + " biome " + biome);
    // Without a surface there is no range to print, and nothing is generated.
    if (!surface) return;
    // From the highest block (plants and trees included) down to 16 below the surface.
    const int lo = std::max(*surface - COLUMN_DEPTH, -MAP_LIMIT);
    // Clamped so that a surface near the edge of the map does not ask for cells beyond it. A
    // surface at 10 gives the range -6 to 50.
    const int hi = std::min(*surface + COLUMN_HEIGHT, MAP_LIMIT);
    // Must come before the reads below, which expect the cells to be there.
    r.server.emerge_area({x, lo, z}, {x, hi, z});
    // Skips the air above the highest block and stops at lo at the latest, so at least one cell
    // line is printed. With a surface at 10 and a tree ending at 15, the lines run from 15 down to
    // -6, 22 in all.
    int top = hi;
    while (top > lo && r.server.world().get_node({x, top, z}).name == "air") --top;
    for (int y = top; y >= lo; --y)
        r.out.push_back("  " + std::to_string(y) + " " + r.server.world().get_node({x, y, z}).name);
}

// The box of the first two arguments, lowest corner first, within FIND_VOLUME_MAX cells.
struct Box {
    // Both corners belong to the box, hence the + 1 on each side when the volume is worked out.
    Pos lo, hi;
    int64_t volume;
};

// Any two opposite corners will do, since each axis is sorted separately: 5,0,0 with 1,3,2 becomes
// 1,0,0 to 5,3,2, which is 5 * 4 * 3 = 60 cells.
Box read_box(const Run& r) {
    const Pos a = parse_cell(r.arg(0)), b = parse_cell(r.arg(1));
    const Pos lo{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    const Pos hi{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    // The first factor is 64 bits wide, so the whole product is. A box of 2000 cells a side
    // already has 8000000000, too many for 32 bits.
    const int64_t volume = int64_t{hi.x - lo.x + 1} * (hi.y - lo.y + 1) * (hi.z - lo.z + 1);
    // The limit itself is allowed: 160 * 160 * 160 is exactly 4096000 and passes. Callers read the
    // box before they emerge it, so a refused box generates nothing.
    if (volume > FIND_VOLUME_MAX)
        fail("box of " + std::to_string(volume) + " cells is larger than " +
             std::to_string(FIND_VOLUME_MAX));
    return {lo, hi, volume};
}

void nodes(Run& r) {
    const auto [lo, hi, volume] = read_box(r);
    r.server.emerge_area(lo, hi);
    const World& world = r.server.world();
    // Counted by content id first: a name per cell would cost a lookup each.
    std::vector<int64_t> per_id;
    // The content id serves as the index into per_id, so a cell costs one increment and names are
    // looked up once per kind afterwards.
    for (int z = lo.z; z <= hi.z; ++z)
        for (int y = lo.y; y <= hi.y; ++y)
            for (int x = lo.x; x <= hi.x; ++x) {
                const ContentId c = world.get_raw({x, y, z}).id;
                // Grows the table on demand, with the new entries at zero: the first cell with id
                // 7 in a table of 3 makes it 8 long. Ids passed over stay at zero and are left out
                // below.
                if (c >= per_id.size()) per_id.resize(size_t{c} + 1);
                ++per_id[c];
            }
    const Registry& reg = r.server.registry();
    // The ordered map is what sorts the output by name. Adding instead of assigning means that ids
    // with the same name would end up in one line.
    std::map<std::string, int64_t> by_name;
    for (size_t c = 0; c < per_id.size(); ++c)
        if (per_id[c]) by_name[reg.name_of(static_cast<ContentId>(c))] += per_id[c];
    for (const auto& [name, count] : by_name)
        r.print("nodes " + name + " " + std::to_string(count));
    // Equals the sum of the lines above, because each cell of the box was counted once, air and
    // ignore included.
    r.print("found " + std::to_string(volume));
}

void find(Run& r) {
    const auto [lo, hi, volume] = read_box(r);
    const Registry& reg = r.server.registry();
    std::vector<std::string> names;
    for (std::string_view name : split_commas(r.arg(2))) {
        // rfind with position 0 tests for the prefix. A plain name has to be registered, while a
        // group: word passes without a check here. All names are looked at before the box is
        // generated, so a misspelt one costs nothing.
        if (name.rfind("group:", 0) != 0 && !reg.find_id(name))
            fail("unknown block " + in_quotes(name));
        names.emplace_back(name);
    }
    // Names and groups are resolved to ids once, and the scan then compares numbers.
    const std::vector<ContentId> wanted = reg.ids_matching(names);
    r.server.emerge_area(lo, hi);
    const World& world = r.server.world();
    size_t found = 0;
    // The nesting fixes the order promised in the help text: x changes fastest, then y, then z.
    for (int z = lo.z; z <= hi.z; ++z)
        for (int y = lo.y; y <= hi.y; ++y)
            for (int x = lo.x; x <= hi.x; ++x) {
                const ContentId c = world.get_raw({x, y, z}).id;
                // A cell is tested against the whole set at once, so one that matches both a name
                // and a group in the list still gives a single line.
                if (std::find(wanted.begin(), wanted.end(), c) == wanted.end()) continue;
                r.out.push_back("find " + cell_text({x, y, z}) + " " +
                                reg.name_of(c));
                ++found;
            }
    // Counts the lines printed, unlike nodes, whose last line is the size of the box.
    r.out.push_back("found " + std::to_string(found));
}

void meta(Run& r) {
    Pos p = parse_cell(r.arg(0));
    r.loaded(p);
    const NodeMeta* m = r.server.world().find_meta(p);
    // A cell without metadata is a normal answer: no lines of its own, and the command succeeds.
    if (!m) return;
    // Key and value are encoded separately, so an = inside a key comes out as %3D and the first
    // plain = on the line is the separator.
    for (const auto& [k, v] : m->fields())
        r.out.push_back("meta " + cell_text(p) + " " + Console::percent_encode(k) + "=" +
                        Console::percent_encode(v));
    print_lists(r, {"node@" + cell_text(p), &m->inventory()}, std::nullopt);
}

void light(Run& r) {
    Pos p = parse_cell(r.arg(0));
    r.loaded(p);
    // Reading through the lighting brings the stored bytes up to date first.
    const int now = r.server.lighting().get_node_light(p, r.server.env().time_of_day()).value_or(0);
    // One byte carries both levels. What is left at night is the light of blocks, which is why
    // night_light fills block=, while day_light fills sun= and also includes block light where
    // that is brighter.
    const uint8_t byte = r.server.world().get_raw(p).param1;
    r.out.push_back("light " + cell_text(p) + " block=" + std::to_string(night_light(byte)) +
                    " sun=" + std::to_string(day_light(byte)) + " now=" + std::to_string(now));
}

void timer(Run& r) {
    Pos p = parse_cell(r.arg(0));
    r.loaded(p);
    const NodeTimer t = r.server.world().get_node_timer(p);
    // A timer that is not started has its own answer, so none cannot be mistaken for a timer with
    // zero times.
    if (!t.is_started()) {
        r.out.push_back("timer " + cell_text(p) + " none");
        return;
    }
    // At most three decimals, in the shortest form: a timeout of 2.5 is printed as 2.5 and not as
    // 2.500.
    r.out.push_back("timer " + cell_text(p) + " timeout=" + num(t.get_timeout(), 3) +
                    " elapsed=" + num(t.get_elapsed(), 3));
}

// What an object carries, after its name: a dropped item's stack, a falling block's kind.
std::string object_detail(const ObjectRef& o) {
    // May be null for an object without a scripted entity; dynamic_cast of a null pointer gives
    // null, so such an object falls through to the empty text. The other results begin with a
    // blank, which lets callers append them directly.
    const ScriptedObject* e = o.entity();
    if (const auto* item = dynamic_cast<const DroppedItem*>(e)) return " " + item->itemstring();
    if (const auto* falling = dynamic_cast<const FallingNode*>(e))
        return " node=" + falling->node().name;
    return "";
}

void objects(Run& r) {
    Pos c = parse_cell(r.arg(0));
    double radius = parse_real(r.arg(1), "radius");
    // Both ends are allowed, so a radius of 0 is accepted.
    if (radius < 0 || radius > MAX_RADIUS)
        fail("radius " + in_quotes(r.arg(1)) + " is outside 0.." + num(MAX_RADIUS, 0));
    for (const ObjectRef& o : r.server.objects().objects_inside_radius(Vec3(c), radius)) {
        std::string name = o.is_player() ? "player:" + o.get_player_name() : o.get_entity_name();
        // An object that gives no position is printed at the origin instead of failing the whole
        // listing.
        r.out.push_back("object #" + std::to_string(o.id()) + " " + name + " " +
                        point_text(o.get_pos().value_or(Vec3{})) + object_detail(o));
    }
}

// One object in full, so that what a blast threw (or a push did) can be followed: motion, yaw
// in degrees, health, parent and what it carries.
void object(Run& r) {
    auto id = parse_object_id(r.arg(0));
    // A word without # is a usage error, whereas a well-formed id that names no object gets its
    // own message below.
    if (!id) r.usage_error();
    ObjectRef o = r.server.objects().get(*id);
    if (!o.is_valid()) fail("no object #" + std::to_string(*id));
    std::string name = o.is_player() ? "player:" + o.get_player_name() : o.get_entity_name();
    std::string parent = "-";
    // An attachment can outlive its parent, so the parent handle is checked too; without a valid
    // one the dash stays.
    if (auto a = o.get_attach(); a && a->parent.is_valid())
        parent = "#" + std::to_string(a->parent.id());
    // Yaw is held in radians: 1.5707963 times this factor is printed as 90.
    constexpr double DEGREES = 180.0 / 3.14159265358979323846;
    // Motion values that the object does not give are printed as zero, so the line has the same
    // fields for each object.
    r.out.push_back("object #" + std::to_string(*id) + " " + name +
                    " pos=" + point_text(o.get_pos().value_or(Vec3{})) +
                    " vel=" + point_text(o.get_velocity().value_or(Vec3{})) +
                    " acc=" + point_text(o.get_acceleration().value_or(Vec3{})) +
                    " yaw=" + num(o.get_yaw().value_or(0) * DEGREES, 3) +
                    " hp=" + std::to_string(o.get_hp()) + " parent=" + parent + object_detail(o));
}

void screenof(Run& r) {
    r.online(r.arg(0));
    std::string name(r.arg(0));
    if (r.args() == 2) {
        // The optional second word has one legal value, the dash.
        if (r.arg(1) != "-") r.usage_error();
        // The page name is left off when empty, so the line then ends at the dash.
        const std::string& page = r.server.screens().inventory_page(name);
        r.out.push_back("screen " + name + " shows -" +
                        (page.empty() ? "" : " " + Console::percent_encode(page)));
        for (const std::string& l : screen_element_lines(r.server.screens().inventory_screen(name)))
            r.out.push_back("screen   " + l);
        return;
    }
    // No screen shown is an answer, not an error, unlike in closescreen.
    const ShownScreen* s = r.server.screens().shown(name);
    if (!s) {
        r.out.push_back("screen " + name + " shows nothing");
        return;
    }
    // The name is encoded so that it stays one word; the element lines after it are printed as
    // they come from the shared splitter.
    r.out.push_back("screen " + name + " shows " + Console::percent_encode(s->name));
    for (const std::string& l : screen_element_lines(s->text)) r.out.push_back("screen   " + l);
}

void hudof(Run& r) {
    r.online(r.arg(0));
    const std::string name(r.arg(0));
    const Hud& hud = r.server.hud();
    // Written as event lines are, so that a line break in a text cannot end the line.
    for (int id : hud.list(name)) {
        // Not tested for null: the id was just listed for the same player, and nothing in between
        // removes an element.
        const HudElement* e = hud.get(name, id);
        r.out.push_back(Event{"hud", name,
                              name + " " + std::to_string(id) + " " +
                                  std::string(hud_type_name(e->type)) + hud_element_fields(*e)}
                            .line());
    }
    const HudFlags flags = hud.flags(name);
    std::string line = "hud " + name + " flags";
    // The names come from HudFlags itself, so get() knows each of them and its result can be
    // dereferenced.
    for (std::string_view flag : HudFlags::names())
        line += " " + std::string(flag) + "=" + (*flags.get(flag) ? "true" : "false");
    r.out.push_back(std::move(line));
}

void hotbar(Run& r) {
    ObjectRef p = r.online(r.arg(0));
    const Player* pl = p.player();
    // The size is a plain number, but the two images are encoded. An image not set leaves nothing
    // after its =, and the field itself is still printed.
    r.out.push_back("hotbar " + std::string(r.arg(0)) +
                    " size=" + std::to_string(pl->hotbar_itemcount()) +
                    " image=" + Console::percent_encode(pl->hotbar_image()) +
                    " selected=" + Console::percent_encode(pl->hotbar_selected_image()));
}

}  // namespace

// Rows appear in --help in this order. The limits of column, find, nodes and objects are repeated
// in these texts by hand, 4096000 being 80 * 80 * 80 * 8, so a changed constant needs its text
// changed too.
CommandSection looking_commands() {
    return {"Looking",
            {
                {"inv NAME|node@x,y,z|detached@NAME [LIST]",
                 "inv LOCATION LIST INDEX STACKSTRING per non-empty slot (of one list)", inv},
                {"node x,y,z", "node x,y,z NAME PARAM2", node},
                {"column x,z",
                 "what the map generator made of the column (generated on need): \"column x,z "
                 "surface Y biome NAME\" (- for none), then one \"  Y NAME\" line per cell from "
                 "the highest block (up to 40 above the surface) down to 16 below the surface",
                 column},
                {"find MINP MAXP NAME[,NAME...]",
                 "find x,y,z NAME per cell of the box holding one of the block kinds, z "
                 "slowest and x fastest, then found N (generated on need; a name may be "
                 "group:G; at most 4096000 cells)",
                 find},
                {"nodes MINP MAXP",
                 "nodes NAME N per block kind in the box, air included and ignore for cells "
                 "without a map section, sorted by name, then found N (the box's cells; "
                 "generated on need; at most 4096000 cells)",
                 nodes},
                {"meta x,y,z",
                 "meta x,y,z KEY=VALUE per field (percent-encoded), then the block inventory as "
                 "inv lines",
                 meta},
                {"light x,y,z",
                 "light x,y,z block=N sun=N now=N: the block light, the day light (sunlight, or "
                 "block light where brighter) and the level shown at the time of day now",
                 light},
                {"timer x,y,z",
                 "timer x,y,z timeout=SECONDS elapsed=SECONDS, or timer x,y,z none when the "
                 "block's timer is not started",
                 timer},
                {"objects x,y,z RADIUS",
                 "object #ID NAME x,y,z per object within RADIUS (0..1000); players as "
                 "player:NAME, a dropped item with its stack, a falling block with node=NAME",
                 objects},
                {"object #ID",
                 "object #ID NAME pos=x,y,z vel=x,y,z acc=x,y,z yaw=DEG hp=N parent=#ID|-, then "
                 "a dropped item's stack or a falling block's node=NAME",
                 object},
                {"screenof NAME [-]",
                 "\"screen NAME shows SCREEN\" then one \"screen   ELEMENT\" line per element "
                 "(indented per container), or \"screen NAME shows nothing\"; with - the "
                 "inventory screen (\"screen NAME shows - [PAGE]\", its elements)",
                 screenof},
                {"hudof NAME",
                 "hud NAME ID TYPE FIELD=VALUE... per display element of the player (the fields "
                 "set, as hud add lines give them), then hud NAME flags FLAG=true|false... for "
                 "the built-in displays",
                 hudof},
                {"hotbar NAME",
                 "hotbar NAME size=N image=IMAGE selected=IMAGE (percent-encoded; an image not "
                 "set is empty)",
                 hotbar},
            }};
}

}  // namespace tessera::console
