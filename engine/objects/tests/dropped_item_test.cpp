/*
 * Follows dropped stacks through the object table: spawning, merging, pickup by punch, saving and
 * restoring, expiry, and replacement of the kind by a package. The tests hold ObjectRef handles,
 * advance time with steps(), and then look at whether a handle is still valid and which item
 * string lies behind it. A handle outlives its object, so an item that was merged, collected or
 * expired can still be asked about. The expected amounts rest on test:apple stacking to 10.
 */
#include "engine/objects/dropped_item.h"

#include "engine/content/inventory.h"
#include "engine/core/serialize.h"
#include "engine/objects/tests/objects_fixture.h"

namespace tessera::testing_objects {
namespace {

using DroppedItemTest = ObjectsTest;

// Null when the object's scripted part is of another kind. The tests mostly dereference the result
// unchecked, so use it on a live item.
DroppedItem* item_of(const ObjectRef& r) {
    return dynamic_cast<DroppedItem*>(r.entity());
}

// The first item survives and takes the other's count, 3 + 4 = 7. The petal lies nearer to it
// (about 0.42) than the second apple stack (0.6) yet stays apart because its name differs, while
// the apple 5 away is out of reach.
TEST_F(DroppedItemTest, ItemsOfTheSameStackMergeWhenTheyComeToRest) {
    ObjectRef a = objects->spawn_item({0, 1, 0}, ItemStack("test:apple", 3));
    ObjectRef b = objects->spawn_item({0.6, 1, 0}, ItemStack("test:apple", 4));
    ObjectRef other = objects->spawn_item({0.3, 1, 0.3}, ItemStack("test:petal", 1));
    ObjectRef far = objects->spawn_item({5, 1, 0}, ItemStack("test:apple", 1));
    steps(40);

    EXPECT_TRUE(a.is_valid());
    EXPECT_FALSE(b.is_valid());
    EXPECT_EQ(item_of(a)->itemstring(), "test:apple 7");
    EXPECT_EQ(item_of(other)->itemstring(), "test:petal");
    EXPECT_EQ(item_of(far)->itemstring(), "test:apple");
    EXPECT_EQ(a.get_pos()->y, -0.2);  // lying on the ground
}

// 6 + 7 = 13 exceeds one stack of 10, so the first item fills up and the second stays in the world
// with the remaining 3.
TEST_F(DroppedItemTest, MergingStopsAtTheStackMaximum) {
    ObjectRef a = objects->spawn_item({0, 1, 0}, ItemStack("test:apple", 6));
    ObjectRef b = objects->spawn_item({0.5, 1, 0}, ItemStack("test:apple", 7));
    steps(40);
    ASSERT_TRUE(a.is_valid());
    ASSERT_TRUE(b.is_valid());
    EXPECT_EQ(item_of(a)->itemstring(), "test:apple 10");
    EXPECT_EQ(item_of(b)->itemstring(), "test:apple 3");
}

TEST_F(DroppedItemTest, PunchPutsTheStackIntoMainAndLeavesWhatDoesNotFit) {
    ObjectRef p = objects->add_player("ann", {0, -0.5, 0});
    ObjectRef a = objects->spawn_item({1, 0, 0}, ItemStack("test:apple", 5));
    a.punch(p, 1.0, ToolCapabilities{});
    EXPECT_FALSE(a.is_valid());
    EXPECT_EQ(p.get_inventory()->get_stack("main", 0), ItemStack("test:apple", 5));

    Inventory* inv = p.get_inventory();
    // Slots 1 to 31 are blocked with petals, which leaves slot 0 as the only place for apples. It
    // holds 8 and has room for 2, so of the 5 punched 3 remain on the ground.
    for (size_t i = 1; i < 32; ++i) inv->set_stack("main", i, ItemStack("test:petal", 99));
    inv->set_stack("main", 0, ItemStack("test:apple", 8));
    ObjectRef b = objects->spawn_item({1, 0, 0}, ItemStack("test:apple", 5));
    b.punch(p, 1.0, ToolCapabilities{});
    // Must be an ASSERT, as the next line dereferences the item.
    ASSERT_TRUE(b.is_valid());
    EXPECT_EQ(item_of(b)->itemstring(), "test:apple 3");
    EXPECT_EQ(inv->get_stack("main", 0), ItemStack("test:apple", 10));
    EXPECT_EQ(b.get_hp(), 1);  // punches never hurt it

    // A punch by something that is not a player changes nothing.
    ObjectRef mob = objects->add_entity({}, "test:recorder");
    b.punch(mob, 1.0, ToolCapabilities{});
    EXPECT_EQ(item_of(b)->itemstring(), "test:apple 3");
}

TEST_F(DroppedItemTest, SavedStateRoundTrips) {
    ObjectRef a = objects->spawn_item({1, 0, 0}, ItemStack("test:apple", 5));
    DroppedItem* item = item_of(a);
    item->set_age(12.5);
    item->set_dropped_by("ann");
    std::string saved = item->get_staticdata(StaticReason::Save);
    std::optional<Value> v = deserialize(saved);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->get("itemstring").as_string(), "test:apple 5");
    EXPECT_EQ(v->get("age").as_number(), 12.5);
    EXPECT_EQ(v->get("dropped_by").as_string(), "ann");

    // The saved string goes in as the new object's static data. No stored time is passed along, so
    // the age comes back as exactly 12.5.
    ObjectRef back = objects->add_entity({1, 0, 0}, DroppedItem::NAME, saved);
    EXPECT_EQ(item_of(back)->itemstring(), "test:apple 5");
    EXPECT_EQ(item_of(back)->dropped_by(), "ann");
    EXPECT_EQ(item_of(back)->age(), 12.5);

    // A bare stack string is read as the stack alone; an empty one removes the item.
    EXPECT_EQ(item_of(objects->add_entity({}, DroppedItem::NAME, "test:petal 4"))->itemstring(),
              "test:petal 4");
    EXPECT_FALSE(objects->add_entity({}, DroppedItem::NAME, "").is_valid());
    EXPECT_FALSE(objects->spawn_item({}, ItemStack()).is_valid());
}

// A stored item whose stack does not read goes, but not without a word naming where it was.
TEST_F(DroppedItemTest, AStoredStackThatDoesNotReadIsDroppedWithAWarning) {
    // The explicit length 3 keeps the zero byte at the end, which construction from a plain
    // literal would cut off.
    for (const std::string& stored : {std::string("test:apple many"), std::string("test:apple 5 99999"),
                                     std::string("\x01\xff\x00", 3), std::string("  ")}) {
        SCOPED_TRACE(stored);
        // Each bad stack is tried both bare and wrapped in the saved-state form, since activation
        // accepts either.
        for (const std::string& data : {stored, DroppedItem::staticdata_for(stored)}) {
            // Cleared on every pass, so that the count of one warning below belongs to this add
            // alone.
            logger.clear_captured();
            EXPECT_FALSE(objects->add_entity({17, 3, -2}, DroppedItem::NAME, data).is_valid());
            const auto warnings = logger.captured_messages(LogLevel::Warning);
            ASSERT_EQ(warnings.size(), 1u);
            // The -2 lies in section -1, so the section in the message has to be rounded down and
            // not towards zero.
            EXPECT_NE(warnings[0].find("Dropped item at (17,3,-2) in section (1,0,-1)"),
                      std::string::npos)
                << warnings[0];
        }
    }
    // An item already taken is saved with an empty stack and goes quietly.
    logger.clear_captured();
    EXPECT_FALSE(objects->add_entity({}, DroppedItem::NAME, DroppedItem::staticdata_for("")).is_valid());
    EXPECT_TRUE(logger.captured_messages(LogLevel::Warning).empty());
}

TEST_F(DroppedItemTest, ExpiresAfterItsLifetime) {
    ObjectRef a = objects->spawn_item({1, 0, 0}, ItemStack("test:apple", 5));
    // 10 steps of 0.05 bring the age to 899.5, still alive; 20 more bring it to 900.5, past the
    // lifetime.
    item_of(a)->set_age(899);
    steps(10, 0.05);
    EXPECT_TRUE(a.is_valid());
    steps(20, 0.05);
    EXPECT_FALSE(a.is_valid());
}

TEST_F(DroppedItemTest, ANewItemIsTossedUpAStoredOneIsNot) {
    ObjectRef fresh = objects->spawn_item({1, 3, 0}, ItemStack("test:apple", 1));
    EXPECT_EQ(*fresh.get_velocity(), Vec3(0, 2, 0));
    EXPECT_EQ(*fresh.get_acceleration(), Vec3(0, -9.81, 0));

    MapSection* s = world->map().section({0, 0, 0});
    // Puts the item into the section's stored list directly, so it enters play through activation
    // and not through spawn_item, which would toss it.
    s->objects() = {{DroppedItem::NAME, {2, 3, 0}, DroppedItem::staticdata_for("test:apple 1")}};
    s->set_timestamp(0);
    // The clock has to advance before the section is activated: with the timestamp at 0, these 4
    // seconds become the age the item comes back with.
    objects->step(4);
    objects->activate_section({0, 0, 0});
    // The fresh item starts a full unit away in x and has no sideways velocity, so this small
    // radius finds the stored one alone.
    std::vector<ObjectRef> back = objects->objects_inside_radius({2, 3, 0}, 0.1);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(*back[0].get_velocity(), Vec3());
    EXPECT_EQ(item_of(back[0])->age(), 4);  // aged by the time it spent stored
}

TEST_F(DroppedItemTest, PhysicsCanBeSwitchedOff) {
    ObjectRef a = objects->spawn_item({1, 3, 0}, ItemStack("test:apple", 5));
    item_of(a)->disable_physics();
    EXPECT_FALSE(item_of(a)->physics_enabled());
    EXPECT_FALSE(a.get_properties()->physical);
    steps(20);
    // The item was spawned with an upward velocity, so an unchanged position shows that switching
    // physics off stops its motion as well as its collisions.
    EXPECT_EQ(*a.get_pos(), Vec3(1, 3, 0));
    item_of(a)->enable_physics();
    steps(40);
    EXPECT_EQ(a.get_pos()->y, -0.2);
}

// A package's replacement of the kind: everything inherited, one thing added.
class CountingItem : public DroppedItem {
public:
    // Static because the registry's factory makes the instances, out of the test's reach. The
    // count carries over between tests in one run, so a test that reads it resets it first.
    static inline int set_item_calls = 0;
    void set_item(std::optional<std::string> itemstring) override {
        DroppedItem::set_item(std::move(itemstring));
        ++set_item_calls;
    }
};

TEST_F(DroppedItemTest, PackagesReplaceTheKindAndInheritItsBehaviour) {
    CountingItem::set_item_calls = 0;
    // Has to come before the spawns, which make their instances through the definition. Only the
    // factory changes; the other fields of the definition stay.
    reg.override_entity(":__builtin:item", [](EntityDef& def) {
        def.make = [] { return std::make_shared<CountingItem>(); };
    });
    ObjectRef a = objects->spawn_item({0, 1, 0}, ItemStack("test:apple", 2));
    ObjectRef b = objects->spawn_item({0.5, 1, 0}, ItemStack("test:apple", 2));
    ASSERT_NE(dynamic_cast<CountingItem*>(a.entity()), nullptr);
    // Two items, one call each. Read before stepping, so that calls made during the merge cannot
    // add to it.
    EXPECT_EQ(CountingItem::set_item_calls, 2);  // set on activation without naming the stack
    steps(40);
    EXPECT_EQ(item_of(a)->itemstring(), "test:apple 4");
    EXPECT_FALSE(b.is_valid());
}

}  // namespace
}  // namespace tessera::testing_objects

namespace tessera::testing_objects {
namespace {

TEST_F(DroppedItemTest, APackageRegisteringTheKindReplacesTheEnginesOwn) {
    const std::string before = reg.current_package();
    // The registry credits a registration to the current package, which is why this is set first
    // and owner_of is checked after. The leading colon of the name is not part of the registered
    // key.
    reg.set_current_package("builtin_items");
    EntityDef def;
    def.name = ":__builtin:item";
    def.make = [] { return std::make_shared<CountingItem>(); };
    reg.register_entity(def);
    EXPECT_EQ(reg.owner_of("__builtin:item"), "builtin_items");
    ObjectRef a = objects->spawn_item({0, 1, 0}, ItemStack("test:apple", 1));
    EXPECT_NE(dynamic_cast<CountingItem*>(a.entity()), nullptr);
    // A second package may not take it over again.
    reg.set_current_package("other");
    // An EXPECT lets the test carry on after a failure, so the previous package is still restored
    // below.
    EXPECT_THROW(reg.register_entity(def), RegistrationError);
    reg.set_current_package(before);
}

}  // namespace
}  // namespace tessera::testing_objects
