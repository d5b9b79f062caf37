#pragma once
// The `plated_pockui` package: the armour page "plated:armor" of the inventory screen, showing
// the worn pieces, a preview of the dressed player and the armour values; rebuilt after every
// recomputation of the armour.
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::plated_pockui {

class PlatedPockui : public Package {
public:
    static constexpr const char* PAGE = "plated:armor";
    explicit PlatedPockui(Game& game) : Package(game) {}
    void load() override;
    Translator get_translator{"plated_pockui"};
};

}  // namespace tessera::plated_pockui
