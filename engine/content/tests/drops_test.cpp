/*
 * Checks which stacks get_node_drops hands out for a dug node, and how many random draws it takes
 * to decide. Most tests build a drop table from entry and table_node and dig with a
 * SequenceRandom, whose scripted draws and call count make each roll visible. Two tests use a
 * seeded PcgRandom instead, one to measure long-run chances and one to show that equal seeds give
 * equal drops. Entries are worked through in order, so their position in a table is part of what
 * is tested.
 */
#include "engine/content/drops.h"

#include <gtest/gtest.h>

#include "engine/content/tests/print.h"
#include "engine/core/random.h"

namespace tessera {
namespace {

using Drops = std::vector<ItemStack>;

// The default rarity of 1 always passes and takes no draw, and an empty tools list accepts every
// tool. An entry made with the defaults therefore drops whenever the item limit still allows it.
DropEntry entry(std::vector<std::string> items, double rarity = 1,
                std::vector<std::string> tools = {}) {
    DropEntry e;
    e.items = std::move(items);
    e.rarity = rarity;
    e.tools = std::move(tools);
    return e;
}

// The kind has to be set along with the entries, as a fresh NodeDef drops itself.
NodeDef table_node(int max_items, std::vector<DropEntry> entries) {
    NodeDef def;
    def.name = "p:ore";
    def.drop.kind = DropSpec::Kind::Table;
    def.drop.max_items = max_items;
    def.drop.items = std::move(entries);
    return def;
}

// A default drop gives the node, an item string may carry a count, and nothing() gives an empty
// list. None of them may touch the generator, or plain blocks would shift the rolls of later ones.
TEST(Drops, SelfAndSimple) {
    SequenceRandom rng;
    NodeDef def;
    def.name = "p:stone";
    EXPECT_EQ(get_node_drops(def, {"p:stone"}, "", rng), Drops{ItemStack("p:stone")});
    def.drop = DropSpec::item("p:cobble 2");
    EXPECT_EQ(get_node_drops(def, {"p:stone"}, "", rng), Drops{ItemStack("p:cobble", 2)});
    def.drop = DropSpec::nothing();
    EXPECT_TRUE(get_node_drops(def, {"p:stone"}, "", rng).empty());
    EXPECT_EQ(rng.calls(), 0u);
}

// A draw of 1 is a hit. With draws 3 and 1 the diamond misses and the coal hits; with 5 and 2 both
// miss and the cobble drops without a third draw. After a hit the limit of 1 is reached, so the
// entries behind it are not rolled.
TEST(Drops, ChanceListTakesOneEntryByRarity) {
    // A chance list: rare first, the last entry without rarity as the fallback.
    const NodeDef def =
        table_node(1, {entry({"p:diamond"}, 5), entry({"p:coal 2"}, 2), entry({"p:cobble"})});
    struct Case {
        std::initializer_list<int> draws;
        Drops expected;
        size_t calls;
    };
    const Case cases[] = {
        {{1}, {ItemStack("p:diamond")}, 1},
        {{3, 1}, {ItemStack("p:coal", 2)}, 2},
        {{5, 2}, {ItemStack("p:cobble")}, 2},
    };
    for (const auto& c : cases) {
        SequenceRandom rng(c.draws);
        EXPECT_EQ(get_node_drops(def, {"p:ore"}, "", rng), c.expected);
        EXPECT_EQ(rng.calls(), c.calls);
    }
}

// The first entry yields two stacks but counts once, so a limit of 2 still lets p:c through and
// cuts off p:d. A limit of -1 means no limit, and 0 means no drops.
TEST(Drops, MaxItemsCountsEntriesNotStacks) {
    SequenceRandom rng;
    const NodeDef two = table_node(2, {entry({"p:a", "p:b"}), entry({"p:c"}), entry({"p:d"})});
    EXPECT_EQ(get_node_drops(two, {"p:ore"}, "", rng),
              (Drops{ItemStack("p:a"), ItemStack("p:b"), ItemStack("p:c")}));
    const NodeDef unlimited = table_node(-1, {entry({"p:a"}), entry({"p:c"}), entry({"p:d"})});
    EXPECT_EQ(get_node_drops(unlimited, {"p:ore"}, "", rng).size(), 3u);
    const NodeDef none = table_node(0, {entry({"p:a"})});
    EXPECT_TRUE(get_node_drops(none, {"p:ore"}, "", rng).empty());
}

// A plain filter must equal the tool's name, while one starting with "~" matches anywhere in it,
// so q:big_shovel passes "~shovel". With a limit of 1 the first entry that accepts the tool wins,
// and p:rubble catches the rest.
TEST(Drops, ToolFilters) {
    const NodeDef def = table_node(1, {entry({"p:gem"}, 1, {"p:pick_diamond"}),
                                       entry({"p:dust"}, 1, {"~shovel"}), entry({"p:rubble"})});
    struct Case {
        const char* tool;
        const char* drop;
    };
    const Case cases[] = {
        {"p:pick_diamond", "p:gem"},  {"p:pick_diamond_x", "p:rubble"},  // exact names only
        {"p:shovel_steel", "p:dust"}, {"q:big_shovel", "p:dust"},       {"", "p:rubble"},
    };
    for (const auto& c : cases) {
        SequenceRandom rng;
        EXPECT_EQ(get_node_drops(def, {"p:ore"}, c.tool, rng), Drops{ItemStack(c.drop)}) << c.tool;
    }
}

TEST(Drops, RarityIsDrawnBeforeTheToolFilter) {
    // The draw is taken even when the tool then fails, so a tool never shifts later draws.
    const NodeDef def = table_node(-1, {entry({"p:gem"}, 4, {"p:special"}), entry({"p:x"}, 4)});
    // One draw for each entry: the first is spent on p:gem although p:other may not have it, and
    // the second lets p:x drop.
    SequenceRandom rng{1, 1};
    EXPECT_EQ(get_node_drops(def, {"p:ore"}, "p:other", rng), Drops{ItemStack("p:x")});
    EXPECT_EQ(rng.calls(), 2u);
}

TEST(Drops, AFractionalRarityKeepsItsChance) {
    // 1 in 17/3 is 3 in 17; each entry is rolled on its own.
    const NodeDef def = table_node(-1, {entry({"p:a"}, 17.0 / 3), entry({"p:b"}, 34.0 / 3)});
    PcgRandom rng(3);
    int a = 0, b = 0;
    // Gives whole expected counts: 34000 * 3 / 17 = 6000 for p:a and 3000 for p:b. Rounding the
    // rarity 17/3 to 6 would give about 5667 of p:a, outside the tolerance of 250.
    constexpr int DIGS = 34000;
    for (int i = 0; i < DIGS; ++i)
        for (const ItemStack& st : get_node_drops(def, {"p:ore"}, "", rng))
            (st.name() == "p:a" ? a : b) += 1;
    EXPECT_NEAR(a, DIGS * 3 / 17, 250);
    EXPECT_NEAR(b, DIGS * 3 / 34, 200);
}

// The paramtype2 decides how many high bits of param2 are palette. For 0xAB, color keeps the whole
// byte, colorfacedir the top three bits (0xA0) and colorwallmounted the top five (0xA8). The low
// bits hold the rotation and must not leak into the item.
TEST(Drops, InheritColorCopiesThePaletteBits) {
    struct Case {
        const char* paramtype2;
        uint8_t param2;
        std::optional<int> index;
    };
    const Case cases[] = {
        {"color", 0xAB, 0xAB},
        {"colorfacedir", 0xAB, 0xA0},
        {"colorwallmounted", 0xAB, 0xA8},
        {"facedir", 0xAB, std::nullopt},
        {"", 0xAB, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paramtype2);
        NodeDef def = table_node(-1, {entry({"p:tile 2", "p:extra"})});
        // The flag belongs to the entry, so both of its stacks must carry the index.
        def.drop.items[0].inherit_color = true;
        def.paramtype2 = c.paramtype2;
        SequenceRandom rng;
        Drops drops = get_node_drops(def, {"p:tile", 0, c.param2}, "", rng);
        // Stops here on a wrong count; with no drops the loop below would check nothing.
        ASSERT_EQ(drops.size(), 2u);
        for (const auto& d : drops) {
            if (c.index) {
                EXPECT_EQ(d.meta().get_int("palette_index"), *c.index);
            } else {
                EXPECT_FALSE(d.meta().contains("palette_index"));
            }
        }
    }
    // Without inherit_color nothing is copied.
    NodeDef plain = table_node(-1, {entry({"p:tile"})});
    plain.paramtype2 = "color";
    SequenceRandom rng;
    EXPECT_TRUE(get_node_drops(plain, {"p:tile", 0, 7}, "", rng)[0].meta().empty());
}

TEST(Drops, FixedSeedGivesTheSameDropsEveryTime) {
    const NodeDef def = table_node(-1, {entry({"p:a"}, 3), entry({"p:b"}, 7), entry({"p:c"}, 2)});
    // Each call seeds a new generator, so the two runs share no state and must agree dig by dig,
    // order included.
    auto run = [&] {
        PcgRandom rng(1234);
        std::vector<Drops> all;
        for (int i = 0; i < 50; ++i) all.push_back(get_node_drops(def, {"p:ore"}, "", rng));
        return all;
    };
    const auto first = run();
    EXPECT_EQ(run(), first);
    size_t a = 0;
    for (const auto& d : first)
        for (const auto& s : d) a += s.name() == "p:a";
    // With a chance of 1 in 3, p:a should appear in some of the 50 digs but not in all. This rules
    // out runs that match only because nothing is random.
    EXPECT_GT(a, 0u);
    EXPECT_LT(a, 50u);
}

}  // namespace
}  // namespace tessera
