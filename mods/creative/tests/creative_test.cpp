// The creative query, the privilege and its reactions, placing, digging and the hand.
#include "mods/creative/creative.h"

#include <gtest/gtest.h>

#include "engine/content/definitions.h"
#include "engine/content/dig.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/players.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/privileges.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "mods/pockui/pockui.h"
#include "tests/support/test_game.h"

namespace tessera::creative {
namespace {

TestGameOptions options(bool creative_mode = false) {
    TestGameOptions o;
    o.packages = {"default", "pockui", "creative"};
    o.mg_name = "singlenode";  // cells to place into are air
    if (creative_mode) o.settings = {{"creative_mode", "true"}};
    return o;
}

// Boils a screen down to its tab captions and the number of the selected tab, counted from 1, as
// in "Craft,All #2". A screen without a tab header gives an empty string, which is what a player
// with only the crafting page has.
std::string tabs_of(std::string_view desc) {
    auto elements = parse_screen(desc);
    auto found = find_elements(elements, "tabheader");
    return found.empty() ? "" : found[0]->arg(2) + " #" + found[0]->arg(3);
}

TEST(CreativeQuery, PrivilegeOrWorldForPlayersWorldAloneForTheEmptyName) {
    struct Case {
        bool creative_mode;
        bool holds_priv;
        bool for_player, for_empty;
    };
    const Case cases[] = {
        {false, false, false, false},
        {false, true, true, false},  // a holder does not make the world creative
        {true, false, true, true},
        {true, true, true, true},
    };
    for (const Case& c : cases) {
        // Each case needs its own game, because creative mode is a setting handed over when the
        // game is made.
        TestGame g(options(c.creative_mode));
        auto& cr = g.game().get<Creative>();
        g.join("alice");
        if (c.holds_priv) g.server().players().grant("alice", "creative");
        SCOPED_TRACE(std::to_string(c.creative_mode) + std::to_string(c.holds_priv));
        EXPECT_EQ(cr.is_enabled_for("alice"), c.for_player);
        // The engine's routine and the package must agree, since engine code asks the routine and
        // the pages ask the package.
        EXPECT_EQ(g.server().routines().is_creative_enabled("alice"), c.for_player);
        EXPECT_EQ(cr.is_enabled_for(""), c.for_empty);
        // A player who never joined has no privilege to hold.
        EXPECT_EQ(cr.is_enabled_for("nobody"), c.creative_mode);
    }
}

TEST(CreativePrivilege, DefinitionIsNotGivenByDefault) {
    TestGame g(options());
    const PrivilegeDef* def = g.server().privileges().get_def("creative");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->description, "Allow player to use creative inventory");
    // With both flags off the privilege comes only from an explicit grant, which is why the tests
    // below call grant() for each creative player.
    EXPECT_FALSE(def->give_to_singleplayer);
    EXPECT_FALSE(def->give_to_admin);
}

// The world here is not in creative mode, so the privilege alone decides who is creative.
class CreativeGame : public ::testing::Test {
protected:
    CreativeGame()
        : g(options()), cr(g.game().get<Creative>()), ui(g.game().get<pockui::Pockui>()) {}
    const std::string& inventory(const std::string& name) {
        return g.server().screens().inventory_screen(name);
    }

    // Must stay the first member: members are initialised in the order they are declared, and both
    // references below are taken from this game.
    TestGame g;
    Creative& cr;
    pockui::Pockui& ui;
};

TEST_F(CreativeGame, TabAndHomePageFollowGrantAndRevokeAtTheNextStep) {
    ObjectRef alice = g.join("alice");
    EXPECT_EQ(ui.get_page(alice), "pockui:crafting");
    EXPECT_EQ(tabs_of(inventory("alice")), "");

    g.server().players().grant("alice", "creative");
    // The reaction waits for the next step.
    EXPECT_EQ(tabs_of(inventory("alice")), "");
    g.step(0.1);
    // The grant adds the tab but does not move the player, so the first tab, Craft, is still the
    // selected one.
    EXPECT_EQ(tabs_of(inventory("alice")), "Craft,All #1");
    EXPECT_EQ(ui.get_page(alice), "pockui:crafting");

    // A change of page redraws the screen at once, with no step in between, unlike the reaction to
    // a grant.
    ui.set_page(alice, "creative:all");
    EXPECT_EQ(tabs_of(inventory("alice")), "Craft,All #2");
    // Revoked while the creative page is open, so the player must be sent back to a page that is
    // still allowed.
    g.server().players().revoke("alice", "creative");
    g.step(0.1);
    EXPECT_EQ(ui.get_page(alice), "pockui:crafting");
    EXPECT_EQ(tabs_of(inventory("alice")), "");

    // A player who left before the step is not touched.
    g.server().players().grant("alice", "creative");
    g.leave("alice");
    g.step(0.1);
    // The reaction was still pending when the player left. It must look the player up again when
    // it runs and must not create a new page context for someone who is gone.
    EXPECT_EQ(ui.find_context("alice"), nullptr);
}

TEST_F(CreativeGame, ReactionsOutliveALaterRegistrationOfThePrivilege) {
    // A later package registers "creative" again, without reactions.
    g.server().privileges().register_privilege(
        "creative",
        {"Can place schematics directly without scaffolding", false, true, nullptr, nullptr});
    // From here on the definition in force carries null reactions. The tab and page changes below
    // can only happen if the package listens to grant and revoke by some way other than the
    // callbacks of its own definition.
    ObjectRef alice = g.join("alice");
    g.server().players().grant("alice", "creative");
    g.step(0.1);
    EXPECT_EQ(tabs_of(inventory("alice")), "Craft,All #1");
    ui.set_page(alice, "creative:all");
    g.server().players().revoke("alice", "creative");
    g.step(0.1);
    EXPECT_EQ(ui.get_page(alice), "pockui:crafting");
}

TEST_F(CreativeGame, CreativePlayersLandOnTheItemPage) {
    g.join("alice");
    g.server().players().grant("alice", "creative");
    // No step runs in this test, so the page seen after the second join is chosen by the join
    // itself and not by the delayed reaction to the grant.
    g.leave("alice");
    ObjectRef alice = g.join("alice");
    EXPECT_EQ(ui.get_page(alice), "creative:all");
    EXPECT_EQ(tabs_of(inventory("alice")), "Craft,All #2");
    // Without the privilege the home page stays the crafting page.
    EXPECT_EQ(ui.get_homepage_name(g.join("bob")), "pockui:crafting");
}

TEST_F(CreativeGame, PlacingKeepsTheItemUnderTheQuery) {
    // The area around the origin is brought into being first, so that the nodes set and placed
    // below have somewhere to go.
    g.emerge({-16, -16, -16}, {15, 15, 15});
    g.server().world().set_node({0, 0, 0}, Node{"default:dirt"});
    for (bool creative : {false, true}) {
        SCOPED_TRACE(creative);
        const std::string name = creative ? "carol" : "dave";
        ObjectRef p = g.join(name);
        if (creative) g.server().players().grant(name, "creative");
        p.set_pos({0, 1, 0});
        p.get_inventory()->set_stack("main", 0, ItemStack("default:dirt", 5));
        // The two players build on opposite faces of the same dirt node, x = -1 and x = 1, so the
        // first placement does not occupy the second one's cell.
        const int x = creative ? 1 : -1;
        ASSERT_TRUE(g.server().actions().place(name, {0, 0, 0}, {x, 0, 0}));
        EXPECT_EQ(g.server().world().get_node({x, 0, 0}).name, "default:dirt");
        // Placing uses up one of five for the ordinary player, while the creative player keeps all
        // five.
        EXPECT_EQ(p.get_inventory()->get_stack("main", 0).count(), creative ? 5u : 4u);
        // The package's own answer to the platform, whatever routine places.
        EXPECT_EQ(g.server().callbacks().run_on_placenode({x, 0, 0}, Node{"default:dirt"}, p,
                                                          Node{"air"}, ItemStack("default:dirt"),
                                                          PointedThing::node({0, 0, 0}, {x, 0, 0})),
                  creative);
    }
}

TEST_F(CreativeGame, DigsAddToMainOnceAndDropNothing) {
    g.emerge({-16, -16, -16}, {15, 15, 15});
    World& w = g.server().world();
    ObjectRef alice = g.join("alice");
    g.server().players().grant("alice", "creative");
    alice.set_pos({0, 1, 0});
    Inventory& inv = *alice.get_inventory();
    w.set_node({1, 0, 0}, Node{"default:dirt"});
    w.set_node({2, 0, 0}, Node{"default:dirt"});
    ASSERT_TRUE(g.server().actions().dig("alice", {1, 0, 0}));
    // The first dig finds no dirt in the main list, so one item is added.
    EXPECT_EQ(inv.get_stack("main", 0).to_string(), "default:dirt");
    // Already there: nothing more.
    ASSERT_TRUE(g.server().actions().dig("alice", {2, 0, 0}));
    EXPECT_EQ(inv.get_stack("main", 0).to_string(), "default:dirt");
    EXPECT_TRUE(inv.get_stack("main", 1).empty());
    // A dropped item would be an object of its own, so a count of one, the player, shows that
    // neither dig left anything on the ground.
    EXPECT_TRUE(g.server().objects().objects_inside_radius({1, 0, 0}, 5).size() == 1);  // alice

    // A stack with other metadata counts as absent; a full main list loses the item.
    ItemStack marked("default:dirt");
    marked.meta().set_string("mark", "1");
    // The drops are handed over directly, which lets the test pick a stack with metadata that
    // digging plain dirt would not give. It lands in slot 1, because the unmarked dirt in slot 0
    // is not the same item.
    g.server().routines().handle_node_drops({3, 0, 0}, {marked}, alice);
    EXPECT_EQ(inv.get_stack("main", 1).to_string(), marked.to_string());
    // Filling each slot with another item leaves no room, and stone is not in the list yet, so the
    // package does try to add it.
    for (size_t i = 0; i < inv.get_size("main"); ++i)
        inv.set_stack("main", i, ItemStack("default:cobble", 99));
    g.server().routines().handle_node_drops({3, 0, 0}, {ItemStack("default:stone")}, alice);
    EXPECT_FALSE(inv.contains_item("main", ItemStack("default:stone")));
    // The player stands about 3.2 away, inside the radius of 5, and accounts for the single
    // object; the item that did not fit was not dropped.
    EXPECT_EQ(g.server().objects().objects_inside_radius({3, 0, 0}, 5).size(), 1u);

    // Others get the platform's hand-over: into main, the rest on the ground.
    ObjectRef bob = g.join("bob");
    bob.set_pos({0, 1, 0});
    g.server().routines().handle_node_drops({3, 0, 0}, {ItemStack("default:dirt")}, bob);
    g.server().routines().handle_node_drops({3, 0, 0}, {ItemStack("default:dirt")}, bob);
    // Two equal drops add up to two here, where the creative player above kept just one.
    EXPECT_EQ(bob.get_inventory()->get_stack("main", 0).to_string(), "default:dirt 2");
    // An empty reference stands for a dig without a player: there is no inventory to fill, so the
    // item goes to the ground.
    g.server().routines().handle_node_drops({3, 0, 0}, {ItemStack("default:dirt")}, ObjectRef());
    // The small radius leaves out both players, who are about 3.2 away, so the one object found is
    // the dropped item.
    EXPECT_EQ(g.server().objects().objects_inside_radius({3, 0, 0}, 0.5).size(), 1u);
}

TEST(CreativeHand, WorldInCreativeModeDigsEverythingFast) {
    TestGame g(options(true));
    const Registry& reg = g.server().registry();
    const ItemDef& hand = reg.hand();
    EXPECT_EQ(hand.range, 10);
    ASSERT_TRUE(hand.tool_capabilities);
    EXPECT_EQ(hand.tool_capabilities->full_punch_interval, 0.5);
    EXPECT_EQ(hand.tool_capabilities->max_drop_level, 3);
    EXPECT_EQ(hand.tool_capabilities->damage_groups.at("fleshy"), 10);
    EXPECT_EQ(hand.wield_image, "wieldhand.png");  // the rest of the base hand stays
    for (const char* name :
         {"default:stone", "default:tree", "default:dirt", "default:obsidian", "default:leaves"}) {
        const NodeDef* def = reg.find_node(name);
        ASSERT_NE(def, nullptr) << name;
        // Dig time follows from the node's groups and the hand's capabilities together, so the
        // nodes listed above are of different kinds, from leaves to obsidian, to exercise several
        // groups.
        DigParams dp = get_dig_params(def->groups, *hand.tool_capabilities);
        EXPECT_TRUE(dp.diggable) << name;
        EXPECT_LT(dp.time, 0.2) << name;
        EXPECT_EQ(dp.wear, 0u) << name;
    }

    // A game outside creative mode must not have the range of 10, which shows that the value comes
    // from the mode and not from the base hand.
    TestGame survival(options(false));
    EXPECT_NE(survival.server().registry().hand().range, 10);
}

}  // namespace
}  // namespace tessera::creative
