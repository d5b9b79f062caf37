/*
 * Checks how inventory pages behave, from registration to the screen a joined player ends up with.
 * The fixture starts a game with the default and pockui packages; tests then drive the framework
 * by direct calls or by field submissions sent through the server's screen dispatcher. Results are
 * read back from the stored inventory screen, parsed into elements, and from the player's page
 * context or the captured log. Pages made by recording_page append their events to a list the test
 * owns, which shows which callbacks ran and in what order.
 */
#include "mods/pockui/pockui.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/player.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "engine/host/game.h"
#include "mods/default/default.h"
#include "tests/support/test_game.h"

namespace tessera::pockui {
namespace {

using Lines = std::vector<std::string>;

// Keeps the order of the elements, so comparing the result with a list pins both what a screen
// holds and where it stands.
std::vector<std::string> element_names(std::string_view desc) {
    std::vector<std::string> out;
    for (const ScreenElement& e : parse_screen(desc)) out.push_back(e.name);
    return out;
}

// The tab header of a screen: its captions and selected index, or "" when it has none.
std::string tabs_of(std::string_view desc) {
    auto elements = parse_screen(desc);
    auto found = find_elements(elements, "tabheader");
    if (found.empty()) return "";
    // Arguments count from 0: position, field name, captions, selected index. A header with
    // "Craft,Last" and index 2 gives "Craft,Last #2".
    return found[0]->arg(2) + " #" + found[0]->arg(3);
}

// A page that records what the framework does with it.
PageDef recording_page(Pockui& ui, std::string title, Lines& calls, bool handles = false) {
    PageDef p;
    p.title = title;
    // The label carries the page's name and is the last thing in the screen, so the last parsed
    // element tells which page built it.
    p.get = [&ui](const PageDef& self, const ObjectRef& player, PageContext& context) {
        return ui.make_uidesc(player, context, "label[0,0;" + self.name + "]", false);
    };
    // The callbacks hold `calls` by reference: the test's list must outlive every use of the page.
    p.on_enter = [&calls](const PageDef& self, const ObjectRef&, PageContext&) {
        calls.push_back("enter " + self.name);
    };
    p.on_leave = [&calls](const PageDef& self, const ObjectRef&, PageContext&) {
        calls.push_back("leave " + self.name);
    };
    // `handles` is copied into the callback because the parameter is gone once the page is
    // registered.
    p.on_player_receive_fields = [&calls, handles](const PageDef& self, const ObjectRef&,
                                                   PageContext&, const Fields& f) {
        std::string keys;
        for (const auto& kv : f) keys += " " + kv.first;
        calls.push_back("fields " + self.name + keys);
        return handles;
    };
    return p;
}

// GoogleTest builds a new fixture for each test, so pages registered, rules replaced and players
// joined in one test don't reach the next.
class PockuiTest : public ::testing::Test {
protected:
    PockuiTest() : g({.packages = {"default", "pockui"}}), ui(g.game().get<Pockui>()) {}

    const std::string& inventory(const std::string& name) {
        return g.server().screens().inventory_screen(name);
    }
    // A submission of the inventory screen, as the client sends it.
    bool submit(const std::string& name, Fields fields) {
        return g.server().screens().dispatch_fields(name, "", fields);
    }

    // Must stay declared before `ui`: members are initialised in this order, and `ui` is bound to
    // the package inside this game.
    TestGame g;
    Pockui& ui;
};

TEST_F(PockuiTest, JoinGetsHotbarImagesAndTheCraftingPageWithoutTabs) {
    ObjectRef alice = g.join("alice");
    EXPECT_EQ(alice.player()->hotbar_image(), "gui_hotbar.png");
    EXPECT_EQ(alice.player()->hotbar_selected_image(), "gui_hotbar_selected.png");
    EXPECT_EQ(ui.get_page(alice), "pockui:crafting");
    const std::string& desc = inventory("alice");
    EXPECT_EQ(tabs_of(desc), "");  // a lone page shows no tabs
    EXPECT_EQ(element_names(desc),
              (Lines{"size", "image", "image", "image", "image", "image", "list", "list", "bgcolor",
                     "listcolors", "background", "list", "list", "image", "listring", "listring",
                     "image_button_exit"}));
    // The indexes below follow the name order just checked: 0 is the size, 1 to 5 the slot
    // backgrounds, 6 and 7 the two parts of the main list, 11 to 13 the crafting grid, its preview
    // and the arrow.
    auto elements = parse_screen(desc);
    EXPECT_EQ(elements[0].raw, "size[10,9.1]");
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(elements[i].arg(2), "gui_hb_bg.png");
    // Hotbar row (slots 1 to 5), then the storage rows from index 5.
    EXPECT_EQ(elements[6].arg(1), "main");
    EXPECT_EQ(elements[6].arg(3), "5,1");
    EXPECT_EQ(elements[1].arg(0), elements[6].arg(2));  // the first background behind slot 1
    // Eight by three from index 5 covers indexes 5 to 28, so no slot of the hotbar row (0 to 4) is
    // shown twice.
    EXPECT_EQ(elements[7].arg(3), "8,3");
    EXPECT_EQ(elements[7].arg(4), "5");
    EXPECT_EQ(elements[10].arg(2), "gui_formbg_classic.png");
    EXPECT_EQ(elements[11].arg(1), "craft");
    EXPECT_EQ(elements[11].arg(3), "3,3");
    EXPECT_EQ(elements[12].arg(1), "craftpreview");
    EXPECT_EQ(elements[13].arg(2), "pockui_crafting_arrow.png");
    EXPECT_EQ(elements[14].raw, "listring[current_player;main]");
    EXPECT_EQ(elements[15].raw, "listring[current_player;craft]");
    EXPECT_EQ(elements[16].arg(1), "1.2,1.2");
    EXPECT_EQ(elements[16].arg(2), "btn_x.png");
    EXPECT_EQ(elements[16].arg(3), "quit");
    for (const auto& e : elements) EXPECT_FALSE(e.malformed()) << e.raw;
}

TEST_F(PockuiTest, RegistrationErrorsCarryTheirTexts) {
    PageDef ok;
    // With a working `get`, a case that uses this definition can fail only for its name.
    ok.get = [](const PageDef&, const ObjectRef&, PageContext&) { return std::string(); };
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    const Case cases[] = {
        {[&] { ui.register_page("", ok); }, "Invalid pockui page. Requires a name"},
        {[&] { ui.register_page("test:x", PageDef{}); },
         "Invalid pockui page. Def requires a get function."},
        {[&] { ui.register_page("pockui:crafting", ok); },
         "Attempt to register already registered pockui page \"pockui:crafting\""},
        {[&] { ui.override_page("", [](PageDef&) {}); },
         "Invalid pockui page override. Requires a name"},
        {[&] { ui.override_page("pockui:crafting", nullptr); },
         "Invalid pockui page override. Requires a def[inition] table"},
        {[&] { ui.override_page("test:none", [](PageDef&) {}); },
         "Attempt to override pockui page \"test:none\" which does not exist."},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Records the failure and goes on, so that one missing error doesn't hide the results
            // of the later cases.
            ADD_FAILURE() << "no error for: " << c.message;
        } catch (const PockuiError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // Only the crafting page is there: no refused registration left a page behind.
    EXPECT_EQ(ui.pages_unordered().size(), 1u);
}

// A package that registers the crafting page again while it loads.
class SecondCraftingPage : public Package {
public:
    using Package::Package;
    // The error from register_page is not caught here, so it leaves load() and reaches the loader.
    void load() override {
        PageDef p;
        p.get = [](const PageDef&, const ObjectRef&, PageContext&) { return std::string(); };
        game().get<Pockui>().register_page("pockui:crafting", std::move(p));
    }
};

// Builds its own server and game, since the fixture's game has already loaded its packages when a
// test body starts.
TEST(PockuiLoad, DuplicatePageStopsTheLoad) {
    Server server;
    Game game(server);
    try {
        // The order matters: pockui has to register its crafting page first for the second
        // registration to be the duplicate, and for the error to name "second".
        game.load({package_entry<Pockui>("pockui"), package_entry<SecondCraftingPage>("second")});
        FAIL() << "the load went on";
    } catch (const GameLoadError& e) {
        EXPECT_EQ(e.package(), "second");
        // Looks for the page error inside the message, which leaves the loader free to put its own
        // text around it.
        EXPECT_NE(std::string(e.what()).find(
                      "Attempt to register already registered pockui page \"pockui:crafting\""),
                  std::string::npos);
    }
}

TEST_F(PockuiTest, OverrideReplacesFieldsAndKeepsTheName) {
    ui.override_page("pockui:crafting", [](PageDef& p) {
        p.title = "Make";
        // The edit can write to every field, the name included. The name must come back
        // afterwards, or the definition would disagree with the key it is found under.
        p.name = "elsewhere";
    });
    const PageDef* p = ui.find_page("pockui:crafting");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->title, "Make");
    EXPECT_EQ(p->name, "pockui:crafting");
    EXPECT_NE(p->get, nullptr);  // fields not touched stay
}

TEST_F(PockuiTest, TabsFollowEachPlayersConditionAndSwitchPages) {
    Lines calls;
    PageDef hidden = recording_page(ui, "Hidden", calls);
    hidden.is_in_nav = [](const PageDef&, const ObjectRef& p, PageContext&) {
        return p.get_player_name() != "bob";
    };
    ui.register_page("test:hidden", std::move(hidden));
    ui.register_page("test:last", recording_page(ui, "Last", calls));
    ObjectRef alice = g.join("alice");
    ObjectRef bob = g.join("bob");
    // Both players see the same three pages in registration order, but is_in_nav drops the second
    // for bob. His tabs are therefore numbered 1 and 2, while alice has 1 to 3.
    EXPECT_EQ(tabs_of(inventory("alice")), "Craft,Hidden,Last #1");
    EXPECT_EQ(tabs_of(inventory("bob")), "Craft,Last #1");

    // Tab 2 is another page for each of them.
    EXPECT_FALSE(submit("bob", {{"pockui_nav_tabs", "2"}}));
    EXPECT_EQ(ui.get_page(bob), "test:last");
    EXPECT_EQ(tabs_of(inventory("bob")), "Craft,Last #2");
    EXPECT_FALSE(submit("alice", {{"pockui_nav_tabs", "2"}}));
    EXPECT_EQ(ui.get_page(alice), "test:hidden");
    EXPECT_EQ(parse_screen(inventory("alice")).back().raw, "label[0,0;test:hidden]");
    // The old page leaves before the new one enters; neither sees the tab submission.
    EXPECT_FALSE(submit("alice", {{"pockui_nav_tabs", "3"}}));
    // One list serves both players, so bob's switch comes first. Leaving the crafting page adds no
    // entry, as that page doesn't record, and a "fields" entry would mean that a tab submission
    // had reached a page.
    EXPECT_EQ(calls, (Lines{"enter test:last", "enter test:hidden", "leave test:hidden",
                            "enter test:last"}));
    EXPECT_EQ(tabs_of(inventory("alice")), "Craft,Hidden,Last #3");

    // Numbers that name no tab change nothing.
    calls.clear();
    // Alice has three tabs, so "4" is just past the end. "2.5" must not be cut down to 2, which
    // would open test:hidden.
    for (const char* bad : {"0", "-1", "abc", "", "4", "2.5", "1e9"}) {
        EXPECT_FALSE(submit("alice", {{"pockui_nav_tabs", bad}})) << bad;
        EXPECT_EQ(ui.get_page(alice), "test:last") << bad;
    }
    EXPECT_TRUE(calls.empty());
}

TEST_F(PockuiTest, OtherFieldsGoToTheOpenPageWhichDecidesIfHandled) {
    Lines calls;
    ui.register_page("test:keeper", recording_page(ui, "Keeper", calls, true));
    ObjectRef alice = g.join("alice");
    // The crafting page has no handler: not handled.
    EXPECT_FALSE(submit("alice", {{"x", "1"}}));
    // Opening the page by name needs no tab submission; on_enter still runs and gives the first
    // entry checked below.
    ui.set_page(alice, "test:keeper");
    EXPECT_TRUE(submit("alice", {{"go", ""}, {"y", "2"}}));
    // Another screen's submission is not the framework's.
    EXPECT_FALSE(g.server().screens().dispatch_fields("alice", "test:other", {{"z", "1"}}));
    EXPECT_EQ(calls, (Lines{"enter test:keeper", "fields test:keeper go y"}));
}

TEST_F(PockuiTest, MissingPagesFallBackToTheHomePage) {
    ObjectRef alice = g.join("alice");
    PageContext& ctx = ui.get_or_create_context(alice);
    // Written straight into the stored context, because set_page would throw for a page that isn't
    // registered.
    ctx.page = "test:gone";
    ui.set_player_inventory_uidesc(alice);
    EXPECT_EQ(ui.get_page(alice), "pockui:crafting");
    EXPECT_TRUE(g.server().log().has_captured(
        LogLevel::Warning, "[pockui] Couldn't find \"test:gone\" so switching to homepage"));
    EXPECT_EQ(tabs_of(inventory("alice")), "");
    // The last element is the crafting page's exit button, so the screen was built from the home
    // page and not just the context moved to it.
    EXPECT_EQ(parse_screen(inventory("alice")).back().arg(3), "quit");

    // A page named "404" catches every missing page.
    Lines calls;
    ui.register_page("404", recording_page(ui, "Lost", calls));
    ctx.page = "test:gone";
    const std::string desc = ui.get_uidesc(alice, ctx);
    EXPECT_EQ(parse_screen(desc).back().raw, "label[0,0;404]");
    // The "404" page only stands in for the screen: the context keeps the missing name. That name
    // has no tab, so the index falls back to 1 although the screen shown is the second tab's.
    EXPECT_EQ(ctx.page, "test:gone");
    EXPECT_EQ(tabs_of(desc), "Craft,Lost #1");
}

TEST_F(PockuiTest, MissingHomePageGivesAnEmptyScreenOrStops) {
    ObjectRef alice = g.join("alice");
    PageContext& ctx = ui.get_or_create_context(alice);
    // Replaced after the join, so that alice's first screen is still built from the registered
    // crafting page.
    ui.get_homepage_name = [](const ObjectRef&) { return std::string("test:home"); };
    // The missing page is the home page: nothing to show.
    ctx.page = "test:home";
    EXPECT_EQ(ui.get_uidesc(alice, ctx), "");
    EXPECT_TRUE(g.server().log().has_captured(
        LogLevel::Error, "[pockui] Couldn't find \"test:home\", which is also the old page"));
    // Another missing page with a home page nobody registered.
    ctx.page = "test:gone";
    try {
        // The missing page differs from the home page, so the framework turns to test:home, finds
        // that missing too and throws instead of returning a screen.
        ui.get_uidesc(alice, ctx);
        FAIL() << "no error";
    } catch (const PockuiError& e) {
        EXPECT_STREQ(e.what(), "[pockui] Invalid homepage");
    }
}

TEST_F(PockuiTest, LeavingDropsTheContext) {
    Lines calls;
    ui.register_page("test:b", recording_page(ui, "B", calls));
    ObjectRef alice = g.join("alice");
    ui.set_page(alice, "test:b");
    // Shows that a context existed, so the null after leaving is due to the leaving.
    ASSERT_NE(ui.find_context("alice"), nullptr);
    g.leave("alice");
    EXPECT_EQ(ui.find_context("alice"), nullptr);
    alice = g.join("alice");
    EXPECT_EQ(ui.get_page(alice), "pockui:crafting");
    EXPECT_EQ(tabs_of(inventory("alice")), "Craft,B #1");
}

TEST_F(PockuiTest, DisabledFrameworkLeavesTheInventoryScreenAlone) {
    // Switched off before the join, because joining is what otherwise creates the context and
    // builds the first screen.
    ui.enabled = false;
    ObjectRef alice = g.join("alice");
    EXPECT_EQ(inventory("alice"), "");
    EXPECT_EQ(ui.find_context("alice"), nullptr);
    EXPECT_FALSE(submit("alice", {{"pockui_nav_tabs", "1"}}));
    EXPECT_EQ(inventory("alice"), "");
    // Enabled again, a submission from a player without context builds the screen.
    ui.enabled = true;
    EXPECT_FALSE(submit("alice", {{"x", "1"}}));
    EXPECT_EQ(ui.get_page(alice), "pockui:crafting");
    EXPECT_NE(inventory("alice"), "");
}

TEST_F(PockuiTest, NavHeaderNeedsTwoTitlesAndEscapesThem) {
    ObjectRef alice = g.join("alice");
    const PageContext& ctx = ui.get_or_create_context(alice);
    EXPECT_EQ(ui.get_nav_fs(alice, ctx, {"Craft"}, 1), "");
    // Unescaped, the comma would split the second caption in two and the semicolon would end the
    // caption argument early.
    EXPECT_EQ(ui.get_nav_fs(alice, ctx, {"Craft", "A,b;c"}, 2),
              "tabheader[0,0;pockui_nav_tabs;Craft,A\\,b\\;c;2;true;false]");
    auto e = parse_screen(ui.get_nav_fs(alice, ctx, {"Craft", "A,b;c"}, 2));
    ASSERT_EQ(e.size(), 1u);
    // Parsing undoes the escapes: two captions come back, the second with its comma and semicolon
    // intact.
    EXPECT_EQ(e[0].args[2], (Lines{"Craft", "A,b;c"}));
    // The context has one tab, for the crafting page, so no header stands between the size and the
    // content.
    EXPECT_EQ(ui.make_uidesc(alice, ctx, "label[1,1;x]", false, {8, 7}), "size[8,7]label[1,1;x]");
}

TEST_F(PockuiTest, SetPageNeedsARegisteredPage) {
    ObjectRef alice = g.join("alice");
    EXPECT_THROW(ui.set_page(alice, "test:none"), PockuiError);
    // The failed call must leave the open page as it was.
    EXPECT_EQ(ui.get_page(alice), "pockui:crafting");
}

}  // namespace
}  // namespace tessera::pockui
