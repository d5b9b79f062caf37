#pragma once
// The file `legacy`: older names kept for packages written against earlier interfaces.
#include <string>

#include "mods/player_api/player_api.h"

namespace tessera::default_ {

struct Legacy {
    // Screens concatenate the three, so they are empty.
    std::string gui_bg, gui_bg_img, gui_slots;

    // The player model's operations and attached map under their older names: player_api's
    // own members, not copies, so that a change through either name is seen through the
    // other. Null without player_api.
    player_api::RegisterModelFn* player_register_model = nullptr;
    player_api::SetModelFn* player_set_model = nullptr;
    player_api::SetTexturesFn* player_set_textures = nullptr;
    player_api::SetAnimationFn* player_set_animation = nullptr;
    player_api::AttachedMap* player_attached = nullptr;
};

}  // namespace tessera::default_
