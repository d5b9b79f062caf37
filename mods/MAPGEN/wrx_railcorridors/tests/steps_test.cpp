// Where a line's crossings get their pillars, and where a section's chest lands: from which
// rail step it is drawn, and past the frame posts, the dirt room and lowered rails.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mods/MAPGEN/wrx_railcorridors/tests/corridors_fixture.h"

namespace tessera::wrx_railcorridors {
namespace {

// A chain of one-section lines along x at z = 0, each forking at its end. Cobble walls at
// z = ±3 stop every branch across the axis in its second segment, so only the branch running
// on along x forks again, until the chain reaches the ungenerated cells beyond x = 47.
class Crossings : public Corridors {
protected:
    Crossings()
        : Corridors(corridor_options({{"wrx_railcorridors_way_min", "1"},
                                      {"wrx_railcorridors_way_max", "1"},
                                      {"wrx_railcorridors_probability_fork", "1"},
                                      {"wrx_railcorridors_probability_chest", "0"}})) {}
    static constexpr Pos START{-29, 0, 0};

    void build(std::optional<RoomBox> room) {
        stone({-32, -6, -6}, {47, 6, 6});
        for (const int z : {-3, 3}) tg.fill({-32, 0, z}, {47, 0, z}, "default:cobble");
        rc().dirt_room_coords = room;
        rc().InitRandomizer(SEED);
        rc().lines_started = 0;
        rc().create_corridor_line(START, {'x', false}, 1, "default:wood", "default:fence_wood", 0,
                                  false);
    }
    bool rail(int x, int z) { return at({x, -1, z}) == "carts:rail"; }
    // Fork points along the chain: a branch across the axis leaves rails two cells aside. A
    // crossing has both branches across and the one running on.
    struct Fork {
        int x;
        bool crossing;
    };
    std::vector<Fork> forks() {
        std::vector<Fork> found;
        for (int x = -32; x <= 47; ++x) {
            const bool plus = rail(x, 2), minus = rail(x, -2);
            if (plus || minus) found.push_back({x, plus && minus && rail(x + 1, 0)});
        }
        return found;
    }
    // The planks in the layer a pillar reaches above the corridor's ceiling.
    std::set<Pos> planks_over_ceiling() {
        const std::vector<Pos> p =
            world().find_nodes_in_area({-32, 2, -6}, {47, 2, 6}, {"default:wood"});
        return {p.begin(), p.end()};
    }
    static constexpr uint32_t SEED = 3;
};

TEST_F(Crossings, PillarsStandAtCrossingsOutsideTheDirtRoomOnly) {
    // The room the chain leaves: every fork lies outside it.
    build(RoomBox{{-34, -1, -3}, {-27, 5, 3}});
    const std::vector<Fork> outside = forks();
    int crossings = 0, junctions = 0;
    std::set<Pos> expected;
    for (const Fork& f : outside) {
        if (!f.crossing) {
            ++junctions;
            continue;
        }
        ++crossings;
        for (const int dx : {-1, 1})
            for (const int dz : {-1, 1}) {
                for (int y = -1; y <= 2; ++y)
                    EXPECT_EQ(at({f.x + dx, y, dz}), "default:wood") << f.x << " " << y;
                expected.insert({f.x + dx, 2, dz});
            }
    }
    ASSERT_GT(crossings, 0);
    ASSERT_GT(junctions, 0);
    // Nothing but the crossings' pillars: junctions get none.
    EXPECT_EQ(planks_over_ceiling(), expected);

    // The same chain inside a room's box: the same forks, and no pillars at all.
    build(RoomBox{{-32, -6, -6}, {47, 6, 6}});
    const std::vector<Fork> inside = forks();
    ASSERT_EQ(inside.size(), outside.size());
    for (size_t i = 0; i < inside.size(); ++i) EXPECT_EQ(inside[i].x, outside[i].x);
    EXPECT_TRUE(planks_over_ceiling().empty());
    for (const Fork& f : inside) EXPECT_NE(at({f.x + 1, 0, 1}), "default:wood") << f.x;
}

// One level section along x from the waypoint with a chest in every section: its frame posts
// stand beside rail step 3 (and 9, 15).
class ChestSteps : public Corridors {
protected:
    ChestSteps()
        : Corridors(corridor_options({{"wrx_railcorridors_probability_chest", "1"},
                                      {"wrx_railcorridors_probability_cart", "0"},
                                      {"wrx_railcorridors_place_cobwebs", "no"}})) {}
    static constexpr Pos WP{-20, 0, 0};
    // The rail steps beside which the section's chests stood, one entry per chest. The first
    // `holes` rail steps lie over a hole in the floor with dirt under it, which is not filled.
    std::vector<int> chest_steps(uint32_t seed, Marker marker, int holes) {
        stone({-32, -6, -6}, {31, 6, 6});
        for (int i = 1; i <= holes; ++i) {
            set({WP.x + i, -2, 0}, "air");
            set({WP.x + i, -3, 0}, "default:dirt");
        }
        rc().InitRandomizer(seed);
        const auto r =
            rc().create_corridor_section(WP, {'x', false}, Slope::Level, false, "default:wood",
                                         "default:fence_wood", marker, 0, false);
        EXPECT_TRUE(r.next) << seed;
        for (int i = 1; i <= holes; ++i) EXPECT_EQ(at({WP.x + i, -2, 0}), "carts:rail") << i;
        std::vector<int> steps;
        for (const Pos& p :
             world().find_nodes_in_area({-32, -6, -6}, {31, 6, 6}, {"default:chest"})) {
            EXPECT_EQ(p.y, -1) << seed;
            EXPECT_EQ(p.z * p.z, 1) << seed;  // beside the main rail
            steps.push_back(p.x - WP.x);
        }
        return steps;
    }
};

TEST_F(ChestSteps, AChestMovesOnPastPostsTheRoomAndLoweredRailsAndAFirstSectionsStartsAtStepTwo) {
    struct Case {
        const char* what;
        std::optional<RoomBox> room;
        Marker marker;
        int holes;
        int first_allowed;  // the first rail step a chest may stand beside
    };
    const Case cases[] = {
        // Only the post of the first frame is in reach of the drawn steps (1 to n + 1).
        {"posts", std::nullopt, Marker::None, 0, 1},
        {"final section", std::nullopt, Marker::Final, 0, 1},
        // A line's first section draws from step 2.
        {"first section", std::nullopt, Marker::First, 0, 2},
        // Rail steps 1 and 2 lie in the room's box; step 3 has the post.
        {"room and posts", RoomBox{{-26, -1, -6}, {-18, 5, 6}}, Marker::None, 0, 4},
        // The rails of steps 1 and 2 are lowered into the holes.
        {"lowered rails and posts", std::nullopt, Marker::None, 2, 4},
    };
    for (const Case& c : cases) {
        int at_first_allowed = 0;
        for (uint32_t seed = 0; seed < 40; ++seed) {
            rc().dirt_room_coords = c.room;
            const std::vector<int> steps = chest_steps(seed, c.marker, c.holes);
            // The chest is never lost: one per section, at a step of the first n + 1 or just
            // past them, never beside the post.
            ASSERT_EQ(steps.size(), 1u) << c.what << " seed " << seed;
            EXPECT_GE(steps[0], c.first_allowed) << c.what << " seed " << seed;
            EXPECT_NE(steps[0], 3) << c.what << " seed " << seed;
            EXPECT_LE(steps[0], 7) << c.what << " seed " << seed;
            if (steps[0] == c.first_allowed) ++at_first_allowed;
        }
        EXPECT_GT(at_first_allowed, 0) << c.what;
    }
}

}  // namespace
}  // namespace tessera::wrx_railcorridors
