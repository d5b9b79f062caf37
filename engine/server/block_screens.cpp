// Shown block screens following the metadata of their cells.
#include <algorithm>

#include "engine/server/player_actions.h"
#include "engine/server/server.h"
#include "engine/ui/screens.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"

namespace tessera {

std::string block_screen_text(const NodeMeta& meta) {
    return substitute_meta(meta.get_string("uidesc"),
                           [&meta](std::string_view key) { return meta.get_string(key); });
}

void PlayerActions::refresh_block_screens() {
    Screens& screens = server_.screens();
    World& world = server_.world();
    const std::vector<Pos> touched = world.take_touched_cells();
    // Screens shown or closed since the last pass: every shown block screen is looked at once
    // (the texts compare equal for one just shown), and the watched cells are set anew.
    const bool shows_changed = screens.changes() != screens_seen_;
    if (touched.empty() && !shows_changed) return;

    for (const auto& [player, shown] : screens.all_shown()) {
        const auto pos = nodemeta_screen_pos(shown.name);
        if (!pos) continue;
        if (!shows_changed && std::find(touched.begin(), touched.end(), *pos) == touched.end())
            continue;
        // A handler run by an earlier screen of this pass may have closed or replaced it.
        const ShownScreen* now = screens.shown(player);
        if (!now || now->name != shown.name) continue;
        const NodeMeta* meta = world.find_meta(*pos);
        if (!meta || !meta->contains("uidesc")) {
            screens.accept_fields(player, shown.name, Fields{{"quit", "true"}});
            continue;
        }
        std::string text = block_screen_text(*meta);
        if (text != now->text) screens.show(player, shown.name, std::move(text));
    }

    std::vector<Pos> watched;
    for (const auto& [player, shown] : screens.all_shown())
        if (const auto pos = nodemeta_screen_pos(shown.name))
            if (std::find(watched.begin(), watched.end(), *pos) == watched.end())
                watched.push_back(*pos);
    world.set_watched_cells(std::move(watched));
    screens_seen_ = screens.changes();
}

}  // namespace tessera
