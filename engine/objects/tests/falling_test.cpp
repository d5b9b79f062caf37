/*
 * Lets blocks fall in a small test world and checks where they end up: back in the map, as a
 * dropped item, or still in place. Tests write blocks with set, start the fall with a check or a
 * direct spawn, and where a landing matters run steps so that the entity moves and comes down. The
 * check itself takes a block out of the map at once, so results before and after the steps are
 * checked separately.
 */
#include "engine/content/inventory.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/falling_node.h"
#include "engine/objects/tests/objects_fixture.h"
#include "engine/world/node_meta.h"

namespace tessera::testing_objects {
namespace {

using FallingTest = ObjectsTest;

// Objects that are not dropped items fail the cast and are skipped, so an empty list means no item
// lies within r. The order is that of objects_inside_radius, which matters once a caller expects
// more than one item.
std::vector<std::string> items_at(ObjectTable& t, Vec3 centre, double r) {
    std::vector<std::string> out;
    for (const ObjectRef& o : t.objects_inside_radius(centre, r))
        if (auto* item = dynamic_cast<DroppedItem*>(o.entity())) out.push_back(item->itemstring());
    return out;
}

TEST_F(FallingTest, SandFallsAndLandsOnTheGround) {
    set({0, 5, 0}, "test:sand");
    set({2, 5, 0}, "test:sand");
    set({2, 4, 0}, "test:stone");
    // Air lies under this block, so it turns into an entity; the other one has stone at y = 4 and
    // stays, which leaves a single object.
    objects->check_for_falling({0, 5, 0});
    objects->check_for_falling({2, 5, 0});
    EXPECT_EQ(world->get_node({0, 5, 0}).name, "air");
    EXPECT_EQ(world->get_node({2, 5, 0}).name, "test:sand");  // supported
    ASSERT_EQ(objects->size(), 1u);
    EXPECT_EQ(objects->all_objects()[0].get_entity_name(), FallingNode::NAME);

    steps(40);
    EXPECT_EQ(world->get_node({0, 0, 0}).name, "test:sand");
    EXPECT_EQ(objects->size(), 0u);
}

TEST_F(FallingTest, LandingRunsConstructAgainAndRestoresTheMetadata) {
    int constructed = 0;
    NodeDef chest;
    chest.name = "test:sandchest";
    chest.groups = {{"falling_node", 1}};
    chest.on_construct = [&](Pos p) {
        ++constructed;
        world->get_meta(p).set_string("uidesc", "size[8,9]");
    };
    reg.register_node(chest);
    set({0, 6, 0}, "test:sandchest");
    EXPECT_EQ(constructed, 1);
    world->get_meta({0, 6, 0}).set_string("owner", "ann");
    world->get_meta({0, 6, 0}).inventory().set_size("main", 2);
    world->get_meta({0, 6, 0}).inventory().set_stack("main", 1, ItemStack("test:apple", 4));

    objects->check_for_falling({0, 6, 0});
    EXPECT_EQ(constructed, 1);  // leaving is not destruction
    // The metadata leaves the cell together with the block. The query goes through find_meta,
    // which can answer null for a cell that has none.
    EXPECT_EQ(world->find_meta({0, 6, 0}), nullptr);
    steps(40);

    EXPECT_EQ(world->get_node({0, 0, 0}).name, "test:sandchest");
    // One run came from placing the block and the second from the landing. The owner and the
    // apples are not written by on_construct, so they can only come from the metadata carried
    // along.
    EXPECT_EQ(constructed, 2);
    const NodeMeta* m = world->find_meta({0, 0, 0});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->get_string("owner"), "ann");
    EXPECT_EQ(m->get_string("uidesc"), "size[8,9]");
    EXPECT_EQ(m->inventory().get_stack("main", 1), ItemStack("test:apple", 4));
}

TEST_F(FallingTest, WhereItLandsDecidesBetweenBlockAndItems) {
    set({0, 0, 0}, "test:grass");   // buildable: replaced
    set({3, 0, 0}, "test:flower");  // neither walkable nor buildable: the sand drops
    set({0, 4, 0}, "test:sand");
    set({3, 4, 0}, "test:sand");
    objects->check_for_falling({0, 4, 0});
    objects->check_for_falling({3, 4, 0});
    steps(40);
    EXPECT_EQ(world->get_node({0, 0, 0}).name, "test:sand");
    EXPECT_EQ(world->get_node({3, 0, 0}).name, "test:flower");
    // A radius of 1 keeps the column at x = 0 out of the search, so the one item found comes from
    // the sand that met the flower.
    EXPECT_EQ(items_at(*objects, {3, 0, 0}, 1), (std::vector<std::string>{"test:sand"}));
}

TEST_F(FallingTest, AColumnFallsWhenItsFootIsDug) {
    for (int y = 0; y < 4; ++y) set({0, y, 0}, "test:sand");
    world->remove_node({0, -1, 0});
    world->remove_node({0, -2, 0});
    // The checked cell is already empty, so the check has to spread upwards from it: one call
    // turns all four blocks into entities, one per block.
    objects->check_for_falling({0, -1, 0});
    EXPECT_EQ(objects->size(), 4u);
    steps(60);
    // With two ground cells gone the column sinks by two, from y = 0..3 to y = -2..1, which leaves
    // y = 2 empty.
    for (int y = -2; y < 2; ++y) EXPECT_EQ(world->get_node({0, y, 0}).name, "test:sand") << y;
    EXPECT_EQ(world->get_node({0, 2, 0}).name, "air");
    EXPECT_EQ(objects->size(), 0u);
}

TEST_F(FallingTest, FallingIntoWaterAndOverIgnore) {
    set({0, 0, 0}, "test:water");
    set({0, 1, 0}, "test:sand");
    // True means that the block started to fall: water below does not hold it.
    EXPECT_TRUE(objects->check_single_for_falling({0, 1, 0}));
    // Below an unloaded cell nothing is known: the block stays.
    world->set_raw_create({200, 0, 0}, MapNode{*reg.find_id("test:sand"), 0, 0});
    EXPECT_FALSE(objects->check_single_for_falling({200, 0, 0}));
}

TEST_F(FallingTest, AttachedBlocksDropWhenTheirSupportGoes) {
    set({0, 0, 0}, "test:torch", 1);  // on the floor
    set({2, 1, 0}, "test:stone");
    set({1, 1, 0}, "test:torch", 2);  // on the wall at +x, nothing below it
    EXPECT_FALSE(objects->check_single_for_falling({1, 1, 0}));

    world->remove_node({0, -1, 0});
    // The check at the dug cell reaches the torch above it, which becomes an item and not a
    // falling entity. The radius of 0.5 leaves out the other torch, about 1.4 cells away.
    objects->check_for_falling({0, -1, 0});
    EXPECT_EQ(world->get_node({0, 0, 0}).name, "air");
    EXPECT_EQ(items_at(*objects, {0, 0, 0}, 0.5), (std::vector<std::string>{"test:torch"}));

    world->remove_node({2, 1, 0});
    // Here the support was beside the torch, so the check must reach sideways neighbours as well.
    objects->check_for_falling({2, 1, 0});
    EXPECT_EQ(world->get_node({1, 1, 0}).name, "air");
    EXPECT_EQ(items_at(*objects, {1, 1, 0}, 0.5), (std::vector<std::string>{"test:torch"}));
}

TEST_F(FallingTest, FallingBlockSurvivesSavingAndUnreadableStateIsDropped) {
    set({0, 8, 0}, "test:sand");
    ObjectRef f = objects->spawn_falling_node({0, 8, 0});
    ASSERT_TRUE(f.is_valid());
    std::string saved = f.entity()->get_staticdata(StaticReason::Save);
    ObjectRef back = objects->add_entity({0, 8, 0}, FallingNode::NAME, saved);
    EXPECT_EQ(dynamic_cast<FallingNode*>(back.entity())->node().name, "test:sand");

    // This text breaks off and cannot be read; the next state is well formed but names a block
    // that is not registered. Both give an invalid reference.
    EXPECT_FALSE(objects->add_entity({0, 8, 0}, FallingNode::NAME, "return {").is_valid());
    EXPECT_FALSE(objects
                     ->add_entity({0, 8, 0}, FallingNode::NAME,
                                  FallingNode::staticdata_for(Node{"test:nope"}, Value()))
                     .is_valid());
    // One warning for each refused state, so restoring the good state above logged none.
    EXPECT_EQ(logger.captured_messages(LogLevel::Warning).size(), 2u);
}

}  // namespace
}  // namespace tessera::testing_objects
