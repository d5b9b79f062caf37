/*
 * Runs the vessels package inside a small test game and checks it through the same player actions
 * a client would cause. The fixture places one shelf near the player "ann"; the tests then move
 * stacks in and out and read back the shelf's info text, screen, log lines and drops. The last
 * test leaves the shelf alone and checks the recipes.
 */
#include <gtest/gtest.h>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/screen.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

class VesselsTest : public ::testing::Test {
protected:
    // Two items of the test's own are registered before the arena is built. The rock has no groups
    // and the firefly bottle has the group "vessel", so together they show that the shelf goes by
    // group and not by a list of names.
    VesselsTest() {
        Registry& reg = g.server().registry();
        {
            PackageScope scope(reg);
            ItemDef rock;
            rock.name = "test:rock";
            reg.register_craftitem(rock);
            ItemDef firefly;
            firefly.name = "test:firefly_bottle";
            firefly.groups = {{"vessel", 1}};
            reg.register_craftitem(firefly);
        }
        g.arena("default:stone", 2, "ann").player.set_pos(Vec3{0, 0.5, 0});
        g.server().world().set_node(shelf, Node{"vessels:shelf"});
    }
    // Moves a stack from ann's first main slot into the given shelf slot and returns how many
    // items went across, 0 when the shelf refuses. Whatever an earlier call left in that main slot
    // is overwritten.
    int put(int slot, ItemStack stack) {
        g.player("ann").get_inventory()->set_stack("main", 0, std::move(stack));
        // The location text spells out the shelf's position, so it must change together with the
        // field `shelf`.
        return g.server().actions().move_item("ann", InvLocation{"current_player", "main", 0},
                                               InvLocation{"nodemeta:2,0,0", "vessels", slot});
    }
    NodeMeta& meta() { return g.server().world().get_meta(shelf); }
    // Counts the placeholder pictures in the shelf's stored screen. An occupied slot has none, so
    // the result is 16 less the number of occupied slots.
    size_t slot_images() {
        size_t n = 0;
        auto elements = parse_screen(meta().get_string("uidesc"));
        for (const auto* e : find_elements(elements, "image"))
            n += e->arg(2) == "vessels_shelf_slot.png";
        return n;
    }

    TestGame g{{.packages = {"default", "vessels"}}};
    Pos shelf{2, 0, 0};
};

TEST_F(VesselsTest, ShelfTakesOnlyVesselsAndCountsThem) {
    EXPECT_EQ(meta().get_string("infotext"), "Empty Vessels Shelf");
    EXPECT_EQ(slot_images(), 16u);
    EXPECT_EQ(meta().inventory().get_size("vessels"), 16u);

    EXPECT_EQ(put(0, ItemStack("test:rock")), 0);
    struct Case {
        const char* item;
        int slot;
        int count;
    };
    // Three bottles and two glasses make 5 items in 2 slots: the info text counts items, while the
    // pictures count slots, 16 - 2 = 14.
    for (Case c : {Case{"vessels:glass_bottle", 0, 3}, Case{"vessels:drinking_glass", 1, 2}}) {
        EXPECT_EQ(put(c.slot, ItemStack(c.item, c.count)), c.count) << c.item;
    }
    EXPECT_EQ(meta().get_string("infotext"), "Vessels Shelf (5 items)");
    EXPECT_EQ(slot_images(), 14u);
    EXPECT_EQ(put(2, ItemStack("vessels:steel_bottle")), 1);
    EXPECT_EQ(put(3, ItemStack("test:firefly_bottle")), 1);
    EXPECT_TRUE(g.logged("ann moves stuff to vessels shelf at (2,0,0)"));


    // Moving inside the shelf and taking out are logged and rebuild the info text.
    PlayerActions& a = g.server().actions();
    // Slot 3 held the firefly bottle. Putting it in the last slot also decides its place in the
    // drops checked below.
    EXPECT_EQ(a.move_item("ann", InvLocation{"nodemeta:2,0,0", "vessels", 3},
                          InvLocation{"nodemeta:2,0,0", "vessels", 15}),
              1);
    EXPECT_TRUE(g.logged("ann moves stuff in vessels shelf at (2,0,0)"));
    // One of the three bottles leaves, so 2 + 2 + 1 + 1 = 6 items stay in slots 0, 1, 2 and 15,
    // which gives 16 - 4 = 12 pictures.
    EXPECT_EQ(a.move_item("ann", InvLocation{"nodemeta:2,0,0", "vessels", 0},
                          InvLocation{"current_player", "main", 1}, 1),
              1);
    EXPECT_TRUE(g.logged("ann takes stuff from vessels shelf at (2,0,0)"));
    EXPECT_EQ(meta().get_string("infotext"), "Vessels Shelf (6 items)");
    EXPECT_EQ(slot_images(), 12u);

    // The shelf still has contents, so digging is refused and the node is there for the blast that
    // follows.
    EXPECT_FALSE(a.dig("ann", shelf));
    const NodeDef* def = g.server().registry().find_node("vessels:shelf");
    // The blast handler is called directly. It returns the contents in slot order with the shelf
    // itself last, and it clears the cell, as the final check shows.
    std::vector<ItemStack> drops = def->on_blast(shelf, 1);
    std::vector<std::string> dropped;
    for (const ItemStack& stack : drops) dropped.push_back(stack.to_string());
    EXPECT_EQ(dropped, (std::vector<std::string>{"vessels:glass_bottle 2", "vessels:drinking_glass 2",
                                                 "vessels:steel_bottle", "test:firefly_bottle",
                                                 "vessels:shelf"}));
    EXPECT_EQ(g.server().world().get_node(shelf).name, "air");
}

// The same dig is tried before and after the only bottle is taken out, so the contents alone make
// the difference.
TEST_F(VesselsTest, AnEmptiedShelfCanBeDug) {
    ASSERT_EQ(put(4, ItemStack("vessels:glass_bottle")), 1);
    PlayerActions& a = g.server().actions();
    EXPECT_FALSE(a.dig("ann", shelf));
    EXPECT_EQ(a.move_item("ann", InvLocation{"nodemeta:2,0,0", "vessels", 4},
                          InvLocation{"current_player", "main", 1}),
              1);
    EXPECT_EQ(meta().get_string("infotext"), "Empty Vessels Shelf");
    EXPECT_TRUE(a.dig("ann", shelf));
    EXPECT_EQ(g.server().world().get_node(shelf).name, "air");
}

TEST_F(VesselsTest, ProtectedShelfRefusesStrangers) {
    ASSERT_EQ(put(0, ItemStack("vessels:glass_bottle")), 1);
    g.join("bob").set_pos(Vec3{1, 0.5, 0});
    auto& r = g.server().routines();
    PlayerActions& a = g.server().actions();
    // Every position counts as protected against everyone but ann, which lets one shelf serve for
    // both the refused and the allowed player.
    r.is_protected = [](Pos, const std::string& name) { return name != "ann"; };
    std::vector<std::string> violations;
    r.record_protection_violation = [&](Pos, const std::string& name) { violations.push_back(name); };

    g.player("bob").get_inventory()->set_stack("main", 0, ItemStack("vessels:steel_bottle"));
    // Putting in, taking out and moving inside the shelf are checked separately, since each could
    // be let through by itself. Each refusal must move nothing and record one violation, hence
    // bob's name three times.
    EXPECT_EQ(a.move_item("bob", InvLocation{"current_player", "main", 0},
                          InvLocation{"nodemeta:2,0,0", "vessels", 1}),
              0);
    EXPECT_EQ(a.move_item("bob", InvLocation{"nodemeta:2,0,0", "vessels", 0},
                          InvLocation{"current_player", "main", 1}),
              0);
    EXPECT_EQ(a.move_item("bob", InvLocation{"nodemeta:2,0,0", "vessels", 0},
                          InvLocation{"nodemeta:2,0,0", "vessels", 1}),
              0);
    EXPECT_EQ(violations, (std::vector<std::string>{"bob", "bob", "bob"}));
    EXPECT_EQ(meta().inventory().get_stack("vessels", 0).to_string(), "vessels:glass_bottle");
    EXPECT_TRUE(meta().inventory().get_stack("vessels", 1).empty());
    // A refused move must not be logged as if it had happened.
    EXPECT_FALSE(g.logged("bob "));
    // The owner still may.
    EXPECT_EQ(put(1, ItemStack("vessels:steel_bottle")), 1);
}

TEST_F(VesselsTest, RecyclingAndFuelRecipes) {
    Crafting& c = g.server().crafting();
    // Recycling gives back what was spent: 5 glass make 10 bottles, those make 5 fragments, and
    // these cook into 5 glass again.
    EXPECT_EQ(g.craft({{"vessels:glass_bottle", "vessels:glass_bottle"}}).item.to_string(),
              "vessels:glass_fragments");
    EXPECT_EQ(g.craft({{"vessels:drinking_glass", "vessels:drinking_glass"}}).item.to_string(),
              "vessels:glass_fragments");
    EXPECT_EQ(g.cook("vessels:glass_fragments").item.to_string(), "default:glass");
    EXPECT_EQ(g.cook("vessels:steel_bottle").item.to_string(), "default:steel_ingot");
    EXPECT_DOUBLE_EQ(g.burn("vessels:shelf"), 30);

    // The bottle: X . X / X . X / . X . of glass gives ten.
    const std::string glass = "default:glass", _;
    EXPECT_EQ(g.craft({{glass, _, glass}, {glass, _, glass}, {_, glass, _}}).item.to_string(),
              "vessels:glass_bottle 10");
    // Only the filled bottom row tells this recipe from the bottle's. It takes 7 glass for 14, the
    // same two per glass as the bottle's 5 for 10.
    EXPECT_EQ(
        g.craft({{glass, _, glass}, {glass, _, glass}, {glass, glass, glass}}).item.to_string(),
        "vessels:drinking_glass 14");
    // The shape is the glass bottle's, so the ingredient alone selects the result. Five ingots
    // give five bottles, which agrees with one bottle cooking back into one ingot.
    const std::string steel = "default:steel_ingot";
    EXPECT_EQ(g.craft({{steel, _, steel}, {steel, _, steel}, {_, steel, _}}).item.to_string(),
              "vessels:steel_bottle 5");
    // Any planks over and under any three vessels.
    const std::string wood = "default:wood", pine = "default:pine_wood",
                      bottle = "vessels:glass_bottle", cup = "vessels:drinking_glass",
                      firefly = "test:firefly_bottle";
    // Mixed planks and three different vessels, one of them from outside the package, show that
    // the recipe matches groups. The next check swaps one vessel for plain glass, which is not in
    // the group, and must yield nothing.
    EXPECT_EQ(
        g.craft({{wood, pine, wood}, {bottle, cup, firefly}, {pine, wood, wood}}).item.to_string(),
        "vessels:shelf");
    EXPECT_EQ(
        g.craft({{wood, wood, wood}, {bottle, glass, bottle}, {wood, wood, wood}}).item.to_string(),
        "");

    // Every name the recipes use is a registered item or an occupied group.
    EXPECT_EQ(c.unresolved_names(g.server().registry()), std::vector<std::string>{});
}

}  // namespace
}  // namespace tessera
