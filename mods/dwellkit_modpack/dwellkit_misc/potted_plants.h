#pragma once
// The potted plants, shared by their kinds, recipes and older names.
#include <array>

namespace tessera::dwellkit_misc {

struct PottedPlant {
    const char* flower;  // the kind's suffix
    const char* name;    // shown in the description
    const char* recipe;  // what goes into the small pot
};

inline constexpr std::array<PottedPlant, 8> POTTED_PLANTS{{
    {"rose", "Rose", "flowers:rose"},
    {"tulip", "Tulip", "flowers:tulip"},
    {"dandelion_yellow", "Yellow Dandelion", "flowers:dandelion_yellow"},
    {"dandelion_white", "White Dandelion", "flowers:dandelion_white"},
    {"geranium", "Blue Geranium", "flowers:geranium"},
    {"viola", "Viola", "flowers:viola"},
    {"cactus", "Cactus", "default:cactus"},
    {"bonsai", "Bonsai", "default:sapling"},
}};

}  // namespace tessera::dwellkit_misc
