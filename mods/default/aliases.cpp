#include "engine/content/registry.h"
#include "engine/server/server.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"

namespace tessera::default_ {

// Older item names that other packages still name, mapped to the current kinds.
void load_aliases(Default& d) {
    Registry& reg = d.server().registry();
    // old name               current kind
    reg.register_alias("default:ladder", "default:ladder_wood");
    reg.register_alias("default:sign_wall", "default:sign_wall_wood");
}

}  // namespace tessera::default_
