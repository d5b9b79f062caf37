#pragma once
// The `binoculars` package: players in creative mode get the zoom, refreshed at join and then
// every few seconds, so that granting or revoking `creative` takes effect soon.
#include <functional>
#include <string>

#include "engine/host/package.h"

namespace tessera {
class ObjectRef;
}

namespace tessera::binoculars {

class Binoculars : public Package {
public:
    static constexpr double PERIOD = 4.7;
    // Not registered by this game: a package that adds binoculars makes the zoom narrower.
    static constexpr const char* ITEM = "binoculars:binoculars";
    static constexpr double ZOOM_BINOCULARS = 10;
    static constexpr double ZOOM_CREATIVE = 15;

    explicit Binoculars(Game& game);
    void load() override;

    // Sets the player's zoom field of view (10 with binoculars in the main list, else 15
    // under the creative test, else 0), writing it only when it differs, since writing makes
    // the player's appearance reload.
    std::function<void(const ObjectRef& player)> update_player_property;

    // The server's creative query, which the creative package widens to its privilege.
    bool creative_test(const std::string& name) const;

private:
    void schedule();
};

}  // namespace tessera::binoculars
