/*
 * Runs the package's registrations in a fixed order and supplies the lookup that the shape steps
 * use. The order matters because that lookup finds only what is already in the registry, so a
 * shape registered before its block would end the load.
 */
#include "mods/vyl_plus/vyl_plus.h"

#include "engine/content/craft.h"
#include "engine/content/registry.h"
#include "engine/server/server.h"

namespace tessera::vyl_plus {

void VylPlus::load() {
    register_blocks();
    register_stairs();
    register_walls_fences();
    register_panes();
    register_doors();
    register_ladders();
    // Step 10 holds additions for packages this game does not have.
    server().crafting().register_shaped("vyl_plus:ice_brick 4", {{"default:ice", "default:ice"},
                                                                 {"default:ice", "default:ice"}});
    register_aliases();
}

const NodeDef& VylPlus::material(const std::string& name) const {
    const Registry& reg = server().registry();
    const NodeDef* def = reg.find_node(name);
    // A definition whose own name differs from the one asked for counts as absent too, so a shape
    // derives only from a kind registered under exactly this name.
    if (!def || def->name != name)
        throw RegistrationError(package_label("vyl_plus") + " cannot derive shapes from \"" + name +
                                "\": no such block kind");
    return *def;
}

}  // namespace tessera::vyl_plus
