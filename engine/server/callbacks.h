#pragma once
// The engine's event lists. Each list has one dispatch rule, written beside it. Every list
// shares two rules: a handler registered while its list is being dispatched runs from the next
// dispatch on, and handlers are never removed.
//
// Some events belong to the area that raises them (deaths and respawns to the object table,
// craft reactions to Crafting, chat messages to Chat); their register_* here forward to that
// area once attach() has been called (the server does this at start), so there is one list of
// each.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/craft.h"
#include "engine/content/definitions.h"
#include "engine/core/pos.h"
#include "engine/objects/health.h"
#include "engine/objects/object_ref.h"
#include "engine/ui/chat.h"

namespace tessera {

class ObjectTable;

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
    // true: the punch is handled (no damage, no knockback).
    using PunchPlayer = PunchPlayerHook;

    Callbacks() = default;
    Callbacks(const Callbacks&) = delete;
    Callbacks& operator=(const Callbacks&) = delete;

    // Connects the forwarded lists; handlers registered before are handed over now. The
    // object table's punch hook is pointed at run_on_punchplayer.
    void attach(ObjectTable& objects, Crafting& crafting, Chat& chat);

    // Registration order.
    void register_on_newplayer(NewPlayer fn) { newplayer_.push_back(std::move(fn)); }
    void run_on_newplayer(const ObjectRef& player);

    // Registration order.
    void register_on_joinplayer(JoinPlayer fn) { joinplayer_.push_back(std::move(fn)); }
    void run_on_joinplayer(const ObjectRef& player, std::optional<int64_t> last_login);

    // Registration order.
    void register_on_leaveplayer(LeavePlayer fn) { leaveplayer_.push_back(std::move(fn)); }
    void run_on_leaveplayer(const ObjectRef& player, bool timed_out);

    // The object table's lists (see engine/objects/health.h for their rules).
    void register_on_dieplayer(DieHandler fn);
    void register_on_respawnplayer(RespawnHandler fn);

    // Registration order, all run; true when any handler answered true.
    void register_on_placenode(PlaceNode fn) { placenode_.push_back(std::move(fn)); }
    bool run_on_placenode(Pos pos, const Node& newnode, const ObjectRef& placer,
                          const Node& oldnode, const ItemStack& itemstack,
                          const PointedThing& pointed);

    // Registration order.
    void register_on_dignode(DigNode fn) { dignode_.push_back(std::move(fn)); }
    void run_on_dignode(Pos pos, const Node& oldnode, const ObjectRef& digger);

    // Registration order.
    void register_on_punchnode(PunchNode fn) { punchnode_.push_back(std::move(fn)); }
    void run_on_punchnode(Pos pos, const Node& node, const ObjectRef& puncher,
                          const PointedThing& pointed);

    // Registration order.
    void register_on_generated(Generated fn) { generated_.push_back(std::move(fn)); }
    void run_on_generated(Pos minp, Pos maxp, uint32_t blockseed);

    // Registration order.
    void register_on_mods_loaded(Simple fn) { mods_loaded_.push_back(std::move(fn)); }
    void run_on_mods_loaded();

    // Registration order.
    void register_on_shutdown(Simple fn) { shutdown_.push_back(std::move(fn)); }
    void run_on_shutdown();

    // Crafting's lists (see engine/content/craft.h).
    void register_on_craft(Crafting::CraftReaction fn);
    void register_craft_predict(Crafting::CraftReaction fn);

    // Registration order.
    void register_on_protection_violation(ProtectionViolation fn) {
        protection_violation_.push_back(std::move(fn));
    }
    void run_on_protection_violation(Pos pos, const std::string& name);

    // Registration order until one gives a result; that result is returned.
    void register_on_item_eat(ItemEat fn) { item_eat_.push_back(std::move(fn)); }
    std::optional<ItemStack> run_on_item_eat(int hp_change, const std::string& replace_with_item,
                                             const ItemStack& itemstack, const ObjectRef& user,
                                             const PointedThing& pointed);

    // Chat's list (see engine/ui/chat.h).
    void register_on_chat_message(Chat::MessageHandler fn);

    // Registration order, all run; true when any handler answered true.
    void register_on_punchplayer(PunchPlayer fn) { punchplayer_.push_back(std::move(fn)); }
    bool run_on_punchplayer(const ObjectRef& player, const ObjectRef& hitter,
                            double time_from_last_punch, const ToolCapabilities& tool_caps,
                            Vec3 dir, int damage);

private:
    // Deques: registering during a dispatch never moves the handler that is running.
    std::deque<NewPlayer> newplayer_;
    std::deque<JoinPlayer> joinplayer_;
    std::deque<LeavePlayer> leaveplayer_;
    std::deque<PlaceNode> placenode_;
    std::deque<DigNode> dignode_;
    std::deque<PunchNode> punchnode_;
    std::deque<Generated> generated_;
    std::deque<Simple> mods_loaded_;
    std::deque<Simple> shutdown_;
    std::deque<ProtectionViolation> protection_violation_;
    std::deque<ItemEat> item_eat_;
    std::deque<PunchPlayer> punchplayer_;

    ObjectTable* objects_ = nullptr;
    Crafting* crafting_ = nullptr;
    Chat* chat_ = nullptr;
    // Forwarded registrations made before attach().
    std::vector<DieHandler> early_die_;
    std::vector<RespawnHandler> early_respawn_;
    std::vector<Crafting::CraftReaction> early_craft_, early_predict_;
    std::vector<Chat::MessageHandler> early_chat_;
};

}  // namespace tessera
