// The loot registry: the base entries, registration with its checks, and the entries offered
// to a chest by height and dungeon type.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/dungeon_loot/dungeon_loot.h"
#include "tests/support/test_game.h"

namespace tessera::dungeon_loot {
namespace {

// Keeps the order of the entries, so an index into the names is also an index into the
// definitions.
std::vector<std::string> names_of(const std::vector<LootDef>& defs) {
    std::vector<std::string> out;
    for (const LootDef& d : defs) out.push_back(d.name);
    return out;
}

bool has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Each test gets a game of its own, so entries added by one test do not reach the next, and every
// test starts from the 19 base entries.
class LootRegistry : public ::testing::Test {
protected:
    DungeonLoot& loot() { return g.game().get<DungeonLoot>(); }
    TestGame g{{.packages = {"default", "dungeon_loot"}}};
};

TEST_F(LootRegistry, BaseEntriesResolveInTheirOrder) {
    const auto& all = loot().registered_loot;
    // Also guards the fixed indices 6 and 17 used below.
    ASSERT_EQ(all.size(), 19u);
    EXPECT_EQ(all.front().name, "default:stick");
    EXPECT_EQ(all.back().name, "default:mese");
    for (const LootDef& d : all) {
        // Registration does not check that an item exists, so a misspelt base name would show up
        // here first.
        EXPECT_TRUE(g.server().registry().is_known(d.name)) << d.name;
        EXPECT_GE(d.chance, 0.0) << d.name;
        EXPECT_LE(d.chance, 1.0) << d.name;
    }
    // Rows whose limits decide what a chest may get.
    EXPECT_EQ(all[6].name, "default:gold_ingot");
    // No count range means a single ingot.
    EXPECT_FALSE(all[6].count);
    EXPECT_EQ(all[17].name, "default:obsidian");
    ASSERT_TRUE(all[17].y);
    // Written as a number because the constant in registry.cpp is local to that file.
    EXPECT_EQ(all[17].y->min, -32768);
    EXPECT_EQ(all[17].y->max, -512);
    EXPECT_EQ(DungeonLoot::CHESTS_MIN, 0);
    EXPECT_EQ(DungeonLoot::CHESTS_MAX, 2);
    EXPECT_EQ(DungeonLoot::STACKS_PER_CHEST_MAX, 8);
}

TEST_F(LootRegistry, RegisterAppendsOneEntryOrAListInOrder) {
    loot().register_(LootDef{.name = "default:torch", .chance = 1});
    // Two entries in braces select the overload taking a list; the call before it takes a single
    // entry.
    loot().register_({LootDef{.name = "default:glass", .chance = 0.5, .count = Range{2, 2}},
                      LootDef{.name = "default:wood", .chance = 0}});
    const auto names = names_of(loot().registered_loot);
    // 19 base entries and 3 new ones. It must hold before the last three names are cut out below.
    ASSERT_EQ(names.size(), 22u);
    EXPECT_EQ((std::vector<std::string>(names.end() - 3, names.end())),
              (std::vector<std::string>{"default:torch", "default:glass", "default:wood"}));
}

TEST_F(LootRegistry, FaultyEntriesAreRefusedWithAWarningNamingPackageAndItem) {
    struct Case {
        LootDef def;
        const char* why;
    };
    // Each case breaks a single rule, so the reason in the log can be tied to it.
    const Case cases[] = {
        {{.name = "", .chance = 1}, "no item name"},
        {{.name = "default:torch", .chance = 1, .count = Range{4, 1}}, "count runs from 4 down to 1"},
        {{.name = "default:torch", .chance = 1, .count = Range{-1, 2}}, "count starts below 0"},
        {{.name = "default:torch", .chance = 1, .y = Range{10, -10}}, "heights run from 10 down to -10"},
    };
    for (const Case& c : cases) {
        {
            // The warning names the registry's current package, so the scope makes the call look
            // like one from "farming". The inner block ends it before the checks.
            PackageScope scope(g.server().registry(), "farming");
            loot().register_(c.def);
        }
        EXPECT_EQ(loot().registered_loot.size(), 19u) << c.why;
        // The log keeps earlier lines and three cases share the name default:torch, so it is the
        // reason checked next that tells them apart.
        EXPECT_TRUE(g.logged("Loot entry \"" + c.def.name + "\" of package \"farming\" refused: "))
            << c.why;
        EXPECT_TRUE(g.logged(c.why)) << c.why;
    }
    // A range of one value, a count from 0 and a height range of one height are fine.
    loot().register_({LootDef{.name = "default:torch", .chance = 1, .count = Range{0, 0}},
                      LootDef{.name = "default:torch", .chance = 1, .y = Range{5, 5}}});
    // Both entries are accepted: 19 + 2 = 21.
    EXPECT_EQ(loot().registered_loot.size(), 21u);
}

// The lists in a case name the entries of interest, not the full offer. The heights come in pairs
// around a limit: -64 and -65 at the lower end for sand, dirt and snow, -512 and -511 at the upper
// end for obsidian and mese. Height 32768 tests the very top of an open range.
TEST_F(LootRegistry, OfferedEntriesFollowHeightWithBothEndsAndType) {
    struct Case {
        int y;
        const char* type;
        std::vector<std::string> offered, withheld;
    };
    const Case cases[] = {
        {-64, "normal", {"default:sand", "default:dirt"}, {"default:obsidian", "default:desert_sand"}},
        {-65, "normal", {"default:stick"}, {"default:sand", "default:dirt", "default:obsidian"}},
        {-64, "sandstone", {"default:desert_sand", "default:dirt", "default:cactus"}, {"default:sand"}},
        {-64, "ice", {"default:snow"}, {"default:dirt", "default:cactus"}},
        {-65, "ice", {"default:coal_lump"}, {"default:snow"}},
        {-512, "desert", {"default:obsidian", "default:mese", "default:desert_cobble"}, {"default:dirt"}},
        {-511, "desert", {"default:desert_cobble"}, {"default:obsidian", "default:mese"}},
        {32768, "normal", {"default:sand", "default:axe_diamond"}, {"default:mese"}},
    };
    for (const Case& c : cases) {
        const auto offered = names_of(loot()._internal_get_loot(c.y, c.type));
        for (const std::string& n : c.offered) EXPECT_TRUE(has(offered, n)) << c.y << c.type << n;
        for (const std::string& n : c.withheld) EXPECT_FALSE(has(offered, n)) << c.y << c.type << n;
    }
    // Registry order is kept: the entries for any height and type lead.
    const auto normal = names_of(loot()._internal_get_loot(0, "normal"));
    // The 11 entries without limits, then sand and dirt. Cactus does not suit a normal room, so
    // coal moves up from table index 4 + 1 = 5 to 4, and sand from 12 to 11.
    ASSERT_EQ(normal.size(), 13u);
    EXPECT_EQ(normal[0], "default:stick");
    EXPECT_EQ(normal[4], "default:coal_lump");
    EXPECT_EQ(normal[11], "default:sand");
    EXPECT_EQ(normal[12], "default:dirt");
}

// An entry from another package lands behind the base entries, giving 19 + 1 = 20 with the new one
// last.
TEST(LootOfOtherPackages, VesselsAddsGlassFragmentsOnlyWhenTheRegistryIsThere) {
    TestGame with{{.packages = {"default", "dungeon_loot", "vessels"}}};
    const auto& all = with.game().get<DungeonLoot>().registered_loot;
    ASSERT_EQ(all.size(), 20u);
    EXPECT_EQ(all.back().name, "vessels:glass_fragments");
    EXPECT_DOUBLE_EQ(all.back().chance, 0.35);
    ASSERT_TRUE(all.back().count);
    EXPECT_EQ(all.back().count->min, 1);
    EXPECT_EQ(all.back().count->max, 4);

    // Without the loot package, vessels must still load and register its item; only the loot entry
    // has nowhere to go.
    TestGame without{{.packages = {"default", "vessels"}}};
    EXPECT_FALSE(without.game().has_package("dungeon_loot"));
    EXPECT_TRUE(without.server().registry().is_known("vessels:glass_fragments"));
}

}  // namespace
}  // namespace tessera::dungeon_loot
