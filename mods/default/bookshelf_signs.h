#pragma once
// The bookshelf and the wall signs.
// Part of the `default` table (see default.h).
#include <functional>
#include <string>
#include <string_view>

#include "engine/content/definitions.h"

#include "engine/core/pos.h"

namespace tessera {
class Inventory;
class ObjectRef;
class Server;
}  // namespace tessera

namespace tessera::default_ {

// Longest sign text, in bytes.
inline constexpr size_t SIGN_TEXT_MAX = 512;

struct BookshelfSigns {};

// The screen of a 16-slot shelf in the framed style: the block's list `list` as 8 x 2 with
// `slot_image` over every empty slot (all of them while the list is missing), the player's
// main list, the shift-click ring between the two and the close button.
std::string shelf_uidesc(const Inventory& inv, std::string_view list, std::string_view slot_image);

// The rules a 16-slot shelf kind shares (the bookshelf, the vessels shelf).
struct ShelfRules {
    std::string list;          // the block inventory's list
    std::string accepts;       // the group an item needs (non-zero) to go in
    std::string where;         // "bookshelf", "vessels shelf": the action log's words
    std::string moves_verb;    // " moves stuff in "
    std::string puts_verb;     // " puts stuff to "
    std::string takes_verb;    // " takes stuff from "
    std::function<void(Pos)> update;  // rebuilds screen and info text after a change
};

class Default;

// Sets the shelf's dig check (only while empty), its inventory guards (items of the group go
// in whole; a player the protection query refuses may neither put, take nor move: the
// violation is recorded), its action-log notices followed by the update, and its blast
// (the list's stacks, then the shelf itself, the block removed).
void set_shelf_rules(Default& d, NodeDef& def, ShelfRules rules);

}  // namespace tessera::default_
