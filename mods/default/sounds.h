#pragma once
// Block sound tables for the common materials. Each function fills only the entries that the
// table it is given lacks (a caller's own entries always win) and returns that same table.
#include "engine/content/definitions.h"

namespace tessera::default_ {

NodeSounds& node_sound_defaults(NodeSounds& table);
NodeSounds& node_sound_stone_defaults(NodeSounds& table);
NodeSounds& node_sound_dirt_defaults(NodeSounds& table);
NodeSounds& node_sound_sand_defaults(NodeSounds& table);
NodeSounds& node_sound_gravel_defaults(NodeSounds& table);
NodeSounds& node_sound_wood_defaults(NodeSounds& table);
NodeSounds& node_sound_leaves_defaults(NodeSounds& table);
NodeSounds& node_sound_glass_defaults(NodeSounds& table);
NodeSounds& node_sound_metal_defaults(NodeSounds& table);
NodeSounds& node_sound_water_defaults(NodeSounds& table);
NodeSounds& node_sound_snow_defaults(NodeSounds& table);

// Without an argument: a new table.
NodeSounds node_sound_defaults();
NodeSounds node_sound_stone_defaults();
NodeSounds node_sound_dirt_defaults();
NodeSounds node_sound_sand_defaults();
NodeSounds node_sound_gravel_defaults();
NodeSounds node_sound_wood_defaults();
NodeSounds node_sound_leaves_defaults();
NodeSounds node_sound_glass_defaults();
NodeSounds node_sound_metal_defaults();
NodeSounds node_sound_water_defaults();
NodeSounds node_sound_snow_defaults();

}  // namespace tessera::default_
