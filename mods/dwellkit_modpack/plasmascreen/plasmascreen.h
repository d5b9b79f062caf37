#pragma once
// A wide wall television that hangs over three cells by two while it takes one cell, with its
// switched-off twin and a small stand. It stays only where the other five cells of its area
// are free; a right-click switches it on and off.
#include <array>

#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::plasmascreen {

class Plasmascreen : public Package {
public:
    explicit Plasmascreen(Game& game) : Package(game) {}
    void load() override;

    Translator S{"plasmascreen"};

    static constexpr const char* TV = "plasmascreen:tv";
    static constexpr const char* TV_OFF = "plasmascreen:tv_off";

    // The five cells the television reaches over besides its own, in the order they are tested:
    // left, right, above left, above, above right. A facing above 3 counts as facing mod 4.
    static std::array<Pos, 5> area_cells(Pos pos, int facing);
    // After the ordinary placement: true, with the television's cell turned to air, when one of
    // the five cells holds an unknown kind or a block that cannot be built into.
    bool checkwall(Pos pos);

private:
    void register_tv(bool on);
    void register_stand();
    void register_recipes();
};

}  // namespace tessera::plasmascreen
