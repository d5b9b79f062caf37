#pragma once
// Water, river water, lava and corals.
// Part of the `default` table (see default.h).
#include <optional>

#include "engine/content/definitions.h"

namespace tessera::default_ {

class Default;

// These kinds add no fields to the table; the flow itself is the platform's, from their fields.
struct LiquidNodes {};

// The place callback of the three rooted corals: the held coral turns a coral skeleton into a
// living coral when a water source lies in front of the pointed face. A refused placement
// returns the stack unchanged; only a protected cell logs and records a violation.
std::optional<ItemStack> coral_on_place(Default& d, ItemStack stack, const ObjectRef& placer,
                                        const PointedThing& pointed);

// What every rooted plant (the living corals here, kelp in plants.cpp) shares: a cube of
// `root_tile` with `plant_image` rising above it, tiled upwards and swaying; light passes; the
// inventory shows the plant; it sounds like its root block but is snapped off like a plant; the
// client predicts no placement. Name, description, groups and boxes are the caller's.
NodeDef rooted_plant(const char* root_tile, const char* plant_image,
                     NodeSounds& (*root_sounds)(NodeSounds&));

// Takes one item from `stack` unless the creative query holds for the placer.
void take_one_unless_creative(Default& d, ItemStack& stack, const ObjectRef& placer);

}  // namespace tessera::default_
