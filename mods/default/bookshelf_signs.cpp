#include "mods/default/default.h"
#include "mods/default/loaders.h"

namespace tessera::default_ {

void load_bookshelf_signs(Default&) {}

}  // namespace tessera::default_
