// Loading: the settings and their thresholds, the wood check, the cart list, the cobweb, and
// the treasure cascade.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/content/craft.h"
#include "engine/content/item_stack.h"
#include "engine/core/random.h"
#include "engine/objects/object_table.h"
#include "mods/MAPGEN/wrx_railcorridors/tests/corridors_fixture.h"

namespace tessera::wrx_railcorridors {
namespace {

// Checks what loading the package leaves behind and the functions that work from it. Most tests
// start a game from corridor_options() with a few keys changed, then read settings(), the registry
// or the captured log. The threshold and treasure tests call their functions directly, without a
// game. Where randomness matters, a second generator with the same seed or a scripted list of
// draws shows exactly how many draws were taken.
TEST(Thresholds, ProbabilitiesBecomeFlooredThresholdsAgainstRawDraws) {
    struct Case {
        double p;
        int threshold;
    };
    // The threshold is p * 32767 rounded down: 0.5 gives 16383.5 and so 16383, and 0.04 gives
    // 1310.68 and so 1310.
    const Case cases[] = {{0, 0}, {1, 32767}, {0.5, 16383}, {0.33333, 10922}, {0.04, 1310},
                          {0.55, 18021}};
    for (const Case& c : cases) EXPECT_EQ(probability_threshold(c.p), c.threshold) << c.p;
    // Above 1 every raw draw (0..32767) is below the threshold; below 0 none is.
    EXPECT_GT(probability_threshold(1.5), 32767);
    // Here p * 32767 is far outside the range of int, where a plain conversion from double is
    // undefined, so the result has to stay ordered even for such values.
    EXPECT_GT(probability_threshold(1e300), 32767);
    EXPECT_LE(probability_threshold(-0.1), 0);
    EXPECT_LE(probability_threshold(-1e300), 0);
}

TEST(Settings, DefaultsGiveThePartsThresholds) {
    TestGame tg(corridor_options());
    const Settings& s = tg.game().get<WrxRailcorridors>().settings();
    // The expected values are thresholds, not probabilities: fork's 1310 and damage's 18021 are
    // what 0.04 and 0.55 give in the table above.
    EXPECT_EQ(s.chunk_threshold, 10922);
    EXPECT_EQ(s.torch_threshold, 16383);
    EXPECT_EQ(s.up_or_down_threshold, 6553);
    EXPECT_EQ(s.fork_threshold, 1310);
    EXPECT_EQ(s.chest_threshold, 1638);
    EXPECT_EQ(s.cart_threshold, 1638);
    EXPECT_EQ(s.damage_threshold, 18021);
    EXPECT_EQ(s.way_min, 4);
    EXPECT_EQ(s.way_max, 7);
    EXPECT_EQ(s.height_min, -30900);
    EXPECT_EQ(s.height_max, -30);
    EXPECT_TRUE(s.place_cobwebs);
    EXPECT_TRUE(s.place_mob_spawners);
    EXPECT_FALSE(s.chaos);
    EXPECT_TRUE(s.heights_valid);
}

TEST(Settings, TextsThatAreNotNumbersKeepTheDefaultWithAWarningNamingTheKey) {
    struct Case {
        const char* key;
        const char* text;
    };
    // The whole text must be a number. "7 sections" and "0,5" both begin with one, and reading
    // only that part would turn the chest probability into 0.
    const Case cases[] = {{"wrx_railcorridors_probability_fork", "often"},
                          {"wrx_railcorridors_way_max", "7 sections"},
                          {"wrx_railcorridors_height_max", ""},
                          {"wrx_railcorridors_probability_chest", "0,5"}};
    for (const Case& c : cases) {
        TestGame tg(corridor_options({{c.key, c.text}}));
        const Settings& s = tg.game().get<WrxRailcorridors>().settings();
        // All four fields are compared in every round, so a bad text must also leave the other
        // keys at their defaults.
        EXPECT_EQ(s.fork_threshold, 1310) << c.key;
        EXPECT_EQ(s.way_max, 7) << c.key;
        EXPECT_EQ(s.height_max, -30) << c.key;
        EXPECT_EQ(s.chest_threshold, 1638) << c.key;
        EXPECT_TRUE(tg.logged(c.key)) << c.key;
    }
}

TEST(Settings, YesNoKeysChangeOnlyWhenSet) {
    // Both keys are set against their defaults, chaos being off and cobwebs on, so neither result
    // can come from a key that was ignored.
    TestGame on(corridor_options({{"wrx_railcorridors_chaos", "yes"},
                                  {"wrx_railcorridors_place_cobwebs", "no"}}));
    EXPECT_TRUE(on.game().get<WrxRailcorridors>().settings().chaos);
    EXPECT_FALSE(on.game().get<WrxRailcorridors>().settings().place_cobwebs);
    // A text that is neither yes nor no counts as not set.
    TestGame junk(corridor_options({{"wrx_railcorridors_chaos", "maybe"}}));
    EXPECT_FALSE(junk.game().get<WrxRailcorridors>().settings().chaos);
}

TEST(Settings, WayLengthsAreRoundedDownAndAnInvertedPairTakesBothDefaults) {
    TestGame frac(corridor_options(
        {{"wrx_railcorridors_way_min", "2.9"}, {"wrx_railcorridors_way_max", "5.5"}}));
    EXPECT_EQ(frac.game().get<WrxRailcorridors>().settings().way_min, 2);
    EXPECT_EQ(frac.game().get<WrxRailcorridors>().settings().way_max, 5);
    // The pair is not swapped into 3 to 9, nor is just one end replaced: 9 above 3 discards both
    // values for 4 and 7.
    TestGame inverted(corridor_options(
        {{"wrx_railcorridors_way_min", "9"}, {"wrx_railcorridors_way_max", "3"}}));
    EXPECT_EQ(inverted.game().get<WrxRailcorridors>().settings().way_min, 4);
    EXPECT_EQ(inverted.game().get<WrxRailcorridors>().settings().way_max, 7);
    EXPECT_TRUE(inverted.logged("wrx_railcorridors_way_min 9 lies above"));
}

TEST(Settings, AHeightMinimumAboveTheMaximumMeansNoSystems) {
    // A probability of 2 puts the chunk threshold above every raw draw, so chance cannot be the
    // reason that no system appears.
    TestGame tg(corridor_options({{"wrx_railcorridors_height_min", "-10"},
                                  {"wrx_railcorridors_height_max", "-100"},
                                  {"wrx_railcorridors_probability_railcaves_in_mapchunk", "2"}}));
    auto& rc = tg.game().get<WrxRailcorridors>();
    EXPECT_FALSE(rc.settings().heights_valid);
    EXPECT_TRUE(tg.logged("no rail corridors are made"));
    // A chunk reaching over both ends takes no draw beyond the re-seeding.
    rc.on_generated({-40, -200, -40}, {39, 100, 39}, 5);
    // on_generated() re-seeds from its last argument. If the next raw value equals the first one
    // of a new generator with seed 5, nothing was drawn in between.
    ClassicRandom fresh(5);
    EXPECT_EQ(rc.pr().next_raw(), fresh.next_raw());
}

TEST(Woods, TheTableMustAddUpTo1000UnlessAWoodFunctionIsSet) {
    TestGame tg(corridor_options());
    auto& rc = tg.game().get<WrxRailcorridors>();
    EXPECT_NO_THROW(rc.check_woods());
    // The last entry's chance drops from 2 to 1, which takes the sum from 1000 to 999.
    rc.corridor_woods.back().chance = 1;
    try {
        rc.check_woods();
        // FAIL() returns from the test instead of throwing, so the handler below does not swallow
        // it.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "Rail corridor wood chances add up to 999 per mille! (should be 1000 per "
                     "mille)");
    }
    rc.corridor_woods_function = [](Pos, const Node&) {
        return std::pair<std::string, std::string>{"default:wood", "default:fence_wood"};
    };
    // The table still adds up to 999 here; the function alone makes the check pass.
    EXPECT_NO_THROW(rc.check_woods());
}

TEST(Woods, EveryConfiguredNameIsARegisteredBlockKindNotAnAlias) {
    TestGame tg(corridor_options());
    auto& rc = tg.game().get<WrxRailcorridors>();
    const Registry& reg = tg.server().registry();
    std::vector<std::string> names = {rc.nodes.dirt, rc.nodes.chest, rc.nodes.torch_floor,
                                      rc.nodes.torch_wall, rc.nodes.cobweb};
    for (const CorridorWood& w : rc.corridor_woods) {
        names.push_back(w.wood);
        names.push_back(w.post);
    }
    for (const std::string& n : names) {
        // Fatal, since the ground content check below dereferences the result.
        ASSERT_NE(reg.find_node(n), nullptr) << n;
        // An alias would resolve to another name, and comparing it with the name read back from a
        // cell would then fail.
        EXPECT_EQ(reg.resolve(n), n) << n;
        // Planks, posts and the chest must not be ground content; dirt, cobweb and the two torches
        // are exempt.
        EXPECT_FALSE(reg.find_node(n)->is_ground_content && n != rc.nodes.dirt &&
                     n != rc.nodes.cobweb && n != rc.nodes.torch_floor &&
                     n != rc.nodes.torch_wall)
            << n << " would be carved";
    }
}

TEST(Carts, TheCartListHoldsTheCartOnlyWhenTheCartsPackageIsLoaded) {
    TestGame with(corridor_options());
    EXPECT_EQ(with.game().get<WrxRailcorridors>().carts, std::vector<std::string>{"carts:cart"});
    TestGameOptions o = corridor_options();
    // The package has to leave the list before the game is constructed from these options.
    std::erase(o.packages, "carts");
    TestGame without(o);
    EXPECT_TRUE(without.game().get<WrxRailcorridors>().carts.empty());
    // No rail kind: no rails are written, and no cart rails are tried.
    without.emerge({-16, -16, -16}, {15, 15, 15});
    auto& rc = without.game().get<WrxRailcorridors>();
    rc.InitRandomizer(1);
    EXPECT_FALSE(rc.PlaceRail({0, 0, 0}, 0));
    // The box was emerged first, so an untouched cell reads as air; an ungenerated one would read
    // as ignore.
    EXPECT_EQ(without.server().world().get_node({0, 0, 0}).name, "air");
}

TEST(Cobweb, ANonSpreadingSlowLiquidThatDropsString) {
    TestGame tg(corridor_options());
    const Registry& reg = tg.server().registry();
    const NodeDef* web = reg.find_node("mobs:cobweb");
    ASSERT_NE(web, nullptr);
    // The mobs: prefix does not decide the owner; the package that registered the block does.
    EXPECT_EQ(reg.owner_of("mobs:cobweb"), "wrx_railcorridors");
    EXPECT_EQ(web->drawtype, "plantlike");
    EXPECT_DOUBLE_EQ(web->visual_scale, 1.2);
    EXPECT_FALSE(web->walkable);
    EXPECT_TRUE(web->sunlight_propagates);
    // The web is a liquid source so that it slows whoever moves through it. Range 0 and itself as
    // the flowing form keep it from spreading.
    EXPECT_EQ(web->liquidtype, LiquidType::Source);
    EXPECT_EQ(web->liquid_viscosity, 11);
    EXPECT_EQ(web->liquid_range, 0);
    EXPECT_FALSE(web->liquid_renewable);
    EXPECT_EQ(web->liquid_alternative_flowing, "mobs:cobweb");
    EXPECT_EQ(web->group("disable_jump"), 1);
    EXPECT_EQ(web->group("snappy"), 1);
    const auto drops = tg.server().objects().node_drops(Node{"mobs:cobweb"});
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].to_string(), "farming:string");

    // The liquid flow leaves it where it is.
    tg.emerge({-16, -16, -16}, {15, 15, 15});
    tg.fill({-3, -1, -3}, {3, -1, 3}, "default:stone");
    // The web hangs with two air cells between it and the floor, room into which a spreading
    // liquid would run.
    tg.server().world().set_node({0, 2, 0}, Node{"mobs:cobweb"});
    tg.step(0.5, 20);
    // Twenty steps of half a second give the flow 10 s. Expecting exactly one position rules out
    // both spreading and moving.
    EXPECT_EQ(tg.server().world().find_nodes_in_area({-3, -1, -3}, {3, 5, 3}, {"mobs:cobweb"}),
              std::vector<Pos>{Pos(0, 2, 0)});
}

TEST(Cobweb, FiveStringsInAnXMakeOne) {
    TestGame tg(corridor_options());
    const std::string s = "farming:string";
    EXPECT_EQ(tg.craft({{s, "", s}, {"", s, ""}, {s, "", s}}).item.to_string(), "mobs:cobweb");
}

TEST(Treasure, TheCascadeTakesOneBoundDrawPerStepThenChoiceThenCount) {
    struct Case {
        std::initializer_list<int> draws;
        const char* result;
    };
    // A hit ends the cascade, a miss goes on to the next step. In the second case 30 misses bread,
    // 49 hits the seeds, 499 picks cotton and 5 is the count. Neighbouring cases sit on both sides
    // of a bound, such as 29 and 30 or 49 and 50. The cart and the shovel take no count. A pick's
    // last draw is its wear divided by 5, so 6400 becomes 32000.
    const Case cases[] = {
        {{29, 2}, "farming:bread 2"},
        {{30, 49, 499, 5}, "farming:seed_cotton 5"},
        {{30, 49, 500, 1}, "farming:seed_wheat 1"},
        {{30, 50, 4, 3}, "tnt:tnt 3"},
        {{30, 50, 5, 9}, "carts:cart"},
        {{30, 50, 5, 10, 12, 99, 4}, "carts:brakerail 4"},
        {{30, 50, 5, 10, 12, 432, 8}, "carts:powerrail 8"},
        {{30, 50, 5, 10, 12, 433, 16}, "carts:rail 16"},
        {{30, 50, 5, 10, 13, 4, 599, 0}, "default:pick_steel 1 0"},
        {{30, 50, 5, 10, 13, 4, 1000, 6400}, "default:pick_mese 1 32000"},
        {{30, 50, 5, 10, 13, 5, 24, 969, 4}, "default:bush_sapling 4"},
        {{30, 50, 5, 10, 13, 5, 25, 2, 1000, 2}, "default:diamond 2"},
        {{30, 50, 5, 10, 13, 5, 25, 3, 1, 900}, "default:shovel_bronze"},
        {{30, 50, 5, 10, 13, 5, 25, 3, 2, 1, 99}, "default:torch 99"},
        {{30, 50, 5, 10, 13, 5, 25, 3, 2, 2, 19, 3}, "default:coal_lump 3"},
    };
    for (const Case& c : cases) {
        SequenceRandom pr(c.draws);
        EXPECT_EQ(default_treasure(pr), c.result);
        // No scripted draw may be left over, so a step that skips its choice or count is noticed
        // even when the item matches.
        EXPECT_EQ(pr.remaining(), 0u) << c.result;
    }
    // Eleven misses: an empty slot.
    SequenceRandom miss{1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
    EXPECT_EQ(default_treasure(miss), "");
    // Twelve values are on offer and eleven are used, so the cascade ends by itself and not
    // because the list ran out.
    EXPECT_EQ(miss.calls(), 11u);
}

}  // namespace
}  // namespace tessera::wrx_railcorridors
