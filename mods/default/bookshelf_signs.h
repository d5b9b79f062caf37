#pragma once
// The bookshelf and the wall signs.
// Part of the `default` table (see default.h).
#include <string>
#include <string_view>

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

// Whether `player` may put into, take from or move inside a shelf at `pos`: a cell the
// protection query refuses records a violation and refuses.
bool shelf_access_allowed(Server& server, Pos pos, const ObjectRef& player);

}  // namespace tessera::default_
