#include <gtest/gtest.h>

#include "mods/handle_schematics/tests/placement_fixture.h"

namespace tessera::handle_schematics {
namespace {

using testing::PlacementTest;
using testing::record_of;

// One column of a building worked in scaffolding mode: what each cell becomes, what the
// scaffolding list says and what is missing.
TEST_F(PlacementTest, ScaffoldingTakesTheCellsAsTheRuleSays) {
    struct Case {
        const char* what;
        std::string wanted;  // "" : no block
        std::string existing;
        std::string expected;
        bool scaffold_entry;
        int missing;  // of the wanted kind
    };
    const std::vector<Case> cases = {
        {"over air", "default:wood", "air", SUPPORT_SETUP, true, 1},
        {"over empty scaffolding", "default:wood", SUPPORT, SUPPORT_SETUP, true, 1},
        {"over scaffolding for another block", "default:wood", SUPPORT_SETUP, SUPPORT_SETUP,
         true, 1},
        {"scaffolding where nothing is wanted", "", SUPPORT_SETUP, "air", false, 0},
        {"already there", "default:wood", "default:wood", "default:wood", false, 0},
        {"a growth stage of the wanted plant", "farming:wheat_5", "farming:wheat_3",
         "farming:wheat_3", false, 0},
        {"the seed of the wanted plant", "farming:wheat_8", "farming:seed_wheat",
         "farming:seed_wheat", false, 0},
        {"ground the building accepts", "default:dirt_with_grass", "default:sand",
         "default:sand", false, 0},
    };
    int slot = 0;
    for (const Case& c : cases) {
        const Pos origin{slot++ * 4, 0, 0};
        Binfo b = record_of({1, 1, 1}, {c.wanted.empty() ? "default:cobble" : c.wanted});
        if (!c.wanted.empty()) b.set_cell(1, 1, 1, 1, 2);
        set(origin, c.existing);
        auto w = write({origin, 0, 1, 1, false, 0}, b, true);
        EXPECT_EQ(name_at(origin), c.expected) << c.what;
        EXPECT_EQ(name_at(origin + Pos{0, 1, 0}), "air") << c.what << ": no indicator";
        ASSERT_TRUE(w.missing) << c.what;
        const ContentId wanted = c.wanted.empty() ? CONTENT_AIR : id(c.wanted);
        EXPECT_EQ(w.missing->count(wanted) ? w.missing->at(wanted) : 0, c.missing) << c.what;
        ASSERT_EQ(w.extra.scaffolding.size(), c.scaffold_entry ? 1u : 0u) << c.what;
        if (c.scaffold_entry) {
            EXPECT_EQ(w.extra.scaffolding[0].pos, origin);
            EXPECT_EQ(w.extra.scaffolding[0].node_wanted, wanted);
            EXPECT_EQ(w.extra.scaffolding[0].param2_wanted, 2);
        }
        EXPECT_EQ(w.extra.clear_meta.size(), c.wanted.empty() ? 1u : 0u) << c.what;
        EXPECT_TRUE(w.extra.on_constr.empty()) << c.what;
    }
}

// Stone where wood is wanted, with more stone above: the first free cell becomes the
// indicator, the stone stays, the wood is counted once.
TEST_F(PlacementTest, ABlockInTheWayIsMarkedAtTheFirstFreeCellAbove) {
    Binfo b = record_of({1, 1, 1}, {"default:wood"});
    b.set_cell(1, 1, 1, 1, 3);
    for (int y = 0; y < 3; ++y) set({0, y, 0}, "default:stone");
    // The buffer reaches up to y = 5.
    auto w = write({{0, 0, 0}, 0, 1, 1, false, 0}, b, true, false, {},
                   std::pair{Pos{0, 0, 0}, Pos{1, 5, 1}});
    for (int y = 0; y < 3; ++y) EXPECT_EQ(name_at({0, y, 0}), "default:stone");
    EXPECT_EQ(name_at({0, 3, 0}), DIG_HERE);
    ASSERT_EQ(w.extra.scaffolding.size(), 1u);
    const ExtraCalls::Scaffolding& e = w.extra.scaffolding[0];
    EXPECT_EQ(e.pos, (Pos{0, 3, 0}));
    EXPECT_FALSE(e.node_wanted);
    EXPECT_EQ(e.dig_down, 3);
    EXPECT_EQ(e.what_where, (std::vector<WhatWhere>{{0, id("default:wood"), 3}}));
    EXPECT_EQ(*w.missing, (MissingNodes{{id("default:wood"), 1}}));
}

// Two cells at heights 5 and 6 that must change and air at 7 where the building has no block:
// one indicator at 7 lists all three, lowest first.
TEST_F(PlacementTest, ADigColumnGathersUnderOneIndicator) {
    Binfo b = record_of({1, 3, 1}, {"default:wood", "default:cobble"});
    b.set_cell(1, 1, 1, 1, 0);
    b.set_cell(1, 2, 1, 2, 0);
    set({0, 5, 0}, "default:stone");
    set({0, 6, 0}, "default:stone");
    auto w = write({{0, 5, 0}, 0, 1, 1, false, 0}, b, true);
    EXPECT_EQ(name_at({0, 7, 0}), DIG_HERE);
    ASSERT_EQ(w.extra.scaffolding.size(), 1u);
    const ExtraCalls::Scaffolding& e = w.extra.scaffolding[0];
    EXPECT_EQ(e.pos, (Pos{0, 7, 0}));
    EXPECT_EQ(e.dig_down, 2);
    EXPECT_EQ(e.what_where, (std::vector<WhatWhere>{{5, id("default:wood"), 0},
                                                    {6, id("default:cobble"), 0},
                                                    {7, CONTENT_AIR, 0}}));
    EXPECT_EQ(*w.missing,
              (MissingNodes{{id("default:wood"), 1}, {id("default:cobble"), 1}}));

    // The next run removes the indicator and makes it anew, clearing its metadata.
    auto again = write({{0, 5, 0}, 0, 1, 1, false, 0}, b, true);
    EXPECT_EQ(again.extra.clear_meta, (std::vector<Pos>{{0, 7, 0}}));
    ASSERT_EQ(again.extra.scaffolding.size(), 1u);
    EXPECT_EQ(again.extra.scaffolding[0].what_where, e.what_where);
    EXPECT_EQ(name_at({0, 7, 0}), DIG_HERE);
}

TEST_F(PlacementTest, WithoutAFreeCellNothingIsMarkedButTheBlockIsCounted) {
    Binfo b = record_of({1, 1, 1}, {"default:wood"});
    b.set_cell(1, 1, 1, 1, 0);
    for (int y = 0; y <= 2; ++y) set({0, y, 0}, "default:stone");
    auto w = write({{0, 0, 0}, 0, 1, 1, false, 0}, b, true, false, {},
                   std::pair{Pos{0, 0, 0}, Pos{0, 2, 0}});
    EXPECT_TRUE(w.extra.scaffolding.empty());
    for (int y = 0; y <= 2; ++y) EXPECT_EQ(name_at({0, y, 0}), "default:stone");
    EXPECT_EQ(*w.missing, (MissingNodes{{id("default:wood"), 1}}));
}

// An indicator an earlier run left above the building's layers stops the search; this run
// has no entry for it, so nothing new is recorded there.
TEST_F(PlacementTest, AnOldIndicatorAboveTheLayersStopsTheSearch) {
    Binfo b = record_of({1, 1, 1}, {"default:wood"});
    b.set_cell(1, 1, 1, 1, 0);
    set({0, 0, 0}, "default:stone");
    set({0, 1, 0}, "default:stone");
    set({0, 2, 0}, DIG_HERE);
    auto w = write({{0, 0, 0}, 0, 1, 1, false, 0}, b, true);
    EXPECT_TRUE(w.extra.scaffolding.empty());
    EXPECT_TRUE(w.extra.clear_meta.empty());
    EXPECT_EQ(name_at({0, 2, 0}), DIG_HERE);
    EXPECT_EQ(*w.missing, (MissingNodes{{id("default:wood"), 1}}));
}

TEST_F(PlacementTest, TheWantedKindInAnotherOrientationIsLeftAlone) {
    Binfo b = record_of({1, 1, 1}, {"default:chest"});
    b.set_cell(1, 1, 1, 1, 2);
    set({0, 0, 0}, "default:chest", 0);
    auto w = write({{0, 0, 0}, 0, 1, 1, false, 0}, b, true);
    EXPECT_EQ(param2_at({0, 0, 0}), 0);
    EXPECT_TRUE(w.missing->empty());
    EXPECT_TRUE(w.extra.scaffolding.empty());
    EXPECT_TRUE(w.extra.chests.empty());
}

}  // namespace
}  // namespace tessera::handle_schematics
