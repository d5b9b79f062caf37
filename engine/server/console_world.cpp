// Console commands on the world as a whole: blocks and metadata written directly, time,
// privileges, settings, saving and quitting.
#include <filesystem>

#include "engine/content/registry.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/server/console.h"
#include "engine/server/console_run.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/storage/path_resolver.h"
#include "engine/storage/world_storage.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"

namespace tessera::console {

namespace {

// The refusal text in step and the usage table spell out 3600 and 100000 as literals, so a change
// to either constant has to be repeated there.
constexpr double MAX_STEP_SECONDS = 3600;
constexpr int MAX_STEP_COUNT = 100000;

// Accepts ASCII letters, digits, underscore and hyphen; "fly-2" passes, while "fly,fast" and the
// empty string do not. Plain range comparisons keep the answer independent of the locale.
bool valid_priv_name(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-'))
            return false;
    return true;
}

// Checks run from the text towards the world: position, kind and param2 are settled before the
// cell is looked at, so a refused argument leaves the world as it was.
void setnode(Run& r) {
    Pos p = parse_cell(r.arg(0));
    std::string name(r.arg(1));
    const NodeDef* def = r.server.registry().find_node(name);
    if (!def) fail("unknown block kind " + in_quotes(name));
    if (def->name == "ignore") fail("ignore cannot be set");
    uint8_t param2 = 0;
    // The 0..255 bounds given to the parser are what make the narrowing to uint8_t lossless.
    // Without a third argument param2 stays 0.
    if (r.args() == 3) param2 = static_cast<uint8_t>(parse_whole(r.arg(2), "param2", 0, 255));
    r.loaded(p);
    // The name written is the definition's own, not the text typed, so the cell holds the spelling
    // the registry knows.
    if (!r.server.world().set_node(p, Node{def->name, 0, param2}))
        fail("cannot set " + cell_text(p));
}

void setmeta(Run& r) {
    Pos p = parse_cell(r.arg(0));
    auto key = Console::percent_decode(r.arg(1));
    if (!key) fail("bad percent-encoding in " + in_quotes(r.arg(1)));
    // Starts out holding an empty string rather than nothing, so that a missing VALUE passes the
    // check below and reaches set_string as "", which removes the field. Only a failed decode of a
    // VALUE that was given empties the optional, so the error text reads argument 2 only when it
    // exists.
    std::optional<std::string> value = std::string();
    if (r.args() == 3) value = Console::percent_decode(r.arg(2));
    if (!value) fail("bad percent-encoding in " + in_quotes(r.arg(2)));
    r.loaded(p);
    r.server.world().get_meta(p).set_string(*key, *value);
}

void time(Run& r) {
    if (r.args() == 0) {
        r.out.push_back("time " + num(r.server.env().time_of_day(), 6));
        return;
    }
    double t = parse_real(r.arg(0), "time of day");
    // Both ends are accepted, so 0 and 1 are valid times.
    if (t < 0 || t > 1) fail("time of day " + in_quotes(r.arg(0)) + " is outside 0..1");
    r.server.env().set_time_of_day(t);
}

void step(Run& r) {
    double seconds = parse_real(r.arg(0), "seconds");
    if (seconds <= 0 || seconds > MAX_STEP_SECONDS)
        fail("seconds " + in_quotes(r.arg(0)) + " is outside 0..3600 (0 excluded)");
    int count =
        r.args() == 2 ? static_cast<int>(parse_whole(r.arg(1), "count", 1, MAX_STEP_COUNT)) : 1;
    // A signal to the program ends the run after the step under way.
    for (int i = 0; i < count && !r.server.stop_requested(); ++i) {
        r.server.program_step(seconds);
        // Gathered inside the loop, so what one step produced is collected before the next step
        // runs.
        r.collect_events();
    }
}

void grant(Run& r) {
    // The player is resolved before the privilege name is looked at, and the name that
    // known_player hands back, not the raw argument, is the one used for the grant.
    std::string name = r.known_player(r.arg(0));
    if (!valid_priv_name(r.arg(1))) fail("bad privilege name: " + in_quotes(r.arg(1)));
    r.server.players().grant(name, std::string(r.arg(1)));
}

void revoke(Run& r) {
    std::string name = r.known_player(r.arg(0));
    if (!valid_priv_name(r.arg(1))) fail("bad privilege name: " + in_quotes(r.arg(1)));
    r.server.players().revoke(name, std::string(r.arg(1)));
}

void set(Run& r) {
    std::string key(r.arg(0));
    // Takes the rest of the line as one value, which goes with the extra true in this command's
    // table entry.
    if (!r.server.settings().set(key, r.rest(1))) fail("cannot set " + in_quotes(key));
}

void worldfiles(Run& r) {
    const std::string dir = parse_encoded(r.arg(0));
    // Tested before the path is resolved, so a run without storage gets its own message rather
    // than a path error.
    if (!r.server.storage()) fail("no world folder");
    std::string err;
    // Refusals name the path as given: the folder's place on disk differs from run to run.
    const auto path = r.server.files().resolve(WorldStorage::ROOT, dir, &err);
    if (!path) fail(err);
    std::error_code ec;
    // The error_code overload does not throw: a path that is missing or cannot be examined counts
    // as no folder and ends in the same refusal.
    if (!std::filesystem::is_directory(*path, ec)) fail("no folder " + in_quotes(dir));
    auto entries = r.server.files().list_dir(WorldStorage::ROOT, dir, &err);
    if (!entries) fail("cannot list " + in_quotes(dir));
    for (const DirEntry& e : *entries)
        r.print(e.is_directory ? "dir " + Console::percent_encode(e.name)
                               : "file " + Console::percent_encode(e.name) + " " +
                                     std::to_string(e.size));
}

void save(Run& r) {
    std::string err;
    if (!r.server.save(&err)) fail("saving failed: " + err);
}

// Raises a flag and does nothing else; neither the save nor the shutdown happens here.
void quit(Run& r) {
    r.quit = true;
}

}  // namespace

// Pairs each usage line with its handler. Handlers tell the optional bracketed arguments apart by
// r.args(), so the usage text and the handler's count test have to change together.
CommandSection world_commands() {
    return {"World",
            {
                {"setnode x,y,z NAME [PARAM2]", "writes a block", setnode},
                {"setmeta x,y,z KEY [VALUE]",
                 "sets a metadata field (percent-encoded; no VALUE removes it)", setmeta},
                {"time [0..1]", "sets the time of day, or prints \"time T\"", time},
                {"step SECONDS [COUNT]",
                 "steps the world COUNT (1..100000) times by SECONDS (0..3600)", step},
                {"grant NAME PRIV", "grants a privilege to a player who has joined once", grant},
                {"revoke NAME PRIV", "revokes a privilege of a player who has joined once", revoke},
                {"set KEY VALUE", "sets a setting (VALUE: the rest of the line)", set, true},
                {"worldfiles DIR",
                 "dir NAME or file NAME BYTES per entry of the folder DIR of the world folder "
                 "(\".\" for itself; names percent-encoded), sorted by name",
                 worldfiles},
                {"save", "writes the world", save},
                {"quit", "ends the run (the world is saved on exit)", quit},
            }};
}

}  // namespace tessera::console
