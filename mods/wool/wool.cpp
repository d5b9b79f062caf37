/*
 * Walks the dye package's colour list once at load and, for each row, registers a wool block and a
 * shapeless recipe that makes it, then adds two aliases for colour names outside that scheme.
 */
#include "mods/wool/wool.h"

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "mods/default/sounds.h"
#include "mods/dye/dye.h"

namespace tessera::wool {

void Wool::load() {
    Server& s = game().server();
    Registry& reg = s.registry();
    for (const dye::DyeColour& row : game().get<dye::Dye>().dyes) {
        NodeDef def;
        def.name = "wool:" + row.name;
        def.description = S(row.word + " Wool");
        def.tiles = {"wool_" + row.name + ".png"};
        def.is_ground_content = false;
        def.groups = {{"snappy", 2},
                      {"choppy", 2},
                      {"oddly_breakable_by_hand", 3},
                      {"flammable", 3},
                      {"wool", 1}};
        def.sounds = default_::node_sound_defaults();
        reg.register_node(std::move(def));
        // The second ingredient is any member of group wool, which the blocks above all join, so
        // wool that is already dyed can be dyed again.
        s.crafting().register_shapeless("wool:" + row.name,
                                        {"group:dye,color_" + row.name, "group:wool"});
    }
    reg.register_alias("wool:dark_blue", "wool:blue");
    reg.register_alias("wool:gold", "wool:yellow");
}

}  // namespace tessera::wool
