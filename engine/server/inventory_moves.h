#pragma once
// Moving items between the slots of player, block and loose inventories as a player's screen
// asks, written once against InventoryAccess: the guards of both sides (a put guard limits or
// answers -1 for a slot that swallows the stack and keeps it nowhere, a take guard limits or
// answers -1 for an endless source that stays as it is; within one
// inventory its move guard), merging or swapping whole stacks, the notices after the change,
// and the player's craft grid (taking the preview crafts; the preview follows the grid).
#include <string>

namespace tessera {

class ObjectRef;
class Server;
struct InvLocation;

// Moves `count` items (0: the whole stack); returns how many moved.
int move_item(Server& server, const ObjectRef& player, const InvLocation& from,
              const InvLocation& to, int count);
// Recomputes the player's "craftpreview" from "craft" (the predict reactions run).
void update_craftpreview(Server& server, const ObjectRef& player);

}  // namespace tessera
