/*
 * Exercises frames and pedestals in a running test game, mostly through the same place,
 * right-click, punch and dig actions a player uses. Results are read from three sides: the block's
 * metadata, the entities in the world and the player's hand. The fixture sets up an owner, a
 * privilege holder and an outsider around one block of each kind. Placement arithmetic is checked
 * without a game, and the last test saves a world and reopens it twice to follow pictures across
 * loads.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <tuple>
#include <numbers>
#include <string>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/objects/scripted_object.h"
#include "engine/server/player_actions.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/itemframes/itemframes.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using itemframes::Itemframes;

const std::vector<std::string> PACKAGES = {"default", "screwdriver", "itemframes"};

// The pictures and the dropped items in the world, by kind.
struct Seen {
    std::vector<ObjectRef> pictures, dropped;
};

// Returns a snapshot, so it has to be called again after an action. Having the references in
// vectors of their own also lets tests remove objects while looping over them.
Seen look(Server& s) {
    Seen out;
    for (const ObjectRef& o : s.objects().all_objects()) {
        if (o.get_entity_name() == Itemframes::PICTURE) out.pictures.push_back(o);
        if (o.get_entity_name() == "__builtin:item") out.dropped.push_back(o);
    }
    return out;
}

ItemStack stack_of(const ObjectRef& o) {
    const auto* item = dynamic_cast<const DroppedItem*>(o.entity());
    // An object that is no DroppedItem gives an empty stack, so a comparison with a real item
    // fails instead of crashing.
    return item ? item->stack() : ItemStack();
}

std::string saved(const ObjectRef& o) {
    return o.entity() ? o.entity()->get_staticdata(StaticReason::Save) : "<none>";
}

// Ann places both blocks and so owns them, bob gets in through the privilege, and cat has neither
// right.
class Frames : public ::testing::Test {
protected:
    Frames() {
        ann = g.arena("default:stone", 3, "ann").player;
        // Set before placing, because the frame's facing follows from the placement; the first
        // test relies on param2 being 0.
        ann.set_look_horizontal(0);
        bob = g.join("bob");
        cat = g.join("cat");
        for (const ObjectRef& p : {bob, cat}) p.set_pos(Vec3{1, -0.5, 0});
        g.server().players().grant("bob", "protection_bypass");
        place(Itemframes::FRAME, frame);
        place(Itemframes::PEDESTAL, pedestal);
    }

    World& world() { return g.server().world(); }
    PlayerActions& actions() { return g.server().actions(); }
    Itemframes& frames() { return g.game().get<Itemframes>(); }
    NodeMeta& meta(Pos p) { return world().get_meta(p); }
    // ASSERT_TRUE can only be used in a function returning void, and on failure it leaves this
    // helper alone, not the calling test.
    void place(const char* kind, Pos cell) {
        ann.set_wielded_item(ItemStack(kind));
        ASSERT_TRUE(actions().place("ann", cell.below(), cell));
    }
    void rightclick(const ObjectRef& who, Pos cell, const ItemStack& held) {
        // Overwrites whatever the player held, so the hand checked afterwards comes from this
        // click alone.
        who.set_wielded_item(held);
        actions().rightclick_node(who.get_player_name(), cell);
    }
    Seen seen() { return look(g.server()); }

    // Declared before the player references, so the game is built before them and destroyed after
    // them.
    TestGame g{{.packages = PACKAGES}};
    ObjectRef ann, bob, cat;
    // Two apart in x, and the pedestal's search cell is (2,1,2), so neither block's search reaches
    // the other's picture.
    const Pos frame{0, 0, 2}, pedestal{2, 0, 2};
};

// Follows one frame through three clicks: five torches, a worn sword, then an empty hand.
TEST_F(Frames, TheOwnerPutsAnItemInAndSwapsIt) {
    EXPECT_EQ(meta(frame).get_string("owner"), "ann");
    EXPECT_EQ(meta(frame).get_string("infotext"), "Item frame (owned by ann)");
    EXPECT_EQ(world().get_node(frame).param2, 0);

    rightclick(ann, frame, ItemStack("default:torch", 5));
    EXPECT_EQ(ann.get_wielded_item(), ItemStack("default:torch", 4));
    EXPECT_EQ(meta(frame).get_string("item"), "default:torch");
    EXPECT_EQ(meta(frame).get_string("infotext"), "Item frame (owned by ann)\nTorch");
    Seen s = seen();
    ASSERT_EQ(s.pictures.size(), 1u);
    EXPECT_EQ(saved(s.pictures[0]), "itemframes:frame;default:torch");
    const Vec3 at = *s.pictures[0].get_pos();
    EXPECT_NEAR(at.x, 0, 1e-9);
    // Facing 0 moves the picture towards +z: 2 + 0.40625 = 2.40625.
    EXPECT_NEAR(at.z, 2 + 6.5 / 16, 1e-9);
    // The placement asks for 2π. The remainder is 0 whether the engine keeps the full turn or
    // stores it as 0.
    EXPECT_NEAR(std::fmod(*s.pictures[0].get_yaw(), 2 * std::numbers::pi), 0, 1e-9);
    const ObjectProperties props = *s.pictures[0].get_properties();
    EXPECT_EQ(props.textures, std::vector<std::string>{"default:torch"});
    EXPECT_DOUBLE_EQ(props.visual_size.x, 0.33);
    EXPECT_EQ(props.automatic_rotate, 0);

    // A worn sword in its place: the torch drops out in front, the wear is kept.
    rightclick(ann, frame, ItemStack("default:sword_steel", 1, 1234));
    s = seen();
    ASSERT_EQ(s.dropped.size(), 1u);
    // The drop is spawned at the search cell, which for a frame is its own cell.
    EXPECT_EQ(s.dropped[0].get_pos()->round(), frame);
    EXPECT_EQ(stack_of(s.dropped[0]), ItemStack("default:torch"));
    ASSERT_EQ(s.pictures.size(), 1u);
    // The picture's state carries just the name, while the metadata checked next keeps the wear of
    // 1234.
    EXPECT_EQ(saved(s.pictures[0]), "itemframes:frame;default:sword_steel");
    EXPECT_EQ(ItemStack::from_string(meta(frame).get_string("item")),
              ItemStack("default:sword_steel", 1, 1234));
    EXPECT_TRUE(ann.get_wielded_item().empty());

    // An empty hand empties the frame.
    rightclick(ann, frame, ItemStack());
    s = seen();
    // The torch from the second click still lies there, and the sword has joined it.
    EXPECT_EQ(s.dropped.size(), 2u);
    EXPECT_TRUE(s.pictures.empty());
    EXPECT_EQ(meta(frame).get_string("item"), "");
    EXPECT_EQ(meta(frame).get_string("infotext"), "Item frame (owned by ann)");
}

TEST_F(Frames, TheDescriptionRule) {
    ItemStack named("default:diamond");
    // Sets the description on this one stack, which must win over the description registered for
    // the item.
    named.meta().set_string("description", "Grandma's diamond");
    rightclick(ann, frame, named);
    EXPECT_EQ(meta(frame).get_string("infotext"), "Item frame (owned by ann)\nGrandma's diamond");
    // An item of no registered kind shows its name.
    rightclick(ann, frame, ItemStack("nopackage:thing"));
    // The registry has no definition to offer for this name, so the text falls back to the name
    // itself.
    EXPECT_EQ(meta(frame).get_string("infotext"), "Item frame (owned by ann)\nnopackage:thing");
}

// Right-click, punch and dig by the owner, a holder of the bypass right and anybody else.
TEST_F(Frames, ActionsByPlayerKind) {
    struct Case {
        const char* name;
        ObjectRef who;
        bool allowed;
    };
    for (const Case& c : {Case{"owner", ann, true}, Case{"bypass", bob, true},
                          Case{"other", cat, false}}) {
        SCOPED_TRACE(c.name);
        // Clears the cell so each case starts with a fresh frame owned by ann, whatever the case
        // before it left behind.
        world().set_node(frame, Node{"air"});
        place(Itemframes::FRAME, frame);
        // One apple goes into the frame, so a refused click can be told from a swap by what is
        // stored afterwards.
        rightclick(ann, frame, ItemStack("default:apple", 3));
        // The torch from an earlier case's punch may still lie here and would spoil the count of
        // drops below.
        for (const ObjectRef& o : seen().dropped) o.remove();

        rightclick(c.who, frame, ItemStack("default:torch", 2));
        // Of two torches an allowed click uses one; a refused click hands both back.
        EXPECT_EQ(c.who.get_wielded_item().count(), c.allowed ? 1u : 2u);
        EXPECT_EQ(meta(frame).get_string("item"), c.allowed ? "default:torch" : "default:apple");
        EXPECT_EQ(meta(frame).get_string("infotext"),
                  std::string("Item frame (owned by ann)\n") + (c.allowed ? "Torch" : "Apple"));
        // The single drop is the apple being swapped out.
        EXPECT_EQ(seen().dropped.size(), c.allowed ? 1u : 0u);

        actions().punch_node(c.who.get_player_name(), frame);
        // A permitted punch empties the frame, while a refused one leaves the apple and its
        // picture, so both checks compare directly with the allowed flag.
        EXPECT_EQ(meta(frame).get_string("item").empty(), c.allowed);
        EXPECT_EQ(seen().pictures.empty(), c.allowed);
        if (c.allowed) {
            EXPECT_EQ(meta(frame).get_string("infotext"), "Item frame (owned by ann)");
        }

        // For permitted players the frame is already empty here; digging a block that still holds
        // an item is covered by the pedestal test.
        EXPECT_EQ(actions().dig(c.who.get_player_name(), frame), c.allowed);
        EXPECT_EQ(world().get_node(frame).name, c.allowed ? "air" : Itemframes::FRAME);
    }
}

TEST_F(Frames, APedestalSpinsItsPictureAboveAndDropsThereWhenDug) {
    rightclick(ann, pedestal, ItemStack("default:diamond", 2));
    Seen s = seen();
    ASSERT_EQ(s.pictures.size(), 1u);
    EXPECT_EQ(saved(s.pictures[0]), "itemframes:pedestal;default:diamond");
    const Vec3 at = *s.pictures[0].get_pos();
    // 0 + 12/16 + 0.33 = 1.08, which rounds to the cell above the pedestal.
    EXPECT_NEAR(at.y, 1.08, 1e-9);
    EXPECT_EQ(s.pictures[0].get_properties()->automatic_rotate, 1);

    // Replaces the diamond left in the hand with a tool for the pedestal's "cracky" group.
    ann.set_wielded_item(ItemStack("default:pick_steel"));
    // No punch comes first, so the diamond has to leave through on_destruct.
    EXPECT_TRUE(actions().dig("ann", pedestal));
    s = seen();
    EXPECT_TRUE(s.pictures.empty());
    ASSERT_EQ(s.dropped.size(), 1u);
    // Landing in the cell above shows that the block was still read as a pedestal while it was
    // being removed; any other kind would drop into its own cell.
    EXPECT_EQ(s.dropped[0].get_pos()->round(), pedestal.above());
    EXPECT_EQ(stack_of(s.dropped[0]), ItemStack("default:diamond"));
}

TEST_F(Frames, AFrameFacingNoWallSideStoresButShowsNothing) {
    // swap_node keeps the metadata, so ann remains the owner and her click is accepted. Facing 7
    // is above 3, so picture_placement returns nothing.
    world().swap_node(frame, Node{Itemframes::FRAME, 0, 7});
    rightclick(ann, frame, ItemStack("default:torch", 1));
    EXPECT_EQ(meta(frame).get_string("item"), "default:torch");
    EXPECT_TRUE(seen().pictures.empty());
    actions().punch_node("ann", frame);
    // Storing and dropping do not depend on a picture, so the torch comes back even though it was
    // not shown.
    ASSERT_EQ(seen().dropped.size(), 1u);
    EXPECT_EQ(stack_of(seen().dropped[0]), ItemStack("default:torch"));
}

// The picture stands 6.5/16 towards the frame's back face and turns with it.
TEST(FramePicture, PositionAndTurnByFacing) {
    constexpr double pi = std::numbers::pi, d = 6.5 / 16;
    const Pos cell{10, 5, -3};
    struct Case {
        uint8_t facing;
        Vec3 offset;
        double yaw;
    };
    // The offset runs +z, +x, -z, -x while the yaw falls by a quarter turn each time, from 2π to
    // π/2.
    for (const Case& c : {Case{0, {0, 0, d}, 2 * pi}, Case{1, {d, 0, 0}, 1.5 * pi},
                          Case{2, {0, 0, -d}, pi}, Case{3, {-d, 0, 0}, 0.5 * pi}}) {
        SCOPED_TRACE(int(c.facing));
        const auto at = Itemframes::picture_placement(cell, Node{Itemframes::FRAME, 0, c.facing});
        ASSERT_TRUE(at);
        const Vec3 want = Vec3(cell) + c.offset;
        EXPECT_NEAR(at->pos.x, want.x, 1e-12);
        EXPECT_NEAR(at->pos.y, want.y, 1e-12);
        EXPECT_NEAR(at->pos.z, want.z, 1e-12);
        ASSERT_TRUE(at->yaw);
        EXPECT_NEAR(*at->yaw, c.yaw, 1e-12);
        // The picture has to round to the search cell, because remove_item and the twin check look
        // there. For facing 1, x = 10.40625 rounds to 10.
        EXPECT_EQ(at->pos.round(), Itemframes::search_cell(cell, Node{Itemframes::FRAME, 0, c.facing}));
    }
    // 4 is the first facing refused.
    EXPECT_FALSE(Itemframes::picture_placement(cell, Node{Itemframes::FRAME, 0, 4}));
    // A facing of 9 would be refused for a frame, but pedestals are answered before that test.
    const auto top = Itemframes::picture_placement(cell, Node{Itemframes::PEDESTAL, 0, 9});
    ASSERT_TRUE(top);
    EXPECT_NEAR(top->pos.y, 5 + 12.0 / 16 + 0.33, 1e-12);
    EXPECT_FALSE(top->yaw);
    // 5 + 1.08 = 6.08 rounds to 6, the cell above.
    EXPECT_EQ(top->pos.round(), Itemframes::search_cell(cell, Node{Itemframes::PEDESTAL}));
}

// A stored "item" that is no stack string shows nothing and drops nothing, also when the
// section loads again.
TEST_F(Frames, AnItemThatIsNoStackStringShowsAndDropsNothing) {
    // Three ways to fail parsing: a word where the count belongs, an unclosed quote and a name
    // with a space in it.
    for (const char* bad : {"default:torch lots", "default:torch 1 0 \"unclosed", "no name"}) {
        SCOPED_TRACE(bad);
        meta(frame).set_string("item", bad);
        // Called directly because a right-click would write a well-formed stack over the bad
        // string.
        frames().update_item(frame, world().get_node(frame));
        EXPECT_TRUE(seen().pictures.empty());
        actions().punch_node("ann", frame);
        EXPECT_TRUE(seen().dropped.empty());
        // The punch clears the string even though there was no item to drop.
        EXPECT_EQ(meta(frame).get_string("item"), "");
    }
}

TEST_F(Frames, APictureFindingItsTwinRemovesItself) {
    rightclick(ann, frame, ItemStack("default:torch", 1));
    ASSERT_EQ(seen().pictures.size(), 1u);
    const Vec3 at = *seen().pictures[0].get_pos();
    // As a stored picture coming back beside the one made meanwhile.
    EXPECT_FALSE(g.server().objects().add_entity(at, Itemframes::PICTURE,
                                                 "itemframes:frame;default:torch").is_valid());
    // The message comes from the newly added picture, which removes itself during activation; that
    // is why the reference above is invalid.
    EXPECT_TRUE(g.logged("action: [itemframes] Removing extra default:torch found in "
                         "itemframes:frame at (0,0,2)"));
    // Another item, or the same item of the other kind, is no twin.
    EXPECT_TRUE(g.server().objects().add_entity(at, Itemframes::PICTURE,
                                                "itemframes:frame;default:apple").is_valid());
    EXPECT_TRUE(g.server().objects().add_entity(at, Itemframes::PICTURE,
                                                "itemframes:pedestal;default:torch").is_valid());
    // The first torch, the apple and the pedestal's torch share one spot without removing each
    // other.
    EXPECT_EQ(seen().pictures.size(), 3u);
    // A saved state without both parts is kept as nothing.
    const ObjectRef half = g.server().objects().add_entity(at, Itemframes::PICTURE, ";default:torch");
    // With both fields empty the twin check is skipped, so the object stays although pictures
    // stand beside it.
    ASSERT_TRUE(half.is_valid());
    EXPECT_EQ(saved(half), "");
}

// Every load of a section holding frames brings back pictures that are missing, once, a step
// later; pictures stored with the section stay alone.
TEST(FramesLoaded, MissingPicturesComeBackOnEveryLoad) {
    // The process id keeps test runs going on at the same time out of each other's world
    // directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tessera_itemframes_" + std::to_string(::getpid()));
    // Clears leftovers of an aborted run, whose stored blocks and pictures would change the
    // counts.
    std::filesystem::remove_all(dir);
    const Pos frame{1, 0, 1}, pedestal{3, 0, 1}, kept{5, 0, 1};
    {
        TestGame g{{.packages = PACKAGES, .world_dir = dir}};
        // Brings the area holding the three cells into memory before blocks are set there.
        g.emerge(Pos{-16, -16, -16}, Pos{15, 15, 15});
        Itemframes& f = g.game().get<Itemframes>();
        World& w = g.server().world();
        for (const auto& [cell, kind, item] :
             {std::tuple{frame, Itemframes::FRAME, "default:torch"},
              std::tuple{pedestal, Itemframes::PEDESTAL, "default:diamond 1 7"},
              std::tuple{kept, Itemframes::FRAME, "default:apple"}}) {
            w.set_node(cell, Node{kind});
            // Written straight to the metadata, without a player or an owner, since the restore
            // path looks at neither. The diamond's string carries a count of 1 and a wear of 7.
            w.get_meta(cell).set_string("item", item);
            f.update_item(cell, w.get_node(cell));
        }
        ASSERT_EQ(look(g.server()).pictures.size(), 3u);
        // Lost in a clearing of objects, all but the kept one.
        for (const ObjectRef& o : look(g.server()).pictures)
            if (o.get_pos()->round() != kept) o.remove();
        // Saved after the removals, so the world on disk holds three stored items but one picture.
        ASSERT_TRUE(g.server().save());
        g.server().shutdown();
    }
    // The first run has to re-make two pictures and saves them; the second finds all three stored
    // and must log no replacement.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TestGame g{{.packages = PACKAGES, .world_dir = dir}};
        g.emerge(Pos{-16, -16, -16}, Pos{15, 15, 15});
        // The load action defers its work with after(0), so the game has to step before the
        // pictures can be checked.
        g.step(0.05);
        g.step(0.05);
        const Seen s = look(g.server());
        std::vector<std::string> states;
        for (const ObjectRef& o : s.pictures) states.push_back(saved(o));
        // Sorted so that the comparison does not depend on the order in which objects are listed.
        std::sort(states.begin(), states.end());
        EXPECT_EQ(states, (std::vector<std::string>{"itemframes:frame;default:apple",
                                                    "itemframes:frame;default:torch",
                                                    "itemframes:pedestal;default:diamond"}));
        const bool first = run == 0;
        EXPECT_EQ(g.logged("action: [itemframes] Replacing missing default:torch in "
                           "itemframes:frame at (1,0,1)"),
                  first);
        // The log shows the whole stored string, with count and wear, while the picture's state
        // above holds just the name.
        EXPECT_EQ(g.logged("action: [itemframes] Replacing missing default:diamond 1 7 in "
                           "itemframes:pedestal at (3,0,1)"),
                  first);
        EXPECT_FALSE(g.logged("Replacing missing default:apple"));
        // A twin being removed would mean a picture was re-made beside a stored one, so this
        // confirms that the restore waited for the stored objects.
        EXPECT_FALSE(g.logged("Removing extra"));
        // Hands the re-made pictures on to the second run; without the save that run would have to
        // replace them again.
        ASSERT_TRUE(g.server().save());
        g.server().shutdown();
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tessera
