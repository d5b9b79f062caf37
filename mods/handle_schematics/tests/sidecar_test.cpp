// The metadata sidecar, saving an area with it, and where building names lead.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "engine/content/inventory.h"
#include "engine/core/serialize.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/handle_schematics/tests/files_fixture.h"

namespace tessera::handle_schematics::testing {
namespace {

// Builds the table that `from_table` takes, with the label as the infotext field and one list
// "main" holding a string per slot. An empty string keeps its place as an empty slot, so
// {"default:dirt 3", "", ""} stays a list of three.
Value chest_table(const std::vector<std::string>& slots, const std::string& label) {
    Value t = Value::table();
    t["fields"]["infotext"] = Value(label);
    std::vector<Value> stacks(slots.begin(), slots.end());
    t["inventory"]["main"] = Value::list(std::move(stacks));
    return t;
}

// Saves a box with two chests, checks the entries in the sidecar, then clears and restores the
// metadata from that file. The box starts at (0, 0, 0), so the offsets in the file equal the world
// positions. This save passes the high corner first and the later one passes the low corner first:
// both orders must work.
TEST(Sidecar, AreaWithChestsRoundTrips) {
    WorldGame w;
    TestGame& g = w.game();
    World& world = g.server().world();
    g.fill({0, 0, 0}, {3, 2, 3}, "default:stone");
    world.get_meta({1, 0, 2}).from_table(chest_table({"default:dirt 3", "", ""}, "a"));
    world.get_meta({3, 2, 0}).from_table(chest_table({"", ""}, "b"));
    ASSERT_TRUE(w.hs().create_schematic_with_meta({3, 2, 3}, {0, 0, 0}, "saved_0_0"));
    EXPECT_TRUE(w.present("saved_0_0.qdf"));
    std::optional<std::string> text = w.hs().read_building_file(w.schems("saved_0_0.meta"));
    ASSERT_TRUE(text);
    std::optional<std::vector<MetaEntry>> entries = read_sidecar(*text);
    ASSERT_TRUE(entries);
    const std::vector<MetaEntry> want = {
        {1, 0, 2, {{"infotext", "a"}}, {{"main", {"default:dirt 3", "", ""}}}},
        {3, 2, 0, {{"infotext", "b"}}, {{"main", {"", ""}}}},
    };
    // In the order the search returns them, which is the platform's.
    std::sort(entries->begin(), entries->end(), [](const MetaEntry& a, const MetaEntry& b) {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    });
    EXPECT_EQ(*entries, want);
    EXPECT_TRUE(w.hs().analyze_qdf_file(w.schems("saved_0_0")));

    // Emptied, then put back from the file: the same metadata as before.
    const Value before = world.find_meta({1, 0, 2})->to_table();
    // `before` has to be taken ahead of this call, because afterwards there is no metadata left at
    // the cell to compare with.
    w.hs().clear_meta({0, 0, 0}, {3, 2, 3});
    EXPECT_TRUE(world.find_nodes_with_meta({0, 0, 0}, {3, 2, 3}).empty());
    w.hs().restore_meta(w.schems("saved_0_0.meta"), nullptr, {0, 0, 0}, {3, 2, 3}, 0);
    EXPECT_EQ(world.find_meta({1, 0, 2})->to_table(), before);

    // A save of an area without metadata removes the stale sidecar.
    w.hs().clear_meta({0, 0, 0}, {3, 2, 3});
    // The same name is used as for the first save. A sidecar left over from then would give the
    // chests' contents to a building saved without any.
    ASSERT_TRUE(w.hs().create_schematic_with_meta({0, 0, 0}, {3, 2, 3}, "saved_0_0"));
    EXPECT_FALSE(w.present("saved_0_0.meta"));
}

// The sidecar is written straight from the entries; it must stay the text the general table
// writer gives, so that every reader of the format reads it as before.
TEST(Sidecar, TextIsTheTableTextOfTheEntries) {
    // The cases run from no entries at all, through an entry with neither fields nor lists, to
    // keys and values that need escaping. The explicit length 5 of the "ctl" value takes in its
    // zero byte, at which a plain literal would end.
    const std::vector<std::vector<MetaEntry>> cases = {
        {},
        {{0, 0, 0, {}, {}}},
        {{1, 2, 3, {{"infotext", "a"}}, {{"main", {"", "default:dirt 3", ""}}}},
         {4, 0, 6, {}, {{"main", {}}}}},
        // Keys the text must bracket: reserved words, a leading digit, blanks, other bytes.
        {{-5, 7, 1000000000, {{"end", "x"}, {"nil", "y"}, {"1a", "z"}, {"a b", ""}, {"_ok9", "w"},
                              {"\xc3\xa9t\xc3\xa9", "v"}},
          {{"dst", {"default:pick_steel 1 300"}}, {"fuel", {"", ""}}, {"while", {"x"}}}}},
        // Values with quotes, backslashes, line breaks and control bytes, and a stack with
        // metadata of its own.
        {{2, 2, 2,
          {{"formspec", "size[8,9]\nlabel[0,0;\"Chest\"]\\"}, {"ctl", std::string("a\0b\x7f\r", 5)}},
          {{"main", {"default:book 1 0 \"\\x01title\\x02Notes\\x03\""}}}}},
    };
    // Each case is checked both ways: the text must equal the general writer's byte for byte, and
    // reading it back must give equal entries. The first check alone would miss a fault in the
    // reader.
    for (const std::vector<MetaEntry>& entries : cases) {
        const std::string text = sidecar_text(entries);
        EXPECT_EQ(text, serialize(meta_entries_to_value(entries)));
        std::optional<std::vector<MetaEntry>> back = read_sidecar(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, entries) << text;
    }
}

// An area with many kinds of metadata (several lists, stacks with wear and metadata, fields the
// text must quote or bracket, a cell with a field only, an empty chest) saved, emptied
// and put back from its sidecar holds what it held before, cell by cell.
TEST(Sidecar, AreaWithManyKindsOfMetadataRoundTrips) {
    WorldGame w;
    TestGame& g = w.game();
    World& world = g.server().world();
    g.fill({0, 0, 0}, {4, 3, 4}, "default:stone");
    {
        // Each of the three lists has a different size and a single filled slot, so a restore that
        // lost empty slots or moved a stack would show. Slots count from 0 here: slot 3 is the
        // last of the four in "dst".
        NodeMeta& m = world.get_meta({0, 0, 0});
        m.set_string("formspec", "size[8,9]\nlist[context;src;2,1;1,1;]\"quoted\" \\ end");
        m.set_string("end", "reserved");
        m.set_string("a b", "blank");
        m.set_int("fuel_time", 12);
        Inventory& inv = m.inventory();
        inv.set_size("src", 1);
        inv.set_size("fuel", 2);
        inv.set_size("dst", 4);
        inv.set_stack("src", 0, ItemStack("default:iron_lump", 5));
        inv.set_stack("fuel", 1, ItemStack("default:coal_lump", 99));
        // The stack's own description holds quotes and a line break. It becomes part of a stack
        // string, which the sidecar text then has to quote once more.
        ItemStack tool("default:pick_steel", 1, 4000);
        tool.meta().set_string("description", "Mine \"best\"\npick");
        inv.set_stack("dst", 3, tool);
    }
    world.get_meta({4, 3, 4}).set_string("text", "sign\x01text");
    world.get_meta({2, 1, 3}).set_string("infotext", "Empty chest");
    world.get_meta({2, 1, 3}).inventory().set_size("main", 32);
    std::vector<std::pair<Pos, Value>> before;
    for (Pos p : world.find_nodes_with_meta({0, 0, 0}, {4, 3, 4}))
        before.emplace_back(p, world.find_meta(p)->to_table());
    // Guards the final comparison: if the search found nothing, `before` and `after` would both be
    // empty and the test would pass without checking anything.
    ASSERT_EQ(before.size(), 3u);

    ASSERT_TRUE(w.hs().create_schematic_with_meta({4, 3, 4}, {0, 0, 0}, "kinds_0_0"));
    w.hs().clear_meta({0, 0, 0}, {4, 3, 4});
    // Proves the box is really empty, so that what is found after the restore can only have come
    // from the file.
    ASSERT_TRUE(world.find_nodes_with_meta({0, 0, 0}, {4, 3, 4}).empty());
    w.hs().restore_meta(w.schems("kinds_0_0.meta"), nullptr, {0, 0, 0}, {4, 3, 4}, 0);
    std::vector<std::pair<Pos, Value>> after;
    for (Pos p : world.find_nodes_with_meta({0, 0, 0}, {4, 3, 4}))
        after.emplace_back(p, world.find_meta(p)->to_table());
    // Positions and tables are compared together and in order; both lists come from the same
    // search over the same box.
    EXPECT_EQ(after, before);
}

TEST(Sidecar, RestoreFollowsTheTurn) {
    WorldGame w;
    World& world = w.game().server().world();
    w.game().fill({0, 5, 0}, {2, 6, 3}, "default:stone");
    struct Case {
        int rotate;
        Pos at;
    };
    // Box x 0..2, z 0..3; the entry at offset (0, 1, 0).
    const Case cases[] = {{0, {0, 6, 0}}, {1, {0, 6, 3}}, {2, {2, 6, 3}}, {3, {2, 6, 0}}};
    for (const Case& c : cases) {
        const std::vector<MetaEntry> entries = {{0, 1, 0, {{"k", "v"}}, {}}};
        w.hs().clear_meta({0, 5, 0}, {2, 6, 3});
        // A field already present at the target shows whether a restore replaces the cell's
        // metadata or merges into it: "old" must be gone afterwards.
        world.get_meta(c.at).set_string("old", "x");
        // Here the entries are handed over directly and no file is named, the other way round from
        // the round trip tests.
        w.hs().restore_meta(std::nullopt, &entries, {0, 5, 0}, {2, 6, 3}, c.rotate);
        const NodeMeta* m = world.find_meta(c.at);
        ASSERT_TRUE(m) << c.rotate;
        EXPECT_EQ(m->get_string("k"), "v") << c.rotate;
        EXPECT_FALSE(m->contains("old")) << c.rotate;
        // Just one cell may hold metadata, so the entry was not also written at its unturned
        // place.
        EXPECT_EQ(world.find_nodes_with_meta({0, 5, 0}, {2, 6, 3}).size(), 1u) << c.rotate;
    }
    // Outside the box: dropped with a warning; a turn outside 0..3 restores nothing.
    w.hs().clear_meta({0, 5, 0}, {2, 6, 3});
    // Offset 7 leads to x = 7, past the box's last x of 2. The sound entry comes second, which
    // shows that a dropped entry does not stop those after it.
    const std::vector<MetaEntry> outside = {{7, 0, 0, {{"k", "v"}}, {}}, {0, 0, 0, {{"k", "v"}}, {}}};
    w.hs().restore_meta(std::nullopt, &outside, {0, 5, 0}, {2, 6, 3}, 0);
    EXPECT_TRUE(w.game().logged("outside the placed box"));
    // The search reaches well beyond the box, so a stray write at x = 7 would be found too.
    EXPECT_EQ(world.find_nodes_with_meta({-10, 0, -10}, {10, 10, 10}),
              (std::vector<Pos>{{0, 5, 0}}));
    w.hs().clear_meta({0, 5, 0}, {2, 6, 3});
    // The second entry was accepted under turn 0, so an empty box now is due to the turn alone.
    w.hs().restore_meta(std::nullopt, &outside, {0, 5, 0}, {2, 6, 3}, 4);
    EXPECT_TRUE(world.find_nodes_with_meta({0, 5, 0}, {2, 6, 3}).empty());
    EXPECT_TRUE(w.game().logged("rotation 4"));
}

// Every text is a single entry wrapped in a list. One bad part costs the whole entry, even if its
// position is sound: a number as a field value, a slot that is not a string, or a gap in the
// slots, as with 1 and 3 but no 2.
TEST(Sidecar, UnsoundEntriesAreSkipped) {
    const std::pair<const char*, bool> cases[] = {
        {"{x=1,y=2,z=3,fields={a=\"b\"},inventory={main={\"\",\"x 2\"}}}", true},
        {"{x=1,y=2,z=3}", true},
        {"{x=1.5,y=2,z=3}", false},
        {"{x=1,y=2}", false},
        {"{x=\"1\",y=2,z=3}", false},
        {"{x=1,y=2,z=3,fields={a=1}}", false},
        {"{x=1,y=2,z=3,fields=\"a\"}", false},
        {"{x=1,y=2,z=3,inventory={main={1}}}", false},
        {"{x=1,y=2,z=3,inventory={main={\"a\",{}}}}", false},
        {"{x=1,y=2,z=3,inventory={main={[1]=\"a\",[3]=\"b\"}}}", false},
    };
    for (const auto& [entry, kept] : cases) {
        std::optional<std::vector<MetaEntry>> got =
            read_sidecar("return {" + std::string(entry) + "}");
        // A bad entry leaves an empty list, not a failed read.
        ASSERT_TRUE(got) << entry;
        EXPECT_EQ(got->size(), kept ? 1u : 0u) << entry;
    }
    // The read as a whole fails only for text that does not give a table, such as a bare number or
    // a call.
    EXPECT_FALSE(read_sidecar("return 5"));
    EXPECT_FALSE(read_sidecar("os.exit()"));
}

// The lower value is taken on each axis, then the size with both ends counted: 3 - 1 + 1 = 3, 4 -
// (-2) + 1 = 7 and 5 - 5 + 1 = 1.
TEST(SortPos, BoxOfTwoPositions) {
    EXPECT_EQ(HandleSchematics::sort_pos_get_size({3, -2, 5}, {1, 4, 5}), (Box{1, -2, 5, 3, 7, 1}));
}

// The files with wrong endings, and the one in the other folder, really exist. Their refusal
// therefore comes from the name or the place, not from a missing file.
TEST(FileAccess, WhereNamesLead) {
    WorldGame w;
    w.write("house.qdf", "x");
    w.write("house.txt", "x");
    w.write("house.qdfx", "x");
    w.write("houseqdf", "x");
    const std::string world_dir = w.game().server().storage()->dir().string();
    std::filesystem::create_directories(world_dir + "/other");
    std::ofstream(world_dir + "/other/house.qdf") << "x";
    struct Case {
        std::string path;
        bool readable;
    };
    const Case cases[] = {
        {w.schems("house.qdf"), true},
        {w.schems("house.txt"), false},
        {w.schems("house.qdfx"), false},
        {w.schems("houseqdf"), false},
        {w.schems("../other/house.qdf"), false},
        {world_dir + "/other/house.qdf", false},
        {"mods/../x.qdf", false},
        {"/etc/passwd.qdf", false},
        {"schems/house.qdf", false},
        {"mods/handle_schematics/nothing.qdf", false},
    };
    // Reading and the existence check must agree on every path, so that a caller asking first gets
    // no different answer later.
    for (const Case& c : cases) {
        EXPECT_EQ(w.hs().read_building_file(c.path).has_value(), c.readable) << c.path;
        EXPECT_EQ(w.hs().file_exists(c.path), c.readable) << c.path;
    }
    EXPECT_TRUE(w.hs().write_building_file(w.schems("new.meta"), "return {}"));
    EXPECT_FALSE(w.hs().write_building_file(w.schems("new.lua"), "x"));
    EXPECT_FALSE(w.hs().write_building_file("mods/handle_schematics/new.qdf", "x"));
    EXPECT_FALSE(w.hs().file_exists(w.schems("")));  // the folder itself
    // Called twice on purpose: the second call finds the folder already there and must not throw.
    w.hs().create_schems_directory();
    w.hs().create_schems_directory();
    // Data files in the world folder, and their two messages.
    Value data = Value::table();
    data["a"] = Value("b");
    EXPECT_TRUE(w.hs().save_data("stuff.txt", data));
    EXPECT_EQ(w.hs().restore_data("stuff.txt"), data);
    // A missing file gives an empty table and a logged message, so the caller always has a table
    // to work on.
    EXPECT_EQ(w.hs().restore_data("none.txt"), Value::table());
    EXPECT_TRUE(w.game().logged("[save_restore] Error: Savefile 'none.txt' not found."));
    EXPECT_FALSE(w.hs().save_data("../up.txt", data));
    EXPECT_TRUE(w.game().logged("' could not be written."));
}

}  // namespace
}  // namespace tessera::handle_schematics::testing
