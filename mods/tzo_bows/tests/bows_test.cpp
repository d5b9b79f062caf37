/*
 * Plays the bow through simulated dig-button steps and checks the stage names, arrow objects,
 * wear, arrow counts and stored draw state that result. Tests place stacks straight into the main
 * list, set the clock, step the game and read the outcome back. Clock and steps are independent: a
 * step moves objects by 0.05 s, while the length of a draw depends on the clock readings. The
 * first step with the button down is just the press and the hold comes with the second, so a drawn
 * bow takes two dig calls.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/content/craft.h"
#include "engine/server/players.h"
#include "engine/world/world.h"
#include "mods/tzo_bows/tests/bows_fixture.h"

namespace tessera::tzo_bows {
namespace {

// The bow goes in slot 0, which the player wields at the start, and the arrows in slot 3, so a
// test can put another stack ahead of them.
class Bow : public BowTest {
protected:
    explicit Bow(std::vector<std::pair<std::string, std::string>> settings = {})
        : BowTest(std::move(settings)) {
        inv(ann).set_stack("main", 0, ItemStack{std::string(BOW)});
        inv(ann).set_stack("main", 3, ItemStack{std::string(ARROW), 5});
    }
};

// The expected numbers follow held / 0.5, capped at 1: speed is 40 times that and damage 9 times
// that, rounded down. At 0.4 s the ratio is 0.8, giving 32 cells/s and 7.2, so 7; at 2.0 s the cap
// keeps 40 and 9.
TEST_F(Bow, DrawTimeGivesStageSpeedAndDamage) {
    struct Case {
        double held;
        const char* stage;  // after one hold event at that time
        double speed;
        double damage;
    };
    // One stage per event: at 0.5 s a bow at stage 0 only reaches stage 1.
    const Case cases[] = {
        {0.1, "tzo_bows:bow_0", 8, 1},   {0.2, "tzo_bows:bow_1", 16, 3},
        {0.4, "tzo_bows:bow_1", 32, 7},  {0.49, "tzo_bows:bow_1", 39.2, 8},
        {0.5, "tzo_bows:bow_1", 40, 9},  {2.0, "tzo_bows:bow_1", 40, 9},
    };
    inv(ann).set_stack("main", 3, ItemStack{std::string(ARROW), 10});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        // Takes away the last case's arrow, so the one found below is this case's shot.
        for (const ObjectRef& o : arrows()) o.remove();
        // Each call turns the clock back to 9 s, which works because the release before it has
        // dropped the stored start.
        draw_and_release(ann, c.held);
        EXPECT_EQ(drawn_stage, c.stage);
        const std::vector<ObjectRef> flying = arrows();
        ASSERT_EQ(flying.size(), 1u);
        const Arrow& a = arrow_of(flying[0]);
        // A full draw is critical one time in five, with one point more.
        EXPECT_EQ(a.damage, c.damage + (a.is_critical ? 1 : 0));
        if (c.held < 0.5) {
            EXPECT_FALSE(a.is_critical);
        }
        // Gravity changes y alone, so with a level look the x and z parts still hold the launch
        // speed.
        const Vec3 v = *flying[0].get_velocity();
        // The arrow has flown one step under gravity since it left.
        EXPECT_NEAR(std::hypot(v.x, v.z), c.speed, 1e-9);
        EXPECT_EQ(ann.get_wielded_item().name(), BOW);
    }
    EXPECT_EQ(slot(ann, 3).count(), 10u - 6u);
}

// The loop's holds come 0 to 0.5 s after the start, so stage 1 appears on the third at 0.2 s and
// stage 2 on the sixth. By then the sums read 0.7999999999999999 rather than 0.8, and a plain
// difference in seconds would miss the half second; in whole microseconds it is 500000.
TEST_F(Bow, StagesFollowTheTimeOfEachHoldAndAShotWearsAndTakesOneArrow) {
    // The clock moves by a tenth of a second a step, as a server's does: its readings carry
    // the rounding of the sums (the draw starts at 0.30000000000000004 s).
    auto step = [this](bool down) {
        server().clocks().process_seconds += 0.1;
        dig(ann, down);
    };
    set_clock(0);
    step(false);
    step(true);
    std::vector<std::string> stages;
    for (int i = 0; i < 6; ++i) {
        step(true);
        stages.push_back(ann.get_wielded_item().name());
    }
    EXPECT_EQ(stages, (std::vector<std::string>{"tzo_bows:bow_0", "tzo_bows:bow_0",
                                                "tzo_bows:bow_1", "tzo_bows:bow_1",
                                                "tzo_bows:bow_1", "tzo_bows:bow_2"}));
    EXPECT_TRUE(bows().bow_load.count("ann"));
    EXPECT_EQ(bows().bow_index.at("ann"), 0);
    dig(ann, false);
    EXPECT_EQ(slot(ann, 0).name(), BOW);
    // One shot costs 65535 / 125 = 524.28, cut to 524.
    EXPECT_EQ(slot(ann, 0).wear(), 524);
    EXPECT_EQ(slot(ann, 3).count(), 4u);
    EXPECT_FALSE(bows().bow_load.count("ann"));
    EXPECT_FALSE(bows().bow_index.count("ann"));
    ASSERT_EQ(arrows().size(), 1u);
    EXPECT_EQ(arrow_of(arrows()[0]).shooter, ann);
    EXPECT_EQ(sounds_named("tzo_bows_bow_shoot"), 1);
}

TEST_F(Bow, RenamingKeepsCountWearAndMetadata) {
    ItemStack bow{std::string(BOW), 1, 1000};
    bow.meta().set_string("engraving", "ann's");
    inv(ann).set_stack("main", 0, bow);
    // The clock stays at 0, so the draw has lasted no time, yet the release still shoots: 1000 +
    // 524 = 1524.
    set_clock(0);
    dig(ann, true);
    dig(ann, true);
    ItemStack drawn = slot(ann, 0);
    EXPECT_EQ(drawn.name(), "tzo_bows:bow_0");
    EXPECT_EQ(drawn.wear(), 1000);
    EXPECT_EQ(drawn.meta().get_string("engraving"), "ann's");
    dig(ann, false);
    EXPECT_EQ(slot(ann, 0).name(), BOW);
    EXPECT_EQ(slot(ann, 0).wear(), 1524);
    EXPECT_EQ(slot(ann, 0).meta().get_string("engraving"), "ann's");
}

TEST_F(Bow, AReleaseBeforeAnyHoldShootsNothing) {
    // Press and release in neighbouring steps leave no hold between them, so no draw has begun and
    // there is nothing to shoot.
    dig(ann, true);
    dig(ann, false);
    EXPECT_TRUE(arrows().empty());
    EXPECT_EQ(slot(ann, 0), ItemStack{std::string(BOW)});
    EXPECT_EQ(slot(ann, 3).count(), 5u);
}

TEST_F(Bow, OnlyTheDigButtonDraws) {
    for (PlayerControls keys : {PlayerControls{.place = true}, PlayerControls{.jump = true}}) {
        ann.player()->set_player_control(keys);
        g.step(0.05, 3);
        EXPECT_EQ(ann.get_wielded_item().name(), BOW);
    }
}

TEST_F(Bow, WithoutArrowsHoldsAreIgnoredAndAReleaseShootsNothing) {
    inv(ann).set_stack("main", 3, ItemStack{});
    draw_and_release(ann, 0.6);
    EXPECT_EQ(drawn_stage, BOW);
    // A drawn bow carried in from elsewhere: released without arrows, it turns idle unworn.
    inv(ann).set_stack("main", 0, ItemStack{"tzo_bows:bow_2"});
    dig(ann, true);
    dig(ann, false);
    EXPECT_EQ(slot(ann, 0), ItemStack{std::string(BOW)});
    EXPECT_TRUE(arrows().empty());
}

TEST_F(Bow, TheFirstArrowStackInSlotOrderIsShotWhereverTheBowIs) {
    inv(ann).set_stack("main", 0, ItemStack{"default:dirt"});
    inv(ann).set_stack("main", 5, ItemStack{std::string(BOW)});
    // Slots 1 and 3 both hold arrows; the search runs from slot 0 upwards, not outwards from the
    // bow, so slot 1 pays.
    inv(ann).set_stack("main", 1, ItemStack{std::string(ARROW), 2});
    ann.player()->set_wield_index(5);
    draw_and_release(ann, 0.3);
    EXPECT_EQ(slot(ann, 1).count(), 1u);
    EXPECT_EQ(slot(ann, 3).count(), 5u);
    EXPECT_EQ(arrows().size(), 1u);
}

TEST_F(Bow, ChangingTheSlotWhileDrawingTurnsEveryDrawnBowIdleWithoutAShot) {
    inv(ann).set_stack("main", 6, ItemStack{"tzo_bows:bow_2"});
    set_clock(0);
    dig(ann, true);
    dig(ann, true);
    ASSERT_EQ(slot(ann, 0).name(), "tzo_bows:bow_0");
    // bow_index still says slot 0, so wielding slot 1 no longer matches and the next step gives up
    // the draw, with the button still down.
    ann.player()->set_wield_index(1);
    g.step(0.05);
    EXPECT_EQ(slot(ann, 0).name(), BOW);
    EXPECT_EQ(slot(ann, 6).name(), BOW);
    EXPECT_FALSE(bows().bow_load.count("ann"));
    // A second after the old start, a draw that had survived would now be a full shot.
    set_clock(1);
    dig(ann, false);
    EXPECT_TRUE(arrows().empty());
    EXPECT_EQ(slot(ann, 3).count(), 5u);
}

TEST_F(Bow, HoldingAnythingElseWithArrowsResetsTheDrawnBows) {
    // No draw is running here: holding dig with dirt in hand is enough to turn the stray bow in
    // slot 6 idle.
    inv(ann).set_stack("main", 0, ItemStack{"default:dirt"});
    inv(ann).set_stack("main", 6, ItemStack{"tzo_bows:bow_1"});
    dig(ann, true);
    dig(ann, true);
    EXPECT_EQ(slot(ann, 6).name(), BOW);
}

TEST_F(Bow, DroppingADrawnBowDropsAnIdleOneAndClearsTheDraw) {
    inv(ann).set_stack("main", 6, ItemStack{"tzo_bows:bow_2"});
    set_clock(0);
    dig(ann, true);
    dig(ann, true);
    const ItemDef* def = server().registry().find_item("tzo_bows:bow_0");
    ASSERT_TRUE(def && def->on_drop);
    // The callback returns what stays in the hand: an empty stack means the whole bow went into
    // the world.
    const std::optional<ItemStack> left =
        def->on_drop(slot(ann, 0), ann, *ann.get_pos());
    ASSERT_TRUE(left);
    EXPECT_TRUE(left->empty());
    EXPECT_FALSE(bows().bow_load.count("ann"));
    // Without renaming the others.
    EXPECT_EQ(slot(ann, 6).name(), "tzo_bows:bow_2");
    int dropped = 0;
    for (const ObjectRef& o : server().objects().all_objects())
        if (o.get_entity_name() == "__builtin:item") ++dropped;
    EXPECT_EQ(dropped, 1);
}

TEST_F(Bow, DrawnBowsPlaceNothing) {
    const ItemDef* def = server().registry().find_item("tzo_bows:bow_1");
    ASSERT_TRUE(def && def->on_place);
    PointedThing pt;
    pt.type = PointedThing::Type::Node;
    pt.under = {0, -1, 0};
    pt.above = {0, 0, 0};
    const ItemStack stack{"tzo_bows:bow_1"};
    EXPECT_EQ(def->on_place(stack, ann, pt), stack);
    EXPECT_EQ(server().world().get_node({0, 0, 0}).name, "air");
}

TEST_F(Bow, ANonNumericStartWarnsAndShootsAsUndrawn) {
    inv(ann).set_stack("main", 0, ItemStack{"tzo_bows:bow_1"});
    // Written before the press, these entries make the draw look already begun, so the hold keeps
    // "soon" as the start and the release has to cope with it.
    bows().bow_load["ann"] = "soon";
    bows().bow_index["ann"] = 0;
    dig(ann, true);
    dig(ann, true);
    dig(ann, false);
    EXPECT_TRUE(g.logged("[tzo_bows] Player ann fires arrow with non-numeric bow_load!"));
    ASSERT_EQ(arrows().size(), 1u);
    EXPECT_EQ(arrow_of(arrows()[0]).damage, 1);
    const Vec3 v = *arrows()[0].get_velocity();
    // Undrawn means a tenth of the full speed, 40 / 10 = 4, with damage 1.
    EXPECT_NEAR(std::hypot(v.x, v.z), 4, 1e-9);
    EXPECT_FALSE(bows().bow_load.count("ann"));
}

TEST_F(Bow, LeavingTurnsDrawnBowsIdleAndForgetsTheDraw) {
    set_clock(0);
    dig(ann, true);
    dig(ann, true);
    ASSERT_EQ(slot(ann, 0).name(), "tzo_bows:bow_0");
    // The bow has to be renamed before the player is gone, or they would return with a drawn bow
    // and no draw to end it.
    g.leave("ann");
    EXPECT_FALSE(bows().bow_load.count("ann"));
    const ObjectRef back = g.join("ann");
    EXPECT_EQ(slot(back, 0).name(), BOW);
}

TEST_F(Bow, ShotsGoFromTheEyesAlongTheLook) {
    ann.player()->set_look_horizontal(std::numbers::pi / 2);  // towards -x
    ann.player()->set_look_vertical(0);
    // Launched without a step, so gravity has not yet acted on the velocity. The look's yaw of π/2
    // plus YAW_OFFSET, -π/2, gives the model a yaw of 0.
    ObjectRef a = bows().shoot_arrow(std::string(ARROW), {1, 2, 3}, ann.get_look_dir(),
                                     ann.get_look_horizontal(), ann, 20, 5, true);
    ASSERT_TRUE(a.is_valid());
    EXPECT_NEAR(a.get_velocity()->x, -20, 1e-9);
    EXPECT_EQ(*a.get_acceleration(), (Vec3{0, -GRAVITY, 0}));
    EXPECT_NEAR(*a.get_yaw(), 0, 1e-9);
    const Arrow& arrow = arrow_of(a);
    EXPECT_EQ(arrow.shooter, ann);
    EXPECT_EQ(arrow.damage, 5);
    EXPECT_TRUE(arrow.is_critical);
    EXPECT_EQ(arrow.startpos, (Vec3{1, 2, 3}));
    EXPECT_EQ(arrow.stuck, false);
    // A launch that makes no object plays nothing.
    EXPECT_FALSE(bows().shoot_arrow("test:nothing", {1, 2, 3}, {1, 0, 0}, 0, ann).is_valid());
    EXPECT_EQ(sounds_named("tzo_bows_bow_shoot"), 1);
}

TEST_F(Bow, AnArrowThatCannotFlyIsNotTakenAndTheBowNotWorn) {
    {
        PackageScope scope(server().registry());
        ItemDef dud;
        dud.name = "test:dud_arrow";  // no "test:dud_arrow_entity"
        dud.groups = {{"ammo_bow", 1}};
        g.define_item(std::move(dud));
    }
    // Slot 1 comes before slot 3, so the dud is the ammunition picked. Its launch yields no
    // object, and a shot is charged in arrows and wear only once an arrow has left.
    inv(ann).set_stack("main", 1, ItemStack{"test:dud_arrow", 3});
    draw_and_release(ann, 0.3);
    EXPECT_EQ(slot(ann, 1).count(), 3u);
    EXPECT_EQ(slot(ann, 0), ItemStack{std::string(BOW)});
}

TEST_F(Bow, TheRecipe) {
    const CraftResult r = g.craft({{"farming:string", "default:stick", ""},
                                   {"farming:string", "", "default:stick"},
                                   {"farming:string", "default:stick", ""}});
    EXPECT_EQ(r.item.to_string(), BOW);
}

class CreativeBow : public Bow {
protected:
    CreativeBow() : Bow({{"creative_mode", "true"}}) {}
};

TEST_F(CreativeBow, ShootsWithoutArrowsAndTakesNothing) {
    // Without ammunition the shot falls back to the standard arrow; the second shot, with five in
    // the list, must leave them untouched.
    inv(ann).set_stack("main", 3, ItemStack{});
    draw_and_release(ann, 0.6);
    ASSERT_EQ(arrows().size(), 1u);
    EXPECT_EQ(arrows()[0].get_entity_name(), ARROW_ENTITY);
    EXPECT_EQ(slot(ann, 0), ItemStack{std::string(BOW)});
    inv(ann).set_stack("main", 3, ItemStack{std::string(ARROW), 5});
    draw_and_release(ann, 0.6);
    EXPECT_EQ(arrows().size(), 2u);
    EXPECT_EQ(slot(ann, 3).count(), 5u);
    EXPECT_EQ(slot(ann, 0).wear(), 0);
}

}  // namespace
}  // namespace tessera::tzo_bows
