#pragma once
// The access check of owned blocks and the key protocol.
// Part of the `default` table (see default.h).
//
// An owned block keeps "owner" (a player name; empty: nobody owns it) and "key_lock_secret"
// (empty until a key was made for it) in its block metadata. A key is an item of group `key`
// rated exactly 1 whose stack metadata "secret" names the lock it opens; older keys carry
// the secret instead as JSON {"secret": ...} in the stack's legacy metadata text.
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/pos.h"

namespace tessera {
class ItemStack;
class ObjectRef;
class Registry;
class Server;
struct KeyLockInfo;
}  // namespace tessera

namespace tessera::default_ {

struct Access {
    // May `player` take from, put into, dig or open the owned block at `pos`? The owner,
    // anyone on an unowned block, holders of `protection_bypass` and players wielding a key
    // of the block's lock; never a caller that is not a player.
    bool can_interact_with_node(const ObjectRef& player, Pos pos) const;

    // A shapeless recipe `ingredient` + `result` -> `result` whose product carries the
    // metadata of the `result` that went in, which stays in the grid: the craft consumes only
    // the ingredient.
    void register_craft_metadata_copy(const std::string& ingredient, const std::string& result);
};

// Whether the stack is a key (group `key` rated exactly 1).
bool is_key(const ItemStack& stack, const Registry& reg);

// The secret a key stack carries: its "secret" field, else the non-empty "secret" string of an
// older key's JSON legacy text; "" when it has neither. The stack is not changed.
std::string key_secret(const ItemStack& key);

// The owner's side of `on_skeleton_key_use` that owned blocks share: a player who is not the
// block's "owner" gets a protection violation recorded at `pos` (and `refusal`, when not
// empty, as a chat line) and nothing is answered; for the owner an empty "key_lock_secret"
// becomes `newsecret`, and the answer is the stored secret, `description` and the owner.
std::optional<KeyLockInfo> answer_skeleton_key(Server& server, Pos pos, const ObjectRef& player,
                                               const std::string& newsecret,
                                               std::string_view description,
                                               std::string_view refusal = {});

}  // namespace tessera::default_
