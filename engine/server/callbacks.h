#pragma once
// The server's own event lists (joining, leaving, digging, placing, ...). Each list has one
// dispatch rule, written beside it; the rules for handlers registered or removed during a
// dispatch are HandlerList's.
//
// Events raised by another area have their list there, and packages register on that area:
// deaths, respawns and punches of players on the object table (engine/objects/health.h),
// craft reactions on Crafting, chat messages on Chat, submitted fields on Screens.
#include <cstdint>
#include <functional>
#include <array>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/content/definitions.h"
#include "engine/core/handler_list.h"
#include "engine/core/pos.h"
#include "engine/objects/object_ref.h"

namespace tessera {

class Callbacks {
public:
    using NewPlayer = std::function<void(const ObjectRef& player)>;
    // last_login: seconds since 1970 of the previous join; nothing for a new player.
    using JoinPlayer = std::function<void(const ObjectRef& player, std::optional<int64_t> last_login)>;
    using LeavePlayer = std::function<void(const ObjectRef& player, bool timed_out)>;
    // The stack is a copy of the placer's stack before the item is taken; true keeps the item.
    using PlaceNode = std::function<bool(Pos pos, const Node& newnode, const ObjectRef& placer,
                                         const Node& oldnode, const ItemStack& itemstack,
                                         const PointedThing& pointed)>;
    using DigNode = std::function<void(Pos pos, const Node& oldnode, const ObjectRef& digger)>;
    using PunchNode = std::function<void(Pos pos, const Node& node, const ObjectRef& puncher,
                                         const PointedThing& pointed)>;
    using Generated = std::function<void(Pos minp, Pos maxp, uint32_t blockseed)>;
    using Simple = std::function<void()>;
    using ProtectionViolation = std::function<void(Pos pos, const std::string& name)>;
    // A result ends the eating routine with that stack.
    using ItemEat = std::function<std::optional<ItemStack>(
        int hp_change, const std::string& replace_with_item, const ItemStack& itemstack,
        const ObjectRef& user, const PointedThing& pointed)>;

    // A pack of the shop was earned: the player watched its advert to the end.
    using ShopAction = std::function<void(const ObjectRef& player)>;
    static constexpr int SHOP_PACKS = 8;

    Callbacks() = default;
    Callbacks(const Callbacks&) = delete;
    Callbacks& operator=(const Callbacks&) = delete;

    // Registration order.
    void register_on_newplayer(NewPlayer fn) { newplayer_.add(std::move(fn)); }
    void run_on_newplayer(const ObjectRef& player) { newplayer_.run_all(player); }

    // Registration order.
    void register_on_joinplayer(JoinPlayer fn) { joinplayer_.add(std::move(fn)); }
    void run_on_joinplayer(const ObjectRef& player, std::optional<int64_t> last_login) {
        joinplayer_.run_all(player, last_login);
    }

    // Registration order.
    void register_on_leaveplayer(LeavePlayer fn) { leaveplayer_.add(std::move(fn)); }
    void run_on_leaveplayer(const ObjectRef& player, bool timed_out) {
        leaveplayer_.run_all(player, timed_out);
    }

    // Registration order, all run; true when any handler answered true.
    void register_on_placenode(PlaceNode fn) { placenode_.add(std::move(fn)); }
    bool run_on_placenode(Pos pos, const Node& newnode, const ObjectRef& placer,
                          const Node& oldnode, const ItemStack& itemstack,
                          const PointedThing& pointed) {
        return placenode_.run_any(pos, newnode, placer, oldnode, itemstack, pointed);
    }

    // Registration order.
    void register_on_dignode(DigNode fn) { dignode_.add(std::move(fn)); }
    void run_on_dignode(Pos pos, const Node& oldnode, const ObjectRef& digger) {
        dignode_.run_all(pos, oldnode, digger);
    }

    // Registration order.
    void register_on_punchnode(PunchNode fn) { punchnode_.add(std::move(fn)); }
    void run_on_punchnode(Pos pos, const Node& node, const ObjectRef& puncher,
                          const PointedThing& pointed) {
        punchnode_.run_all(pos, node, puncher, pointed);
    }

    // Registration order.
    void register_on_generated(Generated fn) { generated_.add(std::move(fn)); }
    void run_on_generated(Pos minp, Pos maxp, uint32_t blockseed) {
        generated_.run_all(minp, maxp, blockseed);
    }

    // Registration order.
    void register_on_mods_loaded(Simple fn) { mods_loaded_.add(std::move(fn)); }
    void run_on_mods_loaded() { mods_loaded_.run_all(); }

    // Registration order.
    void register_on_shutdown(Simple fn) { shutdown_.add(std::move(fn)); }
    void run_on_shutdown() { shutdown_.run_all(); }

    // Registration order.
    void register_on_protection_violation(ProtectionViolation fn) {
        protection_violation_.add(std::move(fn));
    }
    void run_on_protection_violation(Pos pos, const std::string& name) {
        protection_violation_.run_all(pos, name);
    }

    // Registration order until one gives a result; that result is returned.
    void register_on_item_eat(ItemEat fn) { item_eat_.add(std::move(fn)); }
    std::optional<ItemStack> run_on_item_eat(int hp_change, const std::string& replace_with_item,
                                             const ItemStack& itemstack, const ObjectRef& user,
                                             const PointedThing& pointed) {
        return item_eat_.run_first(hp_change, replace_with_item, itemstack, user, pointed);
    }

    // One list per pack 0..7, registration order. A pack outside 0..7 is refused (throws
    // std::out_of_range), so a mistyped number stops the load instead of granting nothing.
    void register_shop_action(int pack, ShopAction fn) {
        if (pack < 0 || pack >= SHOP_PACKS)
            throw std::out_of_range("shop pack " + std::to_string(pack) + " is outside 0..7");
        shop_actions_[static_cast<size_t>(pack)].add(std::move(fn));
    }
    // Only the platform's report of a watched advert calls this (a client message never
    // does); a pack outside 0..7 runs nothing.
    void run_shop_action(int pack, const ObjectRef& player) {
        if (pack < 0 || pack >= SHOP_PACKS) return;
        shop_actions_[static_cast<size_t>(pack)].run_all(player);
    }

private:
    HandlerList<NewPlayer> newplayer_;
    HandlerList<JoinPlayer> joinplayer_;
    HandlerList<LeavePlayer> leaveplayer_;
    HandlerList<PlaceNode> placenode_;
    HandlerList<DigNode> dignode_;
    HandlerList<PunchNode> punchnode_;
    HandlerList<Generated> generated_;
    HandlerList<Simple> mods_loaded_, shutdown_;
    HandlerList<ProtectionViolation> protection_violation_;
    HandlerList<ItemEat> item_eat_;
    std::array<HandlerList<ShopAction>, SHOP_PACKS> shop_actions_;
};

}  // namespace tessera
