/*
 * Keeps each connected player's zoom in step with what they carry and with the creative test, by
 * running one update function at join and again from a timer that rearms itself.
 */
#include "mods/binoculars/binoculars.h"

#include <optional>

#include "engine/content/inventory.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/callbacks.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"

namespace tessera::binoculars {

Binoculars::Binoculars(Game& game) : Package(game) {
    update_player_property = [this](const ObjectRef& player) {
        Inventory* inv = player.get_inventory();
        double fov = 0;
        // Binoculars are tested first, so a creative player who carries them gets 10, not 15.
        if (inv && inv->contains_item("main", ItemStack(ITEM)))
            fov = ZOOM_BINOCULARS;
        else if (creative_test(player.get_player_name()))
            fov = ZOOM_CREATIVE;
        std::optional<ObjectProperties> props = player.get_properties();
        if (!props || props->zoom_fov == fov) return;
        // Changes one field in a full copy, so the other properties are written back as they were.
        props->zoom_fov = fov;
        player.set_properties(*props);
    };
}

bool Binoculars::creative_test(const std::string& name) const {
    return server().routines().is_creative_enabled(name);
}

void Binoculars::load() {
    Server& s = server();
    s.callbacks().register_on_joinplayer([this](const ObjectRef& player, std::optional<int64_t>) {
        update_player_property(player);
    });
    schedule();
}

void Binoculars::schedule() {
    // The timer fires once, so the callback has to arm the next. One call from load is enough; a
    // second would start another chain beside it.
    server().env().after(PERIOD, [this] {
        for (const ObjectRef& player : server().objects().players()) update_player_property(player);
        schedule();
    });
}

}  // namespace tessera::binoculars
