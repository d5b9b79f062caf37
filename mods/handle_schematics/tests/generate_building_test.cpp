#include <gtest/gtest.h>

#include <map>

#include "engine/content/registry.h"
#include "mods/handle_schematics/tests/fixture.h"
#include "mods/handle_schematics/tests/placement_fixture.h"

namespace tessera::handle_schematics {
namespace {

using testing::PlacementTest;
using testing::record_of;
using testing::whole_game;

TEST(ContentIdReplaced, FollowsTheStepsToABlockKindOrAir) {
    TestGame& g = whole_game();
    HandleSchematics& hs = testing::package_of(g);
    Registry& reg = g.server().registry();
    // An alias of the game whose target is a block kind.
    std::string alias, alias_target;
    for (const auto& [a, t] : reg.aliases())
        if (hs.registered_node(t) && !reg.aliases().count(t) && !hs.global_replacement_table.count(t)) {
            alias = a;
            alias_target = t;
            break;
        }
    ASSERT_FALSE(alias.empty());
    ReplacementList list = {{"default:stone", "default:cobble"},
                            {"default:wood", alias},
                            {"default:brick", "test:nothing"},
                            {"default:sand", "air"}};
    const ReplacementsTable table = hs.get_replacement_table(list);
    struct Case {
        std::string name, expected;
    };
    const std::vector<Case> cases = {
        {"", "ignore"},
        {"default:stone", "default:cobble"},  // the table's target
        {"default:wood", alias_target},       // then one alias step
        {"default:brick", "default:brick"},   // a target that is no kind: back to the asked name
        {alias, alias_target},                // an asked alias
        {"doors:door_wood_b_1", "doors:door_wood_a"},  // the global table
        {"doors:door_wood_t_2", "doors:hidden"},
        {"default:sand", "air"},
        {"test:nothing", "air"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reg.name_of(hs.get_content_id_replaced(c.name, table)), c.expected) << c.name;
}

TEST(CidTable, EntriesFollowTheReplacementsAndMissingKindsAreAir) {
    TestGame& g = whole_game();
    HandleSchematics& hs = testing::package_of(g);
    Registry& reg = g.server().registry();
    ReplacementList list = {{"default:dirt", "default:stone"}};
    const CidTable cid = hs.get_cid_table(hs.get_replacement_table(list));
    EXPECT_EQ(cid.c_air, CONTENT_AIR);
    EXPECT_EQ(cid.c_ignore, CONTENT_IGNORE);
    EXPECT_EQ(reg.name_of(cid.c_dirt), "default:stone");
    EXPECT_EQ(reg.name_of(cid.c_dirt_with_grass), "default:dirt_with_grass");
    EXPECT_EQ(reg.name_of(cid.c_torch_ceiling), "default:torch_ceiling");
    EXPECT_EQ(reg.name_of(cid.c_sign), "default:sign_wall_wood");  // an alias
    EXPECT_EQ(cid.c_plotmarker, CONTENT_AIR);
    EXPECT_EQ(cid.c_chest_ash, CONTENT_AIR);
    EXPECT_EQ(cid.c_msnow[0], CONTENT_AIR);
    EXPECT_FALSE(cid.c_ethereal_clay_red);
    // Only registered chests count as chest-like, never air.
    std::vector<std::string> chests;
    for (ContentId c : cid.chest_like()) chests.push_back(reg.name_of(c));
    EXPECT_EQ(chests, (std::vector<std::string>{"default:chest", "default:bookshelf",
                                                "default:chest_locked"}));
}

// The six cells of a 3 x 1 x 2 building, each its own kind, land where a quarter turn (+x to
// -z, +z to +x) of the building mirrored on request puts them, at every turn.
TEST_F(PlacementTest, CellsLandWhereTheTurnAndTheMirrorPutThem) {
    const std::vector<std::string> kinds = {"default:stone",      "default:cobble",
                                            "default:wood",       "default:junglewood",
                                            "default:pine_wood",  "default:brick"};
    Binfo b = record_of({3, 1, 2}, kinds);
    for (int x = 1; x <= 3; ++x)
        for (int z = 1; z <= 2; ++z) b.set_cell(x, 1, z, static_cast<uint16_t>((z - 1) * 3 + x), 0);
    struct Mirror {
        const char* what;
        bool mirror;
        std::optional<int> axis;
    };
    const std::vector<Mirror> mirrors = {{"none", false, {}}, {"x", true, 1}, {"z", true, {}}};
    int slot = 0;
    for (const Mirror& m : mirrors)
        for (int r = 0; r < 4; ++r) {
            b.axis = m.axis;
            const Pos origin{slot++ * 8, 0, 0};
            const bool odd = r % 2 == 1;
            PlacementPos pos{origin, r, odd ? 2 : 3, odd ? 3 : 2, m.mirror, 0};
            write(pos, b);
            for (int x = 0; x < 3; ++x)
                for (int z = 0; z < 2; ++z) {
                    // The building's own cell, mirrored first, then turned r times.
                    int u = x, v = z, w = 3, d = 2;
                    if (m.mirror && m.axis == 1) u = 2 - u;
                    if (m.mirror && !m.axis) v = 1 - v;
                    for (int t = 0; t < r; ++t) {
                        const int nu = v, nv = w - 1 - u;
                        u = nu;
                        v = nv;
                        std::swap(w, d);
                    }
                    EXPECT_EQ(name_at(origin + Pos{u, 0, v}), kinds[static_cast<size_t>(z * 3 + x)])
                        << "mirror " << m.what << ", turn " << r << ", cell " << x << "," << z;
                }
            // Nothing beyond the footprint.
            EXPECT_EQ(name_at(origin + Pos{pos.bsizex, 0, 0}), "air");
            EXPECT_EQ(name_at(origin + Pos{0, 0, pos.bsizez}), "air");
        }
}

// Mirrored along both axes is a half turn, so a half turn more gives the building as stored.
TEST_F(PlacementTest, HalfTurnWithBothMirrorsWritesTheBuildingAsStored) {
    const std::vector<std::string> names = {"stairs:stair_wood", "default:torch_wall",
                                            "default:ladder_wood", "default:cobble"};
    Binfo b = record_of({3, 2, 2}, names);
    uint16_t n = 0;
    for (int z = 1; z <= 2; ++z)
        for (int y = 1; y <= 2; ++y)
            for (int x = 1; x <= 3; ++x, ++n)
                b.set_cell(x, y, z, static_cast<uint16_t>(n % 4 + 1),
                           static_cast<uint8_t>(n % 4 == 0 ? (n * 5) % 24 : n % 6));
    b.axis = 3;
    write({{0, 0, 0}, 2, 3, 2, true, 0}, b);
    for (int z = 1; z <= 2; ++z)
        for (int y = 1; y <= 2; ++y)
            for (int x = 1; x <= 3; ++x) {
                const Pos p{x - 1, y - 1, z - 1};
                EXPECT_EQ(name_at(p), names[b.cell(x, y, z) - 1u]) << pos_to_string(p);
                EXPECT_EQ(param2_at(p), b.param2[b.index(x, y, z)]) << pos_to_string(p);
            }
}

// The per-cell rule, one cell of a building over what the world holds, turned once.
TEST_F(PlacementTest, EachCellFollowsThePerCellRule) {
    struct Case {
        const char* what;
        std::string stored;  // "" : no block in the cell
        uint8_t stored_p2;
        std::string existing;
        bool keep_ground;
        std::string expected;
        uint8_t expected_p2;
    };
    const std::vector<Case> cases = {
        {"no block over stone", "", 0, "default:stone", false, "air", 0},
        {"dirt over stone", "default:dirt", 0, "default:stone", false, "default:stone", 0},
        {"dirt over air", "default:dirt", 0, "air", false, "default:dirt", 0},
        {"grass over stone, kept ground", "default:dirt_with_grass", 0, "default:stone", true,
         "default:stone", 0},
        {"grass over stone", "default:dirt_with_grass", 0, "default:stone", false,
         "default:dirt_with_grass", 0},
        {"grass over sand, acceptable", "default:dirt_with_grass", 0, "default:sand", false,
         "default:sand", 0},
        {"torch 0", "default:torch", 0, "air", false, "default:torch_ceiling", 0},
        {"torch 1", "default:torch", 1, "air", false, "default:torch", 1},
        {"torch 3, turned as a wall side", "default:torch", 3, "air", false,
         "default:torch_wall", 4},
        {"glass", "default:glass", 5, "air", false, "default:glass", 0},
        {"facing 30", "default:chest", 30, "air", false, "default:chest", 30},
        {"facing 0 turned", "default:chest", 0, "air", false, "default:chest", 1},
        {"wall side 7", "default:ladder_wood", 7, "air", false, "default:ladder_wood", 7},
        {"wall side 2 turned", "default:ladder_wood", 2, "air", false, "default:ladder_wood", 5},
        {"unknown name keeps the world's block, its byte unturned", "test:nothing", 3,
         "default:stone", false, "default:stone", 3},
        {"door part b where a is wanted", "doors:door_wood_b", 0, "doors:door_wood_a", false,
         "doors:door_wood_a", 1},
    };
    int slot = 0;
    for (const Case& c : cases) {
        const Pos origin{slot++ * 4, 0, 0};
        Binfo b = record_of({1, 1, 1}, {c.stored.empty() ? "default:cobble" : c.stored});
        if (!c.stored.empty()) b.set_cell(1, 1, 1, 1, c.stored_p2);
        const Pos cell = origin;
        set(cell, c.existing);
        write({origin, 1, 1, 1, false, 0}, b, false, c.keep_ground);
        EXPECT_EQ(name_at(cell), c.expected) << c.what;
        EXPECT_EQ(param2_at(cell), c.expected_p2) << c.what;
    }
    EXPECT_TRUE(g().logged("ERROR: Did not find a suitable replacement for test:nothing "
                           "(suggested but inexistant: test:nothing). Building: t."));
}

TEST_F(PlacementTest, OrientationModesFollowTheStoredNameAndTheKind) {
    // A stored stair turns as facing whatever it became; a kind without a mode keeps its byte.
    ASSERT_EQ(g().server().registry().find_node("default:cobble")->paramtype2, "");
    Binfo b = record_of({2, 1, 1}, {"stairs:stair_wood", "default:cobble"});
    b.set_cell(1, 1, 1, 1, 0);
    b.set_cell(2, 1, 1, 2, 3);
    write({{0, 0, 0}, 1, 1, 2, false, 0}, b, false, false,
          {{"stairs:stair_wood", "default:cobble"}});
    // At turn 1 the record's x runs along the world's -z.
    EXPECT_EQ(name_at({0, 0, 1}), "default:cobble");
    EXPECT_EQ(param2_at({0, 0, 1}), 1);  // facing 0 turned once
    EXPECT_EQ(name_at({0, 0, 0}), "default:cobble");
    EXPECT_EQ(param2_at({0, 0, 0}), 3);
}

// An older door's hinge variant is exchanged for its twin when mirrored, before the global
// table renames it; unmirrored it keeps its hinge.
TEST_F(PlacementTest, MirroredBuildingsTakeTheTwinOfAnOlderDoor) {
    Binfo b = record_of({1, 1, 1}, {"doors:door_wood_b_1"});
    b.set_cell(1, 1, 1, 1, 0);
    const auto plain = write({{0, 0, 0}, 0, 1, 1, false, 0}, b);
    EXPECT_EQ(name_at({0, 0, 0}), "doors:door_wood_a");
    EXPECT_EQ(plain.extra.door_a.size(), 1u);
    const auto mirrored = write({{4, 0, 0}, 0, 1, 1, true, 0}, b);
    EXPECT_EQ(name_at({4, 0, 0}), "doors:door_wood_b");
    EXPECT_EQ(mirrored.extra.door_b.size(), 1u);
    // Along z the door's facing is mirrored too.
    EXPECT_EQ(param2_at({4, 0, 0}), 2);
}

TEST_F(PlacementTest, FollowUpsAreRecordedOnceWhereTheirBlocksWereWritten) {
    Binfo b = record_of({5, 1, 1}, {"default:sapling", "default:chest", "doors:door_wood_a",
                                    "doors:door_wood_b", "beds:bed_top", "default:sign_wall"});
    for (int x = 1; x <= 5; ++x) b.set_cell(x, 1, 1, static_cast<uint16_t>(x), 0);
    b.nodenames.push_back("default:furnace");
    PlacementPos pos{{0, 0, 0}, 0, 5, 1, false, 7};
    testing::PlacementTest::Written w = write(pos, b);
    ASSERT_EQ(w.extra.trees.size(), 1u);
    EXPECT_EQ(w.extra.trees[0].pos, (Pos{0, 0, 0}));
    ASSERT_EQ(w.extra.chests.size(), 1u);
    EXPECT_EQ(w.extra.chests[0].pos, (Pos{1, 0, 0}));
    EXPECT_EQ(w.extra.chests[0].bpos_i, 7);
    EXPECT_EQ(w.extra.chests[0].typ_name, "default:chest");
    ASSERT_EQ(w.extra.door_a.size(), 1u);
    ASSERT_EQ(w.extra.door_b.size(), 1u);
    EXPECT_EQ(w.extra.door_b[0].pos, (Pos{3, 0, 0}));
    ASSERT_EQ(w.extra.beds.size(), 1u);
    EXPECT_TRUE(w.extra.signs.empty());
    // The chest has a construct callback: listed under the id written.
    ASSERT_TRUE(w.extra.on_constr.count(id("default:chest")));
    EXPECT_EQ(w.extra.on_constr.at(id("default:chest")), (std::vector<Pos>{{1, 0, 0}}));
    EXPECT_FALSE(w.missing);
}

// Records that do not hold together: the cells that cannot be read are no block, and
// nothing outside the buffer changes.
TEST_F(PlacementTest, BadRecordsAndLargeFootprintsWriteOnlyAirInsideTheBuffer) {
    Binfo b = record_of({2, 1, 1}, {"default:wood"});
    b.set_cell(1, 1, 1, 1, 0);
    b.set_cell(2, 1, 1, 9, 0);  // past the name list
    for (int x = 0; x < 6; ++x) set({x, 0, 0}, "default:stone");
    set({0, 0, 1}, "default:stone");
    // A footprint of 4 by 2 over a buffer that ends at x = 2.
    write({{0, 0, 0}, 0, 4, 2, false, 0}, b, false, false, {},
          std::pair{Pos{0, 0, 0}, Pos{2, 2, 2}});
    EXPECT_EQ(name_at({0, 0, 0}), "default:wood");
    EXPECT_EQ(name_at({1, 0, 0}), "air");
    EXPECT_EQ(name_at({2, 0, 0}), "air");  // beyond the record
    EXPECT_EQ(name_at({0, 0, 1}), "air");
    EXPECT_EQ(name_at({3, 0, 0}), "default:stone");  // beyond the buffer
    // No record, a record without cells, or a building that misses the buffer: nothing.
    Binfo empty;
    EXPECT_FALSE(write({{0, 0, 0}, 0, 1, 1, false, 0}, empty, true).missing);
    set({40, 0, 0}, "default:stone");
    const auto far = write({{40, 0, 0}, 0, 1, 1, false, 0}, b, true, false, {},
                           std::pair{Pos{0, 0, 0}, Pos{2, 2, 2}});
    EXPECT_FALSE(far.missing);
    EXPECT_EQ(name_at({40, 0, 0}), "default:stone");
}

}  // namespace
}  // namespace tessera::handle_schematics
