#include "mods/default/default.h"
#include "mods/default/loaders.h"

namespace tessera::default_ {

void load_world_rules(Default&) {}

}  // namespace tessera::default_
