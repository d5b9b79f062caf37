// The eating routine every food goes through, the meal, give-back items, crumbs and sounds,
// and poisoning.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/content/inventory.h"
#include "engine/core/log.h"
#include "engine/media/events.h"
#include "engine/media/particles.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/world/world.h"
#include "mods/PLAYER/tzo_hunger/tests/hunger_fixture.h"

namespace tessera::tzo_hunger {
namespace {

using V = std::vector<double>;

// Hunger moves from 10 to 12 to 14, so an apple is worth 2 points here. Both values stay below 16,
// where regeneration starts, so the health check at the end cannot be disturbed by it.
TEST(Eating, FoodsBuiltBeforeTheRoutineWasReplacedFeedThroughIt) {
    HungerFixture f;
    f.state(10, 0, 0);
    f.wield("default:apple 3");
    EXPECT_EQ(f.use().to_string(), "default:apple 2");
    EXPECT_EQ(f.h.get_hunger(f.p), 12);
    EXPECT_EQ(f.bar("hunger"), 12);
    // The platform's own routine would have healed instead.
    f.p.set_hp(10);
    // The second apple would be refused without this wait, because a meal holds back the next one
    // for two whole seconds.
    f.g.step(2);
    f.use();
    EXPECT_EQ(f.h.get_hunger(f.p), 14);
    EXPECT_EQ(f.p.get_hp(), 10);
}

TEST(Eating, TheMealPauseIsTwoWholeWallClockSeconds) {
    HungerFixture f;
    f.state(4, 0, 0);
    f.food("test:bread", 1);
    f.wield("test:bread 9");
    f.g.step(0.7);  // the wall clock stands 0.7 s into a second
    f.use();
    std::vector<double> hunger;
    // Each pass reads the hunger right after its use and then moves the clock, so entry i belongs
    // to 0.7 + 0.5 * i seconds.
    for (int i = 0; i < 5; ++i) {
        f.use();
        hunger.push_back(f.h.get_hunger(f.p));
        f.g.step(0.5);
    }
    // Eaten at 0.7 s; refused at 0.7, 1.2 and 1.7 s (the same whole second and the next); at
    // 2.2 s the wall clock has moved on by two whole seconds, though only 1.5 s have passed.
    EXPECT_EQ(hunger, (V{5, 5, 5, 6, 6}));
    // A respawn forgets the last meal.
    f.p.set_hp(0);
    f.s().objects().respawn_player(f.p);
    // The respawn refilled hunger to 20, and a full stomach would refuse the bread.
    f.h.set_hunger(f.p, 4);
    f.use();
    EXPECT_EQ(f.h.get_hunger(f.p), 5);
    // Nine loaves less two meals in the loop and one after the respawn leave six; this last use
    // takes nothing.
    EXPECT_EQ(f.use().count(), 6u);  // and the pause starts again
}

TEST(Eating, AFullStomachRefusesUnlessAllowed) {
    struct Case {
        const char* why;
        Settings_ settings;
        Groups groups;
        bool eaten;
        uint32_t left;
    };
    // Hunger is not set in these cases because a new player already starts at 20. The last column
    // is what remains of a stack of three.
    const Case cases[] = {
        {"full", {}, {}, false, 3},
        {"can_eat_when_full", {}, {{"can_eat_when_full", 1}}, true, 2},
        {"can_eat_when_full 2 does not count", {}, {{"can_eat_when_full", 2}}, false, 3},
        {"creative_mode: eaten, nothing taken", {{"creative_mode", "true"}}, {}, true, 3},
        {"hunger inactive", {{"enable_damage", "false"}}, {}, true, 2},
    };
    for (const Case& c : cases) {
        // Settings are passed to the game when it is built, so each case needs a fixture of its
        // own.
        HungerFixture f(c.settings);
        f.food("test:bread", 3, "", c.groups);
        f.wield("test:bread 3");
        bool callback = false;
        // The callback serves as a probe: it runs when a meal is really eaten and not when it is
        // refused. That tells the creative case, where the stack also stays at three, from a
        // refusal. Returning nullopt lets the routine carry on.
        f.s().callbacks().register_on_item_eat(
            [&](int, const std::string&, const ItemStack&, const ObjectRef&, const PointedThing&)
                -> std::optional<ItemStack> {
                callback = true;
                return std::nullopt;
            });
        EXPECT_EQ(f.use().count(), c.left) << c.why;
        EXPECT_EQ(callback, c.eaten) << c.why;
        // An eaten meal cannot lift hunger above 20, and inactive hunger reads as 20 as well.
        EXPECT_EQ(f.h.get_hunger(f.p), 20) << c.why;
    }
    // The creative privilege alone is no creative mode here.
    HungerFixture f;
    f.s().players().grant("p", "creative");
    f.food("test:bread", 3);
    f.wield("test:bread 3");
    EXPECT_EQ(f.use().count(), 3u);
}

// The callback sees the stack with one item already taken, and hunger still rises from 10 to 13. A
// result therefore replaces what ends up in hand but does not undo the feeding.
TEST(Eating, AnEatCallbackWithAResultEndsTheRoutine) {
    HungerFixture f;
    f.state(10, 0, 0);
    f.food("test:bread", 3);
    f.wield("test:bread 3");
    f.s().callbacks().register_on_item_eat(
        [](int n, const std::string&, const ItemStack& stack, const ObjectRef&,
           const PointedThing&) -> std::optional<ItemStack> {
            EXPECT_EQ(n, 3);
            EXPECT_EQ(stack.count(), 2u);  // after the meal
            return ItemStack("default:dirt");
        });
    EXPECT_EQ(f.use().to_string(), "default:dirt");
    EXPECT_EQ(f.h.get_hunger(f.p), 13);
    // The meal time was not written: the next meal is not held back.
    EXPECT_EQ(f.h.last_eat.at("p"), -1);
}

TEST(Eating, APointedBlockWithItsOwnRightClickTakesTheClickUnlessSneaking) {
    HungerFixture f;
    f.state(10, 0, 0);
    int clicks = 0;
    NodeDef chest;
    chest.name = "test:box";
    // Returning nullopt leaves the stack as it was, which is why the first call below still yields
    // two fish.
    chest.on_rightclick = [&](Pos, const Node&, const ObjectRef&, ItemStack,
                              const PointedThing&) -> std::optional<ItemStack> {
        ++clicks;
        return std::nullopt;
    };
    f.g.define_node(chest);
    f.s().world().set_node({1, 0, 0}, Node{"test:box"});
    f.food("test:fish", 2);
    f.wield("test:fish 2");
    const PointedThing at_box = PointedThing::node({1, 0, 0}, {0, 0, 0});
    // The routine is called directly because the fixture's use() has no parameter for the pointed
    // block.
    auto& eat = f.s().routines().do_item_eat;
    EXPECT_EQ(eat(2, "", f.p.get_wielded_item(), f.p, at_box)->count(), 2u);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(f.h.get_hunger(f.p), 10);
    PlayerControls sneak;
    sneak.sneak = true;
    f.p.player()->set_player_control(sneak);
    // No time passes between the two calls, so this meal also shows that the click taken by the
    // box started no meal pause.
    EXPECT_EQ(eat(2, "", f.p.get_wielded_item(), f.p, at_box)->count(), 1u);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(f.h.get_hunger(f.p), 12);
}

// Hunger goes from 4 to 9, while the 6 points of saturation are cut to 4. Limited by the hunger
// after the meal, all 6 would have fitted.
TEST(Eating, SaturationIsLimitedByTheHungerBeforeTheMeal) {
    HungerFixture f;
    f.state(4, 0, 0);
    f.food("test:cooked_fish", 5, "", {}, {{"_tzo_saturation", Value(6)}});
    f.wield("test:cooked_fish");
    f.use();
    EXPECT_EQ(f.state(), (V{9, 4, 0}));
}

// 3 - 5 would be -2; the stored hunger stops at 0 and the bar has to follow it.
TEST(Eating, NegativeFoodEmptiesTheStomachAndTheBarShowsIt) {
    HungerFixture f;
    f.state(3, 0, 0);
    f.food("test:red_mushroom", -5);
    f.wield("test:red_mushroom");
    f.use();
    EXPECT_EQ(f.h.get_hunger(f.p), 0);
    EXPECT_EQ(f.bar("hunger"), 0);
}

TEST(Eating, TheGiveBackItemGoesIntoTheEmptiedStackTheMainListOrTheGround) {
    HungerFixture f;
    f.state(2, 0, 0);
    f.food("test:carrot", 4, "default:dirt");
    f.wield("test:carrot 2");
    // One carrot is still in hand, so the dirt cannot go there and lands in the next slot of the
    // main list.
    EXPECT_EQ(f.use().to_string(), "test:carrot");
    EXPECT_EQ(f.p.get_inventory()->get_stack("main", 1).to_string(), "default:dirt");
    f.g.step(2);
    // The last carrot empties the hand, and that slot gets the dirt even though slot 1 already
    // holds some.
    EXPECT_EQ(f.use().to_string(), "default:dirt");

    f.g.step(2);
    f.wield("test:carrot 2");
    InventoryList* main = f.p.get_inventory()->find_list("main");
    // Slot 0 is left out because it holds the carrots. With one carrot remaining after the meal
    // and stone in the other slots, the dirt has no place in the list.
    for (size_t i = 1; i < main->size(); ++i) main->set_stack(i, ItemStack("default:stone 99"));
    f.p.set_pos({0.3, 0.4, 0.2});
    f.use();
    bool on_ground = false;
    // The search is centred at height 0, not at the player's 0.4. With a radius of 0.1 it would
    // miss an item lying at the player's own height.
    for (const ObjectRef& o : f.s().objects().objects_inside_radius({0.3, 0, 0.2}, 0.1))
        on_ground = on_ground || o.get_entity_name() == "__builtin:item";
    EXPECT_TRUE(on_ground);
}

TEST(Eating, BiteWithCrumbsOrDrinkWithout) {
    struct Case {
        Groups groups;
        std::map<std::string, Value, std::less<>> custom;
        const char* sound;
        bool crumbs;
    };
    const Case cases[] = {
        {{}, {}, "tzo_hunger_bite", true},
        {{{"food", 3}}, {}, "survival_thirst_drink", false},
        {{}, {{"_food_particles", Value(false)}}, "tzo_hunger_bite", false},
    };
    for (const Case& c : cases) {
        HungerFixture f;
        f.state(10, 0, 0);
        f.food("test:snack", 12, "", c.groups, c.custom);
        f.wield("test:snack");
        f.use();
        const auto sounds = f.g.seen("p", "sound");
        // This must stop the test, since back() on an empty vector is undefined.
        ASSERT_FALSE(sounds.empty());
        EXPECT_NE(sounds.back().find(c.sound), std::string::npos) << sounds.back();
        const std::vector<int> spawners = f.s().particles().spawner_ids();
        EXPECT_EQ(!spawners.empty(), c.crumbs) << c.sound;
        if (c.crumbs) {
            EXPECT_EQ(f.s().particles().spawner(spawners[0])->amount, 24);
        }
    }
}

TEST(Eating, AnEatAmountThatIsNoNumberCountsAsOneAndIsLogged) {
    HungerFixture f;
    f.state(10, 0, 0);
    // The routine is called directly because the fixture's food() takes its points as an int,
    // which cannot hold a NaN.
    const ItemStack left = f.h.eat(std::nan(""), "", ItemStack("default:apple", 2), f.p, {});
    EXPECT_EQ(left.count(), 1u);
    EXPECT_EQ(f.h.get_hunger(f.p), 11);
    EXPECT_TRUE(f.g.logged("default:apple"));
}

// Two meals follow each other with no time between them and both feed: 10 + 3 + 3 = 16. Each call
// gets a single apple, so the emptied stack becomes the give-back item.
TEST(Eating, AFoodRecordsEatActionFeedsWithoutTheRoutinesChecks) {
    HungerFixture f;
    f.state(10, 0, 0);
    FoodDef soup;
    soup.saturation = 3;
    soup.replace = "default:dirt";
    const TzoHunger::EatAction action = f.h.item_eat(soup);
    EXPECT_EQ(action(ItemStack("default:apple"), f.p, {})->to_string(), "default:dirt");
    EXPECT_EQ(action(ItemStack("default:apple"), f.p, {})->to_string(), "default:dirt");
    EXPECT_EQ(f.h.get_hunger(f.p), 16);
}

// The second use comes within the pause and leaves the count at 2. The record keeps the 20 written
// at join, so the carrot's 4 points are not stored anywhere.
TEST(Eating, InactiveHungerStillUsesUpTheFoodWithThePause) {
    HungerFixture f(Settings_{{"enable_damage", "false"}});
    f.food("test:carrot", 4, "default:dirt");
    f.wield("test:carrot 3");
    EXPECT_EQ(f.use().count(), 2u);
    EXPECT_EQ(f.use().count(), 2u);
    EXPECT_EQ(f.p.get_inventory()->get_stack("main", 1).to_string(), "default:dirt");
    EXPECT_EQ(f.record(TzoHunger::KEY_HUNGER), "20");
}

// --- poison -------------------------------------------------------------------------------

struct PoisonFixture : HungerFixture {
    // No poison is given here, only one food point; the poisoning comes from what the hunger
    // package holds under this item name.
    PoisonFixture() {
        // Without the fishing package loaded: a fixture food under the pufferfish's name.
        food("tzo_fishing:pufferfish_raw", 1);
        wield("tzo_fishing:pufferfish_raw 5");
    }
    // Reads the image now shown on the player's health bar. The bar must exist, because its id is
    // dereferenced without a check.
    std::string health_icon() {
        auto& gq = g.game().get<gaugerows::Gaugerows>();
        const auto& ids = gq.get_hudtable("health")->hudids.at("p");
        return s().hud().get("p", *ids.bar)->text;
    }
    std::string hunger_icon() {
        auto& gq = g.game().get<gaugerows::Gaugerows>();
        const auto& ids = gq.get_hudtable("hunger")->hudids.at("p");
        return s().hud().get("p", *ids.bar)->text;
    }
};

TEST(Poison, APufferfishDrainsHealthButNeverKillsAndClearsAfterItsLastTick) {
    PoisonFixture f;
    f.state(10, 0, 0);
    f.p.set_hp(3);
    // Setting health to 3 was itself a loss and cost exhaustion, which would spoil the sum checked
    // below.
    f.h.set_exhaustion(f.p, 0);
    // The first tick comes with the meal itself, so health drops to 2 before any step.
    f.use();
    EXPECT_EQ(f.p.get_hp(), 2);
    EXPECT_EQ(f.health_icon(), "gaugemeal_icon_health_poison.png");
    EXPECT_EQ(f.hunger_icon(), "tzo_hunger_icon_foodpoison.png");
    // 300 for the tick and 400 for the lost point.
    EXPECT_EQ(f.h.get_exhaustion(f.p), 700);
    f.g.step(1);
    EXPECT_EQ(f.p.get_hp(), 1);
    // Together with the meal and the step before, this makes 29 ticks; health has stayed at 1
    // since the second.
    f.g.step(1, 27);
    EXPECT_EQ(f.p.get_hp(), 1);
    EXPECT_EQ(f.h.poison_damage.at("p"), 1);
    f.g.step(1);  // the 30th tick, 29 s after the meal
    EXPECT_EQ(f.h.poison_damage.at("p"), 0);
    EXPECT_EQ(f.h.poison_hunger.at("p"), 0);
    EXPECT_EQ(f.health_icon(), "gaugerows_icon_health.png");
    EXPECT_EQ(f.hunger_icon(), "gaugemeal_icon.png");
    // Health is raised because a stray tick would not show at 1, where poison takes nothing more.
    f.p.set_hp(10);
    f.g.step(1, 3);
    EXPECT_EQ(f.p.get_hp(), 10);
}

TEST(Poison, TheImagesGoBackOnlyWhenTheLastPoisoningOfAKindEnds) {
    PoisonFixture f;
    f.state(5, 0, 0);
    f.use();
    f.g.step(1, 10);
    f.use();  // a second one, 10 s later
    EXPECT_EQ(f.h.poison_damage.at("p"), 2);
    // The first poisoning ticked last at 29 s and the clock is now at 30 s. The second began at 10
    // s and runs until 39 s, so the poison image has to stay.
    f.g.step(1, 20);  // the first has ended
    EXPECT_EQ(f.h.poison_damage.at("p"), 1);
    EXPECT_EQ(f.health_icon(), "gaugemeal_icon_health_poison.png");
    f.g.step(1, 10);
    EXPECT_EQ(f.health_icon(), "gaugerows_icon_health.png");
}

TEST(Poison, ARespawnEndsEveryRunningPoisoningEvenWhenANewOneStarts) {
    PoisonFixture f;
    f.state(10, 0, 0);
    f.use();
    f.g.step(1, 3);
    // Four ticks have passed, one with the meal and three in the steps: 20 - 4 = 16.
    ASSERT_EQ(f.p.get_hp(), 16);
    f.p.set_hp(0);
    f.s().objects().respawn_player(f.p);
    EXPECT_EQ(f.health_icon(), "gaugerows_icon_health.png");
    EXPECT_EQ(f.h.poison_damage.at("p"), 0);
    // The respawn filled hunger to 20, so without this the pufferfish would be refused and no new
    // poisoning would start.
    f.h.set_hunger(f.p, 10);
    f.use();  // at once: the first meal after a respawn never waits
    EXPECT_EQ(f.p.get_hp(), 19);
    // Only the new poisoning ticks; the older chain, though the counters are up again, ends.
    f.g.step(1);
    // If the older chain were still running, two points would go in this second and health would
    // be 17.
    EXPECT_EQ(f.p.get_hp(), 18);
    f.g.step(1);
    EXPECT_EQ(f.p.get_hp(), 17);
}

TEST(Poison, ChancesAreDrawnFromZeroToAHundred) {
    // A food that poisons in 60 of 101 meals: over many meals about that share.
    HungerFixture f(Settings_{{"creative_mode", "true"}});
    f.h.register_food("test:potato", FoodDef{2, "", 4, 1, 0, 60, ""});
    f.food("test:potato", 2);
    int poisoned = 0;
    for (int i = 0; i < 400; ++i) {
        // Resets the counter, so that after the meal it is 1 if this draw poisoned and 0 if not,
        // and can be added up directly.
        f.h.stop_poison(f.p);
        f.h.eat(2, "", ItemStack("test:potato"), f.p, {});
        poisoned += f.h.poison_damage.at("p");
    }
    // The expected share is about 0.594. Its standard deviation over 400 draws is about 0.025, so
    // the tolerance is a little over three of them.
    EXPECT_NEAR(poisoned / 400.0, 60 / 101.0, 0.08);
}

TEST(Poison, LeavingEndsThePoisoning) {
    PoisonFixture f;
    f.state(10, 0, 0);
    f.use();
    ASSERT_EQ(f.p.get_hp(), 19);
    f.g.leave("p");
    // Time passes while the player is away, so ticks that fall due then meet no player "p".
    f.g.step(1, 2);
    ObjectRef back = f.g.join("p");
    // Full health makes a single surviving tick visible after the return.
    back.set_hp(20);
    f.g.step(1, 3);
    EXPECT_EQ(back.get_hp(), 20);
}

}  // namespace
}  // namespace tessera::tzo_hunger
