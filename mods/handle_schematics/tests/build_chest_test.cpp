/*
 * These tests cover the path from a building file to a placed project area. List files and the
 * world's folder are turned into menu entries and store records; a chosen record is then read,
 * turned by the chest's facing and written into the chest's metadata as two corners, and an abort
 * clears the markers between them. Records start as stubs without a size and are completed when a
 * building is first used, so several tests depend on whether a file has been read yet. The parsing
 * and turning rules are checked as plain functions, the rest in a game with a world folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/log.h"
#include "engine/core/serialize.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/handle_schematics/tests/files_fixture.h"

namespace tessera::handle_schematics {
namespace {

using testing::WorldGame;
using Path = std::vector<std::string>;

TEST(BuildChestListFile, LinesAndMenuPaths) {
    // Both \r and \n end a line and blank lines are dropped, so \r\n, a doubled \n and a lone \r
    // all give the same three entries.
    EXPECT_EQ(list_file_lines("a\r\nb\n\n\rc\r"), (Path{"a", "b", "c"}));
    EXPECT_TRUE(list_file_lines("\r\n\n").empty());
    // The line and prefix go in; the menu path, the full building name and the short name are
    // expected to come out.
    struct Case {
        std::string line, prefix;
        Path path;
        std::string name, scm;
    };
    // The labels are "main", the segments after the first one or from the last later "mods" or
    // "worlds" on, and finally the full name. So "a/b/c.we" loses "a" and gives b, c. The prefix
    // goes into the name alone: with "P:" the label stays "b" and the name is "P:a/b". In a line
    // of one segment the label keeps its ending while the name loses it.
    const Case cases[] = {
        {"a/b/c.we", "", {"main", "b", "c", "a/b/c"}, "a/b/c", "c"},
        {"x/worlds/w/schems/h.qdf", "", {"main", "worlds", "w", "schems", "h",
                                          "x/worlds/w/schems/h"}, "x/worlds/w/schems/h", "h"},
        {"/srv/game/mods/hut/schems/cabin.qdf", "", {"main", "mods", "hut", "schems", "cabin",
                                                      "/srv/game/mods/hut/schems/cabin"},
         "/srv/game/mods/hut/schems/cabin", "cabin"},
        // The first segment is never tested; the last "mods" or "worlds" wins.
        {"mods/p/mods/q.schematic", "", {"main", "mods", "q", "mods/p/mods/q"}, "mods/p/mods/q",
         "q"},
        {"mods/handle_schematics/schematics/hut_1_90.qdf", "",
         {"main", "handle_schematics", "schematics", "hut_1_90",
          "mods/handle_schematics/schematics/hut_1_90"},
         "mods/handle_schematics/schematics/hut_1_90", "hut_1_90"},
        // ".wem" and other endings stay.
        {"a/b.wem", "", {"main", "b.wem", "a/b.wem"}, "a/b.wem", "b.wem"},
        {"one.qdf", "", {"main", "one.qdf", "one"}, "one", "one"},
        {"a/b.qdf", "P:", {"main", "b", "P:a/b"}, "P:a/b", "b"},
        {"/lead.we", "", {"main", "lead", "/lead"}, "/lead", "lead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::optional<ListFileEntry> e = list_file_entry(c.line, c.prefix);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->path, c.path);
        EXPECT_EQ(e->building_name, c.name);
        EXPECT_EQ(e->scm, c.scm);
    }
    EXPECT_FALSE(list_file_entry("", ""));
    // Taking off the ending leaves an empty name, which cannot identify a building.
    EXPECT_FALSE(list_file_entry(".qdf", ""));
    EXPECT_TRUE(list_file_entry(".qdf", "x/"));  // a prefix still names the building
}

TEST(BuildChestStore, StartUpFillsThePackageBuildings) {
    WorldGame w;
    const BuildChest& bc = *w.hs().build_chest;
    EXPECT_TRUE(bc.find({"save a building"}));
    const MenuNode* hut = bc.find({"main", "handle_schematics", "schematics", "hut_1_90"});
    ASSERT_TRUE(hut);
    // The short label is a level of its own and the full name is its child; that child is the key
    // into the store.
    EXPECT_TRUE(hut->child("mods/handle_schematics/schematics/hut_1_90"));
    const auto it = bc.building.find("mods/handle_schematics/schematics/garden_0_0");
    ASSERT_NE(it, bc.building.end());
    EXPECT_EQ(it->second.record.scm, "garden_0_0");
    EXPECT_EQ(it->second.record.typ, "nn");
    // The list file supplies only names. The size stays unset until the building file itself is
    // read.
    EXPECT_FALSE(it->second.has_size());
    // No world folder entries yet.
    EXPECT_FALSE(bc.find({"import from world"}));
    EXPECT_FALSE(bc.find({"landscape backups"}));
}

// A list-file line is offered only when the readers could reach its file: under a package
// folder or the world's folder of saved buildings. Any other line is refused with a warning
// naming it, and the lines around it still count.
TEST(BuildChestListFile, LinesOutsideTheReachableFoldersAreRefused) {
    namespace fs = std::filesystem;
    WorldGame w;
    // Keeps only the warnings about unreachable lines, so other warnings in the log do not disturb
    // the comparison at the end.
    const auto outside_warnings = [&w] {
        std::vector<std::string> out;
        for (const std::string& m : w.game().server().log().captured_messages(LogLevel::Warning))
            if (m.find("lies outside the package folders") != std::string::npos) out.push_back(m);
        return out;
    };
    EXPECT_TRUE(outside_warnings().empty());  // the game's own list names only package files

    // A package folder of the test's own in place of the game's, with a link leading out.
    const fs::path world = fs::path(w.schems("x")).parent_path().parent_path();
    const fs::path mods = world / "test_mods";
    fs::create_directories(mods / "pkg");
    // A path through this link looks like one inside the package folder but leads out of it, so
    // the line must be judged by where it really ends.
    fs::create_directory_symlink(world / "schems", mods / "pkg" / "out");
    const std::string schems = w.schems("");
    // The cases are a step upwards, an empty segment, an absolute path to another mods folder, a
    // path under neither folder, the link, a file in the world but outside schems, and a bare
    // folder name. Some of them give a proper menu path in the test above, so parsing alone does
    // not decide.
    const std::vector<std::string> refused = {
        "mods/../pkg/up.qdf",   "mods//pkg/gap.qdf", "/srv/game/mods/hut/schems/cabin.qdf",
        "a/b/c.we",             "mods/pkg/out/linked.qdf", world.string() + "/elsewhere/x.qdf",
        "mods",
    };
    std::string text = "mods/pkg/house.qdf\n";
    // These lines end in \r\n and the good ones in \n. Good lines stand before and after them, so
    // stopping at the first refusal would lose "saved" and "shed".
    for (const std::string& line : refused) text += line + "\r\n";
    text += schems + "saved.qdf\n" + "mods/pkg/sub/shed.we\n";
    std::ofstream(mods / "pkg" / "list.txt") << text;
    std::ofstream(mods / "pkg" / "relative.txt") << "rel.qdf\n";
    // From here on "mods" means the test's folder. This has to come before the list files are
    // read, as "pkg/list.txt" is looked up in it.
    ASSERT_TRUE(w.game().server().files().add_root("mods", mods, true));

    BuildChest& bc = *w.hs().build_chest;
    // The game's own buildings are already in the store; remembering their names lets the test
    // compare just the additions.
    std::set<std::string> names_before;
    for (const auto& [name, entry] : bc.building) names_before.insert(name);
    w.hs().add_files_to_menu("pkg/list.txt", "");
    // The prefix turns "rel.qdf" into "mods/pkg/rel.qdf", which is reachable. The same file
    // without it is refused in the next call.
    w.hs().add_files_to_menu("pkg/relative.txt", "mods/pkg/");
    w.hs().add_files_to_menu("pkg/relative.txt", "");  // "rel" alone leads nowhere
    std::set<std::string> added;
    for (const auto& [name, entry] : bc.building)
        if (!names_before.contains(name)) added.insert(name);
    EXPECT_EQ(added, (std::set<std::string>{"mods/pkg/house", schems + "saved",
                                            "mods/pkg/sub/shed", "mods/pkg/rel"}));
    EXPECT_TRUE(bc.find({"main", "pkg", "house", "mods/pkg/house"}));
    // "a/b/c.we" would have landed under "b", so a refused line must leave no trace in the menu
    // either.
    EXPECT_FALSE(bc.find({"main", "b"}));
    EXPECT_FALSE(bc.find({"main", "hut"}));

    std::vector<std::string> expected;
    for (const std::string& line : refused)
        expected.push_back("[handle_schematics] pkg/list.txt: \"" + line +
                           "\" lies outside the package folders and the world's schems folder; "
                           "it is not offered.");
    expected.push_back("[handle_schematics] pkg/relative.txt: \"rel.qdf\" lies outside the "
                       "package folders and the world's schems folder; it is not offered.");
    // The whole list is compared: one warning for each refused line, in the order of the lines,
    // quoting the line without its \r.
    EXPECT_EQ(outside_warnings(), expected);
}

TEST(BuildChestStore, WorldFolderLoaderSortsBackupsFromImports) {
    WorldGame w;
    // Four of these names must not be offered as written: the .meta and .txt files, and
    // "houseqdf", which has no dot before the ending; the backup goes to a menu of its own. Unlike
    // in a list file, ".wem" counts as a building here.
    for (const char* f : {"backup_sam_1:2:3_0_0.qdf", "house_0_90.qdf", "house_0_90.meta",
                          "notes.txt", "houseqdf", "tower.wem", "pit.schematic"})
        w.write(f, "x");
    // A folder with a fitting name must be passed over, since only a file can be read as a
    // building.
    std::filesystem::create_directories(std::filesystem::path(w.schems("folder.qdf")));
    w.hs().add_files_to_menu_from_directory();
    const BuildChest& bc = *w.hs().build_chest;
    const MenuNode* imports = bc.find({"import from world", "-current world-"});
    ASSERT_TRUE(imports);
    Path labels;
    for (const auto& [label, node] : imports->children) labels.push_back(label);
    // house_0_90 appears once although two files share that name, and the labels come in text
    // order.
    EXPECT_EQ(labels, (Path{"house_0_90", "pit", "tower"}));
    EXPECT_TRUE(imports->child("house_0_90")->child(w.schems("house_0_90")));
    const MenuNode* backups = bc.find({"landscape backups", "-current world-"});
    ASSERT_TRUE(backups);
    ASSERT_EQ(backups->children.size(), 1u);
    EXPECT_TRUE(backups->child("backup_sam_1:2:3_0_0"));
    EXPECT_EQ(bc.building.at(w.schems("tower")).record.scm, "tower");
    EXPECT_FALSE(bc.building.contains(w.schems("notes")));
    EXPECT_FALSE(bc.building.contains(w.schems("folder")));
}

TEST(BuildChestStore, AddEntryAndBuildingIgnoreEmptyInput) {
    BuildChest bc;
    bc.add_entry({});
    bc.add_building("", BuildingEntry{});
    EXPECT_TRUE(bc.menu.children.empty());
    EXPECT_TRUE(bc.building.empty());
    bc.add_entry({"main", "a", "b"});
    bc.add_entry({"main", "a", "c"});
    // The two entries share "main" and "a", so the second call must extend the existing levels and
    // not replace them.
    EXPECT_EQ(bc.find({"main", "a"})->children.size(), 2u);
}

TEST(BuildChestStore, CountNodes) {
    Binfo r;
    r.nodenames = {"default:stone", "air"};
    r.cells = {1, 0};
    // Cells hold numbers counted from 1 into nodenames, and 0 stands for no entry. So the 1 counts
    // for default:stone, the 0 for nothing, and air is listed with a count of 0.
    EXPECT_EQ(HandleSchematics::count_nodes(r), (NodeStatistic{{1, 1}, {2, 0}}));
    r.nodenames = {"a", "b", "c"};
    r.cells = {3, 3, 2, 9, 0, 3};  // 9 lies outside the list
    // Pairs are ordered by falling count: the third name occurs three times, the second once, the
    // first not at all.
    EXPECT_EQ(HandleSchematics::count_nodes(r), (NodeStatistic{{3, 3}, {2, 1}, {1, 0}}));
}

TEST(BuildChestStart, FacingsTurnTheBuildingBesideTheChest) {
    struct Case {
        int param2;
        int rotated;
        std::vector<int> orients;
        Pos start, end;
        int rotate;
    };
    // The size is 5 x 4 x 7. Facing 1 puts it at x 11 to 15, that is 11 + 5 - 1, and z 4 to 10.
    // Facing 0 turns it by 270, so the sides swap: 7 nodes along x, 10 to 16, and 5 along z, 11 to
    // 15. An allowed rotation of 1 adds another quarter turn. A param2 of 7 is none of the four
    // facings, so the building starts at the given position, unturned.
    const Case cases[] = {
        {1, 0, {0}, {11, 0, 4}, {15, 3, 10}, 0},
        {0, 0, {0}, {10, 0, 11}, {16, 3, 15}, 270},
        {2, 0, {0}, {4, 0, 5}, {10, 3, 9}, 90},
        {3, 0, {0}, {5, 0, 10}, {9, 3, 16}, 180},
        {1, 0, {1}, {11, 0, 6}, {17, 3, 10}, 90},
        // An empty list of allowed rotations means unturned, whatever is stored.
        {1, 90, {}, {11, 0, 4}, {15, 3, 10}, 0},
        {7, 0, {0}, {10, 0, 10}, {14, 3, 16}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param2);
        Pos s{10, 0, 10};
        const StartPosResult r = HandleSchematics::translate_param2_to_rotation(
            c.param2, s, {5, 4, 7}, c.rotated, 0, &c.orients, 1);
        EXPECT_EQ(r.start_pos, c.start);
        EXPECT_EQ(r.end_pos, c.end);
        EXPECT_EQ(r.rotate, c.rotate);
        // The position is passed by reference and moved to the start corner, so a caller that
        // still needs the chest's position must keep a copy.
        EXPECT_EQ(s, c.start);
    }
    // Without a height offset the burial depth lowers the start.
    Pos s{10, 0, 10};
    // With a depth of 3 and no offset the start drops from y 0 to -3. A null list of rotations is
    // accepted too.
    EXPECT_EQ(HandleSchematics::translate_param2_to_rotation(3, s, {5, 4, 7}, 0, 3, nullptr,
                                                             std::nullopt)
                  .start_pos,
              (Pos{5, -3, 10}));
}

// A chest at height 0 with three building files in the world's folder: one plain, one buried and
// one that cannot be read.
struct ChestWorld {
    WorldGame w;
    World& world = w.game().server().world();
    const Pos chest{10, 0, 10};
    ChestWorld() {
        w.game().emerge({-10, -10, -10}, {30, 10, 30});
        // One cell for each of the 5 x 4 x 7 = 140 nodes, all with index 0, the single name in the
        // list.
        const std::vector<uint16_t> ids(5 * 4 * 7, 0);
        const std::vector<uint8_t> p2(ids.size(), 0);
        w.write("house_0_0.qdf", testing::compact_bytes(3, {5, 4, 7}, {"default:stone"}, ids, p2));
        w.write("deep_3_0.qdf", testing::compact_bytes(3, {5, 4, 7}, {"default:stone"}, ids, p2));
        w.write("gone_0_0.qdf", "x");
        // The files must be written before this call, because it is what puts them into the store.
        // The one-byte "gone" file is listed as well, since it is not opened here.
        w.hs().add_files_to_menu_from_directory();
        // A plain chest is enough: the tests call the functions directly, and these work on its
        // facing and metadata.
        world.set_node(chest, Node{"default:chest", 0, 1});
    }
    NodeMeta& meta() { return world.get_meta(chest); }
    std::optional<Pos> stored(const char* key) { return stored_corner(meta(), key); }
};

TEST(BuildChestStart, WritesTheProjectAreaIntoTheChest) {
    ChestWorld c;
    c.meta().set_string("building_name", c.w.schems("house_0_0"));
    // Text after the serialized table must not survive; the start writes the table back in its
    // clean form, which is checked below.
    c.meta().set_string("replacements", serialize(Value::table()) + "junk");
    // Given only the position, the call takes the building from the metadata and the facing from
    // the node.
    const auto r = c.w.hs().get_start_pos(c.chest);
    ASSERT_TRUE(r.start_pos) << r.message;
    EXPECT_EQ(*r.start_pos, (Pos{11, 0, 4}));
    EXPECT_EQ(c.stored("start_pos"), (Pos{11, 0, 4}));
    // The stored end lies one layer above the building's top: 0 + 4 - 1 would be y 3, the metadata
    // holds 4.
    EXPECT_EQ(c.stored("end_pos"), (Pos{15, 4, 10}));
    EXPECT_EQ(c.meta().get_string("rotate"), "0");
    EXPECT_EQ(c.meta().get_int("mirror"), 0);
    EXPECT_EQ(c.meta().get_string("replacements"), serialize(Value::table()));
    // Read once, with its statistic; a later start does not read the file again.
    const BuildingEntry& e = c.w.hs().build_chest->building.at(c.w.schems("house_0_0"));
    EXPECT_EQ(e.statistic, (NodeStatistic{{1, 140}}));
    std::filesystem::remove(c.w.schems("house_0_0") + ".qdf");
    // The building and facing passed here take the place of the chest's own. Facing 3 puts the
    // building on the -x side, from x 5 to 9, and turns it by 180. With the file gone, only the
    // kept record can supply the size.
    const auto again = c.w.hs().get_start_pos(c.chest, c.w.schems("house_0_0"), 3);
    ASSERT_TRUE(again.start_pos);
    EXPECT_EQ(*again.start_pos, (Pos{5, 0, 10}));
    EXPECT_EQ(c.meta().get_string("rotate"), "180");
}

TEST(BuildChestStart, BuriedBuildingsAndMessages) {
    ChestWorld c;
    const auto none = c.w.hs().get_start_pos(c.chest, c.w.schems("nothing"));
    EXPECT_FALSE(none.start_pos);
    EXPECT_EQ(none.message, "No data found for this building.");
    const auto bad = c.w.hs().get_start_pos(c.chest, c.w.schems("gone_0_0"));
    EXPECT_FALSE(bad.start_pos);
    EXPECT_EQ(bad.message, "Unable to read data file of this building.");
    // The failed read leaves the stub.
    EXPECT_EQ(c.w.hs().build_chest->building.at(c.w.schems("gone_0_0")).record.scm, "gone_0_0");
    // Both failures come before anything is written, so the chest keeps no half-made area.
    EXPECT_FALSE(c.meta().contains("start_pos"));
    const auto deep = c.w.hs().get_start_pos(c.chest, c.w.schems("deep_3_0"), 1);
    ASSERT_TRUE(deep.start_pos);
    // This file has the same bytes as house_0_0, so the depth of 3 can only come from the name
    // "deep_3_0"; it lowers the start from 0 to -3.
    EXPECT_EQ(deep.start_pos->y, -3);
}

TEST(BuildChestStart, SizeLinesShowOnlyTheShortName) {
    ChestWorld c;
    HandleSchematics& hs = c.w.hs();
    // Must be asked before read_building, as the stub has no size to show yet.
    EXPECT_EQ(hs.show_size_data(c.w.schems("house_0_0")), "");  // not read yet
    EXPECT_EQ(hs.show_size_data(""), "");
    EXPECT_EQ(hs.show_size_data("unknown"), "");
    ASSERT_TRUE(hs.read_building(c.w.schems("house_0_0")));
    const std::string lines = hs.show_size_data(c.w.schems("house_0_0"));
    EXPECT_NE(lines.find("Selected building:"), std::string::npos);
    EXPECT_NE(lines.find(";house_0_0]"), std::string::npos);
    // The full name contains the server's folder path, which must not reach the player's screen.
    EXPECT_EQ(lines.find("/schems/"), std::string::npos);
    EXPECT_NE(lines.find("Size ( wide x length x height ):"), std::string::npos);
    // The stored size is 5, 4, 7 in x, y, z; the line puts the height last.
    EXPECT_NE(lines.find("5 x 7 x 4"), std::string::npos);
}

TEST(BuildChestStart, AbortRemovesOnlyTheScaffolding) {
    ChestWorld c;
    c.world.set_node({1, 1, 1}, Node{"handle_schematics:dig_here", 0, 0});
    c.world.set_node({2, 2, 2}, Node{"handle_schematics:support_setup", 0, 3});
    c.world.set_node({2, 1, 1}, Node{"default:stone", 0, 0});
    // Lies one node outside the corners (1,1,1) and (3,3,3), so a marker of another project nearby
    // must stay.
    c.world.set_node({4, 4, 4}, Node{"handle_schematics:dig_here", 0, 0});
    c.meta().set_string("start_pos", pos_table_text({1, 1, 1}));
    c.meta().set_string("end_pos", pos_table_text({3, 3, 3}));
    c.w.hs().abort_project_remove_indicators(c.meta());
    EXPECT_EQ(c.world.get_node({1, 1, 1}).name, "air");
    EXPECT_EQ(c.world.get_node({2, 2, 2}).name, "air");
    // The marker had a param2 of 3; the air that replaces it must not inherit it.
    EXPECT_EQ(c.world.get_node({2, 2, 2}).param2, 0);
    EXPECT_EQ(c.world.get_node({2, 1, 1}).name, "default:stone");
    EXPECT_EQ(c.world.get_node({4, 4, 4}).name, "handle_schematics:dig_here");
    // A corner that is no position leaves everything.
    c.meta().set_string("end_pos", "{x=1}");
    c.w.hs().abort_project_remove_indicators(c.meta());
    EXPECT_EQ(c.world.get_node({4, 4, 4}).name, "handle_schematics:dig_here");
}

}  // namespace
}  // namespace tessera::handle_schematics
