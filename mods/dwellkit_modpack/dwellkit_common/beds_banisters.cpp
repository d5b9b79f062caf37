/*
 * Placing rules for beds and banisters, pieces whose kind depends on what stands beside them.
 * bed_expansion() works on a bed that is already in the world, so refusing a new one means
 * removing it again, while place_banister() decides everything before it sets its node. Both check
 * room and protection before they write, and read neighbours through known_node(), which gives
 * nothing for cells it cannot tell. unextend_bed() turns the lower bed of a bunk back into a
 * regular one.
 */
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/ui/chat.h"
#include "engine/world/world.h"
#include "mods/dwellkit_modpack/dwellkit_common/dwellkit.h"
#include "mods/dwellkit_modpack/dwellkit_common/placement_cells.h"

namespace tessera::dwellkit_common {

namespace {

// The part of a bed's name that is exchanged for its other forms: "dwellkit:bed_regular" becomes
// "dwellkit:bed_kingsize" or "dwellkit:bed_extended".
constexpr std::string_view REGULAR = "_regular";

// `name` with its first `from` replaced by `to` (unchanged when it has none).
std::string replaced(std::string name, std::string_view from, std::string_view to) {
    if (size_t at = name.find(from); at != std::string::npos) name.replace(at, from.size(), to);
    return name;
}

// `first` occurs in the name, and `then` after it.
bool contains_in_order(std::string_view name, std::string_view first, std::string_view then) {
    const size_t at = name.find(first);
    // The npos test must come first, because the second search starts at an offset computed from
    // `at`.
    return at != std::string_view::npos &&
           name.find(then, at + first.size()) != std::string_view::npos;
}

// What a neighbour cell holds, for the banister rules; "" for unloaded cells and unknown kinds,
// which never count as banisters.
struct Around {
    // Held by reference, so an Around is for use within one call.
    Server& s;
    std::string name(Pos p) const {
        std::optional<Node> n = known_node(s, p);
        return n ? n->name : std::string();
    }
    bool right_diagonal(Pos p) const {
        return contains_in_order(name(p), "banister_", "_diagonal_right");
    }
    bool left_diagonal(Pos p) const {
        return contains_in_order(name(p), "banister_", "_diagonal_left");
    }
    // Accepts a slope to either side, for callers that just need to know that a sloping banister
    // is there.
    bool diagonal(Pos p) const {
        return contains_in_order(name(p), "dwellkit:banister_", "_diagonal");
    }
};

}  // namespace

// With trybunks false, `pos` holds a bed just placed, which may merge with a regular bed beside it
// into a kingsize one. With trybunks true, it holds a standing bed that gets a second one on top.
// Returns true when the headboard's cell is refused; false covers success as well as nothing to
// do.
bool Dwellkit::bed_expansion(Pos pos, const ObjectRef& placer, ItemStack& stack,
                             const PointedThing&, bool trybunks) {
    Server& s = server();
    World& w = s.world();
    const std::optional<Node> bed = known_node(s, pos);
    if (!bed) return false;
    // The low three bits are the wall side: param2 35 gives 35 % 8 = 3. The higher bits are
    // ignored here but travel along in bed->param2 below.
    const int side = bed->param2 % 8;
    // A bed without a horizontal wall side has no headboard direction.
    if (!wall_fdir_to_fwd[side]) return false;
    const std::string player = placer.get_player_name();
    const Pos headboard = pos + *wall_fdir_to_fwd[side];

    const bool placing = !trybunks;
    auto refuse = [&](std::string_view text) {
        s.chat().send_player(player, S(text));
        // A bed just placed is taken back out of the world; a bed that was to become a bunk stood
        // there before and stays.
        if (placing) w.set_node(pos, Node{"air", 0, 0});
        return true;
    };
    if (!buildable(s, headboard))
        return refuse("Not enough room - the space for the headboard is occupied!");
    if (s.routines().is_protected(headboard, player))
        return refuse("Someone already owns the spot where the headboard goes.");
    // A cell that can be built over may still hold something. It is cleared because the headboard
    // gets no node of its own.
    w.set_node(headboard, Node{"air", 0, 0});

    if (placing) {
        const std::string kingsize = replaced(bed->name, REGULAR, "_kingsize");
        const Pos left = pos + *wall_fdir_to_left[side];
        const Pos right = pos + *wall_fdir_to_right[side];
        // Needs the very same name, so a kingsize bed or one of another kind is never merged, and
        // a neighbour in a protected cell is left alone.
        auto regular_bed = [&](Pos p) {
            const std::optional<Node> n = known_node(s, p);
            return n && n->name == bed->name && !s.routines().is_protected(p, player);
        };
        // The kingsize node always ends up in the left of the two cells: a partner on the left is
        // converted and the new bed removed, a partner on the right is removed and the new bed
        // converted. With partners on both sides just the left one merges. The new bed's param2 is
        // used either way.
        if (regular_bed(left)) {
            w.set_node(pos, Node{"air", 0, 0});
            w.swap_node(left, Node{kingsize, 0, bed->param2});
        } else if (regular_bed(right)) {
            w.set_node(right, Node{"air", 0, 0});
            w.swap_node(pos, Node{kingsize, 0, bed->param2});
        }
        return false;
    }

    // A bunk needs free cells above both the foot and the headboard; failing that, nothing more
    // changes and the stack stays whole.
    if (free_cell(s, pos.above(), placer) && free_cell(s, headboard.above(), placer)) {
        w.swap_node(pos.above(), Node{bed->name, 0, bed->param2});
        // The lower bed takes the "_extended" form and keeps its param2, so the two stay aligned.
        w.swap_node(pos, Node{replaced(bed->name, REGULAR, "_extended"), 0, bed->param2});
        stack.take_item(1);
    }
    return false;
}

// `pos` is the upper bed's cell. The bed below keeps param1 and param2, so its direction stays the
// same; any other node there is left untouched.
void Dwellkit::unextend_bed(Pos pos) {
    World& w = server().world();
    const std::optional<Node> below = known_node(server(), pos.below());
    if (below && below->name == "dwellkit:bed_extended")
        w.swap_node(pos.below(), Node{"dwellkit:bed_regular", below->param1, below->param2});
}

// Places one banister, choosing between sloping and level from the cells around it. The clicked
// node gets its say first, then room and protection are checked, then the kind is chosen. The item
// is taken only after the node has been set, so a refusal costs nothing.
ItemStack Dwellkit::place_banister(ItemStack stack, const ObjectRef& placer,
                                   const PointedThing& pt) {
    Server& s = server();
    World& w = s.world();
    if (auto answer = rightclick_first(s, stack, placer, pt)) return *answer;
    std::optional<Pos> found = target_cell(s, pt);
    // A target that cannot be built over is refused as silently as a two-cell piece's.
    if (!found || !buildable(s, *found)) return stack;
    Pos target = *found;

    const int f = look_facing(placer);
    const int64_t colour = stack.meta().get_int("palette_index");
    const std::string player = placer.get_player_name();
    // The piece takes up one node but also needs the cell above, so both cells are checked for
    // room and for protection.
    if (!buildable(s, target.above())) {
        s.chat().send_player(player, S("Not enough room - the upper space is occupied!"));
        return stack;
    }
    if (s.routines().is_protected(target.above(), player) ||
        s.routines().is_protected(target, player)) {
        s.chat().send_player(player, S("Someone already owns that spot."));
        return stack;
    }

    // L, R and F point left, right and forward as the player looks. In the names below, a final A
    // is one cell higher and a final B one cell lower. They are all computed from the first
    // target, so moving the target later does not shift them.
    const Pos L = fdir_to_left[f], R = fdir_to_right[f], F = fdir_to_fwd[f], UP{0, 1, 0};
    const Pos B = target - UP, Lc = target + L, Rc = target + R, LB = Lc - UP, RB = Rc - UP;
    const Pos FW = target + F, LF = target + L + F, RF = target + R + F;
    const Pos LFA = LF + UP, RFA = RF + UP, LFB = LF - UP, RFB = RF - UP;
    const Around at{s};
    auto is_free = [&](Pos p) { return free_cell(s, p, placer); };

    const std::string held = stack.name();
    std::string kind = held;
    int facing = f;
    bool followed = false;
    // Continues a sloping banister on the level: "x_diagonal_left" becomes "x_horizontal", so the
    // kind comes from the neighbour and not from the held item. `facing` takes the neighbour's
    // whole param2, colour bits included, which is why the sum further down can leave the byte.
    auto follow = [&](Pos n, bool move_to_front) {
        const std::string name = at.name(n);
        kind = name.substr(0, name.find("_diagonal_")) + "_horizontal";
        facing = w.get_node(n).param2;
        followed = true;
        if (move_to_front) target = FW;
    };
    // The first match wins, so the order matters. A slope is chosen to carry on one that lies a
    // step lower, or when the upper cell diagonally ahead is not free; if both of those are
    // blocked, the right slope is taken. After that come level pieces, looking at lower neighbours
    // before those at the same height.
    if ((at.right_diagonal(LB) && is_free(B)) || !is_free(RFA))
        kind = replaced(held, "_horizontal", "_diagonal_right");
    else if ((at.left_diagonal(RB) && is_free(B)) || !is_free(LFA))
        kind = replaced(held, "_horizontal", "_diagonal_left");
    else if (at.diagonal(LB))
        follow(LB, false);
    else if (at.diagonal(RB))
        follow(RB, false);
    else if (at.diagonal(LFB) && is_free(FW))
        follow(LFB, true);
    else if (at.diagonal(RFB) && is_free(FW))
        follow(RFB, true);
    else if (at.diagonal(Lc))
        follow(Lc, false);
    else if (at.diagonal(Rc))
        follow(Rc, false);
    else if (at.diagonal(LF) && is_free(FW))
        follow(LF, true);
    else if (at.diagonal(RF) && is_free(FW))
        follow(RF, true);

    // Sneaking swaps the slope, and level pieces stay as they are. The `else` matters: with two
    // separate tests the second would undo the first.
    if (Routines::is_sneaking(placer)) {
        if (kind.find("_diagonal_left") != std::string::npos)
            kind = replaced(kind, "_diagonal_left", "_diagonal_right");
        else if (kind.find("_diagonal_right") != std::string::npos)
            kind = replaced(kind, "_diagonal_right", "_diagonal_left");
    }

    int64_t param2 = facing + colour;
    // A followed banister's own colour plus the held one leaves the byte: its facing bits
    // stay and the held colour alone counts.
    if (followed && (param2 < 0 || param2 > 255)) param2 = (facing & 0x1f) + colour;
    if (!w.set_node(target, Node{kind, 0, static_cast<uint8_t>(param2)})) return stack;
    stack.take_item(1);
    return stack;
}

}  // namespace tessera::dwellkit_common
