// The building record from compact files, the writer, analyze_file's completion and the
// generator record.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/packages.h"
#include "mods/handle_schematics/tests/files_fixture.h"

namespace tessera::handle_schematics::testing {
namespace {

// The whole path is split at underscores, folder names included, and the last two pieces are read
// as burial and turn. So tower_2_180 gives turn 180 and burial 2. A burial that is out of range or
// not a number becomes 0 and leaves the turn alone, while a last piece of 45 gives 0 for both.
TEST(TurnAndBurial, FromThePathPieces) {
    struct Case {
        const char* path;
        // The expected values stand as turn, then burial, the reverse of their order in the path.
        int rotated, burried;
    };
    const Case cases[] = {
        {"/w/schems/tower_2_180", 180, 2},
        {"/w/schems/tower_21_90", 90, 0},   // burial above 20
        {"/w/schems/tower_-1_90", 90, 0},   // below 0
        {"/w/schems/tower_x_270", 270, 0},  // not a number
        {"/w/schems/tower_90", 0, 0},       // two pieces only
        {"/w/schems/my_tower", 0, 0},
        {"/w/old_files/tower_3_0", 0, 3},   // folders count
        {"/w/old_files/tower", 0, 0},
        {"/w/a__b__4__90", 90, 4},          // empty pieces dropped
        {"/w/a_b_4_45", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(turn_and_burial_from_path(c.path), (TurnAndBurial{c.rotated, c.burried}))
            << c.path;
}

// With 300 names the numbers no longer fit one byte. The record has 20 x 3 x 6 = 360 cells, so the
// last 60 use numbers 1 to 60 again.
TEST(CompactFile, ThreeHundredNamesRoundTrip) {
    WorldGame w;
    Binfo r;
    ASSERT_TRUE(r.resize({20, 3, 6}));
    for (int i = 0; i < 300; ++i) r.nodenames.push_back("test:n" + std::to_string(i));
    // k also advances on skipped cells, so about one cell in seven stays empty. The orientation
    // wraps at 256: k = 20 gives 260, kept as 4.
    size_t k = 0;
    for (int z = 1; z <= 6; ++z)
        for (int y = 1; y <= 3; ++y)
            for (int x = 1; x <= 20; ++x, ++k)
                if (k % 7 != 3)
                    r.set_cell(x, y, z, static_cast<uint16_t>(k % 300 + 1),
                               static_cast<uint8_t>(k * 13));
    // The file counts names from 0, so 256 and 257 are stored as 255 and 256, bytes 00 FF and 01
    // 00 with the high byte first. Losing or swapping a byte changes at least one of them.
    r.set_cell(1, 1, 1, 256, 1);
    r.set_cell(2, 1, 1, 257, 2);
    // The copy must be taken before the store call, because the writer appends "air" to the record
    // it is given and 300 names become 301. Cells are compared with this copy, names with the
    // changed r.
    const Binfo written = r;
    const std::string name = w.schems("round");
    w.hs().store_qdf_file(name, r);
    ASSERT_EQ(r.nodenames.size(), 301u);
    EXPECT_EQ(r.nodenames.back(), "air");
    EXPECT_TRUE(w.game().logged("SAVING " + name + ".qdf (converted from .we)."));
    std::optional<Binfo> back = w.hs().analyze_qdf_file(name);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size, written.size);
    EXPECT_EQ(back->nodenames, r.nodenames);
    EXPECT_EQ(back->cells, written.cells);
    // Empty cells carry no orientation.
    for (size_t i = 0; i < written.cells.size(); ++i)
        EXPECT_EQ(back->param2[i], written.cells[i] ? written.param2[i] : 0) << i;
    EXPECT_EQ(back->cell(1, 1, 1), 256);
    EXPECT_EQ(back->cell(2, 1, 1), 257);
}

// compact_bytes adds one byte per level from version 3 on, so versions 1 and 2 have their name
// table at another offset than 3 and 4. The same cells are expected from both layouts.
TEST(CompactFile, AirNamesVersionsAndBeds) {
    WorldGame w;
    // Names: stone, air, bed, air: only the later air is left empty.
    const std::vector<std::string> names = {"default:stone", "air", "beds:bed_top", "air"};
    // Ids count from 0 in the file and from 1 in the record: 0, 1 and 2 become 1, 2 and 3. Id 3 is
    // the last "air" and becomes 0, the empty cell, whose orientation 8 is dropped to 0 as well.
    const std::vector<uint16_t> ids = {0, 1, 2, 3};
    const std::vector<uint8_t> p2 = {5, 6, 7, 8};
    for (unsigned version : {1u, 2u, 3u, 4u}) {
        const std::string base = "v" + std::to_string(version);
        w.write(base + ".qdf", compact_bytes(version, {4, 1, 1}, names, ids, p2));
        std::optional<Binfo> r = w.hs().analyze_qdf_file(w.schems(base));
        ASSERT_TRUE(r) << version;
        EXPECT_EQ(r->nodenames, names);
        EXPECT_EQ(r->cells, (std::vector<uint16_t>{1, 2, 3, 0})) << version;
        EXPECT_EQ(r->param2, (std::vector<uint8_t>{5, 6, 7, 0})) << version;
        EXPECT_EQ(r->bed_count, 1);
        // The bed is id 2 in the file, but its entry carries the record's number 3, next to its
        // position and orientation 7.
        EXPECT_EQ(r->bed_list, (std::vector<BedEntry>{{3, 1, 1, 7, 3}}));
    }
    // Without "air" every cell is stored.
    w.write("noair.qdf", compact_bytes(3, {2, 1, 1}, {"default:stone", "default:dirt"}, {0, 1},
                                       {0, 0}));
    EXPECT_EQ(w.hs().analyze_qdf_file(w.schems("noair"))->cells, (std::vector<uint16_t>{1, 2}));
}

// Damage at any of these stages must give an empty optional, not a partly filled record.
TEST(CompactFile, MalformedFilesYieldNothing) {
    WorldGame w;
    const std::string good =
        compact_bytes(3, {2, 2, 2}, {"default:stone", "air"}, std::vector<uint16_t>(8, 0),
                      std::vector<uint8_t>(8, 0));
    std::string bad_magic = good;
    bad_magic[3] = 'Y';
    // The header promises 2 x 2 x 2 = 8 cells, which take four bytes each, 32 in all; seven cells
    // give a body of 28.
    std::string short_body = compact_bytes(3, {2, 2, 2}, {"default:stone"},
                                           std::vector<uint16_t>(7, 0), std::vector<uint8_t>(7, 0));
    // Id 1 means the second name, but the table holds one.
    const std::string past_table = compact_bytes(3, {2, 1, 1}, {"default:stone"}, {0, 1}, {0, 0});
    // The length is unchanged and the header and names still parse, so the refusal has to come
    // from unpacking the body. The overwritten bytes include the four-byte checksum that ends a
    // zlib stream.
    std::string deflate_garbage = good.substr(0, good.size() - 6) + "zzzzzz";
    // Names start at offset 16: 4 bytes of magic, 2 of version, 6 of sizes, 2 level bytes and 2
    // for the count. A cut at 26 therefore ends inside the first name, just after "default:", and
    // a cut at 7 leaves half of the x size.
    const std::pair<const char*, std::string> cases[] = {
        {"magic", bad_magic},
        {"cut_in_names", good.substr(0, 26)},
        {"cut_in_header", good.substr(0, 7)},
        {"short_body", short_body},
        {"past_table", past_table},
        {"garbage", deflate_garbage},
    };
    // The comma operator writes the file before its name reaches the reader. The undamaged bytes
    // must be readable, or the refusals below would prove nothing.
    ASSERT_TRUE(w.hs().analyze_qdf_file((w.write("good.qdf", good), w.schems("good"))));
    for (const auto& [base, bytes] : cases) {
        w.write(std::string(base) + ".qdf", bytes);
        EXPECT_FALSE(w.hs().analyze_qdf_file(w.schems(base))) << base;
    }
}

// A name's length takes 16 bits in the file, so 65535 is the limit. A length of 70000 would wrap
// to 4464 and misplace whatever follows, so no file may appear.
TEST(CompactFile, WriterRefusesWhatTheFormatCannotHold) {
    WorldGame w;
    Binfo r;
    ASSERT_TRUE(r.resize({1, 1, 1}));
    r.nodenames = {std::string(70000, 'n')};
    r.set_cell(1, 1, 1, 1, 0);
    w.hs().store_qdf_file(w.schems("long"), r);
    EXPECT_FALSE(w.present("long.qdf"));
}

TEST(AnalyzeFile, CompletesFromThePathAndTheBuildingData) {
    WorldGame w;
    const auto file = compact_bytes(3, {1, 1, 1}, {"default:stone"}, {0}, {0});
    w.write("tower_2_180.qdf", file);
    w.write("tower_21_90.qdf", file);
    std::optional<Binfo> a = w.hs().analyze_file(w.schems("tower_2_180"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->rotated, 180);
    EXPECT_EQ(a->burried, 2);
    // The turn counts in quarter turns: 180 / 90 = 2.
    EXPECT_EQ(a->orients, std::vector<int>{2});
    EXPECT_FALSE(a->axis);
    // Without a yoff in the building data it is 1 less the burial: 1 - 2 = -1.
    EXPECT_EQ(a->yoff, -1);
    EXPECT_FALSE(a->is_qdf);
    EXPECT_EQ(a->sizex, 1);
    // Burial 21 is out of range and counts as 0, so yoff is 1 - 0 = 1. A quarter turn also sets
    // axis, which the half turn above left unset.
    std::optional<Binfo> b = w.hs().analyze_file(w.schems("tower_21_90"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->orients, std::vector<int>{1});
    EXPECT_EQ(b->axis, 1);
    EXPECT_EQ(b->yoff, 1);
    // Values given in the building data win over those from the path. The same file now has
    // orients 3 and yoff 4, and axis stays unset although the path still says 90.
    BuildingData data;
    data.orients = std::vector<int>{3};
    data.yoff = 4;
    data.scm = "tower";
    std::optional<Binfo> c = w.hs().analyze_file(w.schems("tower_21_90"), {}, false, data);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->orients, std::vector<int>{3});
    EXPECT_FALSE(c->axis);
    EXPECT_EQ(c->yoff, 4);
    EXPECT_EQ(c->scm, "tower");
}

TEST(AnalyzeFile, NamesWithoutAFileAndWithoutAName) {
    WorldGame w;
    const std::string missing = w.schems("nothing");
    // A plain missing file, a name with ".." in it and one outside the game's folders must all end
    // in the same message.
    for (const std::string& name : {missing, std::string("mods/../x"), std::string("/etc/x")}) {
        EXPECT_FALSE(w.hs().analyze_file(name)) << name;
        const std::string line = "[handle_schematics] ERROR: Failed to import file \"" + name +
                                 "\"[.qdf|.we|.wem|.schematic]";
        size_t n = 0;
        // Adding up the matching lines, instead of asking whether one exists, also catches a
        // message logged twice for one name.
        for (const std::string& l : w.game().log_lines()) n += l.find(line) != std::string::npos;
        EXPECT_EQ(n, 1u) << name;
    }
    EXPECT_FALSE(w.hs().analyze_file(std::nullopt));
    EXPECT_TRUE(w.game().logged("[handle_schematics] ERROR: No file name given to analyze."));
    // qdf_path and scm together name the file.
    w.write("joined.qdf", compact_bytes(3, {1, 1, 1}, {"default:stone"}, {0}, {0}));
    BuildingData data;
    // schems("") ends in the folder's slash, so this path followed by scm names joined.qdf without
    // its extension.
    data.qdf_path = w.schems("");
    data.scm = "joined";
    EXPECT_TRUE(w.hs().analyze_file(std::nullopt, {}, false, data));
}

TEST(AnalyzeFile, ConvertsAWorldEditorFileToCompactWhenAsked) {
    WorldGame w;
    w.write("conv.we", "return {{x=0,y=0,z=0,name=\"default:stone\"},"
                       "{x=1,y=0,z=0,name=\"default:chest\"}}");
    // The third argument asks for the compact copy, written next to the source under the same base
    // name.
    std::optional<Binfo> r = w.hs().analyze_file(w.schems("conv"), {}, true);
    ASSERT_TRUE(r);
    EXPECT_TRUE(w.present("conv.qdf"));
    // The .we text has no "air". The writer appended it to the very record that is returned, so
    // callers of a converting read see the longer table.
    EXPECT_EQ(r->nodenames.back(), "air");
    EXPECT_EQ(r->on_constr, std::vector<std::string>{"default:chest"});
}

// Levels 1..h, a ring wall on the sides with a hollow inside (5 x h x 5, wall at x or z = 2, 4).
Binfo hull(int h) {
    Binfo r;
    // The wall leaves the columns at x or z = 1 and 5 empty, which gives the flooding open cells
    // around the hull to fill.
    r.resize({5, h, 5});
    // "air" has number 2 here, but no cell uses it; the hollow and the margin hold 0.
    r.nodenames = {"default:wood", "air"};
    for (int y = 1; y <= h; ++y)
        for (int x = 2; x <= 4; ++x)
            for (int z = 2; z <= 4; ++z)
                if (x != 3 || z != 3) r.set_cell(x, y, z, 1, 0);
    return r;
}

TEST(AnalyzeFile, ShipsAndWrecksFillWithIgnore) {
    WorldGame w;
    Binfo ship = hull(10);
    ship.set_cell(3, 10, 3, 1, 0);  // a deck over the hollow: the inside stays dry
    w.hs().store_qdf_file(w.schems("ship"), ship);
    BuildingData d;
    d.is_ship = true;
    // A ship is flooded from level 1 - yoff down to 1, here 1 + 3 = 4 levels.
    d.yoff = -3;
    std::optional<Binfo> r = w.hs().analyze_file(w.schems("ship"), {}, false, d);
    ASSERT_TRUE(r);
    // last_index_of counts from 1 and gives 0 for a name that is absent, so equality with the
    // table size shows that "mg:ignore" was appended at the end.
    const int ig = r->last_index_of("mg:ignore");
    ASSERT_EQ(ig, static_cast<int>(r->nodenames.size()));
    for (int y = 1; y <= 10; ++y) {
        EXPECT_EQ(r->cell(1, y, 1), y <= 4 ? ig : 0) << y;  // the sides, levels 4 to 1
        // Level 10 is left out because the deck occupies that cell.
        if (y < 10) {
            EXPECT_EQ(r->cell(3, y, 3), 0) << y;  // the closed hollow
        }
    }
    // The stored "air" (appended by the writer) stays a name; a ship at yoff 0 is not filled.
    d.yoff = 0;
    EXPECT_EQ(w.hs().analyze_file(w.schems("ship"), {}, false, d)->last_index_of("mg:ignore"), 0);
    // A wreck: every empty or air cell, whatever its level.
    Binfo wreck = hull(2);
    // An "ignore" already in the table serves as the filler, so no "mg:ignore" is added and filled
    // cells get number 2. The hollow is filled too, unlike the ship's, while the wall keeps number
    // 1.
    wreck.nodenames = {"default:wood", "ignore"};
    w.hs().store_qdf_file(w.schems("wreck"), wreck);
    BuildingData wd;
    wd.is_submerged = true;
    std::optional<Binfo> wr = w.hs().analyze_file(w.schems("wreck"), {}, false, wd);
    ASSERT_TRUE(wr);
    EXPECT_EQ(wr->last_index_of("mg:ignore"), 0);
    EXPECT_EQ(wr->cell(3, 2, 3), 2);
    EXPECT_EQ(wr->cell(1, 1, 1), 2);
    EXPECT_EQ(wr->cell(2, 1, 2), 1);
}

// The store keeps what analyze_file returns: renamed after reading, filled for a ship and
// completed; reads that fail leave the store as it was.
TEST(AnalyzeFile, HandsTheCompletedRecordToTheStore) {
    WorldGame w;
    w.hs().replacements_group->after_read_file["default:wood"] = "default:junglewood";
    Binfo boat = hull(4);
    boat.set_cell(2, 1, 2, 1, 3);
    w.hs().store_qdf_file(w.schems("boat_0_90"), boat);
    // The yoff of -1 replaces the 1 that burial 0 in the path would give; the turn of 90 still
    // comes from the path.
    BuildingData d;
    d.is_ship = true;
    d.yoff = -1;
    d.scm = "boat";
    const BuildChest& bc = *w.hs().build_chest;
    // Counted before the read, so that a label added by it would show in the comparison below.
    const size_t main_labels = bc.find({"main"})->children.size();
    std::optional<Binfo> r = w.hs().analyze_file(w.schems("boat_0_90"), {}, false, d);
    ASSERT_TRUE(r);
    ASSERT_TRUE(bc.building.contains(w.schems("boat_0_90")));
    const BuildingEntry& e = bc.building.at(w.schems("boat_0_90"));
    // The second "air" comes from the writer and "mg:ignore" from the flooding, which makes 4 the
    // number expected in flooded cells.
    EXPECT_EQ(e.record.nodenames,
              (std::vector<std::string>{"default:junglewood", "air", "air", "mg:ignore"}));
    EXPECT_EQ(e.record.nodenames, r->nodenames);
    EXPECT_EQ(e.record.cells, r->cells);
    EXPECT_EQ(e.record.param2, r->param2);
    EXPECT_EQ(e.record.cell(1, 2, 1), 4);  // flooded: levels 1 - yoff down to 1
    EXPECT_EQ(e.record.cell(1, 3, 1), 0);
    EXPECT_EQ(e.record.param2[e.record.index(2, 1, 2)], 3);
    EXPECT_EQ(e.record.orients, std::vector<int>{1});
    EXPECT_EQ(e.record.axis, 1);
    EXPECT_EQ(e.record.yoff, -1);
    EXPECT_EQ(e.record.scm, "boat");
    EXPECT_FALSE(e.record.is_qdf);
    // The chest adds its statistic and views when it reads a building itself.
    EXPECT_FALSE(e.read);
    // Outside a package's load no menu entry is made, with or without one asked for.
    EXPECT_EQ(bc.find({"main"})->children.size(), main_labels);

    // A world-editor file reaches the store the same way.
    w.write("plain.we", "return {{x=0,y=0,z=0,name=\"default:stone\"}}");
    ASSERT_TRUE(w.hs().analyze_file(w.schems("plain")));
    EXPECT_EQ(bc.building.at(w.schems("plain")).record.nodenames,
              std::vector<std::string>{"default:stone"});
    // A read that fails stores nothing and keeps an entry already there.
    w.hs().build_chest->add_building(w.schems("gone"), BuildingEntry{});
    w.hs().build_chest->building.at(w.schems("gone")).record.scm = "gone";
    EXPECT_FALSE(w.hs().analyze_file(w.schems("gone"), {}, false, d));
    EXPECT_EQ(bc.building.at(w.schems("gone")).record.scm, "gone");
    EXPECT_FALSE(w.hs().analyze_file(w.schems("never")));
    EXPECT_FALSE(bc.building.contains(w.schems("never")));
}

// A package reading buildings while it loads: an entry under its name for each building read
// with a display name, none for one read without it or without a file.
class BuildingReader : public Package {
public:
    explicit BuildingReader(Game& game) : Package(game) {}
    void load() override {
        // The lookup needs handle_schematics to be loaded already, which the dependency given with
        // the "reader" entry below states.
        HandleSchematics& hs = game().get<HandleSchematics>();
        BuildingData named;
        named.scm = "the well";
        hs.analyze_file("mods/handle_schematics/schematics/well_0_0", {}, false, named);
        hs.analyze_file("mods/handle_schematics/schematics/garden_0_0");
        BuildingData lost;
        lost.scm = "lost";
        hs.analyze_file("mods/handle_schematics/schematics/nothing_here", {}, false, lost);
    }
};

TEST(AnalyzeFile, MenuEntriesOnlyForNamedBuildingsReadWhileLoading) {
    TestGame g{TestGameOptions{}};
    std::vector<PackageEntry> order;
    // Packages that depend on handle_schematics are left out, but not handle_schematics itself.
    // The reader goes last.
    for (PackageEntry& e : game_packages())
        if (std::find(e.depends.begin(), e.depends.end(), HandleSchematics::NAME) == e.depends.end())
            order.push_back(std::move(e));
    order.push_back(package_entry<BuildingReader>("reader", {.depends = {"handle_schematics"}}));
    g.game().load(order);
    const BuildChest& bc = *g.game().get<HandleSchematics>().build_chest;
    const MenuNode* mine = bc.find({"main", "reader", "reader"});
    ASSERT_TRUE(mine);
    // One child out of three reads: the garden had no display name and "lost" had no file.
    ASSERT_EQ(mine->children.size(), 1u);
    const MenuNode* well = mine->child("the well");
    ASSERT_TRUE(well);
    EXPECT_TRUE(well->child("mods/handle_schematics/schematics/well_0_0"));
    EXPECT_TRUE(bc.building.at("mods/handle_schematics/schematics/garden_0_0").has_size());
    EXPECT_FALSE(bc.building.contains("mods/handle_schematics/schematics/nothing_here"));
}

TEST(FakeVm, SetNodeAt) {
    WorldGame w;
    Binfo r = w.hs().create_fake_vm(3, 2, 4);
    EXPECT_EQ(r.size, (Pos{3, 2, 4}));
    EXPECT_EQ(r.sizey, 2);
    EXPECT_EQ(r.yoff, 1);
    EXPECT_TRUE(r.is_fake_vm);
    HandleSchematics::FakeNode bed{"beds:bed_top", std::nullopt};
    w.hs().fake_vm_set_node_at(r, {1, 1, 1}, bed);
    // The orientation was unset; the call fills in 0 through the reference, so the caller's node
    // changes.
    EXPECT_EQ(bed.param2, 0);
    w.hs().fake_vm_set_node_at(r, {1, 1, 1}, bed);
    // Both calls hit the same cell, yet two beds are counted: the count follows calls, not
    // occupied cells.
    EXPECT_EQ(r.bed_count, 2);
    HandleSchematics::FakeNode chest{"default:chest", 3};
    const Binfo before = r;
    // These lie one step outside the 3 x 2 x 4 box: z too low, z too high, x too low, y too high.
    // The name table must stay as it was too, so the position has to be refused before the name is
    // added.
    for (Pos p : {Pos{1, 1, 0}, Pos{1, 1, 5}, Pos{0, 1, 1}, Pos{1, 3, 1}}) {
        w.hs().fake_vm_set_node_at(r, p, chest);
        EXPECT_EQ(r.nodenames, before.nodenames);
        EXPECT_EQ(r.cells, before.cells);
    }
    w.hs().fake_vm_set_node_at(r, {3, 2, 4}, chest);
    // Number 2 directly follows the bed's 1, so the four refused calls left no name behind.
    EXPECT_EQ(r.cell(3, 2, 4), 2);
    EXPECT_EQ(r.param2[r.index(3, 2, 4)], 3);
    EXPECT_EQ(r.on_constr, std::vector<std::string>{"default:chest"});
}

}  // namespace
}  // namespace tessera::handle_schematics::testing
