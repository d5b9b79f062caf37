#include "mods/farming/farming.h"

#include "engine/host/game.h"

namespace tessera::farming {

Farming::Farming(Game& game) : Package(game) {
    hoe_on_use = [this](ItemStack stack, const ObjectRef& user, const PointedThing& pt, int uses) {
        return default_hoe_on_use(std::move(stack), user, pt, uses);
    };
    register_hoe = [this](const std::string& name, HoeDef& def) {
        default_register_hoe(name, def);
    };
    place_seed = [this](ItemStack stack, const ObjectRef& placer, const PointedThing& pt,
                        const std::string& plantname) {
        return default_place_seed(std::move(stack), placer, pt, plantname);
    };
    grow_plant = [this](Pos pos, double elapsed) { default_grow_plant(pos, elapsed); };
    register_plant = [this](const std::string& name, PlantDef& def) {
        return default_register_plant(name, def);
    };
}

// The order matters: the straw's fuel exists before its shapes, the hoes before their fuel
// value, and the carrot plant before the eatable carrot that replaces its harvest item.
void Farming::load() {
    path = game().package_folder("farming");
    register_soils();
    register_straw();
    register_soil_action();
    override_plants();
    register_hoes();
    register_crops();
    register_items();
    register_recipes();
}

}  // namespace tessera::farming
