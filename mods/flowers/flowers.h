#pragma once
// The flowers package: fourteen simple flowers from the shared list `datas`, two mushrooms,
// the waterlily, their older names, the spreading of flowers and mushrooms and the rules that
// scatter them over new terrain.
#include <functional>
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::flowers {

struct FlowerData {
    std::string name;         // "rose": the block "flowers:rose"
    std::string description;  // untranslated
    Box selection_box;
    Groups groups;  // the colour rating and flammable
};

class Flowers : public Package {
public:
    explicit Flowers(Game& game);
    void load() override;

    std::vector<FlowerData> datas;

    // Run by the periodic actions "Flower spread" and "Mushroom spread", looked up each time.
    std::function<void(Pos, const Node&)> flower_spread;
    std::function<void(Pos, const Node&)> mushroom_spread;
    // The decoration set for the "v6" generator, and the one for every other generator.
    std::function<void()> register_mgv6_decorations;
    std::function<void()> register_decorations;

    Translator S{"flowers"};
};

}  // namespace tessera::flowers
