// The armour stand: what it takes, its display object, its top block and protection.
#include "mods/PLAYER/plated/plated_stand/plated_stand.h"

#include <gtest/gtest.h>

#include <numbers>

#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/host/game.h"
#include "engine/objects/object_table.h"
#include "engine/objects/scripted_object.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera::plated_stand {
namespace {

// The stand's cell, and the default cell of place_stand() and displays(). put() takes no cell and
// moves into the stand here.
const Pos AT{1, 0, 0};

// Two players, p and q, share one small arena. Members are built in the order they are declared,
// so g exists before player and before the constructor body uses either; keep g declared ahead of
// player.
struct Stand : ::testing::Test {
    Stand() {
        player = g.arena("default:stone", 3, "p").player;
        // q stands exactly where p stands, so a move refused to q but granted to p cannot come
        // down to distance.
        g.join("q").set_pos(*player.get_pos());
        g.step(0.05);
    }
    World& world() { return g.server().world(); }
    // Loads the stand, a steel helmet and wooden boots into main slots 0, 1 and 2 of p before
    // placing, so later put() calls can name the pieces by slot number. The result tells whether
    // the placement was accepted.
    bool place_stand(Pos at = AT) {
        player.get_inventory()->set_stack("main", 0, ItemStack(PlatedStand::STAND));
        player.get_inventory()->set_stack("main", 1, ItemStack("plated:helmet_steel"));
        player.get_inventory()->set_stack("main", 2, ItemStack("plated:boots_wood"));
        return g.server().actions().place("p", at.below(), at);
    }
    // Moves from a main slot of the named player into the first slot of one of the stand's lists.
    // The answer is the count moved: 1 for an accepted piece, 0 for a refusal.
    int put(const std::string& who, int main_slot, const std::string& list) {
        return g.server().actions().move_item(who, {"current_player", "main", main_slot},
                                              {PlayerActions::nodemeta_screen_name(AT), list, 0});
    }
    // Filters by entity name because the radius search can also find other objects, such as
    // dropped items, at the same cell.
    std::vector<ObjectRef> displays(Pos at = AT) {
        std::vector<ObjectRef> out;
        for (const ObjectRef& o : g.server().objects().objects_inside_radius(Vec3(at), 0.5))
            if (o.get_entity_name() == PlatedStand::ENTITY) out.push_back(o);
        return out;
    }
    // The checked at() calls throw when there is no display or no texture, which fails the test
    // instead of reading past the end.
    std::string shown() { return displays().at(0).get_properties()->textures.at(0); }
    TestGame g{
        {.packages = {"player_api", "default", "plated", "plated_stand"}, .mg_name = "singlenode"}};
    ObjectRef player;
};

TEST_F(Stand, TakesEachPieceOnlyInItsOwnPlaceAndShowsIt) {
    ASSERT_TRUE(place_stand());
    EXPECT_EQ(world().get_node(AT.above()).name, PlatedStand::TOP);
    ASSERT_EQ(displays().size(), 1u);
    EXPECT_EQ(shown(), "plated_trans.png");
    // Slot 1 holds the helmet, so the torso place refuses it. The refusal must leave it in the
    // slot, as the next line moves the same helmet to the head place.
    EXPECT_EQ(put("p", 1, "armor_torso"), 0);
    EXPECT_EQ(put("p", 1, "armor_head"), 1);
    EXPECT_EQ(put("p", 2, "armor_feet"), 1);
    // The textures of the worn pieces are joined by ^, which lays one over the other, and the
    // transparent picture of the empty stand is gone.
    EXPECT_EQ(shown(), "plated_helmet_steel.png^plated_boots_wood.png");
    // Pieces cannot move between the places; a stand holding pieces is not dug.
    EXPECT_EQ(g.server().actions().move_item(
                  "p", {PlayerActions::nodemeta_screen_name(AT), "armor_head", 0},
                  {PlayerActions::nodemeta_screen_name(AT), "armor_torso", 0}),
              0);
    EXPECT_FALSE(g.server().actions().dig("p", AT));
    EXPECT_EQ(world().get_meta(AT).get_string("infotext"), "Armor Stand");
}

TEST_F(Stand, PlayersRefusedByProtectionCanNeitherPutNorTake) {
    ASSERT_TRUE(place_stand());
    EXPECT_EQ(put("p", 1, "armor_head"), 1);
    // Set after p has stored the helmet, and true for q alone, so the stand holds something that q
    // could try to take.
    g.server().routines().is_protected = [](Pos, const std::string& n) { return n == "q"; };
    g.player("q").get_inventory()->set_stack("main", 0, ItemStack("plated:boots_gold"));
    // Boots in the feet place would be a valid move, which leaves protection as the reason for the
    // 0.
    EXPECT_EQ(put("q", 0, "armor_feet"), 0);
    EXPECT_EQ(g.server().actions().move_item(
                  "q", {PlayerActions::nodemeta_screen_name(AT), "armor_head", 0},
                  {"current_player", "main", 5}),
              0);
}

TEST_F(Stand, TurnsWithItsFacing) {
    constexpr double pi = std::numbers::pi;
    ASSERT_TRUE(place_stand());
    PlatedStand& stand = g.game().get<PlatedStand>();
    // Each facing step takes a quarter turn off a full one: 1 gives 3/2 pi, 2 gives pi, 3 gives
    // pi/2. Facing 5 must act like 1, its remainder by 4.
    for (auto [facing, yaw] :
         {std::pair{0, 0.0}, {1, 3 * pi / 2}, {2, pi}, {3, pi / 2}, {5, 3 * pi / 2}}) {
        world().swap_node(AT, Node{PlatedStand::STAND, 0, static_cast<uint8_t>(facing)});
        stand.refresh(AT);
        EXPECT_DOUBLE_EQ(*displays().at(0).get_yaw(), yaw) << facing;
    }
}

TEST_F(Stand, NoTopUnderABlockOrInAProtectedCell) {
    // The block has to be there before the stand is placed, since the test is about what placing
    // does to an occupied cell.
    world().set_node(AT.above(), Node{"default:stone"});
    ASSERT_TRUE(place_stand());
    EXPECT_EQ(world().get_node(AT.above()).name, "default:stone");
    // The engine refuses a placement in a protected cell, so the after-place step is called
    // as a placement the protection let through would call it.
    const Pos other{-1, 0, 0};
    world().set_node(other, Node{PlatedStand::STAND});
    // Protects the stand's own cell for everyone, while the cell above it stays unprotected.
    g.server().routines().is_protected = [other](Pos p, const std::string&) { return p == other; };
    ItemStack stack(PlatedStand::STAND);
    world().def_at(other).after_place_node(other, player, stack,
                                           PointedThing::node(other.below(), other));
    EXPECT_EQ(world().get_node(other.above()).name, "air");
    // The missing top does not cost the stand its display object.
    EXPECT_EQ(displays(other).size(), 1u);
}

TEST_F(Stand, DiggingAnEmptyStandTakesItsDisplayAndTop) {
    ASSERT_TRUE(place_stand());
    ASSERT_TRUE(g.server().actions().dig("p", AT));
    EXPECT_EQ(world().get_node(AT).name, "air");
    EXPECT_EQ(world().get_node(AT.above()).name, "air");
    // The node changes are checked at once, the display object after one more step.
    g.step(0.05);
    EXPECT_TRUE(displays().empty());
}

TEST_F(Stand, ABlastAtTheDisplayThrowsThePiecesOutAndLeavesTheStand) {
    ASSERT_TRUE(place_stand());
    put("p", 1, "armor_head");
    // The display answers with no damage, no knockback and no drops; the thrown piece is looked
    // for among the world's objects below.
    BlastAnswer answer = displays().at(0).entity()->on_blast(5);
    EXPECT_FALSE(answer.damage);
    EXPECT_FALSE(answer.knockback);
    EXPECT_TRUE(answer.drops.empty());
    g.step(0.05);
    EXPECT_TRUE(displays().empty());
    EXPECT_EQ(world().get_node(AT).name, PlatedStand::STAND);
    EXPECT_TRUE(world().get_meta(AT).inventory().is_empty("armor_head"));
    int items = 0;
    for (const ObjectRef& o : g.server().objects().all_objects())
        items += o.get_entity_name() == "__builtin:item";
    EXPECT_EQ(items, 1);
    // The stand outlived its display, so a refresh has to create a new one.
    g.game().get<PlatedStand>().refresh(AT);
    EXPECT_EQ(displays().size(), 1u);
}

TEST_F(Stand, ABlastAtTheStandDropsPiecesAndStandButNotTheTop) {
    ASSERT_TRUE(place_stand());
    put("p", 1, "armor_head");
    EXPECT_TRUE(world().def_at(AT.above()).on_blast(AT.above(), 1).empty());
    EXPECT_EQ(world().get_node(AT.above()).name, PlatedStand::TOP);
    // The returned drop list is empty because the stand puts its drops into the world itself,
    // where they are counted below.
    EXPECT_TRUE(world().def_at(AT).on_blast(AT, 1).empty());
    EXPECT_EQ(world().get_node(AT).name, "air");
    EXPECT_EQ(world().get_node(AT.above()).name, "air");  // the stand took its top along
    int items = 0;
    for (const ObjectRef& o : g.server().objects().all_objects())
        items += o.get_entity_name() == "__builtin:item";
    // One item is the helmet, the other the stand.
    EXPECT_EQ(items, 2);
}

}  // namespace
}  // namespace tessera::plated_stand
