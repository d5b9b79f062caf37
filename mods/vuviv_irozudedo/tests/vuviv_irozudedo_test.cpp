/*
 * Crafts, cooks and burns items in a test game and compares the results with the package's recipe
 * table, then looks up its nodes, items and aliases in the registry. GoogleTest builds the fixture
 * anew for each test, so no test sees another's game. Craft grids go in as rows, while the
 * leftover input comes back as a flat list, where a slot's index in a grid three wide is row * 3 +
 * column. The last test does without the fixture because it needs its own package order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "game/packages.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

const std::string V = "vuviv_irozudedo:";

class MaterialsTest : public ::testing::Test {
protected:
    Registry& reg() { return g.server().registry(); }

    // The bucket and dye packages are loaded because the terracotta and wet cement recipes take
    // water buckets and dark grey dye.
    TestGame g{{.packages = {"default", "bucket", "vuviv_irozudedo", "dye"}}};
};

TEST_F(MaterialsTest, WireTakesTwoSpoolsAndTheMotorGivesThemBack) {
    const std::string spool = V + "empty_spool";
    // The ingot comes first here, and the tin below stands between the spools: the wire recipes
    // are shapeless, so both orders must work.
    EXPECT_EQ(g.craft({{"default:steel_ingot", spool, spool}}).item,
              ItemStack(V + "steel_wire", 2));
    // Silver wire is drawn from tin.
    EXPECT_EQ(g.craft({{spool, "default:tin_ingot", spool}}).item, ItemStack(V + "silver_wire", 2));
    // With one spool missing no recipe matches, and the result is an empty stack.
    EXPECT_TRUE(g.craft({{"default:steel_ingot", spool}}).item.empty());

    const std::string f = "default:mese_crystal_fragment", w = V + "copper_wire";
    const std::string p = V + "plastic_sheet", c = "default:copper_ingot";
    const std::string s = "default:steel_ingot";
    // The wires sit in the middle of the first and last rows, at slots 0 * 3 + 1 = 1 and 2 * 3 + 1
    // = 7, which is where the spools are expected back.
    CraftResult motor = g.craft({{f, w, p}, {c, s, s}, {f, w, p}});
    EXPECT_EQ(motor.item, ItemStack(V + "motor", 2));
    EXPECT_EQ(motor.decremented_input[1], ItemStack(spool));
    EXPECT_EQ(motor.decremented_input[7], ItemStack(spool));
    EXPECT_TRUE(motor.decremented_input[0].empty());
    // Both spools found room in the grid, so nothing is left over to be handed out separately.
    EXPECT_TRUE(motor.replacements.empty());
}

TEST_F(MaterialsTest, TerracottaAndWetCementLeaveTheEmptyBucket) {
    const std::string water = "bucket:bucket_water", grey = "dye:dark_grey";
    // The order differs from the one in the recipe table, and the empty bucket must turn up in
    // slot 1, where the water was, not at the recipe's own position.
    CraftResult terracotta = g.craft({{"default:gravel", water, "default:clay_lump"}});
    EXPECT_EQ(terracotta.item, ItemStack(V + "terracotta_base", 8));
    EXPECT_EQ(terracotta.decremented_input[1], ItemStack("bucket:bucket_empty"));
    EXPECT_TRUE(terracotta.decremented_input[0].empty());

    CraftResult cement = g.craft({{grey, grey, grey}, {"default:dirt", "", water}});
    // The water stands in the second row and third column, slot 1 * 3 + 2 = 5.
    EXPECT_EQ(cement.item, ItemStack(V + "wet_cement", 3));
    EXPECT_EQ(cement.decremented_input[5], ItemStack("bucket:bucket_empty"));
}

TEST_F(MaterialsTest, SiliconRecipesWrittenWithTheOlderNameUseThisSilicon) {
    const std::string sand = "default:sand";
    const ItemStack silicon = g.craft({{sand, sand}, {sand, "default:steel_ingot"}}).item;
    EXPECT_EQ(silicon, ItemStack(V + "silicon", 4));
    const std::string si = V + "silicon";
    // The circuit recipe is written with the older silicon name, yet it has to accept stacks that
    // carry the current one.
    EXPECT_EQ(g.craft({{si, si}, {si, "default:copper_ingot"}}).item, ItemStack(V + "ic", 4));
    EXPECT_EQ(reg().resolve("mesecons_materials:silicon"), si);
}

TEST_F(MaterialsTest, BrassBothWaysCookingAndFuel) {
    const std::string c = "default:copper_ingot", t = "default:tin_ingot",
                      au = "default:gold_ingot";
    EXPECT_EQ(g.craft({{c, t, c}, {au, c, au}, {c, t, c}}).item, ItemStack(V + "brass_ingot", 9));
    EXPECT_EQ(g.craft({{V + "brass_block"}}).item, ItemStack(V + "brass_ingot", 9));
    const std::string b = V + "brass_ingot";
    EXPECT_EQ(g.craft({{b, b, b}, {b, b, b}, {b, b, b}}).item, ItemStack(V + "brass_block"));

    EXPECT_EQ(g.cook(V + "wet_cement").item, ItemStack(V + "cement_block"));
    EXPECT_DOUBLE_EQ(g.cook(V + "wet_cement").time, 8);
    EXPECT_EQ(g.cook(V + "paraffin").item, ItemStack(V + "plastic_sheet"));
    // The oil extract row states no time, so this covers the fallback to the default, while wet
    // cement above covers a stated time.
    EXPECT_DOUBLE_EQ(g.cook(V + "oil_extract").time, Crafting::DEFAULT_COOKTIME);
    for (const char* fuel : {"oil_extract", "paraffin", "plastic_sheet"})
        EXPECT_DOUBLE_EQ(g.burn(V + fuel), 30) << fuel;
    // The motor has no fuel row, and a burn time of 0 stands for an item that does not burn.
    EXPECT_EQ(g.burn(V + "motor"), 0);
}

TEST_F(MaterialsTest, ChainsAreClimbedAndWalkedThroughBlocksKeepTheirGround) {
    for (const char* metal : {"steel", "brass"}) {
        const NodeDef& chain = *reg().find_node(V + "chain_" + metal);
        EXPECT_FALSE(chain.walkable) << metal;
        EXPECT_TRUE(chain.climbable) << metal;
        EXPECT_TRUE(chain.sunlight_propagates) << metal;
        EXPECT_EQ(chain.paramtype2, "") << metal;  // stands the same whichever way placed
        EXPECT_EQ(chain.mesh, "vuviv_irozudedo_chains.obj");
    }
    EXPECT_FALSE(reg().find_node(V + "brass_block")->is_ground_content);
    EXPECT_TRUE(reg().find_node(V + "concrete_block")->is_ground_content);
    EXPECT_EQ(reg().find_node(V + "concrete_block")->group("concrete"), 1);
    EXPECT_EQ(reg().find_item(V + "plastic_strip")->group("strip"), 1);
    EXPECT_EQ(reg().find_item(V + "energy_crystal_simple")->inventory_image,
              "vuviv_irozudedo_energy_crystal.png");
}

// Forced and plain aliases are mixed here. No loaded package owns these older names, so both sorts
// must resolve alike.
TEST_F(MaterialsTest, OlderNamesOfOtherPackagesResolve) {
    struct Case {
        const char* older;
        const char* item;
    };
    for (const Case& c : {Case{"technic:brass_ingot", "brass_ingot"},
                          Case{"dwellkit:oil_extract", "oil_extract"},
                          Case{"dwellkit:plastic_base", "paraffin"},
                          Case{"chains:chain", "chain_steel"},
                          Case{"glooptest:chainlink", "chainlink_steel"}}) {
        EXPECT_EQ(reg().resolve(c.older), V + c.item) << c.older;
    }
}

// Packages loaded before the materials with items under two of the older names.
class OlderItems : public Package {
public:
    explicit OlderItems(Game& game) : Package(game) {}
    void load() override {
        // Both names lie outside the prefix of the package "older" and are written with a leading
        // colon, but the lookups below leave the colon out.
        for (const char* name : {":glooptest:chainlink", ":technic:motor"}) {
            ItemDef def;
            def.name = name;
            server().registry().register_craftitem(def);
        }
    }
};

// One older name has a forced alias and the other a plain one, and both are taken before the
// materials load, which is the one situation where the two sorts differ.
TEST(MaterialsAliases, AForcedAliasReplacesAnItemAPlainOneLeavesIt) {
    // Starts without packages so that the test can fix the order itself: default, then the older
    // items, then the materials. With the last two swapped the aliases would meet no existing
    // items.
    TestGame g{{}};
    std::vector<PackageEntry> order;
    for (const PackageEntry& e : game_packages())
        if (e.name == "default") order.push_back(e);
    order.push_back(package_entry<OlderItems>("older"));
    for (const PackageEntry& e : game_packages())
        if (e.name == "vuviv_irozudedo") order.push_back(e);
    g.game().load(order);
    Registry& reg = g.server().registry();
    EXPECT_EQ(reg.resolve("glooptest:chainlink"), V + "chainlink_steel");
    // Looking up the older name must give the new item's definition, which shows that the earlier
    // item no longer answers to it.
    EXPECT_EQ(reg.find_item("glooptest:chainlink")->name, V + "chainlink_steel");
    // The plain alias yields to the registered item, so the name still stands for itself.
    EXPECT_EQ(reg.resolve("technic:motor"), "technic:motor");
}

}  // namespace
}  // namespace tessera
