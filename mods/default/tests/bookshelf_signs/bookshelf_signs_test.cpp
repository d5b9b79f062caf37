/*
 * Tests the bookshelf and the wall signs through the same routes a player uses: inventory moves,
 * digging, right clicks and submitted fields. The fixture places a shelf and two players near it,
 * and its helpers move a stack in and read back the info text and the screen. The shelf tests
 * follow its text, slot outlines, log lines, blast drops and protection. The sign tests cover the
 * length limit, the info text, protection and the escaping of text shown on the sign's screen.
 */
#include <gtest/gtest.h>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "mods/default/default.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using default_::Default;

// Gives each test a new game with one empty shelf at (2,0,0). Two item kinds are registered, one
// in the book group and one outside it, so a test can offer something the shelf must refuse.
class ShelfAndSignTest : public ::testing::Test {
protected:
    ShelfAndSignTest() {
        Registry& reg = g.server().registry();
        {
            PackageScope scope(reg);
            ItemDef book;
            book.name = "test:book";
            book.groups = {{"book", 1}};
            reg.register_craftitem(book);
            ItemDef rock;
            rock.name = "test:rock";
            reg.register_craftitem(rock);
        }
        // ann stands two cells from the shelf along x and bob one, so both are close to it when
        // they move items or dig.
        g.arena("default:stone", 2, "ann").player.set_pos(Vec3{0, 0.5, 0});
        g.join("bob").set_pos(Vec3{1, 0.5, 0});
        // Placed after the registrations and the players. The first test reads the info text
        // straight away, so placing the shelf must already set it up.
        world().set_node(shelf, Node{"default:bookshelf"});
    }
    World& world() { return g.server().world(); }
    Inventory& main_of(const std::string& name) { return *g.player(name).get_inventory(); }
    // Overwrites slot 0 of the player's main list, then moves that stack to the shelf and returns
    // how many items went. After a refusal the stack is still in slot 0. The location string
    // repeats the coordinates of shelf, so the two must change together.
    int put(const std::string& who, int slot, ItemStack stack) {
        main_of(who).set_stack("main", 0, std::move(stack));
        return g.server().actions().move_item(
            who, InvLocation{"current_player", "main", 0},
            InvLocation{"nodemeta:2,0,0", "books", slot});
    }
    std::string info() { return world().get_meta(shelf).get_string("infotext"); }
    // Counts the outlines drawn for empty slots by parsing the shelf's stored screen. The
    // comparison adds 1 or 0 for each image, so pictures with another texture do not count.
    size_t slot_images() {
        auto elements = parse_screen(world().get_meta(shelf).get_string("uidesc"));
        size_t n = 0;
        for (const auto* e : find_elements(elements, "image"))
            n += e->arg(2) == "default_bookshelf_slot.png";
        return n;
    }

    TestGame g{{.packages = {"default"}}};
    Pos shelf{2, 0, 0};
};

TEST_F(ShelfAndSignTest, ShelfCountsWrittenAndEmptyBooksAndOutlinesEmptySlots) {
    EXPECT_EQ(info(), "Empty Bookshelf");
    // An outline per slot, so this also fixes the size of the shelf at 16.
    EXPECT_EQ(slot_images(), 16u);

    ItemStack written("test:book");
    // The text field is what makes the book count as written.
    written.meta().set_string("text", "once upon a time");
    EXPECT_EQ(put("ann", 0, written), 1);
    EXPECT_EQ(put("ann", 5, ItemStack("test:book", 3)), 3);
    // The info text counts books, so the stack of three adds 3.
    EXPECT_EQ(info(), "Bookshelf (1 written, 3 empty books)");
    // The outlines count slots: 16 less the two now in use, whatever the stack sizes.
    EXPECT_EQ(slot_images(), 14u);
    EXPECT_TRUE(g.logged("ann puts stuff to bookshelf at (2,0,0)"));

    // Not a book: refused whole, nothing logged.
    const size_t lines_before = g.log_lines().size();
    EXPECT_EQ(put("ann", 1, ItemStack("test:rock", 5)), 0);
    // The refused rocks must still be with the player, whole.
    EXPECT_EQ(main_of("ann").get_stack("main", 0).count(), 5u);
    EXPECT_EQ(g.log_lines().size(), lines_before);

    // Moving inside the shelf and taking out are logged and rebuild the info text.
    PlayerActions& a = g.server().actions();
    // Named once because the written book starts here; slot 15 below is the last of the 16.
    const InvLocation written_slot{"nodemeta:2,0,0", "books", 0};
    EXPECT_EQ(a.move_item("ann", written_slot, InvLocation{"nodemeta:2,0,0", "books", 15}), 1);
    EXPECT_TRUE(g.logged("ann moves stuff in bookshelf at (2,0,0)"));
    // The book changed slots, so two are still in use.
    EXPECT_EQ(slot_images(), 14u);
    EXPECT_EQ(a.move_item("ann", InvLocation{"nodemeta:2,0,0", "books", 15},
                          InvLocation{"current_player", "main", 1}),
              1);
    EXPECT_TRUE(g.logged("ann takes stuff from bookshelf at (2,0,0)"));
    EXPECT_EQ(info(), "Bookshelf (0 written, 3 empty books)");

    // A shelf holding books stays; emptied, it can be dug.
    EXPECT_FALSE(a.dig("ann", shelf));
    // The refused dig must leave the block standing with its three books inside.
    EXPECT_EQ(world().get_node(shelf).name, "default:bookshelf");
    EXPECT_EQ(a.move_item("ann", InvLocation{"nodemeta:2,0,0", "books", 5},
                          InvLocation{"current_player", "main", 2}),
              3);
    EXPECT_EQ(info(), "Empty Bookshelf");
    EXPECT_EQ(slot_images(), 16u);
    EXPECT_TRUE(a.dig("ann", shelf));
    EXPECT_EQ(world().get_node(shelf).name, "air");
}

TEST_F(ShelfAndSignTest, BlastDropsTheBooksAndTheShelf) {
    put("ann", 3, ItemStack("test:book", 2));
    // The blast callback is called directly, so emptying the cell and listing the drops are both
    // its own work. The stored books come first and the shelf last, and the cell must be air
    // afterwards.
    const NodeDef* def = g.server().registry().find_node("default:bookshelf");
    ASSERT_TRUE(def && def->on_blast);
    std::vector<ItemStack> drops = def->on_blast(shelf, 1.0);
    ASSERT_EQ(drops.size(), 2u);
    EXPECT_EQ(drops[0].to_string(), "test:book 2");
    EXPECT_EQ(drops[1].to_string(), "default:bookshelf");
    EXPECT_EQ(world().get_node(shelf).name, "air");
}

TEST_F(ShelfAndSignTest, ProtectedShelfRefusesStrangers) {
    auto& r = g.server().routines();
    PlayerActions& a = g.server().actions();
    // Returns true where the named player is kept out, so ann may act and others may not. It is
    // replaced before the first move so that the checks below use it.
    r.is_protected = [](Pos, const std::string& name) { return name != "ann"; };
    std::vector<std::string> violations;
    r.record_protection_violation = [&](Pos, const std::string& name) { violations.push_back(name); };
    EXPECT_EQ(put("bob", 0, ItemStack("test:book")), 0);
    EXPECT_EQ(violations, (std::vector<std::string>{"bob"}));
    EXPECT_EQ(put("ann", 0, ItemStack("test:book")), 1);
    // Nor may a stranger take from it or move its books about; each try is recorded.
    EXPECT_EQ(a.move_item("bob", InvLocation{"nodemeta:2,0,0", "books", 0},
                          InvLocation{"current_player", "main", 1}),
              0);
    EXPECT_EQ(a.move_item("bob", InvLocation{"nodemeta:2,0,0", "books", 0},
                          InvLocation{"nodemeta:2,0,0", "books", 1}),
              0);
    // One entry for each of bob's tries: putting in, taking out and moving within the shelf.
    EXPECT_EQ(violations, (std::vector<std::string>{"bob", "bob", "bob"}));
    // ann's book is still in its first slot, so neither of the refused moves took effect halfway.
    EXPECT_EQ(world().get_meta(shelf).inventory().get_stack("books", 0).to_string(), "test:book");
    EXPECT_FALSE(g.logged("bob "));
}

TEST_F(ShelfAndSignTest, SignTextLimitsInfotextAndProtection) {
    Pos sign{0, 0, 2};
    world().set_node(sign, Node{"default:sign_wall_wood", 0, 1});
    const NodeDef* def = g.server().registry().find_node("default:sign_wall_wood");
    ASSERT_TRUE(def && def->on_receive_fields);
    // The stored screen holds a placeholder, not the text itself, so it need not be rewritten when
    // the text changes.
    EXPECT_EQ(world().get_meta(sign).get_string("uidesc"), "field[text;;${text}]");
    // Submits a text as the given player and returns what the sign holds afterwards. A refusal
    // therefore shows up as the previous text.
    auto send = [&](const std::string& who, const std::string& text) {
        def->on_receive_fields(sign, "", Fields{{"text", text}}, g.player(who));
        return world().get_meta(sign).get_string("text");
    };

    EXPECT_EQ(send("ann", "hello"), "hello");
    EXPECT_EQ(world().get_meta(sign).get_string("infotext"), "\"hello\"");
    EXPECT_TRUE(g.logged("ann wrote \"hello\" to the sign at (0,0,2)"));

    // The limit counts bytes: 512 fit, 513 do not, and 171 three-byte characters are too many.
    EXPECT_EQ(send("ann", std::string(512, 'a')), std::string(512, 'a'));
    // Taken after the 512-byte text was accepted and logged, so the two refusals that follow must
    // add no line.
    const size_t lines_before = g.log_lines().size();
    EXPECT_EQ(send("ann", std::string(513, 'b')), std::string(512, 'a'));
    std::string wide;
    // Three bytes make one character in UTF-8, so 171 of them come to 513 bytes, one over the
    // limit. A limit counting characters would let them through.
    for (int i = 0; i < 171; ++i) wide += "\xE2\x82\xAC";
    EXPECT_EQ(send("ann", wide), std::string(512, 'a'));
    EXPECT_EQ(g.chat_lines("ann").back(), "ann Text too long");
    // A refused text is not logged as written, and the info text keeps the old one.
    EXPECT_EQ(g.log_lines().size(), lines_before);
    EXPECT_EQ(world().get_meta(sign).get_string("infotext"), "\"" + std::string(512, 'a') + "\"");
    // 170 of them (510 bytes) fit.
    wide.resize(510);
    EXPECT_EQ(send("ann", wide), wide);

    // The text is the template's value, never a template itself.
    EXPECT_EQ(send("ann", "@1 and @2"), "@1 and @2");
    EXPECT_EQ(world().get_meta(sign).get_string("infotext"), "\"@1 and @2\"");

    // An empty text is accepted and clears the info text too, without leaving a pair of quotes.
    EXPECT_EQ(send("ann", ""), "");
    EXPECT_EQ(world().get_meta(sign).get_string("infotext"), "");

    // No text field: nothing changes.
    send("ann", "kept");
    // A missing text field is not the same as an empty one, which would have cleared the sign.
    def->on_receive_fields(sign, "", Fields{{"other", "x"}}, g.player("ann"));
    EXPECT_EQ(world().get_meta(sign).get_string("text"), "kept");

    auto& r = g.server().routines();
    // Here bob is the one kept out. His text is dropped, the try is recorded once and nothing is
    // logged as written.
    r.is_protected = [](Pos, const std::string& name) { return name == "bob"; };
    int recorded = 0;
    r.record_protection_violation = [&](Pos, const std::string&) { ++recorded; };
    EXPECT_EQ(send("bob", "mine now"), "kept");
    EXPECT_EQ(recorded, 1);
    EXPECT_FALSE(g.logged("bob wrote"));
}

TEST_F(ShelfAndSignTest, SignTextShownThroughItsScreenCannotInjectElements) {
    Pos sign{0, 0, 2};
    world().set_node(sign, Node{"default:sign_wall_steel", 0, 1});
    const NodeDef* def = g.server().registry().find_node("default:sign_wall_steel");
    // Each part tries to break out of the field: the bracket would close it, button[ would start a
    // new element, the placeholder would be filled in again, and the last backslash would escape
    // what follows it.
    const std::string text = "x]button[0,0;1,1;evil;Evil]${text}\\";
    def->on_receive_fields(sign, "", Fields{{"text", text}}, g.player("ann"));
    // The text is stored unchanged, so the escaping has to happen when the screen is filled in.
    ASSERT_EQ(world().get_meta(sign).get_string("text"), text);
    // The right click is what fills the stored text into the screen and shows it to ann.
    ASSERT_TRUE(g.server().actions().rightclick_node("ann", sign));
    const ShownScreen* shown = g.server().screens().shown("ann");
    ASSERT_NE(shown, nullptr);
    // An escaped bracket has a backslash before it, so the plain sequence appears only if the
    // escaping was left out.
    EXPECT_EQ(shown->text.find("button["), std::string::npos) << shown->text;
    // The screen is still the one text field, holding the text byte for byte.
    const auto elements = parse_screen(shown->text);
    ASSERT_EQ(elements.size(), 1u) << shown->text;
    EXPECT_EQ(elements[0].name, "field");
    EXPECT_EQ(elements[0].arg(0), "text");
    // Parsing undoes the escaping, so a full match shows that nothing was lost or added on the
    // way.
    EXPECT_EQ(elements[0].arg(2), text);
}

}  // namespace
}  // namespace tessera
