/*
 * Drives one locked chest through a running test game as two players: ann, who places it, and bob,
 * who does not. The fixture registers a floor, a key and a gem, and its helpers send clicks and
 * item moves through PlayerActions, so the chest's own permission rules decide each result. Tests
 * then read the block kind, the metadata, the shown screen and the open_chests records. Opening
 * and closing take 0.2 s of game time, so a step of 0.25 s follows wherever the finished state
 * matters.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/server/players.h"
#include "engine/server/player_actions.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/screens.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "mods/default/default.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using default_::Default;

// Both players have joined when a test starts, but no chest stands yet. A test puts one at `chest`
// itself, either with set_node, which names no player, or with place_as_ann, which makes ann the
// owner.
class LockedChestTest : public ::testing::Test {
protected:
    LockedChestTest() {
        Registry& reg = g.server().registry();
        {
            PackageScope scope(reg);
            NodeDef floor;
            floor.name = "test:floor";
            floor.groups = {{"cracky", 3}};
            reg.register_node(floor);
            ItemDef key;
            key.name = "test:key";
            key.groups = {{"key", 1}};
            reg.register_craftitem(key);
            ItemDef gem;
            gem.name = "test:gem";
            reg.register_craftitem(gem);
        }
        g.arena("test:floor", 4, "ann").player.set_pos(Vec3{0, 0.5, 0});
        g.join("bob").set_pos(Vec3{1, 0.5, 0});
        // A solid block above would hold the lid down, and opens_for counts only a raised lid as
        // success.
        world().set_node(chest.above(), Node{"air"});
    }
    Default& d() { return g.game().get<Default>(); }
    World& world() { return g.server().world(); }
    Routines& routines() { return g.server().routines(); }
    PlayerActions& actions() { return g.server().actions(); }
    // Fetched by position on each call, so no test keeps a reference across a change of the block.
    NodeMeta& meta() { return world().get_meta(chest); }
    std::string kind() { return world().get_node(chest).name; }
    Inventory& main_of(const std::string& who) { return *g.player(who).get_inventory(); }
    std::string loc() { return PlayerActions::nodemeta_screen_name(chest); }
    // Ann places the chest as a player does, on the floor block below.
    void place_as_ann() {
        // The place call names no item and works from what ann carries, so the chest goes into her
        // inventory first.
        main_of("ann").set_stack("main", 0, ItemStack("default:chest_locked"));
        // A failed ASSERT in a void helper leaves only the helper; the calling test runs on.
        ASSERT_TRUE(actions().place("ann", Pos{2, -1, 0}, chest));
        ASSERT_EQ(kind(), "default:chest_locked");
    }
    void wield(const std::string& who, ItemStack stack) {
        ObjectRef p = g.player(who);
        p.set_wielded_item(std::move(stack));
    }
    ItemStack key_with(const std::string& secret) {
        ItemStack k("test:key");
        // The secret sits in the stack's own metadata under "secret". It is matched against the
        // chest's "key_lock_secret".
        k.meta().set_string("secret", secret);
        return k;
    }
    int put(const std::string& who, int slot, ItemStack stack) {
        // Slot 3 is overwritten, whatever it held. The result is the number of items moved; on a
        // refusal it is 0 and the stack stays in slot 3.
        main_of(who).set_stack("main", 3, std::move(stack));
        return actions().move_item(who, {"current_player", "main", 3}, {loc(), "main", slot});
    }
    int take(const std::string& who, int slot) {
        // No count is given and the whole stack moves: 4 gems in the slot return 4.
        return actions().move_item(who, {loc(), "main", slot}, {"current_player", "main", 9});
    }
    int shuffle(const std::string& who, int from, int to) {
        return actions().move_item(who, {loc(), "main", from}, {loc(), "main", to});
    }
    // Whether a right-click gave `who` the chest: lid up, record made, screen 0.2 s later.
    bool opens_for(const std::string& who) {
        actions().rightclick_node(who, chest);
        // One step of 0.25 s is longer than the 0.2 s delay, so a granted screen is up by now.
        g.step(0.25);
        const ShownScreen* s = g.server().screens().shown(who);
        // All four signs must agree. A screen without a raised lid, or a lid without a record,
        // counts as not opened.
        const bool opened = s && s->name == "default:chest" && d().chest.open_chests.count(who) &&
                            kind() == "default:chest_locked_open";
        // A granted chest is closed again and given time to fall shut, so calls can follow one
        // another. After a refusal there is no record and nothing to close.
        if (d().chest.open_chests.count(who)) {
            g.server().screens().accept_fields(who, "default:chest", Fields{{"quit", "true"}});
            g.step(0.25);
        }
        return opened;
    }

    // Members are built before the constructor body runs, so the server and its registry exist
    // when the body adds its test kinds.
    TestGame g{{.packages = {"default"}}};
    Pos chest{2, 0, 0};
};

TEST_F(LockedChestTest, AChestPlacedWithoutAPlayerIsEverybodys) {
    world().set_node(chest, Node{"default:chest_locked"});
    EXPECT_EQ(meta().get_string("owner"), "");
    EXPECT_EQ(meta().get_string("infotext"), "Locked Chest");
    EXPECT_EQ(meta().inventory().get_size("main"), 32u);
    EXPECT_TRUE(opens_for("bob"));
    EXPECT_EQ(put("bob", 0, ItemStack("test:gem", 2)), 2);
    EXPECT_EQ(take("ann", 0), 2);
    // Ann's take has just emptied the chest, which digging requires.
    EXPECT_TRUE(actions().dig("bob", chest));
}

TEST_F(LockedChestTest, TheOwnerUsesItAndAStrangerIsRefusedEverywhereInSilence) {
    place_as_ann();
    EXPECT_EQ(meta().get_string("owner"), "ann");
    EXPECT_EQ(meta().get_string("infotext"), "Locked Chest (owned by ann)");
    EXPECT_TRUE(opens_for("ann"));
    EXPECT_EQ(put("ann", 0, ItemStack("test:gem", 4)), 4);

    // Counted after ann's own opening and closing, so only sounds caused by bob's attempt could
    // change the number.
    const size_t sounds_before = g.seen("bob", "sound").size();
    EXPECT_FALSE(opens_for("bob"));
    EXPECT_EQ(kind(), "default:chest_locked");
    EXPECT_EQ(g.server().screens().shown("bob"), nullptr);
    EXPECT_EQ(g.seen("bob", "sound").size(), sounds_before);
    EXPECT_EQ(put("bob", 1, ItemStack("test:gem")), 0);
    EXPECT_EQ(take("bob", 0), 0);
    // Slot 0 holds 4 gems, so the 0 is a refusal and not an empty source.
    EXPECT_EQ(shuffle("bob", 0, 5), 0);
    EXPECT_EQ(meta().inventory().get_stack("main", 0).to_string(), "test:gem 4");
    EXPECT_TRUE(main_of("bob").get_stack("main", 3).to_string() == "test:gem");

    // Empty, it is still not the stranger's to dig; the owner may.
    EXPECT_EQ(take("ann", 0), 4);
    EXPECT_FALSE(actions().dig("bob", chest));
    EXPECT_EQ(kind(), "default:chest_locked");
    EXPECT_TRUE(g.chat_lines("bob").empty());
    EXPECT_TRUE(actions().dig("ann", chest));
}

TEST_F(LockedChestTest, WhileTheOwnerLooksInsideTheOpenLidStillRefusesAStranger) {
    place_as_ann();
    put("ann", 0, ItemStack("test:gem", 4));
    // Clicked directly because opens_for would close the chest again, and ann has to keep it open
    // for the rest of the test.
    actions().rightclick_node("ann", chest);
    g.step(0.25);
    ASSERT_EQ(kind(), "default:chest_locked_open");

    actions().rightclick_node("bob", chest);
    g.step(0.25);
    EXPECT_EQ(g.server().screens().shown("bob"), nullptr);
    EXPECT_FALSE(d().chest.open_chests.count("bob"));
    EXPECT_EQ(put("bob", 1, ItemStack("test:gem")), 0);
    EXPECT_EQ(take("bob", 0), 0);
    EXPECT_EQ(shuffle("bob", 0, 5), 0);
    EXPECT_FALSE(actions().dig("bob", chest));
    // A forged close from the stranger does not bring the lid down on the owner.
    EXPECT_FALSE(
        g.server().screens().dispatch_fields("bob", "default:chest", Fields{{"quit", "true"}}));
    // Longer than the closing delay, so a lid set falling by bob's message would be down by the
    // next check.
    g.step(0.25);
    EXPECT_EQ(kind(), "default:chest_locked_open");
    EXPECT_EQ(meta().inventory().get_stack("main", 0).to_string(), "test:gem 4");
    EXPECT_TRUE(d().chest.open_chests.count("ann"));
    EXPECT_TRUE(g.chat_lines("bob").empty());
}

TEST_F(LockedChestTest, BypassPrivilegeAndAMatchingKeyAdmit) {
    place_as_ann();
    put("ann", 0, ItemStack("test:gem", 4));
    // The lock is written straight into the metadata, so this test does not depend on the skeleton
    // key callback.
    meta().set_string("key_lock_secret", "s3cret");

    wield("bob", key_with("wrong"));
    EXPECT_FALSE(opens_for("bob"));
    wield("bob", key_with("s3cret"));
    EXPECT_TRUE(opens_for("bob"));
    // Bob still wields the matching key, which admits item moves as well as the click.
    EXPECT_EQ(take("bob", 0), 4);

    // With an empty hand the key no longer helps, so the next success can come only from the
    // privilege.
    wield("bob", ItemStack());
    EXPECT_FALSE(opens_for("bob"));
    g.server().players().grant("bob", "protection_bypass");
    EXPECT_TRUE(opens_for("bob"));
    EXPECT_EQ(put("bob", 2, ItemStack("test:gem")), 1);
}

TEST_F(LockedChestTest, KeyUseShowsTheLockedScreenWithoutLiftingTheLid) {
    place_as_ann();
    const NodeDef* def = g.server().registry().find_node("default:chest_locked");
    ASSERT_TRUE(def && def->on_key_use);
    // Returns the name of bob's current screen, or an empty string if he has none. A shown screen
    // stays until closed, so the refused keys are tried before the first fitting one.
    auto use_key = [&](ItemStack key) {
        wield("bob", key);
        def->on_key_use(chest, g.player("bob"));
        const ShownScreen* s = g.server().screens().shown("bob");
        return s ? s->name : std::string();
    };

    // No lock yet: no key fits.
    EXPECT_EQ(use_key(key_with("abc")), "");

    meta().set_string("key_lock_secret", "abc");
    EXPECT_EQ(use_key(key_with("xyz")), "");
    EXPECT_EQ(use_key(ItemStack("test:key")), "");
    ItemStack unreadable("test:key");
    // Legacy text that does not parse makes the key unfit; it must not raise an error.
    unreadable.meta().set_legacy("not json");
    EXPECT_EQ(use_key(unreadable), "");

    const size_t sounds_before = g.seen("bob", "sound").size();
    EXPECT_EQ(use_key(key_with("abc")), "default:chest_locked");
    // Only the screen name differs from an ordinary opening; the text is the one built for this
    // position.
    EXPECT_EQ(g.server().screens().shown("bob")->text, d().chest.get_chest_uidesc(chest));
    EXPECT_EQ(kind(), "default:chest_locked");
    EXPECT_FALSE(d().chest.open_chests.count("bob"));
    EXPECT_EQ(g.seen("bob", "sound").size(), sounds_before);
    EXPECT_EQ(g.player("bob").get_wielded_item().meta().get_string("secret"), "abc");

    // An older key with its secret in JSON legacy text fits as well, and keeps its form.
    g.server().screens().close("bob");
    ItemStack old("test:key");
    old.meta().set_legacy(R"({"secret":"abc"})");
    // Bob's earlier screen was closed just above, so the name seen here can only come from this
    // key.
    EXPECT_EQ(use_key(old), "default:chest_locked");
    EXPECT_EQ(g.player("bob").get_wielded_item().meta().legacy(), R"({"secret":"abc"})");
}

TEST_F(LockedChestTest, SkeletonKeyAnswersOnlyTheOwner) {
    place_as_ann();
    const NodeDef* def = g.server().registry().find_node("default:chest_locked");
    ASSERT_TRUE(def && def->on_skeleton_key_use);
    std::vector<std::string> violations;
    // Swaps the routine for a recorder. A report on bob at {2, 0, 0} is kept as "bob@(2,0,0)".
    routines().record_protection_violation = [&](Pos p, const std::string& name) {
        violations.push_back(name + "@" + pos_to_string(p));
    };

    EXPECT_FALSE(def->on_skeleton_key_use(chest, g.player("bob"), "new"));
    EXPECT_EQ(violations, (std::vector<std::string>{"bob@(2,0,0)"}));
    EXPECT_EQ(g.chat_lines("bob").back(), "bob You do not own this chest.");
    // The refused proposal "new" must not have been stored as the lock.
    EXPECT_EQ(meta().get_string("key_lock_secret"), "");

    auto answer = def->on_skeleton_key_use(chest, g.player("ann"), "first");
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (KeyLockInfo{"first", "a locked chest", "ann"}));
    // The first call stored "first". A later proposal is ignored and the stored secret is
    // returned, so keys made earlier still fit.
    answer = def->on_skeleton_key_use(chest, g.player("ann"), "second");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->secret, "first");
    EXPECT_EQ(violations.size(), 1u);
}

}  // namespace
}  // namespace tessera
