// Progressive mode (the poll, the count, the record, the notice) and the ways into the guide:
// recipedex.show and the "craft" chat command.
#include <gtest/gtest.h>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/callbacks.h"
#include "engine/server/players.h"
#include "engine/ui/chat.h"
#include "engine/ui/hud.h"
#include "engine/ui/screens.h"
#include "engine/world/world.h"
#include "mods/HUD/guide/tests/guide_fixture.h"

namespace tessera::recipedex {
namespace {

// Adds a board made of glue and a stick to the standard set. Glue has no other use, so holding it
// alone unlocks nothing, which lets a test watch a recipe become known with its second ingredient.
class Progressive : public ::testing::Test {
protected:
    Progressive() : f(true) {
        f.define_wood_set();
        f.define("test:glue", "Glue");
        f.define("test:board", "Board");
        {
            PackageScope scope(f.g.server().registry());
            f.craft.register_shapeless("test:board", {"test:glue", "test:stick"});
        }
        // Has to come after all registrations, because the recipe and usage lists are made from
        // what is registered at this point.
        f.build();
    }
    // Puts the item straight into the player's inventory. The guide isn't told, so a test must
    // step the game far enough for the poll, 1.3 here, before it checks the state.
    void hold(const std::string& player, const std::string& list, const std::string& item) {
        InventoryList* l = f.g.player(player).get_inventory()->find_list(list);
        l->add_item(ItemStack(item));
    }
    GuideFixture f;
};

TEST_F(Progressive, NewPlayerKnowsNothingUntilThePollSeesWhatTheyHold) {
    ObjectRef p = f.g.join("ann");
    GuideState* st = f.dex.state("ann");
    EXPECT_TRUE(f.dex.get_filtered_items(p, st).empty());
    // show() returns false when it refuses and tells the player why in chat, naming the item by
    // its description and not by its registered name.
    EXPECT_FALSE(f.dex.show("ann", "test:plank"));
    EXPECT_EQ(f.g.chat_lines("ann").back(),
              "ann [recipedex] You don't know a recipe or usage for this item: Plank");
    hold("ann", "craftpreview", "test:log");  // held only in the preview slot counts
    f.g.step(1.3);
    EXPECT_EQ(st->inv_items, std::vector<std::string>{"test:log"});
    // The planks recipe (in the planks' list and the log's usages) and the log's fuel record.
    EXPECT_EQ(st->known_recipes, 3);
    EXPECT_TRUE(f.dex.show("ann", "test:plank"));
    f.g.player("ann").get_inventory()->find_list("craftpreview")->clear();
    f.g.step(1.3);
    EXPECT_EQ(st->inv_items, std::vector<std::string>{"test:log"});  // never shrinks
}

TEST_F(Progressive, ARecipeOfTwoListedIngredientsCountsThrice) {
    f.g.join("ann");
    GuideState* st = f.dex.state("ann");
    hold("ann", "main", "test:glue");
    f.g.step(1.3);
    // Taken after the poll that saw the glue, so the difference below is due to the stick alone.
    const int before = st->known_recipes;
    hold("ann", "main", "test:stick");
    f.g.step(1.3);
    // The board recipe: once for the board, once in each ingredient's usages (the stick's
    // recipe of a hidden item gives the stick no usage).
    EXPECT_EQ(st->known_recipes - before, 3);
    // Holds what the latest poll added, the same 3 as the difference above.
    EXPECT_EQ(st->discovered, 3);
}

TEST_F(Progressive, KnownItemsAreKeptInTheRecordOverVisits) {
    f.g.join("ann");
    hold("ann", "main", "test:log");
    f.g.step(1.3);
    f.g.leave("ann");
    Players& players = f.g.server().players();
    // Leaving writes the record. Values are stored as text with a leading "return", so the count 3
    // reads "return 3".
    EXPECT_EQ(players.get_record("ann", "known_recipes"), "return 3");
    f.g.join("ann");
    // No step runs between joining and this check, so the items come from the record and not from
    // a new poll.
    EXPECT_EQ(f.dex.state("ann")->inv_items, std::vector<std::string>{"test:log"});
    EXPECT_EQ(f.dex.state("ann")->known_recipes, 3);
    f.g.leave("ann");
    // Planted while the player is away, since leaving saves the state and would overwrite it. A
    // record that can't be read must not stop the join: the known items start empty and the log
    // names the player.
    players.set_record("ann", "inv_items", "not a table");
    f.g.join("ann");
    EXPECT_TRUE(f.dex.state("ann")->inv_items.empty());
    EXPECT_TRUE(f.g.logged("player ann"));
}

TEST_F(Progressive, SavedAtShutdownForEveryoneConnected) {
    f.g.join("ann");
    hold("ann", "main", "test:log");
    f.g.step(1.3);
    // The player is still connected, so the record checked next can't come from the save made on
    // leaving.
    f.g.server().callbacks().run_on_shutdown();
    EXPECT_NE(f.g.server().players().get_record("ann", "inv_items").find("test:log"),
              std::string::npos);
}

TEST(ProgressiveNotice, RisesHoldsAndFallsInSinglePlayerGames) {
    GuideFixture f(true);
    f.define_wood_set();
    f.build();
    // Set before the join, because the three HUD elements are expected to exist right after it.
    f.g.server().objects().set_singleplayer(true);
    f.g.join("ann");
    GuideState* st = f.dex.state("ann");
    ASSERT_EQ(st->hud.size(), 3u);
    f.g.player("ann").get_inventory()->find_list("main")->add_item(ItemStack("test:log"));
    f.g.step(1.3);  // the poll runs in this step, the notice from the next
    ASSERT_TRUE(st->show_hud.has_value());
    auto y = [&] { return f.g.server().hud().get("ann", st->hud[0])->position.y; };
    int rising = 0, holding = 0, falling = 0;
    double last = y();
    // The notice is under way while show_hud has a value. It should take 32 + 93 + 33 = 158 steps,
    // and the limit of 400 keeps a notice that never ends from hanging the test.
    for (int i = 0; i < 400 && st->show_hud; ++i) {
        f.g.step(0.05);
        const double now = y();
        (now < last ? rising : now > last ? falling : holding)++;
        last = now;
    }
    EXPECT_EQ(rising, 32);
    EXPECT_EQ(holding, 93);
    EXPECT_EQ(falling, 33);
    EXPECT_NEAR(y(), 1.0032, 1e-12);
    // The 3 are those a log unlocks: the planks recipe counted in two lists, and the fuel record.
    EXPECT_EQ(f.g.server().hud().get("ann", st->hud[2])->text, "3 new recipe(s) discovered!");
}

class CraftCommand : public ::testing::Test {
protected:
    CraftCommand() : g(guide_options(true)) {
        // Lays a floor under the player and ahead of them. From this position the level look
        // passes through the cells at y = 2, where the tests place their blocks.
        g.fill({-2, -1, -2}, {2, -1, 12}, "default:stone");
        p = g.join("ann");
        p.set_pos({0, 0, 0});
        p.player()->set_look_horizontal(0);  // looking towards +z
        p.player()->set_look_vertical(0);
    }
    std::string last_chat() {
        // back() on an empty list is undefined, so no chat yet reads as an empty string.
        return g.chat_lines("ann").empty() ? "" : g.chat_lines("ann").back();
    }
    TestGame g;
    ObjectRef p;
};

// The water at z = 2 stands before the tree at z = 5. If the look passed through liquids, the tree
// would be picked instead.
TEST_F(CraftCommand, TakesTheFirstBlockAlongTheLookLiquidsIncluded) {
    g.fill({0, 2, 2}, {0, 2, 2}, "default:water_source");
    g.fill({0, 2, 5}, {0, 2, 5}, "default:tree");
    g.server().chat().receive("ann", "/craft");
    // Water has nothing to show in this game; the message names it.
    EXPECT_EQ(last_chat(), "ann [recipedex] No recipe or usage for this item: Water Source");
}

TEST_F(CraftCommand, NothingButAirInReach) {
    // The tree is in line with the look, so only its distance keeps it from being found.
    g.fill({0, 2, 11}, {0, 2, 11}, "default:tree");  // eleven cells away
    g.server().chat().receive("ann", "/craft");
    EXPECT_EQ(last_chat(), "ann [recipedex] No node pointed");
    EXPECT_FALSE(g.server().screens().shown("ann"));
}

TEST_F(CraftCommand, ABlockNoPackageRegistersIsNamed) {
    NodeDef gone;
    gone.name = "test:gone";
    g.define_node(gone);
    // Placed while still registered. Removing the definition afterwards leaves a block in the
    // world whose name no longer leads to an item, so the message falls back to "Unknown Item"
    // with that name.
    g.fill({0, 2, 3}, {0, 2, 3}, "test:gone");
    g.server().registry().unregister_item("test:gone");  // as when its package is removed
    g.server().chat().receive("ann", "/craft");
    EXPECT_EQ(last_chat(),
              "ann [recipedex] No recipe or usage for this item: Unknown Item (test:gone)");
}

TEST_F(CraftCommand, AnUnregisteredItemReopensThePreviousOne) {
    Recipedex& dex = g.game().get<Recipedex>();
    ASSERT_TRUE(dex.show("ann", "default:stick"));
    // Still returns true: the unregistered name is dropped and the guide opens on the item of the
    // call before, which is why the stick is shown first.
    ASSERT_TRUE(dex.show("ann", "nothing:here"));
    EXPECT_EQ(dex.state("ann")->query_item, "default:stick");
}

}  // namespace
}  // namespace tessera::recipedex
