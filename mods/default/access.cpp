#include "mods/default/default.h"
#include "mods/default/loaders.h"

namespace tessera::default_ {

void load_access(Default&) {}

}  // namespace tessera::default_
