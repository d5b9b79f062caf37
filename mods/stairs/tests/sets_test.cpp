// The game's stair sets: 144 shapes of the base materials, their texts, the glass textures,
// the wooden fuel times, the older names and what other packages do with the shapes.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

// Each test gets a fresh game with the base and stairs packages loaded and reads what loading left
// in the registry. The fixture collects the registered shapes by owner. The tests then compare
// them with the text catalogue, check chosen rows in full, ask for burn times, look up older names
// and let a small field of blocks grow moss. The dungeon test at the end stands outside the
// fixture, since it needs its own map generator and seed at construction.
class StairSets : public ::testing::Test {
protected:
    Registry& reg() { return g.server().registry(); }
    // Goes by the owning package, not by the "stairs:" prefix: another package may register shapes
    // under that prefix, and those belong to the package that asked.
    std::vector<const NodeDef*> shapes() {
        std::vector<const NodeDef*> out;
        for (const NodeDef* def : reg().all_nodes())
            if (reg().owner_of(def->name) == "stairs") out.push_back(def);
        return out;
    }

    TestGame g{{.packages = {"default", "stairs"}}};
};

// Every shape is a shown block kind whose material exists and whose description is a text of
// the catalogue, and the catalogue holds those texts and nothing else.
TEST_F(StairSets, EveryShapeAndItsTextInTheCatalogue) {
    std::ifstream in(g.game().package_folder("stairs") / "texts.txt");
    // Without this stop a missing file would read as an empty catalogue and show up as misleading
    // count errors below.
    ASSERT_TRUE(in) << "texts.txt";
    std::set<std::string> catalogue;
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') {
            catalogue.insert(line);
            // Lines are counted beside the set because the set swallows duplicates: a text listed
            // twice would give 145 lines but still 144 entries.
            ++lines;
        }
    EXPECT_EQ(lines, 144);
    EXPECT_EQ(catalogue.size(), 144u);

    std::set<std::string> described;
    const std::vector<const NodeDef*> all = shapes();
    // 36 materials with four shapes each: 36 * 4 = 144.
    EXPECT_EQ(all.size(), 144u);
    for (const NodeDef* def : all) {
        described.insert(def->description);
        EXPECT_EQ(def->group("not_in_creative_inventory"), 0) << def->name;
        // A shape carries either the stair or the slab rating; a sum of 2 would mean it got both,
        // 0 neither.
        EXPECT_EQ(def->group("stair") + def->group("slab"), 1) << def->name;
        const std::string& n = def->name;
        // The search starts at 7, the length of "stairs:", so it finds the underscore after the
        // shape word. "stairs:slab_pine_wood" gives "pine_wood", with its own underscore kept,
        // while "stairs:stair_inner_wood" gives "inner_wood" and needs the second cut below.
        const std::string sub = n.substr(n.find('_', 7) + 1);
        const std::string material =
            "default:" +
            (n.rfind("stairs:stair_inner_", 0) == 0 || n.rfind("stairs:stair_outer_", 0) == 0
                 ? n.substr(n.find('_', n.find('_', 7) + 1) + 1)
                 : sub);
        EXPECT_TRUE(reg().is_known(material)) << n << " " << material;
    }
    // Equality works both ways: a shape with no text and a text with no shape both fail. Two
    // shapes sharing a description fail as well, since the set would then hold fewer than 144.
    EXPECT_EQ(described, catalogue);
}

TEST_F(StairSets, RowsThatMatter) {
    const NodeDef* wood = reg().find_node("stairs:stair_wood");
    ASSERT_NE(wood, nullptr);
    EXPECT_EQ(wood->description, "Wooden Stair");
    // The whole map is compared, so a group leaking in from the material or from another shape
    // fails here.
    EXPECT_EQ(
        wood->groups,
        (Groups{{"choppy", 2}, {"flammable", 2}, {"oddly_breakable_by_hand", 2}, {"stair", 1}}));
    EXPECT_EQ(wood->tiles[0].align_style, "");
    EXPECT_EQ(reg().find_node("stairs:stair_inner_wood")->description, "Inner Wooden Stair");
    EXPECT_EQ(reg().find_node("stairs:slab_wood")->description, "Wooden Slab");
    // Bricks start their pattern on each face, stone continues the block beside it.
    EXPECT_EQ(reg().find_node("stairs:stair_stonebrick")->tiles[0].align_style, "");
    EXPECT_EQ(reg().find_node("stairs:stair_stone")->tiles[0].align_style, "world");
    EXPECT_EQ(reg().find_node("stairs:slab_goldblock")->groups,
              (Groups{{"cracky", 1}, {"slab", 1}}));
    EXPECT_EQ(reg().find_node("stairs:stair_ice")->groups.at("slippery"), 3);

    // The glass slab: plain glass top and bottom, the split texture on the four sides.
    const NodeDef* glass_slab = reg().find_node("stairs:slab_glass");
    ASSERT_NE(glass_slab, nullptr);
    std::vector<std::string> names;
    for (const Tile& t : glass_slab->tiles) names.push_back(t.name);
    EXPECT_EQ(names, (std::vector<std::string>{"default_glass.png", "default_glass.png",
                                               "stairs_glass_split.png"}));
    const NodeDef* obsidian = reg().find_node("stairs:stair_obsidian_glass");
    ASSERT_NE(obsidian, nullptr);
    EXPECT_EQ(obsidian->tiles[2].name, "stairs_obsidian_glass_stairside.png^[transformFX");
    EXPECT_EQ(obsidian->groups, (Groups{{"cracky", 3}, {"stair", 1}}));
    EXPECT_EQ(reg().find_node("stairs:stair_outer_glass")->description, "Outer Glass Stair");
}

TEST_F(StairSets, OnlyTheWoodenSetsBurn) {
    struct Case {
        const char* sub;
        double stair, slab, inner, outer;
    };
    // The wooden rows fit the share of a full block each shape fills (3/4, 1/2, 7/8, 5/8), rounded
    // down. For pine_wood, 6 seconds give 4.5, 3, 5.25 and 3.75, hence 4, 3, 5, 3. Equal rows need
    // not mean equal materials: 8 and 9 seconds both end as 6, 4, 7, 5.
    for (const Case& c :
         {Case{"wood", 5, 3, 6, 4}, Case{"junglewood", 6, 4, 7, 5}, Case{"pine_wood", 4, 3, 5, 3},
          Case{"acacia_wood", 6, 4, 7, 5}, Case{"aspen_wood", 3, 2, 4, 3},
          Case{"cobble", 0, 0, 0, 0}, Case{"glass", 0, 0, 0, 0}}) {
        const std::string sub = c.sub;
        EXPECT_EQ(g.burn("stairs:stair_" + sub), c.stair) << sub;
        EXPECT_EQ(g.burn("stairs:slab_" + sub), c.slab) << sub;
        EXPECT_EQ(g.burn("stairs:stair_inner_" + sub), c.inner) << sub;
        EXPECT_EQ(g.burn("stairs:stair_outer_" + sub), c.outer) << sub;
    }
}

TEST_F(StairSets, OlderPineNamesResolve) {
    EXPECT_EQ(reg().find_node("stairs:slab_pinewood")->name, "stairs:slab_pine_wood");
    EXPECT_EQ(reg().find_node("stairs:stair_pinewood")->name, "stairs:stair_pine_wood");
    // The stored-name lookup is checked apart from find_node, because it reaches the shape through
    // an id and not through the definition.
    EXPECT_EQ(reg().name_of(reg().id_for_stored_name("stairs:slab_pinewood")),
              "stairs:slab_pine_wood");
}

// The base package's moss growth, which names the cobblestone shapes, turns them mossy and
// keeps their orientation.
TEST_F(StairSets, CobbleShapesBesideWaterGrowMoss) {
    g.arena("default:stone", 6);
    World& w = g.server().world();
    const char* kinds[] = {"stairs:stair_cobble", "stairs:slab_cobble", "stairs:stair_inner_cobble",
                           "stairs:stair_outer_cobble"};
    for (int x = -5; x <= 5; ++x)
        for (int i = 0; i < 4; ++i) {
            // Shapes stand in rows z = -3, -1, 1, 3 with water one cell before each, at z = -4,
            // -2, 0, 2. The bytes 7 to 10 differ per kind and are never 0, so a conversion that
            // reset or mixed up orientations would show.
            w.set_node({x, 0, 2 * i - 3}, Node{kinds[i], 0, uint8_t(7 + i)});
            w.set_node({x, 0, 2 * i - 4}, Node{"default:water_source"});
        }
    std::set<std::string> grown;
    // Ends as soon as all four mossy kinds have been seen; 60 rounds is the limit for growth that
    // fails to come.
    for (int round = 0; round < 60 && grown.size() < 4; ++round) {
        g.step(16);
        for (int x = -5; x <= 5; ++x)
            for (int i = 0; i < 4; ++i) {
                const Node n = w.get_node({x, 0, 2 * i - 3});
                // The longer word is needed, since "cobble" also occurs in "mossycobble" and would
                // match blocks that have not changed.
                if (n.name.find("mossycobble") == std::string::npos) continue;
                grown.insert(n.name);
                EXPECT_EQ(n.param2, 7 + i) << n.name;
            }
    }
    EXPECT_EQ(grown, (std::set<std::string>{"stairs:slab_mossycobble", "stairs:stair_mossycobble",
                                            "stairs:stair_inner_mossycobble",
                                            "stairs:stair_outer_mossycobble"}));
}

// The biomes' dungeon stairs exist now: the generator starts without a warning about them and
// a generated dungeon holds stairs of the game's sets.
TEST(StairDungeons, GeneratedDungeonsHoldStairs) {
    // The fixed seed keeps the generated volume the same from run to run, so the search below does
    // not depend on luck.
    TestGame g{{.packages = {"default", "stairs"}, .mg_name = "biomes", .seed = 7}};
    const Pos minp{-80, -160, -80}, maxp{79, -1, 79};
    g.emerge(minp, maxp);
    World& w = g.server().world();
    int found = 0;
    // Once a stair is found the current z slice is still finished, so the count may pass 1; no
    // more than "at least one" is checked.
    for (int z = minp.z; z <= maxp.z && found == 0; ++z)
        for (int y = minp.y; y <= maxp.y; ++y)
            for (int x = minp.x; x <= maxp.x; ++x)
                if (w.get_node({x, y, z}).name.rfind("stairs:stair_", 0) == 0) ++found;
    EXPECT_GT(found, 0);
    // Stricter than looking for warnings: a log line of any level that mentions a "stairs:" name
    // fails.
    for (const std::string& line : g.log_lines())
        EXPECT_EQ(line.find("stairs:"), std::string::npos) << line;
}

}  // namespace
}  // namespace tessera
