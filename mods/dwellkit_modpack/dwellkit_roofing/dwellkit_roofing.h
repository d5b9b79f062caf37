#pragma once
// Roofs of the home-decoration family: flat shingles and skylights lying on the floor of their
// cell, sloped pieces (a straight slope, an outer and an inner corner) that any package may
// register under its own prefix, the recipes between flat and sloped roofing, and a chimney.
#include <string>
#include <variant>
#include <vector>

#include "engine/content/definitions.h"
#include "engine/core/translate.h"
#include "engine/host/package.h"

namespace tessera::dwellkit_roofing {

// The tiles of a sloped piece: a list of images, or one material name n standing for
// "dwellkit_slope_outer_corner_<n>.png".
using SlopeImage = std::variant<std::string, std::vector<std::string>>;

class DwellkitRoofing : public Package {
public:
    explicit DwellkitRoofing(Game& game) : Package(game) {}
    void load() override;

    Translator S{"dwellkit_roofing"};

    // "<modname>:shingle_side_<subname>" and its recipes to and from `recipeitem`, including
    // those making the two corners (which it does not register) unless `corner_recipes` is off.
    void register_slope(const std::string& modname, const std::string& subname,
                        const std::string& recipeitem, const Groups& groups,
                        const SlopeImage& slope_image, const std::string& description,
                        bool corner_recipes = true);
    // "<modname>:shingle_outer_corner_<subname>"; no recipe.
    void register_outer_corner(const std::string& modname, const std::string& subname,
                               const Groups& groups, const SlopeImage& slope_image,
                               const std::string& description);
    // "<modname>:shingle_inner_corner_<subname>"; no recipe.
    void register_inner_corner(const std::string& modname, const std::string& subname,
                               const Groups& groups, const SlopeImage& slope_image,
                               const std::string& description);
    // Both corners.
    void register_roof(const std::string& modname, const std::string& subname, const Groups& groups,
                       const SlopeImage& slope_image, const std::string& description);

private:
    void register_flat();
    void register_recipes();
    void register_sloped(const std::string& name, const std::string& description,
                         const std::string& mesh, const std::vector<Box>& boxes, bool selection,
                         const Groups& groups, const SlopeImage& slope_image);
};

}  // namespace tessera::dwellkit_roofing
