// The layout: the chunk hook, a system's room and corridors, corridor lines with their slopes,
// forks and turns, and sections with their digging, rails, chests, carts and cobwebs.
#include <algorithm>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "engine/core/log.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/MAPGEN/wrx_railcorridors/kinds.h"

namespace tessera::wrx_railcorridors {

namespace {

constexpr Pos UP{0, 1, 0};
constexpr int TRIES = 10;

// One cell along the direction's axis.
Pos unit(Direction d) {
    const int s = d.sign ? -1 : 1;
    return d.axis == 'x' ? Pos{s, 0, 0} : Pos{0, 0, s};
}

// Both side vectors drop the vertical part of v, so a sloping step still gives a level neighbour:
// for v = (1, -1, 0), side_a is (0, 0, 1) and side_b is (0, 0, -1).
Pos side_a(Pos v) { return {-v.z, 0, v.x}; }
Pos side_b(Pos v) { return {v.z, 0, -v.x}; }

// The facing a chest gets when a player standing on the rail places it.
uint8_t chest_facing(Pos side) {
    // Exactly one horizontal component of side is non-zero, so the last return stands for negative
    // z.
    if (side.x > 0) return 1;
    if (side.x < 0) return 3;
    if (side.z > 0) return 0;
    return 2;
}

}  // namespace

void WrxRailcorridors::on_generated(Pos minp, Pos maxp, uint32_t seed) {
    InitRandomizer(seed);
    const Settings& s = settings_;
    if (!s.heights_valid || minp.y >= s.height_max || maxp.y <= s.height_min) return;
    if (static_cast<int>(pr().next_raw()) >= s.chunk_threshold) return;
    Logger& log = server().log();
    for (int t = 1; t <= TRIES; ++t) {
        int y = pr().next(minp.y + 5, maxp.y - 5);
        // The lower bound is applied last and wins when the height band is narrower than 10: with
        // limits -8 and 0, any draw is first cut to at most -5 and then raised to -3.
        y = std::max(std::min(y, s.height_max - 5), s.height_min + 5);
        Pos c{minp.x + (maxp.x - minp.x) / 2, y, minp.z + (maxp.z - minp.z) / 2};
        log.verbose("[wrx_railcorridors] Attempting to start rail corridor system at " +
                    pos_to_string(c));
        // A system that gets built raises c from the room floor to corridor height, so the success
        // message names a point 2 or 3 cells above the height tried here.
        const Pos tried = c;
        if (create_corridor_system(c)) {
            log.info("[wrx_railcorridors] Generated rail corridor system at " + pos_to_string(c));
            return;
        }
        log.info("[wrx_railcorridors] Rail corridor system generation attempt failed at " +
                 pos_to_string(tried) + " (try " + std::to_string(t) + ")");
    }
}

// False comes only from the ground test, before anything is written, so the caller can try again
// on untouched terrain. Once the room is dug the result is true, even if the corridors are cut
// short.
bool WrxRailcorridors::create_corridor_system(Pos& c) {
    const bool chaos = settings_.chaos;
    const int size = pr().next(3, chaos ? 9 : 6);
    const int e = size - 1;
    for (const Pos d : {Pos{0, 0, 0}, Pos{e, 0, e}, Pos{-e, 0, e}, Pos{e, 0, -e}, Pos{-e, 0, -e}})
        if (!IsGround(c + d)) return false;
    // Read ahead of DirtRoom, which turns this floor cell to dirt; corridor_woods_function is to
    // see the original block.
    const Node floor_before = server().world().get_node(c);
    const int height = std::min(pr().next(4, 7), size);
    const int floor_offset = pr().next(0, 100) < 50 ? 0 : 1;
    const int dirt_mode = pr().next(1, 2);
    const int decorations = pr().next(1, 1000) == 1000 ? 1 : 0;
    DirtRoom(c, size, height, dirt_mode, decorations);
    // From here c is the centre line of the corridors. They are carved one cell around it, so with
    // offset 0 their lowest layer is the first cell above the room floor.
    c.y += 2 + floor_offset;
    const int damage =
        static_cast<int>(pr().next_raw()) < settings_.damage_threshold ? pr().next(10, 50) : 0;
    std::string wood, post;
    if (corridor_woods_function) {
        std::tie(wood, post) = corridor_woods_function(c, floor_before);
    } else {
        // Weighted pick by running sum: with chances 600 and 400, a draw of 700 passes over the
        // first (600) and takes the second (1000). If the sums never reach the draw, both names
        // stay empty.
        const int draw = pr().next(1, 1000);
        int sum = 0;
        for (const CorridorWood& w : corridor_woods) {
            sum += w.chance;
            if (sum >= draw) {
                wood = w.wood;
                post = w.post;
                break;
            }
        }
    }
    return system_corridors(c, size, height, floor_offset, wood, post, damage);
}

// The corridors of a system leaving its room, then its carts.
bool WrxRailcorridors::system_corridors(Pos c, int size, int height, int floor_offset,
                                        const std::string& wood, const std::string& post,
                                        int damage) {
    // Two to five lines. The two draws below each succeed for 70 of 101 values; the chaos draw
    // merely adds one more, so five needs all three to succeed.
    int count = 2;
    if (pr().next(0, 100) < 70) ++count;
    if (pr().next(0, 100) < 70) ++count;
    if (settings_.chaos && size > 4 && pr().next(0, 100) < 50) ++count;
    const bool centred = count <= 4 && pr().next(1, 20) >= 11;
    const int d_max = floor_offset == 1 && height <= 4 ? 4 : 3;
    // At most size - 1, so a line starts inside the room wall, which stands at distance size.
    const int distance = size - pr().next(1, d_max);
    std::vector<Direction> dirs = {{'x', false}, {'x', true}, {'z', false}, {'z', true}};
    // The line count and its warning are kept per system, so both are reset before the first line
    // adds to them.
    lines_started = 0;
    cap_warned_ = false;
    Direction first_dir;
    int first_side = 0;
    auto start_of = [&](Direction d, int side) {
        const Pos along = unit(d) * distance;
        const Pos across = d.axis == 'x' ? Pos{0, 0, side} : Pos{side, 0, 0};
        return c + along + across;
    };
    for (int i = 0; i < std::min(4, count); ++i) {
        const auto at = static_cast<size_t>(pr().next(1, static_cast<int>(dirs.size())) - 1);
        const Direction d = dirs[at];
        // A used direction is removed, so the first four lines all leave by different sides.
        dirs.erase(dirs.begin() + static_cast<std::ptrdiff_t>(at));
        int side = 0;
        if (centred || size == 3) {
            side = 0;
        } else if (i == 0 && count == 5) {
            // Five lines imply size >= 5, so this range is never empty. The fifth line runs
            // parallel at the mirrored offset; with offsets 2 and -2 the three-wide corridors
            // cover 1..3 and -3..-1 and leave one column between them.
            side = pr().next(2, size - 2);
            if (pr().next(1, 2) == 1) side = -side;
        } else {
            side = pr().next(-(size - 2), size - 2);
        }
        if (i == 0) {
            first_dir = d;
            first_side = side;
        }
        const int length = pr().next(settings_.way_min, settings_.way_max);
        create_corridor_line(start_of(d, side), d, length, wood, post, damage, false);
    }
    if (count == 5) {
        const int length = pr().next(settings_.way_min, settings_.way_max);
        create_corridor_line(start_of(first_dir, -first_side), first_dir, length, wood, post,
                             damage, false);
    }
    // Laying rails only records cart positions in carts_table; the carts are spawned when no more
    // cells will be dug.
    spawn_carts();
    return true;
}

namespace {

// A line being built, section by section.
struct LineWork {
    Pos wp;
    Direction dir;
    int length = 0;
    int i = 1;
    // slope tells whether the latest section sloped; pending asks for a slope in the next section
    // that can take one.
    bool slope = false, pending = false;
    Slope kind = Slope::Level;
    bool no_spawner = false;
};

// A fork whose branches are being built one after another, each with all of its own forks.
struct ForkWork {
    Pos wp;
    std::vector<Direction> candidates;
    int branches_left = 0;
    bool crossing = false;
    bool no_spawner = false;
};

}  // namespace

// Asked for forks and their branches only; the lines that leave the room are counted but never
// refused. The warning appears once per system.
bool WrxRailcorridors::line_allowed(Pos where) {
    if (lines_started < LINES_MAX) return true;
    if (!cap_warned_) {
        cap_warned_ = true;
        server().log().warning("[wrx_railcorridors] The rail corridor system near " +
                               pos_to_string(where) + " has " + std::to_string(lines_started) +
                               " lines; it forks no more");
    }
    return false;
}

// Lines come from a work list in depth-first order rather than by recursion, so that a long
// chain of forks cannot overflow the stack.
void WrxRailcorridors::create_corridor_line(Pos start, Direction start_dir, int start_length,
                                            const std::string& wood, const std::string& post,
                                            int damage, bool start_no_spawner) {
    // The last element is the one being worked on. A fork stays below its current branch and
    // resumes when that branch, with all its own forks, has been popped.
    std::vector<std::variant<LineWork, ForkWork>> work;
    ++lines_started;
    work.push_back(LineWork{start, start_dir, start_length, 1, false, false, Slope::Level,
                            start_no_spawner});
    const Settings& s = settings_;
    while (!work.empty()) {
        if (auto* f = std::get_if<ForkWork>(&work.back())) {
            if (f->branches_left > 0 && !line_allowed(start)) f->branches_left = 0;
            if (f->branches_left == 0) {
                // Corner pillars of a crossing, from rail level to one cell above the carved
                // space. They wait until every branch is finished, and are still built when the
                // line cap has dropped some branches.
                if (f->crossing && !IsInDirtRoom(f->wp)) WoodBulk(f->wp - UP, 4, wood);
                work.pop_back();
                continue;
            }
            --f->branches_left;
            const auto at =
                static_cast<size_t>(pr().next(1, static_cast<int>(f->candidates.size())) - 1);
            const Direction d = f->candidates[at];
            f->candidates.erase(f->candidates.begin() + static_cast<std::ptrdiff_t>(at));
            const int length = pr().next(s.way_min, s.way_max);
            // Copied out of the fork before push_back, which may move the elements and leave f
            // dangling. The branch inherits the spawner flag as it stood at the fork, so a spawner
            // in one branch does not hold back its siblings.
            const LineWork branch{f->wp, d, length, 1, false, false, Slope::Level, f->no_spawner};
            ++lines_started;
            work.push_back(branch);
            continue;
        }
        LineWork& l = std::get<LineWork>(work.back());
        if (l.i > l.length) {
            work.pop_back();
            continue;
        }
        // Saved before slope is overwritten, because the digging lays a different floor on the
        // first segment after a slope.
        const bool prev_slope = l.slope;
        const bool needs_platform = NeedsPlatform(l.wp - Pos{0, 2, 0}).first;
        if (l.pending && !needs_platform) {
            l.slope = true;
            // Within 12 cells of a height limit the slope leads away from it; elsewhere a coin
            // decides. Where both limits are that near, the test for the top wins and the slope
            // goes down.
            if (l.wp.y >= s.height_max - 12) l.kind = Slope::Down;
            else if (l.wp.y <= s.height_min + 12) l.kind = Slope::Up;
            else l.kind = pr().next(1, 2) == 1 ? Slope::Up : Slope::Down;
        } else {
            l.slope = false;
        }
        const bool draw = static_cast<int>(pr().next_raw()) < s.up_or_down_threshold;
        // A request made in section 2 is carried out in section 3 and cleared there, so section 4
        // is level again and two slopes never follow each other. While the floor needs a platform
        // the request stays pending. The last section makes none, having no successor.
        if (draw && l.i != 1 && !l.pending && !needs_platform) {
            if (l.i != l.length) l.pending = true;
        } else if (l.pending && !needs_platform) {
            l.pending = false;
        }
        const Marker marker = l.i == l.length ? Marker::Final
                              : l.i == 1      ? Marker::First
                                              : Marker::None;
        const SectionResult r =
            create_corridor_section(l.wp, l.dir, l.slope ? l.kind : Slope::Level, prev_slope,
                                    wood, post, marker, damage, l.no_spawner);
        l.no_spawner = r.no_spawner;
        // Digging was stopped, so the line ends here without a fork or turn; the part already dug
        // has its rails.
        if (!r.next) {
            work.pop_back();
            continue;
        }
        l.wp = *r.next;
        ++l.i;
        // The cap is asked only after a fork is drawn, so the warning means a fork was really
        // refused. A refused line simply turns and carries on.
        if (static_cast<int>(pr().next_raw()) < s.fork_threshold && line_allowed(start)) {
            ForkWork f;
            f.wp = l.wp;
            f.crossing = pr().next(0, 3) < 3;
            f.branches_left = f.crossing ? 3 : 2;
            const char other = l.dir.axis == 'x' ? 'z' : 'x';
            // Both sideways directions and straight on, never back. A crossing uses all three;
            // otherwise two of them are picked at random.
            f.candidates = {{other, l.dir.sign}, {other, !l.dir.sign}, l.dir};
            f.no_spawner = l.no_spawner;
            // This destroys the line that l refers to, so everything needed from it is read above.
            // The line's remaining sections are given up in favour of the branches.
            work.back() = std::move(f);
            continue;
        }
        // Without a fork the line turns a quarter after every section, left or right by a coin.
        l.dir.axis = l.dir.axis == 'x' ? 'z' : 'x';
        l.dir.sign = pr().next(1, 2) == 1;
    }
}

WrxRailcorridors::SectionResult WrxRailcorridors::create_corridor_section(
    Pos wp, Direction dir, Slope slope, bool prev_slope, const std::string& wood,
    const std::string& post, Marker marker, int damage, bool no_spawner) {
    const Pos step = unit(dir);
    const bool level = slope == Slope::Level;
    const Pos dy{0, slope == Slope::Up ? 1 : slope == Slope::Down ? -1 : 0, 0};
    // Level segments are three cells long, so the three-wide cubes join without overlap; sloping
    // ones advance one cell and change height by one.
    const Pos segment = level ? step * 3 : step + dy;
    const Pos start = slope == Slope::Down ? wp + step : wp;
    const int n = pr().next(4, 6);
    if (slope == Slope::Down) Cube(wp, 1, Node{"air"});
    // k counts the segments finished before digging stopped. Rails cover just those: a level
    // section stopped at k = 2 gets 6 steps.
    const auto [whole, k] = dig_corridor_section(start, segment, n, wood, post, prev_slope);
    std::optional<int> chest_step, cart_step;
    if (whole && level) {
        // The first section of a longer line keeps its first step free of chests and carts; a line
        // of a single section counts as final and does not.
        const int m = marker == Marker::First ? 2 : 1;
        if (static_cast<int>(pr().next_raw()) < settings_.chest_threshold)
            chest_step = pr().next(m, n + 1);
        if (!carts.empty() && static_cast<int>(pr().next_raw()) < settings_.cart_threshold)
            cart_step = pr().next(m, n + 1);
    }
    const int dug = whole ? n : k;
    lay_section_rails(wp, step + dy, level ? 3 * dug : dug, chest_step, cart_step, post, damage,
                      no_spawner);
    // Centre of the next section's first cube. With n = 4 heading +x, a level section ends 12
    // cells on, a rising one 4 on and 3 up, a falling one 5 on and 4 down.
    Pos end = wp + segment * n;
    if (slope == Slope::Up) end.y -= 1;
    if (slope == Slope::Down) end += step;
    if (!level) {
        Platform(end - UP, 0, wood);
        if (IsRailSurface(end - Pos{0, 2, 0})) PlaceRail(end - UP, damage);
    }
    if (!whole) return {std::nullopt, no_spawner};
    return {end, no_spawner};
}

void WrxRailcorridors::lay_section_rails(Pos wp, Pos v, int steps, std::optional<int> chest_step,
                                         std::optional<int> cart_step, const std::string& post,
                                         int damage, bool& no_spawner) {
    const World& world = server().world();
    const Kinds& k = kinds();
    // An empty or unregistered post name gives NO_ID, which matches no cell, so the post tests
    // below then never hold.
    const int post_id = [&] {
        const auto id = server().registry().find_id(post);
        return post.empty() || !id ? NO_ID : static_cast<int>(*id);
    }();
    const bool webs = settings_.place_cobwebs && k.cobweb != NO_ID;
    for (int i = 1; i <= steps; ++i) {
        Pos c = wp + v * i - UP;
        // With air under the rail cell, the track drops one cell, unless a rail lies three cells
        // below. A chest or cart due here moves to the next step, and is lost if there is none.
        if (world.get_raw(c.below()).id == CONTENT_AIR &&
            static_cast<int>(world.get_raw(c + Pos{0, -3, 0}).id) != k.rail) {
            c.y -= 1;
            if (chest_step == i) chest_step = i + 1;
            if (cart_step == i) cart_step = i + 1;
        }
        if (chest_step == i) {
            const auto [cell, side] = left_or_right(c, v);
            if (static_cast<int>(world.get_raw(cell).id) == post_id || IsInDirtRoom(c))
                chest_step = i + 1;
            else
                PlaceChest(cell, chest_facing(side));
        }
        if (cart_step == i && !carts.empty()) {
            const auto [cell, side] = left_or_right(c, v);
            // Only a post in the way postpones the cart. If the side cell has no floor, or its
            // rail is not laid, the cart is dropped.
            if (static_cast<int>(world.get_raw(cell).id) == post_id) {
                cart_step = i + 1;
            } else if (IsRailSurface(cell.below()) && PlaceRail(cell, damage)) {
                carts_table.push_back({cell, pr_carts().next(1, static_cast<int>(carts.size()))});
            }
        }
        // Goes ahead of the rail, since the guarded write refuses a cell that already holds one.
        place_spawner(c, no_spawner);
        if (IsRailSurface(c.below())) PlaceRail(c, damage);
        if (webs) {
            cobweb_at_side(c, side_a(v));
            cobweb_at_side(c, side_b(v));
        }
    }
}

// At most one spawner along a path of sections: the flag travels back through the section's result
// into the line and on to its forks. It is set only once the block is really written, so a refused
// cell leaves later steps free to try.
void WrxRailcorridors::place_spawner(Pos c, bool& no_spawner) {
    if (nodes.spawner.empty() || !settings_.place_mob_spawners || no_spawner) return;
    const double major = webperlin_major().get3d(c);
    if (major <= 0.3 || webperlin_minor().get3d(c) <= 0.5) return;
    if (!SetNodeIfCanBuild(c, Node{nodes.spawner})) return;
    if (settings_.place_cobwebs && kinds().cobweb != NO_ID)
        Cube(c, major > 0.5 ? 2 : 1, Node{nodes.cobweb}, true);
    on_construct_spawner(c);
    no_spawner = true;
}

// Returns whether the section was dug whole and how many segments were finished.
std::pair<bool, int> WrxRailcorridors::dig_corridor_section(Pos start, Pos g, int n,
                                                            const std::string& wood,
                                                            const std::string& post,
                                                            bool prev_slope) {
    const bool torches = static_cast<int>(pr().next_raw()) < settings_.torch_threshold;
    const bool along_z = g.x == 0;
    const Pos2 dir = along_z ? Pos2{1, 0} : Pos2{0, 1};
    const std::pair<int, int> torchdir = along_z ? std::pair{5, 4} : std::pair{3, 2};
    const bool level = g.y == 0;
    const Pos axis{g.x == 0 ? 0 : (g.x > 0 ? 1 : -1), 0, g.z == 0 ? 0 : (g.z > 0 ? 1 : -1)};
    const Pos across{dir.x, 0, dir.z};
    const Node air{"air"};
    // Level sections pass the wood and post names, which lets the cube cut through supports of
    // corridors crossed. Slopes do not, so such blocks stay and make the cube incomplete.
    auto carve = [&](Pos p) {
        return level ? Cube(p, 1, air, false, wood, post) : Cube(p, 1, air);
    };
    for (int k = 0; k < n; ++k) {
        const Pos p = start + g * k;
        // carve stands first so that it runs in every case. An incomplete first cube is tolerated,
        // and chaos tolerates them all.
        if (!carve(p) && k > 0 && !settings_.chaos) return {false, k};
        if (level && k == 0 && prev_slope) {
            for (const Pos d : {Pos{}, -axis, axis}) Platform(p + d - UP, 0, wood);
        } else if (level) {
            Platform(p - UP, 1, wood);
        } else {
            // One cell lower than a level floor, because on the way down the next cube digs
            // through the layer a level floor would fill.
            for (const Pos d : {Pos{}, across, -across}) Platform(p + d - Pos{0, 2, 0}, 0, wood);
        }
        // Frames stand on odd segments, six cells apart: at k = 1 and 3 for n = 4.
        if (level && k % 2 == 1) WoodSupport(p, wood, post, torches, dir, torchdir);
    }
    // The closing cube is where the next section begins. If it fails, all n segments still get
    // rails but the line ends.
    const Pos p = start + g * n;
    if (!carve(p) && !settings_.chaos) return {false, n};
    if (level) Platform(p - UP, 1, wood);
    return {true, n};
}

// Every call draws afresh, so a postponed chest or cart may change sides.
std::pair<Pos, Pos> WrxRailcorridors::left_or_right(Pos pos, Pos v) {
    const Pos side = pr().next(1, 2) == 1 ? side_a(v) : side_b(v);
    return {pos + side, side};
}

}  // namespace tessera::wrx_railcorridors
