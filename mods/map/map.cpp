/*
 * Keeps the minimap and radar HUD flags in step with creative rights and a carried kit: the join
 * callback and a self-renewing timer both go through update_hud_flags, so a grant or a new kit
 * shows at the next tick.
 */
#include "mods/map/map.h"

#include <optional>

#include "engine/content/inventory.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/hud.h"

namespace tessera::map {

Map::Map(Game& game) : Package(game) {
    update_hud_flags = [this](const ObjectRef& player) {
        const std::string name = player.get_player_name();
        const bool creative = creative_test(name);
        Inventory* inv = player.get_inventory();
        // A player with no inventory counts as having no kit.
        const bool kit = inv && inv->contains_item("main", ItemStack(ITEM));
        server().hud().set_flags(name, {{"minimap", creative || kit}, {"minimap_radar", creative}});
    };
}

bool Map::creative_test(const std::string& name) const {
    return server().routines().is_creative_enabled(name);
}

void Map::load() {
    Server& s = server();
    s.callbacks().register_on_joinplayer(
        [this](const ObjectRef& player, std::optional<int64_t>) { update_hud_flags(player); });
    schedule();
}

void Map::schedule() {
    server().env().after(PERIOD, [this] {
        for (const ObjectRef& player : server().objects().players()) update_hud_flags(player);
        // The callback arms the next run itself; without this call the refresh would end after one
        // round.
        schedule();
    });
}

}  // namespace tessera::map
