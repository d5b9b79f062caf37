/*
 * Grants a fixed pack of items to a player when the server runs the shop action with that pack's
 * number. load_shop registers one action per number, and each action hands its giveaways entry to
 * grant_pack, which cuts the string at the commas.
 */
#include "mods/default/shop.h"

#include <algorithm>

#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/server.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"

namespace tessera::default_ {

void grant_pack(const ObjectRef& player, std::string_view pack) {
    Inventory* inv = player.get_inventory();
    const std::optional<Vec3> pos = player.get_pos();
    if (!inv || !pos || !player.table()) return;
    ObjectTable& objects = *player.table();
    const Vec3 look = player.get_look_dir();
    const Vec3 in_front{pos->x + look.x, pos->y, pos->z + look.z};
    size_t start = 0;
    // For the last piece find returns npos, min turns that into pack.size(), and start becomes
    // size + 1, which ends the loop.
    while (start <= pack.size()) {
        const size_t comma = std::min(pack.find(',', start), pack.size());
        const std::string_view piece = pack.substr(start, comma - start);
        start = comma + 1;
        if (piece.empty()) continue;
        const ItemStack leftover =
            inv->add_item("main", ItemStack::from_string(piece, objects.registry()));
        if (leftover.count() > 0) objects.spawn_item(in_front, leftover);
    }
}

void load_shop(Default& d) {
    // SHOP_PACKS must not exceed the eight entries of giveaways, since operator[] checks no index.
    for (int n = 0; n < Callbacks::SHOP_PACKS; ++n)
        d.server().callbacks().register_shop_action(n, [n](const ObjectRef& player) {
            grant_pack(player, giveaways[static_cast<size_t>(n)]);
        });
}

}  // namespace tessera::default_
