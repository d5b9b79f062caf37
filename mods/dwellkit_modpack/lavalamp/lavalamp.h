#pragma once
// The lava lamp: a coloured lamp, lit or unlit, that anybody may switch; and the run-once
// conversion of the older per-colour lava lamps.
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::lavalamp {

class Lavalamp : public Package {
public:
    explicit Lavalamp(Game& game) : Package(game) {}
    void load() override;

    Translator S{"lavalamp"};

    // The older per-colour names ("lavalamp:red", "lavalamp:red_off", ...).
    std::vector<std::string> old_static_nodes;

    // Replaces one older lamp with the lit lamp in its colour.
    void convert(Pos pos, const Node& node);
};

}  // namespace tessera::lavalamp
