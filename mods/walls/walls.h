#pragma once
// The walls package: a wall is one block kind whose post grows an arm toward every neighbour
// of group `wall`, `stone` or `fence`, with its recipe; and the game's three walls.
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::walls {

class Walls : public Package {
public:
    explicit Walls(Game& game) : Package(game) {}
    void load() override;

    Translator S{"walls"};

    // Registers wall `name` under the registry's prefix rule (a caller names it with its own
    // package prefix) and its recipe: six of `material` in the lower two rows give 6.
    void register_(const std::string& name, const std::string& description,
                   std::vector<Tile> textures, const std::string& material,
                   const NodeSounds& sounds);
    void register_(const std::string& name, const std::string& description, Tile texture,
                   const std::string& material, const NodeSounds& sounds) {
        register_(name, description, std::vector<Tile>{std::move(texture)}, material, sounds);
    }

    // The setting `enable_fence_tall` as the base package read it at load: collision tops
    // 3/8 above the cell, as for fences and fence gates.
    bool fence_tall = false;
};

}  // namespace tessera::walls
