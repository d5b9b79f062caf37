// The console's `nodes` (what a box holds, kind by kind), `worldfiles` (what the world folder
// holds) and the join's display lines left out by console_join_hud.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/core/settings.h"
#include "engine/server/console.h"
#include "engine/server/server.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

TEST(ConsoleNodes, CountsEveryKindOfTheBoxSortedByNameWithIgnoreForMissingSections) {
    TestGame tg({.settings = {{"mapgen_limit", "100"}}});
    tg.register_fixture_nodes();
    tg.run_console({"setnode 0,9,0 test:torch", "setnode 1,9,0 test:stone"});
    // Flat land: grass at 8, dirt below; a box of 3 x 3 x 1 at 7..9.
    EXPECT_EQ(tg.run_console("nodes 2,9,0 0,7,0"),
              (Lines{"nodes air 1", "nodes test:dirt 3", "nodes test:grass 3",
                     "nodes test:stone 1", "nodes test:torch 1", "found 9", "ok"}));
    // Far above the generator's limit no section is made.
    EXPECT_EQ(tg.run_console("nodes 0,300,0 1,301,0"), (Lines{"nodes ignore 4", "found 4", "ok"}));
    // Both corners belong to the box, so 0..160 is 161 cells a side and 161 * 161 * 161 = 4173281,
    // just over the limit of 160 * 160 * 160 = 4096000. A position with too few parts and one that
    // is not numeric get different messages.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"nodes 0,0,0 160,160,160", "error box of 4173281 cells is larger than 4096000"},
        {"nodes 0,0,0 1,1", "error bad position: '1,1' (x,y,z expected)"},
        {"nodes a,0,0 1,1,1", "error bad position: 'a,0,0' (whole numbers x,y,z expected)"},
        {"nodes 0,0,0", "error usage: nodes MINP MAXP"},
    };
    for (const auto& [line, error] : refused) EXPECT_EQ(tg.run_console(line), Lines{error});
}

// Owns a randomly named path in the temp directory and clears it away at the end of the test. The
// constructor only picks the name and creates nothing.
struct WorldFolder {
    fs::path path;
    WorldFolder() {
        std::random_device rd;
        path = fs::temp_directory_path() / ("tessera-worldfiles-" + std::to_string(rd()));
    }
    ~WorldFolder() {
        // The error_code overloads report failure without throwing, which matters in a destructor.
        // The "-outside" sibling is made by the test itself and lies beside the world folder, so
        // it needs its own removal.
        std::error_code ec;
        fs::remove_all(path, ec);
        fs::remove_all(path.string() + "-outside", ec);
    }
};

TEST(ConsoleWorldFiles, ListsFoldersAndFilesWithSizesAndRefusesWhatLeavesTheFolder) {
    // Declared before the game so that it is destroyed after it: the server is gone before its
    // folder is deleted.
    WorldFolder world;
    TestGame tg({.world_dir = world.path});
    fs::create_directories(world.path / "schems" / "old");
    // The temporary stream is closed at the end of the statement, so the 5 bytes are in the file
    // before the listing reads its size.
    std::ofstream(world.path / "schems" / "house 1.qdf") << "12345";
    std::ofstream(world.path / "schems" / "a.meta") << "";
    const fs::path outside = world.path.string() + "-outside";
    fs::create_directories(outside);
    // A link that sits inside the world but points out of it. Listing through it is refused, while
    // the listing of the root still names it as "dir out".
    fs::create_directory_symlink(outside, world.path / "out");
    EXPECT_EQ(tg.run_console("worldfiles schems"),
              (Lines{"file a.meta 0", "file house%201.qdf 5", "dir old", "ok"}));
    // The argument is decoded first, so %20 appears as a space in the message. The ".." is refused
    // as such, before any question of whether the folder exists.
    EXPECT_EQ(tg.run_console("worldfiles house%201.qdf/.."),
              Lines{"error refused path 'house 1.qdf/..' under 'world': contains \"..\""});
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"worldfiles out", "error refused path 'out' under 'world': leads outside the root"},
        {"worldfiles /tmp", "error refused path '/tmp' under 'world': absolute path"},
        {"worldfiles schems/house%201.qdf", "error no folder 'schems/house 1.qdf'"},
        {"worldfiles", "error usage: worldfiles DIR"},
    };
    for (const auto& [line, error] : refused) EXPECT_EQ(tg.run_console(line), Lines{error});
    // Checks only that these entries are present, since the server may keep files of its own in
    // the world folder.
    const Lines root = tg.run_console("worldfiles .");
    EXPECT_NE(std::find(root.begin(), root.end(), "dir schems"), root.end());
    EXPECT_NE(std::find(root.begin(), root.end(), "dir out"), root.end());

    TestGame in_memory;
    EXPECT_EQ(in_memory.run_console("worldfiles ."), Lines{"error no world folder"});
}

TEST(ConsoleJoinHud, AJoinLeavesOutItsDisplayLinesWhenToldAndHudofStillListsThem) {
    for (const bool shown : {true, false}) {
        TestGame tg({.packages = {"gaugerows"}});
        // Set on a server that is already made, but before the join, which is when the setting has
        // its effect.
        tg.server().settings().set("console_join_hud", shown ? "true" : "false");
        const Lines joined = tg.run_console("join ann");
        size_t hud_lines = 0;
        // rfind with position 0 can match only at the start of the line, so this counts the lines
        // that begin with "hud ".
        for (const std::string& l : joined) hud_lines += l.rfind("hud ", 0) == 0;
        if (shown) EXPECT_GT(hud_lines, 0u);
        else EXPECT_EQ(hud_lines, 0u) << joined.front();
        EXPECT_EQ(joined.back(), "ok");
        const Lines listed = tg.run_console("hudof ann");
        EXPECT_GT(listed.size(), 2u) << "hudof lists the bars either way";
        // A later change of a bar is not a join's: it is printed whatever the setting.
        tg.player("ann").set_hp(5);
        // The health was changed directly and not by a command, so the resulting line is looked
        // for in the output of the next step.
        const Lines after = tg.run_console("step 0.1");
        bool change = false;
        for (const std::string& l : after) change = change || l.rfind("hud change ann", 0) == 0;
        EXPECT_TRUE(change) << shown;
    }
}

}  // namespace
}  // namespace tessera
