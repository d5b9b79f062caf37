// The creative pages: the item list, paging, taking, the trash and the click sound.
#include <gtest/gtest.h>

#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/media/events.h"
#include "engine/objects/object_ref.h"
#include "engine/server/players.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "engine/world/detached.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "mods/creative/creative.h"
#include "mods/pockui/pockui.h"
#include "tests/support/test_game.h"

namespace tessera::creative {
namespace {

using Lines = std::vector<std::string>;

// A label's text without its colour sequences.
std::string plain(std::string text) {
    // Cuts from each escape up to and including its closing bracket, so a page label with a yellow
    // 1 and a plain /2 comes out as "1/2".
    for (size_t at; (at = text.find("\x1b(")) != std::string::npos;) {
        size_t end = text.find(')', at);
        // A sequence without a closing bracket takes the rest of the text with it. Each pass
        // shortens the text, so the loop ends on broken input too.
        text.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
    }
    return text;
}

// A game with the creative package and readers for the creative page.
struct Pages {
    Pages()
        : g({.packages = {"default", "pockui", "creative"}}),
          cr(g.game().get<Creative>()),
          ui(g.game().get<pockui::Pockui>()) {}

    // Registers `count` test items and a page "creative:test" listing them.
    void test_tab(int count) {
        Registry& reg = g.server().registry();
        {
            PackageScope scope(reg);
            for (int i = 0; i < count; ++i) {
                ItemDef d;
                // Counting from 100 keeps the numbers three digits long, so for the small counts
                // used here byte order equals creation order and test:item_100 is first in the
                // list.
                d.name = "test:item_" + std::to_string(100 + i);
                d.description = "Item " + std::to_string(i);
                test_items.push_back(&reg.register_craftitem(d));
            }
        }
        // The table reads test_items through `this`, so this object must stay in place for as long
        // as the page may be shown.
        cr.register_tab("test", "Test",
                        std::make_shared<ItemTable>(ItemTable{[this] { return test_items; }}));
    }
    ObjectRef creative_player(const std::string& name) {
        ObjectRef p = g.join(name);
        g.server().players().grant(name, "creative");
        // The reaction to a grant waits for the next step. Without this one, it would still be
        // pending when the test starts to change pages.
        g.step(0.1);
        return p;
    }
    const std::string& inventory(const std::string& name) {
        return g.server().screens().inventory_screen(name);
    }
    std::string page_label(const std::string& name) {
        auto elements = parse_screen(inventory(name));
        auto labels = find_elements(elements, "label");
        return labels.empty() ? "" : plain(labels[0]->arg(1));
    }
    // The index the player's item list is shown from.
    std::string list_start(const std::string& name) {
        // The page also shows the trash slot and the player's own lists, so the location is
        // compared before the start index is read.
        for (const ScreenElement& e : parse_screen(inventory(name)))
            if (e.name == "list" && e.arg(0) == "detached:creative_" + name) return e.arg(4);
        // Not a number on purpose: a missing list cannot be mistaken for one that starts at 0.
        return "none";
    }
    void press(const std::string& name, const std::string& button) {
        // The value stays empty because the page only asks whether a button's name is among the
        // fields.
        g.server().screens().accept_fields(name, "", {{button, ""}});
    }

    // Declared ahead of the references because they are bound from it during construction.
    TestGame g;
    Creative& cr;
    pockui::Pockui& ui;
    std::vector<const ItemDef*> test_items;
};

// The readers live in a plain struct, so a test can use them as its fixture or build further games
// of its own, as the paging test does.
class CreativePages : public ::testing::Test, public Pages {};

TEST_F(CreativePages, PagingWrapsBothWays) {
    struct Case {
        int items;
        Lines labels;  // first page, then next, next, previous, previous
        Lines starts;
        std::string back_from_first;
    };
    // The sizes cover an exact multiple of 32, a last page of only 6 items, exactly one full page,
    // and less than one page. With 64 items the second "next" reaches 64, which wraps to 0, and
    // "previous" then wraps to 32. With one page each press stays at 0.
    const Case cases[] = {
        {64, {"1/2", "2/2", "1/2", "2/2", "1/2"}, {"0", "32", "0", "32", "0"}, "32"},
        {70, {"1/3", "2/3", "3/3", "2/3", "1/3"}, {"0", "32", "64", "32", "0"}, "64"},
        {32, {"1/1", "1/1", "1/1", "1/1", "1/1"}, {"0", "0", "0", "0", "0"}, "0"},
        {5, {"1/1", "1/1", "1/1", "1/1", "1/1"}, {"0", "0", "0", "0", "0"}, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        Pages p;  // a game per case: a page name is registered once per game
        p.test_tab(c.items);
        ObjectRef alice = p.creative_player("alice");
        p.ui.set_page(alice, "creative:test");
        // Both lists begin with the page as entered, so four presses give five entries.
        Lines labels{p.page_label("alice")}, starts{p.list_start("alice")};
        for (const char* b : {"creative_next", "creative_next", "creative_prev", "creative_prev"}) {
            p.press("alice", b);
            labels.push_back(p.page_label("alice"));
            starts.push_back(p.list_start("alice"));
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(starts, c.starts);
        // Back from the first page lands on the last one.
        p.ui.set_page(alice, "creative:test");
        p.press("alice", "creative_prev");
        EXPECT_EQ(p.list_start("alice"), c.back_from_first);
    }
}

TEST_F(CreativePages, EnteringStartsAtTheFirstPageAndReturningKeepsThePlace) {
    test_tab(40);
    ObjectRef alice = creative_player("alice");
    ui.set_page(alice, "creative:test");
    press("alice", "creative_next");
    EXPECT_EQ(list_start("alice"), "32");
    ui.set_page(alice, "pockui:crafting");
    ui.set_page(alice, "creative:test");
    // Going to another page and back runs on_enter, which drops the 32 reached before.
    EXPECT_EQ(list_start("alice"), "0");
    press("alice", "creative_next");
    // Leaving keeps the list and its place; the page framework starts again at home.
    g.leave("alice");
    alice = g.join("alice");
    EXPECT_EQ(ui.get_page(alice), "creative:all");
    // With on_enter removed, nothing resets the start on entry, so the place kept across leaving
    // and joining becomes visible.
    ui.override_page("creative:test", [](pockui::PageDef& p) { p.on_enter = nullptr; });
    ui.set_page(alice, "creative:test");
    EXPECT_EQ(list_start("alice"), "32");
    // The size belongs to the table shown last, so it is the 40 items of this page and not the
    // count of the page the player landed on.
    EXPECT_EQ(cr.state_of("alice")->size, 40u);
}

TEST_F(CreativePages, ListHoldsShownItemsInByteOrderOncePerSlot) {
    auto item = [&](const char* name, const char* description, Groups groups = {}) {
        ItemDef d;
        d.name = name;
        d.description = description;
        d.groups = std::move(groups);
        return &g.define_item(d);
    };
    // Six items go in and four should come out. The group value 1 and the empty description each
    // drop one, while the value 2 stays. In bytes the digit 2 sorts before the underscore, so a2
    // must overtake a_2, which is listed first here.
    std::vector<const ItemDef*> items = {
        item("test:a_2", "A 2"),
        item("test:a2", "A2"),
        item("test:b", "B"),
        item("test:hidden", "Hidden", {{"not_in_creative_inventory", 1}}),
        item("test:nameless", ""),
        item("test:rated_2", "Shown", {{"not_in_creative_inventory", 2}}),
    };
    // The function refers to the local vector, so an item added later would be seen if the table
    // were ever read again.
    auto table = std::make_shared<ItemTable>(ItemTable{[&] { return items; }});
    g.join("alice");
    // Called directly, without a page or the privilege: filling the list does not depend on the
    // creative query, only taking from it does.
    cr.update_creative_inventory("alice", table);
    const DetachedInventory* inv = g.server().world().detached().find("creative_alice");
    ASSERT_NE(inv, nullptr);
    Lines got;
    for (const ItemStack& s : inv->inventory().get_list("main")) got.push_back(s.to_string());
    EXPECT_EQ(got, (Lines{"test:a2", "test:a_2", "test:b", "test:rated_2"}));
    EXPECT_EQ(cr.state_of("alice")->size, 4u);
    EXPECT_EQ(inv->player_name(), "alice");

    // The same table again leaves the list as it stands; the selection is kept per table.
    inv = nullptr;
    // The emptied slot serves as a marker: a refill would put test:a2 back into it.
    g.server()
        .world()
        .detached()
        .find("creative_alice")
        ->inventory()
        .set_stack("main", 0, ItemStack());
    cr.update_creative_inventory("alice", table);
    EXPECT_TRUE(g.server()
                    .world()
                    .detached()
                    .find("creative_alice")
                    ->inventory()
                    .get_stack("main", 0)
                    .empty());
    // The new item passes the filter and would make five, but the table was already read for the
    // first player. The second player's list is filled from the kept selection and still has four.
    items.push_back(item("test:c", "C"));
    cr.update_creative_inventory("bob", table);  // a state for someone who is not in
    EXPECT_EQ(cr.state_of("bob")->size, 4u);
}

TEST_F(CreativePages, AllPageListsTheRegistry) {
    ObjectRef alice = creative_player("alice");
    ASSERT_EQ(ui.get_page(alice), "pockui:crafting");
    ui.set_page(alice, "creative:all");
    const CreativeState* st = cr.state_of("alice");
    ASSERT_NE(st, nullptr);
    size_t expected = 0;
    // Repeats the filter of the selection over the registry itself, so the expected size does not
    // come from the code under test.
    for (const ItemDef* d : g.server().registry().all_items())
        if (d->group("not_in_creative_inventory") != 1 && !d->description.empty()) ++expected;
    EXPECT_GT(expected, 0u);
    EXPECT_EQ(st->size, expected);
    const auto list =
        g.server().world().detached().find("creative_alice")->inventory().get_list("main");
    EXPECT_TRUE(
        std::is_sorted(list.begin(), list.end(),
                       [](const ItemStack& a, const ItemStack& b) { return a.name() < b.name(); }));

    // Every element of the page, in order.
    Lines names;
    for (const ScreenElement& e : parse_screen(inventory("alice"))) {
        EXPECT_FALSE(e.malformed()) << e.raw;
        names.push_back(e.name);
    }
    // The elements up to the second list come from the page framework. The page's own content
    // starts at the label with the page number and ends with the item list.
    EXPECT_EQ(names,
              (Lines{"size",    "tabheader",  "image",        "image",        "image",
                     "image",   "image",      "list",         "list",         "label",
                     "bgcolor", "listcolors", "background",   "image",        "listcolors",
                     "list",    "listring",   "image_button", "image_button", "image_button_exit",
                     "tooltip", "tooltip",    "tooltip",      "listring",     "listring",
                     "list"}));
    const std::string desc = inventory("alice");
    for (const char* part :
         {"background[0,0;1,1;gui_formbg_creative.png;true]", ";0.8,0.8;creative_trash_icon.png]",
          "list[detached:creative_trash;main;", ";1,1;btn_page_prev.png;creative_prev;]",
          ";1,1;btn_page_next.png;creative_next;]", ";1.2,1.2;btn_x.png;quit;]",
          "tooltip[quit;Close]", "tooltip[creative_prev;Previous page]",
          "tooltip[creative_next;Next page]",
          "listring[current_player;main]listring[detached:creative_alice;main]", ";8,4;0]",
          "\x1b(c@#FFFF00)1\x1b(c@#FFFFFF)/"})
        EXPECT_NE(desc.find(part), std::string::npos) << part;
    // The addition is read each time a page is built, so setting it after registration still
    // works, but a redraw is needed before it shows.
    cr.uidesc_add = "label[0,0;extra]";
    // An unknown button neither pages nor closes, yet it redraws the page, which is all that is
    // needed here.
    press("alice", "other");
    EXPECT_EQ(parse_screen(inventory("alice")).back().raw, "label[0,0;extra]");
}

TEST_F(CreativePages, TakingIsForCreativePlayersAndNeverEmptiesTheSlot) {
    test_tab(3);
    ObjectRef alice = creative_player("alice");
    ui.set_page(alice, "creative:test");
    PlayerActions& r = g.server().actions();
    const InvLocation first{"detached:creative_alice", "main", 0};
    // move_item returns the number of items moved, so 1 means taken and the 0 in the checks below
    // means refused.
    EXPECT_EQ(r.move_item("alice", first, {"current_player", "main", 0}, 1), 1);
    EXPECT_EQ(alice.get_inventory()->get_stack("main", 0).to_string(), "test:item_100");
    // The source slot still holds its item after the take, because allow_take answered -1.
    EXPECT_EQ(g.server()
                  .world()
                  .detached()
                  .find("creative_alice")
                  ->inventory()
                  .get_stack("main", 0)
                  .to_string(),
              "test:item_100");
    EXPECT_TRUE(g.server().log().has_captured(LogLevel::Action,
                                              "alice takes test:item_100 from creative inventory"));
    // Putting and moving within the list are refused.
    EXPECT_EQ(r.move_item("alice", {"current_player", "main", 0}, first), 0);
    // Slot 2 is the last of the three listed items. Even the privilege holder may not rearrange
    // the list.
    EXPECT_EQ(r.move_item("alice", first, {"detached:creative_alice", "main", 2}), 0);
    // Another player cannot even reach it.
    g.join("bob");
    EXPECT_EQ(r.move_item("bob", first, {"current_player", "main", 0}), 0);
    // Without the query the player's own list is closed too.
    g.server().players().revoke("alice", "creative");
    // The item taken earlier is cleared away first, so the slot would show it if the next take
    // went through.
    alice.get_inventory()->set_stack("main", 0, ItemStack());
    EXPECT_EQ(r.move_item("alice", first, {"current_player", "main", 0}), 0);
    EXPECT_TRUE(alice.get_inventory()->get_stack("main", 0).empty());
}

TEST_F(CreativePages, TrashSwallowsWholeStacks) {
    // This player joins without the privilege, since the trash accepts stacks from anyone.
    ObjectRef alice = g.join("alice");
    alice.get_inventory()->set_stack("main", 3, ItemStack("default:dirt", 20));
    PlayerActions& r = g.server().actions();
    const InvLocation trash{"detached:creative_trash", "main", 0};
    EXPECT_EQ(r.move_item("alice", {"current_player", "main", 3}, trash), 20);
    EXPECT_TRUE(alice.get_inventory()->get_stack("main", 3).empty());
    const Inventory& inv = g.server().world().detached().find("creative_trash")->inventory();
    // Only the content is thrown away; the single slot stays for the next stack.
    EXPECT_EQ(inv.get_size("main"), 1u);
    EXPECT_TRUE(inv.get_stack("main", 0).empty());
}

TEST_F(CreativePages, ClickSoundsReachTheClickerOnly) {
    test_tab(40);
    ObjectRef alice = creative_player("alice");
    g.join("bob");
    ui.set_page(alice, "creative:test");
    // Draining removes the events it returns, so each call reports only the sounds since the call
    // before.
    auto sounds = [&] {
        Lines out;
        for (const Event& e : g.server().events().drain())
            if (e.kind == "sound") out.push_back(e.player + ": " + e.text);
        return out;
    };
    // Throws away what joining and opening the page may have played, so the counts below start
    // from nothing.
    sounds();
    press("alice", "creative_next");
    // One press of a paging button gives two clicks: one for any field received and one for the
    // paging itself.
    EXPECT_EQ(sounds(), (Lines{"alice: play -1 click to=alice ephemeral",
                               "alice: play -1 click to=alice ephemeral"}));
    // A field that is no paging button gets the general click alone.
    press("alice", "something");
    EXPECT_EQ(sounds(), (Lines{"alice: play -1 click to=alice ephemeral"}));
    // Both fields arrive together, and quit must win: no sound and no paging.
    g.server().screens().accept_fields("alice", "", {{"quit", "true"}, {"creative_next", ""}});
    EXPECT_EQ(sounds(), Lines{});
    // Still the place reached by the first press. Had the second "next" been handled, 32 + 32 = 64
    // would have passed the 40 items and wrapped to 0.
    EXPECT_EQ(list_start("alice"), "32");
    EXPECT_TRUE(g.seen("bob", "sound").empty());
}

}  // namespace
}  // namespace tessera::creative
