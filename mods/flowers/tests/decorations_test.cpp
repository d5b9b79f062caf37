// The flowers' decoration rules: one set per generator kind, and what a generated chunk holds.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/host/game.h"
#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/registries.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

TestGameOptions world_of(const std::string& kind) {
    return {.packages = {"default", "vessels", "flowers"}, .mg_name = kind, .seed = 42};
}

// The rules that place a block of this package, in registration order.
std::vector<const DecorationDef*> flower_rules(TestGame& g) {
    std::vector<const DecorationDef*> out;
    for (const DecorationDef& d : g.server().mapgen().registries().registered_decorations())
        if (!d.decoration.empty() && d.decoration[0].rfind("flowers:", 0) == 0) out.push_back(&d);
    return out;
}

TEST(FlowerDecorations, NineRulesWithoutBiomesForV6) {
    TestGame g(world_of("v6"));
    const auto rules = flower_rules(g);
    ASSERT_EQ(rules.size(), 9u);
    const char* flowers[] = {"rose",     "tulip", "dandelion_yellow",
                             "geranium", "viola", "dandelion_white"};
    for (size_t i = 0; i < 6; ++i) {
        const DecorationDef& d = *rules[i];
        EXPECT_EQ(d.name, std::string("flowers:") + flowers[i]);
        EXPECT_EQ(d.decoration, std::vector<std::string>{d.name});
        EXPECT_EQ(d.place_on, std::vector<std::string>{"default:dirt_with_grass"});
        ASSERT_TRUE(d.noise_params);
        // One noise for all six: they grow in the same patches.
        EXPECT_EQ(d.noise_params->seed, 436);
        EXPECT_DOUBLE_EQ(d.noise_params->scale, 0.006);
        EXPECT_EQ(d.y_min, 1);
        EXPECT_EQ(d.y_max, 30);
    }
    for (size_t i = 6; i < 8; ++i) {
        EXPECT_EQ(rules[i]->spawn_by, std::vector<std::string>{"default:tree"});
        EXPECT_EQ(rules[i]->num_spawn_by, 1);
    }
    const DecorationDef& lily = *rules[8];
    EXPECT_EQ(lily.name, "flowers:waterlily");
    EXPECT_EQ(lily.decoration, std::vector<std::string>{"flowers:waterlily_waving"});
    EXPECT_EQ(lily.place_offset_y, 1);
    EXPECT_EQ(lily.param2, 0);
    EXPECT_EQ(lily.param2_max, 3);
    for (const DecorationDef* d : rules) {
        EXPECT_TRUE(d->biomes.empty()) << d->name;
        EXPECT_EQ(d->sidelen, 16);
    }
}

TEST(FlowerDecorations, ThirtyOneRulesTiedToBiomesElsewhere) {
    TestGame g(world_of("biomes"));
    const auto rules = flower_rules(g);
    ASSERT_EQ(rules.size(), 31u);
    std::set<int32_t> savanna_seeds, flower_seeds;
    for (size_t i = 0; i < 28; i += 2) {
        const DecorationDef& flower = *rules[i];
        const DecorationDef& dried = *rules[i + 1];
        EXPECT_EQ(flower.biomes, (std::vector<std::string>{"grassland", "deciduous_forest"}));
        EXPECT_EQ(dried.name, "flowers:dried_flower");
        EXPECT_EQ(dried.decoration, std::vector<std::string>{"flowers:dried_flower"});
        EXPECT_EQ(dried.place_on, std::vector<std::string>{"default:dry_dirt_with_dry_grass"});
        EXPECT_EQ(dried.biomes, std::vector<std::string>{"savanna"});
        // The savanna's rule follows its flower's noise.
        EXPECT_EQ(dried.noise_params->seed, flower.noise_params->seed);
        savanna_seeds.insert(dried.noise_params->seed);
        flower_seeds.insert(flower.noise_params->seed);
    }
    EXPECT_EQ(savanna_seeds.size(), 14u);
    EXPECT_EQ(rules[20]->name, "flowers:dried_flower");  // the dried flower's own rule
    EXPECT_EQ(rules[20]->biomes, (std::vector<std::string>{"grassland", "deciduous_forest"}));
    EXPECT_EQ(flower_seeds.count(9379992), 1u);
    const DecorationDef& lily = *rules[30];
    EXPECT_EQ(lily.name, "default:waterlily");
    EXPECT_EQ(lily.y_min, 0);
    EXPECT_EQ(lily.y_max, 0);
    EXPECT_EQ(lily.place_offset_y, 1);
    EXPECT_EQ(lily.param2_max, 3);
    EXPECT_EQ(lily.biomes.size(), 3u);
    // Found by name, as other packages ask for its notices.
    EXPECT_TRUE(g.server().mapgen().registries().get_decoration_id("default:waterlily"));
}

// Every block of the package in a generated chunk stands where its rules allow.
struct Found {
    std::map<std::string, int> counts;
};

// Generates the chunk holding `place` and checks each flower, mushroom and waterlily in it.
Found check_chunk(TestGame& g, Pos place, bool v6) {
    MapGenerator& mapgen = g.server().mapgen();
    const MapgenRegistry& r = mapgen.registries();
    const World& w = g.server().world();
    const Pos minp = mapgen.chunk_min(place);
    g.emerge(minp, minp);
    const GeneratedChunk& chunk = mapgen.last_chunk();
    Found out;
    for (Pos p : w.find_nodes_in_area(chunk.minp, chunk.maxp, {"group:flower", "group:mushroom"})) {
        const std::string name = w.get_node(p).name;
        const std::string ground = w.get_node(p.below()).name;
        const int surface = p.y - 1;
        ++out.counts[name];
        const auto biome_id = mapgen.get_biome_data(p.below()).biome;
        const std::string biome = biome_id ? r.registered_biomes()[*biome_id].name : "";
        const std::string at = " at " + pos_to_string(p);
        if (name == "flowers:waterlily_waving") {
            EXPECT_GT(w.def_at(p.below()).group("water"), 0) << ground << at;
            EXPECT_EQ(w.get_node(p + Pos{0, -2, 0}).name, "default:dirt") << at;
            EXPECT_EQ(p.y - 2, 0) << at;
            EXPECT_LE(w.get_node(p).param2, 3) << at;
            continue;
        }
        EXPECT_NE(name, "flowers:waterlily") << at;
        EXPECT_GE(surface, 1) << name << at;
        if (v6) {
            EXPECT_EQ(ground, "default:dirt_with_grass") << name << at;
            EXPECT_LE(surface, 30) << name << at;
            if (name.rfind("flowers:mushroom", 0) == 0) {
                // An apple-tree trunk beside the surface block or beside the mushroom, also in
                // the chunk next to it.
                g.emerge(p + Pos{-1, -1, -1}, p + Pos{1, 0, 1});
                EXPECT_FALSE(
                    w.find_nodes_in_area(p + Pos{-1, -1, -1}, p + Pos{1, 0, 1}, {"default:tree"})
                        .empty())
                    << at;
            }
        } else if (name.rfind("flowers:mushroom", 0) == 0) {
            EXPECT_TRUE(biome == "deciduous_forest" || biome == "coniferous_forest") << biome << at;
        } else if (ground == "default:dry_dirt_with_dry_grass") {
            EXPECT_EQ(name, "flowers:dried_flower") << at;
            EXPECT_EQ(biome, "savanna") << at;
        } else {
            EXPECT_EQ(ground, "default:dirt_with_grass") << name << at;
            EXPECT_TRUE(biome == "grassland" || biome == "deciduous_forest") << biome << at;
        }
    }
    return out;
}

TEST(FlowerDecorations, GeneratedFlowersStandOnTheirSurfacesAndHeights) {
    struct Case {
        const char* kind;
        std::vector<Pos> chunks;
        // Kinds the chunks must hold, so that every branch of the check above has run.
        std::vector<std::string> expected;
    };
    for (const Case& c :
         {Case{"v6",
               {{0, 0, 0}, {480, 0, 0}},
               {"flowers:rose", "flowers:tulip", "flowers:dandelion_yellow", "flowers:geranium",
                "flowers:viola", "flowers:dandelion_white", "flowers:mushroom_brown",
                "flowers:mushroom_red"}},
          Case{"biomes",
               {{960, 0, -960}, {-480, 0, -480}, {240, 0, -480}},
               {"flowers:waterlily_waving", "flowers:dried_flower", "flowers:mushroom_brown",
                "flowers:blue_orchid", "flowers:allium"}}}) {
        TestGame g(world_of(c.kind));
        std::map<std::string, int> counts;
        for (Pos chunk : c.chunks)
            for (const auto& [name, n] : check_chunk(g, chunk, std::string(c.kind) == "v6").counts)
                counts[name] += n;
        for (const std::string& name : c.expected)
            EXPECT_GT(counts[name], 0) << c.kind << " " << name;
        if (std::string(c.kind) == "v6") {
            // Only the six flowers of the set and the two mushrooms grow there.
            EXPECT_EQ(counts.size(), 8u);
        }
    }
}

}  // namespace
}  // namespace tessera
