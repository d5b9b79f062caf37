// Dug items bursting out of their cell, the pickup particle, the settings and their older keys,
// the dropped-item kind and the load report.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/host/game.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/object_table.h"
#include "engine/server/player_actions.h"
#include "engine/server/players.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "mods/PLAYER/item_drop/item_drop.h"
#include "mods/PLAYER/item_drop/tests/options.h"
#include "mods/default/item_entity.h"
#include "tests/support/test_game.h"

namespace tessera::item_drop {
namespace {

// Filters whatever lies within two cells of `at` down to dropped items; players and other objects
// fail the cast and are skipped. The pointers are borrowed from the objects, so they may be used
// only while the items exist.
std::vector<DroppedItem*> items_near(TestGame& g, Vec3 at) {
    std::vector<DroppedItem*> out;
    for (const ObjectRef& o : g.server().objects().objects_inside_radius(at, 2))
        if (auto* item = dynamic_cast<DroppedItem*>(o.entity())) out.push_back(item);
    return out;
}

// A block dropping what `drop` says, dug by hand next to the player.
class DugItems : public ::testing::Test {
protected:
    explicit DugItems(Settings settings = {}) : g(options(std::move(settings))) {
        player = g.arena("default:stone", 3).player;
    }
    std::vector<DroppedItem*> dig(const std::string& drop) {
        NodeDef def;
        // The running number gives each call its own block name, so one test can dig several
        // blocks with different drops. The group below lets a bare hand break the block.
        def.name = "test:box" + std::to_string(++boxes_);
        def.groups = {{"oddly_breakable_by_hand", 3}};
        def.tiles = {"test_box.png"};
        def.drop = DropSpec::item(drop);
        g.define_node(def);
        g.server().world().set_node(CELL, {def.name});
        EXPECT_TRUE(g.server().actions().dig("p", CELL));
        // No step runs between the dig and this lookup, so the items are still at the centre of
        // the cell with the velocity they were spawned with, and the tests can compare both
        // exactly.
        return items_near(g, Vec3(CELL));
    }

    static constexpr Pos CELL{2, 0, 0};
    TestGame g;
    ObjectRef player;

private:
    int boxes_ = 0;
};

TEST_F(DugItems, APlainStackBurstsOutOneItemEachWithAPushOfOneOverN) {
    const std::vector<DroppedItem*> items = dig("default:dirt 3");
    ASSERT_EQ(items.size(), 3u);
    std::set<double> pushes;
    // The allowed pushes are 1, 0.5, 0.333..., 0.25 and 0.2 and their negatives. The set looks for
    // equal doubles with no tolerance, so the spawning code has to arrive at the same quotient 1.0
    // / i.
    for (int i = 1; i <= 5; ++i) pushes.insert({1.0 / i, -1.0 / i});
    for (DroppedItem* item : items) {
        EXPECT_EQ(item->itemstring(), "default:dirt");
        EXPECT_EQ(item->object().get_pos(), Vec3(CELL));
        const Vec3 v = *item->object().get_velocity();
        EXPECT_TRUE(pushes.count(v.x)) << v.x;
        EXPECT_TRUE(pushes.count(v.z)) << v.z;
        EXPECT_EQ(v.y, 2) << "the upward speed of a new item stays";
        EXPECT_EQ(item->dropped_by(), "");
    }
    // The pickup loop has had no time to run, so an empty main list shows that the dig itself gave
    // the player nothing.
    EXPECT_TRUE(player.get_inventory()->is_empty("main"));
}

TEST_F(DugItems, WornOrMarkedStacksStayWholeAndUnknownItemsSpawnNothing) {
    // The 300 after the count is wear. A worn tool has to come out with its full string, since a
    // split into single items by name alone would lose the wear.
    std::vector<DroppedItem*> items = dig("default:pick_wood 1 300");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->itemstring(), "default:pick_wood 1 300");
    // Both digs use the same cell, so a pickaxe left there would be found by the next lookup and
    // fail the check for no items. The step of 0.01 s is far shorter than the 3 s before the first
    // pickup pass.
    items[0]->object().remove();
    g.step(0.01);

    EXPECT_TRUE(dig("nowhere:thing 4").empty());
    EXPECT_TRUE(player.get_inventory()->is_empty("main"));
}

TEST_F(DugItems, AnItemTheWorldRefusesGoesToTheDiggerOrIsLogged) {
    // A factory that returns a null entity makes spawning a dropped item fail, which forces the
    // fallback. Only the registry of this test's own game is changed.
    g.server().registry().override_entity(DroppedItem::NAME, [](EntityDef& def) {
        def.make = [] { return std::shared_ptr<ScriptedObject>(); };
    });
    EXPECT_TRUE(dig("default:dirt 2").empty());
    // Both refused dirt end up together in the first slot, so nothing that was dug is lost or
    // doubled.
    EXPECT_EQ(player.get_inventory()->get_stack("main", 0).to_string(), "default:dirt 2");

    Inventory* inv = player.get_inventory();
    // The fallback to the digger needs a free place. Overwriting each slot with 99 stone, the dirt
    // from above included, leaves none for the cobble, so the log line is all that remains, and it
    // names the item and the cell.
    for (size_t i = 0; i < inv->get_size("main"); ++i)
        inv->set_stack("main", i, ItemStack("default:stone", 99));
    dig("default:cobble");
    EXPECT_TRUE(g.logged("[item_drop] default:cobble dug at (2,0,0) could not be dropped"));
}

TEST(DugItemsSettings, DropSpawningFollowsItsKeysAndCreativeMode) {
    struct Case {
        Settings settings;
        bool spawns;
    };
    // With the older key set to false and the prefixed one to true, items still spawn, because the
    // prefixed key wins. In the last row creative_mode switches spawning off although neither key
    // is set.
    const Case cases[] = {
        {{}, true},
        {{{"enable_item_drop", "false"}}, false},
        {{{"enable_item_drop", "false"}, {"item_drop.enable_item_drop", "true"}}, true},
        {{{"item_drop.enable_item_drop", "false"}}, false},
        {{{"creative_mode", "true"}}, false},
    };
    for (const Case& c : cases) {
        // The options are read once at load, so each case needs a game of its own.
        TestGame g(options(c.settings));
        ObjectRef p = g.arena("default:stone", 3).player;
        g.server().world().set_node({1, 0, 0}, {"default:dirt"});
        ASSERT_TRUE(g.server().actions().dig("p", {1, 0, 0}));
        EXPECT_EQ(items_near(g, {1, 0, 0}).size(), c.spawns ? 1u : 0u)
            << c.settings.size() << (c.settings.empty() ? "" : c.settings[0].first);
        // Where nothing spawns, the dirt must be in the main list instead, in creative mode too.
        // The list is therefore empty exactly when the items burst out.
        EXPECT_EQ(p.get_inventory()->is_empty("main"), c.spawns);
    }
}

TEST(DugItemsAndCreative, LoadedAfterCreativeModeItHasTheLastWordForEveryDigger) {
    TestGameOptions o = options();
    // The order matters: item_drop comes after creative, so its handling of dug items is the one
    // that counts.
    o.packages = {"default", "pockui", "creative", "item_drop"};
    TestGame g(o);
    ObjectRef p = g.arena("default:stone", 3).player;
    // The privilege concerns this one player and does not stop the spawning, unlike the
    // creative_mode setting in the test above.
    g.server().players().grant("p", "creative");
    g.server().world().set_node({1, 0, 0}, {"default:dirt"});
    ASSERT_TRUE(g.server().actions().dig("p", {1, 0, 0}));
    EXPECT_EQ(items_near(g, {1, 0, 0}).size(), 1u);
    EXPECT_TRUE(p.get_inventory()->is_empty("main"));
}

TEST(DugItemsAndCreative, AWorldInCreativeModeKeepsThePickupLoop) {
    TestGame g(options({{"creative_mode", "true"}}));
    g.arena("default:stone", 2);
    ObjectRef item = g.server().objects().spawn_item({0, -0.2, 0}, ItemStack("default:dirt"));
    // Seven steps of 0.5 s make 3.5 s, enough to get past the first pass at 3 s.
    g.step(0.5, 7);
    EXPECT_FALSE(item.is_valid());
}

TEST(PickupSettings, NewKeysWinOverOlderOnesThatWinOverDefaults) {
    struct Case {
        Settings settings;
        double radius, gain, age;
        std::string keytype;
    };
    // An older radius of 2 loses to a new one of 1.5 but counts again when the new one is "wide".
    // Without key inversion the age drops to 0; it is back at 0.5 when the key is switched off as
    // well, since then no key press asks for the items.
    const Case cases[] = {
        {{}, 0.75, 0.2, 0.5, "Use"},
        {{{"item_pickup_radius", "2"}, {"item_pickup_gain", "0.5"}}, 2, 0.5, 0.5, "Use"},
        {{{"item_pickup_radius", "2"}, {"item_drop.pickup_radius", "1.5"}}, 1.5, 0.2, 0.5, "Use"},
        // A new key that is no number leaves it to the older one.
        {{{"item_pickup_radius", "2"}, {"item_drop.pickup_radius", "wide"}}, 2, 0.2, 0.5, "Use"},
        {{{"item_pickup_keytype", "Sneak"}}, 0.75, 0.2, 0.5, "Sneak"},
        // Asking for items with the key gets them even when just thrown.
        {{{"item_drop.pickup_keyinvert", "false"}}, 0.75, 0.2, 0, "Use"},
        {{{"item_drop.pickup_keyinvert", "false"}, {"enable_item_pickup_key", "false"}},
         0.75,
         0.2,
         0.5,
         "Use"},
    };
    for (const Case& c : cases) {
        TestGame g(options(c.settings));
        const Options& o = g.game().get<ItemDrop>().options();
        SCOPED_TRACE(c.settings.empty() ? "defaults" : c.settings[0].first);
        EXPECT_EQ(o.pickup_radius, c.radius);
        EXPECT_EQ(o.pickup_sound_gain, c.gain);
        EXPECT_EQ(o.pickup_age, c.age);
        EXPECT_EQ(o.pickup_keytype, c.keytype);
        // No case sets magnet_radius, so it keeps its default of -1, below every radius in the
        // table, and magnet mode stays off.
        EXPECT_FALSE(o.magnet_mode());
    }
}

TEST(PickupParticle, TheBlockKindComesFromTheStacksOwnName) {
    TestGame g(options());
    ObjectRef p = g.arena("default:stone", 3).player;
    const NodeDef& cube = g.define_node([] {
        NodeDef d;
        d.name = "test:cube";
        d.tiles = {"t_top.png", "t_bottom.png", "t_left.png"};
        return d;
    }());
    const NodeDef& plant = g.define_node([] {
        NodeDef d;
        d.name = "test:plant";
        d.drawtype = "plantlike";
        d.tiles = {"t_plant.png"};
        d.inventory_image = "t_plant_inv.png";
        return d;
    }());
    // Of the three tiles the cube shows the first on top and the third on both visible sides; the
    // bottom tile is left out. The plant has a tile as well, but its inventory image goes first.
    EXPECT_EQ(pickup_particle_image(cube), "[inventorycube{t_top.png{t_left.png{t_left.png");
    EXPECT_EQ(pickup_particle_image(plant), "t_plant_inv.png");

    // Count, wear and metadata after the name do not hide the kind.
    ItemStack marked("test:cube", 5);
    // The spaces in the metadata would mislead code that takes the name from the wrong end of the
    // item string or expects a fixed number of parts.
    marked.meta().set_string("note", "a b c");
    for (const std::string& stack : {std::string("test:cube"), std::string("test:cube 5"),
                                     marked.to_string(), std::string("test:plant 2 7")}) {
        SCOPED_TRACE(stack);
        g.server().objects().spawn_item({0, -0.2, 0}, ItemStack::from_string(stack));
        g.step(0.5, 7);
        // `seen` keeps what earlier rounds recorded, so the last entry is the one that belongs to
        // this round.
        const std::vector<std::string> particles = g.seen("p", "particle");
        ASSERT_FALSE(particles.empty());
        const bool is_plant = stack.starts_with("test:plant");
        EXPECT_NE(particles.back().find(is_plant ? "texture=t_plant_inv.png"
                                                 : "texture=[inventorycube{t_top.png"),
                  std::string::npos)
            << particles.back();
        // At this speed and pull the particle still rises when it expires: after 0.2 s its
        // velocity is 1 - 4 x 0.2 = 0.2, and it has climbed 0.12.
        EXPECT_NE(particles.back().find("pos=(0,1.5,0) velocity=(0,1,0) acceleration=(0,-4,0) "
                                        "expirationtime=0.2 size=3"),
                  std::string::npos)
            << particles.back();
        p.get_inventory()->set_list("main", std::vector<ItemStack>(32));
    }
    const size_t shown = g.seen("p", "particle").size();
    g.server().objects().spawn_item({0, -0.2, 0}, ItemStack("default:stick"));
    g.step(0.5);
    EXPECT_EQ(g.seen("p", "particle").size(), shown) << "a craft item is no block kind";
}

TEST(DroppedItemKind, BurnsStillAndIsUnpointableWithoutMousePickup) {
    for (bool mouse : {true, false}) {
        TestGame g(options({{"item_drop.mouse_pickup", mouse ? "true" : "false"}}));
        const EntityDef* def = g.server().registry().find_entity(DroppedItem::NAME);
        ASSERT_NE(def, nullptr);
        // The setting acts on the registered definition, so it holds for each dropped item and not
        // just for one spawned object.
        EXPECT_EQ(def->initial_properties.pointable, mouse);
        ObjectRef item = g.server().objects().spawn_item({0, 0, 0}, ItemStack("default:wood"));
        // The cast also accepts a class derived from BurningItem, which is what the kind is while
        // pickup is loaded.
        EXPECT_NE(dynamic_cast<default_::BurningItem*>(item.entity()), nullptr);
    }
}

TEST(LoadReport, PrintedWhenSlowElseLoggedAsInfo) {
    struct Case {
        double seconds;
        LogLevel level;
        const char* text;
    };
    // The middle row is the boundary: exactly 0.01 s is not over the limit and stays an info line.
    // LogLevel::None marks the line printed for whoever runs the server.
    const Case cases[] = {
        {0.25, LogLevel::None, "[item_drop] loaded after ca. 0.25 seconds."},
        {0.01, LogLevel::Info, "[item_drop] loaded after ca. 0.01 seconds."},
        {0.002, LogLevel::Info, "[item_drop] loaded after ca. 0.002 seconds."},
    };
    for (const Case& c : cases) {
        Logger log(LogLevel::Info);
        log.set_capture(true);
        report_load_time(log, c.seconds);
        ASSERT_EQ(log.captured().size(), 1u);
        EXPECT_EQ(log.captured()[0], (LogLine{c.level, c.text}));
    }
}

}  // namespace
}  // namespace tessera::item_drop
