/*
 * Fills block sound tables in layers: the caller's own entries first, then the material's row,
 * then the base row. Each material function passes its row to apply, which fills the gaps and then
 * goes on to node_sound_defaults. The overloads without an argument run the same functions on an
 * empty table and return it by value.
 */
#include "mods/default/sounds.h"

#include <optional>

namespace tessera::default_ {

namespace {

// One material's row; an empty optional leaves the entry to the base function (or absent).
struct SoundRow {
    // The rows below are positional, so this order must match their columns.
    std::optional<SimpleSound> footstep, dig, dug, place;
};

// Whoever supplies an entry first keeps it, which is why the order of the calls decides the
// priority.
void fill(std::optional<SimpleSound>& entry, const std::optional<SimpleSound>& row) {
    if (!entry && row) entry = *row;
}

SimpleSound s(const char* name, double gain) { return SimpleSound{name, gain, 1.0}; }

// Only node_sound_defaults passes then_base as false; otherwise it would call itself through here
// without end. Example: wood gives footstep and dug, its place entry is then filled with
// default_place_node_hard from the base.
NodeSounds& apply(NodeSounds& t, const SoundRow& row, bool then_base = true) {
    fill(t.footstep, row.footstep);
    fill(t.dig, row.dig);
    fill(t.dug, row.dug);
    fill(t.place, row.place);
    return then_base ? node_sound_defaults(t) : t;
}

}  // namespace

// name                       footstep                          dig                              dug                              place
NodeSounds& node_sound_defaults(NodeSounds& t) {
    // The base has no dig sound either, so a material without one leaves that entry as the caller
    // gave it.
    return apply(t, {s("", 1.0), {}, s("default_dug_node", 0.25), s("default_place_node_hard", 1.0)}, false);
}
NodeSounds& node_sound_stone_defaults(NodeSounds& t) {
    return apply(t, {s("default_hard_footstep", 0.3), {}, s("default_hard_footstep", 1.0), {}});
}
NodeSounds& node_sound_dirt_defaults(NodeSounds& t) {
    return apply(t, {s("default_dirt_footstep", 0.4), {}, s("default_dirt_footstep", 1.0), s("default_place_node", 1.0)});
}
NodeSounds& node_sound_sand_defaults(NodeSounds& t) {
    return apply(t, {s("default_sand_footstep", 0.12), {}, s("default_sand_footstep", 0.24), s("default_place_node", 1.0)});
}
NodeSounds& node_sound_gravel_defaults(NodeSounds& t) {
    return apply(t, {s("default_gravel_footstep", 0.4), {}, s("default_gravel_footstep", 1.0), s("default_place_node", 1.0)});
}
NodeSounds& node_sound_wood_defaults(NodeSounds& t) {
    return apply(t, {s("default_wood_footstep", 0.3), {}, s("default_wood_footstep", 1.0), {}});
}
NodeSounds& node_sound_leaves_defaults(NodeSounds& t) {
    return apply(t, {s("default_grass_footstep", 0.45), {}, s("default_grass_footstep", 0.7), s("default_place_node", 1.0)});
}
NodeSounds& node_sound_glass_defaults(NodeSounds& t) {
    return apply(t, {s("default_glass_footstep", 0.3), s("default_glass_footstep", 0.5), s("default_break_glass", 1.0), {}});
}
NodeSounds& node_sound_metal_defaults(NodeSounds& t) {
    return apply(t, {s("default_metal_footstep", 0.4), s("default_dig_metal", 0.5), s("default_dug_metal", 0.5), s("default_place_node_metal", 0.5)});
}
NodeSounds& node_sound_water_defaults(NodeSounds& t) {
    return apply(t, {s("default_water_footstep", 0.2), {}, {}, {}});
}
NodeSounds& node_sound_snow_defaults(NodeSounds& t) {
    return apply(t, {s("default_snow_footstep", 0.2), s("default_snow_footstep", 0.3), s("default_snow_footstep", 0.3), s("default_place_node", 1.0)});
}

// Inside the generated function the call has an argument, so it picks the overload taking a
// reference and not the function itself.
#define TESSERA_NEW_TABLE(fn) \
    NodeSounds fn() {         \
        NodeSounds t;         \
        fn(t);                \
        return t;             \
    }
TESSERA_NEW_TABLE(node_sound_defaults)
TESSERA_NEW_TABLE(node_sound_stone_defaults)
TESSERA_NEW_TABLE(node_sound_dirt_defaults)
TESSERA_NEW_TABLE(node_sound_sand_defaults)
TESSERA_NEW_TABLE(node_sound_gravel_defaults)
TESSERA_NEW_TABLE(node_sound_wood_defaults)
TESSERA_NEW_TABLE(node_sound_leaves_defaults)
TESSERA_NEW_TABLE(node_sound_glass_defaults)
TESSERA_NEW_TABLE(node_sound_metal_defaults)
TESSERA_NEW_TABLE(node_sound_water_defaults)
TESSERA_NEW_TABLE(node_sound_snow_defaults)
#undef TESSERA_NEW_TABLE

}  // namespace tessera::default_
