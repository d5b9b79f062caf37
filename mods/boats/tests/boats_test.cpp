/*
 * Runs the boats package in a test game and checks placing, boarding, steering, floating,
 * punching, saved speed and the loss of a driver. The fixture builds a stone arena with a pool and
 * one player, ann; tests act through object handles (right-click, punch, control keys) and read
 * the result from the Boat entity, the attachment and the player model. Time moves in two ways:
 * g.step runs the whole game, which the delayed calls after boarding and leaving need, while
 * objects().step runs the object table alone for a single exact time step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/boats/boats.h"
#include "mods/carts/cart.h"
#include "mods/player_api/player_api.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using boats::Boat;
using boats::Boats;

// Default capabilities stand for a punch without a tool.
ToolCapabilities hand() {
    return ToolCapabilities{};
}

// A stone arena with a pool four cells deep at x 3..9, z -3..3 (its surface cells at y -1).
class BoatsTest : public ::testing::Test {
protected:
    // Settings come through the constructor so that a derived fixture has them in place when the
    // game loads its packages.
    explicit BoatsTest(std::vector<std::pair<std::string, std::string>> settings = {})
        : g({.packages = {"player_api", "default", "dungeon_loot", "carts", "boats"},
             .settings = std::move(settings)}) {
        ann = g.arena("default:stone", 12, "ann").player;
        // The stone layer at y -5 closes the pool from below; the water above it fills y -4 to -1.
        g.fill({3, -5, -3}, {9, -5, 3}, "default:stone");
        g.fill({3, -4, -3}, {9, -1, 3}, "default:water_source");
        // Cells are centred on whole coordinates, so y -0.5 is the top face of a floor cell at y
        // -1.
        ann.set_pos({0, -0.5, 0});
    }
    ObjectTable& objects() { return g.server().objects(); }
    // `data` is the saved text the entity is activated with; the empty default gives a boat at
    // rest.
    ObjectRef add_boat(Vec3 at, const std::string& data = "") {
        return objects().add_entity(at, "boats:boat", data);
    }
    // Needs a live boat: the cast yields null for any other entity and is dereferenced without a
    // test.
    static Boat& boat(const ObjectRef& o) { return *dynamic_cast<Boat*>(o.entity()); }
    void keys(const ObjectRef& p, PlayerControls c) { p.player()->set_player_control(c); }
    player_api::PlayerApi& model() { return g.game().get<player_api::PlayerApi>(); }
    // An object that reports no velocity reads as zero here, and likewise for the acceleration.
    Vec3 vel(const ObjectRef& o) { return o.get_velocity().value_or(Vec3{}); }
    Vec3 acc(const ObjectRef& o) { return o.get_acceleration().value_or(Vec3{}); }
    // Calls the item's own placement callback directly, with `under` as the cell pointed at and
    // `above` as its neighbour. The result is what is left of the stack, or no value.
    std::optional<ItemStack> place(ItemStack stack, const ObjectRef& by, Pos under, Pos above) {
        const ItemDef* item = g.server().registry().find_item("boats:boat");
        return item->on_place(std::move(stack), by, PointedThing::node(under, above));
    }
    size_t count_boats() {
        size_t n = 0;
        // Each comparison adds 0 or 1, so players and dropped items do not count.
        for (const ObjectRef& o : objects().all_objects()) n += o.get_entity_name() == "boats:boat";
        return n;
    }

    TestGame g;
    ObjectRef ann;
};

TEST_F(BoatsTest, TheItemAndItsRecipes) {
    const ItemDef* item = g.server().registry().find_item("boats:boat");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->description, "Boat");
    EXPECT_TRUE(item->liquids_pointable);
    EXPECT_EQ(item->group("flammable"), 2);
    EXPECT_EQ(item->wield_scale, Vec3(2, 2, 1));
    const auto recipes = g.server().crafting().get_all_craft_recipes("boats:boat");
    ASSERT_EQ(recipes.size(), 1u);
    // Read row by row in a grid of three by three: an empty top row, wood at both ends of the
    // middle row and a full bottom row, five pieces of wood in all.
    EXPECT_EQ(recipes[0].items,
              (std::vector<std::string>{"", "", "", "group:wood", "", "group:wood", "group:wood",
                                        "group:wood", "group:wood"}));
    EXPECT_EQ(g.burn("boats:boat"), 20);
    const EntityDef* kind = g.server().registry().find_entity("boats:boat");
    ASSERT_NE(kind, nullptr);
    EXPECT_TRUE(kind->initial_properties.physical);
    EXPECT_EQ(kind->initial_properties.collisionbox, (Box{-0.5, -0.35, -0.5, 0.5, 0.3, 0.5}));
}

TEST_F(BoatsTest, PlacedOnWaterWithThePlacersHeading) {
    ann.set_look_horizontal(1.0);
    // Two boats in the stack make the one that is taken visible: one must be left.
    auto left = place(ItemStack("boats:boat", 2), ann, {5, -1, 0}, {5, 0, 0});
    ASSERT_TRUE(left);
    EXPECT_EQ(left->count(), 1u);
    ASSERT_EQ(count_boats(), 1u);
    const ObjectRef b = objects().all_objects().back();
    // The water cell is at y -1 and its surface half a cell higher, so the boat starts at -0.5.
    EXPECT_EQ(*b.get_pos(), Vec3(5, -0.5, 0));
    EXPECT_DOUBLE_EQ(*b.get_yaw(), 1.0);
    EXPECT_EQ(b.get_armor_groups().at("immortal"), 1);
    // Land, or nothing: the stack stays.
    left = place(ItemStack("boats:boat", 2), ann, {0, -1, 0}, {0, 0, 0});
    // Both answers mean that nothing was used: no value at all, or a stack that still counts two.
    EXPECT_FALSE(left && left->count() != 2);
    EXPECT_EQ(count_boats(), 1u);
    // A block with a right-click of its own takes the click, unless the player sneaks.
    g.server().world().set_node({-2, 0, 0}, Node{"default:chest"});
    g.fill({-2, -1, 0}, {-2, -1, 0}, "default:water_source");
    place(ItemStack("boats:boat"), ann, {-2, 0, 0}, {-2, 1, 0});
    EXPECT_EQ(count_boats(), 1u);
}

class CreativeBoatsTest : public BoatsTest {
protected:
    CreativeBoatsTest() : BoatsTest({{"creative_mode", "true"}}) {}
};

TEST_F(CreativeBoatsTest, NothingTakenAndNoSecondBoatBack) {
    auto left = place(ItemStack("boats:boat"), ann, {5, -1, 0}, {5, 0, 0});
    ASSERT_TRUE(left);
    EXPECT_EQ(left->count(), 1u);
    Inventory* inv = ann.get_inventory();
    // place() worked on a stack of its own, so ann's list holds no boat until this punch gives her
    // one.
    add_boat({5, -0.5, 2}).punch(ann, 1, hand());
    EXPECT_EQ(inv->get_list("main")[0].to_string(), "boats:boat");
    // She already carries a boat now, so in creative mode this one vanishes without filling
    // another slot.
    add_boat({7, -0.5, 2}).punch(ann, 1, hand());
    EXPECT_EQ(inv->get_list("main")[1].to_string(), "");
}

TEST_F(BoatsTest, BoardingTurnsTheLookAndSitsLeavingGivesThePositionBack) {
    ObjectRef b = add_boat({5, -0.5, 0});
    // A heading other than zero, so that the look direction checked below must have come from the
    // boat.
    b.set_yaw(2.0);
    b.right_click(ann);
    EXPECT_EQ(boat(b).driver, "ann");
    EXPECT_EQ(ann.get_attach()->parent, b);
    EXPECT_NEAR(ann.get_attach()->position.y, 0.1, 1e-12);  // in tenths of a cell
    EXPECT_TRUE(model().is_attached("ann"));
    EXPECT_DOUBLE_EQ(ann.get_look_horizontal(), 2.0);
    // The sitting pose follows boarding by 0.2 s: at 0.1 s it must not show yet, at 0.1 + 0.15 =
    // 0.25 s it must.
    g.step(0.1);
    EXPECT_NE(model().get_animation(ann).animation, "sit");
    g.step(0.15);
    EXPECT_EQ(model().get_animation(ann).animation, "sit");
    // Someone else cannot board; a non-player click is nothing.
    ObjectRef bob = g.join("bob");
    b.right_click(bob);
    EXPECT_FALSE(bob.get_attach());
    b.right_click(b);
    EXPECT_EQ(boat(b).driver, "ann");

    // Cruise is switched on here so that leaving has something to clear.
    boat(b).auto_ = true;
    const Vec3 seat = *ann.get_pos();
    b.right_click(ann);
    EXPECT_EQ(boat(b).driver, "");
    EXPECT_FALSE(boat(b).auto_);
    EXPECT_FALSE(ann.get_attach());
    EXPECT_FALSE(model().is_attached("ann"));
    EXPECT_EQ(model().get_animation(ann).animation, "stand");
    // Moves ann away on purpose. The call that runs 0.1 s after leaving must bring her back to 0.2
    // above the seat, and the 0.11 s step just passes it.
    ann.set_pos({0, -0.5, 0});
    g.step(0.11);
    EXPECT_NEAR(ann.get_pos()->y, seat.y + 0.2, 0.1);
    EXPECT_NEAR(ann.get_pos()->x, seat.x, 0.05);
}

// Both players bear the same name, so a delayed call that looked its player up by name alone would
// act on the newcomer.
TEST_F(BoatsTest, DelayedCallsOfAPlayerWhoLeftDoNothingAfterARejoin) {
    ObjectRef b = add_boat({5, -0.5, 0});
    b.right_click(ann);
    g.leave("ann");  // before the 0.2 s "sit"
    ObjectRef again = g.join("ann");
    again.set_pos({-4, -0.5, -4});
    // Passes the 0.2 s mark of the pose that was pending when ann left.
    g.step(0.3);
    EXPECT_NE(model().get_animation(again).animation, "sit");
    EXPECT_EQ(boat(b).driver, "");
    // The 0.1 s position of a leave, then a rejoin.
    b.right_click(again);
    // The second click by the driver leaves the boat and so starts the 0.1 s wait for the
    // position.
    b.right_click(again);
    g.leave("ann");
    ObjectRef third = g.join("ann");
    third.set_pos({-4, -0.5, 4});
    g.step(0.2);
    // The new player must stay exactly where she was put; y is left out, since height may settle
    // during the step.
    EXPECT_NEAR(third.get_pos()->x, -4, 1e-9);
    EXPECT_NEAR(third.get_pos()->z, 4, 1e-9);
}

TEST_F(BoatsTest, BoardingFromACartClearsTheCartsDriver) {
    g.fill({0, 0, 2}, {2, 0, 2}, "carts:rail");
    ObjectRef cart = objects().add_entity({1, 0, 2}, "carts:cart");
    cart.right_click(ann);
    // Guards the check below: an empty driver proves something only if the cart had one before.
    ASSERT_EQ(dynamic_cast<carts::Cart*>(cart.entity())->driver, "ann");
    ObjectRef b = add_boat({5, -0.5, 0});
    b.right_click(ann);
    EXPECT_EQ(dynamic_cast<carts::Cart*>(cart.entity())->driver, "");
    EXPECT_EQ(ann.get_attach()->parent, b);
    // Order matters in the change of seats: the cart's letting go must not clear the flag after
    // the boat has set it.
    EXPECT_TRUE(model().is_attached("ann"));
    // And from one boat into another.
    ObjectRef other = add_boat({7, -0.5, 0});
    other.right_click(ann);
    EXPECT_EQ(boat(b).driver, "");
    EXPECT_EQ(boat(other).driver, "ann");
}

TEST_F(BoatsTest, KeysDriveCruiseAndSteer) {
    const double dt = 0.1;
    // Speed lost to drag in one step of 0.1 s, with the sign of the speed, so that subtracting it
    // moves towards zero. At speed 5 the bracket is 0.01 + 0.0796 * 25 = 2, equal to the thrust of
    // 2 used in the cases, hence the top speed of 5.
    const auto drag = [](double v) {
        return 0.1 * (v > 0 ? 1 : v < 0 ? -1 : 0) * (0.01 + 0.0796 * v * v);
    };
    struct Case {
        const char* name;
        bool up, down, left, right;
        double v0;
        bool auto0;
        double v1;  // before drag
        bool auto1;
        // Null means that the step must say nothing in chat.
        const char* message;
        // Expected change of yaw in the step; a positive value turns left.
        double turn;
    };
    // Both keys together switch cruise on without thrust in that step, and repeating them neither
    // toggles it nor repeats the message. Back ends cruise and brakes in the same step. Left wins
    // over right, and turning is mirrored while the boat goes backwards.
    const Case cases[] = {
        {"forward", true, false, false, false, 1, false, 1 + 2 * dt, false, nullptr, 0},
        {"back", false, true, false, false, 1, false, 1 - 2 * dt, false, nullptr, 0},
        {"both: cruise on", true, true, false, false, 1, false, 1, true, "Boat cruise mode on", 0},
        {"both again: once", true, true, false, false, 1, true, 1, true, nullptr, 0},
        {"cruising", false, false, false, false, 1, true, 1 + 2 * dt, true, nullptr, 0},
        {"back: cruise off", false, true, false, false, 1, true, 1 - 2 * dt, false,
         "Boat cruise mode off", 0},
        {"nothing", false, false, false, false, 1, false, 1, false, nullptr, 0},
        {"left", false, false, true, false, 1, false, 1, false, nullptr, 0.9 * dt},
        {"right", false, false, false, true, 1, false, 1, false, nullptr, -0.9 * dt},
        {"left and right", false, false, true, true, 1, false, 1, false, nullptr, 0.9 * dt},
        {"left going back", false, false, true, false, -1, false, -1, false, nullptr, -0.9 * dt},
        {"right going back", false, false, false, true, -1, false, -1, false, nullptr, 0.9 * dt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ObjectRef b = add_boat({6, -0.5, 0});
        // From heading zero the yaw after the step is the turn itself.
        b.set_yaw(0);
        b.right_click(ann);
        PlayerControls ctrl;
        ctrl.up = k.up;
        ctrl.down = k.down;
        ctrl.left = k.left;
        ctrl.right = k.right;
        keys(ann, ctrl);
        // The stored speed and the object's velocity are set to agree, so the step starts from one
        // consistent state.
        boat(b).v = k.v0;
        boat(b).auto_ = k.auto0;
        b.set_velocity(Boats::heading_velocity(k.v0, 0, 0));
        // Counted after boarding, so that a line counted later can come from the step alone.
        const size_t said_before = g.chat_lines("ann").size();
        // A single step of exactly dt, so that thrust, drag and turn are each applied once.
        g.server().objects().step(dt);
        // For "left going back" the speed is -1 and the drag -0.1 * 0.0896 = -0.00896, which
        // leaves -0.99104.
        EXPECT_NEAR(boat(b).v, k.v1 - drag(k.v1), 1e-6);
        EXPECT_EQ(boat(b).auto_, k.auto1);
        EXPECT_NEAR(*b.get_yaw(), k.turn, 1e-9);
        const auto lines = g.chat_lines("ann");
        if (k.message) {
            ASSERT_EQ(lines.size(), said_before + 1);
            EXPECT_NE(lines.back().find(k.message), std::string::npos);
        } else {
            EXPECT_EQ(lines.size(), said_before);
        }
        // Keys are released, ann gets out and the boat goes, because the next case seats the same
        // player again.
        keys(ann, {});
        b.right_click(ann);
        b.remove();
        g.step(0.01);
    }
}

TEST_F(BoatsTest, TopSpeedIsFive) {
    ObjectRef b = add_boat({4, -0.5, -3});
    b.set_yaw(0);  // +z, along the pool
    b.right_click(ann);
    boat(b).auto_ = true;
    double fastest = 0;
    // 400 steps of 0.05 s are 20 s of cruising, enough to level off. Near the top, thrust lifts
    // 4.9 to 5.0 and drag takes 0.05 * 2 = 0.1 back, so the speed seen after a step settles near
    // 4.9.
    for (int i = 0; i < 400; ++i) {
        g.step(0.05);
        fastest = std::max(fastest, boat(b).v);
        // Putting the boat back leaves its speed alone and keeps it from reaching the pool's end.
        b.set_pos({4, -0.5, -3});  // a pool without end
    }
    // Thrust and drag balance at 5 before the drag of the step is taken off.
    EXPECT_GT(fastest, 4.85);
    EXPECT_LE(fastest, 5.0);
}

TEST_F(BoatsTest, FloatingCases) {
    struct Case {
        const char* name;
        Vec3 pos, velocity;
        Vec3 acc;
        double vy;  // after the step
        double y;   // after the step (NAN: not checked)
        bool stops;
    };
    // On land the box bottom is at -0.15 - 0.35 = -0.5, right on the floor. Under water the lift
    // is 20 while sinking but 5 while rising, and a rise of 7 is cut to 5. At the surface a slow
    // boat is set to y -0.5 and held there, while one falling at 2 keeps its speed and sinks in.
    const Case cases[] = {
        {"on land", {0, -0.15, 0}, {0, 0, 1}, {0, 1, 0}, 0, NAN, true},
        {"in the air", {0, 5, 0}, {0, 0, 1}, {0, -9.8, 0}, 0, NAN, false},
        {"under water, sinking", {6, -2.5, 0}, {0, -1, 1}, {0, 20, 0}, -1, NAN, false},
        {"under water, rising", {6, -2.5, 0}, {0, 2, 1}, {0, 5, 0}, 2, NAN, false},
        {"under water, fast", {6, -2.5, 0}, {0, 7, 1}, {0, 0, 0}, 5, NAN, false},
        {"afloat and slow", {6, -0.4, 0}, {0, 0.5, 1}, {0, 0, 0}, 0, -0.5, false},
        {"afloat, falling in", {6, -0.4, 0}, {0, -2, 1}, {0, 0, 0}, -2, NAN, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ObjectRef b = add_boat(k.pos, "1");
        g.server().objects().step(1e-9);  // activation and a first step at rest
        // The first step may have moved the boat or changed its motion, so the case's state is set
        // afresh.
        b.set_pos(k.pos);
        b.set_velocity(k.velocity);
        b.set_acceleration({});
        boat(b).v = 1;
        // So short a step shows the choice made and hardly any motion: even an acceleration of 20
        // changes the speed by 0.00002, far below the tolerance of 0.001.
        g.server().objects().step(1e-6);
        EXPECT_EQ(acc(b), k.acc);
        EXPECT_NEAR(vel(b).y, k.vy, 1e-3);
        if (!std::isnan(k.y)) {
            // Compared exactly, because the height is assigned and not approached.
            EXPECT_EQ(b.get_pos()->y, k.y);
        }
        if (k.stops) {
            EXPECT_EQ(boat(b).v, 0);
        } else {
            // Drag over a millionth of a second is negligible, so a speed below 0.99 would mean
            // that the boat had been stopped.
            EXPECT_GT(boat(b).v, 0.99);
        }
        b.remove();
    }
}

TEST_F(BoatsTest, PunchesUnseatAndTakeTheBoatBackAtOnce) {
    ObjectRef b = add_boat({5, -0.5, 0});
    ObjectRef bob = g.join("bob");
    b.right_click(bob);
    b.punch(ann, 1, hand());  // a stranger under a driver: nothing
    EXPECT_TRUE(b.is_valid());
    EXPECT_EQ(boat(b).driver, "bob");
    b.punch(b, 1, hand());  // not a player
    EXPECT_TRUE(b.is_valid());
    // The driver's punch unseats and takes the boat back in the same call.
    b.punch(bob, 1, hand());
    EXPECT_FALSE(b.is_valid());
    EXPECT_FALSE(bob.get_attach());
    EXPECT_FALSE(model().is_attached("bob"));
    // The boat is back in the inventory with no time step in between.
    EXPECT_TRUE(bob.get_inventory()->contains_item("main", ItemStack("boats:boat")));
    // A full list: the boat drops where it floated.
    Inventory* inv = ann.get_inventory();
    // 32 full stacks leave no slot, and no partly filled stack, that could take the boat.
    for (int i = 0; i < 32; ++i) inv->add_item("main", ItemStack("default:dirt", 99));
    ObjectRef c = add_boat({7, -0.5, 1});
    c.punch(ann, 1, hand());
    EXPECT_FALSE(c.is_valid());
    bool dropped = false;
    for (const ObjectRef& r : objects().objects_inside_radius({7, -0.5, 1}, 0.1))
        if (auto* d = dynamic_cast<DroppedItem*>(r.entity()))
            dropped = dropped || d->stack().name() == "boats:boat";
    EXPECT_TRUE(dropped);
    EXPECT_EQ(count_boats(), 0u);
}

TEST_F(BoatsTest, SavedSpeed) {
    struct Case {
        const char* data;
        double v;
    };
    // Text must be a finite number from end to end: "2x" is refused although it starts with a
    // digit, and "1e999", too large for a double, gives 0 and not infinity.
    for (Case k : {Case{"", 0},
                   {"1.5", 1.5},
                   {"-3", -3},
                   {"nan", 0},
                   {"inf", 0},
                   {"1e999", 0},
                   {"-1e999", 0},
                   {"abc", 0},
                   {"2x", 0},
                   {"return 2", 0}}) {
        ObjectRef b = add_boat({0, 5, 0}, k.data);
        // Read without a step, so the saved text must have been applied when the entity was added.
        EXPECT_EQ(boat(b).v, k.v) << k.data;
        // Values such as 0.1 or 0.6 have no exact binary form, so the exact comparison below fails
        // if the saved text carries too few digits.
        boat(b).v = 0.1 + k.v / 3;
        ObjectRef copy = add_boat({0, 5, 0}, boat(b).get_staticdata(StaticReason::Save));
        EXPECT_EQ(boat(copy).v, boat(b).v) << k.data;
        // Driver and cruise are not kept.
        EXPECT_EQ(boat(copy).driver, "");
        EXPECT_FALSE(boat(copy).auto_);
        b.remove();
        copy.remove();
    }
}

TEST_F(BoatsTest, ADriverWhoDiesOrLeavesIsForgotten) {
    ObjectRef b = add_boat({5, -0.5, 0});
    b.right_click(ann);
    boat(b).auto_ = true;
    // Death must free the seat at once; no step runs before the checks.
    ann.set_hp(0);
    EXPECT_EQ(boat(b).driver, "");
    EXPECT_FALSE(boat(b).auto_);
    EXPECT_FALSE(ann.get_attach());
    EXPECT_FALSE(model().is_attached("ann"));
    // The respawn point is far from the boat, so a late move back to the seat would show.
    g.server().objects().spawn_provider = [] { return Vec3{-8, -0.5, -8}; };
    g.server().objects().respawn_player(ann);
    // Lets the 0.1 s delay that follows leaving a seat run out; ann must still be at the respawn
    // point.
    g.step(0.1);
    EXPECT_NEAR(ann.get_pos()->x, -8, 1e-9);
    EXPECT_NEAR(ann.get_pos()->z, -8, 1e-9);
    ObjectRef bob = g.join("bob");
    b.right_click(bob);
    g.leave("bob");
    EXPECT_EQ(boat(b).driver, "");
}

}  // namespace
}  // namespace tessera
