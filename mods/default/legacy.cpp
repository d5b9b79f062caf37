/*
 * Blanks three screen strings and points five older names at player_api's own members, if that
 * package is found.
 */
#include "mods/default/legacy.h"

#include "engine/host/game.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"

namespace tessera::default_ {

void load_legacy(Default& d) {
    d.gui_bg.clear();
    d.gui_bg_img.clear();
    d.gui_slots.clear();
    player_api::PlayerApi* api = d.game().find<player_api::PlayerApi>();
    if (!api) return;
    // Addresses, not copies: the PlayerApi object must outlive their use.
    d.player_register_model = &api->register_model;
    d.player_set_model = &api->set_model;
    d.player_set_textures = &api->set_textures;
    d.player_set_animation = &api->set_animation;
    d.player_attached = &api->player_attached;
}

}  // namespace tessera::default_
