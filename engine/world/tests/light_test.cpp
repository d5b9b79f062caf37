#include <gtest/gtest.h>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/world/light.h"
#include "engine/world/voxel_buffer.h"
#include "engine/world/world.h"

namespace tessera {
namespace {

constexpr double NOON = 0.5;
constexpr double MIDNIGHT = 0.0;

// A loaded box of 3 x 2 x 3 sections (x, z -16..31, y 0..31) of air over a stone floor at y 0,
// open to the sky above y 31.
class LightTest : public ::testing::Test {
protected:
    void SetUp() override {
        NodeDef stone;
        stone.name = "test:stone";
        reg.register_node(stone);

        NodeDef glass;
        glass.name = "test:glass";
        glass.drawtype = "glasslike";
        glass.paramtype = "light";
        glass.sunlight_propagates = true;
        reg.register_node(glass);

        NodeDef leaves;
        leaves.name = "test:leaves";
        leaves.drawtype = "allfaces_optional";
        leaves.paramtype = "light";
        reg.register_node(leaves);

        NodeDef torch;
        torch.name = "test:torch";
        torch.drawtype = "torchlike";
        torch.paramtype = "light";
        torch.sunlight_propagates = true;
        torch.walkable = false;
        torch.light_source = 13;
        reg.register_node(torch);

        NodeDef lamp;  // stops light, shines itself
        lamp.name = "test:lamp";
        lamp.light_source = 14;
        reg.register_node(lamp);

        for (int sx = -1; sx <= 1; ++sx)
            for (int sy = 0; sy <= 1; ++sy)
                for (int sz = -1; sz <= 1; ++sz) world.ensure_section({sx, sy, sz});
        for (int x = LO; x <= HI; ++x)
            for (int z = LO; z <= HI; ++z) world.set_raw({x, 0, z}, node("test:stone"));
        lighting.recompute_light({LO, 0, LO}, {HI, TOP, HI});
    }

    MapNode node(const std::string& name) { return MapNode{reg.id_of(name), 0, 0}; }
    int light(Pos p, double tod = NOON) { return lighting.get_node_light(p, tod).value_or(-1); }
    void fill(Pos a, Pos b, const std::string& name) {
        for (int x = a.x; x <= b.x; ++x)
            for (int y = a.y; y <= b.y; ++y)
                for (int z = a.z; z <= b.z; ++z) world.set_node({x, y, z}, Node{name});
    }
    std::vector<uint8_t> light_bytes() {
        std::vector<uint8_t> out;
        for (int x = LO; x <= HI; ++x)
            for (int y = 0; y <= TOP; ++y)
                for (int z = LO; z <= HI; ++z) out.push_back(world.get_raw({x, y, z}).param1);
        return out;
    }

    static constexpr int LO = -16, HI = 31, TOP = 31;
    Registry reg;
    Logger log;
    World world{reg, log};
    Lighting lighting{world};
};

TEST_F(LightTest, OpenSkyIsFullDaylightAndMoonlitAtNight) {
    EXPECT_EQ(light({0, 1, 0}), LIGHT_SUN);
    EXPECT_EQ(light({5, TOP, 5}), LIGHT_SUN);
    // Sunlight is in the day bank only.
    EXPECT_EQ(day_light(world.get_raw({0, 1, 0}).param1), 15);
    EXPECT_EQ(night_light(world.get_raw({0, 1, 0}).param1), 0);
    EXPECT_EQ(light({0, 1, 0}, MIDNIGHT), 3);
    // The stone floor stops light.
    EXPECT_EQ(light({0, 0, 0}), 0);
}

TEST_F(LightTest, UnderAnOverhangLightFallsOffWithDistanceFromTheOpenEdge) {
    // A roof at y 6 over every x up to 4, across the whole depth: the only light under it
    // comes sideways from the open side at x 5.
    fill({LO, 6, LO}, {4, 6, HI}, "test:stone");
    EXPECT_EQ(light({5, 1, 0}), 15);
    EXPECT_EQ(light({4, 1, 0}), 14);
    EXPECT_EQ(light({3, 3, 0}), 13);
    EXPECT_EQ(light({0, 5, 0}), 10);
    EXPECT_EQ(light({-9, 1, 0}), 1);
    EXPECT_EQ(light({-10, 1, 0}), 0);
    // Above the roof: open sky again.
    EXPECT_EQ(light({0, 7, 0}), 15);
    // Day and night: the sideways daylight is scaled down, there is no night light.
    EXPECT_EQ(light({4, 1, 0}, MIDNIGHT), 3);
    EXPECT_EQ(light({0, 5, 0}, MIDNIGHT), 2);

    // Taking a hole out of the roof lets a sunlight column down to the floor.
    world.remove_node({0, 6, 0});
    EXPECT_EQ(light({0, 1, 0}), 15);
    EXPECT_EQ(light({1, 1, 0}), 14);
    // And closing it again darkens the column.
    world.set_node({0, 6, 0}, Node{"test:stone"});
    EXPECT_EQ(light({0, 1, 0}), 10);
}

TEST_F(LightTest, TorchInAClosedRoomDayAndNight) {
    // Room interior x, z 0..8, y 1..5, stone walls and roof.
    fill({-1, 1, -1}, {9, 6, 9}, "test:stone");
    fill({0, 1, 0}, {8, 5, 8}, "air");
    EXPECT_EQ(light({4, 3, 4}), 0);

    world.set_node({4, 1, 4}, Node{"test:torch"});
    for (double tod : {NOON, MIDNIGHT}) {
        EXPECT_EQ(light({4, 1, 4}, tod), 13);
        EXPECT_EQ(light({5, 1, 4}, tod), 12);
        EXPECT_EQ(light({4, 3, 5}, tod), 10);  // three steps away
        EXPECT_EQ(light({0, 5, 0}, tod), 13 - 4 - 4 - 4);
    }
    // The wall is not lit, and outside stays as it was.
    EXPECT_EQ(light({9, 1, 4}), 0);
    EXPECT_EQ(light({10, 1, 4}), 15);

    world.remove_node({4, 1, 4});
    EXPECT_EQ(light({4, 1, 4}), 0);
    EXPECT_EQ(light({5, 1, 4}), 0);
}

TEST_F(LightTest, TorchOutsideAtNightAndItsBlendAtDusk) {
    world.set_node({0, 1, 0}, Node{"test:torch"});
    EXPECT_EQ(light({2, 1, 0}, NOON), 15);
    // Night bank 11 plus a fifth of the 4 levels by which daylight is brighter.
    EXPECT_EQ(light({2, 1, 0}, MIDNIGHT), 12);
    // Far from the torch the night is moonlit.
    EXPECT_EQ(light({20, 1, 0}, MIDNIGHT), 3);
    // Half way through dusk the day bank counts 60 %: 11 + 4 * 0.6.
    EXPECT_EQ(light({2, 1, 0}, 0.78125), 13);
}

TEST_F(LightTest, GlassLetsSunlightThroughLeavesTakeOneLevel) {
    fill({-2, 10, -2}, {2, 10, 2}, "test:glass");
    EXPECT_EQ(light({0, 9, 0}), 15);
    EXPECT_EQ(light({0, 10, 0}), 15);

    fill({-2, 10, -2}, {2, 10, 2}, "test:leaves");
    EXPECT_EQ(light({0, 10, 0}), 14);
    // Just below the centre 13 comes through the leaves; lower down the open side three
    // cells away gives more than the column.
    EXPECT_EQ(light({0, 9, 0}), 13);
    EXPECT_EQ(light({0, 1, 0}), 12);
}

TEST_F(LightTest, LightStoppingSourceShinesOnItsNeighbours) {
    fill({-1, 1, -1}, {9, 6, 9}, "test:stone");
    fill({0, 1, 0}, {8, 5, 8}, "air");
    world.set_node({4, 3, 4}, Node{"test:lamp"});
    EXPECT_EQ(light({4, 3, 4}, MIDNIGHT), 14);
    EXPECT_EQ(light({4, 4, 4}, MIDNIGHT), 13);
    EXPECT_EQ(light({0, 3, 4}, MIDNIGHT), 10);
    EXPECT_EQ(world.get_raw({4, 3, 4}).param1, 0);
}

TEST_F(LightTest, UnloadedCellsHaveNoLightAndOverridesFixIt) {
    EXPECT_FALSE(lighting.get_node_light({0, 100, 0}, NOON).has_value());
    EXPECT_FALSE(get_node_light(world, {100, 1, 0}, NOON).has_value());

    lighting.set_light_override({3, 1, 3}, 7);
    EXPECT_EQ(light({3, 1, 3}, NOON), 7);
    EXPECT_EQ(light({3, 1, 3}, MIDNIGHT), 7);
    lighting.clear_light_override({3, 1, 3});
    EXPECT_EQ(light({3, 1, 3}, NOON), 15);
    // An override does not make an unloaded cell readable.
    lighting.set_light_override({0, 100, 0}, 9);
    EXPECT_FALSE(lighting.get_node_light({0, 100, 0}, NOON).has_value());
}

TEST_F(LightTest, DayNightRatioFollowsTheClock) {
    struct Case {
        double tod, ratio;
    } cases[] = {{0.0, 0.2}, {0.1875, 0.2}, {0.21875, 0.6}, {0.25, 1.0}, {0.5, 1.0},
                 {0.75, 1.0}, {0.78125, 0.6}, {0.8125, 0.2}, {0.95, 0.2}, {1.5, 1.0}};
    for (const Case& c : cases) EXPECT_NEAR(day_night_ratio(c.tod), c.ratio, 1e-9) << c.tod;
}

// Whatever the order of single writes, the light they leave equals a full recompute.
TEST_F(LightTest, IncrementalUpdatesMatchAFullRecompute) {
    const std::string kinds[] = {"air", "test:stone", "test:glass", "test:leaves", "test:torch",
                                 "test:lamp"};
    for (uint64_t seed : {1u, 2u, 3u}) {
        PcgRandom rng(seed);
        for (int i = 0; i < 400; ++i) {
            Pos p{rng.next(-6, 6), rng.next(1, 12), rng.next(-6, 6)};
            world.set_node(p, Node{kinds[rng.next(0, 5)]});
            // Flush now and then so that both single and batched updates are exercised.
            if (rng.next(0, 9) == 0) lighting.flush();
        }
        lighting.flush();
        std::vector<uint8_t> incremental = light_bytes();
        recompute_light(world, {LO, 0, LO}, {HI, TOP, HI});
        ASSERT_EQ(incremental, light_bytes()) << "seed " << seed;
    }
}

// Large batches (a section rewritten at once) share the checks of neighbouring cells; they
// must come out as a full recompute does, across section borders too.
TEST_F(LightTest, LargeBatchesMatchAFullRecompute) {
    const std::string kinds[] = {"air", "test:stone", "test:glass", "test:leaves", "test:torch",
                                 "test:lamp"};
    for (uint64_t seed : {4u, 5u, 6u}) {
        PcgRandom rng(seed);
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 900; ++i) {
                Pos p{rng.next(-8, 8), rng.next(1, 20), rng.next(-8, 8)};
                world.set_node(p, Node{kinds[rng.next(0, 5)]});
            }
            lighting.flush();
        }
        // A whole layer of cells rewritten with kinds of the same light behaviour: most are
        // already right, and the few beside a change are not.
        for (int x = -8; x <= 8; ++x)
            for (int z = -8; z <= 8; ++z) {
                const Pos p{x, 10, z};
                const std::string& now = reg.name_of(world.get_raw(p).id);
                world.set_node(p, Node{now == "air" ? "test:glass" : now == "test:glass" ? "air" : now,
                                       world.get_raw(p).param1, 0});
            }
        world.set_node({0, 11, 0}, Node{"test:stone"});
        lighting.flush();
        std::vector<uint8_t> incremental = light_bytes();
        recompute_light(world, {LO, 0, LO}, {HI, TOP, HI});
        ASSERT_EQ(incremental, light_bytes()) << "seed " << seed;
    }
}


// Bulk writes through a buffer into lit, uneven ground: huts, scattered cells and lamps, with
// updates waiting inside and beside the box, boxes across section borders and reaching out of
// the loaded sections. The light afterwards must be the light the same cells get from scratch.
TEST_F(LightTest, BoxWritesMatchALightFromScratch) {
    const std::string kinds[] = {"air", "test:stone", "test:glass", "test:leaves", "test:torch", "test:lamp"};
    // The same cells lit from nothing in a world of their own.
    auto from_scratch = [&] {
        World fresh{reg, log};
        for (int sx = -1; sx <= 1; ++sx)
            for (int sy = 0; sy <= 1; ++sy)
                for (int sz = -1; sz <= 1; ++sz) fresh.ensure_section({sx, sy, sz});
        for (int x = LO; x <= HI; ++x)
            for (int y = 0; y <= TOP; ++y)
                for (int z = LO; z <= HI; ++z) {
                    MapNode n = world.get_raw({x, y, z});
                    n.param1 = 0;
                    fresh.map().set({x, y, z}, n);
                }
        light_new_sections(fresh, {LO, 0, LO}, {HI, TOP, HI});
        std::vector<uint8_t> out;
        for (int x = LO; x <= HI; ++x)
            for (int y = 0; y <= TOP; ++y)
                for (int z = LO; z <= HI; ++z) out.push_back(fresh.get_raw({x, y, z}).param1);
        return out;
    };
    int light_changed = 0;
    for (uint64_t seed : {11u, 12u, 13u, 14u}) {
        PcgRandom rng(seed);
        // Ground of random height with caves, trees of leaves and buried lamps.
        for (int x = LO; x <= HI; ++x)
            for (int z = LO; z <= HI; ++z) {
                const int h = 2 + (x + 40) / 7 % 3 + rng.next(0, 2);
                for (int y = 1; y <= h; ++y) world.set_raw({x, y, z}, node("test:stone"));
            }
        for (int i = 0; i < 60; ++i) {
            const Pos p{rng.next(LO, HI), rng.next(1, 12), rng.next(LO, HI)};
            world.set_raw(p, node(kinds[rng.next(0, 5)]));
        }
        lighting.recompute_light({LO, 0, LO}, {HI, TOP, HI});
        ASSERT_EQ(light_bytes(), from_scratch()) << "seed " << seed;

        for (int round = 0; round < 14; ++round) {
            const Pos lo{rng.next(LO - 3, HI - 2), rng.next(0, TOP - 4), rng.next(LO - 3, HI - 2)};
            const Pos hi = lo + Pos{rng.next(1, 17), rng.next(1, 12), rng.next(1, 17)};
            VoxelBuffer vm(world, lo, hi);
            const int style = round % 3;
            for (int z = lo.z; z <= hi.z; ++z)
                for (int y = lo.y; y <= hi.y; ++y)
                    for (int x = lo.x; x <= hi.x; ++x) {
                        const Pos p{x, y, z};
                        const size_t i = vm.area().index(p);
                        if (style == 0) {  // a hut: a shell with windows, lamps and torches
                            const bool wall = x == lo.x || x == hi.x || z == lo.z || z == hi.z;
                            const bool shell = wall || y == hi.y || y == lo.y;
                            const int r = rng.next(0, 19);
                            vm.data()[i] = reg.id_of(!shell            ? (r == 0 ? "test:torch" : "air")
                                                     : r == 0          ? "test:lamp"
                                                     : r < 3 && wall   ? "test:glass"
                                                     : r == 3 && wall  ? "air"
                                                                       : "test:stone");
                        } else if (style == 1) {  // scattered cells, some left alone
                            const int r = rng.next(0, 9);
                            if (r < 3) vm.data()[i] = reg.id_of(kinds[rng.next(0, 5)]);
                            else if (r == 3) vm.data()[i] = CONTENT_IGNORE;
                        } else {  // a solid block with a few holes and lamps
                            const int r = rng.next(0, 29);
                            vm.data()[i] = reg.id_of(r == 0 ? "test:lamp" : r < 3 ? "air" : "test:stone");
                        }
                    }
            // Updates waiting when the buffer writes: in the box and beside it.
            for (int k = 0; k < rng.next(0, 3); ++k) {
                world.set_node({rng.next(lo.x, hi.x), rng.next(lo.y, hi.y), rng.next(lo.z, hi.z)},
                               Node{kinds[rng.next(0, 5)]});
                world.set_node(hi + Pos{1, 0, 0}, Node{kinds[rng.next(0, 5)]});
            }
            const std::vector<uint8_t> before = light_bytes();
            vm.write();
            lighting.flush();
            const std::vector<uint8_t> after = light_bytes();
            ASSERT_EQ(after, from_scratch()) << "seed " << seed << " round " << round << " box "
                                             << pos_to_string(lo) << " " << pos_to_string(hi);
            light_changed += after != before;
        }
    }
    EXPECT_GT(light_changed, 40);  // the writes changed light, not only kinds
}

// A new section (0, 1, 0) among existing ones, lit as a new box and by the general search.
TEST_F(LightTest, ANewBoxGetsTheLightOfTheGeneralSearch) {
    const Pos box_lo{0, 16, 0}, box_hi{15, 31, 15};
    struct Scene {
        const char* what;
        std::vector<Pos> sections;                      // existing before the box
        std::vector<std::pair<Pos, std::string>> cells;  // set before the box (else air)
        std::vector<std::pair<Pos, std::string>> in_box;  // the box is stone but for these
    };
    std::vector<std::pair<Pos, std::string>> pocket;  // an air cave along the box's -x face
    for (int y = 18; y <= 22; ++y)
        for (int z = 3; z <= 9; ++z) pocket.push_back({{0, y, z}, "air"});
    std::vector<std::pair<Pos, std::string>> shaft;  // open to the sky, broken by an unloaded cell
    for (int y = 16; y <= 31; ++y) shaft.push_back({{8, y, 8}, y == 25 ? "ignore" : "air"});
    for (int x = 5; x <= 11; ++x) shaft.push_back({{x, 20, 8}, "air"});
    const Scene scenes[] = {
        {"an unloaded cell in the box lets the sky in again below it", {{0, 0, 0}}, {}, shaft},
        {"a lamp outside shines into a cave of the box", {{-1, 1, 0}}, {{{-1, 20, 5}, "test:lamp"}},
         pocket},
        {"a torch in the box lights a closed room beside it",
         {{-1, 1, 0}},
         {{{-1, 20, 5}, "air"}},  // a door in the room's wall
         {{{0, 20, 5}, "test:torch"}}},
        {"the box roofs a shaft that was open to the unloaded sky", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
         {},
         {}},
        {"sunlight falls through a glass column of the box into the cave below",
         {{0, 0, 0}},
         {},
         {{{4, 31, 4}, "test:glass"}}},
        {"a closed section above the box takes the sky its own light assumed",
         {{0, 2, 0}, {1, 1, 0}},
         {},
         {{{15, 20, 5}, "air"}, {{14, 20, 5}, "test:torch"}}},
    };
    for (const Scene& sc : scenes) {
        SCOPED_TRACE(sc.what);
        auto build = [&](World& w) {
            for (const Pos& sp : sc.sections) w.ensure_section(sp);
            for (const Pos& sp : sc.sections) {
                const Pos o = section_origin(sp);
                // Closed stone around a hollow, apart from what the scene opens.
                for (int z = 0; z < 16; ++z)
                    for (int y = 0; y < 16; ++y)
                        for (int x = 0; x < 16; ++x) {
                            const bool hollow = x > 0 && x < 15 && y > 0 && z > 0 && z < 15;
                            w.set_raw(o + Pos{x, y, z}, node(hollow ? "air" : "test:stone"));
                        }
            }
            for (const auto& [p, name] : sc.cells) w.set_raw(p, node(name));
            recompute_light(w, {-16, 0, -16}, {31, 47, 31});
            MapSection& s = w.map().ensure_section(section_of(box_lo), node("test:stone"));
            s.set_dirty(true);
            for (const auto& [p, name] : sc.in_box) w.set_raw(p, node(name));
            if (std::string(sc.what).find("glass") != std::string::npos)
                for (int y = 16; y <= 31; ++y) w.set_raw({4, y, 4}, node("test:glass"));
        };
        World fresh{reg, log}, general{reg, log}, split{reg, log};
        build(fresh);
        build(general);
        build(split);
        light_new_sections(fresh, box_lo, box_hi);
        recompute_light(general, box_lo, box_hi);
        // The box's own light found from its cells alone, as a worker does, then finished here.
        MapSection& own = *split.map().section(section_of(box_lo));
        light_box_alone(light_property_table(reg), own.ids(), box_hi - box_lo + Pos{1, 1, 1}, own.param1s());
        finish_light_of_new_sections(split, box_lo, box_hi);
        size_t differ = 0, split_differ = 0;
        for (int z = -16; z <= 31; ++z)
            for (int y = 0; y <= 47; ++y)
                for (int x = -16; x <= 31; ++x) {
                    differ += fresh.get_raw({x, y, z}).param1 != general.get_raw({x, y, z}).param1;
                    split_differ += split.get_raw({x, y, z}).param1 != general.get_raw({x, y, z}).param1;
                }
        EXPECT_EQ(differ, 0u);
        EXPECT_EQ(split_differ, 0u);
    }
}

}  // namespace
}  // namespace tessera
