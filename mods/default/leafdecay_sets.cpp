/*
 * Holds the table of trunk and leaf sets and registers them for decay with radii that suit the map
 * generator. The generator's name picks one of two radius columns, the resulting definitions are
 * kept in the table, and each then goes through the register_leafdecay member. That member must
 * already be filled, since calling an empty std::function throws.
 */
#include "engine/core/settings.h"
#include "engine/mapgen/mapgen.h"
#include "engine/server/server.h"
#include "mods/default/default.h"
#include "mods/default/loaders.h"

namespace tessera::default_ {

namespace {

struct SetRow {
    std::vector<std::string> trunks;
    std::vector<std::string> leaves;
    int radius_v6;  // the "v6" generator's trees are shaped differently
    int radius;
};

const std::vector<SetRow>& set_rows() {
    // trunks                            leaves                                         v6  other
    static const std::vector<SetRow> rows = {
        {{"default:tree"}, {"default:apple", "default:leaves"}, 2, 3},
        {{"default:jungletree"}, {"default:jungleleaves"}, 3, 2},
        {{"default:pine_tree"}, {"default:pine_needles"}, 3, 3},
        {{"default:acacia_tree"}, {"default:acacia_leaves"}, 2, 2},
        {{"default:aspen_tree"}, {"default:aspen_leaves"}, 3, 3},
        {{"default:bush_stem"}, {"default:bush_leaves"}, 1, 1},
        {{"default:acacia_bush_stem"}, {"default:acacia_bush_leaves"}, 1, 1},
        {{"default:pine_bush_stem"}, {"default:pine_bush_needles"}, 1, 1},
    };
    // Built on the first call and kept until the program ends, so the reference stays valid.
    return rows;
}

}  // namespace

std::vector<LeafdecayDef> leafdecay_sets_for(const std::string& mg_name) {
    // An exact match: "v6" gives default:tree radius 2 and default:jungletree 3, while "v7" or
    // "V6" gives 3 and 2.
    const bool v6 = mg_name == "v6";
    std::vector<LeafdecayDef> out;
    for (const SetRow& row : set_rows())
        out.push_back({row.trunks, row.leaves, v6 ? row.radius_v6 : row.radius});
    return out;
}

void load_leafdecay_sets(Default& d) {
    Server& s = d.server();
    const std::string mg_name = s.mapgen().get_mapgen_setting("mg_name").value_or("");
    d.leafdecay_sets = leafdecay_sets_for(mg_name);
    for (const LeafdecayDef& def : d.leafdecay_sets) d.register_leafdecay(def);
}

}  // namespace tessera::default_
