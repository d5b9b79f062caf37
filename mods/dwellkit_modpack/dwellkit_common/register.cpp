/*
 * Turns a furniture definition into a registered block kind. register_ fills defaults into a
 * working copy, has handle_inventory add the storage callbacks, wraps on_construct for the
 * infotext and lets install_expansion equip pieces that take up a second cell; the registry gets
 * the result. The callbacks run after registration has finished, so they hold copies of the
 * definition's values.
 */
#include <optional>
#include <string>
#include <utility>

#include "engine/content/registry.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/screwdriver/screwdriver.h"

namespace tessera::dwellkit_common {

namespace {

constexpr const char* PREFIX = "dwellkit:";
constexpr const char* PLACEHOLDER = "dwellkit:expansion_placeholder";

// Removes the cell's block when it is the expansion's second kind (or the old placeholder).
void remove_second_cell(World& w, Pos cell, const std::string& second) {
    // Comparing the name first leaves a block of some other kind standing in that cell.
    const std::string here = w.get_node(cell).name;
    if (here == second || here == PLACEHOLDER) w.remove_node(cell);
}

// An expansion into "air" counts as a direction when the piece is placed, but leaves nothing to
// remove when it is dug.
bool names_a_block(const std::optional<std::string>& v) {
    return v && *v != "air";
}

}  // namespace

void Dwellkit::register_(const std::string& name, const FurnitureDef& def) {
    FurnitureDef work = def;

    // A mesh wins over a node box: a "normal" piece that has both becomes "mesh".
    if (work.drawtype == "normal") {
        if (!work.mesh.empty())
            work.drawtype = "mesh";
        else if (!work.node_box.is_regular())
            work.drawtype = "nodebox";
    }
    if (work.paramtype.empty()) work.paramtype = "light";
    const std::string& dt = work.drawtype;
    const bool unturned =
        dt == "glasslike_framed" || dt == "raillike" || dt == "plantlike" || dt == "firelike";
    if (!unturned && work.paramtype2.empty()) work.paramtype2 = "facedir";

    // The untouched def goes along because the locked twin is built from it; built from work, the
    // twin would get its callbacks wrapped twice.
    handle_inventory(name, work, def);

    if (work.infotext) {
        Server& s = server();
        // The text is written before the inner on_construct runs, so the piece's own callback can
        // still replace it.
        work.on_construct = [&s, text = *work.infotext,
                             next = std::move(work.on_construct)](Pos pos) {
            s.world().get_meta(pos).set_string("infotext", text);
            if (next) next(pos);
        };
    }

    install_expansion(name, work);
    work.expand.reset();
    work.after_unexpand = nullptr;
    work.inventory.reset();

    work.name = std::string(":") + PREFIX + name;
    NodeDef kind = std::move(work);
    server().registry().register_node(std::move(kind));
}

void Dwellkit::install_expansion(const std::string& name, FurnitureDef& work) {
    if (!work.expand) return;
    const Expand ex = *work.expand;
    const int directions =
        int(ex.top.has_value()) + int(ex.right.has_value()) + int(ex.forward.has_value());
    if (directions != 1)
        throw RegistrationError(package_label(server().registry().current_package()) + ": piece " +
                                PREFIX + name +
                                " must expand into exactly one of top, right and forward");

    // Digging finds a sideways second cell from the facing, so a piece turned after placing would
    // no longer point at its other half.
    if (!work.on_rotate)
        work.on_rotate = !work.mesh.empty() && ex.top ? &screwdriver::Screwdriver::rotate_simple
                                                      : &screwdriver::Screwdriver::disallow;

    if (!work.on_place) {
        work.on_place = [this, ex](ItemStack stack, const ObjectRef& placer,
                                   const PointedThing& pt) -> std::optional<ItemStack> {
            // The name is read before the stack is moved into the helper.
            const std::string held = stack.name();
            if (ex.top) return stack_vertically(std::move(stack), placer, pt, held, ex.top);
            if (ex.right) return stack_sideways(std::move(stack), placer, pt, held, ex.right, true);
            return stack_sideways(std::move(stack), placer, pt, held, ex.forward, false);
        };
    }

    if (!work.after_dig_node) {
        work.after_dig_node = [this, ex, after = work.after_unexpand](
                                  Pos pos, const Node& oldnode, const NodeMeta&, const ObjectRef&) {
            World& w = server().world();
            // The cell above is the same for each facing, so it is handled before the facing is
            // looked at.
            if (names_a_block(ex.top)) remove_second_cell(w, pos.above(), *ex.top);
            const int facing = oldnode.param2;
            if (facing > 3) return;
            if (names_a_block(ex.right))
                remove_second_cell(w, pos + fdir_to_right[facing], *ex.right);
            if (names_a_block(ex.forward))
                remove_second_cell(w, pos + fdir_to_fwd[facing], *ex.forward);
            if (after) after(pos);
        };
    }
}

}  // namespace tessera::dwellkit_common
