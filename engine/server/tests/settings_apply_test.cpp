// Settings changed while the server runs reach the areas that keep them, and a world.conf
// written by hand before the first start keeps what it says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/random.h"
#include "engine/core/setting_table.h"
#include "engine/core/settings.h"
#include "engine/mapgen/mapgen.h"
#include "engine/server/console.h"
#include "engine/server/server.h"
#include "engine/storage/world_storage.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

// Drives a test game through console commands and reads the results from the printed replies, as
// an operator would.
class ConsoleSetTest : public ::testing::Test {
protected:
    ConsoleSetTest() {
        tg.register_fixture_nodes();
        tg.emerge({-32, -16, -32}, {31, 47, 31});
        console = std::make_unique<Console>(tg.server(), out);
    }
    // The last line the command printed before its "ok".
    std::string run(const std::string& line) {
        // Drops the output of earlier commands, so the lines read below belong to this one.
        out.str("");
        console->execute(line);
        std::istringstream in(out.str());
        std::string l, last, prev;
        while (std::getline(in, l)) {
            // Keeps the last two lines. For "time 0.25" followed by "ok", prev ends as "time
            // 0.25"; a command that prints only "ok" gives an empty string.
            prev = last;
            last = l;
        }
        EXPECT_EQ(last.substr(0, 2), "ok") << line << ": " << out.str();
        return prev;
    }
    // Drops ann from y 23 and returns the health the console then reports, or -1 if the reply has
    // no "hp=" in it. Health carries over between calls, so a caller that needs a full start must
    // restore it first.
    int hp_after_fall() {
        run("move ann 0,23,0");
        run("step 0.05 80");
        const std::string p = run("player ann");
        const size_t at = p.find("hp=");
        return at == std::string::npos ? -1 : std::stoi(p.substr(at + 3));
    }

    TestGame tg;
    // Declared before the console, which writes to it, so the stream is destroyed after the
    // console.
    std::ostringstream out;
    std::unique_ptr<Console> console;
};

TEST_F(ConsoleSetTest, TimeSpeedZeroStopsTheClockAtOnce) {
    run("time 0.25");
    run("step 10 3");
    EXPECT_NE(run("time"), "time 0.25");  // the clock runs by default
    run("time 0.25");
    run("set time_speed 0");
    // With speed 0 the same step that moved the clock above must leave it where it was.
    run("step 10 3");
    EXPECT_EQ(run("time"), "time 0.25");
    run("set time_speed 144");
    // 300 seconds at speed 144 are 43200 game seconds, half of 86400, so the clock goes from 0.25
    // to 0.75.
    run("step 300");
    EXPECT_EQ(run("time"), "time 0.75");
}

TEST_F(ConsoleSetTest, EnableDamageFalseStopsFallDamage) {
    run("join ann");
    const int hurt = hp_after_fall();
    // The fall must hurt without killing, or the comparisons with full health below would prove
    // little.
    EXPECT_GT(hurt, 0);
    EXPECT_LT(hurt, 20);
    // Undoes the first fall, so that 20 after the next one means no damage was taken.
    tg.player("ann").set_hp(20);
    run("set enable_damage false");
    EXPECT_EQ(hp_after_fall(), 20);
    run("set enable_damage true");
    EXPECT_LT(hp_after_fall(), 20);
}

TEST_F(ConsoleSetTest, TheActiveRangeFollowsItsSetting) {
    EXPECT_EQ(tg.server().setting_table().get_int("active_block_range"), 4);
    run("set active_block_range 99");
    // 99 is over the upper bound, so the table holds 32 instead.
    EXPECT_EQ(tg.server().setting_table().get_int("active_block_range"), 32);
    run("set mg_name singlenode");
    // The set command alone takes the value to the map generator; the test makes no apply_settings
    // call.
    EXPECT_EQ(tg.server().mapgen().params().mg_name, "singlenode");
}

TEST_F(ConsoleSetTest, TheSaveIntervalFollowsItsSetting) {
    EXPECT_DOUBLE_EQ(tg.server().save_interval(), 5.3);
    run("set server_map_save_interval 0.5");
    EXPECT_DOUBLE_EQ(tg.server().save_interval(), 0.5);
    run("set server_map_save_interval -1");
    // A negative interval is kept as it is, not raised to a minimum.
    EXPECT_DOUBLE_EQ(tg.server().save_interval(), -1);
}

TEST_F(ConsoleSetTest, SettingTheRandomSeedReseedsAtOnce) {
    auto draws = [&] {
        std::vector<uint32_t> out;
        // Each call moves the server's source on by eight draws, so two calls match only if it was
        // reseeded in between.
        for (int i = 0; i < 8; ++i) out.push_back(tg.server().random().next_raw());
        return out;
    };
    run("set fixed_random_seed 77");
    const std::vector<uint32_t> first = draws();
    // The value is the same as before, yet setting it must still restart the sequence.
    run("set fixed_random_seed 77");
    EXPECT_EQ(draws(), first);
    tg.seed_random(77);
    EXPECT_EQ(draws(), first);
}

// Eight raw draws of the general random source of a server seeded as the program seeds it.
std::vector<uint32_t> program_draws(const std::vector<std::pair<std::string, std::string>>& conf,
                                    bool program) {
    Server server;
    for (const auto& [k, v] : conf) server.settings().set(k, v);
    // Comes after the settings, since the start-up seeding has to see fixed_random_seed.
    if (program) server.seed_random_at_start_up();
    std::vector<uint32_t> out;
    for (int i = 0; i < 8; ++i) out.push_back(server.random().next_raw());
    return out;
}

TEST(RandomSource, TheProgramSeedsFromTheClockUnlessTheSeedIsFixed) {
    PcgRandom fixed(24301);
    std::vector<uint32_t> today;
    for (int i = 0; i < 8; ++i) today.push_back(fixed.next_raw());
    EXPECT_EQ(program_draws({}, false), today) << "a server made without the program keeps 24301";
    EXPECT_EQ(program_draws({{"fixed_random_seed", "24301"}}, true), today);
    EXPECT_EQ(program_draws({{"fixed_random_seed", "9"}}, true),
              program_draws({{"fixed_random_seed", "9"}}, true));
    // Two servers seeded from the clock must differ; with eight 32-bit draws each, a match by
    // chance is practically impossible.
    EXPECT_NE(program_draws({}, true), program_draws({}, true));
    EXPECT_NE(program_draws({}, true), today);
}

// Must be created inside a running test, because the folder name uses the current test's name.
struct TempDir {
    TempDir() {
        path = fs::temp_directory_path() /
               ("tessera_settings_" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The name can repeat from one run to the next, so leftovers go first; an old world.conf
        // would spoil the test.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

// Gives an empty string when the file cannot be opened.
std::string read_text(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(HandWrittenWorldConf, KeepsItsKeysAndGetsASeed) {
    TempDir dir;
    const fs::path world = dir.path / "w";
    fs::create_directories(world);
    // Holds a comment line and a key of the user's own, which a rewrite from known settings would
    // lose.
    std::ofstream(world / "world.conf") << "# made by hand\nmg_name = singlenode\n"
                                           "my_own_key = 3\nenable_damage = false\n";
    {
        Server s;
        s.settings().set("mg_name", "v6");  // the server's own choice loses to the world's
        std::string err;
        ASSERT_TRUE(s.open_world(world, &err)) << err;
        EXPECT_EQ(s.mapgen().params().mg_name, "singlenode");
        EXPECT_FALSE(s.setting_table().get_bool("enable_damage"));
        const std::string text = read_text(world / "world.conf");
        // What stands before the last "seed = " must be the handwritten text unchanged, so the
        // seed may only be added at the end. If no seed was written, rfind finds nothing and the
        // whole text is compared, which would still match; the next check catches that case.
        EXPECT_EQ(text.substr(0, text.rfind("seed = ")),
                  "# made by hand\nmg_name = singlenode\nmy_own_key = 3\nenable_damage = false\n");
        ASSERT_TRUE(s.storage()->conf().count("seed"));
        EXPECT_EQ(std::to_string(s.seed()), s.storage()->conf().at("seed"));
    }
    // Opened again: the same seed, nothing rewritten.
    const std::string first = read_text(world / "world.conf");
    // The seed is in the file by now, so opening the world has nothing to add and must leave the
    // text identical.
    Server again;
    ASSERT_TRUE(again.open_world(world));
    EXPECT_EQ(read_text(world / "world.conf"), first);
    EXPECT_EQ(again.mapgen().params().mg_name, "singlenode");
}

}  // namespace
}  // namespace tessera
