#include "mods/PLAYER/plated/plated_pockui/plated_pockui.h"

#include "engine/core/log.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/PLAYER/plated/plated/plated.h"
#include "mods/pockui/pockui.h"

namespace tessera::plated_pockui {

void PlatedPockui::load() {
    auto* pockui = game().find<pockui::Pockui>();
    if (!pockui) {
        server().log().warning("plated_pockui: Mod loaded but unused.");
        return;
    }
    auto& armor = game().get<plated::Plated>();
    pockui::PageDef page;
    page.title = get_translator("Armor");
    page.get = [pockui, &armor](const pockui::PageDef&, const ObjectRef& player,
                                pockui::PageContext& context) {
        return pockui->make_uidesc(player, context,
                                   armor.get_armor_uidesc(player.get_player_name(), true), false);
    };
    pockui->register_page(PAGE, std::move(page));
    armor.register_on_update([pockui](const ObjectRef& player) {
        if (pockui->enabled) pockui->set_player_inventory_uidesc(player);
    });
}

}  // namespace tessera::plated_pockui
