// The creatures that map generation places: the rules of both packages for each kind of
// generator, and a first light check started at every placement noticed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/mapgen/mapgen.h"
#include "engine/mapgen/registries.h"
#include "engine/server/server.h"
#include "engine/world/light.h"
#include "engine/world/world.h"
#include "game/packages.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

// Ties a decoration's name to its height, so that both tests below share the same numbers.
struct Rule {
    const char* name;
    int rise;  // the creature's height above the noticed surface block
};
const Rule RULES[] = {
    {"butterflies:butterfly", 3},
    {"fireflies:firefly_low", 3},
    {"fireflies:firefly_high", 4},
};

// Returns every match, not just the first, so that the caller can assert there is exactly one.
// Decoration names need not be unique: a second registration under the same name would make the
// size 2.
std::vector<const DecorationDef*> rules_named(const MapgenRegistry& r, const std::string& name) {
    std::vector<const DecorationDef*> out;
    for (const DecorationDef& d : r.registered_decorations())
        if (d.name == name) out.push_back(&d);
    return out;
}

TEST(CreatureDecorations, OneRuleEachWithTheFieldsOfTheGeneratorKind) {
    for (const char* kind : {"biomes", "v6"}) {
        SCOPED_TRACE(kind);
        const bool v6 = std::string(kind) == "v6";
        // The packages choose their decoration rules while loading, by the generator's name, so
        // each kind needs a game of its own.
        TestGame g({.all_packages = true, .mg_name = kind});
        const MapgenRegistry& r = g.server().mapgen().registries();
        for (const Rule& rule : RULES) {
            SCOPED_TRACE(rule.name);
            const auto defs = rules_named(r, rule.name);
            ASSERT_EQ(defs.size(), 1u);
            const DecorationDef& d = *defs[0];
            // A decoration with offset 0 stands one cell above the surface block, hence the + 1:
            // an offset of 2 gives the butterflies' rise of 3, and 3 gives firefly_high its 4.
            EXPECT_EQ(d.place_offset_y + 1, rule.rise);
            EXPECT_EQ(d.sidelen, 80);
            EXPECT_FALSE(d.noise_params);
            EXPECT_EQ(d.y_max, 31000);
            // Without this flag a chunk would report no placements for the rule, and there would
            // be no position at which to start a creature's timer.
            EXPECT_TRUE(r.notifies_decoration(*r.get_decoration_id(rule.name)));
        }
        const DecorationDef& low = *rules_named(r, "fireflies:firefly_low")[0];
        EXPECT_EQ(low.decoration, std::vector<std::string>{"fireflies:hidden_firefly"});
        // "v6" has no biomes, so its rule names one surface block and an empty biome list, where
        // the other kind names four of each.
        EXPECT_EQ(low.place_on.size(), v6 ? 1u : 4u);
        EXPECT_EQ(low.biomes.size(), v6 ? 0u : 4u);
        EXPECT_EQ(low.y_min, v6 ? 1 : -1);
        EXPECT_FLOAT_EQ(low.fill_ratio, v6 ? 0.0002f : 0.0005f);
        const DecorationDef& butterfly = *rules_named(r, "butterflies:butterfly")[0];
        // Three blocks share one rule, so a placed butterfly can be any of them; the test below
        // therefore compares only the start of the name.
        EXPECT_EQ(butterfly.decoration.size(), 3u);
        EXPECT_EQ(butterfly.spawn_by, std::vector<std::string>{"group:flower"});
        EXPECT_EQ(butterfly.num_spawn_by, 1);
    }
}

// Whether a flower stands around the surface cell, level with it or one above.
bool flower_beside(Server& s, Pos surface) {
    // Looks at the 8 neighbours on each of two levels, 16 cells in all. The surface cell's own
    // column is skipped, because a flower there is not beside it.
    for (int dy = 0; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx)
                if ((dx || dz) &&
                    s.registry().item_group(s.world().get_node(surface + Pos{dx, dy, dz}).name,
                                            "flower"))
                    return true;
    return false;
}

// Every placement a chunk notices stands its rule's rise above the notice, with a 1-s timer (a
// butterfly beside a flower; flowers are sparse, so a handful of chunks may hold none); after
// that second at night the fireflies show.
TEST(CreatureDecorations, GeneratedCreaturesGetTheirFirstCheckAtEveryNotice) {
    // The places are spread out for the biome generator, so that the chunks reach different
    // biomes, and lie close together for "v6".
    struct Kind {
        const char* name;
        std::vector<Pos> places;
    } kinds[] = {
        {"biomes", {{0, 0, 0}, {-480, 0, -480}, {-480, 0, 0}, {480, 0, 0}, {-1440, 0, 480},
                    {960, 0, -1440}, {0, 0, 480}, {480, 0, 480}}},
        {"v6", {{0, 0, 0}, {80, 0, 0}, {0, 0, 80}, {80, 0, 80}, {-80, 0, 0}, {0, 0, -80},
                {-80, 0, -80}, {160, 0, 0}}},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Without the houses, which are built over whatever stood on their site.
        std::vector<std::string> names;
        for (const PackageEntry& e : game_packages())
            if (e.name != "basic_houses") names.push_back(e.name);
        // The fixed seed gives the same terrain on each run, which the demand for at least one
        // firefly of either rule relies on.
        TestGame g({.packages = names, .mg_name = kind.name, .seed = 42});
        Server& s = g.server();
        MapGenerator& mapgen = s.mapgen();
        World& world = s.world();
        std::map<std::string, int> noticed;
        std::vector<Pos> fireflies;
        for (const Pos& place : kind.places) {
            // A place may lie anywhere in its chunk; the chunk is identified by its lowest corner,
            // and asking for that single cell generates the whole of it.
            const Pos minp = mapgen.chunk_min(place);
            g.emerge(minp, minp);
            const GeneratedChunk& chunk = mapgen.last_chunk();
            // last_chunk() is overwritten by the next generation, so this makes sure that the
            // notices read below belong to the chunk just asked for.
            ASSERT_EQ(chunk.minp, minp);
            for (const Rule& rule : RULES) {
                const auto id = mapgen.registries().get_decoration_id(rule.name);
                for (const Pos& n : chunk.notices(gen_notify_decoration_key(*id))) {
                    // A notice gives the surface block, not the creature: for firefly_high a
                    // notice at height 5 means a firefly at height 9.
                    const Pos cell = n + Pos{0, rule.rise, 0};
                    const std::string name = world.get_node(cell).name;
                    // rfind with position 0 matches only at the start of the name, so 0 means that
                    // the prefix is there. The rule's first letter tells the two packages apart.
                    EXPECT_EQ(name.rfind(rule.name[0] == 'b' ? "butterflies:butterfly_"
                                                              : "fireflies:hidden_firefly", 0),
                              0u)
                        << rule.name << " at " << cell.x << "," << cell.y << "," << cell.z;
                    EXPECT_DOUBLE_EQ(world.get_node_timer(cell).get_timeout(), 1);
                    ++noticed[rule.name];
                    if (rule.name[0] == 'b') {
                        EXPECT_TRUE(flower_beside(s, n)) << cell.x << "," << cell.z;
                    }
                    if (rule.name[0] == 'f') fireflies.push_back(cell);
                }
            }
        }
        // A rule that was never noticed has no entry; operator[] then yields 0 and the check fails
        // as it should.
        EXPECT_GT(noticed["fireflies:firefly_low"], 0);
        EXPECT_GT(noticed["fireflies:firefly_high"], 0);
        s.env().set_time_of_day(0);
        // 1.2 s in two steps, enough for the 1-s timers of all the chunks generated above.
        g.step(0.6, 2);
        for (const Pos& cell : fireflies) {
            const int light = s.lighting().get_node_light(cell, 0).value_or(0);
            // The light is read after the check has run, so a firefly that shows adds its own
            // glow. That glow is 6, well under the limit of 11, and cannot change which kind is
            // expected.
            EXPECT_EQ(world.get_node(cell).name,
                      light <= 11 ? "fireflies:firefly" : "fireflies:hidden_firefly");
            EXPECT_DOUBLE_EQ(world.get_node_timer(cell).get_timeout(), 30);
        }
    }
}

}  // namespace
}  // namespace tessera
