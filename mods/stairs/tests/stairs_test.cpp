// The stair operations: what a shape is made of, overwriting, recipes, fuel and the legacy
// upside-down kinds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/stairs/stairs.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using stairs::Image;
using stairs::Stairs;

// Registers new shapes through the Stairs package, mostly in the name of a package "test", and
// then reads the results from the registry, the crafting system and the log. Registration runs
// inside a PackageScope that sets the owner, and the checks follow once the shapes exist. Fuel
// depends on order: a material must have its burn time before its shapes are made. The legacy test
// builds its own game, because its setting has to be there when the packages load.
class StairOps : public ::testing::Test {
protected:
    Registry& reg() { return g.server().registry(); }
    Stairs& st() { return g.game().get<Stairs>(); }
    // Returns a reference, so it cannot use ASSERT, which needs a void function. A missing name is
    // recorded as a failure, and the unknown block stands in for it so that the caller can go on
    // without a null pointer.
    const NodeDef& node(const std::string& name) {
        const NodeDef* def = reg().find_node(name);
        EXPECT_NE(def, nullptr) << name;
        return def ? *def : reg().node(CONTENT_UNKNOWN);
    }
    // A material of the test package that burns `burntime` seconds (none for 0).
    std::string material(const std::string& sub, double burntime) {
        NodeDef m;
        m.name = "test:" + sub;
        g.define_node(m);
        // With 0 no fuel recipe is made at all, which is how the recipe and "none" cases get a
        // material that does not burn.
        if (burntime > 0) {
            PackageScope scope(reg());
            g.server().crafting().register_fuel(m.name, burntime);
        }
        return m.name;
    }

    TestGame g{{.packages = {"default", "stairs"}}};
};

TEST_F(StairOps, ShapesCarryThePrefixTheBoxesAndACopyOfTheRatings) {
    const Groups groups{{"cracky", 2}};
    {
        PackageScope scope(reg(), "test");
        st().register_stair_and_slab("thing", "", groups, {"t.png"}, "Thing Stair", "Thing Slab");
    }
    // One call hands the same groups to four shapes, so each rating must go on a copy. Added in
    // place, the "stair" rating would also end up on the slab.
    EXPECT_EQ(groups.size(), 1u);
    struct Case {
        const char* name;
        const char* description;
        const char* rating;
        std::vector<Box> boxes;
    };
    // A cell runs from -0.5 to 0.5 on each axis, and this is its lower half. The stair adds the
    // upper half at z above 0, the inner stair a further eighth in front of that, and the outer
    // stair just one eighth. Filled volumes are 1/2, 3/4, 7/8 and 5/8.
    const Box slab{-0.5, -0.5, -0.5, 0.5, 0, 0.5};
    for (const Case& c : {
             Case{
                 "stairs:stair_thing", "Thing Stair", "stair", {slab, {-0.5, 0, 0, 0.5, 0.5, 0.5}}},
             Case{"stairs:slab_thing", "Thing Slab", "slab", {slab}},
             Case{"stairs:stair_inner_thing",
                  "Inner Thing Stair",
                  "stair",
                  {slab, {-0.5, 0, 0, 0.5, 0.5, 0.5}, {-0.5, 0, -0.5, 0, 0.5, 0}}},
             Case{"stairs:stair_outer_thing",
                  "Outer Thing Stair",
                  "stair",
                  {slab, {-0.5, 0, 0, 0, 0.5, 0.5}}},
         }) {
        const NodeDef& def = node(c.name);
        EXPECT_EQ(def.description, c.description);
        EXPECT_EQ(def.node_box.fixed, c.boxes) << c.name;
        EXPECT_EQ(def.drawtype, "nodebox");
        EXPECT_EQ(def.paramtype, "light");
        EXPECT_EQ(def.paramtype2, "facedir");
        EXPECT_FALSE(def.is_ground_content);
        EXPECT_EQ(def.groups, (Groups{{"cracky", 2}, {c.rating, 1}})) << c.name;
        EXPECT_EQ(reg().owner_of(c.name), "test");
        EXPECT_TRUE(def.on_place);
        EXPECT_FALSE(def.on_rotate);  // the rotation tool turns a stair like any facing block
    }
}

TEST_F(StairOps, FullDescriptionReplacesThePrefixedOne) {
    {
        PackageScope scope(reg(), "test");
        // The description is empty on purpose: were the prefix still applied, the result would be
        // "Inner " and not "Corner".
        st().register_stair_inner("a", "", {}, {"a.png"}, "", {}, false, "Corner");
        st().register_stair_outer("a", "", {}, {"a.png"}, "Step");
    }
    EXPECT_EQ(node("stairs:stair_inner_a").description, "Corner");
    EXPECT_EQ(node("stairs:stair_outer_a").description, "Outer Step");
}

// Stairs cull back faces whatever the record said unset; slabs keep the caller's choice; world
// alignment goes only where no alignment is named.
TEST_F(StairOps, TexturesConvertPerShape) {
    Tile user("u.png");
    user.align_style = "user";
    // One image per route: a plain name, a record with culling switched off, a record with culling
    // unset, and a record naming its own alignment. The columns of the cases below follow this
    // order.
    const std::vector<Image> images = {"a.png", Image::tile_record(Tile("b.png"), false),
                                       Image::tile_record(Tile("c.png")), Image::tile_record(user)};
    {
        PackageScope scope(reg(), "test");
        st().register_stair("w", "", {}, images, "W", {}, true);
        st().register_slab("w", "", {}, images, "W", {}, true);
        st().register_stair("n", "", {}, images, "N", {}, false);
    }
    struct Case {
        const char* name;
        std::vector<bool> culling;
        std::vector<std::string> align;
    };
    // An explicit false survives in stairs and slabs alike, while a plain name and an unset record
    // end up culled. With world alignment on, empty styles become "world" and "user" stays; with
    // it off, empty styles stay empty.
    for (const Case& c : {
             Case{"stairs:stair_w", {true, false, true, true}, {"world", "world", "world", "user"}},
             Case{"stairs:slab_w", {true, false, true, true}, {"world", "world", "world", "user"}},
             Case{"stairs:stair_n", {true, false, true, true}, {"", "", "", "user"}},
         }) {
        const std::vector<Tile>& tiles = node(c.name).tiles;
        // Must stop the test here, because the loop indexes the expected lists with the position
        // of the tile.
        ASSERT_EQ(tiles.size(), 4u) << c.name;
        for (size_t i = 0; i < tiles.size(); ++i) {
            EXPECT_EQ(tiles[i].backface_culling, c.culling[i]) << c.name << " " << i;
            EXPECT_EQ(tiles[i].align_style, c.align[i]) << c.name << " " << i;
        }
    }
    EXPECT_EQ(node("stairs:stair_w").tiles[0].name, "a.png");
}

TEST_F(StairOps, ARegisteredNameIsReplacedInPlaceWithAWarning) {
    // Taken before the overwrite to show that the kind keeps its id: whatever holds the old id
    // finds the new definition, not a stale or second one.
    const ContentId before = reg().id_of("stairs:stair_stone");
    {
        PackageScope scope(reg(), "test");
        st().register_stair_and_slab("stone", "", {{"cracky", 1}}, {"x.png"}, "New Stair",
                                     "New Slab");
    }
    for (const char* name : {"stairs:stair_stone", "stairs:stair_inner_stone",
                             "stairs:stair_outer_stone", "stairs:slab_stone"})
        EXPECT_TRUE(g.logged(std::string("Overwriting stairs node: ") + name)) << name;
    EXPECT_EQ(reg().id_of("stairs:stair_stone"), before);
    const NodeDef& def = node("stairs:stair_stone");
    EXPECT_EQ(def.description, "New Stair");
    EXPECT_EQ(def.group("cracky"), 1);
    EXPECT_EQ(node("stairs:stair_inner_stone").description, "Inner New Stair");
    EXPECT_EQ(def.tiles[0].name, "x.png");
}

TEST_F(StairOps, RecipesCutTheMaterialAndGiveSomeBack) {
    const std::string m = material("block", 0);
    {
        PackageScope scope(reg(), "test");
        st().register_stair_and_slab("block", m, {}, {"b.png"}, "B Stair", "B Slab");
    }
    const std::string s = "stairs:stair_block", sl = "stairs:slab_block";
    // Six blocks give eight stairs, and four stairs give three blocks back, so cutting and
    // restoring comes out even: 6 to 8 to 6. Slabs do the same, 3 to 6 to 3.
    EXPECT_EQ(g.craft({{"", "", m}, {"", m, m}, {m, m, m}}).item.to_string(), s + " 8");
    EXPECT_EQ(g.craft({{m, m, m}}).item.to_string(), sl + " 6");
    EXPECT_EQ(g.craft({{"", m, ""}, {m, "", m}, {m, m, m}}).item.to_string(),
              "stairs:stair_inner_block 7");
    EXPECT_EQ(g.craft({{"", m, ""}, {m, m, m}}).item.to_string(), "stairs:stair_outer_block 6");
    EXPECT_EQ(g.craft({{s, s}, {s, s}}).item.to_string(), m + " 3");
    // A count of 1 is left out of the stack's text, so the bare name means one block.
    EXPECT_EQ(g.craft({{sl}, {sl}}).item.to_string(), m);
    // Corners are not cut back.
    const std::string in = "stairs:stair_inner_block", out = "stairs:stair_outer_block";
    // An empty stack turns into an empty text, which here means that no recipe matched.
    EXPECT_EQ(g.craft({{in, in}, {in, in}}).item.to_string(), "");
    EXPECT_EQ(g.craft({{out, out}, {out, out}}).item.to_string(), "");
}

// The material's burn time at registration, times the shape's factor, rounded down.
TEST_F(StairOps, ShapesBurnAFractionOfTheMaterial) {
    struct Case {
        const char* sub;
        double material;
        double stair, slab, inner, outer;
    };
    // The factors are 3/4 for a stair, 1/2 for a slab, 7/8 for an inner and 5/8 for an outer
    // stair. For m7 that is 5.25, 3.5, 6.125 and 4.375, rounded down to 5, 3, 6, 4. For m1 every
    // product is below 1, so all four shapes get no burn time.
    const Case cases[] = {
        {"m7", 7, 5, 3, 6, 4}, {"m5", 5, 3, 2, 4, 3},   {"m9", 9, 6, 4, 7, 5},
        {"m1", 1, 0, 0, 0, 0}, {"none", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string m = material(c.sub, c.material);
        PackageScope scope(reg(), "test");
        st().register_stair_and_slab(c.sub, m, {}, {"x.png"}, "S", "L");
    }
    for (const Case& c : cases) {
        const std::string sub = c.sub;
        EXPECT_EQ(g.burn("stairs:stair_" + sub), c.stair) << sub;
        EXPECT_EQ(g.burn("stairs:slab_" + sub), c.slab) << sub;
        EXPECT_EQ(g.burn("stairs:stair_inner_" + sub), c.inner) << sub;
        EXPECT_EQ(g.burn("stairs:stair_outer_" + sub), c.outer) << sub;
    }
    // A fuel recipe for the material registered after its shapes gives them none.
    const std::string late = material("late", 0);
    {
        PackageScope scope(reg(), "test");
        st().register_slab("late", late, {}, {"x.png"}, "L");
        // Had the burn time been looked up later than registration, the slab would burn for 5,
        // half of 10.
        g.server().crafting().register_fuel(late, 10);
    }
    EXPECT_EQ(g.burn("stairs:slab_late"), 0);
}

TEST_F(StairOps, LegacyKindsExistOnlyWithTheSetting) {
    EXPECT_FALSE(reg().is_known("stairs:stair_woodupside_down"));
    EXPECT_FALSE(st().replace_dez());
}

// With the setting on, the old upside-down kinds turn into the plain shapes, turned over; a
// byte above 3 is read by its facing, so no block ends with a byte above 23.
TEST(StairLegacy, SlabReplaceTurnsOldKindsOver) {
    TestGame g{
        {.packages = {"default", "stairs"}, .settings = {{"enable_stairs_replace_dez", "true"}}}};
    Registry& reg = g.server().registry();
    const NodeDef* legacy = reg.find_node("stairs:slab_woodupside_down");
    ASSERT_NE(legacy, nullptr);
    // The old kind carries this one group and none of the wood's ratings; the name of its
    // replacement travels in the custom field.
    EXPECT_EQ(legacy->groups, (Groups{{"slabs_replace", 1}}));
    EXPECT_EQ(legacy->custom.at("replace_name").as_string(), "stairs:slab_wood");
    EXPECT_TRUE(reg.is_known("stairs:stair_cobbleupside_down"));
    EXPECT_FALSE(reg.is_known("stairs:stair_inner_cobbleupside_down"));
    // 36 stairs and 36 slabs get an old kind, the corners none, hence 72. The plain game is a
    // temporary that lives to the end of the whole expression, long enough for its registry to be
    // counted.
    EXPECT_EQ(reg.all_nodes().size() - 72,
              TestGame({.packages = {"default", "stairs"}}).server().registry().all_nodes().size());

    g.arena("default:stone", 3);
    World& w = g.server().world();
    struct Case {
        Pos pos;
        const char* old;
        uint8_t param2;
        const char* now;
        uint8_t want;
    };
    // The facing is the byte modulo 4, then turned over: 7 gives 3 and so 21, and 21 gives 1 and
    // so 23. Simply adding 20 would make 27 and 41, beyond the last valid orientation.
    const Case cases[] = {
        {{0, 0, 2}, "stairs:slab_woodupside_down", 1, "stairs:slab_wood", 23},
        {{1, 0, 2}, "stairs:stair_cobbleupside_down", 0, "stairs:stair_cobble", 20},
        {{2, 0, 2}, "stairs:stair_cobbleupside_down", 2, "stairs:stair_cobble", 22},
        {{-1, 0, 2}, "stairs:slab_woodupside_down", 3, "stairs:slab_wood", 21},
        {{-2, 0, 2}, "stairs:slab_woodupside_down", 7, "stairs:slab_wood", 21},
        {{0, 0, -2}, "stairs:slab_woodupside_down", 21, "stairs:slab_wood", 23},
    };
    for (const Case& c : cases) w.set_node(c.pos, Node{c.old, 0, c.param2});
    g.step(16.1);
    for (const Case& c : cases)
        EXPECT_EQ(w.get_node(c.pos), (Node{c.now, w.get_node(c.pos).param1, c.want}))
            << c.old << " " << int(c.param2);
}

}  // namespace
}  // namespace tessera
