/*
 * Drives hoes through hoe_on_use and register_hoe and checks the block left behind, the wear, the
 * sounds, the protection reports and the registered items. A use that does nothing returns no
 * stack, while a successful one returns the worn stack, or an empty one once the tool breaks.
 * Tests that till more than once either reset the cell or move to a fresh one, because tilled soil
 * refuses a second tilling.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/content/craft.h"
#include "mods/farming/tests/farm_world.h"

namespace tessera::farming_test {
namespace {

using farming::HoeDef;

// Adds a shortcut for one use of a hoe rated at 30 uses, starting from a new stack, so wear never
// carries over from one call to the next.
class Hoes : public FarmWorld {
protected:
    // The wear the hoe took, or nothing when it did nothing.
    std::optional<int> till(Pos under, Pos above, const std::string& hoe = "farming:hoe_wood") {
        auto r = f().hoe_on_use(ItemStack(hoe), ann, PointedThing::node(under, above), 30);
        if (!r) return std::nullopt;
        // A broken hoe leaves an empty stack. It is reported as 65536, one above the largest
        // 16-bit wear, so it can't be mistaken for a hoe that survived.
        return r->empty() ? 65536 : r->wear();
    }
};

TEST_F(Hoes, TargetsAndFaces) {
    const Pos cell{3, -1, 3};
    const Pos top = cell + Pos{0, 1, 0};
    const Pos side = cell + Pos{1, 0, 0};
    struct Case {
        const char* what;
        const char* block;
        const char* on_top;  // "" leaves air
        Pos above;           // the cell in front of the pointed face
        const char* result;  // the block afterwards; nullptr: the hoe did nothing
    };
    const Case cases[] = {
        {"dirt, top face", "default:dirt", "", top, "farming:soil"},
        {"dirt, side face with air on top", "default:dirt", "", side, "farming:soil"},
        {"grass reverts to plain dirt's soil", "default:dirt_with_grass", "", top, "farming:soil"},
        {"savanna dirt", "default:dry_dirt_with_dry_grass", "", top, "farming:dry_soil"},
        {"desert sand", "default:desert_sand", "", top, "farming:desert_sand_soil"},
        {"a torch on top, side face pointed", "default:dirt", "default:torch", side, nullptr},
        {"already tilled", "farming:soil", "", top, nullptr},
        {"wet soil", "farming:soil_wet", "", top, nullptr},
        {"soil 1 without a record", "default:dirt_with_snow", "", top, nullptr},
        {"stone", "default:stone", "", top, nullptr},
    };
    // All cases share one cell, so both it and the cell above are set again before each use;
    // otherwise soil from the previous case would still be there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(cell, c.block);
        // An empty string has the terminator as its first character, so the test is false and air
        // is placed.
        put(top, *c.on_top ? c.on_top : "air", 1);
        const std::optional<int> wear = till(cell, c.above);
        EXPECT_EQ(at(cell), c.result ? c.result : c.block);
        // Wear per use is 65535 / (uses - 1) in whole numbers: 65535 / 29 = 2259. After 29 uses
        // the total is 65511, still within range, and the thirtieth would bring it to 67770 and
        // break the hoe.
        if (c.result)
            EXPECT_EQ(wear, 65535 / 29);
        else
            EXPECT_EQ(wear, std::nullopt);
    }
}

TEST_F(Hoes, UnregisteredOrUnloadedCellsDoNothing) {
    const Pos cell{3, -1, 3};
    // The id comes from a stored name that has no registered definition. First the cell above is
    // of that kind while the pointed one is still dirt.
    w().set_raw(cell + Pos{0, 1, 0}, MapNode{s().registry().id_for_stored_name("gone:b"), 0, 0});
    EXPECT_EQ(till(cell, cell + Pos{0, 1, 0}), std::nullopt);
    w().set_raw(cell, MapNode{s().registry().id_for_stored_name("gone:b"), 0, 0});
    // Air goes back on top so that the unregistered pointed cell is now the sole reason to refuse.
    put(cell + Pos{0, 1, 0}, "air");
    EXPECT_EQ(till(cell, cell + Pos{0, 1, 0}), std::nullopt);
    // This position lies far outside the fixture's sections, so neither cell is loaded.
    EXPECT_EQ(till(Pos{100, -1, 100}, Pos{100, 0, 100}), std::nullopt);
    // A default PointedThing points at no node.
    auto r = f().hoe_on_use(ItemStack("farming:hoe_wood"), ann, PointedThing{}, 30);
    EXPECT_FALSE(r);
}

TEST_F(Hoes, ProtectionOfThePointedCellThenTheCellInFront) {
    const Pos cell{3, -1, 3};
    const Pos side = cell + Pos{1, 0, 0};
    std::vector<Pos> violations;
    // Registered once for both rounds, so the list is cleared at the start of each.
    s().routines().register_on_protection_violation(
        [&](Pos p, const std::string&) { violations.push_back(p); });
    for (Pos guarded : {cell, side}) {
        SCOPED_TRACE(pos_to_string(guarded));
        violations.clear();
        // The position is captured by value because the routine outlives this loop pass. One cell
        // is guarded at a time, which shows that either one is enough to stop the hoe and that the
        // violation names the guarded cell.
        s().routines().is_protected = [guarded](Pos p, const std::string&) { return p == guarded; };
        EXPECT_EQ(till(cell, side), std::nullopt);
        EXPECT_EQ(at(cell), "default:dirt");
        EXPECT_EQ(violations, std::vector<Pos>{guarded});
    }
}

TEST_F(Hoes, SoundWearCreativeAndBreaking) {
    HoeDef two;
    two.max_uses = 2;
    {
        PackageScope scope(s().registry(), "farming");
        f().register_hoe("farming:hoe_brittle", two);
    }
    // Two separate dirt cells, since the second use needs ground that is still untilled.
    const Pos a{3, -1, 3}, b{4, -1, 3};
    auto r = f().hoe_on_use(ItemStack("farming:hoe_brittle"), ann,
                            PointedThing::node(a, a + Pos{0, 1, 0}), 2);
    ASSERT_TRUE(r);
    // With two uses the wear per use is 65535 / 1, so the first use reaches the maximum and the
    // hoe still exists; the second one, fed the returned stack, breaks it.
    EXPECT_EQ(r->wear(), 65535);
    r = f().hoe_on_use(*r, ann, PointedThing::node(b, b + Pos{0, 1, 0}), 2);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->empty());
    const std::vector<std::string> sounds = g.seen("ann", "sound");
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_NE(sounds[0].find("default_dig_crumbly gain=0.5 pos=(3,-1,3)"), std::string::npos)
        << sounds[0];
    // The break sound comes last and is placed at the cell in front of the pointed face, y = 0,
    // whereas the dig sound above is at the tilled cell, y = -1.
    EXPECT_NE(sounds[2].find("default_tool_breaks gain=0.5 pos=(4,0,3)"), std::string::npos)
        << sounds[2];

    s().routines().is_creative_enabled = [](const std::string&) { return true; };
    const Pos c{5, -1, 3};
    // In creative mode the ground is still tilled, but the returned stack has no wear, which
    // differs from the empty optional of a refused use.
    EXPECT_EQ(till(c, c + Pos{0, 1, 0}), 0);
    EXPECT_EQ(at(c), "farming:soil");
}

TEST_F(Hoes, RegistrationNamesDefaultsAndRecipes) {
    HoeDef plain;
    HoeDef given;
    given.recipe = std::vector<std::vector<std::string>>{{"default:stone"}};
    HoeDef material;
    material.material = "default:dirt";
    {
        PackageScope scope(s().registry(), "other");
        f().register_hoe(":farming:hoe_plain", plain);
        f().register_hoe("farming:hoe_given", given);
        f().register_hoe("farming:hoe_material", material);
    }
    // register_hoe fills the missing fields in the caller's own definition, so the defaults can be
    // read back from it.
    EXPECT_EQ(plain.description, "Hoe");
    EXPECT_EQ(plain.inventory_image, "unknown_item.png");
    EXPECT_EQ(plain.max_uses, 30);
    const ItemDef* tool = s().registry().find_item("farming:hoe_plain");
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->type, ItemType::Tool);
    EXPECT_EQ(tool->sound.breaks.name, "default_tool_breaks");
    // The capabilities may be absent, so they are tested before their group list is read.
    EXPECT_FALSE(tool->tool_capabilities && !tool->tool_capabilities->groupcaps.empty());

    Crafting& c = s().crafting();
    // With neither a recipe nor a material there is nothing to craft from; a material alone is
    // enough to get a recipe two columns wide.
    EXPECT_TRUE(c.get_all_craft_recipes("farming:hoe_plain").empty());
    ASSERT_EQ(c.get_all_craft_recipes("farming:hoe_given").size(), 1u);
    const auto material_recipes = c.get_all_craft_recipes("farming:hoe_material");
    ASSERT_EQ(material_recipes.size(), 1u);
    EXPECT_EQ(material_recipes[0].width, 2);

    // The game's hoes: three craftable, three retired.
    for (const char* name : {"farming:hoe_wood", "farming:hoe_stone", "farming:hoe_steel"})
        EXPECT_EQ(c.get_all_craft_recipes(name).size(), 1u) << name;
    for (const char* name : {"farming:hoe_bronze", "farming:hoe_mese", "farming:hoe_diamond"}) {
        EXPECT_TRUE(c.get_all_craft_recipes(name).empty()) << name;
        EXPECT_EQ(s().registry().item_group(name, "not_in_creative_inventory"), 1) << name;
    }
}

// One use would make the divisor in 65535 / (uses - 1) zero, so registration throws for anything
// below two and leaves no item behind.
TEST_F(Hoes, FewerThanTwoUsesIsALoadError) {
    for (int uses : {1, 0, -3}) {
        HoeDef def;
        def.max_uses = uses;
        PackageScope scope(s().registry(), "other");
        try {
            f().register_hoe("other:hoe_bad", def);
            // Reached when register_hoe returns normally, which makes a missing exception a
            // failure.
            ADD_FAILURE() << uses;
        } catch (const RegistrationError& e) {
            EXPECT_NE(std::string(e.what()).find("package \"other\""), std::string::npos);
            EXPECT_NE(std::string(e.what()).find("other:hoe_bad"), std::string::npos);
        }
        EXPECT_FALSE(s().registry().is_known("other:hoe_bad"));
    }
}

}  // namespace
}  // namespace tessera::farming_test
