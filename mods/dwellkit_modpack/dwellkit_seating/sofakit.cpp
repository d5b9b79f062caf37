/*
 * Supplies what the sofas need at placement, a test for free cells on the right and a turn that
 * keeps the colour, along with the old node names the load actions look for.
 */
#include <cmath>
#include <numbers>

#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_seating/dwellkit_seating.h"

namespace tessera::dwellkit_seating {

// These words are the endings of node names stored in older worlds, so changing one stops its
// seats from being found. Each must also be a palette colour or be renamed in convert_seat(), or
// the seat stays unconverted.
const std::vector<std::string> Sofakit::colors = {
    "black",   "brown",  "blue", "cyan", "dark_grey", "dark_green", "green", "grey",
    "magenta", "orange", "pink", "red",  "violet",    "white",      "yellow"};

Sofakit::Sofakit(Server& server) : s_(server) {
    for (const std::string& c : colors) {
        old_static_longsofas.push_back("sofakit:longsofa_" + c);
        old_static_sofas.push_back("sofakit:sofa_" + c);
        old_static_armchairs.push_back("sofakit:armchair_" + c);
    }
}

bool Sofakit::check_right(Pos pos, int fdir, bool long_, const ObjectRef& placer) const {
    // Keeps the table lookup below within its four entries.
    if (fdir < 0 || fdir > 3) fdir = 0;
    const Pos step = fdir_to_right[static_cast<size_t>(fdir)];
    const std::string name = placer.get_player_name();
    // Only plain air is room: a plant there would be hidden under the sofa's far end.
    auto refused = [&](Pos cell, const char* owned) {
        if (s_.world().get_node(cell).name != "air") return true;
        if (s_.routines().is_protected(cell, name)) {
            s_.chat().send_player(name, S(owned));
            return true;
        }
        return false;
    };
    if (refused(pos + step, long_ ? "Someone else owns the spot where the middle or far end goes!"
                                  : "Someone else owns the spot where the other end goes!"))
        return false;
    // The second cell is tested only once the first is free, so at most one ownership message is
    // sent. With facing 1, a long sofa at (5, 0, 5) tests (5, 0, 4), then (5, 0, 3).
    if (long_ && refused(pos + step + step, "Someone else owns the spot where the other end goes!"))
        return false;
    return true;
}

void Sofakit::fix_sofa_rotation_nsew(Pos pos, const ObjectRef& placer, const ItemStack&,
                                     const PointedThing&) const {
    Node node = s_.world().get_node(pos);
    // Clears the three side bits: param2 44 leaves 40, to which the new side is added.
    const int colour = node.param2 - node.param2 % 8;
    // The older look-yaw reading (h + pi/2) less 1.5.
    const double a = placer.get_look_horizontal() + std::numbers::pi / 2 - 1.5;
    const int side = dir_to_wallmounted(Vec3{-std::sin(a), 0, std::cos(a)});
    node.param2 = static_cast<uint8_t>(side + colour);
    s_.world().swap_node(pos, node);
}

}  // namespace tessera::dwellkit_seating
