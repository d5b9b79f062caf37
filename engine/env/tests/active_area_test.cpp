// The active area on its own: which section positions it holds for each way it is set, and
// when it says it changed (what the object table and the step rebuild their views on).
#include "engine/env/active_area.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "engine/core/random.h"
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
         [](ActiveArea&, Map& m) { m.ensure_section({9, 0, 0}); },
         false},
        {"a section outside the area leaving memory",
         [](ActiveArea&, Map& m) { m.remove_section({9, 0, 0}); },
         false},
        {"sections arriving within range",
         [](ActiveArea&, Map& m) { m.ensure_section({1, 0, 0}); },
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


// The kept list against the area worked out afresh, through random players joining, walking
// and leaving, sections made, replaced and taken out, and the range changing: the same
// sections with the map's own pointers; those that left the area stamped with the time they
// left; those new to it (or put in place anew) reported as entered.
TEST(ActiveAreaAlone, KeptSectionsMatchAFreshComputationThroughChanges) {
    Map map;
    PcgRandom rng(99);
    auto rnd = [&](int lo, int hi) { return static_cast<int>(rng.next(lo, hi)); };
    auto some_pos = [&] { return Pos{rnd(-7, 7), rnd(-2, 2), rnd(-7, 7)}; };
    for (int i = 0; i < 300; ++i) map.ensure_section(some_pos());
    double now = 0;
    ActiveArea area(map);
    area.set_clock([&] { return now; });
    area.set_range(1);
    std::map<uint32_t, Pos> players;
    uint32_t next_id = 1;

    auto fresh = [&] {
        std::map<Pos, MapSection*> out;
        const int r = area.range();
        for (Pos sp : map.section_positions())
            for (const auto& [id, c] : players)
                if (std::abs(sp.x - c.x) <= r && std::abs(sp.y - c.y) <= r && std::abs(sp.z - c.z) <= r) {
                    out[sp] = map.section(sp);
                    break;
                }
        return out;
    };
    std::map<Pos, MapSection*> before;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        now += 1;
        std::vector<std::unique_ptr<MapSection>> taken;
        std::set<Pos> replaced;
        for (int k = rnd(1, 4); k > 0; --k) {
            const int what = rnd(0, 9);
            if (what == 0 && players.size() < 6) players[next_id++] = some_pos();
            else if (what <= 3 && !players.empty()) {
                auto it = std::next(players.begin(), rnd(0, static_cast<int>(players.size()) - 1));
                if (what == 1) players.erase(it);
                else it->second = it->second + Pos{rnd(-1, 1), rnd(-1, 1), rnd(-1, 1)};
            } else if (what <= 5) {
                map.ensure_section(some_pos());
            } else if (what <= 7) {
                const std::vector<Pos> all = map.section_positions();
                if (all.empty()) continue;
                const Pos p = all[static_cast<size_t>(rnd(0, static_cast<int>(all.size()) - 1))];
                const bool listed = before.count(p) && before[p] == map.section(p);
                auto s = map.take_section(p);
                if (listed) {
                    // Leaving memory from within the area: current until now.
                    EXPECT_EQ(s->timestamp(), now);
                }
                if (what == 7) {
                    map.insert_section(std::make_unique<MapSection>(p));
                    replaced.insert(p);
                }
                taken.push_back(std::move(s));  // kept alive: no pointer may reach it again
            } else if (what == 8 && rnd(0, 5) == 0) {
                area.set_range(rnd(0, 2));
            }
        }
        area.begin_pass();
        for (const auto& [id, c] : players) area.see_player(id, c);
        area.end_pass();
        area.update();

        const std::map<Pos, MapSection*> want = fresh();
        std::map<Pos, MapSection*> got;
        for (const ActiveArea::Entry& e : area.entries()) {
            ASSERT_NE(e.section, nullptr);
            got[e.pos] = e.section;
        }
        ASSERT_EQ(got, want);
        std::set<Pos> entered_want;
        for (const auto& [p, s] : want)
            if (!before.count(p) || before[p] != s || replaced.count(p)) entered_want.insert(p);
        const std::vector<Pos> entered = area.take_entered();
        EXPECT_EQ(std::set<Pos>(entered.begin(), entered.end()), entered_want);
        for (const auto& [p, s] : before)
            if (!want.count(p) && map.section(p) == s) {
                // Left the area and still in memory: stamped when it left.
                EXPECT_EQ(s->timestamp(), now) << pos_to_string(p);
            }
        for (const auto& [p, s] : want)
            if (before.count(p) && before[p] == s) s->set_timestamp(-5);  // to see the next stamp
        before = want;
    }
}

// What left the area, as a reader that looks now and then is told it: every position that lay
// in the area at its last look and lies outside now is among those listed (none is missed,
// loaded or not), unless it is told to look at everything, which happens only when the area
// was set anew since (a range, a fixed list, everything) or it fell too far behind.
TEST(ActiveAreaAlone, WhatLeftSinceALookHoldsEveryPositionThatLeft) {
    Map map;
    PcgRandom rng(7);
    auto rnd = [&](int lo, int hi) { return static_cast<int>(rng.next(lo, hi)); };
    for (int i = 0; i < 100; ++i) map.ensure_section({rnd(-6, 6), rnd(-2, 2), rnd(-6, 6)});
    ActiveArea area(map);
    area.set_range(1);
    std::map<uint32_t, Pos> players;
    uint32_t next_id = 1;
    // The area as a set of positions, worked out afresh (range at most 2, players near 0).
    auto inside = [&] {
        std::set<Pos> out;
        for (int x = -9; x <= 9; ++x)
            for (int y = -5; y <= 5; ++y)
                for (int z = -9; z <= 9; ++z)
                    if (area.contains({x, y, z})) out.insert({x, y, z});
        return out;
    };
    uint64_t serial = area.left_serial();
    std::set<Pos> at_last_look = inside();
    bool anew = false;
    int everything_told = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        for (int k = rnd(1, 3); k > 0; --k) {
            const int what = rnd(0, 19);
            if (what <= 2 && players.size() < 5) {
                players[next_id++] = {rnd(-6, 6), rnd(-2, 2), rnd(-6, 6)};
            } else if (what <= 12 && !players.empty()) {
                auto it = std::next(players.begin(), rnd(0, static_cast<int>(players.size()) - 1));
                if (what <= 4) players.erase(it);
                else it->second = it->second + Pos{rnd(-1, 1), 0, rnd(-1, 1)};
            } else if (what == 13) {
                const int r = rnd(0, 2);
                anew = anew || r != area.range();
                area.set_range(r);
            } else if (what == 14 && rnd(0, 3) == 0) {
                area.set_sections(std::vector<Pos>{{0, 0, 0}, {1, 0, 0}});
                anew = true;
            } else if (what == 15 && rnd(0, 3) == 0) {
                area.set_sections(std::nullopt);
                anew = true;
            }
            area.begin_pass();
            for (const auto& [id, c] : players) area.see_player(id, c);
            area.end_pass();
            if (rnd(0, 1)) area.update();
        }
        if (rnd(0, 2)) continue;  // the reader looks now and then
        const ActiveArea::LeftSince since = area.left_since(serial);
        const std::set<Pos> now = inside();
        EXPECT_EQ(since.everything, anew);
        if (since.everything) {
            ++everything_told;
        } else {
            const std::set<Pos> listed(since.begin, since.end);
            for (Pos p : at_last_look)
                if (!now.count(p)) {
                    EXPECT_TRUE(listed.count(p)) << pos_to_string(p);
                }
        }
        serial = area.left_serial();
        at_last_look = now;
        anew = false;
    }
    EXPECT_GT(everything_told, 0);

    // A reader far behind (a player crossing thousands of sections since) looks at everything;
    // one that looked a moment ago is told only what left since.
    area.set_sections(std::nullopt);
    area.set_range(1);
    area.begin_pass();
    area.see_player(1, {0, 0, 0});
    area.end_pass();
    const uint64_t long_ago = area.left_serial();
    for (int x = 1; x <= 10000; ++x) {
        area.begin_pass();
        area.see_player(1, {x, 0, 0});
        area.end_pass();
    }
    EXPECT_TRUE(area.left_since(long_ago).everything);
    const uint64_t just_now = area.left_serial();
    area.begin_pass();
    area.see_player(1, {10001, 0, 0});
    area.end_pass();
    const ActiveArea::LeftSince recent = area.left_since(just_now);
    ASSERT_FALSE(recent.everything);
    EXPECT_EQ(std::set<Pos>(recent.begin, recent.end),
              (std::set<Pos>{{9999, -1, -1}, {9999, -1, 0}, {9999, -1, 1}, {9999, 0, -1}, {9999, 0, 0},
                             {9999, 0, 1}, {9999, 1, -1}, {9999, 1, 0}, {9999, 1, 1}}));
}

}  // namespace
}  // namespace tessera
