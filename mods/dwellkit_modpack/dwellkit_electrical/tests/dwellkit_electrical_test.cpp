/*
 * Checks the electrical pieces in a game with just the default, common and electrical packages.
 * The tests put one block at a fixed cell and either call toggle_switch directly, standing in for
 * a wire network, or click as a player. They then compare the block's name, orientation byte and
 * metadata, the recorded violations and the sounds heard.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_electrical/dwellkit_electrical.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using dwellkit_electrical::DwellkitElectrical;

constexpr Pos AT{0, 0, 0};

class Electrical : public ::testing::Test {
protected:
    void SetUp() override { ann = g.arena("default:stone", 3, "ann").player; }
    World& world() { return g.server().world(); }
    // Reads the cell anew for each call, since toggle_switch trusts the node it is given.
    bool toggle(const ObjectRef& clicker) {
        return g.game().get<DwellkitElectrical>().toggle_switch(AT, world().get_node(AT), clicker,
                                                                ItemStack(), PointedThing());
    }

    TestGame g{{.packages = {"default", "dwellkit_common", "dwellkit_electrical"}}};
    ObjectRef ann;
};

// The state word follows the first "_o" among the last five characters, whatever comes
// before it.
TEST_F(Electrical, ToggleNamesTheOtherState) {
    // Pairs of a name before and after one toggle. For "test:a_oo_on" the last five characters are
    // "oo_on", so the match is the final "_on"; a search over the whole name would stop at "_oo"
    // and cut the stem too short.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"dwellkit:light_switch_off", "dwellkit:light_switch_on"},
        {"dwellkit:light_switch_on", "dwellkit:light_switch_off"},
        {"test:a_oo_on", "test:a_oo_off"},        // the "_o" of "_oo" lies outside the five
        {"test:lamp_on_off", "test:lamp_on_on"},  // only the last "_o" is within them
        {"test:x_o_on", "test:x_off"},            // the word "o_on" is not "off"
    };
    for (const auto& [from, to] : cases)
        for (const std::string& n : {from, to})
            if (!g.server().registry().find_node(n)) {
                // Defines the invented test names; the two real switch kinds are registered
                // already and are skipped.
                NodeDef d;
                d.name = n;
                g.define_node(d);
            }
    for (const auto& [from, to] : cases) {
        world().set_node(AT, Node{from, 0, 7});
        // An arbitrary entry that would be lost if the toggle placed a new block instead of
        // swapping the kind.
        world().get_meta(AT).set_string("wire", "kept");
        ASSERT_TRUE(toggle(ann)) << from;
        EXPECT_EQ(world().get_node(AT).name, to) << from;
        EXPECT_EQ(world().get_node(AT).param2, 7) << from;
        EXPECT_EQ(world().get_meta(AT).get_string("wire"), "kept") << from;
    }
}

TEST_F(Electrical, ToggleRefusesWithoutAClickerOnProtectedGroundAndForOtherNames) {
    std::vector<std::string> violations;
    g.server().routines().register_on_protection_violation(
        [&](Pos, const std::string& name) { violations.push_back(name); });
    // Replaces the protection check for the whole world: bob is refused everywhere, ann nowhere.
    g.server().routines().is_protected = [](Pos, const std::string& n) { return n == "bob"; };
    const ObjectRef bob = g.join("bob");

    world().set_node(AT, Node{"dwellkit:light_switch_off", 0, 2});
    // An invalid reference is turned away before the protection check, so it adds no violation;
    // the list below must hold bob alone.
    EXPECT_FALSE(toggle(ObjectRef()));
    EXPECT_FALSE(toggle(bob));
    EXPECT_EQ(violations, std::vector<std::string>{"bob"});
    EXPECT_EQ(world().get_node(AT).name, "dwellkit:light_switch_off");

    // A name with no "_o" near its end has no state word: nothing changes.
    world().set_node(AT, Node{"default:stone"});
    // Ann is valid and allowed here, so the name is the one thing left to refuse. The last five
    // characters are "stone", without "_o".
    EXPECT_FALSE(toggle(ann));
    EXPECT_EQ(world().get_node(AT).name, "default:stone");
}

// Without a wire network a click on a switch changes nothing; the doorbell rings for anybody,
// protected ground or not.
TEST_F(Electrical, SwitchesIgnoreClicksAndTheDoorbellRingsForAnybody) {
    world().set_node(AT, Node{"dwellkit:light_switch_off"});
    // The result is not checked, because what counts is that the block stays the same.
    g.server().actions().rightclick_node("ann", AT);
    EXPECT_EQ(world().get_node(AT).name, "dwellkit:light_switch_off");

    // Protects every cell against everyone, so the ring below shows that the doorbell does not
    // ask.
    g.server().routines().is_protected = [](Pos, const std::string&) { return true; };
    world().set_node(AT, Node{"dwellkit:doorbell"});
    ASSERT_TRUE(g.server().actions().rightclick_node("ann", AT));
    // Compares the complete list, so the click on the switch must have made no sound either.
    EXPECT_EQ(g.seen("ann", "sound"),
              std::vector<std::string>{
                  "sound play -1 dwellkit_doorbell pos=(0,0,0) max_hear_distance=15 ephemeral"});
    EXPECT_EQ(world().get_node(AT).name, "dwellkit:doorbell");
}

TEST_F(Electrical, BothSwitchesDropTheOffOneAndTheOldNameIsOn) {
    for (const char* kind : {"dwellkit:light_switch_off", "dwellkit:light_switch_on"})
        EXPECT_EQ(g.drops(kind), std::vector<ItemStack>{ItemStack("dwellkit:light_switch_off")})
            << kind;
    const Registry& reg = g.server().registry();
    EXPECT_EQ(reg.find_node("dwellkit:light_switch_on")->group("not_in_creative_inventory"), 1);
    EXPECT_EQ(reg.find_node("dwellkit:light_switch_off")->group("mesecon_needs_receiver"), 1);
    // Exact equality, so a group added during registration would fail the test too.
    EXPECT_EQ(reg.find_node("dwellkit:power_outlet")->groups,
              (Groups{{"cracky", 3}, {"dig_immediate", 2}}));
    EXPECT_EQ(reg.resolve("dwellkit:light_switch"), "dwellkit:light_switch_on");
}

}  // namespace
}  // namespace tessera
