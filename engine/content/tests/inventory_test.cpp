/*
 * Checks an Inventory of named lists of slots: how stacks are added, found and removed, how lists
 * are sized and looked up, and how the whole is written to text and read back. The fixture
 * supplies a registry with a lump that stacks to 10 and a tool, plus a list "main" of four slots,
 * and most tests start from that state. Failed operations are checked as closely as successful
 * ones, since they report through their return value and must leave the contents alone. The change
 * stamp has its own test, which runs one inventory through a chain of changes.
 */
#include "engine/content/inventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/content/registry.h"
#include "engine/content/tests/print.h"

namespace tessera {
namespace {

class InventoryTest : public ::testing::Test {
protected:
    // The inventory is bound to the registry before any item is registered, yet the tests rely on
    // the lump's limit of 10. It therefore has to consult the live registry, not a copy taken at
    // construction.
    InventoryTest() : inv(reg) {
        reg.set_current_package("p");
        ItemDef lump;
        lump.name = "p:lump";
        lump.stack_max = 10;
        reg.register_craftitem(lump);
        ItemDef pick;
        pick.name = "p:pick";
        reg.register_tool(pick);
        inv.set_size("main", 4);
    }
    // Returns a copy of the slots, so a result kept by a test does not follow later changes.
    std::vector<ItemStack> main() const { return inv.get_list("main"); }

    // Must stay declared before inv: members are built in this order and destroyed in reverse, so
    // the registry outlives the inventory that uses it.
    Registry reg;
    Inventory inv;
};

// Of the 5 lumps, 2 top up slot 2 from 8 to 10 and the other 3 go to slot 0, the first empty one.
// Of the next 30, slot 0 takes 7 and slots 1 and 3 take 10 each, so 3 come back.
TEST_F(InventoryTest, AddFillsMergingStacksFirstThenEmptySlots) {
    inv.set_stack("main", 2, ItemStack("p:lump", 8));
    EXPECT_TRUE(inv.add_item("main", ItemStack("p:lump", 5)).empty());
    EXPECT_EQ(main(), (std::vector<ItemStack>{ItemStack("p:lump", 3), ItemStack(),
                                              ItemStack("p:lump", 10), ItemStack()}));

    // Full: what does not fit comes back.
    EXPECT_EQ(inv.add_item("main", ItemStack("p:lump", 30)), ItemStack("p:lump", 3));
    EXPECT_EQ(inv.get_stack("main", 3), ItemStack("p:lump", 10));
    EXPECT_FALSE(inv.room_for_item("main", ItemStack("p:lump")));
    // With an unknown list nothing is stored and the whole stack comes back, so the caller loses
    // no items.
    EXPECT_EQ(inv.add_item("nolist", ItemStack("p:lump")), ItemStack("p:lump"));
}

// Two equal tools must not merge, even though the first slot already holds the same item.
TEST_F(InventoryTest, ToolsTakeOneSlotEach) {
    EXPECT_TRUE(inv.add_item("main", ItemStack("p:pick")).empty());
    EXPECT_TRUE(inv.add_item("main", ItemStack("p:pick")).empty());
    EXPECT_EQ(inv.get_stack("main", 0), ItemStack("p:pick"));
    EXPECT_EQ(inv.get_stack("main", 1), ItemStack("p:pick"));
}

// Slot 0 has room for 1 more lump and the empty slot 3 for 10, so 11 fit and 12 do not. The picks
// only block their slots.
TEST_F(InventoryTest, RoomForItemChangesNothing) {
    inv.set_stack("main", 0, ItemStack("p:lump", 9));
    inv.set_stack("main", 1, ItemStack("p:pick"));
    inv.set_stack("main", 2, ItemStack("p:pick"));
    const auto before = main();
    EXPECT_TRUE(inv.room_for_item("main", ItemStack("p:lump", 11)));
    EXPECT_FALSE(inv.room_for_item("main", ItemStack("p:lump", 12)));
    EXPECT_EQ(main(), before);
}

// Without the last argument metadata is ignored and the 3 plain and 2 marked lumps count together
// as 5. With it, only the 2 marked ones count, so asking for 3 fails.
TEST_F(InventoryTest, ContainsWithAndWithoutMetadata) {
    ItemStack marked("p:lump", 2);
    marked.meta().set_string("owner", "sam");
    inv.set_stack("main", 0, ItemStack("p:lump", 3));
    inv.set_stack("main", 3, marked);
    EXPECT_TRUE(inv.contains_item("main", ItemStack("p:lump", 5)));
    EXPECT_FALSE(inv.contains_item("main", ItemStack("p:lump", 6)));
    EXPECT_TRUE(inv.contains_item("main", marked, true));
    marked.set_count(3);
    EXPECT_FALSE(inv.contains_item("main", marked, true));
    EXPECT_FALSE(inv.contains_item("nolist", ItemStack("p:lump")));
}

// Slot 2 gives its 3 lumps first and slot 0 the remaining 2, passing over the pick in between.
// What was taken comes back as one stack.
TEST_F(InventoryTest, RemoveTakesFromTheLastSlotBackwards) {
    inv.set_stack("main", 0, ItemStack("p:lump", 4));
    inv.set_stack("main", 1, ItemStack("p:pick"));
    inv.set_stack("main", 2, ItemStack("p:lump", 3));
    EXPECT_EQ(inv.remove_item("main", ItemStack("p:lump", 5)), ItemStack("p:lump", 5));
    EXPECT_EQ(main(), (std::vector<ItemStack>{ItemStack("p:lump", 2), ItemStack("p:pick"),
                                              ItemStack(), ItemStack()}));
    // Asking for more than there is takes what there is.
    EXPECT_EQ(inv.remove_item("main", ItemStack("p:lump", 9)), ItemStack("p:lump", 2));
    EXPECT_TRUE(inv.remove_item("main", ItemStack("p:lump")).empty());

    // With metadata asked for, only equal metadata goes.
    ItemStack marked("p:lump", 1);
    marked.meta().set_string("m", "1");
    // The plain lump sits in the last slot, which is searched first, so the test fails if metadata
    // is not compared.
    inv.set_stack("main", 0, marked);
    inv.set_stack("main", 3, ItemStack("p:lump", 1));
    EXPECT_EQ(inv.remove_item("main", marked), marked);
    EXPECT_EQ(inv.get_stack("main", 3), ItemStack("p:lump", 1));
}

// Reading a bad slot or list gives an empty stack or 0, and writing to one returns false. Neither
// creates a list or a slot.
TEST_F(InventoryTest, SizesWidthsAndSlotsOutOfRange) {
    inv.set_stack("main", 3, ItemStack("p:lump", 3));
    EXPECT_TRUE(inv.get_stack("main", 99).empty());
    EXPECT_FALSE(inv.set_stack("main", 4, ItemStack("p:lump")));
    EXPECT_FALSE(inv.set_stack("nolist", 0, ItemStack("p:lump")));
    inv.set_size("main", 2);  // the tail goes
    inv.set_size("main", 4);
    EXPECT_TRUE(inv.get_stack("main", 3).empty());

    EXPECT_TRUE(inv.set_width("main", 2));
    EXPECT_EQ(inv.get_width("main"), 2u);
    EXPECT_FALSE(inv.set_width("nolist", 2));
    EXPECT_EQ(inv.get_size("nolist"), 0u);

    // The text form separates the fields of a list line with spaces, so a name containing one
    // could not be read back.
    EXPECT_FALSE(inv.set_size("two words", 3));
    EXPECT_FALSE(inv.set_size("", 3));
    // A size of 0 removes the list itself, not just its slots, and a missing list counts as empty.
    inv.set_size("main", 0);
    EXPECT_EQ(inv.find_list("main"), nullptr);
    EXPECT_TRUE(inv.is_empty("main"));

    // Creates the list when needed and takes its size from the vector, with empty stacks counted
    // as slots.
    EXPECT_TRUE(inv.set_list("craft", {ItemStack("p:lump"), ItemStack()}));
    EXPECT_EQ(inv.get_size("craft"), 2u);
    EXPECT_FALSE(inv.is_empty("craft"));
    EXPECT_EQ(inv.list_names(), std::vector<std::string>{"craft"});
}

// Lists are found by their whole name, with few lists or many: names of the same length
// and first letter, prefixes and the empty name find nothing else.
TEST_F(InventoryTest, ListsAreFoundByTheirWholeName) {
    const std::vector<std::string> names{"main", "mail", "man", "mains", "m", "craft",
                                         "craftpreview", "hand", "fuel", "dst", "src"};
    // The first six names go into one inventory and all eleven into the other, so both a short and
    // a longer set of lists are searched.
    Inventory few(reg), many(reg);
    for (size_t i = 0; i < names.size(); ++i) {
        if (i < 6) few.set_size(names[i], i + 1);
        // Sizes run from 1 to 11, so a lookup that lands on the wrong list shows up as a wrong
        // size. Starting at 0 would not create the first list.
        many.set_size(names[i], i + 1);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_NE(many.find_list(names[i]), nullptr) << names[i];
        EXPECT_EQ(many.find_list(names[i])->name(), names[i]);
        EXPECT_EQ(many.get_size(names[i]), i + 1);
        const InventoryList* l = few.find_list(names[i]);
        if (i < 6) {
            ASSERT_NE(l, nullptr) << names[i];
            EXPECT_EQ(l->name(), names[i]);
        } else {
            EXPECT_EQ(l, nullptr) << names[i];
        }
    }
    for (const Inventory* inv_ : {&few, &many})
        for (std::string_view missing : {"", "mai", "Main", "main ", "craftpreviews", "n"})
            EXPECT_EQ(inv_->find_list(missing), nullptr) << missing;
    // A list removed is not found afterwards.
    many.set_size("mail", 0);
    // The other lists must stay reachable after the removal: "main" still has its own size of 1.
    EXPECT_EQ(many.find_list("mail"), nullptr);
    EXPECT_EQ(many.get_size("main"), 1u);
}

// The stacks cover what the format has to carry: a newline and quotes inside metadata, which must
// not break the line structure, a wear of 500, a count, and an item the registry does not know.
TEST_F(InventoryTest, TextFormRoundTrips) {
    inv.set_size("craft", 9);
    inv.set_width("craft", 3);
    ItemStack book("p:book", 1);
    book.meta().set_string("text", "two\nlines with \"quotes\"");
    inv.set_stack("main", 1, book);
    inv.set_stack("main", 3, ItemStack("p:pick", 1, 500));
    inv.set_stack("craft", 4, ItemStack("p:lump", 7));

    const std::string text = inv.to_text();
    // The header holds name, size and width, then one line follows for each slot. The craft list
    // comes first here although main was created before it.
    EXPECT_EQ(text.substr(0, 18), "list craft 9 3\nemp");
    Inventory back(reg);
    EXPECT_EQ(back.load_text(text), std::nullopt);
    EXPECT_EQ(back, inv);
    EXPECT_EQ(back.get_stack("main", 1), book);

    // Empty text is valid and means no lists, and loading it needs no registry.
    Inventory empty;
    EXPECT_EQ(empty.load_text(""), std::nullopt);
    EXPECT_TRUE(empty.empty());
}

// Loading is all or nothing: some texts fail only after good lines, such as the second list of the
// same name, and even then nothing may have been taken over. The huge size must be reported as a
// list with too few slots, which would not work if that many slots were allocated up front.
TEST_F(InventoryTest, TextFormErrorsLeaveTheInventoryAsItWas) {
    struct Case {
        const char* text;
        const char* message_part;
    };
    const Case cases[] = {
        {"list main 2 0\nitem p:lump\n", "not closed"},
        {"list main 2 0\nitem p:lump\nend\n", "1 of 2 slots"},
        {"list main 1 0\nempty\nempty\nend\n", "more than 1"},
        {"list main x 0\nend\n", "size or width"},
        {"list main 1\nempty\nend\n", "expected"},
        {"stuff\n", "line 1"},
        {"list main 1 0\nitem p:lump abc\nend\n", "line 2: bad stack"},
        {"list main 1 0\nsomething\nend\n", "line 2"},
        {"list a 1 0\nempty\nend\nlist a 1 0\nempty\nend\n", "twice"},
        {"list main 4000000000000 0\nend\n", "0 of 4000000000000"},
    };
    inv.set_stack("main", 0, ItemStack("p:lump", 2));
    const Inventory before = inv;
    for (const auto& c : cases) {
        auto err = inv.load_text(c.text);
        // Has to be an ASSERT, since the next line reads the message out of the optional.
        ASSERT_TRUE(err.has_value()) << c.text;
        EXPECT_NE(err->find(c.message_part), std::string::npos) << *err;
        EXPECT_EQ(inv, before);
    }
}

// The change stamp is what keeps a saved text form from being made again: every change,
// whichever way it reaches the inventory, must move it to a value it never had, and a read
// must leave it.
TEST_F(InventoryTest, EveryChangeMovesTheChangeStampToANewValue) {
    inv.set_size("main", 4);
    inv.set_size("craft", 2);
    ASSERT_TRUE(inv.set_stack("main", 0, ItemStack("p:lump", 3)));
    // Serves as the source for the list replaced whole and for the final assignment, so it must
    // stay unchanged throughout.
    const Inventory saved = inv;
    struct Case {
        const char* what;
        std::function<void(Inventory&)> change;
    };
    // The changes run in this order on the same inventory and build on each other: those that go
    // through find_list need their list to exist, so they come before the removal. Writes through
    // that pointer bypass the Inventory's own methods and must move the stamp all the same.
    const Case changes[] = {
        {"set_stack", [](Inventory& i) { i.set_stack("main", 1, ItemStack("p:pick")); }},
        {"add_item", [](Inventory& i) { i.add_item("main", ItemStack("p:lump", 2)); }},
        {"remove_item", [](Inventory& i) { i.remove_item("main", ItemStack("p:lump", 1)); }},
        {"resize", [](Inventory& i) { i.set_size("main", 5); }},
        {"width", [](Inventory& i) { i.set_width("main", 2); }},
        {"set_list", [](Inventory& i) { i.set_list("craft", {ItemStack("p:lump", 1)}); }},
        {"new list", [](Inventory& i) { i.set_size("extra", 1); }},
        {"a list written in place", [](Inventory& i) { i.find_list("craft")->set_stack(0, ItemStack("p:pick")); }},
        {"a list cleared in place", [](Inventory& i) { i.find_list("main")->clear(); }},
        {"a list replaced whole", [&saved](Inventory& i) { *i.find_list("main") = *saved.find_list("main"); }},
        {"list removed", [](Inventory& i) { i.set_size("main", 0); }},
        {"load_text", [](Inventory& i) { ASSERT_FALSE(i.load_text("list main 1 0\nempty\nend\n")); }},
        {"clear", [](Inventory& i) { i.clear(); }},
        // Back to the content it had: a new stamp all the same, never one seen before.
        {"assigned an earlier copy", [&saved](Inventory& i) { i = saved; }},
    };
    std::vector<uint64_t> seen{inv.change_stamp(), saved.change_stamp()};
    for (const Case& c : changes) {
        SCOPED_TRACE(c.what);
        const uint64_t before = inv.change_stamp();
        // Reads leave it.
        (void)inv.to_text();
        (void)inv.get_stack("main", 0);
        (void)inv.room_for_item("main", ItemStack("p:lump", 1));
        // Copying counts as a read too and must not move the stamp of the source.
        Inventory copy = inv;
        EXPECT_EQ(inv.change_stamp(), before);
        c.change(inv);
        const uint64_t after = inv.change_stamp();
        // Compared with every stamp seen so far, not just the previous one. Otherwise, assigning
        // the earlier copy could bring back its old stamp unnoticed, and a text saved under that
        // stamp would pass for current.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), after), 0) << after;
        seen.push_back(after);
        // The copy's stamp is recorded too, so no later change may arrive at a value that a copy
        // already carries.
        seen.push_back(copy.change_stamp());
    }
}

// Two slots of 99 hold 198 of the 250, and the other 52 come back.
TEST(InventoryList, WithoutRegistryEverythingStacksTo99) {
    Inventory inv;
    inv.set_size("main", 2);
    EXPECT_EQ(inv.add_item("main", ItemStack("any:thing", 250)), ItemStack("any:thing", 52));
    EXPECT_EQ(inv.get_stack("main", 0).count(), 99u);
    EXPECT_EQ(inv.get_stack("main", 1).count(), 99u);
}

}  // namespace
}  // namespace tessera
