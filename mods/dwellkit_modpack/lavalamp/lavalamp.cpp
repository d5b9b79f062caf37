/*
 * Builds one base node definition, derives a lit and an unlit lamp from it, and lets a right-click
 * swap one for the other. The lamp's colour is kept in param2 as an index into a palette, so
 * switching, dropping and converting must each carry it along. At load it also registers a block
 * modifier whose action passes older per-colour lamps to convert, which reads the colour out of
 * the node name.
 */
#include "mods/dwellkit_modpack/lavalamp/lavalamp.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/content/registry.h"
#include "engine/env/env.h"
#include "engine/host/game.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/default/sounds.h"
#include "mods/palettor/palettor.h"

namespace tessera::lavalamp {

namespace {

constexpr const char* LIT = "lavalamp:lavalamp";
constexpr const char* UNLIT = "lavalamp:lavalamp_off";
const std::string WHITE = "#ffffff";

Tile tinted(std::string name, std::string colour) {
    Tile t(std::move(name));
    t.color = std::move(colour);
    return t;
}

}  // namespace

void Lavalamp::load() {
    palettor::Palettor& pal = game().get<palettor::Palettor>();
    Registry& reg = server().registry();
    NodeDef base;
    base.drawtype = "mesh";
    base.mesh = "lavalamp.obj";
    base.paramtype = "light";
    base.paramtype2 = "color";
    base.palette = "palettor_palette_extended.png";
    base.sunlight_propagates = true;
    base.walkable = false;
    base.selection_box.type = "fixed";
    base.selection_box.fixed = {{-0.25, -0.5, -0.25, 0.25, 0.5, 0.25}};
    base.sounds = default_::node_sound_glass_defaults();
    // pal refers to the package object itself, not to a local of load, so this callback may run
    // long after load has returned, as long as that package lives.
    base.on_construct = [&pal](Pos p) { pal.on_construct(p); };
    base.groups = {{"snappy", 2}, {"cracky", 3}, {"oddly_breakable_by_hand", 3}};
    // Anybody may switch a lava lamp: no protection query.
    const auto switch_to = [this](const char* other) {
        // other is copied as a bare pointer. That works because LIT and UNLIT are string literals
        // that last for the whole run; a pointer into a temporary string would dangle by the time
        // of the click.
        return [this, other](Pos p, const Node& n, const ObjectRef&, ItemStack held,
                             const PointedThing&) -> std::optional<ItemStack> {
            // Copying param2 keeps the colour: a lamp at palette index 5 is still at 5 after the
            // switch.
            server().world().swap_node(p, Node{other, n.param1, n.param2});
            return held;
        };
    };

    NodeDef lit = base;
    lit.name = LIT;
    lit.description = S("Lava Lamp/Light");
    lit.light_source = 14;
    // Set on the lit copy only; base stays unchanged, so the unlit lamp made from it below lacks
    // this group.
    lit.groups["plt_param2_colorable"] = 1;
    lit.tiles = {tinted("lavalamp_metal.png", WHITE), tinted("lavalamp_lamp_liquid.png", WHITE)};
    Tile lava("lavalamp_lamp_anim.png");
    lava.animation_frame_width = lava.animation_frame_height = 40;
    lava.animation_length = 6.0;
    lit.overlay_tiles = {Tile(""), lava};
    lit.use_texture_alpha = "blend";
    lit.inventory_image = "lavalamp_lamp_inv.png";
    lit.on_dig = [&pal](Pos p, const Node& n, const ObjectRef& digger) {
        return pal.on_dig(p, n, digger);
    };
    lit.on_rightclick = switch_to(UNLIT);
    reg.register_node(std::move(lit));

    NodeDef off = base;
    off.name = UNLIT;
    off.description = S("Lava Lamp/Light (off)");
    off.groups["not_in_creative_inventory"] = 1;
    off.tiles = {tinted("lavalamp_metal.png", WHITE), Tile("lavalamp_lamp_off.png")};
    off.drop.kind = DropSpec::Kind::Table;
    // The unlit lamp has no on_dig of its own. Its drop table yields the lit item instead, with
    // the colour inherited.
    off.drop.items = {DropEntry{.items = {LIT}, .inherit_color = true}};
    off.on_rightclick = switch_to(LIT);
    reg.register_node(std::move(off));

    for (const char* colour : {"red", "orange", "yellow", "green", "blue", "violet"}) {
        // Six colours with two names each give twelve entries, and they must all be in the list
        // before it is handed to the modifier below.
        old_static_nodes.push_back(std::string("lavalamp:") + colour);
        old_static_nodes.push_back(std::string("lavalamp:") + colour + "_off");
    }
    server().env().register_lbm(
        {.name = "lavalamp:convert",
         .label = "Convert the older lava lamps",
         .nodenames = old_static_nodes,
         .action = [this](Pos p, const Node& n, double) { convert(p, n); }});
}

void Lavalamp::convert(Pos pos, const Node& node) {
    std::string colour;
    // A substring search, so "lavalamp:red_off" gives "red" just as "lavalamp:red" does, and both
    // become lit lamps. No colour name here contains another, so the order of the list does not
    // matter.
    for (const char* c : {"red", "orange", "yellow", "green", "blue", "violet"})
        if (node.name.find(c) != std::string::npos) {
            colour = c;
            break;
        }
    // A name without a known colour leaves the node as it is.
    if (colour.empty()) return;
    const std::string dye = "palettor:" + colour;
    const std::optional<palettor::PaletteIndex> at =
        game().get<palettor::Palettor>().getpaletteidx(dye, "extended");
    World& w = server().world();
    // A dye that the extended palette does not know falls back to index 0.
    w.set_node(pos, Node{LIT, 0, uint8_t(at ? at->index : 0)});
    // Written once the new node stands, and it names the dye even when the index fell back to 0.
    w.get_meta(pos).set_string("dye", dye);
}

}  // namespace tessera::lavalamp
