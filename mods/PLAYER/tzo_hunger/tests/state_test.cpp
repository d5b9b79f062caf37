// Hunger state in the record, exhaustion and its sources, regeneration and starvation, the
// bars and the handlers at join and respawn, and the inactive form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/content/inventory.h"
#include "engine/core/settings.h"
#include "engine/objects/health.h"
#include "engine/objects/object_table.h"
#include "engine/server/player_actions.h"
#include "engine/ui/hud.h"
#include "engine/world/world.h"
#include "mods/PLAYER/tzo_hunger/tests/hunger_fixture.h"

namespace tessera::tzo_hunger {
namespace {

using V = std::vector<double>;

TEST(HungerState, NewPlayersStartFedAndReturningOnesKeepTheirRecord) {
    HungerFixture f;
    EXPECT_EQ(f.record(TzoHunger::KEY_HUNGER), "20");
    EXPECT_EQ(f.record(TzoHunger::KEY_SATURATION), "5");
    EXPECT_EQ(f.record(TzoHunger::KEY_EXHAUSTION), "0");
    EXPECT_EQ(f.bar("hunger"), 20);
    ASSERT_TRUE(f.h.set_hunger(f.p, 13));
    ASSERT_TRUE(f.h.set_saturation(f.p, 2.25));
    f.g.leave("p");
    ObjectRef back = f.g.join("p");
    EXPECT_EQ(f.h.get_hunger(back), 13);
    EXPECT_EQ(f.h.get_saturation(back), 2.25);
    EXPECT_EQ(f.g.game().get<gaugerows::Gaugerows>().get_gaugerow_state(back, "hunger")->value, 13);
    // Fractions are kept as decimal text, whole numbers without a point.
    EXPECT_EQ(f.s().players().get_record("p", TzoHunger::KEY_SATURATION), "2.25");
    EXPECT_EQ(f.s().players().get_record("p", TzoHunger::KEY_HUNGER), "13");
}

TEST(HungerState, AStoredValueThatIsNoNumberReadsAsItsFallbackUntilTheNextChange) {
    HungerFixture f;
    f.s().players().set_record("p", TzoHunger::KEY_HUNGER, "plenty");
    f.s().players().set_record("p", TzoHunger::KEY_SATURATION, "3x");
    f.s().players().set_record("p", TzoHunger::KEY_EXHAUSTION, "nan");
    EXPECT_EQ(f.state(), (V{20, 5, 0}));
    ASSERT_TRUE(f.h.exhaust("p", 100));
    EXPECT_EQ(f.record(TzoHunger::KEY_EXHAUSTION), "100");
    ASSERT_TRUE(f.h.set_hunger(f.p, 7));
    EXPECT_EQ(f.record(TzoHunger::KEY_HUNGER), "7");
}

TEST(HungerState, SettersKeepTheirRanges) {
    HungerFixture f;
    f.h.set_hunger(f.p, 25);
    EXPECT_EQ(f.h.get_hunger(f.p), 20);
    f.h.set_hunger(f.p, -3);
    EXPECT_EQ(f.h.get_hunger(f.p), 0);
    f.h.set_hunger(f.p, 6);
    f.h.set_saturation(f.p, 9);  // never above the hunger
    EXPECT_EQ(f.h.get_saturation(f.p), 6);
    f.h.set_exhaustion(f.p, 5000);
    EXPECT_EQ(f.h.get_exhaustion(f.p), 4000);
    EXPECT_TRUE(f.h.saturate("p", 10));
    EXPECT_EQ(f.h.get_saturation(f.p), 6);
    EXPECT_FALSE(f.h.exhaust("nobody", 100));
    EXPECT_FALSE(f.h.saturate("nobody", 1));
}

// A hand-edited hunger outside 0..20 reads as the nearest hunger of that range and bounds the
// saturation so (a negative one once made the clamp store -1e+300); a value that is no number
// counts as the bottom of the range.
TEST(HungerState, TheSaturationStaysInRangeWhateverHungerIsStored) {
    struct Row {
        const char* hunger;
        double asked, stored;
    };
    for (const Row& r : {Row{"-1e300", 3, 0}, Row{"-5", 3, 0}, Row{"1e300", 3, 3},
                         Row{"1e300", 25, 20}, Row{"7", -1e300, 0},
                         Row{"7", std::nan(""), 0}, Row{"7", 1e300, 7}}) {
        SCOPED_TRACE(std::string(r.hunger) + " " + std::to_string(r.asked));
        HungerFixture f;
        f.s().players().set_record("p", TzoHunger::KEY_HUNGER, r.hunger);
        EXPECT_EQ(f.h.get_hunger(f.p), std::min(std::max(std::stod(r.hunger), 0.0), 20.0));
        ASSERT_TRUE(f.h.set_saturation(f.p, r.asked));
        EXPECT_EQ(f.h.get_saturation(f.p), r.stored);
    }
    // Read back within range whatever was stored, so that the bars never see -1e300.
    HungerFixture g;
    for (const char* key : {TzoHunger::KEY_HUNGER, TzoHunger::KEY_SATURATION,
                            TzoHunger::KEY_EXHAUSTION})
        g.s().players().set_record("p", key, "-1e300");
    EXPECT_EQ(g.state(), (V{0, 0, 0}));
    for (const char* key : {TzoHunger::KEY_HUNGER, TzoHunger::KEY_SATURATION,
                            TzoHunger::KEY_EXHAUSTION})
        g.s().players().set_record("p", key, "1e300");
    EXPECT_EQ(g.state(), (V{20, 20, 4000}));
    HungerFixture f;
    f.h.set_hunger(f.p, std::nan(""));
    EXPECT_EQ(f.h.get_hunger(f.p), 0);
    f.h.set_exhaustion(f.p, std::nan(""));
    EXPECT_EQ(f.h.get_exhaustion(f.p), 0);
}

TEST(HungerState, ExhaustionUsesUpSaturationThenHungerAndLosesTheExcess) {
    struct Case {
        V before;  // hunger, saturation, exhaustion
        std::vector<double> increases;
        V after;
    };
    const Case cases[] = {
        {{20, 5, 0}, std::vector<double>(40, 100), {20, 4, 0}},  // 40 dug blocks
        {{20, 0.5, 3900}, {100}, {20, 0, 0}},                     // the half point goes whole
        {{20, 0.5, 3900}, {100, 4000}, {19, 0, 0}},                // then hunger
        {{20, 3, 3700}, {400}, {20, 2, 0}},                        // the 100 beyond are lost
        {{16, 0, 0}, {6000}, {15, 0, 0}},                          // a regained point's cost
        {{0, 0, 3999}, {100}, {0, 0, 0}},                          // hunger stays at 0
        {{20, 5, 100}, {-300}, {20, 5, 0}},
    };
    for (const Case& c : cases) {
        HungerFixture f;
        f.state(c.before[0], c.before[1], c.before[2]);
        for (double inc : c.increases) ASSERT_TRUE(f.h.exhaust("p", inc));
        EXPECT_EQ(f.state(), c.after) << c.before[0] << " " << c.before[1] << " " << c.before[2];
    }
}

TEST(HungerState, DiggingPunchingAndEveryLossAddExhaustion) {
    HungerFixture f;
    ObjectRef bob = f.g.join("bob");
    bob.set_pos({1, 0, 0});
    f.s().world().set_node({0, 0, 1}, Node{"default:dirt"});
    ASSERT_TRUE(f.s().actions().dig("p", {0, 0, 1}));
    EXPECT_EQ(f.h.get_exhaustion(f.p), TzoHunger::EXHAUST_DIG);

    // Bob's punch: the attack costs bob, the loss costs p.
    f.h.set_exhaustion(f.p, 0);
    f.s().actions().punch_object("bob", f.p.id());
    EXPECT_EQ(f.h.get_exhaustion(bob), TzoHunger::EXHAUST_ATTACK);
    EXPECT_LT(f.p.get_hp(), 20);
    EXPECT_EQ(f.h.get_exhaustion(f.p), TzoHunger::EXHAUST_DAMAGE);

    // A gain costs nothing; a loss that a modifier cancels costs nothing either.
    f.h.set_exhaustion(f.p, 0);
    f.p.set_hp(20);
    EXPECT_EQ(f.h.get_exhaustion(f.p), 0);
    f.s().objects().register_hp_modifier([](const ObjectRef&, int, const HpChangeReason&) {
        return HpModifierResult{0, false};
    });
    f.p.set_hp(10);
    EXPECT_EQ(f.p.get_hp(), 20);
    EXPECT_EQ(f.h.get_exhaustion(f.p), 0);
}

// Regeneration acts at the end of every eighth half-second period; 0.3 s steps end a period
// every second step, so 16 steps reach it.
constexpr int STEPS_TO_TREATMENT = 16;

TEST(HungerRegeneration, AWellFedPlayerGainsAndPaysForIt) {
    HungerFixture f;
    f.state(16, 0, 0);
    f.p.set_hp(18);
    f.g.step(0.3, STEPS_TO_TREATMENT - 1);
    EXPECT_EQ(f.p.get_hp(), 18);
    f.g.step(0.3);
    EXPECT_EQ(f.p.get_hp(), 19);
    EXPECT_EQ(f.state(), (V{15, 0, 0}));
    // Below 16 it stops until the player eats.
    f.g.step(0.3, 2 * STEPS_TO_TREATMENT);
    EXPECT_EQ(f.p.get_hp(), 19);
}

TEST(HungerRegeneration, FullHealthAndTheDeadAreLeftAlone) {
    HungerFixture f;
    f.g.step(0.3, STEPS_TO_TREATMENT);
    EXPECT_EQ(f.p.get_hp(), 20);
    EXPECT_EQ(f.state(), (V{20, 5, 0}));
    f.p.set_hp(0);
    f.h.set_exhaustion(f.p, 0);
    f.g.step(0.3, STEPS_TO_TREATMENT);
    EXPECT_EQ(f.p.get_hp(), 0);
    EXPECT_EQ(f.state(), (V{20, 5, 0}));
}

TEST(HungerRegeneration, StarvationNeverTakesTheLastPoint) {
    HungerFixture f;
    f.p.set_hp(5);
    f.state(0, 0, 0);
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        f.g.step(0.3, STEPS_TO_TREATMENT);
        seen.push_back(f.p.get_hp());
    }
    EXPECT_EQ(seen, (std::vector<int>{4, 3, 2, 1, 1, 1}));
    // Each lost point cost exhaustion too.
    EXPECT_EQ(f.h.get_exhaustion(f.p), 4 * TzoHunger::EXHAUST_DAMAGE);
}

TEST(HungerHandlers, RespawnResetsTheStateAndTheBar) {
    HungerFixture f;
    f.h.set_hunger(f.p, 3);
    f.h.set_exhaustion(f.p, 2000);
    EXPECT_EQ(f.bar("hunger"), 3);
    f.p.set_hp(0);
    f.s().objects().respawn_player(f.p);
    EXPECT_EQ(f.state(), (V{20, 5, 0}));
    EXPECT_EQ(f.bar("hunger"), 20);
}

TEST(HungerHandlers, DebugBarsFollowSaturationAndExhaustion) {
    HungerFixture f(Settings_{{"tzo_hunger_debug", "true"}});
    auto& gq = f.g.game().get<gaugerows::Gaugerows>();
    EXPECT_EQ(gq.get_gaugerow_position_index("hunger"), 1);
    EXPECT_EQ(gq.get_gaugerow_position_index("exhaustion"), 4);
    EXPECT_EQ(gq.get_gaugerow_position_index("saturation"), 5);
    f.h.exhaust("p", 3999);
    EXPECT_EQ(f.bar("exhaustion"), 3999);
    f.h.exhaust("p", 1);
    EXPECT_EQ(f.bar("exhaustion"), 0);
    EXPECT_EQ(f.bar("saturation"), 4);
    EXPECT_EQ(gq.get_gaugerow_state(f.p, "saturation")->max, 20);
}

TEST(HungerInactive, WithDamageOffAtLoadNothingIsKeptOrShown) {
    HungerFixture f(Settings_{{"enable_damage", "false"}});
    EXPECT_FALSE(f.h.active);
    EXPECT_EQ(f.record(TzoHunger::KEY_HUNGER), "20");  // init_player still runs
    f.s().players().set_record("p", TzoHunger::KEY_HUNGER, "4");
    EXPECT_EQ(f.h.get_hunger(f.p), 20);
    EXPECT_FALSE(f.h.set_hunger(f.p, 3));
    EXPECT_FALSE(f.h.exhaust("p", 4000));
    EXPECT_FALSE(f.h.saturate("p", 1));
    EXPECT_EQ(f.record(TzoHunger::KEY_HUNGER), "4");
    EXPECT_FALSE(f.g.game().get<gaugerows::Gaugerows>().get_gaugerow_state(f.p, "hunger"));
    EXPECT_TRUE(f.h.registered_foods.empty());
    // Switching damage on later changes nothing until the next start.
    f.s().settings().set("enable_damage", "true");
    EXPECT_FALSE(f.h.exhaust("p", 100));
}

}  // namespace
}  // namespace tessera::tzo_hunger
