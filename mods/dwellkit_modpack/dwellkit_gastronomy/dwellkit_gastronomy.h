#pragma once
// Table and bar pieces of the home-decoration family: cutlery, bottles and a wine rack for
// show, and a few small exchanges. The beer tap fills a drinking glass into a beer mug, the
// mug is drunk and gives the glass back, the soda machine gives a can for a diamond, the coffee
// maker puffs steam and the toaster takes a loaf and gives it back. Drinks go through the
// engine's eating routine, which the hunger package replaces.
#include <optional>

#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::dwellkit_gastronomy {

class DwellkitGastronomy : public Package {
public:
    explicit DwellkitGastronomy(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_gastronomy"};

    // The cell in front of a soda machine with this facing, where its cans drop; none for a
    // facing above 3.
    static std::optional<Pos> soda_front(Pos machine, int facing);
    // Where a coffee maker with this facing lets off steam; none for a facing above 3.
    static std::optional<Vec3> steam_point(Pos maker, int facing);

private:
    void register_table_pieces();
    void register_beer();
    void register_soda();
    void register_coffee_and_toast();
    void register_recipes();
};

}  // namespace tessera::dwellkit_gastronomy
