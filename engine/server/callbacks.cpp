/*
 * Runs the server's event handlers in index order, and holds back handlers for events raised by
 * the object table, crafting or chat until those objects are known. Before `attach`, death,
 * respawn, craft, craft prediction and chat handlers wait in the `early_` lists; `attach` hands
 * them over, and from then on the same register calls go straight to the owner. The other events
 * are dispatched here through `run_all`, `run_any` or, for eating, a loop that stops at the first
 * result. Punches on players come back from the object table through a hook that `attach` sets.
 */
#include "engine/server/callbacks.h"

#include <utility>

#include "engine/objects/object_table.h"

namespace tessera {

namespace {

// Runs the handlers present when the dispatch began; later ones wait for the next dispatch.
template <class List, class... Args>
void run_all(List& list, Args&&... args) {
    // The arguments are passed on as plain lvalues, not forwarded: a forwarded rvalue could be
    // moved from by the first handler and reach the second one empty.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) list[i](args...);
}

// Does not stop at the first true: with answers true, false, true all three handlers run and the
// result is true. An empty list gives false.
template <class List, class... Args>
bool run_any(List& list, Args&&... args) {
    const size_t n = list.size();
    bool any = false;
    for (size_t i = 0; i < n; ++i)
        if (list[i](args...)) any = true;
    return any;
}

}  // namespace

// `std::exchange` empties each early list while its handlers are moved to the owner in the order
// they were registered, so a second call would not hand the same ones over again. The pointers set
// first are what the register methods test to choose between queue and owner.
void Callbacks::attach(ObjectTable& objects, Crafting& crafting, Chat& chat) {
    objects_ = &objects;
    crafting_ = &crafting;
    chat_ = &chat;
    for (auto& fn : std::exchange(early_die_, {})) objects.register_on_dieplayer(std::move(fn));
    for (auto& fn : std::exchange(early_respawn_, {}))
        objects.register_on_respawnplayer(std::move(fn));
    for (auto& fn : std::exchange(early_craft_, {})) crafting.register_on_craft(std::move(fn));
    for (auto& fn : std::exchange(early_predict_, {}))
        crafting.register_craft_predict(std::move(fn));
    for (auto& fn : std::exchange(early_chat_, {})) chat.register_on_chat_message(std::move(fn));
    // The hook captures `this`, so this object must live as long as the table can call it.
    // Assigning it replaces a hook set before.
    objects.on_punch_player = [this](const ObjectRef& player, const ObjectRef& hitter, double t,
                                     const ToolCapabilities& caps, Vec3 dir, int damage) {
        return run_on_punchplayer(player, hitter, t, caps, dir, damage);
    };
}

void Callbacks::run_on_newplayer(const ObjectRef& player) { run_all(newplayer_, player); }

void Callbacks::run_on_joinplayer(const ObjectRef& player, std::optional<int64_t> last_login) {
    run_all(joinplayer_, player, last_login);
}

void Callbacks::run_on_leaveplayer(const ObjectRef& player, bool timed_out) {
    run_all(leaveplayer_, player, timed_out);
}

void Callbacks::register_on_dieplayer(DieHandler fn) {
    // A null `objects_` means `attach` has not run yet.
    if (objects_) objects_->register_on_dieplayer(std::move(fn));
    else early_die_.push_back(std::move(fn));
}

void Callbacks::register_on_respawnplayer(RespawnHandler fn) {
    if (objects_) objects_->register_on_respawnplayer(std::move(fn));
    else early_respawn_.push_back(std::move(fn));
}

bool Callbacks::run_on_placenode(Pos pos, const Node& newnode, const ObjectRef& placer,
                                 const Node& oldnode, const ItemStack& itemstack,
                                 const PointedThing& pointed) {
    return run_any(placenode_, pos, newnode, placer, oldnode, itemstack, pointed);
}

void Callbacks::run_on_dignode(Pos pos, const Node& oldnode, const ObjectRef& digger) {
    run_all(dignode_, pos, oldnode, digger);
}

void Callbacks::run_on_punchnode(Pos pos, const Node& node, const ObjectRef& puncher,
                                 const PointedThing& pointed) {
    run_all(punchnode_, pos, node, puncher, pointed);
}

void Callbacks::run_on_generated(Pos minp, Pos maxp, uint32_t blockseed) {
    run_all(generated_, minp, maxp, blockseed);
}

void Callbacks::run_on_mods_loaded() { run_all(mods_loaded_); }

void Callbacks::run_on_shutdown() { run_all(shutdown_); }

void Callbacks::register_on_craft(Crafting::CraftReaction fn) {
    if (crafting_) crafting_->register_on_craft(std::move(fn));
    else early_craft_.push_back(std::move(fn));
}

void Callbacks::register_craft_predict(Crafting::CraftReaction fn) {
    if (crafting_) crafting_->register_craft_predict(std::move(fn));
    else early_predict_.push_back(std::move(fn));
}

void Callbacks::run_on_protection_violation(Pos pos, const std::string& name) {
    run_all(protection_violation_, pos, name);
}

std::optional<ItemStack> Callbacks::run_on_item_eat(int hp_change,
                                                    const std::string& replace_with_item,
                                                    const ItemStack& itemstack,
                                                    const ObjectRef& user,
                                                    const PointedThing& pointed) {
    const size_t n = item_eat_.size();
    // The first handler that returns a stack ends the loop, so handlers after it do not see this
    // event. No handlers, or none with a result, gives `nullopt`.
    for (size_t i = 0; i < n; ++i)
        if (auto r = item_eat_[i](hp_change, replace_with_item, itemstack, user, pointed)) return r;
    return std::nullopt;
}

void Callbacks::register_on_chat_message(Chat::MessageHandler fn) {
    if (chat_) chat_->register_on_chat_message(std::move(fn));
    else early_chat_.push_back(std::move(fn));
}

bool Callbacks::run_on_punchplayer(const ObjectRef& player, const ObjectRef& hitter,
                                   double time_from_last_punch, const ToolCapabilities& tool_caps,
                                   Vec3 dir, int damage) {
    return run_any(punchplayer_, player, hitter, time_from_last_punch, tool_caps, dir, damage);
}

}  // namespace tessera
