/*
 * Checks the arithmetic that turns tool capabilities and block groups into dig time, wear and
 * damage. Small builders make the tools, and tables of cases feed them to get_dig_params and
 * get_hit_params and compare the exact results. A separate loop applies wear_for_uses to an
 * ItemStack until it is gone, which ties the per-dig wear to a real tool's lifetime. The last test
 * fills a Registry step by step, because which capabilities apply depends on what has been
 * registered so far.
 */
#include "engine/content/dig.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/content/registry.h"
#include "engine/content/tests/print.h"

namespace tessera {
namespace {

// The times map goes from a group's rating to the plain dig time, and a rating with no key cannot
// be dug. Uses of 0 stand for a capability that never wears the tool, as the hand's cases show.
GroupCap cap(std::map<int, double> times, int uses, int maxlevel) {
    GroupCap c;
    c.times = std::move(times);
    c.uses = uses;
    c.maxlevel = maxlevel;
    return c;
}

// Crumbly has no time for rating 1, which is what makes the "hard crumbly" case undiggable.
// oddly_breakable_by_hand has maxlevel 0, so on a block without a level its leveldiff is 0 and the
// times apply as they are.
ToolCapabilities hand_caps() {
    ToolCapabilities t;
    t.full_punch_interval = 0.2;
    t.groupcaps["crumbly"] = cap({{2, 3.0}, {3, 0.7}}, 0, 1);
    t.groupcaps["snappy"] = cap({{3, 0.4}}, 0, 1);
    t.groupcaps["oddly_breakable_by_hand"] = cap({{1, 3.5}, {2, 2.0}, {3, 0.7}}, 0, 0);
    t.damage_groups["fleshy"] = 1;
    return t;
}

ToolCapabilities pick(double punch, std::map<int, double> times, int uses, int maxlevel,
                      int fleshy) {
    ToolCapabilities t;
    t.full_punch_interval = punch;
    t.groupcaps["cracky"] = cap(std::move(times), uses, maxlevel);
    t.damage_groups["fleshy"] = fleshy;
    return t;
}

// The leveldiff is the capability's maxlevel less the block's level, which counts as 0 when the
// block has none. Above 1 it divides the time, and each step triples the uses: the steel pick on
// cracky 2 has leveldiff 2, so 1.6 / 2 = 0.8 and 20 * 9 = 180 uses, a wear of 364. A negative
// leveldiff makes the block undiggable.
TEST(Dig, TimesAndWearFromATableOfTools) {
    const ToolCapabilities hand = hand_caps();
    const ToolCapabilities wood_pick = pick(1.2, {{3, 1.6}}, 10, 1, 2);
    const ToolCapabilities stone_pick = pick(1.3, {{2, 2.0}, {3, 1.0}}, 20, 1, 3);
    const ToolCapabilities steel_pick = pick(1.0, {{1, 4.0}, {2, 1.6}, {3, 0.8}}, 20, 2, 4);
    struct Case {
        const char* what;
        // A reference, so the tools above must be declared before the table and outlive it.
        const ToolCapabilities& tool;
        Groups node;
        bool diggable;
        double time;
        uint32_t wear;
        const char* group;
    };
    // With dig_immediate 2 the fixed 0.5 competes with the capabilities. Crumbly at 0.7 loses to
    // it and costs no wear, while the steel pick's cracky 3 takes 0.8 / 2 = 0.4, wins, and brings
    // its own wear along.
    const Case cases[] = {
        {"hand on dirt", hand, {{"crumbly", 3}}, true, 0.7, 0, "crumbly"},
        {"hand on hard crumbly", hand, {{"crumbly", 1}}, false, 0, 0, ""},
        {"hand on breakable",
         hand,
         {{"oddly_breakable_by_hand", 1}},
         true,
         3.5,
         0,
         "oddly_breakable_by_hand"},
        {"hand on stone", hand, {{"cracky", 3}}, false, 0, 0, ""},
        {"wood pick, cracky 1", wood_pick, {{"cracky", 1}}, false, 0, 0, ""},
        // leveldiff 1: no speed-up, 10 * 3 uses.
        {"wood pick, cracky 3", wood_pick, {{"cracky", 3}}, true, 1.6, 65536 / 30, "cracky"},
        {"stone pick, cracky 1", stone_pick, {{"cracky", 1}}, false, 0, 0, ""},
        // leveldiff 2: half the time, 20 * 9 uses.
        {"steel pick, cracky 2", steel_pick, {{"cracky", 2}}, true, 0.8, 65536 / 180, "cracky"},
        // A block of level 2: leveldiff 0, the plain time and uses.
        {"steel pick, level 2",
         steel_pick,
         {{"cracky", 1}, {"level", 2}},
         true,
         4.0,
         65536 / 20,
         "cracky"},
        {"steel pick, level 3", steel_pick, {{"cracky", 1}, {"level", 3}}, false, 0, 0, ""},
        {"dig_immediate 3 by hand", hand, {{"dig_immediate", 3}}, true, 0, 0, "dig_immediate"},
        {"dig_immediate 2 by hand", hand, {{"dig_immediate", 2}}, true, 0.5, 0, "dig_immediate"},
        {"dig_immediate 2, slower cap",
         hand,
         {{"dig_immediate", 2}, {"crumbly", 3}},
         true,
         0.5,
         0,
         "dig_immediate"},
        {"dig_immediate 2, faster cap",
         steel_pick,
         {{"dig_immediate", 2}, {"cracky", 3}},
         true,
         0.4,
         65536 / 180,
         "cracky"},
        {"group rated 0", hand, {{"crumbly", 0}}, false, 0, 0, ""},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since all rows share the same four checks.
        SCOPED_TRACE(c.what);
        DigParams d = get_dig_params(c.node, c.tool);
        EXPECT_EQ(d.diggable, c.diggable);
        EXPECT_DOUBLE_EQ(d.time, c.time);
        EXPECT_EQ(d.wear, c.wear);
        EXPECT_EQ(d.main_group, c.group);
    }
}

// Time, wear and group must all come from the same winning capability. Snappy's 0.9 beats choppy's
// 2.0, and its leveldiff of 1 gives 40 * 3 = 120 uses, so the wear is 546 and not choppy's 65536 /
// 30.
TEST(Dig, FastestCapabilityWins) {
    ToolCapabilities multi;
    multi.groupcaps["choppy"] = cap({{2, 2.0}}, 10, 1);
    multi.groupcaps["snappy"] = cap({{1, 0.9}}, 40, 1);
    DigParams d = get_dig_params({{"choppy", 2}, {"snappy", 1}}, multi);
    EXPECT_EQ(d.main_group, "snappy");
    EXPECT_DOUBLE_EQ(d.time, 0.9);
    EXPECT_EQ(d.wear, 65536u / 120);
}

// A fixed wear per use would not do: for 7 uses 65536 / 7 rounds down to 9362, which leaves 2
// after the seventh use and allows an eighth. That is why wear_for_uses also takes the wear so
// far.
TEST(Dig, ToolBreaksAfterExactlyItsUses) {
    // The wear is the tool's only state, so beyond 65536 uses each use still wears one.
    for (uint64_t uses : {1ull, 2ull, 3ull, 7ull, 20ull, 30ull, 65535ull, 65536ull, 100000ull}) {
        SCOPED_TRACE(uses);
        // Wear is a whole number and at least 1 per use, so 100000 uses still end after 65536.
        const uint64_t lasts = std::min<uint64_t>(uses, 65536);
        ItemStack tool("p:pick");
        uint64_t n = 0;
        while (!tool.empty()) {
            // For a single use this is the full 65536, which does not fit in 16 bits.
            uint32_t w = wear_for_uses(uses, tool.wear());
            ++n;
            tool.add_wear(w);
            // Ends the test as soon as the tool outlasts its uses. Without it, a wear of 0 would
            // keep the loop running forever.
            ASSERT_LE(n, lasts);
        }
        EXPECT_EQ(n, lasts);
    }
    // Zero uses mean no wear at all, not a division by zero.
    EXPECT_EQ(wear_for_uses(0, 0), 0u);
    // A worn tool of one use still breaks on its next use.
    EXPECT_EQ(wear_for_uses(1, 30000), 65536u - 30000u);
    // Levels far above the block never overflow the use count.
    DigParams d = get_dig_params({{"cracky", 3}}, pick(1, {{3, 1.0}}, 20, 60, 1));
    // Here the leveldiff is 60, and 20 * 3^60 is far beyond 64 bits. An overflowed count could
    // come out small and wear the tool quickly, so the wear has to stay at 0 or 1.
    EXPECT_TRUE(d.diggable);
    EXPECT_LE(d.wear, 1u);
}

// Each damage kind is scaled by the armor's rating in percent, the kinds are added up, and the sum
// is scaled by since / full_punch_interval held between 0 and 1. With fleshy 75 that is 6 * 0.75 =
// 4.5, rounded to 5. Negative and NaN times must give 0.
TEST(Hit, DamageFromKindsRatingsAndPunchInterval) {
    ToolCapabilities sword;
    sword.full_punch_interval = 0.8;
    sword.damage_groups = {{"fleshy", 6}, {"fire", 2}};
    struct Case {
        Groups armor;
        double since;
        int hp;
    };
    const Case cases[] = {
        {{{"fleshy", 100}}, 0.8, 6},  {{{"fleshy", 100}}, 10.0, 6},  // never more than full damage
        {{{"fleshy", 100}}, 0.4, 3},  // half the interval, half the damage
        {{{"fleshy", 50}}, 1.0, 3},   {{{"fleshy", 100}, {"fire", 100}}, 1.0, 8},
        {{{"fleshy", 75}}, 1.0, 5},   // 4.5 rounds up
        {{{"immortal", 1}}, 1.0, 0},  // no rating for the tool's kinds
        {{{"fleshy", 100}}, -1.0, 0}, {{{"fleshy", 100}}, std::nan(""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.since);
        EXPECT_EQ(get_hit_params(c.armor, sword, c.since).hp, c.hp);
    }
}

// A time of 2.0 is past the interval, so the hit has full strength and only the armor and the use
// count vary.
TEST(Hit, PunchAttackUsesWearOnlyWhenTheHitHurts) {
    ToolCapabilities sword;
    sword.full_punch_interval = 1.0;
    sword.damage_groups = {{"fleshy", 4}};
    sword.punch_attack_uses = 10;
    HitParams hit = get_hit_params({{"fleshy", 100}}, sword, 2.0);
    EXPECT_EQ(hit.hp, 4);
    EXPECT_EQ(hit.wear, 65536u / 10);
    EXPECT_EQ(get_hit_params({{"immortal", 1}}, sword, 2.0).wear, 0u);
    // The hit still hurts here, but a use count of 0 turns the wear off.
    sword.punch_attack_uses = 0;
    EXPECT_EQ(get_hit_params({{"fleshy", 100}}, sword, 2.0).wear, 0u);
}

TEST(Dig, EffectiveCapabilitiesAreTheItemsOwnElseTheHands) {
    Registry reg;
    reg.set_current_package("p");
    ItemDef lump;
    lump.name = "p:lump";
    reg.register_craftitem(lump);
    ItemDef tool;
    tool.name = "p:pick";
    tool.tool_capabilities = pick(1.0, {{3, 0.5}}, 20, 1, 3);
    reg.register_tool(tool);

    // The engine's default hand carries none.
    EXPECT_EQ(effective_tool_capabilities(ItemStack(), reg), ToolCapabilities{});

    // Registered only now, because the check above needs the default hand still in place. From
    // here on, an item without capabilities, an unregistered name and an empty stack all fall back
    // to this one.
    ItemDef hand;
    hand.name = "";
    hand.tool_capabilities = hand_caps();
    reg.register_item(hand);
    EXPECT_EQ(effective_tool_capabilities(ItemStack("p:lump"), reg), hand_caps());
    EXPECT_EQ(effective_tool_capabilities(ItemStack("p:unknown"), reg), hand_caps());
    EXPECT_EQ(effective_tool_capabilities(ItemStack(), reg), hand_caps());
    EXPECT_EQ(effective_tool_capabilities(ItemStack("p:pick"), reg), *tool.tool_capabilities);
}

}  // namespace
}  // namespace tessera
