#pragma once
// The `map` package: players in creative mode, or carrying a mapping kit, may show the
// minimap; creative players its radar too. Refreshed at join and then every few seconds.
#include <functional>
#include <string>

#include "engine/host/package.h"

namespace tessera {
class ObjectRef;
}

namespace tessera::map {

class Map : public Package {
public:
    static constexpr double PERIOD = 5.3;
    // Not registered by this game: a package that adds the kit gives the minimap to anyone.
    static constexpr const char* ITEM = "map:mapping_kit";

    explicit Map(Game& game);
    void load() override;

    // Writes the minimap flag (creative test or a mapping kit in the main list) and the radar
    // flag (creative test), both at every call.
    std::function<void(const ObjectRef& player)> update_hud_flags;

    // The server's creative query, which the creative package widens to its privilege.
    bool creative_test(const std::string& name) const;

private:
    void schedule();
};

}  // namespace tessera::map
