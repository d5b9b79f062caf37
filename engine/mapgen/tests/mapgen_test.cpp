// The engine's generator: chunk alignment, the map limit, the two kinds, and sections that are
// already present being left as they are.
#include <gtest/gtest.h>

#include <map>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/mapgen/mapgen.h"
#include "engine/world/world.h"

namespace tessera {
namespace {

// These tests run a real generator against a small in-memory world and read the resulting cells
// back by node name. The fixture registers four nodes and points the mapgen aliases at them, so a
// test can tell which alias filled a cell. Each test may configure the generator, then turns a
// cell into its chunk's minimum corner with chunk_min and passes that to generate_chunk.
class MapgenTest : public ::testing::Test {
protected:
    MapgenTest() : world(reg, log), gen(world, log) {
        reg.set_current_package("t");
        for (const char* n : {"t:stone", "t:dirt", "t:grass", "t:water"}) {
            NodeDef d;
            d.name = n;
            reg.register_node(d);
        }
        reg.set_current_package("");
        reg.register_alias("mapgen_stone", "t:stone");
        reg.register_alias("mapgen_dirt", "t:dirt");
        reg.register_alias("mapgen_dirt_with_grass", "t:grass");
        reg.register_alias("mapgen_water_source", "t:water");
    }
    // Declaration order matters: world is built from reg and log, and gen from world and log, so
    // each must come after what it refers to.
    Registry reg;
    Logger log;
    World world;
    MapGenerator gen;
};

// With the default 80-cell chunks, borders lie at -32 + 80k. Cell 47 is the last of the chunk at
// -32, 48 starts the next, and -33 falls back to -112, so negative cells must round down rather
// than towards zero.
TEST_F(MapgenTest, ChunksAreAlignedAtMinus32) {
    struct Case {
        Pos cell, chunk_min;
    } cases[] = {
        {{0, 0, 0}, {-32, -32, -32}},     {{47, 47, 47}, {-32, -32, -32}},
        {{48, 0, -32}, {48, -32, -32}},   {{-33, -100, 127}, {-112, -112, 48}},
        {{-32, -32, -32}, {-32, -32, -32}},
    };
    for (const auto& c : cases) EXPECT_EQ(gen.chunk_min(c.cell), c.chunk_min) << pos_to_string(c.cell);
    MapgenParams p;
    p.chunksize = 2;  // 32 cells, offset -16
    gen.configure(p);
    EXPECT_EQ(gen.chunk_min({0, 0, 0}), (Pos{-16, -16, -16}));
    // Borders are now at -16 + 32k: 16 starts a chunk, while -17 is the last cell of the one at
    // -48.
    EXPECT_EQ(gen.chunk_min({16, -17, 0}), (Pos{16, -48, -16}));
}

TEST_F(MapgenTest, FlatLayersWaterAndTheLimit) {
    MapgenParams p;
    p.flat_ground_level = -2;
    p.water_level = 1;
    p.mapgen_limit = 40;
    gen.configure(p);
    gen.generate_chunk(gen.chunk_min({0, 0, 0}));
    EXPECT_EQ(world.get_node({0, -2, 0}).name, "t:grass");
    EXPECT_EQ(world.get_node({0, -5, 0}).name, "t:dirt");
    // Ground at -2 gives grass there, dirt from -3 to -5, and stone from -6 down.
    EXPECT_EQ(world.get_node({0, -6, 0}).name, "t:stone");
    EXPECT_EQ(world.get_node({0, 1, 0}).name, "t:water");
    EXPECT_EQ(world.get_node({0, 2, 0}).name, "air");
    EXPECT_EQ(world.get_node({41, 0, 0}).name, "ignore");  // beyond the limit
    // The column is flooded up to y 1, so the spawn height is the first air above the water, not
    // above the ground.
    EXPECT_EQ(gen.spawn_height(0, 0), 2);
}

TEST_F(MapgenTest, SinglenodeIsAirAndHooksSeeEachChunkOnce) {
    MapgenParams p;
    p.mg_name = "singlenode";
    gen.configure(p);
    int calls = 0;
    uint32_t seed = 0;
    gen.add_generated_hook([&](Pos minp, Pos maxp, uint32_t s) {
        ++calls;
        seed = s;
        // maxp is inclusive, so an 80-cell side gives a difference of 79.
        EXPECT_EQ(maxp - minp, (Pos{79, 79, 79}));
    });
    const Pos minp = gen.chunk_min({0, 0, 0});
    gen.generate_chunk(minp);
    EXPECT_EQ(world.get_node({0, -20, 0}).name, "air");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seed, gen.chunk_seed(minp));
    EXPECT_NE(gen.chunk_seed(minp), gen.chunk_seed(minp + Pos{80, 0, 0}));
}

TEST_F(MapgenTest, SectionsAlreadyPresentKeepWhatTheyHold) {
    MapSection& kept = world.ensure_section({0, 0, 0});
    kept.set(0, MapNode{reg.id_of("t:stone"), 0, 0});
    kept.set(MapSection::index(0, 8, 0), MapNode{CONTENT_AIR, 0, 0});
    gen.generate_chunk(gen.chunk_min({0, 0, 0}));
    EXPECT_EQ(world.get_node({0, 8, 0}).name, "air");  // would be grass if generated over
    EXPECT_EQ(world.get_node({0, 0, 0}).name, "t:stone");
    // The neighbouring section belongs to the same chunk but was absent beforehand, so its grass
    // shows that generation did run.
    EXPECT_EQ(world.get_node({16, 8, 0}).name, "t:grass");
}

TEST_F(MapgenTest, GeneratedSectionsCountTheKindsTheyHold) {
    MapgenParams p;
    p.flat_ground_level = 3;  // grass, dirt and stone meet inside one section
    gen.configure(p);
    gen.generate_chunk(gen.chunk_min({0, 0, 0}));
    // Without any sections the loop below would pass having checked nothing.
    ASSERT_GT(world.map().section_count(), 0u);
    for (Pos sp : world.map().section_positions()) {
        SCOPED_TRACE(pos_to_string(sp));
        const MapSection& s = *world.map().section(sp);
        // Comparing whole maps also catches a kind listed with no cells, or one left out.
        std::map<ContentId, int> cells, counts;
        for (int i = 0; i < SECTION_VOLUME; ++i) ++cells[s.ids()[i]];
        for (const MapSection::KindCount& k : s.kind_counts()) counts[k.id] = k.count;
        EXPECT_EQ(counts, cells);
    }
    // One grass layer across a section is 16 x 16 = 256 cells.
    EXPECT_EQ(world.map().section({0, 0, 0})->count_of(reg.id_of("t:grass")), 256);
}

}  // namespace
}  // namespace tessera
