// The framework's craft items, their recipes and fuels, the reset stick and its texture screen.
#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/objects/player.h"
#include "engine/server/players.h"
#include "engine/ui/screens.h"
#include "mods/MOB/mobs/tests/mob_fixture.h"

namespace tessera::mobs {
namespace {

TEST(MobItems, RecipesNeedFarmingAndDye) {
    struct Case {
        std::vector<std::string> packages;
        bool nametag, lasso;
    };
    // packages                                  name tag  lasso and net
    const Case cases[] = {
        {{"default", "mobs"},                    false,    false},
        {{"default", "farming", "mobs"},         false,    true},
        {{"default", "dye", "farming", "mobs"},  true,     true},
    };
    for (const Case& c : cases) {
        // A fresh game for each set of packages, because the recipes depend on what is loaded with
        // the framework.
        TestGame g({.packages = c.packages});
        const std::string label = std::to_string(c.packages.size());
        // Compares two truth values: the craft must give the name tag exactly when the case says
        // so. A grid without a recipe has to yield some other name, not an error.
        EXPECT_EQ(g.craft({{"default:paper", "dye:black", "farming:string"}}).item.name() ==
                      "mobs:nametag",
                  c.nametag)
            << label;
        EXPECT_EQ(g.craft({{"farming:string", "", "farming:string"},
                           {"", "default:diamond", ""},
                           {"farming:string", "", "farming:string"}})
                          .item.name() == "mobs:lasso",
                  c.lasso)
            << label;
        // What needs nothing but the base is always there.
        EXPECT_EQ(g.craft({{"", "default:steel_ingot", ""}, {"", "default:stick", "default:steel_ingot"}})
                      .item.name(),
                  "mobs:shears");
        // The text form of a stack includes its count, so the 12 made at once is checked along
        // with the name.
        EXPECT_EQ(g.craft({{"default:wood", "default:wood", "default:wood"},
                           {"", "default:fence_wood", ""}})
                      .item.to_string(),
                  "mobs:fence_top 12");
        EXPECT_EQ(g.craft({{"default:fence_wood", "default:stick", "default:fence_wood"},
                           {"default:fence_wood", "default:stick", "default:fence_wood"}})
                      .item.to_string(),
                  "mobs:fence_wood 4");
    }
}

TEST(MobItems, ItemsFuelsAndTheTallFence) {
    TestGame g({.packages = {"default", "mobs"}});
    Registry& reg = g.server().registry();
    for (const char* name : {"mobs:nametag", "mobs:leather", "mobs:lasso", "mobs:net",
                             "mobs:shears", "mobs:saddle", "mobs:fence_wood", "mobs:fence_top",
                             "mobs:mob_reset_stick"}) {
        ASSERT_TRUE(reg.find_item(name)) << name;
        EXPECT_EQ(reg.find_item(name)->group("flammable"), 2) << name;
    }
    // The magic lasso is no item of its own: its name resolves to the plain lasso.
    EXPECT_EQ(reg.resolve("mobs:magic_lasso"), "mobs:lasso");
    EXPECT_EQ(reg.find_item("mobs:mob_reset_stick")->stack_max, 1u);
    EXPECT_EQ(g.burn("mobs:net"), 8);
    EXPECT_EQ(g.burn("mobs:fence_top"), 2);
    EXPECT_EQ(g.burn("mobs:nametag"), 3);
    const NodeDef* fence = reg.find_node("mobs:fence_wood");
    ASSERT_TRUE(fence);
    EXPECT_EQ(fence->group("fence"), 1);
    ASSERT_EQ(fence->collision_box.fixed.size(), 1u);
    // Index 4 is the upper y. A full cell ends at 0.5, so the fence blocks movement 1.4 cells
    // above its own cell.
    EXPECT_EQ(fence->collision_box.fixed[0][4], 1.9);
    const NodeDef* top = reg.find_node("mobs:fence_top");
    // Index 1 is the lower y. A cell starts at -0.5, so the top piece also blocks the whole cell
    // beneath it.
    EXPECT_EQ(top->collision_box.fixed[0][1], -1.5);
    EXPECT_TRUE(g.logged("[MOD] Mobs Plenk loaded"));
}

// Gives ann a reset stick and defines a cow with two textures and a jump height of 6. The use
// helper calls the item's on_use handler directly with an object as the target, so the tests
// exercise the handler's own checks. The stack it returns is ignored.
class ResetStickTest : public MobTest {
protected:
    ResetStickTest() {
        MobDef d = test_def();
        d.fields["textures"] = Value::list({Value::list({"a.png"}), Value::list({"b.png"})});
        d.fields["jump_height"] = 6;
        define("test:cow", d);
        player.get_inventory()->set_stack("main", 0, ItemStack("mobs:mob_reset_stick"));
    }
    void use(const ObjectRef& target, const ObjectRef& user) {
        PointedThing pt;
        pt.type = PointedThing::Type::Object;
        pt.object_id = target.id();
        const ItemDef* stick = server().registry().find_item("mobs:mob_reset_stick");
        stick->on_use(user.get_wielded_item(), user, pt);
    }
    Mob* only_cow() {
        Mob* found = nullptr;
        for (const ObjectRef& o : server().objects().all_objects())
            if (o.get_entity_name() == "test:cow") {
                // A reset must replace the creature, not add another. This fails when a second cow
                // turns up, and the result is null when there is none.
                EXPECT_EQ(found, nullptr);
                found = mob(o);
            }
        return found;
    }
};

TEST_F(ResetStickTest, ResettingKeepsOwnerTagHealthAndOrderAndAChildHopsUpAnAdult) {
    Mob* cow = add("test:cow");
    cow->set("owner", "ann");
    cow->set("tamed", true);
    cow->set("nametag", "Daisy");
    cow->set("order", "stand");
    cow->set("child", true);
    cow->set_health(7);
    const ObjectRef old = last;
    // The cow is replaced by a new object, so the pointer cow is dead from here on and the rest
    // must go through the one found anew.
    use(old, player);
    EXPECT_FALSE(old.is_valid());
    Mob* fresh = only_cow();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->text("owner"), "ann");
    EXPECT_TRUE(fresh->flag("tamed"));
    EXPECT_EQ(fresh->text("nametag"), "Daisy");
    EXPECT_EQ(fresh->text("order"), "stand");
    EXPECT_EQ(fresh->health(), 7);
    EXPECT_FALSE(fresh->flag("child"));
    // The child comes back as an adult with the definition's jump_height of 6 as its upward speed.
    EXPECT_EQ(fresh->object().get_velocity()->y, 6);
    EXPECT_EQ(fresh->object().properties()->nametag, "Daisy");
}

TEST_F(ResetStickTest, OnlyTheOwnerOrABypassHolderUsesIt) {
    Mob* cow = add("test:cow");
    cow->set("owner", "bob");
    const ObjectRef old = last;
    use(old, player);
    EXPECT_TRUE(old.is_valid());
    // A wild one is nobody's.
    cow->set("owner", "");
    // An empty owner does not match ann, so a wild creature is refused in the same way as bob's.
    use(old, player);
    EXPECT_TRUE(old.is_valid());
    server().players().grant("ann", "protection_bypass");
    // The cow is still wild, so the privilege stands in for ownership altogether.
    use(old, player);
    EXPECT_FALSE(old.is_valid());
    // Blocks and other objects: nothing.
    const ObjectRef item = server().objects().spawn_item({1, 0, 1}, ItemStack("default:dirt"));
    // Ann still holds the bypass here, so it is the kind of object and not her rights that stops
    // the stick.
    use(item, player);
    EXPECT_TRUE(item.is_valid());
}

TEST_F(ResetStickTest, TheTextureScreenTakesOnlyAPlainFileNameForThatPlayersCreature) {
    Mob* cow = add("test:cow");
    cow->set("owner", "ann");
    // Sneaking changes what the stick does: it opens the texture screen and leaves the creature in
    // place.
    player.player()->set_player_control({.sneak = true});
    use(last, player);
    const ShownScreen* shown = server().screens().shown("ann");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text,
              "size[8,4]field[0.5,1;7.5,0;name;Enter texture:;]"
              "button_exit[2.5,3.5;3,1;mob_texture_change;Change]");
    auto submit = [&](const std::string& who, const std::string& text) {
        // The form is shown again before each submission, so each answer arrives while its screen
        // is open.
        server().screens().show(who, "mobs_texture", "size[8,4]");
        server().screens().accept_fields(who, "mobs_texture", {{"name", text}});
    };
    // bob, holding a stick too, has no memory of his own.
    ObjectRef bob = g.join("bob");
    bob.get_inventory()->set_stack("main", 0, ItemStack("mobs:mob_reset_stick"));
    submit("bob", "bob.png");
    // Read after bob's submission, both to show that it changed nothing and to serve as the
    // reference for the refused names.
    const std::string before = cow->object().properties()->textures.at(0);
    EXPECT_NE(before, "bob.png");
    // In turn: a texture modifier, a path, a wrong extension and a name of 74 characters.
    for (const std::string& bad : std::vector<std::string>{"x.png^[invert:rgb", "../a.png", "a.jpg",
                                                            std::string(70, 'a') + ".png"}) {
        submit("ann", bad);
        EXPECT_EQ(cow->object().properties()->textures.at(0), before) << bad;
    }
    // Letters, digits, a dash and an underscore pass. The one use of the stick above still counts,
    // so the refused names did not make the game forget ann's creature.
    submit("ann", "cow-2_b.png");
    EXPECT_EQ(cow->object().properties()->textures, std::vector<std::string>{"cow-2_b.png"});
    // The choice is also kept in the creature's own field, whose list counts from 1, and not just
    // on the visible object.
    EXPECT_EQ(cow->get("base_texture").get(Value(1)).as_string(), "cow-2_b.png");
}

}  // namespace
}  // namespace tessera::mobs
