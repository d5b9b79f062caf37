// The noise kinds with a small fixture registration: determinism, biomes and their layers,
// ores, decorations, dungeons, notices, the heightmap, the queries and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/setting_table.h"
#include "engine/core/settings.h"
#include "engine/core/random.h"
#include "engine/mapgen/generator.h"
#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/tests/gen_fixture.h"
#include "engine/world/world.h"

namespace tessera {
namespace {

using mapgen_test::Gen;

// Fills in what the choice of a biome depends on and leaves the layers at their defaults. Both
// ends of the band belong to it, so a band ending at 3 and one starting at 4 meet without a gap or
// an overlap.
BiomeDef biome(const char* name, float heat, float humidity, int y_min, int y_max) {
    BiomeDef b;
    b.name = name;
    b.heat_point = heat;
    b.humidity_point = humidity;
    b.y_min = y_min;
    b.y_max = y_max;
    return b;
}

// Three climates of land, ocean and under biomes.
void register_fixture_biomes(MapgenRegistry& r) {
    // The three mild biomes share one climate point, so height alone chooses between them: y 4
    // gives mild, y 3 and y -255 give mild_ocean, y -256 gives mild_under.
    BiomeDef mild = biome("mild", 50, 50, 4, MAPGEN_Y_MAX);
    mild.node_top = "test:grass";
    mild.depth_top = 1;
    mild.node_filler = "test:dirt";
    mild.depth_filler = 3;
    mild.node_riverbed = "test:sand";
    mild.depth_riverbed = 2;
    r.register_biome(mild);
    BiomeDef mild_ocean = biome("mild_ocean", 50, 50, -255, 3);
    mild_ocean.node_top = mild_ocean.node_filler = "test:sand";
    mild_ocean.depth_top = 1;
    mild_ocean.depth_filler = 3;
    mild_ocean.node_cave_liquid = {"test:water"};
    r.register_biome(mild_ocean);
    BiomeDef mild_under = biome("mild_under", 50, 50, MAPGEN_Y_MIN, -256);
    mild_under.node_cave_liquid = {"test:water", "test:lava"};
    r.register_biome(mild_under);
    BiomeDef hot = biome("hot", 95, 10, 4, MAPGEN_Y_MAX);
    hot.node_top = hot.node_filler = "test:desert_sand";
    hot.depth_top = 1;
    hot.depth_filler = 2;
    hot.node_stone = "test:desert_stone";
    hot.node_dungeon = "test:desert_stone";
    hot.node_dungeon_stair = "test:stair";
    r.register_biome(hot);
    BiomeDef hot_ocean = biome("hot_ocean", 95, 10, MAPGEN_Y_MIN, 3);
    hot_ocean.node_top = "test:sand";
    hot_ocean.depth_top = 1;
    hot_ocean.node_stone = "test:desert_stone";
    // The blend lets hot_ocean reach up to y 4 and 5 in places, into the band of hot. Checks that
    // compare with the plain bands must stay above 5.
    hot_ocean.vertical_blend = 2;
    r.register_biome(hot_ocean);
    // One band covers the whole height, so a cold column has the same biome at the surface, under
    // the sea and deep down.
    BiomeDef cold = biome("cold", 5, 60, MAPGEN_Y_MIN, MAPGEN_Y_MAX);
    cold.node_top = "test:dirt";
    cold.depth_top = 1;
    cold.node_dust = "test:snow";
    cold.node_water_top = "test:ice";
    cold.depth_water_top = 2;
    r.register_biome(cold);
}

// The nearest biome by heat and humidity among those whose band holds y (blend left aside).
std::string expected_biome(const MapgenRegistry& r, float heat, float humidity, int y) {
    // Compares squared distances, which give the same order as the distances themselves. With heat
    // 60, humidity 45 and y 10, mild scores 100 + 25 = 125, hot 1225 + 1225 = 2450 and cold 3025 +
    // 225 = 3250, so mild wins.
    std::string best;
    float dist = 1e30f;
    for (const BiomeDef& b : r.registered_biomes()) {
        if (y < b.y_min || y > b.y_max) continue;
        const float d = (heat - b.heat_point) * (heat - b.heat_point) +
                        (humidity - b.humidity_point) * (humidity - b.humidity_point);
        // Strictly less, so the first registered keeps a tie. The result stays empty when no band
        // holds y.
        if (d < dist) {
            dist = d;
            best = b.name;
        }
    }
    return best;
}

const Pos ORIGIN{0, 0, 0};

// Generates two neighbouring chunks with one seed in opposite orders and compares their hashes,
// which fails if a chunk depends on what was generated before it. A third generator with another
// seed shows that the hash does notice different land.
TEST(MapgenDeterminism, SameSeedSameBlocksDifferentSeedDifferentBlocksWhateverTheOrder) {
    auto make = [](int64_t seed) {
        // On the heap, so that the fixture itself stays where it was built when the lambda returns
        // it.
        auto g = std::make_unique<Gen>(seed);
        register_fixture_biomes(g->r());
        return g;
    };
    auto a = make(7), b = make(7), c = make(8);
    const Pos east{80, 0, 0};
    a->generate(ORIGIN);
    a->generate(east);
    b->generate(east);  // the other order
    b->generate(ORIGIN);
    c->generate(ORIGIN);
    EXPECT_EQ(a->hash(ORIGIN), b->hash(ORIGIN));
    EXPECT_EQ(a->hash(east), b->hash(east));
    EXPECT_NE(a->hash(ORIGIN), c->hash(ORIGIN));
    EXPECT_NE(a->hash(ORIGIN), a->hash(east));
    // last_chunk() describes the latest chunk only, and for a that is the eastern one.
    EXPECT_EQ(a->gen.last_chunk().chunk_seed, a->gen.chunk_seed(a->chunk(east)));
}

// Every kind of rule at once, for the golden hash below.
void register_fixture_rules(MapgenRegistry& r) {
    // A shared starting point: the stratum and the plants each take a copy and change the offset
    // or scale there. An edit to the spread or octaves here reaches both rules.
    NoiseParams np;
    np.offset = 0;
    np.scale = 8;
    np.spread = {64, 64, 64};
    np.octaves = 1;
    OreDef stratum;
    stratum.ore_type = OreType::Stratum;
    stratum.ore = "test:strata";
    stratum.wherein = {"test:desert_stone", "test:stone"};
    stratum.noise_params = np;
    // Moves the layer down to around y -300, where the deepest cell of the golden hash, {-3000,
    // -300, 700}, can meet it.
    stratum.noise_params->offset = -300;
    stratum.stratum_thickness = 3;
    stratum.biomes = {"hot", "hot_ocean", "mild_under"};
    r.register_ore(stratum);
    OreDef blob;
    blob.ore_type = OreType::Blob;
    blob.ore = "test:clay";
    blob.wherein = {"test:stone", "test:sand"};
    blob.clust_scarcity = 12 * 12 * 12;
    blob.clust_size = 5;
    r.register_ore(blob);
    OreDef scatter;
    scatter.ore = "test:ore";
    scatter.wherein = {"test:stone", "test:desert_stone"};
    scatter.clust_scarcity = 7 * 7 * 7;
    scatter.clust_num_ores = 5;
    scatter.y_max = 20;
    r.register_ore(scatter);
    DecorationDef plant;
    plant.place_on = {"test:grass", "test:desert_sand", "test:dirt"};
    plant.sidelen = 8;
    plant.noise_params = np;
    plant.noise_params->scale = 0.1;
    plant.noise_params->offset = 0.05;
    plant.decoration = {"test:plant", "test:tall"};
    plant.height_max = 3;
    plant.param2_max = 7;
    r.register_decoration(plant);
    DecorationDef tree;
    tree.deco_type = DecorationType::Schematic;
    tree.place_on = {"test:grass", "test:dirt"};
    tree.sidelen = 16;
    tree.fill_ratio = 0.02f;
    tree.biomes = {"mild", "cold"};
    tree.flags.place_center_x = tree.flags.place_center_z = true;
    tree.rotation = Rotation::Random;
    // Starts as all air. The ids of a schematic are indices into its own name list, which
    // name_index() hands out, and not the registry's block ids.
    auto s = std::make_shared<Schematic>(Schematic::filled({3, 5, 2}, "air"));
    const uint16_t trunk = s->name_index("test:trunk"), leaves = s->name_index("test:leaves");
    // The trunk stands at z 0 and the leaves lie at z 1, so the shape is lopsided and each of its
    // turns fills different cells. A change in how rotations are chosen can therefore show in the
    // hash.
    for (int y = 0; y < 4; ++y) s->ids[s->index(1, y, 0)] = trunk;
    for (int x = 0; x < 3; ++x) s->ids[s->index(x, 4, 1)] = leaves;
    tree.schematic_data = s;
    r.register_decoration(tree);
    DecorationDef kelp;
    kelp.place_on = {"test:sand"};
    kelp.sidelen = 4;
    kelp.fill_ratio = 0.3f;
    kelp.decoration = {"test:kelp"};
    // One lower than the usual place on top of the ground: the kelp takes the cell of the sand
    // itself, which needs force_placement because that cell is not empty.
    kelp.place_offset_y = -1;
    kelp.flags.force_placement = true;
    kelp.spawn_by = {"test:water"};
    // Two wet neighbours and a height of at most -2 keep the kelp to the beds of deeper water.
    kelp.num_spawn_by = 2;
    kelp.y_max = -2;
    r.register_decoration(kelp);
    // Notices go into the golden hash as well, so the dungeon rooms and the decorations with ids 0
    // and 1 are asked for here.
    r.request_gen_notify(GENNOTIFY_DUNGEON, {0, 1});
}

// The ores' rounding without the library call gives the library's answer.
TEST(MapgenDeterminism, InlineRoundingMatchesTheLibrary) {
    // The hard inputs sit at the halves and at the edge of float precision. Adding 0.5 to
    // 0.49999997 in float gives 1, so rounding by that alone would answer 1 instead of 0.
    // 8388607.5 is the largest float with a fraction, and -3e9 lies outside 32 bits.
    for (float v : {0.0f, -0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 2.5f, 0.49999997f, -0.49999997f, 1.4999999f,
                    20.75f, -31.25f, 8388607.5f, 16777217.0f, 1e9f, -3e9f, 1e-30f})
        EXPECT_EQ(mapgen_detail::round_half_away(v), std::lround(v)) << v;
}

// Changes that only make the generator faster must leave every block where it was: this hash
// of chunks at the surface, under it and of the "v6" kind changes only when the generated
// world is meant to change. Last changed when the trees of "v6" began to reach across chunk
// borders (before that, when the "biomes" land got its hills, mountains and ridges, and when
// decorations began to reach across chunk borders).
TEST(MapgenDeterminism, GoldenHashOfGeneratedChunks) {
    // Counts are shared by both worlds, so a kind passes the check below when either of them holds
    // it.
    std::map<std::string, int> found;
    // Folds what a chunk reports into one number: cells, heightmap, biomemap and notices.
    // Multiplying by 31 between chunks makes their order count, so the cells must stay listed in
    // the same order.
    auto digest = [&found](Gen& g, std::initializer_list<Pos> cells) {
        uint64_t h = 0;
        for (const Pos& c : cells) {
            g.generate(c);
            const GeneratedChunk& out = g.gen.last_chunk();
            h = h * 31 + g.hash(c);
            // The cast keeps a negative height to its 16 bits, so -1 goes in as 65535. Without it
            // the sign would spread over the upper bits of the mix.
            for (int16_t v : out.heightmap) h = (h ^ static_cast<uint16_t>(v)) * 1099511628211ull;
            for (uint8_t v : out.biomemap) h = (h ^ v) * 1099511628211ull;
            // Notices go in as text, key and position, and in list order, so even the same rooms
            // reported in another order change the hash.
            for (const auto& [key, list] : out.gennotify)
                for (const Pos& p : list)
                    for (char ch : key + pos_to_string(p)) h = (h ^ static_cast<uint8_t>(ch)) * 1099511628211ull;
            for (const auto& [name, n] : g.census(c)) found[name] += n;
        }
        return h;
    };
    Gen g(77);
    register_fixture_biomes(g.r());
    register_fixture_rules(g.r());
    const uint64_t biomes = digest(g, {{0, 0, 0}, {1500, 0, -900}, {0, -100, 0}, {-3000, -300, 700}});
    Gen v6(78, "v6");
    register_fixture_rules(v6.r());
    const uint64_t v6_hash = digest(v6, {{0, 0, 0}, {400, 0, 800}});
    // Every pass has its part in the hash.
    for (const char* kind : {"test:strata", "test:clay", "test:ore", "test:plant", "test:tall", "test:trunk",
                             "test:kelp", "test:cobble", "test:snow", "test:river_water"})
        EXPECT_GT(found[kind], 0) << kind;
    // Recorded results, not derived ones. They rest on the seeds, the fixture's block ids, both
    // register functions and the order of the cells, so a change to one of these can call for new
    // values even when the generator is untouched.
    EXPECT_EQ(biomes, 10536054981615752144u);
    EXPECT_EQ(v6_hash, 17688975683683152551u);
}

// The choice read from every band: the climates nearest first (the first registered among
// equally near ones), and of the first one with a band holding y, its first such band.
int choice_from_bands(const std::vector<BiomeDef>& defs, float heat, float humidity, int y) {
    // Collects the distinct climates in the order of their first biome. The stable sort below
    // keeps that order among equally distant ones.
    std::vector<std::pair<float, float>> points;
    for (const BiomeDef& b : defs)
        if (std::find(points.begin(), points.end(), std::pair{b.heat_point, b.humidity_point}) == points.end())
            points.push_back({b.heat_point, b.humidity_point});
    auto dist = [&](const std::pair<float, float>& p) {
        return (heat - p.first) * (heat - p.first) + (humidity - p.second) * (humidity - p.second);
    };
    std::stable_sort(points.begin(), points.end(), [&](const auto& a, const auto& b) { return dist(a) < dist(b); });
    // A climate without a band at y passes the question on to the next nearest. With the bands of
    // the test below, heat 80, humidity 80 and y 15, sea and shore both miss, so the climate (50,
    // 90) answers with flats, index 6.
    for (const auto& p : points)
        for (size_t i = 0; i < defs.size(); ++i)
            if (std::pair{defs[i].heat_point, defs[i].humidity_point} == p && y >= defs[i].y_min && y <= defs[i].y_max)
                return static_cast<int>(i);
    // -1 stands for no biome, as it does for choose(). In the test below that happens from y 201
    // up, over the top of peak.
    return -1;
}

// Checks BiomeChooser in two ways: the choice at each height against the slow reading of the
// bands, and the promise of run_bottom() that the choice stays the same from y down to it.
TEST(MapgenBiomes, ChoiceHoldsThroughEachRunAndMatchesTheBands) {
    auto blended = [](BiomeDef b, int blend) {
        b.vertical_blend = blend;
        return b;
    };
    // Stacked bands, an overlap (the first registered wins), a one-height band, a climate with
    // a gap (the next nearest climate answers there), blend zones, heights no band holds.
    const std::vector<BiomeDef> defs = {
        blended(biome("low", 20, 20, -40, 3), 3), biome("high", 20, 20, 4, 60),
        biome("peak", 20, 20, 30, 200),           blended(biome("sea", 80, 80, -100, -1), 2),
        biome("shore", 80, 80, 2, 10),            biome("deep", 50, 90, MAPGEN_Y_MIN, -101),
        biome("flats", 50, 90, 0, 19),            biome("ledge", 50, 90, 20, 20),
    };
    mapgen_detail::BiomeChooser ch;
    ch.build(defs);
    // True for the heights just above a band that blends: 4 to 6 over low, 0 and 1 over sea. There
    // the choice may depend on the position too, so the exact comparison is left out, whatever the
    // climate.
    auto in_blend = [&](int y) {
        for (const BiomeDef& b : defs)
            if (y > b.y_max && y <= b.y_max + b.vertical_blend) return true;
        return false;
    };
    constexpr int LO = -130, HI = 230;
    int checked = 0;
    for (float heat : {0.0f, 20.0f, 45.0f, 50.0f, 65.0f, 80.0f, 100.0f})
        for (float humidity : {0.0f, 20.0f, 55.0f, 80.0f, 90.0f}) {
            // One lookup per climate serves all heights, since heat and humidity do not change
            // along a column.
            const uint8_t near = ch.nearest(heat, humidity);
            for (int y = LO; y <= HI; ++y) {
                // x changes with y, so the blend heights are asked at different positions.
                const int x = y * 7, z = 3;
                const int got = ch.choose(heat, humidity, near, x, y, z);
                if (!in_blend(y)) {
                    EXPECT_EQ(got, choice_from_bands(defs, heat, humidity, y)) << heat << " " << humidity << " y " << y;
                    ++checked;
                } else {
                    // Neighbouring blend heights may choose differently, so none of them may be
                    // merged into a longer run.
                    EXPECT_EQ(ch.run_bottom(y), y) << "a blend height is a run of its own";
                    // The band below reaching up into the blend, or the choice of the bands.
                    const bool reaching = got >= 0 && y > defs[got].y_max && y <= defs[got].y_max + defs[got].vertical_blend;
                    // Both answers are right here. The check got >= 0 comes first in reaching,
                    // because -1 would index before the start of defs.
                    EXPECT_TRUE(reaching || got == choice_from_bands(defs, heat, humidity, y)) << "y " << y;
                }
                // The terrain fill takes one choice for the whole run down to run_bottom.
                for (int below = std::max(ch.run_bottom(y), LO); below < y; ++below)
                    ASSERT_EQ(ch.choose(heat, humidity, near, x, below, z), got) << heat << " " << humidity << " y " << y << " down to " << below;
            }
        }
    // Guards against a test that skips nearly everything: 7 heats, 5 humidities and 361 heights
    // less the 5 blend heights give 12460 checks.
    EXPECT_GT(checked, 10000);
}

// Asks the generator for the surface, climate and biome of each sampled column, then compares the
// blocks in the world with the layers that biome describes, from the top block down to the stone.
TEST(MapgenBiomes, ColumnsTakeTheNearestBiomeAndItsLayers) {
    Gen g(3);
    register_fixture_biomes(g.r());
    std::set<std::string> seen;
    int checked = 0;
    // Several chunks so that more than one climate shows up.
    for (int cx = 0; cx < 4; ++cx) {
        const Pos cell{cx * 1000, 0, 0};
        g.generate(cell);
        const GeneratedChunk& out = g.gen.last_chunk();
        for (int z = out.minp.z; z <= out.maxp.z; z += 3)
            for (int x = out.minp.x; x <= out.maxp.x; x += 3) {
                const auto top = g.gen.get_surface_height(x, z);
                ASSERT_TRUE(top);
                // The layers are read down to five cells below the surface, so columns whose
                // surface lies outside the chunk or too near its floor or ceiling are left out.
                if (*top < out.minp.y + 6 || *top > out.maxp.y - 1) continue;
                const auto data = g.gen.get_biome_data({x, *top, z});
                ASSERT_TRUE(data.biome);
                // data.biome is an index into registered_biomes(), the same number that biomemap
                // stores for the column.
                const BiomeDef& b = g.r().registered_biomes()[*data.biome];
                // Away from the blend zone the nearest point decides.
                if (*top > 5) {
                    // Heat and humidity come from the generator itself, so this tests the choice
                    // of biome and not the climate noise.
                    EXPECT_EQ(b.name, expected_biome(g.r(), data.heat, data.humidity, *top));
                }
                EXPECT_EQ(out.biomemap[out.column_index(x, z)], *data.biome);
                // Layers, where no cave or river cut through them.
                bool intact = true;
                // One air cell among the six from the surface down is enough to leave the column
                // out.
                for (int y = *top - 5; y <= *top; ++y)
                    if (g.at({x, y, z}) == "air") intact = false;
                // Beds of seas and rivers are left out too: a river bed in mild, for one, has its
                // own block in node_riverbed in place of the grass and dirt.
                if (!intact || *top <= g.gen.params().water_level) continue;
                seen.insert(b.name);
                // An empty name in a biome means the general stone, which the fixture's alias
                // mapgen_stone points to.
                const std::string top_block = b.node_top.empty() ? "test:stone" : b.node_top;
                EXPECT_EQ(g.at({x, *top, z}), top_block) << b.name << " at " << x << "," << z;
                // Starts at 1 because the land biomes here have a depth_top of 1. For mild with
                // the surface at y 20 that means grass at 20, dirt at 19 to 17 and stone at 16.
                for (int d = 1; d <= b.depth_filler; ++d)
                    EXPECT_EQ(g.at({x, *top - d, z}), b.node_filler) << b.name;
                const std::string stone = b.node_stone.empty() ? "test:stone" : b.node_stone;
                EXPECT_EQ(g.at({x, *top - b.depth_top - b.depth_filler, z}), stone) << b.name;
                ++checked;
            }
    }
    // Makes sure that the skips above left enough columns, and from at least two biomes, for the
    // result to mean something.
    EXPECT_GT(checked, 100);
    EXPECT_GE(seen.size(), 2u);
}

TEST(MapgenBiomes, WaterTopDustAndRiversUseTheirBiomeBlocks) {
    Gen g(5);
    register_fixture_biomes(g.r());
    std::map<std::string, int> found;
    // Six chunks 640 cells apart, because a single one need not hold sea, sand and river together.
    for (int i = 0; i < 6; ++i) {
        g.generate({i * 640, 0, 320});
        for (const auto& [name, n] : g.census({i * 640, 0, 320})) found[name] += n;
    }
    EXPECT_GT(found["test:water"], 0);
    EXPECT_GT(found["test:sand"], 0);
    // Rivers run through the land: river water, never above the water level.
    EXPECT_GT(found["test:river_water"], 0);
    // A cell that no pass wrote would still read as "ignore", so this checks that the chunks are
    // filled to the last cell.
    for (const auto& [name, n] : found) EXPECT_NE(name, "ignore");
}

// Two worlds from one seed, one of them without ores, are compared cell by cell. Where they differ
// an ore was placed, and the world without ores tells which block it replaced.
TEST(MapgenOres, OresOnlyInTheirHostBandAndBiome) {
    auto make = [](bool ores) {
        auto g = std::make_unique<Gen>(11);
        register_fixture_biomes(g->r());
        // The plain world leaves after the biomes, so that the ore rules are the only difference
        // between the two.
        if (!ores) return g;
        OreDef scatter;
        scatter.ore_type = OreType::Scatter;
        scatter.ore = "test:ore";
        scatter.wherein = {"test:stone"};
        scatter.clust_scarcity = 6 * 6 * 6;
        scatter.clust_num_ores = 6;
        scatter.clust_size = 3;
        scatter.y_min = -30;
        scatter.y_max = 10;
        g->r().register_ore(scatter);
        OreDef blob;
        blob.ore_type = OreType::Blob;
        blob.ore = "test:clay";
        blob.wherein = {"test:stone", "test:desert_stone"};
        blob.clust_scarcity = 10 * 10 * 10;
        blob.clust_size = 5;
        g->r().register_ore(blob);
        OreDef stratum;
        stratum.ore_type = OreType::Stratum;
        stratum.ore = "test:strata";
        stratum.wherein = {"test:desert_stone"};
        NoiseParams np;
        np.offset = 0;
        np.scale = 8;
        np.spread = {64, 64, 64};
        np.octaves = 1;
        stratum.noise_params = np;
        stratum.stratum_thickness = 4;
        stratum.biomes = {"hot", "hot_ocean"};
        g->r().register_ore(stratum);
        // Registered last: it may only replace what the scatter rule placed.
        OreDef second = scatter;
        second.ore = "test:ore2";
        second.wherein = {"test:ore"};
        second.clust_scarcity = 12 * 12 * 12;
        // 27 is 3 * 3 * 3, the cells of a cube with the clust_size copied from scatter. The copied
        // y_min and y_max keep this ore in the same band.
        second.clust_num_ores = 27;
        g->r().register_ore(second);
        return g;
    };
    auto plain = make(false), with = make(true);
    std::map<std::string, int> counts;
    for (int cx : {0, 2000, 4000}) {
        const Pos cell{cx, -20, 0};
        plain->generate(cell);
        with->generate(cell);
        const Pos lo = with->chunk(cell);
        for (int z = 0; z < 80; ++z)
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 80; ++x) {
                    const Pos p = lo + Pos{x, y, z};
                    const std::string now = with->at(p), before = plain->at(p);
                    if (now == before) continue;
                    ++counts[now];
                    if (now == "test:ore" || now == "test:ore2") {
                        // The host of test:ore2 is test:ore, but before comes from the world
                        // without ores, where that same cell is still stone.
                        EXPECT_EQ(before, "test:stone") << pos_to_string(p);
                        EXPECT_TRUE(p.y >= -30 && p.y <= 10) << pos_to_string(p);
                    } else if (now == "test:clay") {
                        EXPECT_TRUE(before == "test:stone" || before == "test:desert_stone");
                    } else if (now == "test:strata") {
                        EXPECT_EQ(before, "test:desert_stone");
                        // Asked at the height of p and not at the surface: hot and hot_ocean share
                        // a climate and differ only by height in where they apply.
                        const auto b = with->gen.get_biome_data(p).biome;
                        ASSERT_TRUE(b);
                        const std::string name = with->r().get_biome_name(*b);
                        EXPECT_TRUE(name == "hot" || name == "hot_ocean") << name;
                    } else {
                        // Anything else would mean that adding ores disturbed the land, the caves
                        // or the dungeons, for instance by using up random numbers they share.
                        ADD_FAILURE() << "unexpected change to " << now << " at " << pos_to_string(p);
                    }
                }
    }
    EXPECT_GT(counts["test:ore"], 0);
    EXPECT_GT(counts["test:ore2"], 0);
    EXPECT_GT(counts["test:clay"], 0);
}

// Registers five decorations whose conditions can be checked from the finished blocks, and
// compares notices with the blocks they report. The rules act in the order of registration, so
// patches turns grass into gravel before tall looks for grass.
TEST(MapgenDecorations, PlaceOnOrderSpawnByOffsetsRangesAndNotices) {
    Gen g(21);
    register_fixture_biomes(g.r());
    // 1: bare patches, replacing the surface block itself.
    DecorationDef patches;
    patches.name = "test:patches";
    patches.place_on = {"test:grass"};
    patches.sidelen = 4;
    patches.fill_ratio = 0.1f;
    patches.decoration = {"test:gravel"};
    patches.place_offset_y = -1;
    patches.flags.force_placement = true;
    patches.biomes = {"mild"};
    // 2: tall columns 2..3 high with orientation bytes 3..5.
    DecorationDef tall;
    tall.name = "test:tall";
    tall.place_on = {"test:grass"};
    tall.sidelen = 16;
    tall.fill_ratio = 0.05f;
    tall.decoration = {"test:tall"};
    tall.height = 2;
    tall.height_max = 3;
    // Both ends count: a cell of such a column must later read 3, 4 or 5.
    tall.param2 = 3;
    tall.param2_max = 5;
    // 3: plants everywhere on grass, after the others.
    DecorationDef plant;
    plant.name = "test:plant";
    plant.place_on = {"test:grass", "test:gravel"};
    plant.sidelen = 8;
    NoiseParams np;
    np.offset = 0.3;
    np.scale = 0.1;
    np.spread = {50, 50, 50};
    plant.noise_params = np;
    plant.decoration = {"test:plant"};
    // 4: only beside water.
    DecorationDef near;
    near.name = "test:near_water";
    near.place_on = {"test:sand", "test:grass"};
    near.sidelen = 8;
    near.fill_ratio = 0.5f;
    near.decoration = {"test:near_water"};
    near.spawn_by = {"test:water", "test:river_water"};
    near.num_spawn_by = 1;
    // 5: a small tree schematic centred on its place.
    DecorationDef tree;
    tree.name = "test:tree";
    tree.deco_type = DecorationType::Schematic;
    tree.place_on = {"test:grass"};
    tree.sidelen = 16;
    tree.fill_ratio = 0.01f;
    // Centring puts the middle column of the 3 x 3 footprint, where the trunk is, over the chosen
    // place, whichever way the tree is turned.
    tree.flags.place_center_x = tree.flags.place_center_z = true;
    tree.rotation = Rotation::Random;
    auto s = std::make_shared<Schematic>(Schematic::filled({3, 4, 3}, "air"));
    const uint16_t trunk = s->name_index("test:trunk"), leaves = s->name_index("test:leaves");
    // Layer 0 stays air and falls on the surface cell, which keeps its grass. The trunk therefore
    // starts at 1, directly above the ground.
    for (int y = 1; y < 4; ++y) s->ids[s->index(1, y, 1)] = trunk;
    for (int z = 0; z < 3; ++z)
        for (int x = 0; x < 3; ++x)
            if (x != 1 || z != 1) s->ids[s->index(x, 3, z)] = leaves;
    tree.schematic_data = s;
    for (const DecorationDef& d : {patches, tall, plant, near, tree}) ASSERT_TRUE(g.r().register_decoration(d));
    const auto tall_id = g.r().get_decoration_id("test:tall");
    const auto tree_id = g.r().get_decoration_id("test:tree");
    ASSERT_TRUE(tall_id && tree_id);
    // An unknown name gives an empty result rather than some id.
    EXPECT_FALSE(g.r().get_decoration_id("test:none"));
    // No general notices, only those of the two decorations given by id.
    g.r().request_gen_notify(0, {*tall_id, *tree_id});

    int plants = 0, talls = 0, near_water = 0, trees = 0;
    std::set<Pos> tall_bases;
    for (int cx : {0, 160, 320}) {
        const Pos cell{cx, 0, 0};
        g.generate(cell);
        const GeneratedChunk& out = g.gen.last_chunk();
        const Pos lo = out.minp;
        for (const Pos& n : out.notices(gen_notify_decoration_key(*tall_id))) {
            // A decoration's notice names the ground cell it stands on, so the plant itself begins
            // one cell higher.
            EXPECT_EQ(g.at(n), "test:grass") << pos_to_string(n);
            EXPECT_EQ(g.at(n + Pos{0, 1, 0}), "test:tall");
            tall_bases.insert(n + Pos{0, 1, 0});
        }
        for (const Pos& n : out.notices(gen_notify_decoration_key(*tree_id))) {
            EXPECT_EQ(g.at(n), "test:grass");
            EXPECT_EQ(g.at(n + Pos{0, 1, 0}), "test:trunk");
            ++trees;
        }
        // The top and bottom layers are left out, so that the cells directly above and below p are
        // still in this chunk.
        for (int z = 0; z < 80; ++z)
            for (int y = 1; y < 79; ++y)
                for (int x = 0; x < 80; ++x) {
                    const Pos p = lo + Pos{x, y, z};
                    const std::string here = g.at(p), below = g.at(p - Pos{0, 1, 0});
                    if (here == "test:plant") {
                        ++plants;
                        EXPECT_TRUE(below == "test:grass" || below == "test:gravel") << below;
                    } else if (here == "test:tall" && below != "test:tall") {
                        // Only the lowest cell of a column gets here, so talls counts columns and
                        // not blocks.
                        ++talls;
                        EXPECT_EQ(below, "test:grass");
                        EXPECT_TRUE(tall_bases.count(p)) << "a placement without its notice";
                        int h = 0;
                        while (g.at(p + Pos{0, h, 0}) == "test:tall") {
                            const int p2 = g.world.get_node(p + Pos{0, h, 0}).param2;
                            EXPECT_TRUE(p2 >= 3 && p2 <= 5) << p2;
                            ++h;
                        }
                        EXPECT_TRUE(h >= 2 && h <= 3) << h;
                    } else if (here == "test:near_water") {
                        ++near_water;
                        bool water = false;
                        for (int dy = -1; dy <= 0; ++dy)
                            for (int dz = -1; dz <= 1; ++dz)
                                for (int dx = -1; dx <= 1; ++dx) {
                                    const std::string n = g.at(p + Pos{dx, dy, dz});
                                    // When dx and dz are both 0 the cell is in the plant's own
                                    // column, which does not count as beside it. Neighbours are
                                    // looked at on the plant's level and on that of the ground.
                                    if ((dx || dz) && (n == "test:water" || n == "test:river_water"))
                                        water = true;
                                }
                        EXPECT_TRUE(water) << pos_to_string(p);
                    } else if (here == "test:gravel" && p.y > 3) {
                        // The patches took the place of the grass, and nothing tall stands on them.
                        EXPECT_NE(g.at(p + Pos{0, 1, 0}), "test:tall");
                    }
                }
    }
    EXPECT_GT(plants, 0);
    EXPECT_GT(talls, 0);
    // Together with the lookup in tall_bases this makes the match exact: no column without a
    // notice and no notice without a column.
    EXPECT_EQ(static_cast<size_t>(talls), tall_bases.size());
    EXPECT_GT(near_water, 0);
    EXPECT_GT(trees, 0);
}

// Walks a row of up to twelve chunks around y -100, since a chunk need not hold a dungeon, and
// stops after the one that brings the total to three rooms.
TEST(MapgenDungeons, RoomsOfTheBiomeBlocksWithNotices) {
    Gen g(4);
    register_fixture_biomes(g.r());
    g.r().request_gen_notify(parse_gen_notify_flags("dungeon, temple"));
    int rooms = 0;
    for (int i = 0; i < 12 && rooms < 3; ++i) {
        g.generate({i * 80, -100, 0});
        for (const Pos& c : g.gen.last_chunk().notices("dungeon")) {
            ++rooms;
            // The notice names an air cell standing right on the floor, so the floor is one below
            // it.
            EXPECT_EQ(g.at(c), "air");
            const std::string floor = g.at(c - Pos{0, 1, 0});
            EXPECT_TRUE(floor == "test:cobble" || floor == "test:mossy" || floor == "test:desert_stone")
                << floor;
            // Walls two blocks high within 9 cells in at least three directions (a corridor
            // may leave through the fourth).
            int walls = 0;
            for (Pos d : {Pos{1, 0, 0}, Pos{-1, 0, 0}, Pos{0, 0, 1}, Pos{0, 0, -1}}) {
                // Walks away from c to the first cell that is not air. If none comes within 9
                // cells, i2 ends at 10 and the direction counts as open.
                int i2 = 1;
                while (i2 <= 9 && g.at(c + d * i2) == "air") ++i2;
                // The cell above must not be air either, so a single block on the floor does not
                // pass for a wall.
                if (i2 <= 9 && g.at(c + d * i2 + Pos{0, 1, 0}) != "air") ++walls;
            }
            EXPECT_GE(walls, 3) << pos_to_string(c);
        }
    }
    EXPECT_GE(rooms, 1);
}

// Records answers from the queries while the world is still empty, then generates the chunk and
// checks that the land agrees with them.
TEST(MapgenChunk, HeightmapMatchesTheGroundAndQueriesNeedNoGeneration) {
    Gen g(9);
    register_fixture_biomes(g.r());
    // Asked before anything exists: nothing gets generated.
    const Vec3 spawn = g.gen.spawn_point();
    // The columns lie in the chunk around the origin, because their answers are checked against
    // its blocks later. A column that gives no spawn level is left out.
    std::vector<std::pair<Pos2, int>> levels;
    for (int x = -30; x < 46; x += 7)
        for (int z = -30; z < 46; z += 7)
            if (auto l = g.gen.get_spawn_level(x, z)) levels.push_back({{x, z}, *l});
    const auto data = g.gen.get_biome_data({3, 10, 3});
    EXPECT_TRUE(data.biome);
    // A block written by one of the queries would have created a section.
    EXPECT_EQ(g.world.map().section_count(), 0u);

    g.generate(ORIGIN);
    const GeneratedChunk& out = g.gen.last_chunk();
    ASSERT_EQ(out.heightmap.size(), 80u * 80u);
    for (int z = out.minp.z; z <= out.maxp.z; ++z)
        for (int x = out.minp.x; x <= out.maxp.x; ++x) {
            // A column without walkable ground in this chunk has a height one below the chunk's
            // floor, which keeps it apart from ground at minp.y.
            int top = out.minp.y - 1;
            for (int y = out.maxp.y; y >= out.minp.y; --y)
                if (g.world.def_at({x, y, z}).walkable) {
                    top = y;
                    break;
                }
            EXPECT_EQ(out.heightmap[out.column_index(x, z)], top) << x << "," << z;
            // The query at y 0 must match the map made during generation, up to float rounding.
            EXPECT_FLOAT_EQ(out.heatmap[out.column_index(x, z)], g.gen.get_heat({x, 0, z}));
        }
    for (const auto& [c, level] : levels) {
        // The spawn level is the first free cell, so the ground is at level - 1.
        EXPECT_TRUE(g.world.def_at({c.x, level - 1, c.z}).walkable) << c.x << "," << c.z;
        EXPECT_EQ(g.at({c.x, level, c.z}), "air");
    }
    EXPECT_GT(spawn.y, g.gen.params().water_level);
}

// Feeds one bad value per case through the settings into MapgenParams. A number must come out at
// the nearest end of its range and an unknown kind as the default one, with exactly one warning
// that names the key.
TEST(MapgenBadInput, SettingsGetTheNearestValidValueWithAWarning) {
    struct Case {
        const char* key;
        const char* value;
        // Each case sets one of these two member pointers and leaves the other null, which picks
        // the check below. expected is read for numbers only.
        std::string MapgenParams::*text;
        int MapgenParams::*number;
        int expected;
    } cases[] = {
        {"chunksize", "0", nullptr, &MapgenParams::chunksize, 1},
        {"chunksize", "40", nullptr, &MapgenParams::chunksize, MAPGEN_CHUNKSIZE_MAX},
        {"mapgen_limit", "99999", nullptr, &MapgenParams::mapgen_limit, MAP_LIMIT},
        {"mapgen_limit", "-5", nullptr, &MapgenParams::mapgen_limit, 0},
        {"mg_name", "v7", &MapgenParams::mg_name, nullptr, 0},
        {"mgbiomes_hill_height", "-4", nullptr, &MapgenParams::hill_height, 0},
        {"mgbiomes_mountain_height", "999", nullptr, &MapgenParams::mountain_height, 300},
        {"mgbiomes_ridge_height", "101", nullptr, &MapgenParams::ridge_height, 100},
    };
    for (const Case& c : cases) {
        // A new log for each case, so that the count of warnings belongs to this value alone.
        Logger log;
        log.set_capture(true);
        Settings s;
        // The callback carries warnings from the settings into the log, so it must be in place
        // before the value is set and read.
        s.set_warning_callback([&log](const std::string& m) { log.warning(m); });
        SettingTable t(s);
        // The settings are declared first, so that they are known when the value is set and read.
        declare_mapgen_settings(t);
        s.set(c.key, c.value);
        const MapgenParams p = read_mapgen_params(t);
        if (c.number) {
            EXPECT_EQ(p.*(c.number), c.expected) << c.key << "=" << c.value;
        }
        if (c.text) {
            EXPECT_EQ(p.*(c.text), MAPGEN_DEFAULT_KIND);
        }
        const auto w = log.captured_messages(LogLevel::Warning);
        ASSERT_EQ(w.size(), 1u) << c.key;
        EXPECT_NE(w[0].find(c.key), std::string::npos);
    }
    Settings s;
    SettingTable t(s);
    declare_mapgen_settings(t);
    // A known kind goes through unchanged.
    s.set("mg_name", "v6");
    EXPECT_EQ(read_mapgen_params(t).mg_name, "v6");
}

// The missing names differ between the rules, so their warnings can be counted by text, and what
// the skipped rules would have placed must be absent from the chunk.
TEST(MapgenBadInput, UnknownBlockKindsSkipTheRuleWithOneWarning) {
    Gen g(2);
    register_fixture_biomes(g.r());
    OreDef ore;
    ore.ore = "test:no_such_ore";
    ore.wherein = {"test:stone"};
    g.r().register_ore(ore);
    DecorationDef deco;
    deco.name = "test:ghost";
    deco.place_on = {"test:grass"};
    // Would cover the grass if the rule ran. nowhere and listed copy this, so the absence of
    // test:plant below is not a matter of chance.
    deco.fill_ratio = 1;
    deco.decoration = {"test:no_such_plant"};
    g.r().register_decoration(deco);
    DecorationDef nowhere = deco;
    nowhere.name = "test:nowhere";
    nowhere.decoration = {"test:plant"};
    nowhere.biomes = {"no_such_biome"};
    g.r().register_decoration(nowhere);
    // One unknown kind in a list is enough to skip the rule, known kinds beside it or not.
    DecorationDef listed = deco;
    listed.name = "test:listed";
    listed.decoration = {"test:plant"};
    listed.place_on = {"test:grass", "test:no_such_ground"};
    g.r().register_decoration(listed);
    OreDef hosted;
    hosted.ore = "test:ore";
    hosted.wherein = {"test:stone", "test:no_such_host"};
    // As common as it can be, so that ore would show up in the chunk if the rule ran after all.
    hosted.clust_scarcity = 1;
    g.r().register_ore(hosted);
    // Far from the fixture's climates, so the odd biomes hardly take part in the land, yet their
    // missing block must still be reported.
    BiomeDef odd = biome("odd", 200, 200, 0, 10);
    odd.node_top = "test:no_such_top";
    g.r().register_biome(odd);
    // Two biomes naming one missing kind warn once between them.
    BiomeDef odder = biome("odder", 210, 210, 0, 10);
    odder.node_top = "test:no_such_top";
    g.r().register_biome(odder);
    g.generate(ORIGIN);
    // A second chunk, because a warning repeated for each chunk would show only now.
    g.generate({80, 0, 0});
    const auto warnings = g.log.captured_messages(LogLevel::Warning);
    // Counts the messages that hold the text, so none of the missing names may be part of another.
    auto count = [&](const std::string& part) {
        return std::count_if(warnings.begin(), warnings.end(),
                             [&](const std::string& w) { return w.find(part) != std::string::npos; });
    };
    EXPECT_EQ(count("test:no_such_ore"), 1);
    EXPECT_EQ(count("test:no_such_plant"), 1);
    EXPECT_EQ(count("no_such_biome"), 1);
    EXPECT_EQ(count("test:no_such_top"), 1);
    EXPECT_EQ(count("test:no_such_ground"), 1);
    EXPECT_EQ(count("test:no_such_host"), 1);
    const auto counts = g.census(ORIGIN);
    // Neither a rule whose biomes are all unknown nor one naming an unknown kind acts.
    EXPECT_EQ(counts.count("test:plant"), 0u);
    EXPECT_EQ(counts.count("test:ore"), 0u);
    EXPECT_EQ(counts.count("unknown"), 0u);
}

// Refusals come back as false from the registration itself. Empty definitions are refused for
// biomes, ores and decorations alike.
TEST(MapgenBadInput, RegistrationsThatCannotWorkAreRefused) {
    Gen g;
    EXPECT_FALSE(g.r().register_biome(BiomeDef{}));
    EXPECT_TRUE(g.r().register_biome(biome("a", 0, 0, 0, 1)));
    // Refused for its name alone: the climate differs from that of the first "a", but names must
    // be unique.
    EXPECT_FALSE(g.r().register_biome(biome("a", 1, 1, 0, 1)));
    EXPECT_FALSE(g.r().register_ore(OreDef{}));
    DecorationDef d;
    EXPECT_FALSE(g.r().register_decoration(d));  // simple without block
    d.deco_type = DecorationType::Schematic;
    d.schematic = "/no/such/file.qdf";
    // The schematic file cannot be read, so the rule is refused here and not at generation.
    EXPECT_FALSE(g.r().register_decoration(d));
    // Clearing also frees the names, so that "a" can be registered again.
    g.r().clear_registered_biomes();
    EXPECT_TRUE(g.r().registered_biomes().empty());
    EXPECT_TRUE(g.r().register_biome(biome("a", 0, 0, 0, 1)));
}

// The limit is inclusive on both sides: with 20, cells from -20 to 20 are made, while 21 and -21
// stay as they were although the chunk around the origin was generated.
TEST(MapgenLimit, CellsBeyondTheLimitStayIgnore) {
    Gen g(1);
    register_fixture_biomes(g.r());
    MapgenParams p = g.gen.params();
    p.mapgen_limit = 20;
    // The copied params keep the seed and the kind, and only the limit changes. The biomes were
    // registered before this second configure().
    g.gen.configure(p);
    g.generate(ORIGIN);
    EXPECT_EQ(g.at({21, 0, 0}), "ignore");
    EXPECT_EQ(g.at({0, -21, 0}), "ignore");
    EXPECT_NE(g.at({20, -20, 20}), "ignore");
}

// Runs "v6" with no biomes registered: the blocks come from the mapgen aliases, and a decoration
// that names no biomes still acts.
TEST(MapgenV6, AliasTerrainTreesAndRulesWithoutBiomes) {
    Gen g(13, "v6");
    DecorationDef grass;
    grass.place_on = {"test:grass"};
    grass.sidelen = 16;
    grass.fill_ratio = 0.05f;
    grass.decoration = {"test:plant"};
    grass.y_min = 1;
    grass.y_max = 30;
    ASSERT_TRUE(g.r().register_decoration(grass));
    std::map<std::string, int> found;
    for (int i = 0; i < 8; ++i) {
        // Chunks 400 cells apart add up, since one alone may lack water or trees.
        g.generate({i * 400, 0, 0});
        for (const auto& [name, n] : g.census({i * 400, 0, 0})) found[name] += n;
    }
    EXPECT_GT(found["test:stone"], 0);
    EXPECT_GT(found["test:grass"], 0);
    EXPECT_GT(found["test:water"], 0);
    EXPECT_GT(found["test:trunk"], 0);
    EXPECT_GT(found["test:plant"], 0);
    // Without biomes the query still answers but its biome is empty, so callers must test it
    // before use.
    EXPECT_FALSE(g.gen.get_biome_data({0, 0, 0}).biome);
    EXPECT_EQ(*g.gen.get_mapgen_setting("mg_name"), "v6");
}

// Leaves of "v6" trees go on across a chunk border as often as across any other plane: the
// crowns are not cut there.
TEST(MapgenV6, CrownsGoOnAcrossChunkBorders) {
    Gen g(31, "v6");
    // For each plane one counter takes the leaves on it and the other those with a leaf on the
    // next cell in x.
    int border = 0, border_on = 0, inside = 0, inside_on = 0;
    for (int i = 0; i < 6; ++i) {
        // east touches west, so lo.x + 79 is the last column of one chunk and lo.x + 80 the first
        // of the other.
        const Pos west{i * 400, 0, 0}, east = west + Pos{80, 0, 0};
        g.generate(west);
        g.generate(east);
        const Pos lo = g.chunk(west);
        for (int z = lo.z; z < lo.z + 80; ++z)
            for (int y = lo.y; y < lo.y + 80; ++y)
                for (int plane : {lo.x + 79, lo.x + 39}) {
                    // The middle plane, lo.x + 39, serves as the measure: no chunk border is
                    // there, so its leaves go on as often as crowns naturally do.
                    if (g.at({plane, y, z}) != "test:leaves") continue;
                    const bool on = g.at({plane + 1, y, z}) == "test:leaves";
                    (plane == lo.x + 79 ? border : inside) += 1;
                    (plane == lo.x + 79 ? border_on : inside_on) += on;
                }
    }
    // Shares of a few leaves would say little, so both planes need more than 50.
    ASSERT_GT(border, 50);
    ASSERT_GT(inside, 50);
    // Compares the shares border_on / border and inside_on / inside without dividing, and asks for
    // more than half. With 60 of 100 at the border and 72 of 120 inside, 60 * 120 = 7200 beats 100
    // * 72 / 2 = 3600. Crowns cut at the border would bring border_on near 0.
    EXPECT_GT(border_on * inside, border * inside_on / 2);
}

}  // namespace
}  // namespace tessera

namespace tessera {
namespace {

// A shore plant stands in the water: a schematic decoration whose surface lies under water
// is placed, its forced cells replacing the water.
TEST(MapgenDecorations, SchematicsUnderWaterArePlacedByTheirForcedCells) {
    Gen g(3);
    register_fixture_biomes(g.r());
    auto reed = std::make_shared<Schematic>(Schematic::filled(Pos{1, 2, 1}, "test:near_water"));
    // Two bits together: the cell is placed every time, and it may replace a block that is already
    // there, here the water.
    reed->probs[reed->index(0, 0, 0)] = SCHEMATIC_PROB_ALWAYS | SCHEMATIC_FORCE_PLACE;
    reed->probs[reed->index(0, 1, 0)] = SCHEMATIC_PROB_ALWAYS | SCHEMATIC_FORCE_PLACE;
    DecorationDef d;
    d.name = "test:reed";
    d.deco_type = DecorationType::Schematic;
    d.place_on = {"test:sand", "test:dirt", "test:grass", "test:gravel"};
    d.sidelen = 16;
    d.fill_ratio = 1.0f;
    // The surface may lie at -3 to 0, and with place_offset_y 1 the reed starts one cell above it.
    // Its lower cell is therefore at -2 to 1, the heights scanned below.
    d.y_min = -3;
    d.y_max = 0;
    d.place_offset_y = 1;
    d.schematic_data = reed;
    ASSERT_TRUE(g.r().register_decoration(d));
    int reeds = 0, under_water = 0;
    // Stops after the first chunk with a reed under water and tries sixteen at most.
    for (int cx = 0; cx < 16 && under_water == 0; ++cx) {
        const Pos cell{cx * 80, 0, 0};
        g.generate(cell);
        const Pos lo = g.chunk(cell);
        for (int z = 0; z < 80; ++z)
            for (int x = 0; x < 80; ++x)
                for (int y = -2; y <= 1; ++y) {
                    // Adding y - lo.y to lo.y gives y again, so y is a height in the world and not
                    // an offset in the chunk.
                    const Pos p = lo + Pos{x, 0, z} + Pos{0, y - lo.y, 0};
                    if (g.at(p) != "test:near_water") continue;
                    ++reeds;
                    // Two above the lower cell is the first cell over the reed: a reed on ground
                    // at -3 fills -2 and -1, and water at 0 means that it is covered.
                    if (g.at(p + Pos{0, 2, 0}) == "test:water") ++under_water;
                }
    }
    EXPECT_GT(reeds, 0);
    EXPECT_GT(under_water, 0);
}


// A round-crowned tree (a 5 x 5 crown over a trunk of four), the same turned any way, many of
// them: crowns cross chunk borders often.
DecorationDef crowned_tree() {
    DecorationDef tree;
    tree.name = "test:crowned";
    tree.deco_type = DecorationType::Schematic;
    tree.place_on = {"test:grass", "test:dirt"};
    tree.sidelen = 16;
    tree.fill_ratio = 0.03f;
    tree.flags.place_center_x = tree.flags.place_center_z = true;
    tree.rotation = Rotation::Random;
    // The footprint is square with the trunk in the middle, so a turn does not change the shape
    // and the test can work out the crown's cells from the origin alone.
    auto s = std::make_shared<Schematic>(Schematic::filled({5, 6, 5}, "air"));
    const uint16_t trunk = s->name_index("test:trunk"), leaves = s->name_index("test:leaves");
    // Layer 0 is left as air for the ground cell, the trunk fills layers 1 to 4 and the crown is
    // layer 5.
    for (int y = 1; y <= 4; ++y) s->ids[s->index(2, y, 2)] = trunk;
    for (int z = 0; z < 5; ++z)
        for (int x = 0; x < 5; ++x) s->ids[s->index(x, 5, z)] = leaves;
    tree.schematic_data = s;
    return tree;
}

// Chunks 3 x 3 across and two high, made in two orders, hold the same cells, and the trees of
// the middle chunk are whole where their crowns reach into the chunks beside and above it.
TEST(MapgenDecorations, TreesReachAcrossChunkBordersWhateverTheOrder) {
    // Both worlds are set up alike and differ only in the order of generation.
    auto make = [] {
        auto g = std::make_unique<Gen>(12);
        register_fixture_biomes(g->r());
        register_fixture_rules(g->r());
        EXPECT_TRUE(g->r().register_decoration(crowned_tree()));
        g->r().request_gen_notify(0, {*g->r().get_decoration_id("test:crowned")});
        return g;
    };
    auto a = make(), b = make();
    std::vector<Pos> cells;
    for (int y : {0, 80})
        for (int z = -80; z <= 80; z += 80)
            for (int x = -80; x <= 80; x += 80) cells.push_back({x, y, z});
    std::vector<Pos> origins;
    for (const Pos& c : cells) {
        a->generate(c);
        // The notices of the middle chunk must be read now, because last_chunk() is replaced when
        // the next cell is generated.
        if (a->chunk(c) == a->chunk(ORIGIN))
            origins = a->gen.last_chunk().notices(gen_notify_decoration_key(*a->r().get_decoration_id("test:crowned")));
    }
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) b->generate(*it);
    // Compared only after all eighteen chunks exist in both worlds, because a neighbour made later
    // still adds its crowns to a chunk made earlier.
    for (const Pos& c : cells) EXPECT_EQ(a->hash(c), b->hash(c)) << pos_to_string(c);

    const Pos lo = a->chunk(ORIGIN), hi = lo + Pos{79, 79, 79};
    int crossing = 0;
    for (const Pos& o : origins) {
        // The trunk, unless an earlier tree's crown took its foot.
        const std::string foot = a->at(o + Pos{0, 1, 0});
        EXPECT_TRUE(foot == "test:trunk" || foot == "test:leaves") << pos_to_string(o) << " " << foot;
        // The origin is the ground cell, on which layer 0 of the schematic falls, so the crown in
        // layer 5 is at o.y + 5.
        const int top = o.y + 5;
        bool across = top > hi.y;
        for (int dz = -2; dz <= 2; ++dz)
            for (int dx = -2; dx <= 2; ++dx) {
                const Pos p{o.x + dx, top, o.z + dz};
                // One crown cell outside the middle chunk is enough. If hi.x is 47, a tree at x 46
                // has crown cells up to 48 and crosses, while one at 45 just fits.
                across = across || p.x < lo.x || p.x > hi.x || p.z < lo.z || p.z > hi.z;
                // Leaves fill the air; ground and the trees before them keep their cells.
                EXPECT_NE(a->at(p), "air") << pos_to_string(p);
            }
        crossing += across;
    }
    // Enough trees, and at least one over a border, or the loop above would prove nothing about
    // crossing.
    EXPECT_GT(origins.size(), 10u);
    EXPECT_GT(crossing, 0);
}


// The heights of the hills, mountains and ridges shape the land as their settings say, and
// rivers run at the bottom of valleys wherever the land around them stands high.
TEST(MapgenTerrain, HillsMountainsAndRiversInTheirValleys) {
    // One set of heights, with the range in which the highest sampled surface must fall.
    struct Case {
        int hills, mountains, ridges;
        int peak_min, peak_max;
    } cases[] = {
        {50, 150, 50, 150, 250},  // the defaults
        {50, 0, 0, 40, 120},      // hills without mountains
        {0, 0, 0, 10, 60},        // the low land alone
    };
    for (const Case& c : cases) {
        MapgenParams p;
        p.seed = 42;
        p.hill_height = c.hills;
        p.mountain_height = c.mountains;
        p.ridge_height = c.ridges;
        // The terrain model works without a world or a registry, so a wide area can be sampled:
        // 8000 cells each way in steps of 16 make 250000 columns.
        const mapgen_detail::TerrainModel t(MapgenKind::Biomes, p);
        int peak = -1000, rivers = 0, banked = 0, high_rivers = 0;
        for (int z = -4000; z < 4000; z += 16)
            for (int x = -4000; x < 4000; x += 16) {
                const mapgen_detail::ColumnShape col = t.column(x, z);
                peak = std::max(peak, col.surface);
                if (!col.river) continue;
                ++rivers;
                // In a river column the surface is the bed, so it must lie below the water level.
                EXPECT_LT(col.surface, p.water_level);
                // Land stands on both sides of the river along one axis or the other, and far
                // from it the land may stand high: the river runs at the bottom of its valley.
                auto land = [&](int dx, int dz) { return t.column(x + dx, z + dz).surface >= p.water_level; };
                // Both points 48 cells to either side must be land, along x or along z. A river
                // running along x has its banks along z, so one axis is enough.
                banked += (land(48, 0) && land(-48, 0)) || (land(0, 48) && land(0, -48));
                int around = 0;
                for (auto [dx, dz] : {std::pair{64, 0}, {-64, 0}, {0, 64}, {0, -64}})
                    around += t.column(x + dx, z + dz).surface;
                // The mean height of four points 64 cells away: a sum of 160 gives 40 and counts,
                // while a sum of 159 is cut to 39 and does not.
                high_rivers += around / 4 >= 40;
            }
        EXPECT_GE(peak, c.peak_min) << c.mountains;
        EXPECT_LE(peak, c.peak_max) << c.mountains;
        EXPECT_GT(rivers, 100);
        // Only a majority is asked for, as a river may be wide, bend or meet the sea, where one
        // side has no land.
        EXPECT_GT(banked, rivers / 2);
        // High land around a river is asked for only in the case that has mountains.
        if (c.mountains > 0) {
            EXPECT_GT(high_rivers, 0);
        }
    }
}

}  // namespace
}  // namespace tessera
