// Chests in generated dungeons and their fill: how many, where, with what, and the same again
// for the same seed.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/random.h"
#include "engine/host/game.h"
#include "engine/mapgen/mapgen.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/dungeon_loot/dungeon_loot.h"
#include "tests/support/test_game.h"

namespace tessera::dungeon_loot {
namespace {

// Lists the filled slots of the chest at p as slot number, counted from 1, and item string. With
// the slot in the text, two chests holding the same stacks in different slots compare as
// different. A cell without metadata gives the same empty list as an empty chest.
std::vector<std::string> contents(TestGame& tg, Pos p) {
    std::vector<std::string> out;
    const NodeMeta* meta = tg.server().world().find_meta(p);
    if (!meta) return out;
    const auto list = meta->inventory().get_list("main");
    for (size_t i = 0; i < list.size(); ++i)
        if (!list[i].empty()) out.push_back(std::to_string(i + 1) + " " + list[i].to_string());
    return out;
}

// Fills a single chest at P by calling populate_chest directly with a generator seeded by the
// test, so room detection and chunk generation play no part in the results. The game is a member
// with an initializer, so it is ready when the constructor body places the chest.
class Fill : public ::testing::Test {
protected:
    Fill() {
        tg.emerge({-16, -16, -16}, {15, 15, 15});
        tg.server().world().set_node(P, Node{"default:chest"});
    }
    DungeonLoot& loot() { return tg.game().get<DungeonLoot>(); }
    // Only the given entries in the registry.
    void only(std::vector<LootDef> defs) {
        // Drops the base entries put there by load(). The new ones still pass the registration
        // check, so a faulty entry would be missing from the test, not merely wrong.
        loot().registered_loot.clear();
        loot().register_(defs);
    }
    std::vector<ItemStack> stacks() {
        std::vector<ItemStack> out;
        for (const ItemStack& s : tg.server().world().get_meta(P).inventory().get_list("main"))
            if (!s.empty()) out.push_back(s);
        return out;
    }
    static constexpr Pos P{0, 10, 0};
    TestGame tg{{.packages = {"default", "dungeon_loot"}, .mg_name = "singlenode"}};
};

// At height 10 an ice room is offered 12 base entries: the 11 without limits, and snow. That is
// more than 8, so the limit on entries comes into play.
TEST_F(Fill, AtMostEightEntriesEachAtMostOnceFromWhatIsOffered) {
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        // The counts below are for one fill, so each seed starts with the chest placed anew.
        tg.server().world().set_node(P, Node{"default:chest"});
        PcgRandom rng(seed);
        loot().populate_chest(P, rng, "ice");
        const auto got = stacks();
        EXPECT_LE(got.size(), 8u);
        std::set<std::string> names;
        for (const ItemStack& s : got) {
            // The insertion reports false for a name seen before. The base tools have no count
            // range and come one at a time, so none of them repeats a name by being split into
            // stacks.
            EXPECT_TRUE(names.insert(s.name()).second) << s.to_string();
            // At 10 an ice room is offered neither sand, dirt, cactus nor the deep blocks.
            for (const char* never : {"default:sand", "default:dirt", "default:cactus", "default:mese"})
                EXPECT_NE(s.name(), never);
        }
    }
}

TEST_F(Fill, ToolsAndSingleItemsComeAsStacksOfTheirOwn) {
    // Makes the apple an ordinary item that cannot stack, next to the pick, which is a tool.
    tg.server().registry().override_item("default:apple", [](ItemDef& d) { d.stack_max = 1; });
    // A draw divided by 1000 is at most 1, so chance 1 yields on every draw, and equal ends fix
    // the count. The amounts checked below therefore do not depend on the seed.
    only({{.name = "default:pick_stone", .chance = 1, .count = Range{3, 3}},
          {.name = "default:apple", .chance = 1, .count = Range{2, 2}},
          {.name = "default:coal_lump", .chance = 1, .count = Range{5, 5}}});
    PcgRandom rng(7);
    loot().populate_chest(P, rng, "normal");
    std::map<std::string, int> stacks_of;
    for (const ItemStack& s : stacks()) {
        ++stacks_of[s.name()];
        if (s.name() == "default:pick_stone") {
            EXPECT_EQ(s.count(), 1u);
            // The wear is drawn at random, so the test checks its range, both ends included, and
            // no exact value.
            EXPECT_GE(s.wear(), 13107);
            EXPECT_LE(s.wear(), 49151);
        }
        if (s.name() == "default:coal_lump") {
            EXPECT_EQ(s.count(), 5u);
        }
    }
    // A count of 3 picks gives three stacks of one, while 5 coal lumps share one stack. A name
    // missing from the map reads as 0 and fails the comparison.
    EXPECT_EQ(stacks_of["default:pick_stone"], 3);
    EXPECT_EQ(stacks_of["default:apple"], 2);
    EXPECT_EQ(stacks_of["default:coal_lump"], 1);
}

TEST_F(Fill, AnUnknownItemIsSkippedWithAWarning) {
    // Registration refuses an empty name but does not look the item up, so an unknown item gets
    // into the registry and is noticed when a chest is filled.
    only({{.name = "nothing:here", .chance = 1}, {.name = "default:flint", .chance = 1}});
    PcgRandom rng(3);
    loot().populate_chest(P, rng, "normal");
    EXPECT_TRUE(tg.logged("Registered loot item nothing:here does not exist"));
    // Stops the test here if the chest is empty, as the next line reads the first stack.
    ASSERT_EQ(stacks().size(), 1u);
    EXPECT_EQ(stacks()[0].name(), "default:flint");
}

TEST_F(Fill, AFullChestLeavesTheRestOutWithOneWarning) {
    // The 40 swords need a slot apiece and 32 fit, leaving 8 out. One entry may thus fill far more
    // than 8 slots: the limit per chest applies to entries, not to stacks.
    only({{.name = "default:sword_wood", .chance = 1, .count = Range{40, 40}}});
    PcgRandom rng(5);
    loot().populate_chest(P, rng, "normal");
    EXPECT_EQ(stacks().size(), 32u);
    int warnings = 0;
    // Counts the matching lines because the number matters: one warning for the entry, not one for
    // each of the 8 swords left out.
    for (const std::string& line : tg.log_lines())
        if (line.find("has no room for default:sword_wood") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
}

// A draw of 0 divided by 1000 is 0, which is still at most a chance of 0.
TEST_F(Fill, ChanceZeroStillYieldsNowAndThen) {
    only({{.name = "default:flint", .chance = 0}});
    int yields = 0;
    for (uint64_t seed = 0; seed < 20000; ++seed) {
        tg.server().world().set_node(P, Node{"default:chest"});
        PcgRandom rng(seed);
        loot().populate_chest(P, rng, "normal");
        // Without a count an entry gives one item, so a yield adds exactly one stack to the sum.
        yields += static_cast<int>(stacks().size());
    }
    // About 20 in 20000 (1 in 1001).
    EXPECT_GT(yields, 5);
    // The seeds are fixed, so the sum is the same on each run; the wide limits leave room for the
    // generator's own spread.
    EXPECT_LT(yields, 50);
}

TEST(PositionSeed, DiffersFromCellToCellAndFollowsTheWorldSeed) {
    TestGame a{{.packages = {"default", "dungeon_loot"}, .mg_name = "singlenode", .seed = 1}};
    TestGame b{{.packages = {"default", "dungeon_loot"}, .mg_name = "singlenode", .seed = 2}};
    const DungeonLoot& la = a.game().get<DungeonLoot>();
    const DungeonLoot& lb = b.game().get<DungeonLoot>();
    std::set<uint64_t> seeds;
    int same = 0;
    for (int x = -20; x < 20; ++x) {
        // Gives 40 cells that differ on all three axes, from (-140, -70, -60) to (133, -31, 57).
        const Pos p{x * 7, -50 + x, 3 * x};
        seeds.insert(la.position_seed(p));
        if (la.position_seed(p) == lb.position_seed(p)) ++same;
        // Asking again must not move any state along, or a chest's fill would depend on how often
        // its seed was read.
        EXPECT_EQ(la.position_seed(p), la.position_seed(p));
    }
    // Up to 4 repeats among the 40 seeds are tolerated, and up to 2 cells with equal seeds in both
    // worlds.
    EXPECT_GT(seeds.size(), 35u);
    EXPECT_LT(same, 3);
}

// Chunks of a generated world: positions of the chests in them and their contents.
std::map<std::string, std::vector<std::string>> chests_of(TestGame& tg, int chunks) {
    std::map<std::string, std::vector<std::string>> out;
    // Looked up once, because the scan compares 80 x 80 x 80 = 512000 cells a chunk by id.
    const ContentId chest = tg.server().registry().id_of("default:chest");
    for (int i = 0; i < chunks; ++i) {
        // Lays the chunks out in rows of four along x, all at heights -112 to -33. Chunk 5, for
        // example, starts at x 48, z 48.
        const Pos minp{-32 + 80 * (i % 4), -112, -32 + 80 * (i / 4)};
        tg.emerge(minp, minp + Pos{79, 79, 79});
        for (int z = minp.z; z < minp.z + 80; ++z)
            for (int y = minp.y; y < minp.y + 80; ++y)
                for (int x = minp.x; x < minp.x + 80; ++x)
                    if (tg.server().world().get_raw({x, y, z}).id == chest) {
                        const Pos p{x, y, z};
                        // Position and param2 go into the key, so comparing two maps checks place,
                        // facing and contents together. The test below reads the four numbers back
                        // from this text.
                        std::string key = std::to_string(x) + "," + std::to_string(y) + "," +
                                          std::to_string(z) + " " +
                                          std::to_string(tg.server().world().get_raw(p).param2);
                        out[key] = contents(tg, p);
                    }
    }
    return out;
}

TEST(ChunkChests, SameSeedSameChestsAtMostTwoAChunkInRooms) {
    const TestGameOptions opts{.packages = {"default", "dungeon_loot", "stairs"},
                               .mg_name = "biomes", .seed = 42};
    TestGame a{opts}, b{opts};
    const auto first = chests_of(a, 8);
    EXPECT_EQ(first, chests_of(b, 8));
    // With no chests at all, the comparison above and the loops below would pass without checking
    // anything.
    ASSERT_FALSE(first.empty());
    std::map<std::pair<int, int>, int> per_chunk;
    for (const auto& [key, stacks] : first) {
        int x, y, z, facing;
        ASSERT_EQ(std::sscanf(key.c_str(), "%d,%d,%d %d", &x, &y, &z, &facing), 4);
        // Undoes the -32 offset of the scan: x 47 falls in column 0 and x 48 in column 1. Scanned
        // cells start at -32, so the sum is never negative and the division rounds down.
        ++per_chunk[{(x + 32) / 80, (z + 32) / 80}];
        EXPECT_LE(stacks.size(), 8u) << key;
        // Its back against a wall: the cell behind the chest is wall-like.
        static constexpr Pos BACK[] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}};
        // Facing 1, for instance, looks at the cell one step towards +x from the chest.
        const Node behind = a.server().world().get_node(Pos{x, y, z} + BACK[facing]);
        EXPECT_NE(behind.name, "air") << key;
        EXPECT_NE(behind.name, "ignore") << key;
    }
    // Chunks without a chest have no entry here, so this checks the upper limit alone.
    for (const auto& [chunk, n] : per_chunk) EXPECT_LE(n, 2);
}

TEST(ChunkChests, NoNoticesNoChests) {
    TestGame tg{{.packages = {"default", "dungeon_loot"}, .mg_name = "flat", .seed = 42}};
    EXPECT_TRUE(chests_of(tg, 2).empty());
}

}  // namespace
}  // namespace tessera::dungeon_loot
