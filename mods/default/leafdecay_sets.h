#pragma once
// The trunk and leaf sets that decay.
// Part of the `default` table (see default.h).
#include <vector>

#include "mods/default/leafdecay.h"

namespace tessera::default_ {

struct LeafdecaySets {
    // The sets registered while loading, in registration order (their radii follow the
    // `mg_name` setting read then).
    std::vector<LeafdecayDef> leafdecay_sets;
};

// The eight sets for a map-generator kind: apple and jungle tree first (their radii depend
// on it), then the six fixed rows.
std::vector<LeafdecayDef> leafdecay_sets_for(const std::string& mg_name);

}  // namespace tessera::default_
