// The server's world lifecycle: emerging, saving, reopening, and what happens to bad data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <random>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/setting_table.h"
#include "engine/core/settings.h"
#include "engine/env/env.h"
#include "engine/mapgen/mapgen.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/storage/world_storage.h"
#include "engine/world/light.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

// A folder for one test. Declare it before the server that uses it: locals are destroyed in
// reverse order, so the server is gone before its folder is removed.
struct TempDir {
    fs::path path;
    TempDir() {
        std::random_device rd;
        // The random number keeps test runs on the same machine out of each other's folders.
        path = fs::temp_directory_path() / ("tessera-server-" + std::to_string(rd()));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which matters in a destructor:
        // a folder that cannot be removed does not end the test program.
        fs::remove_all(path, ec);
    }
};

// Gives the generator its ground blocks. It asks for them by the mapgen_ names, and the aliases
// lead those to the three t: kinds the tests look for.
void register_blocks(Server& s) {
    Registry& reg = s.registry();
    {
        // The scope ends before the aliases are registered, since their names do not carry the
        // "t:" prefix.
        PackageScope scope(reg, "t");
        for (const char* n : {"t:stone", "t:dirt", "t:grass"}) {
            NodeDef d;
            d.name = n;
            reg.register_node(d);
        }
    }
    reg.register_alias("mapgen_stone", "t:stone");
    reg.register_alias("mapgen_dirt", "t:dirt");
    reg.register_alias("mapgen_dirt_with_grass", "t:grass");
}

// The fixed seed and generator are set before a world is opened or a cell emerged, so servers made
// here produce the same land.
std::unique_ptr<Server> make_server() {
    ServerOptions o;
    o.capture_log = true;
    auto s = std::make_unique<Server>(o);
    s->settings().set("fixed_map_seed", "7");
    s->settings().set("mg_name", "flat");  // these tests read the flat land's layers
    register_blocks(*s);
    return s;
}

TEST(ServerWorld, FlatChunkIsGeneratedOnFirstNeed) {
    auto s = make_server();
    // Reading a cell does not generate it; until the emerge below it reads as ignore.
    EXPECT_EQ(s->world().get_node({0, 8, 0}).name, "ignore");
    s->emerge_cell({0, 8, 0});
    EXPECT_EQ(s->world().get_node({0, 8, 0}).name, "t:grass");
    EXPECT_EQ(s->world().get_node({0, 6, 0}).name, "t:dirt");
    EXPECT_EQ(s->world().get_node({0, -10, 0}).name, "t:stone");
    EXPECT_EQ(s->world().get_node({0, 9, 0}).name, "air");
    // A whole chunk (80 cells from -32) came with it; beyond it is still ignore.
    EXPECT_EQ(s->world().get_node({47, 8, -32}).name, "t:grass");
    // The chunk runs from -32 to -32 + 80 - 1 = 47, so x 48 is the first cell of the next one.
    EXPECT_EQ(s->world().get_node({48, 8, 0}).name, "ignore");
}

TEST(ServerWorld, SavedWorldReopensEqual) {
    TempDir dir;
    {
        auto s = make_server();
        ASSERT_TRUE(s->open_world(dir.path));
        s->emerge_cell({0, 0, 0});
        // Air in the flat land, one cell above the grass at y 8, so finding stone here later
        // proves the change was stored.
        ASSERT_TRUE(s->world().set_node({1, 9, 2}, {"t:stone", 0, 3}));
        s->world().get_meta({1, 9, 2}).set_string("owner", "ana");
        s->env().set_time_of_day(0.25);
        // Advances both the time of day and the game time by one second, so the save has to carry
        // values that differ from those of a fresh server.
        s->step(1.0);
        ASSERT_TRUE(s->save());
    }
    // The first server was destroyed with the block above, so this one can learn the edits only
    // from the folder.
    auto s = make_server();
    ASSERT_TRUE(s->open_world(dir.path));
    EXPECT_EQ(s->seed(), 7);
    s->emerge_cell({1, 9, 2});
    Node n = s->world().get_node({1, 9, 2});
    EXPECT_EQ(n.name, "t:stone");
    EXPECT_EQ(n.param2, 3);
    // find_meta gives a null pointer when the cell has no metadata, so this stops the test before
    // the next line would dereference it.
    ASSERT_NE(s->world().find_meta({1, 9, 2}), nullptr);
    EXPECT_EQ(s->world().find_meta({1, 9, 2})->get_string("owner"), "ana");
    // At speed 72 one real second is 72 game seconds: 72 / 86400 is about 0.00083 of a day, giving
    // about 0.25083.
    EXPECT_NEAR(s->env().time_of_day(), 0.25 + 1.0 * 72 / 86400.0, 1e-6);
    EXPECT_DOUBLE_EQ(s->clocks().game_time, 1.0);
    // The generated ground around it came back from the database, not from the generator.
    EXPECT_EQ(s->world().get_node({0, 8, 0}).name, "t:grass");
}

TEST(ServerWorld, CellsWithMetadataAreFoundInScanOrderBeforeAndAfterASave) {
    TempDir dir;
    // Across four sections; the box corners given high first.
    const Pos p1{20, 30, 20}, p2{-3, 0, -3};
    const std::vector<Pos> kept = {{17, 0, -3}, {-3, 9, -3}, {2, 1, 0}, {-1, 1, 0}, {5, 20, 16}};
    // Scan order goes by z, then y, then x. At z -3, y 0 comes before y 9 although its x is
    // larger; at z 0 and y 1, x -1 comes before x 2. The kept list has that last pair the other
    // way round, so returning cells in the order they were written would fail.
    std::vector<Pos> expected = {{17, 0, -3}, {-3, 9, -3}, {-1, 1, 0}, {2, 1, 0}, {5, 20, 16}};
    std::vector<Pos> found_before;
    {
        auto s = make_server();
        ASSERT_TRUE(s->open_world(dir.path));
        s->emerge_area({-16, -16, -16}, {31, 47, 31});
        World& w = s->world();
        for (size_t i = 0; i < kept.size(); ++i) {
            NodeMeta& m = w.get_meta(kept[i]);
            // Odd entries get a text field and even ones an item stack, so either alone must be
            // enough for a cell to be found.
            if (i % 2) {
                m.set_string("owner", "ana");
            } else {
                m.inventory().set_size("main", 4);
                m.inventory().set_stack("main", 2, ItemStack("t:stone"));
            }
        }
        // Empty lists alone, a field set and cleared, and a field outside the box: none is found.
        w.get_meta({0, 2, 0}).inventory().set_size("main", 8);
        w.get_meta({1, 2, 0}).set_string("owner", "ana");
        w.get_meta({1, 2, 0}).set_string("owner", "");
        // The box covers x -3 to 20 and y 0 to 30, so x 21 here and y -1 on the next line each
        // miss it by one cell.
        w.get_meta({21, 2, 0}).set_string("owner", "ana");
        w.get_meta({0, -1, 0}).set_string("owner", "ana");
        found_before = w.find_nodes_with_meta(p1, p2);
        EXPECT_EQ(found_before, expected);
        // Both corners belong to the box: equal corners still cover one cell.
        EXPECT_EQ(w.find_nodes_with_meta({2, 1, 0}, {2, 1, 0}), (std::vector<Pos>{{2, 1, 0}}));
        // Cells without a section are skipped.
        EXPECT_TRUE(w.find_nodes_with_meta({0, 200, 0}, {40, 260, 40}).empty());
        ASSERT_TRUE(s->save());
    }
    auto s = make_server();
    ASSERT_TRUE(s->open_world(dir.path));
    s->emerge_area({-16, -16, -16}, {31, 47, 31});
    // Compared with the list from before the save, so storage must keep the same cells and must
    // not bring back the emptied ones.
    EXPECT_EQ(s->world().find_nodes_with_meta(p1, p2), found_before);
}

TEST(ServerWorld, CorruptSectionIsSetAsideAndRegenerated) {
    TempDir dir;
    {
        auto s = make_server();
        ASSERT_TRUE(s->open_world(dir.path));
        s->emerge_cell({0, 0, 0});
        // The flat land has air here, so this stone tells a restored section from a regenerated
        // one.
        s->world().set_node({0, 9, 0}, {"t:stone", 0, 0});
        ASSERT_TRUE(s->save());
    }
    {
        std::string err;
        // Opens the storage directly, after the server above has closed, and lets go of it at the
        // end of the block before the next server opens the folder.
        auto st = WorldStorage::open(dir.path, false, &err);
        ASSERT_TRUE(st) << err;
        SaveBatch b;
        // Overwrites the stored bytes of the whole section holding the cell, y 0 to 15, so the
        // grass at y 8 is lost along with the placed stone.
        b.put_section(section_of({0, 9, 0}), "this is no section");
        ASSERT_TRUE(st->commit(b, &err)) << err;
    }
    auto s = make_server();
    ASSERT_TRUE(s->open_world(dir.path));
    s->emerge_cell({0, 9, 0});
    // Regenerated: the placed stone is gone, the ground is back, and the server goes on.
    EXPECT_EQ(s->world().get_node({0, 9, 0}).name, "air");
    EXPECT_EQ(s->world().get_node({0, 8, 0}).name, "t:grass");
    bool logged = false;
    for (const auto& l : s->log().captured_text())
        if (l.find("cannot be read") != std::string::npos) logged = true;
    EXPECT_TRUE(logged);
    auto bad = s->storage()->list_bad_sections();
    // Stops here unless there is exactly one entry, since the next line indexes it. The damaged
    // bytes must be kept unchanged, not replaced by the regenerated section.
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad[0].data, "this is no section");
}

TEST(ServerWorld, UnwritableWorldFolderIsAClearError) {
    TempDir dir;
    const fs::path file = dir.path / "plain-file";
    std::ofstream(file) << "x";
    auto s = make_server();
    std::string err;
    // A folder cannot be created beneath a plain file, whatever rights the user running the tests
    // has, so the open must fail.
    EXPECT_FALSE(s->open_world(file / "world", &err));
    EXPECT_FALSE(err.empty());
    // A failed open leaves the server without storage, as it was before the call.
    EXPECT_EQ(s->storage(), nullptr);
}

TEST(ServerSettings, TheConfigFileReachesEveryAreaAndWorldConfOverridesIt) {
    TempDir dir;
    const fs::path conf = dir.path / "server.conf";
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // server reads it.
    std::ofstream(conf) << "enable_damage = false\nmg_name = singlenode\nchunksize = 2\n";
    ServerOptions o;
    o.config_file = conf;
    Server s(o);
    // No world is open and apply_settings has not been called: the constructor alone carried the
    // file's values to the objects and the map generator.
    EXPECT_FALSE(s.objects().enable_damage());
    EXPECT_EQ(s.mapgen().params().mg_name, "singlenode");
    EXPECT_EQ(s.mapgen().params().chunksize, 2);
    // A world made with another generator keeps it when opened under this configuration.
    {
        std::string err;
        auto st = WorldStorage::open(dir.path / "w", true, &err);
        ASSERT_TRUE(st) << err;
        // Closed with the block, so the server opens a world folder that already has its own
        // generator and seed.
        ASSERT_TRUE(st->save_conf({{"seed", "99"}, {"mg_name", "flat"}}, &err)) << err;
    }
    ASSERT_TRUE(s.open_world(dir.path / "w"));
    EXPECT_EQ(s.mapgen().params().mg_name, "flat");
    EXPECT_EQ(s.mapgen().params().seed, 99);
    // Settings changed later take effect once applied.
    s.settings().set("enable_damage", "true");
    s.apply_settings();
    EXPECT_TRUE(s.objects().enable_damage());
}

TEST(ServerWorld, BadMapgenSettingsFallBackWithAWarning) {
    ServerOptions o;
    o.capture_log = true;
    Server s(o);
    // Each value is checked as it is set.
    s.settings().set("mg_name", "nosuchkind");
    s.settings().set("chunksize", "0");
    s.settings().set("mapgen_limit", "99999");
    // Reads the parameters straight from the setting table; no world or generated chunk is needed.
    MapgenParams p = read_mapgen_params(s.setting_table());
    // The nearest valid values; an unknown generator gets the biome-driven kind.
    EXPECT_EQ(p.chunksize, 1);
    EXPECT_EQ(p.mapgen_limit, 31007);
    EXPECT_EQ(p.mg_name, MAPGEN_DEFAULT_KIND);
    auto warnings = s.log().captured_messages(LogLevel::Warning);
    // Exactly one warning for each bad value, in the order they were set, so reading the
    // parameters adds none of its own.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find("mg_name"), std::string::npos);
    EXPECT_NE(warnings[1].find("chunksize"), std::string::npos);
    EXPECT_NE(warnings[2].find("mapgen_limit"), std::string::npos);
}

}  // namespace
}  // namespace tessera

namespace tessera {
namespace {

TEST(ServerWorld, NewWorldsAreBiomeDrivenAndTheChunkEventSeesLitBlocks) {
    TempDir dir;
    ServerOptions o;
    o.capture_log = true;
    Server s(o);
    s.settings().set("fixed_map_seed", "3");
    register_blocks(s);
    ASSERT_TRUE(s.open_world(dir.path / "w"));
    // No mg_name was set, so a new world takes the default generator.
    EXPECT_EQ(s.mapgen().params().mg_name, MAPGEN_DEFAULT_KIND);
    int calls = 0;
    // Runs inside emerge_cell, when the chunk is already in the world. An ASSERT that fails in
    // here leaves only the lambda, not the test.
    s.callbacks().register_on_generated([&](Pos minp, Pos maxp, uint32_t seed) {
        ++calls;
        EXPECT_EQ(seed, s.mapgen().chunk_seed(minp));
        // The generator's record of its last chunk must already describe the one being announced,
        // so that hooks can use it.
        EXPECT_EQ(s.mapgen().last_chunk().minp, minp);
        // Written and lit: the open air at the chunk's top carries daylight.
        const Pos top{minp.x, maxp.y, minp.z};
        ASSERT_EQ(s.world().get_node(top).name, "air");
        EXPECT_GT(day_light(s.world().get_raw(top).param1), 0);
        EXPECT_NE(s.world().get_node({minp.x, minp.y, minp.z}).name, "ignore");
    });
    s.emerge_cell({0, 40, 0});
    // Checked before the spawn is looked up, as emerging the spawn may generate further chunks.
    EXPECT_EQ(calls, 1);
    // Players appear on dry land.
    const Vec3 spawn = s.players().spawn_pos();
    // The spawn may lie outside the chunk made above, so it is emerged before the block underfoot
    // is read.
    s.emerge_cell(Pos{static_cast<int>(spawn.x), static_cast<int>(spawn.y), static_cast<int>(spawn.z)});
    EXPECT_EQ(s.world().get_node({static_cast<int>(spawn.x), static_cast<int>(spawn.y) - 1,
                                  static_cast<int>(spawn.z)})
                  .name,
              "t:grass");
}

TEST(ServerWorld, EachChunkOfAnEmergeIsMadeAndAnnouncedOnceInTheSameOrderWhateverTheThreads) {
    // A generation hook that emerges the next chunk of the same request: that chunk is made
    // then, and not again when the request reaches it.
    std::vector<std::vector<Pos>> orders;
    for (const char* threads : {"0", "1", "6"}) {
        auto s = make_server();
        s->settings().set("mg_name", "biomes");
        s->settings().set("num_emerge_threads", threads);
        // Settings made after construction reach the generator and its thread count here, so this
        // must come before the emerge.
        s->apply_settings();
        ASSERT_EQ(s->mapgen().threads(), std::atoi(threads));
        std::vector<Pos> announced;
        s->callbacks().register_on_generated([&](Pos minp, Pos, uint32_t) {
            announced.push_back(minp);
            // The hook asks for the second chunk while the first is still being announced. The
            // nested request makes and announces it, and the outer one must then skip it.
            if (minp == Pos{-32, -32, -32}) s->emerge_area({48, -32, -32}, {48, -32, -32});
        });
        // From -32 to 127 in x and z, and -32 to 47 in y: two by one by two chunks, hence four
        // announcements. A chunk made twice would give five.
        s->emerge_area({-32, -32, -32}, {48 + 79, 47, 48 + 79});
        EXPECT_EQ(announced.size(), 4u) << threads;
        std::vector<Pos> unique = announced;
        // std::unique finds only neighbouring duplicates, so equal positions must be sorted
        // together first. Sorting a copy keeps the order of announcement for the comparison below.
        std::sort(unique.begin(), unique.end(), [](Pos a, Pos b) { return pos_to_string(a) < pos_to_string(b); });
        EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end()) << threads;
        orders.push_back(announced);
    }
    // The run with 0 threads is the reference for those with 1 and 6.
    EXPECT_EQ(orders[1], orders[0]);
    EXPECT_EQ(orders[2], orders[0]);
}

TEST(ServerWorld, AHookRoofingAboveItsChunkLeavesTheMapOfGeneratingBothInOrder) {
    // A house whose roof reaches up to 16 cells above the chunk it stands in: the hook emerges
    // what it writes first, so the chunk above is generated whole, not left as the roof alone.
    const Pos below{-32, -32, -32}, above{-32, 48, -32};
    // The lower chunk ends at y 47, so the roof fills y 40 to 63 and its upper 16 layers lie in
    // the chunk above.
    const Pos roof_lo{0, 40, 0}, roof_hi{3, 47 + 16, 3};
    // Builds the same house in two orders: with the upper chunk made beforehand, or made from
    // inside the hook of the lower one.
    auto world = [&](bool above_first) {
        auto s = make_server();
        // Puts the ground just under the chunk's top at y 47, so the border between the chunks
        // lies close above the surface.
        s->settings().set("mgflat_ground_level", "46");
        s->apply_settings();
        // The server outlives the local unique_ptr that is returned, so the hook keeps the
        // server's own address instead of a reference to that local.
        s->callbacks().register_on_generated([&, srv = s.get()](Pos minp, Pos maxp, uint32_t) {
            // Emerging the upper chunk calls this hook again; returning for other chunks keeps the
            // house from being built a second time.
            if (minp != below) return;
            EXPECT_LT(maxp.y, roof_hi.y);
            srv->emerge_area(roof_lo, roof_hi);
            for (int y = roof_lo.y; y <= roof_hi.y; ++y)
                for (int z = roof_lo.z; z <= roof_hi.z; ++z)
                    for (int x = roof_lo.x; x <= roof_hi.x; ++x)
                        srv->world().set_node({x, y, z}, Node{y % 2 ? "t:stone" : "t:dirt"});
        });
        if (above_first) s->emerge_cell(above);
        s->emerge_cell(below);
        return s;
    };
    auto in_order = world(true), nested = world(false);
    size_t roof = 0, ground = 0;
    for (int y = below.y; y < above.y + 80; ++y)
        for (int z = -8; z <= 8; ++z)
            for (int x = -8; x <= 8; ++x) {
                const Pos p{x, y, z};
                const MapNode a = in_order->world().get_raw(p), b = nested->world().get_raw(p);
                // Raw ids can be compared across the two servers because both register the same
                // kinds in the same order.
                ASSERT_EQ(a.id, b.id) << pos_to_string(p);
                ASSERT_EQ(a.param2, b.param2) << pos_to_string(p);
                ASSERT_EQ(a.param1, b.param1) << "light at " << pos_to_string(p);
                const std::string name = nested->world().get_node(p).name;
                if (y > 47 && name != "air" && name != "ignore") ++roof;
                if (y > 47 && name == "t:grass") ++ground;
            }
    // 16 layers, y 48 to 63, of 4 by 4 cells: 256 blocks. The loop also counts other solid blocks
    // above y 47, so stray ground would raise the number.
    EXPECT_EQ(roof, 16u * 16u) << "the roof stands above the chunk";
    EXPECT_EQ(ground, 0u);
}

}  // namespace
}  // namespace tessera
