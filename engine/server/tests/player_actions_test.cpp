// The player's actions: stored block screens and their fields, dropping, clicking and punching
// objects and blocks within reach.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/objects/dropped_item.h"
#include "engine/objects/scripted_object.h"
#include "engine/server/tests/server_fixture.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "engine/world/node_meta.h"

namespace tessera::testing {
namespace {

using PlayerActions_ = ServerTest;

// --- stored block screens -------------------------------------------------------------------

TEST_F(PlayerActions_, StoredScreenShownWithSubstitutionAndFieldsRouted) {
    std::vector<std::pair<Pos, std::string>> received;
    NodeDef box;
    box.name = "test:box";
    box.description = "Box";
    box.on_receive_fields = [&](Pos pos, const std::string& form, const Fields& f,
                                const ObjectRef&) {
        // Keeps the form name with the value of "ok", so one string shows both; a missing field
        // leaves nothing after the space.
        received.emplace_back(pos, form + " " + (f.count("ok") ? f.at("ok") : ""));
    };
    {
        PackageScope scope(s.registry());
        s.registry().register_node(box);
    }
    const Pos at{3, 1, 0};
    s.world().set_node(at, Node{"test:box"});
    NodeMeta& meta = s.world().get_meta(at);
    // The placeholder is filled from the block's own metadata when the screen is shown, not when
    // it is stored.
    meta.set_string("uidesc", "size[8,9]label[0,0;${infotext}]");
    // Text that would close the label early and add a button if it were pasted in as it is. It has
    // to arrive as plain label text.
    meta.set_string("infotext", "hi];button[0,0;1,1;evil;E");
    join();
    // Bob is in play, so his fields are refused below for not having been shown the screen, not
    // for being unknown.
    join("bob");

    ASSERT_TRUE(s.actions().rightclick_node("alice", at));
    const ShownScreen* shown = s.screens().shown("alice");
    ASSERT_NE(shown, nullptr);
    // The screen's name carries the block's position, which is how the returned fields find their
    // way to that block's handler.
    EXPECT_EQ(shown->name, "nodemeta:3,1,0");
    auto elements = parse_screen(shown->text);
    // Just the size and the label. An unescaped infotext would have added a button here.
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[1].name, "label");
    // Argument 0 is the label's position; argument 1 is the text, given back without its escapes.
    EXPECT_EQ(elements[1].arg(1), "hi];button[0,0;1,1;evil;E");

    EXPECT_TRUE(s.screens().accept_fields("alice", "nodemeta:3,1,0", {{"ok", "1"}}));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, at);
    EXPECT_EQ(received[0].second, "nodemeta:3,1,0 1");
    // Forged: a screen alice was not shown, or one shown to someone else.
    EXPECT_FALSE(s.screens().accept_fields("alice", "nodemeta:1,0,0", {{"ok", "2"}}));
    EXPECT_FALSE(s.screens().accept_fields("bob", "nodemeta:3,1,0", {{"ok", "3"}}));
    // Refused fields never reach the block's handler.
    EXPECT_EQ(received.size(), 1u);

    // A block without a stored screen and without on_rightclick does nothing.
    EXPECT_FALSE(s.actions().rightclick_node("alice", {1, 0, 0}));
}

TEST_F(PlayerActions_, ItemDropSpawnsInFrontWithTheDroppersName) {
    ObjectRef p = join();
    p.get_inventory()->set_stack("main", 2, ItemStack("test:plank", 7));
    ASSERT_TRUE(s.actions().drop_item("alice", "main", 2, 3));
    // 3 of the 7 are dropped; the slot keeps 4 and the object on the ground holds the 3, so none
    // are lost or doubled.
    EXPECT_EQ(p.get_inventory()->get_stack("main", 2).count(), 4u);
    std::vector<ObjectRef> items;
    for (const ObjectRef& o : s.objects().all_objects())
        if (o.get_entity_name() == "__builtin:item") items.push_back(o);
    ASSERT_EQ(items.size(), 1u);
    auto* item = dynamic_cast<DroppedItem*>(items[0].entity());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->dropped_by(), "alice");
    EXPECT_EQ(item->stack().to_string(), "test:plank 3");
    EXPECT_GT(items[0].get_velocity()->z, 0);  // yaw 0 looks along +z
}

TEST_F(PlayerActions_, ObjectActionsNeedAnotherObjectWithinReach) {
    struct Sign : ScriptedObject {
        std::vector<std::string>* clicks = nullptr;
        void on_rightclick(const ObjectRef& clicker) override {
            clicks->push_back(clicker.get_player_name());
        }
    };
    std::vector<std::string> clicks;
    EntityDef sign;
    sign.name = "test:sign";
    // The factory sets the pointer before the object is handed over, since a click on a sign
    // without it would dereference null.
    sign.make = [&clicks] {
        auto o = std::make_shared<Sign>();
        o->clicks = &clicks;
        return o;
    };
    {
        PackageScope scope(s.registry());
        s.registry().register_entity(sign);
    }
    ObjectRef alice = join("alice");
    wield(alice, "test:pick");
    ObjectRef near = s.objects().add_entity({2, 1, 0}, "test:sign");
    ObjectRef far =
        s.objects().add_entity({0, 1, 11}, "test:sign");  // 11 cells from the eye's column
    ASSERT_TRUE(near.is_valid());
    ASSERT_TRUE(far.is_valid());

    EXPECT_TRUE(s.actions().rightclick_object("alice", near.id()));
    EXPECT_EQ(clicks, std::vector<std::string>{"alice"});
    // Three targets to refuse: one out of reach, the player's own object, and an id that belongs
    // to no object.
    for (uint32_t id : {far.id(), alice.id(), 9999u}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(s.actions().rightclick_object("alice", id));
        EXPECT_FALSE(s.actions().punch_object("alice", id));
    }
    EXPECT_FALSE(s.actions().rightclick_object("nobody", near.id()));
    EXPECT_EQ(clicks, std::vector<std::string>{"alice"});
    // Worn tools carry their wear in this string, so the bare name shows that the refused punches
    // cost nothing.
    EXPECT_EQ(alice.get_wielded_item().to_string(), "test:pick");
}

TEST_F(PlayerActions_, PunchWearsTheToolUnlessCreative) {
    // With a single use, one counted punch wears the pick out, so the creative and the normal case
    // differ after one hit.
    s.registry().override_item("test:pick",
                               [](ItemDef& d) { d.tool_capabilities->punch_attack_uses = 1; });
    ObjectRef alice = join("alice");
    ObjectRef bob = join("bob");
    bob.set_pos({1, 1, 0});
    // Under the creative query the tool takes no wear.
    s.settings().set_bool("creative_mode", true);
    wield(alice, "test:pick");
    ASSERT_TRUE(s.actions().punch_object("alice", bob.id()));
    // Creative spares the tool, not the target: bob still loses health.
    EXPECT_LT(bob.get_hp(), 20);
    EXPECT_EQ(alice.get_wielded_item().to_string(), "test:pick");
    // A tool of one hit breaks with its sound.
    s.settings().set_bool("creative_mode", false);
    // No step runs between the punches, so without this both would fall at the same game time.
    s.clocks().game_time += 5;
    ASSERT_TRUE(s.actions().punch_object("alice", bob.id()));
    EXPECT_TRUE(alice.get_wielded_item().empty());
    EXPECT_TRUE(heard(s, "test_tool_breaks"));
}

TEST_F(PlayerActions_, PunchNodeRunsKindThenHandlers) {
    std::vector<std::string> order;
    // Both handlers write to one list, so it shows that each ran once and in which order.
    s.registry().override_node("test:stone", [&](NodeDef& d) {
        d.on_punch = [&](Pos, const Node&, const ObjectRef&, const PointedThing&) {
            order.push_back("kind");
        };
    });
    s.callbacks().register_on_punchnode(
        [&](Pos, const Node&, const ObjectRef&, const PointedThing&) { order.push_back("hook"); });
    join();
    ASSERT_TRUE(s.actions().punch_node("alice", {1, 0, 0}));
    EXPECT_EQ(order, (std::vector<std::string>{"kind", "hook"}));
}

// --- the pointed point of a placement ---------------------------------------------------------

// The point handed to on_place lies where the eye's line of sight meets the pointed face; a
// line that passes the face is held to the face's edge, and a look away from the face falls
// back to the eye's projection onto it.
TEST_F(PlayerActions_, PlacementCarriesTheFacePointOfTheLineOfSight) {
    std::optional<Vec3> seen;
    {
        PackageScope scope(s.registry());
        ItemDef item;
        item.name = "test:pointer";
        item.on_place = [&seen](ItemStack st, const ObjectRef&, const PointedThing& pt) {
            // Keeps the point for the test to compare; returning the stack unchanged leaves the
            // item in hand for the next case.
            seen = pt.intersection_point;
            return st;
        };
        s.registry().register_craftitem(item);
    }
    ObjectRef alice = join();
    // Feet at 0.5 plus the eye height of 1.625.
    alice.set_pos({0, 0.5, 0});  // the eye at (0, 2.125, 0)
    wield(alice, "test:pointer");
    // Cells are centred on whole numbers, so the face towards the player lies at z = 2.5 and spans
    // y from 1.5 to 2.5.
    const Pos wall{0, 2, 3};
    s.world().set_node(wall, Node{"test:stone"});
    struct Case {
        double yaw, pitch;  // degrees, pitch positive looking down
        Pos under, above;
        Vec3 want;
    };
    const double deg = 3.14159265358979323846 / 180;
    // The eye is 2.5 from the wall's face. At 10 degrees the line drops 2.5 * tan(10) = 0.44 to y
    // = 1.68, inside the face. At 45 it drops 2.5 to -0.375 and is held at 1.5. At 180 it never
    // meets the face, so the eye's own height is used. For the floor, the eye is 1.625 above the
    // top at y = 0.5, met at z = 0.94, inside the cell's 0.5 to 1.5.
    for (const Case& c : {
             Case{0, 0, wall, {0, 2, 2}, {0, 2.125, 2.5}},
             // down 45 degrees: the line passes below the face, held to its foot
             Case{0, 45, wall, {0, 2, 2}, {0, 1.5, 2.5}},
             Case{0, 10, wall, {0, 2, 2}, {0, 2.125 - 2.5 * std::tan(10 * deg), 2.5}},
             Case{180, 0, wall, {0, 2, 2}, {0, 2.125, 2.5}},
             // the top of the floor cell in front of the feet
             Case{0, 60, {0, 0, 1}, {0, 1, 1}, {0, 0.5, 1.625 / std::tan(60 * deg)}},
         }) {
        // Cleared each round, so a placement that never calls the handler cannot pass with the
        // last case's point.
        seen.reset();
        alice.set_look_horizontal(c.yaw * deg);
        alice.set_look_vertical(c.pitch * deg);
        ASSERT_TRUE(s.actions().place("alice", c.under, c.above));
        ASSERT_TRUE(seen) << c.yaw << " " << c.pitch;
        EXPECT_NEAR(seen->x, c.want.x, 1e-9) << c.yaw << " " << c.pitch;
        EXPECT_NEAR(seen->y, c.want.y, 1e-9) << c.yaw << " " << c.pitch;
        EXPECT_NEAR(seen->z, c.want.z, 1e-9) << c.yaw << " " << c.pitch;
    }
    // The line starts at the player's own eye height, whatever it is set to.
    for (double eye : {1.47, 1.2, 1.9}) {
        SCOPED_TRACE(eye);
        ObjectProperties props = *alice.get_properties();
        props.eye_height = eye;
        alice.set_properties(props);
        alice.set_look_horizontal(0);
        alice.set_look_vertical(0);
        seen.reset();
        ASSERT_TRUE(s.actions().place("alice", wall, {0, 2, 2}));
        ASSERT_TRUE(seen);
        // A level look meets the wall at the eye's height: 1.97, 1.7 and 2.4. All are between 1.5
        // and 2.5, so the holding to the edge does not hide a wrong height.
        EXPECT_NEAR(seen->y, 0.5 + eye, 1e-9);
    }
}

// --- what a player can point at --------------------------------------------------------------

TEST_F(PlayerActions_, HiddenKindsAndLiquidsCannotBePointed) {
    std::vector<std::string> calls;
    {
        PackageScope scope(s.registry());
        NodeDef water;
        water.name = "test:pond";
        water.drawtype = "liquid";
        water.liquidtype = LiquidType::Source;
        water.walkable = false;
        water.pointable = false;
        s.registry().register_node(water);
        // A copy of the pond with the pointable flag turned on. An ordinary item must still miss
        // it, so for liquids the flag of the kind does not decide; the item's liquids_pointable
        // does.
        NodeDef flowing = water;
        flowing.name = "test:pond_flowing";
        flowing.liquidtype = LiquidType::Flowing;
        flowing.pointable = true;
        s.registry().register_node(flowing);
        // Not pointable and not a liquid, so even the scoop passes it by: its flag opens liquids
        // only.
        NodeDef ghost;
        ghost.name = "test:ghost";
        ghost.pointable = false;
        ghost.walkable = false;
        s.registry().register_node(ghost);
        for (bool liquids : {false, true}) {
            ItemDef item;
            item.name = liquids ? "test:scoop" : "test:stick";
            item.liquids_pointable = liquids;
            // The name is copied into the handler, because the item is gone at the end of the loop
            // round while the handler stays in the registry.
            item.on_use = [&calls, n = item.name](ItemStack st, const ObjectRef&,
                                                  const PointedThing&) {
                calls.push_back(n + " use");
                return st;
            };
            item.on_place = [&calls, n = item.name](ItemStack st, const ObjectRef&,
                                                    const PointedThing&) {
                calls.push_back(n + " place");
                return st;
            };
            s.registry().register_craftitem(item);
        }
    }
    ObjectRef alice = join();
    const Pos cell{1, 0, 0};
    struct Case {
        const char* kind;
        const char* item;
        bool pointed;
    };
    for (Case c : {Case{"test:stone", "test:stick", true}, Case{"test:stone", "test:scoop", true},
                   Case{"test:pond", "test:stick", false}, Case{"test:pond", "test:scoop", true},
                   Case{"test:pond_flowing", "test:stick", false},
                   Case{"test:pond_flowing", "test:scoop", true},
                   Case{"test:ghost", "test:stick", false}, Case{"test:ghost", "test:scoop", false}}) {
        // Set anew each round, so the cell holds the kind under test whatever the round before did
        // to it.
        s.world().set_node(cell, Node{c.kind});
        wield(alice, c.item);
        calls.clear();
        const bool dug = s.actions().dig("alice", cell);
        const bool placed = s.actions().place("alice", cell, cell.above());
        const bool used = s.actions().use("alice", PointedThing::node(cell, cell.above()));
        const std::string i = c.item;
        // The item's on_use stands in for digging, so dig, place and use give "use", "place",
        // "use" in that order; for an unpointable cell no handler may run.
        const std::vector<std::string> expected =
            c.pointed ? std::vector<std::string>{i + " use", i + " place", i + " use"}
                      : std::vector<std::string>{};
        EXPECT_EQ(calls, expected) << c.kind << " with " << c.item;
        // This and the next check work as a pair: when the cell can be pointed at, the first needs
        // all three actions to succeed; when it cannot, the second needs all three to fail. Either
        // one alone would let a single odd result through.
        EXPECT_EQ(dug && placed && used, c.pointed) << c.kind << " with " << c.item;
        EXPECT_EQ(dug || placed || used, c.pointed) << c.kind << " with " << c.item;
    }
    // Bare hands point at no liquid either.
    s.world().set_node(cell, Node{"test:pond"});
    // An empty stack has no item to allow liquids, so the hand is treated like an ordinary item.
    alice.set_wielded_item(ItemStack());
    EXPECT_FALSE(s.actions().place("alice", cell, cell.above()));
    EXPECT_FALSE(s.actions().dig("alice", cell));
}

}  // namespace
}  // namespace tessera::testing
