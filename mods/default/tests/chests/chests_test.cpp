/*
 * Tests chests in a running game, from registration to old-world upgrades. A right-click swaps the
 * block to its open kind, plays a sound and records the player in open_chests, and the screen
 * follows 0.2 s later. When the last viewer quits or leaves, the lid comes down after the same
 * delay. Tests therefore step the game 0.25 s when they want the finished state, and step less or
 * not at all to look inside the delay. Load actions are run by hand on a single block, except in
 * the restart test, which reopens a saved world.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/objects/object_ref.h"
#include "engine/server/players.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "engine/ui/screens.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "mods/default/default.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using default_::ChestDef;
using default_::Default;

// Block kinds of every draw style the lid test cares about, and a key.
void register_fixtures(Server& s) {
    Registry& reg = s.registry();
    // Stays in force to the end of the function, so all the kinds and items below are registered
    // inside it.
    PackageScope scope(reg);
    auto kind = [&](const char* name, const char* drawtype, const char* paramtype2 = "") {
        NodeDef d;
        d.name = name;
        d.drawtype = drawtype;
        d.paramtype2 = paramtype2;
        d.groups = {{"oddly_breakable_by_hand", 3}};
        reg.register_node(d);
    };
    kind("test:cube", "normal");
    kind("test:mesh", "mesh");
    kind("test:airlike", "airlike");
    kind("test:signlike", "signlike", "wallmounted");
    kind("test:torchlike", "torchlike", "wallmounted");
    // Two nodeboxes that differ only in paramtype2. The lid test lets the wallmounted one pass and
    // counts the facedir one as in the way, so the draw style alone does not decide.
    kind("test:wallbox", "nodebox", "wallmounted");
    kind("test:facebox", "nodebox", "facedir");
    ItemDef key;
    key.name = "test:key";
    key.groups = {{"key", 1}};
    reg.register_craftitem(key);
    ItemDef gem;
    gem.name = "test:gem";
    reg.register_craftitem(gem);
}

// Ann and bob are both in the game and the chest's cell and the one above are air. Each test sets
// the chest it needs, since several want a special facing, kind or raw content.
class ChestTest : public ::testing::Test {
protected:
    ChestTest() {
        // The arena is built from test:cube, so the test kinds have to be registered before it.
        register_fixtures(g.server());
        g.arena("test:cube", 4, "ann").player.set_pos(Vec3{0, 0.5, 0});
        g.join("bob").set_pos(Vec3{1, 0.5, 0});
        clear_around(chest);
    }
    Default& d() { return g.game().get<Default>(); }
    World& world() { return g.server().world(); }
    PlayerActions& actions() { return g.server().actions(); }
    void clear_around(Pos p) {
        world().set_node(p, Node{"air"});
        world().set_node(p.above(), Node{"air"});
    }
    std::string kind(Pos p) { return world().get_node(p).name; }
    // Kind and orientation byte.
    std::string cell(Pos p) {
        // For example "default:chest_open/3". Comparing kind and facing together catches a lid
        // swap that loses the orientation.
        const Node n = world().get_node(p);
        return n.name + "/" + std::to_string(n.param2);
    }
    const ShownScreen* screen(const std::string& who) { return g.server().screens().shown(who); }
    bool close(const std::string& who) {
        // Stands for the screen's exit button, whose field is named quit.
        return g.server().screens().accept_fields(who, "default:chest", Fields{{"quit", "true"}});
    }
    Inventory& main_of(const std::string& who) { return *g.player(who).get_inventory(); }
    std::string loc() { return PlayerActions::nodemeta_screen_name(chest); }
    int put(const std::string& who, int slot, ItemStack stack) {
        // Overwrites slot 0 of the player's main list and moves from there. The result is the
        // number of items the chest accepted.
        main_of(who).set_stack("main", 0, std::move(stack));
        return actions().move_item(who, {"current_player", "main", 0}, {loc(), "main", slot});
    }
    int take(const std::string& who, int slot) {
        // The target is slot 7, away from the slot 0 that put overwrites, so a later put does not
        // wipe out what was taken.
        return actions().move_item(who, {loc(), "main", slot}, {"current_player", "main", 7});
    }
    int shuffle(const std::string& who, int from, int to) {
        return actions().move_item(who, {loc(), "main", from}, {loc(), "main", to});
    }
    size_t sounds_named(const std::string& name) {
        size_t n = 0;
        // Counts what ann was sent, so it needs her in the game. The space on each side of the
        // name stops it from matching part of a longer sound name; each matching line adds 1.
        for (const std::string& l : g.seen("ann", "sound"))
            n += l.find(" " + name + " ") != std::string::npos;
        return n;
    }
    const NodeDef& def(const std::string& name) {
        const NodeDef* found = g.server().registry().find_node(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    const LoadAction* lbm(const std::string& name) {
        // Gives null when no load action has the name, which the tests rule out before they use
        // the result.
        for (const LoadAction& l : g.server().env().lbms())
            if (l.name == name) return &l;
        return nullptr;
    }

    TestGame g{{.packages = {"default"}}};
    Pos chest{2, 0, 0};
};

TEST_F(ChestTest, TwoKindsPerChestWithTheirLooksDropsAndRecipe) {
    const NodeDef& closed = def("default:chest");
    const NodeDef& open = def("default:chest_open");
    EXPECT_EQ(closed.drawtype, "normal");
    ASSERT_EQ(closed.tiles.size(), 6u);
    // Only the names are compared, in face order, so they are copied out of the tiles first.
    std::vector<std::string> faces;
    for (const Tile& t : closed.tiles) faces.push_back(t.name);
    EXPECT_EQ(faces, (std::vector<std::string>{"default_chest_top.png", "default_chest_top.png",
                                               "default_chest_side.png^[transformFX",
                                               "default_chest_side.png", "default_chest_side.png",
                                               "default_chest_front.png"}));
    EXPECT_EQ(open.drawtype, "mesh");
    EXPECT_EQ(open.mesh, "chest_open.obj");
    EXPECT_EQ(open.tiles.back().name, "default_chest_inside.png");
    // The open kind drops the closed one, so the item a player receives is the ordinary chest.
    EXPECT_EQ(open.drop.simple, "default:chest");
    EXPECT_EQ(open.group("not_in_creative_inventory"), 1);
    EXPECT_EQ(closed.group("not_in_creative_inventory"), 0);
    // The locked chest is hidden from the creative inventory even when closed, and further down it
    // proves to have no recipe.
    EXPECT_EQ(def("default:chest_locked").group("not_in_creative_inventory"), 1);
    for (const NodeDef* k : {&closed, &open}) {
        EXPECT_EQ(k->paramtype2, "facedir");
        EXPECT_FALSE(k->is_ground_content);
        EXPECT_EQ(k->description, "Chest");
    }
    EXPECT_EQ(def("default:chest_locked_open").drop.simple, "default:chest_locked");

    Crafting& c = g.server().crafting();
    EXPECT_EQ(g.burn("default:chest"), 30);
    auto recipe = c.get_craft_recipe("default:chest");
    ASSERT_TRUE(recipe);
    EXPECT_EQ(recipe->items,
              (std::vector<std::string>{"group:wood", "group:wood", "group:wood", "group:wood", "",
                                        "group:wood", "group:wood", "group:wood", "group:wood"}));
    EXPECT_FALSE(c.get_craft_recipe("default:chest_locked"));

    // set_node alone gives the chest its infotext and its 32 slots; no placing player is involved.
    world().set_node(chest, Node{"default:chest"});
    EXPECT_EQ(world().get_meta(chest).get_string("infotext"), "Chest");
    EXPECT_EQ(world().get_meta(chest).inventory().get_size("main"), 32u);
}

TEST_F(ChestTest, TwoPlayersShareOneLidThatClosesAfterTheLast) {
    // The facing 3 is there to be preserved: it must survive the swap to the open kind and the
    // swap back.
    world().set_node(chest, Node{"default:chest", 0, 3});
    ASSERT_TRUE(actions().rightclick_node("ann", chest));
    EXPECT_EQ(cell(chest), "default:chest_open/3");
    EXPECT_EQ(sounds_named("default_chest_open"), 1u);
    const std::string open_sound = g.seen("ann", "sound").back();
    EXPECT_NE(open_sound.find("gain=0.3"), std::string::npos) << open_sound;
    EXPECT_NE(open_sound.find("max_hear_distance=10"), std::string::npos) << open_sound;
    // The screen follows 0.2 s after the click.
    EXPECT_EQ(screen("ann"), nullptr);
    g.step(0.1);
    EXPECT_EQ(screen("ann"), nullptr);
    // 0.1 s was short of the delay; 0.1 + 0.15 = 0.25 s is past it, so the screen must be there
    // now.
    g.step(0.15);
    ASSERT_NE(screen("ann"), nullptr);
    EXPECT_EQ(screen("ann")->name, "default:chest");

    ASSERT_TRUE(actions().rightclick_node("bob", chest));  // the open kind opens the same way
    g.step(0.25);
    ASSERT_NE(screen("bob"), nullptr);
    // Records are kept per player, so one chest with two viewers counts as two.
    EXPECT_EQ(d().chest.open_chests.size(), 2u);

    // The first to close leaves the lid up and silent.
    EXPECT_TRUE(close("ann"));
    // More than twice the closing delay, so a lid wrongly set falling by ann's close would be down
    // by now.
    g.step(0.5);
    EXPECT_EQ(kind(chest), "default:chest_open");
    EXPECT_EQ(sounds_named("default_chest_close"), 0u);
    EXPECT_FALSE(d().chest.open_chests.count("ann"));

    // The last one's close sounds at once; the lid follows 0.2 s later with its facing.
    EXPECT_TRUE(close("bob"));
    EXPECT_EQ(sounds_named("default_chest_close"), 1u);
    EXPECT_EQ(kind(chest), "default:chest_open");
    // Split like the opening: at 0.1 s the lid must still be up, at 0.25 s it must be down.
    g.step(0.1);
    EXPECT_EQ(kind(chest), "default:chest_open");
    g.step(0.15);
    EXPECT_EQ(cell(chest), "default:chest/3");
    EXPECT_TRUE(d().chest.open_chests.empty());
}

TEST_F(ChestTest, OnlyFlatOrInvisibleBlocksAboveLetTheLidUp) {
    // Pairs a block kind with the answer chest_lid_obstructed must give when that kind lies on top
    // of the chest.
    struct Case {
        std::string above;
        bool obstructs;
    };
    const std::vector<Case> cases = {
        {"air", false},
        {"test:airlike", false},
        {"test:signlike", false},
        {"test:torchlike", false},
        {"test:wallbox", false},
        {"default:sign_wall_wood", false},
        {"default:ladder_wood", false},
        {"test:cube", true},
        {"test:mesh", true},
        {"test:facebox", true},
    };
    world().set_node(chest, Node{"default:chest"});
    for (const Case& c : cases) {
        world().set_node(chest.above(), Node{c.above, 0, 1});
        EXPECT_EQ(d().chest.chest_lid_obstructed(chest), c.obstructs) << c.above;
    }
    // A kind nobody registers (a vanished package's block) is in the way too.
    const ContentId gone = g.server().registry().id_for_stored_name("gone:block");
    // The id has no registered definition behind it, so it is written raw instead of being placed
    // by name.
    world().set_raw(chest.above(), MapNode{gone, 0, 0});
    EXPECT_TRUE(d().chest.chest_lid_obstructed(chest));

    // Obstructed: the screen still opens, the block stays closed, and closing it is harmless.
    world().set_node(chest.above(), Node{"test:cube"});
    ASSERT_TRUE(actions().rightclick_node("ann", chest));
    g.step(0.25);
    EXPECT_EQ(kind(chest), "default:chest");
    ASSERT_NE(screen("ann"), nullptr);
    // The click left a record although the block never changed, which is why this quit is
    // accepted.
    EXPECT_TRUE(close("ann"));
    g.step(0.25);
    EXPECT_EQ(kind(chest), "default:chest");
}

// Each condition is tried by itself: closed but full, then empty but open, and last empty and
// closed, when the dig succeeds.
TEST_F(ChestTest, DiggingNeedsAnEmptyClosedChest) {
    world().set_node(chest, Node{"default:chest"});
    EXPECT_EQ(put("ann", 4, ItemStack("test:gem", 3)), 3);
    EXPECT_FALSE(actions().dig("ann", chest));
    EXPECT_EQ(kind(chest), "default:chest");
    EXPECT_EQ(take("ann", 4), 3);

    // Open, even empty, it stays.
    actions().rightclick_node("ann", chest);
    g.step(0.25);
    // Bob has no screen open himself. The chest stays put because ann still holds it open.
    EXPECT_FALSE(actions().dig("bob", chest));
    EXPECT_EQ(kind(chest), "default:chest_open");
    close("ann");
    g.step(0.25);
    EXPECT_TRUE(actions().dig("bob", chest));
    EXPECT_EQ(kind(chest), "air");
    EXPECT_TRUE(main_of("bob").contains_item("main", ItemStack("default:chest")));
}

TEST_F(ChestTest, BlastEmptiesAPlainClosedChestOnly) {
    world().set_node(chest, Node{"default:chest"});
    put("ann", 2, ItemStack("test:gem", 5));
    put("ann", 9, ItemStack("test:key"));
    std::vector<ItemStack> drops = def("default:chest").on_blast(chest, 4.0);
    std::vector<std::string> names;
    for (const ItemStack& s : drops) names.push_back(s.to_string());
    // The contents come first, in slot order, and the chest itself last: slot 2, slot 9, then the
    // block.
    EXPECT_EQ(names, (std::vector<std::string>{"test:gem 5", "test:key", "default:chest"}));
    EXPECT_EQ(kind(chest), "air");

    // A locked chest and any open chest are left as they are, contents and all.
    for (const char* k :
         {"default:chest_locked", "default:chest_open", "default:chest_locked_open"}) {
        world().set_node(chest, Node{"default:chest"});
        // Filled while it is still a plain closed chest. The swap below changes only the kind and
        // keeps the metadata, so each of the three kinds enters the blast holding 2 gems.
        put("ann", 0, ItemStack("test:gem", 2));
        world().swap_node(chest, Node{k});
        EXPECT_TRUE(def(k).on_blast(chest, 1.0).empty()) << k;
        EXPECT_EQ(kind(chest), k);
        EXPECT_EQ(world().get_meta(chest).inventory().get_stack("main", 0).to_string(),
                  "test:gem 2");
    }
}

TEST_F(ChestTest, LeavingClosesTheLidEvenBeforeTheScreenCame) {
    world().set_node(chest, Node{"default:chest"});
    actions().rightclick_node("ann", chest);
    g.step(0.25);
    // No quit is sent here. Leaving alone has to drop the record at once and let the lid fall
    // after its delay.
    g.leave("ann");
    EXPECT_TRUE(d().chest.open_chests.empty());
    g.step(0.25);
    EXPECT_EQ(kind(chest), "default:chest");

    actions().rightclick_node("bob", chest);
    g.leave("bob");  // within the 0.2 s
    // The pending screen comes due in this step, after its player has gone. It must be dropped and
    // the lid must still come down.
    g.step(0.25);
    EXPECT_EQ(kind(chest), "default:chest");
    EXPECT_EQ(screen("bob"), nullptr);
}

TEST_F(ChestTest, OnlyAQuitFromAPlayerWithARecordIsTaken) {
    // The refusals below each break one condition: a field other than quit, another screen's name,
    // and a player without a record. The lid staying up shows that none of them had an effect.
    Screens& screens = g.server().screens();
    world().set_node(chest, Node{"default:chest"});
    actions().rightclick_node("ann", chest);
    g.step(0.25);
    EXPECT_FALSE(screens.dispatch_fields("ann", "default:chest", Fields{{"other", "1"}}));
    EXPECT_FALSE(screens.dispatch_fields("ann", "default:chest_locked", Fields{{"quit", "true"}}));
    EXPECT_FALSE(screens.dispatch_fields("bob", "default:chest", Fields{{"quit", "true"}}));
    EXPECT_EQ(kind(chest), "default:chest_open");
    EXPECT_TRUE(screens.dispatch_fields("ann", "default:chest", Fields{{"quit", "true"}}));
    // The accepted quit removed ann's record, so repeating the same message is refused.
    EXPECT_FALSE(screens.dispatch_fields("ann", "default:chest", Fields{{"quit", "true"}}));
}

TEST_F(ChestTest, ChestScreenIsFramedAndAddressesTheChest) {
    // Three different coordinates, one of them negative, so a swapped axis or a lost sign would
    // show in the address.
    const std::string desc = d().chest.get_chest_uidesc(Pos{-3, 7, 12});
    const auto elements = parse_screen(desc);
    for (const auto& e : elements) EXPECT_FALSE(e.malformed()) << e.raw << ": " << e.error;
    ASSERT_EQ(find_elements(elements, "size").size(), 1u);
    EXPECT_EQ(find_elements(elements, "size")[0]->arg(0), "10,9.1");
    EXPECT_EQ(find_elements(elements, "background")[0]->arg(2), "gui_formbg_creative.png");
    const auto lists = find_elements(elements, "list");
    // The chest's list is 8 by 4, which matches its 32 slots. The player's main list is drawn in
    // two parts: 5 slots from the start, then 8 by 3 from index 5, so 5 + 24 = 29 slots without
    // overlap.
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0]->arg(0), "nodemeta:-3,7,12");
    EXPECT_EQ(lists[0]->arg(1), "main");
    EXPECT_EQ(lists[0]->arg(3), "8,4");
    EXPECT_EQ(lists[1]->arg(0), "current_player");
    EXPECT_EQ(lists[1]->arg(3), "5,1");
    EXPECT_EQ(lists[2]->arg(3), "8,3");
    EXPECT_EQ(lists[2]->arg(4), "5");
    const auto rings = find_elements(elements, "listring");
    // The two rings join the chest and the player's inventory, so items can be sent across in
    // either direction.
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0]->arg(0), "nodemeta:-3,7,12");
    EXPECT_EQ(rings[1]->arg(0), "current_player");
    const auto quit = find_elements(elements, "image_button_exit");
    ASSERT_EQ(quit.size(), 1u);
    EXPECT_EQ(quit[0]->arg(2), "btn_x.png");
    // The button must carry this name, because quit is the field that closing the chest depends
    // on.
    EXPECT_EQ(quit[0]->arg(3), "quit");
}

TEST_F(ChestTest, InventoryActionsAreLogged) {
    world().set_node(chest, Node{"default:chest"});
    // Each move sets up the next: the gems go into slot 0, on to slot 5, and out from there. The
    // line for a move inside the chest names no item.
    put("ann", 0, ItemStack("test:gem", 2));
    shuffle("ann", 0, 5);
    take("ann", 5);
    EXPECT_TRUE(g.logged("ann moves test:gem to chest at (2,0,0)"));
    EXPECT_TRUE(g.logged("ann moves stuff in chest at (2,0,0)"));
    EXPECT_TRUE(g.logged("ann takes test:gem from chest at (2,0,0)"));
}

// --- mended faults -------------------------------------------------------------------------

TEST_F(ChestTest, ALidClosesOnlyOverItsOwnOpenKind) {
    ChestDef crate;
    crate.description = "Crate";
    crate.tiles = {"t.png", "b.png", "s.png", "s.png", "f.png", "i.png"};
    crate.sound_open = "crate_open";
    crate.sound_close = "crate_close";
    {
        PackageScope scope(g.server().registry());
        // One call creates both test:crate and test:crate_open; the loop below uses the open kind
        // as a newcomer.
        d().chest.register_chest("test:crate", crate);
    }

    // Replaced by a plain block, or by another chest's open kind, while the lid was coming
    // down: the newcomer stays.
    for (const char* newcomer : {"test:cube", "test:crate_open"}) {
        world().set_node(chest, Node{"default:chest"});
        actions().rightclick_node("ann", chest);
        g.step(0.25);
        close("ann");
        // No step lies between the close and this line, so the block changes inside the 0.2 s
        // before the lid is due. When the delay ends, the block there is no longer
        // default:chest_open and must be left alone, even if it is the open kind of another chest.
        world().set_node(chest, Node{newcomer});
        g.step(0.25);
        EXPECT_EQ(kind(chest), newcomer);
    }
}

// Uses no fixture because it needs two games, one after the other, on the same world directory.
// The records in open_chests belong to a running game, so the second one starts with an open block
// that nobody holds.
TEST(ChestRestartTest, ALidLeftUpWhenTheServerStoppedComesDown) {
    // The process id keeps test processes running at the same time out of each other's world.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("tessera_chest_restart_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const Pos chest{2, 0, 0};
    {
        // The inner block ends this game's life before the second game opens the same directory.
        TestGame g{{.packages = {"default"}, .world_dir = dir}};
        register_fixtures(g.server());
        g.emerge(Pos{-16, -16, -16}, Pos{15, 15, 15});
        // Whatever the map generator made here: a floor and air above it.
        g.fill(Pos{-4, 0, -4}, Pos{4, 3, 4}, "air");
        g.fill(Pos{-4, -1, -4}, Pos{4, -1, 4}, "test:cube");
        g.join("ann").set_pos(Vec3{0, 0.5, 0});
        // Facing 2 is checked again after the restart, so the reset must keep the orientation.
        g.server().world().set_node(chest, Node{"default:chest", 0, 2});
        g.server().world().set_node(chest.above(), Node{"air"});
        g.server().actions().rightclick_node("ann", chest);
        g.step(0.25);
        ASSERT_EQ(g.server().world().get_node(chest).name, "default:chest_open");
        // Ann has not quit, so the world is saved with the open kind in it.
        ASSERT_TRUE(g.server().save());
        g.server().shutdown();
    }
    {
        TestGame g{{.packages = {"default"}, .world_dir = dir}};
        register_fixtures(g.server());
        // Loading the area brings the stored chest back and with it the load-time lid reset. The
        // test kinds are registered beforehand because the saved floor is made of test:cube.
        g.emerge(Pos{-16, -16, -16}, Pos{15, 15, 15});
        g.step(0.1);
        const Node n = g.server().world().get_node(chest);
        EXPECT_EQ(n.name, "default:chest");
        EXPECT_EQ(n.param2, 2);
        g.join("ann").set_pos(Vec3{0, 0.5, 0});
        // An open chest refuses to be dug, so this also shows that the block is an ordinary closed
        // chest again.
        EXPECT_TRUE(g.server().actions().dig("ann", chest));
    }
    std::filesystem::remove_all(dir);
}

TEST_F(ChestTest, TheLoadTimeLidResetSparesALidSomebodyHoldsUp) {
    const LoadAction* reset = lbm("default:chest_lid_reset");
    ASSERT_NE(reset, nullptr);
    EXPECT_TRUE(reset->run_at_every_load);
    EXPECT_EQ(reset->nodenames, (std::vector<std::string>{"default:chest_open"}));
    world().set_node(chest, Node{"default:chest"});
    actions().rightclick_node("ann", chest);
    // No step is needed after the click: the record exists from the click on, before the screen
    // comes, and already protects the lid.
    reset->action(chest, world().get_node(chest), 0);
    EXPECT_EQ(kind(chest), "default:chest_open");
    // Emptying the records stands in for a restart: the block is open but nobody is known to hold
    // it.
    d().chest.open_chests.clear();
    reset->action(chest, world().get_node(chest), 0);
    EXPECT_EQ(kind(chest), "default:chest");
}

TEST_F(ChestTest, OldChestsMoveTheirItemsIntoMainOnLoad) {
    for (const char* name : {"default:chest", "default:chest_locked"}) {
        // Adding 8 skips the eight characters of "default:", so "default:chest_locked" leads to
        // "default:upgrade_chest_locked_v2".
        const LoadAction* up = lbm(std::string("default:upgrade_") + (name + 8) + "_v2");
        ASSERT_NE(up, nullptr) << name;
        EXPECT_EQ(up->label, "update chests to opening chests");
        EXPECT_FALSE(up->run_at_every_load);
        EXPECT_EQ(up->nodenames, (std::vector<std::string>{name}));
    }

    const LoadAction* up = lbm("default:upgrade_chest_v2");
    // An old chest as older worlds stored it: no "main", items in "default:chest", a screen.
    world().set_raw(chest, MapNode{g.server().registry().id_of("default:chest"), 0, 0});
    NodeMeta& meta = world().get_meta(chest);
    meta.set_string("uidesc", "size[8,9]");
    meta.set_string("infotext", "Chest");
    meta.inventory().set_size("default:chest", 32);
    meta.inventory().set_stack("default:chest", 0, ItemStack("test:gem", 7));
    // Slot 31 is the last of 32. With slot 0 it shows that the list moves over its full length and
    // that items keep their places.
    meta.inventory().set_stack("default:chest", 31, ItemStack("test:key"));
    up->action(chest, world().get_node(chest), 0);
    const NodeMeta* after = world().find_meta(chest);
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(after->contains("uidesc"));
    EXPECT_EQ(after->get_string("infotext"), "Chest");
    EXPECT_EQ(after->inventory().find_list("default:chest"), nullptr);
    EXPECT_EQ(after->inventory().get_size("main"), 32u);
    EXPECT_EQ(after->inventory().get_stack("main", 0).to_string(), "test:gem 7");
    EXPECT_EQ(after->inventory().get_stack("main", 31).to_string(), "test:key");

    // A chest without the old list keeps its contents.
    up->action(chest, world().get_node(chest), 0);
    EXPECT_EQ(world().get_meta(chest).inventory().get_stack("main", 0).to_string(), "test:gem 7");
}

TEST_F(ChestTest, ALeadingColonRegistersUnderAnotherPrefix) {
    ChestDef box;
    box.description = "Box";
    box.tiles = {"t.png", "b.png", "s.png", "s.png", "f.png", "i.png"};
    {
        PackageScope scope(g.server().registry());
        d().register_chest(":other:box", box);  // the older name, the same registration
    }
    EXPECT_EQ(def("other:box_open").drop.simple, "other:box");
    // The colon is not part of the stored name. The owner is the package whose scope was open, not
    // the prefix in the name.
    EXPECT_EQ(g.server().registry().owner_of("other:box"), "test");

    world().set_node(chest, Node{"other:box"});
    actions().rightclick_node("ann", chest);
    // Checked before any step, as the lid goes up with the click itself.
    EXPECT_EQ(kind(chest), "other:box_open");
    g.step(0.25);
    close("ann");
    g.step(0.25);
    EXPECT_EQ(kind(chest), "other:box");

    ChestDef bad;
    bad.tiles = {"only.png"};
    // Opened as for the valid box, so the error expected below comes from the definition and not
    // from registering outside a scope.
    PackageScope scope(g.server().registry());
    EXPECT_THROW(d().chest.register_chest("test:bad", bad), RegistrationError);
}

}  // namespace
}  // namespace tessera
