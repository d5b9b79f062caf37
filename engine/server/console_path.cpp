// Console commands that look along lines and routes, and that make objects and show their
// saved state: what the creature, arrow and device transcripts read.
#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/scripted_object.h"
#include "engine/path/path.h"
#include "engine/server/console.h"
#include "engine/server/console_run.h"
#include "engine/server/server.h"
#include "engine/world/world.h"

namespace tessera::console {

namespace {

// Jumps, drops and distances beyond this are refused as unreadable rather than searched.
constexpr int64_t MAX_PATH_ARG = 1000000;

// The text an object would be saved with now (the reason a save gives).
std::string saved_state(ScriptedObject& entity) {
    return entity.get_staticdata(StaticReason::Save);
}

void sight(Run& r) {
    const Vec3 a = parse_point(r.arg(0)), b = parse_point(r.arg(1));
    // An empty result means nothing was in the way. Otherwise it holds the blocking cell, whose
    // node name is read from the same world for the reply.
    const std::optional<Pos> blocked = line_of_sight(r.server.world(), a, b);
    if (!blocked) {
        r.out.push_back("sight clear");
        return;
    }
    r.out.push_back("sight blocked " + cell_text(*blocked) + " " +
                    r.server.world().get_node(*blocked).name);
}

void ray(Run& r) {
    const Vec3 from = parse_point(r.arg(0)), to = parse_point(r.arg(1));
    bool objects = false, liquids = false;
    // The option words may come in either order, but each at most once: the flag test makes a
    // second objects fall through to the error, as a misspelt word does.
    for (size_t i = 2; i < r.args(); ++i) {
        if (r.arg(i) == "objects" && !objects) objects = true;
        else if (r.arg(i) == "liquids" && !liquids) liquids = true;
        else fail("expected objects or liquids, not " + in_quotes(r.arg(i)));
    }
    for (const RayHit& h : raycast(r.server.world(), r.server.objects(), from, to, objects, liquids)) {
        const std::string at =
            " at=" + point_text(h.intersection_point) + " normal=" + point_text(h.intersection_normal);
        if (h.type == RayHit::Type::Node)
            r.out.push_back("hit node " + cell_text(h.under) + " above=" + cell_text(h.above) + at);
        else
            r.out.push_back("hit object #" + std::to_string(h.object_id) + at);
    }
}

void path(Run& r) {
    const Pos from = parse_cell(r.arg(0)), to = parse_cell(r.arg(1));
    // These stand when the words are left out. With 2 and 4 given as arguments 2 and 3, the search
    // gets jump 2, drop 4 and still distance 16.
    int jump = 1, drop = 6, distance = 16;
    if (r.args() >= 4) {
        // The bound of one million also keeps the narrowing to int exact, since parse_whole
        // returns 64 bits. Negative numbers pass this reader and go on to find_path as they are.
        jump = int(parse_whole(r.arg(2), "jump", -MAX_PATH_ARG, MAX_PATH_ARG));
        drop = int(parse_whole(r.arg(3), "drop", -MAX_PATH_ARG, MAX_PATH_ARG));
    }
    if (r.args() == 5) distance = int(parse_whole(r.arg(4), "distance", -MAX_PATH_ARG, MAX_PATH_ARG));
    const auto route =
        find_path(r.server.world(), Vec3(from), Vec3(to), distance, jump, drop, "Dijkstra");
    if (!route) {
        r.out.push_back("path none");
        return;
    }
    std::string line = "path";
    for (const Pos& p : *route) line += " " + cell_text(p);
    r.out.push_back(line);
}

void addobject(Run& r) {
    const std::string kind(r.arg(0));
    // Checked before anything is made, so a misspelt kind ends as an error and not as the refused
    // reply below.
    if (!r.server.registry().find_entity(kind)) fail("unknown object kind " + in_quotes(kind));
    const Vec3 pos = parse_point(r.arg(1));
    std::string state;
    if (r.args() == 3) {
        auto decoded = Console::percent_decode(r.arg(2));
        if (!decoded) fail("bad percent-encoding in " + in_quotes(r.arg(2)));
        state = std::move(*decoded);
    }
    // Without a third argument state is the empty string. All parsing is finished by this point,
    // so a bad position or encoding leaves no object behind.
    const ObjectRef o = r.server.objects().add_entity(pos, kind, state);
    if (!o.is_valid()) return r.done(false);
    // The reply shows where the object is now, which its creation may have changed, and falls back
    // to the requested point when it reports no position.
    r.out.push_back("object #" + std::to_string(o.id()) + " " + kind + " " +
                    point_text(o.get_pos().value_or(pos)));
}

void objectstate(Run& r) {
    auto id = parse_object_id(r.arg(0));
    // A word without the leading # gives no id and ends here, since usage_error throws; the
    // dereferences below depend on that. A word such as #0 has already failed inside
    // parse_object_id, whose range starts at 1.
    if (!id) r.usage_error();
    const ObjectRef o = r.server.objects().get(*id);
    if (!o.is_valid()) fail("no object #" + std::to_string(*id));
    std::string line = "objectstate #" + std::to_string(*id);
    if (const std::optional<ObjectAnimation> a = o.get_animation())
        line += " frames=" + num(a->frames.x, 3) + "," + num(a->frames.y, 3) +
                " speed=" + num(a->speed, 3);
    else
        line += " frames=- speed=-";
    // May be null for a valid object. The line then ends with an empty saved= and no reported
    // fields.
    ScriptedObject* entity = o.entity();
    line += " saved=" + Console::percent_encode(entity ? saved_state(*entity) : "");
    if (entity) {
        ScriptedObject::ReportFields fields;
        entity->report(fields);
        for (const auto& [key, value] : fields)
            line += " " + Console::percent_encode(key) + "=" + Console::percent_encode(value);
    }
    r.out.push_back(line);
}

}  // namespace

// A row pairs the usage and help text with its handler. The defaults the path row quotes are plain
// text, so they must be changed together with the ones set in path.
CommandSection path_commands() {
    return {"Sight, rays, routes and objects",
            {
                {"sight FROM TO",
                 "\"sight clear\", or \"sight blocked x,y,z NAME\" at the first cell on the line "
                 "that is not air (fractions allowed)",
                 sight},
                {"ray FROM TO [objects] [liquids]",
                 "\"hit node x,y,z above=x,y,z at=X,Y,Z normal=X,Y,Z\" or \"hit object #ID "
                 "at=X,Y,Z normal=X,Y,Z\" per hit, nearest first (fractions allowed)",
                 ray},
                {"path FROM TO [JUMP DROP [DISTANCE]]",
                 "\"path x,y,z x,y,z ...\": a walking route (jump 1, drop 6, distance 16 unless "
                 "given), or \"path none\"",
                 path},
                {"addobject KIND x,y,z [STATE]",
                 "makes an object with STATE (percent-encoded) as its saved state: \"object #ID "
                 "KIND x,y,z\", or \"ok refused\" when it removed itself",
                 addobject},
                {"objectstate #ID",
                 "\"objectstate #ID frames=FIRST,LAST speed=FPS saved=TEXT key=value...\": the "
                 "animation played, the saved state and what the object reports",
                 objectstate},
            }};
}

}  // namespace tessera::console
