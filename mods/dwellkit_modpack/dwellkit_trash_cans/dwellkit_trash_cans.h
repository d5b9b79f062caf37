#pragma once
// Trash cans of the home-decoration family: a small metal one for show, and a green one that a
// punch opens and closes. The open can holds nine slots and an "Empty Trash" button; closing it
// throws away whatever it holds.
#include <string>

#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::dwellkit_trash_cans {

class DwellkitTrashCans : public Package {
public:
    explicit DwellkitTrashCans(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_trash_cans"};

    // The open green can's screen, stored in its metadata when it opens.
    std::string open_can_screen() const;
};

}  // namespace tessera::dwellkit_trash_cans
