/*
 * Carries out one item move between two inventory slots and keeps the player's craft preview in
 * step with the grid. move_item opens both locations and checks the slots, then move_between picks
 * the course: crafting when the source is the preview, otherwise a merge, a swap or a handover to
 * a slot that swallows. Guards are asked before the stacks are written and notices follow the
 * writes. Across two inventories the take and put callbacks are used, within one only the move
 * callbacks. The returned count is what moved, 0 for a refusal.
 */
#include "engine/server/inventory_moves.h"

#include <algorithm>
#include <memory>

#include "engine/content/craft.h"
#include "engine/content/inventory.h"
#include "engine/content/registry.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/inventory_access.h"
#include "engine/server/player_actions.h"
#include "engine/server/server.h"

namespace tessera {

namespace {

// One end of a move: the inventory, the list and the slot.
struct Slot {
    // Both references are borrowed from move_item's locals and arguments, so a Slot is good only
    // for the duration of that call.
    InventoryAccess& access;
    const std::string& list;
    int index;

    Inventory& inv() const { return access.inventory(); }
    // A negative index would wrap to a huge number here; in_list rules that out before a slot is
    // used.
    size_t at() const { return static_cast<size_t>(index); }
    // Returns a copy: changing it does nothing to the inventory until set writes it back.
    ItemStack get() const { return inv().get_stack(list, at()); }
    void set(const ItemStack& stack) const { inv().set_stack(list, at(), stack); }
    bool is_player_list(std::string_view name) const { return access.is_player() && list == name; }
};

// How many of `stack` the slot's put guard lets in.
int put_allowed(const Slot& slot, const ItemStack& stack, const ObjectRef& player) {
    const int want = static_cast<int>(stack.count());
    const auto answer = slot.access.guard_put(slot.list, slot.index, stack, player);
    // A guard can lower the count but not raise it: for 20 items an answer of 50 gives 20 and an
    // answer of 5 gives 5. An answer of -1 survives the minimum and reaches guarded_count as the
    // mark of a swallowing slot.
    return answer ? std::min(want, *answer) : want;
}

// How many of `stack` the slot's take guard lets go; -1 for an endless take.
int take_allowed(const Slot& slot, const ItemStack& stack, const ObjectRef& player) {
    const int want = static_cast<int>(stack.count());
    const int a = slot.access.guard_take(slot.list, slot.index, stack, player).value_or(want);
    return a == -1 ? -1 : std::min(want, a);
}

// Taking the craft result crafts: whole results only, as often as asked.
int craft_from_preview(Server& server, const ObjectRef& p, const Slot& src, const Slot& dst,
                       int count, uint32_t preview_count) {
    const Registry& reg = server.registry();
    Inventory& inv = src.inv();
    // Division rounds down but to no less than one craft. With a preview of 4, a request for 10
    // crafts twice and moves up to 8, while a request for 3 still crafts once and moves 4. The
    // caller has ruled out an empty preview, so the divisor is not 0.
    const int times = count <= 0 ? 1 : std::max(1, count / static_cast<int>(preview_count));
    int moved = 0;
    for (int i = 0; i < times; ++i) {
        // Read again each round, because the last craft used up ingredients and the preview may
        // now be empty or show another item.
        const ItemStack preview = inv.get_stack("craftpreview", 0);
        ItemStack dstack = dst.get();
        if (preview.empty() || !dstack.item_fits(preview, reg)) break;
        // The guard must admit the whole result, since a craft cannot be split; a swallowing
        // slot's -1 is below the count too and stops the loop.
        if (put_allowed(dst, preview, p) < static_cast<int>(preview.count())) break;
        CraftOutcome out = server.crafting().craft(inv, "craft", p, "main");
        if (out.item.empty()) break;
        // The destination is read again because crafting may have run callbacks that changed it
        // since the fit was checked.
        dstack = dst.get();
        ItemStack left = dstack.add_item(out.item, reg);
        dst.set(dstack);
        // What does not fit the destination goes to the player's "main" list and, failing that,
        // onto the ground, so the surplus of a finished craft is not lost.
        if (!left.empty()) left = inv.add_item("main", left);
        if (!left.empty()) server.objects().spawn_item(*p.get_pos(), left);
        for (const ItemStack& extra : out.leftovers)
            server.objects().spawn_item(*p.get_pos(), extra);
        moved += static_cast<int>(out.item.count());
        // Must come before the next round, which reads the preview to decide whether another craft
        // is possible.
        update_craftpreview(server, p);
        dst.access.notice_put(dst.list, dst.index, out.item, p);
    }
    update_craftpreview(server, p);
    return moved;
}

// The count both sides' guards let through, whether the source is endless, and whether the
// destination swallows what it is given (its put guard answers -1: a drop slot that keeps
// nothing).
int guarded_count(const Slot& src, const Slot& dst, bool same_inv, const ItemStack& sstack, int n,
                  const ObjectRef& p, bool& endless, bool& sink) {
    // Within one inventory the move guard alone decides; endless and sink stay false, so a -1 here
    // is just a count below 1 and moves nothing.
    if (same_inv) {
        const auto allowed =
            src.access.guard_move(src.list, src.index, dst.list, dst.index, n, p).value_or(n);
        return std::min(n, allowed);
    }
    // The put guard sees the stack as already cut by the take guard: of 20 items, a take answer of
    // 12 makes the put guard judge 12, and its answer of 5 leaves 5.
    const int t = take_allowed(src, sstack.peek_item(static_cast<uint32_t>(n)), p);
    if (t == -1)
        endless = true;
    else
        n = std::min(n, t);
    if (n <= 0) return n;
    const int put = put_allowed(dst, sstack.peek_item(static_cast<uint32_t>(n)), p);
    if (put == -1)
        sink = true;
    else
        n = std::min(n, put);
    return n;
}

// Different items swap, but only as whole stacks that both sides let go and take.
bool swap_whole(const Registry& reg, const Slot& src, const Slot& dst, bool same_inv,
                const ItemStack& sstack, const ItemStack& dstack, const ObjectRef& p) {
    // guarded_count has already cleared the source stack's way to the destination; this asks about
    // the opposite way, the destination's stack going back. Both answers must equal the full
    // count, so an endless or swallowing -1 also prevents the swap.
    const int dcount = static_cast<int>(dstack.count());
    if (!same_inv &&
        (take_allowed(dst, dstack, p) != dcount || put_allowed(src, dstack, p) != dcount))
        return false;
    if (!src.inv().find_list(src.list) || dstack.count() > dstack.get_stack_max(reg) ||
        sstack.count() > sstack.get_stack_max(reg))
        return false;
    // Both stacks are copies held by the caller, so overwriting the destination first loses
    // nothing.
    dst.set(sstack);
    src.set(dstack);
    if (!same_inv) {
        // Reports the returning stack only; move_between reports the other direction afterwards.
        dst.access.notice_take(dst.list, dst.index, dstack, p);
        src.access.notice_put(src.list, src.index, dstack, p);
    }
    return true;
}

int move_between(Server& server, const ObjectRef& p, const Slot& src, const Slot& dst, int count) {
    const bool same_inv = src.access.same(dst.access);
    if (same_inv && src.list == dst.list && src.index == dst.index) return 0;
    // The preview is output only: nothing can be put into it.
    if (dst.is_player_list("craftpreview")) return 0;
    const Registry& reg = server.registry();

    ItemStack sstack = src.get();
    if (sstack.empty()) return 0;
    if (src.is_player_list("craftpreview"))
        return craft_from_preview(server, p, src, dst, count, sstack.count());
    const int whole = static_cast<int>(sstack.count());
    bool endless = false, sink = false;
    const int n = guarded_count(src, dst, same_inv, sstack,
                                count <= 0 ? whole : std::min(count, whole), p, endless, sink);
    if (n <= 0) return 0;

    const ItemStack moving = sstack.peek_item(static_cast<uint32_t>(n));
    // What a swallowing slot holds is never read or changed; an endless source into it would
    // hand out items without end, so that moves nothing.
    if (sink && endless) return 0;
    ItemStack dstack = sink ? ItemStack() : dst.get();
    int moved = 0;
    if (sink) {
        sstack.take_item(static_cast<uint32_t>(n));
        src.set(sstack);
        moved = n;
    } else if (dstack.empty() || dstack.can_merge(moving)) {
        // add_item returns what did not fit. If 30 are moving and there is room for 9, 21 are
        // left, 9 count as moved and the source gives up just those 9.
        ItemStack left = dstack.add_item(moving, reg);
        moved = n - static_cast<int>(left.count());
        if (moved <= 0) return 0;
        dst.set(dstack);
        if (!endless) {
            sstack.take_item(static_cast<uint32_t>(moved));
            src.set(sstack);
        }
    } else {
        // A swap needs the whole source stack, since a remainder would have no slot to stay in.
        if (endless || n != whole || !swap_whole(reg, src, dst, same_inv, sstack, dstack, p))
            return 0;
        moved = n;
    }
    if (same_inv) {
        src.access.notice_move(src.list, src.index, dst.list, dst.index, moved, p);
    } else {
        // Cut from the untouched moving stack, as sstack may already have been reduced.
        const ItemStack moved_stack = moving.peek_item(static_cast<uint32_t>(moved));
        src.access.notice_take(src.list, src.index, moved_stack, p);
        dst.access.notice_put(dst.list, dst.index, moved_stack, p);
    }
    if (src.is_player_list("craft") || dst.is_player_list("craft")) update_craftpreview(server, p);
    return moved;
}

// The sign is tested first, before at() casts the index to an unsigned type.
bool in_list(const Slot& slot) {
    return slot.index >= 0 && slot.at() < slot.inv().get_size(slot.list);
}

}  // namespace

int move_item(Server& server, const ObjectRef& player, const InvLocation& from,
              const InvLocation& to, int count) {
    if (!player.is_valid()) return 0;
    const std::unique_ptr<InventoryAccess> src = open_inventory(server, player, from.location);
    const std::unique_ptr<InventoryAccess> dst = open_inventory(server, player, to.location);
    if (!src || !dst) return 0;
    // The slots borrow from src and dst, which own the views until the function returns.
    const Slot s{*src, from.list, from.index};
    const Slot d{*dst, to.list, to.index};
    if (!in_list(s) || !in_list(d)) return 0;
    return move_between(server, player, s, d, count);
}

void update_craftpreview(Server& server, const ObjectRef& player) {
    Inventory* inv = player.is_valid() ? player.get_inventory() : nullptr;
    // An inventory without a preview slot is left alone, so callers need not test for one.
    if (!inv || inv->get_size("craftpreview") == 0) return;
    inv->set_stack("craftpreview", 0, server.crafting().craft_predict(*inv, "craft", player));
}

}  // namespace tessera
