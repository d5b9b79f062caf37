/*
 * Decides who may use an owned block and hands out the secrets that keys carry. The two sides meet
 * in the block's metadata: answer_skeleton_key stores "key_lock_secret" for the owner, and
 * can_interact_with_node later compares it with what key_secret reads from the wielded stack.
 * Owner and lock are read afresh on each call, so a change to the metadata counts from the next
 * check on.
 */
#include "mods/default/access.h"

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/core/json.h"
#include "engine/objects/object_ref.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/ui/privileges.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"

namespace tessera::default_ {

namespace {

// A block without metadata reads as the empty string, so the callers see it as unowned and without
// a lock.
std::string meta_string(const World& world, Pos pos, std::string_view key) {
    const NodeMeta* meta = world.find_meta(pos);
    return meta ? meta->get_string(key) : std::string();
}

}  // namespace

bool is_key(const ItemStack& stack, const Registry& reg) {
    return !stack.empty() && reg.item_group(stack.name(), "key") == 1;
}

std::string key_secret(const ItemStack& key) {
    std::string secret = key.meta().get_string("secret");
    if (!secret.empty()) return secret;
    const std::string& legacy = key.meta().legacy();
    if (legacy.empty()) return {};
    // Text that does not parse, or a "secret" that is not a string, gives "", which
    // can_interact_with_node takes as no key.
    std::optional<Value> json = parse_json(legacy);
    if (!json) return {};
    const Value& field = json->get("secret");
    return field.is_string() ? field.as_string() : std::string();
}

bool Access::can_interact_with_node(const ObjectRef& player, Pos pos) const {
    if (!player.is_player()) return false;
    // The cast relies on Access being a base of Default, so this must be called on a Default
    // object and not on a free-standing Access.
    Server& server = static_cast<const Default&>(*this).server();
    const std::string name = player.get_player_name();
    if (server.privileges().has(name, "protection_bypass")) return true;

    const std::string owner = meta_string(server.world(), pos, "owner");
    if (owner.empty() || owner == name) return true;

    const ItemStack held = player.get_wielded_item();
    if (!is_key(held, server.registry())) return false;
    const std::string secret = key_secret(held);
    if (secret.empty()) return false;
    // With the lock "s1", a key carrying "s1" passes and one carrying "s2" fails. An owned block
    // that has no lock secret yet matches no key.
    const std::string lock = meta_string(server.world(), pos, "key_lock_secret");
    return !lock.empty() && lock == secret;
}

void Access::register_craft_metadata_copy(const std::string& ingredient,
                                          const std::string& result) {
    Server& server = static_cast<Default&>(*this).server();
    server.crafting().register_shapeless(result, {ingredient, result});
    // The callback outlives this call, so it holds its own copy of `result`. It is tried by
    // product name, not by recipe.
    server.crafting().register_on_craft([result](ItemStack crafted, const ObjectRef&,
                                                 const std::vector<ItemStack>& old_grid,
                                                 Inventory& inv) -> std::optional<ItemStack> {
        if (crafted.name() != result) return std::nullopt;
        // The last slot that held the result is the model; it goes back into the grid as
        // it was, so that only the ingredient is used up.
        for (size_t i = old_grid.size(); i-- > 0;) {
            // The scan runs from the end: with the result in slots 1 and 4, slot 4 is the model.
            // An empty grid ends the loop at once.
            if (old_grid[i].name() != result) continue;
            crafted.meta() = old_grid[i].meta();
            inv.set_stack("craft", i, old_grid[i]);
            return crafted;
        }
        return std::nullopt;
    });
}

std::optional<KeyLockInfo> answer_skeleton_key(Server& server, Pos pos, const ObjectRef& player,
                                               const std::string& newsecret,
                                               std::string_view description,
                                               std::string_view refusal) {
    if (!player.is_player()) return std::nullopt;
    const std::string name = player.get_player_name();
    const std::string owner = meta_string(server.world(), pos, "owner");
    // Stricter than can_interact_with_node: neither the bypass privilege nor a held key counts
    // here, and an unowned block refuses every player with a non-empty name.
    if (name != owner) {
        server.routines().record_protection_violation(pos, name);
        if (!refusal.empty()) server.chat().send_player(name, refusal);
        return std::nullopt;
    }
    NodeMeta& meta = server.world().get_meta(pos);
    // A stored secret is kept, so keys made earlier still fit. If the lock holds "s1" and
    // `newsecret` is "s2", the answer carries "s1".
    if (meta.get_string("key_lock_secret").empty()) meta.set_string("key_lock_secret", newsecret);
    return KeyLockInfo{meta.get_string("key_lock_secret"), std::string(description), owner};
}

// The access check and the key helpers are plain members: the file registers nothing.
void load_access(Default&) {}

}  // namespace tessera::default_
