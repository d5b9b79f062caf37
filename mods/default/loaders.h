#pragma once
// The loaders of the package's files; default.cpp runs them in the package's load order.

namespace tessera::default_ {

class Default;

void load_world_rules(Default& d);  // world_rules.cpp
void load_fences(Default& d);  // fences.cpp
void load_leafdecay(Default& d);  // leafdecay.cpp
void load_access(Default& d);  // access.cpp
void load_trees(Default& d);  // trees.cpp
void load_terrain_nodes(Default& d);  // terrain.cpp
void load_tree_nodes(Default& d);  // tree_nodes.cpp
void load_ore_nodes(Default& d);  // ores.cpp
void load_plant_nodes(Default& d);  // plants.cpp
void load_liquid_nodes(Default& d);  // liquids.cpp
void load_bookshelf_signs(Default& d);  // bookshelf_signs.cpp
void load_misc_nodes(Default& d);  // misc_nodes.cpp
void load_leafdecay_sets(Default& d);  // leafdecay_sets.cpp
void load_chests(Default& d);  // chests.cpp
void load_furnace(Default& d);  // furnace.cpp
void load_torch(Default& d);  // torch.cpp
void load_tools(Default& d);  // tools.cpp
void load_item_entity(Default& d);  // item_entity.cpp
void load_craftitems(Default& d);  // craftitems.cpp
void load_crafting(Default& d);  // crafting.cpp
void load_mapgen(Default& d);  // mapgen.cpp
void load_aliases(Default& d);  // aliases.cpp
void load_legacy(Default& d);  // legacy.cpp
void load_shop(Default& d);  // shop.cpp

}  // namespace tessera::default_
