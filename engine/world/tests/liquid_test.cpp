#include <gtest/gtest.h>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/world/liquid.h"
#include "engine/world/world.h"

namespace tessera {
namespace {

// A flat stone floor at y 0 over x, z 0..31 with air above up to y 15.
class LiquidTest : public ::testing::Test {
protected:
    void SetUp() override {
        NodeDef stone;
        stone.name = "test:stone";
        reg.register_node(stone);

        register_liquid("test:water", 8, true, 1);
        register_liquid("test:river_water", 2, false, 1);
        register_liquid("test:lava", 8, false, 7);
        reg.override_node("test:water_flowing", [this](NodeDef& d) {
            d.on_construct = [this](Pos) { ++flowing_constructs; };
        });

        NodeDef plant;  // floodable, washed away
        plant.name = "test:plant";
        plant.drawtype = "plantlike";
        plant.walkable = false;
        plant.floodable = true;
        reg.register_node(plant);

        NodeDef flame;  // floodable, but refuses the flood
        flame.name = "test:flame";
        flame.walkable = false;
        flame.floodable = true;
        flame.on_flood = [this](Pos pos, const Node& oldnode, const Node& newnode) {
            floods.push_back({pos, oldnode, newnode});
            return true;
        };
        reg.register_node(flame);

        for (int sx = 0; sx <= 1; ++sx)
            for (int sz = 0; sz <= 1; ++sz) world.ensure_section({sx, 0, sz});
        for (int x = 0; x < 32; ++x)
            for (int z = 0; z < 32; ++z) world.set_raw({x, 0, z}, MapNode{reg.id_of("test:stone"), 0, 0});
        liquids.step();  // the floor writes concern no liquid
        ASSERT_EQ(liquids.pending(), 0u);
    }

    void register_liquid(const std::string& base, int range, bool renewable, int viscosity) {
        for (bool source : {true, false}) {
            NodeDef d;
            d.name = base + (source ? "_source" : "_flowing");
            d.drawtype = source ? "liquid" : "flowingliquid";
            d.paramtype = "light";
            d.paramtype2 = source ? "" : "flowingliquid";
            d.walkable = false;
            d.buildable_to = true;
            d.liquidtype = source ? LiquidType::Source : LiquidType::Flowing;
            d.liquid_alternative_source = base + "_source";
            d.liquid_alternative_flowing = base + "_flowing";
            d.liquid_range = range;
            d.liquid_renewable = renewable;
            d.liquid_viscosity = viscosity;
            reg.register_node(d);
        }
    }

    // Steps until nothing is queued; the number of steps taken.
    int settle(int max_steps = 500) {
        int n = 0;
        while (liquids.pending() > 0 && n < max_steps) {
            liquids.step();
            ++n;
        }
        EXPECT_EQ(liquids.pending(), 0u) << "liquid did not settle";
        return n;
    }

    std::string name_at(Pos p) { return world.get_node(p).name; }
    int level_at(Pos p) { return world.get_raw(p).param2; }
    int count(const std::string& name) {
        return static_cast<int>(world.find_nodes_in_area({0, 0, 0}, {31, 15, 31}, {name}).size());
    }

    struct Flood {
        Pos pos;
        Node oldnode, newnode;
    };
    Registry reg;
    Logger log;
    World world{reg, log};
    LiquidSystem liquids{world};
    int flowing_constructs = 0;
    std::vector<Flood> floods;
};

TEST_F(LiquidTest, SpreadsToItsRangeThenStops) {
    world.set_node({10, 1, 10}, Node{"test:water_source"});
    settle();
    struct Case {
        Pos pos;
        int level;  // -1: no liquid
    } cases[] = {
        {{11, 1, 10}, 7}, {{12, 1, 10}, 6}, {{10, 1, 4}, 2}, {{18, 1, 10}, 0}, {{19, 1, 10}, -1},
        {{12, 1, 12}, 4},  // four steps round the corner
        {{14, 1, 15}, -1}, {{10, 2, 10}, -1},
    };
    for (const Case& c : cases) {
        if (c.level < 0) {
            EXPECT_EQ(name_at(c.pos), "air") << pos_to_string(c.pos);
        } else {
            EXPECT_EQ(name_at(c.pos), "test:water_flowing") << pos_to_string(c.pos);
            EXPECT_EQ(level_at(c.pos), c.level) << pos_to_string(c.pos);
        }
    }
    // A diamond of radius 8 around the source: 2 * 8 * 9 cells.
    EXPECT_EQ(count("test:water_flowing"), 144);
    // Each cell was made through set_node once; level changes are swaps without callbacks.
    EXPECT_EQ(flowing_constructs, 144);
}

TEST_F(LiquidTest, ShortRangeKindStopsEarly) {
    world.set_node({10, 1, 10}, Node{"test:river_water_source"});
    settle();
    EXPECT_EQ(level_at({11, 1, 10}), 7);
    EXPECT_EQ(level_at({12, 1, 10}), 6);
    EXPECT_EQ(name_at({13, 1, 10}), "air");
    EXPECT_EQ(count("test:river_water_flowing"), 12);
}

TEST_F(LiquidTest, FlowRecedesWhenTheSourceGoes) {
    world.set_node({10, 1, 10}, Node{"test:water_source"});
    settle();
    ASSERT_GT(count("test:water_flowing"), 0);
    world.remove_node({10, 1, 10});
    settle();
    EXPECT_EQ(count("test:water_flowing"), 0);
    EXPECT_EQ(name_at({10, 1, 10}), "air");
}

TEST_F(LiquidTest, FallsDownAndSpreadsWhereItLands) {
    // A source on a pillar top at y 5 over open ground.
    for (int y = 1; y <= 4; ++y) world.set_node({10, y, 10}, Node{"test:stone"});
    world.set_node({10, 5, 10}, Node{"test:water_source"});
    settle();
    // Beside the source the flow falls instead of spreading on.
    EXPECT_EQ(name_at({11, 5, 10}), "test:water_flowing");
    EXPECT_EQ(name_at({12, 5, 10}), "air");
    for (int y = 1; y <= 4; ++y) {
        EXPECT_EQ(name_at({11, y, 10}), "test:water_flowing") << y;
        EXPECT_EQ(level_at({11, y, 10}), LIQUID_FLOW_DOWN | LIQUID_LEVEL_MAX) << y;
    }
    // Landed: spreads from level 7 on the floor.
    EXPECT_EQ(level_at({12, 1, 10}), 6);
    EXPECT_EQ(level_at({17, 1, 10}), 1);
}

TEST_F(LiquidTest, OnFloodTrueKeepsTheBlockOthersAreWashedAway) {
    world.set_node({12, 1, 10}, Node{"test:flame"});
    world.set_node({10, 1, 12}, Node{"test:plant"});
    world.set_node({10, 1, 10}, Node{"test:water_source"});
    settle();
    EXPECT_EQ(name_at({12, 1, 10}), "test:flame");
    ASSERT_FALSE(floods.empty());
    EXPECT_EQ(floods.front().pos, (Pos{12, 1, 10}));
    EXPECT_EQ(floods.front().oldnode.name, "test:flame");
    EXPECT_EQ(floods.front().newnode.name, "test:water_flowing");
    EXPECT_EQ(floods.front().newnode.param2, 6);
    // The plant is gone; the water beyond the flame came round it, five cells.
    EXPECT_EQ(name_at({10, 1, 12}), "test:water_flowing");
    EXPECT_EQ(level_at({13, 1, 10}), 3);
}

TEST_F(LiquidTest, TwoSourcesRenewTheCellBetweenOverGround) {
    world.set_node({5, 1, 5}, Node{"test:water_source"});
    world.set_node({7, 1, 5}, Node{"test:water_source"});
    // Same for a kind that does not renew, and over a hole.
    world.set_node({5, 1, 20}, Node{"test:river_water_source"});
    world.set_node({7, 1, 20}, Node{"test:river_water_source"});
    world.set_node({20, 1, 5}, Node{"test:water_source"});
    world.set_node({22, 1, 5}, Node{"test:water_source"});
    world.remove_node({21, 0, 5});
    settle();
    EXPECT_EQ(name_at({6, 1, 5}), "test:water_source");
    EXPECT_EQ(name_at({6, 1, 20}), "test:river_water_flowing");
    EXPECT_EQ(name_at({21, 1, 5}), "test:water_flowing");
    EXPECT_EQ(name_at({21, 0, 5}), "test:water_flowing");
}

TEST_F(LiquidTest, ViscousKindMovesOnlyEveryNthStep) {
    world.set_node({10, 1, 10}, Node{"test:lava_source"});
    int first = 0;
    while (name_at({11, 1, 10}) == "air" && first < 20) {
        liquids.step();
        ++first;
    }
    EXPECT_LE(first, 7);
    EXPECT_EQ(name_at({11, 1, 10}), "test:lava_flowing");
    // The next cell waits the full seven steps.
    for (int i = 0; i < 6; ++i) liquids.step();
    EXPECT_EQ(name_at({12, 1, 10}), "air");
    liquids.step();
    EXPECT_EQ(name_at({12, 1, 10}), "test:lava_flowing");
}

TEST_F(LiquidTest, StepWorkIsBounded) {
    world.set_node({10, 1, 10}, Node{"test:water_source"});
    size_t queued = liquids.pending();
    ASSERT_GT(queued, 3u);
    EXPECT_EQ(liquids.step(3), 3u);
    EXPECT_GE(liquids.pending(), queued - 3);
    settle();
    EXPECT_EQ(count("test:water_flowing"), 144);
}

// The list made from a box's cells alone (on a worker) queues what queue_area queues, in the
// same order: with a small budget per step the flow comes out the same cell for cell.
TEST_F(LiquidTest, PreparedListQueuesAsTheAreaDoes) {
    const Pos lo{0, 0, 0}, hi{15, 15, 15};
    auto build = [&](World& w) {
        for (int sx = 0; sx <= 1; ++sx)
            for (int sz = 0; sz <= 1; ++sz) w.ensure_section({sx, 0, sz});
        const ContentId stone = reg.id_of("test:stone"), water = reg.id_of("test:water_source"),
                        lava = reg.id_of("test:lava_source"), river = reg.id_of("test:river_water_source");
        for (int x = 0; x < 32; ++x)
            for (int z = 0; z < 32; ++z) w.set_raw({x, 0, z}, MapNode{stone, 0, 0});
        for (int x = 3; x <= 6; ++x)
            for (int z = 3; z <= 6; ++z) w.set_raw({x, 1, z}, MapNode{water, 0, 0});
        w.set_raw({4, 1, 4}, MapNode{lava, 0, 0});
        w.set_raw({15, 1, 9}, MapNode{river, 0, 0});  // on the face: its neighbour lies outside
        w.set_raw({0, 3, 0}, MapNode{water, 0, 0});   // on a corner, falling
    };
    World a{reg, log}, b{reg, log};
    build(a);
    build(b);
    LiquidSystem la(a), lb(b);
    for (LiquidSystem* l : {&la, &lb}) l->queue({3, 2, 3});  // queued before: taken once
    la.queue_area(lo, hi);
    std::vector<uint16_t> ids;
    for (int z = lo.z; z <= hi.z; ++z)
        for (int y = lo.y; y <= hi.y; ++y)
            for (int x = lo.x; x <= hi.x; ++x) ids.push_back(b.get_raw({x, y, z}).id);
    lb.queue_cells(lo, liquid_queue_list(liquid_kind_table(reg), ids.data(), hi - lo + Pos{1, 1, 1}));
    ASSERT_EQ(la.pending(), lb.pending());
    for (int step = 0; step < 60; ++step) {
        la.step(5);
        lb.step(5);
        size_t differ = 0;
        for (int z = 0; z < 32; ++z)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 32; ++x) {
                    const MapNode p = a.get_raw({x, y, z}), q = b.get_raw({x, y, z});
                    differ += p.id != q.id || p.param2 != q.param2;
                }
        ASSERT_EQ(differ, 0u) << "step " << step;
        ASSERT_EQ(la.pending(), lb.pending()) << "step " << step;
    }
}

// A list handed over whole queues what queueing its cells one by one queues, in that order:
// cells listed twice or queued before are taken once, and the list may reach below zero and
// far outside the box's own sections.
TEST_F(LiquidTest, ListHandedOverQueuesAsEachCellInTurn) {
    const ContentId stone = reg.id_of("test:stone"), water = reg.id_of("test:water_source");
    const Pos minp{-32, -16, 16};
    // Sources above a floor, each beside listed air cells: the order they are taken in
    // shows in which cells flow first.
    const std::vector<Pos> sources = {{-32, -15, 16}, {-1, -15, 17}, {0, -15, 31}, {47, 20, 16}, {170, -15, 16}};
    auto build = [&](World& w) {
        for (const Pos& s : sources) {
            for (int dx = -3; dx <= 3; ++dx)
                for (int dz = -3; dz <= 3; ++dz) w.set_raw(s + Pos{dx, -1, dz}, MapNode{stone, 0, 0});
            w.set_raw(s, MapNode{water, 0, 0});
        }
    };
    std::vector<Pos> offsets;
    for (const Pos& s : sources)
        for (const Pos& d : {Pos{1, 0, 0}, Pos{0, 0, 1}, Pos{-1, 0, 0}, Pos{0, 0, -1}}) offsets.push_back(s + d - minp);
    // Listed twice, and in the same section as the first row but later.
    offsets.push_back(offsets[2]);
    offsets.push_back(sources[1] + Pos{2, 0, 0} - minp);
    World a{reg, log}, b{reg, log};
    build(a);
    build(b);
    LiquidSystem la(a), lb(b);
    for (LiquidSystem* l : {&la, &lb}) l->queue(sources[2] + Pos{0, 0, 1});  // queued before
    for (const Pos& o : offsets) la.queue(minp + o);
    lb.queue_cells(minp, offsets);
    ASSERT_EQ(la.pending(), lb.pending());
    ASSERT_EQ(lb.pending(), offsets.size() - 1);  // the twice listed once; queued before once
    for (const Pos& s : sources) EXPECT_TRUE(lb.pending_in(section_of(s))) << pos_to_string(s);
    for (size_t step = 0; step < offsets.size(); ++step) {
        la.step(1);
        lb.step(1);
        for (const Pos& o : offsets) {
            const MapNode p = a.get_raw(minp + o), q = b.get_raw(minp + o);
            ASSERT_TRUE(p.id == q.id && p.param2 == q.param2) << "step " << step << " at " << pos_to_string(minp + o);
        }
    }
}

// Lists made one after another on a thread, of boxes of other sizes and contents, each come out
// as that box's list made first: nothing one list marks is left over for the next.
TEST_F(LiquidTest, PreparedListsDoNotCarryOverFromBoxToBox) {
    const std::vector<uint8_t> kinds = liquid_kind_table(reg);
    const ContentId water = reg.id_of("test:water_source"), stone = reg.id_of("test:stone");
    struct Box {
        Pos extent;
        std::vector<std::pair<Pos, ContentId>> cells;  // the rest is air
    };
    const std::vector<Box> boxes = {
        {{4, 4, 4}, {{{1, 1, 1}, water}, {{2, 1, 1}, water}}},
        {{6, 3, 5}, {{{0, 0, 0}, water}, {{5, 2, 4}, water}, {{3, 1, 2}, stone}}},  // corners
        {{4, 4, 4}, {}},                                                            // no liquid
        {{2, 2, 2}, {{{1, 0, 1}, water}}},
        {{4, 4, 4}, {{{3, 3, 3}, water}}},
    };
    auto ids_of = [](const Box& b) {
        std::vector<uint16_t> ids(static_cast<size_t>(b.extent.x * b.extent.y * b.extent.z), CONTENT_AIR);
        for (const auto& [p, id] : b.cells)
            ids[static_cast<size_t>((p.z * b.extent.y + p.y) * b.extent.x + p.x)] = id;
        return ids;
    };
    std::vector<std::vector<Pos>> first;
    for (const Box& b : boxes) first.push_back(liquid_queue_list(kinds, ids_of(b).data(), b.extent));
    EXPECT_TRUE(first[2].empty());
    EXPECT_EQ(first[0].size(), 12u);  // two cells and their ten neighbours not shared
    // Again, in the reverse order and twice over.
    for (int round = 0; round < 2; ++round)
        for (size_t k = boxes.size(); k-- > 0;)
            EXPECT_EQ(liquid_queue_list(kinds, ids_of(boxes[k]).data(), boxes[k].extent), first[k])
                << "box " << k << " round " << round;
}

// Skipping the blocks said to hold no liquid lists what reading every cell lists, in the same
// order, whether a block's liquid lies on its faces (its neighbours in a skipped block) or not.
TEST_F(LiquidTest, PreparedListSkipsOnlyBlocksWithoutLiquid) {
    const std::vector<uint8_t> kinds = liquid_kind_table(reg);
    const ContentId water = reg.id_of("test:water_source"), lava = reg.id_of("test:lava_source");
    const Pos extent{32, 32, 16};  // 2 x 2 x 1 blocks
    const std::vector<std::vector<Pos>> layouts = {
        {{5, 5, 5}},                         // inside one block
        {{15, 3, 8}, {16, 3, 8}},            // both sides of a face between blocks
        {{31, 31, 15}, {0, 16, 0}},          // corners of two blocks
        {{20, 2, 0}, {20, 3, 0}, {3, 20, 9}},
        {},
    };
    for (size_t k = 0; k < layouts.size(); ++k) {
        SCOPED_TRACE("layout " + std::to_string(k));
        std::vector<uint16_t> ids(static_cast<size_t>(extent.x * extent.y * extent.z), CONTENT_AIR);
        std::vector<uint8_t> blocks(4, 0);
        for (const Pos& p : layouts[k]) {
            ids[static_cast<size_t>((p.z * extent.y + p.y) * extent.x + p.x)] = p.x % 2 ? water : lava;
            blocks[static_cast<size_t>((p.y / 16) * 2 + p.x / 16)] = 1;
        }
        const std::vector<Pos> every = liquid_queue_list(kinds, ids.data(), extent);
        EXPECT_EQ(liquid_queue_list(kinds, ids.data(), extent, blocks.data()), every);
        const std::vector<uint8_t> all(4, 1);
        EXPECT_EQ(liquid_queue_list(kinds, ids.data(), extent, all.data()), every);
        EXPECT_EQ(every.empty(), layouts[k].empty());
    }
}

}  // namespace
}  // namespace tessera
