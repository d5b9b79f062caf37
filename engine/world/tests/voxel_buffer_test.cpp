#include <gtest/gtest.h>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/world/light.h"
#include "engine/world/node_meta.h"
#include "engine/world/node_timer.h"
#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/world/liquid.h"
#include "engine/world/voxel_buffer.h"
#include "engine/world/world.h"

namespace tessera {
namespace {

TEST(VoxelArea, IndexPositionAndBounds) {
    VoxelArea a({3, -2, 10}, {-1, 4, 7});  // corners in any order
    EXPECT_EQ(a.MinEdge, (Pos{-1, -2, 7}));
    EXPECT_EQ(a.MaxEdge, (Pos{3, 4, 10}));
    EXPECT_EQ(a.extent(), (Pos{5, 7, 4}));
    EXPECT_EQ(a.volume(), 140u);
    EXPECT_EQ(a.index(a.MinEdge), 0u);
    EXPECT_EQ(a.index(a.MaxEdge), 139u);
    EXPECT_EQ(a.index(0, -2, 7), 1u);              // x fastest
    EXPECT_EQ(a.index(-1, -1, 7), a.ystride());    // then y
    EXPECT_EQ(a.index(-1, -2, 8), a.zstride());    // then z
    for (size_t i = 0; i < a.volume(); ++i) ASSERT_EQ(a.index(a.position(i)), i);
    EXPECT_TRUE(a.contains(Pos{3, 4, 10}));
    EXPECT_FALSE(a.contains(Pos{4, 4, 10}));
    EXPECT_FALSE(a.contains(Pos{3, -3, 10}));
    EXPECT_TRUE(a.contains(VoxelArea({0, 0, 8}, {1, 1, 9})));
    EXPECT_FALSE(a.contains(VoxelArea({0, 0, 8}, {1, 1, 11})));
    EXPECT_TRUE(VoxelArea().empty());
    EXPECT_EQ(VoxelArea().volume(), 0u);
}

// One loaded section column (x, z 0..15, y 0..31) with a stone floor; the rest unloaded.
class VoxelBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        NodeDef stone;
        stone.name = "test:stone";
        stone.on_construct = [this](Pos) { ++constructs; };
        reg.register_node(stone);
        NodeDef wood;
        wood.name = "test:wood";
        wood.paramtype2 = "facedir";
        reg.register_node(wood);
        for (bool source : {true, false}) {
            NodeDef d;
            d.name = source ? "test:water_source" : "test:water_flowing";
            d.paramtype = "light";
            d.walkable = false;
            d.liquidtype = source ? LiquidType::Source : LiquidType::Flowing;
            d.liquid_alternative_source = "test:water_source";
            d.liquid_alternative_flowing = "test:water_flowing";
            reg.register_node(d);
        }
        NodeDef lamp;
        lamp.name = "test:lamp";
        lamp.light_source = 14;
        reg.register_node(lamp);
        stone_id = reg.id_of("test:stone");
        wood_id = reg.id_of("test:wood");
        lamp_id = reg.id_of("test:lamp");

        world.ensure_section({0, 0, 0});
        world.ensure_section({0, 1, 0});
        for (int x = 0; x < 16; ++x)
            for (int z = 0; z < 16; ++z) world.set_raw({x, 0, z}, MapNode{stone_id, 0, 0});
        lighting.recompute_light({0, 0, 0}, {15, 31, 15});
        world.add_change_observer([this](Pos, MapNode, MapNode) { ++notices; });
    }

    Registry reg;
    Logger log;
    World world{reg, log};
    Lighting lighting{world};
    LiquidSystem liquids{world};
    ContentId stone_id = 0, wood_id = 0, lamp_id = 0;
    int constructs = 0;
    int notices = 0;
};

TEST_F(VoxelBufferTest, ReadsUnloadedCellsAsIgnore) {
    VoxelBuffer vm(world, {14, 30, 14}, {17, 33, 17});
    EXPECT_EQ(vm.area().volume(), 64u);
    EXPECT_EQ(vm.get_node_at({15, 31, 15}).id, CONTENT_AIR);
    EXPECT_EQ(vm.get_node_at({16, 31, 15}).id, CONTENT_IGNORE);
    EXPECT_EQ(vm.get_node_at({15, 32, 15}).id, CONTENT_IGNORE);
    // Outside the buffer's own area.
    EXPECT_EQ(vm.get_node_at({0, 0, 0}).id, CONTENT_IGNORE);
}

TEST_F(VoxelBufferTest, WriteBackRoundTripWithoutCallbacks) {
    VoxelBuffer vm(world, {2, 0, 2}, {5, 3, 5});
    EXPECT_EQ(vm.get_node_at({3, 0, 3}).id, stone_id);
    const VoxelArea& a = vm.area();
    vm.data()[a.index(3, 1, 3)] = stone_id;
    vm.param2_data()[a.index(3, 1, 3)] = 0;
    ASSERT_TRUE(vm.set_node({4, 2, 4}, Node{"test:wood", 0, 3}));
    EXPECT_FALSE(vm.set_node({4, 2, 5}, Node{"test:nothing"}));
    vm.set_node_at({2, 0, 2}, MapNode{CONTENT_AIR, 0, 0});
    // Ignore leaves the world cell alone.
    vm.set_node_at({5, 0, 5}, MapNode{CONTENT_IGNORE, 0, 0});
    EXPECT_EQ(vm.write(), 3u);

    EXPECT_EQ(world.get_node({3, 1, 3}).name, "test:stone");
    EXPECT_EQ(world.get_node({4, 2, 4}), (Node{"test:wood", world.get_raw({4, 2, 4}).param1, 3}));
    EXPECT_EQ(world.get_node({2, 0, 2}).name, "air");
    EXPECT_EQ(world.get_node({5, 0, 5}).name, "test:stone");
    EXPECT_EQ(constructs, 0);
    EXPECT_EQ(notices, 3);

    // Reading back gives what was written.
    VoxelBuffer again(world, {2, 0, 2}, {5, 3, 5});
    std::vector<ContentId> expected = vm.data();
    expected[a.index(5, 0, 5)] = stone_id;
    EXPECT_EQ(again.data(), expected);
    EXPECT_EQ(again.param2_data()[a.index(4, 2, 4)], 3);
    // Writing it unchanged writes nothing.
    EXPECT_EQ(again.write(), 0u);
    EXPECT_EQ(notices, 3);
}

// Rows are copied in runs of one section; the runs must line up at negative coordinates and
// at section edges inside a row.
TEST_F(VoxelBufferTest, CopiesRunsAcrossSectionEdgesAtNegativeCoordinates) {
    for (Pos sp : {Pos{-1, 0, -1}, Pos{-1, 0, 0}, Pos{0, 0, -1}, Pos{-2, -1, -1}})
        world.ensure_section(sp);
    const Pos lo{-20, -3, -20}, hi{20, 3, 5};
    for (int z = lo.z; z <= hi.z; ++z)
        for (int y = lo.y; y <= hi.y; ++y)
            for (int x = lo.x; x <= hi.x; ++x)
                world.set_raw({x, y, z}, MapNode{(x + y + z) % 2 ? stone_id : wood_id,
                                                 static_cast<uint8_t>(x & 7),
                                                 static_cast<uint8_t>((y + z) & 3)});

    VoxelBuffer vm(world, hi, lo);
    size_t loaded = 0, to_change = 0;
    for (size_t i = 0; i < vm.area().volume(); ++i) {
        const Pos p = vm.area().position(i);
        const bool has = world.map().section_at(p) != nullptr;
        const MapNode expected = has ? world.get_raw(p) : MapNode{CONTENT_IGNORE, 0, 0};
        ASSERT_EQ(vm.get_node_at(p), expected) << pos_to_string(p);
        loaded += has;
        to_change += has && !(expected.id == wood_id && expected.param2 == 1);
    }
    ASSERT_GT(loaded, 0u);
    ASSERT_LT(loaded, vm.area().volume());

    for (auto& id : vm.data()) id = wood_id;
    for (auto& p2 : vm.param2_data()) p2 = 1;
    EXPECT_EQ(vm.write(), to_change);
    for (size_t i = 0; i < vm.area().volume(); ++i) {
        const Pos p = vm.area().position(i);
        if (!world.map().section_at(p)) continue;
        const MapNode n = world.get_raw(p);
        ASSERT_EQ(n.id, wood_id) << pos_to_string(p);
        ASSERT_EQ(n.param2, 1) << pos_to_string(p);
    }
    EXPECT_FALSE(world.map().has_section({-2, 0, -1}));
}

// reset() takes a box without the world's cells: over loaded ground it still holds only the
// fill, a write of untouched "ignore" changes nothing, and what is set is written as by read().
TEST_F(VoxelBufferTest, ResetTakesTheBoxWithoutReadingTheWorld) {
    VoxelBuffer vm(world, {0, 0, 0}, {7, 7, 7});  // a larger box first: reset replaces it
    const VoxelArea& a = vm.reset({3, 2, 3}, {1, 0, 1});
    EXPECT_EQ(a, VoxelArea({1, 0, 1}, {3, 2, 3}));
    EXPECT_EQ(vm.data().size(), 27u);
    EXPECT_EQ(vm.param1_data().size(), 27u);
    EXPECT_EQ(vm.param2_data().size(), 27u);
    for (size_t i = 0; i < a.volume(); ++i)
        ASSERT_EQ(vm.get_node_at(a.position(i)), (MapNode{CONTENT_IGNORE, 0, 0}));
    EXPECT_EQ(vm.write(), 0u);
    EXPECT_EQ(world.get_node({2, 0, 2}).name, "test:stone");
    EXPECT_EQ(notices, 0);

    vm.set_node_at({2, 1, 2}, MapNode{wood_id, 0, 2});
    EXPECT_EQ(vm.write(), 1u);
    EXPECT_EQ(world.get_node({2, 1, 2}).name, "test:wood");
    EXPECT_EQ(world.get_raw({2, 1, 2}).param2, 2);
    EXPECT_EQ(world.get_node({2, 0, 2}).name, "test:stone");

    // Another fill, and a box reaching unloaded ground.
    vm.reset({15, 31, 15}, {16, 32, 16}, MapNode{stone_id, 5, 1});
    for (size_t i = 0; i < vm.area().volume(); ++i)
        ASSERT_EQ(vm.get_node_at(vm.area().position(i)), (MapNode{stone_id, 5, 1}));
    EXPECT_EQ(vm.write(), 1u);  // only (15, 31, 15) is loaded
    EXPECT_EQ(world.get_node({15, 31, 15}).name, "test:stone");
    EXPECT_FALSE(world.map().has_section({1, 1, 1}));
}

TEST_F(VoxelBufferTest, WritingIntoUnloadedCellsDoesNothing) {
    VoxelBuffer vm(world, {15, 31, 15}, {16, 32, 16});
    for (auto& id : vm.data()) id = wood_id;
    EXPECT_EQ(vm.write(), 1u);  // only (15, 31, 15) is loaded
    EXPECT_EQ(world.get_node({15, 31, 15}).name, "test:wood");
    EXPECT_FALSE(world.map().has_section({1, 1, 1}));
    EXPECT_FALSE(world.map().has_section({0, 2, 0}));
}

TEST_F(VoxelBufferTest, LightIsRecomputedAfterTheWrite) {
    ASSERT_EQ(lighting.get_node_light({8, 1, 8}, 0.5), 15);
    // A 5 x 5 stone roof at y 10 over the middle.
    VoxelBuffer vm(world, {6, 10, 6}, {10, 10, 10});
    for (auto& id : vm.data()) id = stone_id;
    vm.write();
    EXPECT_EQ(get_node_light(world, {8, 9, 8}, 0.5), 12);
    EXPECT_EQ(lighting.get_node_light({8, 9, 8}, 0.5), 12);
    EXPECT_EQ(lighting.get_node_light({8, 11, 8}, 0.5), 15);
    EXPECT_EQ(lighting.get_node_light({8, 1, 8}, 0.5), 12);
    // The light bytes match a recompute of the whole loaded column.
    auto light_bytes = [&] {
        std::vector<uint8_t> out;
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 32; ++y)
                for (int z = 0; z < 16; ++z) out.push_back(world.get_raw({x, y, z}).param1);
        return out;
    };
    std::vector<uint8_t> after_write = light_bytes();
    recompute_light(world, {0, 0, 0}, {15, 31, 15});
    EXPECT_EQ(after_write, light_bytes());
}

// The write relights its box through the world's light keeper, which then drops what it had
// queued there: the light must still be what a recompute of everything gives, at the box's
// faces, where the box's lamps light cells outside it, where its roof now shades cells
// outside it, and beside it where a single block still waits for its update.
TEST_F(VoxelBufferTest, LightAfterTheWriteMatchesAFullRecompute) {
    const Pos lo{4, 1, 4}, hi{12, 9, 12};
    // A ceiling beside the box: the cells under it take their light sideways from the box.
    for (int z = 0; z < 16; ++z)
        for (int x = 13; x < 16; ++x) world.set_raw({x, 7, z}, MapNode{stone_id, 0, 0});
    lighting.flush();
    ASSERT_EQ(day_light(world.get_raw({13, 2, 8}).param1), 14);
    VoxelBuffer vm(world, lo, hi);
    // Waiting updates: one beside the box, one inside it in a cell the buffer leaves alone.
    world.set_raw({3, 5, 8}, MapNode{stone_id, 0, 0});
    world.set_raw({8, 2, 8}, MapNode{lamp_id, 0, 0});
    vm.data()[vm.area().index({8, 2, 8})] = CONTENT_IGNORE;
    ASSERT_EQ(lighting.pending(), 2u);
    // A closed stone hut filling the box, with a lamp in the wall on each of two faces (light
    // leaks out) and one in a top corner.
    for (int z = lo.z; z <= hi.z; ++z)
        for (int y = lo.y; y <= hi.y; ++y)
            for (int x = lo.x; x <= hi.x; ++x) {
                const bool shell = x == lo.x || x == hi.x || z == lo.z || z == hi.z || y == hi.y;
                if (shell) vm.set_node_at({x, y, z}, MapNode{stone_id, 0, 0});
            }
    for (Pos p : {Pos{12, 4, 8}, Pos{8, 6, 4}, Pos{12, 9, 12}}) vm.set_node_at(p, MapNode{lamp_id, 0, 0});
    EXPECT_GT(vm.write(), 0u);
    // Nothing of the box is left queued: only the block beside it.
    EXPECT_EQ(lighting.pending(), 1u);
    lighting.flush();

    auto light_bytes = [&] {
        std::vector<uint8_t> out;
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 16; ++x) out.push_back(world.get_raw({x, y, z}).param1);
        return out;
    };
    const std::vector<uint8_t> after_write = light_bytes();
    recompute_light(world, {0, 0, 0}, {15, 31, 15});
    EXPECT_EQ(after_write, light_bytes());
    // The cases the comparison must have met: lamp light out of the box, daylight that came
    // out of it and now comes only from the lamp, shade inside it.
    EXPECT_EQ(night_light(world.get_raw({13, 4, 8}).param1), 13);
    EXPECT_EQ(day_light(world.get_raw({13, 2, 8}).param1), 11);
    EXPECT_EQ(night_light(world.get_raw({8, 5, 5}).param1), 12);
    EXPECT_LT(day_light(world.get_raw({8, 3, 8}).param1), LIGHT_SUN);
}

// A bulk writer changing the block under a chest must not empty the chest: what stays put
// keeps its state, and only the cells the writer declares new lose theirs.
TEST_F(VoxelBufferTest, WriteKeepsMetadataInventoriesAndTimersUntilRemoved) {
    const Pos kept{3, 1, 3}, cleared{4, 1, 3}, untouched{5, 1, 3};
    for (Pos p : {kept, cleared, untouched}) {
        world.set_raw(p, MapNode{wood_id, 0, 0});
        NodeMeta& m = world.get_meta(p);
        m.set_string("owner", "sam");
        m.inventory().set_size("main", 2);
        m.inventory().set_stack("main", 0, ItemStack("test:stone 5"));
        world.get_node_timer(p).start(7);
    }
    VoxelBuffer vm(world, {3, 1, 3}, {5, 1, 3});
    vm.set_node_at(kept, MapNode{stone_id, 0, 0});
    vm.set_node_at(cleared, MapNode{CONTENT_AIR, 0, 0});
    ASSERT_EQ(vm.write(), 2u);
    EXPECT_TRUE(world.remove_meta_and_timer(cleared));
    EXPECT_FALSE(world.remove_meta_and_timer(cleared));  // nothing left the second time

    for (Pos p : {kept, untouched}) {
        const NodeMeta* m = world.find_meta(p);
        ASSERT_NE(m, nullptr) << pos_to_string(p);
        EXPECT_EQ(m->get_string("owner"), "sam");
        EXPECT_EQ(m->inventory().get_stack("main", 0).to_string(), "test:stone 5");
        EXPECT_DOUBLE_EQ(world.get_node_timer(p).get_timeout(), 7);
    }
    EXPECT_EQ(world.find_meta(cleared), nullptr);
    EXPECT_FALSE(world.get_node_timer(cleared).is_started());
    EXPECT_EQ(world.get_node(cleared).name, "air");
    // Unloaded cells have nothing to drop.
    EXPECT_FALSE(world.remove_meta_and_timer({40, 1, 3}));
}

TEST_F(VoxelBufferTest, LiquidsNextToWrittenCellsAreQueued) {
    // Water held in by a stone wall; the buffer knocks the wall out.
    world.set_raw({4, 1, 4}, MapNode{reg.id_of("test:water_source"), 0, 0});
    for (Pos d : {Pos{1, 0, 0}, Pos{-1, 0, 0}, Pos{0, 0, 1}, Pos{0, 0, -1}})
        world.set_raw(Pos{4, 1, 4} + d, MapNode{stone_id, 0, 0});
    while (liquids.pending() > 0) liquids.step();
    ASSERT_EQ(world.get_node({6, 1, 4}).name, "air");

    VoxelBuffer vm(world, {5, 1, 4}, {5, 1, 4});
    vm.set_node_at({5, 1, 4}, MapNode{CONTENT_AIR, 0, 0});
    vm.write();
    for (int i = 0; i < 50 && liquids.pending() > 0; ++i) liquids.step();
    EXPECT_EQ(world.get_node({5, 1, 4}).name, "test:water_flowing");
    EXPECT_EQ(world.get_node({6, 1, 4}).name, "test:water_flowing");
}

}  // namespace
}  // namespace tessera
