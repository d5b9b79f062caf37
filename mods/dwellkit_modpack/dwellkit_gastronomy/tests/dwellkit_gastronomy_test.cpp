#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/media/particles.h"
#include "engine/objects/dropped_item.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/player_actions.h"
#include "engine/server/players.h"
#include "engine/server/server.h"
#include "engine/ui/privileges.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_gastronomy/dwellkit_gastronomy.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

constexpr const char* NO_ROOM = "No room in your inventory to add a beer mug!";
constexpr const char* BEER = "Ahh, a frosty cold beer - look in your inventory for it!";
constexpr const char* NO_DIAMOND = "Please insert a diamond in the machine.";
constexpr const char* HUNGER = "tzo_hunger:hunger";

class Gastronomy : public ::testing::Test {
protected:
    Gastronomy() {
        ann = g.arena("default:stone", 4, "ann").player;
        ann.set_pos(Vec3{0, 0, -2});
    }

    World& world() { return g.server().world(); }
    PlayerActions& actions() { return g.server().actions(); }
    Inventory& inv() { return *ann.get_inventory(); }
    // Every slot of "main" but the held first one holds a full stack of dirt; `free` slots
    // from the end are left empty.
    void fill_main(size_t free = 0) {
        for (size_t i = 1; i < inv().get_size("main"); ++i)
            inv().set_stack(
                "main", i,
                i + free < inv().get_size("main") ? ItemStack("default:dirt", 99) : ItemStack());
    }
    void make_creative() { g.server().privileges().grant("ann", "creative"); }
    size_t mugs() {
        size_t n = 0;
        for (const ItemStack& s : inv().get_list("main"))
            if (s.name() == "dwellkit:beer_mug") n += s.count();
        return n;
    }
    std::vector<std::string> chat() { return g.chat_lines("ann"); }
    // The dropped items lying in a cell, as stack strings.
    std::vector<std::string> dropped_at(Pos cell) {
        std::vector<std::string> out;
        for (const ObjectRef& o : g.server().objects().all_objects()) {
            auto* item = dynamic_cast<DroppedItem*>(o.entity());
            if (item && o.get_pos()->round() == cell) out.push_back(item->stack().to_string());
        }
        return out;
    }

    TestGame g{{.packages = {"default", "dye", "vessels", "creative", "screwdriver", "tzo_hunger",
                             "dwellkit_common", "dwellkit_gastronomy"}}};
    ObjectRef ann;
};

// Only a held drinking glass fills a mug, and only with room in "main"; the room comes first,
// so a last glass stays when the mug would have no slot but the glass's own.
TEST_F(Gastronomy, BeerTapFillsAHeldGlassWhenThereIsRoom) {
    struct Case {
        const char* name;
        const char* held;
        size_t free_slots;  // empty slots of "main" besides the held one
        bool creative;
        const char* held_after;
        size_t mugs;
        const char* said;  // nullptr: nothing
    } cases[] = {
        {"five glasses, full", "vessels:drinking_glass 5", 0, false, "vessels:drinking_glass 5", 0,
         NO_ROOM},
        {"five glasses, room", "vessels:drinking_glass 5", 1, false, "vessels:drinking_glass 4", 1,
         BEER},
        {"last glass, full", "vessels:drinking_glass", 0, false, "vessels:drinking_glass", 0,
         NO_ROOM},
        {"creative takes the glass", "vessels:drinking_glass 5", 1, true,
         "vessels:drinking_glass 4", 1, BEER},
        {"a bottle", "vessels:glass_bottle 5", 1, false, "vessels:glass_bottle 5", 0, nullptr},
        {"empty hand, full", "", 0, false, "", 0, nullptr},
    };
    const Pos tap{0, 0, 0};
    world().set_node(tap, Node{"dwellkit:beer_tap"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inv().set_list("main", std::vector<ItemStack>(32));
        if (c.creative) make_creative();
        fill_main(c.free_slots);
        ann.set_wielded_item(ItemStack::from_string(c.held));
        const size_t said_before = chat().size();
        ASSERT_TRUE(actions().rightclick_node("ann", tap));
        EXPECT_EQ(ann.get_wielded_item().to_string(), c.held_after);
        EXPECT_EQ(mugs(), c.mugs);
        const std::vector<std::string> lines = chat();
        if (c.said) {
            ASSERT_EQ(lines.size(), said_before + 1);
            EXPECT_NE(lines.back().find(c.said), std::string::npos) << lines.back();
        } else {
            EXPECT_EQ(lines.size(), said_before);
        }
    }
}

// The last glass leaves its slot empty before the mug is added, and the mug may land there:
// the click must leave it in the hand rather than putting the emptied glass stack back over it.
TEST_F(Gastronomy, BeerTapNeverLosesTheMugThatTakesTheLastGlassesSlot) {
    const Pos tap{0, 0, 0};
    world().set_node(tap, Node{"dwellkit:beer_tap"});
    fill_main(1);
    ann.set_wielded_item(ItemStack("vessels:drinking_glass"));
    ASSERT_TRUE(actions().rightclick_node("ann", tap));
    EXPECT_EQ(mugs(), 1u);
    EXPECT_FALSE(inv().contains_item("main", ItemStack("vessels:drinking_glass")));
}

// A mug drunk gives two hunger points and the glass back; in creative nothing happens. The soda
// can gives two points and nothing back. Each case has a world of its own: the hunger package
// lets a player eat only once every so often.
TEST(GastronomyDrinks, BeerMugAndSodaCanAreDrunkThroughTheEatingRoutine) {
    struct Case {
        const char* held;
        bool creative;
        double hunger_after;
        const char* held_after;
        bool glass_back;
    } cases[] = {
        {"dwellkit:beer_mug 2", false, 12, "dwellkit:beer_mug", true},
        {"dwellkit:beer_mug 2", true, 10, "dwellkit:beer_mug 2", false},
        {"dwellkit:soda_can 2", false, 12, "dwellkit:soda_can", false},
        // Eating asks the creative-mode setting alone, not the privilege.
        {"dwellkit:soda_can 2", true, 12, "dwellkit:soda_can", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.held) + (c.creative ? " in creative" : ""));
        TestGame g{{.packages = {"default", "dye", "vessels", "creative", "screwdriver",
                                 "tzo_hunger", "dwellkit_common", "dwellkit_gastronomy"}}};
        ObjectRef p = g.arena("default:stone", 2, "ann").player;
        if (c.creative) g.server().privileges().grant("ann", "creative");
        g.server().players().set_record("ann", HUNGER, "10");
        p.set_wielded_item(ItemStack::from_string(c.held));
        g.server().actions().use("ann");
        EXPECT_DOUBLE_EQ(std::stod(g.server().players().get_record("ann", HUNGER)), c.hunger_after);
        EXPECT_EQ(p.get_wielded_item().to_string(), c.held_after);
        EXPECT_EQ(p.get_inventory()->contains_item("main", ItemStack("vessels:drinking_glass")),
                  c.glass_back);
    }
}

// A diamond buys a can dropped in front of the machine, whichever way it faces.
TEST_F(Gastronomy, SodaMachineDropsACanInFrontForADiamond) {
    struct Case {
        int facing;
        Pos front;
    } cases[] = {{0, {0, 0, -1}}, {1, {-1, 0, 0}}, {2, {0, 0, 1}}, {3, {1, 0, 0}}};
    const Pos machine{0, 0, 1};
    ann.set_pos(Vec3{2, 0, -1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.facing);
        world().set_node(machine, Node{"dwellkit:soda_machine", 0, uint8_t(c.facing)});
        ann.set_wielded_item(ItemStack("default:diamond", 3));
        ASSERT_TRUE(actions().rightclick_node("ann", machine));
        EXPECT_EQ(dropped_at(machine + c.front), std::vector<std::string>{"dwellkit:soda_can"});
        EXPECT_EQ(ann.get_wielded_item(), ItemStack("default:diamond", 2));
        for (const ObjectRef& o : g.server().objects().all_objects())
            if (o.get_entity_name() == "__builtin:item") o.remove();
        g.step(0.05);
    }
    size_t coins = 0;
    for (const std::string& line : g.seen("ann", "sound"))
        if (line.find(" insert_coin ") != std::string::npos &&
            line.find("max_hear_distance=5") != std::string::npos)
            ++coins;
    EXPECT_EQ(coins, 4u);
}

TEST_F(Gastronomy, SodaMachineWithoutADiamondOrFacingNowhere) {
    const Pos machine{0, 0, 1};
    world().set_node(machine, Node{"dwellkit:soda_machine", 0, 2});
    ann.set_wielded_item(ItemStack("default:mese_crystal", 3));
    ASSERT_TRUE(actions().rightclick_node("ann", machine));
    ASSERT_FALSE(chat().empty());
    EXPECT_NE(chat().back().find(NO_DIAMOND), std::string::npos);
    EXPECT_EQ(ann.get_wielded_item(), ItemStack("default:mese_crystal", 3));

    // A facing above 3 has no front: nothing is given, taken or said.
    const size_t said = chat().size();
    world().set_node(machine, Node{"dwellkit:soda_machine", 0, 7});
    for (const char* held : {"default:diamond 3", "default:mese_crystal 3"}) {
        ann.set_wielded_item(ItemStack::from_string(held));
        ASSERT_TRUE(actions().rightclick_node("ann", machine));
        EXPECT_EQ(ann.get_wielded_item().to_string(), held);
    }
    EXPECT_EQ(chat().size(), said);
    EXPECT_EQ(g.server().objects().size(), 1u);  // ann alone

    // In creative the diamonds stay and the cans come all the same.
    make_creative();
    world().set_node(machine, Node{"dwellkit:soda_machine", 0, 2});
    ann.set_wielded_item(ItemStack("default:diamond"));
    ASSERT_TRUE(actions().rightclick_node("ann", machine));
    ASSERT_TRUE(actions().rightclick_node("ann", machine));
    EXPECT_EQ(ann.get_wielded_item(), ItemStack("default:diamond"));
    EXPECT_EQ(dropped_at(machine + Pos{0, 0, 1}).size(), 2u);
}

// The machine is two cells high and needs the cell above free.
TEST_F(Gastronomy, SodaMachineNeedsTheCellAbove) {
    ann.set_wielded_item(ItemStack("dwellkit:soda_machine", 2));
    world().set_node({1, 1, 1}, Node{"default:wood"});
    actions().place("ann", {1, -1, 1}, {1, 0, 1});
    EXPECT_EQ(world().get_node({1, 0, 1}).name, "air");
    ASSERT_TRUE(actions().place("ann", {0, -1, 1}, {0, 0, 1}));
    EXPECT_EQ(world().get_node({0, 0, 1}).name, "dwellkit:soda_machine");
    EXPECT_EQ(world().get_node({0, 1, 1}).name, "air");
    EXPECT_EQ(ann.get_wielded_item(), ItemStack("dwellkit:soda_machine"));
}

// Every two seconds a coffee maker lets off one puff from its spout, which ends by itself a
// second later; a maker turned beyond the four facings lets off none.
TEST_F(Gastronomy, CoffeeMakerSteamsFromItsSpoutEveryTwoSeconds) {
    struct Case {
        int facing;
        Vec3 at;  // the puff's place for a maker at (0, 0, 2)
    } cases[] = {{0, {-0.15, -0.35, 1.725}},
                 {1, {-0.275, -0.35, 2.15}},
                 {2, {0.15, -0.35, 2.275}},
                 {3, {0.275, -0.35, 1.85}},
                 {4, {}},
                 {23, {}}};
    std::vector<Vec3> expected;
    for (int i = 0; i < 6; ++i) {
        const Case& c = cases[i];
        const int x = i - 3;
        world().set_node({x, 0, 2}, Node{"dwellkit:coffee_maker", 0, uint8_t(c.facing)});
        if (c.facing <= 3) expected.push_back(c.at + Vec3{double(x), 0, 0});
    }
    // Each new spawner as it appears: the steps are far shorter than its second.
    Particles& parts = g.server().particles();
    std::vector<size_t> puffs(expected.size());
    int last_id = 0;
    for (int step = 0; step < 400; ++step) {  // 20 s
        g.step(0.05);
        for (int id : parts.spawner_ids()) {
            if (id <= last_id) continue;
            last_id = id;
            const ParticleSpawnerDef* p = parts.spawner(id);
            EXPECT_EQ(p->amount, 1);
            EXPECT_EQ(p->time, 1);
            EXPECT_EQ(p->texture, "dwellkit_steam.png");
            EXPECT_FALSE(p->collisiondetection);
            EXPECT_EQ(p->minpos, p->maxpos);
            size_t k = 0;
            while (k < expected.size() && (p->minpos - expected[k]).length() > 1e-9) ++k;
            ASSERT_LT(k, expected.size())
                << p->minpos.x << "," << p->minpos.y << "," << p->minpos.z;
            ++puffs[k];
        }
        EXPECT_LE(parts.spawner_ids().size(), expected.size());
    }
    // Rounds begin at 2, 4, ... 20 s; the last may not have reached the makers yet.
    for (size_t n : puffs) {
        EXPECT_GE(n, 9u);
        EXPECT_LE(n, 10u);
    }
    for (int x = -3; x < 3; ++x) world().remove_node({x, 0, 2});
    g.step(0.05, 22);
    EXPECT_TRUE(parts.spawner_ids().empty());
}

// The toaster is set (not swapped) each way, keeping its turn; only loading it sounds.
TEST_F(Gastronomy, ToasterTakesTheLoafAndGivesItBack) {
    const Pos p{0, 0, 0};
    world().set_node(p, Node{"dwellkit:toaster", 0, 3});
    ann.set_wielded_item(ItemStack("default:apple", 2));
    const auto toasts = [&] {
        size_t n = 0;
        for (const std::string& line : g.seen("ann", "sound"))
            if (line.find(" toaster ") != std::string::npos) ++n;
        return n;
    };
    ASSERT_TRUE(actions().rightclick_node("ann", p));
    EXPECT_EQ(world().get_node(p).name, "dwellkit:toaster_loaf");
    EXPECT_EQ(world().get_node(p).param2, 3);
    EXPECT_EQ(toasts(), 1u);
    ASSERT_TRUE(actions().rightclick_node("ann", p));
    EXPECT_EQ(world().get_node(p).name, "dwellkit:toaster");
    EXPECT_EQ(world().get_node(p).param2, 3);
    EXPECT_EQ(toasts(), 1u);
    EXPECT_EQ(ann.get_wielded_item(), ItemStack("default:apple", 2));

    ASSERT_TRUE(actions().rightclick_node("ann", p));
    ann.set_wielded_item(ItemStack());
    ASSERT_TRUE(actions().dig("ann", p));
    EXPECT_TRUE(inv().contains_item("main", ItemStack("dwellkit:toaster")));
    EXPECT_FALSE(inv().contains_item("main", ItemStack("dwellkit:toaster_loaf")));
}

}  // namespace
}  // namespace tessera
