/*
 * Plays the package on a test server as player ann would: blocks are set, right-clicked and dug,
 * and the results are read back from the live emitters, the live sounds and the ids stored in the
 * cell's metadata. Those views must agree, so the tests compare stored keys with running ids and
 * not just counts. Most tests share a fixture with one stone arena. The restart test stands apart
 * because it needs two servers, one after the other, over the same world directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/media/particles.h"
#include "engine/media/sound.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

// Shared by the fixture and the restart test, so both run the same set. The recipes checked below
// need "stairs" for the sandstone slab and "building_blocks" for the sticks.
const std::vector<std::string> PACKAGES = {"default", "stairs", "fire", "building_blocks",
                                           "fake_fire"};

class FakeFireTest : public ::testing::Test {
protected:
    FakeFireTest() { ann = g.arena("default:stone", 4, "ann").player; }

    World& world() { return g.server().world(); }
    PlayerActions& actions() { return g.server().actions(); }
    std::vector<int> spawners() { return g.server().particles().spawner_ids(); }
    size_t sounds() { return g.server().sounds().live_count(); }
    // A cell without metadata reads as 0, just like a cleared key, so expecting 0 holds in either
    // case.
    int64_t meta(Pos p, const char* key) {
        const NodeMeta* m = world().find_meta(p);
        return m ? m->get_int(key) : 0;
    }
    // Sound events naming `name` seen by ann so far.
    size_t heard(const std::string& name) {
        size_t n = 0;
        // The spaces on both sides match the name as a whole word; a longer sound name that merely
        // contains it is not counted.
        for (const std::string& line : g.seen("ann", "sound"))
            if (line.find(" " + name + " ") != std::string::npos) ++n;
        return n;
    }

    // Declared before `ann`, so the server exists before the player handle and outlives it.
    TestGame g{{.packages = PACKAGES}};
    ObjectRef ann;
};

TEST_F(FakeFireTest, FancyFireKeepsThreeLayersAndDigsIntoTorchesAndSticks) {
    const Pos p{1, 0, 1};
    world().set_node(p, Node{"fake_fire:fancy_fire"});
    // Each click restarts the layers. If the old ones were not deleted first, ten clicks would
    // leave at least 30 emitters instead of three.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(actions().rightclick_node("ann", p));
    const std::vector<int> ids = spawners();
    // An ASSERT, since ids[0] and ids[2] are read right after it.
    ASSERT_EQ(ids.size(), 3u);
    // Ties the stored keys to the running emitters: the first id listed is layer 1 and the last is
    // layer 3, the smoke.
    EXPECT_EQ(meta(p, "layer_1"), ids[0]);
    EXPECT_EQ(meta(p, "layer_3"), ids[2]);
    // The smoke layer alone collides; every layer stands upright and plays its frames.
    const ParticleSpawnerDef* smoke = g.server().particles().spawner(ids[2]);
    const ParticleSpawnerDef* large = g.server().particles().spawner(ids[0]);
    ASSERT_TRUE(smoke && large);
    EXPECT_TRUE(smoke->collisiondetection);
    EXPECT_FALSE(large->collisiondetection);
    EXPECT_TRUE(large->vertical);
    EXPECT_EQ(large->amount, 9);
    EXPECT_DOUBLE_EQ(large->animation.length, 0.8);
    EXPECT_EQ(smoke->texture, "fake_fire_particle_anim_smoke.png");
    EXPECT_DOUBLE_EQ(smoke->time, 0);

    ASSERT_TRUE(actions().dig("ann", p));
    EXPECT_TRUE(spawners().empty());
    EXPECT_EQ(heard("fire_extinguish"), 1u);
    Inventory& inv = *ann.get_inventory();
    // Digging gives back what the recipe takes: two torches and one sticks item.
    EXPECT_TRUE(inv.contains_item("main", ItemStack("default:torch", 2)));
    EXPECT_TRUE(inv.contains_item("main", ItemStack("building_blocks:sticks")));

    const NodeDef* d = g.server().registry().find_node("fake_fire:fancy_fire");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->light_source, 13);
    EXPECT_EQ(d->damage_per_second, 3);
    EXPECT_FALSE(d->walkable);
}

// Smoke, the looped sound and three flame layers start together and stop together, whether
// by the next click or by digging; a block above keeps it from starting.
TEST_F(FakeFireTest, IceFireTogglesAllFiveEffects) {
    const Pos p{0, 0, 2};
    world().set_node(p, Node{"fake_fire:ice_fire"});
    ASSERT_TRUE(actions().rightclick_node("ann", p));
    // Three flame layers and one smoke emitter; the sound, counted apart, is the fifth effect.
    EXPECT_EQ(spawners().size(), 4u);
    EXPECT_EQ(sounds(), 1u);
    EXPECT_NE(meta(p, "smoky"), 0);
    EXPECT_NE(meta(p, "sound"), 0);

    ASSERT_TRUE(actions().rightclick_node("ann", p));
    g.step(0.1);  // the sound stops in a delayed call
    EXPECT_TRUE(spawners().empty());
    EXPECT_EQ(sounds(), 0u);
    EXPECT_EQ(meta(p, "smoky"), 0);
    EXPECT_EQ(meta(p, "layer_1"), 0);

    // Started once more, so that digging meets running effects and has to end them itself.
    ASSERT_TRUE(actions().rightclick_node("ann", p));
    ASSERT_EQ(spawners().size(), 4u);
    ASSERT_TRUE(actions().dig("ann", p));
    g.step(0.1);
    EXPECT_TRUE(spawners().empty());
    EXPECT_EQ(sounds(), 0u);
    // The count covers the whole test, so a single hiss also shows that switching off by a click
    // made none.
    EXPECT_EQ(heard("fire_extinguish"), 1u);
    EXPECT_FALSE(ann.get_inventory()->contains_item("main", ItemStack("fake_fire:ice_fire")));

    world().set_node(p, Node{"fake_fire:ice_fire"});
    // With the torch above, the click is still accepted but starts neither emitters nor sound.
    world().set_node(p + Pos{0, 1, 0}, Node{"default:torch"});
    ASSERT_TRUE(actions().rightclick_node("ann", p));
    EXPECT_TRUE(spawners().empty());
    EXPECT_EQ(sounds(), 0u);
}

TEST_F(FakeFireTest, ChimneySmokesOnUnderACoverAndDigsWithoutAHiss) {
    const Pos p{-1, 0, 1};
    world().set_node(p, Node{"fake_fire:chimney_top_stone"});
    ASSERT_TRUE(actions().rightclick_node("ann", p));
    // A chimney top has smoke only: one emitter, no sound, and its "sound" key stays 0.
    ASSERT_EQ(spawners().size(), 1u);
    EXPECT_EQ(sounds(), 0u);
    EXPECT_EQ(meta(p, "sound"), 0);
    // A cover set after the smoke has started does not end it. The one-second step lets delayed
    // work run before the count is taken again.
    world().set_node(p + Pos{0, 1, 0}, Node{"default:stone"});
    g.step(1);
    EXPECT_EQ(spawners().size(), 1u);
    ASSERT_TRUE(actions().dig("ann", p));
    EXPECT_TRUE(spawners().empty());
    EXPECT_EQ(heard("fire_extinguish"), 0u);
}

// Ids kept from another block, as a restart leaves them, are cleared and never used: the
// emitter that id now names stays.
TEST_F(FakeFireTest, StaleStoredIdsAreClearedWithoutTouchingOtherEmitters) {
    const Pos chimney{-1, 0, 1}, ice{1, 0, 1};
    world().set_node(chimney, Node{"fake_fire:chimney_top_stone"});
    ASSERT_TRUE(actions().rightclick_node("ann", chimney));
    // The id of a running emitter, so if a stored id were acted on, the chimney's smoke would
    // vanish from the list.
    const int theirs = static_cast<int>(meta(chimney, "smoky"));
    world().set_node(ice, Node{"fake_fire:ice_fire"});
    world().get_meta(ice).set_int("smoky", theirs);
    world().get_meta(ice).set_int("layer_1", theirs);
    // A nonzero stored id makes the block count as lit, although nothing of its own is running.
    // The first click therefore switches off and only the second one starts.
    ASSERT_TRUE(actions().rightclick_node("ann", ice));  // only clears
    EXPECT_EQ(meta(ice, "smoky"), 0);
    EXPECT_EQ(meta(ice, "layer_1"), 0);
    EXPECT_EQ(spawners(), std::vector<int>{theirs});
    ASSERT_TRUE(actions().rightclick_node("ann", ice));  // starts
    // The chimney's one emitter plus the four of the ice fire.
    EXPECT_EQ(spawners().size(), 5u);

    const Pos fancy{0, 0, -2};
    world().set_node(fancy, Node{"fake_fire:fancy_fire"});
    // Setting the block has already started its three layers, so eight emitters run here. Digging
    // must end all three, including the one whose key was just overwritten, and spare the
    // chimney's: 8 - 3 = 5.
    world().get_meta(fancy).set_int("layer_2", theirs);
    ASSERT_TRUE(actions().dig("ann", fancy));
    EXPECT_EQ(spawners().size(), 5u);
}

// Flint and steel on ice sets ice fire into free air above, and only there.
TEST_F(FakeFireTest, LightingIceNeedsAirAbove) {
    const Pos ice{0, 0, 1};
    // Both cells are set anew on each pass, so the ice fire made under "air" is gone before the
    // torch case runs.
    for (const char* above : {"air", "default:torch"}) {
        world().set_node(ice, Node{"default:ice"});
        world().set_node(ice + Pos{0, 1, 0}, Node{above});
        ann.set_wielded_item(ItemStack("fire:flint_and_steel"));
        ASSERT_TRUE(actions().use("ann", PointedThing::node(ice, ice + Pos{0, 1, 0})));
        EXPECT_EQ(world().get_node(ice + Pos{0, 1, 0}).name,
                  std::string(above) == "air" ? "fake_fire:ice_fire" : above)
            << above;
    }
}

TEST_F(FakeFireTest, AliasChainsRecipesAndKinds) {
    Registry& reg = g.server().registry();
    // Old names must resolve to the name of a registered block or item, even where that belongs to
    // another package, such as "fire".
    EXPECT_EQ(reg.resolve("fake_fire:smokeless_fire"), "fire:permanent_flame");
    EXPECT_EQ(reg.resolve("fake_fire:flint"), "fire:flint_and_steel");
    EXPECT_EQ(reg.resolve("fake_fire:smokeless_chimney_top_sandstone"),
              "fake_fire:chimney_top_sandstone");
    EXPECT_EQ(g.craft({{"default:torch", "building_blocks:sticks", "default:torch"}}).item,
              ItemStack("fake_fire:fancy_fire"));
    EXPECT_EQ(g.craft({{"default:torch", "default:wood", "default:torch"}}).item,
              ItemStack("fake_fire:embers"));
    EXPECT_EQ(g.craft({{"stairs:slab_sandstone", "default:torch"}}).item,
              ItemStack("fake_fire:chimney_top_sandstone"));
    const NodeDef* ice = reg.find_node("fake_fire:ice_fire");
    ASSERT_TRUE(ice);
    // Another block may be built straight into the ice fire's cell, replacing it.
    EXPECT_TRUE(ice->buildable_to);
    EXPECT_EQ(ice->light_source, 14);
    EXPECT_TRUE(g.drops("fake_fire:ice_fire").empty());
}

// After a restart the stored layer ids name nothing of this run: the load-time action starts
// three fresh layers as soon as the section is back.
TEST(FakeFireRestart, FancyFireFlamesComeBackWhenItsSectionLoads) {
    // The process id keeps test processes that run at the same time out of each other's world.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("tessera_fake_fire_" + std::to_string(::getpid()));
    // Clears what an aborted run with the same process id may have left, which would otherwise be
    // loaded as this world.
    std::filesystem::remove_all(dir);
    const Pos p{2, 0, 0};
    int64_t before = 0;
    {
        TestGame g{{.packages = PACKAGES, .world_dir = dir}};
        // The section has to be loaded before the block is set, because the metadata is read
        // through an unchecked pointer two lines on.
        g.emerge(Pos{-16, -16, -16}, Pos{15, 15, 15});
        g.server().world().set_node(p, Node{"fake_fire:fancy_fire"});
        before = g.server().world().find_meta(p)->get_int("layer_1");
        ASSERT_NE(before, 0);
        // The second server learns of the fire only through the directory, so the world is saved
        // before shutdown. The inner scope then destroys the first game before the second opens
        // the same files.
        ASSERT_TRUE(g.server().save());
        g.server().shutdown();
    }
    {
        TestGame g{{.packages = PACKAGES, .world_dir = dir}};
        g.emerge(Pos{-16, -16, -16}, Pos{15, 15, 15});
        // Gives the load-time action a step to run in before the emitters are counted.
        g.step(0.1);
        const std::vector<int> ids = g.server().particles().spawner_ids();
        ASSERT_EQ(ids.size(), 3u);
        const NodeMeta* m = g.server().world().find_meta(p);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->get_int("layer_1"), ids[0]);
        // A key left over from the first run would equal `before`. The larger value shows that it
        // was rewritten and that the new run did not hand out the old id again.
        EXPECT_GT(m->get_int("layer_1"), before);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tessera
