/*
 * Runs backup and restore of a landscape in a test world and compares cells, chest metadata, files
 * and chat lines. Project sets up the area and the owner's chest; a test saves the area with
 * backup_landscape, changes it and calls restore_landscape. The chest carries the state between
 * those calls: its backup field names the saved files, and is_restore marks a restoration project.
 * A successful backup clears the area's metadata, so a snapshot of the original has to be taken
 * before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/content/inventory.h"
#include "engine/core/serialize.h"
#include "engine/server/routines.h"
#include "engine/storage/world_storage.h"
#include "engine/world/world.h"
#include "engine/ui/privileges.h"
#include "engine/world/node_meta.h"
#include "mods/handle_schematics/tests/files_fixture.h"

namespace tessera::handle_schematics {
namespace {

using testing::WorldGame;

// Both corners are included, so the area is 4 by 3 by 3, 36 cells. CHEST lies outside it, so
// filling the area does not overwrite the chest that holds the state.
const Pos START{4, 20, 4}, END{7, 22, 6}, CHEST{0, 20, 0};

// Every cell of the area: name, orientation byte and metadata.
struct Cell {
    std::string name;
    uint8_t param2;
    std::string meta;
    bool operator==(const Cell&) const = default;
};
// The fixed z, y, x order makes two snapshots comparable by position.
std::vector<Cell> landscape(World& world) {
    std::vector<Cell> out;
    for (int z = START.z; z <= END.z; ++z)
        for (int y = START.y; y <= END.y; ++y)
            for (int x = START.x; x <= END.x; ++x) {
                const Node n = world.get_node({x, y, z});
                const NodeMeta* m = world.find_meta({x, y, z});
                // No metadata and empty metadata both become an empty string, so a cleared cell
                // equals one that never had any.
                out.push_back({n.name, n.param2, m && !m->empty() ? serialize(m->to_table()) : ""});
            }
    return out;
}

// Matches part of a line, so a test can leave out text around the message.
bool told(TestGame& g, const std::string& player, const std::string& line) {
    const std::vector<std::string> lines = g.chat_lines(player);
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(line) != std::string::npos; });
}

struct Project {
    WorldGame w;
    // Declared after w because members are initialised in this order and the reference is taken
    // from w.
    World& world = w.game().server().world();
    Project() {
        // The box takes in both the area and the chest, and is loaded before blocks are set in it.
        w.game().emerge({-2, 18, -2}, {10, 26, 10});
        w.game().join("builder");
        w.game().join("other");
        world.set_node(CHEST, Node{"default:chest", 0, 0});
        chest().set_string("owner", "builder");
        // A landscape of a few kinds, turned blocks and a sign-like text on a chest.
        w.game().fill(START, {END.x, START.y, END.z}, "default:stone");
        // The orientation bytes here and below, 7 and 2, are not zero, so a lost byte shows up in
        // the comparison.
        world.set_node({5, 21, 5}, Node{"default:tree", 0, 7});
        world.set_node({6, 21, 5}, Node{"default:chest", 0, 2});
        // The chest holds text but no items, since items would make the backup refuse.
        world.get_meta({6, 21, 5}).set_string("infotext", "kept");
    }
    NodeMeta& chest() { return world.get_meta(CHEST); }
};

TEST(Backup, ABackupAndADirectRestoreGiveTheLandscapeBack) {
    Project p;
    const std::vector<Cell> before = landscape(p.world);
    const std::optional<std::string> base =
        p.w.hs().backup_landscape(p.chest(), START, END, "builder", false);
    ASSERT_EQ(base, "backup_builder_4:20:4_0_0");
    EXPECT_TRUE(p.w.present(*base + ".qdf"));
    EXPECT_TRUE(p.w.present(*base + ".meta"));
    EXPECT_TRUE(told(p.w.game(), "builder",
                     "CREATING backup schematic for this place in \"schems/" + *base + ".qdf\"."));
    EXPECT_EQ(p.chest().get_string("backup"), *base);
    // The text is gone from the world here, so the equality below holds only if restoring brings
    // it back.
    EXPECT_TRUE(p.world.find_nodes_with_meta(START, END).empty());
    // A second start of the project keeps the first backup.
    p.w.game().fill(START, END, "default:dirt");
    // Had this call saved the dirt over the first backup, the comparison after restoring would
    // fail.
    EXPECT_EQ(p.w.hs().backup_landscape(p.chest(), START, END, "builder", false), std::nullopt);

    p.w.hs().restore_landscape(p.chest(), "builder", true, CHEST);
    EXPECT_EQ(landscape(p.world), before);
    EXPECT_EQ(p.chest().get_string("backup"), "");
    EXPECT_EQ(p.chest().get_int("is_restore"), 0);
    EXPECT_TRUE(told(p.w.game(), "builder", "Successfully restored backup of landscape."));
}

// Each block builds its own world, so a chat line or file from one cannot answer for another.
TEST(Backup, WhatIsRefusedSavesAndClearsNothing) {
    EXPECT_EQ(HandleSchematics::backup_base_name("builder", {-5, 12, 0}),
              "backup_builder_-5:12:0_0_0");
    {
        Project p;
        EXPECT_EQ(p.w.hs().backup_landscape(p.chest(), START, END, "other", false), std::nullopt);
        EXPECT_TRUE(told(p.w.game(), "other",
                         "Only the owner, namely builder, is allowed to create a backup of this "
                         "landscape here."));
        EXPECT_EQ(p.chest().get_string("backup"), "");
    }
    {
        Project p;
        // One stack in the chest inside the area is enough for a refusal.
        p.world.get_meta({6, 21, 5}).inventory().set_list("main", {ItemStack::from_string("default:dirt 3")});
        EXPECT_EQ(p.w.hs().backup_landscape(p.chest(), START, END, "builder", false), std::nullopt);
        EXPECT_TRUE(told(p.w.game(), "builder",
                         "Error: Please empty the containers in this area first."));
        EXPECT_EQ(p.world.find_meta({6, 21, 5})->get_string("infotext"), "kept");
        EXPECT_FALSE(p.w.present("backup_builder_4:20:4_0_0.qdf"));
    }
    {
        // Without a world folder nothing can be written.
        TestGame g{{.packages = {"default", "handle_schematics"}, .mg_name = "singlenode"}};
        g.emerge({-2, 18, -2}, {10, 26, 10});
        g.join("builder");
        World& world = g.server().world();
        world.set_node({6, 21, 5}, Node{"default:chest", 0, 0});
        world.get_meta({6, 21, 5}).set_string("infotext", "kept");
        NodeMeta& chest = world.get_meta(CHEST);
        chest.set_string("owner", "builder");
        EXPECT_EQ(g.game().get<HandleSchematics>().backup_landscape(chest, START, END, "builder",
                                                                    false),
                  std::nullopt);
        EXPECT_TRUE(told(g, "builder", "Error: The landscape could not be saved."));
        EXPECT_EQ(chest.get_string("backup"), "");
        // The metadata survives a failed save, so clearing must not happen before the files are
        // written.
        EXPECT_EQ(world.find_meta({6, 21, 5})->get_string("infotext"), "kept");
    }
}

TEST(Restore, RefusalsLeaveChestAndWorldAsTheyWere) {
    Project p;
    HandleSchematics& hs = p.w.hs();
    // No backup has been made yet, so the chest names none.
    hs.restore_landscape(p.chest(), "builder", true, CHEST);
    EXPECT_TRUE(told(p.w.game(), "builder",
                     "Error: Missing data. Restoring of backup of landscape not possible."));
    ASSERT_TRUE(hs.backup_landscape(p.chest(), START, END, "builder", false));
    p.w.game().fill(START, END, "default:dirt");
    // Compared once at the end, so it covers the refusals in between together.
    const std::vector<Cell> changed = landscape(p.world);

    hs.restore_landscape(p.chest(), "other", true, CHEST);
    EXPECT_TRUE(told(p.w.game(), "other",
                     "Only the owner, namely builder, or players with the protection_bypass "
                     "privilege are allowed to restore the backup."));
    // A backup name this chest did not give counts as missing.
    p.chest().set_string("backup", "../../elsewhere");
    hs.restore_landscape(p.chest(), "builder", true, CHEST);
    EXPECT_EQ(p.chest().get_string("backup"), "../../elsewhere");
    p.chest().set_string("backup", "backup_builder_4:20:4_0_0");
    // A protected cell refuses the direct restore.
    p.w.game().server().routines().is_protected = [](Pos c, const std::string&) {
        // Just the END corner is protected, so the check has to reach the last cell of the area to
        // refuse.
        return c == Pos{7, 22, 6};
    };
    hs.restore_landscape(p.chest(), "builder", true, CHEST);
    EXPECT_TRUE(told(p.w.game(), "builder", "Error: Part of this area is protected."));
    // Lifted again, or the missing file below would not be what stops the restore.
    p.w.game().server().routines().is_protected = [](Pos, const std::string&) { return false; };
    std::filesystem::remove(p.w.game().server().storage()->dir() / "schems" /
                            "backup_builder_4:20:4_0_0.qdf");
    hs.restore_landscape(p.chest(), "builder", true, CHEST);
    EXPECT_TRUE(told(p.w.game(), "builder",
                     "Error: Backup of landscape cannot be restored. File not found. Path: " +
                         p.w.schems("backup_builder_4:20:4_0_0")));
    EXPECT_EQ(landscape(p.world), changed);
    EXPECT_EQ(p.chest().get_int("is_restore"), 0);
    EXPECT_EQ(p.chest().get_string("backup"), "backup_builder_4:20:4_0_0");
}

TEST(Restore, WithoutCreativeTheLandscapeBecomesAProject) {
    Project p;
    HandleSchematics& hs = p.w.hs();
    ASSERT_TRUE(hs.backup_landscape(p.chest(), START, END, "builder", false));
    p.w.game().fill(START, END, "air");
    // With false the restore sets up scaffolding that records the wanted blocks, and the chest
    // keeps its backup name, where the direct restore empties it.
    hs.restore_landscape(p.chest(), "builder", false, CHEST);
    EXPECT_TRUE(told(p.w.game(), "builder", "New goal: Restore the original landscape."));
    EXPECT_EQ(p.chest().get_int("is_restore"), 1);
    EXPECT_EQ(p.chest().get_string("backup"), "backup_builder_4:20:4_0_0");
    // Unturned: the tree's scaffolding stands where the tree stood, with its byte.
    EXPECT_EQ(p.world.get_node({5, 21, 5}).name, SUPPORT_SETUP);
    EXPECT_EQ(p.world.find_meta({5, 21, 5})->get_string("node_wanted"), "default:tree");
    EXPECT_EQ(p.world.find_meta({5, 21, 5})->get_int("param2_wanted"), 7);
    // This corner was stone from the fill, so plain blocks get scaffolding as well as the turned
    // tree.
    EXPECT_EQ(p.world.get_node({4, 20, 4}).name, SUPPORT_SETUP);
    EXPECT_GT(p.chest().get_int("nodes_to_place"), 0);
}

}  // namespace
}  // namespace tessera::handle_schematics
