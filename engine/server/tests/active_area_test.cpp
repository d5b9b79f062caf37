// The active area: the sections within active_block_range of a player, kept as players move,
// the range changes and sections arrive, and nothing more between those.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/world/world.h"

namespace tessera {
namespace {

constexpr double STEP = 0.09;

// Air everywhere, generated one section at a time, so that what exists is what was emerged.
std::unique_ptr<Server> make_server(int range) {
    ServerOptions o;
    o.capture_log = true;
    auto s = std::make_unique<Server>(o);
    s->settings().set("mg_name", "singlenode");
    s->settings().set("chunksize", "1");
    s->settings().set("active_block_range", std::to_string(range));
    return s;
}

// A player who floats where put.
ObjectRef floating_player(Server& s, const std::string& name, Vec3 pos) {
    ObjectRef p = s.players().join(name);
    PhysicsOverride still;
    still.gravity = 0;
    p.player()->set_physics_override(still);
    p.set_pos(pos);
    return p;
}

// Every section of the box, in the sorted order the env keeps.
std::vector<Pos> box(Pos lo, Pos hi) {
    std::vector<Pos> out;
    for (int x = lo.x; x <= hi.x; ++x)
        for (int y = lo.y; y <= hi.y; ++y)
            for (int z = lo.z; z <= hi.z; ++z) out.push_back({x, y, z});
    return out;
}

TEST(ActiveArea, FollowsAPlayerWhoWalksIntoANewSection) {
    auto s = make_server(1);
    ObjectRef ann = floating_player(*s, "ann", {8, 8, 8});
    s->step(STEP);
    EXPECT_EQ(s->env().active_sections(), box({-1, -1, -1}, {1, 1, 1}));

    // Half a cell a step along x, across the border at 15.5 into section (1, 0, 0).
    for (double x = 8.5; x < 15.5; x += 0.5) {
        ann.set_pos({x, 8, 8});
        s->step(STEP);
        ASSERT_EQ(s->env().active_sections(), box({-1, -1, -1}, {1, 1, 1})) << "at x " << x;
    }
    ann.set_pos({15.5, 8, 8});
    s->step(STEP);
    EXPECT_EQ(s->env().active_sections(), box({0, -1, -1}, {2, 1, 1}));
    // The ground ahead was made present with the step that brought the player there.
    EXPECT_TRUE(s->world().map().has_section({2, 0, 0}));

    // Moved far in one go: the area goes along, the old one drops out.
    ann.set_pos({-100, 8, 8});
    s->step(STEP);
    EXPECT_EQ(s->env().active_sections(), box({-8, -1, -1}, {-6, 1, 1}));

    ASSERT_TRUE(s->players().leave("ann"));
    s->step(STEP);
    EXPECT_TRUE(s->env().active_sections().empty());
}

TEST(ActiveArea, SetActiveBlockRangeTakesEffectAtTheNextStep) {
    auto s = make_server(0);
    floating_player(*s, "ann", {8, 8, 8});
    s->step(STEP);
    ASSERT_EQ(s->env().active_sections(), (std::vector<Pos>{Pos{0, 0, 0}}));

    s->settings().set("active_block_range", "1");
    EXPECT_EQ(s->env().active_sections().size(), 1u);
    s->step(STEP);
    EXPECT_EQ(s->env().active_sections(), box({-1, -1, -1}, {1, 1, 1}));

    s->settings().set("active_block_range", "0");
    s->step(STEP);
    EXPECT_EQ(s->env().active_sections(), (std::vector<Pos>{Pos{0, 0, 0}}));
}

TEST(ActiveArea, SectionsArrivingWithinRangeComeIntoPlay) {
    auto s = make_server(2);
    floating_player(*s, "ann", {8, 8, 8});
    floating_player(*s, "bob", {8 + 16 * 20, 8, 8});
    s->step(STEP);
    const size_t before = s->env().active_sections().size();
    ASSERT_EQ(before, 2 * 27u);  // the 3^3 made present around each

    struct Arrival {
        const char* how;
        Pos section;
        bool generated;  // else made straight in the map, as a package may
        bool in_play;
    };
    const Arrival arrivals[] = {
        {"generated", {-2, 0, 0}, true, true},
        {"made by a package", {0, -2, 1}, false, true},
        {"generated beside the other player", {22, 2, -2}, true, true},
        {"generated out of everyone's range", {10, 0, 0}, true, false},
    };
    size_t expected = before;
    for (const Arrival& a : arrivals) {
        SCOPED_TRACE(a.how);
        ASSERT_FALSE(s->world().map().has_section(a.section));
        if (a.generated)
            s->emerge_cell(section_origin(a.section));
        else
            s->world().ensure_section(a.section);
        s->step(STEP);
        const std::vector<Pos> active = s->env().active_sections();
        if (a.in_play) ++expected;
        EXPECT_EQ(active.size(), expected);
        EXPECT_EQ(std::binary_search(active.begin(), active.end(), a.section), a.in_play);
    }
}

}  // namespace
}  // namespace tessera
