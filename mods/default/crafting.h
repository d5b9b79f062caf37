#pragma once
// Recipes, cooking and fuel of the base package.
// Part of the `default` table (see default.h).

namespace tessera::default_ {

struct CraftingRecipes {};

}  // namespace tessera::default_
