/*
 * Checks the dye tables, the colour recipes and the block callbacks against a running test game.
 * The fixture registers one node of the extended palette and one of the wall-side palette, both
 * wired to Palettor's callbacks, and the tests craft, dig, place and turn them. Expected indices
 * are written as plain numbers or sums, so a change in the numbering of colours shows up here.
 * Tests that need recipes or the split variants register them themselves.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/palettor/palettor.h"
#include "tests/support/test_game.h"

namespace tessera::palettor {
namespace {

// The placing step clicks the block below this one and expects the piece here.
constexpr Pos AT{1, 0, 1};

// The node callbacks capture the fixture and ask for the package when they run, so they rely on
// the fixture living as long as its game.
class PalettorTest : public ::testing::Test {
protected:
    PalettorTest()
        : g({.packages = {"player_api", "pockui", "default", "dye", "screwdriver", "palettor"}}) {
        g.arena("default:stone", 3, "ann").player.set_pos(Vec3{0, 0.5, 0});
        // Stays open to the end of the constructor and so covers both registrations.
        PackageScope scope(reg());
        NodeDef tile;
        tile.name = "test:tile";
        tile.paramtype2 = "color";
        tile.palette = "palettor_palette_extended.png";
        tile.groups = {{"cracky", 3}, {"oddly_breakable_by_hand", 1}};
        tile.on_construct = [this](Pos p) { pal().on_construct(p); };
        tile.on_dig = [this](Pos p, const Node& n, const ObjectRef& d) {
            return pal().on_dig(p, n, d);
        };
        reg().register_node(tile);
        // Has no on_construct, unlike the tile; the marking test relies on this node getting no
        // metadata.
        NodeDef curtain;
        curtain.name = "test:curtain";
        curtain.paramtype2 = "colorwallmounted";
        curtain.palette = "palettor_palette_colorwallmounted.png";
        curtain.groups = {{"oddly_breakable_by_hand", 1}};
        // The tile was registered without a move, so its callback is still there to copy.
        curtain.on_dig = tile.on_dig;
        curtain.after_place_node = [this](Pos p, const ObjectRef& pl, ItemStack& st,
                                          const PointedThing& pt) {
            return pal().fix_rotation(p, pl, st, pt);
        };
        curtain.on_rotate = [this](Pos p, const Node& n, const ObjectRef& u, int m, int np) {
            return pal().rotate_horizontal(p, n, u, m, np);
        };
        reg().register_node(curtain);
    }
    Palettor& pal() { return g.game().get<Palettor>(); }
    Registry& reg() { return g.server().registry(); }
    World& world() { return g.server().world(); }
    ObjectRef ann() { return g.player("ann"); }
    // Each next facing turns the yaw by minus a quarter turn, so facing 1 is -pi/2, and facing 3
    // is pi/2, the same direction as -3pi/2.
    void face(int facing) {
        static const double yaw[4] = {0, -1.5707963267948966, 3.141592653589793,
                                      1.5707963267948966};
        ann().set_look_horizontal(yaw[facing]);
        // A level look, so that the horizontal direction alone decides the facing.
        ann().set_look_vertical(0);
    }
    // Gives -1 for a colour that is not there, because 0 is a real index, that of white.
    int index(const std::string& dye, const std::string& palette) {
        const auto found = lookup(dye, palette);
        return found ? found->index : -1;
    }

    TestGame g;
};

TEST_F(PalettorTest, DyesFindTheirColourInEachPalette) {
    // Worked by hand from the rows: brown is dark_orange, row 6 and hue 1, so 16 + 72 + 1 = 89 in
    // the extended palette and 6 * 32 = 192 in the split one. dark_pink_s50 is row 7 and hue 11,
    // the last index, 111. The closing entries fail for different reasons: the prefix, the colour
    // name or the palette name.
    const struct {
        const char* dye;
        const char* palette;
        int index;  // -1: not in that palette
        const char* hue;
    } cases[] = {
        {"palettor:white", "extended", 0, ""},
        {"palettor:black", "extended", 4, ""},
        {"palettor:light_red", "extended", 16, ""},
        {"dye:red", "extended", 40, ""},
        {"palettor:yellow_s50", "extended", 54, ""},
        {"dye:brown", "extended", 89, ""},
        {"palettor:dark_pink_s50", "extended", 111, ""},
        {"palettor:white", "wallmounted", 0, ""},
        {"palettor:black", "wallmounted", 32, ""},
        {"palettor:red", "wallmounted", 40, ""},
        {"palettor:medium_red", "wallmounted", 48, ""},
        {"dye:dark_green", "wallmounted", 128, ""},
        {"palettor:dark_pink", "wallmounted", 248, ""},
        {"palettor:lime", "wallmounted", -1, ""},
        {"palettor:light_red", "wallmounted", -1, ""},
        {"palettor:red_s50", "wallmounted", -1, ""},
        {"palettor:light_red", "split", 0, "red"},
        {"palettor:red", "split", 64, "red"},
        {"palettor:dark_blue_s50", "split", 224, "blue"},
        {"palettor:grey", "split", 64, "grey"},
        {"palettor:brown", "split", 192, "orange"},
        {"dye:lime", "extended", -1, ""},  // no base dye of that name
        {"wool:red", "extended", -1, ""},
        {"palettor:mauve", "extended", -1, ""},
        {"palettor:red", "facedir", -1, ""},
    };
    for (const auto& c : cases) {
        // All cases share the same assertions, so the trace tells which one failed.
        SCOPED_TRACE(std::string(c.dye) + " in " + c.palette);
        const auto found = lookup(c.dye, c.palette);
        if (c.index < 0) {
            EXPECT_FALSE(found);
            continue;
        }
        // Stops here on a missing colour, since the next lines read through the optional.
        ASSERT_TRUE(found);
        EXPECT_EQ(found->index, c.index);
        EXPECT_EQ(found->hue, c.hue);
    }
}

// Each colour has its own place, and the place fits the bits its palette leaves to colour.
TEST_F(PalettorTest, EveryColourHasItsOwnIndexWithinItsPalettesBits) {
    std::set<int> extended, wall;
    std::set<std::pair<std::string, int>> split;
    int in_wall = 0;
    for (const std::string& name : colour_names()) {
        const std::string dye = "palettor:" + name;
        const int e = index(dye, "extended");
        // insert reports false for an index already taken, so one expression tests both range and
        // uniqueness.
        EXPECT_TRUE(e >= 0 && e < 256 && extended.insert(e).second) << name;
        // Colours this palette lacks are passed over here and accounted for by the total at the
        // end.
        if (const auto w = lookup(dye, "wallmounted")) {
            ++in_wall;
            // A multiple of 8 leaves the three bits of the wall side clear.
            EXPECT_TRUE(w->index % 8 == 0 && w->index < 256 && wall.insert(w->index).second)
                << name;
        }
        const auto sp = lookup(dye, "split");
        ASSERT_TRUE(sp) << name;
        // Uniqueness holds for hue and index together: red and blue both have 64, each in its own
        // variant.
        EXPECT_TRUE(sp->index % 32 == 0 && split.emplace(sp->hue, sp->index).second) << name;
    }
    // Five greys and nine hues in three shades make 5 + 27 = 32, which is all that five bits can
    // hold.
    EXPECT_EQ(in_wall, 32);
}

// The colour names the home-decoration pieces and their conversions write.
TEST_F(PalettorTest, TheNamesThePiecesUseAreKnown) {
    for (const char* name : {"white", "black", "grey", "dark_grey", "brown", "blue", "cyan",
                             "green", "dark_green", "magenta", "orange", "pink", "red", "violet",
                             "yellow", "dark_red", "medium_red", "medium_green", "medium_blue",
                             "medium_pink", "medium_violet", "medium_cyan", "medium_magenta"})
        EXPECT_GE(index(std::string("palettor:") + name, "wallmounted"), 0) << name;
    for (const char* name : {"white", "light_grey", "grey", "black", "red", "orange", "yellow",
                             "green", "blue", "violet", "pink", "yellow_s50", "red_s50",
                             "green_s50", "blue_s50"})
        EXPECT_GE(index(std::string("palettor:") + name, "extended"), 0) << name;
    // Asked for by its full name, the one under which the item behind "brown" is registered.
    EXPECT_TRUE(reg().find_item("palettor:dark_orange"));
}

TEST_F(PalettorTest, AnUnknownDyeGivesNothingAndOneWarning) {
    EXPECT_FALSE(pal().getpaletteidx("palettor:mauve", "wallmounted"));
    // The same pair once more: it is already remembered, so this call must stay silent.
    EXPECT_FALSE(pal().getpaletteidx("palettor:mauve", "wallmounted"));
    int warnings = 0;
    for (const std::string& line : g.log_lines())
        if (line.find("palettor:mauve") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
    // A known dye goes through the same method and comes back with its place and an empty hue.
    EXPECT_EQ(pal().getpaletteidx("palettor:red", "wallmounted"), (PaletteIndex{40, ""}));
}

// Every dye item can be made from the base dyes, step by step.
TEST_F(PalettorTest, EveryDyeItemIsMadeFromTheBaseDyes) {
    // Starts with the base dyes alone and collects whatever can be made from them.
    std::set<std::string> made;
    for (const char* base : {"white", "grey", "dark_grey", "black", "violet", "blue", "cyan",
                             "dark_green", "green", "yellow", "brown", "orange", "red",
                             "magenta", "pink"})
        made.insert(std::string("dye:") + base);
    const Crafting& c = g.server().crafting();
    // Passes repeat until one adds nothing. A single pass is not enough: light_red comes before
    // red in the list but needs it. The loop ends because the set only grows and the names are
    // finite.
    for (bool grew = true; grew;) {
        grew = false;
        for (const std::string& name : colour_names()) {
            const std::string item = "palettor:" + name;
            if (made.count(item)) continue;
            for (const CraftRecipe& r : c.get_all_craft_recipes(item)) {
                bool all = true;
                // A recipe counts only when all its ingredients are already in the set; one
                // missing item rules it out for this pass.
                for (const std::string& in : r.items) all = all && made.count(in);
                if (all) {
                    made.insert(item);
                    grew = true;
                    break;
                }
            }
        }
    }
    for (const std::string& name : colour_names()) {
        // A colour with no chain of recipes back to the base dyes fails here under its name.
        EXPECT_TRUE(made.count("palettor:" + name)) << name;
        EXPECT_EQ(reg().find_item("palettor:" + name)->group("dye"), 1) << name;
    }
    // The base dye's old name leads to the table's name for the same colour.
    EXPECT_EQ(g.craft({{"dye:brown"}}).item.name(), "palettor:dark_orange");
    EXPECT_EQ(g.craft({{"palettor:red", "palettor:white"}}).item.to_string(),
              "palettor:light_red 2");
    // The alias is resolved when the item string is read against the registry.
    EXPECT_EQ(ItemStack::from_string("palettor:brown", reg()).name(), "palettor:dark_orange");
}

TEST_F(PalettorTest, AColourRecipeGivesThePieceInTheDyesColour) {
    {
        PackageScope scope(reg(), "decor");
        // The neutral piece is also the output, which is what lets a curtain that has a colour be
        // dyed again further down.
        pal().register_color_craft({.output = "test:curtain",
                                    .palette = "wallmounted",
                                    .neutral_node = "test:curtain",
                                    .recipe = {"NEUTRAL_NODE", "MAIN_DYE"}});
        // Takes two curtains, so the number of pieces in the grid tells this recipe from the
        // first.
        pal().register_color_craft({.output = "test:tile",
                                    .palette = "extended",
                                    .neutral_node = "test:curtain",
                                    .recipe = {"NEUTRAL_NODE", "NEUTRAL_NODE", "MAIN_DYE"}});
    }
    const ItemStack red = g.craft({{"test:curtain", "dye:red"}}).item;
    EXPECT_EQ(red.name(), "test:curtain");
    // Red is the first hue after the five greys: 5 * 8 = 40.
    EXPECT_EQ(red.meta().get_int("palette_index"), 40);
    EXPECT_EQ(g.craft({{"test:curtain", "palettor:medium_red"}}).item.meta().get_int(
                  "palette_index"),
              48);
    // White is the neutral colour: no index written.
    EXPECT_FALSE(g.craft({{"test:curtain", "dye:white"}}).item.meta().contains("palette_index"));
    // A dye the palette has no colour for makes nothing.
    EXPECT_TRUE(g.craft({{"test:curtain", "palettor:lime"}}).item.empty());
    // Lime has no place in the wall-side palette but has one in the extended, so the same dye
    // works with two curtains.
    const ItemStack two = g.craft({{"test:curtain", "test:curtain", "palettor:lime"}}).item;
    EXPECT_EQ(two.name(), "test:tile");
    // Bright is row 2 and lime is hue 3, which gives 43.
    EXPECT_EQ(two.meta().get_int("palette_index"), 16 + 12 * 2 + 3);

    // A dyed piece takes another colour.
    Inventory grid(reg());
    grid.set_size("craft", 9);
    grid.set_width("craft", 3);
    grid.set_stack("craft", 0, red);
    grid.set_stack("craft", 1, ItemStack("palettor:dark_green"));
    // dark_green is wall hue 3 in shade 2, so 128; the 40 on the ingredient must not reach the
    // output.
    EXPECT_EQ(g.server().crafting()
                  .get_craft_result(CraftMethod::Normal, 3, grid.get_list("craft"))
                  .item.meta()
                  .get_int("palette_index"),
              (5 + 3 * 3 + 2) * 8);
}

TEST_F(PalettorTest, SplitColourRecipesPickTheHuesVariant) {
    NodeDef rail;
    // As with the kind's variants, the colon is for registration; the node is found as
    // "test:rail".
    rail.name = ":test:rail";
    rail.paramtype2 = "colorfacedir";
    rail.palette = "palettor_palette_greys.png";
    {
        PackageScope scope(reg(), "decor");
        reg().register_node(rail);
        pal().generate_split_palette_nodes("test:rail", *reg().find_node("test:rail"),
                                           "test:rail");
        // Output is left empty, so the name is put together from the prefix and the dye's hue.
        pal().register_color_craft({.output_prefix = "test:rail_",
                                    .palette = "split",
                                    .neutral_node = "test:rail",
                                    .recipe = {"NEUTRAL_NODE", "MAIN_DYE"}});
    }
    std::vector<std::string> variants;
    for (const std::string& hue : split_hues()) {
        const NodeDef* v = reg().find_node("test:rail_" + hue);
        ASSERT_TRUE(v) << hue;
        EXPECT_EQ(v->palette, "palettor_palette_" + hue + "s.png");
        EXPECT_EQ(v->group("not_in_creative_inventory"), 1);
        // Asked for outside a dig through on_dig, so the drop is the bare rail with no colour on
        // it.
        EXPECT_EQ(g.drops("test:rail_" + hue).at(0).to_string(), "test:rail");
        variants.push_back(hue);
    }
    // Twelve hues and the grey variant.
    EXPECT_EQ(variants.size(), 13u);
    EXPECT_EQ(variants.back(), "grey");
    const ItemStack blue = g.craft({{"test:rail", "palettor:dark_blue"}}).item;
    EXPECT_EQ(blue.name(), "test:rail_blue");
    // Dark is row 6, and 6 * 32 = 192; the hue is in the node's name and not in the index.
    EXPECT_EQ(blue.meta().get_int("palette_index"), 192);
    // A grey dye has no hue of its own and leads to the shared grey variant.
    EXPECT_EQ(g.craft({{"test:rail", "dye:dark_grey"}}).item.name(), "test:rail_grey");

    PackageScope scope(reg(), "decor");
    // The type is refused before any dye is looked at, so the other fields being in order makes no
    // difference.
    EXPECT_THROW(pal().register_color_craft({.output = "test:rail",
                                             .palette = "split",
                                             .type = "shaped",
                                             .neutral_node = "test:rail",
                                             .recipe = {"NEUTRAL_NODE", "MAIN_DYE"}}),
                 RegistrationError);
}

// The colour goes with the dug piece and comes back when it is placed.
TEST_F(PalettorTest, ADugColourPieceKeepsItsColourWhenPlacedAgain) {
    // For the tile the whole byte is colour. The curtain's 44 is red, 40, plus wall side 4, and
    // only the 40 may travel with the item. The neutral 0 must leave no metadata.
    const struct {
        const char* kind;
        uint8_t param2;
        int carried;  // -1: none
    } cases[] = {{"test:tile", 54, 54}, {"test:tile", 0, -1}, {"test:curtain", 40 + 4, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind + std::to_string(c.param2));
        ASSERT_TRUE(world().set_node(AT, Node{c.kind, 0, c.param2}));
        // Emptied before each round, so that slot 0 can hold nothing but this round's drop.
        ann().get_inventory()->set_list("main", {});
        ann().get_inventory()->set_size("main", 32);
        ASSERT_TRUE(g.server().actions().dig("ann", AT));
        EXPECT_EQ(world().get_node(AT).name, "air");
        const ItemStack got = ann().get_inventory()->get_stack("main", 0);
        ASSERT_EQ(got.name(), c.kind);
        if (c.carried < 0) {
            EXPECT_FALSE(got.meta().contains("palette_index"));
            continue;
        }
        EXPECT_EQ(got.meta().get_int("palette_index"), c.carried);
        ann().set_wielded_item(got);
        // Facing 0 gives wall side 3, so the curtain comes back on another side than the 4 it was
        // dug from.
        face(0);
        ASSERT_TRUE(g.server().actions().place("ann", AT.below(), AT));
        // The tile is compared in full; for the curtain the side bits are masked off, since they
        // follow the placer.
        EXPECT_EQ(world().get_node(AT).param2 & (c.param2 == 54 ? 0xFF : 0xF8), c.carried);
        // Frees the spot for the next case.
        world().remove_node(AT);
    }
    // The drop routine is the game's again after the dig.
    world().set_node(AT, Node{"test:tile", 0, 54});
    ann().get_inventory()->set_list("main", {});
    ann().get_inventory()->set_size("main", 32);
    // Calls the routine directly, past on_dig. The node has a colour, so a colouring wrapper left
    // in place would show as an index on the drop.
    ASSERT_TRUE(g.server().routines().node_dig(AT, world().get_node(AT), ann()));
    const ItemStack plain = ann().get_inventory()->get_stack("main", 0);
    EXPECT_EQ(plain.name(), "test:tile");
    EXPECT_FALSE(plain.meta().contains("palette_index"));
}

TEST_F(PalettorTest, PlacedExtendedPiecesAreMarkedAsTheConversionsMarkTheirs) {
    world().set_node(AT, Node{"test:tile", 0, 5});
    EXPECT_EQ(world().find_meta(AT)->get_string("palette"), "ext");
    // Replaces the marked tile, so this also shows that the mark does not stay behind at the
    // position.
    world().set_node(AT, Node{"test:curtain", 0, 5});
    EXPECT_EQ(world().find_meta(AT), nullptr);
}

// A placed piece faces its placer: the wall side along the placer's look, colour kept.
TEST_F(PalettorTest, TheRotationFixTurnsAPieceToFaceItsPlacer) {
    // Written out again and not taken from the package, so a change to its table is noticed.
    const int sides[4] = {3, 4, 2, 5};
    for (int facing = 0; facing < 4; ++facing) {
        SCOPED_TRACE(facing);
        // Starts at side 1, which is none of the expected ones, so a call that does nothing fails
        // for every facing. The colour bits are 0x68, colour 13.
        world().set_node(AT, Node{"test:curtain", 0, uint8_t(0x68 | 1)});
        face(facing);
        ItemStack stack("test:curtain");
        EXPECT_FALSE(pal().fix_rotation(AT, ann(), stack, PointedThing{}));
        EXPECT_EQ(world().get_node(AT).param2, 0x68 | sides[facing]);
    }
}

TEST_F(PalettorTest, TheRotationToolTurnsThroughTheFourHorizontalSidesKeepingTheColour) {
    // From side 4 the turns lead through 2, 5 and 3 back to 4.
    world().set_node(AT, Node{"test:curtain", 0, uint8_t(0xA8 | 4)});
    std::set<int> seen;
    for (int turn = 0; turn < 4; ++turn) {
        // Read anew for each turn, because the next side is worked out from the node passed in and
        // not from the world.
        const Node n = world().get_node(AT);
        EXPECT_EQ(pal().rotate_horizontal(AT, n, ann(), 1, n.param2), RotateAnswer::Handled);
        const int p2 = world().get_node(AT).param2;
        EXPECT_EQ(p2 & 0xF8, 0xA8);
        seen.insert(p2 & 7);
    }
    // Four turns must give four different sides; a repeated one would leave the set short.
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4, 5}));
    EXPECT_EQ(world().get_node(AT).param2, 0xA8 | 4);  // four turns come back
    // A piece on the floor goes to a wall.
    world().set_node(AT, Node{"test:curtain", 0, uint8_t(0xA8 | 1)});
    // Side 1 is outside the cycle, so the turn enters it at side 3. Mode and new param2 differ
    // from the calls above and have no effect on the result.
    pal().rotate_horizontal(AT, world().get_node(AT), ann(), 2, 0);
    EXPECT_EQ(world().get_node(AT).param2, 0xA8 | 3);
}

}  // namespace
}  // namespace tessera::palettor
