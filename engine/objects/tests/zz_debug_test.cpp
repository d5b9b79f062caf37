/*
 * Prints step-by-step traces of a body sent towards a slab and of two item stacks dropped close
 * together; the loops check nothing, so the output is there to be read.
 */
#include "engine/objects/tests/objects_fixture.h"
#include "engine/objects/dropped_item.h"
#include <cstdio>
#include "engine/objects/motion.h"
namespace tessera::testing_objects {
TEST_F(ObjectsTest, DebugStep) {
    set({2, 0, 0}, "test:slab");
    ObjectRef b = objects->add_entity({0,0,0}, "test:body");
    b.set_acceleration({0,-9.81,0});
    steps(5);
    printf("step %g type %s draw %s\n", b.get_properties()->stepheight, reg.find_node("test:slab")->node_box.type.c_str(), reg.find_node("test:slab")->drawtype.c_str());
    std::vector<Aabb> bx; cell_collision_boxes(*world, {2,0,0}, bx); printf("boxes %zu %g\n", bx.size(), bx[0].max.y);
    // The body's front is at x = 0.3 and the slab begins at 1.5: at speed 1 the gap of 1.2 takes
    // 24 steps of 0.05, so 30 steps include the contact.
    b.set_velocity({1,0,0});
    for (int i=0;i<30;++i){ objects->step(0.05); auto m = recorder(b)->last_move; printf("%d pos %s vel %s tg %d ncol %zu\n", i, vec_to_string(*b.get_pos()).c_str(), vec_to_string(*b.get_velocity()).c_str(), m.touching_ground, m.collisions.size()); }
}
TEST_F(ObjectsTest, DebugMerge) {
    // Together 13 apples, over the stack_max of 10.
    ObjectRef a = objects->spawn_item({0, 1, 0}, ItemStack("test:apple", 6));
    ObjectRef b = objects->spawn_item({0.5, 1, 0}, ItemStack("test:apple", 7));
    for (int i=0;i<30;++i){ objects->step(0.05); printf("%d a %s %s b %s %s\n", i, vec_to_string(*a.get_pos()).c_str(), dynamic_cast<DroppedItem*>(a.entity())->itemstring().c_str(), vec_to_string(*b.get_pos()).c_str(), dynamic_cast<DroppedItem*>(b.entity())->itemstring().c_str()); }
}
}
