/*
 * Checks the chest's page of materials and replacements, from the description text it sends to the
 * list of name pairs it keeps in the chest's metadata. Buildings are put into the chest's store by
 * hand, and the page for one of them is built as text, parsed back into elements and compared by
 * table cells, buttons, labels and fields. Other tests change the stored pairs through the apply
 * functions and read them back, or build the page again to see the effect. The building, the row
 * under edit and the pairs live in one metadata object, so the order of calls within a test
 * matters.
 */
#include <gtest/gtest.h>

#include "engine/core/serialize.h"
#include "engine/ui/screen.h"
#include "engine/world/node_meta.h"
#include "mods/handle_schematics/replacement_screen.h"
#include "mods/handle_schematics/tests/fixture.h"

namespace tessera::handle_schematics {
namespace {

using Cells = std::vector<std::string>;
// Only a position to hand to the page functions. The tests here place no node at it; the building
// is found by name in the store.
const Pos CHEST{0, 0, 0};

// The base game with stairs and crops and four more woods (nine in all, a second row of the
// choice page), and buildings put straight into the chest's store.
struct Materials {
    // Must stay above hs: members are initialised in the order they are declared, and hs refers
    // into the game that g owns.
    std::unique_ptr<TestGame> g = testing::game_with(
        [](Registry& reg) {
            for (const char* t : {"beech", "oak", "birch", "palm"})
                testing::add_node(reg, std::string("moretrees:") + t + "_planks");
        },
        false, {"default", "stairs", "farming"});
    HandleSchematics& hs = testing::package_of(*g);
    NodeMeta meta;

    Materials() {
        // Rows in this order: stone, wood, stair, old:thing, pine; air and the unused dirt
        // are left out.
        store("house",
              {"air", "default:stone", "default:wood", "stairs:stair_wood", "old:thing",
               "default:pine_wood", "default:dirt"},
              {{1, 6}, {2, 5}, {3, 4}, {4, 3}, {5, 2}, {6, 1}, {7, 0}});
        // Calls that take no building name, such as replacements_replace_rest_with_air, find the
        // house through this entry.
        meta.set_string("building_name", "house");
    }
    // Puts a building into the store as if its file had been read. The statistic pairs a 1-based
    // index into names with a count, and its order gives the order of the rows: {2, 5} in the
    // house is names[1], default:stone, five times. Storing under a name already used replaces
    // that building, which several tests do with "house".
    void store(const std::string& name, std::vector<std::string> names, NodeStatistic stat) {
        BuildingEntry e;
        e.record.size = {1, 1, 1};
        e.record.nodenames = std::move(names);
        e.statistic = std::move(stat);
        // Makes the record count as loaded. The stub in MissingBuildingsAndOnlyAir leaves this
        // unset and ends in the page's read error.
        e.read = true;
        hs.build_chest->add_building(name, std::move(e));
    }
    // Builds the page for a stored building. Row -1 asks for no row to edit; a name of nullopt
    // leaves the building to the metadata.
    std::string table(bool allow_changes = true, int row = -1,
                      std::optional<std::string> name = std::string("house")) {
        return replacements_get_list_uidesc(hs, CHEST, allow_changes, &meta, "", name, row);
    }
    ReplacementList list() const { return replacements_get_current(meta, ""); }
    void set_list(const ReplacementList& l) { replacements_set_current(meta, "", l); }
};

// A page taken apart into its elements. It owns them, and all() returns pointers to them, so a
// Parsed must outlive what all() gave out.
struct Parsed {
    std::vector<ScreenElement> els;
    explicit Parsed(const std::string& desc) : els(parse_screen(desc)) {
        // A broken element is reported here with its raw text, in whichever test built the page.
        for (const ScreenElement& e : els) EXPECT_FALSE(e.malformed()) << e.raw;
    }
    std::vector<const ScreenElement*> all(std::string_view kind) const {
        return find_elements(els, kind);
    }
    Cells cells() const {
        const auto t = all("table");
        EXPECT_EQ(t.size(), 1u);
        // EXPECT_EQ does not end the function, so without this return a page lacking a table would
        // be read at t[0].
        if (t.empty()) return {};
        EXPECT_EQ(t[0]->arg(2), "build_chest_replacements");
        return t[0]->args[3];
    }
    // Names of the buttons, in order.
    std::vector<std::string> buttons() const {
        std::vector<std::string> out;
        for (const ScreenElement* b : all("button")) out.push_back(b->arg(2));
        return out;
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        // A label has a position but no size, so its text is argument 1, where a button has its
        // name at 2 and its text at 3.
        for (const ScreenElement* l : all("label")) out.push_back(l->arg(1));
        return out;
    }
};

// Cuts out one table row, counted from 1, at eight cells a row: row 3 is cells 16 to 23. There is
// no range check, so the table must have at least nr rows. The cells are four pairs of a colour
// and a text: count, original name, arrow, and the name that will be used. Original name and arrow
// stay empty while a known node is not replaced.
Cells row(const Cells& cells, size_t nr) {
    return Cells(cells.begin() + static_cast<long>((nr - 1) * 8),
                 cells.begin() + static_cast<long>(nr * 8));
}

TEST(MaterialsTable, RowsColoursAndTheUnknownName) {
    Materials m;
    const Parsed p(m.table());
    const Cells cells = p.cells();
    // Seven names are stored, but air and the dirt with count 0 get no row. An assertion that
    // stops the test, since row() would read past a shorter table.
    ASSERT_EQ(cells.size(), 5u * 8);
    EXPECT_EQ(row(cells, 1), (Cells{"#fff", "5", "#fff", "", "#fff", "", "#0f0", "default:stone"}));
    EXPECT_EQ(row(cells, 3),
              (Cells{"#fff", "3", "#fff", "", "#fff", "", "#0f0", "stairs:stair_wood"}));
    // The game does not know old:thing and no pair names a target for it, so it shows yellow with
    // "?" as its target.
    EXPECT_EQ(row(cells, 4), (Cells{"#fff", "2", "#ff0", "old:thing", "#fff", "-->", "#ff0", "?"}));
    // An unknown target: no "Proceed" until it has one.
    EXPECT_EQ(p.buttons(), (std::vector<std::string>{"replace_rest_with_air", "preview", "set_wood",
                                                     "set_wood"}));
    EXPECT_EQ(p.all("button")[0]->arg(3), "Suggest air for unknown");
    EXPECT_EQ(p.all("button")[1]->arg(3), "Preview");
    EXPECT_TRUE(p.all("field").empty());
}

TEST(MaterialsTable, TargetsFromTheListAndTheGlobalTable) {
    Materials m;
    m.store("house", {"default:stone", "old:thing", "old:renamed", "default:dirt"},
            {{1, 4}, {2, 3}, {3, 2}, {4, 1}});
    // This entry shows the order of lookup. The stored list is asked first, by the original name,
    // and this table after it. old:renamed has no stored pair and becomes default:dirt here; the
    // stored pair from dirt to air is not applied to that result.
    m.hs.global_replacement_table["old:renamed"] = "default:dirt";
    m.hs.global_replacement_table["default:cobble"] = "default:gravel";
    // Two pairs for one source: the later one counts; the global table then applies once.
    m.set_list({{"old:thing", "default:dirt"},
                {"default:stone", "default:cobble"},
                {"old:thing", "default:glass"},
                {"default:dirt", "air"}});
    Parsed p(m.table());
    Cells cells = p.cells();
    // Stone passes both steps: the stored pair gives default:cobble, then the global table gives
    // default:gravel.
    EXPECT_EQ(row(cells, 1), (Cells{"#fff", "4", "#0f0", "default:stone", "#fff", "-->", "#0f0",
                                    "default:gravel"}));
    EXPECT_EQ(row(cells, 2),
              (Cells{"#fff", "3", "#ff0", "old:thing", "#fff", "-->", "#0f0", "default:glass"}));
    // Known through the global table: green, and shown as what it becomes.
    EXPECT_EQ(row(cells, 3),
              (Cells{"#fff", "2", "#0f0", "old:renamed", "#fff", "-->", "#0f0", "default:dirt"}));
    EXPECT_EQ(row(cells, 4),
              (Cells{"#fff", "1", "#0f0", "default:dirt", "#fff", "-->", "#0f0", "air"}));
    // Wheat or wood is not among these names and each row now has a known target, so "Proceed"
    // takes the place of the air button and no group button follows.
    EXPECT_EQ(p.buttons(), (std::vector<std::string>{"proceed_with_scaffolding", "preview"}));
    EXPECT_EQ(p.all("button")[0]->arg(3), "Proceed");

    // Storing a replacement for that source changes both of its pairs.
    m.meta.set_int("replace_row", 2);
    replacements_apply(m.hs, CHEST, m.meta, "old:thing", "default:wood", "");
    EXPECT_EQ(m.list(), (ReplacementList{{"old:thing", "default:wood"},
                                         {"default:stone", "default:cobble"},
                                         {"old:thing", "default:wood"},
                                         {"default:dirt", "air"}}));
    // Storing a pair also ends the editing of the row, which was set to 2 just before.
    EXPECT_EQ(m.meta.get_string("replace_row"), "0");
    EXPECT_EQ(row(Parsed(m.table()).cells(), 2).back(), "default:wood");
}

TEST(MaterialsTable, GroupButtonsOncePerType) {
    Materials m;
    const Parsed p(m.table());
    // Planks and a stair of the same wood give one button; the pine a second one below.
    const auto set = p.all("button");
    std::vector<std::string> types;
    std::vector<double> ys;
    for (const ScreenElement* b : set)
        if (b->arg(2) == "set_wood") {
            types.push_back(b->arg(3));
            // The first argument is the position, and its item 1 is the vertical part. It grows
            // downwards, so a larger value is a lower button.
            ys.push_back(std::stod(b->item(0, 1)));
        }
    EXPECT_EQ(types, (std::vector<std::string>{"default:wood", "default:pine_wood"}));
    ASSERT_EQ(ys.size(), 2u);
    EXPECT_GT(ys[1], ys[0]);
    const std::vector<std::string> labels = p.labels();
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Replace by type:"), labels.end());

    // The stair before its planks: still one button, for the planks' type.
    m.store("stairs_first", {"stairs:stair_wood", "default:wood", "stairs:stair_inner_wood"},
            {{1, 3}, {2, 2}, {3, 1}});
    // The button names default:wood although two stairs come around it in the list: the type comes
    // from the group's material, not from the first node met.
    const Parsed q(m.table(true, -1, std::string("stairs_first")));
    EXPECT_EQ(q.buttons(),
              (std::vector<std::string>{"proceed_with_scaffolding", "preview", "set_wood"}));
    EXPECT_EQ(q.all("button")[2]->arg(3), "default:wood");

    // Crops get theirs; nothing of a group, no label.
    m.store("field", {"farming:wheat_8", "default:stone"}, {{1, 2}, {2, 1}});
    EXPECT_EQ(Parsed(m.table(true, -1, std::string("field"))).buttons(),
              (std::vector<std::string>{"proceed_with_scaffolding", "preview", "set_farming"}));
    m.store("stone", {"default:stone"}, {{1, 1}});
    const Parsed s(m.table(true, -1, std::string("stone")));
    EXPECT_EQ(s.buttons(), (std::vector<std::string>{"proceed_with_scaffolding", "preview"}));
    EXPECT_TRUE(s.labels().empty());
}

TEST(MaterialsTable, TheRowToEdit) {
    Materials m;
    // Row 4 (air and the rows before it counted as the table shows them).
    const Parsed p(m.table(true, 4));
    // The table's fourth argument marks the selected row, which must be the row the fields belong
    // to.
    EXPECT_EQ(p.all("table")[0]->arg(4), "4");
    const auto fields = p.all("field");
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0]->arg(2), "replace_row_with");
    EXPECT_EQ(fields[0]->arg(4), "");  // no target other than itself yet
    // This short form has no position or size. It carries the original name along with the form,
    // so that the answer tells which material the new target is for.
    EXPECT_EQ(fields[1]->raw, "field[replace_row_material;;old:thing]");
    const std::vector<std::string> labels = p.labels();
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Replace old:thing"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "with:"), labels.end());
    EXPECT_EQ(p.buttons().back(), "store_replacement");
    EXPECT_EQ(p.all("button").back()->arg(3), "Store");

    // Without a name the chest's metadata tells building and row; a proposed target shows.
    m.set_list({{"old:thing", "default:glass"}});
    m.meta.set_int("replace_row", 4);
    // Neither name nor row is given here: the house comes from building_name and row 4 from
    // replace_row.
    const Parsed q(m.table(true, 0, std::nullopt));
    ASSERT_EQ(q.all("field").size(), 2u);
    EXPECT_EQ(q.all("field")[0]->arg(4), "default:glass");
    // A row past the table edits nothing.
    EXPECT_TRUE(Parsed(m.table(true, 9)).all("field").empty());
}

TEST(MaterialsTable, NamesAreEscaped) {
    Materials m;
    // Holds the characters that divide the description's elements, arguments and items. Left
    // unescaped, the name would split into several cells or end the element early.
    const std::string odd = "odd;na,me]x[";
    m.store("odd", {odd}, {{1, 1}});
    m.set_list({{odd, "a;b"}});
    const Parsed p(m.table(true, 1, std::string("odd")));
    // Cell 3 is the original name, filled in because the pair set above gives this node a target.
    EXPECT_EQ(p.cells()[3], odd);
    EXPECT_EQ(p.all("field")[0]->arg(4), "a;b");
    // The short field form has name, label and value, so the value is argument 2 here and argument
    // 4 in the full form above.
    EXPECT_EQ(p.all("field")[1]->arg(2), odd);
    const std::vector<std::string> labels = p.labels();
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Replace " + odd), labels.end());
}

TEST(MaterialsTable, ReadOnlyView) {
    Materials m;
    // A row is asked for on purpose: without leave to change, it must bring up no fields.
    const Parsed p(m.table(false, 2));
    EXPECT_EQ(p.cells().size(), 5u * 8);
    EXPECT_EQ(p.labels(), (std::vector<std::string>{"Materials and replacements used:"}));
    EXPECT_EQ(p.buttons(), (std::vector<std::string>{"back_from_show_materials"}));
    EXPECT_EQ(p.all("button")[0]->arg(3), "Back");
    EXPECT_TRUE(p.all("field").empty());
}

TEST(MaterialsTable, MissingBuildingsAndOnlyAir) {
    Materials m;
    // Without a chest position the page is an empty text, even for a building that is stored.
    EXPECT_EQ(replacements_get_list_uidesc(m.hs, std::nullopt, true, &m.meta, "", "house", -1), "");
    EXPECT_EQ(m.table(true, -1, std::string("nowhere")), "");
    // With neither a name nor metadata there is nothing to tell the building by.
    EXPECT_EQ(replacements_get_list_uidesc(m.hs, CHEST, true, nullptr, "", std::nullopt, -1), "");
    // A stub whose file does not read.
    BuildingEntry stub;
    stub.record.scm = "gone";
    m.hs.build_chest->add_building("mods/handle_schematics/schematics/gone", stub);
    EXPECT_EQ(
        Parsed(m.table(true, -1, std::string("mods/handle_schematics/schematics/gone"))).labels(),
        (std::vector<std::string>{"Error: Unable to read building file."}));
    // Nothing listed: ready at once.
    m.store("empty", {"air", "ignore", "mg:ignore"}, {{1, 5}, {2, 4}, {3, 3}});
    const Parsed p(m.table(true, -1, std::string("empty")));
    EXPECT_EQ(p.all("table")[0]->arg(3), "");
    EXPECT_EQ(p.buttons(), (std::vector<std::string>{"proceed_with_scaffolding", "preview"}));
    // Without metadata (the page shows the table only) there are no buttons.
    EXPECT_TRUE(Parsed(replacements_get_list_uidesc(m.hs, CHEST, true, nullptr, "",
                                                    std::string("empty"), -1))
                    .buttons()
                    .empty());
}

TEST(Replacements, StoringOneIsRefusedForUnknownTargets) {
    Materials m;
    m.set_list({{"a:x", "default:dirt"}});
    m.meta.set_int("replace_row", 3);
    replacements_apply(m.hs, CHEST, m.meta, "a:x", "nowhere:y", "");
    EXPECT_EQ(m.list(), (ReplacementList{{"a:x", "default:dirt"}}));
    EXPECT_EQ(m.meta.get_int("replace_row"), 0);
    // Only the target must be known: b:y is no node of the game, yet its pair is added at the end.
    // The next call finds a:x in the list and changes its pair in place, so the order stays.
    replacements_apply(m.hs, CHEST, m.meta, "b:y", "air", "");
    replacements_apply(m.hs, CHEST, m.meta, "a:x", "default:stone", "");
    EXPECT_EQ(m.list(), (ReplacementList{{"a:x", "default:stone"}, {"b:y", "air"}}));
}

TEST(Replacements, AirForEveryUnknownName) {
    Materials m;
    m.store("house", {"old:thing", "default:stone", "old:other", "air", "default:wood"},
            {{1, 5}, {2, 4}, {3, 3}, {4, 2}, {5, 1}});
    m.set_list({{"old:thing", "nowhere:x"},
                {"default:stone", "default:cobble"},
                {"default:wood", "nowhere:z"},
                {"default:wood", "default:dirt"}});
    // Four pairs become six. old:thing led to an unknown name, so its pair turns to air and a
    // second one is added; old:other had no pair and gets one. default:wood keeps its later pair
    // to dirt and needs no new one. The added pairs follow the building's order of names.
    replacements_replace_rest_with_air(m.hs, CHEST, m.meta);
    // A pair with an unknown target becomes air, and the name gets a pair to air of its own
    // when its last target was unknown.
    EXPECT_EQ(m.list(), (ReplacementList{{"old:thing", "air"},
                                         {"default:stone", "default:cobble"},
                                         {"default:wood", "air"},
                                         {"default:wood", "default:dirt"},
                                         {"old:thing", "air"},
                                         {"old:other", "air"}}));
    const Parsed p(m.table());
    EXPECT_EQ(row(p.cells(), 1),
              (Cells{"#fff", "5", "#ff0", "old:thing", "#fff", "-->", "#0f0", "air"}));
    EXPECT_EQ(p.buttons()[0], "proceed_with_scaffolding");
    // Pressing it again changes nothing more.
    const ReplacementList once = m.list();
    // Each unknown name now ends at air, which counts as known, so no pair is left to change or
    // add.
    replacements_replace_rest_with_air(m.hs, CHEST, m.meta);
    EXPECT_EQ(m.list(), once);
    // A chest without a stored building keeps its list.
    m.meta.set_string("building_name", "nowhere");
    m.set_list({{"old:thing", "nowhere:x"}});
    replacements_replace_rest_with_air(m.hs, CHEST, m.meta);
    EXPECT_EQ(m.list(), (ReplacementList{{"old:thing", "nowhere:x"}}));
}

TEST(Replacements, GroupChoiceAndSwap) {
    Materials m;
    const ReplacementGroup& wood = *m.hs.replacements_group->wood;
    // Stops the test if the group is smaller, as buttons[8] and found[1] are read below.
    ASSERT_EQ(wood.found.size(), 9u);
    const Parsed p(replacements_get_group_list_uidesc(m.hs, CHEST, "wood", "wood_selection"));
    const auto buttons = p.all("item_image_button");
    ASSERT_EQ(buttons.size(), wood.found.size());
    for (size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(i);
        // The buttons share one name and differ in their label, the 1-based place in wood.found.
        // That number is the choice replacements_apply_for_group takes.
        EXPECT_EQ(buttons[i]->arg(2), wood.found[i]);
        EXPECT_EQ(buttons[i]->arg(3), "wood_selection");
        EXPECT_EQ(buttons[i]->arg(4), std::to_string(i + 1));
    }
    // Eight to a row.
    EXPECT_EQ(buttons[8]->item(0, 0), buttons[0]->item(0, 0));
    EXPECT_GT(std::stod(buttons[8]->item(0, 1)), std::stod(buttons[7]->item(0, 1)));
    EXPECT_EQ(replacements_get_group_list_uidesc(m.hs, CHEST, "stone", "x"), "");

    m.set_list({{"old:thing", "air"}});
    // Ten, one past the nine woods: the first number that is out of range.
    const std::string beyond = std::to_string(wood.found.size() + 1);
    // The whole text must be a number from 1 to 9. A lenient reader such as strtol would take " 1"
    // and "1x" as 1, and the long one does not fit an integer type.
    for (const std::string& bad :
         {std::string("0"), std::string("abc"), std::string(""), std::string("-1"),
          std::string(" 1"), std::string("1x"), std::string("99999999999999999999999"), beyond}) {
        SCOPED_TRACE(bad);
        replacements_apply_for_group(m.hs, CHEST, m.meta, "wood", bad, "default:wood", "");
        EXPECT_EQ(m.list(), (ReplacementList{{"old:thing", "air"}}));
    }
    // Choice "2" is found[1], since choices count from 1 and the vector from 0.
    replacements_apply_for_group(m.hs, CHEST, m.meta, "wood", "2", "default:wood", "");
    ReplacementList expected{{"old:thing", "air"}};
    // The expected list comes from the group's own replace_material, so the comparison proves the
    // choice and the storing. The checks on size and on the planks pair keep it from passing with
    // a list that gained nothing.
    wood.replace_material(expected, "default:wood", wood.found[1]);
    EXPECT_GT(expected.size(), 1u);
    EXPECT_EQ(m.list(), expected);
    const ReplacementPair planks{"default:wood", wood.found[1]};
    EXPECT_NE(std::find(expected.begin(), expected.end(), planks), expected.end());
}

TEST(Replacements, StoredListReadsBackAndSkipsWhatIsNoPair) {
    NodeMeta meta;
    // Order, a source that occurs twice, an empty source and a ";" in a name must all survive
    // storing.
    const ReplacementList l{{"a:b", "c:d"}, {"", "air"}, {"a:b", "e;f"}};
    replacements_set_current(meta, "", l);
    EXPECT_EQ(replacements_get_current(meta, ""), l);
    // Kept are entries that begin with two strings; a third item is ignored. {"c"} is too short,
    // "x" is no table and {1, "y"} starts with a number, and each is skipped without losing those
    // after it.
    meta.set_string("replacements",
                    "return {{\"a\", \"b\"}, {\"c\"}, \"x\", {1, \"y\"}, "
                    "{\"p\", \"q\", \"r\"}}");
    EXPECT_EQ(replacements_get_current(meta, ""), (ReplacementList{{"a", "b"}, {"p", "q"}}));
    // The last text lacks its closing brace. It gives an empty list, not the one pair that could
    // be read before the error.
    for (const char* bad : {"", "junk", "return 5", "return {{\"a\", \"b\"}"}) {
        meta.set_string("replacements", bad);
        EXPECT_TRUE(replacements_get_current(meta, "").empty()) << bad;
    }
}

}  // namespace
}  // namespace tessera::handle_schematics
