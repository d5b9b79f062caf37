#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <set>
#include <string>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/basic_houses/basic_houses.h"
#include "mods/basic_houses/hut_buffer.h"
#include "mods/handle_schematics/replacement_groups.h"
#include "tests/support/test_game.h"

namespace tessera::basic_houses {
namespace {

TestGame& whole_game() {
    static TestGame* g = new TestGame(TestGameOptions{.all_packages = true});
    return *g;
}

BasicHouses& houses() { return whole_game().game().get<BasicHouses>(); }

TEST(BasicHouses, EveryMaterialIsABlockKind) {
    BasicHouses& bh = houses();
    const Registry& reg = whole_game().server().registry();
    std::vector<std::string> names = {bh.ladder, bh.lamp, bh.floor, bh.chest, bh.door_bottom,
                                      bh.door_top};
    for (const auto* list : {&bh.glass, &bh.walls, &bh.around_house})
        names.insert(names.end(), list->begin(), list->end());
    for (const std::string& n : names) EXPECT_NE(reg.find_node(n), nullptr) << n;
    // Every wood of the group is usable here (the pine's stair and slab are aliases).
    const auto& hs = whole_game().game().get<handle_schematics::HandleSchematics>();
    EXPECT_EQ(bh.woods, hs.replacements_group->wood->found);
    EXPECT_FALSE(bh.woods.empty());
}

TEST(BasicHouses, OnlyChunksInTheHeightBandCount) {
    BasicHouses& bh = houses();
    struct Case {
        int y;
        bool counted;
    };
    for (const Case& c : std::vector<Case>{{-65, false}, {-64, true}, {500, true}, {501, false}}) {
        const int before = bh.mapchunks_processed;
        const int houses_before = bh.houses_generated;
        // No heightmap: the chunk still counts, but gets no house.
        bh.on_generated({0, c.y, 0}, {79, c.y + 79, 79}, nullptr);
        EXPECT_EQ(bh.mapchunks_processed - before, c.counted ? 1 : 0) << c.y;
        EXPECT_EQ(bh.houses_generated, houses_before);
    }
}

// Materials of many seeded houses at a ground height g under the top height.
HutSite materials_for(uint64_t seed, int sites, int g, int top, int sizex = 10, int sizez = 12) {
    whole_game().seed_random(seed);
    HutSite site;
    site.p2 = {0, g, 0};
    site.sizex = sizex;
    site.sizez = sizez;
    houses().simple_hut_get_materials(site, sites, top);
    return site;
}

TEST(BasicHouses, MaterialsKeepTheirLimits) {
    BasicHouses& bh = houses();
    std::set<std::string> woods(bh.woods.begin(), bh.woods.end());
    bool flat_seen = false, tall_seen = false;
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        const int g = 10, top = 63;  // possible = 10
        const HutSite few = materials_for(seed, 2, g, top);
        EXPECT_FALSE(few.materials->flat_roof);
        EXPECT_LE(few.materials->floors, 2);

        const HutSite s = materials_for(seed, 5, g, top);
        const HutMaterials& m = *s.materials;
        EXPECT_GE(m.floors, 1);
        EXPECT_LE(m.floors, 8);
        tall_seen = tall_seen || m.floors > 4;
        flat_seen = flat_seen || m.flat_roof;
        if (woods.count(m.walls)) {  // a wooden house
            EXPECT_LE(m.floors, 3);
            EXPECT_FALSE(m.flat_roof);
        }
        if (m.wall_orients[0] == 12 && !woods.count(m.walls)) {  // a log house
            EXPECT_LE(m.floors, 2);
            EXPECT_FALSE(m.flat_roof);
        }
        const int ymax = m.flat_roof ? g + 5 * m.floors + 1 + 5 : g + 5 * m.floors + 1 + 4;
        EXPECT_EQ(s.ymax, std::min(top, ymax));
        EXPECT_LE(s.ymax, top);

        // Ground one below the chunk's top row: possible is 3.
        const HutSite low = materials_for(seed, 5, 46, 47 + 16);
        EXPECT_LE(low.materials->floors, 2);
    }
    EXPECT_TRUE(flat_seen);
    EXPECT_TRUE(tall_seen);
}

// A house built high above the flat land, in a chunk without ground of its own.
struct Built {
    HutSite site;
    Pos near, far;
};

constexpr int CHUNK_TOP = 287;  // the chunk of rows 208 to 287

Built build(uint64_t seed, Pos far, int sizex, int sizez, int sites = 5) {
    TestGame& g = whole_game();
    g.server().emerge_area(far - Pos{sizex, 2, sizez}, far + Pos{0, 30, 0});
    HutSite site = materials_for(seed, sites, far.y, CHUNK_TOP + 16, sizex, sizez);
    site.p2 = far;
    const auto corners = houses().simple_hut_place_hut(site, *site.materials, CHUNK_TOP);
    EXPECT_TRUE(corners);
    return {site, corners ? corners->first : Pos{}, far};
}

std::string name_at(Pos p) { return whole_game().server().world().get_node(p).name; }

TEST(BasicHouses, FootprintsOutsideTheLimitsAreRefused) {
    struct Case {
        int sizex, sizez;
        bool built;
    };
    const std::vector<Case> cases = {{3, 10, false}, {4, 10, true}, {10, 3, false},
                                     {65, 10, true}, {66, 10, false}};
    int x = 1000;
    for (const Case& c : cases) {
        HutSite site = materials_for(7, 5, 240, CHUNK_TOP + 16, c.sizex, c.sizez);
        site.p2 = {x += 100, 240, 0};
        if (c.built) whole_game().server().emerge_area(site.p2 - Pos{c.sizex, 1, c.sizez}, site.p2 + Pos{0, 40, 0});
        EXPECT_EQ(houses().simple_hut_place_hut(site, *site.materials, CHUNK_TOP).has_value(), c.built)
            << c.sizex << "x" << c.sizez;
    }
}

bool is_glass(const std::string& n) {
    return n.starts_with("xpanes:") || n == "default:glass" || n == "default:obsidian_glass";
}

// What many seeded houses of every size must hold.
TEST(BasicHouses, HousesKeepTheirRules) {
    int x = 0;
    int chests = 0;
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        const int sizex = 8 + static_cast<int>(seed % 10), sizez = 8 + static_cast<int>((seed * 7) % 10);
        x += 40;
        const Built h = build(seed, {x, 230, 500}, sizex, sizez);
        const HutMaterials& m = *h.site.materials;
        const int g = h.far.y, a = sizex - 1, b = sizez - 1;
        const Pos n = h.near;
        // Nothing above ymax.
        for (int z = n.z; z <= h.far.z; ++z)
            for (int xx = n.x; xx <= h.far.x; ++xx)
                EXPECT_EQ(name_at({xx, h.site.ymax + 1, z}), "air");
        // The path ring, with air above.
        EXPECT_EQ(name_at({n.x, g, n.z}), m.around_house);
        EXPECT_EQ(name_at({h.far.x, g + 1, h.far.z}), "air");
        // Windows: never in a corner column, never facing each other.
        for (int y = g; y <= g + 8; ++y) {
            for (int xx = n.x + 1; xx <= h.far.x - 1; ++xx) {
                const bool w1 = is_glass(name_at({xx, y, n.z + 1}));
                const bool w2 = is_glass(name_at({xx, y, n.z + b - 1}));
                EXPECT_FALSE(w1 && w2) << seed << " x " << xx;
                if (xx == n.x + 1 || xx == h.far.x - 1) {
                    EXPECT_FALSE(w1 || w2) << seed;
                }
            }
            for (int z = n.z + 1; z <= h.far.z - 1; ++z) {
                const bool w1 = is_glass(name_at({n.x + 1, y, z}));
                const bool w2 = is_glass(name_at({n.x + a - 1, y, z}));
                EXPECT_FALSE(w1 && w2) << seed << " z " << z;
            }
        }
        // One door in the wall ring; the ladder never in the cell inside it.
        std::vector<Pos> doors, ladders;
        for (int z = n.z; z <= h.far.z; ++z)
            for (int xx = n.x; xx <= h.far.x; ++xx) {
                if (name_at({xx, g + 1, z}) == "doors:door_wood_a") doors.push_back({xx, g + 1, z});
                if (name_at({xx, g + 1, z}) == "default:ladder_steel") ladders.push_back({xx, g + 1, z});
            }
        ASSERT_EQ(doors.size(), 1u) << seed;
        ASSERT_EQ(ladders.size(), 1u) << seed;
        const Pos d = doors.front();
        EXPECT_EQ(name_at(d + Pos{0, 1, 0}), "doors:hidden");
        EXPECT_EQ(name_at(d + Pos{0, 2, 0}), "default:meselamp");
        EXPECT_TRUE(d.x == n.x + 1 || d.x == n.x + a - 1 || d.z == n.z + 1 || d.z == n.z + b - 1);
        Pos inside = d;
        if (d.z == n.z + 1) inside.z += 1;
        else if (d.z == n.z + b - 1) inside.z -= 1;
        else if (d.x == n.x + 1) inside.x += 1;
        else inside.x -= 1;
        EXPECT_NE(ladders.front(), inside) << seed;
        // The ladder reaches the top wall row (one above a flat roof).
        const int rows = 4 * m.floors + (m.flat_roof ? 2 : 1);
        EXPECT_EQ(name_at(ladders.front() + Pos{0, rows - 2, 0}), "default:ladder_steel") << seed;
        // A chest, when there is one, is filled and holds roof pieces only under a saddle roof.
        for (int y = g + 5; y <= g + 4 * m.floors + 1; y += 4)
            for (int z = n.z; z <= h.far.z; ++z)
                for (int xx = n.x; xx <= h.far.x; ++xx) {
                    if (name_at({xx, y, z}) != "default:chest") continue;
                    ++chests;
                    const NodeMeta* meta = whole_game().server().world().find_meta({xx, y, z});
                    ASSERT_NE(meta, nullptr);
                    const Inventory& inv = meta->inventory();
                    EXPECT_EQ(inv.get_size("main"), 32u);
                    bool has_roof = false;
                    int stacks = 0;
                    for (const ItemStack& s : inv.get_list("main")) {
                        if (s.empty()) continue;
                        ++stacks;
                        has_roof = has_roof || s.name() == m.roof;
                    }
                    // Walls, floor, ceiling and glass, the same kind merging into one stack.
                    EXPECT_GE(stacks, 3);
                    EXPECT_EQ(has_roof, !m.flat_roof) << seed;
                }
    }
    EXPECT_GT(chests, 0);
}

// One pair of facing walls of n = 6 to 16 positions, over many seeds: the two reserved
// positions lie from 3 on and differ; no window stands in a corner column, at a reserved
// position, on the wall its position's parity does not give, or across from another.
TEST(BasicHouses, WallPairsKeepCornersReservedPlacesAndParity) {
    TestGame& g = whole_game();
    const Pos corner{20000, 239, 0};
    g.server().emerge_area(corner - Pos{2, 2, 2}, corner + Pos{20, 10, 20});
    HutMaterials m;
    m.walls = "default:brick";
    m.glass = "default:glass";
    m.window_at_height = {0, 0, 1, 1, 0};
    const int rows = static_cast<int>(m.window_at_height.size());
    const int window_row = corner.y + 1 + 2;
    int windows = 0;
    for (int n = 6; n <= 16; ++n)
        for (uint64_t seed = 1; seed <= 25; ++seed)
            for (bool along_x : {true, false}) {
                g.seed_random(seed * 100 + static_cast<uint64_t>(n));
                HutBuffer buf(g.server().world(), g.server().registry(), corner,
                              corner + Pos{n + 1, rows + 1, n + 1}, 1000);
                const TwoWalls w = houses().build_two_walls(corner, n - 1, n - 1, along_x, m, rows, buf);
                const std::string at = std::to_string(n) + (along_x ? " x " : " z ") + std::to_string(seed);
                EXPECT_GE(w.s1, 3) << at;
                EXPECT_LE(w.s1, n - 3) << at;
                EXPECT_GE(w.s2, 3) << at;
                EXPECT_LE(w.s2, std::max(4, n - 3)) << at;
                EXPECT_NE(w.s1, w.s2) << at;
                for (int k = 1; k <= n; ++k) {
                    bool glass[2];
                    for (int wall = 0; wall < 2; ++wall) {
                        const int far = along_x ? corner.z + n - 1 : corner.x + n - 1;
                        const Pos c = along_x ? Pos{corner.x - 1 + k, window_row, wall ? far : corner.z}
                                              : Pos{wall ? far : corner.x, window_row, corner.z - 1 + k};
                        const ContentId id = buf.vm.get_node_at(c).id;
                        glass[wall] = id == g.server().registry().id_of(m.glass);
                        if (!glass[wall]) {
                            EXPECT_EQ(id, g.server().registry().id_of(m.walls)) << at;
                        }
                    }
                    windows += glass[0] + glass[1];
                    EXPECT_FALSE(glass[0] && glass[1]) << at << " k " << k;
                    if (k == 1 || k == n || k == w.s1 || k == w.s2) {
                        EXPECT_FALSE(glass[0] || glass[1]) << at << " k " << k;
                    }
                    const bool second = (k % 2 == 1) != w.odd;
                    EXPECT_FALSE(glass[second ? 0 : 1]) << at << " k " << k;
                }
            }
    EXPECT_GT(windows, 0);
}

// Sites found one after another on one chunk's heightmap, each marked before the next is
// sought, as the chunk handler does: no two footprints share a column, on level land and on
// terraces (where the search also turns sites by a quarter).
TEST(BasicHouses, SitesOfAChunkNeverOverlap) {
    const Pos minp{0, -32, 0}, maxp{79, 47, 79};
    for (bool terraces : {false, true})
        for (uint64_t seed = 1; seed <= 30; ++seed) {
            whole_game().seed_random(seed);
            Heightmap hm(80 * 80, 10);
            if (terraces)
                for (int i = 0; i < 80 * 80; ++i) hm[i] = 10 + (i % 80) / 23 + (i / 80) / 31;
            std::vector<std::pair<Pos, Pos>> footprints;  // near and far corner
            for (int attempt = 0; attempt < 20; ++attempt) {
                std::optional<HutSite> site = houses().simple_hut_get_size_and_place(&hm, minp, maxp);
                if (!site) continue;
                handle_schematics::mark_flat_land_as_used(hm, minp, maxp, site->i, site->sizex, site->sizez);
                const Pos near = site->p2 - Pos{site->sizex - 1, 0, site->sizez - 1};
                for (const auto& [n2, f2] : footprints) {
                    const bool apart = site->p2.x < n2.x || f2.x < near.x || site->p2.z < n2.z ||
                                       f2.z < near.z;
                    EXPECT_TRUE(apart) << seed << (terraces ? " terraces" : " level");
                }
                footprints.push_back({near, site->p2});
            }
            EXPECT_GE(footprints.size(), 3u) << seed;
        }
}

// A one-floor saddle roof across a span of 7 to 17: stairs up to row 5, above them slabs
// cut flat at g + 10; an even span gets a ridge of slabs.
TEST(BasicHouses, SaddleRoofClimbsAndIsCutFlat) {
    for (int span = 7; span <= 17; ++span) {
        HutSite site = materials_for(3, 2, 240, CHUNK_TOP + 16, 20, span);
        HutMaterials& m = *site.materials;
        m.floors = 1;
        m.flat_roof = false;
        site.ymax = 240 + 10;
        site.p2 = {3000 + span * 40, 240, 700};
        whole_game().server().emerge_area(site.p2 - Pos{20, 1, span}, site.p2 + Pos{0, 20, 0});
        ASSERT_TRUE(houses().simple_hut_place_hut(site, m, CHUNK_TOP));
        const int x = site.p2.x - 5;  // a line across the span, away from the gables
        const int low = site.p2.z - (span - 1), w = span - 1, r = 244;
        for (int d = 0; d <= w / 2; ++d) {
            const bool stairs = r + d < site.ymax;
            const int y = stairs ? r + d : site.ymax;
            const std::string want = stairs && !(w % 2 == 0 && d == w / 2) ? m.roof : m.roof_middle;
            EXPECT_EQ(name_at({x, y, low + d}), want) << span << " d " << d;
            EXPECT_EQ(name_at({x, y, low + w - d}), want) << span << " d " << d;
            if (stairs && want == m.roof) {
                EXPECT_EQ(whole_game().server().world().get_node({x, y, low + d}).param2, 0);
                EXPECT_EQ(whole_game().server().world().get_node({x, y, low + w - d}).param2, 2);
            }
        }
    }
}

// A house whose roof reaches into the chunk above makes it present first and, up there,
// takes only cells that held air.
TEST(BasicHouses, RoofAboveTheChunkIsPresentAndTakesOnlyAir) {
    World& world = whole_game().server().world();
    for (bool occupied : {false, true}) {
        const Pos far{9000 + (occupied ? 100 : 0), CHUNK_TOP - 2, 900};
        HutSite site = materials_for(11, 2, far.y, CHUNK_TOP + 16, 12, 12);
        site.p2 = far;
        const Pos near = far - Pos{11, 0, 11};
        ASSERT_GT(site.ymax, CHUNK_TOP);
        if (occupied) {
            whole_game().server().emerge_area(near, far + Pos{0, 20, 0});
            for (int z = near.z; z <= far.z; ++z)
                for (int x = near.x; x <= far.x; ++x)
                    world.set_node({x, CHUNK_TOP + 1, z}, {"default:cobble"});
        } else {
            whole_game().server().emerge_area(near - Pos{0, 2, 0}, far);
        }
        ASSERT_TRUE(houses().simple_hut_place_hut(site, *site.materials, CHUNK_TOP));
        int above = 0, cobble = 0;
        for (int y = CHUNK_TOP + 1; y <= site.ymax; ++y)
            for (int z = near.z; z <= far.z; ++z)
                for (int x = near.x; x <= far.x; ++x) {
                    const std::string n = name_at({x, y, z});
                    EXPECT_NE(n, "ignore");
                    above += n != "air";
                    cobble += n == "default:cobble";
                }
        EXPECT_GT(above, 0);
        EXPECT_EQ(cobble, occupied ? 12 * 12 : 0);
    }
}

// Houses on generated flat land: every chunk tries while fewer than two houses exist.
TEST(BasicHouses, GeneratedLandGetsHouses) {
    TestGame g{{.all_packages = true}};
    g.seed_random(5);
    g.server().emerge_area({0, 0, 0}, {0, 0, 0});
    EXPECT_TRUE(g.logged("  Placing house at ("));
    BasicHouses& bh = g.game().get<BasicHouses>();
    EXPECT_GT(bh.houses_generated, 0);
    EXPECT_EQ(bh.mapchunks_processed, 1);
}

}  // namespace
}  // namespace tessera::basic_houses
