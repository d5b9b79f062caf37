// The active area on its own: which section positions it holds for each way it is set, and
// when it says it changed (what the object table and the step rebuild their views on).
#include "engine/env/active_area.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/world/map.h"

namespace tessera {
namespace {

TEST(ActiveAreaAlone, HoldsWhatEachWayOfSettingItSays) {
    Map map;
    for (Pos p : {Pos{0, 0, 0}, Pos{2, 0, 0}, Pos{5, 0, 0}}) map.ensure_section(p);
    ActiveArea area(map);
    area.set_range(1);

    // Players: the cube of range 1 around each, loaded or not; only loaded ones are listed.
    area.begin_pass();
    EXPECT_TRUE(area.see_player(1, {0, 0, 0}));
    area.end_pass();
    area.update();
    EXPECT_TRUE(area.contains({1, 1, -1}));
    EXPECT_FALSE(area.contains({2, 0, 0}));
    EXPECT_EQ(area.loaded_sections(), (std::vector<Pos>{{0, 0, 0}}));

    // A second player, then the first leaves (not seen in a pass): their area ends.
    area.begin_pass();
    EXPECT_FALSE(area.see_player(1, {0, 0, 0}));  // same section: nothing new
    EXPECT_TRUE(area.see_player(2, {5, 0, 0}));
    area.end_pass();
    area.update();
    EXPECT_EQ(area.loaded_sections(), (std::vector<Pos>{{0, 0, 0}, {5, 0, 0}}));
    area.begin_pass();
    area.see_player(2, {5, 0, 0});
    area.end_pass();
    area.update();
    EXPECT_FALSE(area.contains({0, 0, 0}));
    EXPECT_EQ(area.loaded_sections(), (std::vector<Pos>{{5, 0, 0}}));

    // A fixed list stands in for the players; a missing section is not listed.
    area.set_sections(std::vector<Pos>{{2, 0, 0}, {9, 9, 9}});
    EXPECT_TRUE(area.contains({9, 9, 9}));
    EXPECT_FALSE(area.contains({5, 0, 0}));
    EXPECT_EQ(area.loaded_sections(), (std::vector<Pos>{{2, 0, 0}}));

    // Everything: every position, every loaded section.
    area.set_everything(true);
    EXPECT_TRUE(area.contains({-1000, 3, 77}));
    EXPECT_EQ(area.loaded_sections(), (std::vector<Pos>{{0, 0, 0}, {2, 0, 0}, {5, 0, 0}}));
}

TEST(ActiveAreaAlone, ChangesWhenWhatDecidesItChangesAndNotOtherwise) {
    Map map;
    map.ensure_section({0, 0, 0});
    ActiveArea area(map);
    area.set_range(1);
    area.begin_pass();
    area.see_player(1, {0, 0, 0});
    area.end_pass();
    area.update();
    uint64_t rev = area.revision();

    struct Case {
        const char* what;
        void (*change)(ActiveArea&, Map&);
        bool changes;
    };
    const Case cases[] = {
        {"the same player in the same section",
         [](ActiveArea& a, Map&) {
             a.begin_pass();
             a.see_player(1, {0, 0, 0});
             a.end_pass();
         },
         false},
        {"sections arriving out of range",
         [](ActiveArea& a, Map& m) {
             m.ensure_section({9, 0, 0});
             a.note_arrived(1, {9, 0, 0}, {9, 0, 0});
         },
         false},
        {"a section outside the area leaving memory",
         [](ActiveArea& a, Map& m) {
             m.remove_section({9, 0, 0});
             a.note_left();
         },
         false},
        {"sections arriving within range",
         [](ActiveArea& a, Map& m) {
             m.ensure_section({1, 0, 0});
             a.note_arrived(1, {1, 0, 0}, {1, 0, 0});
         },
         true},
        {"a section made elsewhere, unannounced",
         [](ActiveArea&, Map& m) { m.ensure_section({-1, 0, 0}); },
         true},
        {"the player in a new section",
         [](ActiveArea& a, Map&) {
             a.begin_pass();
             a.see_player(1, {1, 0, 0});
             a.end_pass();
         },
         true},
        {"the range", [](ActiveArea& a, Map&) { a.set_range(2); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(area, map);
        area.update();
        EXPECT_EQ(area.revision() != rev, c.changes);
        rev = area.revision();
    }
    EXPECT_EQ(area.loaded_sections(), (std::vector<Pos>{{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}}));
}

}  // namespace
}  // namespace tessera
