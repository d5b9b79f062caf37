/*
 * Places hand-made and saved buildings in a test world, then compares the blocks and metadata
 * found there with what the record asked for. Most tests fill a PlaceRequest and pass it to
 * place_building_from_file_or_cache, which returns nullopt on success and the refusal text
 * otherwise. A request with binfo uses that record directly, while one without it takes the
 * building from the file named by building_name. With scaffolding_only set, marker blocks stand in
 * for the building, and the chest at plotmarker_pos receives the materials and the counts of
 * blocks to place and dig.
 */
#include <gtest/gtest.h>

#include "engine/content/inventory.h"
#include "engine/core/serialize.h"
#include "engine/server/routines.h"
#include "engine/ui/privileges.h"
#include "engine/world/node_meta.h"
#include "mods/handle_schematics/tests/files_fixture.h"
#include "mods/handle_schematics/tests/placement_fixture.h"

namespace tessera::handle_schematics {
namespace {

using testing::PlacementTest;
using testing::record_of;
using testing::WorldGame;

// Cells are addressed from 1, and a cell's value is the 1-based position of its name in nodenames,
// so the 1 written here means `name`. A value of 0 would leave the cell empty.
Binfo solid(Pos size, const std::string& name) {
    Binfo b = record_of(size, {name});
    for (int z = 1; z <= size.z; ++z)
        for (int y = 1; y <= size.y; ++y)
            for (int x = 1; x <= size.x; ++x) b.set_cell(x, y, z, 1, 0);
    return b;
}

// The corners of the cells holding `name` in the box.
std::pair<Pos, Pos> extent_of(World& world, const std::string& name, Pos lo, Pos hi) {
    // The corners start inside out, so the first matching cell sets both. If nothing matches they
    // come back inverted and cannot equal any expected box, which makes the caller's comparison
    // fail.
    Pos min{1 << 20, 1 << 20, 1 << 20}, max{-(1 << 20), -(1 << 20), -(1 << 20)};
    for (int z = lo.z; z <= hi.z; ++z)
        for (int y = lo.y; y <= hi.y; ++y)
            for (int x = lo.x; x <= hi.x; ++x) {
                if (world.get_node({x, y, z}).name != name) continue;
                min = {std::min(min.x, x), std::min(min.y, y), std::min(min.z, z)};
                max = {std::max(max.x, x), std::max(max.y, y), std::max(max.z, z)};
            }
    return {min, max};
}

TEST_F(PlacementTest, TheFootprintComesFromTheTwoPositionsAtEveryTurn) {
    // A building 5 long in x and 4 in z.
    const Binfo b = solid({5, 2, 4}, "default:wood");
    struct Case {
        const char* rotate;
        Pos start, end;
    };
    // The caller passes positions whose sides are already swapped for a quarter turn. At "90" they
    // span x 10 to 13 and z 40 to 44, which is 4 by 5 for a record that is 5 by 4.
    const std::vector<Case> cases = {{"0", {10, 0, 20}, {14, 7, 23}},
                                     {"90", {10, 0, 40}, {13, 7, 44}},
                                     {"180", {10, 0, 60}, {14, 7, 63}},
                                     {"270", {10, 0, 80}, {13, 7, 84}}};
    for (const Case& c : cases) {
        PlaceRequest q{.start_pos = c.start, .end_pos = c.end, .building_name = "t",
                       .rotate = c.rotate, .binfo = &b};
        EXPECT_EQ(hs().place_building_from_file_or_cache(q), std::nullopt) << c.rotate;
        // The search reaches three cells past the expected box, so a block placed outside it would
        // widen the result. The cases lie far enough apart in z (23 + 3 against 40 - 3) that no
        // search meets another case's building.
        const auto [lo, hi] = extent_of(world(), "default:wood", c.start - Pos{3, 3, 3},
                                        c.end + Pos{3, 3, 3});
        EXPECT_EQ(lo, c.start) << c.rotate;
        // Only x and z of the end position bound the building. Its height comes from the record:
        // two layers from y 0 end at y 1, although end.y is 7.
        EXPECT_EQ(hi, (Pos{c.end.x, c.start.y + 1, c.end.z})) << c.rotate;
    }
    // The record itself keeps its own offset.
    EXPECT_EQ(b.yoff, 0);
}

TEST_F(PlacementTest, TheCallersRecordKeepsItsOffsetAndEveryPlacementStartsAtTheStart) {
    Binfo b = solid({1, 1, 1}, "default:wood");
    // An offset that would show if it were applied: the block would then land at y 7 instead of y
    // 10.
    b.yoff = -3;
    // The same record serves both placements, so a change left in it by the first could move the
    // second.
    for (Pos at : {Pos{0, 10, 0}, Pos{5, 10, 0}}) {
        PlaceRequest q{.start_pos = at, .end_pos = at, .building_name = "t", .binfo = &b};
        EXPECT_EQ(hs().place_building_from_file_or_cache(q), std::nullopt);
        EXPECT_EQ(name_at(at), "default:wood");
    }
    EXPECT_EQ(b.yoff, -3);
    EXPECT_EQ(b.scm, "t");
}

TEST_F(PlacementTest, RefusalsChangeNothing) {
    const Binfo b = solid({2, 2, 2}, "default:wood");
    // One single cell is protected, against everyone but "owner". The building itself fills only y
    // 0 and 1, so the refusal below depends on the check reaching past the placed blocks up to y
    // 3.
    g().server().routines().is_protected = [](Pos c, const std::string& name) {
        return c == Pos{1, 3, 1} && name != "owner";
    };
    struct Case {
        const char* what;
        PlaceRequest q;
        std::optional<std::string> error;
    };
    const Pos at{0, 0, 0};
    // The record is two wide, so its second column would stand at x = MAP_LIMIT, and the whole
    // placement is refused although the first column is still inside.
    const Pos edge{MAP_LIMIT - 1, 0, 0};
    const std::vector<Case> cases = {
        {"no name", {.start_pos = at, .end_pos = at + Pos{1, 1, 1}, .binfo = &b},
         "No file name given. Cannot find the schematic."},
        {"no file", {.start_pos = at, .end_pos = at, .building_name = "mods/no/such"},
         "Failed to import schematic. Only .qdf and .we are supported!"},
        {"beyond the map",
         {.start_pos = edge, .end_pos = edge + Pos{1, 1, 1}, .building_name = "t", .binfo = &b},
         "The building does not fit inside the map."},
        // The cell above the building, where an indicator could go, is asked too.
        {"protected",
         {.start_pos = at, .end_pos = at + Pos{1, 1, 1}, .building_name = "t", .binfo = &b,
          .player_name = "bob"},
         "Part of this area is protected."},
    };
    // These refusals have to run before the successful placement below, which puts wood at the
    // same start position and would make the "no wood here" check fail.
    for (const Case& c : cases) {
        EXPECT_EQ(hs().place_building_from_file_or_cache(c.q), c.error) << c.what;
        EXPECT_NE(name_at(c.q.start_pos), "default:wood") << c.what;
    }
    // The box that was refused to bob, now with the name the protection lets through. This shows
    // that the earlier refusal came from the player name and not from the place.
    PlaceRequest q{.start_pos = at, .end_pos = at + Pos{1, 1, 1}, .building_name = "t",
                   .binfo = &b, .player_name = "owner"};
    EXPECT_EQ(hs().place_building_from_file_or_cache(q), std::nullopt);
    EXPECT_EQ(name_at(at), "default:wood");
    // A holder of protection_bypass places on anybody's land.
    g().server().privileges().grant("bob", "protection_bypass");
    q.start_pos = q.end_pos = Pos{0, 2, 0};
    q.player_name = "bob";
    EXPECT_EQ(hs().place_building_from_file_or_cache(q), std::nullopt);
}

TEST_F(PlacementTest, CellsWithoutASectionAreMadePresentFirst) {
    const Binfo b = solid({3, 3, 3}, "default:wood");
    const Pos at{3000, 15, 3000};  // across section borders, never loaded
    PlaceRequest q{.start_pos = at, .end_pos = at + Pos{2, 2, 2}, .building_name = "t",
                   .binfo = &b};
    EXPECT_EQ(hs().place_building_from_file_or_cache(q), std::nullopt);
    // One extra cell is searched on each side, so both a missing outer layer and a stray block
    // next to the building would change the corners.
    const auto [lo, hi] = extent_of(world(), "default:wood", at - Pos{1, 1, 1}, at + Pos{3, 3, 3});
    EXPECT_EQ(lo, at);
    EXPECT_EQ(hi, (at + Pos{2, 2, 2}));
}

TEST_F(PlacementTest, RightHingedDoorsAreClosedAndGetTheirTop) {
    // Name 1 is the right-hinged door, name 2 the left-hinged one, and name 3 a plain block that
    // competes with the first door's top.
    Binfo b = record_of({2, 2, 1}, {"doors:door_wood_b", "doors:door_wood_a", "default:wood"});
    b.set_cell(1, 1, 1, 1, 0);
    b.set_cell(2, 1, 1, 2, 0);
    b.set_cell(1, 2, 1, 3, 0);  // the door's top would go here
    // An older two-cell door's flag must not turn it into a left-hinged one.
    g().emerge({0, 0, 0}, {1, 1, 0});
    // Written before the placement, so that the door's set-up meets metadata that is already
    // there.
    world().get_meta({0, 0, 0}).set_int("right", 1);
    PlaceRequest q{.start_pos = {0, 0, 0}, .end_pos = {1, 1, 0}, .building_name = "t",
                   .binfo = &b};
    ASSERT_EQ(hs().place_building_from_file_or_cache(q), std::nullopt);
    EXPECT_EQ(name_at({0, 0, 0}), "doors:door_wood_b");
    // State 2 is the value expected for a closed right-hinged door, in spite of the flag left
    // behind above.
    EXPECT_EQ(world().find_meta({0, 0, 0})->get_int("state"), 2);
    EXPECT_EQ(name_at({0, 1, 0}), "doors:hidden");
    EXPECT_EQ(param2_at({0, 1, 0}), 0);
    // The left-hinged part gets no set-up.
    EXPECT_EQ(name_at({1, 1, 0}), "air");
    // Either no metadata at all or metadata without "state" will do. What matters is that the
    // set-up for right-hinged doors did not run on this one.
    const NodeMeta* a = world().find_meta({1, 0, 0});
    EXPECT_TRUE(!a || !a->contains("state"));
}

TEST_F(PlacementTest, DirectModeEmptiesTheChestsList) {
    const Pos chest{0, 0, -2};
    set(chest, "default:chest");
    NodeMeta& meta = world().get_meta(chest);
    // Leftovers of an earlier scaffolding run: a list with a single slot, and four blocks still to
    // dig.
    meta.inventory().set_list("needed", {ItemStack::from_string("default:dirt 5")});
    meta.set_int("nodes_to_dig", 4);
    const Binfo b = solid({1, 1, 1}, "default:wood");
    PlaceRequest q{.start_pos = {0, 0, 0}, .end_pos = {0, 0, 0}, .building_name = "t",
                   .plotmarker_pos = chest, .binfo = &b};
    ASSERT_EQ(hs().place_building_from_file_or_cache(q), std::nullopt);
    const NodeMeta& after = *world().find_meta(chest);
    EXPECT_EQ(after.get_int("nodes_to_dig"), 0);
    EXPECT_EQ(after.get_int("nodes_to_place"), 0);
    // The list went in with one slot and comes out with 48, so it was laid out anew and not merely
    // emptied.
    EXPECT_EQ(after.inventory().get_size("needed"), 48u);
    EXPECT_TRUE(after.inventory().get_stack("needed", 0).empty());
}

TEST_F(PlacementTest, ScaffoldingListsWhatThePlayerBringsInTheChest) {
    // Three grass heights asked for as one item, a door's top asked for as nothing.
    Binfo b = record_of({5, 1, 1}, {"default:grass_1", "default:grass_3", "default:grass_5",
                                    "doors:hidden", "default:dirt_with_grass"});
    // Cell x of the record stands at world x - 1, so the dirt with grass, fifth in the row, ends
    // up at {4, 1, 0}.
    for (int x = 1; x <= 5; ++x) b.set_cell(x, 1, 1, static_cast<uint16_t>(x), 0);
    const Pos chest{0, 0, -2};
    set(chest, "default:chest");
    PlaceRequest q{.start_pos = {0, 1, 0}, .end_pos = {4, 1, 0}, .building_name = "t",
                   .scaffolding_only = true, .plotmarker_pos = chest, .binfo = &b};
    ASSERT_EQ(hs().place_building_from_file_or_cache(q), std::nullopt);
    const NodeMeta& meta = *world().find_meta(chest);
    std::vector<std::string> needed;
    for (const ItemStack& s : meta.inventory().get_list("needed"))
        if (!s.empty()) needed.push_back(s.to_string());
    // The stacks are compared in slot order: dirt comes first although its cell is last in the
    // row, and the three grass blocks share one stack.
    EXPECT_EQ(needed, (std::vector<std::string>{"default:dirt", "default:grass_1 3"}));
    // Three grass blocks and one dirt make 4. The fifth cell, the door's top, asks for nothing and
    // is not counted, and the cells are empty beforehand, so there is nothing to dig.
    EXPECT_EQ(meta.get_int("nodes_to_place"), 4);
    EXPECT_EQ(meta.get_int("nodes_to_dig"), 0);

    // What each scaffolding block says: the drop of dirt with grass.
    const std::string dirt = g().server().registry().find_item("default:dirt")->description;
    EXPECT_EQ(world().find_meta({4, 1, 0})->get_string("infotext"), "Needed: " + dirt);
    // The marker keeps the exact kind the building wants, while its infotext names the item the
    // player has to bring.
    EXPECT_EQ(world().find_meta({4, 1, 0})->get_string("node_wanted"), "default:dirt_with_grass");
    EXPECT_EQ(name_at({4, 1, 0}), SUPPORT_SETUP);
}

TEST_F(PlacementTest, OnlyFortyEightMaterialsAreListedAndCounted) {
    // Sixty plain kinds that are each brought as themselves.
    std::vector<std::string> kinds;
    // The filter keeps kinds that pass through every mapping unchanged: they drop themselves, are
    // provided as themselves and are not replaced by another kind. Sixty of them therefore mean
    // sixty different materials, with none merged or left out for another reason.
    for (const NodeDef* def : g().server().registry().all_nodes()) {
        if (kinds.size() == 60) break;
        if (def->drawtype != "normal" || def->drop.kind != DropSpec::Kind::Self || def->on_construct ||
            def->name.find(':') == std::string::npos || def->name.starts_with("handle_schematics:") ||
            hs().get_what_player_can_provide(def->name) != def->name ||
            hs().node_defined(def->name) != def)
            continue;
        kinds.push_back(def->name);
    }
    // With fewer kinds the limit of 48 might never be reached and the checks below would prove
    // nothing.
    ASSERT_EQ(kinds.size(), 60u);
    Binfo b = record_of({60, 1, 1}, kinds);
    for (int x = 1; x <= 60; ++x) b.set_cell(x, 1, 1, static_cast<uint16_t>(x), 0);
    const Pos chest{0, 0, -2};
    set(chest, "default:chest");
    PlaceRequest q{.start_pos = {0, 0, 0}, .end_pos = {59, 0, 0}, .building_name = "t",
                   .scaffolding_only = true, .plotmarker_pos = chest, .binfo = &b};
    ASSERT_EQ(hs().place_building_from_file_or_cache(q), std::nullopt);
    const NodeMeta& meta = *world().find_meta(chest);
    size_t listed = 0;
    for (const ItemStack& s : meta.inventory().get_list("needed")) listed += !s.empty();
    EXPECT_EQ(listed, 48u);
    EXPECT_EQ(meta.inventory().get_size("needed"), 48u);
    // Each kind is used once, so 48 listed materials stand for 48 blocks. The twelve blocks whose
    // material found no slot are left out of this count too.
    EXPECT_EQ(meta.get_int("nodes_to_place"), 48);
}

TEST_F(PlacementTest, DigHereIndicatorsTellWhatToDig) {
    // Two columns: one stone to dig below the building's top, three in the other.
    Binfo b = record_of({2, 3, 1}, {"default:wood"});
    // Only the lowest layer holds wood, with a different param2 in each column. The cells above
    // are empty in the record, so stone standing there has to go.
    b.set_cell(1, 1, 1, 1, 0);
    b.set_cell(2, 1, 1, 1, 5);
    set({0, 0, 0}, "default:stone");
    for (int y = 0; y < 3; ++y) set({1, y, 0}, "default:stone");
    const Pos chest{-3, 0, -2};
    set(chest, "default:chest");
    PlaceRequest q{.start_pos = {0, 0, 0}, .end_pos = {1, 2, 0}, .building_name = "t",
                   .scaffolding_only = true, .plotmarker_pos = chest, .binfo = &b};
    ASSERT_EQ(hs().place_building_from_file_or_cache(q), std::nullopt);
    struct Case {
        Pos at;
        const char* infotext;
        const char* dig_down;
        std::vector<WhatWhere> list;
    };
    const ContentId wood = id("default:wood");
    // Each list entry is height, wanted kind and wanted param2, from the bottom up. In the first
    // column the indicator stands at y 1, inside the building, and that cell is listed as air. In
    // the second it stands on three stones at y 3, above the building's top layer, so the list
    // ends at height 2.
    const std::vector<Case> cases = {
        {{0, 1, 0}, "Dig the block below.", "1", {{0, wood, 0}, {1, CONTENT_AIR, 0}}},
        {{1, 3, 0},
         "Dig 3 blocks down here.",
         "3",
         {{0, wood, 5}, {1, CONTENT_AIR, 0}, {2, CONTENT_AIR, 0}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(name_at(c.at), DIG_HERE) << pos_to_string(c.at);
        const NodeMeta* m = world().find_meta(c.at);
        ASSERT_TRUE(m) << pos_to_string(c.at);
        EXPECT_EQ(m->get_string("infotext"), c.infotext);
        EXPECT_EQ(m->get_string("dig_down"), c.dig_down);
        EXPECT_EQ(m->get_string("chest_pos"), "(-3,0,-2)");
        // The list is stored as text and read back as a table of tables, both counted from 1. The
        // size and order of the entries are part of the comparison below.
        std::optional<Value> list = deserialize(m->get_string("node_wanted_down_there"));
        ASSERT_TRUE(list && list->is_table());
        std::vector<WhatWhere> got;
        for (size_t i = 1; i <= list->list_size(); ++i) {
            const Value& e = list->get(Value(static_cast<int>(i)));
            got.push_back({static_cast<int>(e.get(Value(1)).as_number()),
                           static_cast<ContentId>(e.get(Value(2)).as_number()),
                           static_cast<uint8_t>(e.get(Value(3)).as_number())});
        }
        EXPECT_EQ(got, c.list) << pos_to_string(c.at);
    }
    // One stone in the first column and three in the second.
    EXPECT_EQ(world().find_meta(chest)->get_int("nodes_to_dig"), 4);
    // Stone is asked for as itself, though digging it gives cobble.
    hs().setup_scaffolding({{5, 0, 5}, id("default:stone"), 3, 0, {}});
    const NodeMeta* stone = world().find_meta({5, 0, 5});
    ASSERT_TRUE(stone);
    EXPECT_EQ(stone->get_string("infotext"),
              "Needed: " + g().server().registry().find_item("default:stone")->description);
    EXPECT_EQ(stone->get_string("node_wanted"), "default:stone");
    EXPECT_EQ(stone->get_int("param2_wanted"), 3);
}

TEST(PlaceFromFile, DirectModeRestoresTheSidecarScaffoldingDoesNot) {
    WorldGame w;
    World& world = w.game().server().world();
    w.game().emerge({-20, 0, -20}, {40, 20, 40});
    w.game().fill({0, 5, 0}, {2, 6, 1}, "default:stone");
    // The chest sits one step from the box's first corner on each axis, so in a copy that starts
    // at {20, 5, 0} it belongs at {21, 6, 1}.
    ASSERT_TRUE(world.set_node({1, 6, 1}, Node{"default:chest", 0, 0}));
    world.get_meta({1, 6, 1}).set_string("infotext", "saved chest");
    ASSERT_TRUE(w.hs().create_schematic_with_meta({0, 5, 0}, {2, 6, 1}, "saved_0_0"));
    // Without this sidecar the saved infotext could not come back, so the test stops here if it
    // was not written.
    ASSERT_TRUE(w.present("saved_0_0.meta"));

    // No binfo is given, so the building has to come from the schematic saved above.
    PlaceRequest q{.start_pos = {20, 5, 0}, .end_pos = {22, 6, 1},
                   .building_name = w.schems("saved_0_0")};
    ASSERT_EQ(w.hs().place_building_from_file_or_cache(q), std::nullopt);
    EXPECT_EQ(world.get_node({21, 6, 1}).name, "default:chest");
    ASSERT_TRUE(world.find_meta({21, 6, 1}));
    EXPECT_EQ(world.find_meta({21, 6, 1})->get_string("infotext"), "saved chest");

    // Up in the air, so that every cell takes scaffolding.
    q.start_pos = {30, 15, 0};
    q.end_pos = {32, 16, 1};
    q.scaffolding_only = true;
    ASSERT_EQ(w.hs().place_building_from_file_or_cache(q), std::nullopt);
    EXPECT_EQ(world.get_node({31, 16, 1}).name, SUPPORT_SETUP);
    // The marker still records the chest as the wanted block, but its infotext is the marker's own
    // and not the one from the sidecar.
    EXPECT_EQ(world.find_meta({31, 16, 1})->get_string("node_wanted"), "default:chest");
    EXPECT_NE(world.find_meta({31, 16, 1})->get_string("infotext"), "saved chest");
}

// A building placed and the same box saved again give the same building.
TEST(PlaceFromFile, PlacingAndSavingTheBoxGivesTheBuildingBack) {
    WorldGame w;
    HandleSchematics& hs = w.hs();
    Binfo b = record_of({3, 2, 2}, {"default:wood", "default:tree", "default:cobble"});
    // The name repeats every 3 cells and the param2 every 4, so each of the 12 cells carries a
    // different pair. Two cells swapped while placing, saving or reading would therefore be
    // noticed.
    uint16_t n = 0;
    for (int z = 1; z <= 2; ++z)
        for (int y = 1; y <= 2; ++y)
            for (int x = 1; x <= 3; ++x, ++n)
                b.set_cell(x, y, z, static_cast<uint16_t>(n % 3 + 1), static_cast<uint8_t>(n % 4));
    w.game().emerge({0, 0, 0}, {10, 10, 10});
    PlaceRequest q{.start_pos = {2, 3, 2}, .end_pos = {4, 4, 3}, .building_name = "t",
                   .binfo = &b};
    ASSERT_EQ(hs.place_building_from_file_or_cache(q), std::nullopt);
    ASSERT_TRUE(hs.create_schematic_with_meta({2, 3, 2}, {4, 4, 3}, "again_0_0"));
    std::optional<Binfo> back = hs.analyze_qdf_file(w.schems("again_0_0"));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size, b.size);
    for (int z = 1; z <= 2; ++z)
        for (int y = 1; y <= 2; ++y)
            for (int x = 1; x <= 3; ++x) {
                // 0 marks an empty cell and would wrap around in the subtraction below, so it has
                // to stop the test first.
                ASSERT_NE(back->cell(x, y, z), 0);
                // Names are compared and not cell values, since the file may number its names in
                // another order than the hand-made record.
                EXPECT_EQ(back->nodenames[back->cell(x, y, z) - 1u], b.nodenames[b.cell(x, y, z) - 1u]);
                EXPECT_EQ(back->param2[back->index(x, y, z)], b.param2[b.index(x, y, z)]);
            }
}

// Markers must be removable by a player with bare hands, yet yield no item and stay out of the
// creative inventory.
TEST_F(PlacementTest, TheScaffoldingKindsAreForPlacementsOnly) {
    for (const char* name : {SUPPORT, SUPPORT_SETUP, DIG_HERE}) {
        const NodeDef* def = hs().registered_node(name);
        ASSERT_TRUE(def) << name;
        EXPECT_GT(def->group("not_in_creative_inventory"), 0) << name;
        EXPECT_GT(def->group("oddly_breakable_by_hand"), 0) << name;
        EXPECT_TRUE(g().drops(name).empty()) << name;
    }
}

}  // namespace
}  // namespace tessera::handle_schematics
