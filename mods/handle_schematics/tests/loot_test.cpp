/*
 * Tests the chest loot in three stages: the table that the loaded game carries, the builder that
 * turns row specs into rows and throws on a bad one, and the filling of chest inventories from
 * those rows. Small helpers look up rows and combine flags for the table checks. The filling tests
 * run on a fixture that can swap the package's table for a handful of rows, and most pass in
 * generators with known draws, so that slots, amounts and the order of draws can be worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/world/node_meta.h"
#include "mods/handle_schematics/tests/fixture.h"
#include "mods/handle_schematics/tests/placement_fixture.h"

namespace tessera::handle_schematics {
namespace {

using testing::package_of;
using testing::PlacementTest;

// ORs the bits together, so order and repeats in the list do not matter; an empty list gives 0.
LootFlags flags_of(std::initializer_list<const char*> names) {
    LootFlags f = 0;
    for (const char* n : names) f |= loot_flag(n);
    return f;
}

// Finds a row by item, with nth counted from zero: 1 asks for the second row of that item. The &&
// steps nth down on matching rows alone. The result points into the table, so it goes stale once
// the table is replaced.
const LootRow* row_of(const std::vector<LootRow>& table, const std::string& item, size_t nth = 0) {
    for (const LootRow& row : table)
        if (row.item == item && nth-- == 0) return &row;
    return nullptr;
}

TEST(LootTable, LoadedRowsKeepThePatternAndOnlyRegisteredItems) {
    const HandleSchematics& hs = package_of(testing::whole_game());
    const std::vector<LootRow>& table = hs.random_chest_content;
    ASSERT_EQ(loot_row_specs().size(), 108u);
    // More than 12 rows are needed for the loop to get past the wreck rows; with fewer, the check
    // on the default chest would never run.
    ASSERT_GT(table.size(), 12u);
    const LootFlags wreck = loot_flag("wreck");
    const LootFlags chest_default = loot_flag("chest_default");
    for (size_t i = 0; i < table.size(); ++i) {
        const LootRow& row = table[i];
        SCOPED_TRACE(row.item);
        EXPECT_TRUE(hs.registered_node(row.item) || hs.registered_item(row.item));
        // The wreck rows come first and serve nothing else; every other row serves the
        // default chest.
        EXPECT_EQ(row.flags == wreck, i < 12);
        if (i >= 12) {
            EXPECT_TRUE(row.flags & chest_default);
        }
        // A try succeeds when a draw from 1 to 200 is below the chance, so the top value of 100
        // still wins just 99 draws in 200.
        EXPECT_GE(row.chance, 1);
        EXPECT_LE(row.chance, 100);
        EXPECT_GE(row.max_amount, 1);
        EXPECT_LE(row.max_amount, 99);
        EXPECT_GE(row.repeats, 1);
        EXPECT_LE(row.repeats, (row.flags & loot_flag("chest_bookshelf")) ? 12 : 5);
        // Items of packages this game lacks never join.
        for (const char* absent : {"moreores:", "bees:", "castle:", "ropes:", "moreblocks:"})
            EXPECT_NE(row.item.rfind(absent, 0), 0u);
    }
    // The rope row of this game is the string of the farming package.
    EXPECT_TRUE(row_of(table, "farming:string"));
    const LootRow* string_row = row_of(table, "farming:string");
    ASSERT_TRUE(string_row);
    // Compares the whole set of bits, so an extra flag fails here as much as a missing one.
    EXPECT_EQ(string_row->flags, flags_of({"church", "library", "chest_work", "shelf",
                                           "chest_storage", "ship", "chest_default"}));
    // The two book rows and the two steel ingot rows keep their own values.
    const LootRow* shelf_books = row_of(table, "default:book", 1);
    ASSERT_TRUE(shelf_books);
    // Twelve tries pass the range check in the loop above because this row carries
    // chest_bookshelf; without that flag the cap is 5.
    EXPECT_EQ(shelf_books->repeats, 12);
    EXPECT_EQ(shelf_books->chance, 90);
    const LootRow* forge_steel = row_of(table, "default:steel_ingot", 1);
    ASSERT_TRUE(forge_steel);
    EXPECT_EQ(forge_steel->flags, flags_of({"forge", "ship", "chest_default"}));
    // The first ingot row can be dereferenced unchecked: the lookup of the second one has just
    // succeeded, so a first exists.
    EXPECT_EQ(row_of(table, "default:steel_ingot")->flags, wreck);
    const LootRow* pick = row_of(table, "default:pick_stone");
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->chance, 10);
    EXPECT_EQ(pick->repeats, 3);
}

TEST(LootTable, ARowOutOfItsPatternStopsTheLoadNamingIt) {
    // Accepts any item name, so no row of the cases can be dropped as unregistered before its
    // pattern is checked.
    auto all = [](std::string_view) { return true; };
    struct Case {
        LootRowSpec row;
        const char* why;
    };
    const std::vector<Case> cases = {
        {{"default:apple", 0, 1, 1, {"hut"}}, "chance 0"},
        {{"default:apple", 101, 1, 1, {"hut"}}, "chance 101"},
        {{"default:apple", 10, 0, 1, {"hut"}}, "amount 0"},
        {{"default:apple", 10, 100, 1, {"hut"}}, "amount 100"},
        {{"default:apple", 10, 1, 0, {"hut"}}, "no tries"},
        {{"default:apple", 10, 1, 6, {"hut"}}, "six tries"},
        {{"default:apple", 10, 1, 12, {"chest_bookshelf"}}, "twelve tries not on books"},
        {{"default:apple", 10, 1, 1, {"wreck", "hut"}}, "wreck with another flag"},
        {{"default:apple", 10, 1, 1, {"castle"}}, "unknown flag"},
    };
    for (const Case& c : cases) {
        // The good stick row goes first so that the faulty one is second. The message must then
        // say row 2, which shows that rows are counted from one and that the right one is blamed.
        const std::vector<LootRowSpec> specs = {{"default:stick", 10, 1, 1, {"hut"}}, c.row};
        try {
            build_loot_table(specs, all, "");
            // Reached when the builder returns instead of throwing. ADD_FAILURE lets the loop go
            // on, so one run reports all the cases that were wrongly accepted.
            ADD_FAILURE() << c.why << " was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("row 2 (\"default:apple\")"), std::string::npos)
                << c.why << ": " << e.what();
        }
    }
    // Books on a shelf take twelve tries; the rope rows other than the one considered and
    // unregistered items are left out.
    const std::vector<LootRowSpec> specs = {
        {"default:book", 90, 1, 12, {"chest_bookshelf"}},
        {"ropes:rope", 60, 5, 2, {"hut"}},
        {"farming:string", 60, 5, 2, {"hut"}},
        {"nowhere:item", 60, 5, 2, {"hut"}},
    };
    // The last argument is the rope item in use. Of the four specs, ropes:rope falls out because
    // it is another rope row and nowhere:item because the predicate denies it, which leaves the
    // book and the string in their old order.
    const auto table = build_loot_table(
        specs, [](std::string_view item) { return item != "nowhere:item"; }, "farming:string");
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].item, "farming:string");
}

// Draws counting up from the low end of each range: successive slots differ.
class CountingRandom : public RandomGenerator {
public:
    // Returns min plus the running count modulo the size of the range, and records the bounds
    // asked for. With the count at 4, a range of 1 to 32 gives 5. The range must hold at least one
    // value, or the modulo would divide by zero.
    int next(int min, int max) override {
        calls.push_back({min, max});
        return min + static_cast<int>(n_++ % static_cast<uint32_t>(max - min + 1));
    }
    // Moves the same counter on but leaves no entry in calls, so raw draws shift later results
    // without showing up in the recorded list.
    uint32_t next_raw() override { return n_++; }
    std::vector<std::pair<int, int>> calls;

private:
    uint32_t n_ = 0;
};

class Loot : public PlacementTest {
protected:
    // One row per type of interest, always drawn (a chance above the factor).
    void use_test_rows() {
        auto row = [](const char* item, std::initializer_list<const char*> flags) {
            // Draws for the chance stop at 200, so 201 beats each of them. One try and an amount
            // of 1 then put exactly one item per serving row into the chest.
            return LootRow{item, 201, 1, 1, flags_of(flags)};
        };
        hs().random_chest_content = {
            row("default:book", {"chest_bookshelf"}), row("default:torch", {"chest_private"}),
            row("default:stick", {"forge"}),          row("default:apple", {"wreck"}),
            row("default:paper", {"chest_default"}),  row("default:coal_lump", {"chest_work"}),
            row("default:ladder", {"shelf"}),
        };
    }
    // Gathers the distinct item names of a list; slots and counts are dropped, so the tests need
    // not know where an item landed.
    std::set<std::string> items_in(Pos p, const std::string& list) {
        std::set<std::string> out;
        for (const ItemStack& s : world().get_meta(p).inventory().get_list(list))
            if (!s.empty()) out.insert(s.name());
        return out;
    }
};

// Shows which flags each chest type draws on. The plain chest and the work chest add the
// building's row to their own, while the bookshelf, private, storage and shelf types ignore the
// building. The locked chest goes by the building alone, and an unknown building leaves it empty.
TEST_F(Loot, ChestTypesTakeTheRowsOfTheirFlags) {
    use_test_rows();
    struct Case {
        const char* block;
        const char* typ_name;
        std::optional<std::string> building;
        const char* list;
        std::set<std::string> items;
    };
    const std::vector<Case> cases = {
        {"default:bookshelf", "default:bookshelf", "forge", "books", {"default:book"}},
        {"default:chest", "default:chest", "forge", "main", {"default:paper", "default:stick"}},
        {"default:chest", "default:chest", "wreck", "main", {"default:paper", "default:apple"}},
        {"default:chest",
         "cottages:chest_work",
         "forge",
         "main",
         {"default:coal_lump", "default:stick"}},
        {"default:chest", "cottages:chest_private", "forge", "main", {"default:torch"}},
        {"default:chest", "cottages:chest_storage", "forge", "main", {}},
        {"default:chest", "cottages:shelf", "forge", "main", {"default:ladder"}},
        {"default:chest_locked", "", "forge", "main", {"default:stick"}},
        {"default:chest_locked", "", "unknown", "main", {}},
    };
    int x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typ_name) + " in " + c.building.value_or("-"));
        // Each case gets its own cell (x = 2, 4, 6 and so on), so nothing left by an earlier case
        // can be counted.
        const Pos p{x += 2, 0, 0};
        set(p, c.block);
        // Without this check, a block lacking the list could pass the cases that expect no items.
        ASSERT_GT(world().get_meta(p).inventory().get_size(c.list), 0u);
        // A fresh counter per case keeps the slots independent of the cases before. Where two rows
        // serve, their slot draws are 2 and 5, so the second stack does not land on the first.
        CountingRandom rng;
        hs().fill_chest_random({p, id(c.block), 0, c.typ_name}, rng, c.building);
        EXPECT_EQ(items_in(p, c.list), c.items);
    }
}

TEST_F(Loot, DrawsComeAsChanceSlotAmountOnlyForRowsThatServe) {
    hs().random_chest_content = {
        {"default:stick", 100, 7, 2, loot_flag("hut")},
        {"default:apple", 100, 5, 3, loot_flag("forge")},
    };
    const Pos p{0, 0, 0};
    set(p, "default:chest");
    CountingRandom rng;
    Inventory& inv = world().get_meta(p).inventory();
    // The apple row carries neither chest_default nor hut, so it must be skipped before any draw
    // is made for it; otherwise its draws would appear in the recorded calls.
    hs().fill_one_chest_random(p, rng, "chest_default", "hut", inv, inv.get_size("main"), "main");
    // Two tries of the hut row: the chance draw 1 (< 100) succeeds, then slot and amount.
    const std::vector<std::pair<int, int>> want = {{1, 200}, {1, 32}, {1, 7},
                                                   {1, 200}, {1, 32}, {1, 7}};
    EXPECT_EQ(rng.calls, want);
    // The counter yields 1, 2, 3 for the first try and 4, 5, 6 for the second. Drawn slots count
    // from one and get_stack from zero, so slot 2 with amount 3 is index 1, and slot 5 with amount
    // 6 is index 4.
    EXPECT_EQ(inv.get_stack("main", 1), ItemStack("default:stick", 3));
    EXPECT_EQ(inv.get_stack("main", 4), ItemStack("default:stick", 6));
    // A chance equal to the draw fails: 100 against a draw of 100 puts nothing.
    class Fixed : public RandomGenerator {
    public:
        // Recognises the chance draw by its upper bound of 200 and answers 100; slot and amount
        // draws get 1.
        int next(int, int max) override { return max == 200 ? 100 : 1; }
        uint32_t next_raw() override { return 0; }
    } hundred;
    const Pos q{2, 0, 0};
    set(q, "default:chest");
    Inventory& inv2 = world().get_meta(q).inventory();
    // Here hut is passed as the chest type rather than the building, so the stick row still serves
    // and the chest stays empty because of the failed draw, not for want of a row.
    hs().fill_one_chest_random(q, hundred, "hut", "", inv2, inv2.get_size("main"), "main");
    EXPECT_TRUE(inv2.is_empty("main"));
}

TEST_F(Loot, SameSeedSameChestsAndMissingInventoriesAreLogged) {
    // x times y is 6 for both first chests.
    const std::vector<Pos> a = {{2, 3, 0}, {2, 3, 2}}, b = {{3, 2, 10}, {3, 2, 12}};
    for (const auto& cells : {a, b})
        for (Pos p : cells) set(p, "default:chest");
    auto entries = [this](const std::vector<Pos>& cells) {
        std::vector<ExtraCalls::Chest> out;
        for (Pos p : cells) out.push_back({p, id("default:chest"), 0, "default:chest"});
        return out;
    };
    // These two calls use the table of the loaded game, which is why the test rows are put in only
    // further down.
    hs().fill_chests(entries(a), nullptr, std::string("hut"));
    hs().fill_chests(entries(b), nullptr, std::string("hut"));
    for (size_t i = 0; i < a.size(); ++i) {
        const auto la = world().get_meta(a[i]).inventory().get_list("main");
        EXPECT_EQ(la, world().get_meta(b[i]).inventory().get_list("main"));
        // Two empty chests would also compare equal, so the match counts only if something was put
        // in.
        EXPECT_FALSE(world().get_meta(a[i]).inventory().is_empty("main"));
    }

    g().server().log().set_capture(true);
    // A chest whose inventory went is given one by its construct callback again.
    const Pos rebuilt{20, 0, 0};
    set(rebuilt, "default:chest");
    // Takes the inventory away while the chest block itself stays in place.
    world().remove_meta_and_timer(rebuilt);
    // A stone has neither an inventory nor a construct callback.
    const Pos stone{22, 0, 0};
    set(stone, "default:stone");
    const Pos untyped{24, 0, 0};
    set(untyped, "default:chest_locked");
    use_test_rows();
    CountingRandom rng;
    hs().fill_chest_random({rebuilt, id("default:chest"), 0, "default:chest"}, rng, "forge");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(items_in(rebuilt, "main"), (std::set<std::string>{"default:paper", "default:stick"}));
    hs().fill_chest_random({stone, id("default:stone"), 0, "default:chest"}, rng, "forge");
    // With neither a usable type nor a building there is nothing to choose rows by, so this call
    // must warn and leave the chest empty.
    hs().fill_chest_random({untyped, id("default:chest_locked"), 0, ""}, rng, std::nullopt);
    // Only the filler's own lines count (loading the packages may have warned of other things).
    std::vector<std::string> warnings;
    for (const auto& w : g().server().log().captured_messages(LogLevel::Warning))
        if (w.rfind("[handle_schematics, fill_chest]", 0) == 0) warnings.push_back(w);
    // Two warnings for three calls: the rebuilt chest must cause none. The stone was filled before
    // the untyped chest, which fixes their order, and the assertion guards the indexing below.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].rfind("[handle_schematics, fill_chest] ERROR: Failed to get inventory "
                                "for filling of chest-like item at return {",
                                0),
              0u);
    EXPECT_NE(warnings[0].find("x = 22"), std::string::npos) << warnings[0];
    EXPECT_EQ(warnings[1].rfind(
                  "[handle_schematics, fill_chest] ERROR: UNKOWN typ for chest at return {", 0),
              0u);
    EXPECT_TRUE(items_in(untyped, "main").empty());
}

}  // namespace
}  // namespace tessera::handle_schematics
