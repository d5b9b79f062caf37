/*
 * Exercises World as the meeting point of block storage, metadata, timers, callbacks and searches.
 * The fixture registers a few kinds whose callbacks, together with a change observer, append to
 * one shared list of strings, so a test can compare both what ran and in which order. Tests
 * usually set up a cell, clear that list, make one change and compare the list with the exact
 * expected entries. The search tests build on the same fixture and end with a randomized
 * comparison against a plain scan over every cell.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"

namespace tessera {
namespace {

class WorldTest : public ::testing::Test {
protected:
    WorldTest() : world(reg, log) {
        for (const char* name : {"test:stone", "test:dirt", "test:sand", "test:water"}) {
            NodeDef d;
            d.name = name;
            // Sand and dirt share the group "crumbly", so a group search has two kinds to match,
            // while stone has no group and must be left out.
            if (std::string(name) == "test:sand" || std::string(name) == "test:dirt")
                d.groups = {{"crumbly", 1}};
            if (std::string(name) == "test:water") d.groups = {{"water", 3}};
            reg.register_node(d);
        }
        reg.register_alias("test:old_stone", "test:stone");

        NodeDef chest;
        chest.name = "test:chest";
        chest.on_construct = [this](Pos p) {
            calls.push_back("chest.on_construct " + pos_to_string(p));
        };
        // Looks the metadata and timer up at the moment of the call, so the logged text shows
        // whether they still exist while the old block is being taken down. A cell without
        // metadata logs "-".
        chest.on_destruct = [this](Pos p) {
            const NodeMeta* m = world.find_meta(p);
            calls.push_back("chest.on_destruct meta=" + (m ? m->get_string("owner") : "-") +
                            " timer=" + (world.get_node_timer(p).is_started() ? "on" : "off"));
        };
        // Reads the cell again instead of trusting the argument: "old" is the block that left,
        // "now" is what the world holds at this point. Metadata that is absent and metadata that
        // is present but empty both log as "gone".
        chest.after_destruct = [this](Pos p, const Node& old) {
            const NodeMeta* m = world.find_meta(p);
            calls.push_back("chest.after_destruct old=" + old.name + " now=" + world.get_node(p).name +
                            " meta=" + (m && !m->empty() ? "kept" : "gone") +
                            " timer=" + (world.get_node_timer(p).is_started() ? "on" : "off"));
        };
        reg.register_node(chest);

        NodeDef lamp;
        lamp.name = "test:lamp";
        lamp.on_construct = [this](Pos p) {
            calls.push_back("lamp.on_construct " + pos_to_string(p) + " meta=" +
                            (world.find_meta(p) && !world.find_meta(p)->empty() ? "kept" : "gone"));
        };
        lamp.on_destruct = [this](Pos) { calls.push_back("lamp.on_destruct"); };
        lamp.after_destruct = [this](Pos, const Node& old) {
            calls.push_back("lamp.after_destruct old=" + old.name);
        };
        reg.register_node(lamp);

        // Copied after the lamp's callbacks are set, so this kind logs with the same "lamp."
        // entries. A swap between the two would therefore show up in the list if it ran any of
        // them.
        NodeDef lamp_on = lamp;
        lamp_on.name = "test:lamp_on";
        reg.register_node(lamp_on);

        // The one section most tests have: cells 0 to 15 on each axis. Positions such as x 100 lie
        // outside it and serve as the unloaded case.
        world.ensure_section({0, 0, 0});
        // Writes to the same list as the kind callbacks, which is what makes their order relative
        // to the observer testable.
        world.add_change_observer([this](Pos, MapNode old_node, MapNode new_node) {
            calls.push_back("observer " + reg.name_of(old_node.id) + "->" + reg.name_of(new_node.id));
        });
    }

    Registry reg;
    Logger log;
    // Must stay below reg and log: members are built in declaration order, and the constructor
    // hands both to the world.
    World world;
    std::vector<std::string> calls;
};

TEST_F(WorldTest, ReadsIgnoreOrNothingWhereNoSectionExists) {
    EXPECT_EQ(world.get_node({100, 0, 0}).name, "ignore");
    EXPECT_FALSE(world.get_node_or_nil({100, 0, 0}));
    // An assertion that ends the test on failure, because the next line dereferences the result.
    ASSERT_TRUE(world.get_node_or_nil({1, 1, 1}));
    EXPECT_EQ(world.get_node_or_nil({1, 1, 1})->name, "air");
    EXPECT_EQ(world.def_at({100, 0, 0}).name, "ignore");
}

TEST_F(WorldTest, BlockNamesFollowAliasChainsToTheirEnd) {
    // The target is itself an alias, so "old:three" takes three steps: old:two, test:old_stone,
    // test:stone. "old:lost" ends at a name that was not registered and must give no value, not
    // some fallback block.
    reg.register_alias("old:two", "test:old_stone");  // -> test:stone
    reg.register_alias("old:three", "old:two");
    reg.register_alias("old:lost", "gone:block");
    struct Case {
        const char* name;
        const char* reads_as;  // nullptr: no block kind
    };
    for (const Case& c : {Case{"test:old_stone", "test:stone"}, Case{"old:two", "test:stone"},
                          Case{"old:three", "test:stone"}, Case{"old:lost", nullptr}}) {
        SCOPED_TRACE(c.name);
        auto n = world.to_map_node(Node{c.name, 0, 2});
        ASSERT_EQ(n.has_value(), c.reads_as != nullptr);
        if (n) {
            EXPECT_EQ(world.to_node(*n).name, c.reads_as);
        }
    }
}

TEST_F(WorldTest, WritesIntoMissingSectionsFailWithoutCallbacks) {
    EXPECT_FALSE(world.set_node({100, 0, 0}, {"test:chest"}));
    EXPECT_FALSE(world.swap_node({100, 0, 0}, {"test:chest"}));
    EXPECT_FALSE(world.remove_node({100, 0, 0}));
    EXPECT_FALSE(world.set_raw({100, 0, 0}, MapNode{}));
    EXPECT_TRUE(calls.empty());
    // 100 / 16 is 6, so this is the section that holds x 96 to 111. The refused writes must not
    // have created it as a side effect.
    EXPECT_FALSE(world.map().has_section({6, 0, 0}));

    // Unlike set_raw, this creates the section. The new cell counts as air before the write, so
    // the observer reports a change from air.
    world.set_raw_create({100, 0, 0}, *world.to_map_node({"test:stone"}));
    EXPECT_EQ(world.get_node({100, 0, 0}).name, "test:stone");
    EXPECT_EQ(calls, (std::vector<std::string>{"observer air->test:stone"}));
}

TEST_F(WorldTest, SetNodeCallbackOrder) {
    const Pos p{1, 2, 3};
    ASSERT_TRUE(world.set_node(p, {"test:chest"}));
    world.get_meta(p).set_string("owner", "ann");
    world.get_node_timer(p).start(5);
    // Drops the entries made by placing the chest, leaving just those of the replacement.
    calls.clear();

    ASSERT_TRUE(world.set_node(p, {"test:lamp", 0, 3}));
    // The order is a contract for kind callbacks. on_destruct still sees the owner and the running
    // timer; then the cell changes and the observer hears of it; after_destruct already finds the
    // new block with the old state gone; on_construct comes last, so metadata it creates is not
    // wiped by the same change.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "chest.on_destruct meta=ann timer=on",
                         "observer test:chest->test:lamp",
                         "chest.after_destruct old=test:chest now=test:lamp meta=gone timer=off",
                         "lamp.on_construct (1,2,3) meta=gone",
                     }));
    EXPECT_EQ(world.get_node(p), (Node{"test:lamp", 0, 3}));
}

TEST_F(WorldTest, SettingTheSameKindStillClearsMetadataAndCallsBoth) {
    const Pos p{0, 0, 0};
    world.set_node(p, {"test:lamp"});
    world.get_meta(p).set_string("x", "1");
    calls.clear();
    // Goes through add_node and expects the same sequence as set_node. Replacing a block with its
    // own kind is a full replacement, not a no-op as it is for swap_node.
    world.add_node(p, {"test:lamp"});
    EXPECT_EQ(calls, (std::vector<std::string>{"lamp.on_destruct", "observer test:lamp->test:lamp",
                                               "lamp.after_destruct old=test:lamp",
                                               "lamp.on_construct (0,0,0) meta=gone"}));
}

TEST_F(WorldTest, RemoveNodeRunsDestructorsAndLeavesAir) {
    const Pos p{4, 4, 4};
    world.set_node(p, {"test:chest"});
    world.get_meta(p).set_string("owner", "bob");
    calls.clear();
    ASSERT_TRUE(world.remove_node(p));
    // No on_construct entry follows: the sequence ends with after_destruct, which already reads
    // air.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "chest.on_destruct meta=bob timer=off",
                         "observer test:chest->air",
                         "chest.after_destruct old=test:chest now=air meta=gone timer=off",
                     }));
    EXPECT_EQ(world.get_node(p).name, "air");
}

TEST_F(WorldTest, SwapKeepsMetadataTimerAndLightAndCallsNothing) {
    const Pos p{2, 2, 2};
    // Places the lamp raw with param1 9, a value the swap below must preserve.
    world.set_raw(p, MapNode{*reg.find_id("test:lamp"), 9, 1});
    world.get_meta(p).set_string("state", "off");
    world.get_meta(p).inventory().set_size("main", 2);
    world.get_meta(p).inventory().set_stack("main", 1, ItemStack("test:stone", 4));
    world.get_node_timer(p).set(10, 3);
    calls.clear();

    // Passes param1 0, yet the cell is expected to keep 9; only the kind and param2 come from the
    // argument. The timer likewise keeps both its timeout and its elapsed time.
    ASSERT_TRUE(world.swap_node(p, {"test:lamp_on", 0, 2}));
    EXPECT_EQ(calls, (std::vector<std::string>{"observer test:lamp->test:lamp_on"}));
    EXPECT_EQ(world.get_node(p), (Node{"test:lamp_on", 9, 2}));
    ASSERT_NE(world.find_meta(p), nullptr);
    EXPECT_EQ(world.find_meta(p)->get_string("state"), "off");
    EXPECT_EQ(world.find_meta(p)->inventory().get_stack("main", 1).to_string(), "test:stone 4");
    EXPECT_EQ(world.get_node_timer(p).get_timeout(), 10);
    EXPECT_EQ(world.get_node_timer(p).get_elapsed(), 3);
}

TEST_F(WorldTest, SwapToTheSameKindAndOrientationIsANoOp) {
    const Pos p{2, 2, 2};
    world.set_raw(p, MapNode{*reg.find_id("test:lamp"), 0, 1});
    // The raw write above marked the section dirty, so the flag is reset here to show that the
    // swap itself leaves it alone.
    world.map().section({0, 0, 0})->set_dirty(false);
    calls.clear();
    EXPECT_TRUE(world.swap_node(p, {"test:lamp", 0, 1}));
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(world.map().section({0, 0, 0})->dirty());
    // A different orientation alone is a change.
    EXPECT_TRUE(world.swap_node(p, {"test:lamp", 0, 2}));
    EXPECT_EQ(calls, (std::vector<std::string>{"observer test:lamp->test:lamp"}));
}

TEST_F(WorldTest, SetRawKeepsMetadataAndCallsNoKindCallbacks) {
    const Pos p{3, 3, 3};
    world.set_node(p, {"test:chest"});
    world.get_meta(p).set_string("owner", "cy");
    calls.clear();
    ASSERT_TRUE(world.set_raw(p, MapNode{*reg.find_id("test:stone"), 0, 0}));
    // The chest's destructors are absent from the list although the chest is gone. Its metadata
    // now belongs to the stone in that cell, so a caller of set_raw has to remove leftover state
    // itself.
    EXPECT_EQ(calls, (std::vector<std::string>{"observer test:chest->test:stone"}));
    EXPECT_EQ(world.find_meta(p)->get_string("owner"), "cy");
}

TEST_F(WorldTest, NamesResolveThroughAliasesAndUnknownNamesAreRefused) {
    ASSERT_TRUE(world.set_node({1, 1, 1}, {"test:old_stone"}));
    EXPECT_EQ(world.get_node({1, 1, 1}).name, "test:stone");
    ASSERT_TRUE(world.swap_node({1, 1, 1}, {"test:old_stone", 0, 3}));
    EXPECT_EQ(world.get_node({1, 1, 1}), (Node{"test:stone", 0, 3}));

    calls.clear();
    EXPECT_FALSE(world.set_node({1, 1, 1}, {"test:nothing"}));
    EXPECT_FALSE(world.swap_node({1, 1, 1}, {"test:nothing"}));
    // A refused name must be detected before anything is touched: no destructor has run, no
    // observer was told, and the old block is still there.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(world.get_node({1, 1, 1}).name, "test:stone");
}

TEST_F(WorldTest, EveryKindOfChangeMarksTheSectionForSaving) {
    MapSection* s = world.map().section({0, 0, 0});
    const Pos p{1, 1, 1};
    struct Change {
        const char* what;
        // The entries run in order and depend on each other. The swap goes to dirt because
        // swapping stone for stone would leave the section clean, and the stop needs the timer
        // that the entry before it started.
        std::function<void()> make;
    } changes[] = {
        {"set_node", [&] { world.set_node(p, {"test:stone"}); }},
        {"swap_node", [&] { world.swap_node(p, {"test:dirt"}); }},
        {"set_raw", [&] { world.set_raw(p, MapNode{CONTENT_AIR, 0, 0}); }},
        {"metadata", [&] { world.get_meta(p).set_string("k", "v"); }},
        {"timer start", [&] { world.get_node_timer(p).start(3); }},
        {"timer stop", [&] { world.get_node_timer(p).stop(); }},
    };
    for (const Change& c : changes) {
        // Reset before each change, so that a mark left by the previous entry cannot make this one
        // pass.
        s->set_dirty(false);
        c.make();
        EXPECT_TRUE(s->dirty()) << c.what;
    }
}

TEST_F(WorldTest, MetadataWhereNoSectionExistsIsNeverStored) {
    // The call still returns an object that can be written to, but the value is not kept: a second
    // get_meta for the same position does not contain the key.
    world.get_meta({500, 0, 0}).set_string("k", "v");
    EXPECT_EQ(world.find_meta({500, 0, 0}), nullptr);
    EXPECT_FALSE(world.get_meta({500, 0, 0}).contains("k"));
}

TEST_F(WorldTest, ObserversRunInOrderAndMayBeRemovedDuringDispatch) {
    std::vector<int> seen;
    int second = 0;
    // Captures "second" by reference, since that id is known only once the next observer is
    // registered. The removal happens while the first change is being dispatched, and the removed
    // observer must be skipped in that very round, giving 1, 3 and not 1, 2, 3. In the second
    // round the same id is removed again, which must have no effect.
    world.add_change_observer([&](Pos, MapNode, MapNode) {
        seen.push_back(1);
        world.remove_change_observer(second);
    });
    second = world.add_change_observer([&](Pos, MapNode, MapNode) { seen.push_back(2); });
    world.add_change_observer([&](Pos, MapNode, MapNode) { seen.push_back(3); });
    // Air is written over air, but param2 goes from 0 to 1 and then to 2, so both writes are real
    // changes.
    world.set_raw({0, 0, 0}, MapNode{CONTENT_AIR, 0, 1});
    world.set_raw({0, 0, 0}, MapNode{CONTENT_AIR, 0, 2});
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 1, 3}));
}

// --- finding ----------------------------------------------------------------------------

TEST_F(WorldTest, ContentFilterMatchesNamesAliasesAndGroups) {
    // The alias resolves to stone, the group brings in water, and the unknown name adds nothing
    // without spoiling the rest.
    const ContentFilter f(reg, {"test:old_stone", "group:water", "test:nothing"});
    EXPECT_TRUE(f.contains(reg.id_of("test:stone")));
    EXPECT_TRUE(f.contains(reg.id_of("test:water")));
    EXPECT_FALSE(f.contains(reg.id_of("test:sand")));
    EXPECT_FALSE(f.contains(CONTENT_AIR));
    // Asks about the id at the very end of the filter's range, which has to be answered with
    // false.
    EXPECT_FALSE(f.contains(static_cast<ContentId>(f.id_end())));
    EXPECT_TRUE(ContentFilter(reg, {"test:nothing", "group:nothing"}).empty());
}

class FindTest : public WorldTest {
protected:
    // Writes raw, so no kind callbacks run. The name must be registered, because the result of
    // to_map_node is dereferenced unchecked. A failed ASSERT_TRUE in a helper leaves only the
    // helper; the calling test carries on.
    void put(Pos p, const char* name) { ASSERT_TRUE(world.set_raw(p, *world.to_map_node({name}))); }
};

TEST_F(FindTest, NearestByDistanceWithTiesInScanOrder) {
    world.ensure_section({-1, 0, 0});
    put({5, 5, 5}, "test:sand");  // centre
    put({7, 5, 5}, "test:sand");  // distance 2
    put({5, 6, 6}, "test:dirt");  // distance sqrt 2
    put({4, 4, 5}, "test:dirt");  // distance sqrt 2, earlier in scan order (lower y)

    // Squared distances are 2 for both dirt blocks and 4 for the sand at x 7. The tie goes to (4,
    // 4, 5), since z is the outermost scan axis and 5 comes before 6. The centre is sand and would
    // match, but is left out unless the last argument is true.
    EXPECT_EQ(world.find_node_near({5, 5, 5}, 2, {"group:crumbly"}), (Pos{4, 4, 5}));
    EXPECT_EQ(world.find_node_near({5, 5, 5}, 2, {"group:crumbly"}, true), (Pos{5, 5, 5}));
    EXPECT_EQ(world.find_node_near({5, 5, 5}, 2, {"test:sand"}), (Pos{7, 5, 5}));
    EXPECT_EQ(world.find_node_near({5, 5, 5}, 1, {"test:sand"}), std::nullopt);
    EXPECT_EQ(world.find_node_near({5, 5, 5}, 3, {"test:water", "group:nothing"}), std::nullopt);
    // The corner of the cube counts: radius is a cube, not a sphere.
    put({3, 3, 3}, "test:water");
    // The offset is 2 on each axis, so the distance is about 3.46, more than the radius, and the
    // block is still found.
    EXPECT_EQ(world.find_node_near({5, 5, 5}, 2, {"group:water"}), (Pos{3, 3, 3}));
    // Across a section border.
    put({-1, 5, 5}, "test:stone");
    EXPECT_EQ(world.find_node_near({1, 5, 5}, 2, {"test:old_stone"}), (Pos{-1, 5, 5}));
}

TEST_F(FindTest, AreaSearchInScanOrderWithCounts) {
    world.ensure_section({1, 0, 0});
    put({20, 1, 1}, "test:sand");
    put({2, 1, 1}, "test:sand");
    put({3, 0, 1}, "test:dirt");
    put({2, 1, 0}, "test:water");

    std::map<std::string, int> counts;
    // Corners given in reverse order.
    std::vector<Pos> found =
        world.find_nodes_in_area({20, 1, 1}, {0, 0, 0}, {"group:crumbly", "test:water"}, &counts);
    // Order is z first, then y, then x: (2, 1, 0) has the lowest z, (3, 0, 1) the lowest y among
    // the rest, and x decides between 2 and 20 even though these lie in different sections.
    EXPECT_EQ(found, (std::vector<Pos>{{2, 1, 0}, {3, 0, 1}, {2, 1, 1}, {20, 1, 1}}));
    EXPECT_EQ(counts, (std::map<std::string, int>{
                          {"test:dirt", 1}, {"test:sand", 2}, {"test:water", 1}}));

    // Kinds asked for but not found count 0; earlier counts are dropped.
    EXPECT_TRUE(world.find_nodes_in_area({0, 0, 0}, {1, 1, 1}, {"test:sand"}, &counts).empty());
    EXPECT_EQ(counts, (std::map<std::string, int>{{"test:sand", 0}}));
    EXPECT_TRUE(world.find_nodes_in_area({0, 0, 0}, {31, 15, 15}, {"test:nothing"}).empty());
}

TEST_F(FindTest, AreaSearchOverMissingSections) {
    // A box far wider than the loaded world is walked by its loaded sections.
    put({7, 7, 7}, "test:stone");
    // This box has 200001 cells on each side, about 8 * 10^15 in all, so a cell by cell walk would
    // not finish.
    EXPECT_EQ(world.find_nodes_in_area({-100000, -100000, -100000}, {100000, 100000, 100000},
                                       {"test:stone"}),
              (std::vector<Pos>{{7, 7, 7}}));
    // Missing sections read as "ignore".
    std::map<std::string, int> counts;
    // x 15 is loaded air and does not match; 16 and 17 fall into the missing section next to it.
    auto ignored = world.find_nodes_in_area({15, 0, 0}, {17, 0, 0}, {"ignore"}, &counts);
    EXPECT_EQ(ignored, (std::vector<Pos>{{16, 0, 0}, {17, 0, 0}}));
    EXPECT_EQ(counts["ignore"], 2);
}

TEST_F(FindTest, UnderAirNeedsAirRightAbove) {
    // Needed for the cells at y 15: the cell above them is in this section, and without it they
    // would read "ignore", which is not air, so (3, 15, 1) would drop out.
    world.ensure_section({0, 1, 0});
    put({1, 1, 1}, "test:dirt");  // air above
    put({2, 1, 1}, "test:dirt");
    put({2, 2, 1}, "test:stone");  // covered
    put({3, 15, 1}, "test:dirt");  // above lies outside the box (in section y=1): air
    put({4, 15, 1}, "test:dirt");
    put({4, 16, 1}, "test:water");
    EXPECT_EQ(world.find_nodes_in_area_under_air({0, 0, 0}, {15, 15, 15}, {"test:dirt"}),
              (std::vector<Pos>{{1, 1, 1}, {3, 15, 1}}));
}

// The searches skip sections by their kind counts; a plain read of every cell is the reference.
// Random sparse worlds (some sections missing, some kinds written and then overwritten, so that
// their counts fall back to zero) and random boxes, centres and name lists.
TEST_F(FindTest, SearchesGiveWhatReadingEveryCellGives) {
    const std::vector<std::vector<std::string>> name_lists = {
        {"test:sand"}, {"group:crumbly"}, {"test:water", "test:old_stone"}, {"ignore"},
        {"test:stone", "ignore"}, {"air"}, {"test:nothing"}};
    // The fixed seed makes the engine repeat its numbers on each run, so a failing round can be
    // reproduced with the same standard library.
    std::mt19937 rng(41);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const char* kinds[] = {"test:stone", "test:dirt", "test:sand", "test:water"};
    for (int round = 0; round < 20; ++round) {
        // Also removes the fixture's own section, so the round starts from nothing.
        world.map().clear();
        // Each of the 18 sections exists with a chance of 3 in 4. Together they span -16 to 31 in
        // x and z and -16 to 15 in y, the same range the blocks below are drawn from.
        for (int sz = -1; sz <= 1; ++sz)
            for (int sy = -1; sy <= 0; ++sy)
                for (int sx = -1; sx <= 1; ++sx)
                    if (uniform(0, 3) != 0) world.ensure_section({sx, sy, sz});
        for (int i = uniform(0, 12); i > 0; --i) {
            const Pos p{uniform(-16, 31), uniform(-16, 15), uniform(-16, 31)};
            // The result is ignored on purpose: the position may fall in a section that was not
            // created, and then nothing is written.
            world.set_raw(p, *world.to_map_node({kinds[uniform(0, 3)]}));
            if (uniform(0, 2) == 0) world.set_raw(p, *world.to_map_node({"air"}));
        }
        for (const auto& names : name_lists) {
            // The reference uses the same filter class, so this test checks the walking and
            // counting, not how names are matched.
            const ContentFilter filter(reg, names);
            // Corners reach beyond the span of the sections, so boxes can take in missing cells.
            // They go to the searches unsorted, while the reference sorts them into lo and hi.
            const Pos a{uniform(-24, 40), uniform(-24, 24), uniform(-24, 40)};
            const Pos b{uniform(-24, 40), uniform(-24, 24), uniform(-24, 40)};
            const Pos lo{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
            const Pos hi{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
            std::vector<Pos> expected, expected_under_air;
            for (int z = lo.z; z <= hi.z; ++z)
                for (int y = lo.y; y <= hi.y; ++y)
                    for (int x = lo.x; x <= hi.x; ++x)
                        if (filter.contains(world.get_raw({x, y, z}).id)) {
                            expected.push_back({x, y, z});
                            // The cell above is read even when y + 1 lies past the top of the box.
                            if (world.get_raw({x, y + 1, z}).id == CONTENT_AIR)
                                expected_under_air.push_back({x, y, z});
                        }
            // Compares whole vectors, so the order of the results is checked as well as their
            // content.
            EXPECT_EQ(world.find_nodes_in_area(a, b, names), expected) << "round " << round;
            EXPECT_EQ(world.find_nodes_in_area_under_air(a, b, names), expected_under_air);

            // Up to 20, more than the 16 cells of a section, so a cube can span several. Radius 0
            // without the centre has no candidates, and both sides must then be empty.
            const int radius = uniform(0, 20);
            const bool search_center = uniform(0, 1) == 1;
            std::optional<Pos> nearest;
            int64_t nearest_d = 0;
            for (int dz = -radius; dz <= radius; ++dz)
                for (int dy = -radius; dy <= radius; ++dy)
                    for (int dx = -radius; dx <= radius; ++dx) {
                        if (dx == 0 && dy == 0 && dz == 0 && !search_center) continue;
                        // Squared distances sort the same way as real ones and stay exact in
                        // integers.
                        const int64_t d = int64_t{dx} * dx + int64_t{dy} * dy + int64_t{dz} * dz;
                        // The strict comparison keeps the first of several equally near cells,
                        // which fixes the tie rule the search has to follow.
                        if (filter.contains(world.get_raw(a + Pos{dx, dy, dz}).id) &&
                            (!nearest || d < nearest_d)) {
                            nearest = a + Pos{dx, dy, dz};
                            nearest_d = d;
                        }
                    }
            EXPECT_EQ(world.find_node_near(a, radius, names, search_center), nearest)
                << "round " << round << " radius " << radius;
        }
    }
}

}  // namespace
}  // namespace tessera
