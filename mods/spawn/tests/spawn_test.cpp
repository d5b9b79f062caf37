// The spawn-position search: when it is on, the spiral it walks, what it accepts, its limit,
// and where new and respawning players go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/host/game.h"
#include "engine/mapgen/mapgen.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/beds/beds.h"
#include "mods/spawn/spawn.h"
#include "tests/support/test_game.h"

namespace tessera::spawn {
namespace {

// The fixed seed gives every game built here the same terrain, which lets one test compare
// positions found in two separate games.
TestGameOptions biomes_world(std::vector<std::pair<std::string, std::string>> settings = {}) {
    return {.packages = {"default", "beds", "spawn"}, .mg_name = "biomes", .seed = 42,
            .settings = std::move(settings)};
}

TEST(SpawnSearch, OffForTheseWorldsAndSettings) {
    struct Case {
        const char* what;
        TestGameOptions options;
    };
    const Case cases[] = {
        {"v6", {.packages = {"default", "beds", "spawn"}, .mg_name = "v6"}},
        {"singlenode", {.packages = {"default", "beds", "spawn"}, .mg_name = "singlenode"}},
        {"static_spawnpoint", biomes_world({{"static_spawnpoint", "0,20,0"}})},
        // No position: the engine ignores it, but it counts as set.
        {"static_spawnpoint not a position", biomes_world({{"static_spawnpoint", "here"}})},
        {"engine_spawn", biomes_world({{"engine_spawn", "true"}})},
    };
    for (const Case& c : cases) {
        TestGame tg{c.options};
        EXPECT_FALSE(tg.game().get<Spawn>().active) << c.what;
        // Joining as a new player would start the search if load() had hooked its callbacks, so
        // `searched` staying false shows that none were hooked.
        tg.join("p");
        EXPECT_FALSE(tg.game().get<Spawn>().searched) << c.what;
    }
    // The counterpart to the cases above: engine_spawn is judged by its value, while
    // static_spawnpoint counts as soon as it is present.
    TestGame on{biomes_world({{"engine_spawn", "false"}})};
    EXPECT_TRUE(on.game().get<Spawn>().active);
}

TEST(SpawnSearch, TheSpiralsFirstPoints) {
    TestGame tg{biomes_world()};
    Spawn& s = tg.game().get<Spawn>();
    const std::vector<std::pair<int, int>> expected = {
        {0, 0},    {0, 64},   {-64, 64}, {-64, 0},  {-64, -64}, {0, -64},   {64, -64},
        {64, 0},   {64, 64},  {64, 128}, {0, 128},  {-64, 128}, {-128, 128}};
    std::vector<std::pair<int, int>> got;
    // The step runs after the point is recorded, so the origin comes first in the list.
    for (size_t i = 0; i < expected.size(); ++i, s.next_pos()) got.push_back({s.pos.x, s.pos.z});
    EXPECT_EQ(got, expected);
    // All 16384 points fill the square from -4096 to 4032 in x, -4032 to 4096 in z.
    TestGame fresh{biomes_world()};
    Spawn& f = fresh.game().get<Spawn>();
    int lo_x = 0, hi_x = 0, lo_z = 0, hi_z = 0;
    // Starts at 1 because the origin is already the first of the 16384 points. 128 points in a
    // row, 64 apart, span 127 * 64 = 8128 cells, which is 4096 + 4032.
    for (int i = 1; i < Spawn::checks; ++i) {
        f.next_pos();
        lo_x = std::min(lo_x, f.pos.x), hi_x = std::max(hi_x, f.pos.x);
        lo_z = std::min(lo_z, f.pos.z), hi_z = std::max(hi_z, f.pos.z);
    }
    EXPECT_EQ((std::vector<int>{lo_x, hi_x, lo_z, hi_z}), (std::vector<int>{-4096, 4032, -4032, 4096}));
}

TEST(SpawnSearch, ANewPlayerGoesToTheFirstSuitablePointWithoutGenerating) {
    TestGame tg{biomes_world({{"mapgen_limit", "31000"}})};
    Spawn& s = tg.game().get<Spawn>();
    // 31000 - (5 + 1) * 16 = 30904, with a chunksize of 5.
    EXPECT_EQ(s.spawn_limit, 30904);
    EXPECT_EQ(s.biome_ids.size(), 5u);
    // Called directly, with no player joined. A hit returns before next_pos(), so `pos` still
    // names the accepted point and the checks below can query it again.
    ASSERT_TRUE(s.search());
    const MapGenerator& mg = tg.server().mapgen();
    const auto biome = mg.get_biome_data({s.pos.x, 8, s.pos.z}).biome;
    ASSERT_TRUE(biome);
    EXPECT_NE(std::find(s.biome_ids.begin(), s.biome_ids.end(), *biome), s.biome_ids.end());
    // An empty spawn level compares unequal to any number, so this also proves that the point has
    // one.
    EXPECT_EQ(mg.get_spawn_level(s.pos.x, s.pos.z), static_cast<int>(s.spawn_pos.y));
    EXPECT_EQ(s.pos.x % 64, 0);
    EXPECT_EQ(s.pos.z % 64, 0);
    // The search only asks the generator for biomes and levels; no part of the map is created by
    // it.
    EXPECT_EQ(tg.server().world().map().section_count(), 0u);

    TestGame joined{biomes_world()};
    const ObjectRef p = joined.join("alice");
    const Spawn& js = joined.game().get<Spawn>();
    EXPECT_TRUE(js.searched && js.success);
    // The search started by a join ends at the same place as the direct call in the other game.
    EXPECT_EQ(*p.get_pos(), s.spawn_pos);
}

TEST(SpawnSearch, ATinyLimitEndsTheSearchAtTheFirstPointBeyondAndOnlyOnce) {
    // 100 - 6 * 16 = 4: the second point (0, 64) already lies beyond.
    TestGame tg{biomes_world({{"mapgen_limit", "100"}})};
    Spawn& s = tg.game().get<Spawn>();
    EXPECT_EQ(s.spawn_limit, 4);
    // The join runs the search: the origin is turned down, the step leads to (0, 64), and 64 > 4
    // ends it.
    const ObjectRef a = tg.join("a");
    EXPECT_TRUE(s.searched);
    EXPECT_FALSE(s.success);
    EXPECT_EQ(s.pos.x, 0);
    EXPECT_EQ(s.pos.z, 64);
    // A failed search never calls set_pos(), so this is the position the engine chose.
    const Vec3 engine_place = *a.get_pos();
    // The next player does not search again and keeps the engine's placement too.
    const ObjectRef b = tg.join("b");
    EXPECT_EQ(s.pos.z, 64);
    EXPECT_EQ(*b.get_pos(), engine_place);
    // 50 - 96 is negative and is clamped to 0.
    EXPECT_EQ(TestGame(biomes_world({{"mapgen_limit", "50"}})).game().get<Spawn>().spawn_limit, 0);
}

TEST(SpawnSearch, RespawnGoesToTheFoundPositionUnlessABedHoldsThePlayer) {
    struct Case {
        const char* what;
        const char* bed_respawn;
        bool has_bed;
        bool at_bed;
    };
    const Case cases[] = {
        {"no bed", "true", false, false},
        {"a bed", "true", true, true},
        {"a bed, bed respawn off", "false", true, false},
    };
    // Each case needs a game of its own, because enable_bed_respawn is read once, in load().
    for (const Case& c : cases) {
        TestGame tg{biomes_world({{"enable_bed_respawn", c.bed_respawn}})};
        const ObjectRef p = tg.join("p");
        // The join has already run the search, so the found position is filled in by now.
        const Vec3 found = tg.game().get<Spawn>().spawn_pos;
        // Set apart from the found position in x and z, so the two outcomes cannot be confused.
        const Vec3 bed{found.x + 5, found.y, found.z + 5};
        if (c.has_bed) tg.game().get<beds::Beds>().spawn["p"] = bed;
        // Moves the player away first; otherwise a respawn that did nothing would pass the "no
        // bed" case.
        p.set_pos({found.x + 100, found.y, found.z});
        tg.server().objects().respawn_player(p);
        EXPECT_EQ(*p.get_pos(), c.at_bed ? bed : found) << c.what;
    }
}

}  // namespace
}  // namespace tessera::spawn
