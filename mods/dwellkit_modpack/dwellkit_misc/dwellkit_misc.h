#pragma once
// Home-decoration pieces that belong to no room: ceiling finishes, rugs, flower pots and
// potted plants, poles, a fish tank that lights up, storage boxes, games and sport pieces, a
// tool cabinet, stair banisters in four materials, a spiral staircase and Japanese walls.
//
// The staircase installs a placement hook that sees every block the place routine sets: the
// cell directly above a staircase's base is its stairwell, so a block placed there is moved up
// to the landing two cells higher, or refused.
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::dwellkit_misc {

// One material of the banisters; "" = none.
struct BanisterMaterial {
    std::string key, material;
    Tile first, second;
    std::string top_item, upright_item, first_dye, second_dye;
};

class DwellkitMisc : public Package {
public:
    explicit DwellkitMisc(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_misc"};

    // In registration order; read by the banister kinds and recipes.
    std::vector<BanisterMaterial> banister_materials;

    // The staircase's after-place: the room test and stacking onto a staircase below.
    bool staircase_after_place(Pos pos, const ObjectRef& placer, ItemStack& stack,
                               const PointedThing& pt);
    // The placement hook; true keeps the item.
    bool stairwell_hook(Pos pos, const Node& placed, const ObjectRef& placer,
                        const ItemStack& stack, const PointedThing& pt);

private:
    void register_catalogue();
    void register_poles_and_fishtank();
    void register_storage_and_games();
    void register_mats_and_walls();
    void register_banisters();
    void register_staircase();
    void register_recipes();
    void register_banister_recipes();
    void register_aliases();
};

}  // namespace tessera::dwellkit_misc
