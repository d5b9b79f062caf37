/*
 * Drives the books through placing, punching, right-clicking, submitting and digging, and compares
 * block names, metadata, items and exact screen texts. The fixture sets up ann, who places and
 * usually writes, and bob, who plays the other reader. A save works only after a fixed sequence:
 * the book is placed, punched open and right-clicked, which ties the screen to its cell, and then
 * submitted. written_book runs that sequence for tests that need a finished book. Each submission
 * uses up the tie, so tests right-click again before the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/core/serialize.h"
#include "engine/core/value.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/privileges.h"
#include "engine/ui/screens.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_books/dwellkit_books.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using dwellkit_books::DwellkitBooks;

// Spelled out here and not taken from the header, so a changed screen name shows up as a failure.
const std::string SCREEN = "dwellkit:book_form";

class Books : public ::testing::Test {
protected:
    Books() {
        ann = g.arena("default:stone", 6, "ann").player;
        ann.set_pos(Vec3{0, -0.5, -3});
        ann.set_look_horizontal(0);
        bob = g.join("bob");
        bob.set_pos(Vec3{1, -0.5, -3});
    }
    World& world() { return g.server().world(); }
    PlayerActions& actions() { return g.server().actions(); }
    Inventory& inv(const ObjectRef& p) { return *p.get_inventory(); }
    // Returns an empty string both for a missing key and for an empty value; has_meta tells the
    // two apart.
    std::string meta(Pos p, const char* key) {
        const NodeMeta* m = world().find_meta(p);
        return m ? m->get_string(key) : std::string();
    }
    bool has_meta(Pos p, const char* key) {
        const NodeMeta* m = world().find_meta(p);
        return m && m->contains(key);
    }
    // Places a closed book item on the floor into `cell` as ann.
    bool place(ItemStack stack, Pos cell) {
        ann.set_wielded_item(std::move(stack));
        return actions().place("ann", cell.below(), cell);
    }
    // Null as long as the player has been shown no screen.
    const ShownScreen* shown(const char* player) { return g.server().screens().shown(player); }
    // The result tells whether a handler took the submission, not whether anything was written;
    // refused saves also return true.
    bool submit(const char* player, Fields fields) {
        return g.server().screens().accept_fields(player, SCREEN, fields);
    }
    // An open book at `at`, written by ann.
    void written_book(const std::string& title, const std::string& text) {
        ASSERT_TRUE(place(ItemStack("dwellkit:book_blue"), at));
        ASSERT_TRUE(actions().punch_node("ann", at));
        ASSERT_TRUE(actions().rightclick_node("ann", at));
        ASSERT_TRUE(submit("ann", {{"title", title}, {"text", text}, {"save", "Save"}}));
    }
    // Builds a book item with arbitrary raw text, including text no dug book would carry.
    static ItemStack book_item(const std::string& legacy) {
        ItemStack s("dwellkit:book_green");
        s.meta().set_legacy(legacy);
        return s;
    }

    TestGame g{{.packages = {"default", "dye", "creative", "dwellkit_common", "dwellkit_books"}}};
    ObjectRef ann, bob;
    const Pos at{0, 0, 0};
};

TEST_F(Books, WriteSaveAndReadBack) {
    CraftResult made = g.craft({{"dye:red", "default:book"}});
    EXPECT_EQ(made.item.to_string(), "dwellkit:book_red");
    EXPECT_EQ(g.server().registry().find_item("dwellkit:book_red")->stack_max, 1u);

    ASSERT_TRUE(place(made.item, at));
    EXPECT_EQ(world().get_node(at).name, "dwellkit:book_red");
    EXPECT_TRUE(ann.get_wielded_item().empty()) << "one item used outside creative";
    // A closed book answers no right-click.
    actions().rightclick_node("ann", at);
    EXPECT_EQ(shown("ann"), nullptr);

    // Remembered to show that opening keeps the direction the book was placed in.
    const uint8_t facing = world().get_node(at).param2;
    ASSERT_TRUE(actions().punch_node("ann", at));
    EXPECT_EQ(world().get_node(at).name, "dwellkit:book_open_red");
    EXPECT_EQ(world().get_node(at).param2, facing);
    ASSERT_TRUE(actions().rightclick_node("ann", at));
    ASSERT_NE(shown("ann"), nullptr);
    EXPECT_EQ(shown("ann")->name, SCREEN);
    EXPECT_EQ(shown("ann")->text,
              "size[8,8]field[0.5,1;7.5,0;title;Book title :;]"
              "textarea[0.5,1.5;7.5,7;text;Book content :;]button_exit[2.5,7.5;3,1;save;Save]");

    ASSERT_TRUE(submit("ann", {{"title", "Log"}, {"text", "day one"}, {"save", "Save"}}));
    EXPECT_EQ(meta(at, "owner"), "ann");
    EXPECT_EQ(meta(at, "title"), "Log");
    EXPECT_EQ(meta(at, "text"), "day one");
    EXPECT_EQ(meta(at, "infotext"), "Log");
    // The logged position is ann's, not that of the book at (0,0,0).
    EXPECT_TRUE(g.logged("ann has written in a book (title: \"Log\"): \"day one\" at location (0,-0.5,-3)"));
    // The submission has used up the note of which book she was shown.
    EXPECT_FALSE(g.game().get<DwellkitBooks>().player_current_book.contains("ann"));

    // Bob reads; his close button stores nothing, nor does a save he forges.
    ASSERT_TRUE(actions().rightclick_node("bob", at));
    EXPECT_EQ(shown("bob")->text,
              "size[8,8]button_exit[7,0.25;1,0.5;close;X]label[0.5,0.5;by ann]label[0.5,0;Log]"
              "textarea[0.5,1.5;7.5,7;;day one;]");
    EXPECT_TRUE(submit("bob", {{"close", "X"}, {"quit", "true"}}));
    // Closing dropped bob's current book, so he has to open it again. Without this the forged save
    // would fail for want of a book and prove nothing about the owner check.
    actions().rightclick_node("bob", at);
    EXPECT_TRUE(submit("bob", {{"title", "Mine"}, {"text", "x"}, {"save", "Save"}}));
    EXPECT_EQ(meta(at, "owner"), "ann");
    EXPECT_EQ(meta(at, "title"), "Log");

    // An empty title keeps the info text.
    actions().rightclick_node("ann", at);
    // The owner may save again; the stored title becomes empty while the infotext stays "Log".
    ASSERT_TRUE(submit("ann", {{"title", ""}, {"text", "day two"}, {"save", "Save"}}));
    EXPECT_EQ(meta(at, "title"), "");
    EXPECT_EQ(meta(at, "infotext"), "Log");
}

TEST_F(Books, ScreensEscapeTitleTextAndOwner) {
    // Holds the characters with a meaning in screen texts. The text is x,y\z[ once C++ has read
    // the literal, and on screen it becomes x\,y\\z\[ with a backslash before each special
    // character.
    written_book("a]b;c", "x,y\\z[");
    // The owner may come from a building file: make it one that would end its label.
    world().get_meta(at).set_string("owner", "e]vil;");
    actions().rightclick_node("bob", at);
    EXPECT_EQ(shown("bob")->text,
              "size[8,8]button_exit[7,0.25;1,0.5;close;X]label[0.5,0.5;by e\\]vil\\;]"
              "label[0.5,0;a\\]b\\;c]textarea[0.5,1.5;7.5,7;;x\\,y\\\\z\\[;]");
    // Without an owner bob gets the editing screen, so the same strings are checked there too.
    world().get_meta(at).set_string("owner", "");
    actions().rightclick_node("bob", at);
    EXPECT_EQ(shown("bob")->text,
              "size[8,8]field[0.5,1;7.5,0;title;Book title :;a\\]b\\;c]"
              "textarea[0.5,1.5;7.5,7;text;Book content :;x\\,y\\\\z\\[]"
              "button_exit[2.5,7.5;3,1;save;Save]");
}

TEST_F(Books, DugBookCarriesItsTextAndPlacesClosedAgain) {
    written_book("Log", "day one");
    ann.set_wielded_item(ItemStack());
    ASSERT_TRUE(actions().dig("ann", at));
    EXPECT_EQ(world().get_node(at).name, "air");
    const ItemStack item = inv(ann).get_stack("main", 0);
    ASSERT_EQ(item.name(), "dwellkit:book_blue");
    // Title, text and owner must sit in the single legacy text, with no separate metadata fields
    // beside it.
    EXPECT_TRUE(item.meta().fields().empty()) << "the older single text only";
    const std::optional<Value> table = deserialize(item.meta().legacy());
    ASSERT_TRUE(table && table->is_table());
    EXPECT_EQ(table->get("title").as_string(), "Log");
    EXPECT_EQ(table->get("owner").as_string(), "ann");
    // Digging writes this key even though the block had none; it is then an empty string.
    EXPECT_TRUE(table->get("_recover").is_string());

    const Pos again{2, 0, 0};
    ASSERT_TRUE(place(item, again));
    // The book was open when dug and comes back closed.
    EXPECT_EQ(world().get_node(again).name, "dwellkit:book_blue");
    EXPECT_EQ(meta(again, "title"), "Log");
    EXPECT_EQ(meta(again, "text"), "day one");
    EXPECT_EQ(meta(again, "owner"), "ann");
    EXPECT_EQ(meta(again, "infotext"), "Log");
    // The item's text was a proper table, so placing has nothing to set aside.
    EXPECT_FALSE(has_meta(again, "_recover"));
}

TEST_F(Books, ItemTextThatIsNoBookPlacesAnEmptyBook) {
    // The first two texts cannot be read and leave no trace. The next two read as a number and a
    // string, so the raw text is kept. The last two are tables, from which only string fields are
    // taken.
    const struct {
        const char* legacy;
        const char* title;
        const char* text;
        const char* recover;  // nullptr: none written
    } cases[] = {
        {"", "", "", nullptr},
        {"not a table at all", "", "", nullptr},
        {"return 5", "", "", "return 5"},
        {"return \"words\"", "", "", "return \"words\""},
        // Fields of the wrong type count as missing; the item's own _recover is not read back.
        {"return {title = 5, text = {1, 2}, owner = true, _recover = \"old\"}", "", "", nullptr},
        {"return {title = \"T\", text = 7}", "T", "", nullptr},
    };
    int x = -4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legacy);
        // Gives each of the six cases its own cell, x from -4 to 1, so no metadata carries over.
        const Pos cell{x++, 0, 2};
        ASSERT_TRUE(place(book_item(c.legacy), cell));
        EXPECT_EQ(world().get_node(cell).name, "dwellkit:book_green");
        EXPECT_EQ(meta(cell, "title"), c.title);
        EXPECT_EQ(meta(cell, "text"), c.text);
        EXPECT_EQ(meta(cell, "owner"), "");
        // Asks for the key itself, because meta() would return an empty string whether it is
        // missing or empty.
        EXPECT_EQ(has_meta(cell, "_recover"), c.recover != nullptr);
        if (c.recover) {
            EXPECT_EQ(meta(cell, "_recover"), c.recover);
        }
    }
}

TEST_F(Books, PlacingTargetsProtectionAndCreative) {
    // A pointed cell that can be built over takes the book itself.
    world().set_node(at, Node{"default:grass_1"});
    ann.set_wielded_item(ItemStack("dwellkit:book_red"));
    // Points at the grass itself, with the cell above as the second choice; the book must replace
    // the grass.
    ASSERT_TRUE(actions().place("ann", at, at.above()));
    EXPECT_EQ(world().get_node(at).name, "dwellkit:book_red");
    EXPECT_EQ(world().get_node(at.above()).name, "air");

    // Protected: nothing, silently (no violation recorded).
    int violations = 0;
    // The hook holds a reference to the local counter, so it must not run after this test's body
    // ends.
    g.server().routines().record_protection_violation = [&](Pos, const std::string&) {
        ++violations;
    };
    // Protects the cells with x equal to 3, and from ann alone; the creative placement at x 2
    // stays allowed.
    g.server().routines().is_protected = [](Pos p, const std::string& n) {
        return n == "ann" && p.x == 3;
    };
    // The result is left unchecked; the empty cell and the unused item show the refusal.
    place(ItemStack("dwellkit:book_red"), Pos{3, 0, 0});
    EXPECT_EQ(world().get_node(Pos{3, 0, 0}).name, "air");
    EXPECT_EQ(ann.get_wielded_item().count(), 1u);
    EXPECT_EQ(violations, 0);

    // A creative placer keeps the book; digging still gives one.
    g.server().privileges().grant("ann", "creative");
    ASSERT_TRUE(place(ItemStack("dwellkit:book_red"), Pos{2, 0, 0}));
    EXPECT_EQ(ann.get_wielded_item().count(), 1u);
    // Emptied so that the book found afterwards is the dug one and not the one creative let her
    // keep.
    ann.set_wielded_item(ItemStack());
    ASSERT_TRUE(actions().dig("ann", Pos{2, 0, 0}));
    EXPECT_TRUE(inv(ann).contains_item("main", ItemStack("dwellkit:book_red")));

    // A protected book is not dug.
    world().set_node(Pos{3, 0, 1}, Node{"dwellkit:book_red"});
    actions().dig("ann", Pos{3, 0, 1});
    EXPECT_EQ(world().get_node(Pos{3, 0, 1}).name, "dwellkit:book_red");
}

// The book's own dig: the sword that digs it takes no wear, and the handlers of ordinary digs
// (hunger's exhaustion, for one) hear nothing of it.
TEST_F(Books, DiggingWearsNoToolAndTellsNoDigHandler) {
    int dig_notices = 0;
    // Counts notices to the general dig handlers; dig_book removes the node itself and sends none.
    g.server().callbacks().register_on_dignode(
        [&](Pos, const Node&, const ObjectRef&) { ++dig_notices; });
    ASSERT_TRUE(place(ItemStack("dwellkit:book_violet"), at));
    ann.set_wielded_item(ItemStack("default:sword_steel"));
    ASSERT_TRUE(actions().dig("ann", at));
    EXPECT_EQ(world().get_node(at).name, "air");
    EXPECT_EQ(ann.get_wielded_item().wear(), 0);
    EXPECT_EQ(dig_notices, 0);
    EXPECT_TRUE(inv(ann).contains_item("main", ItemStack("dwellkit:book_violet")));
}

TEST_F(Books, FullInventoryThrowsTheDugBook) {
    written_book("Log", "day one");
    // Fills every slot to the brim, so add_item hands the whole book back and it has to be
    // dropped.
    for (size_t i = 0; i < inv(ann).get_size("main"); ++i)
        inv(ann).set_stack("main", i, ItemStack("default:dirt", 99));
    ann.set_wielded_item(ItemStack("default:dirt", 99));
    ASSERT_TRUE(actions().dig("ann", at));
    EXPECT_EQ(world().get_node(at).name, "air");
    int thrown = 0;
    // Dropped items are objects in the world, so exactly one item entity must exist.
    for (const ObjectRef& o : g.server().objects().all_objects())
        if (o.get_entity_name() == "__builtin:item") ++thrown;
    EXPECT_EQ(thrown, 1);
    EXPECT_FALSE(inv(ann).contains_item("main", ItemStack("dwellkit:book_blue")));
}

TEST_F(Books, PunchesSwapAndClosingSounds) {
    ASSERT_TRUE(place(ItemStack("dwellkit:book_grey"), at));
    // Written straight into the metadata, so the check after two punches shows that swapping the
    // block keeps it.
    world().get_meta(at).set_string("title", "kept");
    // Counted from here, as placing the book may already have made a sound.
    const size_t before = g.seen("bob", "sound").size();
    actions().punch_node("bob", at);
    EXPECT_EQ(world().get_node(at).name, "dwellkit:book_open_grey");
    EXPECT_EQ(g.seen("bob", "sound").size(), before) << "opening is silent";
    actions().punch_node("bob", at);
    EXPECT_EQ(world().get_node(at).name, "dwellkit:book_grey");
    EXPECT_EQ(meta(at, "title"), "kept");
    const std::vector<std::string> sounds = g.seen("bob", "sound");
    ASSERT_EQ(sounds.size(), before + 1);
    EXPECT_NE(sounds.back().find("dwellkit_book_close"), std::string::npos);
    EXPECT_NE(sounds.back().find("gain=2"), std::string::npos);
    EXPECT_NE(sounds.back().find("max_hear_distance=3"), std::string::npos);
    EXPECT_EQ(g.server().registry().resolve("dwellkit:book"), "dwellkit:book_grey");
    EXPECT_EQ(g.server().registry().resolve("dwellkit:book_open"), "dwellkit:book_open_grey");
}

// The screen handler writes only into the book it showed: once the book is gone, a submission
// must not hand the block now standing there (a locked chest) to the submitter.
TEST_F(Books, SubmissionAfterTheBookIsGoneWritesNothing) {
    ASSERT_TRUE(place(ItemStack("dwellkit:book_blue"), at));
    actions().punch_node("bob", at);
    ASSERT_TRUE(actions().rightclick_node("bob", at));
    // Swaps the book for a chest while bob's screen still points to this cell.
    world().set_node(at, Node{"default:chest_locked"});
    world().get_meta(at).set_string("owner", "ann");
    // Accepted as a book screen, yet nothing is written: the chest's name is not that of an open
    // book.
    EXPECT_TRUE(submit("bob", {{"title", "t"}, {"text", "x"}, {"save", "Save"}}));
    EXPECT_EQ(meta(at, "owner"), "ann");
    EXPECT_FALSE(g.game().get<DwellkitBooks>().player_current_book.contains("bob"));

    // Out of reach: nothing either.
    const Pos far{5, 0, 5};
    ASSERT_TRUE(place(ItemStack("dwellkit:book_blue"), far));
    actions().punch_node("bob", far);
    ASSERT_TRUE(actions().rightclick_node("bob", far));
    // Moves bob 35 cells along z from the book. It is still open and has no owner, so distance is
    // the one reason left to refuse the save.
    bob.set_pos(Vec3{5, -0.5, 40});
    EXPECT_TRUE(submit("bob", {{"title", "t"}, {"text", "x"}, {"save", "Save"}}));
    EXPECT_EQ(meta(far, "owner"), "");
}

TEST_F(Books, OtherScreensAndLeavingPlayers) {
    DwellkitBooks& books = g.game().get<DwellkitBooks>();
    // Called directly to see the return value: false passes a foreign screen on, while true below
    // claims a book screen even with no book to write to.
    EXPECT_FALSE(books.receive_fields("ann", "other:form", {{"save", "Save"}}));
    EXPECT_TRUE(books.receive_fields("ann", SCREEN, {{"save", "Save"}})) << "no current book";

    ASSERT_TRUE(place(ItemStack("dwellkit:book_blue"), at));
    actions().punch_node("bob", at);
    actions().rightclick_node("bob", at);
    EXPECT_TRUE(books.player_current_book.contains("bob"));
    // Leaving without a submission must clear the entry as well.
    g.leave("bob");
    EXPECT_FALSE(books.player_current_book.contains("bob"));
}

TEST_F(Books, BookshelfTakesThemAsEmptyBooks) {
    written_book("Log", "day one");
    ann.set_wielded_item(ItemStack());
    ASSERT_TRUE(actions().dig("ann", at));
    const Pos shelf{-2, 0, 0};
    world().set_node(shelf, Node{"default:bookshelf"});
    // Brings ann next to the shelf before she moves the item.
    ann.set_pos(Vec3{-2, -0.5, -2});
    // Takes the dug book from main slot 0; the 1 is the number of items moved. The location text
    // repeats the shelf's coordinates and has to follow if the shelf moves.
    EXPECT_EQ(actions().move_item("ann", {"current_player", "main", 0},
                                  {"nodemeta:-2,0,0", "books", 0}),
              1);
    // The shelf counts the book as empty although it carries the title "Log" and a text.
    EXPECT_EQ(meta(shelf, "infotext"), "Bookshelf (0 written, 1 empty books)");
}

}  // namespace
}  // namespace tessera
