/*
 * Drives an object table through ObjectRef handles and checks what callers see of it: which
 * handles stay valid, how ids, players and attachments are looked up, and what is refused. The
 * tests share the fixture's `objects`, `world`, `reg` and `logger`, which gtest makes anew for
 * each test. Objects of kind "test:recorder" carry a Recorder that notes its callbacks in a log,
 * so a test acts through a handle and then reads that log or the handle's getters. Effects of
 * time, such as gravity or a carried position, appear after a call to step.
 */
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/content/inventory.h"
#include "engine/core/setting_table.h"
#include "engine/core/settings.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/object_data.h"
#include "engine/objects/player.h"
#include "engine/objects/tests/objects_fixture.h"

namespace tessera::testing_objects {
namespace {

using ObjectTableTest = ObjectsTest;

// Removal goes through one handle and the checks through a copy made before it, so validity must
// come from the table and not from a flag in the handle. Getters then give an empty optional,
// zero, null or an empty string, depending on their type.
TEST_F(ObjectTableTest, HandleOfARemovedObjectReadsAsNothing) {
    ObjectRef a = objects->add_entity({1, 2, 3}, "test:recorder");
    ASSERT_TRUE(a.is_valid());
    ObjectRef copy = a;
    a.remove();

    EXPECT_FALSE(copy.is_valid());
    EXPECT_EQ(copy.get_pos(), std::nullopt);
    EXPECT_EQ(copy.get_velocity(), std::nullopt);
    EXPECT_EQ(copy.get_properties(), std::nullopt);
    EXPECT_EQ(copy.get_hp(), 0);
    EXPECT_EQ(copy.entity(), nullptr);
    EXPECT_EQ(copy.get_entity_name(), "");
    EXPECT_TRUE(copy.get_children().empty());
    // Writes and further removal are harmless.
    copy.set_pos({0, 0, 0});
    copy.set_hp(5);
    copy.punch(ObjectRef(), 1.0, ToolCapabilities{});
    copy.remove();
    // The parent here is a live object; the attachment is refused because the child is gone.
    EXPECT_FALSE(copy.set_attach(objects->add_entity({}, "test:recorder")));
    objects->step(0.1);
    EXPECT_FALSE(copy.is_valid());

    // The null handle behaves the same.
    ObjectRef null;
    EXPECT_FALSE(null.is_valid());
    EXPECT_EQ(null.get_pos(), std::nullopt);
    EXPECT_EQ(null.get_player_name(), "");
}

TEST_F(ObjectTableTest, SettingsAreReadWhenDeclaredAndFollowedAfterwards) {
    EXPECT_TRUE(objects->enable_damage());
    EXPECT_EQ(objects->item_entity_ttl(), 900);
    EXPECT_EQ(objects->movement_gravity(), 9.81);

    Settings settings;
    settings.set_bool("enable_damage", false);
    settings.set_number("item_entity_ttl", 0);
    settings.set_number("movement_gravity", 5);
    // The old table is destroyed before its successor is built. Assigning the new one directly
    // would construct it while the old one still existed on the same world.
    objects.reset();
    objects = std::make_unique<ObjectTable>(*world, logger);
    SettingTable table(settings);
    objects->declare_settings(table);
    EXPECT_FALSE(objects->enable_damage());
    // Written after declare_settings, yet the table's getter follows it without a second
    // declaration.
    settings.set_bool("enable_damage", true);
    EXPECT_TRUE(objects->enable_damage());
    settings.remove("enable_damage");
    EXPECT_TRUE(objects->enable_damage());
    settings.set("enable_damage", "maybe");  // not a boolean: the default
    EXPECT_TRUE(objects->enable_damage());
    EXPECT_EQ(objects->movement_gravity(), 5);

    ObjectRef p = objects->add_player("ann", {0, 10, 0});
    objects->step(0.1);
    // One step from rest under the gravity set above: 5 * 0.1 s gives a speed of 0.5 downwards.
    EXPECT_NEAR(p.get_velocity()->y, -0.5, 1e-12);

    // A lifetime of 0: dropped items never expire.
    ObjectRef item = objects->spawn_item({0, 1, 0}, ItemStack("test:apple", 1));
    // The age is far beyond the default lifetime of 900, so the item survives the steps below only
    // if 0 means no limit.
    dynamic_cast<DroppedItem*>(item.entity())->set_age(1e9);
    steps(5);
    EXPECT_TRUE(item.is_valid());
}

// A position from a hand-edited record must not carry anything off the map: the object stays
// where it is and the warning names it and the position.
TEST_F(ObjectTableTest, AMoveBeyondTheMapOrToNoNumberIsRefused) {
    ObjectRef ann = objects->add_player("ann", {1, 2, 3});
    ObjectRef rec = objects->add_entity({0, 1, 0}, "test:recorder");
    const double inf = std::numeric_limits<double>::infinity();
    // Besides huge, infinite and not-a-number values, two ordinary finite ones are refused: 40000,
    // and -31008, which lies just past the edge position accepted at the end of the test.
    for (const Vec3 to : {Vec3{1e300, 0, 0}, Vec3{-1e300, 0, 0}, Vec3{40000, 5, 40000},
                          Vec3{0, -31008, 0}, Vec3{std::nan(""), 0, 0}, Vec3{0, inf, 0},
                          Vec3{0, 0, -inf}}) {
        SCOPED_TRACE(vec_to_string(to));
        // Cleared for each position, so that the count below covers this round's three calls
        // alone.
        logger.clear_captured();
        ann.set_pos(to);
        ann.move_to(to);
        rec.set_pos(to);
        EXPECT_EQ(*ann.get_pos(), (Vec3{1, 2, 3}));
        EXPECT_EQ(*rec.get_pos(), (Vec3{0, 1, 0}));
        const auto warnings = logger.captured_messages(LogLevel::Warning);
        // One warning for each refused call, in call order: index 0 is ann.set_pos, 1 is
        // ann.move_to and 2 is rec.set_pos. A player is named as "player ann", an entity by its
        // kind.
        ASSERT_EQ(warnings.size(), 3u);
        EXPECT_EQ(warnings[0], "refusing to move player ann to " + vec_to_string(to) +
                                   ", beyond the map");
        EXPECT_EQ(warnings[2], "refusing to move test:recorder to " + vec_to_string(to) +
                                   ", beyond the map");
    }
    // The map's edge itself is still within it.
    ann.set_pos({31007.4, -31007.4, 0});
    EXPECT_EQ(*ann.get_pos(), (Vec3{31007.4, -31007.4, 0}));
}

// Ids grow even when the earlier object has been removed and a step has run in between. An old id
// therefore finds nothing, rather than some newer object.
TEST_F(ObjectTableTest, IdsAreNotReused) {
    ObjectRef a = objects->add_entity({}, "test:recorder");
    uint32_t first = a.id();
    a.remove();
    objects->step(0.1);
    ObjectRef b = objects->add_entity({}, "test:recorder");
    EXPECT_GT(b.id(), first);
    EXPECT_FALSE(objects->get(first).is_valid());
    EXPECT_EQ(objects->get(b.id()), b);
}

// Ids far enough apart to share a slot of the lookup in front of the id table: each is found
// as itself, and one removed is gone while the other stays.
TEST_F(ObjectTableTest, ObjectsWhoseIdsShareALookupSlotAreFoundApart) {
    ObjectRef a = objects->add_entity({}, "test:recorder");
    ASSERT_TRUE(a.is_valid());
    std::vector<ObjectRef> made;
    ObjectRef b;
    // If ids rise by one, the 4096th addition is the match. The bound of 9000 leaves room for gaps
    // and ends the loop if no match comes, which the assertion after it reports.
    for (int i = 0; i < 9000 && !b.is_valid(); ++i) {
        ObjectRef o = objects->add_entity({}, "test:recorder");
        // The difference is taken on unsigned ids; o is newer than a, so its id is the larger one
        // and the subtraction does not wrap.
        if ((o.id() - a.id()) % 4096 == 0) b = o;
        else made.push_back(o);
        // a and the newest in turn, so that each lookup displaces the other's.
        EXPECT_EQ(objects->get(a.id()), a);
        EXPECT_EQ(objects->get(o.id()), o);
    }
    ASSERT_TRUE(b.is_valid());
    EXPECT_EQ(objects->get(a.id()).get_entity_name(), "test:recorder");
    EXPECT_EQ(objects->get(b.id()), b);
    a.remove();
    // The last lookup before the removal was for b, and a must now miss while b is still found in
    // the same slot.
    EXPECT_FALSE(objects->get(a.id()).is_valid());
    EXPECT_EQ(objects->get(b.id()), b);
    b.remove();
    EXPECT_FALSE(b.is_valid());
    EXPECT_FALSE(objects->get(b.id()).is_valid());
    for (const ObjectRef& o : made) EXPECT_EQ(objects->get(o.id()), o);
}

TEST_F(ObjectTableTest, AddEntityActivatesAndRefusesUnknownKinds) {
    // The third argument reaches the scripted part as its activation string. The Recorder's
    // counter ends at 7 from it, and the elapsed time is 0 for a newly added object.
    ObjectRef a = objects->add_entity({0, 5, 0}, "test:recorder", "7");
    Recorder* r = recorder(a);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->activated_with, "7");
    EXPECT_EQ(r->activated_dtime, 0);
    EXPECT_EQ(r->counter, 7);
    EXPECT_EQ(r->object(), a);
    EXPECT_EQ(r->name(), "test:recorder");
    EXPECT_EQ(a.get_hp(), 10);
    EXPECT_EQ(a.get_armor_groups(), (ArmorGroups{{"fleshy", 100}}));

    // An unknown kind gives an invalid handle and exactly one warning.
    EXPECT_FALSE(objects->add_entity({}, "test:nothing").is_valid());
    EXPECT_EQ(logger.captured_messages(LogLevel::Warning).size(), 1u);
}

// An object kind whose on_step removes itself and the next object.
class Remover : public ScriptedObject {
public:
    // Set from outside once the object exists, because the factory in EntityDef takes no
    // arguments.
    ObjectRef victim;
    void on_step(double, const MoveResult&) override {
        object().remove();
        // `victim` is a member of the object removed on the line above, so this read needs the
        // scripted part to stay alive until on_step returns.
        victim.remove();
        // Its own record reads as gone at once, yet this code still runs on live memory.
        EXPECT_FALSE(object().is_valid());
    }
};

// The remover is added first, its victim second and a bystander last. The bystander must still get
// exactly one step, so removing two objects in mid-step neither ends the round early nor runs it
// twice.
TEST_F(ObjectTableTest, RemovalDuringStepIsSafe) {
    EntityDef def;
    def.name = "test:remover";
    def.make = [] { return std::make_shared<Remover>(); };
    reg.register_entity(def);
    ObjectRef r = objects->add_entity({}, "test:remover");
    ObjectRef v = objects->add_entity({}, "test:recorder");
    ObjectRef keep = objects->add_entity({}, "test:recorder");
    dynamic_cast<Remover*>(r.entity())->victim = v;

    objects->step(0.1);
    EXPECT_FALSE(r.is_valid());
    EXPECT_FALSE(v.is_valid());
    ASSERT_TRUE(keep.is_valid());
    EXPECT_EQ(recorder(keep)->steps, 1);
    EXPECT_EQ(objects->size(), 1u);
}

TEST_F(ObjectTableTest, RadiusAndAreaQueries) {
    ObjectRef a = objects->add_entity({0, 0, 0}, "test:recorder");
    ObjectRef b = objects->add_entity({3, 0, 0}, "test:recorder");
    ObjectRef c = objects->add_entity({0, 5, 0}, "test:recorder");
    ObjectRef p = objects->add_player("ann", {1, 0, 1});

    // The radius is inclusive: b lies exactly 3 away and is found, but drops out at 2.9. The
    // player at (1, 0, 1) is about 1.41 away and counts like an entity.
    EXPECT_EQ(objects->objects_inside_radius({0, 0, 0}, 3), (std::vector<ObjectRef>{a, b, p}));
    EXPECT_EQ(objects->objects_inside_radius({0, 0, 0}, 2.9), (std::vector<ObjectRef>{a, p}));
    // The corners may come in any order. These span 0 to 4, 0 to 5 and 0 to 1, borders included,
    // so c at y = 5 and the player at z = 1 are both inside.
    EXPECT_EQ(objects->objects_in_area({4, 5, 1}, {0, 0, 0}), (std::vector<ObjectRef>{a, b, c, p}));
    EXPECT_EQ(objects->objects_in_area({-1, -1, -1}, {1, 1, 0.5}), (std::vector<ObjectRef>{a}));
}

TEST_F(ObjectTableTest, PlayersInConnectionOrder) {
    ObjectRef ann = objects->add_player("ann");
    ObjectRef bob = objects->add_player("bob");
    ObjectRef cid = objects->add_player("cid");
    // A name already connected is refused with an invalid handle, and the first bob keeps his
    // place in the list.
    EXPECT_FALSE(objects->add_player("bob").is_valid());
    EXPECT_EQ(objects->players(), (std::vector<ObjectRef>{ann, bob, cid}));
    EXPECT_EQ(objects->find_player("bob"), bob);
    EXPECT_TRUE(bob.is_player());
    EXPECT_EQ(bob.get_player_name(), "bob");
    EXPECT_EQ(bob.entity(), nullptr);

    bob.remove();  // players leave through remove_player only
    EXPECT_TRUE(bob.is_valid());
    EXPECT_TRUE(objects->remove_player("bob"));
    EXPECT_FALSE(objects->remove_player("bob"));
    EXPECT_FALSE(bob.is_valid());
    EXPECT_FALSE(objects->find_player("bob").is_valid());
    EXPECT_EQ(objects->players(), (std::vector<ObjectRef>{ann, cid}));
}

TEST_F(ObjectTableTest, PlayerStartsWithItsListsAndDefaults) {
    ObjectRef p = objects->add_player("ann");
    Player* pl = p.player();
    ASSERT_NE(pl, nullptr);
    Inventory* inv = p.get_inventory();
    ASSERT_NE(inv, nullptr);
    EXPECT_EQ(inv->get_size("main"), 32u);
    EXPECT_EQ(inv->get_size("craft"), 9u);
    EXPECT_EQ(inv->get_width("craft"), 3u);
    EXPECT_EQ(inv->get_size("craftpreview"), 1u);
    EXPECT_EQ(inv->get_size("hand"), 1u);
    EXPECT_EQ(p.get_hp(), 20);
    EXPECT_EQ(p.get_breath(), 10);
    EXPECT_EQ(p.get_properties()->stepheight, 0.6);

    inv->set_stack("main", 2, ItemStack("test:apple", 3));
    pl->set_wield_index(2);
    EXPECT_EQ(p.get_wielded_item(), ItemStack("test:apple", 3));
    // The wielded item is no separate copy: writing it changes the slot of "main" that the wield
    // index points to.
    EXPECT_TRUE(p.set_wielded_item(ItemStack("test:petal")));
    EXPECT_EQ(inv->get_stack("main", 2), ItemStack("test:petal"));
    // The wield index stays on the hotbar.
    pl->set_wield_index(20);
    // An index past the end is cut to the last hotbar slot, here 7. Shrinking the hotbar to 4
    // slots then pulls the index down to 3.
    EXPECT_EQ(p.get_wield_index(), 7);
    EXPECT_TRUE(pl->set_hotbar_itemcount(4));
    EXPECT_EQ(p.get_wield_index(), 3);
    // Refused counts are 33, one more than the 32 slots of "main", and 0.
    EXPECT_FALSE(pl->set_hotbar_itemcount(33));
    EXPECT_FALSE(pl->set_hotbar_itemcount(0));
}

TEST_F(ObjectTableTest, LookDirectionFollowsYawAndPitch) {
    ObjectRef p = objects->add_player("ann");
    p.set_look_horizontal(std::numbers::pi / 2);
    Vec3 d = p.get_look_dir();
    // A quarter turn of yaw looks along -x. The tolerance is needed because the cosine of a
    // rounded pi / 2 is not exactly 0.
    EXPECT_NEAR(d.x, -1, 1e-12);
    EXPECT_NEAR(d.z, 0, 1e-12);
    EXPECT_NEAR(*p.get_yaw(), std::numbers::pi / 2, 1e-12);
    // Positive pitch looks down, and at a full quarter turn the horizontal part vanishes whatever
    // the yaw.
    p.set_look_vertical(std::numbers::pi / 2);  // straight down
    d = p.get_look_dir();
    EXPECT_NEAR(d.y, -1, 1e-12);
    EXPECT_NEAR(d.x, 0, 1e-12);
}

TEST_F(ObjectTableTest, SkyAndCloudsMergePartialUpdates) {
    ObjectRef p = objects->add_player("ann");
    Player* pl = p.player();
    Value before = pl->get_clouds();
    Value change = Value::table();
    change["density"] = 0.8;
    pl->set_clouds(change);
    // Built from the state before the change, so the comparison also fails if the update drops or
    // resets a key it did not name.
    Value expected = before;
    expected["density"] = 0.8;
    EXPECT_EQ(pl->get_clouds(), expected);

    Value sky = Value::table();
    sky["type"] = "plain";
    pl->set_sky(sky);
    EXPECT_EQ(pl->get_sky().get("type").as_string(), "plain");
    EXPECT_TRUE(pl->get_sky().get("clouds").truthy());
}

// The child's own starting position plays no part once it is attached. Attaching and detaching
// each reach the parent's log, and detaching also reaches the child's.
TEST_F(ObjectTableTest, AttachedObjectFollowsItsParentAndDetachRunsCallbacks) {
    ObjectRef parent = objects->add_entity({0, 10, 0}, "test:recorder");
    ObjectRef child = objects->add_entity({5, 5, 5}, "test:recorder");
    ASSERT_TRUE(child.set_attach(parent, "", {0, 1, 2}, {}));
    EXPECT_EQ(recorder(parent)->log.back(), "attach_child " + std::to_string(child.id()));
    EXPECT_EQ(child.get_attach()->parent, parent);
    EXPECT_EQ(parent.get_children(), (std::vector<ObjectRef>{child}));

    // The offset is in cells and turns with the parent's yaw.
    parent.set_yaw(std::numbers::pi / 2);
    parent.set_velocity({1, 0, 0});
    objects->step(1.0);
    Vec3 pos = *child.get_pos();
    // In 1 s the parent moves to (1, 10, 0). Its yaw turns the offset (0, 1, 2) into (-2, 1, 0),
    // which puts the child at (-1, 11, 0).
    EXPECT_NEAR(pos.x, 1 - 2, 1e-9);
    EXPECT_NEAR(pos.y, 11, 1e-9);
    EXPECT_NEAR(pos.z, 0, 1e-9);

    // No cycles.
    EXPECT_FALSE(parent.set_attach(child));
    EXPECT_FALSE(child.set_attach(child));

    child.set_detach();
    EXPECT_EQ(recorder(parent)->log.back(), "detach_child " + std::to_string(child.id()));
    EXPECT_EQ(recorder(child)->log.back(), "detach from " + std::to_string(parent.id()));
    EXPECT_FALSE(child.get_attach().has_value());
    EXPECT_TRUE(parent.get_children().empty());
}

TEST_F(ObjectTableTest, RemovingAParentDetachesItsChildren) {
    ObjectRef parent = objects->add_entity({0, 10, 0}, "test:recorder");
    ObjectRef child = objects->add_entity({}, "test:recorder");
    ObjectRef rider = objects->add_player("ann");
    ASSERT_TRUE(child.set_attach(parent));
    ASSERT_TRUE(rider.set_attach(parent, "", {1, 0, 0}));
    parent.remove();
    // The removed parent's handle still gives its id, and the child's detach callback names that
    // id.
    EXPECT_EQ(recorder(child)->log.back(), "detach from " + std::to_string(parent.id()));
    EXPECT_FALSE(rider.get_attach().has_value());
    // No step runs between attaching and removal, so the position (0 + 1, 10, 0) must come from
    // those calls themselves.
    EXPECT_EQ(*rider.get_pos(), Vec3(1, 10, 0));  // stays where it was carried
}

TEST_F(ObjectTableTest, RightClickReachesTheScriptedPart) {
    ObjectRef a = objects->add_entity({}, "test:recorder");
    ObjectRef p = objects->add_player("ann");
    a.right_click(p);
    EXPECT_EQ(recorder(a)->log.back(), "rightclick ann");
}

TEST_F(ObjectTableTest, PropertiesAnimationAndTextureMod) {
    ObjectRef a = objects->add_entity({}, "test:recorder");
    // An animation that was never set reads as an empty optional, not as a default one.
    EXPECT_EQ(a.get_animation(), std::nullopt);
    a.set_animation({0, 79}, 30, 0.2, false);
    EXPECT_EQ(a.get_animation(), (ObjectAnimation{{0, 79}, 30, 0.2, false}));
    a.set_texture_mod("^[brighten");
    EXPECT_EQ(a.get_texture_mod(), "^[brighten");
    // This is a local copy: the new maximum takes effect only through set_properties, which then
    // cuts the health from the starting 10 to 4.
    ObjectProperties props = *a.get_properties();
    props.hp_max = 4;
    a.set_properties(props);
    EXPECT_EQ(a.get_hp(), 4);  // cut to the new maximum
}

}  // namespace
}  // namespace tessera::testing_objects
