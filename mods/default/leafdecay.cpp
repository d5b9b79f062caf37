#include "mods/default/default.h"
#include "mods/default/loaders.h"

namespace tessera::default_ {

void load_leafdecay(Default&) {}

}  // namespace tessera::default_
