/*
 * Carries a dye's colour through the life of a coloured piece. Recipes stamp the index from lookup
 * into the output's stack metadata, and digging reads it back from the node's param2 into the
 * drops. The two wall-side methods replace the low three bits of that byte and leave the colour
 * above them alone. Recipes and drops share one helper for the metadata, so crafted and dug pieces
 * of a colour are marked alike.
 */
#include "mods/palettor/palettor.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/drops.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/pos.h"
#include "engine/objects/object_ref.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"

namespace tessera::palettor {

namespace {

// Wall side of a piece whose front faces a placer looking along facing 0 to 3: the framework's
// wall-side tables put its forward (the placer's look) there.
constexpr int SIDE_FOR_FACING[4] = {3, 4, 2, 5};

// The reverse of the table above; a side outside 2 to 5, such as floor or ceiling, gives -1.
int facing_of_side(int side) {
    for (int f = 0; f < 4; ++f)
        if (SIDE_FOR_FACING[f] == side) return f;
    return -1;
}

// Puts `index` into the stack's metadata; index 0 is the neutral colour and stays unwritten,
// so that such stacks merge with uncoloured ones.
ItemStack coloured(ItemStack stack, int index) {
    if (index != 0) stack.meta().set_int("palette_index", index);
    return stack;
}

}  // namespace

Palettor::Palettor(Game& game) : Package(game) {}

std::optional<PaletteIndex> Palettor::getpaletteidx(const std::string& dye,
                                                    const std::string& palette) {
    std::optional<PaletteIndex> found = lookup(dye, palette);
    // The set is touched only when the lookup fails, and emplace reports true just for the first
    // time a pair of dye and palette is seen.
    if (!found && warned_.emplace(dye, palette).second)
        server().log().warning("palettor: the dye \"" + dye + "\" has no colour in the palette \"" +
                               palette + "\"");
    return found;
}

void Palettor::on_construct(Pos pos) {
    World& w = server().world();
    if (w.def_at(pos).paramtype2 == "color") w.get_meta(pos).set_string("palette", "ext");
}

bool Palettor::on_dig(Pos pos, const Node& node, const ObjectRef& digger) {
    Server& s = server();
    Routines& r = s.routines();
    const NodeDef* def = s.registry().find_node(node.name);
    // Empty for an unregistered node; otherwise the part of param2 that palette_bits takes as
    // colour for this paramtype2.
    const std::optional<int> colour = def ? palette_bits(def->paramtype2, node.param2) : std::nullopt;
    // With no colour, or the neutral one, there is nothing to hand on and the plain dig is enough.
    if (!colour || *colour == 0) return r.node_dig(pos, node, digger);

    // The drops of this dig alone pass through the colouring; the routine is put back after.
    auto saved = r.handle_node_drops;
    // The lambda holds its own copy of the earlier routine; calling through r.handle_node_drops
    // instead would call itself without end.
    r.handle_node_drops = [&s, def, index = *colour, saved](Pos p, const std::vector<ItemStack>& drops,
                                                            const ObjectRef& d) {
        std::vector<ItemStack> out = drops;
        for (ItemStack& stack : out) {
            const NodeDef* kind = s.registry().find_node(stack.name());
            // An index means the same colour only under the same mode and palette, so other drops
            // stay as they are. A drop that already has an index keeps it.
            if (kind && kind->paramtype2 == def->paramtype2 && kind->palette == def->palette &&
                !stack.meta().contains("palette_index"))
                stack = coloured(std::move(stack), index);
        }
        saved(p, out, d);
    };
    using DropRoutine = decltype(saved);
    // The destructor restores the routine on return and also when node_dig throws. It refers to
    // the local saved, which is declared earlier and so still exists when the destructor runs.
    struct Restore {
        Routines& routines;
        DropRoutine& previous;
        ~Restore() { routines.handle_node_drops = std::move(previous); }
    } restore{r, saved};
    return r.node_dig(pos, node, digger);
}

bool Palettor::fix_rotation(Pos pos, const ObjectRef& placer, ItemStack&, const PointedThing&) {
    World& w = server().world();
    const Node n = w.get_node(pos);
    // The mask keeps the facing within the four table entries; a placer that is no longer valid
    // counts as facing 0.
    const int facing = placer.is_valid() ? dir_to_facedir(placer.get_look_dir()) & 3 : 0;
    // The old side must be cleared before the new one is set: 0x69 at facing 2 becomes 0x68 | 2 =
    // 0x6A.
    w.swap_node(pos, Node{n.name, n.param1, uint8_t((n.param2 & ~7) | SIDE_FOR_FACING[facing])});
    return false;
}

RotateAnswer Palettor::rotate_horizontal(Pos pos, const Node& node, const ObjectRef&, int, int) {
    const int f = facing_of_side(node.param2 & 7);
    // Sides go 3, 4, 2, 5 and back to 3; a piece on no horizontal side starts at 3.
    const int side = SIDE_FOR_FACING[f < 0 ? 0 : (f + 1) % 4];
    server().world().swap_node(pos, Node{node.name, node.param1, uint8_t((node.param2 & ~7) | side)});
    return RotateAnswer::Handled;
}

void Palettor::generate_split_palette_nodes(const std::string& kind, const NodeDef& def,
                                            const std::string& drop) {
    for (const std::string& hue : split_hues()) {
        // A fresh copy per hue, so callbacks and groups of the base definition carry over to the
        // variant.
        NodeDef variant = def;
        variant.name = ":" + kind + "_" + hue;
        variant.paramtype2 = "colorfacedir";
        variant.palette = "palettor_palette_" + hue + "s.png";
        variant.groups["not_in_creative_inventory"] = 1;
        variant.drop = drop.empty() ? DropSpec{} : DropSpec::item(drop);
        server().registry().register_node(std::move(variant));
    }
}

void Palettor::register_color_craft(const ColorCraft& craft) {
    Server& s = server();
    // Tested before the loop, so a refused recipe registers nothing.
    if (craft.type != "shapeless")
        throw RegistrationError(package_label(s.registry().current_package()) +
                                ": colour recipe of " + craft.neutral_node + " has the type \"" +
                                craft.type + "\"; only \"shapeless\" is made");
    // Covers the dye items known at this moment; a dye registered after the call gets no recipe.
    for (const ItemDef* dye : s.registry().all_items()) {
        if (dye->group("dye") == 0) continue;
        // Uses lookup and not getpaletteidx: a palette may lack a dye, as the wall-side one lacks
        // lime, and that should not fill the log.
        const std::optional<PaletteIndex> at = lookup(dye->name, craft.palette);
        if (!at) continue;
        const std::string output =
            craft.output.empty() ? craft.output_prefix + at->hue + craft.output_suffix : craft.output;
        std::vector<std::string> items;
        for (const std::string& word : craft.recipe)
            items.push_back(word == "NEUTRAL_NODE" ? craft.neutral_node
                            : word == "MAIN_DYE"   ? dye->name
                                                   : word);
        // The item string takes the metadata along, so the crafted stack already holds its index.
        s.crafting().register_shapeless(coloured(ItemStack(output), at->index).to_string(),
                                        std::move(items));
    }
}

}  // namespace tessera::palettor
