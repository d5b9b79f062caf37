#pragma once
// The farming package (table `farming`): hoes that till soil, seeds set on tilled soil, crops
// that grow stage by stage on block timers, the six soils with the action that wets and dries
// them, and the game's crops, foods and straw.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::farming {

// `hoe_def`; register_hoe writes the defaults back.
struct HoeDef {
    std::optional<std::string> description;
    std::optional<std::string> inventory_image;
    std::optional<int> max_uses;
    std::optional<std::vector<std::vector<std::string>>> recipe;
    std::optional<std::string> material;
    Groups groups;
};

// `plant_def`; register_plant writes the defaults back.
struct PlantDef {
    std::optional<std::string> description;
    std::optional<std::string> harvest_description;
    std::optional<std::string> inventory_image;
    std::optional<int> steps;
    std::optional<int> minlight, maxlight;
    std::optional<std::vector<std::string>> fertility;
    std::optional<Groups> groups;
    std::string paramtype2;
    std::optional<int> place_param2;
};

struct PlantNames {
    std::string seed;
    std::string harvest;
    bool operator==(const PlantNames&) const = default;
};

// A block kind's `soil` record: the block a soil reverts to, its dry and its wet soil.
struct SoilRecord {
    std::string base, dry, wet;
};
// The record on a block kind, when it has one (any of the three may be empty).
std::optional<SoilRecord> soil_record(const NodeDef& def);

// The chance denominator r of stage `stage` of `steps`: 8 at stage 1, 1 at the last.
double stage_rarity(int stage, int steps);

class Farming : public Package {
public:
    explicit Farming(Game& game);
    void load() override;

    std::filesystem::path path;
    Translator get_translator{"farming"};
    std::map<std::string, PlantDef> registered_plants;

    std::function<std::optional<ItemStack>(ItemStack, const ObjectRef& user, const PointedThing&,
                                           int uses)>
        hoe_on_use;
    std::function<void(const std::string& name, HoeDef& def)> register_hoe;
    std::function<std::optional<ItemStack>(ItemStack, const ObjectRef& placer,
                                           const PointedThing&, const std::string& plantname)>
        place_seed;
    std::function<void(Pos, double elapsed)> grow_plant;
    std::function<std::optional<PlantNames>(const std::string& name, PlantDef& def)>
        register_plant;

    // The delays of growth and of a retry (seconds, drawn anew each time).
    int growth_delay();
    int retry_delay();

private:
    std::optional<ItemStack> default_hoe_on_use(ItemStack, const ObjectRef& user,
                                                const PointedThing&, int uses);
    void default_register_hoe(const std::string& name, HoeDef& def);
    std::optional<ItemStack> default_place_seed(ItemStack, const ObjectRef& placer,
                                                const PointedThing&, const std::string& plantname);
    void default_grow_plant(Pos pos, double elapsed);
    std::optional<PlantNames> default_register_plant(const std::string& name, PlantDef& def);

    void register_soils();
    void register_soil_action();
    void register_straw();
    void override_plants();
    void register_hoes();
    void register_crops();
    void register_items();
    void register_recipes();
};

}  // namespace tessera::farming
