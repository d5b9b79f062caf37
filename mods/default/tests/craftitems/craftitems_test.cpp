/*
 * Checks the craft items of the default package: their definitions, eating a berry, cutting text
 * at character borders and, at most length, the writable book. The book tests follow the path of a
 * player: using the wielded book shows a screen, its text is parsed into elements, a pressed
 * button is turned into submitted fields, and the outcome is read from the metadata of the wielded
 * stack. A press needs a screen that is already shown, and it acts on whatever the player holds at
 * that moment. Some tests rely on this and swap the stack between opening the screen and pressing.
 */
#include <gtest/gtest.h>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/serialize.h"
#include "engine/objects/object_table.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "engine/host/game.h"
#include "mods/default/default.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using namespace default_;

TEST(CraftItems, TheCatalogue) {
    TestGame g({.packages = {"default"}});
    const Registry& reg = g.server().registry();
    struct Row {
        const char* name;
        const char* description;
        Groups groups;
    };
    // Names go without their prefix because each one serves twice: "flint" gives the item
    // default:flint and the image default_flint.png.
    const Row rows[] = {
        {"blueberries", "Blueberries", {{"food_blueberries", 1}, {"food_berry", 1}}},
        {"book", "Book", {{"book", 1}, {"flammable", 3}}},
        {"book_written",
         "Book with Text",
         {{"book", 1}, {"not_in_creative_inventory", 1}, {"flammable", 3}}},
        {"bronze_ingot", "Bronze Ingot", {}},
        {"clay_brick", "Clay Brick", {}},
        {"clay_lump", "Clay Lump", {}},
        {"coal_lump", "Coal Lump", {{"coal", 1}, {"flammable", 1}}},
        {"copper_ingot", "Copper Ingot", {}},
        {"copper_lump", "Copper Lump", {}},
        {"diamond", "Diamond", {}},
        {"flint", "Flint", {}},
        {"gold_ingot", "Gold Ingot", {}},
        {"gold_lump", "Gold Lump", {}},
        {"iron_lump", "Iron Lump", {}},
        {"mese_crystal", "Mese Crystal", {}},
        {"mese_crystal_fragment", "Mese Crystal Fragment", {}},
        {"obsidian_shard", "Obsidian Shard", {}},
        {"paper", "Paper", {{"flammable", 3}}},
        {"steel_ingot", "Steel Ingot", {}},
        {"stick", "Stick", {{"stick", 1}, {"flammable", 2}}},
        {"tin_ingot", "Tin Ingot", {}},
        {"tin_lump", "Tin Lump", {}},
    };
    // Read from a default constructed ItemDef, so the expectation follows the engine if its usual
    // stack size changes.
    const uint32_t default_stack_max = ItemDef{}.stack_max;
    for (const Row& r : rows) {
        const std::string name = std::string("default:") + r.name;
        SCOPED_TRACE(name);
        const ItemDef* def = reg.find_item(name);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->type, ItemType::Craft);
        EXPECT_EQ(def->description, r.description);
        EXPECT_EQ(def->inventory_image, std::string("default_") + r.name + ".png");
        // Compares the whole set of groups, so an extra group fails just as a missing one does.
        EXPECT_EQ(def->groups, r.groups);
        // A written book carries a text of its own, and a stack of one keeps two different books
        // from sharing a slot.
        EXPECT_EQ(def->stack_max, name == "default:book_written" ? 1u : default_stack_max);
        // Works both ways: the three usable items must have a handler, and no other item in the
        // table may have one.
        EXPECT_EQ(bool(def->on_use), name == "default:blueberries" || name == "default:book" ||
                                         name == "default:book_written");
    }
}

TEST(CraftItems, BlueberriesAreEatenThroughTheEatingRoutineOfTheMoment) {
    TestGame g({.packages = {"default"}});
    ObjectRef alice = g.join("alice");
    alice.set_wielded_item(ItemStack("default:blueberries", 5));
    // Replaced after the item was registered: the berries still go through the new routine.
    std::vector<int> eaten;
    g.server().routines().do_item_eat = [&](int hp, const std::string&, ItemStack stack,
                                            const ObjectRef&, const PointedThing&) {
        eaten.push_back(hp);
        stack.take_item(1);
        return std::optional<ItemStack>(stack);
    };
    EXPECT_TRUE(g.server().actions().use("alice"));
    // One entry means that the routine ran once for one use, and that a berry is worth 2 points.
    EXPECT_EQ(eaten, std::vector<int>{2});
    EXPECT_EQ(alice.get_wielded_item(), ItemStack("default:blueberries", 4));
}

TEST(Utf8Prefix, CutsOnlyBetweenCharacters) {
    // Characters of two, three and four bytes, so that a limit can fall inside a character of each
    // length.
    const std::string e_acute = "\xC3\xA9", euro = "\xE2\x82\xAC", clef = "\xF0\x9D\x84\x9E";
    struct Case {
        std::string text;
        size_t max;
        std::string want;
    };
    // The limit counts bytes, not characters. "ab" plus the two-byte character is 4 bytes long; a
    // limit of 3 falls inside that character, so the result steps back to "ab".
    const Case cases[] = {
        {"abc", 3, "abc"},
        {"abc", 2, "ab"},
        {"", 5, ""},
        {"ab" + e_acute, 3, "ab"},
        {"ab" + e_acute, 4, "ab" + e_acute},
        {"a" + euro + "b", 2, "a"},
        {"a" + euro + "b", 3, "a"},
        {"a" + euro + "b", 4, "a" + euro},
        {clef + "x", 1, ""},
        {clef + "x", 3, ""},
        {clef + "x", 4, clef},
        // Not UTF-8: a run of continuation bytes is cut where the limit falls.
        {"\x80\x80\x80\x80\x80\x80", 5, "\x80\x80\x80\x80\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8_prefix(c.text, c.max), c.want) << c.text;
}

// --- the book --------------------------------------------------------------------------------

class BookTest : public ::testing::Test {
protected:
    // Both players join before every test, so that each book can be tried by its owner and by
    // somebody else.
    BookTest() {
        alice = g.join("alice");
        bob = g.join("bob");
    }

    Default& d() { return g.game().get<Default>(); }
    Screens& screens() { return g.server().screens(); }

    // Uses the wielded item (dig button) and returns what the player was shown.
    std::vector<ScreenElement> use(const std::string& player) {
        // EXPECT and not ASSERT, because GoogleTest's fatal checks need a function that returns
        // void.
        EXPECT_TRUE(g.server().actions().use(player));
        return shown(player);
    }
    std::vector<ScreenElement> shown(const std::string& player) {
        const ShownScreen* s = screens().shown(player);
        // With no screen shown the result is an empty list, so callers check for that before they
        // read els[0].
        if (!s) return {};
        EXPECT_EQ(s->name, "default:book");
        return parse_screen(s->text);
    }
    // Presses a button of the shown screen, typing into its text fields as a client would.
    void press(const std::string& player, const std::string& button,
               std::map<std::string, std::string, std::less<>> typed = {}) {
        const ShownScreen* s = screens().shown(player);
        ASSERT_NE(s, nullptr);
        std::string error;
        // The fields are built from the text of the screen itself, so a test submits what that
        // screen offers and not a map it made up. If that fails, error holds the reason.
        auto fields = screen_submission(s->text, {button, std::move(typed), {}}, &error);
        ASSERT_TRUE(fields) << error;
        ASSERT_TRUE(screens().accept_fields(player, s->name, *fields));
    }
    // Opens the editor and saves in one go. The stack must already be in the player's hand.
    void write(const std::string& player, const std::string& title, const std::string& text) {
        use(player);
        press(player, "save", {{"title", title}, {"text", text}});
    }
    // Puts a new blank book in alice's hand, replacing what she held, and returns what the save
    // made of it. After a refused save that is still the blank book.
    ItemStack written_by_alice(const std::string& title, const std::string& text) {
        alice.set_wielded_item(ItemStack("default:book"));
        write("alice", title, text);
        return alice.get_wielded_item();
    }

    // nth counts from 0 among the elements of that name. Null means there are fewer, which some
    // tests expect and others must rule out before using the pointer.
    static const ScreenElement* element(const std::vector<ScreenElement>& els,
                                        std::string_view name, size_t nth = 0) {
        auto found = find_elements(els, name);
        return nth < found.size() ? found[nth] : nullptr;
    }
    static std::string page_label(const std::vector<ScreenElement>& els) {
        // The reader's first label names the owner and its second gives the page, hence index 1.
        // The owner's editor has no labels, so the result there is an empty string.
        const ScreenElement* l = element(els, "label", 1);
        return l ? l->arg(1) : "";
    }

    // Declared ahead of the two players, so it is built before them and destroyed after them.
    TestGame g{{.packages = {"default"}}};
    ObjectRef alice, bob;
};

TEST_F(BookTest, ABlankBookOpensTheEditor) {
    alice.set_wielded_item(ItemStack("default:book"));
    auto els = use("alice");
    for (const ScreenElement& e : els) EXPECT_FALSE(e.malformed()) << e.raw;
    ASSERT_FALSE(els.empty());
    EXPECT_EQ(els[0].name, "size");
    EXPECT_EQ(els[0].arg(0), "10,8");
    const ScreenElement* bg = element(els, "background");
    ASSERT_NE(bg, nullptr);
    // The editor and the reader use different frames, which tells them apart; the reader's is
    // book_frame_red.png.
    EXPECT_EQ(bg->arg(2), "book_frame.png");
    const ScreenElement* title = element(els, "field");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->arg(2), "title");
    EXPECT_EQ(title->arg(3), "Title:");
    // Argument 2 is the field name, 3 its caption and 4 its starting content, which is empty for a
    // blank book.
    EXPECT_EQ(title->arg(4), "");
    const ScreenElement* text = element(els, "textarea");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->arg(2), "text");
    EXPECT_EQ(text->arg(3), "Contents:");
    const ScreenElement* save = element(els, "button_exit");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->arg(2), "save");
    EXPECT_EQ(save->arg(3), "Save");
    const ScreenElement* quit = element(els, "image_button_exit");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->arg(2), "btn_x.png");
    EXPECT_EQ(quit->arg(3), "quit");
    // Opening the editor must leave the stack alone; only a save may turn it into a written book.
    EXPECT_EQ(alice.get_wielded_item(), ItemStack("default:book"));
}

TEST_F(BookTest, SavingWritesTheBookAndItsFields) {
    // The text mixes all three line endings. Each of them, the pair \r\n included, must be stored
    // as a single \n, or the lines would be counted wrongly.
    ItemStack book = written_by_alice("My Diary", "line one\r\nline two\rline three\n");
    EXPECT_EQ(book.name(), "default:book_written");
    EXPECT_EQ(book.count(), 1u);
    const StackMeta& m = book.meta();
    EXPECT_EQ(m.get_string("title"), "My Diary");
    EXPECT_EQ(m.get_string("owner"), "alice");
    EXPECT_EQ(m.get_string("description"), "\"My Diary\" by alice");
    EXPECT_EQ(m.get_string("text"), "line one\nline two\nline three\n");
    EXPECT_EQ(m.get_string("page"), "1");
    // The closing line feed makes a fourth, empty line, which is still well within the fourteen
    // lines of a page.
    EXPECT_EQ(m.get_string("page_max"), "1");
    // The editor closed with the save button.
    EXPECT_EQ(screens().shown("alice"), nullptr);
}

TEST_F(BookTest, TitleAndTextLimits) {
    const std::string e_acute = "\xC3\xA9", euro = "\xE2\x82\xAC";
    struct Case {
        const char* what;
        std::string title;
        std::string text;
        std::string want_title;
        std::string want_description;
        std::string want_text;
    };
    const std::string t38(38, 't'), t39(39, 't'), a(10000, 'a');
    // Three limits in bytes: 80 for the stored title, 10000 for the text and 38 for the title
    // inside the description. A longer title is shown as at most 35 bytes plus "...", again 38 in
    // all. In the short title case, 34 + 2 + 5 = 41 bytes are too many and byte 35 falls inside a
    // character, so 34 remain. The last case has 78 + 2 = 80 bytes and is stored whole.
    const Case cases[] = {
        {"38 bytes shown whole", t38, "x", t38, "\"" + t38 + "\" by alice", "x"},
        {"39 bytes shown cut", t39, "x", t39, "\"" + std::string(35, 't') + "...\" by alice", "x"},
        {"title over 80 bytes", std::string(81, 'T'), "x", std::string(80, 'T'),
         "\"" + std::string(35, 'T') + "...\" by alice", "x"},
        {"text over 10000 bytes", "t", a + "bbb", "t", "\"t\" by alice", a},
        // A cut never leaves half a character behind.
        {"title cut inside a character", std::string(79, 'T') + e_acute, "x", std::string(79, 'T'),
         "\"" + std::string(35, 'T') + "...\" by alice", "x"},
        {"short title cut inside a character", std::string(34, 's') + e_acute + "sssss", "x",
         std::string(34, 's') + e_acute + "sssss", "\"" + std::string(34, 's') + "...\" by alice",
         "x"},
        {"text cut inside a character", "t", std::string(9999, 'a') + euro, "t", "\"t\" by alice",
         std::string(9999, 'a')},
        {"whole characters up to the limit are kept", std::string(78, 'T') + e_acute, "x",
         std::string(78, 'T') + e_acute, "\"" + std::string(35, 'T') + "...\" by alice", "x"},
    };
    // written_by_alice() starts each case from a new blank book, so nothing carries over from the
    // case before.
    for (const Case& c : cases) {
        ItemStack book = written_by_alice(c.title, c.text);
        const StackMeta& m = book.meta();
        EXPECT_EQ(m.get_string("title"), c.want_title) << c.what;
        EXPECT_EQ(m.get_string("description"), c.want_description) << c.what;
        EXPECT_EQ(m.get_string("text"), c.want_text) << c.what;
    }
}

TEST_F(BookTest, PageCounts) {
    // Gives the numbers 1 to n on lines of their own, so lines(3) is "1\n2\n3". With trailing_lf
    // one more line feed follows.
    auto lines = [](int n, bool trailing_lf = false) {
        std::string t;
        for (int i = 1; i <= n; ++i) t += (i > 1 ? "\n" : "") + std::to_string(i);
        return trailing_lf ? t + "\n" : t;
    };
    struct Case {
        std::string text;
        const char* pages;
    };
    // A page holds fourteen lines and a started page counts in full: 28 lines fill two pages and
    // the 29th opens a third. Thirteen bare line feeds separate fourteen empty lines, which is
    // still one page.
    const Case cases[] = {
        {lines(1), "1"},        {lines(14), "1"}, {lines(15), "2"},
        {lines(14, true), "2"},  // the empty line after the last line feed counts
        {lines(28), "2"},       {lines(29), "3"}, {std::string(13, '\n'), "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(written_by_alice("t", c.text).meta().get_string("page_max"), c.pages) << c.text;
}

TEST_F(BookTest, EmptyTitleOrTextChangesNothing) {
    // The first pair spells out its type so that the second can be a plain brace list.
    for (const auto& [title, text] :
         {std::pair<std::string, std::string>{"", "text"}, {"title", ""}}) {
        alice.set_wielded_item(ItemStack("default:book"));
        write("alice", title, text);
        EXPECT_EQ(alice.get_wielded_item(), ItemStack("default:book"));
        // The editor closes even though nothing was saved, since the save button also ends the
        // screen.
        EXPECT_EQ(screens().shown("alice"), nullptr);
    }
    // Closing the editor leaves the book blank too.
    alice.set_wielded_item(ItemStack("default:book"));
    use("alice");
    // The typed text is sent along with the quit button too, so the book must go by the button
    // pressed and not by the presence of text.
    press("alice", "quit", {{"title", "t"}, {"text", "x"}});
    EXPECT_EQ(alice.get_wielded_item(), ItemStack("default:book"));
}

TEST_F(BookTest, WritingOnAStackSplitsOneBookOff) {
    alice.set_wielded_item(ItemStack("default:book", 5));
    // Written books do not stack, so only one of the five can be turned into one. The other four
    // stay in hand.
    write("alice", "Split", "words");
    EXPECT_EQ(alice.get_wielded_item(), ItemStack("default:book", 4));
    Inventory* inv = alice.get_inventory();
    ItemStack written;
    // Searches the whole list, as the slot of the new book is not fixed. If none is found, written
    // stays empty and the checks below fail.
    for (const ItemStack& s : inv->get_list("main"))
        if (s.name() == "default:book_written") written = s;
    EXPECT_EQ(written.meta().get_string("title"), "Split");
    EXPECT_EQ(written.meta().get_string("owner"), "alice");
}

TEST_F(BookTest, ASplitBookWithoutRoomIsDropped) {
    alice.set_pos(Vec3{3, 1, 4});
    Inventory* inv = alice.get_inventory();
    // Fills every slot with full stacks of another item, so that the split book finds no place.
    for (size_t i = 0; i < inv->get_size("main"); ++i)
        inv->set_stack("main", i, ItemStack("default:flint", 99));
    // Replaces the flint in the slot that is wielded. Two books are needed: one remains after the
    // split and keeps the slot taken, while a single book would be written in place.
    inv->set_stack("main", 0, ItemStack("default:book", 2));
    write("alice", "Dropped", "words");
    EXPECT_EQ(alice.get_wielded_item(), ItemStack("default:book", 1));
    bool dropped = false;
    for (const ObjectRef& o : g.server().objects().objects_inside_radius(Vec3{3, 1, 4}, 0.5)) {
        // Alice stands on this very spot, so the search may find her as well.
        if (o.is_player()) continue;
        dropped = true;
        EXPECT_EQ(o.get_pos(), (Vec3{3, 1, 4}));
    }
    EXPECT_TRUE(dropped);
}

TEST_F(BookTest, TheOwnerEditsAgainAndOthersCannotSave) {
    ItemStack book = written_by_alice("Mine", "first");
    // The owner sees the whole text in the editor, never the page view.
    auto els = use("alice");
    EXPECT_EQ(element(els, "field")->arg(4), "Mine");
    EXPECT_EQ(element(els, "textarea")->arg(4), "first");
    // The paging buttons are plain "button" elements while the save button is a "button_exit", so
    // finding none means that this is not the page view.
    EXPECT_EQ(element(els, "button"), nullptr);
    press("alice", "save", {{"title", "Mine"}, {"text", "second"}});
    EXPECT_EQ(alice.get_wielded_item().meta().get_string("text"), "second");

    // A save arriving for another owner's book changes nothing.
    book = alice.get_wielded_item();
    bob.set_wielded_item(book);
    // The reader that bob would normally see has no save button. A bare screen of the same name is
    // shown by hand so that the save can be submitted all the same.
    screens().show("bob", "default:book", "size[1,1]");
    // The submission itself must be accepted. Only then does the unchanged book show that the
    // owner was checked, and not that the fields never arrived.
    ASSERT_TRUE(screens().accept_fields("bob", "default:book",
                                        {{"save", "Save"}, {"title", "Bob's"}, {"text", "taken"}}));
    EXPECT_EQ(bob.get_wielded_item(), book);
}

TEST_F(BookTest, TheOwnersEditorShowsTheWholeTextAndASaveStartsAtPageOne) {
    std::string text;
    for (int i = 1; i <= 30; ++i) text += (i > 1 ? "\n" : "") + std::to_string(i);
    ItemStack book = written_by_alice("Draft", text);
    // As if a reader had paged on to the last page before handing it back.
    book.meta().set_string("page", "3");
    alice.set_wielded_item(book);
    auto els = use("alice");
    EXPECT_EQ(element(els, "textarea")->arg(4), text);
    EXPECT_EQ(element(els, "label"), nullptr);

    // Fifteen lines: two pages.
    press("alice", "save",
          {{"title", "Final"}, {"text", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\no"}});
    // Kept in a local so that the reference to its metadata stays valid for the checks.
    const ItemStack saved = alice.get_wielded_item();
    const StackMeta& m = saved.meta();
    EXPECT_EQ(m.get_string("page"), "1");
    EXPECT_EQ(m.get_string("page_max"), "2");
    EXPECT_EQ(m.get_string("owner"), "alice");
    EXPECT_EQ(m.get_string("description"), "\"Final\" by alice");
}

TEST_F(BookTest, AnotherPlayerReadsPageByPage) {
    std::string text;
    for (int i = 1; i <= 30; ++i)
        text += (i > 1 ? "\n" : "") + std::string("line ") + std::to_string(i);
    // The book belongs to alice, so bob gets the reader and not the editor.
    bob.set_wielded_item(written_by_alice("Long Story", text));

    auto els = use("bob");
    for (const ScreenElement& e : els) EXPECT_FALSE(e.malformed()) << e.raw;
    ASSERT_FALSE(els.empty());
    EXPECT_EQ(els[0].name, "size");
    EXPECT_EQ(els[0].arg(0), "10,8");
    EXPECT_EQ(element(els, "background")->arg(2), "book_frame_red.png");
    EXPECT_EQ(element(els, "label")->arg(1), "by alice");
    const ScreenElement* title = element(els, "table");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->arg(2), "title");
    // The title is the second of two cells, so the count is checked before cell 1 is read.
    ASSERT_EQ(title->args[3].size(), 2u);
    EXPECT_EQ(title->item(3, 1), "Long Story");
    const ScreenElement* area = element(els, "textarea");
    ASSERT_NE(area, nullptr);
    // The editor's text area is named "text". Here both name and caption are empty.
    EXPECT_EQ(area->arg(2), "");
    EXPECT_EQ(area->arg(3), "");
    std::string page1;
    for (int i = 1; i <= 14; ++i) page1 += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(area->arg(4), page1);
    EXPECT_EQ(page_label(els), "Page 1 of 3");
    EXPECT_EQ(element(els, "button", 0)->arg(2), "book_prev");
    EXPECT_EQ(element(els, "button", 1)->arg(2), "book_next");
    EXPECT_EQ(element(els, "image_button_exit")->arg(3), "quit");

    press("bob", "book_next");
    EXPECT_EQ(bob.get_wielded_item().meta().get_string("page"), "2");
    press("bob", "book_next");
    // Each press shows a new screen, so the elements parsed earlier are out of date and must be
    // fetched again.
    els = shown("bob");
    EXPECT_EQ(page_label(els), "Page 3 of 3");
    EXPECT_EQ(element(els, "textarea")->arg(4), "line 29\nline 30\n");
    // Past the last page comes the first, before the first the last.
    press("bob", "book_next");
    EXPECT_EQ(page_label(shown("bob")), "Page 1 of 3");
    press("bob", "book_prev");
    EXPECT_EQ(page_label(shown("bob")), "Page 3 of 3");
    EXPECT_EQ(bob.get_wielded_item().meta().get_string("page"), "3");
    // Paging keeps the screen open; a reader's paging is stored in the book they hold.
    EXPECT_NE(screens().shown("bob"), nullptr);
    // Opening the book again starts from the page stored in it, not from page 1.
    EXPECT_EQ(use("bob").empty(), false);
    EXPECT_EQ(page_label(shown("bob")), "Page 3 of 3");
}

TEST_F(BookTest, WhatOthersTypedIsEscapedOnBothScreens) {
    // Holds the characters that separate or end parts of a screen text, and the backslash that
    // escapes them.
    const std::string title = "a;b]c,d[e\\f";
    // The second line would be a size element of its own if the bracket reached the screen
    // unescaped.
    const std::string text = "x]y[z;w,v\\\nsize[1,1]";
    ItemStack book = written_by_alice(title, text);

    auto editor = use("alice");
    for (const ScreenElement& e : editor) EXPECT_FALSE(e.malformed()) << e.raw;
    EXPECT_EQ(element(editor, "field")->arg(4), title);
    EXPECT_EQ(element(editor, "textarea")->arg(4), text);
    // A second size element would mean that the book's text had been read as part of the screen.
    EXPECT_EQ(find_elements(editor, "size").size(), 1u);

    bob.set_wielded_item(book);
    auto reader = use("bob");
    for (const ScreenElement& e : reader) EXPECT_FALSE(e.malformed()) << e.raw;
    EXPECT_EQ(find_elements(reader, "size").size(), 1u);
    const ScreenElement* table = element(reader, "table");
    // A comma separates the cells of a table, so the one in the title would make a third cell if
    // it were not escaped.
    ASSERT_EQ(table->args[3].size(), 2u);
    EXPECT_EQ(table->item(3, 1), title);
    EXPECT_EQ(element(reader, "textarea")->arg(4), text + "\n");
}

TEST_F(BookTest, OwnerNamesAreEscapedInTheReader) {
    // An older book may name any owner; the name cannot end the label it is shown in.
    ItemStack book("default:book_written");
    // The owner is set directly in the metadata, since a save would store the name of the player.
    // Unescaped, the bracket would close the label and the rest would become a second one.
    book.meta().set_string("owner", "x];label[0,0;forged");
    book.meta().set_string("title", "T");
    book.meta().set_string("text", "words");
    bob.set_wielded_item(book);
    auto els = use("bob");
    for (const ScreenElement& e : els) EXPECT_FALSE(e.malformed()) << e.raw;
    EXPECT_EQ(element(els, "label")->arg(1), "by x];label[0,0;forged");
    // Without a page the whole text shows, as page 1 of 1.
    EXPECT_EQ(element(els, "textarea")->arg(4), "words");
    EXPECT_EQ(page_label(els), "Page 1 of 1");
    // Paging such a book does nothing.
    press("bob", "book_next");
    // The stack must be equal as a whole, so paging may not even add a page number to a book that
    // has none.
    EXPECT_EQ(bob.get_wielded_item(), book);
}

TEST_F(BookTest, PagingStoredExtremesWraps) {
    ItemStack book("default:book_written");
    book.meta().set_string("owner", "alice");
    book.meta().set_string("text", "words");
    // The largest signed 64-bit number, for the page and for the last page alike. Stepping on by
    // plain addition would overflow, so the wrap to page 1 must come first.
    book.meta().set_string("page", "9223372036854775807");
    book.meta().set_string("page_max", "9223372036854775807");
    bob.set_wielded_item(book);
    use("bob");
    press("bob", "book_next");
    EXPECT_EQ(bob.get_wielded_item().meta().get_string("page"), "1");
    // The local book was not changed by bob's paging, so only the page is replaced here. It is now
    // the smallest signed 64-bit number, from which one cannot be subtracted either.
    book.meta().set_string("page", "-9223372036854775808");
    bob.set_wielded_item(book);
    // Needs no new use(): paging left the screen open, and the press works on the stack now in
    // hand. A page below the first leads to the last.
    press("bob", "book_prev");
    EXPECT_EQ(bob.get_wielded_item().meta().get_string("page"), "9223372036854775807");
    // A page beyond the text shows the whole text.
    EXPECT_EQ(element(shown("bob"), "textarea")->arg(4), "words");
}

TEST_F(BookTest, OlderBooksAreConvertedOnUse) {
    // Older books kept all their values in one serialized table, with the page numbers as numbers
    // and not as strings.
    Value old = Value::table();
    old.set("title", "Old Tales");
    old.set("text", "one\ntwo");
    old.set("owner", "alice");
    old.set("page", 1);
    old.set("page_max", 1);
    ItemStack book("default:book_written");
    book.meta().set_legacy(serialize(old));
    bob.set_wielded_item(book);

    // A single use both converts the book and shows it, so the reader already works with the new
    // fields.
    auto els = use("bob");
    EXPECT_EQ(element(els, "table")->item(3, 1), "Old Tales");
    EXPECT_EQ(element(els, "textarea")->arg(4), "one\ntwo\n");
    const ItemStack converted = bob.get_wielded_item();
    const StackMeta& m = converted.meta();
    // The old data must be gone after the conversion, or a later use would find it again.
    EXPECT_EQ(m.legacy(), "");
    EXPECT_EQ(m.get_string("title"), "Old Tales");
    EXPECT_EQ(m.get_string("owner"), "alice");
    EXPECT_EQ(m.get_string("page"), "1");

    // A legacy text that is no table is left alone.
    ItemStack odd("default:book_written");
    odd.meta().set_legacy("not a table");
    alice.set_wielded_item(odd);
    use("alice");
    // Nothing could be read from the text, so the stack keeps it and gains no fields.
    EXPECT_EQ(alice.get_wielded_item(), odd);
}

TEST_F(BookTest, OtherWieldedItemsIgnoreBookFields) {
    alice.set_wielded_item(ItemStack("default:book"));
    use("alice");
    // The editor opened for the book is still on the screen when the hand changes, so the save
    // reaches a stack of paper.
    alice.set_wielded_item(ItemStack("default:paper", 3));
    press("alice", "save", {{"title", "t"}, {"text", "x"}});
    EXPECT_EQ(alice.get_wielded_item(), ItemStack("default:paper", 3));
}

TEST_F(BookTest, CopyingByCraftKeepsTheOriginal) {
    ItemStack original = written_by_alice("Copy Me", "text to copy");
    original.meta().set_string("page", "1");
    Inventory* inv = bob.get_inventory();
    inv->set_stack("craft", 0, ItemStack("default:book"));
    // The grid is filled directly, with the two books in squares 0 and 4. The copy recipe does not
    // ask for a fixed layout.
    inv->set_stack("craft", 4, original);
    PlayerActions& a = g.server().actions();
    // Must come before the move, because the stacks were set directly and the preview slot has to
    // be worked out from them.
    a.update_craftpreview("bob");
    // Taking the item out of the preview carries out the craft. The result is the number of items
    // moved, here 1.
    EXPECT_EQ(
        a.move_item("bob", {"current_player", "craftpreview", 0}, {"current_player", "main", 10}),
        1);
    ItemStack copy = inv->get_stack("main", 10);
    EXPECT_EQ(copy.name(), "default:book_written");
    // Compares all of the metadata, so title, text and owner are carried over: the copy still
    // belongs to alice although bob made it.
    EXPECT_EQ(copy.meta(), original.meta());
    EXPECT_EQ(copy.meta().get_string("owner"), "alice");
    // Only the blank book is used up. The written one must stay in its square with its metadata
    // intact.
    EXPECT_EQ(inv->get_stack("craft", 4), original);
    EXPECT_TRUE(inv->get_stack("craft", 0).empty());
}

}  // namespace
}  // namespace tessera
