// Sections leave memory: one outside every player's area, left alone for
// server_unload_unused_data_timeout, is written and dropped; read again later it has all it
// had. A failed write keeps it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/settings.h"
#include "engine/objects/object_table.h"
#include "engine/objects/player.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/world/map.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

constexpr double STEP = 0.1;
constexpr Pos FAR_SECTION{3, 0, 0};  // out of range 1 of a player at section (0, 0, 0)
constexpr Pos BOX{50, 5, 5};

class SectionUnloadTest : public ::testing::Test {
protected:
    SectionUnloadTest()
        : dir(fs::temp_directory_path() /
              ("tessera-unload-" + std::to_string(std::random_device{}()))) {
        ServerOptions o;
        o.capture_log = true;
        s = std::make_unique<Server>(o);
        s->settings().set("mg_name", "singlenode");
        s->settings().set("chunksize", "1");
        s->settings().set("active_block_range", "1");
        s->settings().set("server_map_save_interval", "0");
        s->settings().set("server_unload_unused_data_timeout", "3");
        PackageScope scope(s->registry(), "t");
        NodeDef box;
        box.name = "t:box";
        box.on_timer = [](Pos, double) { return false; };
        s->registry().register_node(box);
        EntityDef thing;
        thing.name = "t:thing";
        thing.make = [] { return std::make_shared<ScriptedObject>(); };
        s->registry().register_entity(thing);
        EXPECT_TRUE(s->open_world(dir));
        ObjectRef ann = s->players().join("ann");
        PhysicsOverride still;
        still.gravity = 0;
        ann.player()->set_physics_override(still);
        ann.set_pos({8, 8, 8});
        s->step(STEP);
    }
    ~SectionUnloadTest() override {
        s.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A box with a field, an inventory, a running timer and an object beside it.
    void furnish() {
        s->emerge_cell(BOX);
        World& w = s->world();
        w.set_node(BOX, Node{"t:box"});
        NodeMeta& m = w.get_meta(BOX);
        m.set_string("owner", "ann");
        m.inventory().set_size("main", 2);
        m.inventory().set_stack("main", 1, ItemStack("t:box", 5));
        w.get_node_timer(BOX).set(10, 4);
        ASSERT_TRUE(s->objects().add_entity(Vec3(BOX) + Vec3{1, 0, 0}, "t:thing").is_valid());
    }
    void run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += STEP) s->step(STEP);
    }

    fs::path dir;
    std::unique_ptr<Server> s;
};

TEST_F(SectionUnloadTest, ASectionDroppedAndEmergedAgainKeepsAllItHad) {
    furnish();
    run(2);
    ASSERT_TRUE(s->world().map().has_section(FAR_SECTION));  // not yet: written 2 s ago
    run(3);
    EXPECT_FALSE(s->world().map().has_section(FAR_SECTION));
    EXPECT_EQ(s->world().get_node(BOX).name, "ignore");
    // The player's own surroundings stay.
    EXPECT_TRUE(s->world().map().has_section({0, 0, 0}));
    EXPECT_TRUE(s->world().map().has_section({1, 0, 0}));

    s->emerge_cell(BOX);
    World& w = s->world();
    EXPECT_EQ(w.get_node(BOX).name, "t:box");
    const NodeMeta* m = w.find_meta(BOX);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->get_string("owner"), "ann");
    EXPECT_EQ(m->inventory().get_stack("main", 1).to_string(), "t:box 5");
    // Frozen while out of play: it kept the time it had run.
    EXPECT_EQ(w.get_node_timer(BOX).get_timeout(), 10);
    EXPECT_EQ(w.get_node_timer(BOX).get_elapsed(), 4);
    const std::vector<StoredObject> stored = s->objects().stored_objects(FAR_SECTION);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "t:thing");
    EXPECT_EQ(stored[0].pos, (Vec3(BOX) + Vec3{1, 0, 0}));
}

// The timeout counts from when a section left the area: a section the player came back to
// meanwhile stays, and leaves the timeout after she walked off again.
TEST_F(SectionUnloadTest, TheTimeoutCountsFromTheLastTimeASectionWasInTheArea) {
    constexpr Pos BEYOND{4, 0, 0};  // in her area only while she stands in section (3, 0, 0)
    ObjectRef ann = s->players().get("ann");
    const Map& map = s->world().map();
    auto visit = [&] {
        ann.set_pos({56, 8, 8});
        run(1);
        ASSERT_TRUE(map.has_section(BEYOND));
        ann.set_pos({8, 8, 8});
    };
    visit();
    run(2);
    visit();  // back within the timeout
    run(2.5);
    EXPECT_TRUE(map.has_section(BEYOND));
    run(1.5);
    EXPECT_FALSE(map.has_section(BEYOND));
    EXPECT_TRUE(map.has_section({1, 0, 0}));
    // Loaded outside every area and never in one: the timeout from when it came.
    s->emerge_cell({-100, 8, 8});
    run(2.5);
    EXPECT_TRUE(map.has_section(section_of({-100, 8, 8})));
    run(1.5);
    EXPECT_FALSE(map.has_section(section_of({-100, 8, 8})));
}

TEST_F(SectionUnloadTest, ZeroKeepsSectionsForEver) {
    s->settings().set("server_unload_unused_data_timeout", "0");
    furnish();
    run(10);
    EXPECT_TRUE(s->world().map().has_section(FAR_SECTION));
}

TEST_F(SectionUnloadTest, AFailedWriteKeepsTheSectionAndSaysSo) {
    furnish();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "map.sqlite").c_str(), &db), SQLITE_OK);
    const char* sql =
        "CREATE TRIGGER fail_write BEFORE INSERT ON sections "
        "BEGIN SELECT RAISE(ABORT, 'disk said no'); END";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    run(5);
    EXPECT_TRUE(s->world().map().has_section(FAR_SECTION));
    EXPECT_EQ(s->world().get_node(BOX).name, "t:box");
    bool logged = false;
    for (const std::string& e : s->log().captured_messages(LogLevel::Error))
        logged = logged || e.find("before they leave memory failed; they stay: ") != std::string::npos;
    EXPECT_TRUE(logged);

    // Once writes go through again, it leaves.
    ASSERT_EQ(sqlite3_exec(db, "DROP TRIGGER fail_write", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    run(1.1);
    EXPECT_FALSE(s->world().map().has_section(FAR_SECTION));
    s->emerge_cell(BOX);
    EXPECT_EQ(s->world().get_node(BOX).name, "t:box");
}

}  // namespace
}  // namespace tessera
