// Console commands that act as a player's client would: digging, placing, using, clicking,
// punching, moving items and answering screens.
#include "engine/content/inventory.h"
#include "engine/core/log.h"
#include "engine/env/env.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/console.h"
#include "engine/server/console_run.h"
#include "engine/server/players.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"

namespace tessera::console {

namespace {

// Either `x,y,z` or `#ID`.
struct Target {
    // The member that callers branch on: set for a cell, empty for an object. The number in object
    // means something just when this is empty, since its 0 is the default left in place for a
    // cell.
    std::optional<Pos> cell;
    uint32_t object = 0;
};

// The word reader decides the kind: a word that does not start with # yields no id and is read as
// a cell instead. An id is checked against the object table here, so the handlers can pass the
// number on without looking it up again.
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

// The two cells of a click, checked and made present.
std::pair<Pos, Pos> pointed_cells(Run& r, size_t first) {
    // Both words are read and compared before either cell is loaded, so a bad pair is refused
    // without bringing in any area. 0,5,0 with 0,6,0 passes; 0,5,0 with 1,6,0 differs on two axes
    // and fails.
    Pos under = parse_cell(r.arg(first));
    Pos above = parse_cell(r.arg(first + 1));
    if (!is_face_neighbour(under, above)) fail("ABOVE must be a face neighbour of UNDER");
    r.loaded(under);
    r.loaded(above);
    return {under, above};
}

// Whether an action changed anything: a block written, the metadata of the clicked cells, the
// player's inventory (the wielded stack with it), an object added or removed, or the player's
// screens. A chat line, sound or particle alone is no change: a refusal may say why. An item whose
// placing hands back the stack it was given reports success to the routines though nothing
// happened.
class ChangeWatch {
public:
    // Build this after the player check and after the cells are loaded, but before the action. The
    // snapshot looks up the player named by argument 0, and whatever loading does must already be
    // part of it.
    ChangeWatch(Run& r, std::vector<Pos> cells) : r_(r), cells_(std::move(cells)) {
        observer_ =
            r_.server.world().add_change_observer([this](Pos, MapNode, MapNode) { ++writes_; });
        // Taken last, because state() reads r_ and cells_, and any later difference is put down to
        // the action.
        before_ = state();
    }
    // The observer captured this object's address, so it has to be unregistered before the object
    // goes away. That is also why copying is deleted: a copy would share the id and remove the
    // observer twice.
    ~ChangeWatch() { r_.server.world().remove_change_observer(observer_); }
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

    // A counted write settles the answer at once; the second snapshot is built just when no write
    // was seen.
    bool changed() const { return writes_ > 0 || state() != before_; }

private:
    // Flattens the watched things into one string, so that comparing two moments is a plain string
    // comparison. A cell without metadata adds nothing, so metadata appearing or vanishing shows
    // up as a difference too.
    std::string state() const {
        std::string s = std::to_string(r_.server.objects().size());
        for (Pos p : cells_)
            if (const NodeMeta* m = r_.server.world().find_meta(p)) {
                for (const auto& [k, v] : m->fields()) s += "|" + k + "=" + v;
                s += "|" + m->inventory().to_text();
            }
        const std::string name(r_.arg(0));
        if (const Inventory* inv = r_.server.players().get(name).get_inventory())
            s += "|" + inv->to_text();
        const Screens& screens = r_.server.screens();
        if (const ShownScreen* shown = screens.shown(name))
            s += "|" + shown->name + "|" + shown->text;
        s += "|" + screens.inventory_screen(name);
        return s;
    }

    Run& r_;
    std::vector<Pos> cells_;
    int observer_ = 0;
    int writes_ = 0;
    std::string before_;
};

void dig(Run& r) {
    // The returned object is dropped; the call is made for its check of the name.
    r.online(r.arg(0));
    Pos p = parse_cell(r.arg(1));
    r.loaded(p);
    // The routine's own answer is reported as it stands; no ChangeWatch is used for digging.
    r.done(r.server.actions().dig(std::string(r.arg(0)), p));
}

void place(Run& r) {
    r.online(r.arg(0));
    auto [under, above] = pointed_cells(r, 1);
    ChangeWatch watch(r, {under, above});
    const bool accepted = r.server.actions().place(std::string(r.arg(0)), under, above);
    // Both conditions are needed: an accepted placement that wrote no block and left the stack,
    // metadata, objects and screens alike is reported as refused.
    r.done(accepted && watch.changed());
}

void use(Run& r) {
    r.online(r.arg(0));
    std::optional<PointedThing> pointed;
    std::vector<Pos> cells;
    // Three arguments mean NAME UNDER ABOVE. With the name alone, pointed stays empty and no cells
    // are watched, but the player's inventory and screens and the object count still are.
    if (r.args() == 3) {
        auto [under, above] = pointed_cells(r, 1);
        pointed = PointedThing::node(under, above);
        cells = {under, above};
    }
    ChangeWatch watch(r, std::move(cells));
    const bool accepted = r.server.actions().use(std::string(r.arg(0)), pointed);
    r.done(accepted && watch.changed());
}

void rightclick(Run& r) {
    r.online(r.arg(0));
    if (r.args() == 1) {
        // At nothing: the held item's secondary use.
        ChangeWatch watch(r, {});
        const bool accepted = r.server.actions().secondary_use(std::string(r.arg(0)));
        r.done(accepted && watch.changed());
        return;
    }
    Target t = parse_target(r, r.arg(1));
    std::string name(r.arg(0));
    if (t.cell) {
        // Accepted, yet a lock or an owner may still leave everything as it was; a chest
        // shows its screen a moment later, through a delayed call.
        ChangeWatch watch(r, {*t.cell});
        // Read before the click so that a call queued by it can be told apart: 3 waiting before
        // and 4 after counts as a change even though nothing visible has moved yet.
        const size_t delayed = r.server.env().delayed_calls();
        const bool accepted = r.server.actions().rightclick_node(name, *t.cell);
        r.done(accepted && (watch.changed() || r.server.env().delayed_calls() > delayed));
        return;
    }
    // For an object the routine's answer is final; there is no cell to compare.
    r.done(r.server.actions().rightclick_object(name, t.object));
}

void punch(Run& r) {
    r.online(r.arg(0));
    Target t = parse_target(r, r.arg(1));
    std::string name(r.arg(0));
    r.done(t.cell ? r.server.actions().punch_node(name, *t.cell)
                  : r.server.actions().punch_object(name, t.object));
}

// LOCATION:LIST:INDEX; the list and the index are taken from the right, so a loose
// inventory's name may hold colons.
InvLocation parse_slot(Run& r, std::string_view w) {
    // Bounding the index keeps the later cast to int within range.
    constexpr int MAX_SLOT = 100000;
    // With detached@a:b:main:3, c2 is the colon before 3 and c1 the one before main, leaving
    // detached@a:b as the location. A colon at position 0 is refused first, because c2 - 1 would
    // wrap around.
    size_t c2 = w.rfind(':');
    size_t c1 =
        c2 == std::string_view::npos || c2 == 0 ? std::string_view::npos : w.rfind(':', c2 - 1);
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
        // The location is named by the same helper that names a block's metadata screen, so the
        // cell must be turned into text there and not here.
        out.location = PlayerActions::nodemeta_screen_name(p);
    } else if (loc.substr(0, 9) == "detached@" && loc.size() > 9) {
        out.location = "detached:" + std::string(loc.substr(9));
    } else {
        fail("bad slot location: " + in_quotes(loc) + " (player, node@x,y,z or detached@NAME)");
    }
    // Reached by a word such as player::1, where the two colons are adjacent.
    if (list.empty()) fail("bad slot: " + in_quotes(w) + " (no list)");
    out.list = std::string(list);
    // Slots are counted from 1 on the console and from 0 in InvLocation, so player:main:1 becomes
    // index 0.
    out.index = static_cast<int>(parse_whole(index, "slot index", 1, MAX_SLOT)) - 1;
    return out;
}

void moveitem(Run& r) {
    r.online(r.arg(0));
    InvLocation from = parse_slot(r, r.arg(1));
    InvLocation to = parse_slot(r, r.arg(2));
    // 0 stands for the whole stack when COUNT is left out; a typed count starts at 1, so the two
    // cannot be confused.
    int count = r.args() == 4 ? static_cast<int>(parse_whole(r.arg(3), "count", 1, 65535)) : 0;
    int moved = r.server.actions().move_item(std::string(r.arg(0)), from, to, count);
    // Prints its own closing line with the number moved instead of going through done(), so a move
    // of nothing reads as ok moved 0.
    r.out.push_back("ok moved " + std::to_string(moved));
}

// LIST:INDEX of the player's own lists, the item dropped as the player's client drops it.
void drop(Run& r) {
    r.online(r.arg(0));
    std::string_view w = r.arg(1);
    // Split at the last colon, with no location part: main:3 gives the list main and index 2 after
    // the subtraction below.
    const size_t colon = w.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        fail("bad slot: " + in_quotes(w) + " (LIST:INDEX expected)");
    const int index = static_cast<int>(parse_whole(w.substr(colon + 1), "slot index", 1, 100000));
    const int count = r.args() == 3 ? static_cast<int>(parse_whole(r.arg(2), "count", 1, 65535)) : 0;
    r.done(r.server.actions().drop_item(std::string(r.arg(0)), std::string(w.substr(0, colon)),
                                        index - 1, count));
}

void fields(Run& r) {
    r.online(r.arg(0));
    std::string screen;
    // A dash leaves the name empty, which is how the inventory screen is addressed.
    if (r.arg(1) != "-") {
        auto s = Console::percent_decode(r.arg(1));
        if (!s) fail("bad percent-encoding in " + in_quotes(r.arg(1)));
        screen = *s;
    }
    Fields fields;
    // Pairs start at argument 2, after the name and the screen. All of them are decoded before
    // anything is sent, so one bad pair refuses the command with no field delivered.
    for (size_t i = 2; i < r.args(); ++i) {
        std::string_view kv = r.arg(i);
        // The first = separates, so a=b=c is key a with value b=c. A key that itself holds = has
        // to be written with %3D.
        size_t eq = kv.find('=');
        if (eq == std::string_view::npos || eq == 0)
            fail("bad field: " + in_quotes(kv) + " (key=value expected)");
        auto k = Console::percent_decode(kv.substr(0, eq));
        auto v = Console::percent_decode(kv.substr(eq + 1));
        if (!k || !v) fail("bad percent-encoding in " + in_quotes(kv));
        // Compared after decoding, so a=1 and %61=2 are the same key and are refused.
        if (!fields.emplace(*k, *v).second) fail("field " + in_quotes(*k) + " given twice");
    }
    std::string why;
    std::string name(r.arg(0));
    bool accepted = r.server.screens().accept_fields(name, screen, fields, &why);
    // A screen that is not shown is reported by ok refused alone; other reasons also go to the log
    // as a warning.
    if (!accepted && why != "screen not shown")
        r.server.log().warning("fields from " + name + " refused: " + why);
    r.done(accepted);
}

void closescreen(Run& r) {
    r.online(r.arg(0));
    std::string name(r.arg(0));
    const ShownScreen* s = r.server.screens().shown(name);
    if (!s) fail("player " + name + " has no screen shown");
    // Copied out, because s points at the shown screen and handling quit may take that screen away
    // while the name is still in use.
    std::string screen = s->name;
    r.server.screens().accept_fields(name, screen, Fields{{"quit", "true"}});
}

}  // namespace

// The handlers pick their arguments by position and by args(), so a usage string and its handler
// have to change together: use, for instance, tells its two forms apart by a count of 3.
CommandSection action_commands() {
    return {"Actions (as the player's client asks them; \"ok refused\" when nothing changed)",
            {
                {"dig NAME x,y,z", "digs the block as the player", dig},
                {"place NAME UNDER ABOVE",
                 "places the wielded item against UNDER into ABOVE (face neighbours)", place},
                {"use NAME [UNDER ABOVE]",
                 "left-click with the wielded item at a cell, or at nothing", use},
                {"rightclick NAME [x,y,z|#OBJECTID]",
                 "right-click a block or an object, or at nothing with the held item",
                 rightclick},
                {"punch NAME x,y,z|#OBJECTID", "punch a block or an object", punch},
                {"moveitem NAME FROM TO [COUNT]",
                 "moves COUNT (default all) items between slots with every guard applied; "
                 "crafting is a move out of player:craftpreview:1; prints \"ok moved N\"",
                 moveitem},
                {"drop NAME LIST:INDEX [COUNT]",
                 "drops COUNT (default all) items of the player's slot in front of the player, "
                 "the player recorded as the dropper",
                 drop},
                {"fields NAME SCREEN key=value...",
                 "sends fields for the screen SCREEN (- is the inventory screen); SCREEN, keys "
                 "and values percent-encoded",
                 fields},
                {"closescreen NAME", "the player closes the screen shown (fields quit=true)",
                 closescreen},
            }};
}

}  // namespace tessera::console
