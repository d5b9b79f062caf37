/*
 * Tests who may use an owned block: its owner, a holder of the bypass privilege, or someone
 * holding a key whose secret matches the lock. The fixture starts a game with the default package,
 * places one test block and joins two players, with alice as the owner where there is one and bob
 * as the other player. Most cases write the lock straight into the block's metadata, put a stack
 * in a hand and ask can_interact_with_node. Further tests cover reading a key's secret, answering
 * a skeleton key and the craft that copies metadata.
 */
#include <gtest/gtest.h>

#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/ui/privileges.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "engine/host/game.h"
#include "mods/default/default.h"
#include "tests/support/test_game.h"

namespace tessera {
namespace {

using namespace default_;

constexpr Pos kChest{2, 1, 0};

class AccessTest : public ::testing::Test {
protected:
    AccessTest() {
        Registry& reg = g.server().registry();
        {
            // The test block and the odd key are registered within this scope, before the cell is
            // filled, because fill needs test:owned to exist.
            PackageScope scope(reg);
            NodeDef owned;
            owned.name = "test:owned";
            reg.register_node(owned);
            ItemDef fake_key;
            fake_key.name = "test:key_rated_2";
            // Has the key group, but rated 2. It shows that belonging to the group is not enough
            // to count as a key.
            fake_key.groups = {{"key", 2}};
            reg.register_tool(fake_key);
        }
        g.fill(kChest, kChest, "test:owned");
        alice = g.join("alice");
        bob = g.join("bob");
    }

    Default& d() { return g.game().get<Default>(); }
    NodeMeta& meta() { return g.server().world().get_meta(kChest); }
    // Writes the two fields directly instead of going through answer_skeleton_key, so a test can
    // also build an owned block whose lock has no secret.
    void lock(const std::string& owner, const std::string& secret) {
        meta().set_string("owner", owner);
        meta().set_string("key_lock_secret", secret);
    }
    // Empty arguments write nothing, so key("") is a bare default:key with neither a secret field
    // nor the older text. The two forms can be set together to test which one wins.
    static ItemStack key(const std::string& secret, const std::string& legacy = {},
                         const std::string& name = "default:key") {
        ItemStack k(name);
        if (!secret.empty()) k.meta().set_string("secret", secret);
        if (!legacy.empty()) k.meta().set_legacy(legacy);
        return k;
    }

    // Declared before the players, so the game is built first and destroyed after the references
    // into it.
    TestGame g{{.packages = {"default"}}};
    ObjectRef alice, bob;
};

TEST_F(AccessTest, OwnerAndUnownedBlocksWithoutKeys) {
    // Nobody owns it: open to all, with or without a key in the hand.
    EXPECT_TRUE(d().can_interact_with_node(bob, kChest));
    bob.set_wielded_item(key("whatever"));
    EXPECT_TRUE(d().can_interact_with_node(bob, kChest));
    // A cell without any metadata is unowned too.
    EXPECT_TRUE(d().can_interact_with_node(bob, Pos{50, 1, 50}));

    lock("alice", "s3cret");
    EXPECT_TRUE(d().can_interact_with_node(alice, kChest));
    // Takes the key from the previous step out of the hand, so the refusal comes from plain lack
    // of ownership.
    bob.set_wielded_item(ItemStack("default:stick"));
    EXPECT_FALSE(d().can_interact_with_node(bob, kChest));

    // The stick is still in the hand, so the privilege alone opens the block.
    g.server().privileges().grant("bob", "protection_bypass");
    EXPECT_TRUE(d().can_interact_with_node(bob, kChest));
}

TEST_F(AccessTest, NonPlayersAreRefusedEvenOnUnownedBlocks) {
    // A dropped item is a valid object without being a player, while the empty reference below is
    // no object at all. Both are refused although kChest has no owner at this point.
    ObjectRef item = g.server().objects().spawn_item(Vec3{0, 2, 0}, ItemStack("default:stick"));
    ASSERT_TRUE(item.is_valid());
    EXPECT_FALSE(d().can_interact_with_node(item, kChest));
    EXPECT_FALSE(d().can_interact_with_node(ObjectRef(), kChest));
}

// Each row locks the block for alice and lets bob try one stack, so the key alone decides the
// answer. The rows with a lock that has no secret matter most: a key without one would match it if
// the two were simply compared.
TEST_F(AccessTest, KeysAgainstTheLock) {
    struct Case {
        const char* what;
        std::string lock_secret;
        ItemStack held;
        bool admitted;
    };
    const Case cases[] = {
        {"matching key", "s3cret", key("s3cret"), true},
        {"other lock's key", "s3cret", key("other"), false},
        {"key without secret or legacy text", "s3cret", key(""), false},
        {"lock without secret admits no key", "", key(""), false},
        {"lock without secret, key with one", "", key("s3cret"), false},
        {"older key, JSON secret matches", "s3cret", key("", R"({"secret":"s3cret"})"), true},
        {"older key, JSON secret differs", "s3cret", key("", R"({"secret":"nope"})"), false},
        {"older key, legacy text is not JSON", "s3cret", key("", "s3cret"), false},
        {"older key, JSON without secret", "s3cret", key("", R"({"other":"s3cret"})"), false},
        {"older key, empty JSON secret", "", key("", R"({"secret":""})"), false},
        {"field secret wins over legacy", "s3cret", key("s3cret", R"({"secret":"x"})"), true},
        {"group key rated 2 is no key", "s3cret", key("s3cret", {}, "test:key_rated_2"), false},
    };
    for (const Case& c : cases) {
        lock("alice", c.lock_secret);
        bob.set_wielded_item(c.held);
        EXPECT_EQ(d().can_interact_with_node(bob, kChest), c.admitted) << c.what;
        // The stack in the hand is never rewritten, older form included.
        EXPECT_EQ(bob.get_wielded_item(), c.held) << c.what;
    }
}

TEST_F(AccessTest, KeySecretReadsBothForms) {
    // Covers the secret field, then the older JSON text. Text cut short, JSON that is an array and
    // an empty stack give an empty secret instead of an error.
    EXPECT_EQ(key_secret(key("abc")), "abc");
    EXPECT_EQ(key_secret(key("", R"({"secret":"old"})")), "old");
    EXPECT_EQ(key_secret(key("", "[1,2")), "");
    EXPECT_EQ(key_secret(key("", R"(["secret"])")), "");
    EXPECT_EQ(key_secret(ItemStack()), "");
    const Registry& reg = g.server().registry();
    EXPECT_TRUE(is_key(key(""), reg));
    EXPECT_FALSE(is_key(key("", {}, "test:key_rated_2"), reg));
    EXPECT_FALSE(is_key(ItemStack(), reg));
}

TEST_F(AccessTest, TheOwnersKeyChangesNothing) {
    lock("alice", "s3cret");
    // The key does not fit the lock, yet alice gets in: a wrong key must not take away the owner's
    // access.
    alice.set_wielded_item(key("other"));
    EXPECT_TRUE(d().can_interact_with_node(alice, kChest));
}

TEST_F(AccessTest, SkeletonKeyAnswerRefusesNonOwnersAndKeepsTheFirstSecret) {
    std::vector<std::pair<Pos, std::string>> violations;
    // The callback writes into the local list, so the refusals below can be counted and their
    // order checked.
    g.server().callbacks().register_on_protection_violation(
        [&](Pos p, const std::string& n) { violations.emplace_back(p, n); });
    lock("alice", "");

    EXPECT_FALSE(answer_skeleton_key(g.server(), kChest, bob, "new1", "a locked thing",
                                     "You do not own this thing."));
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0], std::make_pair(kChest, std::string("bob")));
    // chat_lines puts the player's name in front of the message, hence the leading "bob".
    EXPECT_EQ(g.chat_lines("bob"), std::vector<std::string>{"bob You do not own this thing."});
    // The refused call must not have stored the offered secret, or a stranger could set the lock.
    EXPECT_EQ(meta().get_string("key_lock_secret"), "");

    // Without a refusal text the violation is recorded silently.
    EXPECT_FALSE(answer_skeleton_key(g.server(), kChest, bob, "new1", "a locked thing"));
    EXPECT_EQ(violations.size(), 2u);
    // Still the one line from the first refusal.
    EXPECT_EQ(g.chat_lines("bob").size(), 1u);

    auto first = answer_skeleton_key(g.server(), kChest, alice, "new1", "a locked thing");
    ASSERT_TRUE(first);
    // The lock had no secret, so the offered one is stored and returned with the description and
    // the owner's name.
    EXPECT_EQ(*first, (KeyLockInfo{"new1", "a locked thing", "alice"}));
    auto second = answer_skeleton_key(g.server(), kChest, alice, "new2", "a locked thing");
    ASSERT_TRUE(second);
    // The offered "new2" is ignored in favour of the stored secret, so keys cut earlier still fit.
    EXPECT_EQ(second->secret, "new1");
    EXPECT_EQ(meta().get_string("key_lock_secret"), "new1");

    // An unowned block has no owner to answer for it.
    meta().set_string("owner", "");
    EXPECT_FALSE(answer_skeleton_key(g.server(), kChest, bob, "x", "a locked thing"));
    EXPECT_FALSE(answer_skeleton_key(g.server(), kChest, ObjectRef(), "x", "a locked thing"));
}

// Crafting through the player's grid as a client does: a take out of "craftpreview".
ItemStack craft_once(TestGame& g, const std::string& player) {
    PlayerActions& a = g.server().actions();
    // Has to run before the take, as the preview slot is worked out from what lies in the grid
    // now.
    a.update_craftpreview(player);
    Inventory* inv = g.player(player).get_inventory();
    // The destination of the move below repeats this number; change both together.
    const size_t free_slot = 20;
    EXPECT_TRUE(inv->get_stack("main", free_slot).empty());
    a.move_item(player, {"current_player", "craftpreview", 0}, {"current_player", "main", 20});
    ItemStack out = inv->get_stack("main", free_slot);
    // Clears the slot so that a further call finds it free again.
    inv->set_stack("main", free_slot, ItemStack());
    return out;
}

TEST_F(AccessTest, MetadataCopyCraftCopiesAndKeepsTheModel) {
    Registry& reg = g.server().registry();
    {
        // The test game is already running here, so the two items are registered in a scope of
        // their own.
        PackageScope scope(reg);
        ItemDef ingredient, result;
        ingredient.name = "test:blank";
        result.name = "test:copyable";
        reg.register_craftitem(ingredient);
        reg.register_craftitem(result);
    }
    d().register_craft_metadata_copy("test:blank", "test:copyable");

    ItemStack model("test:copyable", 3);
    model.meta().set_string("words", "hello");
    model.meta().set_string("n", "7");
    Inventory* inv = alice.get_inventory();
    // Counts of 2 and 3 make it visible how much the craft uses up, and slots 1 and 7 leave a gap
    // between the two stacks.
    inv->set_stack("craft", 1, ItemStack("test:blank", 2));
    inv->set_stack("craft", 7, model);

    ItemStack copy = craft_once(g, "alice");
    EXPECT_EQ(copy.name(), "test:copyable");
    // One copy per craft, although the model is a stack of three.
    EXPECT_EQ(copy.count(), 1u);
    EXPECT_EQ(copy.meta(), model.meta());
    // Only the ingredient went; the model is back whole with its count.
    EXPECT_EQ(inv->get_stack("craft", 1), ItemStack("test:blank", 1));
    // Compares name, count and metadata together, so the model must still be three items with both
    // fields.
    EXPECT_EQ(inv->get_stack("craft", 7), model);
}

}  // namespace
}  // namespace tessera
