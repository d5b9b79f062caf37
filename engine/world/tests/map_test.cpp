#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/world/map.h"

namespace tessera {
namespace {

TEST(SectionMath, FloorDivisionAndOrigin) {
    struct Case {
        Pos cell, section;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},     {{15, 15, 15}, {0, 0, 0}},   {{16, 0, 0}, {1, 0, 0}},
        {{-1, -1, -1}, {-1, -1, -1}}, {{-16, 0, 0}, {-1, 0, 0}}, {{-17, 31, -32}, {-2, 1, -2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(section_of(c.cell), c.section) << pos_to_string(c.cell);
        const Pos o = section_origin(c.section);
        const Pos local = c.cell - o;
        EXPECT_TRUE(local.x >= 0 && local.x < 16 && local.y >= 0 && local.y < 16 && local.z >= 0 &&
                    local.z < 16);
        EXPECT_EQ(MapSection::local_pos(MapSection::index_of(c.cell)), local);
    }
}

TEST(Map, IgnoreOutsideSectionsAndWritesFailThere) {
    Map map;
    EXPECT_EQ(map.get({5, 5, 5}).id, CONTENT_IGNORE);
    EXPECT_FALSE(map.set({5, 5, 5}, MapNode{7, 1, 2}));
    EXPECT_EQ(map.section_count(), 0u);

    map.set_create({-3, 40, 17}, MapNode{7, 1, 2});
    EXPECT_TRUE(map.has_section({-1, 2, 1}));
    EXPECT_EQ(map.get({-3, 40, 17}), (MapNode{7, 1, 2}));
    // The rest of a new section is air.
    EXPECT_EQ(map.get({-4, 40, 17}), MapNode{});
    // Neighbouring section still missing.
    EXPECT_EQ(map.get({0, 40, 17}).id, CONTENT_IGNORE);
}

TEST(Map, CellsLandInTheirOwnSectionAcrossBorders) {
    Map map;
    for (int sx = -1; sx <= 0; ++sx) map.ensure_section({sx, 0, 0});
    for (int x = -16; x < 16; ++x) ASSERT_TRUE(map.set({x, 3, 4}, MapNode{static_cast<ContentId>(100 + x + 16), 0, 0}));
    for (int x = -16; x < 16; ++x) EXPECT_EQ(map.get({x, 3, 4}).id, 100 + x + 16) << x;
    EXPECT_EQ(map.section({-1, 0, 0})->get(MapSection::index(0, 3, 4)).id, 100);
    EXPECT_EQ(map.section({0, 0, 0})->get(MapSection::index(15, 3, 4)).id, 131);
}

TEST(Map, CacheForgetsTakenAndReplacedSections) {
    Map map;
    map.ensure_section({0, 0, 0}).set(0, MapNode{9, 0, 0});
    EXPECT_EQ(map.get({0, 0, 0}).id, 9);  // now cached
    std::unique_ptr<MapSection> taken = map.take_section({0, 0, 0});
    ASSERT_TRUE(taken);
    EXPECT_EQ(map.get({0, 0, 0}).id, CONTENT_IGNORE);
    EXPECT_FALSE(map.set({0, 0, 0}, MapNode{}));

    auto fresh = std::make_unique<MapSection>(Pos{0, 0, 0}, MapNode{11, 0, 0});
    map.insert_section(std::move(fresh));
    EXPECT_EQ(map.get({3, 3, 3}).id, 11);
    map.insert_section(std::make_unique<MapSection>(Pos{0, 0, 0}, MapNode{12, 0, 0}));
    EXPECT_EQ(map.get({3, 3, 3}).id, 12);
    map.clear();
    EXPECT_EQ(map.get({3, 3, 3}).id, CONTENT_IGNORE);
}

TEST(Map, SectionsSharingACacheSlotStayApart) {
    // Sections four apart on every axis share a cache slot; reads alternating between them
    // must never see each other's cells, nor a missing neighbour as present.
    Map map;
    const Pos a{0, 0, 0}, b{4, -4, 8}, missing{-4, 4, 0};
    map.ensure_section(a, MapNode{21, 0, 0});
    map.ensure_section(b, MapNode{22, 0, 0});
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(map.get(section_origin(a) + Pos{1, 2, 3}).id, 21);
        EXPECT_EQ(map.get(section_origin(b) + Pos{15, 0, 15}).id, 22);
        EXPECT_EQ(map.get(section_origin(missing)).id, CONTENT_IGNORE);
        EXPECT_FALSE(map.set(section_origin(missing), MapNode{}));
    }
    // Taking a section out while its slot is cached.
    map.take_section(b);
    EXPECT_EQ(map.get(section_origin(b)).id, CONTENT_IGNORE);
    EXPECT_EQ(map.get(section_origin(a)).id, 21);
}

TEST(Map, SectionsBeyondTheCellRangeStillWork) {
    Map map;
    const Pos far{1 << 28, -(1 << 29), 5};
    const Pos alias_of_far{0, 0, 5};  // same origin once shifted into 32 bits
    map.ensure_section(far).set(0, MapNode{30, 0, 0});
    EXPECT_TRUE(map.has_section(far));
    EXPECT_FALSE(map.has_section(alias_of_far));
    EXPECT_EQ(map.section(far)->get(0).id, 30);
    map.ensure_section(alias_of_far, MapNode{31, 0, 0});
    EXPECT_EQ(map.section(far)->get(0).id, 30);
    EXPECT_TRUE(map.remove_section(far));
    EXPECT_FALSE(map.has_section(far));
    EXPECT_EQ(map.get(section_origin(alias_of_far)).id, 31);
}

TEST(Map, SectionPositionsAreSorted) {
    Map map;
    map.ensure_section({2, 0, 0});
    map.ensure_section({-1, 5, 0});
    map.ensure_section({0, 0, -3});
    EXPECT_EQ(map.section_positions(), (std::vector<Pos>{{-1, 5, 0}, {0, 0, -3}, {2, 0, 0}}));
}

TEST(Map, DirtySetFollowsWritesSavesAndRemovals) {
    Map map;
    for (Pos p : {Pos{2, 0, 0}, Pos{-1, 5, 0}, Pos{0, 0, -3}, Pos{7, 7, 7}}) map.ensure_section(p);
    // New sections are dirty until stored.
    EXPECT_EQ(map.dirty_sections(), (std::vector<Pos>{{-1, 5, 0}, {0, 0, -3}, {2, 0, 0}, {7, 7, 7}}));
    for (Pos p : map.dirty_sections()) map.section(p)->set_dirty(false);
    EXPECT_TRUE(map.dirty_sections().empty());

    map.set({32, 1, 1}, MapNode{3, 0, 0});            // a cell write
    map.set({33, 1, 1}, MapNode{4, 0, 0});            // the same section again: listed once
    map.section({0, 0, -3})->set_timer(1, {1, 0});  // a timer
    map.section({7, 7, 7})->set_dirty();            // a bulk writer
    map.section({-1, 5, 0})->set(0, MapNode{3, 0, 0});
    map.remove_section({-1, 5, 0});                 // gone before the save
    EXPECT_EQ(map.dirty_sections(), (std::vector<Pos>{{0, 0, -3}, {2, 0, 0}, {7, 7, 7}}));

    // A section put in place dirty is listed; one put in place clean (just loaded) is not, and
    // a section taken out no longer reports to the map.
    auto loaded = std::make_unique<MapSection>(Pos{-1, 5, 0});
    loaded->set_dirty(false);
    map.insert_section(std::move(loaded));
    std::unique_ptr<MapSection> out = map.take_section({2, 0, 0});
    out->set_dirty(false);
    out->set(0, MapNode{5, 0, 0});
    map.insert_section(std::make_unique<MapSection>(Pos{9, 9, 9}));
    EXPECT_EQ(map.dirty_sections(), (std::vector<Pos>{{0, 0, -3}, {7, 7, 7}, {9, 9, 9}}));
    // A failed save leaves them listed.
    EXPECT_EQ(map.dirty_sections(), (std::vector<Pos>{{0, 0, -3}, {7, 7, 7}, {9, 9, 9}}));
}

TEST(MapSection, DirtyFlagAndMetaTimerBookkeeping) {
    MapSection s({0, 0, 0});
    s.set_dirty(false);
    s.set(5, MapNode{3, 0, 0});
    EXPECT_TRUE(s.dirty());

    s.set_dirty(false);
    s.set_timer(5, {2.0, 0.5});
    EXPECT_TRUE(s.dirty());
    ASSERT_TRUE(s.find_timer(5).has_value());
    EXPECT_EQ(*s.find_timer(5), (NodeTimerState{2.0, 0.5}));
    EXPECT_TRUE(s.remove_timer(5));
    EXPECT_FALSE(s.remove_timer(5));

    s.get_meta(7);  // made but left empty
    s.get_meta(8).set_string("k", "v");
    s.prune_empty_meta();
    EXPECT_EQ(s.find_meta(7), nullptr);
    EXPECT_NE(s.find_meta(8), nullptr);
}

// The kind counts as the cells give them.
std::map<ContentId, int> counted(const MapSection& s) {
    std::map<ContentId, int> out;
    for (int i = 0; i < SECTION_VOLUME; ++i) ++out[s.ids()[i]];
    return out;
}

std::map<ContentId, int> kept(const MapSection& s) {
    std::map<ContentId, int> out;
    for (const MapSection::KindCount& k : s.kind_counts()) {
        EXPECT_GT(k.count, 0) << "kind " << k.id;
        EXPECT_TRUE(out.emplace(k.id, k.count).second) << "kind " << k.id << " twice";
    }
    return out;
}

TEST(MapSection, KindCountsFollowEveryWrite) {
    MapSection s({0, 0, 0}, MapNode{7, 0, 0});
    EXPECT_EQ(kept(s), (std::map<ContentId, int>{{7, SECTION_VOLUME}}));
    s.set(0, MapNode{8, 0, 0});
    s.set(1, MapNode{8, 0, 0});
    s.set(1, MapNode{8, 5, 3});  // same kind, other bytes
    s.set(SECTION_VOLUME - 1, MapNode{9, 0, 0});
    EXPECT_EQ(kept(s), (std::map<ContentId, int>{{7, SECTION_VOLUME - 3}, {8, 2}, {9, 1}}));
    s.set(SECTION_VOLUME - 1, MapNode{7, 0, 0});  // the last 9 goes
    EXPECT_EQ(s.count_of(9), 0);
    EXPECT_EQ(kept(s), counted(s));

    s.rewrite_ids([](ContentId* ids) {
        for (int i = 0; i < SECTION_VOLUME; ++i)
            ids[i] = static_cast<ContentId>(i % 3 == 0 ? 4 : 5 + (i >> 10));
    });
    EXPECT_EQ(kept(s), counted(s));
    EXPECT_EQ(s.count_of(4), 1366);
    s.fill(MapNode{2, 0, 0});
    EXPECT_EQ(kept(s), (std::map<ContentId, int>{{2, SECTION_VOLUME}}));

    MapSection moved = std::move(s);  // the counts go with the cells
    EXPECT_EQ(kept(moved), (std::map<ContentId, int>{{2, SECTION_VOLUME}}));
    moved.set(3, MapNode{6, 0, 0});
    EXPECT_EQ(moved.count_of(6), 1);
    EXPECT_EQ(kept(moved), counted(moved));
}

// A map's watchers hear of every change of a section's kind bits, and only of those, whichever
// way the cells are written; sections outside the map tell nobody.
TEST(Map, WatchersHearOfEachChangeOfASectionsKindBits) {
    struct Listener final : SectionWatcher {
        std::vector<std::pair<Pos, uint64_t>> heard;
        void section_arrived(MapSection&) override {}
        void section_leaving(MapSection&) override {}
        void section_kinds_changed(MapSection& s) override { heard.emplace_back(s.pos(), s.kind_mask()); }
    };
    Map map;
    Listener w;
    map.add_watcher(w);
    MapSection& s = map.ensure_section({1, 0, 0}, MapNode{7, 0, 0});
    const uint64_t b7 = MapSection::kind_bit(7), b8 = MapSection::kind_bit(8);
    struct Case {
        const char* what;
        std::function<void()> write;
        std::vector<uint64_t> heard;  // the masks heard, in turn
    };
    const Case cases[] = {
        {"a new kind", [&] { map.set({16, 0, 0}, MapNode{8, 0, 0}); }, {b7 | b8}},
        {"a kind it holds", [&] { map.set({17, 0, 0}, MapNode{8, 1, 2}); }, {}},
        {"other bytes", [&] { map.set({17, 0, 0}, MapNode{8, 3, 3}); }, {}},
        {"one of two cells", [&] { map.set({16, 0, 0}, MapNode{7, 0, 0}); }, {}},
        {"the last cell", [&] { map.set({17, 0, 0}, MapNode{7, 0, 0}); }, {b7}},
        // Ids 8 and 72 share a bit: the second one changes no bit, its last cell going does not.
        {"ids sharing a bit", [&] {
             map.set({16, 0, 0}, MapNode{8, 0, 0});
             map.set({17, 0, 0}, MapNode{72, 0, 0});
             map.set({17, 0, 0}, MapNode{7, 0, 0});
         }, {b7 | b8}},
        {"one kind in place of another", [&] { map.set({16, 0, 0}, MapNode{9, 0, 0}); },
         {b7 | MapSection::kind_bit(9)}},
        {"a whole rewrite", [&] {
             s.rewrite_ids([](ContentId* ids) { std::fill(ids, ids + SECTION_VOLUME, ContentId{8}); });
         }, {b8}},
        {"a rewrite to the same kinds", [&] { s.rewrite_ids([](ContentId* ids) { ids[5] = 8; }); }, {}},
        {"a fill", [&] { s.fill(MapNode{7, 0, 0}); }, {b7}},
        {"a section outside the map", [&] {
             MapSection loose({2, 0, 0}, MapNode{7, 0, 0});
             loose.set(0, MapNode{8, 0, 0});
             loose.fill(MapNode{9, 0, 0});
         }, {}},
    };
    for (const Case& c : cases) {
        w.heard.clear();
        c.write();
        std::vector<uint64_t> masks;
        for (const auto& [p, m] : w.heard) {
            EXPECT_EQ(p, (Pos{1, 0, 0})) << c.what;
            masks.push_back(m);
        }
        EXPECT_EQ(masks, c.heard) << c.what;
    }
    map.remove_watcher(w);
}

// Kind counts of a section cut or rewritten whole, by runs: layouts where a kind changes at a
// row's edge, inside a row, or comes back after others.
TEST(MapSection, KindCountsOfRowsAndRuns) {
    const std::vector<std::pair<const char*, std::function<ContentId(int)>>> layouts = {
        {"halves", [](int i) { return static_cast<ContentId>(i < SECTION_VOLUME / 2 ? 1 : 2); }},
        {"change at a row's edge", [](int i) { return static_cast<ContentId>(i < 16 ? 3 : 4); }},
        {"change inside a row", [](int i) { return static_cast<ContentId>(i < 21 ? 3 : 4); }},
        {"last cell alone", [](int i) { return static_cast<ContentId>(i == SECTION_VOLUME - 1 ? 9 : 1); }},
        {"first cell alone", [](int i) { return static_cast<ContentId>(i == 0 ? 9 : 1); }},
        {"rows taking turns", [](int i) { return static_cast<ContentId>((i / 16) % 3 + 1); }},
        {"a kind back after others", [](int i) { return static_cast<ContentId>((i / 512) % 2 ? 5 : (i / 16) % 7); }},
        {"one cell in a uniform row", [](int i) { return static_cast<ContentId>(i == 16 * 40 + 15 ? 6 : 2); }},
        {"every cell its own", [](int i) { return static_cast<ContentId>(i % 5); }},
    };
    for (const auto& [name, kind] : layouts) {
        SCOPED_TRACE(name);
        MapSection s({0, 0, 0}, MapNode{7, 0, 0});
        s.rewrite_ids([&kind](ContentId* ids) {
            for (int i = 0; i < SECTION_VOLUME; ++i) ids[i] = kind(i);
        });
        EXPECT_EQ(kept(s), counted(s));
        for (const auto& [id, n] : counted(s)) EXPECT_EQ(s.count_of(id), n) << "kind " << id;
    }
}

// A copy (what a save encodes while the step goes on) shares the cells until one side writes
// them: whichever way the section is written, and whichever side writes, the other keeps what
// it held, and the writer's own kind counts and dirty mark stay true.
TEST(MapSection, ACopyKeepsItsCellsWhicheverWayEitherSideIsWritten) {
    const std::vector<std::pair<const char*, std::function<void(MapSection&)>>> writes = {
        {"set", [](MapSection& s) { s.set(10, MapNode{8, 4, 2}); }},
        {"fill", [](MapSection& s) { s.fill(MapNode{8, 4, 2}); }},
        {"rewrite_ids", [](MapSection& s) { s.rewrite_ids([](ContentId* ids) { ids[10] = 8; }); }},
        {"param1s", [](MapSection& s) { s.param1s()[10] = 4; }},
        {"param2s", [](MapSection& s) { s.param2s()[10] = 2; }},
    };
    for (const bool write_copy : {false, true})
        for (const auto& [how, write] : writes) {
            SCOPED_TRACE(std::string(how) + (write_copy ? " on the copy" : " on the section"));
            Map map;
            MapSection& live = map.ensure_section({0, 0, 0}, MapNode{7, 1, 0});
            live.set(20, MapNode{9, 0, 0});
            live.set_dirty(false);
            std::unique_ptr<MapSection> copy = live.copy();
            ASSERT_TRUE(copy->same_content(live));
            MapSection& written = write_copy ? *copy : live;
            const MapSection& kept_side = write_copy ? live : *copy;
            write(written);
            EXPECT_EQ(kept_side.get(10), (MapNode{7, 1, 0}));
            EXPECT_EQ(kept_side.get(20), (MapNode{9, 0, 0}));
            EXPECT_EQ(kept(kept_side), counted(kept_side));
            EXPECT_FALSE(kept_side.same_content(written));
            EXPECT_EQ(kept(written), counted(written));
            EXPECT_FALSE(live.dirty() && write_copy) << "writing the copy marks the section";
            // Once the copy is gone the section writes in place and keeps its content.
            copy.reset();
            live.set(30, MapNode{6, 0, 0});
            EXPECT_EQ(live.get(30), (MapNode{6, 0, 0}));
            EXPECT_EQ(kept(live), counted(live));
        }
    // A section copied twice over: each copy keeps the cells of its moment.
    MapSection s({0, 0, 0}, MapNode{1, 0, 0});
    std::unique_ptr<MapSection> first = s.copy();
    s.set(0, MapNode{2, 0, 0});
    std::unique_ptr<MapSection> second = s.copy();
    std::unique_ptr<MapSection> of_copy = first->copy();
    s.set(0, MapNode{3, 0, 0});
    EXPECT_EQ(first->get(0).id, 1);
    EXPECT_EQ(of_copy->get(0).id, 1);
    EXPECT_EQ(second->get(0).id, 2);
    EXPECT_EQ(s.get(0).id, 3);
}

TEST(Map, RemovalsCountSectionsTakenOrReplaced) {
    Map map;
    map.ensure_section({0, 0, 0});
    map.ensure_section({1, 0, 0});
    const uint64_t start = map.removals();
    map.insert_section(std::make_unique<MapSection>(Pos{2, 0, 0}));  // new: nothing replaced
    EXPECT_EQ(map.removals(), start);
    map.insert_section(std::make_unique<MapSection>(Pos{0, 0, 0}));
    EXPECT_GT(map.removals(), start);
    const uint64_t replaced = map.removals();
    map.take_section({1, 0, 0});
    EXPECT_GT(map.removals(), replaced);
    const uint64_t taken = map.removals();
    map.take_section({1, 0, 0});  // nothing there
    EXPECT_EQ(map.removals(), taken);
    map.clear();
    EXPECT_GT(map.removals(), taken);
}

}  // namespace
}  // namespace tessera
