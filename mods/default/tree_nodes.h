#pragma once
// Trunks, wood, leaves, saplings and fruit.
// Part of the `default` table (see default.h).
//
// These kinds publish no fields of their own; the helpers below are shared with the bush
// kinds of plants.cpp, which behave as the tree saplings and leaves do.
#include <functional>
#include <string>

#include "engine/content/definitions.h"
#include "engine/core/pos.h"

namespace tessera::default_ {

class Default;

struct TreeNodes {};

// Seconds a grown sapling, a picked apple and picked blueberries wait before their first
// timer expiry (whole numbers, both ends included).
inline constexpr int GROWTH_TIMER_MIN = 300;
inline constexpr int GROWTH_TIMER_MAX = 1500;

// One sapling kind. Its place callback hands the growth volume (corners as offsets from the
// sapling's cell) and the check interval to `sapling_on_place`.
struct SaplingRow {
    const char* name;
    const char* description;
    const char* texture;
    int flammable;
    double box_half_width;  // pointing box: (-w, -0.5, -w) to (w, top, w)
    double box_top;
    Pos growth_min;
    Pos growth_max;
    int interval;
};

// The registration record of a sapling kind: a walk-through plant cross whose construct
// starts the growth timer, whose timer callback is `d.grow_sapling` and whose place callback
// is `d.sapling_on_place`, both looked up in the table at each call.
NodeDef sapling_def(Default& d, const SaplingRow& row);

// After-place callback of leaf kinds: `d.after_place_leaves` as it stands at each call.
std::function<bool(Pos, const ObjectRef&, ItemStack&, const PointedThing&)> leaf_marker(
    Default& d);

// Starts the block timer at `pos` with a whole number of seconds drawn from lo..hi.
void start_random_timer(Default& d, Pos pos, int lo, int hi);

// A drop of exactly one item: `rare` with chance 1 in `rarity`, otherwise `common`.
DropSpec chance_list(std::string rare, int rarity, std::string common);

// The pointing box (-w, -0.5, -w) to (w, top, w).
NodeBox plant_box(double half_width, double top);

}  // namespace tessera::default_
