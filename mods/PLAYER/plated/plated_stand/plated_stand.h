#pragma once
// The `plated_stand` package: a placeable stand holding one armour piece per body place in its
// block inventory, shown on a display object above it.
#include "engine/core/pos.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::plated_stand {

class PlatedStand : public Package {
public:
    static constexpr const char* STAND = "plated_stand:armor_stand";
    static constexpr const char* TOP = "plated_stand:top";
    static constexpr const char* ENTITY = "plated_stand:armor_entity";

    explicit PlatedStand(Game& game) : Package(game) {}
    void load() override;
    Translator get_translator{"plated_stand"};

    // Keeps exactly one display object at a stand cell (none elsewhere) and sets its texture
    // and turn from the stand's lists and facing.
    void refresh(Pos pos);
    // Drops every piece of the stand's lists at the cell and empties them.
    void drop_pieces(Pos pos);
    // The stand's screen.
    static std::string stand_screen();

private:
    void register_stand();
    void register_top();
    void register_entity();
};

}  // namespace tessera::plated_stand
