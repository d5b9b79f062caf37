/*
 * Checks the farming content as the rest of the game meets it: what nodes drop, what items do when
 * eaten or burned, what a recipe yields, and what reaches dungeon loot and map generation. The
 * fixture builds a new game for each test, so no test depends on changes made by another. Drops
 * are random, so those tests roll 400 times from a fixed seed and judge the collected results
 * instead of a single roll.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/content/craft.h"
#include "engine/content/definitions.h"
#include "engine/core/random.h"
#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/registries.h"
#include "mods/dungeon_loot/dungeon_loot.h"
#include "mods/farming/tests/farm_world.h"

namespace tessera::farming_test {
namespace {

using Content = FarmWorld;

TEST_F(Content, GrassGivesAWheatSeedOrGrassNeverBoth) {
    PcgRandom rng(7);
    for (const char* name : {"default:grass_1", "default:grass_5", "default:junglegrass"}) {
        SCOPED_TRACE(name);
        std::set<std::string> seen;
        for (int i = 0; i < 400; ++i) {
            auto drops = g.drops(name, rng);
            // Exactly one stack per roll is what rules out getting both; the set of names checked
            // after the loop then shows that both outcomes do occur.
            ASSERT_EQ(drops.size(), 1u);
            seen.insert(drops[0].name());
        }
        EXPECT_EQ(seen.size(), 2u);
        EXPECT_TRUE(seen.count(name == std::string("default:junglegrass") ? "farming:seed_cotton"
                                                                          : "farming:seed_wheat"));
    }
}

TEST_F(Content, ARipeCropGivesOneOfEachAndMaybeAnother) {
    PcgRandom rng(11);
    const NodeDef& ripe = *s().registry().find_node("farming:wheat_8");
    int extra = 0;
    for (int i = 0; i < 400; ++i) {
        int wheat = 0, seeds = 0;
        // Whatever is not wheat counts as a seed here.
        for (const ItemStack& st : g.drops(ripe.name, rng))
            (st.name() == "farming:wheat" ? wheat : seeds) += 1;
        EXPECT_GE(wheat, 1);
        EXPECT_GE(seeds, 1);
        extra += wheat - 1;
    }
    // A second wheat at one chance in two gives about 200 over 400 crops, with a standard
    // deviation of 10, so both bounds lie six deviations from the middle.
    EXPECT_GT(extra, 140);
    EXPECT_LT(extra, 260);
}

TEST_F(Content, TheCarrotIsTheEatableOne) {
    const ItemDef& carrot = *s().registry().find_item("farming:carrot");
    EXPECT_TRUE(carrot.on_use);
    EXPECT_EQ(carrot.group("flammable"), 2);
    EXPECT_EQ(carrot.group("food_carrot"), 1);
    EXPECT_EQ(s().registry().owner_of("farming:carrot"), "farming");
    for (const char* food : {"farming:bread", "farming:carrot_gold"})
        EXPECT_TRUE(s().registry().find_item(food)->on_use) << food;
    EXPECT_FALSE(s().registry().find_item("farming:flour")->on_use);
    // Eaten, the carrot leaves its seed in the emptied stack.
    auto left = carrot.on_use(ItemStack("farming:carrot"), ann, PointedThing{});
    // The result is optional, so it must be present before the next line dereferences it.
    ASSERT_TRUE(left);
    EXPECT_EQ(*left, ItemStack("farming:seed_carrot"));
}

TEST_F(Content, StrawShapesBurnAndFourWheatMakeFlour) {
    for (const char* name : {"farming:straw", "stairs:stair_straw", "stairs:slab_straw",
                             "stairs:stair_inner_straw", "stairs:stair_outer_straw"})
        EXPECT_GT(g.burn(name), 0) << name;
    EXPECT_EQ(s().registry().find_item("stairs:stair_inner_straw")->description,
              "Inner Straw Stair");
    const std::string wheat = "farming:wheat";
    EXPECT_EQ(g.craft({{wheat, wheat}, {wheat, wheat}}).item, ItemStack("farming:flour"));
}

TEST_F(Content, LootAndWildCotton) {
    const auto& loot = g.game().get<dungeon_loot::DungeonLoot>().registered_loot;
    int ours = 0;
    for (const auto& e : loot) {
        // With a start of 0, rfind can match at index 0 alone, which makes this a prefix test.
        if (e.name.rfind("farming:", 0) != 0) continue;
        ++ours;
        if (e.name == "farming:seed_cotton")
            EXPECT_EQ(e.types, std::vector<std::string>{"normal"});
        else
            EXPECT_FALSE(e.types);
    }
    // Without this count the loop would also pass if no farming entry were registered.
    EXPECT_EQ(ours, 4);
    const auto& reg = s().mapgen().registries();
    auto id = reg.get_decoration_id("farming:cotton_wild");
    // The id is optional and indexes the decoration list below, so a missing one has to stop the
    // test here.
    ASSERT_TRUE(id);
    const DecorationDef& d = reg.registered_decorations()[*id];
    EXPECT_EQ(d.biomes, std::vector<std::string>{"savanna"});
    EXPECT_EQ(d.decoration, std::vector<std::string>{"farming:cotton_wild"});
}

}  // namespace
}  // namespace tessera::farming_test
