/*
 * Checks the default package's tools, bare hand and key in a running test game. A table of
 * expected values drives the first tests, which take capabilities from the registry and feed them
 * to the dig calculation without touching the world. Later tests register a few nodes and items of
 * their own, act through the server's player actions or the crafting grid, and read back the node,
 * the wielded stack and the events. The key tests use nodes whose callbacks append to a log, which
 * shows which of two callbacks ran.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/content/craft.h"
#include "engine/content/dig.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/media/events.h"
#include "engine/objects/player.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "mods/default/default.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

// Marks a rating that cannot be dug. The tests compare against it exactly, so tables must use this
// constant itself, and a negative value cannot clash with a real dig time.
constexpr double NONE = -1;

// One row per tool, shared by three tests. SCOPED_TRACE puts the tool's name on a failure, so a
// wrong number can be traced back to its row.
struct ToolExpectation {
    const char* name;
    const char* description;
    double punch_interval;
    int drop_level;
    const char* group;
    std::array<double, 3> times;  // ratings 1, 2, 3
    // Digs until the tool is gone, counted on blocks at the tool's own maxlevel.
    int uses;
    int maxlevel;
    // The tool's whole damage table: the test compares against a map with this single entry.
    int fleshy;
};

// clang-format off
const ToolExpectation kTools[] = {
    {"default:pick_wood", "Wooden Pickaxe", 1.2, 0, "cracky", {NONE, NONE, 1.60}, 10, 1, 2},
    {"default:pick_stone", "Stone Pickaxe", 1.3, 0, "cracky", {NONE, 2.0, 1.00}, 20, 1, 3},
    {"default:pick_bronze", "Bronze Pickaxe", 1.0, 1, "cracky", {4.50, 1.80, 0.90}, 20, 2, 4},
    {"default:pick_steel", "Steel Pickaxe", 1.0, 1, "cracky", {4.00, 1.60, 0.80}, 20, 2, 4},
    {"default:pick_mese", "Mese Pickaxe", 0.9, 3, "cracky", {2.4, 1.2, 0.60}, 20, 3, 5},
    {"default:pick_diamond", "Diamond Pickaxe", 0.9, 3, "cracky", {2.0, 1.0, 0.50}, 30, 3, 5},
    {"default:shovel_wood", "Wooden Shovel", 1.2, 0, "crumbly", {3.00, 1.60, 0.60}, 10, 1, 2},
    {"default:shovel_stone", "Stone Shovel", 1.4, 0, "crumbly", {1.80, 1.20, 0.50}, 20, 1, 2},
    {"default:shovel_bronze", "Bronze Shovel", 1.1, 1, "crumbly", {1.65, 1.05, 0.45}, 25, 2, 3},
    {"default:shovel_steel", "Steel Shovel", 1.1, 1, "crumbly", {1.50, 0.90, 0.40}, 30, 2, 3},
    {"default:shovel_mese", "Mese Shovel", 1.0, 3, "crumbly", {1.20, 0.60, 0.30}, 20, 3, 4},
    {"default:shovel_diamond", "Diamond Shovel", 1.0, 1, "crumbly", {1.10, 0.50, 0.30}, 30, 3, 4},
    {"default:axe_wood", "Wooden Axe", 1.0, 0, "choppy", {NONE, 3.00, 1.60}, 10, 1, 3},
    {"default:axe_stone", "Stone Axe", 1.2, 0, "choppy", {3.00, 2.00, 1.30}, 20, 1, 4},
    {"default:axe_bronze", "Bronze Axe", 1.0, 1, "choppy", {2.75, 1.70, 1.15}, 20, 2, 5},
    {"default:axe_steel", "Steel Axe", 1.0, 1, "choppy", {2.50, 1.40, 1.00}, 20, 2, 5},
    {"default:axe_mese", "Mese Axe", 0.9, 1, "choppy", {2.20, 1.00, 0.60}, 20, 3, 6},
    {"default:axe_diamond", "Diamond Axe", 0.9, 1, "choppy", {2.10, 0.90, 0.50}, 30, 3, 7},
    {"default:sword_wood", "Wooden Sword", 0.4, 0, "snappy", {NONE, 1.6, 0.40}, 25, 1, 4},
    {"default:sword_stone", "Stone Sword", 0.6, 0, "snappy", {NONE, 1.4, 0.40}, 25, 1, 5},
    {"default:sword_bronze", "Bronze Sword", 0.8, 1, "snappy", {2.75, 1.30, 0.375}, 25, 2, 6},
    {"default:sword_steel", "Steel Sword", 0.8, 1, "snappy", {2.5, 1.20, 0.35}, 30, 2, 6},
    {"default:sword_mese", "Mese Sword", 0.7, 1, "snappy", {2.0, 1.00, 0.35}, 30, 3, 7},
    {"default:sword_diamond", "Diamond Sword", 0.7, 1, "snappy", {1.90, 0.90, 0.30}, 40, 3, 8},
};
// clang-format on

const char* const kDigGroups[] = {"cracky", "crumbly", "choppy", "snappy",
                                  "oddly_breakable_by_hand"};

class ToolsTest : public ::testing::Test {
protected:
    const Registry& reg() { return g.server().registry(); }
    // gtest builds a new fixture object for each test, so what one test registers or places is
    // gone in the next.
    TestGame g{{.packages = {"default"}}};
};

// Runs the dig calculation for each row over three ratings and two levels, then with the groups
// the tool is not made for.
TEST_F(ToolsTest, EachToolDigsWhatItsRowSaysAndHowFast) {
    for (const ToolExpectation& t : kTools) {
        SCOPED_TRACE(t.name);
        const ItemDef* def = reg().find_item(t.name);
        ASSERT_NE(def, nullptr);
        const ToolCapabilities& caps = effective_tool_capabilities(ItemStack(t.name), reg());
        EXPECT_DOUBLE_EQ(caps.full_punch_interval, t.punch_interval);
        EXPECT_EQ(caps.max_drop_level, t.drop_level);
        EXPECT_EQ(caps.damage_groups,
                  (std::map<std::string, int, std::less<>>{{"fleshy", t.fleshy}}));
        // Together with the loop over the other dig groups below, this keeps a tool from quietly
        // gaining a second use.
        EXPECT_EQ(caps.groupcaps.size(), 1u);

        for (int rating = 1; rating <= 3; ++rating) {
            // At the tool's own max level the time is the table's, undivided.
            DigParams dp = get_dig_params({{t.group, rating}, {"level", t.maxlevel}}, caps);
            // Ratings start at 1 and the array at 0. For default:pick_stone, rating 1 reads
            // times[0], which is NONE, and rating 2 reads times[1], 2.0 seconds.
            const double want = t.times[rating - 1];
            EXPECT_EQ(dp.diggable, want != NONE) << "rating " << rating;
            if (want != NONE) {
                EXPECT_DOUBLE_EQ(dp.time, want) << "rating " << rating;
            }
            // One level above what the tool reaches cannot be dug at all.
            EXPECT_FALSE(
                get_dig_params({{t.group, rating}, {"level", t.maxlevel + 1}}, caps).diggable);
        }
        // Rating 3 is diggable in every row's own group, so a refusal here is due to the group and
        // not to a hard rating.
        for (const char* other : kDigGroups) {
            // The string_view makes this compare characters; two plain const char pointers would
            // compare addresses.
            if (std::string_view(other) == t.group) continue;
            EXPECT_FALSE(get_dig_params({{other, 3}}, caps).diggable) << other;
        }
    }
}

// Uses up a tool while feeding its wear so far into each calculation. That matters because 65536
// does not always divide evenly: at 20 uses a constant 65536 / 20 = 3276 adds up to 65520 after 20
// digs, short of the full range, and the tool would last one dig longer.
TEST_F(ToolsTest, WearPerUseBreaksEachToolAfterItsUses) {
    for (const ToolExpectation& t : kTools) {
        SCOPED_TRACE(t.name);
        const ToolCapabilities& caps = effective_tool_capabilities(ItemStack(t.name), reg());
        // Rating 3 has a time in every row, so each tool in the table can dig this block.
        const Groups block{{t.group, 3}, {"level", t.maxlevel}};
        ItemStack tool(t.name);
        int digs = 0;
        // The limit allows one dig more than expected. A tool that lasts too long leaves the loop
        // at uses + 1 and fails the count below instead of looping on.
        while (!tool.empty() && digs <= t.uses) {
            const DigParams dp = get_dig_params(block, caps, tool.wear());
            ASSERT_TRUE(dp.diggable);
            EXPECT_GT(dp.wear, 0u);
            tool.add_wear(dp.wear);
            ++digs;
        }
        EXPECT_EQ(digs, t.uses);
        EXPECT_TRUE(tool.empty());
    }
}

// Derives kind and material from the item name, so names in the table must have the form
// default:kind_material.
TEST_F(ToolsTest, ItemFieldsOfTheTools) {
    // The group equals the first part of the name except for pick. at() throws on a kind that is
    // missing here, so a new kind of tool needs an entry.
    const std::map<std::string, std::string> kind_group{
        {"pick", "pickaxe"}, {"shovel", "shovel"}, {"axe", "axe"}, {"sword", "sword"}};
    for (const ToolExpectation& t : kTools) {
        SCOPED_TRACE(t.name);
        const ItemDef& def = *reg().find_item(t.name);
        const std::string rest = std::string(t.name).substr(8);  // "pick_wood"
        const std::string kind = rest.substr(0, rest.find('_'));
        const std::string material = rest.substr(rest.find('_') + 1);
        // Material comes before kind with nothing between them: default:pick_wood gives
        // default_tool_woodpick.png.
        const std::string image = "default_tool_" + material + kind + ".png";
        EXPECT_EQ(def.type, ItemType::Tool);
        EXPECT_EQ(def.description, t.description);
        EXPECT_EQ(def.inventory_image, image);
        // Shovels alone have a wield image, the inventory image with a rotation appended; for the
        // other kinds it must be empty.
        EXPECT_EQ(def.wield_image, kind == "shovel" ? image + "^[transformR90" : "");
        EXPECT_EQ(def.sound.breaks.name, "default_tool_breaks");
        EXPECT_EQ(def.stack_max, 1u);
        Groups groups{{kind_group.at(kind), 1}};
        // The groups are compared as a whole, so this also demands that tools of the other
        // materials are not flammable.
        if (material == "wood") groups["flammable"] = 2;
        EXPECT_EQ(def.groups, groups);
    }
}

TEST_F(ToolsTest, TheHand) {
    const ItemDef& hand = reg().hand();
    EXPECT_EQ(hand.type, ItemType::None);
    EXPECT_EQ(hand.wield_image, "wieldhand.png");
    EXPECT_EQ(hand.wield_scale, (Vec3{1, 1, 2.5}));
    // Later lines dereference the capabilities, so the test must stop here if they are missing.
    ASSERT_TRUE(hand.tool_capabilities);
    EXPECT_EQ(reg().owner_of(""), "default");

    // Items without capabilities of their own dig like the empty hand.
    for (const char* wielded : {"", "default:stick", "default:key"}) {
        SCOPED_TRACE(wielded);
        const ToolCapabilities& caps = effective_tool_capabilities(ItemStack(wielded), reg());
        // Addresses are compared, so the fallback has to return the hand's own capabilities object
        // and not an equal copy.
        EXPECT_EQ(&caps, &*hand.tool_capabilities);
    }
    const ToolCapabilities& caps = *hand.tool_capabilities;
    EXPECT_DOUBLE_EQ(caps.full_punch_interval, 0.2);
    EXPECT_EQ(caps.max_drop_level, 0);

    struct Case {
        const char* group;
        int rating;
        double time;  // NONE: cannot be dug
    };
    const Case cases[] = {
        {"crumbly", 1, NONE},
        {"crumbly", 2, 3.0},
        {"crumbly", 3, 0.7},
        {"snappy", 1, NONE},
        {"snappy", 2, NONE},
        {"snappy", 3, 0.4},
        {"oddly_breakable_by_hand", 1, 3.5},
        {"oddly_breakable_by_hand", 2, 2.0},
        {"oddly_breakable_by_hand", 3, 0.7},
        {"cracky", 3, NONE},
        {"choppy", 3, NONE},
    };
    for (const Case& c : cases) {
        // The third argument is the wear already present. A nonzero one shows that the zero wear
        // expected below does not depend on starting fresh.
        DigParams dp = get_dig_params({{c.group, c.rating}}, caps, 1234);
        EXPECT_EQ(dp.diggable, c.time != NONE) << c.group << " " << c.rating;
        if (c.time != NONE) {
            EXPECT_DOUBLE_EQ(dp.time, c.time) << c.group << " " << c.rating;
        }
        EXPECT_EQ(dp.wear, 0u) << "the hand never wears";
    }
    // Level 1 blocks are still in the hand's reach for soil and plants.
    EXPECT_TRUE(get_dig_params({{"crumbly", 3}, {"level", 1}}, caps).diggable);
    // With the same crumbly rating 3, level 1 can be dug and level 2 cannot, which fixes the end
    // of the hand's reach.
    EXPECT_FALSE(get_dig_params({{"crumbly", 3}, {"level", 2}}, caps).diggable);

    const Groups flesh{{"fleshy", 100}};
    // The third argument is the time since the last punch, measured against the hand's full
    // interval of 0.2. At 0.2 the hit gives 1, at 10 it still gives 1 because the damage is
    // capped, and at 0.0 it gives 0.
    EXPECT_EQ(get_hit_params(flesh, caps, 0.2).hp, 1);
    EXPECT_EQ(get_hit_params(flesh, caps, 10).hp, 1);
    EXPECT_EQ(get_hit_params(flesh, caps, 0.0).hp, 0);
    EXPECT_EQ(get_hit_params(flesh, caps, 10).wear, 0u);
}

// Digging as a player: the platform refuses what the wielded tool cannot dig, wears the tool
// and plays its breaking sound when it breaks.
TEST_F(ToolsTest, PlayerDigsWearAndBreakTools) {
    // The fixture's reg() returns a const registry, and registering needs a mutable one.
    Registry& r = g.server().registry();
    {
        PackageScope scope(r);
        NodeDef hard;
        hard.name = "test:hard";
        // These groups separate the two picks: stone has no time for cracky 1 and stops at level
        // 1, while steel digs rating 1 and reaches level 2.
        hard.groups = {{"cracky", 1}, {"level", 2}};
        r.register_node(hard);
    }
    ObjectRef alice = g.join("alice");
    alice.set_pos(Vec3{0, 1, 0});
    const Pos at{1, 1, 0};
    // Passing the same corner twice fills a single cell.
    g.fill(at, at, "test:hard");

    alice.set_wielded_item(ItemStack("default:pick_stone"));
    // A refusal must show in the return value and also leave the node in place.
    EXPECT_FALSE(g.server().actions().dig("alice", at));
    EXPECT_EQ(g.server().world().get_node(at).name, "test:hard");

    alice.set_wielded_item(ItemStack("default:pick_steel"));
    EXPECT_TRUE(g.server().actions().dig("alice", at));
    EXPECT_EQ(g.server().world().get_node(at).name, "air");
    // Integer division gives 3276, the wear of one dig at the pick's maximum level on an unworn
    // tool.
    EXPECT_EQ(alice.get_wielded_item().wear(), 65536 / 20);

    // On its last use the tool breaks with its sound.
    g.fill(at, at, "test:hard");
    // Wear 65435 leaves about 100, far less than the roughly 3276 a dig costs, so a single dig
    // uses the pick up.
    alice.set_wielded_item(ItemStack("default:pick_steel", 1, 65535 - 100));
    EXPECT_TRUE(g.server().actions().dig("alice", at));
    EXPECT_TRUE(alice.get_wielded_item().empty());
    bool heard = false;
    for (const std::string& line : g.seen("alice", "sound"))
        heard = heard || line.find("default_tool_breaks") != std::string::npos;
    EXPECT_TRUE(heard);
}

TEST_F(ToolsTest, RecipesAndWoodenToolFuel) {
    Registry& r = g.server().registry();
    {
        PackageScope scope(r);
        // The default package does not know these two items. Its recipes can match them through
        // the groups wood and stone alone, so a recipe tied to one fixed item would fail here.
        ItemDef plank, cobble;
        plank.name = "test:plank";
        plank.groups = {{"wood", 1}};
        cobble.name = "test:cobble";
        cobble.groups = {{"stone", 1}};
        r.register_craftitem(plank);
        r.register_craftitem(cobble);
    }

    // The first word ends the tool's name, the second is the item for the material cells: steel
    // goes with default:steel_ingot and leads to default:pick_steel.
    const std::pair<const char*, const char*> materials[] = {
        {"wood", "test:plank"},           {"stone", "test:cobble"},
        {"steel", "default:steel_ingot"}, {"bronze", "default:bronze_ingot"},
        {"mese", "default:mese_crystal"}, {"diamond", "default:diamond"},
    };
    const std::string s = "default:stick";
    for (const auto& [word, m] : materials) {
        SCOPED_TRACE(word);
        const std::string w = word;
        EXPECT_EQ(g.craft({{m, m, m}, {"", s, ""}, {"", s, ""}}).item,
                  ItemStack("default:pick_" + w));
        // Shovel and sword share a shape of one column and three rows. They differ in the middle
        // cell, which holds a stick here and the material in the sword.
        EXPECT_EQ(g.craft({{m}, {s}, {s}}).item, ItemStack("default:shovel_" + w));
        EXPECT_EQ(g.craft({{m, m}, {m, s}, {"", s}}).item, ItemStack("default:axe_" + w));
        EXPECT_EQ(g.craft({{m}, {m}, {s}}).item, ItemStack("default:sword_" + w));
        // Shaped, not shapeless: the sword's cells upside down make nothing.
        EXPECT_TRUE(g.craft({{s}, {m}, {m}}).item.empty());
    }

    const std::pair<const char*, double> fuel[] = {
        {"default:pick_wood", 6},
        {"default:shovel_wood", 4},
        {"default:axe_wood", 6},
        {"default:sword_wood", 5},
    };
    for (const auto& [item, seconds] : fuel) {
        EXPECT_DOUBLE_EQ(g.burn(item), seconds) << item;
    }
    // A steel pick has no fuel recipe, so the lookup itself must report no match.
    EXPECT_FALSE(g.fuel("default:pick_steel").matched());
}

// --- the key ---------------------------------------------------------------------------------

class KeyTest : public ToolsTest {
protected:
    // Builds three nodes that differ in their callbacks: the lockbox has a right-click and a key
    // callback, the keyhole has the key callback alone, and the plain node has neither. One of
    // each is set beside alice, who wields the key.
    KeyTest() {
        Registry& r = g.server().registry();
        {
            PackageScope scope(r);
            NodeDef both;
            both.name = "test:lockbox";
            // Capturing this lets the callback write to the fixture's log and read the answer a
            // test has chosen. The fixture lives as long as the test body, so the pointer is valid
            // when a test triggers it.
            both.on_rightclick = [this](Pos p, const Node&, const ObjectRef&, ItemStack stack,
                                        const PointedThing&) -> std::optional<ItemStack> {
                calls.push_back("rightclick " + pos_to_string(p) + " " + stack.name());
                // With no answer set the callback returns nullopt, and the wielded stack then
                // stays as it was.
                if (rightclick_returns) return *rightclick_returns;
                return std::nullopt;
            };
            both.on_key_use = [this](Pos p, const ObjectRef& user) {
                calls.push_back("key " + pos_to_string(p) + " " + user.get_player_name());
            };
            r.register_node(both);
            // The copy keeps on_key_use, so the keyhole writes to the same log; clearing
            // on_rightclick is the one change in behaviour.
            NodeDef key_only = both;
            key_only.name = "test:keyhole";
            key_only.on_rightclick = nullptr;
            r.register_node(key_only);
            NodeDef plain;
            plain.name = "test:plain";
            r.register_node(plain);
        }

        alice = g.join("alice");
        // Above the flat world's ground, so that the cells in front are air.
        g.emerge(Pos{-2, 8, -2}, Pos{2, 12, 2});
        alice.set_pos(Vec3{0, 10, 0});
        g.fill(kBox, kBox, "test:lockbox");
        g.fill(kHole, kHole, "test:keyhole");
        g.fill(kPlain, kPlain, "test:plain");
        // The secret is stored before the key goes into alice's hand, so the wielded stack carries
        // it too.
        key.meta().set_string("secret", "abc");
        alice.set_wielded_item(key);
    }

    // Starts from default controls, so a call replaces all of alice's controls and not just sneak.
    void sneak(bool on) {
        PlayerControls c;
        c.sneak = on;
        alice.player()->set_player_control(c);
    }
    // Acts as if alice pointed at the top face of the node. The result is true even where nothing
    // gets placed, so tests must check the log or the world as well.
    bool place_at(Pos under) {
        return g.server().actions().place("alice", under, under + Pos{0, 1, 0});
    }

    static constexpr Pos kBox{1, 10, 0}, kHole{-1, 10, 0}, kPlain{0, 10, 1};
    ObjectRef alice;
    ItemStack key{"default:key"};
    // Holds the callbacks in call order. Tests compare the whole vector, so an extra call fails
    // them just as a missing one does.
    std::vector<std::string> calls;
    std::optional<ItemStack> rightclick_returns;
};

TEST_F(KeyTest, TheKeyItem) {
    const ItemDef& def = *reg().find_item("default:key");
    EXPECT_EQ(def.type, ItemType::Tool);
    EXPECT_EQ(def.description, "Key");
    EXPECT_EQ(def.inventory_image, "default_key.png");
    EXPECT_EQ(def.groups, (Groups{{"key", 1}, {"not_in_creative_inventory", 1}}));
    EXPECT_EQ(def.stack_max, 1u);
    // The key is a tool by type but has no capabilities, so it digs with those of the hand.
    EXPECT_FALSE(def.tool_capabilities);
    EXPECT_TRUE(def.sound.breaks.empty());
    EXPECT_TRUE(g.server().crafting().get_all_craft_recipes("default:key").empty());
}

TEST_F(KeyTest, WithoutSneakTheRightClickRunsWithTheKey) {
    EXPECT_TRUE(place_at(kBox));
    // Exactly one entry, so the key callback of the same node did not run.
    EXPECT_EQ(calls, std::vector<std::string>{"rightclick (1,10,0) default:key"});
    EXPECT_EQ(alice.get_wielded_item(), key);

    // What the right-click hands back becomes the wielded stack.
    rightclick_returns = ItemStack("default:stick", 2);
    EXPECT_TRUE(place_at(kBox));
    EXPECT_EQ(alice.get_wielded_item(), ItemStack("default:stick", 2));
}

// Uses the same node as the test before with sneak as the one difference, so it is sneaking that
// picks the key callback over the right-click.
TEST_F(KeyTest, WithSneakTheKeyProtocolRunsInstead) {
    sneak(true);
    EXPECT_TRUE(place_at(kBox));
    EXPECT_EQ(calls, std::vector<std::string>{"key (1,10,0) alice"});
    EXPECT_EQ(alice.get_wielded_item(), key);
}

// Sneak is off here: the missing right-click callback is enough to send the click to on_key_use.
TEST_F(KeyTest, BlocksWithoutARightClickGetTheKeyProtocol) {
    EXPECT_TRUE(place_at(kHole));
    EXPECT_EQ(calls, std::vector<std::string>{"key (-1,10,0) alice"});
    EXPECT_EQ(alice.get_wielded_item(), key);
}

TEST_F(KeyTest, NothingHappensWhereTheBlockTakesNoPart) {
    sneak(true);
    EXPECT_TRUE(place_at(kPlain));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(alice.get_wielded_item(), key);
    // The key is no block: nothing is placed in front.
    EXPECT_EQ(g.server().world().get_node(kPlain + Pos{0, 1, 0}).name, "air");

    // Called directly: at nothing, and at an ungenerated cell, the key comes back unchanged.
    const ItemDef& def = *reg().find_item("default:key");
    // A default PointedThing points at nothing, so there is no node whose callbacks could be
    // looked up.
    EXPECT_EQ(def.on_place(key, alice, PointedThing{}), key);
    // The fixture emerges cells up to y = 12, so this one lies far outside them.
    const Pos far{0, 5000, 0};
    EXPECT_EQ(def.on_place(key, alice, PointedThing::node(far, far + Pos{0, 1, 0})), key);
    EXPECT_TRUE(calls.empty());
}

// An empty ObjectRef has no player and so no controls to read. The item's callback must treat that
// as not sneaking and take the right-click branch.
TEST_F(KeyTest, ANonPlayerUserCannotSneak) {
    const ItemDef& def = *reg().find_item("default:key");
    auto r = def.on_place(key, ObjectRef(), PointedThing::node(kBox, kBox + Pos{0, 1, 0}));
    // r is an optional, and an empty one does not equal a stack, so this also demands that a stack
    // was returned.
    EXPECT_EQ(r, key);
    EXPECT_EQ(calls, std::vector<std::string>{"rightclick (1,10,0) default:key"});
}

}  // namespace
}  // namespace tessera
