/*
 * Registers furniture definitions through the fixture's register_piece and checks what they turn
 * into: a node kind read back from the registry, and the handlers attached to it. Most tests fill
 * a FurnitureDef, register it under a bare name and look it up again as "dwellkit:" plus that
 * name. Handlers run either through the world and a player's actions or by a direct call to the
 * kind's callback, which lets a test pass a facing of its choice. The last test stands outside the
 * fixture class and builds its own game, because it varies the settings the game starts with.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "mods/default/default.h"
#include "mods/dwellkit_modpack/dwellkit_common/tests/dwellkit_fixture.h"
#include "mods/screwdriver/screwdriver.h"

namespace tessera::dwellkit_common {
namespace {

class RegistrationTest : public ::testing::Test, public DwellkitFixture {
protected:
    // Looks a kind up by its full name. A missing kind is recorded as a failure and "air" is
    // returned instead, so the caller's later checks still read a valid reference rather than a
    // null pointer.
    const NodeDef& kind(const std::string& name) {
        const NodeDef* def = reg().find_node(name);
        EXPECT_NE(def, nullptr) << name;
        return def ? *def : *reg().find_node("air");
    }
};

// Each row registers one definition and compares three fields of the result. A drawtype of
// "normal" gives way to "mesh" or "nodebox" when a mesh or a box is set, and the mesh wins if both
// are: "mesh_and_box" ends as "mesh". Another drawtype stays even with a mesh, as in
// "given_style". An open paramtype2 becomes "facedir" except for the plant, framed glass, rail and
// fire rows, where it stays empty.
TEST_F(RegistrationTest, DefaultsFillOnlyWhatTheDefinitionLeavesOpen) {
    // Rows fill these members by position: the name, four inputs, the box flag, then three
    // expected values. Several neighbours are strings, so reordering them would still compile
    // while swapping inputs and expectations.
    struct Case {
        const char* name;
        std::string drawtype, mesh, paramtype2, paramtype;
        bool with_box;
        std::string want_drawtype, want_paramtype2, want_paramtype;
    };
    // clang-format off
    const Case cases[] = {
        // name              drawtype    mesh     p2         p      box    -> drawtype   p2  p
        {"mesh_and_box",     "normal",   "a.obj", "",        "",    true,  "mesh",     "facedir", "light"},
        {"box_only",         "normal",   "",      "",        "",    true,  "nodebox",  "facedir", "light"},
        {"plain",            "normal",   "",      "",        "",    false, "normal",   "facedir", "light"},
        {"given_style",      "glasslike","a.obj", "",        "",    false, "glasslike","facedir", "light"},
        {"given_modes",      "normal",   "",      "wallmounted","none", false, "normal", "wallmounted", "none"},
        {"plant",            "plantlike","",      "",        "",    false, "plantlike","",        "light"},
        {"plant_turned",     "plantlike","",      "meshoptions","", false, "plantlike","meshoptions","light"},
        {"framed_glass",     "glasslike_framed","", "",      "",    false, "glasslike_framed", "", "light"},
        {"rail",             "raillike", "",      "",        "",    false, "raillike", "",        "light"},
        {"fire",             "firelike", "",      "",        "",    false, "firelike", "",        "light"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The checks below are the same lines for each row, so the trace is what tells which row
        // failed.
        SCOPED_TRACE(c.name);
        FurnitureDef def;
        def.drawtype = c.drawtype;
        def.mesh = c.mesh;
        def.paramtype2 = c.paramtype2;
        def.paramtype = c.paramtype;
        // Left unset, not set to an empty box, for the other rows: "plain" has neither mesh nor
        // box and so must stay "normal".
        if (c.with_box) def.node_box = dk().nodebox.slab_y(0.5);
        register_piece(c.name, def);
        // The row name doubles as the piece name, so a new row needs a name no other row uses.
        const NodeDef& k = kind(std::string("dwellkit:") + c.name);
        EXPECT_EQ(k.drawtype, c.want_drawtype);
        EXPECT_EQ(k.paramtype2, c.want_paramtype2);
        EXPECT_EQ(k.paramtype, c.want_paramtype);
    }
}

// The prefix and the owner are separate things. The kind is found under "dwellkit:", while the
// registry names "dwellkit_test" as the package that registered it.
TEST_F(RegistrationTest, TheNameIsTheFamilysWhicheverPackageRegisters) {
    FurnitureDef def;
    def.description = "Lamp";
    register_piece("lamp", def);
    EXPECT_EQ(reg().owner_of("dwellkit:lamp"), "dwellkit_test");
    EXPECT_EQ(kind("dwellkit:lamp").description, "Lamp");
}

// Registration has to work on a copy. The same definition is registered twice with only the
// description changed, so fields moved out or wrapped in place by the first call would show up in
// the second piece or in the checks on `def`.
TEST_F(RegistrationTest, OneTableGivesIndependentKindsAndKeepsItsFrameworkFields) {
    FurnitureDef def;
    def.description = "Cabinet";
    def.inventory = InventoryDef{.size = 8};
    def.infotext = "A cabinet";
    def.expand = Expand{.top = "placeholder"};
    int unexpanded = 0;
    // What the callback does is irrelevant here; it only has to be non-empty so that the test can
    // see the field is still set after both registrations.
    def.after_unexpand = [&unexpanded](Pos) { ++unexpanded; };
    register_piece("cabinet_a", def);
    def.description = "Other cabinet";
    register_piece("cabinet_b", def);

    // ASSERT, not EXPECT, because the next line dereferences the inventory.
    ASSERT_TRUE(def.inventory && def.expand && def.after_unexpand && def.infotext);
    EXPECT_EQ(def.inventory->size, 8);
    EXPECT_FALSE(def.on_construct);  // the wrappers went into the copies only
    EXPECT_FALSE(def.on_place);
    EXPECT_EQ(kind("dwellkit:cabinet_a").description, "Cabinet");
    EXPECT_EQ(kind("dwellkit:cabinet_b").description, "Other cabinet");
}

// The piece's own callback records what the metadata holds at the moment it runs. Anything the
// framework wrote later would be missing from that record.
TEST_F(RegistrationTest, ConstructionWritesInfoTextThenStorageThenRunsThePiecesOwn) {
    std::vector<std::string> seen;
    FurnitureDef def;
    def.infotext = "Nightstand";
    def.inventory = InventoryDef{.size = 6};
    def.on_construct = [&](Pos p) {
        const NodeMeta& m = meta(p);
        // Joins info text, size of "main" and whether "uidesc" exists, the last as 1 or 0. With
        // everything in place this gives "Nightstand|6|1".
        seen.push_back(m.get_string("infotext") + "|" +
                       std::to_string(m.inventory().get_size("main")) + "|" +
                       std::to_string(m.contains("uidesc")));
    };
    register_piece("nightstand", def);
    // Setting the node triggers construction; no player is involved.
    world().set_node({1, 0, 1}, Node{"dwellkit:nightstand"});
    // Comparing the whole vector also proves that the callback ran exactly once.
    EXPECT_EQ(seen, std::vector<std::string>{"Nightstand|6|1"});
    EXPECT_EQ(meta({1, 0, 1}).get_string("uidesc"),
              *Dwellkit::builtin_screen(6, g.game().get<default_::Default>()));
}

// The rotation handler depends on both the shape and the direction. A mesh that expands upward may
// turn (the clock), while a mesh that expands sideways (the desk) and an upward piece without a
// mesh (the fridge) refuse rotation.
TEST_F(RegistrationTest, ExpandInstallsRotationPlaceAndDigHandlersUnlessGiven) {
    FurnitureDef tall_mesh;
    tall_mesh.mesh = "clock.obj";
    tall_mesh.expand = Expand{.top = "placeholder"};
    register_piece("clock", tall_mesh);
    FurnitureDef long_mesh = tall_mesh;
    // Replacing the whole Expand drops the `top` copied from tall_mesh. Setting just `right` would
    // leave two directions, which registration rejects.
    long_mesh.expand = Expand{.right = "placeholder"};
    register_piece("desk", long_mesh);
    FurnitureDef tall_box;
    tall_box.expand = Expand{.top = "air"};
    register_piece("fridge", tall_box);

    const NodeDef& clock = kind("dwellkit:clock");
    using Answer = decltype(&screwdriver::Screwdriver::disallow);
    // std::function cannot be compared with a function, so this asks it for the stored pointer.
    // target() yields null when the function is empty or holds something of another type, such as
    // a lambda, hence the test of `held` first.
    auto answers_with = [](const NodeDef& def, Answer fn) {
        const Answer* held = def.on_rotate.target<Answer>();
        return held && *held == fn;
    };
    EXPECT_TRUE(answers_with(clock, &screwdriver::Screwdriver::rotate_simple));
    for (const char* name : {"dwellkit:desk", "dwellkit:fridge"})
        EXPECT_TRUE(answers_with(kind(name), &screwdriver::Screwdriver::disallow)) << name;
    EXPECT_TRUE(clock.on_place);
    EXPECT_TRUE(clock.after_dig_node);

    // A piece's own place callback stays; the dig handler and rotation still come.
    int own_places = 0;
    FurnitureDef own = tall_box;
    // Counts the call and hands the stack back without placing anything, so a node appearing in
    // the cell could only come from another handler.
    own.on_place = [&own_places](ItemStack st, const ObjectRef&, const PointedThing&) {
        ++own_places;
        return std::optional<ItemStack>(st);
    };
    register_piece("own_place", own);
    wield("ann", ItemStack("dwellkit:own_place"));
    place_on_floor("ann", {1, 0, 1});
    EXPECT_EQ(own_places, 1);
    // Still air: the expansion's place handler did not run in addition to the piece's own.
    EXPECT_EQ(node({1, 0, 1}).name, "air");
    EXPECT_TRUE(kind("dwellkit:own_place").after_dig_node);
    EXPECT_TRUE(kind("dwellkit:own_place").on_rotate);
}

// Each row places a piece with a different expansion, checks where the second cell landed, then
// calls the dig handler and checks that the second cell is gone.
TEST_F(RegistrationTest, ThePlaceHandlerFollowsTheExpansionsDirection) {
    struct Case {
        const char* name;
        Expand expand;
        Pos second;  // from the target, looking along +z
    };
    const Case cases[] = {
        {"up", Expand{.top = "dwellkit:upper"}, {0, 1, 0}},
        {"side", Expand{.right = "dwellkit:upper"}, {1, 0, 0}},
        {"ahead", Expand{.forward = "dwellkit:upper"}, {0, 0, 1}},
    };
    register_piece("upper", FurnitureDef{});
    // The offsets in the table hold for this facing alone. Right is +x and forward is +z only
    // while the player looks along +z.
    face("ann", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FurnitureDef def;
        def.expand = c.expand;
        register_piece(c.name, def);
        const Pos at{-1, 0, 1};
        // Two items, so that the single one left afterwards shows that filling two cells cost one
        // item.
        wield("ann", ItemStack(std::string("dwellkit:") + c.name, 2));
        place_on_floor("ann", at);
        // param1 is copied from the cell itself, so the comparison covers just the name and a
        // param2 of 0.
        EXPECT_EQ(node(at), (Node{std::string("dwellkit:") + c.name, node(at).param1, 0}));
        EXPECT_EQ(node(at + c.second).name, "dwellkit:upper");
        EXPECT_EQ(wielded("ann").count(), 1u);
        // Digging the piece takes its second cell with it.
        reg()
            .find_node(std::string("dwellkit:") + c.name)
            ->after_dig_node(at, node(at), meta(at), player("ann"));
        EXPECT_EQ(node(at + c.second).name, "air");
        // The handler was called directly, so the piece itself still stands. The next row places
        // at the same cell and needs it empty.
        world().remove_node(at);
    }
}

// One counter serves both pieces, so each step checks the running total as well as the cells. The
// steps build on one another and their order matters.
TEST_F(RegistrationTest, TheDigHandlerLeavesTheSidesAloneAboveFacingThree) {
    int unexpanded = 0;
    register_piece("upper", FurnitureDef{});
    FurnitureDef def;
    def.expand = Expand{.right = "dwellkit:upper"};
    def.after_unexpand = [&unexpanded](Pos) { ++unexpanded; };
    register_piece("bench", def);
    FurnitureDef tall;
    tall.expand = Expand{.top = "dwellkit:upper"};
    tall.after_unexpand = def.after_unexpand;
    register_piece("tower", tall);

    const Pos at{0, 0, 2};
    // Calls the handler with a made-up old node, so any param2 can be tried. The piece is never
    // set at `at`; the neighbours are what the test sets up and inspects.
    const auto dig = [&](const std::string& name, uint8_t param2) {
        reg().find_node(name)->after_dig_node(at, Node{name, 0, param2}, meta(at), player("ann"));
    };
    // Facing 4 (pointing up): no side is tested and the callback does not run.
    world().set_node(at + Dwellkit::fdir_to_right[0], Node{"dwellkit:upper"});
    dig("dwellkit:bench", 4);
    EXPECT_EQ(node(at + Dwellkit::fdir_to_right[0]).name, "dwellkit:upper");
    EXPECT_EQ(unexpanded, 0);
    // The cell above is tested whatever the facing.
    world().set_node(at.above(), Node{"dwellkit:upper"});
    dig("dwellkit:tower", 7);
    EXPECT_EQ(node(at.above()).name, "air");
    EXPECT_EQ(unexpanded, 0);
    // Facing 1: the right-hand cell of that facing goes, then the callback runs.
    world().set_node(at + Dwellkit::fdir_to_right[1], Node{"dwellkit:upper"});
    // Both candidate cells are filled so that the test can tell a handler that follows the facing
    // from one that uses entry 0 regardless.
    world().set_node(at + Dwellkit::fdir_to_right[0], Node{"dwellkit:upper"});
    dig("dwellkit:bench", 1);
    EXPECT_EQ(node(at + Dwellkit::fdir_to_right[1]).name, "air");
    EXPECT_EQ(node(at + Dwellkit::fdir_to_right[0]).name, "dwellkit:upper");
    EXPECT_EQ(unexpanded, 1);
    // Another kind above a top-expanding piece stays.
    world().set_node(at.above(), Node{"default:stone"});
    dig("dwellkit:tower", 0);
    EXPECT_EQ(node(at.above()).name, "default:stone");
}

// Registration has to fail before anything reaches the registry. That matters most for the
// lockable row, where a locked twin could otherwise be left behind without its piece.
TEST_F(RegistrationTest, DefinitionsTheFrameworkCannotServeStopTheLoadNamingPackageAndPiece) {
    struct Case {
        const char* what;
        FurnitureDef def;
    };
    FurnitureDef two_ways;
    two_ways.expand = Expand{.top = "placeholder", .right = "placeholder"};
    FurnitureDef no_way;
    // An Expand that is present but names no direction, which is different from leaving `expand`
    // unset.
    no_way.expand = Expand{};
    FurnitureDef odd_size;
    odd_size.inventory = InventoryDef{.size = 9};
    FurnitureDef odd_locked;
    odd_locked.inventory = InventoryDef{.size = 10, .lockable = true};
    for (const Case& c : {Case{"two directions", two_ways}, Case{"no direction", no_way},
                          Case{"size without a screen", odd_size},
                          Case{"lockable size without a screen", odd_locked}}) {
        SCOPED_TRACE(c.what);
        // Caught by hand instead of with EXPECT_THROW, because the message has to be searched for
        // the package and the full piece name.
        try {
            register_piece("broken", c.def);
            ADD_FAILURE() << "registered";
        } catch (const RegistrationError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("dwellkit_test"), std::string::npos) << text;
            EXPECT_NE(text.find("dwellkit:broken"), std::string::npos) << text;
        }
        EXPECT_FALSE(reg().is_known("dwellkit:broken"));
        EXPECT_FALSE(reg().is_known("dwellkit:broken_locked"));
    }
    // With its own screen any size will do.
    odd_size.inventory->uidesc = "size[9,9]list[context;main;0,0;9,1;]";
    // The size refused above is accepted now that the definition brings its own screen, and that
    // text is stored unchanged.
    register_piece("nine", odd_size);
    world().set_node({1, 0, 1}, Node{"dwellkit:nine"});
    EXPECT_EQ(meta({1, 0, 1}).get_string("uidesc"), "size[9,9]list[context;main;0,0;9,1;]");
    EXPECT_EQ(meta({1, 0, 1}).inventory().get_size("main"), 9u);
}

TEST_F(RegistrationTest, SharedLooksItemsAndRecipes) {
    EXPECT_EQ(dk().plain_wood, [] {
        Tile t("dwellkit_generic_wood_plain.png");
        t.color = "#a76820";
        return t;
    }());
    // The same texture as plain_wood, but without a colour.
    EXPECT_EQ(dk().white_wood, Tile("dwellkit_generic_wood_plain.png"));
    EXPECT_EQ(dk().lux_wood.name, "dwellkit_generic_wood_luxury.png");
    EXPECT_EQ(dk().lux_wood.color, "#643f23");
    EXPECT_EQ(dk().color_black, "#303030");
    EXPECT_EQ(dk().color_med_grey, "#a0a0a0");
    EXPECT_EQ(dk().modpath, g.game().package_folder("dwellkit_common").string());
    EXPECT_NE(dk().modpath.find("dwellkit_modpack/dwellkit_common"), std::string::npos);

    EXPECT_EQ(reg().find_item("dwellkit:drawer_small")->description, "Small Wooden Drawer");
    EXPECT_EQ(reg().owner_of("dwellkit:roof_tile_terracotta"), "dwellkit_common");
    EXPECT_EQ(g.cook("vuviv_irozudedo:terracotta_base").item.name(),
              "dwellkit:roof_tile_terracotta");
    // An item string without a number means a count of one, so this recipe yields a single shingle
    // item, against 12 for the wooden one below.
    EXPECT_EQ(g.craft({{"dwellkit:roof_tile_terracotta", "dwellkit:roof_tile_terracotta"},
                       {"dwellkit:roof_tile_terracotta", "dwellkit:roof_tile_terracotta"}})
                  .item.to_string(),
              "dwellkit:shingles_terracotta");
    // Both mirror images of the wooden shingle grid.
    EXPECT_EQ(g.craft({{"default:stick", "default:wood"}, {"default:wood", "default:stick"}})
                  .item.to_string(),
              "dwellkit:shingles_wood 12");
    EXPECT_EQ(g.craft({{"default:wood", "default:stick"}, {"default:stick", "default:wood"}})
                  .item.to_string(),
              "dwellkit:shingles_wood 12");
    EXPECT_DOUBLE_EQ(g.burn("dwellkit:shingles_wood"), 30);
    // Old worlds' second cells load as plain air.
    EXPECT_EQ(reg().resolve("dwellkit:expansion_placeholder"), "air");
}

// Settings are handed over when the game is built, so each row makes a fresh TestGame.
TEST(DwellkitLoad, TheLoadLineIsWrittenOnlyWhileLogModIsTrue) {
    for (const auto& [value, logged] :
         std::vector<std::pair<std::string, bool>>{{"", false}, {"false", false}, {"true", true}}) {
        SCOPED_TRACE(value);
        std::vector<std::pair<std::string, std::string>> settings;
        // An empty value adds no entry, so the first row covers the setting being absent, not
        // merely false.
        if (!value.empty()) settings.emplace_back("log_mod", value);
        TestGame g({.packages = FRAMEWORK_PACKAGES, .settings = settings});
        EXPECT_EQ(g.logged("[DwellKit API] Loaded!"), logged);
    }
}

}  // namespace
}  // namespace tessera::dwellkit_common
