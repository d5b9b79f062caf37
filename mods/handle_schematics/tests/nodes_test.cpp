/*
 * Tests what happens when a player clicks scaffolding and dig-here blocks that carry wishes in
 * their metadata. Each test sets up cells, clicks through the package's handlers as the player
 * bob, and then compares the cells, the returned hand stack, the main list or the metadata with
 * what is expected. Most tests call the handlers directly; the last one goes through the
 * registered block definitions to show that they are wired up.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/content/inventory.h"
#include "engine/core/serialize.h"
#include "engine/objects/object_ref.h"
#include "engine/world/node_meta.h"
#include "mods/handle_schematics/tests/placement_fixture.h"

namespace tessera::handle_schematics {
namespace {

using testing::PlacementTest;

class ScaffoldingClicks : public PlacementTest {
protected:
    // Loads the area before the player joins; the cells used by the tests, up to x = 12, lie
    // inside it.
    ScaffoldingClicks() {
        g().emerge({-4, -4, -4}, {40, 8, 8});
        bob = g().join("bob");
    }
    // A scaffolding block at `p` wanting `wanted` with byte `param2`.
    void scaffold(Pos p, const std::string& wanted, uint8_t param2 = 0) {
        set(p, SUPPORT_SETUP);
        // An empty name skips the setup and leaves a bare scaffolding block without a wish, as the
        // nothing-wanted case needs.
        if (!wanted.empty()) hs().setup_scaffolding({p, id(wanted), param2, 0, {}});
    }
    std::string description(const std::string& name) {
        return g().server().registry().find_item(name)->description;
    }
    // Matches the end of a chat line, so text in front of the message does not matter. The size
    // check comes first because the subtraction is unsigned and would wrap on a shorter line.
    bool told(const std::string& line) {
        const std::vector<std::string> lines = g().chat_lines("bob");
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.size() >= line.size() && l.compare(l.size() - line.size(), line.size(), line) == 0;
        });
    }
    Inventory& inv() { return *bob.get_inventory(); }
    ObjectRef bob;
};

TEST_F(ScaffoldingClicks, TheWantedBlockComesForWhatThePlayerBrings) {
    struct Case {
        const char* what;
        std::string wanted;
        std::string held;
        std::string main;  // one stack in the main list before the click
        std::string cell;  // the cell after
        std::string held_after;
        std::string main_item;  // what the main list holds of it after ("" : nothing asked)
        uint32_t main_count;
    };
    // The hand pays before the main list: with 5 dirt held and 3 in the list, the hand drops to 4
    // and the list keeps 3. A used bucket leaves the hand and its empty one turns up in the list.
    // A wish that cannot be paid leaves cell and hand alone, and scaffolding without a wish turns
    // to air at no cost.
    const std::vector<Case> cases = {
        {"grass for dirt from the hand", "default:dirt_with_grass", "default:dirt 5",
         "default:dirt 3", "default:dirt_with_grass", "default:dirt 4", "default:dirt", 3},
        {"water for a bucket", "default:water_source", "bucket:bucket_water", "",
         "default:water_source", "", "bucket:bucket_empty", 1},
        {"stone from the main list", "default:stone", "", "default:stone 2", "default:stone", "",
         "default:stone", 1},
        {"wood not brought", "default:wood", "default:dirt 2", "", SUPPORT_SETUP,
         "default:dirt 2", "", 0},
        {"nothing wanted", "", "default:dirt 2", "", "air", "default:dirt 2", "", 0},
    };
    int slot = 0;
    for (const Case& c : cases) {
        const Pos p{slot++ * 3, 1, 0};
        scaffold(p, c.wanted);
        // Bob is shared by all the cases, so his list is emptied and set to 32 slots each time;
        // leftovers would otherwise pay for a later wish.
        inv().set_list("main", {});
        inv().set_size("main", 32);
        if (!c.main.empty()) inv().add_item("main", ItemStack::from_string(c.main));
        const ItemStack held =
            hs().place_node_using_support_setup(p, bob, c.held.empty() ? ItemStack() : ItemStack::from_string(c.held));
        EXPECT_EQ(name_at(p), c.cell) << c.what;
        EXPECT_EQ(held.to_string(), c.held_after) << c.what;
        if (!c.main_item.empty()) {
            // Sums over all stacks, so the result does not depend on how the items are split among
            // slots.
            uint32_t count = 0;
            for (const ItemStack& s : inv().get_list("main"))
                if (s.name() == c.main_item) count += s.count();
            EXPECT_EQ(count, c.main_count) << c.what;
        }
    }
    // The message names the item that was taken, dirt, and not the grass block that was placed for
    // it.
    EXPECT_TRUE(told("Placed " + description("default:dirt") + "."));
    EXPECT_TRUE(told("You have no " + description("default:wood") + " [default:wood]."));
    // The placed block is a new one: the scaffolding's metadata is gone.
    const NodeMeta* placed = world().find_meta({0, 1, 0});
    EXPECT_TRUE(!placed || !placed->contains("node_wanted"));
}

TEST_F(ScaffoldingClicks, AColumnIsServedFromBelowAndSeedsWetTheirGround) {
    for (int y = 1; y <= 3; ++y) scaffold({0, y, 0}, "default:wood");
    // The click goes to the top cell, yet the lowest scaffolding is served. Three wood in hand
    // would pay for the whole column, so the two cells left over show that one click places one
    // block.
    hs().place_node_using_support_setup({0, 3, 0}, bob, ItemStack::from_string("default:wood 3"));
    EXPECT_EQ(name_at({0, 1, 0}), "default:wood");
    EXPECT_EQ(name_at({0, 2, 0}), SUPPORT_SETUP);
    EXPECT_EQ(name_at({0, 3, 0}), SUPPORT_SETUP);

    set({4, 0, 0}, "default:dirt");
    scaffold({4, 1, 0}, "farming:wheat_8");
    // The seed pays for the full-grown plant, and the dirt below it becomes wet soil as part of
    // the same click.
    hs().place_node_using_support_setup({4, 1, 0}, bob, ItemStack("farming:seed_wheat"));
    EXPECT_EQ(name_at({4, 1, 0}), "farming:wheat_8");
    EXPECT_EQ(name_at({4, 0, 0}), "farming:soil_wet");

    // A block kind that no longer exists turns the scaffolding into air and takes nothing.
    set({8, 1, 0}, SUPPORT_SETUP);
    // The name is written straight into the metadata because the usual setup takes a content id,
    // which a block kind that is gone does not have.
    world().get_meta({8, 1, 0}).set_string("node_wanted", "test:gone");
    EXPECT_EQ(hs().place_node_using_support_setup({8, 1, 0}, bob, ItemStack("default:dirt"))
                  .to_string(),
              "default:dirt");
    EXPECT_EQ(name_at({8, 1, 0}), "air");

    // An owned scaffolding block refuses others.
    scaffold({12, 1, 0}, "default:wood");
    world().get_meta({12, 1, 0}).set_string("owner", "ann");
    // Bob holds the very block that is wanted, so ownership is the one thing that can stop the
    // placement.
    hs().place_node_using_support_setup({12, 1, 0}, bob, ItemStack("default:wood"));
    EXPECT_EQ(name_at({12, 1, 0}), SUPPORT_SETUP);
}

TEST_F(ScaffoldingClicks, ABedsOtherHalfGoesOnlyWhereNothingIsLost) {
    // Asks the package which item pays for the lower half instead of assuming that item and block
    // share a name. Both clicks below start from this same stack.
    const ItemStack bed(hs().get_what_player_can_provide("beds:bed_bottom"));
    // Facing 0 points along +z: the head lies one cell further.
    scaffold({0, 1, 0}, "beds:bed_bottom", 0);
    hs().place_node_using_support_setup({0, 1, 0}, bob, bed);
    EXPECT_EQ(name_at({0, 1, 0}), "beds:bed_bottom");
    EXPECT_EQ(name_at({0, 1, 1}), "beds:bed_top");
    // A player's block in the way stays; the half paid for stands alone.
    set({4, 1, 1}, "default:stone");
    scaffold({4, 1, 0}, "beds:bed_bottom", 0);
    hs().place_node_using_support_setup({4, 1, 0}, bob, bed);
    EXPECT_EQ(name_at({4, 1, 0}), "beds:bed_bottom");
    EXPECT_EQ(name_at({4, 1, 1}), "default:stone");
}

// An indicator over two cells in the way, each with a block wanted: dig the upper, scaffold
// it, dig the lower, scaffold it, then the indicator goes.
TEST_F(ScaffoldingClicks, ADigHereBlockWorksFromTheTopDownOneClickAtATime) {
    set({0, 1, 0}, "default:dirt");
    set({0, 2, 0}, "default:dirt");
    set({0, 3, 0}, DIG_HERE);
    // The first number of an entry is a height in the world, not a depth: 1 is the lower cell and
    // 2 the upper, with the indicator at 3. The first two entries are the real wishes. The others,
    // with a fractional height, a height above the indicator, a second entry for height 2 and a
    // plain string, must not change the outcome.
    const std::string list = "return {{1, " + std::to_string(id("default:wood")) + ", 0}, {2, " +
                             std::to_string(id("default:cobble")) + ", 3}, {1.5, 0, 0}, {9, 0, 0}, "
                             "{2, 65000, 0}, \"x\"}";
    world().get_meta({0, 3, 0}).set_string("node_wanted_down_there", list);
    struct Click {
        std::string upper, lower, indicator;
    };
    const std::vector<Click> clicks = {
        {"air", "default:dirt", DIG_HERE},
        {SUPPORT_SETUP, "default:dirt", DIG_HERE},
        {SUPPORT_SETUP, "air", DIG_HERE},
        {SUPPORT_SETUP, SUPPORT_SETUP, DIG_HERE},
        {SUPPORT_SETUP, SUPPORT_SETUP, "air"},
    };
    // The same click is repeated five times and all three cells are checked after each, so a click
    // that does two steps at once fails straight away.
    for (size_t i = 0; i < clicks.size(); ++i) {
        hs().dig_node_using_dig_here_indicator({0, 3, 0}, bob, ItemStack());
        EXPECT_EQ(name_at({0, 2, 0}), clicks[i].upper) << "click " << i + 1;
        EXPECT_EQ(name_at({0, 1, 0}), clicks[i].lower) << "click " << i + 1;
        EXPECT_EQ(name_at({0, 3, 0}), clicks[i].indicator) << "click " << i + 1;
    }
    EXPECT_EQ(world().find_meta({0, 2, 0})->get_string("node_wanted"), "default:cobble");
    // The third number of the entry, 3 for the cobble, has to reach the scaffolding's metadata
    // along with the name.
    EXPECT_EQ(world().find_meta({0, 2, 0})->get_int("param2_wanted"), 3);
    EXPECT_EQ(world().find_meta({0, 1, 0})->get_string("node_wanted"), "default:wood");

    // A list ending at the indicator's own height leaves scaffolding there at last.
    set({4, 1, 0}, DIG_HERE);
    world().get_meta({4, 1, 0})
        .set_string("node_wanted_down_there",
                    "return {{0, 0, 0}, {1, " + std::to_string(id("default:wood")) + ", 0}}");
    // One click is enough here: the entry for height 1 is the indicator's own cell, so the
    // indicator is replaced by scaffolding instead of vanishing.
    hs().dig_node_using_dig_here_indicator({4, 1, 0}, bob, ItemStack());
    EXPECT_EQ(name_at({4, 1, 0}), SUPPORT_SETUP);
    EXPECT_EQ(world().find_meta({4, 1, 0})->get_string("node_wanted"), "default:wood");
}

TEST_F(ScaffoldingClicks, TheBlockKindsCallTheHandlersOnRightClick) {
    scaffold({0, 1, 0}, "default:wood");
    inv().add_item("main", ItemStack::from_string("default:wood 2"));
    const NodeDef* def = hs().registered_node(SUPPORT_SETUP);
    ASSERT_TRUE(def->on_rightclick);
    // The hand is empty, so the wood has to come from the main list that was filled above.
    def->on_rightclick({0, 1, 0}, world().get_node({0, 1, 0}), bob, ItemStack(), {});
    EXPECT_EQ(name_at({0, 1, 0}), "default:wood");
    EXPECT_TRUE(hs().registered_node(DIG_HERE)->on_rightclick);
    // Plain support blocks must have no click handler, unlike the two kinds that carry wishes.
    EXPECT_FALSE(hs().registered_node(SUPPORT)->on_rightclick);
}

}  // namespace
}  // namespace tessera::handle_schematics
