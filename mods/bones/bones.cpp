/*
 * Turns a death into a block that holds the player's stacks. load() declares the settings and
 * registers the block and the death callback; on_die then chooses between keeping, dropping and
 * placing, and place_bones moves the stacks into the block's metadata and starts its timer. From
 * there the metadata carries the state: owner, elapsed time and info text, which the inventory
 * guards, punch and share_tick consult. Emptying the bones by taking or punching ends in
 * give_bones_and_remove.
 */
#include "mods/bones/bones.h"

#include <cmath>

#include "engine/content/inventory.h"
#include "engine/content/item_stack.h"
#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/setting_table.h"
#include "engine/core/settings.h"
#include "engine/objects/object_ref.h"
#include "engine/objects/object_table.h"
#include "engine/server/player_actions.h"
#include "engine/server/players.h"
#include "engine/server/routines.h"
#include "engine/server/server.h"
#include "engine/world/node_meta.h"
#include "engine/world/world.h"
#include "mods/default/default.h"
#include "mods/default/sounds.h"

namespace tessera::bones {

namespace {

std::string death_line(const std::string& name, Pos cell, const char* outcome) {
    return name + " dies at " + pos_to_string(cell) + outcome;
}

}  // namespace

void Bones::load() {
    SettingTable& t = server().setting_table();
    // Declared before the reads below, which depend on the defaults and limits given here.
    t.declare("bones", {
        {"bones_mode", SettingType::Text, "bones", 0, 0,
         "what a death does with the inventory: bones, drop or keep (read at each death)",
         {"bones", "drop", "keep"}, "bones"},
        {"share_bones_time", SettingType::Int, "1200", 0, NO_LIMIT,
         "seconds after which owned bones open to everyone (0: never)"},
        {"share_bones_time_early", SettingType::Int, "300", 0, NO_LIMIT,
         "seconds after which bones where their owner may not build open to everyone (0: no "
         "early sharing; unset: a quarter of share_bones_time)"},
    });
    share_bones_time = t.get_int("share_bones_time");
    // The declared default of 300 fits a sharing time of 1200 and no other, so an unset value is
    // derived instead: 100 / 4 gives 25, and 0 stays 0. The division drops any remainder.
    share_bones_time_early = server().settings().has("share_bones_time_early")
                                 ? t.get_int("share_bones_time_early")
                                 : share_bones_time / 4;
    register_node();
    // The callback holds `this`, so the package must live as long as the object table may call it.
    server().objects().register_on_dieplayer(
        [this](const ObjectRef& player, const HpChangeReason&) { on_die(player); });
}

// A missing metadata entry counts as no owner, like bones whose owner share_tick has cleared: both
// are open to everyone.
bool Bones::is_owner(Pos pos, const std::string& name) const {
    const NodeMeta* meta = server().world().find_meta(pos);
    const std::string owner = meta ? meta->get_string("owner") : "";
    return owner.empty() || owner == name || server().players().has_priv(name, "protection_bypass");
}

bool Bones::may_replace(Pos pos, const std::string& name) const {
    Server& s = server();
    const Node node = s.world().get_node(pos);
    const NodeDef* def = s.registry().find_node(node.name);
    if (!def) return false;
    // Comes before the protection test, so air and liquids can be taken even where the player may
    // not build.
    if (node.name == "air" || def->liquidtype != LiquidType::None) return true;
    // Asked before buildable_to, so a block that refuses to be dug, such as bones that still hold
    // something, is not overwritten.
    if (def->can_dig && !def->can_dig(pos, s.players().get(name))) return false;
    return def->buildable_to && !s.routines().is_protected(pos, name);
}

void Bones::drop(Pos pos, const ItemStack& stack) const {
    if (stack.empty()) return;
    Server& s = server();
    ObjectRef obj = s.objects().spawn_item(Vec3(pos), stack);
    if (!obj.is_valid()) return;
    RandomGenerator& rng = s.random();
    // Draws between -10 and 10 give a sideways speed of about -1.11 to 1.11; dividing by 9.0 keeps
    // the fraction that integer division would lose.
    const double x = rng.next(-10, 10) / 9.0;
    const double z = rng.next(-10, 10) / 9.0;
    obj.set_velocity({x, 5, z});
}

// The cell's position is part of the text, so it has to be built for the cell the bones really
// stand in. The 8 by 4 grid shows the 32 slots of SLOTS.
std::string Bones::bones_uidesc(Pos pos) const {
    const std::string loc = PlayerActions::nodemeta_screen_name(pos);
    return default_::frame_head(10, 9.1, default_::FORMBG_CREATIVE) + "list[" + loc +
           ";main;1,0.6;8,4;]" + default_::player_main_rows(1, 4.75, 1, 7.9) + "listring[" + loc +
           ";main]" + "listring[current_player;main]" + default_::frame_close_button(10);
}

void Bones::register_node() {
    NodeDef def;
    def.name = NODE;
    def.description = S("Bones");
    def.tiles = {"bones_top.png^[transform2", "bones_bottom.png", "bones_side.png",
                 "bones_side.png",            "bones_rear.png",   "bones_front.png"};
    def.paramtype2 = "facedir";
    def.groups = {{"dig_immediate", 2}};
    def.sounds = default_::node_sound_gravel_defaults();

    // Both conditions must hold: even the owner cannot dig bones that contain something, which
    // would lose the contents. Without metadata there is nothing to lose.
    def.can_dig = [this](Pos pos, const ObjectRef& player) {
        const NodeMeta* meta = server().world().find_meta(pos);
        return is_owner(pos, player.get_player_name()) &&
               (!meta || meta->inventory().is_empty("main"));
    };
    // The guards answer with the number of items allowed through, so 0 refuses the whole action.
    def.allow_metadata_inventory_move = [this](Pos pos, const std::string&, int, const std::string&,
                                               int, int count, const ObjectRef& player) {
        return is_owner(pos, player.get_player_name()) ? count : 0;
    };
    // Refused for the owner as well: bones can be emptied but not used as storage.
    def.allow_metadata_inventory_put = [](Pos, const std::string&, int, const ItemStack&,
                                          const ObjectRef&) { return 0; };
    def.allow_metadata_inventory_take = [this](Pos pos, const std::string&, int,
                                               const ItemStack& stack, const ObjectRef& player) {
        return is_owner(pos, player.get_player_name()) ? static_cast<int>(stack.count()) : 0;
    };
    // Runs after the stack has left, so an empty list here means that the last one was taken.
    def.on_metadata_inventory_take = [this](Pos pos, const std::string&, int, const ItemStack&,
                                            const ObjectRef& player) {
        const NodeMeta* meta = server().world().find_meta(pos);
        if (meta && meta->inventory().is_empty("main")) give_bones_and_remove(pos, player);
    };
    def.on_punch = [this](Pos pos, const Node&, const ObjectRef& puncher, const PointedThing&) {
        punch(pos, puncher);
    };
    // The result of share_tick tells the timer whether to go on: true for another interval, false
    // to stop.
    def.on_timer = [this](Pos pos, double elapsed) { return share_tick(pos, elapsed); };
    // Explosions leave bones and what they hold alone.
    def.on_blast = [](Pos, double) { return std::vector<ItemStack>{}; };
    server().registry().register_node(std::move(def));
}

void Bones::give_bones_and_remove(Pos pos, const ObjectRef& player) const {
    const ItemStack item(NODE);
    Inventory* inv = player.get_inventory();
    if (inv && inv->room_for_item("main", item))
        inv->add_item("main", item);
    else
        drop(pos, item);
    // Goes last: the callers hold pointers or references into this block's metadata and must not
    // touch them after the call.
    server().world().remove_node(pos);
}

void Bones::punch(Pos pos, const ObjectRef& puncher) {
    const std::string name = puncher.get_player_name();
    World& w = server().world();
    const NodeMeta* found = w.find_meta(pos);
    // Bones placed by hand carry no info text and are left alone.
    if (!found || found->get_string("infotext").empty() || !is_owner(pos, name)) return;
    Inventory* player_inv = puncher.get_inventory();
    if (!player_inv) return;
    Inventory& inv = w.get_meta(pos).inventory();
    const size_t n = inv.get_size("main");
    for (size_t i = 0; i < n; ++i) {
        const ItemStack stack = inv.get_stack("main", i);
        if (stack.empty()) continue;
        // Stops at the first stack that does not fit whole, even if a later one would. What was
        // moved is already out of the bones, so the next punch carries on from here.
        if (!player_inv->room_for_item("main", stack)) return;
        player_inv->add_item("main", stack);
        inv.set_stack("main", i, ItemStack());
    }
    // Reached once all slots are empty, since a stack without room returns above.
    give_bones_and_remove(pos, puncher);
}

bool Bones::share_tick(Pos pos, double elapsed) {
    NodeMeta& meta = server().world().get_meta(pos);
    // With the defaults, 119 ticks of 10 s store 1190, and the next reaches 1200 and opens the
    // bones.
    const double time = static_cast<double>(meta.get_int("time")) + elapsed;
    if (time >= static_cast<double>(share_bones_time)) {
        // The text needs the owner's name, so it is written before the owner is cleared.
        meta.set_string("infotext", S("@1's old bones", {meta.get_string("owner")}));
        meta.set_string("owner", "");
        return false;
    }
    // Stored as whole seconds, rounded down: 10.4 is kept as 10.
    meta.set_int("time", static_cast<int64_t>(std::floor(time)));
    return true;
}

void Bones::on_die(const ObjectRef& player) {
    Server& s = server();
    const std::string name = player.get_player_name();
    std::string mode = s.setting_table().get_text("bones_mode");
    // A player without a position counts as being at the origin; otherwise it is the cell nearest
    // to the player.
    const Pos cell = player.get_pos().value_or(Vec3{}).round();
    if (mode == "keep" || s.routines().is_creative_enabled(name)) {
        s.log().action(death_line(name, cell, ". No bones placed"));
        return;
    }
    Inventory* inv = player.get_inventory();
    // Stays true when there is no inventory, so the return below also covers that case and the
    // code after it may use `inv` without a test.
    bool all_empty = true;
    if (inv)
        for (const std::string& list : player_inventory_lists)
            if (!inv->is_empty(list)) all_empty = false;
    if (all_empty) {
        s.log().action(death_line(name, cell, ". No bones placed"));
        return;
    }
    Pos at = cell;
    if (mode == "bones" && !may_replace(cell, name)) {
        // The search reaches one cell around the death. Unlike the death cell itself, a
        // neighbouring air cell is refused where it is protected, and then everything drops.
        std::optional<Pos> air = s.world().find_node_near(cell, 1, {"air"});
        if (air && !s.routines().is_protected(*air, name))
            at = *air;
        else
            mode = "drop";
    }
    if (mode == "drop") {
        for (const std::string& list : player_inventory_lists) {
            for (const ItemStack& stack : inv->get_list(list)) drop(cell, stack);
            // Cleared after its stacks have been dropped, so that nothing exists twice; the lookup
            // allows for a list the player does not have.
            if (InventoryList* l = inv->find_list(list)) l->clear();
        }
        drop(cell, ItemStack(NODE));
        // What the emptied grid made must not stay on offer.
        s.actions().update_craftpreview(name);
        s.log().action(death_line(name, cell, ". Inventory dropped"));
        return;
    }
    place_bones(player, at);
    s.actions().update_craftpreview(name);
    // Logs the cell of the death, even when the bones went to a neighbouring one.
    s.log().action(death_line(name, cell, ". Bones placed"));
}

void Bones::place_bones(const ObjectRef& player, Pos at) {
    Server& s = server();
    const std::string name = player.get_player_name();
    World& w = s.world();
    const auto facing = static_cast<uint8_t>(yaw_to_facedir(player.get_look_horizontal()));
    // Yaw becomes one of the block's facings, so the bones are turned the way the player looked.
    w.set_node(at, Node{NODE, 0, facing});
    NodeMeta& meta = w.get_meta(at);
    Inventory& bones_inv = meta.inventory();
    // The list must have its size before the first stack is tested for room.
    bones_inv.set_size("main", SLOTS);
    bones_inv.set_width("main", 8);
    Inventory* inv = player.get_inventory();
    for (const std::string& list : player_inventory_lists) {
        for (const ItemStack& stack : inv->get_list(list)) {
            if (stack.empty()) continue;
            // Equal stacks merge on the way in, so more than 32 stacks can fit; one without room
            // for all of it falls loose beside the others.
            if (bones_inv.room_for_item("main", stack))
                bones_inv.add_item("main", stack);
            else
                drop(at, stack);
        }
        if (InventoryList* l = inv->find_list(list)) l->clear();
    }
    meta.set_string("uidesc", bones_uidesc(at));
    meta.set_string("owner", name);
    // A sharing time of 0 starts no timer, so the owner is not cleared by time.
    if (share_bones_time == 0) {
        meta.set_string("infotext", S("@1's bones", {name}));
        return;
    }
    meta.set_string("infotext", S("@1's fresh bones", {name}));
    const bool early = share_bones_time_early != 0 && s.routines().is_protected(at, name);
    // Early sharing is a head start on the same clock: 1200 - 300 = 900 is stored, which leaves
    // 300 seconds to go.
    meta.set_int("time", early ? share_bones_time - share_bones_time_early : 0);
    w.get_node_timer(at).start(TIMER_INTERVAL);
}

}  // namespace tessera::bones
