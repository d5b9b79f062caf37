/*
 * Checks how tilled soil turns wet, dries out and reverts to its base block, and that the records
 * linking those kinds agree with each other. The state tests call the periodic action directly on
 * one cell, so no time has to pass and chance plays no part. One run moves a cell by at most one
 * state, and the outcome depends on what lies on top, on water nearby and on whether the
 * surroundings are loaded.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/env/env.h"
#include "mods/farming/tests/farm_world.h"

namespace tessera::farming_test {
namespace {

class Soil : public FarmWorld {
protected:
    // One run of the soil action on the cell, as a chosen cell of its round sees it.
    void run(Pos p) {
        // The action is found by its label and called directly, which bypasses its interval and
        // its one-in-four chance, so a single call gives a definite result.
        for (const PeriodicAction& a : s().env().abms())
            if (a.label == "Farming soil") a.action(p, w().get_node(p), 0, 0);
    }
};

// A chance of one in four every 15 seconds means a field cell is handled about once a minute on
// average.
TEST_F(Soil, TheActionEveryFifteenSecondsOneInFour) {
    const PeriodicAction* found = nullptr;
    for (const PeriodicAction& a : s().env().abms())
        if (a.label == "Farming soil") found = &a;
    ASSERT_TRUE(found);
    EXPECT_EQ(found->nodenames, std::vector<std::string>{"group:field"});
    EXPECT_EQ(found->interval, 15);
    EXPECT_EQ(found->chance, 4);
}

TEST_F(Soil, States) {
    const Pos near{1, -1, 0};  // beside the water cell
    // Ten cells from the water along both axes, too far for it to keep the soil wet.
    const Pos away{10, -1, 10};
    struct Case {
        const char* what;
        Pos cell;
        const char* soil;
        const char* on_top;
        const char* result;
    };
    // A solid block on top outweighs water, and water outweighs drying. Without water, wet soil
    // first becomes dry soil, and only dry soil with no seed or crop on it goes back to its base,
    // so bare wet soil needs two runs to become dirt.
    const Case cases[] = {
        {"dry soil near water gets wet", near, "farming:soil", "air", "farming:soil_wet"},
        {"wet soil near water stays", near, "farming:soil_wet", "air", "farming:soil_wet"},
        {"a torch does not revert it", near, "farming:soil_wet", "default:torch", "farming:soil_wet"},
        {"a solid block reverts it, water or not", near, "farming:soil_wet", "default:dirt", "default:dirt"},
        {"a crop is no solid block", near, "farming:soil_wet", "farming:wheat_8", "farming:soil_wet"},
        {"bare dry soil reverts", away, "farming:soil", "air", "default:dirt"},
        {"dry soil under a seed stays", away, "farming:soil", "farming:seed_wheat", "farming:soil"},
        {"dry soil under a crop stays", away, "farming:soil", "farming:wheat_2", "farming:soil"},
        {"wet soil dries first", away, "farming:soil_wet", "air", "farming:soil"},
        {"wet soil dries under a crop", away, "farming:soil_wet", "farming:wheat_2", "farming:soil"},
        {"savanna soil reverts to dry dirt", away, "farming:dry_soil", "air", "default:dry_dirt"},
        {"wet desert sand soil dries", away, "farming:desert_sand_soil_wet", "air", "farming:desert_sand_soil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(c.cell, c.soil);
        // Both cells are set for every case, because cases share positions and a torch or block
        // from an earlier one would change the result.
        put(c.cell + Pos{0, 1, 0}, c.on_top, 1);
        run(c.cell);
        EXPECT_EQ(at(c.cell), c.result);
    }
}

TEST_F(Soil, AtTheEdgeOfLoadedTerrainNothingDriesOrReverts) {
    // A lone section far from the player: the cube reaches below it, where nothing is loaded.
    g.fill(Pos{192, 0, 192}, Pos{207, 15, 207}, "air");
    // At y = 1 the cell directly below, y = 0, is still loaded, and the first unloaded one is at y
    // = -1, two below the soil.
    const Pos edge{200, 1, 200};
    ASSERT_FALSE(w().get_node_or_nil(edge + Pos{0, -2, 0}));
    // With air on top and no water, loaded surroundings would make dry soil revert and wet soil
    // dry, so an unchanged cell shows that the unloaded part holds both back.
    put(edge + Pos{0, 1, 0}, "air");
    for (const char* soil : {"farming:soil", "farming:soil_wet"}) {
        put(edge, soil);
        run(edge);
        EXPECT_EQ(at(edge), soil);
    }
    // Water found still wets it.
    put(edge + Pos{2, 0, 0}, "default:water_source");
    // The loop ended with wet soil here, so it is set to dry again for the change to be visible.
    put(edge, "farming:soil");
    run(edge);
    EXPECT_EQ(at(edge), "farming:soil_wet");
}

TEST_F(Soil, RecordsOnTheBaseKinds) {
    const Registry& reg = s().registry();
    for (const char* name : {"default:dirt", "default:dirt_with_coniferous_litter",
                             "default:dry_dirt", "default:desert_sand"}) {
        auto rec = farming::soil_record(*reg.find_node(name));
        ASSERT_TRUE(rec) << name;
        // A base block's record names the block itself as its base.
        EXPECT_EQ(rec->base, name);
    }
    EXPECT_FALSE(farming::soil_record(*reg.find_node("default:dirt_with_snow")));
    const NodeDef& sand = *reg.find_node("default:desert_sand");
    // The whole group map is compared, so the soil group has to sit beside the sand's own groups
    // without replacing them.
    EXPECT_EQ(sand.groups, (Groups{{"crumbly", 3}, {"falling_node", 1}, {"sand", 1}, {"soil", 1}}));
    // Every soil kind's record leads back to soils of the same family.
    for (const NodeDef* def : reg.all_nodes()) {
        // Membership in the field group is what marks a tilled kind; other nodes need no record.
        if (def->group("field") == 0) continue;
        SCOPED_TRACE(def->name);
        auto rec = farming::soil_record(*def);
        ASSERT_TRUE(rec);
        // Soil levels rise from 1 for the base to 2 for dry and 3 for wet soil. Digging either
        // tilled kind gives back the base, so farming:soil drops default:dirt.
        EXPECT_EQ(reg.item_group(rec->dry, "soil"), 2);
        EXPECT_EQ(reg.item_group(rec->wet, "soil"), 3);
        EXPECT_EQ(reg.item_group(rec->wet, "wet"), 1);
        EXPECT_EQ(reg.item_group(rec->base, "soil"), 1);
        EXPECT_EQ(def->drop.simple, rec->base);
    }
}

}  // namespace
}  // namespace tessera::farming_test
